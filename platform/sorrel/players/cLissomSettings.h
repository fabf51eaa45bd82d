// The streaming library's settings: only its debug mode is set, at start-up.
#pragma once

#include <cstdint>

class cLissomSettings {
public:
    int32_t DebugMode = 0;
};
