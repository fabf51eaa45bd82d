// The plain text of a rich-text document: groups, control words and symbols,
// paragraph and line breaks, hex escapes in Windows-1252, Unicode escapes with
// their fallback skipped, and the destinations that hold no body text (font
// and colour tables, pictures, {\*...}) left out.
#pragma once

#include <QByteArray>
#include <QString>

class cRtfText {
public:
    // The text, with paragraphs ended by CR LF as a rich-text box gives them.
    // ok is false for a document that does not start with "{\rtf" or whose
    // groups do not close; the text read so far is still returned.
    static QString ToPlainText(const QByteArray& Rtf, bool* ok = nullptr);
};
