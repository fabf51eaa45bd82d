// Wave formats the kit can write: PCM, A-law, mu-law and IMA ADPCM.
#include "platform/jor/WaveFormatSuggest.h"

namespace jor {

namespace {
// Builds a wave format record byte by byte, low byte first whatever the host's order.
// suggestWaveFormat takes the record's size from waveFormatTagSize, which also decides which tags
// are supported, then derives the block figures for the tag and stores them at fixed offsets.
void put16(QByteArray& b, int at, uint32_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}
void put32(QByteArray& b, int at, uint32_t v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}
} // namespace

// The 16-byte record ends after the bit depth, the 18-byte one adds a count of extra bytes, and
// the 20-byte one adds two such bytes.
int32_t waveFormatTagSize(int32_t Tag, int32_t& Size)
{
    switch (Tag) {
    case 1:
        Size = 16;
        return kWaveSuggestOk;
    case 6:
    case 7:
        Size = 18;
        return kWaveSuggestOk;
    case 17:
        Size = 20;
        return kWaveSuggestOk;
    default:
        Size = 0;
        return kWaveSuggestNotPossible;
    }
}

int32_t suggestWaveFormat(int32_t Tag, int32_t SampleRate, int32_t Channels, QByteArray& Format)
{
    int32_t size = 0;
    if (waveFormatTagSize(Tag, size) != kWaveSuggestOk)
        return kWaveSuggestNotPossible;
    // These limits keep the block align within its 16-bit field: the largest is 1024 * 8 = 8192.
    // Format is left untouched on failure.
    if (SampleRate <= 0 || Channels <= 0 || Channels > 8 || SampleRate > 384000)
        return kWaveSuggestInvalidParam;
    uint32_t blockAlign = 0, bits = 0, avg = 0, samplesPerBlock = 0;
    switch (Tag) {
    case 1:
        bits = 16;
        blockAlign = uint32_t(Channels) * 2;
        avg = uint32_t(SampleRate) * blockAlign;
        break;
    case 6:
    case 7:
        bits = 8;
        blockAlign = uint32_t(Channels);
        avg = uint32_t(SampleRate) * blockAlign;
        break;
    case 17:
        bits = 4;
        blockAlign = (SampleRate <= 11025 ? 256u : SampleRate <= 22050 ? 512u : 1024u) * uint32_t(Channels);
        // Each channel starts a block with 4 bytes that carry one sample, and the rest holds 4-bit
        // samples. Mono at 22050 has 512-byte blocks: (512 - 4) * 8 / 4 + 1 = 1017 samples.
        samplesPerBlock = (blockAlign - 4 * uint32_t(Channels)) * 8 / (4 * uint32_t(Channels)) + 1;
        // Rounded down: 22050 * 512 / 1017 gives 11100 bytes per second.
        avg = uint32_t(uint64_t(SampleRate) * blockAlign / samplesPerBlock);
        break;
    }
    Format = QByteArray(size, '\0');
    put16(Format, 0, uint32_t(Tag));
    put16(Format, 2, uint32_t(Channels));
    put32(Format, 4, uint32_t(SampleRate));
    put32(Format, 8, avg);
    put16(Format, 12, blockAlign);
    put16(Format, 14, bits);
    // Counts the bytes after offset 18: 0 for tags 6 and 7, 2 for tag 17.
    if (size >= 18)
        put16(Format, 16, uint32_t(size - 18));
    if (Tag == 17)
        put16(Format, 18, samplesPerBlock);
    return kWaveSuggestOk;
}

} // namespace jor
