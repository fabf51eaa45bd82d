// Converts blocks of 16-bit samples between sample rates and channel counts.
// Keeps its filter state between blocks, so a stream converts without seams.
#pragma once

#include "platform/jor/JorTypes.h"

#include <QByteArray>

#include <cstdint>
#include <memory>

namespace jor {
class Resampler;
}

class cJorFormatConverter {
public:
    cJorFormatConverter();
    ~cJorFormatConverter();

    void SetInputFormat(int32_t SampleRate, int16_t Channels);
    void SetOutputFormat(int32_t SampleRate, int16_t Channels, int16_t BitsPerSample);
    // Result 0 when ready; Quality is unused (one quality).
    bool Prepare(int32_t Quality, int32_t& Result);
    bool Prepare(int32_t Quality)
    {
        int32_t r = 0;
        return Prepare(Quality, r);
    }
    // The converted block as bytes of 16-bit samples.
    QByteArray Convert(const JorSamples& Block);
    // The frames the filter still holds at the end of a stream; the next stream
    // starts after Prepare.
    QByteArray Flush();

private:
    int32_t mInRate = 44100, mOutRate = 44100;
    int16_t mInChannels = 2, mOutChannels = 2;
    std::unique_ptr<jor::Resampler> mResampler;
};
