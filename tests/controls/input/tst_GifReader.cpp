// The GIF reader, compositing and still-frame writer: composed frames match
// Qt's own GIF reader on fixtures of every feature and on every truncation
// of an 8-frame file; damaged streams end cleanly; the writer's output reads
// back equal to the frame.
#include "GifFixtures.h"

#include "controls/input/GifCompositor.h"
#include "controls/input/GifReader.h"
#include "controls/input/GifWriter.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <random>

using namespace brenlow::gif;
using giffix::Frame;
using giffix::Gif;

namespace {

// The common form for both readers, so results can be compared directly. Frames are whole composed
// canvases, not the smaller areas stored in the file.
struct Decoded {
    int count = 0;
    int loops = 0;
    std::vector<QImage> frames;
    std::vector<int> delays;
};

// Runs the full sequence: parse, prepare the canvas if there are several frames, allocate the
// strip, decode into it, then draw. An early return keeps the parsed count and loops but has no
// frames, so callers check the count before indexing.
Decoded ours(const QByteArray& data)
{
    Decoded d;
    GifReader gif;
    GifCompositor comp(gif);
    d.count = gif.Parse(data);
    d.loops = gif.Loops;
    if (d.count == 0 || gif.CanvasWidth < 1 || gif.CanvasHeight < 1)
        return d;
    const bool single = d.count == 1;
    if (!single && !comp.PrepareCanvas())
        return d;
    if (!gif.AllocateStrip(single))
        return d;
    for (int k = 1; k <= d.count; ++k)
        gif.DecodeFrame(k);
    comp.ScaleX = comp.ScaleY = 1.0;
    const QSize canvas(gif.CanvasWidth, gif.CanvasHeight);
    // Drawn in file order, because a frame that keeps or restores what lies beneath it depends on
    // the frames before it. Frame numbers start at 1 while the Frames vector starts at 0.
    for (int k = 1; k <= d.count; ++k) {
        QImage target(canvas, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents. Clearing it means that pixels the compositor leaves
        // alone read as transparent.
        target.fill(0);
        QPainter p(&target);
        comp.DrawFrame(k, p, canvas);
        p.end();
        d.frames.push_back(target);
        d.delays.push_back(gif.Frames[size_t(k) - 1].DelayMs);
    }
    return d;
}

// Reads until the first null image, so with a damaged file the count is the number of frames Qt
// managed to deliver. The delay is asked for right after each read, while it still belongs to that
// frame.
Decoded qts(const QByteArray& data)
{
    Decoded d;
    QBuffer buf;
    buf.setData(data);
    buf.open(QIODevice::ReadOnly);
    QImageReader r(&buf, "gif");
    d.loops = r.loopCount();
    for (;;) {
        QImage img = r.read();
        if (img.isNull())
            break;
        const int delay = r.nextImageDelay();
        d.frames.push_back(img.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        d.delays.push_back(delay);
    }
    d.count = int(d.frames.size());
    return d;
}

// First pixel that differs, as text; empty when equal.
std::string firstDifference(const QImage& a, const QImage& b)
{
    // Sizes are compared first, since the loops use a's dimensions for both images and would read
    // outside a smaller b.
    if (a.size() != b.size())
        return "size " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " vs " +
               std::to_string(b.width()) + "x" + std::to_string(b.height());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                char text[96];
                std::snprintf(text, sizeof text, "at %d,%d: %08x vs %08x", x, y, a.pixel(x, y),
                              b.pixel(x, y));
                return text;
            }
    return {};
}

std::vector<QRgb> pal(int n, int shift = 0)
{
    return giffix::rainbow(n, shift);
}

// Works on a copy and overwrites the frame's delay with 7, that is 70 ms. The value is not zero,
// so a reader that ignored the delay would fail the comparison.
Frame with(Frame f, int disposal, bool transparent = false, int ti = 0)
{
    f.disposal = disposal;
    f.transparent = transparent;
    f.transparentIndex = ti;
    f.delayCs = 7;
    return f;
}

// With ownRulesFrom 0 all frames are compared with Qt; with 3, frames 1 and 2 are, and the third
// is checked by hand.
struct Fixture {
    const char* name;
    Gif gif;
    // Frames from this one on are checked by hand: Qt paints a restored
    // background opaque where the area is to become clear.
    int ownRulesFrom = 0;
};

std::vector<Fixture> fixtures()
{
    using giffix::patterned;
    std::vector<Fixture> all;
    {
        // The values in braces are width, height, global palette, background index, loop count and
        // frames. The later frames cover only part of the canvas, so the earlier ones must survive
        // around them.
        Gif g{24, 16, pal(16), 0, 3, {}};
        g.frames = {with(patterned(0, 0, 24, 16, 16, 0), 1), with(patterned(4, 2, 10, 8, 16, 5), 1),
                    with(patterned(12, 6, 12, 10, 16, 9), 0)};
        all.push_back({"opaque frames, disposal none and keep, loops 3", g});
    }
    {
        // Clear pixels of the transparent frames let the first frame show.
        Gif g{20, 20, pal(8), 0, 0, {}};
        g.frames = {with(patterned(0, 0, 20, 20, 8, 0), 1), with(patterned(3, 3, 12, 12, 8, 1), 1, true, 2),
                    with(patterned(6, 0, 10, 20, 8, 4), 1, true, 5)};
        all.push_back({"transparent frames over an opaque first", g});
    }
    {
        Gif g{20, 12, pal(4), 3, 5, {}};
        g.frames = {with(patterned(0, 0, 20, 12, 4, 0), 1, true, 3),
                    with(patterned(5, 2, 8, 8, 4, 1), 1, true, 3)};
        all.push_back({"transparent first frame", g});
    }
    {
        Gif g{16, 16, pal(4), 0, -1, {}};
        // Frame 2 is shown over frame 1 and then undone, so frame 3 has to appear on frame 1
        // alone, with no trace of the 6 x 6 area.
        g.frames = {with(patterned(0, 0, 16, 16, 4, 0), 1), with(patterned(2, 2, 6, 6, 4, 1), 3),
                    with(patterned(8, 8, 8, 8, 4, 2), 1)};
        all.push_back({"restore to previous on frame 2 of 3", g});
    }
    {
        Gif g{18, 14, pal(8), 0, -1, {}};
        g.frames = {with(patterned(0, 0, 18, 14, 8, 0), 1), with(patterned(2, 2, 9, 6, 8, 1), 2, true, 0),
                    with(patterned(6, 5, 10, 8, 8, 2), 1, true, 0)};
        all.push_back({"restore to background then a transparent frame", g, 3});
    }
    {
        Gif g{16, 16, pal(8), 7, -1, {}};
        // The background index is also the transparent one. Each frame must start on a clear
        // canvas, so frame 2 shows nothing of frame 1 around its 8 x 8 area.
        g.frames = {with(patterned(0, 0, 16, 16, 8, 0), 2, true, 7),
                    with(patterned(4, 4, 8, 8, 8, 3), 2, true, 7)};
        all.push_back({"every frame restores to background", g});
    }
    {
        // 13 rows give all four passes more than one row, while with 5 rows the first three passes
        // have just one each.
        Gif g{12, 13, pal(16), 0, -1, {}};
        Frame a = patterned(0, 0, 12, 13, 16, 0);
        a.interlaced = true;
        Frame b = patterned(2, 1, 7, 5, 16, 3);
        b.interlaced = true;
        g.frames = {with(a, 1), with(b, 1)};
        all.push_back({"interlaced frames, 13 and 5 rows", g});
    }
    {
        // With no global table each frame has to bring its own. The shifts 11 and 77 make the
        // palettes differ, so using the first one for both frames would be noticed.
        Gif g{14, 10, {}, 0, 1, {}};
        Frame a = patterned(0, 0, 14, 10, 4, 0);
        a.localPalette = pal(4, 11);
        Frame b = patterned(3, 2, 8, 6, 32, 1);
        b.localPalette = pal(32, 77);
        g.frames = {with(a, 1), with(b, 1)};
        all.push_back({"local palettes only", g});
    }
    {
        Gif g{10, 10, pal(256), 0, -1, {}};
        Frame a = patterned(0, 0, 10, 10, 256, 0);
        Frame b = patterned(0, 0, 10, 10, 2, 1);
        b.localPalette = pal(2, 140);
        // Two colours need one bit, but 2 is the smallest code size GIF allows.
        b.minCodeSize = 2;
        g.frames = {with(a, 1), with(b, 1)};
        all.push_back({"global and local palettes, small code size", g});
    }
    {
        Gif g{9, 7, pal(4), 0, -1, {}};
        g.frames = {with(patterned(0, 0, 9, 7, 4, 2), 0)};
        // Drops the extension that would carry the delay, so the test does not compare delays
        // here. As the only single-frame fixture it also takes the path in ours() that skips the
        // canvas.
        g.frames[0].gce = false;
        all.push_back({"one frame without a control extension", g});
    }
    return all;
}

// Each frame's offset is taken off its size, so all of them end at 14 and 10 and the canvas stays
// 14 x 10 however many frames survive. Each has a control extension, which the truncation test
// uses to find them.
Gif eightFrames()
{
    Gif g{14, 10, pal(16), 0, 2, {}};
    for (int i = 0; i < 8; ++i) {
        Frame f = giffix::patterned(i % 3, i % 2, 14 - i % 3, 10 - i % 2, 16, i);
        g.frames.push_back(with(f, 1));
    }
    return g;
}

} // namespace

TEST(GifReader, ComposedFramesMatchQtsReader)
{
    for (const Fixture& fx : fixtures()) {
        SCOPED_TRACE(fx.name);
        const QByteArray data = giffix::build(fx.gif);
        const Decoded mine = ours(data), oracle = qts(data);
        // Fatal checks, because the loop below indexes the frames of both results by this count.
        ASSERT_EQ(mine.count, int(fx.gif.frames.size()));
        ASSERT_EQ(mine.count, oracle.count);
        for (int k = 0; k < mine.count; ++k) {
            SCOPED_TRACE("frame " + std::to_string(k + 1));
            if (fx.ownRulesFrom == 0 || k + 1 < fx.ownRulesFrom)
                EXPECT_EQ(firstDifference(mine.frames[size_t(k)], oracle.frames[size_t(k)]), "");
            // Without a control extension the file states no delay, so there is no value the two
            // readers have to agree on.
            if (fx.gif.frames[size_t(k)].gce)
                EXPECT_EQ(mine.delays[size_t(k)], oracle.delays[size_t(k)]);
        }
        if (fx.ownRulesFrom == 3) {
            // Frame 2's area (2,2 9x6) is clear where frame 3 does not cover it.
            const QImage& third = mine.frames[2];
            // (2,2) lies only in frame 2's area. (10,7) is covered by frame 3 too, but its index
            // there is (4*3 + 2*5 + 2) % 8 = 0, the transparent one. (0,0) lies outside both areas
            // and still shows frame 1.
            EXPECT_EQ(qAlpha(third.pixel(2, 2)), 0);
            EXPECT_EQ(qAlpha(third.pixel(10, 7)), 0);
            EXPECT_EQ(third.pixel(0, 0), oracle.frames[2].pixel(0, 0));
        }
        // A file without a loop block reports 0.
        EXPECT_EQ(mine.loops, fx.gif.loops < 0 ? 0 : fx.gif.loops);
    }
}

TEST(GifReader, EveryTruncationKeepsTheCompleteFramesAndEndsCleanly)
{
    const QByteArray whole = giffix::build(eightFrames());
    ASSERT_EQ(ours(whole).count, 8);
    ASSERT_EQ(qts(whole).frames.size(), 8u);
    GifReader full;
    ASSERT_EQ(full.Parse(whole), 8);
    ASSERT_TRUE(full.AllocateStrip(false));
    for (int k = 1; k <= 8; ++k)
        full.DecodeFrame(k);
    // Copies one frame's indices out of the strip row by row. Strips that hold different numbers
    // of frames need not have the same row width, so comparing the raw buffers would not work.
    auto slot = [](const GifReader& r, int k) {
        const GifFrame& f = r.Frames[size_t(k) - 1];
        std::vector<uint8_t> px;
        for (int y = 0; y < f.Height; ++y)
            px.insert(px.end(), r.StripRow(y) + f.StripX(), r.StripRow(y) + f.StripX() + f.Width);
        return px;
    };
    // Where each frame's descriptor starts.
    std::vector<int> descriptorAt;
    // The control extension is 8 bytes long and the descriptor follows it. The count is checked
    // next, so a chance match inside the pixel data would fail the test and not shift the
    // expectations.
    for (int i = whole.indexOf("\x21\xF9\x04"); i >= 0; i = whole.indexOf("\x21\xF9\x04", i + 1))
        descriptorAt.push_back(i + 8);
    ASSERT_EQ(descriptorAt.size(), 8u);
    for (int cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        GifReader r;
        const int count = r.Parse(whole.left(cut));
        // A frame counts once its descriptor and code size byte are there.
        int expected = 0;
        // 10 bytes of descriptor and the code size byte: 11 in all. The pixel data may be missing
        // entirely and the frame still counts.
        for (int at : descriptorAt)
            if (cut >= at + 11)
                ++expected;
        if (cut < 13 + 48 + 1)
            expected = 0;
        ASSERT_EQ(count, expected);
        if (count == 0)
            continue;
        ASSERT_TRUE(r.AllocateStrip(false));
        // The last frame may have lost its data. It is decoded to see that this ends normally, but
        // it is left out of the comparison below.
        for (int k = 1; k <= count; ++k)
            r.DecodeFrame(k);
        // Frames before the cut one are whole and equal to the full decode.
        for (int k = 1; k < count; ++k)
            ASSERT_EQ(slot(r, k), slot(full, k)) << "frame " << k;
    }
}

TEST(GifReader, SignatureIsCheckedWithoutRegardToCase)
{
    // A frame count of 0 means the stream was refused. The letters may be in either case, but the
    // version has to be 87a or 89a.
    const struct {
        const char* signature;
        int frames;
    } cases[] = {{"GIF89a", 1}, {"gif87a", 1}, {"GiF89A", 1}, {"GIF88a", 0}, {"PNG89a", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signature);
        Gif g{4, 4, pal(2), 0, -1, {giffix::patterned(0, 0, 4, 4, 2, 0)}};
        g.signature = c.signature;
        GifReader r;
        EXPECT_EQ(r.Parse(giffix::build(g)), c.frames);
    }
}

TEST(GifReader, StreamRulesAndDamagedStreams)
{
    using giffix::patterned;
    // The second frame reaches 10 + 40 = 50 by 10 + 30 = 40. That is the canvas expected below,
    // although the screen size given is 100 x 100.
    auto two = [](Gif g) {
        g.frames = {patterned(0, 0, 4, 4, 2, 0), patterned(10, 10, 40, 30, 2, 1)};
        return g;
    };
    Gif noGlobal{4, 4, {}, 0, -1, {}};
    noGlobal.frames = {patterned(0, 0, 4, 4, 2, 0), patterned(0, 0, 4, 4, 2, 1)};
    // Only the first frame gets a palette, so the second has no colours at all and the whole
    // stream is refused. The copy made next differs just in giving the second frame one too.
    noGlobal.frames[0].localPalette = pal(2);
    Gif oneLocal = noGlobal;
    oneLocal.frames[1].localPalette = pal(2);

    const QByteArray plain = giffix::build(two(Gif{100, 100, pal(2), 0, -1, {}}));
    QByteArray strayByte = plain;
    strayByte.insert(strayByte.size() - 1 - 0, 'x'); // before the trailer
    // Replaces the trailer with an extension that stops after its flags byte, so the reader meets
    // the end of the data inside a block.
    QByteArray gceAtEnd = plain.left(plain.size() - 1) + QByteArray("\x21\xF9\x04\x01", 4);
    QByteArray badCodeSize = giffix::build(Gif{4, 4, pal(2), 0, -1, {patterned(0, 0, 4, 4, 2, 0)}});
    // The search starts behind the 13 bytes of header and screen. None of the palette's six bytes
    // is 0x2C, so the first match is the descriptor, and the code size byte lies 10 further on.
    // LZW codes in GIF end at 12 bits, and a code size of 12 would begin at 13.
    badCodeSize[int(badCodeSize.indexOf('\x2C', 13)) + 10] = char(12);
    // Two colours take 6 bytes of table, of which only 3 are left.
    QByteArray tinyGlobal = plain.left(13 + 3);

    const struct {
        const char* name;
        QByteArray data;
        int frames;
        int canvasW, canvasH;
    } cases[] = {
        {"canvas is the frames' extent, not the logical screen", plain, 2, 50, 40},
        {"a stray byte ends the stream after the frames read", strayByte, 2, 50, 40},
        {"a control extension at the very end", gceAtEnd, 2, 50, 40},
        {"no global table, a frame without a local one: refused", giffix::build(noGlobal), 0, 0, 0},
        {"no global table, every frame with a local one", giffix::build(oneLocal), 2, 4, 4},
        {"a truncated global table is refused", tinyGlobal, 0, 0, 0},
        {"empty data", QByteArray(), 0, 0, 0},
        {"a code size of 12 decodes nothing but keeps the frame", badCodeSize, 1, 4, 4},
    };
    // A refused stream must also leave the canvas size at 0. For accepted ones each frame is
    // decoded as well, to see that damaged data ends normally.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GifReader r;
        ASSERT_EQ(r.Parse(c.data), c.frames);
        EXPECT_EQ(r.CanvasWidth, c.canvasW);
        EXPECT_EQ(r.CanvasHeight, c.canvasH);
        if (c.frames > 0) {
            ASSERT_TRUE(r.AllocateStrip(false));
            for (int k = 1; k <= c.frames; ++k)
                r.DecodeFrame(k);
        }
    }
}

TEST(GifReader, ControlExtensionDetails)
{
    Gif g{8, 8, pal(4), 0, 5, {}};
    Frame a = giffix::patterned(0, 0, 8, 8, 4, 0);
    a.disposal = 3; // restore-to-previous on frame 1 acts as none
    a.delayCs = 0;
    Frame b = giffix::patterned(0, 0, 8, 8, 4, 1);
    b.disposal = 2;
    b.delayCs = 12;
    b.transparent = true;
    // The palette has 4 colours. The index is expected back unchanged and not clamped; no pixel of
    // the frame uses it.
    b.transparentIndex = 200; // past the palette
    g.frames = {a, b};
    QByteArray data = giffix::build(g);
    // A second control extension before frame 2: only the later one applies.
    const int second = int(data.lastIndexOf("\x21\xF9\x04", -1));
    // The inserted block has disposal 2, a delay of 0x63 = 99 and transparent index 0. If it won,
    // frame 2 would report 990 ms and index 0, where 120 ms and 200 are expected.
    data.insert(second, QByteArray("\x21\xF9\x04\x09\x63\x00\x00\x00", 8));
    GifReader r;
    ASSERT_EQ(r.Parse(data), 2);
    EXPECT_EQ(r.Loops, 5);
    EXPECT_EQ(r.Frames[0].Disposal, 0);
    EXPECT_EQ(r.Frames[0].DelayMs, 0);
    EXPECT_EQ(r.Frames[1].Disposal, 2);
    EXPECT_EQ(r.Frames[1].DelayMs, 120);
    EXPECT_EQ(r.Frames[1].TransparentIndex, 200);
}

TEST(GifReader, CapsRefuseOversizedStreams)
{
    Gif g{0, 0, pal(2), 0, -1, {}};
    Frame huge;
    huge.width = 5000;
    huge.height = 5000;
    huge.pixels.assign(1, 0); // data far short of the frame: an underrun
    g.frames = {giffix::patterned(0, 0, 4, 4, 2, 0), huge};
    GifReader r;
    // The canvas of the second frame passes the cap: only the first stays.
    EXPECT_EQ(r.Parse(giffix::build(g)), 1);
    GifLimits few;
    // A frame limit shortens the animation; it does not refuse the file. The first three of eight
    // remain.
    few.maxFrames = 3;
    Gif many = eightFrames();
    EXPECT_EQ(r.Parse(giffix::build(many), few), 3);
    GifLimits smallStrip;
    // The first frame alone has 14 * 10 = 140 pixels, so the strip cannot fit in 100. Parsing is
    // not affected by this limit: it is passed to AllocateStrip, which reports the refusal by
    // returning false.
    smallStrip.maxStripPixels = 100;
    ASSERT_EQ(r.Parse(giffix::build(many)), 8);
    EXPECT_FALSE(r.AllocateStrip(false, smallStrip));
}

TEST(GifReader, OwnEncoderRoundTripsThroughOurDecoderAndQts)
{
    // Large enough for code growth to 12 bits and the clear at 4096 codes;
    // one noisy and one repetitive image, and a 1 x 1 frame.
    std::mt19937 rng(7);
    const struct {
        int w, h;
        int colours;
        bool noisy;
        bool transparent;
    } cases[] = {{1, 1, 2, false, false},
                 {200, 150, 256, true, false},
                 {300, 200, 3, false, true},
                 {257, 3, 16, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::vector<uint8_t> px(size_t(c.w * c.h));
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = uint8_t(c.noisy ? rng() % unsigned(c.colours) : (i / 7 + i / 311) % unsigned(c.colours));
        GifPalette palette{};
        const auto colours = pal(c.colours);
        // Entries are 0xRRGGBB with the alpha bits removed, and the extra entry 256 holds the
        // number of colours in use. The encoder needs both.
        for (int i = 0; i < c.colours; ++i)
            palette[size_t(i)] = colours[size_t(i)] & 0xFFFFFF;
        palette[256] = uint32_t(c.colours);
        const QByteArray gif = EncodeIndexedGif(px.data(), c.w, c.h, c.w, palette, c.transparent, 1);

        GifReader r;
        ASSERT_EQ(r.Parse(gif), 1);
        // A single-frame strip. It is compared with px as a whole, so this also expects its rows
        // to be exactly as wide as the image, without padding.
        ASSERT_TRUE(r.AllocateStrip(true));
        r.DecodeFrame(1);
        EXPECT_EQ(r.Strip, px);
        EXPECT_EQ(r.Frames[0].Transparent, c.transparent ? 1 : 0);

        QImage back = QImage::fromData(gif, "GIF");
        ASSERT_FALSE(back.isNull());
        back = back.convertToFormat(QImage::Format_ARGB32);
        // Wrong pixels are counted and checked once, which keeps a broken encoder from producing a
        // failure message for each of up to 60000 pixels.
        int wrong = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const uint8_t i = px[size_t(y * c.w + x)];
                // For the transparent index only the alpha is checked, since the colour of a clear
                // pixel carries no meaning.
                if (c.transparent && i == 1)
                    wrong += qAlpha(back.pixel(x, y)) != 0;
                else
                    wrong += back.pixel(x, y) != (0xFF000000u | palette[i]);
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(GifReader, OneByOneFrameIsOneSubBlockOfFourBytes)
{
    GifPalette palette{};
    palette[256] = 16;
    const uint8_t px = 5;
    // Code size 8 starts with 9-bit codes. The clear code, the pixel and the end code take 27
    // bits, which round up to 4 bytes.
    const QByteArray gif = EncodeIndexedGif(&px, 1, 1, 1, palette, false, 0);
    // Header, screen, 768-byte table, descriptor, code size 8, then the data.
    ASSERT_EQ(gif.size(), 13 + 768 + 10 + 1 + 1 + 4 + 1 + 1);
    // Behind the table come 10 bytes of descriptor and the code size, so offset 11 is the length
    // of the first sub-block. Byte 10 is the screen's flags: 0x80 for a table and 7 for 256
    // entries, although only 16 colours are in use.
    EXPECT_EQ(uchar(gif[13 + 768 + 11]), 4);
    EXPECT_EQ(uchar(gif[10]), 0x87);
}

TEST(GifWriter, AnAnimationShowsEachFrameInTurn)
{
    constexpr int w = 37, h = 11, colours = 5;
    GifPalette palette{};
    const auto rgb = pal(colours);
    for (int i = 0; i < colours; ++i)
        palette[size_t(i)] = rgb[size_t(i)] & 0xFFFFFF;
    palette[256] = colours;
    // Frame k: stripes moved k pixels on, index 0 (transparent) among them.
    std::vector<GifAnimationFrame> frames(3);
    for (size_t k = 0; k < frames.size(); ++k) {
        frames[k].Pixels.resize(size_t(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                frames[k].Pixels[size_t(y * w + x)] = uint8_t((x + y / 3 + int(k)) % colours);
        // Delays of 4, 7 and 10 hundredths differ from each other, so a mix-up between frames
        // would show. Disposal 2 clears each frame before the next; otherwise the old stripes
        // would show through the transparent pixels.
        frames[k].DelayCs = 4 + 3 * int(k);
        frames[k].Disposal = 2;
    }
    const QByteArray gif = EncodeAnimatedGif(frames, w, h, palette, true, 0, 3);
    const Decoded mine = ours(gif), oracle = qts(gif);
    ASSERT_EQ(mine.count, 3);
    ASSERT_EQ(oracle.count, 3);
    EXPECT_EQ(mine.loops, 3);
    EXPECT_EQ(oracle.loops, 3);
    for (size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k + 1));
        EXPECT_EQ(mine.delays[k], 10 * frames[k].DelayCs);
        EXPECT_EQ(oracle.delays[k], 10 * frames[k].DelayCs);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t i = frames[k].Pixels[size_t(y * w + x)];
                const QRgb seen = mine.frames[k].pixel(x, y);
                // Both sides of the choice are comparisons that add 1 when the pixel is wrong:
                // index 0 must be clear, any other index opaque in its palette colour.
                wrong += i == 0 ? qAlpha(seen) != 0 : seen != (0xFF000000u | palette[i]);
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(firstDifference(mine.frames[k], oracle.frames[k]), "");
    }
    // A frame of another size is refused.
    frames[1].Pixels.pop_back();
    EXPECT_TRUE(EncodeAnimatedGif(frames, w, h, palette, true, 0).isEmpty());
}

TEST(GifCompositor, ScaleByStretchMode)
{
    Gif g{100, 50, pal(2), 0, -1, {giffix::patterned(0, 0, 100, 50, 2, 0)}};
    GifReader r;
    ASSERT_EQ(r.Parse(giffix::build(g)), 1);
    GifCompositor c(r);
    // w0 and h0 are the space offered, w and h the size expected back. For a 100 x 50 picture in
    // 300 x 300 the factors are 3 and 6; the smaller one keeps the proportions, giving 300 x 150,
    // while the shrinking mode stops at 1.
    const struct {
        ScaleGIFConstants mode;
        int w0, h0;
        int w, h;
        double sx, sy;
    } cases[] = {
        {gfsShrinkScaleToFit, 300, 300, 100, 50, 1, 1},
        {gfsShrinkScaleToFit, 50, 300, 50, 25, 0.5, 0.5},
        {gfsScaleAlways, 300, 300, 300, 150, 3, 3},
        {gfsStretch, 200, 200, 200, 200, 2, 4},
        {gfsClip, 60, 80, 60, 50, 1, 1},
        {gfsActualSize, 7, 7, 100, 50, 1, 1},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(int(t.mode));
        int w = t.w0, h = t.h0;
        // ComputeScale overwrites w and h with the resulting size, so they are set afresh from the
        // table for each case.
        ASSERT_TRUE(c.ComputeScale(w, h, t.mode));
        EXPECT_EQ(w, t.w);
        EXPECT_EQ(h, t.h);
        EXPECT_DOUBLE_EQ(c.ScaleX, t.sx);
        EXPECT_DOUBLE_EQ(c.ScaleY, t.sy);
    }
}

TEST(GifCompositor, CanvasRule)
{
    using giffix::patterned;
    // A canvas is needed once a frame builds on an earlier one. A mask is expected where that
    // canvas can have clear pixels that matter later, or where an earlier state has to be brought
    // back. An opaque first frame that fills the canvas removes the first reason.
    const struct {
        const char* name;
        std::vector<Frame> frames;
        bool canvas, mask;
    } cases[] = {
        {"all restore to background: drawn directly",
         {with(patterned(0, 0, 8, 8, 2, 0), 2), with(patterned(0, 0, 8, 8, 2, 1), 2)},
         false,
         false},
        {"opaque full first frame, transparent later ones: no mask",
         {with(patterned(0, 0, 8, 8, 2, 0), 1), with(patterned(2, 2, 4, 4, 2, 1), 1, true, 0)},
         true,
         false},
        {"transparent first frame: a mask",
         {with(patterned(0, 0, 8, 8, 2, 0), 1, true, 1), with(patterned(0, 0, 8, 8, 2, 1), 1)},
         true,
         true},
        {"a partial first frame and a transparent one: a mask",
         {with(patterned(0, 0, 4, 4, 2, 0), 1), with(patterned(0, 0, 8, 8, 2, 1), 1, true, 0)},
         true,
         true},
        {"restore to previous: a mask",
         {with(patterned(0, 0, 8, 8, 2, 0), 1), with(patterned(0, 0, 8, 8, 2, 1), 3)},
         true,
         true},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        Gif g{8, 8, pal(2), 0, -1, t.frames};
        GifReader r;
        ASSERT_EQ(r.Parse(giffix::build(g)), 2);
        GifCompositor c(r);
        // Succeeds in the first case too, where no canvas is made: true means nothing failed, and
        // HasCanvas tells whether there is one. No frame is decoded, so the decision rests on what
        // Parse collected.
        ASSERT_TRUE(c.PrepareCanvas());
        EXPECT_EQ(c.HasCanvas(), t.canvas);
        EXPECT_EQ(c.HasMask(), t.mask);
    }
}

TEST(GifCompositor, MirroringThereAndBackRestoresTheFrames)
{
    const Gif g = eightFrames();
    GifReader r;
    ASSERT_EQ(r.Parse(giffix::build(g)), 8);
    ASSERT_TRUE(r.AllocateStrip(false));
    for (int k = 1; k <= 8; ++k)
        r.DecodeFrame(k);
    GifCompositor c(r);
    // Copies, because ApplyMirror changes the reader's strip and frame positions in place.
    const auto strip = r.Strip;
    const auto frames = r.Frames;
    c.ApplyMirror(gfmHorAndVer, gfmNone, false, false);
    EXPECT_NE(r.Strip, strip);
    // Frame 2 starts at 1 and is 13 wide on a canvas of 14, so mirroring moves it to 14 - 13 - 1 =
    // 0.
    EXPECT_EQ(r.Frames[1].Left, 14 - frames[1].Width - frames[1].Left);
    // Frame 2 flipped both ways: its top-left index is the original bottom-right.
    const GifFrame& f = frames[1];
    // The pixels are flipped within the frame's own slot, so StripX from the saved copy still
    // finds it. The slot is 13 x 9, and its first pixel must now be the old one from row 8, column
    // 12.
    EXPECT_EQ(r.StripRow(0)[f.StripX()],
              strip[size_t((f.Height - 1) * r.StripWidth + f.StripX() + f.Width - 1)]);
    // The new mode comes first and the one in force second. Swapping the two arguments undoes the
    // flip, and pixels and positions must return exactly.
    c.ApplyMirror(gfmNone, gfmHorAndVer, false, false);
    EXPECT_EQ(r.Strip, strip);
    EXPECT_EQ(r.Frames[1].Left, frames[1].Left);
    EXPECT_EQ(r.Frames[1].Top, frames[1].Top);
}
