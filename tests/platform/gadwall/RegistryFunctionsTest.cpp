// The registry and INI service object over the platform store.
#include "platform/gadwall/cRegistryFunctions.h"
#include "platform/os/RegistryStore.h"

#include <QFile>

#include <gtest/gtest.h>

#include "TestEnv.h"

namespace {

constexpr uint32_t kMachine = cRegistryFunctions::HKEY_LOCAL_MACHINE_ROOT;
constexpr uint32_t kUser = cRegistryFunctions::HKEY_CURRENT_USER_ROOT;
// A backslash separates the key levels. The tests below share this path, and the first one expects
// it to be absent at the start.
const QString kProfiles = QStringLiteral("SOFTWARE\\Kestrane\\Talven v3\\Tools\\Profiles");

TEST(RegistryFunctions, ValuesDefaultsAndCase)
{
    // Reading a missing value gives the caller's default and creates nothing, as the KeyExists
    // check after these two reads confirms.
    EXPECT_EQ(cRegistryFunctions::GetRegistryLong(kMachine, kProfiles, QStringLiteral("Count"), 9), 9);
    EXPECT_EQ(cRegistryFunctions::GetRegistryString(kMachine, kProfiles, QStringLiteral("Name"),
                                                    QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_FALSE(cRegistryFunctions::KeyExists(kMachine, kProfiles));

    // A negative number is used to show that the sign survives storage.
    ASSERT_TRUE(cRegistryFunctions::SaveRegistryLong(kMachine, kProfiles, QStringLiteral("Count"), -3));
    bool result = false;
    // The sub-key "Studio A" is made by saving a value into it; no separate call to create it is
    // needed.
    ASSERT_TRUE(cRegistryFunctions::SaveRegistryString(kMachine, kProfiles + QStringLiteral("\\Studio A"),
                                                       QStringLiteral("Name"), QStringLiteral("Studio A"),
                                                       &result));
    EXPECT_TRUE(result);
    // Key and value names compare without regard to case.
    EXPECT_TRUE(cRegistryFunctions::KeyExists(kMachine, kProfiles.toUpper()));
    // The path is in lower case and the value name in upper case, yet the stored -3 comes back and
    // not the default 0.
    EXPECT_EQ(cRegistryFunctions::GetRegistryLong(kMachine, kProfiles.toLower(), QStringLiteral("COUNT"), 0),
              -3);
    EXPECT_EQ(cRegistryFunctions::GetRegistryString(kMachine, kProfiles + QStringLiteral("\\studio a"),
                                                    QStringLiteral("name")),
              QStringLiteral("Studio A"));
    // A number read as text, or text read as a number, gives the default.
    EXPECT_EQ(cRegistryFunctions::GetRegistryString(kMachine, kProfiles, QStringLiteral("Count"),
                                                    QStringLiteral("d")),
              QStringLiteral("d"));
    // The hives are apart.
    EXPECT_FALSE(cRegistryFunctions::KeyExists(kUser, kProfiles));
    // An unknown root reads defaults and writes nothing.
    EXPECT_FALSE(cRegistryFunctions::SaveRegistryLong(0x80000003u, kProfiles, QStringLiteral("X"), 1));
    // Count holds -3 under the machine root, so getting 4 shows that an unknown root does not fall
    // back to another hive.
    EXPECT_EQ(cRegistryFunctions::GetRegistryLong(0x80000003u, kProfiles, QStringLiteral("Count"), 4), 4);
}

TEST(RegistryFunctions, SubKeysAreAListAndDeleteIsRecursive)
{
    // The name with a pipe character would be split in two if sub-keys were passed around as one
    // delimited text.
    const QString names[] = {QStringLiteral("Studio A"), QStringLiteral("Pipe|Name"), QStringLiteral("Zed")};
    for (const QString& n : names)
        ASSERT_TRUE(cRegistryFunctions::SaveRegistryLong(kMachine, kProfiles + QLatin1Char('\\') + n,
                                                         QStringLiteral("Index"), 1));
    // Adds a level below Zed, which serves two checks: it must not appear in the list of sub-keys,
    // and it must go when Zed is deleted.
    ASSERT_TRUE(cRegistryFunctions::SaveRegistryLong(kMachine, kProfiles + QStringLiteral("\\Zed\\Deeper"),
                                                     QStringLiteral("Index"), 2));
    // The expected order is that of creation; sorted by name, "Pipe|Name" would come first. Deeper
    // is missing because just the direct children are listed.
    EXPECT_EQ(cRegistryFunctions::GetRegistrySubKeys(kMachine, kProfiles),
              (QStringList{QStringLiteral("Studio A"), QStringLiteral("Pipe|Name"), QStringLiteral("Zed")}));
    // A missing key gives an empty list, the same answer as for a key without children, so
    // KeyExists is needed to tell them apart.
    EXPECT_EQ(cRegistryFunctions::GetRegistrySubKeys(kMachine, kProfiles + QStringLiteral("\\Missing")),
              QStringList());

    // Deletion ignores case as well: "ZED" removes the key saved as "Zed" together with what lies
    // below it.
    EXPECT_TRUE(cRegistryFunctions::DeleteRegistryKey(kMachine, kProfiles + QStringLiteral("\\ZED")));
    EXPECT_FALSE(cRegistryFunctions::KeyExists(kMachine, kProfiles + QStringLiteral("\\Zed\\Deeper")));
    EXPECT_TRUE(cRegistryFunctions::DeleteRegistryKey(
        kMachine, kProfiles + QStringLiteral("\\Zed"))); // missing: no error
    // Of the three sub-keys just Zed is gone, so the recursion did not reach its neighbours.
    EXPECT_EQ(cRegistryFunctions::GetRegistrySubKeys(kMachine, kProfiles).size(), 2);
}

TEST(RegistryFunctions, UnwritableStoreFailsTheWrite)
{
    // The hive's folder is a plain file, so nothing can be written there.
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The temporary folder is real, but the last component will be a file, which makes any path
    // below it impossible to create. Permissions would be a weaker block, since an administrator
    // account can ignore them.
    const QString blocked = kztest::newTempDir(QStringLiteral("blocked")) + QStringLiteral("/file");
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // This relies on the store looking up the variable when it writes. A location remembered from
    // an earlier call would let the write succeed and the test fail.
    qputenv("XDG_CONFIG_HOME", blocked.toLocal8Bit());
    // Starts as true, so the false checked below must come from the call. The return value and the
    // flag have to agree.
    bool result = true;
    EXPECT_FALSE(cRegistryFunctions::SaveRegistryString(kUser, QStringLiteral("Software\\X"),
                                                        QStringLiteral("V"), QStringLiteral("t"), &result));
    EXPECT_FALSE(result);
    // The environment is shared by the whole process, so the old folder must be back before the
    // next write and before later tests.
    qputenv("XDG_CONFIG_HOME", configHome.toLocal8Bit());
    // The same write now succeeds, which ties the earlier failure to the folder and shows that the
    // store recovers from it.
    EXPECT_TRUE(cRegistryFunctions::SaveRegistryString(kUser, QStringLiteral("Software\\X"),
                                                       QStringLiteral("V"), QStringLiteral("t")));
}

TEST(RegistryFunctions, IniStrings)
{
    const QString file = kztest::newTempDir(QStringLiteral("ini")) + QStringLiteral("/profile.ini");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is written as raw bytes: 0xE9 stands alone, which is not valid UTF-8, and the lines
    // end in CR LF. The reader has to take the byte as U+00E9 and keep the CR out of the value.
    f.write("[Profile]\r\nName=Studio \xE9\r\nEmpty=\r\n");
    f.close();
    // The section is asked for as "profile" and the key as "NAME", so both are matched without
    // regard to case.
    EXPECT_EQ(
        cRegistryFunctions::GetIniString(QStringLiteral("profile"), QStringLiteral("NAME"), QString(), file),
        QStringLiteral("Studio ") + QChar(0xE9));
    // A key that is present without a value gives empty text and not the default, which is kept
    // for a key or a file that is missing. Qt treats null and empty strings as equal here, so the
    // check does not tell them apart.
    EXPECT_EQ(cRegistryFunctions::GetIniString(QStringLiteral("Profile"), QStringLiteral("Empty"),
                                               QStringLiteral("d"), file),
              QString());
    EXPECT_EQ(cRegistryFunctions::GetIniString(QStringLiteral("Profile"), QStringLiteral("None"),
                                               QStringLiteral("d"), file),
              QStringLiteral("d"));
    EXPECT_EQ(cRegistryFunctions::GetIniString(QStringLiteral("Profile"), QStringLiteral("Name"),
                                               QStringLiteral("d"), file + QStringLiteral(".missing")),
              QStringLiteral("d"));
}

} // namespace
