// Which notes the information panel shows for the highlighted item: the
// entry's own, its cart's (fetched on demand when only announced), the text
// of rich-text notes, a hint for a link, or a small text file's content.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class cHDItem;
class cLogItem;

namespace LogNotes {

struct tySources {
    std::function<QString(double Reference, int32_t NotesType)> LogItemNotes;
    // Unset: no audio interface (placeholders stay as they are).
    std::function<QString(const QString& HDReference, int32_t NotesType)> HDItemNotes;
    std::function<std::shared_ptr<cHDItem>(const QString& HDReference)> ReadHDItem;
    // The only folder whose files notes may name; empty: no file is read.
    QString NotesFolder;
    qint64 MaxFileBytes = 64 * 1024;
};

// Notes that name a web page or a file rather than holding text; the one rule
// the notes panel shares.
bool IsNotesLink(const QString& Notes);
// The file title of a link: its last path part without the extension.
QString LinkTitle(const QString& Link);

// The notes text of Item (whose cart may be replaced by a fresh read).
QString NotesText(cLogItem& Item, const tySources& Sources);

} // namespace LogNotes
