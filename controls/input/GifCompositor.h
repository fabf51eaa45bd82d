// Frame compositing of the animated GIF control: palettes applied to the
// strip's indices, transparency, the disposal methods between frames,
// mirroring, and fitting the picture to the control.
#pragma once

#include "controls/input/GifReader.h"

#include <QImage>
#include <QSize>

class QPainter;

enum ScaleGIFConstants : int32_t {
    gfsClip = 0,
    gfsScaleAlways = 1,
    gfsStretch = 2,
    gfsShrinkScaleToFit = 3,
    gfsActualSize = 4,
};

enum MirrorConstants : int32_t {
    gfmNone = 0,
    gfmHorizontal = 1,
    gfmVertical = 2,
    gfmHorAndVer = 3,
};

namespace brenlow::gif {

class GifCompositor {
public:
    explicit GifCompositor(GifReader& reader) : mGif(reader) {}

    void Reset();

    // Decides whether a canvas and its mask are needed and makes them.
    bool PrepareCanvas();
    bool HasCanvas() const { return !mCanvas.isNull(); }
    bool HasMask() const { return mHasMask; }

    // Width x Height is the space in pixels; on return the size the picture
    // takes. False for a canvas without area, which cannot be scaled.
    bool ComputeScale(int32_t& Width, int32_t& Height, ScaleGIFConstants Stretch);

    // Draws frame k (1-based) onto the target whose inner size is Inner;
    // false when there is no image.
    bool DrawFrame(int32_t k, QPainter& Target, QSize Inner);

    // Flips the frames (and the canvas) by the difference between Mirrored
    // and Other.
    void ApplyMirror(int32_t Mirrored, int32_t Other, bool FirstFrameOnly, bool IncludeCanvas);

    // Frame k alone as a picture with its transparent pixels clear.
    QImage FrameImage(int32_t k) const;
    // The canvas as composed up to the last frame drawn (clear where the mask
    // leaves it transparent).
    const QImage& Canvas() const { return mCanvas; }

    double ScaleX = 1.0;
    double ScaleY = 1.0;
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
    bool FirstFrameMirrored = false;

private:
    void composeFrame(int32_t k, bool dispose);
    void paintFrameOnCanvas(const GifFrame& f);

    GifReader& mGif;
    QImage mCanvas; // premultiplied ARGB: alpha 0 where the mask is clear
    bool mHasMask = false;
    QImage mSaved; // the area a restore-to-previous frame puts back
};

} // namespace brenlow::gif
