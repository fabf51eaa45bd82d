// Rich-text notes to plain text.
#include "platform/gadwall/cRtfText.h"

#include <gtest/gtest.h>

TEST(RtfText, Fixtures)
{
    struct Case {
        const char* name;
        QByteArray rtf;
        QString text;
    } cases[] = {
        {"nested groups", "{\\rtf1\\ansi {\\b bold {\\i and italic}} plain}",
         QStringLiteral("bold and italic plain")},
        {"hex escape in 1252", "{\\rtf1 Caf\\'e9 \\'80\\'96}", QStringLiteral("Caf\u00e9 \u20ac\u2013")},
        {"unicode with its fallback", "{\\rtf1 \\u8364?5 and \\uc2\\u-3913xy!}",
         QStringLiteral("\u20ac5 and \uf0b7!")},
        {"paragraphs and lines", "{\\rtf1 one\\par two\\line three\\tab four\\par}",
         QStringLiteral("one\r\ntwo\r\nthree\tfour")},
        {"skipped destinations",
         "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}{\\*\\generator Writer;}"
         "{\\info{\\title T}}{\\pict\\pngblip 89504e47}Body}",
         QStringLiteral("Body")},
        {"escaped braces and backslash", "{\\rtf1 a\\{b\\}c\\\\d}", QStringLiteral("a{b}c\\d")},
        {"binary data is not text", "{\\rtf1 x\\bin4 ABCDy}", QStringLiteral("xy")},
        {"control symbols", "{\\rtf1 a\\~b\\-c}", QStringLiteral("a\u00a0bc")},
    };
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(cRtfText::ToPlainText(c.rtf, &ok), c.text) << c.name;
        EXPECT_TRUE(ok) << c.name;
    }
}

TEST(RtfText, BrokenDocumentsGiveWhatWasReadAndSaySo)
{
    // Whatever was read before the damage is kept. Half a hex escape or a lone backslash at the
    // end adds nothing, a surplus closing brace does not stop the reading, and input without an
    // RTF header comes back as it is. The flag is false in each row, so a caller can show the text
    // and still know it is incomplete.
    struct Case {
        const char* name;
        QByteArray rtf;
        QString text;
    } cases[] = {
        {"unclosed group", "{\\rtf1 open {group", QStringLiteral("open group")},
        {"cut inside a hex escape", "{\\rtf1 ab\\'4", QStringLiteral("ab")},
        {"cut after a backslash", "{\\rtf1 ab\\", QStringLiteral("ab")},
        {"too many closings", "{\\rtf1 ab}}c", QStringLiteral("abc")},
        {"not rich text", "plain words", QStringLiteral("plain words")},
    };
    for (const Case& c : cases) {
        bool ok = true;
        EXPECT_EQ(cRtfText::ToPlainText(c.rtf, &ok), c.text) << c.name;
        EXPECT_FALSE(ok) << c.name;
    }
    // Deep nesting stops at a bound instead of growing without end.
    bool ok = true;
    // The groups hold no text, so an empty result is right wherever the reading stops.
    EXPECT_TRUE(cRtfText::ToPlainText(QByteArray("{\\rtf1 ") + QByteArray(100000, '{'), &ok).isEmpty());
    EXPECT_FALSE(ok);
}

TEST(RtfText, ParagraphsKeepTheCharacterFormat)
{
    bool ok = false;
    // Braces limit a format: bold and italic end with their group. "\b0  italic" has two spaces,
    // of which the first ends the control word and the second belongs to the text. \qr holds until
    // \pard resets the paragraph, and \plain resets the characters.
    const QList<tyRtfParagraph> p = cRtfText::ToParagraphs(
        "{\\rtf1{\\colortbl;\\red0\\green128\\blue255;}\\qr{\\b\\i both\\b0  italic}"
        "\\ul under\\ulnone\\cf1\\fs30 blue\\plain plain\\par\\pard next\\par}",
        &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(p.size(), 2) << "the closing break makes no empty paragraph";
    EXPECT_EQ(p[0].Alignment, raRight);
    EXPECT_EQ(p[1].Alignment, raLeft);
    struct Run {
        const char* text;
        bool bold, italic, underline;
        double points;
        int32_t colour;
    };
    // A size of 0 and a colour of -1 mean that the document set none. \fs counts half points, so
    // \fs30 is 15. \cf1 picks the entry after the empty first one, and its 0, 128, 255 become
    // 0x0080FF with red in the high byte.
    const Run runs[] = {{"both", true, true, false, 0, -1},
                        {" italic", false, true, false, 0, -1},
                        {"under", false, false, true, 0, -1},
                        {"blue", false, false, false, 15, 0x0080FF},
                        {"plain", false, false, false, 0, -1}};
    // Fatal on purpose: the loop indexes both lists together and needs equal lengths.
    ASSERT_EQ(p[0].Runs.size(), std::size(runs));
    for (size_t i = 0; i < std::size(runs); ++i) {
        SCOPED_TRACE(runs[i].text);
        const tyRtfRun& r = p[0].Runs[static_cast<qsizetype>(i)];
        EXPECT_EQ(r.Text, QString::fromLatin1(runs[i].text));
        EXPECT_EQ(r.Bold, runs[i].bold);
        EXPECT_EQ(r.Italic, runs[i].italic);
        EXPECT_EQ(r.Underline, runs[i].underline);
        EXPECT_EQ(r.PointSize, runs[i].points);
        EXPECT_EQ(r.Colour, runs[i].colour);
    }
    // value(0) gives a default run if the list is empty, so a missing run fails the comparison and
    // does not read past the end.
    EXPECT_EQ(p[1].Runs.value(0).Text, QStringLiteral("next"));
}

TEST(RtfText, OnlyTheUnderlineWordsUnderline)
{
    struct Case {
        const char* words;
        bool underline;
    };
    // \ulc sets the underline's colour and \ulnone and \ul0 end it; the rest are kinds of underline.
    const Case cases[] = {
        {"\\ul", true},      {"\\uldb", true},   {"\\ulw", true},  {"\\uld", true},        {"\\ulwave", true},
        {"\\ulthdashdd", true}, {"\\ulhwave", true}, {"\\ulc1", false}, {"\\ul\\ulnone", false},
        {"\\ul\\ul0", false}, {"\\ul\\ulc2", true}, {"\\ulx", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        // The space before x ends the last control word, so the run's text is just "x" and each
        // row yields a single run.
        const QList<tyRtfParagraph> p =
            cRtfText::ToParagraphs(QByteArray("{\\rtf1{\\colortbl;\\red0\\green0\\blue255;}") + c.words + " x}");
        ASSERT_EQ(p.size(), 1);
        ASSERT_EQ(p[0].Runs.size(), 1);
        EXPECT_EQ(p[0].Runs[0].Underline, c.underline);
    }
}

TEST(RtfText, RunsKeepTheFaceTheFontTableNames)
{
    bool ok = false;
    // \deff1 makes Arial the face until another is chosen, and \plain returns to it. The \f2 entry
    // holds nested groups that must not join the name "Georgia", and the \f3 entry has no braces
    // of its own. \f9 is not in the table, so its run has an empty name and does not keep the
    // previous face.
    const QList<tyRtfParagraph> p = cRtfText::ToParagraphs(
        "{\\rtf1\\deff1{\\fonttbl{\\f0\\fmodern\\fcharset0 Courier New;}{\\f1\\fswiss Arial;}"
        "{\\f2{\\*\\panose 02040503050406030204}Georgia{\\*\\falt Times};}\\f3\\fnil Caf\\'e9 Sans;}"
        "a\\f0 b{\\f2 c}\\plain d\\f3 e\\f9 f}",
        &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(p.size(), 1);
    // Each text is one letter, so a wrong face can be traced to the control word just before it.
    const std::pair<const char*, QString> runs[] = {
        {"a", QStringLiteral("Arial")},   {"b", QStringLiteral("Courier New")},      {"c", QStringLiteral("Georgia")},
        {"d", QStringLiteral("Arial")},   {"e", QStringLiteral("Caf\u00e9 Sans")}, {"f", QString()},
    };
    ASSERT_EQ(p[0].Runs.size(), std::size(runs));
    for (size_t i = 0; i < std::size(runs); ++i) {
        SCOPED_TRACE(runs[i].first);
        EXPECT_EQ(p[0].Runs[static_cast<qsizetype>(i)].Text, QString::fromLatin1(runs[i].first));
        EXPECT_EQ(p[0].Runs[static_cast<qsizetype>(i)].FontName, runs[i].second);
    }
    EXPECT_EQ(cRtfText::ToParagraphs("{\\rtf1 plain}").value(0).Runs.value(0).FontName, QString())
        << "no font table: the reader's own face";
}
