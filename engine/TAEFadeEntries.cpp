// Fade entries: the AutoFade, early and forced fades of an item, their
// updates after a segue edit or an AutoFade decision, and the cue times and
// stop-at-end flags a segue edit moves.
#include "engine/TAEFunctions.h"

#include "platform/os/VbNumbers.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"

#include <algorithm>

namespace TAEFunctions {

using namespace detail;

namespace {

int16_t preCueSeconds()
{
    return gTAE.StationSettings ? gTAE.StationSettings->PreCueSeconds : 0;
}

} // namespace

bool TAE_Add_Fade_Entry(const std::shared_ptr<cLogItem>& LogItem, bool Disabled, bool NoForceFade,
                        float& FadeAt)
{
    FadeAt = 0;
    if (!LogItem || LogItem->EngineAction == 0 || !isAudio(LogItem->ItemType, false))
        return false;
    const cLogItem& it = *LogItem;
    const auto& s = gTAE.StationSettings;
    int32_t code = 0;
    int32_t group = tgAEFade;
    float fadeStart = 0;
    float fadeLength = 0;
    float testAt = 0;
    if (it.AutoFadeStart > 0) {
        if (!s || !s->IsAutoFadeItemType(it.ItemType))
            return false;
        code = taAutoFadeCart;
        fadeStart = it.AutoFadeStart;
        fadeLength = it.AutoFadeLength;
        testAt = fadeStart;
    } else if (it.EarlyFadeAt > 0) {
        code = taEarlyFadeCart;
        fadeStart = it.EarlyFadeAt;
        fadeLength = it.EarlyFadeLength;
        testAt = fadeStart;
    } else {
        if (NoForceFade || it.ItemType != itSong || it.MayNotBeFaded() || !s)
            return false;
        const bool endingFades =
            it.HDItem && (it.HDItem->EndingType == endFades || it.HDItem->EndingType == endSlowFade);
        const bool autoFade = clsTAE && clsTAE->AutoFade;
        bool force = false;
        switch (s->ForceFadeMode) {
        case 0:
            break;
        case 1:
            force = autoFade && endingFades;
            break;
        case 2:
            force = autoFade;
            break;
        case 3:
            force = endingFades;
            break;
        default:
            force = s->ForceFadeMode > 3;
            break;
        }
        if (!force)
            return false;
        float segue = 0;
        if (it.ExtroOverride > 0)
            segue = it.ExtroOverride;
        else if (it.HDItem)
            segue = it.HDItem->Extro(1);
        else
            return false;
        fadeLength = s->AutoFadeLength;
        const auto& a = gTAE.AudioSettings;
        fadeStart = CSng(segue - (a.PlayLevel - a.DeadLevel) / 100.0 * fadeLength);
        code = taForceFadeCart;
        group = tgForceFade;
        testAt = clsTAE && clsTAE->Mode == tmLiveAssist ? CSng(segue - 0.05) : fadeStart;
    }
    tyTAEEntry e = TAE_EmptyEntry;
    e.Disabled = Disabled;
    e.Index = it.Reference;
    e.Group = group;
    e.ItemType = it.ItemType;
    e.Test.Code = ttRelTime;
    e.Test.Param(4) = testAt;
    e.Test.Cart = it.HDReference;
    e.Test.LogRef = it.Reference;
    tyTAEAction& a = e.Actions(1);
    a.Code = code;
    a.Param(2) = fadeStart;
    a.Param(4) = fadeLength;
    a.Cart = it.HDReference;
    a.LogRef = it.Reference;
    e.RemoveInfo(1) = {it.Reference, group};
    for (int j = 1; j <= 4; ++j)
        TAE_Prepare_Action(e.ItemType, e.Actions(j));
    const bool stored = !TAE_Add_Entry(e, 0);
    FadeAt = fadeStart;
    return stored;
}

void TAE_Update_Fade_Entry(int32_t ActionCode, double Reference, const std::shared_ptr<cHDItem>& HDItem,
                           float FadeAt, float FadeLength)
{
    bool found = false;
    const double lead = preCueSeconds();
    for (int16_t i = 1; i <= kActiveSlots; ++i) {
        if (TAE_Active(i).Index != Reference || TAE_Active(i).Test.Code != ttRelTime)
            continue;
        for (int j = 1; j <= 4; ++j) {
            tyTAEEntry& e = TAE_Active(i);
            if (e.Test.Code == 0)
                break;
            tyTAEAction& a = e.Actions(j);
            if (a.Code == taPreCueNextItem)
                e.Test.Param(4) = std::max(0.5, static_cast<double>(FadeAt) - lead);
            if (a.Code == ActionCode) {
                found = true;
                if (FadeAt > 0) {
                    a.Param(4) = FadeLength;
                    e.Test.Param(4) = FadeAt;
                } else {
                    TAE_Remove_Entry(i);
                    break;
                }
            }
        }
    }
    if (FadeAt > 0 && !found && HDItem) {
        auto temp = std::make_shared<cLogItem>();
        temp->Reference = Reference;
        temp->EngineAction = taCartAction;
        temp->ItemType = itSong;
        temp->AutoFadeStart = FadeAt;
        temp->AutoFadeLength = FadeLength;
        temp->HDItem = HDItem;
        temp->HDReference = HDItem->HDReference;
        float at = 0;
        for (int e = 0; e < 2; ++e) {
            tyTAEEvent& ev = TAE_Events[e];
            if (Reference != ev.Index)
                continue;
            if (TAE_Add_Fade_Entry(temp, e == 1, ev.IsSweeper, at))
                ev.FadeEntrySet = true;
            found = true;
            break;
        }
    }
    if (found) {
        TAE_Update_Early_Deaths();
        TAE_Update_Current_Time_Remaining();
    }
}

void TAE_Shift_Cue_Times(double Reference, float NewTime)
{
    const double lead = preCueSeconds();
    for (int i = 1; i <= kActiveSlots; ++i) {
        tyTAEEntry& e = TAE_Active(i);
        if (e.Index != Reference)
            continue;
        auto has = [&e](int32_t code) {
            for (int j = 1; j <= 4; ++j) {
                if (e.Actions(j).Code == code)
                    return true;
            }
            return false;
        };
        if (e.Test.Code == ttRelTime && has(taPreCueNextItem))
            e.Test.Param(4) = std::max(0.1, static_cast<double>(NewTime) - lead);
        else if (e.Test.Code == ttCueNext && has(taCueNextItem))
            e.Test.Param(4) = NewTime;
    }
}

void TAE_Set_Event_StopAtEnd(double Reference, int32_t Ending)
{
    for (auto& ev : TAE_Events) {
        if (ev.Index == Reference)
            ev.StopAtEnd = Ending == 0;
    }
}

} // namespace TAEFunctions
