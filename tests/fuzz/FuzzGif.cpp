// GIF files reach the animated GIF control from disk and from saved forms.
#include "controls/input/GifCompositor.h"
#include "controls/input/GifReader.h"
#include "controls/input/GifWriter.h"

#include <QImage>
#include <QPainter>

using namespace brenlow::gif;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Small caps keep each run quick; the checks are the same as at full size.
    GifLimits limits;
    limits.maxFrames = 64;
    limits.maxCanvasPixels = 1 << 18;
    limits.maxStripPixels = 1 << 20;
    GifReader gif;
    const int n = gif.Parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), limits);
    if (n == 0 || gif.CanvasWidth < 1 || gif.CanvasHeight < 1)
        return 0;
    GifCompositor comp(gif);
    if (n > 1 && !comp.PrepareCanvas())
        return 0;
    if (!gif.AllocateStrip(n == 1, limits))
        return 0;
    for (int k = 1; k <= n; ++k)
        gif.DecodeFrame(k);
    int w = 40, h = 30;
    if (!comp.ComputeScale(w, h, ScaleGIFConstants(data[size - 1] % 5)))
        return 0;
    comp.ApplyMirror(data[0] & 3, gfmNone, n == 1, true);
    QImage target(40, 30, QImage::Format_ARGB32_Premultiplied);
    target.fill(0);
    QPainter p(&target);
    for (int k = 1; k <= n; ++k)
        comp.DrawFrame(k, p, QSize(40, 30));
    p.end();
    // The still-frame writer's output must decode back to the same indices.
    const QByteArray still = EncodeFrameAsGif(gif, 1);
    const GifFrame& f = gif.Frames[0];
    GifReader back;
    if (back.Parse(still, limits) != 1 || !back.AllocateStrip(true, limits))
        __builtin_trap();
    back.DecodeFrame(1);
    for (int y = 0; y < f.Height; ++y)
        for (int x = 0; x < f.Width; ++x)
            if (back.StripRow(y)[x] != gif.StripRow(y)[f.StripX() + x])
                __builtin_trap();
    return 0;
}
