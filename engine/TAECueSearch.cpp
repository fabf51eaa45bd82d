// The search for the next log item and the kind rules that give an item its
// engine action: the voice link and sweeper look-ahead, the talk-over voice
// link, the auto-hook list and the run of hour starts.
#include "engine/TAECueRules.h"
#include "engine/TAEFunctions.h"
#include "engine/cTAEWindowLogic.h"

#include "platform/os/VbNumbers.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cHDItems.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"

namespace TAEFunctions {

using namespace detail;

namespace cueRules {

bool hasCartAudio(const cLogItem& Item)
{
    return Item.HDItem && Item.HDItem->Length(1) > 0;
}

bool takesPart(const cLogItem& Item, bool HourStartsExempt)
{
    if (HourStartsExempt && Item.ItemType == itHourStart)
        return true;
    return Item.ItemStatus > stBad && (Item.ItemStatus & stDeleted) == 0 &&
           (Item.ItemStatus & stDropped) == 0;
}

namespace {

// VC and sweeper look-ahead from Item: the item to cue may become the one
// after it (with the voice link laid over it), or the first item may become
// the sweeper partner of the one after it.
std::shared_ptr<cLogItem> lookAhead(const std::shared_ptr<cLogItem>& Item, bool VoiceLink,
                                    std::shared_ptr<cLogItem>& Sweeper)
{
    // Scripts and links without a cart are marked passed over on the way,
    // whatever their status, so the walk goes on past them.
    auto p = gTAE.Log->GetNextLogItem(Item->Reference, true);
    for (; p; p = gTAE.Log->GetNextLogItem(p->Reference, true)) {
        if (p->ItemType == itLink && p->HDReference.isEmpty()) {
            if (!p->CommandText.isEmpty())
                p->ItemType = itSocialPost;
            else
                p->ItemStatus = stBad;
        } else if (p->ItemType == itScript) {
            p->ItemStatus = stBad;
        }
        if (p->ItemStatus == stGood)
            break;
    }
    if (!p || p->HDReference.isEmpty() || p->ScheduledEndType == etSegue || p->ItemStatus != stGood ||
        !hasCartAudio(*p))
        return Item;
    if (VoiceLink) {
        if (!gTAE.Log->IsLogItemAudio(p->ItemType, false))
            return Item;
    } else if (!gTAE.Log->IsLogItemSweepableAudio(p->ItemType) || !(p->HDItem->IntroEnd(1) > 0)) {
        return Item;
    }
    p->EngineAction = taCartAction;
    if (VoiceLink) {
        p->VCReference = Item->Reference;
        p->VCHDReference = Item->HDReference;
        p->VCHDItem = Item->HDItem;
        p->VCStart = Item->Information(2);
        p->VCFadeInAt = Item->FadeInAt;
        p->VCFadeInLength = Item->FadeInLength;
        p->VCEarlyFadeAt = Item->EarlyFadeAt;
        p->VCEarlyFadeLength = Item->EarlyFadeLength;
        Sweeper.reset();
    } else {
        Sweeper = Item;
        Item->UseAltLevel = true;
    }
    return p;
}

void talkOver()
{
    tyTAEEvent* ev =
        TAE_Events[0].Index > 0 ? &TAE_Events[0] : (TAE_Events[1].Index > 0 ? &TAE_Events[1] : nullptr);
    if (!ev || ev->Action.Code != taCartAction)
        return;
    if (gTAE.StationSettings && !gTAE.StationSettings->FadeUnderTalkOver)
        TAE_Remove_By_Info(ev->Index, tgForceFade);
    if (gTAE.AudioSettings.AutoDuck && !ev->FadeEntrySet && gTAE.Players) {
        const int32_t p = gTAE.Players->FindPlayer(ev->Action.Cart, ev->Action.LogRef);
        if (p > 0) {
            if (ITAEPlayer* pl = gTAE.Players->Item(p))
                pl->SetLevelPoint(lpAutoDuck, CSng(ev->EndTest.Param(4) - 0.5), 0.5f, pl->Level(),
                                  gTAE.AudioSettings.DuckLevel, true);
        }
    }
}

} // namespace

bool hooksAvailable(const cLogItem& Item, std::shared_ptr<cHDItems>* Hooks)
{
    const bool stop = gTAE.StationSettings && gTAE.StationSettings->HooksStopAtNextAutoHook();
    auto hooks = gTAE.Log->GetLogItemsWithHooks(Item.Reference, false, stop, CInt(Item.Information(3)));
    if (Hooks)
        *Hooks = hooks;
    return hooks != nullptr;
}

namespace {

void autoHookRule(const std::shared_ptr<cLogItem>& Item)
{
    std::shared_ptr<cHDItems> hooks;
    if (!hooksAvailable(*Item, &hooks)) {
        auto cart = gTAE.Carts ? gTAE.Carts->GetHDItem(Item->InformationString(4), 3, false) : nullptr;
        if (cart) {
            Item->HDItem = cart;
            Item->EngineAction = taCartAction;
            Item->HDReference = cart->HDReference;
        }
        return;
    }
    if (!gTAE.Carts)
        return;
    auto list = gTAE.Carts->CreateAutoHookList(hooks, CInt(Item->Information(1)), Item->InformationString(1),
                                               Item->InformationString(2), Item->InformationString(3),
                                               CLng(Item->Information(2)), Item->Reference);
    if (list) {
        Item->EngineAction = taAutoHook;
        Item->HDReference = list->HookListText;
        Item->HDItem = list->HookListItem;
    }
}

} // namespace

std::shared_ptr<cLogItem> applyKindRules(std::shared_ptr<cLogItem> Item, bool PreCue,
                                         std::shared_ptr<cLogItem>& Sweeper)
{
    cLogItem& it = *Item;
    const int32_t flags = controlFlags();
    const auto& s = gTAE.StationSettings;
    switch (it.ItemType) {
    case itAbsoluteTime:
        if (!PreCue)
            it.EngineAction = taWaitForAbTime;
        break;
    case itCart:
    case itLink:
    case itNewsStory:
    case itNewsAudio:
        if (hasCartAudio(it)) {
            it.EngineAction = taCartAction;
            it.UseAltLevel = false;
            const int32_t players = gTAE.Players ? gTAE.Players->Count() : 0;
            if (it.ScheduledEndType == etSegue && players >= 2 && s && s->SweeperMode != 2)
                return lookAhead(Item, false, Sweeper);
        }
        break;
    case itVoiceLink:
        if (hasCartAudio(it)) {
            it.EngineAction = taCartAction;
            it.UseAltLevel = true;
            if (PreCue) {
                if (it.Information(1) != 1)
                    return lookAhead(Item, true, Sweeper);
                break;
            }
            it.ScheduledEndType = etAuto;
            it.ActualEndType = etAuto;
            if (it.Information(1) == 1)
                talkOver();
            else
                return lookAhead(Item, true, Sweeper);
        }
        break;
    case itAdvertBreak:
        if ((PreCue || !it.HDReference.isEmpty()) && it.HDItem) {
            it.UseAltLevel = s && s->AdvertBreakAltLevel;
            if (hasCartAudio(it))
                it.EngineAction = taCartAction;
        }
        break;
    case itSong:
        if ((PreCue || !it.HDReference.isEmpty()) && hasCartAudio(it))
            it.EngineAction = taCartAction;
        break;
    case itHardware:
        if (!PreCue)
            it.EngineAction = taSetClearHardware;
        break;
    case itCommand:
        if (!PreCue)
            it.EngineAction = taPerformCommand;
        break;
    case itSocialPost:
        if (!PreCue)
            it.EngineAction = taPerformSocialPost;
        break;
    case itSplitCart:
    case itSplitCartGroup:
    case itSplitAdvertBreak:
        if ((flags & 2) && (it.ItemType != itSplitCartGroup || it.Information(1) > 0)) {
            it.EngineAction = it.ItemType == itSplitCart        ? taStartSplCart
                              : it.ItemType == itSplitCartGroup ? taStartSplGroup
                                                                : taStartSplAd;
            if (!PreCue)
                it.ExtroOverride = static_cast<float>(it.EstimatedLength);
        }
        break;
    case itAutoHook:
        if (it.Information(1) > 0 && it.Information(2) != 0)
            autoHookRule(Item);
        break;
    case itHourStart:
        if (!PreCue) {
            auto run = Item;
            for (auto next = gTAE.Log->GetNextLogItem(run->Reference, false);
                 next && next->ItemType == itHourStart;
                 next = gTAE.Log->GetNextLogItem(run->Reference, false))
                run = next;
            run->EngineAction = taHourStart;
            return run;
        }
        break;
    default:
        break;
    }
    return Item;
}

bool isSplit(int32_t ItemType)
{
    return ItemType == itSplitCart || ItemType == itSplitCartGroup || ItemType == itSplitAdvertBreak;
}

bool preCueableType(int32_t ItemType)
{
    switch (ItemType) {
    case itCart:
    case itLink:
    case itVoiceLink:
    case itNewsStory:
    case itNewsAudio:
    case itAdvertBreak:
    case itSong:
    case itAutoHook:
        return true;
    default:
        return isSplit(ItemType);
    }
}

} // namespace cueRules

using namespace cueRules;

int32_t TAE_Cue_Next_Item()
{
    const QString name = QStringLiteral("TAE_Cue_Next_Item");
    traceStart(name);
    if (!gTAE.Players || gTAE.Players->AvailableCount(11) < 1) {
        traceExit(name, QStringLiteral("No available players"));
        return -1;
    }
    if (!gTAE.Log || !clsTAE) {
        traceExit(name, QStringLiteral("no Station Database"));
        return -1;
    }
    // A hook that claims to add hours without adding any would loop for ever.
    int hoursAdded = 0;
    for (;;) {
        std::shared_ptr<cLogItem> sweeper;
        std::shared_ptr<cLogItem> found;
        for (auto item = gTAE.Log->GetNextLogItem(clsTAE->NextReference, true); item;
             item = gTAE.Log->GetNextLogItem(item->Reference, true)) {
            // A dropped or deleted item is passed over even when an earlier
            // run gave it an action.
            if (!takesPart(*item, true))
                continue;
            if (item->ItemType == itLink && item->HDReference.isEmpty() && !item->CommandText.isEmpty())
                item->ItemType = itSocialPost;
            sweeper.reset();
            auto cue = applyKindRules(item, false, sweeper);
            if (cue->EngineAction != 0) {
                found = cue;
                break;
            }
        }
        if (!found) {
            if (hoursAdded < 48 && TAE_Add_Next_Log_Hour(false)) {
                ++hoursAdded;
                continue;
            }
            if (frmTAE) {
                double index = 0;
                bool take = false;
                frmTAE->ChangeMode(index, tmStandby, false, 10, true, take);
            }
            traceFinish(name);
            return -1;
        }
        trace(QStringLiteral("TAE_Cue_Next_Item:Found Next Item to Cue"), 10, 0);
        int32_t result = 0;
        bool again = false;
        switch (found->EngineAction) {
        case taWaitForAbTime:
            result = TAE_Cue_Ab_Time(found);
            break;
        case taCartAction:
            result = TAE_Cue_Next_Cart(found, sweeper);
            break;
        case taPerformCommand:
            result = TAE_Cue_Command_Event(found);
            break;
        case taSetClearHardware:
            TAE_Cue_Hardware_Event(found);
            again = true;
            break;
        case taPerformSocialPost:
            result = TAE_Cue_Social_Event(found);
            break;
        case taAutoHook:
            result = TAE_Cue_AutoHook(found);
            break;
        case taStartSplAd:
            result = TAE_Cue_Split_Item(found, 0);
            break;
        case taStartSplCart:
            result = TAE_Cue_Split_Item(found, 1);
            break;
        case taStartSplGroup:
            result = TAE_Cue_Split_Item(found, 2);
            break;
        case taHourStart:
            result = TAE_Cue_Hour_Start(found);
            again = result == 0;
            break;
        default:
            break;
        }
        if (again)
            continue;
        if (result == 0 && found->EngineAction != 0 && hasOnAirControl()) {
            const int32_t computer = gTAE.General ? gTAE.General->ComputerID() : 0;
            gTAE.Log->SetLogItemPlaying(found->Reference, computer);
            if (sweeper && sweeper->EngineAction != 0)
                gTAE.Log->SetLogItemPlaying(sweeper->Reference, computer);
        }
        traceFinish(name);
        return result;
    }
}

double TAE_Next_PreCueable_Reference(double Reference)
{
    if (!gTAE.Log)
        return 0;
    const int32_t flags = controlFlags();
    for (auto item = gTAE.Log->GetNextLogItem(Reference, true); item;
         item = gTAE.Log->GetNextLogItem(item->Reference, true)) {
        if (!takesPart(*item, false) || !preCueableType(item->ItemType))
            continue;
        bool ready = hasCartAudio(*item);
        if (isSplit(item->ItemType))
            ready = (flags & 2) != 0;
        else if (item->ItemType == itAutoHook)
            ready = item->Information(1) > 0 && item->Information(2) != 0 &&
                    (hooksAvailable(*item) || !item->InformationString(4).isEmpty());
        if (ready)
            return item->Reference;
    }
    return 0;
}

} // namespace TAEFunctions
