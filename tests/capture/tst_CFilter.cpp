// The three filters of received blocks: responses, per-channel history,
// impossible frequencies and overflow scaling.
#include "capture/CAudioRecord2.h"
#include "capture/CFilter.h"

#include "CaptureTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace tarnwick;
using namespace capturetest;

namespace {

constexpr double kPi = 3.141592653589793;

// Writes one channel of an interleaved buffer and leaves the others as they are, so a second call
// given the first result lays another tone beside it. Frame i lands at i * channels + channel:
// frame 3 on the right of a stereo buffer is sample 7. Without a buffer to start from, the other
// channels are zero.
std::vector<int16_t> sine(double frequency, double rate, int frames, double amplitude, int channels = 1,
                          int channel = 0, std::vector<int16_t> into = {})
{
    into.resize(static_cast<size_t>(frames * channels));
    for (int i = 0; i < frames; ++i)
        into[static_cast<size_t>(i * channels + channel)] =
            static_cast<int16_t>(std::lround(amplitude * std::sin(2 * kPi * frequency * i / rate)));
    return into;
}

// RMS of one channel, leaving out the first frames while the filter settles.
double rms(const std::vector<int16_t>& s, int channels, int channel, int skipFrames)
{
    double sum = 0;
    int n = 0;
    // Starts at the channel's first sample after the skipped frames and steps a whole frame at a
    // time. With 4410 frames skipped in stereo, the right channel starts at sample 8821. n counts
    // frames of this channel alone, and stays 0 when nothing is left.
    for (size_t i = static_cast<size_t>(skipFrames * channels + channel); i < s.size(); i += channels, ++n)
        sum += double(s[i]) * s[i];
    return n ? std::sqrt(sum / n) : 0;
}

double gainDb(double out, double in)
{
    // The floor keeps the logarithm finite when a filter leaves pure silence. The input has no
    // such floor, so it must not be silent. Half the amplitude gives about -6.02 dB.
    return 20 * std::log10(std::max(out, 1e-9) / in);
}

CAudioRecord2* impl(const Ref<IAudioRecord2>& o)
{
    // FilterBlock is called on the class itself, so the interface pointer is cast down unchecked.
    // This holds only for objects of that class, and the result is borrowed: the Ref must outlive
    // it.
    return static_cast<CAudioRecord2*>(o.get());
}

} // namespace

TEST(CFilter, NotchCoefficientsAtFiftyHertz)
{
    CFilter f;
    f.Setup(CFilter::Notch, 0, 50.0f, 44100.0f, 100);
    // At 50 Hz w0 is about 0.00712 and alpha about 0.00356, so b0 and b2 come to about 0.99645 and
    // b1 to about -1.99285. The b values and a1 are expected already divided by 1 + alpha, while
    // a0 keeps that divisor itself.
    const double w0 = 2 * kPi * 50 / 44100;
    const double alpha = std::sin(w0) / 2;
    EXPECT_NEAR(f.b0(), 1 / (1 + alpha), 1e-6);
    EXPECT_NEAR(f.b2(), 1 / (1 + alpha), 1e-6);
    EXPECT_NEAR(f.b1(), -2 * std::cos(w0) / (1 + alpha), 1e-6);
    // A notch has the same middle term above and below the fraction line, hence the tighter
    // tolerance.
    EXPECT_NEAR(f.a1(), f.b1(), 1e-7);
    EXPECT_NEAR(f.a0(), 1 + alpha, 1e-6);
}

TEST(CFilter, FrequenciesThatCannotBeRealisedPassTheSignalUnchanged)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 22050 is exactly half the rate, so the limit itself counts as out of range. NaN fails every
    // ordered comparison, so a check that only looked for values too low or too high would let it
    // through.
    for (float f : {0.0f, -50.0f, 22050.0f, 30000.0f, nan}) {
        SCOPED_TRACE(f);
        // Walks the types by number, which relies on the enumerators from LowPass to HighShelf
        // following each other without a gap.
        for (int type = CFilter::LowPass; type <= CFilter::HighShelf; ++type) {
            CFilter filter;
            filter.Setup(type, 0, f, 44100.0f, 100);
            std::vector<float> x = {1000, -2000, 3000, 32767}, scratch(4);
            filter.Process(x.data(), scratch.data(), 4);
            EXPECT_EQ(x, (std::vector<float>{1000, -2000, 3000, 32767}));
        }
    }
}

TEST(CFilter, SingleSampleBlocksCarryTheHistoryOn)
{
    CFilter whole, bySample;
    whole.Setup(CFilter::LowPass, 0, 1000, 44100, 100);
    bySample.Setup(CFilter::LowPass, 0, 1000, 44100, 100);
    std::vector<float> x = {100, 2000, -300, 4000, 50}, scratch(5), one(1);
    // Process works in place, so the copy has to be taken before the whole block is filtered.
    std::vector<float> split = x;
    whole.Process(x.data(), scratch.data(), 5);
    // Each call gets one sample, so everything the filter remembers must survive between calls. If
    // it were cleared at the start of a block, the results would part from the second sample on.
    for (float& v : split)
        bySample.Process(&v, one.data(), 1);
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(split[i], x[i], 1e-3) << i;
}

struct ResponseCase {
    const char* name;
    // The setters share one signature, so a single test body can switch on whichever filter the
    // case names.
    HRESULT (IAudioRecord2::*enable)(VARIANT_BOOL);
    double passHz, stopHz; // a frequency kept and one taken down by at least minDrop dB
    double minDrop;
};

class FilterResponse : public testing::TestWithParam<ResponseCase> {};

// Left carries the frequency the filter keeps, right the one it takes down; a
// chain that ran over the interleaved samples as one signal would get both wrong.
TEST_P(FilterResponse, EachChannelIsFilteredOnItsOwn)
{
    const ResponseCase& c = GetParam();
    Ref<IAudioRecord2> o = create();
    ASSERT_EQ(o->SetFormatArray(FQ_44_KHZ, STEREO), TWK_S_OK);
    (o.get()->*c.enable)(TWK_TRUE);
    // One second of sound. Less the 0.1 s skipped below, 0.9 s remains, which holds whole cycles
    // of every frequency used (45 of the 50 Hz tone), so the RMS is not skewed by a broken cycle.
    const int frames = 44100;
    std::vector<int16_t> in = sine(c.passHz, 44100, frames, 10000, 2, 0);
    in = sine(c.stopHz, 44100, frames, 10000, 2, 1, in);
    std::vector<int16_t> out(in.size(), 0);
    // Two blocks, so the history has to carry over.
    const int32_t half = static_cast<int32_t>(in.size() / 2);
    // The length counts samples, not frames. Half of 88200 is 44100, an even number, so the second
    // block begins on a left sample again.
    impl(o)->FilterBlock(in.data(), out.data(), half);
    impl(o)->FilterBlock(in.data() + half, out.data() + half, half);
    const int skip = 4410;
    EXPECT_NEAR(gainDb(rms(out, 2, 0, skip), rms(in, 2, 0, skip)), 0.0, 0.5) << "kept on the left";
    EXPECT_LT(gainDb(rms(out, 2, 1, skip), rms(in, 2, 1, skip)), -c.minDrop) << "taken down on the right";

    // The same with the channels swapped.
    std::vector<int16_t> swapped(in.size());
    for (size_t i = 0; i < in.size(); i += 2)
        swapped[i] = in[i + 1], swapped[i + 1] = in[i];
    (o.get()->*c.enable)(TWK_TRUE); // clears the history
    impl(o)->FilterBlock(swapped.data(), out.data(), static_cast<int32_t>(swapped.size()));
    EXPECT_LT(gainDb(rms(out, 2, 0, skip), rms(swapped, 2, 0, skip)), -c.minDrop);
    EXPECT_NEAR(gainDb(rms(out, 2, 1, skip), rms(swapped, 2, 1, skip)), 0.0, 0.5);
}

// The last argument turns each case's name into the test's suffix, so names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    CaptureFilters, FilterResponse,
    testing::Values(ResponseCase{"notch", &IAudioRecord2::put_NotchFilterEnabled, 2000, 50, 40},
                    ResponseCase{"highpass", &IAudioRecord2::put_HighPassFilterEnabled, 4000, 100, 20},
                    ResponseCase{"lowpass", &IAudioRecord2::put_LowPassFilterEnabled, 200, 16000, 20}),
    [](const testing::TestParamInfo<ResponseCase>& info) { return std::string(info.param.name); });

TEST(CaptureFilterBlock, WithEveryFilterOffTheBlockIsCopiedBitForBit)
{
    Ref<IAudioRecord2> o = create();
    // Both ends of the range are here because -32768 is one larger in size than 32767: scaling to
    // a peak of 32767 would alter it.
    std::vector<int16_t> in = {0, 1, -1, 32767, -32768, 12345, -54, 7};
    std::vector<int16_t> out(in.size() + 2, 0x5A5A); // guards after the block
    impl(o)->FilterBlock(in.data(), out.data(), static_cast<int32_t>(in.size()));
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 8), in);
    EXPECT_EQ(out[8], 0x5A5A);
    EXPECT_EQ(out[9], 0x5A5A);
}

TEST(CaptureFilterBlock, AnOvershootingBlockIsScaledToFullScale)
{
    Ref<IAudioRecord2> o = create();
    o->SetFormatArray(FQ_44_KHZ, MONO);
    o->put_HighPassFilterEnabled(TWK_TRUE);
    std::vector<int16_t> in(4410);
    // The sign flips every 200 samples, about 110 Hz. A high-pass lets the flat stretches sink
    // towards zero but passes the jump of 65534 between them, which carries the output beyond 16
    // bits.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (i / 200) % 2 ? -32767 : 32767; // a full-scale square wave
    std::vector<int16_t> out(in.size() + 1, 0x5A5A);
    impl(o)->FilterBlock(in.data(), out.data(), static_cast<int32_t>(in.size()));
    int peak = 0;
    for (size_t i = 0; i < in.size(); ++i)
        peak = std::max(peak, std::abs(int(out[i])));
    // The peak must land exactly on full scale. Samples are widened to int before abs, so -32768
    // would count as 32768 and fail.
    EXPECT_EQ(peak, 32767);
    EXPECT_EQ(out.back(), 0x5A5A);
}

TEST(CaptureFilterBlock, ACornerAboveHalfTheRateLeavesSamplesUntouched)
{
    Ref<IAudioRecord2> o = create();
    o->SetFormatArray(FQ_8_KHZ, STEREO);
    o->put_LowPassFilterEnabled(TWK_TRUE); // 4000 Hz is half of 8000: not realisable
    o->put_HighPassFilterFrequency(-1);
    o->put_HighPassFilterEnabled(TWK_TRUE);
    std::vector<int16_t> in = sine(1000, 8000, 800, 20000, 2, 0);
    std::vector<int16_t> out(in.size());
    impl(o)->FilterBlock(in.data(), out.data(), static_cast<int32_t>(in.size()));
    // Equality covers the silent right channel as well as the tone. The tone's peak of 20000 stays
    // below full scale, so overflow scaling has no reason to act.
    EXPECT_EQ(out, in);
}
