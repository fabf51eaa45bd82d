// Who holds on-air control of the station's playout: a full installation
// hands it between studios; this client only ever reads it.
#pragma once

#include <cstdint>

class cOnAirControl {
public:
    int32_t ControlFlags = 0;
    bool ControlRequested = false;
    int16_t SlaveCount = 0;
    // This client holds on-air control (bit 1 of the flags).
    bool HasControl() const { return (ControlFlags & 1) != 0; }
};
