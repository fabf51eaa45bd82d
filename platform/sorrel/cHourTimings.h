// The station log's hour timing request: where the hour starts and whether
// the recomputed start times are to be kept. Passed to
// IPlaySysLog::UpdateHourStartTimes as a QVariant.
#pragma once

#include "platform/os/OleDate.h"

#include <QMetaType>

class cHourTimings {
public:
    double StartReference = 0;
    bool UpdateTimes = false;
    bool HasOnAirControl = false;
    kzos::tySplitDate StartTime;
};

Q_DECLARE_METATYPE(cHourTimings)
