// The audio settings dialog belongs to the audio engine library.
#pragma once

#include "platform/sorrel/players/frmAudioSettings.h"
