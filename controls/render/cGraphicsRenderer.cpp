// The colour-scheme renderer and its box and tab painters.
#include "controls/render/cGraphicsRenderer.h"

#include "controls/render/ControlSupport.h"
#include "controls/render/GraphicFunctions.h"
#include "controls/render/frmGraphicsHolder.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/VbNumbers.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Holds a colour scheme and paints boxes and tabs from pictures tinted to it. A factor change
// stores the factors, has UpdateColourScheme rebuild the derived colours and the holder's render
// pictures, and only then notifies, so a listener that repaints at once sees the new look. Text
// colours take no part in the tinting and only notify. The box painters share drawNineSlice, which
// cuts its frame from one cell of the panels picture; the tab painter uses the first tab picture.
constexpr float kInitialFactor = 1.3117647f;

// A new preset needs a row here at the index of its enum value, and the upper limit in
// UsePresetFactors raised to match.
struct Preset {
    float red, green, blue;
    OleColour text, innerText;
};
// Indexed by enGraCtlPresetCols; gcpCustom keeps the current values.
constexpr Preset kPresets[] = {
    {0, 0, 0, 0, 0},
    {1.0f, 1.0f, 1.0f, 0x000000, 0xFFFFFF},
    {0.94f, 0.99f, 1.23f, 0x793D00, 0xFFFFFF},
    {1.5f, 1.252941f, 1.123529f, 0x000000, 0xFFFFFF},
    {1.352941f, 1.352941f, 0.0f, 0x000000, 0xFFFFFF},
    {0.0f, 1.123529f, 0.5647059f, 0x004000, 0x00FF00},
    {1.488235f, 1.394118f, 1.111765f, 0x84A6B1, 0xFFFFFF},
    {0.8235294f, 0.4117647f, 0.0f, 0xFFFFFF, 0xFFFFFF},
    {0.6882353f, 1.094118f, 1.5f, 0x800000, 0xFFFFFF},
    {0.6529412f, 0.6529412f, 0.6529412f, 0xFFFFFF, 0xFFFFFF},
    {1.129412f, 1.129412f, 1.129412f, 0x000000, 0xFFFFFF},
    {kInitialFactor, kInitialFactor, kInitialFactor, 0x4F4F4F, 0xFFFFFF},
};

float clampFactor(double value)
{
    return float(cGeneralFunctions::ClampDouble(value, 0.0, 2.0));
}

// Flood fill of the 4-connected area of pixels exactly equal to `target`.
void floodFill(QImage& img, QPoint start, QRgb target, QRgb fill)
{
    // If target equalled fill, painted pixels would still match and the loop would never end.
    if (!img.rect().contains(start) || target == fill || img.pixel(start) != target)
        return;
    std::vector<QPoint> stack{start};
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        // A pixel can be pushed by several neighbours; by its second visit it is already painted
        // and is dropped here. This test also discards points beyond the edge.
        if (!img.rect().contains(p) || img.pixel(p) != target)
            continue;
        img.setPixel(p, fill);
        stack.push_back({p.x() + 1, p.y()});
        stack.push_back({p.x() - 1, p.y()});
        stack.push_back({p.x(), p.y() + 1});
        stack.push_back({p.x(), p.y() - 1});
    }
}

} // namespace

cGraphicsRenderer::cGraphicsRenderer()
{
    // Must come before the holder is set, because setting it tints the pictures with these
    // factors. 170 x 1.3117647 rounds to 223, so the main colour starts as 0xDFDFDF.
    mScheme.RedFactor = mScheme.GreenFactor = mScheme.BlueFactor = kInitialFactor;
    SetGraphicsHolder(std::make_unique<frmGraphicsHolder>());
}

cGraphicsRenderer::~cGraphicsRenderer() = default;

void cGraphicsRenderer::SetGraphicsHolder(std::unique_ptr<frmGraphicsHolder> holder)
{
    // A null holder is refused, so the one already in place stays. Accepting a new one destroys
    // the old and tints the new, without notifying listeners.
    if (!holder)
        return;
    mHolder = std::move(holder);
    recompute();
}

void cGraphicsRenderer::recompute()
{
    GraphicFunctions::UpdateColourScheme(mHolder.get(), mScheme);
}

void cGraphicsRenderer::raiseFactorsChanged()
{
    // Changes made while events are off are applied but not announced later.
    if (!mRaiseEvents)
        return;
    // A listener may stop listening, or another one go, while the others run.
    std::vector<uint64_t> ids;
    ids.reserve(mListeners.size());
    for (const Listener& l : mListeners)
        ids.push_back(l.id);
    // Each id is looked up afresh because a callback may add or remove listeners, which would
    // invalidate an iterator. One added during the round waits for the next change.
    for (uint64_t id : ids) {
        auto it = std::find_if(mListeners.begin(), mListeners.end(),
                               [id](const Listener& l) { return l.id == id; });
        if (it == mListeners.end() || !it->owner)
            continue;
        // The copy keeps the function alive if the callback stops its own listening and so erases
        // the entry.
        const std::function<void()> changed = it->changed;
        brenlow::raiseSafely("cGraphicsRenderer.FactorsChanged", changed);
    }
    brenlow::raiseSafely("cGraphicsRenderer.FactorsChanged", [this] { emit FactorsChanged(); });
}

void cGraphicsRenderer::ListenFactorsChanged(QObject* Owner, std::function<void()> Changed)
{
    if (!Owner || !Changed)
        return;
    // One callback per owner: a second registration replaces the first and goes to the end of the
    // order with a new id.
    StopListening(Owner);
    mListeners.push_back(Listener{Owner, std::move(Changed), mNextListenerId++});
}

void cGraphicsRenderer::StopListening(QObject* Owner)
{
    // Entries whose owner has gone are cleared out on the same pass.
    std::erase_if(mListeners, [Owner](const Listener& l) { return !l.owner || l.owner == Owner; });
}

void cGraphicsRenderer::SetCustomFactors(float RedFactor, float GreenFactor, float BlueFactor)
{
    mScheme.RedFactor = clampFactor(RedFactor);
    mScheme.GreenFactor = clampFactor(GreenFactor);
    mScheme.BlueFactor = clampFactor(BlueFactor);
    recompute();
    mColourSet = gcpCustom;
    // Raised even when the factors are unchanged, unlike setFactor.
    raiseFactorsChanged();
}

void cGraphicsRenderer::SetToColour(OleColour Colour)
{
    // 170 is 0xAA, the channel value of kMainBase, so the main colour comes out as the colour
    // asked for: 255 / 170 = 1.5, and 170 x 1.5 = 255 again.
    const float r = float(cGeneralFunctions::RedComponent(int32_t(Colour)) / 170.0);
    const float g = float(cGeneralFunctions::GreenComponent(int32_t(Colour)) / 170.0);
    const float b = float(cGeneralFunctions::BlueComponent(int32_t(Colour)) / 170.0);
    SetCustomFactors(r, g, b);
}

void cGraphicsRenderer::setFactor(float& stored, float& value)
{
    // Written back through the reference, so the caller sees the value really used: 3.5 comes back
    // as 2. The comparison follows the clamp, so asking for 3.5 when 2 is stored changes nothing
    // and keeps the preset.
    value = clampFactor(value);
    if (value == stored)
        return;
    stored = value;
    recompute();
    mColourSet = gcpCustom;
    raiseFactorsChanged();
}

void cGraphicsRenderer::setRedCustomFactor(float& value)
{
    setFactor(mScheme.RedFactor, value);
}

void cGraphicsRenderer::setGreenCustomFactor(float& value)
{
    setFactor(mScheme.GreenFactor, value);
}

void cGraphicsRenderer::setBlueCustomFactor(float& value)
{
    setFactor(mScheme.BlueFactor, value);
}

void cGraphicsRenderer::UsePresetFactors(int32_t ColourPreset)
{
    if (ColourPreset < gcpCustom || ColourPreset > gcpSilver)
        return;
    mColourSet = enGraCtlPresetCols(ColourPreset);
    // gcpCustom only changes the recorded preset; factors and text colours stay, yet listeners are
    // still told.
    if (ColourPreset != gcpCustom) {
        const Preset& p = kPresets[ColourPreset];
        // The fields are set directly, since going through the setters would notify listeners
        // before the whole preset is in place.
        mTextColour = p.text;
        mInnerTextColour = p.innerText;
        mScheme.RedFactor = p.red;
        mScheme.GreenFactor = p.green;
        mScheme.BlueFactor = p.blue;
    }
    recompute();
    raiseFactorsChanged();
}

void cGraphicsRenderer::ProcessPicture(const QImage* SourceDC, QImage* DestDC, const int32_t& Width,
                                       const int32_t& Height)
{
    GraphicFunctions::RecolourPicture(SourceDC, DestDC, Width, Height, mScheme);
}

std::shared_ptr<cGraphicsRenderer> cGraphicsRenderer::DefaultGraphicsRenderer() const
{
    return GraphicFunctions::CurrentDefaultRenderer();
}

void cGraphicsRenderer::setTextColour(OleColour value)
{
    if (value == mTextColour)
        return;
    mTextColour = value;
    raiseFactorsChanged();
}

void cGraphicsRenderer::setInnerTextColour(OleColour value)
{
    if (value == mInnerTextColour)
        return;
    mInnerTextColour = value;
    raiseFactorsChanged();
}

// Paints the fill, then a frame from the 30 x 30 cell at (cx, cy): four corners of c pixels, then
// the edges stretched between them. hEdge is the width of the source strip for the top and bottom
// edges; the side edges use a c x c piece.
void cGraphicsRenderer::drawNineSlice(QPainter* hDC, const tyRect& rct, OleColour FillColour, int cx, int cy,
                                      int c, int hEdge)
{
    if (!hDC || !mHolder)
        return;
    const QImage& pic = mHolder->picRenderPanels;
    const int L = rct.Left, T = rct.Top, R = rct.Right, B = rct.Bottom;
    if (R > L && B > T)
        hDC->fillRect(QRect(L, T, R - L, B - T), brenlow::toQColor(FillColour));
    // With c = 3 the far corners start 27 pixels into the cell, with c = 8 at 22.
    const int far = 30 - c; // offset of the far corners inside the cell
    hDC->drawImage(QPoint(L, T), pic, QRect(cx, cy, c, c));
    hDC->drawImage(QPoint(R - c, T), pic, QRect(cx + far, cy, c, c));
    hDC->drawImage(QPoint(L, B - c), pic, QRect(cx, cy + far, c, c));
    hDC->drawImage(QPoint(R - c, B - c), pic, QRect(cx + far, cy + far, c, c));
    // When the corners meet or overlap there is no edge to draw. With c = 8, a box 16 wide has
    // none and one 20 wide has a strip of 4.
    if (L + c < R - c) {
        const int w = (R - c) - (L + c);
        hDC->drawImage(QRect(L + c, T, w, c), pic, QRect(cx + c, cy, hEdge, c));
        hDC->drawImage(QRect(L + c, B - c, w, c), pic, QRect(cx + c, cy + far, hEdge, c));
    }
    if (T + c < B - c) {
        const int h = (B - c) - (T + c);
        hDC->drawImage(QRect(L, T + c, c, h), pic, QRect(cx, cy + c, c, c));
        hDC->drawImage(QRect(R - c, T + c, c, h), pic, QRect(cx + far, cy + c, c, c));
    }
}

void cGraphicsRenderer::DrawLargeOuterBox(QPainter* hDC, const tyRect& rct, OleColour FillColour)
{
    drawNineSlice(hDC, rct, FillColour, 0, 0, 3, 3);
}

void cGraphicsRenderer::DrawLargeInnerBox(QPainter* hDC, const tyRect& rct, OleColour FillColour)
{
    drawNineSlice(hDC, rct, FillColour, 0, 30, 3, 10);
}

void cGraphicsRenderer::DrawCurvedOuterBox(QPainter* hDC, const tyRect& rct, OleColour FillColour)
{
    drawNineSlice(hDC, rct, FillColour, 30, 0, 8, 8);
}

void cGraphicsRenderer::DrawSmallInnerBox(QPainter* hDC, const tyRect& rct, OleColour FillColour)
{
    if (!hDC || !mHolder)
        return;
    const int w = rct.Right - rct.Left, h = rct.Bottom - rct.Top;
    // An image cannot have a zero or negative size, so such a rectangle goes straight to the frame
    // painter.
    if (w <= 0 || h <= 0) {
        drawNineSlice(hDC, rct, mScheme.InnerColour, 30, 30, 8, 8);
        return;
    }
    // The box is composed apart so the flood fill sees exactly the frame just
    // drawn and cannot run into whatever surrounds the rectangle.
    QImage box(w, h, QImage::Format_RGB32);
    {
        // The painter must end before floodFill changes the pixels of the same image.
        QPainter p(&box);
        drawNineSlice(&p, tyRect{0, 0, w, h}, mScheme.InnerColour, 30, 30, 8, 8);
    }
    // The box is first filled with the inner colour, and the area connected to (8, 8), just inside
    // the corner piece, is then changed to FillColour. Frame shades differ from the inner colour
    // and stop the fill, so it follows the curve. In a box 8 pixels or less wide or high the point
    // lies outside and the inner colour stays.
    floodFill(box, QPoint(8, 8), brenlow::toQRgb(mScheme.InnerColour), brenlow::toQRgb(FillColour));
    hDC->drawImage(QPoint(rct.Left, rct.Top), box);
}

void cGraphicsRenderer::DrawOuterBox(QPainter* hDC, const tyRect& rct, OleColour FillColour)
{
    // Any other box type draws nothing; DrawInnerBox follows the same rule.
    if (mBoxType == grbtNormal)
        DrawLargeOuterBox(hDC, rct, FillColour);
    else if (mBoxType == grbtCurvedSmall)
        DrawCurvedOuterBox(hDC, rct, FillColour);
}

void cGraphicsRenderer::DrawInnerBox(QPainter* hDC, const tyRect& rct, OleColour FillColour)
{
    if (mBoxType == grbtNormal)
        DrawLargeInnerBox(hDC, rct, FillColour);
    else if (mBoxType == grbtCurvedSmall)
        DrawSmallInnerBox(hDC, rct, FillColour);
}

void cGraphicsRenderer::DrawTabBox(QPainter* hDC, const tyRect& rct)
{
    DrawTabBoxPieces(hDC, rct);
}

void cGraphicsRenderer::DrawTabBoxPieces(QPainter* hDC, const tyRect& rct)
{
    if (!hDC || !mHolder)
        return;
    const QImage& pic = mHolder->picRenderTabs[0];
    const int L = rct.Left, T = rct.Top;
    // The right column is 9 wide from Right - 10, so Right = 100 covers x 90 to 98. The maximum
    // keeps it from starting left of 0.
    const int rightX = int(kzos::roundHalfEven(cGeneralFunctions::MaxDouble(0.0, double(rct.Right) - 10.0)));
    const int bottomY = rct.Bottom - 10;
    // Draws one band of the box: a left piece, a stretched middle and a right piece, from the 9
    // source rows at srcRow. Only the band between top and bottom stretches its sides.
    auto row = [&](int y, int height, int srcRow, bool stretchSides) {
        const int srcH = 9;
        if (stretchSides)
            hDC->drawImage(QRect(L, y, 9, height), pic, QRect(34, srcRow, 9, srcH));
        else
            hDC->drawImage(QPoint(L, y), pic, QRect(34, srcRow, 9, srcH));
        // In a narrow box the side pieces meet or overlap, leaving no middle to stretch.
        if (rightX > L + 9)
            hDC->drawImage(QRect(L + 9, y, rightX - (L + 9), height), pic, QRect(24, srcRow, 3, srcH));
        if (stretchSides)
            hDC->drawImage(QRect(rightX, y, 9, height), pic, QRect(25, srcRow, 9, srcH));
        else
            hDC->drawImage(QPoint(rightX, y), pic, QRect(25, srcRow, 9, srcH));
    };
    row(T, 9, 0, false);
    // A box 19 high or less has no middle band; below 19 the bottom band, drawn last, covers part
    // of the top one.
    if (bottomY > T + 9)
        row(T + 9, bottomY - (T + 9), 9, true);
    row(bottomY, 9, 100, false);
}
