// Plain text written as a rich-text document that any rich-text reader, ours
// included, reads back to the same text: Windows-1252 characters as hex
// escapes, the rest as Unicode escapes with a "?" fallback.
#pragma once

#include <QByteArray>
#include <QString>

namespace RtfWriter {

// Line ends (CR LF, LF or CR) become paragraph marks.
QByteArray FromPlainText(const QString& Text);

} // namespace RtfWriter
