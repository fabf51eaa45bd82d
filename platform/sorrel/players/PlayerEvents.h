// The codes the recorder and the list player raise and the commands a player takes.
#pragma once

#include "platform/sorrel/PlayerStates.h"

#include <cstdint>

enum enRecorderEvent : int32_t {
    revRecording = 5,
    revPaused = 9,
    revStarted = 11,
    revStopped = 18,
    revStopRequest = 91,
};

enum enPlayerCommand : int32_t { pcPlay = 5, pcPause = 9, pcCue = 11, pcStop = 18 };

enum enListPlayerEvent : int32_t {
    lpeCued = 11,
    lpeShow = 14,
    lpeHide = 221,
    lpeItemChanged = 222,
    lpeListChanged = 223,
    lpePlayStart = 224,
};
