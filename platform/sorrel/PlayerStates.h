// The states of a player and the events the players collection raises, apart
// from the players themselves so that the engine reads them by name too.
#pragma once

#include <cstdint>

// States of players and the recorder share the command codes.
enum enPlayerState : int32_t { psPlaying = 5, psPaused = 9, psCued = 11, psOpen = 14, psStopped = 18 };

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
