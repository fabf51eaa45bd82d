// The general helpers with worked values, temporary files, INI writes,
// the update-notes date, the sort and the locale's character set.
#include "TestEnv.h"
#include "platform/gadwall/cDateTimeFunctions.h"
#include "platform/gadwall/cFileFunctions.h"
#include "platform/gadwall/cRegistryFunctions.h"
#include "platform/os/IniFile.h"
#include "general/LocalisationFN.h"
#include "general/Talven40_Constants.h"
#include "general/kzGeneral.h"
#include "general/modSorts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sys/stat.h>
#include <time.h>

namespace {

using namespace kzGeneral;

TEST(GeneralHelpers, FormatDuration)
{
    struct Case {
        double seconds;
        bool showSeconds;
        bool longUnits;
        const char* text;
    };
    const Case cases[] = {
        {3725, true, false, "1h 2m 5s"},
        {3725, false, true, "1 hours 2 mins"},
        {90000, true, false, "1d 1h"},
        {86400, true, false, "24h"},
        {90, true, false, "0h 1m 30s"},
        {-90, true, false, "- 0h 1m 30s"},
        {0, true, false, ""},
        {90, false, false, "0h 1m"},
        {172830, true, true, "2 days 0 hours 0 mins 30 secs"},
        {2.5, true, false, "0h 0m 2s"}, // halves to the even neighbour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(FormatDuration(c.seconds, c.showSeconds, c.longUnits), QString::fromLatin1(c.text));
    }
}

TEST(GeneralHelpers, ScaleColour)
{
    struct Case {
        int32_t colour;
        float factor;
        int32_t result;
    };
    const Case cases[] = {
        {static_cast<int32_t>(0x8000000F), 0.5f, static_cast<int32_t>(0x8000000F)}, // system colour unchanged
        {255, 1.5f, 255},
        {101, 0.5f, 50},
        {103, 0.5f, 52},
        {0x00804020, 2.0f, 0x00FF8040},
        {0x7F00FF00, 0.5f, 0x00008000}, // the top byte is dropped
        {0x00FFFFFF, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        EXPECT_EQ(ScaleColour(c.colour, c.factor), c.result);
    }
}

TEST(GeneralHelpers, EscapeSQLText)
{
    struct Case {
        const char* in;
        bool server;
        bool underscore;
        const char* out;
    };
    const Case cases[] = {
        {"it's 50% [new]", false, false, "it''s 50[%] [new]"},
        {"it's 50% a_b", true, false, "it''s 50% a_b"},
        {"it's 50% a_b", true, true, "it''s 50[%] a[_]b"},
        {"a_b", false, true, "a_b"},
        {"''", false, false, "''''"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(EscapeSQLText(QString::fromLatin1(c.in), c.server, c.underscore),
                  QString::fromLatin1(c.out));
    }
}

TEST(GeneralHelpers, DatesAndKeys)
{
    EXPECT_TRUE(IsWithin(10, 5, 5));
    EXPECT_TRUE(IsWithin(0, 5, 5));
    EXPECT_FALSE(IsWithin(10.0001, 5, 5));

    const QDateTime when(QDate(2026, 1, 7), QTime(9, 30));
    const kzos::tySplitDate split = kzos::splitDate(when);
    EXPECT_EQ(Talven40_Constants::HourKey(split), QStringLiteral("2026010709"));
    EXPECT_EQ(FormatISODateTime(split), QStringLiteral("2026-01-07T09:30:00"));
    EXPECT_EQ(SQLDateLiteral(kzos::dateTimeToOle(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))), true),
              QStringLiteral("'20260305 14:07:09'"));
    EXPECT_EQ(SQLDateLiteral(kzos::dateTimeToOle(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))), false),
              QStringLiteral("#Mar 5 2026 14:07:09#"));
}

// An hour that the local clock skips keeps its own key, ISO text and SQL literal.
TEST(GeneralHelpers, HourKeyInAClockChangeGap)
{
    const QByteArray oldZone = qgetenv("TZ");
    qputenv("TZ", "Europe/London");
    tzset();
    // 29 March 2026, 01:30: the clocks go from 01:00 straight to 02:00.
    const kzos::tySplitDate gap{static_cast<int32_t>(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 29))),
                                5400.0f};
    const QString key = Talven40_Constants::HourKey(gap);
    const QString iso = FormatISODateTime(gap);
    const QString literal = SQLDateLiteral(cDateTimeFunctions::SplitDateToDate(gap), true);
    if (oldZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldZone);
    tzset();
    EXPECT_EQ(key, QStringLiteral("2026032901"));
    EXPECT_EQ(iso, QStringLiteral("2026-03-29T01:30:00"));
    EXPECT_EQ(literal, QStringLiteral("'20260329 01:30:00'"));
}

TEST(GeneralHelpers, IsoDateTimeRoundTrip)
{
    struct Case {
        int32_t day;
        float seconds;
        const char* text;
    };
    const Case cases[] = {
        {0, 0.0f, "1899-12-30T00:00:00"},         {46029, 34200.0f, "2026-01-07T09:30:00"},
        {46029, 86399.0f, "2026-01-07T23:59:59"}, {46029, 86399.7f, "2026-01-08T00:00:00"},
        {-1, 3600.0f, "1899-12-29T01:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = FormatISODateTime({c.day, c.seconds});
        EXPECT_EQ(text, QString::fromLatin1(c.text));
        bool ok = false;
        const kzos::tySplitDate back = cDateTimeFunctions::TextToSplitDate(text, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(FormatISODateTime(back), text);
    }
    bool ok = true;
    cDateTimeFunctions::TextToSplitDate(QStringLiteral("2026-02-30T00:00:00"), &ok);
    EXPECT_FALSE(ok);
}

TEST(GeneralHelpers, GetTempFileCreatesItsFileExclusively)
{
    const QString folder = kztest::newTempDir(QStringLiteral("tmpfiles"));
    QSet<QString> names;
    const QString extensions[] = {QString(), QStringLiteral("TMP"), QStringLiteral("wav")};
    for (const QString& ext : extensions) {
        SCOPED_TRACE(ext.toStdString());
        for (int i = 0; i < 20; ++i) {
            const QString name = GetTempFile(folder, ext);
            ASSERT_FALSE(name.isEmpty());
            EXPECT_TRUE(name.startsWith(folder + QLatin1Char('/')));
            EXPECT_TRUE(name.endsWith(ext == QStringLiteral("wav") ? QStringLiteral(".wav")
                                                                   : QStringLiteral(".tmp")));
            // The file exists, is empty and is new: no two calls share a name.
            EXPECT_EQ(QFileInfo(name).size(), 0);
            EXPECT_TRUE(QFileInfo(name).isFile());
            EXPECT_FALSE(names.contains(name));
            names.insert(name);
        }
    }
    // The user's temporary folder when none is given.
    const QString inTemp = GetTempFile(QString(), QStringLiteral("TMP"));
    EXPECT_EQ(QFileInfo(inTemp).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    QFile::remove(inTemp);
    // A folder that cannot hold files gives the empty name.
    EXPECT_EQ(GetTempFile(folder + QStringLiteral("/missing/deeper"), QString()), QString());
}

TEST(GeneralHelpers, WriteINIValueDeletesDefaults)
{
    const QString file = kztest::newTempDir(QStringLiteral("ini")) + QStringLiteral("/Settings.ini");
    EXPECT_NE(WriteINIValue(QStringLiteral("Server"), QStringLiteral("Port"), QStringLiteral("8000"), file,
                            QStringLiteral("7000")),
              0);
    EXPECT_EQ(kzos::ini::readString(file, QStringLiteral("server"), QStringLiteral("PORT")),
              QStringLiteral("8000"));
    EXPECT_NE(WriteINIValue(QStringLiteral("Server"), QStringLiteral("Port"), QStringLiteral("7000"), file,
                            QStringLiteral("7000")),
              0);
    EXPECT_FALSE(kzos::ini::hasKey(file, QStringLiteral("Server"), QStringLiteral("Port")));
    // Case matters when comparing with the default.
    WriteINIValue(QStringLiteral("Login"), QStringLiteral("User"), QStringLiteral("Bob"), file,
                  QStringLiteral("bob"), true);
    EXPECT_EQ(kzos::ini::readString(file, QStringLiteral("Login"), QStringLiteral("User")),
              QStringLiteral("Bob"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A file that cannot be written reports 0.
    EXPECT_EQ(WriteINIValue(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"),
                            file + QStringLiteral("/under-a-file.ini")),
              0);
}

TEST(GeneralHelpers, StringToByteArray)
{
    QByteArray face(8, 'x');
    StringToByteArray(face, QStringLiteral("Caf") + QChar(0xE9));
    EXPECT_EQ(face, QByteArray("Caf\xE9\0\0\0\0", 8));
    QByteArray small(3, 'x');
    StringToByteArray(small, QStringLiteral("Liberation Sans"));
    EXPECT_EQ(small, QByteArray("Lib"));
}

TEST(GeneralHelpers, ShellSortOrdersDoubles)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> value(-1000, 1000);
    const int32_t counts[] = {1, 2, 3, 4, 5, 10, 13, 14, 41, 200};
    for (const int32_t count : counts) {
        SCOPED_TRACE(count);
        std::vector<double> data(count + 2);
        for (double& d : data)
            d = value(rng);
        data[count / 2] = data[0]; // a repeated value
        const double guardFront = data.front();
        const double guardBack = data.back();
        std::vector<double> expected(data.begin() + 1, data.end() - 1);
        std::sort(expected.begin(), expected.end());
        modSorts::ShellSort(data.data() + 1, count, sizeof(double), modSorts::CompareDoubles);
        EXPECT_EQ(std::vector<double>(data.begin() + 1, data.end() - 1), expected);
        EXPECT_EQ(data.front(), guardFront);
        EXPECT_EQ(data.back(), guardBack);
    }
}

TEST(GeneralHelpers, UpdateNotesDate)
{
    const QString key = QStringLiteral("Software\\Kestrane\\Talven v4\\Tools\\Remote Editing\\Test");
    const QString file = kztest::newTempDir(QStringLiteral("upd")) + QStringLiteral("/Updates.rtf");
    EXPECT_FALSE(UpdatesFileIsNewer(file, key)); // no file
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\\rtf1 notes}");
    f.close();
    const QDateTime stamp(QDate(2026, 6, 1), QTime(12, 0, 0, 600));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    f.close();

    EXPECT_TRUE(UpdatesFileIsNewer(file, key)); // never marked
    MarkUpdatesRead(file, key);
    const QString stored = cRegistryFunctions::GetRegistryString(
        cRegistryFunctions::HKEY_CURRENT_USER_ROOT, key, QStringLiteral("UpdateInformationFileDateUTC"));
    EXPECT_EQ(stored, stamp.addMSecs(400).toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    EXPECT_FALSE(UpdatesFileIsNewer(file, key)); // the fraction of a second does not make it newer

    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(stamp.addSecs(60), QFileDevice::FileModificationTime));
    f.close();
    EXPECT_TRUE(UpdatesFileIsNewer(file, key));
    cRegistryFunctions::DeleteRegistryKey(cRegistryFunctions::HKEY_CURRENT_USER_ROOT, key);
}

TEST(GeneralHelpers, PlatformProbes)
{
    EXPECT_TRUE(IsLibraryAvailable(QStringLiteral("libc.so.6")));
    EXPECT_FALSE(IsLibraryAvailable(QStringLiteral("dwmapi")));
    EXPECT_TRUE(DisableDesktopComposition());
    EXPECT_EQ(ProgramName(), QStringLiteral("tests_general"));
    // Without a notes file named after the program, Updates.rtf beside it, whether or not it exists.
    EXPECT_EQ(GetUpdatesFile(), QCoreApplication::applicationDirPath() + QStringLiteral("/Updates.rtf"));

    const QString folder = kztest::newTempDir(QStringLiteral("find"));
    QFile(folder + QStringLiteral("/a.txt")).open(QIODevice::WriteOnly);
    int32_t handle = 0;
    EXPECT_EQ(cFileFunctions::FindFirstFile(folder + QStringLiteral("/*.txt"), 0, handle),
              QStringLiteral("a.txt"));
    EXPECT_NE(handle, 0);
    const int32_t closed = handle;
    CloseFindHandle(handle);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(cFileFunctions::FindNextFile(closed), QString());
    EXPECT_TRUE(IsArrayEmpty(QList<int>()));
    EXPECT_FALSE(IsArrayEmpty(QList<int>{0}));
}

TEST(Localisation, CharacterSetOfCodePage)
{
    struct Case {
        const char* codePage;
        int16_t charset;
    };
    const Case cases[] = {
        {"932", 128},  {"936", 134},  {"949", 129},  {"950", 136},  {"1250", 238}, {"1251", 204}, {"1252", 0},
        {"1253", 161}, {"1254", 162}, {"1255", 177}, {"1256", 178}, {"1257", 186}, {"437", 0},    {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        EXPECT_EQ(LocalisationFN::CodePageToCharset(QString::fromLatin1(c.codePage)), c.charset);
    }
    LocalisationFN::gSysCharSet = 99;
    LocalisationFN::InitLocale(true);
    LocalisationFN::InitLocale(true); // loading again is skipped
    EXPECT_EQ(LocalisationFN::gSysCharSet, 0);
    EXPECT_EQ(LocalisationFN::DefaultAnsiCodePage(), QStringLiteral("1252"));
    EXPECT_EQ(LocalisationFN::CurrentLanguageCode(), 44);
    EXPECT_EQ(LocalisationFN::CutAtNul(QStringLiteral("ab") + QChar(0) + QStringLiteral("cd")),
              QStringLiteral("ab"));
}

} // namespace
