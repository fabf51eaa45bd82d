// The station log's hour timing request, handed to
// IPlaySysLog::UpdateHourStartTimes (as a QVariant) by the log window and to the
// engine's station log by the engine's timing pass: in, where the hour's times
// start and whether the recomputed ones are kept; out, the time to the next
// fixed time point.
#pragma once

#include "platform/os/OleDate.h"

#include <QMetaType>

class cHourTimings {
public:
    // In.
    double StartReference = 0;
    kzos::tySplitDate StartTime;
    bool UpdateTimes = false;     // the log window's request: recompute the hour's start times
    bool HasOnAirControl = false; // ... as the holder of on-air control
    bool ToNextTimePoint = false; // the engine's: only up to the next fixed time point
    bool CommitTimes = false;     // ... and keep them
    // Out.
    float TimeRemaining = 0;
    float SecondaryTimeRemaining = 0;
    double NextTimePointReference = 0;
    kzos::tySplitDate NextTimePointTime;
    bool Updated = false;
};

Q_DECLARE_METATYPE(cHourTimings)
