// The audio settings object belongs to the audio engine library.
#pragma once

#include "platform/sorrel/players/cAudioSettings.h"
