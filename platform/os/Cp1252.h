// The Windows-1252 codec: one byte a character, used for the wire, INI files,
// language files and the bytes MD5 digests.
#pragma once

#include <QByteArray>
#include <QString>

namespace kzos {

// Characters 1252 cannot hold become '?'; a character outside the basic plane
// becomes one '?'. The five bytes 1252 leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) stand for the C1 code points of the same number, so every byte
// value round-trips.
QByteArray toCp1252(const QString& text);
QString fromCp1252(const QByteArray& bytes);
QString fromCp1252(const char* data, qsizetype size);

// One character; unmappable gives '?'.
char toCp1252Char(QChar c);
QChar fromCp1252Char(unsigned char byte);

// True when every character of text has a 1252 byte.
bool fitsCp1252(const QString& text);

} // namespace kzos
