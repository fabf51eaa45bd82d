// The web window's rules for local pages: what counts as local, which files
// lie inside the notes folder, and which script notes are opened or refused.
#include "general/QuickWebLinks.h"
#include "general/kzGeneral.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <thread>

#include <gtest/gtest.h>

namespace {

void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

struct Shown {
    QStringList messages;
    QStringList pages;
    Shown()
    {
        kzGeneral::SetMessageSink([this](const QString& t, kzGeneral::MessageIcon) { messages << t; });
        QuickWebLinks::ShowNotesPage = [this](const QString& caption, const QString& url) {
            pages << caption + QLatin1Char('|') + url;
        };
    }
    ~Shown()
    {
        kzGeneral::SetMessageSink({});
        QuickWebLinks::ShowNotesPage = nullptr;
        QuickWebLinks::SetNotesFolder(QString());
    }
};

} // namespace

TEST(QuickWebLinks, LocalMeansAnAbsolutePathOrAFileUrl)
{
    struct Case {
        const char* url;
        bool local;
        const char* path;
    };
    const Case cases[] = {
        {"/srv/notes/a.htm", true, "/srv/notes/a.htm"},
        {"/srv/notes/../notes/a.htm", true, "/srv/notes/a.htm"},
        {"file:///srv/notes/b%20c.txt", true, "/srv/notes/b c.txt"},
        {"FILE:///srv/x.txt", true, "/srv/x.txt"},
        {"http://127.0.0.1/a.htm", false, ""},
        {"https://example.org/", false, ""},
        {"notes.txt", false, ""},
        {"C:\\notes\\a.txt", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(QuickWebLinks::IsLocal(QString::fromLatin1(c.url)), c.local);
        EXPECT_EQ(QuickWebLinks::LocalPath(QString::fromLatin1(c.url)), QString::fromLatin1(c.path));
    }
}

TEST(QuickWebLinks, InsideTheFolderOnceLinksAreResolved)
{
    const QString root = kztest::newTempDir(QStringLiteral("links"));
    const QString notes = root + QStringLiteral("/notes");
    const QString other = root + QStringLiteral("/other");
    QDir().mkpath(notes + QStringLiteral("/sub"));
    QDir().mkpath(other);
    touch(notes + QStringLiteral("/a.htm"));
    touch(other + QStringLiteral("/secret.txt"));
    QFile::link(other + QStringLiteral("/secret.txt"), notes + QStringLiteral("/link.txt"));
    QFile::link(other, notes + QStringLiteral("/away"));
    // Links whose targets do not exist yet: a write through them creates the target.
    QFile::link(other + QStringLiteral("/new.htm"), notes + QStringLiteral("/dangling.htm"));
    QFile::link(QStringLiteral("../other/rel.htm"), notes + QStringLiteral("/relative.htm"));
    QFile::link(notes + QStringLiteral("/dangling.htm"), notes + QStringLiteral("/chain.htm"));
    QFile::link(notes + QStringLiteral("/later.htm"), notes + QStringLiteral("/staysin.htm"));
    QFile::link(notes + QStringLiteral("/loop1"), notes + QStringLiteral("/loop2"));
    QFile::link(notes + QStringLiteral("/loop2"), notes + QStringLiteral("/loop1"));

    struct Case {
        QString path;
        bool inside;
    };
    const Case cases[] = {
        {notes + QStringLiteral("/a.htm"), true},
        {notes + QStringLiteral("/sub/new.txt"), true}, // not there yet: judged by its folder
        {notes + QStringLiteral("/missing/new.txt"), false},
        {notes + QStringLiteral("/../other/secret.txt"), false},
        {other + QStringLiteral("/secret.txt"), false},
        {notes + QStringLiteral("/link.txt"), false},        // a link pointing out
        {notes + QStringLiteral("/away/secret.txt"), false}, // through a linked folder
        {notes + QStringLiteral("/away/new.txt"), false},
        {notes + QStringLiteral("/dangling.htm"), false}, // a broken link pointing out
        {notes + QStringLiteral("/relative.htm"), false},
        {notes + QStringLiteral("/chain.htm"), false},  // a link to such a link
        {notes + QStringLiteral("/staysin.htm"), true}, // a broken link pointing in
        {notes + QStringLiteral("/loop1"), false},
        {notes, false},
        {root + QStringLiteral("/notes2/a.htm"), false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(QuickWebLinks::IsInsideFolder(c.path, notes), c.inside);
    }
    EXPECT_FALSE(QuickWebLinks::IsInsideFolder(notes + QStringLiteral("/a.htm"), QString()));
}

TEST(QuickWebLinks, WritesLandInsideTheFolderOrNowhere)
{
    const QString root = kztest::newTempDir(QStringLiteral("writes"));
    const QString notes = root + QStringLiteral("/notes");
    const QString other = root + QStringLiteral("/other");
    QDir().mkpath(notes);
    QDir().mkpath(other);
    touch(notes + QStringLiteral("/kept.htm"));
    QFile::link(notes + QStringLiteral("/kept.htm"), notes + QStringLiteral("/alias.htm"));
    QFile::link(other + QStringLiteral("/new.htm"), notes + QStringLiteral("/x.htm"));
    touch(other + QStringLiteral("/theirs.htm"));
    QFile::link(other + QStringLiteral("/theirs.htm"), notes + QStringLiteral("/theirs.htm"));

    auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    };
    QString why;
    // A link inside the folder writes its target and stays a link.
    EXPECT_TRUE(QuickWebLinks::WriteInsideFolder(notes + QStringLiteral("/alias.htm"), notes, "new", &why))
        << why.toStdString();
    EXPECT_EQ(read(notes + QStringLiteral("/kept.htm")), QByteArray("new"));
    EXPECT_TRUE(QFileInfo(notes + QStringLiteral("/alias.htm")).isSymLink());
    EXPECT_TRUE(QuickWebLinks::WriteInsideFolder(notes + QStringLiteral("/fresh.htm"), notes, "made"));
    EXPECT_EQ(read(notes + QStringLiteral("/fresh.htm")), QByteArray("made"));

    for (const char* name : {"/x.htm", "/theirs.htm", "/../other/theirs.htm"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(QuickWebLinks::WriteInsideFolder(notes + QLatin1String(name), notes, "escaped", &why));
        EXPECT_FALSE(why.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(other + QStringLiteral("/new.htm")));
    EXPECT_EQ(read(other + QStringLiteral("/theirs.htm")), QByteArray("x"));
}

TEST(QuickWebLinks, AFolderSwappedForALinkDuringTheWriteKeepsItInside)
{
    const QString root = kztest::newTempDir(QStringLiteral("swap"));
    const QString notes = root + QStringLiteral("/notes");
    const QString other = root + QStringLiteral("/other");
    ASSERT_TRUE(QDir().mkpath(notes + QStringLiteral("/sub")));
    ASSERT_TRUE(QDir().mkpath(other));
    touch(other + QStringLiteral("/page.htm"));
    ASSERT_TRUE(QFile::link(other, notes + QStringLiteral("/away")));
    const QByteArray sub = QFile::encodeName(notes + QStringLiteral("/sub"));
    const QByteArray away = QFile::encodeName(notes + QStringLiteral("/away"));

    // Another process puts a link out of the folder in place of the page's
    // folder and back again, over and over, while the page is saved.
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop)
            ::renameat2(AT_FDCWD, sub.constData(), AT_FDCWD, away.constData(), RENAME_EXCHANGE);
    });
    for (int i = 0; i < 2000; ++i)
        QuickWebLinks::WriteInsideFolder(notes + QStringLiteral("/sub/page.htm"), notes, "escaped");
    stop = true;
    swapper.join();

    QFile theirs(other + QStringLiteral("/page.htm"));
    ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
    EXPECT_EQ(theirs.readAll(), QByteArray("x"));
    EXPECT_EQ(QDir(other).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("page.htm")})
        << "no temporary file left outside either";
}

TEST(QuickWebLinks, ScriptNotesOpenOnlyInsideTheNotesFolder)
{
    const QString root = kztest::newTempDir(QStringLiteral("script"));
    const QString notes = root + QStringLiteral("/notes");
    QDir().mkpath(notes);
    touch(notes + QStringLiteral("/read.htm"));
    touch(root + QStringLiteral("/outside.htm"));

    Shown shown;
    // No folder set: web pages open, no local file does.
    EXPECT_TRUE(QuickWebLinks::OpenScriptNotes(QStringLiteral("News"), QStringLiteral("http://127.0.0.1/n")));
    EXPECT_FALSE(QuickWebLinks::OpenScriptNotes(QStringLiteral("read"), notes + QStringLiteral("/read.htm")));
    ASSERT_EQ(shown.messages.size(), 1);
    EXPECT_TRUE(shown.messages.at(0).contains(QStringLiteral("no notes folder")));

    ASSERT_TRUE(QuickWebLinks::SetNotesFolder(notes));
    EXPECT_EQ(QuickWebLinks::NotesFolder(), notes);
    struct Case {
        QString notes;
        bool opened;
        QString url;
    };
    const Case cases[] = {
        {notes + QStringLiteral("/read.htm"), true, notes + QStringLiteral("/read.htm")},
        {QStringLiteral("file://") + notes + QStringLiteral("/read.htm"), true,
         notes + QStringLiteral("/read.htm")},
        {QStringLiteral("read.htm"), true, notes + QStringLiteral("/read.htm")},
        {QStringLiteral("\\read.htm"), false, QString()},
        {root + QStringLiteral("/outside.htm"), false, QString()},
        {notes + QStringLiteral("/../outside.htm"), false, QString()},
        {QStringLiteral("file://") + root + QStringLiteral("/outside.htm"), false, QString()},
        {QStringLiteral("../outside.htm"), false, QString()},
        {QStringLiteral("https://127.0.0.1/a?b=1"), true, QStringLiteral("https://127.0.0.1/a?b=1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notes.toStdString());
        shown.pages.clear();
        shown.messages.clear();
        EXPECT_EQ(QuickWebLinks::OpenScriptNotes(QStringLiteral("T"), c.notes), c.opened);
        if (c.opened) {
            EXPECT_EQ(shown.pages, QStringList{QStringLiteral("T|") + c.url});
            EXPECT_TRUE(shown.messages.isEmpty());
        } else {
            EXPECT_TRUE(shown.pages.isEmpty());
            ASSERT_EQ(shown.messages.size(), 1);
            EXPECT_TRUE(shown.messages.at(0).contains(QStringLiteral("outside the notes folder")));
        }
    }
}
