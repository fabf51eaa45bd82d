// The still-frame writer: one frame of the strip, with its palette and
// transparency, as a one-image GIF89a stream, LZW-compressed.
#pragma once

#include "controls/input/GifReader.h"

#include <QByteArray>

namespace brenlow::gif {

// Width x Height indices, Stride bytes a row, top row first.
QByteArray EncodeIndexedGif(const uint8_t* Pixels, int32_t Width, int32_t Height, int64_t Stride,
                            const GifPalette& Palette, bool Transparent, uint8_t TransparentIndex);

// Frame k (1-based) of the strip; empty when the frame has no slot.
QByteArray EncodeFrameAsGif(const GifReader& Gif, int32_t k);

} // namespace brenlow::gif
