// Audio file format codes and their extensions, the test for sources that must
// be converted before reading, and empty wave files of a given wave format.
#pragma once

#include <QString>

#include <cstdint>

enum enAudioFileFormat : int32_t {
    affWAV = 2,
    affMP3 = 4,
    affOGG = 8,
    affWMA = 16,
    affMP2 = 32,
};

namespace MultimediaAPI {

// "wav", "mp3", "ogg", "wma", "mp2"; empty for any other code.
QString AudioFileExtension(int32_t FormatType);
// True for the extensions read only after conversion to WAV (m4a, mp4, aac, ...).
bool IsMediaFoundationExtension(const QString& FileName);
// Writes a RIFF WAVE file with the suggested format chunk for FormatTag at the
// rate and channels given, and an empty data chunk.
bool CreateAudioFile(const QString& FileName, int32_t SampleRate, int16_t Channels, int16_t FormatTag);

} // namespace MultimediaAPI
