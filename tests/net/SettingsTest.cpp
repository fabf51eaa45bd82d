// Client settings: Settings.ini, connection files, defaults and file modes.
#include "general/kzGeneral.h"
#include "net/cKivClientSettings.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QString kDigest = QStringLiteral("5f4dcc3b5aa765d61d8327deb882cf99");

mode_t modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

// Every member but PRXFile, which is fixed at creation.
void expectSameMembers(const cKivClientSettings& a, const cKivClientSettings& b)
{
    EXPECT_EQ(a.ServerAddress, b.ServerAddress);
    EXPECT_EQ(a.ServerPort, b.ServerPort);
    EXPECT_EQ(a.ServerDataPort, b.ServerDataPort);
    EXPECT_EQ(a.CachePath, b.CachePath);
    EXPECT_EQ(a.CacheQuotaMB, b.CacheQuotaMB);
    EXPECT_EQ(a.RememberLastDB, b.RememberLastDB);
    EXPECT_EQ(a.UserName, b.UserName);
    EXPECT_EQ(a.Password, b.Password);
    EXPECT_EQ(a.RememberPassword, b.RememberPassword);
    EXPECT_EQ(a.VCUseDBLevelTrigger, b.VCUseDBLevelTrigger);
    EXPECT_EQ(a.VCUseLevelTrigger, b.VCUseLevelTrigger);
    EXPECT_EQ(a.VCTriggerLevel, b.VCTriggerLevel);
}

void fillNonDefaults(cKivClientSettings& s, const QString& cache)
{
    s.ServerAddress = QStringLiteral("studio.example");
    s.ServerPort = 7000;
    s.ServerDataPort = 7001;
    s.CachePath = cache;
    s.CacheQuotaMB = 5000;
    s.RememberLastDB = false;
    s.UserName = QStringLiteral("Jo Smith=") + QChar(0xE9);
    s.Password = kDigest;
    s.RememberPassword = true;
    s.VCUseDBLevelTrigger = false;
    s.VCUseLevelTrigger = false;
    s.VCTriggerLevel = 12;
}

TEST(ClientSettings, NewObjectHoldsTheCreationValues)
{
    cKivClientSettings s;
    EXPECT_EQ(s.ServerPort, 6944);
    EXPECT_EQ(s.ServerDataPort, 6945);
    EXPECT_EQ(s.CacheQuotaMB, 500);
    EXPECT_FALSE(s.RememberLastDB);
    EXPECT_TRUE(s.VCUseDBLevelTrigger);
    EXPECT_TRUE(s.VCUseLevelTrigger);
    EXPECT_EQ(s.VCTriggerLevel, 30);
    EXPECT_EQ(s.CachePath, cKivClientSettings::ProfileFolder(QStringLiteral("Profile1")) + "/Cache");
    EXPECT_EQ(s.PRXFile, cKivClientSettings::ProductFolder() + "/kiv.prx");
    EXPECT_TRUE(QFileInfo(cKivClientSettings::ProductFolder()).isDir());
    // The shipped WMA profile is put in place when the product folder lacks one.
    if (!kzos::findResource(QStringLiteral("kiv.prx")).isEmpty())
        EXPECT_TRUE(QFileInfo(s.PRXFile).isFile());
    EXPECT_TRUE(s.ProfileName().isEmpty());
}

TEST(ClientSettings, ProfileRoundTripsThroughSettingsIniWithPrivateMode)
{
    cKivClientSettings written;
    fillNonDefaults(written, kztest::newTempDir() + QStringLiteral("/my cache"));
    ASSERT_TRUE(written.WriteSettings(QStringLiteral("RoundTrip")));
    const QString file = cKivClientSettings::ProfileFolder(QStringLiteral("RoundTrip")) + "/Settings.ini";
    EXPECT_EQ(written.SettingsFile(), file);
    EXPECT_EQ(modeOf(file), 0600u);

    cKivClientSettings read;
    EXPECT_TRUE(read.ReadSettings(QStringLiteral("RoundTrip")));
    expectSameMembers(read, written);
}

TEST(ClientSettings, DefaultsLeaveNoKeysAndReadBackTheSame)
{
    cKivClientSettings s;
    fillNonDefaults(s, QStringLiteral("/tmp/elsewhere"));
    ASSERT_TRUE(s.WriteSettings(QStringLiteral("Defaults")));

    cKivClientSettings defaults;
    defaults.RememberLastDB = true; // the read default, unlike the creation value
    defaults.CachePath = cKivClientSettings::ProfileFolder(QStringLiteral("Defaults")) + "/Cache";
    ASSERT_TRUE(defaults.WriteSettings(QStringLiteral("Defaults")));
    for (const QString& section : kzos::ini::sections(defaults.SettingsFile())) {
        SCOPED_TRACE(section.toStdString());
        EXPECT_TRUE(kzos::ini::keys(defaults.SettingsFile(), section).isEmpty());
    }
    cKivClientSettings read;
    EXPECT_FALSE(read.ReadSettings(QStringLiteral("Defaults")));
    expectSameMembers(read, defaults);
}

TEST(ClientSettings, ConnectionFileCarriesOnlyTheServerAndLoginPart)
{
    const QString file = kztest::newTempDir() + QStringLiteral("/studio.kiv");
    cKivClientSettings written;
    fillNonDefaults(written, QStringLiteral("/tmp/written-cache"));
    ASSERT_TRUE(written.WriteCoreSettingsToFile(file));
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(kzos::ini::readString(file, "Server", "RememberLastDB"), QStringLiteral("0"));

    cKivClientSettings read;
    read.CachePath = QStringLiteral("/tmp/own-cache");
    read.VCTriggerLevel = 44;
    read.RememberLastDB = true;
    EXPECT_TRUE(read.ReadCoreSettingsFromFile(file));
    EXPECT_EQ(read.ServerAddress, written.ServerAddress);
    EXPECT_EQ(read.ServerPort, written.ServerPort);
    EXPECT_EQ(read.ServerDataPort, written.ServerDataPort);
    EXPECT_EQ(read.UserName, written.UserName);
    EXPECT_EQ(read.Password, kDigest);
    EXPECT_TRUE(read.RememberPassword);
    // RememberLastDB is written to a connection file but not read back.
    EXPECT_TRUE(read.RememberLastDB);
    EXPECT_EQ(read.CachePath, QStringLiteral("/tmp/own-cache"));
    EXPECT_EQ(read.VCTriggerLevel, 44);
}

TEST(ClientSettings, ForgettingThePasswordDeletesTheStoredDigest)
{
    const QString file = kztest::newTempDir() + QStringLiteral("/p.kiv");
    cKivClientSettings s;
    fillNonDefaults(s, QStringLiteral("/tmp/c"));
    ASSERT_TRUE(s.WriteCoreSettingsToFile(file));
    ASSERT_TRUE(kzos::ini::hasKey(file, "Login", "Password"));
    s.RememberPassword = false;
    ASSERT_TRUE(s.WriteCoreSettingsToFile(file));
    EXPECT_FALSE(kzos::ini::hasKey(file, "Login", "Password"));
    EXPECT_FALSE(QFile(file).open(QIODevice::ReadOnly) && QFile(file).readAll().contains(kDigest.toLatin1()));
}

TEST(ClientSettings, WritesToAnUnwritablePlaceReportFailure)
{
    const QString dir = kztest::newTempDir();
    // A regular file where a folder should be stops every write, even as root.
    QFile blocker(dir + QStringLiteral("/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    cKivClientSettings s;
    fillNonDefaults(s, QStringLiteral("/tmp/c"));
    EXPECT_FALSE(s.WriteCoreSettingsToFile(dir + QStringLiteral("/blocker/x.kiv")));

    const QString profileFolder = cKivClientSettings::ProfileFolder(QStringLiteral("Blocked"));
    QDir().mkpath(QFileInfo(profileFolder).path());
    QFile profileBlocker(profileFolder);
    ASSERT_TRUE(profileBlocker.open(QIODevice::WriteOnly));
    profileBlocker.close();
    EXPECT_FALSE(s.WriteSettings(QStringLiteral("Blocked")));
}

TEST(ClientSettings, EmptyProfileNameReadsNothing)
{
    cKivClientSettings s;
    s.ServerAddress = QStringLiteral("kept");
    EXPECT_FALSE(s.ReadSettings(QString()));
    EXPECT_EQ(s.ServerAddress, QStringLiteral("kept"));
    EXPECT_TRUE(s.ProfileName().isEmpty());
}

TEST(ClientSettings, WriteWithoutANameUsesTheLastProfileElseProfile1)
{
    cKivClientSettings s;
    ASSERT_TRUE(s.WriteSettings());
    EXPECT_EQ(s.ProfileName(), QStringLiteral("Profile1"));
    s.ReadSettings(QStringLiteral("Other"));
    ASSERT_TRUE(s.WriteSettings());
    EXPECT_EQ(s.ProfileName(), QStringLiteral("Other"));
}

TEST(ClientSettings, ValuesOutsideTheirRangeFallBackToTheReadDefaults)
{
    struct Case {
        const char* section;
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {"Server", "CommandPort", "70000"},
        {"Server", "DataPort", "abc"},
        {"Cache", "Quota", "lots"},
        {"AudioSettings", "VCTriggerLevel", "99999"},
    };
    cKivClientSettings s;
    const QString profile = QStringLiteral("Odd");
    s.WriteSettings(profile);
    for (const Case& c : cases)
        ASSERT_TRUE(kzos::ini::writeString(s.SettingsFile(), c.section, c.key, QString::fromLatin1(c.text)));
    ASSERT_TRUE(kzos::ini::writeString(s.SettingsFile(), "Login", "RememberPassword", "1x"));

    cKivClientSettings read;
    read.ReadSettings(profile);
    EXPECT_EQ(read.ServerPort, 6944);
    EXPECT_EQ(read.ServerDataPort, 6945);
    EXPECT_EQ(read.CacheQuotaMB, 500);
    EXPECT_EQ(read.VCTriggerLevel, 30);
    EXPECT_TRUE(read.RememberPassword); // leading digits, as the INI reader takes them
}

TEST(ClientSettings, QuotaTextIsReadAsItsLeadingNumber)
{
    struct Case {
        const char* text;
        int32_t quota;
    };
    const Case cases[] = {{"750", 750}, {" 12MB", 12}, {"2.5", 2},    {"3.5", 4},
                          {"0", 0},     {"lots", 500}, {"1e12", 500}, {"", 500}};
    cKivClientSettings s;
    s.WriteSettings(QStringLiteral("Quota"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(kzos::ini::writeString(s.SettingsFile(), "Cache", "Quota", QString::fromLatin1(c.text)));
        cKivClientSettings read;
        read.ReadSettings(QStringLiteral("Quota"));
        EXPECT_EQ(read.CacheQuotaMB, c.quota);
    }
}

TEST(ClientSettings, LastDatabaseGoesStraightToTheProfileFile)
{
    cKivClientSettings none;
    none.setLastDBName(QStringLiteral("Main"));
    EXPECT_TRUE(none.LastDBName().isEmpty());
    EXPECT_TRUE(none.LastDBDescription().isEmpty());
    // Other tests may have written Profile1 already; the object without a profile must not touch it.
    EXPECT_FALSE(kzos::ini::hasKey(cKivClientSettings::ProfileFolder("Profile1") + "/Settings.ini", "Server",
                                   "LastDBName"));

    cKivClientSettings s;
    s.ReadSettings(QStringLiteral("LastDB"));
    s.setLastDBName(QStringLiteral("Main"));
    s.setLastDBDescription(QStringLiteral("Main Studio, \"live\""));
    EXPECT_EQ(kzos::ini::readString(s.SettingsFile(), "Server", "LastDBName"), QStringLiteral("Main"));
    EXPECT_EQ(modeOf(s.SettingsFile()), 0600u);

    cKivClientSettings other;
    other.ReadSettings(QStringLiteral("LastDB"));
    EXPECT_EQ(other.LastDBName(), QStringLiteral("Main"));
    EXPECT_EQ(other.LastDBDescription(), QStringLiteral("Main Studio, \"live\""));
    other.setLastDBName(QString());
    EXPECT_FALSE(kzos::ini::hasKey(s.SettingsFile(), "Server", "LastDBName"));
}

// However the digest reaches the object (read from a profile, set through
// SetPassword, or assigned and then written), it never reaches the trace.
TEST(ClientSettings, PasswordDigestIsKeptOutOfTheTrace)
{
    enum class Way { Read, Set, AssignedThenWritten };
    const struct {
        Way way;
        const char* digest;
    } cases[] = {
        {Way::Read, "0123456789abcdef0123456789abcdef"},
        {Way::Set, "fedcba9876543210fedcba9876543210"},
        {Way::AssignedThenWritten, "00112233445566778899aabbccddeeff"},
    };
    const QString traceFolder = kztest::newTempDir(QStringLiteral("trace"));
    cGeneralFunctions::SetDebugPath(traceFolder);
    cGeneralFunctions::SetDebugMode(5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digest);
        const QString digest = QString::fromLatin1(c.digest);
        const QString file = kztest::newTempDir(QStringLiteral("kiv")) + QStringLiteral("/secret.kiv");
        cKivClientSettings s;
        switch (c.way) {
        case Way::Read: {
            ASSERT_TRUE(kzos::ini::writeString(file, "Login", "Password", digest));
            s.ReadCoreSettingsFromFile(file);
            ASSERT_EQ(s.Password, digest);
            break;
        }
        case Way::Set:
            s.SetPassword(digest);
            EXPECT_EQ(s.Password, digest);
            break;
        case Way::AssignedThenWritten:
            s.Password = digest;
            s.RememberPassword = true;
            s.WriteCoreSettingsToFile(file);
            break;
        }
        kzGeneral::WriteDebugLog(QStringLiteral("login password=") + digest);
        QFile trace(kzGeneral::DebugLogFile());
        ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
        const QByteArray text = trace.readAll();
        EXPECT_TRUE(text.contains("login password=")) << text.constData();
        EXPECT_FALSE(text.contains(c.digest)) << text.constData();
    }
    cGeneralFunctions::SetDebugMode(0);
    cGeneralFunctions::SetDebugPath(QString());
}

} // namespace

TEST(ClientSettings, PortsKeepTheirWholeRangeAndOldFilesReadAsBefore)
{
    struct Case {
        const char* written; // the CommandPort value in the file
        int32_t read;
    };
    const Case cases[] = {
        {"7000", 7000},  {"32767", 32767}, {"40000", 40000}, {"65535", 65535},
        {"65536", 6944}, {"-25536", 6944}, {"0", 0},
    };
    const QString file = kztest::newTempDir() + QStringLiteral("/ports.kiv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        ASSERT_TRUE(kzos::ini::writeString(file, "Server", "Address", QStringLiteral("studio")));
        ASSERT_TRUE(kzos::ini::writeString(file, "Server", "CommandPort", QString::fromLatin1(c.written)));
        cKivClientSettings read;
        read.ReadCoreSettingsFromFile(file);
        EXPECT_EQ(read.ServerPort, c.read);
    }
    cKivClientSettings high;
    high.ServerAddress = QStringLiteral("studio");
    high.ServerPort = 40000;
    high.ServerDataPort = 65535;
    ASSERT_TRUE(high.WriteCoreSettingsToFile(file));
    EXPECT_EQ(kzos::ini::readString(file, "Server", "CommandPort"), QStringLiteral("40000"));
    cKivClientSettings back;
    back.ReadCoreSettingsFromFile(file);
    EXPECT_EQ(back.ServerPort, 40000);
    EXPECT_EQ(back.ServerDataPort, 65535);
}
