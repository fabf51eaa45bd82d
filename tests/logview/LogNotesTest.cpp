// Which notes the information panel shows, and which files they may name.
#include "logview/LogNotes.h"

#include "TestEnv.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using LogNotes::NotesText;
using LogNotes::tySources;

namespace {

// ASSERT_TRUE makes a failing function return, so this helper has to be void. It ends only the
// helper, and the calling test runs on without the file. The bytes go out as given, with no text
// conversion, and QFile closes the file as it goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Fills in only the entry lookup, so a test adds just the further sources it needs. The lambda
// copies the text but keeps asked as a bare pointer, so that list must outlive the returned
// sources.
tySources entryNotes(const QString& text, QStringList* asked = nullptr)
{
    tySources s;
    s.LogItemNotes = [text, asked](double, int32_t type) {
        if (asked)
            asked->append(QStringLiteral("log:%1").arg(type));
        return text;
    };
    return s;
}

} // namespace

TEST(LogNotes, SourcesInTurn)
{
    QStringList asked;
    cLogItem item;
    item.Reference = 1;
    item.HDItem = std::make_shared<cHDItem>();
    item.HDItem->HDReference = QStringLiteral("42");
    item.HDItem->Notes = QStringLiteral("Cart notes");
    // The cart has notes of its own here, yet the entry's text is what comes back.
    EXPECT_EQ(NotesText(item, entryNotes(QStringLiteral("Entry notes"), &asked)),
              QStringLiteral("Entry notes"));

    // Announced cart notes are fetched on demand.
    tySources s = entryNotes(QString(), &asked);
    s.HDItemNotes = [&asked](const QString& ref, int32_t type) {
        asked.append(QStringLiteral("cart:%1:%2").arg(ref).arg(type));
        return QStringLiteral("Fetched");
    };
    // With no entry text and this word as the cart's notes, the text comes from the HDItemNotes
    // hook and not from the field.
    item.HDItem->Notes = QStringLiteral("Maybe");
    EXPECT_EQ(NotesText(item, s), QStringLiteral("Fetched"));
    // One list serves both calls, so it proves the order too: each call asks the entry first, and
    // only the second goes on to cart 42.
    EXPECT_EQ(asked, (QStringList{"log:7", "log:7", "cart:42:1"}));

    // Web notes announced in any case: the cart is read again.
    item.HDItem->Notes.clear();
    item.HDItem->WebNotes = QStringLiteral("maybe");
    // Filled so that a wrong order would show: web notes have to win over this text.
    item.HDItem->DABNotes = QStringLiteral("DAB text");
    s.ReadHDItem = [](const QString&) {
        auto fresh = std::make_shared<cHDItem>();
        fresh->WebNotes = QStringLiteral("Fresh web notes");
        return fresh;
    };
    EXPECT_EQ(NotesText(item, s), QStringLiteral("Fresh web notes"));
    // NotesText changes the item it is given, so a caller sees the freshly read cart afterwards.
    EXPECT_EQ(item.HDItem->WebNotes, QStringLiteral("Fresh web notes")) << "the fresh cart is the item's now";
}

TEST(LogNotes, FormsOfTheText)
{
    cLogItem item;
    struct Case {
        const char* notes;
        const char* shown;
    } cases[] = {
        {"{\\rtf1\\ansi Read {\\b this}\\par now}", "Read this\r\nnow"},
        {"http://example.org/news/today.html", "Click the 'i' icon for 'today'"},
        {"HTTP://example.org/a", "Click the 'i' icon for 'a'"},
        {"\\server\\share", "-\\server\\share"},
        {"missing-file.txt", "missing-file.txt"}, // no such file: left as it is
        {"two\r\nlines.txt", "two\r\nlines.txt"}, // not a file name
    };
    // A web address is shown by its last part without the extension, so today.html gives 'today'.
    // In the rich text the bold group leaves only its words, and \par becomes a CR LF pair.
    for (const Case& c : cases)
        EXPECT_EQ(NotesText(item, entryNotes(QString::fromLatin1(c.notes))), QString::fromLatin1(c.shown))
            << c.notes;
}

TEST(LogNotes, FilesAreReadOnlyInsideTheNotesFolder)
{
    const QString root = kztest::newTempDir(QStringLiteral("notes"));
    const QString folder = root + QStringLiteral("/notes");
    QDir().mkpath(folder);
    writeFile(folder + QStringLiteral("/weather.txt"), "Rain later");
    writeFile(folder + QStringLiteral("/traffic.rtf"), "{\\rtf1\\ansi Roadworks on the {\\b A1}}");
    // The single byte E9 followed by a space is not valid UTF-8, so the expected é comes out only
    // if the file is decoded as Windows-1252.
    writeFile(folder + QStringLiteral("/cafe.txt"), "Caf\xe9 open");
    writeFile(folder + QStringLiteral("/photo.jpg"), "\xff\xd8");
    // 102400 bytes with the same extension as weather.txt, so only the size can make this file end
    // as an 'i' icon line.
    writeFile(folder + QStringLiteral("/huge.txt"), QByteArray(100 * 1024, 'x'));
    writeFile(root + QStringLiteral("/secret.txt"), "not for the panel");

    cLogItem item;
    auto shown = [&](const QString& notes, const QString& notesFolder) {
        tySources s = entryNotes(notes);
        s.NotesFolder = notesFolder;
        return NotesText(item, s);
    };
    EXPECT_EQ(shown(QStringLiteral("weather.txt"), folder), QStringLiteral("Rain later"));
    // The directory in the link does not exist here. Only the last name counts, and it is looked
    // up in the notes folder.
    EXPECT_EQ(shown(QStringLiteral("file://C:\\Notes\\weather.txt"), folder), QStringLiteral("Rain later"));
    EXPECT_EQ(shown(QStringLiteral("traffic.rtf"), folder), QStringLiteral("Roadworks on the A1"))
        << "a rich-text file as its words";
    EXPECT_EQ(shown(QStringLiteral("cafe.txt"), folder), QStringLiteral("Caf\u00e9 open")) << "Windows-1252";
    EXPECT_EQ(shown(QStringLiteral("photo.jpg"), folder), QStringLiteral("Click the 'i' icon for 'photo'"));
    EXPECT_EQ(shown(QStringLiteral("huge.txt"), folder), QStringLiteral("Click the 'i' icon for 'huge'"));
    // This file does exist, one level above the folder. Getting the typed text back shows that it
    // was not read, and the absolute path below ends the same way.
    EXPECT_EQ(shown(QStringLiteral("../secret.txt"), folder), QStringLiteral("../secret.txt"));
    EXPECT_EQ(shown(root + QStringLiteral("/secret.txt"), folder), root + QStringLiteral("/secret.txt"));
    EXPECT_EQ(shown(QStringLiteral("weather.txt"), QString()), QStringLiteral("weather.txt"))
        << "no folder, no file";
}
