/*
 * Decides on each tick whether the display is refreshed or jumps to the current entry, then brings
 * the timing figures up to date. The first part needs a log and works through the injected clock
 * and callbacks; the second also needs an engine, and otherwise leaves the figures alone.
 * LastOverrun carries over between ticks to steady the overrun. cDashSegueInfo separately colours
 * the segue countdown and reports its whole seconds.
 */
#include "logedit/DashLiveTimer.h"

#include "logedit/DashFormat.h"
#include "platform/os/VbNumbers.h"

#include <cmath>

cDashLiveTimer::cDashLiveTimer()
{
    Overrun.BackColor = NormalBack;
    Overrun.ForeColor = NormalFore;
}

double cDashLiveTimer::SecondsSince(const kzos::tySplitDate& Since) const
{
    const kzos::tySplitDate n = Now ? Now() : kzos::tySplitDate{};
    // Day and seconds are subtracted apart: from day 100 at 86390 to day 101 at 20 is 86400 -
    // 86370 = 30.
    return (static_cast<double>(n.day) - Since.day) * 86400.0 +
           (static_cast<double>(n.seconds) - Since.seconds);
}

void cDashLiveTimer::Reset()
{
    LastOverrun = 0;
    Overrun.Caption.clear();
    Overrun.BevelOuter = 0;
    Overrun.BackColor = NormalBack;
    Overrun.ForeColor = NormalFore;
    OverrunDesc = QStringLiteral("Overrun:");
}

void cDashLiveTimer::Tick(const tyDashTickInput& In)
{
    if (!In.HasLog)
        return;
    // Set just while the refresh or jump callbacks may run, so they can tell an automatic update
    // from a user's.
    AutoRefreshActive = true;
    bool jump = false;
    auto withoutHost = [&] {
        // The day test is needed because a day of 0 would otherwise look like a very old redraw.
        if (SecondsSince(LastDisplayUpdate) > 30 && LastDisplayUpdate.day > 0) {
            if (FollowTAE)
                jump = true;
            else if (UpdateDisplay)
                UpdateDisplay(true, true, false);
        }
    };
    if (!In.HasHost) {
        withoutHost();
    } else if (In.Engine.Exists) {
        if (In.Engine.Mode != TAEFunctions::tmStandby)
            jump = !FollowTAE;
        else if (In.FollowLogWhenNotOnAir)
            withoutHost();
    }
    if (In.SegueEditorOpen)
        jump = false;
    if (jump) {
        const float timeout = In.HasUser ? In.InactivityTimeout : 60.0f;
        // A window that already follows skips the timeout; otherwise the user must have been idle
        // for longer than it.
        if (static_cast<float>(SecondsSince(LastUserActivity)) > timeout || FollowTAE) {
            LastUserActivity.day = 0;
            FollowTAE = true;
            if (Trace)
                Trace(QStringLiteral("User Log Inactivity Timeout, JumpingToNow"));
            if (JumpToNow)
                JumpToNow();
        }
    }
    AutoRefreshActive = false;
    if (!In.Engine.Exists)
        return;

    double n = 0;
    QString overrunText;
    // Below state 1 the caption is emptied and the normal look returns, but TimeRemaining and
    // LastOverrun stay.
    if (In.Engine.TimingState >= 1) {
        const QString remaining = DashFormat::FormatSeconds(In.Engine.TimeRemaining, 2);
        if (remaining != TimeRemaining)
            TimeRemaining = remaining;
        float v = In.Engine.Overrun;
        if (v >= -0.75f && v <= 0.6f)
            v = 0;
        // Keeps the last value for changes up to 0.1: after 2.45, a reading of 2.52 still shows
        // 0:02 instead of flickering to 0:03.
        if (v >= LastOverrun - 0.1f && v <= LastOverrun + 0.1f)
            v = LastOverrun;
        LastOverrun = v;
        n = kzos::roundHalfEven(v);
        overrunText = DashFormat::FormatSeconds(std::fabs(n), 2);
    }
    QString desc;
    if (n >= 0) {
        // The bevel marks which look is set, so colours are written just on a switch.
        if (Overrun.BevelOuter != 0) {
            Overrun.BevelOuter = 0;
            Overrun.BackColor = NormalBack;
            Overrun.ForeColor = NormalFore;
        }
        desc = QStringLiteral("Overrun:");
    } else {
        if (Overrun.BevelOuter != 1) {
            Overrun.BevelOuter = 1;
            Overrun.BackColor = 0xFF;
            Overrun.ForeColor = 0;
        }
        overrunText = QLatin1Char('-') + overrunText;
        desc = QStringLiteral("Underrun:");
    }
    if (desc != OverrunDesc)
        OverrunDesc = desc;
    if (overrunText != Overrun.Caption)
        Overrun.Caption = overrunText;
}

void cDashSegueInfo::Changed(float NewTime)
{
    const QString text = DashFormat::FormatSeconds(NewTime, 222);
    // The limits belong to the more urgent look: exactly 9 is yellow, exactly 5 is red.
    if (NewTime > 9) {
        Panel.BackColor = NormalBack;
        Panel.BevelOuter = 0;
        Panel.ForeColor = NormalFore;
    } else if (NewTime > 5) {
        Panel.BackColor = 0xFFFF;
        Panel.BevelOuter = 1;
        Panel.ForeColor = 0;
    } else {
        Panel.BackColor = 0xFF;
        Panel.BevelOuter = 1;
        Panel.ForeColor = 0;
    }
    if (text != LastText) {
        Panel.Caption = text;
        LastText = text;
    }
    const auto whole = static_cast<int64_t>(std::floor(NewTime));
    // 7.9 followed by 7.2 reports once, 6.9 reports again.
    if (whole != LastSecondSent) {
        ++SentCount;
        if (SendTimeToNextSegue)
            SendTimeToNextSegue();
        LastSecondSent = whole;
    }
}
