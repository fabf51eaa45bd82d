// The on-air item's early deaths and time remaining.
#include "engine/TAEFunctions.h"

#include "platform/os/VbNumbers.h"
#include "platform/sorrel/cHDItem.h"

namespace TAEFunctions {

using namespace detail;

namespace {

ITAEPlayer* player(int32_t p)
{
    return gTAE.Players && p >= 1 && p <= gTAE.Players->Count() ? gTAE.Players->Item(p) : nullptr;
}

float earlyDeath(const tyTAEEvent& Event)
{
    const auto& audio = gTAE.AudioSettings;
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
                if (p == 0 && gTAE.Players)
                    p = gTAE.Players->FindPlayer(e.Test.Cart, e.Index);
                fires = t;
                ITAEPlayer* pl = player(p);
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
            candidate = CSng(fires);
            if (candidate > 0)
                candidate = CSng(fires + effective);
        }
        if (candidate > 0 && (death == 0 || candidate < death))
            death = candidate;
    }
    return death;
}

} // namespace

void TAE_Update_Early_Deaths()
{
    for (auto& ev : TAE_Events)
        ev.EarlyDeath = earlyDeath(ev);
}

int32_t TAE_Update_Current_Time_Remaining()
{
    auto used = [](const tyTAEEvent& e) { return e.Action.Code != 0 && e.Action.Code != taNoAction; };
    const tyTAEEvent* ev = used(TAE_Events[0])   ? &TAE_Events[0]
                           : used(TAE_Events[1]) ? &TAE_Events[1]
                                                 : nullptr;
    if (!ev) {
        TAE_CurrentPlayer = 0;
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
        if (a.Param(3) == n.day)
            remaining = CSng(a.Param(4) - n.seconds);
        break;
    }
    case taCartAction:
    case taAutoHook: {
        int32_t p = CLng(a.Param(1)) & 0xFF;
        if (p <= 0 && gTAE.Players)
            p = gTAE.Players->FindPlayer(testCart(a.Cart), ev->Index);
        ITAEPlayer* pl = player(p);
        if (!pl)
            break;
        TAE_CurrentPlayer = isCurrent ? static_cast<int16_t>(p) : 0;
        found = true;
        elapsed = pl->Position();
        float end = 0;
        if (ev->EndTest.Code == ttCartDead && ev->EndTest.Param(4) > 0)
            end = CSng(ev->EndTest.Param(4));
        else if (const auto hd = pl->HDItem())
            end = hd->Extro(1);
        if (ev->EarlyDeath != 0 && ev->EarlyDeath < end)
            end = ev->EarlyDeath;
        remaining = end - pl->Position();
        break;
    }
    case taStartSplAd:
    case taStartSplGroup:
    case taStartSplCart:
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
        clsTAE->CurrentEndTime = addSeconds(now(), remaining);
    }
    if (!found)
        TAE_CurrentPlayer = 0;
    return 0;
}

// The timing pass needs the station database's connection; without one
// (this client's remote log never offers it) it ends at its guard.
void TAE_UpdateLogTimes(bool Force)
{
    (void)Force;
    if (!gTAE.Log || !clsTAE || !gTAE.Log->HasADOConnection())
        return;
}

} // namespace TAEFunctions
