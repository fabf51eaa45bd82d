// Suggests complete WAVEFORMATEX records for wave format tags, as a codec manager
// would: the caller names the tag, rate and channels, the tag's own fields
// (block align, bytes per second, extra bytes) are filled in here.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace jor {

constexpr int32_t kWaveSuggestOk = 0;
constexpr int32_t kWaveSuggestInvalidParam = 11;
constexpr int32_t kWaveSuggestNotPossible = 512;

// The size in bytes of the format record of Tag; 0 or kWaveSuggestNotPossible.
int32_t waveFormatTagSize(int32_t Tag, int32_t& Size);
// The format record for Tag at SampleRate and Channels, Size bytes long.
int32_t suggestWaveFormat(int32_t Tag, int32_t SampleRate, int32_t Channels, QByteArray& Format);

} // namespace jor
