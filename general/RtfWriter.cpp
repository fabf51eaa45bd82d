#include "general/RtfWriter.h"

#include "platform/os/Cp1252.h"

namespace RtfWriter {

QByteArray FromPlainText(const QString& Text)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}\\f0\\fs20 ";
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        const char16_t u = c.unicode();
        if (u == '\r') {
            if (i + 1 < Text.size() && Text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += "\\par\r\n";
        } else if (u == '\n') {
            out += "\\par\r\n";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u >= 0x20 && u < 0x7F) {
            out += static_cast<char>(u);
        } else if (u >= 0x80 && kzos::fitsCp1252(QString(c))) {
            out += "\\'" + QByteArray::number(static_cast<unsigned char>(kzos::toCp1252Char(c)), 16)
                               .rightJustified(2, '0');
        } else if (u >= 0x20) {
            // Signed 16-bit, as the format has it; surrogates go one by one.
            out += "\\u" + QByteArray::number(static_cast<int16_t>(u)) + '?';
        }
    }
    out += "}";
    return out;
}

} // namespace RtfWriter
