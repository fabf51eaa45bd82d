// LZW with the open-addressing hash of the classic compress program: a
// fixed table of 5003 slots and double probing keep it linear in the pixels.
#include "controls/input/GifWriter.h"

#include <vector>

namespace brenlow::gif {

namespace {

// Builds whole GIF89a streams in memory from 8-bit indices: screen and 256-colour palette, then
// the pictures with their control blocks, then the trailer. EncodeFrameAsGif is a front to
// EncodeIndexedGif, which shares its building steps with EncodeAnimatedGif. Within a picture,
// putImage looks up repeated strings and hands codes to CodeWriter, which packs them into
// sub-blocks. The code width has to change at the same code as in the decoder, so the order of
// writing a code and widening matters.
constexpr int kHashSize = 5003;

// putImage changes width between codes, and each put uses the current value. flush must come last,
// or the bits and bytes still held are lost.
class CodeWriter {
public:
    explicit CodeWriter(QByteArray& out) : mOut(out) {}
    int width = 9;
    void put(int code)
    {
        // Bits go in low end first: 256 at width 9 emits 0x00 and leaves a single 1 bit. Fewer
        // than 8 bits are held between calls, so a 12-bit code fits in the 32.
        mAcc |= uint32_t(code) << mBits;
        mBits += width;
        while (mBits >= 8) {
            mPacket.push_back(char(mAcc & 0xFF));
            mAcc >>= 8;
            mBits -= 8;
            // A sub-block's size is one byte, so a packet has to go out before it passes 255.
            if (mPacket.size() == 254)
                writePacket();
        }
    }
    void flush()
    {
        if (mBits > 0) {
            mPacket.push_back(char(mAcc & 0xFF));
            mAcc = 0;
            mBits = 0;
        }
        // An empty packet would write a size of 0, which is the terminator itself.
        if (!mPacket.isEmpty())
            writePacket();
        mOut.append('\0');
    }

private:
    void writePacket()
    {
        mOut.append(char(mPacket.size()));
        mOut.append(mPacket);
        mPacket.clear();
    }
    QByteArray& mOut;
    QByteArray mPacket;
    uint32_t mAcc = 0;
    int mBits = 0;
};

// Low byte first: 300 becomes 2C 01. Only the low 16 bits are written.
void putWord(QByteArray& out, int32_t v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

// Header, logical screen and the 256-entry global colour table.
void putScreen(QByteArray& out, int32_t Width, int32_t Height, const GifPalette& Palette)
{
    out.append("GIF89a", 6);
    putWord(out, Width);
    putWord(out, Height);
    // The flags announce a global table with size code 7, so exactly 256 entries must follow,
    // however few the palette has.
    out.append(char(0x87));
    out.append('\0');
    out.append('\0');
    const uint32_t count = std::min<uint32_t>(Palette[256], 256);
    for (uint32_t j = 0; j < 256; ++j) {
        const uint32_t c = j < count ? Palette[j] : 0;
        out.append(char((c >> 16) & 0xFF));
        out.append(char((c >> 8) & 0xFF));
        out.append(char(c & 0xFF));
    }
}

// DelayCs is in hundredths of a second, where GifFrame::DelayMs is in milliseconds.
void putControl(QByteArray& out, int32_t Disposal, bool Transparent, int32_t DelayCs,
                uint8_t TransparentIndex)
{
    out.append(char(0x21));
    out.append(char(0xF9));
    out.append(char(0x04));
    out.append(char(((Disposal & 7) << 2) | (Transparent ? 1 : 0)));
    putWord(out, DelayCs);
    out.append(char(TransparentIndex));
    out.append('\0');
}

// One image descriptor over the whole screen and its LZW data.
void putImage(QByteArray& out, const uint8_t* Pixels, int32_t Width, int32_t Height, int64_t Stride)
{
    out.append(char(0x2C));
    putWord(out, 0);
    putWord(out, 0);
    putWord(out, Width);
    putWord(out, Height);
    // No local palette and no interlacing. The minimum code size of 8 that follows fixes clear at
    // 256, end at 257 and the first free code at 258.
    out.append('\0');
    out.append(char(8));

    CodeWriter codes(out);
    const int clearCode = 256, endCode = 257;
    int maxCode = 511;
    int nextFree = 258;
    std::vector<int32_t> keys(kHashSize, -1), table(kHashSize, 0);
    codes.put(clearCode);
    const int64_t total = int64_t(Width) * Height;
    if (total > 0) {
        int prefix = Pixels[0];
        for (int64_t n = 1; n < total; ++n) {
            const int c = Pixels[(n / Width) * Stride + n % Width];
            // Prefix codes stay below 4096, so each pair has its own key: pixel 2 after prefix 5
            // gives 8197.
            const int32_t key = (c << 12) + prefix;
            int i = (c << 4) ^ prefix;
            if (i > kHashSize - 1)
                i = 0;
            if (keys[size_t(i)] == key) {
                prefix = table[size_t(i)];
                continue;
            }
            if (keys[size_t(i)] >= 0) {
                // 5003 is prime, so repeated steps can reach every slot, and at most 3839 strings
                // are stored between clears, so a free one turns up.
                const int step = i == 0 ? 1 : kHashSize - i;
                bool hit = false;
                do {
                    i -= step;
                    if (i < 0)
                        i += kHashSize;
                    if (keys[size_t(i)] == key) {
                        hit = true;
                        break;
                    }
                } while (keys[size_t(i)] > 0);
                if (hit) {
                    prefix = table[size_t(i)];
                    continue;
                }
            }
            // The string with c is new, so its known part goes out and c starts the next one. Here
            // i is the free slot found above.
            codes.put(prefix);
            prefix = c;
            const int code = nextFree;
            table[size_t(i)] = code;
            keys[size_t(i)] = key;
            // Code 512 brings width 10. DecodeLzw runs one entry behind, so its next reaches 512
            // after the same code and it widens there too.
            if (code > maxCode) {
                if (code == 4096) {
                    // Goes out at 12 bits, before the width drops, because the decoder switches
                    // only after reading it.
                    codes.put(clearCode);
                    std::fill(keys.begin(), keys.end(), -1);
                    codes.width = 9;
                    maxCode = 511;
                    nextFree = 258;
                } else {
                    ++codes.width;
                    maxCode = (1 << codes.width) - 1;
                    nextFree = code + 1;
                }
            } else {
                nextFree = code + 1;
            }
        }
        // The last string is still pending when the pixels run out.
        codes.put(prefix);
    }
    codes.put(endCode);
    codes.flush();
}

} // namespace

QByteArray EncodeIndexedGif(const uint8_t* Pixels, int32_t Width, int32_t Height, int64_t Stride,
                            const GifPalette& Palette, bool Transparent, uint8_t TransparentIndex)
{
    QByteArray out;
    out.reserve(int(std::min<int64_t>(int64_t(Width) * Height + 801, 1 << 26)));
    putScreen(out, Width, Height, Palette);
    if (Transparent)
        putControl(out, 0, true, 0, TransparentIndex);
    putImage(out, Pixels, Width, Height, Stride);
    out.append(char(0x3B));
    return out;
}

QByteArray EncodeAnimatedGif(const std::vector<GifAnimationFrame>& Frames, int32_t Width, int32_t Height,
                             const GifPalette& Palette, bool Transparent, uint8_t TransparentIndex,
                             int32_t Loops)
{
    // Negative sizes count as zero area. One frame of the wrong size makes the whole result empty,
    // since putImage reads Width x Height pixels without checking.
    const size_t area = size_t(std::max(Width, 0)) * size_t(std::max(Height, 0));
    for (const GifAnimationFrame& f : Frames)
        if (f.Pixels.size() != area)
            return {};
    QByteArray out;
    putScreen(out, Width, Height, Palette);
    if (Frames.size() > 1) {
        // The 16 bytes are the extension header, the 11-byte name and the start of a 3-byte
        // sub-block, which the loop count completes.
        out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
        putWord(out, Loops);
        out.append('\0');
    }
    for (const GifAnimationFrame& f : Frames) {
        // Written for opaque frames too, as it carries the delay and disposal.
        putControl(out, f.Disposal, Transparent, f.DelayCs, TransparentIndex);
        putImage(out, f.Pixels.data(), Width, Height, Width);
    }
    out.append(char(0x3B));
    return out;
}

QByteArray EncodeFrameAsGif(const GifReader& Gif, int32_t k)
{
    if (!Gif.HasSlot(k))
        return {};
    const GifFrame& f = Gif.Frames[size_t(k) - 1];
    static const uint8_t kNone = 0;
    // Points at the frame's column in the strip, with StripWidth as the stride, so mirrored pixels
    // are saved mirrored. Position, delay and disposal are not carried over. An empty frame gets a
    // valid pointer that is not read.
    const uint8_t* pixels = f.Width > 0 && f.Height > 0 ? Gif.Strip.data() + f.StripX() : &kNone;
    return EncodeIndexedGif(pixels, f.Width, f.Height, Gif.StripWidth, Gif.PaletteOf(f), f.Transparent,
                            f.TransparentIndex);
}

} // namespace brenlow::gif
