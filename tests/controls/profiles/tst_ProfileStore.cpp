// The profile store's rules: default profile, descriptions, the location
// probe, the writes and the names that may not become a key or a path.
#include "controls/profiles/ProfileStore.h"

#include "ProfileTestStore.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <array>

using namespace profiletest;

namespace {

// Checks the static functions that read, classify, write and delete profiles, against a store
// emptied around each fixture test. Values are put directly into the machine hive by the helpers,
// then read through ProfileStore, or the other way round, so that both directions are tested
// independently. The classification tests at the end of the chain need no store, as they work on
// plain strings and numbers. Unless a test says otherwise, a profile is a key below this path, and
// its name is the key's name.
const QString kProfiles = QStringLiteral("SOFTWARE\\Kestrane\\Profiles");

struct ProfileStoreTest : ::testing::Test {
    void SetUp() override { clearStore(); }
    void TearDown() override { clearStore(); }
};

} // namespace

TEST_F(ProfileStoreTest, EmptyStoreGetsProfile1WhenReadButNotWhenCounted)
{
    // Counting comes first because it reports 1 for an empty store without creating anything,
    // whereas reading the list creates Profile1 with its description.
    EXPECT_EQ(ProfileStore::CountProfiles(), 1);
    EXPECT_FALSE(keyExists(kProfiles + "\\Profile1"));

    EXPECT_EQ(ProfileStore::ReadProfileList(), QStringList({"Profile1"}));
    EXPECT_EQ(readString(kProfiles + "\\Profile1", "ProfileDescription"), "Standard Profile");
    EXPECT_EQ(ProfileStore::ReadProfileList(), QStringList({"Profile1"}));
}

TEST_F(ProfileStoreTest, ListKeepsStoreOrderAndNamesAsTheyStand)
{
    addProfiles({"Zulu", "alpha", "Mid Name"});
    EXPECT_EQ(ProfileStore::ReadProfileList(), QStringList({"Zulu", "alpha", "Mid Name"}));
    EXPECT_EQ(ProfileStore::CountProfiles(), 3);
}

TEST_F(ProfileStoreTest, DisplayDescriptionTrimsOrFallsBackToNameAndProfile)
{
    struct Case {
        const char* stored; // nullptr: no value
        const char* shown;
    };
    // Blank and missing descriptions both give the name followed by "Profile", so P becomes "P
    // Profile"; other text loses just its outer blanks.
    const std::array cases{Case{"  Studio Two  ", "Studio Two"}, Case{"   ", "P Profile"},
                           Case{nullptr, "P Profile"}, Case{"Lead|In", "Lead|In"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        // Without this the case with no stored value would read the description left by the case
        // before it.
        clearStore();
        if (c.stored)
            putString(kProfiles + "\\P", "ProfileDescription", c.stored);
        EXPECT_EQ(ProfileStore::DisplayDescription("P"), c.shown);
    }
}

TEST_F(ProfileStoreTest, UnsafeNamesNeverBecomeAKey)
{
    addProfiles({"Keep"});
    // The key that "..\Other" would reach if it were joined to the profiles path and resolved; it
    // must still exist at the end.
    putString("SOFTWARE\\Kestrane\\Other", "Value", "x");
    // Two dots are refused anywhere in a name, as "x..y" shows, and so are both kinds of slash and
    // the empty name.
    const std::array<const char*, 6> names{"", "..", "a/b", "a\\b", "..\\Other", "x..y"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ProfileStore::IsSafeProfileName(name));
        EXPECT_FALSE(ProfileStore::WriteDescription(name, "hostile"));
        EXPECT_FALSE(ProfileStore::DeleteProfile(name));
        // A refused name does not cause an error here; it gets the same answer as a profile
        // without any location.
        EXPECT_EQ(ProfileStore::LocationKind(kProfiles, name, ProfileStore::ProbeOrder::Chooser),
                  "localdrive");
    }
    EXPECT_TRUE(keyExists(kProfiles + "\\Keep"));
    EXPECT_TRUE(keyExists("SOFTWARE\\Kestrane\\Other"));
    EXPECT_FALSE(keyExists("SOFTWARE\\Kestrane\\Profiles\\a"));
    EXPECT_TRUE(ProfileStore::IsSafeProfileName("Studio2"));
}

TEST_F(ProfileStoreTest, DeleteRemovesTheProductKeysAndToleratesTheirAbsence)
{
    addProfiles({"Studio", "Other"});
    putString("SOFTWARE\\Kestrane\\Belfry\\Profiles\\Studio", "X", "1");
    putString("SOFTWARE\\Kestrane\\Talven v3\\Profiles\\Studio\\Deep", "Y", "2");
    putString("SOFTWARE\\Kestrane\\Belfry\\Profiles\\Other", "X", "1");

    // The name is given in lower case and still removes "Studio", together with its keys under
    // both products and whatever lies below them.
    EXPECT_TRUE(ProfileStore::DeleteProfile("studio"));
    EXPECT_FALSE(keyExists(kProfiles + "\\Studio"));
    EXPECT_FALSE(keyExists("SOFTWARE\\Kestrane\\Belfry\\Profiles\\Studio"));
    EXPECT_FALSE(keyExists("SOFTWARE\\Kestrane\\Talven v3\\Profiles\\Studio"));
    EXPECT_TRUE(keyExists("SOFTWARE\\Kestrane\\Belfry\\Profiles\\Other"));

    // This profile has no key under the second product, and deletion still reports success. The
    // profiles key itself stays even when its last profile has gone.
    EXPECT_TRUE(ProfileStore::DeleteProfile("Other"));
    EXPECT_TRUE(keyExists(kProfiles));
}

TEST_F(ProfileStoreTest, SwitchReadsAnyNonZeroAsOnAndWritesOneOrZero)
{
    EXPECT_FALSE(ProfileStore::MultipleProfilesEnabled());
    putDword(kProfiles, "EnableMultipleProfiles", 7);
    EXPECT_TRUE(ProfileStore::MultipleProfilesEnabled());
    EXPECT_TRUE(ProfileStore::SetMultipleProfilesEnabled(true));
    EXPECT_EQ(readSwitch(), 1);
    EXPECT_TRUE(ProfileStore::SetMultipleProfilesEnabled(false));
    EXPECT_EQ(readSwitch(), 0);
    EXPECT_FALSE(ProfileStore::MultipleProfilesEnabled());
}

TEST(ProfileLocation, ClassifiesFoundValues)
{
    struct Case {
        const char* value;
        const char* kind;
    };
    // A leading double backslash decides before the text is searched, so "\\host\x;Data Source=db"
    // is a network path and not a server. The search for server words ignores case, and whatever
    // matches nothing, the empty text included, is a local drive.
    const std::array cases{
        Case{"", "localdrive"},
        Case{"\\\\fileserver\\audio", "network"},
        Case{"\\\\host\\x;Data Source=db", "network"},
        Case{"Provider=SQLOLEDB;data source=studio;Password=secret", "server"},
        Case{"DRIVER={SQL Server};SERVER=x", "server"},
        Case{"Server=studio;Database=log", "server"},
        Case{"C:\\Audio", "localdrive"},
        Case{"/var/lib/audio", "localdrive"},
        Case{"relative/path", "localdrive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ProfileStore::ClassifyLocation(c.value), c.kind);
    }
}

TEST(ProfileLocation, NetworkFilesystemsStandForMappedDrives)
{
    struct Case {
        // Two of the values below exceed the range of a signed 32-bit integer, so the type number
        // is held in a long.
        long type;
        bool network;
    };
    const std::array cases{Case{0x6969, true},      Case{0xFF534D42L, true}, Case{0x517B, true},
                           Case{0xFE534D42L, true}, Case{0xEF53, false},     Case{0x01021994, false},
                           Case{0x58465342, false}, Case{0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(ProfileStore::IsNetworkFilesystemType(c.type), c.network);
    }
}

TEST(ProfileLocation, FolderFormIsChosenByTheLocationsFirstCharacters)
{
    struct Case {
        const char* location;
        bool folder;
    };
    // A drive needs its colon: "C" alone is not a folder, and "SOFTWARE\..." begins with a letter
    // but has no colon after it, so it is taken as a registry path.
    const std::array cases{Case{"C:\\Data", true},  Case{"\\\\srv\\share", true},
                           Case{"/srv/data", true}, Case{"SOFTWARE\\Kestrane\\Profiles", false},
                           Case{"", false},         Case{"C", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(ProfileStore::IsFolderLocation(c.location), c.folder);
    }
}

TEST_F(ProfileStoreTest, TheTwoDialogsProbeInTheirOwnOrder)
{
    const QString files = kProfiles + "\\Studio\\FileLocations";
    // Both entries are present, so the answer shows which one each order meets first: the
    // connection for the chooser, the share for the manager. The blanks around the connection text
    // do not hinder its recognition.
    putString(files, "SQLServerConnection", "  Data Source=studio;Password=x  ");
    putString(files, "DatabaseConnect", "\\\\fileserver\\logs");
    EXPECT_EQ(ProfileStore::LocationKind(kProfiles, "Studio", ProfileStore::ProbeOrder::Chooser), "server");
    EXPECT_EQ(ProfileStore::LocationKind(kProfiles, "Studio", ProfileStore::ProbeOrder::Management),
              "network");

    // Blanks only count as nothing found; the next entry decides.
    putString(kProfiles + "\\Bare", "DatabaseConnect", "   ");
    putString(kProfiles + "\\Bare", "AudioLocation1", "\\\\nas\\audio");
    EXPECT_EQ(ProfileStore::LocationKind(kProfiles, "Bare", ProfileStore::ProbeOrder::Chooser), "network");
    EXPECT_EQ(ProfileStore::LocationKind(kProfiles, "Missing", ProfileStore::ProbeOrder::Management),
              "localdrive");
}

TEST_F(ProfileStoreTest, FolderLocationReadsTheProfilesSettingsFile)
{
    const QString root = kztest::newTempDir("profiles");
    QDir(root).mkpath("Studio");
    QFile ini(root + "/Studio/Settings.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The path under Database is found before the entry under FileLocations, so the chooser's
    // answer is a local drive.
    ini.write("[Database]\r\nLocation=/var/audio\r\n[FileLocations]\r\nData=Server=db1\r\n");
    ini.close();
    EXPECT_EQ(ProfileStore::LocationKind(root, "Studio", ProfileStore::ProbeOrder::Chooser), "localdrive");

    // Opening for writing empties the file, so the Database section is gone. The line
    // "Data=Server=db1" is split at its first equals sign, and the value "Server=db1" counts as a
    // server.
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[FileLocations]\r\nData=Server=db1\r\n");
    ini.close();
    EXPECT_EQ(ProfileStore::LocationKind(root, "Studio", ProfileStore::ProbeOrder::Management), "server");
    EXPECT_EQ(ProfileStore::LocationKind(root, "Nobody", ProfileStore::ProbeOrder::Management), "localdrive");
}
