// Windows-1252 <-> Unicode, one byte a character.
#include "platform/os/Cp1252.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace kzos {

namespace {

// 0x80..0x9F; the five bytes 1252 leaves undefined keep their C1 code point.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

int byteFor(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == u)
            return static_cast<int>(0x80 + i);
    return -1;
}

} // namespace

char toCp1252Char(QChar c)
{
    const int b = byteFor(c.unicode());
    return b < 0 ? '?' : static_cast<char>(b);
}

QChar fromCp1252Char(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return QChar(kHigh[byte - 0x80]);
    return QChar(byte);
}

QByteArray toCp1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append('?');
            ++i;
            continue;
        }
        out.append(toCp1252Char(c));
    }
    return out;
}

QString fromCp1252(const char* data, qsizetype size)
{
    // Latin-1 by Qt's vector code, then the few bytes where 1252 differs.
    QString out = QString::fromLatin1(data, size);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    QChar* p = nullptr;
    qsizetype i = 0;
    // Eight plain ASCII bytes at a time: text on the wire is mostly that.
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        if (word & 0x8080808080808080ull)
            break;
    }
    for (; i < size; ++i)
        if (static_cast<unsigned char>(bytes[i] - 0x80) < 0x20) {
            if (!p)
                p = out.data();
            p[i] = QChar(kHigh[bytes[i] - 0x80]);
        }
    return out;
}

QString fromCp1252(const QByteArray& bytes)
{
    return fromCp1252(bytes.constData(), bytes.size());
}

bool fitsCp1252(const QString& text)
{
    for (QChar c : text)
        if (byteFor(c.unicode()) < 0)
            return false;
    return true;
}

} // namespace kzos
