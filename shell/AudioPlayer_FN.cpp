#include "shell/AudioPlayer_FN.h"

#include "shell/RemoteVoiceFN.h"
#include "shell/cAudioSettings.h"

namespace AudioPlayer_FN {

namespace {
int16_t gCount = 0;
}

bool InitialiseAudio(int16_t PlayerCount)
{
    if (PlayerCount > 0)
        gCount = PlayerCount;
    else
        gCount = RemoteVoiceFN::gAudioSettings ? RemoteVoiceFN::gAudioSettings->NumberPlayers : int16_t(0);
    return true;
}

void TerminateAudio()
{
    gCount = 0;
}

int16_t PlayerCount()
{
    return gCount;
}

} // namespace AudioPlayer_FN
