// The log window's 250 ms tick: whether the display refreshes itself or
// jumps back to the entry playing now, and the live timing figures (time
// remaining, overrun or underrun with its dead band and hysteresis). Also the
// running time to the next segue with its colours. The clock is injected.
#pragma once

#include "logedit/IDashHost.h"

#include <QString>

#include <cstdint>
#include <functional>

struct tyDashTickInput {
    bool HasLog = false;
    bool HasHost = false; // a playout host object (never in this client)
    bool FollowLogWhenNotOnAir = false;
    bool SegueEditorOpen = false; // local, bound or pop-out editor open
    bool HasUser = false;
    float InactivityTimeout = 60;
    tyDashEngine Engine;
};

class cDashLiveTimer {
public:
    bool FollowTAE = false;
    bool AutoRefreshActive = false;
    kzos::tySplitDate LastDisplayUpdate; // day 0: no valid redraw stamp
    kzos::tySplitDate LastUserActivity;
    float LastOverrun = 0;

    QString TimeRemaining;
    QString OverrunDesc = QStringLiteral("Overrun:");
    tyDashPanel Overrun;
    // The panel's normal look (the running-info panel's colours).
    int32_t NormalBack = 0xE0E0E0;
    int32_t NormalFore = 0;

    std::function<kzos::tySplitDate()> Now;
    std::function<void(bool ForceUpdate, bool UpdateDash, bool ReReadSegue)> UpdateDisplay;
    std::function<void()> JumpToNow;
    std::function<void(const QString&)> Trace;

    cDashLiveTimer();
    void Tick(const tyDashTickInput& In);
    // Standby: the overrun panel back to normal and the hysteresis forgotten.
    void Reset();
    double SecondsSince(const kzos::tySplitDate& Since) const;
};

// The Next Segue panel, from the engine window's time to the next segue.
class cDashSegueInfo {
public:
    tyDashPanel Panel;
    int32_t NormalBack = 0xE0E0E0;
    int32_t NormalFore = 0;
    int64_t LastSecondSent = 0;
    QString LastText;
    int SentCount = 0;
    std::function<void()> SendTimeToNextSegue;
    void Changed(float NewTime);
};
