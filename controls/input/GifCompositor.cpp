// The canvas holds the picture composed so far in premultiplied ARGB, its
// alpha doing the work of the transparency mask: clear pixels let the
// control's container show through.
#include "controls/input/GifCompositor.h"

#include "platform/os/VbNumbers.h"

#include <QPainter>

#include <algorithm>

namespace brenlow::gif {

namespace {

// Turns the palette indices in the reader's strip into ARGB pixels and draws one frame at a time
// onto a painter. PrepareCanvas first decides whether frames build on each other; if so, DrawFrame
// composes them on a shared canvas, and if not, it paints the frame straight onto the target.
// ComputeScale must run before drawing, since Reset leaves both scales at zero. The canvas carries
// over from one draw to the next, so frames have to be drawn in order from 1. ApplyMirror flips
// the strip's pixels in place, so later draws need no mirroring of their own.
int32_t roundEven(double v)
{
    return int32_t(kzos::roundHalfEven(v));
}

} // namespace

// The offsets are left as they were; only the images, the mask flag, the scales and the mirror
// mark are reset.
void GifCompositor::Reset()
{
    mCanvas = QImage();
    mSaved = QImage();
    mHasMask = false;
    ScaleX = ScaleY = 0.0;
    FirstFrameMirrored = false;
}

bool GifCompositor::PrepareCanvas()
{
    const auto& frames = mGif.Frames;
    if (frames.empty())
        return false;
    bool maskNeeded = false, allRestore = true, anyTransparent = false;
    for (const GifFrame& f : frames) {
        maskNeeded |= f.Disposal == 2 || f.Disposal == 3;
        allRestore &= f.Disposal == 2;
        anyTransparent |= f.Transparent != 0;
    }
    // If every frame restores to background, none builds on an earlier one, so no canvas is made
    // and DrawFrame paints each frame directly.
    if (allRestore)
        return true;
    const GifFrame& first = frames.front();
    // Without disposal 2 or 3, holes can only stem from frame 1: its own transparent pixels, or a
    // margin it leaves while some frame has transparency. An opaque 60 x 40 first frame on a 100 x
    // 40 canvas needs a mask if frame 2 is transparent; otherwise its margin is black.
    if (!maskNeeded)
        maskNeeded =
            first.Transparent ||
            (anyTransparent && (first.Width != mGif.CanvasWidth || first.Height != mGif.CanvasHeight));
    if (mGif.CanvasWidth < 1 || mGif.CanvasHeight < 1)
        return false;
    mCanvas = QImage(mGif.CanvasWidth, mGif.CanvasHeight, QImage::Format_ARGB32_Premultiplied);
    if (mCanvas.isNull())
        return false;
    mHasMask = maskNeeded;
    mCanvas.fill(mHasMask ? 0u : 0xFF000000u);
    return true;
}

bool GifCompositor::ComputeScale(int32_t& Width, int32_t& Height, ScaleGIFConstants Stretch)
{
    const int32_t cw = mGif.CanvasWidth, ch = mGif.CanvasHeight;
    if (mGif.Frames.empty())
        return true;
    // Clipping keeps scale 1 and cuts the space down to the picture: a 300 x 200 canvas in 100 x
    // 250 gives 100 x 200.
    if (Stretch == gfsClip) {
        ScaleX = ScaleY = 1.0;
        Width = std::min(Width, cw);
        Height = std::min(Height, ch);
        return true;
    }
    if (Stretch == gfsActualSize) {
        Width = cw;
        Height = ch;
        ScaleX = ScaleY = 1.0;
        return true;
    }
    if (cw < 1 || ch < 1)
        return false;
    ScaleX = double(Width) / cw;
    ScaleY = double(Height) / ch;
    if (Stretch == gfsStretch)
        return true;
    // Shrinking mode never enlarges: when both factors exceed 1 they become 1. Otherwise the
    // smaller factor serves both axes, so a 200 x 100 canvas in 100 x 100 has factors 0.5 and 1,
    // takes 0.5 and comes out at 100 x 50.
    if (Stretch == gfsShrinkScaleToFit && ScaleX > 1 && ScaleY > 1)
        ScaleX = ScaleY = 1.0;
    else
        ScaleX = ScaleY = std::min(ScaleX, ScaleY);
    Width = roundEven(ScaleX * cw);
    Height = roundEven(ScaleY * ch);
    return true;
}

QImage GifCompositor::FrameImage(int32_t k) const
{
    if (!mGif.HasSlot(k))
        return {};
    const GifFrame& f = mGif.Frames[size_t(k) - 1];
    if (f.Width == 0 || f.Height == 0)
        return {};
    QImage img(f.Width, f.Height, QImage::Format_ARGB32_Premultiplied);
    const GifPalette& pal = mGif.PaletteOf(f);
    for (int32_t y = 0; y < f.Height; ++y) {
        const uint8_t* src = mGif.StripRow(y) + f.StripX();
        auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int32_t x = 0; x < f.Width; ++x) {
            const uint8_t i = src[x];
            // In a premultiplied format alpha 0 needs zero colour bits too, hence plain 0.
            dst[x] = f.Transparent && i == f.TransparentIndex ? 0u : 0xFF000000u | pal[i];
        }
    }
    return img;
}

void GifCompositor::paintFrameOnCanvas(const GifFrame& f)
{
    const GifPalette& pal = mGif.PaletteOf(f);
    // Clips the frame to the canvas. The source index subtracts Left and Top again, so a cut edge
    // skips the same number of source pixels.
    const int32_t x0 = std::max(0, f.Left), x1 = std::min(mCanvas.width(), f.Left + f.Width);
    const int32_t y0 = std::max(0, f.Top), y1 = std::min(mCanvas.height(), f.Top + f.Height);
    if (x0 >= x1 || y0 >= y1)
        return;
    for (int32_t y = y0; y < y1; ++y) {
        const uint8_t* src = mGif.StripRow(y - f.Top) + f.StripX();
        auto* dst = reinterpret_cast<QRgb*>(mCanvas.scanLine(y));
        for (int32_t x = x0; x < x1; ++x) {
            const uint8_t i = src[x - f.Left];
            if (!(f.Transparent && i == f.TransparentIndex))
                dst[x] = 0xFF000000u | pal[i];
        }
    }
}

void GifCompositor::composeFrame(int32_t k, bool dispose)
{
    const GifFrame& f = mGif.Frames[size_t(k) - 1];
    const QRect area = QRect(f.Left, f.Top, f.Width, f.Height) & mCanvas.rect();
    const QRgb clear = mHasMask ? 0u : 0xFF000000u;
    if (!dispose) {
        // Frame 1 starts a new pass of the animation, so what the last pass left is wiped.
        if (k == 1)
            mCanvas.fill(clear);
        // Has to be taken before the frame is painted. Other disposals drop any older copy, so it
        // can't be put back later.
        mSaved = f.Disposal == 3 ? mCanvas.copy(area) : QImage();
        return;
    }
    // PrepareCanvas grants a mask whenever a frame has disposal 2, so the area becomes transparent
    // here, not black.
    if (f.Disposal == 2) {
        for (int32_t y = area.top(); y <= area.bottom(); ++y)
            std::fill_n(reinterpret_cast<QRgb*>(mCanvas.scanLine(y)) + area.left(), area.width(), clear);
    } else if (f.Disposal == 3 && !mSaved.isNull()) {
        // Exact bits back, row by row, never past the saved rectangle.
        for (int32_t y = 0; y < mSaved.height(); ++y)
            std::copy_n(reinterpret_cast<const QRgb*>(mSaved.constScanLine(y)), mSaved.width(),
                        reinterpret_cast<QRgb*>(mCanvas.scanLine(area.top() + y)) + area.left());
        mSaved = QImage();
    }
}

bool GifCompositor::DrawFrame(int32_t k, QPainter& Target, QSize Inner)
{
    if (k < 1 || size_t(k) > mGif.Frames.size() || !mGif.HasSlot(k))
        return false;
    const GifFrame& f = mGif.Frames[size_t(k) - 1];
    const bool stretched = ScaleX != 1.0 || ScaleY != 1.0;
    Target.save();
    Target.setRenderHint(QPainter::SmoothPixmapTransform, stretched);
    if (HasCanvas()) {
        // The canvas is updated even when Inner is empty and nothing is drawn, because the next
        // frame builds on it.
        composeFrame(k, false);
        paintFrameOnCanvas(f);
        if (Inner.width() >= 1 && Inner.height() >= 1) {
            const QRect to(OffsetX, OffsetY, Inner.width(), Inner.height());
            if (stretched)
                Target.drawImage(to, mCanvas);
            else
                Target.drawImage(to.topLeft(), mCanvas, QRect(QPoint(0, 0), Inner));
        }
        // Disposal follows as soon as the frame is on the target, so the canvas then holds the
        // base for the next frame, not the picture just shown.
        if (f.Disposal == 2 || f.Disposal == 3)
            composeFrame(k, true);
    } else {
        const QRect to(roundEven(ScaleX * (f.Left + OffsetX)), roundEven(ScaleY * (f.Top + OffsetY)),
                       roundEven(ScaleX * f.Width), roundEven(ScaleY * f.Height));
        if (to.width() >= 1 && to.height() >= 1)
            Target.drawImage(to, FrameImage(k));
    }
    Target.restore();
    return true;
}

void GifCompositor::ApplyMirror(int32_t Mirrored, int32_t Other, bool FirstFrameOnly, bool IncludeCanvas)
{
    int32_t first = 1;
    // The mark that frame 1 is already flipped is used up by this call, even if no flip follows,
    // and frame 1 is passed over.
    if (FirstFrameMirrored) {
        FirstFrameMirrored = false;
        first = 2;
    }
    // XOR leaves just the axes that differ: Mirrored 3 and Other 1 give 2, a vertical flip alone.
    const int32_t d = (Mirrored ^ Other) & 3;
    if (d == 0)
        return;
    const int32_t last = FirstFrameOnly ? 1 : int32_t(mGif.Frames.size());
    for (int32_t k = first; k <= last; ++k) {
        if (!mGif.HasSlot(k))
            continue;
        GifFrame& f = mGif.Frames[size_t(k) - 1];
        if (f.Width == 0 || f.Height == 0)
            continue;
        if (d & 1) {
            // The gap on the right becomes the new Left: canvas 100, width 30 and Left 10 give 60.
            // A second flip gives 10 again.
            f.Left = mGif.CanvasWidth - f.Width - f.Left;
            for (int32_t y = 0; y < f.Height; ++y) {
                uint8_t* row = mGif.StripRow(y) + f.StripX();
                std::reverse(row, row + f.Width);
            }
        }
        if (d & 2) {
            f.Top = mGif.CanvasHeight - f.Height - f.Top;
            // Stops at half the height, since going on would swap the rows back; an odd middle row
            // stays put.
            for (int32_t y = 0; y < f.Height / 2; ++y)
                std::swap_ranges(mGif.StripRow(y) + f.StripX(), mGif.StripRow(y) + f.StripX() + f.Width,
                                 mGif.StripRow(f.Height - 1 - y) + f.StripX());
        }
    }
    if (IncludeCanvas && HasCanvas())
        mCanvas = mCanvas.mirrored(d & 1, d & 2);
}

} // namespace brenlow::gif
