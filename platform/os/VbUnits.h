// Twips and VB colour values. Colours stay 32-bit &HBBGGRR numbers in data and
// become QColor only when painting; values with the top bit set name a system
// colour (&H80000000 | index), resolved through the palette.
#pragma once

#include <QColor>
#include <QPalette>

#include <cstdint>
#include <optional>

namespace kzos {

constexpr int kTwipsPerPixel = 15; // at 96 dpi logical

constexpr int pixelsToTwips(int pixels)
{
    return pixels * kTwipsPerPixel;
}
int twipsToPixels(int twips); // to the nearest pixel
// The short name layout code uses on nearly every line.
inline int px(int twips)
{
    return twipsToPixels(twips);
}
constexpr double pixelsToTwipsF(double pixels)
{
    return pixels * kTwipsPerPixel;
}
constexpr double twipsToPixelsF(double twips)
{
    return twips / kTwipsPerPixel;
}

// System colour values as the forms store them.
namespace syscolor {
constexpr uint32_t ScrollBar = 0x80000000u, Desktop = 0x80000001u, ActiveTitleBar = 0x80000002u,
                   InactiveTitleBar = 0x80000003u, MenuBar = 0x80000004u, WindowBackground = 0x80000005u,
                   WindowFrame = 0x80000006u, MenuText = 0x80000007u, WindowText = 0x80000008u,
                   TitleBarText = 0x80000009u, ActiveBorder = 0x8000000Au, InactiveBorder = 0x8000000Bu,
                   ApplicationWorkspace = 0x8000000Cu, Highlight = 0x8000000Du, HighlightText = 0x8000000Eu,
                   ButtonFace = 0x8000000Fu, ButtonShadow = 0x80000010u, GrayText = 0x80000011u,
                   ButtonText = 0x80000012u, InactiveCaptionText = 0x80000013u, ButtonHighlight = 0x80000014u,
                   DarkShadow3D = 0x80000015u, Light3D = 0x80000016u, InfoText = 0x80000017u,
                   InfoBackground = 0x80000018u, HotLight = 0x8000001Au, GradientActiveCaption = 0x8000001Bu,
                   GradientInactiveCaption = 0x8000001Cu, MenuHighlight = 0x8000001Du,
                   MenuBarFace = 0x8000001Eu;
} // namespace syscolor

constexpr bool isSystemColor(uint32_t value)
{
    return (value & 0x80000000u) != 0;
}

struct PaletteSlot {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};
// The palette entry of a system colour value; std::nullopt for an index the
// table does not hold, or a value that is not a system colour.
std::optional<PaletteSlot> systemColorSlot(uint32_t value);

// &HBBGGRR to a colour; system colours through palette (an unknown index is
// black, as the system gives). The one-argument form uses the application's
// palette.
QColor vbColorToQColor(uint32_t value, const QPalette& palette);
QColor vbColorToQColor(uint32_t value);
// A colour as &HBBGGRR (alpha dropped).
uint32_t qColorToVb(const QColor& color);
constexpr uint32_t vbRgb(int red, int green, int blue)
{
    return static_cast<uint32_t>(red & 0xFF) | (static_cast<uint32_t>(green & 0xFF) << 8) |
           (static_cast<uint32_t>(blue & 0xFF) << 16);
}

} // namespace kzos
