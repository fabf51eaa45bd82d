// The file and date-time service objects.
#include "platform/gadwall/cDateTimeFunctions.h"
#include "platform/gadwall/cFileFunctions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include "TestEnv.h"

namespace {

// Parent folders are made first, so a caller can name a path several levels deep. The file is
// closed when f goes out of scope, so its bytes are written out by the time the helper returns. A
// failed ASSERT_TRUE leaves this helper but not the calling test, which then runs on without the
// file.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(FileFunctions, Names)
{
    struct Case {
        const char* path;
        const char* extension;
        const char* name;
        const char* title;
        const char* folder;
        const char* withoutExtension;
    };
    // The rows pin which dot counts: the last one in the last path component. "/a.b/file" has its
    // dot in the folder, so the extension is empty and RemoveExtension changes nothing, while
    // "archive.tar.gz" gives "gz" and keeps "archive.tar" as its title. For "/top.ini" the folder
    // is "/" and not an empty text.
    const Case cases[] = {
        {"/cache/srv/tal00042.wav", "wav", "tal00042.wav", "tal00042", "/cache/srv", "/cache/srv/tal00042"},
        {"/a.b/file", "", "file", "file", "/a.b", "/a.b/file"},
        {"/a/archive.tar.gz", "gz", "archive.tar.gz", "archive.tar", "/a", "/a/archive.tar"},
        {"/top.ini", "ini", "top.ini", "top", "/", "/top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromLatin1(c.path);
        EXPECT_EQ(cFileFunctions::GetFileExtension(path), QString::fromLatin1(c.extension));
        EXPECT_EQ(cFileFunctions::GetFileName(path), QString::fromLatin1(c.name));
        EXPECT_EQ(cFileFunctions::GetFileTitle(path), QString::fromLatin1(c.title));
        EXPECT_EQ(cFileFunctions::GetFolderName(path), QString::fromLatin1(c.folder));
        EXPECT_EQ(cFileFunctions::RemoveExtension(path), QString::fromLatin1(c.withoutExtension));
    }
    // Passing true keeps the closing slash that the table above shows being left off by default.
    EXPECT_EQ(cFileFunctions::GetFolderName(QStringLiteral("/a/b.txt"), true), QStringLiteral("/a/"));
    // A closing slash does not count as an empty last component, so the parent is "/opt/kz" and
    // not "/opt/kz/bin".
    EXPECT_EQ(cFileFunctions::GetParentFolder(QStringLiteral("/opt/kz/bin/")), QStringLiteral("/opt/kz"));
    // The expected folder is read from the environment at this moment, so the check follows
    // wherever the test run points XDG_DATA_HOME.
    EXPECT_EQ(cFileFunctions::GetSpecialFolder(35), qEnvironmentVariable("XDG_DATA_HOME"));
}

TEST(FileFunctions, SizesAndExistence)
{
    const QString root = kztest::newTempDir(QStringLiteral("sizes"));
    writeFile(root + QStringLiteral("/a.wav"), QByteArray(100, 'a'));
    writeFile(root + QStringLiteral("/srv/b.wav"), QByteArray(50, 'b'));
    writeFile(root + QStringLiteral("/srv/deep/c.ppk"), QByteArray(7, 'c'));
    int64_t size = 0;
    EXPECT_EQ(cFileFunctions::GetFileSize(root + QStringLiteral("/a.wav"), size), 100);
    // A missing file gives -1, whereas a missing folder further down gives 0, so callers cannot
    // test both results in the same way.
    EXPECT_EQ(cFileFunctions::GetFileSize(root + QStringLiteral("/none.wav"), size), -1);
    EXPECT_EQ(cFileFunctions::GetFileSize(root, size), -1); // a folder is not a file
    // 100 + 50 + 7 = 157: the sum takes in the files of sub-folders, down to /srv/deep.
    EXPECT_EQ(cFileFunctions::GetFolderSize(root, size), 157);
    EXPECT_EQ(cFileFunctions::GetFolderSize(root + QStringLiteral("/none"), size), 0);
    // The figure depends on the disk the tests run on, so being positive is all that can be asked
    // of it.
    EXPECT_GT(cFileFunctions::GetDiskSize(root, false, size), 0);
    EXPECT_TRUE(cFileFunctions::FileExists(root + QStringLiteral("/a.wav")));
    EXPECT_FALSE(cFileFunctions::FileExists(root));
    EXPECT_TRUE(cFileFunctions::FolderExists(root));
    EXPECT_FALSE(cFileFunctions::FolderExists(QString()));
    EXPECT_TRUE(cFileFunctions::CreateFolder(root + QStringLiteral("/x/y/z")));
    // a.wav is a plain file, so no folder can exist beneath it and the call has to report the
    // failure.
    EXPECT_FALSE(cFileFunctions::CreateFolder(root + QStringLiteral("/a.wav/sub")));
}

TEST(FileFunctions, SearchCopyAndDelete)
{
    const QString root = kztest::newTempDir(QStringLiteral("search"));
    writeFile(root + QStringLiteral("/srv1/tal00001.wav"), "1");
    writeFile(root + QStringLiteral("/srv1/tal00001.dlf"), "1");
    writeFile(root + QStringLiteral("/srv1/tal00002.wav"), "2");
    writeFile(root + QStringLiteral("/srv1/sub/x.wav"), "x");
    writeFile(root + QStringLiteral("/noext"), "n");
    // Left empty on purpose: it is first the search that finds nothing and later the existing
    // target of a single-file copy.
    QDir().mkpath(root + QStringLiteral("/srv2"));

    // Walks a whole search: FindFirstFile fills the handle, FindNextFile continues from it, and an
    // empty name ends the loop. The handle is closed even when the first call found nothing. Names
    // are kept in the order they arrive, so the comparisons below also check that order.
    auto list = [](const QString& pattern, int32_t attributes) {
        QStringList names;
        int32_t handle = 0;
        for (QString n = cFileFunctions::FindFirstFile(pattern, attributes, handle); !n.isEmpty();
             n = cFileFunctions::FindNextFile(handle))
            names << n;
        cFileFunctions::FindClose(handle);
        return names;
    };
    // With 16 the search gives folders and leaves out the file noext; with 0, as in the next
    // check, it is the other way round. The entries "." and ".." appear in neither list.
    EXPECT_EQ(list(root + QStringLiteral("/*.*"), 16),
              (QStringList{QStringLiteral("srv1"), QStringLiteral("srv2")}));
    EXPECT_EQ(list(root + QStringLiteral("/*.*"), 0),
              QStringList{QStringLiteral("noext")}); // "*.*" matches names without a dot
    EXPECT_EQ(list(root + QStringLiteral("/srv1/*.dlf"), 0), QStringList{QStringLiteral("tal00001.dlf")});
    EXPECT_TRUE(list(root + QStringLiteral("/srv2/*.*"), 0).isEmpty());

    bool result = false;
    // The target does not exist yet and is created. The content of srv1 lands directly in it,
    // giving /copy/sub/x.wav and not /copy/srv1/sub/x.wav.
    EXPECT_TRUE(cFileFunctions::CopyFiles(root + QStringLiteral("/srv1"), root + QStringLiteral("/copy"),
                                          QString(), 0, 0, true, &result));
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/copy/sub/x.wav")));
    // A single file copied onto an existing folder goes inside it under its own name.
    EXPECT_TRUE(cFileFunctions::CopyFiles(root + QStringLiteral("/noext"), root + QStringLiteral("/srv2")));
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/srv2/noext")));

    // One cart's files by its base name, then a whole folder's content with sub-folders.
    EXPECT_TRUE(cFileFunctions::DeleteFiles(root + QStringLiteral("/srv1/tal00001.*")));
    // Both tal00001.wav and tal00001.dlf are gone and the other cart is untouched. The folder sub
    // is still there, but a search with 0 does not list it.
    EXPECT_EQ(list(root + QStringLiteral("/srv1/*.*"), 0), QStringList{QStringLiteral("tal00002.wav")});
    EXPECT_TRUE(cFileFunctions::DeleteFiles(root + QStringLiteral("/srv1/*.*"),
                                            QStringLiteral("Clearing Cart Cache"), 0, 0, 0x510, &result));
    EXPECT_TRUE(result);
    // Hidden entries are asked for as well, since a leftover hidden file would otherwise let the
    // folder pass as empty.
    EXPECT_TRUE(
        QDir(root + QStringLiteral("/srv1")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/copy/sub/x.wav"))); // nothing outside the pattern

    // Patterns that would act on the working folder delete nothing.
    const QString cwd = QDir::currentPath();
    // Moving into /copy makes the relative patterns below point at real files. A pattern resolved
    // against the working folder would then delete something, and the checks after the loop would
    // show it.
    ASSERT_TRUE(QDir::setCurrent(root + QStringLiteral("/copy")));
    // Four ways of not naming a target in full: no text, a bare wildcard, a relative name, and a
    // full path whose last part is empty.
    const QString refused[] = {QString(), QStringLiteral("*.*"), QStringLiteral("sub"),
                               root + QStringLiteral("/copy/")};
    for (const QString& pattern : refused) {
        SCOPED_TRACE(pattern.toStdString());
        EXPECT_FALSE(cFileFunctions::DeleteFiles(pattern));
    }
    // The working folder belongs to the whole process, so it is put back before other tests run.
    QDir::setCurrent(cwd);
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/copy/sub/x.wav")));
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/copy/tal00002.wav")));
}

TEST(FileFunctions, TimesRoundTrip)
{
    const QString path = kztest::newTempDir(QStringLiteral("times")) + QStringLiteral("/f.wav");
    writeFile(path, "data");
    // A fixed UTC time with no fraction of a second, so the result does not hang on how finely the
    // file system stores times.
    const QDateTime when(QDate(2025, 11, 3), QTime(8, 15, 30), Qt::UTC);
    tyFileTimes times;
    // DateToFileTime takes a date in local time and gives ticks in UTC, hence toLocalTime() before
    // the conversion. Handing it the UTC date directly would shift the result by the zone's
    // offset.
    times.LastWriteTime = cDateTimeFunctions::DateToFileTime(kzos::dateTimeToOle(when.toLocalTime()));
    times.LastAccessTime = times.LastWriteTime;
    bool result = false;
    ASSERT_TRUE(cFileFunctions::SetFileTimes(path, times, &result));
    // Read through Qt and not through GetFileTimes, so an error shared by the setter and the
    // getter cannot hide.
    EXPECT_EQ(QFileInfo(path).lastModified().toUTC(), when);
    tyFileTimes back;
    ASSERT_TRUE(cFileFunctions::GetFileTimes(path, back));
    EXPECT_EQ(back.LastWriteTime, times.LastWriteTime);
    EXPECT_EQ(kzos::oleToDateTime(cDateTimeFunctions::FileTimeToDate(back.LastWriteTime)).toUTC(), when);
    EXPECT_FALSE(cFileFunctions::GetFileTimes(path + QStringLiteral(".none"), back));
    // 1 January 1601 UTC is tick 0; the Unix epoch is 116444736000000000.
    EXPECT_EQ(cDateTimeFunctions::DateToFileTime(
                  kzos::dateTimeToOle(QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC).toLocalTime())),
              116444736000000000LL);
}

TEST(DateTimeFunctions, FormatSeconds)
{
    struct Case {
        double seconds;
        int32_t layout;
        const char* text;
    };
    // Hours do not wrap at a day: 90000 s is "25:00:00". Layout 0 leaves the hour unpadded, 2 pads
    // it, and 1 and 3 add hundredths. Ties go to the even neighbour: 0.5 gives 0 but 1.5 gives 2,
    // and 5999.125 ends in .12, while 3725.456 rounds up to .46. A minus sign stands before the
    // padded hour.
    const Case cases[] = {
        {34200, 2, "09:30:00"},       {86399, 2, "23:59:59"},       {0, 2, "00:00:00"},
        {3725.4, 0, "1:02:05"},       {90000, 0, "25:00:00"},       {125, 1, "00:02:05.00"},
        {5999.125, 1, "01:39:59.12"}, {3725.456, 3, "01:02:05.46"}, {-65, 1, "-00:01:05.00"},
        {0.5, 2, "00:00:00"},         {1.5, 2, "00:00:02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(cDateTimeFunctions::FormatSeconds(c.seconds, c.layout), QString::fromLatin1(c.text));
    }
}

TEST(DateTimeFunctions, SplitDatesZonesAndProtocolTexts)
{
    const double date = kzos::dateTimeToOle(QDateTime(QDate(2026, 7, 1), QTime(18, 45, 10)));
    kzos::tySplitDate split;
    cDateTimeFunctions::DateToSplitDate(date, split);
    EXPECT_EQ(split.seconds, 18 * 3600 + 45 * 60 + 10);
    // The tolerance is in days: 1e-9 of a day is about 0.09 ms, enough for floating-point rounding
    // but far below a second.
    EXPECT_NEAR(cDateTimeFunctions::SplitDateToDate(split), date, 1e-9);
    EXPECT_NEAR(cDateTimeFunctions::UTCToLocal(cDateTimeFunctions::LocalToUTC(date)), date, 1e-9);
    // The round trip above would also pass if both conversions were wrong by the same amount in
    // opposite directions, so one of them is compared with Qt's own result.
    const QDateTime utc = kzos::oleToDateTime(cDateTimeFunctions::LocalToUTC(date));
    EXPECT_EQ(utc.time(), QDateTime(QDate(2026, 7, 1), QTime(18, 45, 10)).toUTC().time());

    struct Case {
        const char* text;
        bool ok;
        int32_t day;
        float seconds;
    };
    // 7 January 2026 is day 46029, and 09:30 is 9 * 3600 + 30 * 60 = 34200 seconds. A plain number
    // is read as a day with its fraction, so .5 becomes 43200 seconds. Text that cannot be read
    // gives day 0 and 0 seconds along with the false flag.
    const Case cases[] = {
        {"2026-01-07T09:30:00", true, 46029, 34200},
        {"2026-01-07 09:30:00", true, 46029, 34200},
        {"2026-01-07", true, 46029, 0},
        {"46029.5", true, 46029, 43200},
        {"yesterday", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as the opposite of the expected flag, so a call that leaves it unset fails in
        // good and bad rows alike.
        bool ok = !c.ok;
        const kzos::tySplitDate got =
            cDateTimeFunctions::ProtocolTextToSplitDate(QString::fromLatin1(c.text), &ok);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(got.day, c.day);
        EXPECT_EQ(got.seconds, c.seconds);
    }
    kzos::tySplitDate now;
    cDateTimeFunctions::NowSplitDate(now);
    // Day 45000 is 15 March 2023: a loose lower bound that catches a zero or wrongly based day
    // without fixing today's date.
    EXPECT_GT(now.day, 45000);
}

} // namespace
