// Text written as a rich-text document that any rich-text reader, ours
// included, reads back to the same text and format: Windows-1252 characters
// as hex escapes, the rest as Unicode escapes with a "?" fallback.
#pragma once

#include "platform/gadwall/cRtfText.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace RtfWriter {

// Line ends (CR LF, LF or CR) become paragraph marks.
QByteArray FromPlainText(const QString& Text);
// Paragraphs of formatted runs, each run with its bold, italic, underline,
// strike-through, size, colour and face, each paragraph with its alignment;
// a run without a face takes the document's first face, Arial.
QByteArray FromParagraphs(const QList<tyRtfParagraph>& Paragraphs);

} // namespace RtfWriter
