// Box and tab drawing checked pixel by pixel against the re-tinted artwork.
#include "controls/render/ControlSupport.h"
#include "controls/render/cGraRendSvc.h"
#include "controls/render/cGraphicsRenderer.h"
#include "controls/render/frmGraphicsHolder.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

// Draws boxes and tabs onto a small canvas and compares the pixels with the renderer's own artwork
// images. The expected values are read from those images after the preset has tinted them, so the
// tests check which source pixel lands where, not fixed colours. Frames are built from unscaled
// corners, edges stretched between them and a fill in the middle. The tests then cover sizes where
// the edges vanish or the corners overlap. The canvas colour marks untouched pixels, so it must be
// filled again before each new drawing that is compared.
constexpr QRgb kCanvas = 0xFF123456;
// Its three bytes differ, so a fill drawn with channels swapped cannot pass; compare it with
// canvas pixels only through toQRgb().
constexpr OleColour kFill = 0x3070E0;

// Holds a private renderer, so the preset chosen here does not touch the shared default one. svc
// must stay declared before r, because members are initialised in that order and r is made from
// svc.
struct BoxDrawing : ::testing::Test {
    cGraRendSvc svc;
    std::shared_ptr<cGraphicsRenderer> r = svc.NewGraphicsRenderer();
    QImage canvas{160, 160, QImage::Format_RGB32};
    void SetUp() override
    {
        r->UsePresetFactors(gcpMarine);
        canvas.fill(kCanvas);
    }
    const QImage& panels() const { return r->GraphicsHolder()->picRenderPanels; }
    const QImage& tabs() const { return r->GraphicsHolder()->picRenderTabs[0]; }
    template <class F> void draw(F&& f)
    {
        // The painter lives only for this call, so painting has ended before a test reads or
        // refills the canvas.
        QPainter p(&canvas);
        f(&p);
    }
    // Every pixel outside [L,R) x [T,B) is still the canvas.
    void expectOnlyInside(const tyRect& rc)
    {
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                if (x < rc.Left || x >= rc.Right || y < rc.Top || y >= rc.Bottom) {
                    // Stops at the first wrong pixel. The ASSERT leaves only this helper, so the
                    // calling test goes on with its own checks.
                    ASSERT_EQ(canvas.pixel(x, y), kCanvas) << x << "," << y;
                }
    }
};

// Describes one frame style: the draw method, the top-left of its 30 by 30 cell in the panel
// artwork, the corner size c, and hEdge, the number of source columns that the top and bottom
// edges are stretched from. Side edges always use c source rows.
struct Kind {
    const char* name;
    void (cGraphicsRenderer::*draw)(QPainter*, const tyRect&, OleColour);
    int cellX, cellY, c, hEdge;
};
const Kind kKinds[] = {
    {"LargeOuter", &cGraphicsRenderer::DrawLargeOuterBox, 0, 0, 3, 3},
    {"LargeInner", &cGraphicsRenderer::DrawLargeInnerBox, 0, 30, 3, 10},
    {"CurvedOuter", &cGraphicsRenderer::DrawCurvedOuterBox, 30, 0, 8, 8},
};

TEST_F(BoxDrawing, FramesCopyCornersStretchEdgesAndKeepTheFill)
{
    const tyRect rc{10, 20, 110, 80};
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        canvas.fill(kCanvas);
        // The raw pointer is needed because shared_ptr has no ->* operator for member pointers.
        draw([&](QPainter* p) { (r.get()->*k.draw)(p, rc, kFill); });
        expectOnlyInside(rc);
        // Offset of the right and bottom corners within the cell: 27 for a corner of 3, 22 for a
        // corner of 8.
        const int c = k.c, far = 30 - c;
        const int W = rc.Right - rc.Left, H = rc.Bottom - rc.Top;
        for (int y = 0; y < c; ++y)
            for (int x = 0; x < c; ++x) {
                ASSERT_EQ(canvas.pixel(rc.Left + x, rc.Top + y), panels().pixel(k.cellX + x, k.cellY + y));
                ASSERT_EQ(canvas.pixel(rc.Right - c + x, rc.Top + y),
                          panels().pixel(k.cellX + far + x, k.cellY + y));
                ASSERT_EQ(canvas.pixel(rc.Left + x, rc.Bottom - c + y),
                          panels().pixel(k.cellX + x, k.cellY + far + y));
                ASSERT_EQ(canvas.pixel(rc.Right - c + x, rc.Bottom - c + y),
                          panels().pixel(k.cellX + far + x, k.cellY + far + y));
            }
        // Edges: every row of the top edge comes from the same row of its strip.
        for (int x = c; x < W - c; ++x)
            for (int y = 0; y < c; ++y) {
                // Scales by integer division, rounding down. For LargeInner, W is 100 and 94
                // columns share 10 source columns, so x = 3 reads column 3 and x = 96 reads 3 + 93
                // * 10 / 94 = 12.
                const int sx = k.cellX + c + (x - c) * k.hEdge / (W - 2 * c);
                ASSERT_EQ(canvas.pixel(rc.Left + x, rc.Top + y), panels().pixel(sx, k.cellY + y)) << x;
                ASSERT_EQ(canvas.pixel(rc.Left + x, rc.Bottom - c + y),
                          panels().pixel(sx, k.cellY + far + y));
            }
        for (int y = c; y < H - c; ++y)
            for (int x = 0; x < c; ++x) {
                // The same scaling down the sides. For CurvedOuter, 44 rows share 8 source rows: y
                // = 8 reads row 8 and y = 51 reads 8 + 43 * 8 / 44 = 15.
                const int sy = k.cellY + c + (y - c) * c / (H - 2 * c);
                ASSERT_EQ(canvas.pixel(rc.Left + x, rc.Top + y), panels().pixel(k.cellX + x, sy)) << y;
                ASSERT_EQ(canvas.pixel(rc.Right - c + x, rc.Top + y), panels().pixel(k.cellX + far + x, sy));
            }
        for (int y = c; y < H - c; ++y)
            for (int x = c; x < W - c; ++x)
                ASSERT_EQ(canvas.pixel(rc.Left + x, rc.Top + y), brenlow::toQRgb(kFill));
    }
}

TEST_F(BoxDrawing, TinyLargeBoxHasCornersOnly)
{
    draw([&](QPainter* p) { r->DrawLargeOuterBox(p, {0, 0, 6, 6}, kFill); });
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            // Two corners of 3 use up all 6 pixels, so no edge or fill is left. Column 4 belongs
            // to the right corner and reads source column 27 + 1 = 28.
            const int sx = x < 3 ? x : 27 + (x - 3), sy = y < 3 ? y : 27 + (y - 3);
            ASSERT_EQ(canvas.pixel(x, y), panels().pixel(sx, sy)) << x << "," << y;
        }
    canvas.fill(kCanvas);
    // One pixel more leaves a single column and row between the corners, enough for a one-pixel
    // edge and one pixel of fill at (3, 3).
    draw([&](QPainter* p) { r->DrawLargeOuterBox(p, {0, 0, 7, 7}, kFill); });
    EXPECT_EQ(canvas.pixel(3, 0), panels().pixel(3, 0));
    EXPECT_EQ(canvas.pixel(0, 3), panels().pixel(0, 3));
    EXPECT_EQ(canvas.pixel(3, 3), brenlow::toQRgb(kFill));
    EXPECT_EQ(canvas.pixel(7, 7), kCanvas);
}

TEST_F(BoxDrawing, CurvedBoxTooLowForSideEdgesOverlapsItsCorners)
{
    const tyRect rc{0, 0, 100, 10};
    draw([&](QPainter* p) { r->DrawCurvedOuterBox(p, rc, kFill); });
    // The bottom corners, drawn last, cover rows 2 to 9.
    EXPECT_EQ(canvas.pixel(0, 1), panels().pixel(30, 1));
    // The bottom corner starts at row 10 - 8 = 2, so row 5 is its row 3, which is cell row 22 + 3
    // = 25.
    EXPECT_EQ(canvas.pixel(0, 5), panels().pixel(30, 22 + 3));
    EXPECT_EQ(canvas.pixel(50, 0), panels().pixel(38, 0));
    EXPECT_EQ(canvas.pixel(50, 9), panels().pixel(38, 29));

    canvas.fill(kCanvas);
    // The same overlap turned on its side: the right corners start at column 2, so column 0 still
    // shows the left edge and column 5 shows the right corner.
    draw([&](QPainter* p) { r->DrawCurvedOuterBox(p, {0, 0, 10, 100}, kFill); });
    for (int y = 8; y < 92; ++y)
        ASSERT_EQ(canvas.pixel(0, y), panels().pixel(30, 8)) << y;
    EXPECT_EQ(canvas.pixel(5, 0), panels().pixel(52 + 3, 0)); // top-right corner over top-left
}

TEST_F(BoxDrawing, UnknownBoxTypeDrawsNothingAtAll)
{
    // The value 2 stands for a type the renderer does not know; it must draw nothing instead of
    // falling back to one of its styles.
    r->setBoxType(enGraRenBoxType(2));
    draw([&](QPainter* p) {
        r->DrawOuterBox(p, {5, 5, 50, 50}, kFill);
        r->DrawInnerBox(p, {5, 5, 50, 50}, kFill);
    });
    // An empty rectangle contains no pixel, so this demands that the whole canvas is untouched.
    expectOnlyInside({0, 0, 0, 0});

    // Setting a known type makes the same call draw again, so the blank canvas above came from the
    // type alone.
    r->setBoxType(grbtCurvedSmall);
    draw([&](QPainter* p) { r->DrawOuterBox(p, {5, 5, 50, 50}, kFill); });
    EXPECT_EQ(canvas.pixel(5, 5), panels().pixel(30, 0));
}

TEST_F(BoxDrawing, SmallInnerBoxFillReachesIntoCornersButNotBeyondTheFrame)
{
    const tyRect rc{20, 20, 90, 70};
    draw([&](QPainter* p) { r->DrawSmallInnerBox(p, rc, kFill); });
    expectOnlyInside(rc);
    const QRgb inner = brenlow::toQRgb(r->InnerColour());
    int replaced = 0, kept = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const QRgb art = panels().pixel(30 + x, 30 + y);
            // Corner pixels in the artwork's inner colour take the fill, while others keep the
            // artwork. A square fill would overwrite the rounded frame, and a fill limited to the
            // middle would leave the old inner colour in the corners.
            const QRgb want = art == inner ? brenlow::toQRgb(kFill) : art;
            ASSERT_EQ(canvas.pixel(rc.Left + x, rc.Top + y), want) << x << "," << y;
            ASSERT_EQ(canvas.pixel(rc.Right - 8 + x, rc.Bottom - 8 + y),
                      panels().pixel(52 + x, 52 + y) == inner ? brenlow::toQRgb(kFill)
                                                              : panels().pixel(52 + x, 52 + y));
            (art == inner ? replaced : kept)++;
        }
    EXPECT_GT(replaced, 0); // the fill reaches into the rounded corner
    EXPECT_GT(kept, 0);     // and stops at the frame
    EXPECT_EQ(canvas.pixel(55, 45), brenlow::toQRgb(kFill));
    EXPECT_EQ(canvas.pixel(rc.Left, 45), panels().pixel(30, 38));
    // The outside of the curve is no inner grey, so nothing leaks there.
    EXPECT_NE(canvas.pixel(rc.Left, rc.Top), brenlow::toQRgb(kFill));

    canvas.fill(kCanvas);
    // The fill equals the colour it replaces. The middle must still be painted, since a shortcut
    // for equal colours would leave the canvas showing there.
    draw([&](QPainter* p) { r->DrawSmallInnerBox(p, rc, r->InnerColour()); });
    EXPECT_EQ(canvas.pixel(55, 45), inner);
}

TEST_F(BoxDrawing, TabBoxEndsOnePixelShortAndSkipsTheMiddleWhenNarrow)
{
    const tyRect rc{10, 10, 29, 60}; // 19 wide: the right piece sits beside the left one
    draw([&](QPainter* p) { r->DrawTabBox(p, rc); });
    expectOnlyInside({10, 10, 28, 59});
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            // The pieces are 9 pixels wide. The left one comes from source column 34 and the right
            // one from column 25, placed at 29 - 10 = 19, directly after the left piece. The
            // bottom pieces start at 60 - 10 = 50.
            ASSERT_EQ(canvas.pixel(10 + x, 10 + y), tabs().pixel(34 + x, y));
            ASSERT_EQ(canvas.pixel(19 + x, 10 + y), tabs().pixel(25 + x, y));
            ASSERT_EQ(canvas.pixel(10 + x, 50 + y), tabs().pixel(34 + x, 100 + y));
            ASSERT_EQ(canvas.pixel(19 + x, 50 + y), tabs().pixel(25 + x, 100 + y));
        }
    // The 31 rows between the corners share 9 source rows: y = 19 reads row 9 and y = 49 reads 9 +
    // 30 * 9 / 31 = 17.
    for (int y = 19; y < 50; ++y)
        ASSERT_EQ(canvas.pixel(10, y), tabs().pixel(34, 9 + (y - 19) * 9 / 31)) << y;

    canvas.fill(kCanvas);
    draw([&](QPainter* p) { r->DrawTabBox(p, {10, 10, 80, 60}); });
    // At 70 wide there is a middle: 51 columns, from 19 to 69, stretched from the three source
    // columns 24 to 26.
    for (int x = 19; x < 70; ++x)
        ASSERT_EQ(canvas.pixel(x, 10), tabs().pixel(24 + (x - 19) * 3 / 51, 0)) << x;
    expectOnlyInside({10, 10, 79, 59});

    canvas.fill(kCanvas);
    draw([&](QPainter* p) { r->DrawTabBox(p, {0, 0, 5, 40}); });
    // With R below 10 the right piece starts at 0, over the left one.
    EXPECT_EQ(canvas.pixel(0, 0), tabs().pixel(25, 0));
}

} // namespace
