// The references of the log window's status messages: a message replaces or
// removes only those of its own reference.
#pragma once

#include <cstdint>

enum enStatusReference : int32_t {
    srCartAudio = 6, // a cart's audio prepared, moved, compressed or decompressed
    srPeakScan = 7,
    srPlayers = 20, // the players' warnings (a take not uploaded, a cart not loaded)
};
