// The GIF89a writer: one frame of the strip, with its palette and
// transparency, as a one-image stream, and animations of whole frames over
// one palette; LZW-compressed.
#pragma once

#include "controls/input/GifReader.h"

#include <QByteArray>

#include <vector>

namespace brenlow::gif {

// Width x Height indices, Stride bytes a row, top row first.
QByteArray EncodeIndexedGif(const uint8_t* Pixels, int32_t Width, int32_t Height, int64_t Stride,
                            const GifPalette& Palette, bool Transparent, uint8_t TransparentIndex);

// A frame of an animation: Width x Height indices of the palette, top row first.
struct GifAnimationFrame {
    std::vector<uint8_t> Pixels;
    int32_t DelayCs = 10; // hundredths of a second
    // What is left before the next frame: 0 unsaid, 1 this frame, 2 the background, 3 the frame before.
    int32_t Disposal = 2;
};

// Frames of the same size shown in turn, repeated Loops times (0: for ever);
// empty when a frame is not Width x Height.
QByteArray EncodeAnimatedGif(const std::vector<GifAnimationFrame>& Frames, int32_t Width, int32_t Height,
                             const GifPalette& Palette, bool Transparent, uint8_t TransparentIndex,
                             int32_t Loops = 0);

// Frame k (1-based) of the strip; empty when the frame has no slot.
QByteArray EncodeFrameAsGif(const GifReader& Gif, int32_t k);

} // namespace brenlow::gif
