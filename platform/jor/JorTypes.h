// Shared types of the audio-file kit: sample blocks and the kit's file types.
#pragma once

#include <cstdint>
#include <vector>

// Audio passes between the kit's objects as interleaved 16-bit samples.
using JorSamples = std::vector<int16_t>;

// File types of cJorAudioFile::CreateFile. 0 creates in the format already set.
enum enJorFileType : int32_t {
    jftFromFormat = 0,
    jftWav = 1,
    jftMp3 = 2,
    jftOgg = 4,
    jftOggVorbis = 6,
    jftWma = 11,
    jftMp2 = 12,
};

// Open modes of cJorAudioFile::OpenFile.
enum enJorOpenMode : int32_t { jomRead = 1, jomAppend = 2 };

// Seek origins of SeekFrame.
enum enJorSeekOrigin : int32_t { jsoCurrent = 1, jsoEnd = 2, jsoStart = 3 };
