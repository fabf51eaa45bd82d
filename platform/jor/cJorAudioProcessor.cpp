// Sample-level processing: gain, mixing, trimming of quiet ends, the loudness
// band filter and level conversions.
#include "platform/jor/cJorAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// Changes interleaved 16-bit blocks, computing in double and going back through saturate, which
// rounds and clips. Only BandFilter carries state from block to block, one pair of values per
// channel, and a new rate or channel count discards it. The trims compare samples with a level on
// the scale PercentToLevel produces.
constexpr double kFullScale = 32767.0;

// Limits come before the cast, as a value outside 16 bits would not survive it: 40000 gives 32767.
int16_t saturate(double v)
{
    if (v >= 32767.0)
        return 32767;
    if (v <= -32768.0)
        return -32768;
    return static_cast<int16_t>(std::lrint(v));
}
} // namespace

void cJorAudioProcessor::setChannels(int16_t channels)
{
    // At least 1, because the filter and the trims take remainders by this count.
    mChannels = channels > 0 ? channels : 1;
    resetFilter();
}

void cJorAudioProcessor::setSampleRate(int32_t rate)
{
    mSampleRate = rate > 0 ? rate : 44100;
    resetFilter();
}

void cJorAudioProcessor::resetFilter()
{
    mFilterState.clear();
    // Edges of 0 never match a valid request, so the next BandFilter starts with fresh state.
    mFilterLow = mFilterHigh = 0;
}

void cJorAudioProcessor::BandFilter(JorSamples& Block, double LowHz, double HighHz)
{
    if (LowHz <= 0 || HighHz <= LowHz || mSampleRate <= 0)
        return;
    // With the same edges the state carries on, so audio cut into blocks filters as one stream.
    // Each block must start on a frame boundary to keep channels and states matched.
    if (mFilterLow != LowHz || mFilterHigh != HighHz || int(mFilterState.size()) != mChannels) {
        mFilterState.assign(size_t(mChannels), Biquad{});
        mFilterLow = LowHz;
        mFilterHigh = HighHz;
    }
    // Band-pass biquad with 0 dB at the centre; bandwidth in octaves between the edges.
    const double f0 = std::sqrt(LowHz * HighHz);
    // Edges of 500 and 2000 Hz give a centre of 1000 Hz and a width of 2 octaves.
    const double bw = std::log2(HighHz / LowHz);
    const double w0 = 2.0 * std::numbers::pi * f0 / mSampleRate;
    // The factor w0 / sin(w0) makes up for the narrowing of the band by the digital transform near
    // half the sample rate.
    const double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2.0 * bw * w0 / std::sin(w0));
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0;
    const double a1 = -2.0 * std::cos(w0) / a0, a2 = (1.0 - alpha) / a0;
    const size_t ch = size_t(mChannels);
    for (size_t i = 0; i < Block.size(); ++i) {
        Biquad& s = mFilterState[i % ch];
        // Transposed direct form II.
        const double x = Block[i];
        const double y = b0 * x + s.z1;
        // This line has no input term because a band-pass has b1 = 0. The state uses y before
        // clipping, so saturation does not feed back.
        s.z1 = -a1 * y + s.z2;
        s.z2 = b2 * x - a2 * y;
        Block[i] = saturate(y);
    }
}

// 0 dB gives 100, -20 dB gives 10 and 20 dB gives 1000.
double cJorAudioProcessor::DecibelsToPercent(float Decibels)
{
    return std::pow(10.0, double(Decibels) / 20.0) * 100.0;
}

void cJorAudioProcessor::PercentToLevel(float Percent, int32_t& Level)
{
    // Clamped to 0 to 100 first; 10 percent gives 3277.
    Level = int32_t(std::lrint(std::clamp(double(Percent), 0.0, 100.0) / 100.0 * kFullScale));
}

void cJorAudioProcessor::TrimLeadingQuiet(JorSamples& Block, int32_t Level, int32_t) const
{
    const size_t ch = size_t(mChannels);
    size_t first = Block.size();
    for (size_t i = 0; i < Block.size(); ++i)
        if (std::abs(int32_t(Block[i])) > Level) {
            // Steps back to the frame's first sample so that channels stay in order: in stereo,
            // index 5 cuts at 4. A block with nothing above Level is emptied.
            first = i - i % ch;
            break;
        }
    Block.erase(Block.begin(), Block.begin() + first);
}

void cJorAudioProcessor::TrimTrailingQuiet(JorSamples& Block, int32_t Level, int32_t) const
{
    const size_t ch = size_t(mChannels);
    size_t end = 0;
    for (size_t i = Block.size(); i-- > 0;)
        if (std::abs(int32_t(Block[i])) > Level) {
            // Keeps the whole last loud frame: in stereo, index 4 gives an end of 6. The minimum
            // covers a block that stops inside a frame.
            end = std::min(Block.size(), i - i % ch + ch);
            break;
        }
    Block.resize(end);
}

void cJorAudioProcessor::ApplyGain(JorSamples& Block, float Percent)
{
    const double g = double(Percent) / 100.0;
    for (int16_t& s : Block)
        s = saturate(s * g);
}

JorSamples cJorAudioProcessor::MixBuffers(const JorSamples& A, float VolumeA, const JorSamples& B,
                                          float VolumeB)
{
    const double ga = double(VolumeA) / 100.0, gb = double(VolumeB) / 100.0;
    // The result has A's length: B's samples beyond it are dropped, and a shorter B counts as
    // silence. Both need the same rate and layout, as samples are paired by index.
    JorSamples out(A.size());
    const size_t overlap = std::min(A.size(), B.size());
    for (size_t i = 0; i < overlap; ++i)
        out[i] = saturate(A[i] * ga + B[i] * gb);
    for (size_t i = overlap; i < A.size(); ++i)
        out[i] = saturate(A[i] * ga);
    return out;
}
