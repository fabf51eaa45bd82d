// Audio fixtures for the audio tests: tones and clicks written as 16-bit PCM WAV
// by a writer independent of the kit, and measurements of what the kit reads.
#pragma once

#include "platform/jor/cJorAudioFile.h"

#include <QFile>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

namespace kzaudiotest {

// Gives interleaved samples with the same value in each channel, starting at phase 0. percent is
// the peak relative to full scale, so 50 gives an amplitude of 16383.5; it must stay within 0 to
// 100, as larger peaks do not fit int16_t.
inline JorSamples tone(int rate, int channels, double seconds, double hz, double percent)
{
    // Rounded, because a product such as 0.29 * 100 comes out just under 29 and would lose a frame
    // if truncated.
    const int64_t frames = int64_t(std::llround(seconds * rate));
    JorSamples s(size_t(frames) * channels);
    const double a = percent / 100.0 * 32767.0;
    for (int64_t i = 0; i < frames; ++i) {
        const auto v = int16_t(std::lrint(a * std::sin(2.0 * std::numbers::pi * hz * double(i) / rate)));
        for (int c = 0; c < channels; ++c)
            s[size_t(i) * channels + c] = v;
    }
    return s;
}

inline JorSamples silence(int rate, int channels, double seconds)
{
    return JorSamples(size_t(std::llround(seconds * rate)) * channels, 0);
}

// The click is one frame long and replaces what was there. At 0.5 s and 44100 Hz it is frame
// 22050, in stereo samples 44100 and 44101. The time must lie before the end of s, as the index is
// not checked.
inline void putClick(JorSamples& s, int rate, int channels, double at, int16_t value = 30000)
{
    const size_t frame = size_t(std::llround(at * rate));
    for (int c = 0; c < channels; ++c)
        s[frame * channels + c] = value;
}

inline bool writeWav(const QString& path, int rate, int channels, const JorSamples& s)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Both helpers copy the bytes as they lie in memory, which matches the little-endian order of
    // WAV on little-endian machines.
    auto u32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = uint32_t(s.size() * 2);
    // 36 is the 44-byte header less the 8 bytes of "RIFF" and the size itself. For 44100 Hz stereo
    // the byte rate is 176400 and a frame takes 4 bytes.
    QByteArray h = "RIFF" + u32(36 + bytes) + "WAVEfmt " + u32(16) + u16(1) + u16(uint16_t(channels)) +
                   u32(uint32_t(rate)) + u32(uint32_t(rate * channels * 2)) + u16(uint16_t(channels * 2)) +
                   u16(16) + "data" + u32(bytes);
    return f.write(h) == h.size() &&
           f.write(reinterpret_cast<const char*>(s.data()), qint64(bytes)) == qint64(bytes);
}

struct Decoded {
    bool ok = false;
    int rate = 0;
    int channels = 0;
    int64_t lengthFrames = 0;
    JorSamples samples;
    // A file that could not be opened leaves channels at 0, so the division is guarded. The result
    // counts decoded frames, while lengthFrames is what the reader announced.
    int64_t frames() const { return channels ? int64_t(samples.size()) / channels : 0; }
};

inline Decoded readAll(const QString& path)
{
    Decoded d;
    cJorAudioFile f;
    f.WMAMode = true;
    if (!f.OpenFile(path, 0, jomRead))
        return d;
    d.rate = f.SampleRate();
    d.channels = f.Channels();
    d.lengthFrames = f.LengthFrames();
    JorSamples b;
    // An empty block marks the end of the audio, so blocks may be shorter than asked for without
    // ending the loop.
    while (f.ReadSamples(44100, b) && !b.empty())
        d.samples.insert(d.samples.end(), b.begin(), b.end());
    d.ok = true;
    return d;
}

// RMS of the middle of the samples in dB relative to full scale, away from codec
// start-up and tail.
inline double middleRmsDb(const JorSamples& s, int channels)
{
    const size_t frames = s.size() / channels;
    // Frames are divided before multiplying by the channels, so both bounds fall on whole frames:
    // 1000 stereo frames give samples 500 to 1500.
    const size_t from = frames / 4 * channels, to = frames * 3 / 4 * channels;
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    // The floor of 1 avoids a division by zero on very short input. The one in the next line keeps
    // the logarithm finite, so silence gives about -270 dB.
    const double rms = std::sqrt(sum / double(std::max<size_t>(1, to - from)));
    return 20.0 * std::log10(std::max(rms, 1e-9) / 32767.0);
}

// The level to expect from middleRmsDb for a tone of the same percent: a sine's RMS is its peak
// over the square root of 2, so 100 gives about -3.01 dB. percent must be above 0.
inline double sineRmsDb(double percent)
{
    return 20.0 * std::log10(percent / 100.0 / std::sqrt(2.0));
}

// The frame of the first sample whose magnitude passes level.
inline int64_t firstAbove(const JorSamples& s, int channels, int level)
{
    // Samples of all channels are searched in order and the index is divided back to a frame. A
    // sample equal to level does not count, and -1 means that none was louder.
    for (size_t i = 0; i < s.size(); ++i)
        if (std::abs(int(s[i])) > level)
            return int64_t(i) / channels;
    return -1;
}

} // namespace kzaudiotest
