// A compressed output format handed to the audio file's MP3 set-up.
#pragma once

#include <cstdint>

class cJorAudioFormat {
public:
    int32_t BitRate = 128000; // bits per second
    int16_t Channels = 2;
    int32_t SampleRate = 44100;
};
