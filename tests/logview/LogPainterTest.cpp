// Placing one element of a line: anchors, alignment, truncation at a word.
#include "logview/LogElementPainter.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using LogElementPainter::DrawLogElement;

namespace {

// A pixel size keeps the metrics independent of the screen's resolution. Expected positions are
// measured with this same font, not written down as fixed numbers.
QFont testFont()
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(16);
    f.setBold(true);
    return f;
}

// A value of -1 means that the anchor or size is not given. Left counts from the left edge and
// Right from the right edge, so a caller passes -1 for the side it does not use.
tyLogDisplayElement textAt(const QString& text, int hAlign, int left, int right)
{
    tyLogDisplayElement e;
    e.Text = text;
    e.HAlign = hAlign;
    e.Left = left;
    e.Right = right;
    e.Top = 5;
    e.Bottom = -1;
    e.Width = -1;
    e.Height = -1;
    return e;
}

// The rightmost column holding ink, -1 for none.
int lastInkColumn(const QImage& image)
{
    // Scanning from the right lets the first dark pixel end the search. The threshold of 128 skips
    // the pale fringe of smoothed glyphs.
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128)
                return x;
    return -1;
}

} // namespace

TEST(LogElementPainter, ARightAlignedLengthEndsAtItsAnchorInBothWidths)
{
    const QFont font = testFont();
    const QFontMetrics m(font);
    // The length column's anchor: 85 from the right when narrow, else 130.
    for (const auto& [sw, right] : {std::pair{600, 85}, std::pair{900, 130}}) {
        QImage image(sw, 60, QImage::Format_RGB32);
        // A new QImage holds undefined pixels, which could be taken for ink.
        image.fill(Qt::white);
        QPainter p(&image);
        // The painter needs the same font as the metrics handed to DrawLogElement, or the ink
        // would not match the computed positions.
        p.setFont(font);
        tyLogDisplayElement e = textAt(QStringLiteral("3:05"), 1, -1, right);
        DrawLogElement(&p, m, sw, 60, e, 10, 40, false);
        // The painter must finish before the image is read.
        p.end();
        EXPECT_EQ(e.DrawnLeft, sw - right - m.horizontalAdvance(QStringLiteral("3:05"))) << sw;
        // The line starts at 10 and the element's Top is 5.
        EXPECT_EQ(e.DrawnTop, 15);
        const int ink = lastInkColumn(image);
        EXPECT_LT(ink, sw - right) << "no ink past the anchor";
        // The last glyph may leave a little room on its right, hence three columns of slack. At
        // width 600 the anchor is 600 - 85 = 515, so the ink has to end in columns 512 to 514.
        EXPECT_GE(ink, sw - right - 3) << "the text reaches the anchor";
    }
}

TEST(LogElementPainter, ATooLongTextIsCutAtAWordAndKeepsItsText)
{
    const QFont font = testFont();
    const QFontMetrics m(font);
    const QString text = QStringLiteral("Morning Light Orchestra Extended Mix");
    // Wide enough to end in the middle of "Orchestra", so a cut by letters would give a different
    // result from a cut at a word.
    const int available = m.horizontalAdvance(QStringLiteral("Morning Light Orch"));
    EXPECT_EQ(LogElementPainter::TruncateToWidth(m, text, available), QStringLiteral("Morning Light"));
    EXPECT_EQ(LogElementPainter::TruncateToWidth(m, QStringLiteral("Short"), available),
              QStringLiteral("Short"));

    const int sw = 500;
    QImage image(sw, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    // Both anchors are set, which leaves 500 - 20 - (480 - available) = available for the text.
    tyLogDisplayElement e = textAt(text, 0, 20, sw - 20 - available);
    DrawLogElement(&p, m, sw, 40, e, 0, 40, false);
    p.end();
    // Only the drawn text is shortened. The element keeps the full one, so a later drawing in a
    // wider view can show more of it.
    EXPECT_EQ(e.Text, text);
    EXPECT_LE(lastInkColumn(image), 20 + m.horizontalAdvance(QStringLiteral("Morning Light")));
    EXPECT_EQ(e.DrawnRight - e.DrawnLeft, available) << "Left and Right give the width";
}

TEST(LogElementPainter, AnchorsAndAlignments)
{
    const QFontMetrics m(testFont());
    const int b = m.height();
    struct Case {
        const char* name;
        int hAlign, vAlign, left, right, top, bottom;
        int expectLeft, expectTop;
    } cases[] = {
        {"only Right, start aligned", 0, 0, -1, 100, 5, -1, 400 - 100, 20 + 5},
        {"bottom anchored", 0, 1, 10, -1, -1, 6, 10, 20 + 40 - 6 - b},
        {"centred in the line", 0, 2, 10, -1, 0, 0, 10, 20 + (40 - b) / 2},
    };
    for (const Case& c : cases) {
        tyLogDisplayElement e = textAt(QStringLiteral("W"), c.hAlign, c.left, c.right);
        e.VAlign = c.vAlign;
        e.Top = c.top;
        e.Bottom = c.bottom;
        // Without a painter the call still works out the Drawn fields, which is all this test
        // reads. The line starts at 20 and is 40 high, so a Bottom of 6 puts the text's lower edge
        // at 54.
        DrawLogElement(nullptr, m, 400, 100, e, 20, 40, false);
        EXPECT_EQ(e.DrawnLeft, c.expectLeft) << c.name;
        // One pixel of tolerance covers the rounding when an odd height is halved.
        EXPECT_NEAR(e.DrawnTop, c.expectTop, 1) << c.name;
    }
}

TEST(LogElementPainter, EmptyElementsAndMissingAnchors)
{
    const QFontMetrics m(testFont());
    tyLogDisplayElement e = textAt(QString(), 1, -1, 130);
    e.DrawnLeft = 7;
    DrawLogElement(nullptr, m, 600, 100, e, 0, 40, false);
    EXPECT_EQ(e.DrawnLeft, 7) << "empty and not laid out: untouched";
    e.Width = 0;
    // With the last argument true, even an empty element gets its place: 600 - 130 = 470, and with
    // a width of 0 it ends there too.
    DrawLogElement(nullptr, m, 600, 100, e, 0, 40, true);
    EXPECT_EQ(e.DrawnLeft, 470);
    EXPECT_EQ(e.DrawnRight, e.DrawnLeft) << "a zero-width element ends where it starts";

    tyLogDisplayElement none = textAt(QStringLiteral("x"), 0, -1, -1);
    none.DrawnLeft = 3;
    DrawLogElement(nullptr, m, 600, 100, none, 0, 40, true);
    EXPECT_EQ(none.DrawnLeft, 3) << "no horizontal anchor: nothing is done";
}
