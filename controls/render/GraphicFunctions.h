// The scheme arithmetic, the re-tinting, the per-thread default renderer and
// the font routine shared by every renderer and drawn control.
#pragma once

#include "controls/render/GraphicTypes.h"

#include <QFont>

#include <memory>

class QImage;
class QPainter;
class cGraphicsRenderer;
class frmGraphicsHolder;

namespace GraphicFunctions {

inline constexpr OleColour kMainBase = 0xAAAAAA;
inline constexpr OleColour kInnerBase = 0x777777;
inline constexpr OleColour kLightBase = 0xC6C6C6;

// Each channel times its factor, ties to even, capped at 255.
OleColour RecolourColour(OleColour Colour, const tyColourScheme& scheme);

// Re-tints Width x Height pixels of SourceDC into DestDC at (0, 0).
void RecolourPicture(const QImage* SourceDC, QImage* DestDC, const int32_t& Width, const int32_t& Height,
                     const tyColourScheme& scheme);

// Fills the scheme's three colours and re-tints the holder's pictures.
void UpdateColourScheme(frmGraphicsHolder* holder, tyColourScheme& scheme);

// The default renderer of the calling thread, with one more counted holder.
std::shared_ptr<cGraphicsRenderer> AcquireDefaultRenderer();
// One counted holder less; the renderer is forgotten at zero.
void ReleaseDefaultRenderer();
// The current default renderer of this thread without taking a reference.
std::shared_ptr<cGraphicsRenderer> CurrentDefaultRenderer();
int32_t DefaultRendererCount();

// -20 x Size / twips per pixel, ties to even: the font's height in pixels,
// negative to select by character height.
int32_t FontHeightForSize(double SizePoints, double TwipsPerPixelY);

// Builds the drawing font from Font and selects it into hDC. NewFont is the
// font now selected, OldFont the one it replaced; the caller selects OldFont
// back when done. With no hDC, or a face name outside Windows-1252, nothing
// happens and false is returned.
bool CreateAndSelectFont(QPainter* hDC, const QFont& Font, QFont& NewFont, QFont& OldFont);
inline bool SelectFontIntoDC(QPainter* hDC, const QFont& Font, QFont& NewFont, QFont& OldFont)
{
    return CreateAndSelectFont(hDC, Font, NewFont, OldFont);
}

} // namespace GraphicFunctions
