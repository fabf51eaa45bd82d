// What a logged-in user may do with carts and the recorder.
#pragma once

#include <cstdint>

class cUserAudioPermissions {
public:
    bool FadeOnStopButton = false; // the stop button fades instead of cutting
    bool FadeOnStopKey = false;    // the stop key does the same
    float StopFadeTime = 0;        // seconds
    int32_t LevelTriggerMode = 0;  // 1 ask before recording, 2 use it at once, else off
    float LevelTriggerPercent = 0;
    int32_t LastRecordedCart = 0;

    bool operator==(const cUserAudioPermissions&) const = default;
};
