// Start and end of the audio players. Until the players are built this only
// records the count the settings ask for, so start-up and shut-down keep
// their order.
#pragma once

#include <cstdint>

namespace AudioPlayer_FN {

// PlayerCount of 0 or less forces no count: the players follow the audio settings.
bool InitialiseAudio(int16_t PlayerCount);
void TerminateAudio();
// Players started by InitialiseAudio; 0 after TerminateAudio.
int16_t PlayerCount();

} // namespace AudioPlayer_FN
