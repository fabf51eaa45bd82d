#include "platform/gadwall/cRtfText.h"

#include "platform/os/Cp1252.h"

#include <QSet>

#include <QVector>
#include <algorithm>

namespace {

// Destinations whose content is never body text.
const QSet<QByteArray>& skippedDestinations()
{
    static const QSet<QByteArray> k = {
        "fonttbl",   "colortbl",     "stylesheet",        "info",    "pict",      "header",  "footer",
        "headerl",   "headerr",      "footerl",           "footerr", "footnote",  "object",  "themedata",
        "xmlnstbl",  "listtable",    "listoverridetable", "rsidtbl", "generator", "filetbl", "revtbl",
        "datastore", "latentstyles", "colorschememapping"};
    return k;
}

struct State {
    bool skip = false;
    int uc = 1; // fallback characters after \uN
};

constexpr int kMaxDepth = 1000;

} // namespace

QString cRtfText::ToPlainText(const QByteArray& rtf, bool* ok)
{
    QString out;
    bool good = rtf.startsWith("{\\rtf");
    QVector<State> stack;
    State st;
    int depth = 0;
    int pendingSkip = 0; // fallback characters still to drop
    const qsizetype n = rtf.size();
    qsizetype i = 0;
    auto put = [&](QChar c) {
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        if (!st.skip)
            out.append(c);
    };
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
                i += 2;
            }
            continue;
        }
        if (c == '}') {
            if (stack.isEmpty()) {
                good = false;
                ++i;
                continue;
            }
            st = stack.takeLast();
            --depth;
            ++i;
            pendingSkip = 0;
            continue;
        }
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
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
            case '-':
                break;
            case '*':
                st.skip = true;
                break;
            case '\r':
            case '\n':
                if (!st.skip)
                    out.append(QStringLiteral("\r\n"));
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
        while (i < n && rtf.at(i) >= '0' && rtf.at(i) <= '9' && digits < 10) {
            param = param * 10 + (rtf.at(i) - '0');
            hasParam = true;
            ++digits;
            ++i;
        }
        if (negative)
            param = -param;
        if (i < n && rtf.at(i) == ' ')
            ++i;

        if (skippedDestinations().contains(word)) {
            st.skip = true;
        } else if (word == "par" || word == "line" || word == "sect" || word == "page") {
            if (!st.skip && pendingSkip == 0)
                out.append(QStringLiteral("\r\n"));
        } else if (word == "tab") {
            put(QLatin1Char('\t'));
        } else if (word == "uc" && hasParam) {
            st.uc = static_cast<int>(std::clamp(param, 0LL, 10LL));
        } else if (word == "u" && hasParam) {
            const int code = static_cast<int>(param < 0 ? param + 65536 : param) & 0xFFFF;
            pendingSkip = 0;
            put(QChar(static_cast<char16_t>(code)));
            pendingSkip = st.uc;
        } else if (word == "emdash") {
            put(QChar(0x2014));
        } else if (word == "endash") {
            put(QChar(0x2013));
        } else if (word == "bullet") {
            put(QChar(0x2022));
        } else if (word == "lquote") {
            put(QChar(0x2018));
        } else if (word == "rquote") {
            put(QChar(0x2019));
        } else if (word == "ldblquote") {
            put(QChar(0x201C));
        } else if (word == "rdblquote") {
            put(QChar(0x201D));
        } else if (word == "bin" && hasParam) {
            // Binary data: its bytes are never text.
            i = std::min<qsizetype>(n, i + std::max<long long>(0, param));
        }
    }
    if (depth != 0)
        good = false;
    // A rich-text box drops the break that ends the document.
    if (out.endsWith(QStringLiteral("\r\n")))
        out.chop(2);
    if (ok)
        *ok = good;
    return out;
}
