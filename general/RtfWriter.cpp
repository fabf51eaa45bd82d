#include "general/RtfWriter.h"

#include "platform/os/Cp1252.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace RtfWriter {

namespace {

// The text of one run, escaped; tabs and line feeds inside it as the format writes them.
void putText(QByteArray& out, const QString& Text)
{
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        const char16_t u = c.unicode();
        if (u == '\r') {
            if (i + 1 < Text.size() && Text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += "\\par\r\n";
        } else if (u == '\n' || u == 0x2028 || u == 0x2029) {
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
}

QByteArray formatWords(const tyRtfRun& Run, const QList<int32_t>& Colours, const QStringList& Faces)
{
    QByteArray words = "\\plain\\f" + QByteArray::number(std::max<qsizetype>(0, Faces.indexOf(Run.FontName)));
    if (Run.Bold)
        words += "\\b";
    if (Run.Italic)
        words += "\\i";
    if (Run.Underline)
        words += "\\ul";
    if (Run.Strike)
        words += "\\strike";
    if (Run.PointSize > 0)
        words += "\\fs" + QByteArray::number(std::lround(Run.PointSize * 2));
    if (Run.Colour >= 0)
        words += "\\cf" + QByteArray::number(Colours.indexOf(Run.Colour) + 1);
    return words + ' ';
}

} // namespace

QByteArray FromPlainText(const QString& Text)
{
    tyRtfParagraph paragraph;
    paragraph.Runs.append(tyRtfRun{});
    paragraph.Runs.last().Text = Text;
    return FromParagraphs({paragraph});
}

QByteArray FromParagraphs(const QList<tyRtfParagraph>& Paragraphs)
{
    QList<int32_t> colours;
    // The first face is the default one, for runs that name none.
    QStringList faces{QStringLiteral("Arial")};
    for (const tyRtfParagraph& p : Paragraphs)
        for (const tyRtfRun& r : p.Runs) {
            if (r.Colour >= 0 && !colours.contains(r.Colour))
                colours.append(r.Colour);
            if (!r.FontName.isEmpty() && !faces.contains(r.FontName))
                faces.append(r.FontName);
        }
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (qsizetype i = 0; i < faces.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + (i == 0 ? "\\fswiss " : "\\fnil ");
        // A name ends at its semicolon, so it can hold none.
        putText(out, QString(faces.at(i)).remove(QLatin1Char(';')));
        out += ";}";
    }
    out += '}';
    // Runs that name no face, and those that name Arial, take the first.
    faces[0].clear();
    if (!colours.isEmpty()) {
        out += "{\\colortbl;";
        for (const int32_t c : colours)
            out += "\\red" + QByteArray::number((c >> 16) & 0xFF) + "\\green" +
                   QByteArray::number((c >> 8) & 0xFF) + "\\blue" + QByteArray::number(c & 0xFF) + ';';
        out += '}';
    }
    out += "\\f0";
    static const char* const kAlign[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
    for (qsizetype i = 0; i < Paragraphs.size(); ++i) {
        const tyRtfParagraph& p = Paragraphs.at(i);
        out += "\\pard";
        if (p.Alignment > raLeft && p.Alignment <= raJustified)
            out += kAlign[p.Alignment];
        out += ' ';
        for (const tyRtfRun& r : p.Runs) {
            out += formatWords(r, colours, faces);
            putText(out, r.Text);
        }
        if (i + 1 < Paragraphs.size())
            out += "\\par\r\n";
    }
    out += "}";
    return out;
}

} // namespace RtfWriter
