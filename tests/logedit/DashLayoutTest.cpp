// The dashboard's column templates at normal and narrow widths, and the
// painter's placement of pieces by their margins.
#include "logedit/DashLayout.h"

#include <QFont>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A canvas with fixed metrics: 7 pixels a character, 14 high, images 32 or
// 16 square; it records what was drawn where.
struct FakeCanvas {
    struct Drawn {
        int x, y;
        QString what;
    };
    std::vector<Drawn> drawn;
    tyDashCanvas canvas(int w, int h)
    {
        tyDashCanvas c;
        c.InnerWidth = w;
        c.InnerHeight = h;
        c.MeasureText = [](const QString& t) { return QSize(7 * t.size(), 14); };
        c.Truncate = [](const QString& t, int width) {
            QString cut = t.left(width / 7);
            const int blank = cut.lastIndexOf(' ');
            return cut.size() < t.size() && blank > 0 ? cut.left(blank) : cut;
        };
        c.ImageSize = [](const QString& k) { return k == "info" ? QSize(16, 16) : QSize(32, 32); };
        c.DrawText = [this](int x, int y, const QString& t, const tyDashPiece&) {
            drawn.push_back({x, y, t});
        };
        c.DrawImage = [this](int x, int y, const QString& k) { drawn.push_back({x, y, k}); };
        return c;
    }
};

tyDashElement piece(tyDashColumn c, const QString& text, const QString& image = QString())
{
    tyDashElement e;
    e.Column = c;
    e.Piece.Text = text;
    e.Piece.Image = image;
    return e;
}

tyDashColumn column(int h, int v, int l, int r, int t, int b, int w = -1, int ht = -1)
{
    return DashColumn(h, v, l, r, t, b, w, ht);
}

TEST(DashTemplates, NarrowUpTo600PixelsAndWiderCaptionsMoveTheTitle)
{
    const QFont font("DejaVu Sans", 9);
    const auto wide = UpdateDashLogSizeDisplay(font, 601, {"A", "B"});
    const auto narrow = UpdateDashLogSizeDisplay(font, 600, {"A", "B"});
    const auto twoChar = UpdateDashLogSizeDisplay(font, 601, {"A", "P2"});
    EXPECT_FALSE(wide.Narrow);
    EXPECT_TRUE(narrow.Narrow);
    EXPECT_TRUE(narrow.Title.Narrow);
    EXPECT_FALSE(narrow.BigText.Narrow);
    EXPECT_EQ(twoChar.Title.Left - wide.Title.Left, 26);
    // The columns follow the font: a larger font pushes the title and big text right.
    const QFontMetricsF m(font);
    EXPECT_EQ(wide.b, static_cast<int>(std::lround(m.horizontalAdvance("0:00"))));
    const auto bigger = UpdateDashLogSizeDisplay(QFont("DejaVu Sans", 14), 601, {"A"});
    EXPECT_GT(bigger.Title.Left, wide.Title.Left);
    EXPECT_GT(bigger.Artist.Top, wide.Artist.Top);
    EXPECT_EQ(wide.Artist.Top, wide.Title.Top + wide.c + 2);
    EXPECT_EQ(wide.CartNumber.Top, wide.Artist.Top);
}

TEST(DashPainter, PlacesPiecesByTheirMargins)
{
    struct Case {
        const char* name;
        tyDashElement e;
        int left, top, right;
        bool drawn;
    };
    const Case cases[] = {
        {"RightMarginRightAligned", piece(column(1, 0, -1, 40, 5, -1), "3:05"), 400 - 40 - 28, 5, 400 - 40,
         true},
        {"LeftAligned", piece(column(0, 0, 62, -1, 5, -1), "10:00"), 62, 5, 62 + 35, true},
        {"LeftFromRightMargin", piece(column(0, 0, -1, 100, 5, -1), "Fade"), 300, 5, 300 + 28, true},
        {"CentredVertically", piece(column(0, 2, 10, -1, 0, 0), "x"), 10, (60 - 14) / 2, 17, true},
        {"Bottom", piece(column(0, 1, 10, -1, -1, 4), "x"), 10, 60 - 4 - 14, 17, true},
        {"GivenWidthKept", piece(column(1, 0, -1, 100, 5, -1, 0, 0), "(3:00)"), 300 - 42, 5, 300 - 42, true},
        {"NoHorizontalMargin", piece(column(0, 0, -1, -1, 5, -1), "x"), 0, 0, 0, false},
        {"NoVerticalMargin", piece(column(0, 0, 5, -1, -1, -1), "x"), 0, 0, 0, false},
        {"NothingToDraw", piece(column(0, 0, 5, -1, 5, -1), ""), 0, 0, 0, false},
    };
    for (Case t : cases) {
        SCOPED_TRACE(t.name);
        FakeCanvas f;
        EXPECT_EQ(DrawDashElement(f.canvas(400, 60), t.e, 0, 60), t.drawn);
        if (!t.drawn) {
            EXPECT_TRUE(f.drawn.empty());
            continue;
        }
        EXPECT_EQ(t.e.DrawnLeft, t.left);
        EXPECT_EQ(t.e.DrawnTop, t.top);
        EXPECT_EQ(t.e.DrawnRight, t.right);
    }
}

TEST(DashPainter, CutsTextToItsRoomAtAWordAndLeavesItWhenThereIsNone)
{
    FakeCanvas f;
    auto e = piece(column(0, 0, 100, 200, 5, -1), "A long title that will not fit");
    DrawDashElement(f.canvas(400, 60), e, 0, 60);
    ASSERT_EQ(f.drawn.size(), 1u);
    EXPECT_EQ(f.drawn[0].what, "A long title");
    auto noRoom = piece(column(0, 0, 250, 200, 5, -1), "A long title that will not fit");
    DrawDashElement(f.canvas(400, 60), noRoom, 0, 60);
    EXPECT_EQ(f.drawn[1].what, "A long title that will not fit");
}

TEST(DashPainter, AnImageAboveTheTopIsDrawnAtZero)
{
    FakeCanvas f;
    auto e = piece(column(1, 2, -1, 2, 0, 1, 32, 32), "", "greencircle");
    DrawDashElement(f.canvas(400, 20), e, 0, 20);
    EXPECT_LT(e.DrawnTop, 0);
    ASSERT_EQ(f.drawn.size(), 1u);
    EXPECT_EQ(f.drawn[0].y, 0);
    EXPECT_EQ(f.drawn[0].x, 400 - 2 - 32);
}

TEST(DashRowDrawing, TitleEndsBeforeTheEndingInRowOneAndSharesALineInRowTwo)
{
    const auto t = UpdateDashLogSizeDisplay(QFont("DejaVu Sans", 9), 800, {"A"});
    tyDashRow r;
    r.HasLength = true;
    r.Title.Text = "Title";
    r.Artist.Text = "Artist";
    r.Length.Text = "3:05";
    r.Ending.Text = "Fade";
    r.EndIcon.Image = "greencircle";
    r.EndIconFlag = true;
    r.Notes.Image = "info";
    FakeCanvas f;
    const auto drawn = DrawDashRow(f.canvas(800, 80), t, 1, r, 800);
    const int endingLeft = 800 - (t.b + 50) - 7 * 4;
    EXPECT_EQ(drawn.Title.Column.Right, 800 - endingLeft + 5);
    EXPECT_EQ(drawn.EndIcon.DrawnTop, 8);
    // The ending ends before the length begins.
    int lengthLeft = -1, endingRight = -1;
    for (const auto& d : f.drawn) {
        if (d.what == "3:05")
            lengthLeft = d.x;
        if (d.what == "Fade")
            endingRight = d.x + 28;
    }
    EXPECT_LT(endingRight, lengthLeft);
    EXPECT_TRUE(drawn.Notes.Drawn);

    r.ShareLine = true;
    r.Intro.Text = "In: 12";
    FakeCanvas f2;
    const auto row2 = DrawDashRow(f2.canvas(800, 40), t, 2, r, 800);
    const int artistLeft =
        t.Title.Left + static_cast<int>(std::nearbyint((800 - t.Title.Right - t.Title.Left) / 2.0));
    EXPECT_EQ(row2.Title.Column.Right, 800 - artistLeft - 3);
    bool artistOnTitleLine = false;
    for (const auto& d : f2.drawn)
        if (d.what == "Artist")
            artistOnTitleLine = d.x == artistLeft && d.y == row2.Title.DrawnTop;
    EXPECT_TRUE(artistOnTitleLine);
}

} // namespace
