// Parsing walks the blocks of the stream once and remembers where each
// image's data lies; decoding is our own LZW straight into the strip.
#include "controls/input/GifReader.h"

#include <algorithm>
#include <cstring>

namespace brenlow::gif {

namespace {

// Reads a GIF stream in two stages: Parse records each frame's geometry, palette and data
// position, and DecodeFrame later unpacks the LZW data. Between them AllocateStrip must run, as it
// gives frames the columns that decoding writes to. Running out of bytes while parsing raises
// EndOfData, which Parse catches, keeping the frames finished so far. Parse holds on to the stream
// for DecodeFrame, so after ReleaseData no frame can be decoded, though pixels and palettes stay
// usable.
struct EndOfData {};

// Keeps a bare pointer into the array, which must outlive it unchanged. Callers may move pos past
// the end, so byte and word check it on each read.
class Cursor {
public:
    Cursor(const QByteArray& data)
        : mData(reinterpret_cast<const uint8_t*>(data.constData())), mSize(data.size())
    {
    }
    int64_t pos = 0;
    int64_t size() const { return mSize; }
    bool atEnd() const { return pos >= mSize; }
    uint8_t byte()
    {
        if (pos < 0 || pos >= mSize)
            throw EndOfData{};
        return mData[pos++];
    }
    uint16_t word()
    {
        if (pos < 0 || pos + 2 > mSize)
            throw EndOfData{};
        const uint16_t w = uint16_t(mData[pos] | (mData[pos + 1] << 8));
        pos += 2;
        return w;
    }
    // Count bytes, or zeros without moving when fewer are left.
    QByteArray bytes(int count)
    {
        if (pos + count > mSize)
            return QByteArray(count, '\0');
        QByteArray b(reinterpret_cast<const char*>(mData + pos), count);
        pos += count;
        return b;
    }
    void skipSubBlocks()
    {
        // Each step jumps a size byte and its data: 3 a b c 0 moves 4, then 1 over the terminator.
        // On cut-off data pos ends beyond the last byte, and the next byte() throws.
        while (pos < mSize && mData[pos] != 0)
            pos += int64_t(mData[pos]) + 1;
        pos += 1;
    }
    void colourTable(GifPalette& palette, int sizeCode)
    {
        // Size code 1 means 4 colours and 7 means 256. The check also demands one byte after the
        // table.
        const int count = 1 << (sizeCode + 1);
        if (pos + 3 * count + 1 > mSize)
            throw EndOfData{};
        // Entries past the count stay zero, so an index the table lacks gives black.
        palette.fill(0);
        for (int i = 0; i < count; ++i) {
            palette[i] = (uint32_t(mData[pos]) << 16) | (uint32_t(mData[pos + 1]) << 8) | mData[pos + 2];
            pos += 3;
        }
        palette[256] = uint32_t(count);
    }

private:
    const uint8_t* mData;
    int64_t mSize;
};

// Row order of an interlaced image: every 8th from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1.
std::vector<int32_t> interlacedRows(int32_t height)
{
    std::vector<int32_t> rows;
    rows.reserve(size_t(height));
    // For height 10 the order is 0 8, 4, 2 6, 1 3 5 7 9.
    const int32_t starts[] = {0, 4, 2, 1};
    const int32_t steps[] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
        for (int32_t y = starts[p]; y < height; y += steps[p])
            rows.push_back(y);
    return rows;
}

} // namespace

int32_t GifReader::Parse(const QByteArray& Data, const GifLimits& limits)
{
    *this = GifReader();
    if (Data.isEmpty() || Data.size() > limits.maxBytes)
        return 0;
    // The cursor points into this member, and DecodeFrame reads it again later.
    mData = Data;
    Cursor in(mData);
    mBlocks.reserve(10);
    int32_t n = 0;
    int32_t paletteCount = 0;
    try {
        const QByteArray sig = in.bytes(6).toLower();
        if (sig != "gif89a" && sig != "gif87a")
            return 0;
        // Jumps over the logical screen's width and height; the canvas size comes from the frames
        // instead. Offset 10 holds the flags, and the palette or first block starts at 13.
        in.pos = 10;
        const uint8_t screenPacked = in.byte();
        in.pos = 13;
        if (screenPacked & 0x80) {
            // Slot 0 is kept for the global table and local ones count from 1, whether or not a
            // global one exists.
            Palettes.resize(1);
            in.colourTable(Palettes[0], screenPacked & 7);
            HasGlobalPalette = true;
        }
        GifFrame cur;
        for (;;) {
            const int64_t at = in.pos;
            const uint8_t b = in.byte();
            if (b == 0x00)
                continue;
            if (b == 0x21) {
                const uint8_t label = in.byte();
                if (label == 0xFF) {
                    const uint8_t len = in.byte();
                    // A loop count is taken from this application block alone. If fewer than len
                    // bytes are left, the zeros returned don't match.
                    if (in.bytes(len).toUpper() == "NETSCAPE2.0") {
                        if (in.byte() == 3) {
                            in.pos += 1;
                            Loops = in.word();
                        } else {
                            // Puts the size byte back so that skipSubBlocks starts on a block
                            // boundary.
                            in.pos -= 1;
                        }
                    }
                    in.skipSubBlocks();
                } else if (label == 0xF9) {
                    // Only the last control extension before an image applies.
                    cur = GifFrame();
                    cur.ExtensionOffset = int32_t(at);
                    in.byte();
                    const uint8_t packed = in.byte();
                    // Flags of 0x09 give disposal 2 with transparency on.
                    cur.Disposal = (packed >> 2) & 3;
                    // Before the first frame there is no earlier picture to go back to.
                    if (cur.Disposal == 3 && n == 0)
                        cur.Disposal = 0;
                    cur.DelayMs = int32_t(in.word()) * 10;
                    cur.Transparent = packed & 1;
                    if (cur.Transparent)
                        cur.TransparentIndex = in.byte();
                    // The block is 21 F9 04, flags, two delay bytes and the index, so at + 7 is
                    // its terminator whether or not the index was read.
                    in.pos = at + 7;
                    in.skipSubBlocks();
                } else {
                    in.skipSubBlocks();
                }
                continue;
            }
            // The trailer 0x3B and unknown bytes alike end parsing with the frames found so far.
            if (b != 0x2C)
                break;
            if (n >= limits.maxFrames)
                break;
            FrameBlock block;
            block.Start = int32_t(at);
            if (cur.ExtensionOffset < 0)
                cur.ExtensionOffset = block.Start;
            cur.Left = in.word();
            cur.Top = in.word();
            cur.Width = in.word();
            cur.Height = in.word();
            const uint8_t packed = in.byte();
            if (packed & 0x80) {
                // Palettes will hold number + 1 entries, slot 0 included, so this keeps its size
                // within maxPalettes.
                if (paletteCount + 1 >= limits.maxPalettes)
                    break;
                const int32_t number = paletteCount + 1;
                Palettes.resize(size_t(number) + 1);
                in.colourTable(Palettes[size_t(number)], packed & 7);
                paletteCount = number;
                cur.PaletteNumber = number;
            } else if (!HasGlobalPalette) {
                *this = GifReader();
                return 0;
            } else {
                cur.PaletteNumber = 0;
            }
            // Passes the minimum code size byte; the sub-blocks after it are only skipped here.
            in.byte();
            in.skipSubBlocks();
            block.Length = int32_t(std::min<int64_t>(in.pos, in.size() + 1) - block.Start);
            if (block.Length >= 3) {
                // The canvas grows to cover the frame: Left 50 and Width 100 ask for at least 150.
                // The product is 64-bit, so it can't overflow before the cap is tested, and an
                // oversized frame is not stored.
                const int64_t cw = std::max<int64_t>(CanvasWidth, int64_t(cur.Left) + cur.Width);
                const int64_t ch = std::max<int64_t>(CanvasHeight, int64_t(cur.Top) + cur.Height);
                if (cw * ch > limits.maxCanvasPixels)
                    break;
                CanvasWidth = int32_t(cw);
                CanvasHeight = int32_t(ch);
                Frames.push_back(cur);
                mBlocks.push_back(block);
                ++n;
            }
            // A control extension serves one image; the next one starts from the defaults.
            cur = GifFrame();
        }
    } catch (const EndOfData&) {
    }
    // A palette read for a frame that was then cut off stays unused.
    return n;
}

bool GifReader::AllocateStrip(bool FirstFrameOnly, const GifLimits& limits)
{
    if (Frames.empty())
        return false;
    int64_t w = 0, h = 0;
    const size_t count = FirstFrameOnly ? 1 : Frames.size();
    for (size_t i = 0; i < count; ++i) {
        // Widths add up while the tallest frame sets the height: 100 x 80 and 50 x 90 need 150 x
        // 90.
        w += Frames[i].Width;
        h = std::max<int64_t>(h, Frames[i].Height);
    }
    if (w * h > limits.maxStripPixels || w > INT32_MAX)
        return false;
    StripWidth = int32_t(w);
    StripHeight = int32_t(h);
    // Zeroed, so pixels that decoding doesn't reach have index 0. A repeated call wipes frames
    // already decoded, which must then be decoded again.
    Strip.assign(size_t(w * h), 0);
    // Every slot is known before any frame is decoded, so mirroring can work
    // on frame 1 while the rest wait.
    int32_t x = 0;
    for (size_t i = 0; i < Frames.size(); ++i) {
        // Overwrites the parse position. The -1 makes HasSlot refuse the frames left out when only
        // frame 1 gets room.
        Frames[i].ExtensionOffset = i < count ? x : -1;
        if (i < count)
            x += Frames[i].Width;
    }
    return true;
}

void GifReader::DecodeFrame(int32_t k)
{
    if (k < 1 || size_t(k) > Frames.size())
        return;
    const GifFrame& f = Frames[size_t(k) - 1];
    const int32_t x = f.StripX();
    // ReleaseData empties mBlocks, so the size check also stops a decode after it.
    if (!HasSlot(k) || size_t(k) > mBlocks.size() || f.Width == 0 || f.Height == 0)
        return;
    const FrameBlock& block = mBlocks[size_t(k) - 1];
    const auto* data = reinterpret_cast<const uint8_t*>(mData.constData());
    const int64_t size = mData.size();
    // The 0x2C byte and four 2-byte fields come to 9, so this is the flags byte. A local palette
    // may follow, then the minimum code size.
    int64_t pos = int64_t(block.Start) + 9;
    if (pos >= size)
        return;
    const uint8_t packed = data[pos];
    pos += 1;
    if (packed & 0x80)
        pos += 3 * (int64_t(1) << ((packed & 7) + 1));
    if (pos >= size)
        return;
    const int minCodeSize = data[pos];
    DecodeLzw(data, size, pos + 1, minCodeSize, f.Width, f.Height, packed & 0x40, Strip.data() + x,
              StripWidth);
}

bool GifReader::HasSlot(int32_t k) const
{
    if (k < 1 || size_t(k) > Frames.size())
        return false;
    const GifFrame& f = Frames[size_t(k) - 1];
    // Before AllocateStrip StripX is still a stream position, but StripWidth is 0, so the answer
    // is false.
    return f.StripX() >= 0 && int64_t(f.StripX()) + f.Width <= StripWidth && f.Height <= StripHeight;
}

const GifPalette& GifReader::PaletteOf(const GifFrame& frame) const
{
    static const GifPalette kBlack{};
    // A negative number turns into a huge one here and so gets the black palette too.
    const size_t p = size_t(frame.PaletteNumber);
    return p < Palettes.size() ? Palettes[p] : kBlack;
}

uint32_t GifReader::Colour(const GifFrame& frame, uint8_t i) const
{
    return 0xFF000000u | PaletteOf(frame)[i];
}

bool DecodeLzw(const uint8_t* Data, int64_t Size, int64_t Pos, int MinCodeSize, int32_t Width, int32_t Height,
               bool Interlaced, uint8_t* Out, int64_t OutStride)
{
    // At most 8 keeps each literal within one output byte.
    if (MinCodeSize < 2 || MinCodeSize > 8)
        return false;
    const int64_t total = int64_t(Width) * Height;
    if (total <= 0)
        return true;
    std::vector<int32_t> rows;
    if (Interlaced)
        rows = interlacedRows(Height);

    // The code table: each entry is its prefix code and last byte, with the
    // first byte and length of its string kept for the KwKwK case.
    static thread_local std::array<uint16_t, 4096> prefix, length;
    // The tables keep data from earlier calls, but codes above next are refused, so old entries
    // are not read. One set for each thread keeps parallel decodes apart.
    static thread_local std::array<uint8_t, 4096> suffix, first;
    // Each prefix has a lower number than its entry, so a string can't outgrow the 4096 codes.
    static thread_local std::array<uint8_t, 4096> stack;
    const int clear = 1 << MinCodeSize;
    const int end = clear + 1;
    for (int i = 0; i < clear; ++i) {
        prefix[i] = 0;
        suffix[i] = first[i] = uint8_t(i);
        length[i] = 1;
    }
    int codeSize = MinCodeSize + 1;
    // With MinCodeSize 8, clear is 256, end 257, the first free code 258 and the width 9.
    int next = end + 1;
    int prev = -1;

    int64_t written = 0;
    // Returns false once the picture is full, so surplus data can't write past it.
    auto put = [&](uint8_t v) -> bool {
        if (written >= total)
            return false;
        const int32_t r = int32_t(written / Width);
        const int32_t c = int32_t(written % Width);
        const int32_t y = Interlaced ? rows[size_t(r)] : r;
        Out[int64_t(y) * OutStride + c] = v;
        ++written;
        return true;
    };

    // Bits come from the sub-blocks, least significant first.
    int64_t blockLeft = 0;
    int64_t pos = Pos;
    uint32_t acc = 0;
    int bits = 0;
    // A code may straddle two sub-blocks, so the next size byte is read whenever the current block
    // runs dry.
    auto nextByte = [&](uint8_t& b) -> bool {
        while (blockLeft == 0) {
            if (pos >= Size)
                return false;
            blockLeft = Data[pos++];
            if (blockLeft == 0)
                return false; // the terminator
        }
        if (pos >= Size)
            return false;
        b = Data[pos++];
        --blockLeft;
        return true;
    };

    bool dataEnded = false;
    for (;;) {
        while (bits < codeSize && !dataEnded) {
            uint8_t b;
            if (!nextByte(b)) {
                dataEnded = true;
                break;
            }
            acc |= uint32_t(b) << bits;
            bits += 8;
        }
        if (bits < codeSize)
            return true; // data ended: the rest of the frame stays index 0
        const int code = int(acc & ((1u << codeSize) - 1));
        acc >>= codeSize;
        bits -= codeSize;

        if (code == clear) {
            codeSize = MinCodeSize + 1;
            // Old entries need no erasing: they now lie at or above next and are written anew
            // before use.
            next = end + 1;
            prev = -1;
            continue;
        }
        if (code == end)
            return true;
        int literal;
        if (prev < 0) {
            // Right after a clear there is no previous string to extend, so only a literal is
            // valid.
            if (code > clear)
                return false;
            literal = code;
        } else if (code < next) {
            literal = code;
        } else if (code == next && next < 4096) {
            literal = -1; // KwKwK: the previous string and its own first byte
        } else {
            return false;
        }
        // Following prefixes yields the string backwards, hence the stack. With MinCodeSize 2,
        // take codes 4, 1, 6: 1 is output, then 6 equals next, so the string of 1 and its first
        // byte follow, three 1s in total.
        const int source = literal >= 0 ? literal : prev;
        int sp = 0;
        for (int c = source;; c = prefix[size_t(c)]) {
            stack[size_t(sp++)] = suffix[size_t(c)];
            if (length[size_t(c)] == 1)
                break;
        }
        const uint8_t firstByte = first[size_t(source)];
        while (sp > 0)
            if (!put(stack[size_t(--sp)]))
                return false;
        if (literal < 0 && !put(firstByte))
            return false;
        // The new entry is the previous string plus the first byte of this one. A full table takes
        // no more and stays at 12 bits until a clear code.
        if (prev >= 0 && next < 4096) {
            prefix[size_t(next)] = uint16_t(prev);
            suffix[size_t(next)] = firstByte;
            first[size_t(next)] = first[size_t(prev)];
            length[size_t(next)] = uint16_t(length[size_t(prev)] + 1);
            ++next;
            // The width grows once the next free code no longer fits: at width 3, when next
            // reaches 8.
            if (next == (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }
        // In the KwKwK case this number was entered just above, so it can serve as a prefix.
        prev = code;
        if (written >= total) {
            // A full picture needs nothing more; anything but the end code
            // after it would only overrun.
            return true;
        }
    }
}

} // namespace brenlow::gif
