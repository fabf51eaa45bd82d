// The on-air item's early deaths and time remaining.
#include "engine/TAEAutoFade.h"
#include "engine/TAEFunctions.h"
#include "engine/TAESplit.h"

#include "platform/sorrel/cLogItems.h"
#include "platform/sorrel/cStationSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

#include "platform/os/VbNumbers.h"
#include "platform/sorrel/cHDItem.h"

namespace TAEFunctions {

using namespace detail;

namespace {

// Works out how long the on-air item has left, how much log lies before the next time point, and
// whether the log must be filled or trimmed to meet it. TAE_UpdateLogTimes drives a full pass:
// early deaths first, then the current item's remaining time, then the hour timings that start
// from its end, and last the AutoFade steps. Each stage reads figures the one before left in
// TAE_Events or clsTAE, so their order matters. The wait for split lengths pumps messages, so
// other engine code can run in the middle of a pass. TAE_Update_Live_Timing turns the same figures
// into those for display.
float earlyDeath(const tyTAEEvent& Event)
{
    const auto& audio = gTAE.AudioSettings;
    // Seconds into the item at which a fade will have silenced it; 0 stands for no such fade.
    float death = 0;
    for (int i = 1; i <= kActiveSlots; ++i) {
        const tyTAEEntry& e = TAE_Active(i);
        if (e.Index != Event.Index || e.Test.Code == 0)
            continue;
        float candidate = 0;
        for (int j = 1; j <= 4; ++j) {
            const tyTAEAction& a = e.Actions(j);
            if (a.Code != taAutoFadeCart && a.Code != taForceFadeCart && a.Code != taEarlyFadeCart)
                continue;
            // Scales the fade by the drop from play level to dead level: a Param(4) of 3 and a
            // drop of 50 give 1.5 seconds, so a fade firing at 10 ends the item at 11.5.
            const double effective = a.Param(4) * (audio.PlayLevel - audio.DeadLevel) / 100.0;
            double fires = 0;
            const double t = e.Test.Param(4);
            switch (e.Test.Code) {
            case ttRelTime:
                fires = t;
                break;
            case ttIntroStart:
            case ttIntroEnd:
            case ttExtro: {
                int32_t p = CInt(e.Test.Param(1));
                // A test that names no player falls back on whichever one holds its cart for this
                // entry.
                if (p == 0 && gTAE.Players)
                    p = gTAE.Players->FindPlayer(e.Test.Cart, e.Index);
                fires = t;
                ITAEPlayer* pl = player(p);
                // The cue points count only if the player still holds the cart the test was
                // written for; otherwise the offset stands alone, and one of 0 or less then yields
                // no candidate.
                const auto hd = pl && pl->HDReference() == e.Test.Cart ? pl->HDItem() : nullptr;
                if (hd) {
                    fires += e.Test.Code == ttIntroStart ? hd->IntroStart(1)
                             : e.Test.Code == ttIntroEnd ? hd->IntroEnd(1)
                                                         : hd->Extro(1);
                }
                break;
            }
            default:
                fires = 0;
                break;
            }
            // All of an entry's fade actions share its test and so its firing time. The last one
            // among the four sets the candidate, and a firing time of 0 or less sets none.
            candidate = CSng(fires);
            if (candidate > 0)
                candidate = CSng(fires + effective);
        }
        // Across entries the earliest death wins: candidates of 180 and 172.5 leave 172.5.
        if (candidate > 0 && (death == 0 || candidate < death))
            death = candidate;
    }
    return death;
}

} // namespace

// Run this before TAE_Update_Current_Time_Remaining, which shortens the item by the stored
// EarlyDeath. Between passes the stored value goes on being used.
void TAE_Update_Early_Deaths()
{
    for (auto& ev : TAE_Events)
        ev.EarlyDeath = earlyDeath(ev);
}

// Measures the first event or, when that has no action, the second. The result is left in clsTAE
// and TAE_CurrentPlayer; the return value is 0 on every path.
int32_t TAE_Update_Current_Time_Remaining()
{
    auto used = [](const tyTAEEvent& e) { return e.Action.Code != 0 && e.Action.Code != taNoAction; };
    const tyTAEEvent* ev = used(TAE_Events[0])   ? &TAE_Events[0]
                           : used(TAE_Events[1]) ? &TAE_Events[1]
                                                 : nullptr;
    if (!ev) {
        TAE_CurrentPlayer = 0;
        TAE_Update_Live_Timing();
        return 0;
    }
    const bool isCurrent = ev == &TAE_Events[0];
    float elapsed = 0;
    float remaining = 0;
    bool found = false;
    const tyTAEAction& a = ev->Action;
    switch (a.Code) {
    case taWaitForAbTime:
    case taFlagABTimeReached: {
        if (ev->StartTime.day > 0)
            elapsed = secondsSince(ev->StartTime);
        const auto n = now();
        // Param(3) holds the day and Param(4) the second of that day. With 36000 wanted and 35990
        // now, 10 seconds remain; on another day the figure stays 0.
        if (a.Param(3) == n.day)
            remaining = CSng(a.Param(4) - n.seconds);
        break;
    }
    case taCartAction:
    case taAutoHook: {
        // The player number sits in the low byte, so 259 (0x103) means player 3. Zero means that
        // none was given, and the player is looked up by cart and event.
        int32_t p = CLng(a.Param(1)) & 0xFF;
        if (p <= 0 && gTAE.Players)
            p = gTAE.Players->FindPlayer(testCart(a.Cart), ev->Index);
        ITAEPlayer* pl = player(p);
        if (!pl)
            break;
        // A player found through the second event still supplies the times but is not the current
        // player.
        TAE_CurrentPlayer = isCurrent ? static_cast<int16_t>(p) : 0;
        found = true;
        elapsed = pl->Position();
        float end = 0;
        // An explicit dead time in the end test takes precedence over the cart's own extro point.
        if (ev->EndTest.Code == ttCartDead && ev->EndTest.Param(4) > 0)
            end = CSng(ev->EndTest.Param(4));
        else if (const auto hd = pl->HDItem())
            end = hd->Extro(1);
        // Zero means no early death and must not be taken for the earliest end. With an end of
        // 180, an early death at 170 and a position of 100, 70 seconds remain.
        if (ev->EarlyDeath != 0 && ev->EarlyDeath < end)
            end = ev->EarlyDeath;
        remaining = end - pl->Position();
        break;
    }
    case taStartSplAd:
    case taStartSplGroup:
    case taStartSplCart:
        // Split output is timed by the clock against its estimated length, not by a player's
        // position. Once SplitDone is set both figures stay at 0.
        if (ev->StartTime.day > 0 && !ev->SplitDone) {
            elapsed = secondsSince(ev->StartTime);
            remaining = ev->EstimatedLength - elapsed;
        }
        break;
    default:
        break;
    }
    if (clsTAE) {
        clsTAE->CurrentElapsed = elapsed;
        clsTAE->CurrentTimeRemaining = remaining;
        // hourTimings starts the following items from this end time, so it has to be refreshed
        // before each call there.
        clsTAE->CurrentEndTime = addSeconds(now(), remaining);
    }
    if (!found)
        TAE_CurrentPlayer = 0;
    TAE_Update_Live_Timing();
    return 0;
}

namespace {

// Pumps the window's messages until Done or Limit seconds have passed, on
// the engine's clock and, should that stand still, on the wall clock.
template <class Done> void pumpWhile(double Limit, Done&& done)
{
    const kzos::tySplitDate started = now();
    QElapsedTimer wall;
    wall.start();
    // The wall clock counts in milliseconds, hence the factor: a Limit of 5 also ends at 5000 ms.
    while (!done() && secondsSince(started) < Limit && wall.elapsed() < Limit * 1000) {
        if (gTAE.PumpMessages)
            gTAE.PumpMessages();
        else
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// With control flag 2 set and 4 clear, every pass asks. With both set, TAE_SplitLengthsWanted
// decides: 2 asks outright, 1 asks only if the current item has more than the minimum time left,
// and other values do not ask.
void requestSplitLengths()
{
    const int32_t flags = controlFlags();
    if ((flags & 2) == 0)
        return;
    bool ask = true;
    if ((flags & 6) == 6) {
        if (TAE_SplitLengthsWanted == 1) {
            const int16_t minLeft = gTAE.StationSettings ? gTAE.StationSettings->AutoFadeMinTimeLeft : 0;
            ask = clsTAE->CurrentTimeRemaining > minLeft;
            if (ask)
                pumpWhile(0.1, [] { return false; });
        } else {
            ask = TAE_SplitLengthsWanted == 2;
        }
    }
    if (!ask)
        return;
    trace(QStringLiteral("Controlling VRS/Network so Requesting Split Lengths"), 10, 0);
    // Cleared before the request goes out, so that a count left by an earlier one cannot end the
    // wait below too soon.
    TAE_SplitRepliesCount = 0;
    double start = clsTAE->NextReference;
    // With nothing cued, the request starts from the entry highlighted in the log window.
    if (start == 0 && gTAE.LogWindow)
        start = gTAE.LogWindow->GetHighlightReference();
    TAE_SplitRequestsSent =
        TAE_Request_Split_Lengths(start, gTAE.StationSettings ? gTAE.StationSettings->SplitLengthHours : 0);
    // Waits at most 5 seconds. If no requests were sent, 0 replies already suffice and the wait
    // ends at once.
    pumpWhile(5.0, [] { return TAE_SplitRepliesCount >= TAE_SplitRequestsSent; });
    // Only a complete answer settles the request; otherwise the next pass asks again.
    if (TAE_SplitRepliesCount >= TAE_SplitRequestsSent)
        TAE_SplitLengthsWanted = 0;
}

// Asks the log for the time from the end of the current item to the next time point and copies the
// answers into clsTAE. Commit is passed on as CommitTimes.
cHourTimings hourTimings(bool Commit)
{
    cHourTimings t;
    t.StartReference = clsTAE->NextReference;
    // Until the item after the current one is cued, NextReference still names
    // the current one, whose time CurrentTimeRemaining already holds.
    if (clsTAE->CurrentReference > 0 && !(t.StartReference > clsTAE->CurrentReference))
        if (const auto after = gTAE.Log->GetNextLogItem(clsTAE->CurrentReference, false))
            t.StartReference = after->Reference;
    t.ToNextTimePoint = true;
    t.CommitTimes = Commit;
    t.StartTime = clsTAE->CurrentEndTime;
    gTAE.Log->UpdateHourStartTimes(t);
    clsTAE->LogTimeRemaining = t.TimeRemaining;
    clsTAE->SecondaryTimeRemaining = t.SecondaryTimeRemaining;
    clsTAE->NextTimePointReference = t.NextTimePointReference;
    clsTAE->NextTimePointTime = t.NextTimePointTime;
    return t;
}

// Hour of the day from seconds since midnight: 7199 gives 1 and 7200 gives 2.
int hourOf(const kzos::tySplitDate& d)
{
    return static_cast<int>(std::floor(d.seconds / 3600.0));
}

// Held for the length of a pass, because the pass pumps messages and a handler run from there
// could start another.
bool gLogTimesBusy = false;

} // namespace

bool TAE_LogTimesBusy()
{
    return gLogTimesBusy;
}

// Returns true in Standby and after a full pass, and the log's Updated flag when AutoFade is off.
// The other early exits return false, even where the hour timings were already refreshed.
bool TAE_UpdateLogTimes(bool Force)
{
    trace(QStringLiteral("TAE_UpdateLogTimes Started"), 5, 1);
    auto leave = [](const char* Why, bool Result) {
        trace(QLatin1String(Why), 5, 2);
        return Result;
    };
    if (gLogTimesBusy)
        return leave("TAE_UpdateLogTimes Already Running", false);
    if (!gTAE.Log)
        return leave("No Station Database Open", false);
    if (!clsTAE)
        return leave("No TAE Object", false);
    if (!gTAE.Log->HasADOConnection())
        return leave("No Station Database (Database Object not set)", false);
    trace(QStringLiteral("Opening Log"), 10, 0);
    gLogTimesBusy = true;
    // Clears the flag on every way out, including an exception. The refusals above return before
    // this exists, so a nested call cannot release the outer one's flag.
    struct Release {
        ~Release() { gLogTimesBusy = false; }
    } release;
    // The state object may be replaced while messages are pumped.
    const std::shared_ptr<cTAEState> keep = clsTAE;

    if (clsTAE->Mode == tmStandby)
        return leave("clsTAE.Mode is Standby", true);
    trace(QStringLiteral("Updating Early Deaths"), 10, 0);
    TAE_Update_Early_Deaths();
    trace(QStringLiteral("Updating Current Item Time Remaining"), 10, 0);
    TAE_Update_Current_Time_Remaining();
    requestSplitLengths();
    // Checked again because the pumping in requestSplitLengths may have let the state object go.
    if (!clsTAE)
        return leave("No TAE Object", false);

    trace(QStringLiteral("Updating Hour Start Times"), 10, 0);
    // The times are committed only by the station that has on-air control.
    const cHourTimings first = hourTimings(hasOnAirControl());
    trace(
        [&] {
            return figure(QStringLiteral("Updating Hour Start Times Complete - Time Remaining="),
                          clsTAE->LogTimeRemaining);
        },
        5, 0);
    if (clsTAE->NextTimePointReference == 0)
        return leave("No Next Time Point Item Reference", false);
    if (clsTAE->NextTimePointTime.day == 0)
        return leave("No Next Time Point Item Time/Date", false);
    if (!clsTAE->AutoFade)
        return leave("Not using AutoFade so no further work", first.Updated);
    if (!hasOnAirControl())
        return leave("Don't have On-Air Control so no further work", false);
    const int16_t minLeft = gTAE.StationSettings ? gTAE.StationSettings->AutoFadeMinTimeLeft : 0;
    // An item this close to its end leaves too little time to rework what follows it.
    if (clsTAE->CurrentTimeRemaining < minLeft)
        return leave("Not enough time left on current item so no further work", false);

    trace(QStringLiteral("AutoFade Processing"), 10, 0);
    trace(QStringLiteral("Clearing Fade/Drop Lists"), 10, 0);
    tyTimingPass pass;
    pass.Force = Force;
    TAE_AF_ClearLists();

    const kzos::tySplitDate target = TAE_Timing_Target();
    const kzos::tySplitDate n = now();
    // Counting the days keeps the difference right over midnight: from second 86340 today to
    // second 60 tomorrow is 86400 - 86280, or 120 seconds.
    pass.TimeRequired = (static_cast<double>(target.day) - n.day) * kzos::kSecondsPerDay +
                        (static_cast<double>(target.seconds) - n.seconds);
    pass.TimeInLog = static_cast<double>(clsTAE->CurrentTimeRemaining) + clsTAE->LogTimeRemaining;
    trace(
        [&] { return figure(QStringLiteral("Time Left on Current Item : "), clsTAE->CurrentTimeRemaining); },
        5, 1);
    trace([&] { return figure(QStringLiteral("Time req to next time     : "), pass.TimeRequired); }, 10, 0);
    trace([&] { return figure(QStringLiteral("Time remain in Log        : "), pass.TimeInLog); }, 5, 2);

    pass.Items = gTAE.Log->GetLogItems(clsTAE->NextReference, clsTAE->NextTimePointReference, false, 0);
    if (!pass.Items)
        return leave("Exit as no Items were found in the Log", false);
    if (pass.Items->Count() == 0)
        return leave("Exit as no Items were returned by querying the Log", false);

    // Quarter-second margins keep tiny differences from causing work. With 600 needed and 599 in
    // the log, items may be reinstated, but AutoFill is left out, as it wants a gap of at least 2
    // seconds.
    if (pass.TimeRequired - 0.25 > pass.TimeInLog || Force)
        TAE_AF_Reinstate(pass);
    if (pass.TimeRequired - 2 >= pass.TimeInLog)
        TAE_AutoFill(pass);
    // Goes on to shave only when forced, when the log is more than 0.25 seconds too long, or when
    // the steps above marked the pass as changed.
    if (!(Force || pass.TimeRequired + 0.25 < pass.TimeInLog || pass.Changed))
        return leave("Not enough items left in log to reinstate to fill time", false);
    TAE_AF_Shave(pass);

    for (int32_t i = 1; i <= pass.Items->Count(); ++i) {
        const auto it = pass.Items->Item(i);
        if (it->Changed) {
            gTAE.Log->UpdateLogItem(it, 128);
            // Cleared after the write, so that the item is not written again unless it changes
            // once more.
            it->Changed = false;
        }
    }
    // Time has passed since the first measurement, so the current item's end is taken afresh
    // before the hour timings are worked out from it.
    TAE_Update_Current_Time_Remaining();
    trace([&] { return QStringLiteral("Number avail to drop      : %1").arg(TAE_AF_DropCount); }, 5, 1);
    trace([&] { return QStringLiteral("Number avail to Fade      : %1").arg(TAE_AF_FadeCount); }, 10, 0);
    trace(
        [&] {
            return QStringLiteral("Time still to shave       : ") + kzos::DoubleToString(pass.StillToShave);
        },
        5, 2);
    hourTimings(true);
    trace(
        [&] {
            return QStringLiteral("Base Time remaining  : ") + kzos::DoubleToString(clsTAE->LogTimeRemaining);
        },
        10, 0);
    return leave("TAE_UpdateLogTimes Finished", true);
}

// The next time point if it falls in the current hour, else just short of that hour's end. For an
// hour starting at 36000, a point at 39000 is used as it stands, while one at 39600 gives
// 39599.99. clsTAE must exist.
kzos::tySplitDate TAE_Timing_Target()
{
    const kzos::tySplitDate& hour = clsTAE->CurrentHourStart;
    const kzos::tySplitDate& point = clsTAE->NextTimePointTime;
    return point.day == hour.day && hourOf(point) == hourOf(hour)
               ? point
               : addSeconds(hour, static_cast<double>(3599.99f));
}

void TAE_Update_Live_Timing()
{
    if (!clsTAE)
        return;
    cTAEState& s = *clsTAE;
    // Left alone while nothing is cued, so the last cued entry stays known after it is taken.
    if (s.NextReference > 0)
        s.LastCuedReference = s.NextReference;
    const bool held = s.Mode != tmStandby && s.NextTimePointTime.day > 0 && s.CurrentHourStart.day > 0;
    s.TimingState = held ? 1 : 0;
    s.TimeRemaining = s.CurrentTimeRemaining + s.LogTimeRemaining;
    if (held) {
        const kzos::tySplitDate target = TAE_Timing_Target();
        const kzos::tySplitDate n = now();
        const double required = (static_cast<double>(target.day) - n.day) * kzos::kSecondsPerDay +
                                (static_cast<double>(target.seconds) - n.seconds);
        // 610 seconds of log against 600 to the target give 10, an overrun; 590 would give -10.
        s.Overrun = static_cast<float>(s.TimeRemaining - required);
    } else {
        s.Overrun = 0;
    }
    // The next stop: the current event's end, else the end of the next event.
    auto used = [](const tyTAEEvent& e) { return e.Action.Code != 0 && e.Action.Code != taNoAction; };
    const tyTAEEvent& cur = TAE_Events[0];
    const tyTAEEvent& next = TAE_Events[1];
    // Times are held at 0 or above because a negative TimeToStop means that no stop is ahead. With
    // 30 seconds left and a next item of 200 that stops at its end, the figure is 230.
    if (used(cur) && cur.StopAtEnd)
        s.TimeToStop = std::max(0.0f, s.CurrentTimeRemaining);
    else if (used(cur) && used(next) && next.StopAtEnd)
        s.TimeToStop = std::max(0.0f, s.CurrentTimeRemaining) + std::max(0.0f, next.EstimatedLength);
    else
        s.TimeToStop = -1;
}

} // namespace TAEFunctions
