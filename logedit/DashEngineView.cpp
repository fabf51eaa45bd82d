#include "logedit/DashEngineView.h"

#include "engine/TAEFunctions.h"
#include "platform/sorrel/cHDItem.h"

using namespace TAEFunctions;

tyDashEngine TAEDashEngine(bool LogHasEngine)
{
    tyDashEngine e;
    if (!clsTAE)
        return e;
    const cTAEState& s = *clsTAE;
    e.Exists = true;
    e.LogHasEngine = LogHasEngine;
    e.Mode = s.Mode;
    e.AutoFade = s.AutoFade;
    e.CurrentReference = s.CurrentReference;
    e.LastCuedReference = s.LastCuedReference;
    e.CurrentHourStart = s.CurrentHourStart;
    e.ShowTitle = s.ShowTitle;
    e.EventElapsed = s.CurrentElapsed;
    e.EventRemaining = s.CurrentTimeRemaining;
    e.TimeRemaining = s.TimeRemaining;
    e.TimingState = s.TimingState;
    e.TimeToStop = s.TimeToStop;
    e.Overrun = s.Overrun;
    e.CurrentPlayer = TAE_CurrentPlayer;
    const tyTAEEvent& cur = TAE_Events[0];
    e.CurrentIndex = cur.Index;
    e.CurrentItemType = cur.ItemType;
    e.AudioPlaying = cur.AudioPlaying;
    e.SecondaryCart = cur.SegueCart;
    e.SecondaryReference = cur.SegueIndex;
    e.SecondaryStart = cur.SegueTime;
    e.Selector = cur.Group;
    e.SplitDone = cur.SplitDone;
    e.NextIndex = TAE_Events[1].Index;
    e.NextSecondaryReference = TAE_Events[1].SegueIndex;
    return e;
}

std::optional<tyDashPlayer> TAEDashPlayer(int32_t Number)
{
    if (!gTAE.Players || Number < 1 || Number > gTAE.Players->Count())
        return std::nullopt;
    ITAEPlayer* p = gTAE.Players->Item(Number);
    if (!p)
        return std::nullopt;
    tyDashPlayer d;
    d.State = p->State();
    d.Position = p->Position();
    d.HDItem = p->HDItem();
    d.LogReference = p->LogReference();
    d.HasPlayInfo = p->PlayInfoLogReference(d.PlayInfoReference);
    if (d.HDItem) {
        const float length = d.HDItem->Length(1);
        d.TimeRemaining = length - d.Position;
        d.PercentPlayed = length > 0 ? d.Position / length * 100.0f : 0;
        if (d.HDItem->IntroEnd(1) > 0 && d.Position < d.HDItem->IntroEnd(1) && d.State == psPlaying)
            d.PlayPhase = 5;
    }
    return d;
}
