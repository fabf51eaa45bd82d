/*
 * Turns the notes of a log entry, or failing those of its cart, into the text to display.
 * NotesText takes the first source that yields something, converts it to plain text and then lets
 * IsNotesLink decide whether it is text or a pointer. A web link becomes a hint titled by
 * LinkTitle, while a file name is looked up in the notes folder and replaced by the file's content
 * or a hint.
 */
#include "logview/LogNotes.h"

#include "general/QuickWebLinks.h"
#include "platform/gadwall/cRtfText.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace LogNotes {

namespace {

bool startsWithNoCase(const QString& s, const char* prefix)
{
    return s.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

bool looksLikeFileName(const QString& s)
{
    // A dot must stand exactly four characters from the end: "report.txt" passes, "page.html" does
    // not.
    static const QRegularExpression k(QStringLiteral("^[^\\r]*\\.[^\\r]{3}$"));
    return k.match(s).hasMatch();
}

QString clickHint(const QString& link)
{
    return QStringLiteral("Click the 'i' icon for '") + LinkTitle(link) + QLatin1Char('\'');
}

// The file's path when it lies inside the notes folder, else empty.
QString insideFolder(const QString& folder, const QString& name)
{
    // With no folder set the path stays empty, the existence test fails and no file is read.
    const QString path = folder.isEmpty() ? QString() : QDir(folder).filePath(name);
    if (!QFileInfo::exists(path) || !QuickWebLinks::IsInsideFolder(path, folder))
        return QString();
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

bool IsNotesLink(const QString& Notes)
{
    if (startsWithNoCase(Notes, "file://") || startsWithNoCase(Notes, "http://") ||
        startsWithNoCase(Notes, "https://"))
        return true;
    // A bare file name must be a single line, so longer notes stay text even when they end like
    // one.
    return !Notes.contains(QLatin1Char('\r')) && !Notes.contains(QLatin1Char('\n')) &&
           looksLikeFileName(Notes);
}

QString LinkTitle(const QString& Link)
{
    QString s = Link;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    s = s.mid(s.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
    // Only the last extension is cut, "a.b.txt" giving "a.b", and a name that starts with its only
    // dot is kept whole.
    return dot > 0 ? s.left(dot) : s;
}

QString NotesText(cLogItem& Item, const tySources& src)
{
    QString notes = src.LogItemNotes ? src.LogItemNotes(Item.Reference, 7) : QString();
    if (notes.isEmpty() && Item.HDItem) {
        const QString t = Item.HDItem->Notes;
        if (!t.isEmpty())
            notes = (t == QLatin1String("Maybe") && src.HDItemNotes)
                        ? src.HDItemNotes(Item.HDItem->HDReference, 1)
                        : t;
        if (notes.isEmpty()) {
            // The choice between the two fields is made before the fresh read, and the same field
            // is read again afterwards.
            const bool web = !Item.HDItem->WebNotes.isEmpty();
            const QString chosen = web ? Item.HDItem->WebNotes : Item.HDItem->DABNotes;
            if (!chosen.isEmpty()) {
                // If the read returns nothing, the old cart stays in Item and its placeholder is
                // what gets shown.
                if (chosen.toUpper() == QLatin1String("MAYBE") && src.ReadHDItem)
                    if (auto fresh = src.ReadHDItem(Item.HDItem->HDReference))
                        Item.HDItem = fresh;
                notes = web ? Item.HDItem->WebNotes : Item.HDItem->DABNotes;
            }
        }
    }
    if (notes.isEmpty())
        return notes;

    // This precedes the link test because a link may itself be wrapped in rich text.
    notes = cRtfText::PlainTextOf(notes);

    if (IsNotesLink(notes)) {
        if (startsWithNoCase(notes, "http://") || startsWithNoCase(notes, "https://")) {
            notes = clickHint(notes);
        } else {
            QString name = notes;
            name.remove(QStringLiteral("file://"), Qt::CaseInsensitive);
            name.replace(QLatin1Char('\\'), QLatin1Char('/'));
            // Only a file inside the notes folder, by its name there, is ever read.
            const QString path = insideFolder(src.NotesFolder, QFileInfo(name).fileName());
            if (!path.isEmpty()) {
                const QString ext = QFileInfo(path).suffix().toLower();
                static const QStringList kText = {QStringLiteral("txt"), QStringLiteral("rtf"),
                                                  QStringLiteral("log"), QStringLiteral("inf"),
                                                  QStringLiteral("ini")};
                QFile f(path);
                // The size is tested before opening, so a file over the limit gets the hint rather
                // than a cut-off text.
                if (kText.contains(ext) && f.size() <= src.MaxFileBytes && f.open(QIODevice::ReadOnly)) {
                    notes = cRtfText::PlainTextOf(f.read(src.MaxFileBytes));
                } else {
                    notes = clickHint(notes);
                }
            }
        }
    }
    if (notes.startsWith(QLatin1Char('\\')))
        notes.prepend(QLatin1Char('-'));
    return notes;
}

} // namespace LogNotes
