/*
 * Turns an RTF document into plain text and into paragraphs of formatted runs, both gathered in a
 * single pass. The Reader constructor walks the bytes, pushing the current State at each opening
 * brace and restoring it at the closing one, so formats and skipped destinations end with their
 * group. Control words change that state or a table, and characters go through put(), which
 * decides whether they are dropped, collected as a font name or added to the text. The public
 * functions build a Reader and hand out one of its results; two of them first test whether the
 * input is RTF at all and otherwise give the text back as it is.
 */
#include "platform/gadwall/cRtfText.h"

#include "platform/os/Cp1252.h"

#include <QMap>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <utility>

namespace {

// Destinations whose content is never body text.
const QSet<QByteArray>& skippedDestinations()
{
    static const QSet<QByteArray> k = {
        "stylesheet",        "info",    "pict",      "header",  "footer",    "headerl",   "headerr",
        "footerl",           "footerr", "footnote",  "object",  "themedata", "xmlnstbl",  "listtable",
        "listoverridetable", "rsidtbl", "generator", "filetbl", "revtbl",    "datastore", "latentstyles",
        "colorschememapping"};
    return k;
}

// What a group carries: where its text goes, and the character and
// paragraph format in force.
struct State {
    // Only ever switched on; the end of the group restores the saved state and so switches it off.
    // Groups nested inside inherit it.
    bool skip = false;
    bool colours = false; // inside the colour table
    int uc = 1;           // fallback characters after \uN
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int halfPoints = 0; // \fs; 0 for none
    int colour = 0;     // index into the colour table; 0 is the default
    bool fonts = false; // inside the font table
    int font = -1;      // \f; -1: the document's default face (\deff)
    int align = raLeft;
};

// \ul and its kinds; \ulc (the underline's colour) and \ulnone are not among them.
const QSet<QByteArray>& underlineWords()
{
    static const QSet<QByteArray> k = {"ul",       "uld",       "uldash",     "uldashd",   "uldashdd",
                                       "uldb",     "ulhwave",   "ulldash",    "ulth",      "ulthd",
                                       "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave",
                                       "ulw",      "ulwave"};
    return k;
}

// Bounds the stack of saved states. The opening brace that would be number 1001 at once stops the
// reading with good false; the text read before it is kept.
constexpr int kMaxDepth = 1000;

// One pass over a document, keeping both the plain text and the formatted paragraphs.
class Reader {
public:
    explicit Reader(const QByteArray& rtf);

    bool good = false;
    QString plain;
    QList<tyRtfParagraph> paragraphs{tyRtfParagraph{}};

private:
    void put(QChar c);
    void breakParagraph();
    void controlWord(const QByteArray& word, bool hasParam, long long param);

    State st;
    int pendingSkip = 0; // fallback characters still to drop
    QVector<int32_t> table;
    int red = -1, green = -1, blue = -1; // the colour table entry being read
    QMap<long long, QString> faces;      // the font table
    long long defaultFont = -1;
    long long naming = -1; // the font table entry being read
    QString faceName;
};

// Does the whole parse; the results are then read from the public fields. depth matches the number
// of saved states, and damaged input clears good but still leaves whatever text was found.
Reader::Reader(const QByteArray& rtf)
{
    good = rtf.startsWith("{\\rtf");
    QVector<State> stack;
    int depth = 0;
    const qsizetype n = rtf.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = rtf.at(i);
        if (c == '{') {
            if (depth >= kMaxDepth) {
                good = false;
                break;
            }
            stack.append(st);
            ++depth;
            ++i;
            pendingSkip = 0;
            // {\*\dest ...} is an optional destination: always left out.
            if (i + 1 < n && rtf.at(i) == '\\' && rtf.at(i + 1) == '*') {
                st.skip = true;
                // Inside a font table entry this keeps the optional group's text out of the face
                // name; the entry's own state returns at the closing brace.
                st.fonts = false;
                i += 2;
            }
            continue;
        }
        if (c == '}') {
            // A closing brace without a partner marks the document as bad, but reading goes on
            // with the state unchanged.
            if (stack.isEmpty()) {
                good = false;
                ++i;
                continue;
            }
            // A paragraph's alignment holds to its end, past the group it was set in.
            const int align = st.align;
            st = stack.takeLast();
            st.align = align;
            --depth;
            ++i;
            pendingSkip = 0;
            continue;
        }
        // Bare line ends only wrap the RTF source. Paragraph breaks come from control words or
        // from a backslash before the line end.
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            // The semicolon closes a colour entry. An entry without any component is stored as -1,
            // while red 255, green 0, blue 0 becomes 0xFF0000. Components left out of a partly
            // given entry count as 0. The semicolon itself is then dropped by put(), as skip is on
            // here.
            if (st.colours && c == ';') {
                table.append(red < 0 && green < 0 && blue < 0
                                 ? -1
                                 : (std::max(red, 0) << 16) | (std::max(green, 0) << 8) | std::max(blue, 0));
                red = green = blue = -1;
            }
            put(kzos::fromCp1252Char(static_cast<unsigned char>(c)));
            ++i;
            continue;
        }
        // A control word or symbol.
        ++i;
        if (i >= n)
            break;
        const char d = rtf.at(i);
        if (!((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z'))) {
            ++i;
            switch (d) {
            case '\'': {
                // Both digits are consumed even when they are not hex, in which case nothing is
                // added. With fewer than two characters left, reading ends.
                if (i + 1 < n) {
                    bool hexOk = false;
                    const int v = rtf.mid(i, 2).toInt(&hexOk, 16);
                    i += 2;
                    if (hexOk)
                        put(kzos::fromCp1252Char(static_cast<unsigned char>(v)));
                } else {
                    i = n;
                }
                break;
            }
            case '~':
                put(QChar(0x00A0));
                break;
            case '_':
                put(QChar(0x2011));
                break;
            // An optional hyphen adds nothing to the text.
            case '-':
                break;
            case '*':
                st.skip = true;
                st.fonts = false;
                break;
            case '\r':
            case '\n':
                if (!st.skip)
                    breakParagraph();
                break;
            default:
                put(QChar::fromLatin1(d)); // \\ \{ \}
                break;
            }
            continue;
        }
        const qsizetype start = i;
        while (i < n && ((rtf.at(i) >= 'a' && rtf.at(i) <= 'z') || (rtf.at(i) >= 'A' && rtf.at(i) <= 'Z')) &&
               i - start < 32)
            ++i;
        const QByteArray word = rtf.mid(start, i - start);
        bool hasParam = false;
        long long param = 0;
        bool negative = false;
        if (i < n && rtf.at(i) == '-') {
            negative = true;
            ++i;
        }
        int digits = 0;
        // Ten digits at most, which a 64-bit number holds easily; narrowing to int is left to the
        // handlers, which clamp or mask.
        while (i < n && rtf.at(i) >= '0' && rtf.at(i) <= '9' && digits < 10) {
            param = param * 10 + (rtf.at(i) - '0');
            hasParam = true;
            ++digits;
            ++i;
        }
        if (negative)
            param = -param;
        // One blank after a control word is its delimiter and not text; a second blank would be
        // kept.
        if (i < n && rtf.at(i) == ' ')
            ++i;
        // The data may hold braces and backslashes, which would otherwise open groups or start
        // control words. The count is limited to the bytes that remain.
        if (word == "bin" && hasParam) {
            // Binary data: its bytes are never text.
            i = std::min<qsizetype>(n, i + std::max<long long>(0, param));
            continue;
        }
        controlWord(word, hasParam, param);
    }
    if (depth != 0)
        good = false;
    // The closing braces have passed the alignment outwards, so st still holds the one that
    // applies to the last paragraph.
    paragraphs.last().Alignment = st.align;
    // A rich-text box drops the break that ends the document.
    if (plain.endsWith(QStringLiteral("\r\n")))
        plain.chop(2);
    // Matches the break dropped from plain. The size test keeps one paragraph even for an empty
    // document.
    if (paragraphs.size() > 1 && paragraphs.last().Runs.isEmpty())
        paragraphs.removeLast();
}

void Reader::controlWord(const QByteArray& word, bool hasParam, long long param)
{
    // A switch word without a number, or with one other than 0, turns the format on: \b and \b1
    // set bold, \b0 clears it.
    const bool on = !hasParam || param != 0;
    auto clampedParam = [&](long long low, long long high) { return int(std::clamp(param, low, high)); };
    if (skippedDestinations().contains(word)) {
        st.skip = true;
    } else if (word == "fonttbl") {
        // Both flags are needed: put() looks at fonts first and collects the names, while skip
        // keeps breaks in the table out of the text.
        st.skip = true;
        st.fonts = true;
        naming = -1;
        faceName.clear();
    } else if (word == "f" && hasParam) {
        // In the font table \f names the entry being defined, so "{\f0 Arial;}" stores Arial under
        // 0. Elsewhere it selects the face for the text that follows.
        if (st.fonts) {
            naming = param;
            faceName.clear();
        } else {
            st.font = static_cast<int>(std::clamp(param, -1LL, 100000LL));
        }
    } else if (word == "deff" && hasParam) {
        defaultFont = param;
    } else if (word == "colortbl") {
        st.skip = true;
        st.colours = true;
        red = green = blue = -1;
    } else if (st.colours && (word == "red" || word == "green" || word == "blue")) {
        (word == "red" ? red : word == "green" ? green : blue) = clampedParam(0, 255);
    } else if (word == "par" || word == "line" || word == "sect" || word == "page") {
        if (!st.skip && pendingSkip == 0)
            breakParagraph();
    } else if (word == "tab") {
        put(QLatin1Char('\t'));
    } else if (word == "uc" && hasParam) {
        st.uc = clampedParam(0, 10);
    } else if (word == "u" && hasParam) {
        // The number is written as signed 16 bits: -4 becomes 65532, which is 0xFFFC. A character
        // beyond 16 bits comes as two such words, each adding one half of the surrogate pair.
        const int code = static_cast<int>(param < 0 ? param + 65536 : param) & 0xFFFF;
        // Cleared first, or put() could swallow this character as an earlier one's fallback; set
        // afterwards so that the next st.uc characters are dropped.
        pendingSkip = 0;
        put(QChar(static_cast<char16_t>(code)));
        pendingSkip = st.uc;
    } else if (word == "b") {
        st.bold = on;
    } else if (word == "i") {
        st.italic = on;
    } else if (word == "ulnone") {
        st.underline = false;
    } else if (underlineWords().contains(word)) {
        st.underline = on;
    } else if (word == "strike") {
        st.strike = on;
    } else if (word == "fs") {
        // Half points: \fs24 is kept as 24 and becomes 12.0 points in put().
        st.halfPoints = hasParam ? clampedParam(0, 3276) : 0;
    } else if (word == "cf") {
        st.colour = hasParam ? clampedParam(0, 1000) : 0;
    } else if (word == "plain") {
        // Resets the character format only; alignment and the fallback count stay.
        st.bold = st.italic = st.underline = st.strike = false;
        st.halfPoints = 0;
        st.colour = 0;
        st.font = -1;
    } else if (word == "pard") {
        st.align = raLeft;
    } else if (word == "ql" || word == "qc" || word == "qr" || word == "qj") {
        st.align = word == "qc" ? raCentre : word == "qr" ? raRight : word == "qj" ? raJustified : raLeft;
    } else {
        // The words that stand for one character.
        static const std::pair<const char*, char16_t> kSymbols[] = {
            {"emdash", 0x2014}, {"endash", 0x2013},    {"bullet", 0x2022},   {"lquote", 0x2018},
            {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D}};
        // A word that matches nothing has no effect, and the text after it is still read.
        for (const auto& [name, symbol] : kSymbols)
            if (word == name)
                put(QChar(symbol));
    }
}

void Reader::put(QChar c)
{
    if (pendingSkip > 0) {
        --pendingSkip;
        return;
    }
    if (st.fonts) {
        // A font table entry: its name runs to the semicolon.
        if (c == QLatin1Char(';')) {
            if (naming >= 0)
                faces.insert(naming, faceName.trimmed());
            faceName.clear();
        } else if (faceName.size() < 200) {
            faceName.append(c);
        }
        return;
    }
    if (st.skip)
        return;
    plain.append(c);
    tyRtfRun format;
    format.Bold = st.bold;
    format.Italic = st.italic;
    format.Underline = st.underline;
    format.Strike = st.strike;
    format.PointSize = st.halfPoints / 2.0;
    format.Colour = st.colour > 0 && st.colour <= table.size() ? table.at(st.colour) : -1;
    // A face number missing from the table gives an empty name. The lookup happens for each
    // character, so the font table has to come before the text that uses it.
    format.FontName = faces.value(st.font >= 0 ? st.font : defaultFont);
    QList<tyRtfRun>& runs = paragraphs.last().Runs;
    // A new run starts only where the format changes, so "{ab}{cd}" stays one run although it
    // spans two groups.
    if (runs.isEmpty() || !runs.last().sameFormat(format))
        runs.append(format);
    runs.last().Text.append(c);
}

// Does not look at skip, so callers must test it first. It always leaves a fresh last paragraph,
// which put() relies on.
void Reader::breakParagraph()
{
    plain.append(QStringLiteral("\r\n"));
    // The alignment in force at the break is the paragraph's.
    paragraphs.last().Alignment = st.align;
    paragraphs.append(tyRtfParagraph{});
}

} // namespace

// The text is returned even when ok becomes false, which means a wrong start, unbalanced braces or
// too deep nesting.
QString cRtfText::ToPlainText(const QByteArray& rtf, bool* ok)
{
    Reader reader(rtf);
    if (ok)
        *ok = reader.good;
    return reader.plain;
}

namespace {

// Compares exactly seven bytes without regard to case, so text starting with "{\rtf1" and then a
// blank counts as plain.
bool isRichText(const QByteArray& Start)
{
    return Start.left(7).toLower() == "{\\rtf1\\";
}

} // namespace

QString cRtfText::PlainTextOf(const QString& Notes)
{
    // Only the first seven characters are converted for the test. Plain notes are returned
    // untouched, so characters that Windows-1252 lacks are not lost.
    if (!isRichText(kzos::toCp1252(Notes.left(7))))
        return Notes;
    return ToPlainText(kzos::toCp1252(Notes));
}

QString cRtfText::PlainTextOf(const QByteArray& Bytes)
{
    return isRichText(Bytes) ? ToPlainText(Bytes) : kzos::fromCp1252(Bytes);
}

// Runs a complete parse of its own, so calling this and ToPlainText reads the document twice. The
// list holds at least one paragraph, even for empty input.
QList<tyRtfParagraph> cRtfText::ToParagraphs(const QByteArray& rtf, bool* ok)
{
    Reader reader(rtf);
    if (ok)
        *ok = reader.good;
    return reader.paragraphs;
}
