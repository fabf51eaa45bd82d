// Level, gain, mixing and trimming of 16-bit sample blocks. Gain and mixing
// saturate at the 16-bit limits.
#pragma once

#include "platform/jor/JorTypes.h"

#include <cstdint>
#include <vector>

class cJorAudioProcessor {
public:
    int16_t Channels() const { return mChannels; }
    void setChannels(int16_t channels);
    int32_t SampleRate() const { return mSampleRate; }
    void setSampleRate(int32_t rate);

    // Keeps the band between LowHz and HighHz (a band-pass centred on their
    // geometric mean, unity gain at the centre). State carries across blocks.
    void BandFilter(JorSamples& Block, double LowHz, double HighHz);
    static double DecibelsToPercent(float Decibels);
    static void PercentToLevel(float Percent, int32_t& Level);
    // Removes the frames before the first (after the last) frame with a sample above Level.
    void TrimLeadingQuiet(JorSamples& Block, int32_t Level, int32_t Reserved) const;
    void TrimTrailingQuiet(JorSamples& Block, int32_t Level, int32_t Reserved) const;
    static void ApplyGain(JorSamples& Block, float Percent);
    // A's length; B's overlapping samples mixed in, each side at its volume.
    static JorSamples MixBuffers(const JorSamples& A, float VolumeA, const JorSamples& B, float VolumeB);
    static JorSamples CopyBuffer(const JorSamples& Block) { return Block; }

private:
    void resetFilter();
    int16_t mChannels = 2;
    int32_t mSampleRate = 44100;
    struct Biquad {
        double z1 = 0, z2 = 0;
    };
    std::vector<Biquad> mFilterState;
    double mFilterLow = 0, mFilterHigh = 0;
};
