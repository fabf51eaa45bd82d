// Scheme arithmetic, re-tinting and the per-thread default renderer.
#include "controls/render/GraphicFunctions.h"

#include "controls/render/ControlSupport.h"
#include "controls/render/cGraphicsRenderer.h"
#include "controls/render/frmGraphicsHolder.h"
#include "platform/os/Cp1252.h"
#include "platform/os/VbNumbers.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace GraphicFunctions {

namespace {

// Each thread that uses the library keeps its own default renderer and count.
struct DefaultRendererState {
    // Set exactly while count is above zero; AcquireDefaultRenderer and ReleaseDefaultRenderer
    // change the two together.
    std::shared_ptr<cGraphicsRenderer> renderer;
    int32_t count = 0;
};
// Being thread-local it needs no lock, but each acquire must be released on the same thread: a
// release elsewhere works on that thread's own count.
thread_local DefaultRendererState tDefault;

int tintChannel(int channel, float factor)
{
    // An 8-bit value times a single is exact in double precision; ties go to
    // the even integer (178.5 gives 178).
    const double product = double(channel) * double(factor);
    const double rounded = kzos::roundHalfEven(product);
    // Only the upper end is capped, so factors must not be negative. 200 x 1.5 = 300 becomes 255.
    return rounded > 255.0 ? 255 : int(rounded);
}

} // namespace

OleColour RecolourColour(OleColour Colour, const tyColourScheme& scheme)
{
    // With factors 0.94, 0.99 and 1.23, 0xAAAAAA (170 per channel) gives 160, 168 and 209, that is
    // 0xD1A8A0.
    const int r = tintChannel(int(Colour & 0xFF), scheme.RedFactor);
    const int g = tintChannel(int((Colour >> 8) & 0xFF), scheme.GreenFactor);
    const int b = tintChannel(int((Colour >> 16) & 0xFF), scheme.BlueFactor);
    return OleColour(r) | (OleColour(g) << 8) | (OleColour(b) << 16);
}

void RecolourPicture(const QImage* SourceDC, QImage* DestDC, const int32_t& Width, const int32_t& Height,
                     const tyColourScheme& scheme)
{
    if (!SourceDC || !DestDC || SourceDC->isNull() || DestDC->isNull())
        return;
    if (Width <= 0 || Height <= 0)
        return;
    QImage work(Width, Height, QImage::Format_RGB32);
    // Transparent source pixels blend onto this black, and any area beyond the source stays black,
    // which no factor can tint.
    work.fill(Qt::black);
    {
        // The inner scope ends the painter before the loop writes to the pixels directly.
        QPainter p(&work);
        p.drawImage(QPoint(0, 0), *SourceDC, QRect(0, 0, Width, Height));
    }
    for (int y = 0; y < Height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(work.scanLine(y));
        for (int x = 0; x < Width; ++x)
            line[x] = brenlow::toQRgb(RecolourColour(brenlow::fromQRgb(line[x]), scheme));
    }
    QPainter p(DestDC);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), work);
}

void UpdateColourScheme(frmGraphicsHolder* holder, tyColourScheme& scheme)
{
    if (!holder)
        return;
    // Colours start from fixed greys and pictures from the untouched originals, so repeated scheme
    // changes never build up rounding errors. The factors must be set before this call.
    scheme.MainColour = RecolourColour(kMainBase, scheme);
    scheme.InnerColour = RecolourColour(kInnerBase, scheme);
    scheme.LightColour = RecolourColour(kLightBase, scheme);
    RecolourPicture(&holder->picOriginalPanels, &holder->picRenderPanels, holder->picOriginalPanels.width(),
                    holder->picOriginalPanels.height(), scheme);
    RecolourPicture(&holder->picOriginalWave, &holder->picRenderWave, holder->picOriginalWave.width(),
                    holder->picOriginalWave.height(), scheme);
    // Here the size comes from the render picture, not the original as above, and every render tab
    // needs an original at the same index.
    for (size_t i = 0; i < holder->picRenderTabs.size(); ++i)
        RecolourPicture(&holder->picOriginalTabs[i], &holder->picRenderTabs[i],
                        holder->picRenderTabs[i].width(), holder->picRenderTabs[i].height(), scheme);
}

std::shared_ptr<cGraphicsRenderer> AcquireDefaultRenderer()
{
    if (!tDefault.renderer) {
        tDefault.renderer = std::shared_ptr<cGraphicsRenderer>(new cGraphicsRenderer());
        tDefault.renderer->setIsGlobalRenderer(true);
    }
    // This count, not the shared_ptr's own, decides when the default is dropped, so every call
    // needs one ReleaseDefaultRenderer even if the returned pointer is discarded.
    ++tDefault.count;
    return tDefault.renderer;
}

void ReleaseDefaultRenderer()
{
    if (!tDefault.renderer)
        return;
    if (--tDefault.count <= 0) {
        tDefault.count = 0;
        // Drops only this thread's reference. A client still holding the pointer keeps the old
        // renderer, while the next acquire builds a new one with the initial scheme.
        tDefault.renderer.reset();
    }
}

std::shared_ptr<cGraphicsRenderer> CurrentDefaultRenderer()
{
    // Null while nobody on this thread holds a counted reference.
    return tDefault.renderer;
}

int32_t DefaultRendererCount()
{
    return tDefault.count;
}

int32_t FontHeightForSize(double SizePoints, double TwipsPerPixelY)
{
    if (TwipsPerPixelY <= 0)
        return 0;
    // Font sizes are held with four decimal places.
    const double size = kzos::roundHalfEven(SizePoints * 10000.0) / 10000.0;
    // At 15 twips per pixel, 8.25 points give -11, and 10 points give -13.33, rounded to -13.
    return int32_t(kzos::roundHalfEven(-20.0 * size / TwipsPerPixelY));
}

bool CreateAndSelectFont(QPainter* hDC, const QFont& Font, QFont& NewFont, QFont& OldFont)
{
    if (!hDC)
        return false;
    QString face = Font.family();
    if (!kzos::fitsCp1252(face))
        return false;
    // The face-name field holds 31 characters and its terminating NUL.
    face.truncate(31);
    QFont font(face);
    // A QFont sized in pixels reports a point size of -1, so its pixels are converted at 96 dpi:
    // 16 pixels are 12 points.
    const double size = Font.pointSizeF() > 0 ? Font.pointSizeF() : Font.pixelSize() * 72.0 / 96.0;
    const int32_t height = FontHeightForSize(size, brenlow::kTwipsPerPixel);
    // Qt takes no pixel size below 1, so a tiny font is raised to one pixel and the sign is
    // dropped.
    font.setPixelSize(std::max(1, std::abs(height)));
    font.setWeight(QFont::Weight(Font.weight()));
    font.setItalic(Font.italic());
    font.setUnderline(Font.underline());
    font.setStrikeOut(Font.strikeOut());
    // Read before the new font is selected, or the caller would restore the wrong one. On the
    // early false returns neither output is touched.
    OldFont = hDC->font();
    hDC->setFont(font);
    NewFont = font;
    return true;
}

} // namespace GraphicFunctions
