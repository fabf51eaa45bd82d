// The engine state object: the mode and the time figures the engine keeps
// and the station log and log window read. Values only.
#pragma once

#include "platform/os/OleDate.h"

#include <QString>

#include <cstdint>

namespace TAEFunctions {

class cTAEState {
public:
    int32_t Mode = 0; // enTAEMode
    bool AutoFade = false;
    void SetMode(int32_t NewMode, bool NewAutoFade)
    {
        Mode = NewMode;
        AutoFade = NewAutoFade;
    }

    double CurrentReference = 0;
    double NextReference = 0;
    double PreCueReference = 0;
    double NextTimePointReference = 0;
    kzos::tySplitDate CurrentHourStart;
    kzos::tySplitDate CurrentEndTime;
    kzos::tySplitDate NextTimePointTime;
    float CurrentTimeRemaining = 0;
    float CurrentElapsed = 0;
    float LogTimeRemaining = 0;
    float SecondaryTimeRemaining = 0;
    QString ShowName;
    QString ShowTitle;

    // The live timing the log window shows, worked out on every tick.
    double LastCuedReference = 0; // the entry cued last; kept when the cue is taken
    int32_t TimingState = 0;      // 1 while the figures below hold (a time point ahead, not Standby)
    float TimeRemaining = 0;      // seconds of log left up to the next time point
    float TimeToStop = -1;        // seconds to the next stop at an item's end; negative: none ahead
    float Overrun = 0;            // log left less the time to the time point; negative: underrun
};

} // namespace TAEFunctions
