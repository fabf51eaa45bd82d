// The GIF reader of the animated GIF control: parses a GIF87a/GIF89a stream
// into frame, palette and block tables and decodes every frame's LZW data
// into one 8-bit strip of palette indices, frames side by side. The stream is
// outside input, so every size is capped and every length clamped to the data.
#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <vector>

namespace brenlow::gif {

struct GifFrame {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t DelayMs = 0;
    int32_t PaletteNumber = 0;
    // While parsing: where the frame's graphic control extension starts (the
    // descriptor's own position when it has none). Once decoded: StripX.
    int32_t ExtensionOffset = -1;
    uint8_t TransparentIndex = 0;
    uint8_t Transparent = 0;
    uint8_t Disposal = 0;
    int32_t StripX() const { return ExtensionOffset; }
};

struct FrameBlock {
    int32_t Length = 0; // from the 0x2C byte up to and including the data's terminator
    int32_t Start = 0;  // position of the 0x2C byte (0-based)
};

// 256 colours as red * 65536 + green * 256 + blue, then the colour count.
using GifPalette = std::array<uint32_t, 257>;

// What a stream may ask for before it is refused or cut short.
struct GifLimits {
    int64_t maxBytes = 32 << 20;
    int32_t maxFrames = 10000;
    int32_t maxPalettes = 10001;
    int64_t maxCanvasPixels = 16 << 20;
    int64_t maxStripPixels = 64 << 20;
};

class GifReader {
public:
    // Parses Data; the number of frames, 0 when the stream is refused. The
    // frames completed before a fault in the stream stay.
    int32_t Parse(const QByteArray& Data, const GifLimits& limits = {});

    // Allocates the strip (every frame side by side, or frame 1 alone) and
    // gives each frame its StripX. False
    // when it would pass the strip cap.
    bool AllocateStrip(bool FirstFrameOnly, const GifLimits& limits = {});
    // Decodes frame k (1-based) into its strip slot. A
    // fault in the data ends that frame's decode; what was decoded stays.
    void DecodeFrame(int32_t k);

    const QByteArray& Data() const { return mData; }
    void ReleaseData() { mData = {}, mBlocks.clear(); }

    std::vector<GifFrame> Frames;
    std::vector<GifPalette> Palettes;
    bool HasGlobalPalette = false;
    int32_t CanvasWidth = 0;
    int32_t CanvasHeight = 0;
    int32_t Loops = 0;

    int32_t StripWidth = 0;
    int32_t StripHeight = 0;
    std::vector<uint8_t> Strip; // top row first, StripWidth bytes a row

    uint8_t* StripRow(int32_t y) { return Strip.data() + size_t(y) * size_t(StripWidth); }
    // Whether frame k (1-based) has a place in the strip.
    bool HasSlot(int32_t k) const;
    const uint8_t* StripRow(int32_t y) const { return Strip.data() + size_t(y) * size_t(StripWidth); }
    // The 0xAARRGGBB colour of index i in frame k's palette, opaque.
    uint32_t Colour(const GifFrame& frame, uint8_t i) const;
    const GifPalette& PaletteOf(const GifFrame& frame) const;

private:
    QByteArray mData;
    std::vector<FrameBlock> mBlocks;
};

// The variable-length-code LZW of GIF: decodes the sub-blocks that start at
// Data[Pos] (after the minimum code size byte at Pos - 1) into Out, Width x
// Height indices, rows put in order when Interlaced. False on a fault in the
// data (what was decoded stays in Out); true when the end code or the end of
// the data came first.
bool DecodeLzw(const uint8_t* Data, int64_t Size, int64_t Pos, int MinCodeSize, int32_t Width, int32_t Height,
               bool Interlaced, uint8_t* Out, int64_t OutStride);

} // namespace brenlow::gif
