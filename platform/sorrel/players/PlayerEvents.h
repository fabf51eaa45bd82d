// The codes the players collection raises and the commands a player takes.
#pragma once

#include <cstdint>

enum enPlayerEvent : int32_t {
    pevPlaying = 5,
    pevPaused = 9,
    pevCued = 11,
    pevLoaded = 14,
    pevStopped = 18,
    pevIntroStart = 31,
    pevIntroEnd = 32,
    pevHookStart = 41,
    pevHookEnd = 42,
    pevExtro = 61,
    pevStopRequest = 91,
    pevEngineTickA = 106,
    pevEngineTickB = 107,
    pevModeNotice = 108,
    pevTimeUpdate = 111,
    pevStartRequest = 123,
    pevShowRequest = 151,
    pevHideRequest = 152,
    pevPlayStart = 224,
    pevListItemPlayed = 225,
    pevError = 255,
};

enum enRecorderEvent : int32_t {
    revRecording = 5,
    revPaused = 9,
    revStarted = 11,
    revStopped = 18,
    revStopRequest = 91,
};

enum enPlayerCommand : int32_t { pcPlay = 5, pcPause = 9, pcCue = 11, pcStop = 18 };

// States of players and the recorder share the command codes.
enum enPlayerState : int32_t { psPlaying = 5, psPaused = 9, psCued = 11, psStopped = 18 };

enum enListPlayerEvent : int32_t {
    lpeCued = 11,
    lpeShow = 14,
    lpeHide = 221,
    lpeItemChanged = 222,
    lpeListChanged = 223,
    lpePlayStart = 224,
};
