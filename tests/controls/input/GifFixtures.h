// Builds small GIF streams for the reader's tests and the fuzz corpus. The
// image data is coded with literal codes only and a clear code before the
// table would grow: valid LZW that any reader takes, written independently
// of the control's own encoder.
#pragma once

#include <QByteArray>
#include <QRgb>

#include <vector>

namespace giffix {

// Pixels are palette indices. build() does not check their number against width x height: a
// shorter list gives a stream whose data runs out early, while interlacing needs the full count
// because it copies whole rows.
struct Frame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> pixels; // width x height, top row first
    bool gce = true;
    int disposal = 0;
    // In hundredths of a second, as the format stores it: 12 means 120 ms.
    int delayCs = 0;
    bool transparent = false;
    int transparentIndex = 0;
    std::vector<QRgb> localPalette; // 2, 4, ... 256 entries, or none
    bool interlaced = false;
    int minCodeSize = 8;
};

struct Gif {
    int screenWidth = 0, screenHeight = 0;
    std::vector<QRgb> globalPalette; // none for no global table
    int background = 0;
    int loops = -1; // -1: no NETSCAPE2.0 block
    std::vector<Frame> frames;
    QByteArray signature = "GIF89a";
};

// The format stores a table's size as a code meaning 2 << code entries. This finds the smallest
// that fits: 5 colours give code 2 (8 entries), 256 give 7, and two or fewer give 0.
inline int sizeCode(size_t count)
{
    int code = 0;
    while ((size_t(2) << code) < count)
        ++code;
    return code;
}

// Low byte first: 300 is written as 2C 01. Values beyond 16 bits lose their upper part.
inline void word(QByteArray& out, int v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

// Pads with black up to the size announced by sizeCode, since a reader skips exactly that many
// entries. Five colours are written as eight, or 24 bytes.
inline void table(QByteArray& out, const std::vector<QRgb>& pal)
{
    const size_t count = size_t(2) << sizeCode(pal.size());
    for (size_t i = 0; i < count; ++i) {
        const QRgb c = i < pal.size() ? pal[i] : 0;
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
}

// Literal-only LZW in sub-blocks, with the terminator.
inline QByteArray literalLzw(const std::vector<uint8_t>& indices, int minCodeSize)
{
    const int clear = 1 << minCodeSize;
    const int width = minCodeSize + 1;
    // A decoder adds an entry for each literal after the first, starting at clear + 2. With code
    // size 8 that is 258, and 254 literals fill it up to 510. The next would reach 511 and soon
    // need 10-bit codes, so a clear comes first and the width stays 9.
    const int perClear = clear - 2;
    QByteArray bytes;
    uint32_t acc = 0;
    int bits = 0;
    // Codes are packed from the lowest bit up. Fewer than 8 bits are left over after each call, so
    // the 32-bit accumulator has ample room for the next code.
    auto putCode = [&](int code) {
        acc |= uint32_t(code) << bits;
        bits += width;
        while (bits >= 8) {
            bytes.append(char(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    // Starts as if a run were full, so that the first pixel is preceded by a clear code.
    int run = perClear;
    for (uint8_t v : indices) {
        if (run == perClear) {
            putCode(clear);
            run = 0;
        }
        // The mask keeps an index from turning into the clear or end code when the code size is
        // small.
        putCode(v & (clear - 1));
        ++run;
    }
    putCode(clear + 1);
    if (bits > 0)
        bytes.append(char(acc & 0xFF));
    QByteArray out;
    // A sub-block's length is one byte, so 300 bytes become blocks of 255 and 45.
    for (int i = 0; i < bytes.size(); i += 255) {
        const QByteArray part = bytes.mid(i, 255);
        out.append(char(part.size()));
        out.append(part);
    }
    out.append('\0');
    return out;
}

// Reorders rows into the four passes of the format: every 8th from 0, every 8th from 4, every 4th
// from 2, then the odd ones. Five rows are stored as 0, 4, 2, 1, 3.
inline std::vector<uint8_t> interlace(const std::vector<uint8_t>& px, int w, int h)
{
    std::vector<uint8_t> out;
    const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
        for (int y = starts[p]; y < h; y += steps[p])
            out.insert(out.end(), px.begin() + y * w, px.begin() + (y + 1) * w);
    return out;
}

inline QByteArray build(const Gif& g)
{
    QByteArray out = g.signature;
    word(out, g.screenWidth);
    word(out, g.screenHeight);
    // Bit 7 announces the table and the low three bits hold its size code: 16 colours give 0x80 |
    // 0x70 | 3 = 0xF3.
    out.append(char(g.globalPalette.empty() ? 0 : 0x80 | 0x70 | sizeCode(g.globalPalette.size())));
    out.append(char(g.background));
    out.append('\0');
    if (!g.globalPalette.empty())
        table(out, g.globalPalette);
    if (g.loops >= 0) {
        // The length is passed explicitly so that the array is not treated as ending at a zero
        // byte. A loop count of 0 still writes this block; only a negative one leaves it out.
        out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
        word(out, g.loops);
        out.append('\0');
    }
    for (const Frame& f : g.frames) {
        if (f.gce) {
            out.append("\x21\xF9\x04", 3);
            // Disposal sits above the transparency bit: disposal 2 with transparency gives 2 << 2
            // | 1 = 9.
            out.append(char((f.disposal << 2) | (f.transparent ? 1 : 0)));
            word(out, f.delayCs);
            out.append(char(f.transparentIndex));
            out.append('\0');
        }
        out.append(char(0x2C));
        word(out, f.left);
        word(out, f.top);
        word(out, f.width);
        word(out, f.height);
        out.append(char((f.localPalette.empty() ? 0 : 0x80 | sizeCode(f.localPalette.size())) |
                        (f.interlaced ? 0x40 : 0)));
        if (!f.localPalette.empty())
            table(out, f.localPalette);
        out.append(char(f.minCodeSize));
        out.append(
            literalLzw(f.interlaced ? interlace(f.pixels, f.width, f.height) : f.pixels, f.minCodeSize));
    }
    out.append(char(0x3B));
    return out;
}

// A frame whose pixels follow a simple pattern over the colours 0..colours-1.
inline Frame patterned(int left, int top, int w, int h, int colours, int seed)
{
    Frame f;
    f.left = left;
    f.top = top;
    f.width = w;
    f.height = h;
    f.pixels.resize(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            f.pixels[size_t(y * w + x)] = uint8_t((x * 3 + y * 5 + seed) % colours);
    return f;
}

// 37 is odd, so the red values do not repeat within 256 entries and a wrong index shows up as a
// wrong colour. The shift changes red and blue, which tells two palettes apart.
inline std::vector<QRgb> rainbow(int count, int shift = 0)
{
    std::vector<QRgb> pal;
    for (int i = 0; i < count; ++i)
        pal.push_back(qRgb((i * 37 + shift) & 0xFF, (i * 91 + 40) & 0xFF, (i * 53 + 200 + shift) & 0xFF));
    return pal;
}

} // namespace giffix
