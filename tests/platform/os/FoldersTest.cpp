// The folder mapping and the share/ resource finder.
#include "platform/os/Folders.h"

#include "TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value) : mName(name), mHad(qEnvironmentVariableIsSet(name))
    {
        mOld = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (mHad)
            qputenv(mName, mOld);
        else
            qunsetenv(mName);
    }

private:
    const char* mName;
    bool mHad;
    QByteArray mOld;
};

} // namespace

TEST(Folders, XdgFoldersAndTheirDefaults)
{
    EXPECT_EQ(kzos::commonAppDataFolder(), QDir::cleanPath(qEnvironmentVariable("XDG_DATA_HOME")));
    EXPECT_EQ(kzos::traceFolder(),
              QDir::cleanPath(qEnvironmentVariable("XDG_STATE_HOME")) + "/Kestrane/DebugFiles");
    EXPECT_EQ(kzos::configFolder(), QDir::cleanPath(qEnvironmentVariable("XDG_CONFIG_HOME")) + "/Kestrane");

    const QString home = kztest::newTempDir(QStringLiteral("home"));
    ScopedEnv homeEnv("HOME", home.toUtf8());
    ScopedEnv data("XDG_DATA_HOME", QByteArray());
    ScopedEnv state("XDG_STATE_HOME", "relative/is/ignored");
    ScopedEnv config("XDG_CONFIG_HOME", "");
    EXPECT_EQ(kzos::commonAppDataFolder(), home + "/.local/share");
    EXPECT_EQ(kzos::traceFolder(), home + "/.local/state/Kestrane/DebugFiles");
    EXPECT_EQ(kzos::configFolder(), home + "/.config/Kestrane");
}

TEST(Folders, ProgramFolderIsTheExecutablesFolder)
{
    EXPECT_EQ(kzos::programFolder(), QCoreApplication::applicationDirPath());
    EXPECT_TRUE(QFile::exists(kzos::programFolder() + u'/' +
                              QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
}

TEST(Folders, ResourcesAreFoundInOrderAndNeverOutsideShare)
{
    const QString share = kztest::newTempDir(QStringLiteral("share"));
    ASSERT_TRUE(QDir(share).mkpath(QStringLiteral("lang")));
    QFile file(share + QStringLiteral("/lang/English.lng"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QFile outside(share + QStringLiteral("/../outside.txt"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();

    ScopedEnv env("KZ_SHARE_DIR", share.toUtf8());
    const QString exe = QCoreApplication::applicationDirPath();
    const QStringList folders = kzos::shareFolders();
    ASSERT_GE(folders.size(), 3);
    EXPECT_EQ(folders[0], share);
    EXPECT_EQ(folders[1], QDir::cleanPath(exe + "/../share/kestrane"));
    EXPECT_EQ(folders[2], exe + "/share");
    EXPECT_EQ(folders.back(), kztest::sourceDir() + "/share");

    EXPECT_EQ(kzos::findResource(QStringLiteral("lang/English.lng")), share + "/lang/English.lng");
    EXPECT_EQ(kzos::findResource(QStringLiteral("lang/Missing.lng")), QString());
    EXPECT_EQ(kzos::findResource(QStringLiteral("../outside.txt")), QString());
    EXPECT_EQ(kzos::findResource(QStringLiteral("lang/../../outside.txt")), QString());
    EXPECT_EQ(kzos::findResource(share + "/lang/English.lng"), QString());
}
