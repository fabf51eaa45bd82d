// Cueing: the fade entries, the search for the next log item with its kind
// rules and look-aheads, adding the next hour, and the normal cart cue.
#include "engine/TAEFunctions.h"
#include "engine/cTAEWindowLogic.h"

#include "platform/os/VbNumbers.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cHDItems.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"

#include <algorithm>

namespace TAEFunctions {

using namespace detail;

namespace {

const QString kModule = QStringLiteral("TAEFunctions:");

void start(const QString& Name)
{
    trace(QStringLiteral("Start ") + kModule + Name, 10, 1);
}

void finish(const QString& Name)
{
    trace(QStringLiteral("Finish ") + kModule + Name, 10, 2);
}

// Closes a start trace on an early leave: it passes the same last argument, 2, as finish, but adds
// the reason to the text.
void exitWith(const QString& Name, const QString& Reason)
{
    trace(QStringLiteral("Exit ") + kModule + Name + QStringLiteral(" - ") + Reason, 10, 2);
}

// An item may carry a cart object with no playable length, so a non-null HDItem alone is not
// enough for the kind rules to give a cart action.
bool hasCartAudio(const cLogItem& Item)
{
    return Item.HDItem && Item.HDItem->Length(1) > 0;
}

// An item takes part when its status is above 1 and neither bit 4 nor bit 16 is set: status 2
// passes, while 1, 6 (2+4) and 18 (2+16) fail. That is why lookAhead can take an item out of the
// walk by setting its status to 1. Type 98 items skip the status test when HourStartsExempt is
// set, as the main search asks and the pre-cue walks do not.
bool takesPart(const cLogItem& Item, bool HourStartsExempt)
{
    if (HourStartsExempt && Item.ItemType == 98)
        return true;
    return Item.ItemStatus > 1 && (Item.ItemStatus & 4) == 0 && (Item.ItemStatus & 16) == 0;
}

// The engine's own copy of a cart: fades and hook lists change it, the
// station log's cache must keep the cart as the store gave it.
std::shared_ptr<cHDItem> ownCopy(const std::shared_ptr<cHDItem>& Item)
{
    return Item ? std::make_shared<cHDItem>(*Item) : nullptr;
}

// Without station settings the lead is 0, so the pre-cue time then falls on the given time itself,
// apart from the callers' lower limits.
int16_t preCueSeconds()
{
    return gTAE.StationSettings ? gTAE.StationSettings->PreCueSeconds : 0;
}

// VC and sweeper look-ahead from Item: the item to cue may become the one
// after it (with the voice link laid over it), or the first item may become
// the sweeper partner of the one after it.
std::shared_ptr<cLogItem> lookAhead(const std::shared_ptr<cLogItem>& Item, bool VoiceLink,
                                    std::shared_ptr<cLogItem>& Sweeper)
{
    // The walk looks for a status of exactly 2, which is narrower than takesPart. On the way it
    // settles items that have nothing to play: a type 3 with no cart reference becomes a type 51
    // if it has command text, otherwise it and type 8 items get status 1 and drop out of later
    // searches.
    auto p = gTAE.Log->GetNextLogItem(Item->Reference, true);
    while (p && p->ItemStatus != 2) {
        if (p->ItemType == 3 && p->HDReference.isEmpty()) {
            if (!p->CommandText.isEmpty())
                p->ItemType = 51;
            else
                p->ItemStatus = 1;
        } else if (p->ItemType == 8) {
            p->ItemStatus = 1;
        }
        if (p->ItemStatus == 2)
            break;
        p = gTAE.Log->GetNextLogItem(p->Reference, true);
    }
    // Returning Item here means it is cued by itself, with no partner. The end type test refuses a
    // second item with end type 100, the value that applyKindRules takes as the request for a
    // sweeper look-ahead, so two such items are not paired with each other.
    if (!p || p->HDReference.isEmpty() || p->ScheduledEndType == 100 || p->ItemStatus != 2 ||
        !hasCartAudio(*p))
        return Item;
    if (VoiceLink) {
        // A voice link may lie over an audio item accepted by the log, while a sweeper also needs
        // a host whose intro end is above 0, because its start time is worked out from the intro.
        if (!gTAE.Log->IsLogItemAudio(p->ItemType, false))
            return Item;
    } else if (!gTAE.Log->IsLogItemSweepableAudio(p->ItemType) || !(p->HDItem->IntroEnd(1) > 0)) {
        return Item;
    }
    // The kind rules have run for Item and not for p, so p must be given its action here. Without
    // it the caller would see an action of 0 and pass the host over.
    p->EngineAction = taCartAction;
    if (VoiceLink) {
        // The voice link stops being an item of its own in this cue. What is needed to play it
        // travels on the host's VC fields, and cueCart turns them into a load entry and a play
        // entry timed from VCStart.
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
        // TAE_Cue_Sweeper_Cart passes 256 by itself. This flag matters when the sweeper turns out
        // too long and is cued alone as a normal cart, where cueCart reads it to choose 256 over
        // 0.
        Item->UseAltLevel = true;
    }
    return p;
}

// Prepares the item that the talk-over will run across: the current event if it has a reference,
// otherwise the next one. It acts on plain carts and leaves hook lists and other actions alone.
void talkOver()
{
    tyTAEEvent* ev =
        TAE_Events[0].Index > 0 ? &TAE_Events[0] : (TAE_Events[1].Index > 0 ? &TAE_Events[1] : nullptr);
    if (!ev || ev->Action.Code != taCartAction)
        return;
    // With fading under talk-over switched off, a forced fade already stored for the item is taken
    // away again, so its music holds until the end test.
    if (gTAE.StationSettings && !gTAE.StationSettings->FadeUnderTalkOver)
        TAE_Remove_By_Info(ev->Index, tgForceFade);
    // The duck starts half a second before the time in the event's end test: an end time of 180
    // gives 179.5. An event whose own fade was already recorded is left out, so that the duck and
    // the fade do not both drive the level.
    if (gTAE.AudioSettings.AutoDuck && !ev->FadeEntrySet && gTAE.Players) {
        const int32_t p = gTAE.Players->FindPlayer(ev->Action.Cart, ev->Action.LogRef);
        if (p > 0) {
            if (ITAEPlayer* pl = gTAE.Players->Item(p))
                pl->SetLevelPoint(lpAutoDuck, CSng(ev->EndTest.Param(4) - 0.5), 0.5f, pl->Level(),
                                  gTAE.AudioSettings.DuckLevel, true);
        }
    }
}

// Asks the log for the hooks belonging to this item. A null list is the answer for none, and
// callers that need the list itself receive it through Hooks.
bool hooksAvailable(const cLogItem& Item, std::shared_ptr<cHDItems>* Hooks = nullptr)
{
    const bool stop = gTAE.StationSettings && gTAE.StationSettings->HooksStopAtNextAutoHook();
    auto hooks = gTAE.Log->GetLogItemsWithHooks(Item.Reference, false, stop, CInt(Item.Information(3)));
    if (Hooks)
        *Hooks = hooks;
    return hooks != nullptr;
}

// Turns a type 21 item into something playable. With hooks it becomes a hook list whose text is
// kept in HDReference, where cueCart later reads it as the cart. Without hooks the cart named in
// InformationString(4) is used and the item is cued as an ordinary cart. If neither can be had the
// item is left as it was.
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

// The kind rules: the engine action an item gets, with what they write on
// it. PreCue selects the pre-cue walk's narrower rules. Returns the item to
// cue (a look-ahead may move on to the item after).
std::shared_ptr<cLogItem> applyKindRules(std::shared_ptr<cLogItem> Item, bool PreCue,
                                         std::shared_ptr<cLogItem>& Sweeper)
{
    cLogItem& it = *Item;
    const int32_t flags = controlFlags();
    const auto& s = gTAE.StationSettings;
    switch (it.ItemType) {
    case 1:
        // Waits, hardware settings, commands, social posts and hour starts get their action in the
        // full cue and not in the pre-cue, since they have no audio to load ahead.
        if (!PreCue)
            it.EngineAction = taWaitForAbTime;
        break;
    case 2:
    case 3:
    case 41:
    case 42:
        if (hasCartAudio(it)) {
            it.EngineAction = taCartAction;
            it.UseAltLevel = false;
            // A sweeper is paired with its host when the engine has at least two players and the
            // sweeper mode is not 2. Otherwise it is cued as a plain cart at the normal level.
            const int32_t players = gTAE.Players ? gTAE.Players->Count() : 0;
            if (it.ScheduledEndType == 100 && players >= 2 && s && s->SweeperMode != 2)
                return lookAhead(Item, false, Sweeper);
        }
        break;
    case 9:
        if (hasCartAudio(it)) {
            it.EngineAction = taCartAction;
            it.UseAltLevel = true;
            // The pre-cue must not disturb what is on air, so it leaves out the end types and the
            // talk-over that the full cue applies below. Information(1) equal to 1 keeps the voice
            // item by itself, and other values look for a host.
            if (PreCue) {
                if (it.Information(1) != 1)
                    return lookAhead(Item, true, Sweeper);
                break;
            }
            // The end types are written before the look-ahead, so they stay on the voice item
            // whether or not a host is found for it.
            it.ScheduledEndType = 50;
            it.ActualEndType = 50;
            if (it.Information(1) == 1)
                talkOver();
            else
                return lookAhead(Item, true, Sweeper);
        }
        break;
    case 4:
        // The full cue also asks for a cart reference, while the pre-cue is content with the cart
        // object. The level choice is written even when the cart has no length and no action
        // follows.
        if ((PreCue || !it.HDReference.isEmpty()) && it.HDItem) {
            it.UseAltLevel = s && s->AdvertBreakAltLevel;
            if (hasCartAudio(it))
                it.EngineAction = taCartAction;
        }
        break;
    case 7:
        if ((PreCue || !it.HDReference.isEmpty()) && hasCartAudio(it))
            it.EngineAction = taCartAction;
        break;
    case 5:
        if (!PreCue)
            it.EngineAction = taSetClearHardware;
        break;
    case 11:
        if (!PreCue)
            it.EngineAction = taPerformCommand;
        break;
    case 51:
        if (!PreCue)
            it.EngineAction = taPerformSocialPost;
        break;
    case 12:
    case 13:
    case 14:
        // Split items need bit 2 of the control flags, and a type 13 also needs Information(1)
        // above 0. The full cue copies the estimated length into ExtroOverride, and the pre-cue
        // leaves that field alone.
        if ((flags & 2) && (it.ItemType != 13 || it.Information(1) > 0)) {
            it.EngineAction = it.ItemType == 12   ? taStartSplCart
                              : it.ItemType == 13 ? taStartSplGroup
                                                  : taStartSplAd;
            if (!PreCue)
                it.ExtroOverride = static_cast<float>(it.EstimatedLength);
        }
        break;
    case 21:
        if (it.Information(1) > 0 && it.Information(2) != 0)
            autoHookRule(Item);
        break;
    case 98:
        if (!PreCue) {
            // Hour starts that follow each other directly are collapsed into the last one. With
            // three in a row, the third gets the action and is returned, so hours without items
            // are passed in a single step.
            auto run = Item;
            for (auto next = gTAE.Log->GetNextLogItem(run->Reference, false); next && next->ItemType == 98;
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
    return ItemType == 12 || ItemType == 13 || ItemType == 14;
}

// The kinds that can be loaded ahead: carts with audio, split items, auto-hooks.
bool preCueableType(int32_t ItemType)
{
    // This filter runs before the kind rules in the pre-cue, so a kind missing here is not loaded
    // ahead even if applyKindRules would give it an action. A new playable kind must be added in
    // both places.
    switch (ItemType) {
    case 2:
    case 3:
    case 9:
    case 41:
    case 42:
    case 4:
    case 7:
    case 21:
        return true;
    default:
        return isSplit(ItemType);
    }
}

tyTAEEntry newEntry(const cLogItem& Item, int32_t Group)
{
    return itemEntry(Item, Group, Group);
}

// Fills the fade-in or duck parameters of a cart action from its item.
void fadeInOrDuck(tyTAEAction& a, const cLogItem& Item)
{
    // Fade-in and duck exclude each other: an item that fades in on load gets -1 for both duck
    // points. DuckAt and RestoreAt are themselves -1 when TAE_Cue_Next_Cart has found no reason to
    // duck.
    if (Item.FadeInOnLoad) {
        a.Param(7) = Item.FadeInAt;
        a.Param(8) = Item.FadeInLength;
        a.Param(5) = -1;
        a.Param(6) = -1;
    } else {
        a.Param(5) = Item.DuckAt;
        a.Param(6) = Item.RestoreAt;
    }
}

} // namespace

namespace detail {

// Builds the common base of the cueing entries: a blank entry tied to the item, with an inactive
// test. The first removal slot names the same item, so when the entry is done it clears the groups
// in RemoveGroup for that item.
tyTAEEntry itemEntry(const cLogItem& Item, int32_t Group, int32_t RemoveGroup)
{
    tyTAEEntry e = TAE_EmptyEntry;
    e.Test = TAE_NoAction;
    e.Index = Item.Reference;
    e.Group = Group;
    e.ItemType = Item.ItemType;
    e.RemoveInfo(1) = {Item.Reference, RemoveGroup};
    return e;
}

// Tells whether the current event has an end test that the next item can hang on. If so the next
// item starts by that test, and if not it waits for a GO.
bool chained()
{
    const int32_t code = TAE_Events[0].EndTest.Code;
    return code != 0 && code != taNoAction;
}

} // namespace detail

// ---- Fade entries ----

bool TAE_Add_Fade_Entry(const std::shared_ptr<cLogItem>& LogItem, bool Disabled, bool NoForceFade,
                        float& FadeAt)
{
    // FadeAt is cleared first so that a refusal leaves 0. Once an entry has been built it holds
    // the fade start even when storing fails, so callers must read the return value as well.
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
    // The first kind of fade that has a time decides: auto-fade, then early fade, then a forced
    // fade. A set auto-fade on an item type that the station does not auto-fade ends the call and
    // does not fall back to the early fade.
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
        // Forced fades are limited to fadeable type 7 items and need settings. A sweeper played
        // first passes NoForceFade, because it should be heard until its host starts.
        if (NoForceFade || it.ItemType != 7 || !it.IsFadeable() || !s)
            return false;
        const bool endingFades = it.HDItem && (it.HDItem->EndingType == 2 || it.HDItem->EndingType == 8);
        const bool autoFade = clsTAE && clsTAE->AutoFade;
        bool force = false;
        // Mode 0 forces nothing, 1 needs both the AutoFade switch and a fitting ending type, 2
        // needs the switch, 3 the ending type, and anything above 3 forces the fade. A negative
        // mode forces nothing.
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
        // An override on the log item wins over the cart's own segue point. With neither there is
        // no time to count back from, so no fade is made.
        if (it.ExtroOverride > 0)
            segue = it.ExtroOverride;
        else if (it.HDItem)
            segue = it.HDItem->Extro(1);
        else
            return false;
        fadeLength = s->AutoFadeLength;
        const auto& a = gTAE.AudioSettings;
        // Counts back from the segue by the share of the fade that lies between play level and
        // dead level. With levels 90 and 10, a fade length of 5 and a segue at 200, the share is
        // 0.8 and the start is 200 - 0.8 * 5 = 196.
        fadeStart = CSng(segue - (a.PlayLevel - a.DeadLevel) / 100.0 * fadeLength);
        code = taForceFadeCart;
        group = tgForceFade;
        // In live assist the test waits until 0.05 seconds before the segue, which gives a GO the
        // chance to come first. In other modes it fires at the computed start. The fade start
        // handed back through FadeAt is the same in both cases.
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
    // The four actions are prepared before the entry is stored, because TAE_Add_Entry is handed
    // the finished entry.
    for (int j = 1; j <= 4; ++j)
        TAE_Prepare_Action(e.ItemType, e.Actions(j));
    // TAE_Add_Entry answers true for failure, so its result is turned round here: this function
    // returns true when the entry was stored.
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
        // An item may own several active entries, and those with a relative-time test are the ones
        // that carry a fade or pre-cue time. All slots are searched, because nothing tells in
        // advance where they sit.
        if (TAE_Active(i).Index != Reference || TAE_Active(i).Test.Code != ttRelTime)
            continue;
        for (int j = 1; j <= 4; ++j) {
            tyTAEEntry& e = TAE_Active(i);
            if (e.Test.Code == 0)
                break;
            tyTAEAction& a = e.Actions(j);
            // The next item must be loaded before the new fade point, so its pre-cue moves along.
            // With a lead of 10, a fade at 30 gives 20, and a fade at 6 gives the lower limit of
            // 0.5.
            if (a.Code == taPreCueNextItem)
                e.Test.Param(4) = std::max(0.5, static_cast<double>(FadeAt) - lead);
            if (a.Code == ActionCode) {
                found = true;
                // A positive time changes the stored fade in place, and zero or less removes it.
                // After a removal the slot no longer holds this entry, so its remaining actions
                // must not be looked at.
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
    // No fade entry existed, so one is made through TAE_Add_Fade_Entry with a temporary log item.
    // Setting AutoFadeStart and type 7 steers that function into its auto-fade branch, so the
    // station must allow auto-fades for type 7.
    if (FadeAt > 0 && !found && HDItem) {
        auto temp = std::make_shared<cLogItem>();
        temp->Reference = Reference;
        temp->EngineAction = taCartAction;
        temp->ItemType = 7;
        temp->AutoFadeStart = FadeAt;
        temp->AutoFadeLength = FadeLength;
        temp->HDItem = HDItem;
        temp->HDReference = HDItem->HDReference;
        float at = 0;
        for (int e = 0; e < 2; ++e) {
            tyTAEEvent& ev = TAE_Events[e];
            if (Reference != ev.Index)
                continue;
            // The entry is stored disabled when the item is still the next event (e is 1) and
            // enabled when it is the current one. FadeEntrySet is set when the entry was stored,
            // and talkOver reads it.
            if (TAE_Add_Fade_Entry(temp, e == 1, ev.IsSweeper, at))
                ev.FadeEntrySet = true;
            found = true;
            break;
        }
    }
    // Early deaths and remaining time depend on the fade times, so they are worked out again, and
    // skipped when no fade entry or event matched.
    if (found) {
        TAE_Update_Early_Deaths();
        TAE_Update_Current_Time_Remaining();
    }
}

// Moves the two look-ahead entries of an item to a new end point. The pre-cue keeps its lead but
// stays at 0.1 or later, while the cue-next entry takes NewTime as it is: with a lead of 10, a
// NewTime of 30 puts them at 20 and 30.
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

// Both events are checked, so the change takes effect whether the item is playing or waiting. An
// Ending of 0 switches stopping on, and any other value switches it off.
void TAE_Set_Event_StopAtEnd(double Reference, int32_t Ending)
{
    for (auto& ev : TAE_Events) {
        if (ev.Index == Reference)
            ev.StopAtEnd = Ending == 0;
    }
}

// ---- The next log item ----

int32_t TAE_Cue_Next_Item()
{
    const QString name = QStringLiteral("TAE_Cue_Next_Item");
    start(name);
    if (!gTAE.Players || gTAE.Players->AvailableCount(11) < 1) {
        exitWith(name, QStringLiteral("No available players"));
        return -1;
    }
    if (!gTAE.Log || !clsTAE) {
        exitWith(name, QStringLiteral("no Station Database"));
        return -1;
    }
    // A hook that claims to add hours without adding any would loop for ever.
    int hoursAdded = 0;
    // The loop searches again after an hour was added and after cues that leave nothing to play.
    // Each pass starts from clsTAE->NextReference, so such a cue must move that reference on or
    // take its item out of play, or the same item would be found again.
    for (;;) {
        std::shared_ptr<cLogItem> sweeper;
        std::shared_ptr<cLogItem> found;
        for (auto item = gTAE.Log->GetNextLogItem(clsTAE->NextReference, true); item;
             item = gTAE.Log->GetNextLogItem(item->Reference, true)) {
            // A dropped or deleted item is passed over even when an earlier
            // run gave it an action.
            if (!takesPart(*item, true))
                continue;
            if (item->ItemType == 3 && item->HDReference.isEmpty() && !item->CommandText.isEmpty())
                item->ItemType = 51;
            // The partner belongs to one candidate, so it is cleared before the rules run for the
            // next.
            sweeper.reset();
            auto cue = applyKindRules(item, false, sweeper);
            // The rules may hand back a different item than the one examined, so the action is
            // read from cue and not from item.
            if (cue->EngineAction != 0) {
                found = cue;
                break;
            }
        }
        // The log has run out. An added hour sends the search round again from the same reference,
        // and the count covers the whole call. When no hour can be added the engine is put into
        // standby, and the caller gets -1.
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
            finish(name);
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
            // A hardware setting takes no playing time, so the search goes on and the same call
            // also cues the item after it.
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
            // An hour start that was handled leads straight on to the first item of that hour. A
            // non-zero result leaves the loop and is returned.
            again = result == 0;
            break;
        default:
            break;
        }
        if (again)
            continue;
        // Items are marked as playing in the log by the computer that has on-air control, and
        // after success. TAE_Cue_Next_Cart takes both pointers by reference: when the sweeper
        // plays alone, found is now the sweeper and sweeper is null, so the host stays unmarked
        // and can be found later.
        if (result == 0 && found->EngineAction != 0 && hasOnAirControl()) {
            const int32_t computer = gTAE.General ? gTAE.General->ComputerID() : 0;
            gTAE.Log->SetLogItemPlaying(found->Reference, computer);
            if (sweeper && sweeper->EngineAction != 0)
                gTAE.Log->SetLogItemPlaying(sweeper->Reference, computer);
        }
        finish(name);
        return result;
    }
}

// Adds one hour from the station's template and returns true if the hook reports it as added.
// Trimming the old log is an extra after success and does not change the answer.
bool TAE_Add_Next_Log_Hour(bool TrimOldLog)
{
    const auto& s = gTAE.StationSettings;
    if (!s || s->AutoHourTemplate.isEmpty() || !gTAE.Log || !clsTAE)
        return false;
    kzos::tySplitDate newHour;
    float offset = 0;
    // With no current hour the new one follows the hour of the last log item. For an empty log it
    // is counted from the present time, which gives a point one hour from now.
    if (clsTAE->CurrentHourStart.day == 0) {
        const double last = gTAE.Log->GetLastItemReference(0);
        newHour = last != 0 ? gTAE.Log->GetHourStartSD(last) : now();
        newHour = addSeconds(newHour, 3600);
    } else {
        newHour = addSeconds(clsTAE->CurrentHourStart, 3600);
        const auto n = now();
        const int32_t hourNow = static_cast<int32_t>(n.seconds / 3600);
        // When the new hour is the one the clock is in, the amount by which the current item
        // overruns into it becomes the offset. An hour starting at 54000 with an end time of 54090
        // on the same day gives 90. An end before the hour gives 0, and the day difference keeps
        // this right across midnight.
        if (newHour.day == n.day && newHour.seconds == hourNow * 3600.0f) {
            const double between = (static_cast<double>(clsTAE->CurrentEndTime.day) - newHour.day) * 86400.0 +
                                   (clsTAE->CurrentEndTime.seconds - newHour.seconds);
            offset = CSng(std::max(0.0, between));
        }
    }
    // An hour that already has its start item is not added a second time. The false tells
    // TAE_Cue_Next_Item that this call gave it nothing new to search.
    if (gTAE.Log->GetHourStartLogItem(gTAE.Log->GetHourFirstReferenceBySD(newHour)))
        return false;
    const bool noUser = true; // no user manager in this program
    // Without hooks the result is an empty QVariant, which reads as false, so the hour counts as
    // not added.
    const QVariant added =
        gTAE.Hooks ? gTAE.Hooks->AddQuicklayHour(newHour, s->AutoHourTemplate, noUser, offset) : QVariant();
    if (!added.toBool())
        return false;
    if (!TrimOldLog || s->KeepLogDays <= 0 || !s->TrimOldLog)
        return true;
    const double first = gTAE.Log->GetFirstItemReference(0);
    if (first == 0)
        return true;
    auto cutOff = addSeconds(now(), -static_cast<double>(s->KeepLogDays) * 86400.0);
    const double cutDays = cutOff.day + cutOff.seconds / 86400.0;
    const double hourDays = newHour.day + newHour.seconds / 86400.0;
    // If playout runs well behind the clock, the plain cut-off could reach the hour just added.
    // With 7 days kept and a new hour from 10 days ago, the cut-off moves to two hours before that
    // hour, so the material around the playing position stays.
    if (!(cutDays < hourDays))
        cutOff = addSeconds(newHour, -7200);
    // The earlier silent mode is kept and put back, because the log is shared and its user may
    // already have had it silent.
    const bool silent = gTAE.Log->SilentMode();
    gTAE.Log->setSilentMode(true);
    gTAE.Log->RemoveFromLog(gTAE.Log->GetHourStartSD(first), cutOff, QString(168, QLatin1Char('Y')));
    gTAE.Log->setSilentMode(silent);
    return true;
}

// Answers where the next loadable item is without writing on any log item, unlike applyKindRules.
// Its readiness tests repeat the conditions of those rules, so a change in one has to be carried
// over to the other. The search starts after Reference, and 0 means that none was found.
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
        // For split items the control flag replaces the audio test. A type 21 item is ready if it
        // has hooks or names a fallback cart, the same two sources that autoHookRule uses.
        if (isSplit(item->ItemType))
            ready = (flags & 2) != 0;
        else if (item->ItemType == 21)
            ready = item->Information(1) > 0 && item->Information(2) != 0 &&
                    (hooksAvailable(*item) || !item->InformationString(4).isEmpty());
        if (ready)
            return item->Reference;
    }
    return 0;
}

// Used by the pre-cue: the walk from the pre-cue reference to the first item
// that its narrower kind rules give an action.
std::shared_ptr<cLogItem> preCueWalk(double From, std::shared_ptr<cLogItem>& Sweeper)
{
    // The item at From itself is examined first, whereas the main search begins with the item
    // after its reference. From is therefore expected to be a candidate, such as the one
    // TAE_Next_PreCueable_Reference returns.
    for (auto item = gTAE.Log->GetLogItem(From, true); item;
         item = gTAE.Log->GetNextLogItem(item->Reference, true)) {
        if (!takesPart(*item, false) || !preCueableType(item->ItemType))
            continue;
        Sweeper.reset();
        auto cue = applyKindRules(item, true, Sweeper);
        if (cue->EngineAction != 0)
            return cue;
    }
    return nullptr;
}

// ---- The cart cue ----

void TAE_Cue_Sweeper_Cart(const std::shared_ptr<cLogItem>& HostItem,
                          const std::shared_ptr<cLogItem>& SweeperItem, bool Deferred)
{
    // Stores the entries that close, load and start a sweeper over its host. They are tied to the
    // host's cart and stored disabled, and the host's play entry enables them through the sweeper
    // reference. The host therefore needs its SweeperReference before it is cued.
    if (!HostItem || !SweeperItem)
        return;
    const QString name = QStringLiteral("TAE_Cue_Sweeper_Cart");
    start(name);
    const cLogItem& h = *HostItem;
    const cLogItem& sw = *SweeperItem;
    const float hIntroEnd = h.HDItem ? h.HDItem->IntroEnd(1) : 0.0f;
    const float hIntroStart = h.HDItem ? h.HDItem->IntroStart(1) : 0.0f;
    const float sExtro = sw.HDItem ? sw.HDItem->Extro(1) : 0.0f;
    const int32_t mode = gTAE.StationSettings ? gTAE.StationSettings->SweeperMode : 0;
    float startAt = 0;
    // Mode 0, or one free player at most, lets the sweeper end with the intro: an intro end of 12
    // and a sweeper segue point of 4 give a start at 8. Mode 1 starts it just after the intro
    // start. TAE_Cue_Next_Cart writes SweeperStartAt by the same formulas for the display of the
    // next event.
    if (gTAE.Players->AvailableCount(11) <= 1 || mode == 0)
        startAt = hIntroEnd - sExtro;
    else if (mode == 1)
        startAt = hIntroStart + 0.01f;

    // Tests look at the host while index and removal name the sweeper, so the entry watches one
    // cart and is cleared with the other.
    auto entry = [&](int32_t Group, int32_t RemoveGroup) {
        tyTAEEntry e = TAE_EmptyEntry;
        e.Test = TAE_NoAction;
        e.Index = sw.Reference;
        e.Group = Group;
        e.ItemType = sw.ItemType;
        e.Disabled = true;
        e.RemoveInfo(1) = {sw.Reference, RemoveGroup};
        e.Test.Param(1) = 0;
        e.Test.Cart = h.HDReference;
        e.Test.LogRef = h.Reference;
        return e;
    };
    auto sweeperAction = [&](tyTAEAction& a, int32_t Level, int32_t Command) {
        a.Code = taCartAction;
        a.Param(1) = Level;
        a.Param(2) = Command;
        a.Cart = sw.HDReference;
        a.ItemReference = sw.CommandText;
        a.Text4 = sw.ItemKey;
        a.LogRef = sw.Reference;
        // A close needs no duck or fade, so these parameters are set to -1. A cue or play carries
        // the sweeper's own fades and no duck points.
        if (Command == pcClose) {
            for (int k = 5; k <= 10; ++k)
                a.Param(k) = -1;
        } else {
            a.Param(5) = -1;
            a.Param(6) = -1;
            a.Param(7) = sw.FadeInAt;
            a.Param(8) = sw.FadeInLength;
            a.Param(9) = sw.EarlyFadeAt;
            a.Param(10) = sw.EarlyFadeLength;
        }
    };

    // A sweeper that has missed its moment is closed, never started late.
    tyTAEEntry late = entry(tgKill, tgAllItems);
    late.Test.Code = ttIntroEnd;
    // The value is half the sweeper's segue point, negated: a segue point of 4 gives -2, measured
    // against the host's intro end.
    late.Test.Param(4) = -(sExtro * 0.5);
    sweeperAction(late.Actions(1), 0, pcClose);
    TAE_Add_Entry(late, 0);

    // A second way out covers a host that reaches its own segue or fades towards dead level before
    // the sweeper has run.
    tyTAEEntry dying = entry(tgKill, tgAllItems);
    dying.Test.Code = ttCartDying;
    dying.Test.Param(2) = gTAE.AudioSettings.DeadLevel;
    dying.Test.Param(4) = h.HDItem ? h.HDItem->Extro(1) : 0.0f;
    sweeperAction(dying.Actions(1), 0, pcClose);
    TAE_Add_Entry(dying, 0);

    // When no player can be prepared yet, loading is left to an entry that waits for a state of
    // the host cart. Otherwise the play actions are prepared at once further down.
    if (Deferred) {
        tyTAEEntry prepare = entry(tgPrepare, 1);
        prepare.Test.Code = ttCartState;
        prepare.Test.Param(2) = 5;
        sweeperAction(prepare.Actions(1), 256, pcCue);
        TAE_Add_Entry(prepare, 0);
    }

    // Starting the sweeper removes its other entries, including the two closing ones, which would
    // otherwise stop it while it is heard. The second action marks it as played in the log.
    tyTAEEntry play = entry(tgSweeper, tgAllItems);
    play.Test.Code = ttRelTime;
    play.Test.Param(4) = startAt;
    sweeperAction(play.Actions(1), 256, pcPlay);
    play.Actions(2).Code = taMarkItemPlayed;
    play.Actions(2).LogRef = sw.Reference;
    if (!Deferred) {
        for (int j = 1; j <= 4; ++j)
            TAE_Prepare_Action(sw.ItemType, play.Actions(j));
    }
    TAE_Add_Entry(play, 0);
    finish(name);
}

// Decides how a cart and its sweeper share the players, sets the duck points, and then cues. Both
// pointers may be changed for the caller. The duck points must be final before
// TAE_Cue_Next_Cart_Normal runs, because cueCart copies them into the entries.
int32_t TAE_Cue_Next_Cart(std::shared_ptr<cLogItem>& LogItem, std::shared_ptr<cLogItem>& SweeperItem)
{
    if (!LogItem)
        return 0;
    const QString name = QStringLiteral("TAE_Cue_Next_Cart");
    start(name);
    const int32_t n = gTAE.Players ? gTAE.Players->AvailableCount(11) : 0;
    const bool autoDuck = gTAE.AudioSettings.AutoDuck;
    const int32_t mode = gTAE.StationSettings ? gTAE.StationSettings->SweeperMode : 0;
    const tyTAEEvent& current = TAE_Events[0];
    auto intro = [](const cLogItem& It) { return It.HDItem ? It.HDItem->Intro(1) : 0.0f; };
    auto extro = [](const cLogItem& It) { return It.HDItem ? It.HDItem->Extro(1) : 0.0f; };

    // The log item may still hold points from an earlier cue, so they start at -1, meaning no
    // duck.
    LogItem->DuckAt = -1;
    LogItem->RestoreAt = -1;
    if (SweeperItem && SweeperItem->EngineAction == 0)
        SweeperItem.reset();
    const bool hadSweeper = static_cast<bool>(SweeperItem);
    bool sweeperAlone = false;
    int32_t result = 0;
    if (SweeperItem) {
        SweeperItem->DuckAt = -1;
        SweeperItem->RestoreAt = -1;
        // The time for which the current cart still holds its player after its segue point. It
        // counts when a single free player has to serve both the host and the sweeper.
        const float tail = current.HDItem ? current.HDItem->TailLength(1) - current.HDItem->Extro(1) : 0.0f;
        const bool noStart = !LogItem->HDItem || LogItem->HDItem->IntroStart(1) == 0;
        // With a sweeper segue point of 8, an intro of 5 and a non-zero intro start, the sweeper
        // would run into the vocals. NextReference then ends up on the sweeper, so the next search
        // reaches the host.
        if (!noStart && extro(*SweeperItem) > intro(*LogItem)) {
            // Too long for the intro: the sweeper plays alone; the host is
            // found by the next cue.
            LogItem = SweeperItem;
            SweeperItem.reset();
            sweeperAlone = true;
        } else {
            cLogItem& h = *LogItem;
            const cLogItem& sw = *SweeperItem;
            const float hIntro = intro(h);
            const float sExtro = extro(sw);
            enum { Over, First, Drop } way = Drop;
            bool deferred = true;
            // With two free players a sweeper shorter than the intro is laid over it, and one as
            // long or longer starts first. Loading is deferred if the current event has no end
            // test.
            if (n >= 2) {
                if (hIntro > sExtro) {
                    way = Over;
                    deferred = current.EndTest.Code == 0 || current.EndTest.Code == ttNoTest;
                } else {
                    way = First;
                }
            } else if (n == 1) {
                // One free player goes to the host, so the sweeper must wait for the current
                // cart's tail plus half a second. A segue point of 4 and a tail of 2 need an intro
                // of at least 6.5. The reverse order needs a host without intro start and a
                // sweeper that outlasts the tail, the half second and the intro.
                if (CSng(sExtro + 0.5f + tail) <= hIntro)
                    way = Over;
                else if (noStart && CSng(tail + 0.5f + hIntro) < sExtro)
                    way = First;
                else
                    way = Drop;
            } else {
                exitWith(name, QStringLiteral("No available players"));
                return -1;
            }
            if (way == Over) {
                h.SweeperReference = sw.Reference;
                h.SweeperHDReference = sw.HDReference;
                const float introEnd = h.HDItem ? h.HDItem->IntroEnd(1) : 0.0f;
                const float introStart = h.HDItem ? h.HDItem->IntroStart(1) : 0.0f;
                // In mode 0 the duck covers the stretch before the intro end: an intro end of 12
                // and a sweeper of 4 give 8 to 12. In mode 1 it starts at the intro start and
                // lasts as long as the sweeper.
                if (mode == 0) {
                    if (autoDuck) {
                        h.DuckAt = introEnd - sExtro;
                        h.RestoreAt = introEnd;
                    }
                    h.SweeperStartAt = introEnd - sExtro;
                } else if (mode == 1) {
                    if (autoDuck) {
                        h.DuckAt = introStart;
                        h.RestoreAt = h.DuckAt + sExtro;
                    }
                    h.SweeperStartAt = introStart + 0.01f;
                }
                // The host is cued first, so it claims its player before the sweeper asks for one.
                // The sweeper entries refer to the host's cart and reference.
                TAE_Cue_Next_Cart_Normal(LogItem);
                TAE_Cue_Sweeper_Cart(LogItem, SweeperItem, deferred);
                finish(name);
                return 0;
            }
            if (way == First) {
                // The host is to start when the rest of the sweeper equals its intro. A segue
                // point of 6 and an intro of 4 start it 2 seconds in, and both points then meet.
                TAE_Cue_Sweeper_Cart_First(SweeperItem, sExtro - hIntro);
                finish(name);
                return 0;
            }
            // The dropped sweeper loses its action and the caller's pointer, so it is not marked
            // as playing. The host is cued normally below.
            SweeperItem->EngineAction = 0;
            SweeperItem.reset();
        }
    }
    cLogItem& it = *LogItem;
    // The host is ducked from the moment the voice link starts until the link's segue point. Later
    // cases overwrite these points, because something already playing affects the host from its
    // first second.
    if ((!hadSweeper || sweeperAlone) && it.VCReference > 0 && it.VCHDItem && autoDuck) {
        it.DuckAt = it.VCStart;
        it.RestoreAt = it.DuckAt + it.VCHDItem->Extro(1);
    }
    // The current event is a sweeper played first, so this item is its host and stays ducked from
    // its start to the end of its intro.
    if (current.IsSweeper && autoDuck) {
        it.DuckAt = 0;
        it.RestoreAt = it.HDItem ? it.HDItem->IntroEnd(1) : 0.0f;
    }
    if (current.ItemType == 9 && autoDuck) {
        it.DuckAt = 0;
        const float segueParam = CSng(current.EndTest.Param(4));
        // The voice item still speaks for the time between the overlap point and its own segue
        // point. With a segue point of 10 and an end test at 7, the level comes back after 3
        // seconds. Without such a time the restore point is 0.
        it.RestoreAt = segueParam > 0 && current.HDItem ? current.HDItem->Extro(1) - segueParam : 0.0f;
    }
    // A true result would mean failure, so it is mapped to -1 for TAE_Cue_Next_Item.
    result = TAE_Cue_Next_Cart_Normal(LogItem) ? -1 : 0;
    finish(name);
    return result;
}

namespace {

// Selects between the three callers of cueCart, which share most steps and differ in action code,
// end test, fades and follow-up entries.
enum class CartCue { Normal, AutoHook, SweeperFirst };

// The cue of a cart as the next item, with the differences of a hook list
// and of a sweeper played before its host.
void cueCart(const std::shared_ptr<cLogItem>& LogItem, CartCue Kind, float SweeperSegueAt)
{
    const bool hook = Kind == CartCue::AutoHook;
    const bool first = Kind == CartCue::SweeperFirst;
    const cLogItem& it = *LogItem;
    const QString hookText = it.HDReference.trimmed();
    const double ref = it.Reference;
    const auto& s = gTAE.StationSettings;
    const auto& audio = gTAE.AudioSettings;
    const tyTAEEvent& current = TAE_Events[0];
    // Read once, so that the play entry, its removal list and the way it is stored agree on
    // whether the item follows the current event.
    const bool isChained = chained();

    // Step 1: the play entry.
    tyTAEEntry play = newEntry(it, tgPerform);
    tyTAEAction& cart = play.Actions(1);
    cart.Code = hook ? taAutoHook : taCartAction;
    cart.Param(1) = it.UseAltLevel || first ? 256 : 0;
    cart.Param(2) = pcPlay;
    cart.Cart = hook ? hookText : it.HDReference;
    if (first) {
        cart.Param(5) = -1;
        cart.Param(6) = -1;
        cart.Param(7) = it.FadeInAt;
        cart.Param(8) = it.FadeInLength;
        cart.Param(9) = it.EarlyFadeAt;
        cart.Param(10) = it.EarlyFadeLength;
    } else if (!hook) {
        fadeInOrDuck(cart, it);
    }
    cart.ItemReference = it.CommandText;
    cart.Text4 = it.ItemKey;
    cart.LogRef = ref;
    tyTAEAction& active = play.Actions(2);
    // When this entry fires the waiting event becomes the current one. Parameter 1 names the event
    // it takes over from, or 0 if the item starts by GO.
    active.Code = taMakeNextActive;
    active.Param(1) = isChained ? current.Index : 0;
    active.Param(2) = -1;
    active.Param(4) = -1;
    active.LogRef = ref;
    // The sweeper's entries were or will be stored disabled under this reference, and this action
    // brings them to life as the host starts.
    if (Kind == CartCue::Normal && it.SweeperReference != 0) {
        play.Actions(3).Code = taEnableItems;
        play.Actions(3).LogRef = it.SweeperReference;
    }
    play.Actions(4).Code = taMarkAudioPlaying;
    // The play entry takes over the current event's end test, so the end of one item starts the
    // next. The removal list is copied first and its first slot then replaced with the current
    // item's own group. In the other order the copy would overwrite that slot.
    if (isChained) {
        play.Test = current.EndTest;
        play.RemoveInfo = current.RemoveInfo;
        play.RemoveInfo(1) = {current.Index, current.Group};
    }
    for (int j = 1; j <= 4; ++j)
        TAE_Prepare_Action(play.ItemType, play.Actions(j));
    // Without an end test to wait for, the play entry goes into GO slot 0. Slot 1 below holds what
    // a GO does once the item is playing.
    if (isChained)
        TAE_Add_Entry(play, 0);
    else
        TAE_Add_Go_Entry(0, play, 0);

    // Step 2: what a GO does while the item plays.
    if (!first) {
        tyTAEEntry goNext = newEntry(it, tgEndItem);
        goNext.Actions(1).Code = taSetCurrentDone;
        goNext.Actions(1).LogRef = ref;
        if (s && s->GoFadesCurrent) {
            tyTAEAction& fade = goNext.Actions(2);
            if (hook) {
                // A hook list is closed, not faded.
                fade.Code = taAutoHook;
                fade.Param(1) = 0;
                fade.Param(2) = pcClose;
                fade.Cart = hookText;
            } else {
                fade.Code = taTempoGoFadeCart;
                fade.Cart = it.HDReference;
                fade.Param(4) = s->GoFadeLength;
            }
            fade.LogRef = ref;
        }
        TAE_Add_Go_Entry(1, goNext, 0);
    }

    // Steps 3 and 4: pre-cue and cue the items after it. Without a segue
    // point (no cart, no override) the item ends by GO or its end test only.
    const bool hasSegue = first || it.ExtroOverride > 0 || it.HDItem;
    const float segueAt = first                  ? SweeperSegueAt
                          : it.ExtroOverride > 0 ? it.ExtroOverride
                                                 : (it.HDItem ? it.HDItem->Extro(1) : 0.0f);
    if (hasSegue) {
        // An auto-fade ahead of the segue brings the look-ahead forward for normal carts. Segue
        // 180, fade start 170 and lead 10 give 160. A short cart with a segue at 8 would give -2,
        // so the lower limit applies.
        auto timed = [&](float lead, float floor) {
            float t = segueAt - lead;
            if (Kind == CartCue::Normal && it.AutoFadeStart > 0 && it.AutoFadeStart - lead < t)
                t = it.AutoFadeStart - lead;
            return t < floor ? floor : t;
        };
        tyTAEEntry preCue = newEntry(it, tgPreCueNext);
        // Stored disabled because the item is still waiting as the next event. Its timed entries
        // must not act before it plays.
        preCue.Disabled = true;
        preCue.Test.Code = ttRelTime;
        preCue.Test.Param(1) = 0;
        preCue.Test.Cart = it.HDReference;
        preCue.Test.LogRef = ref;
        preCue.Test.Param(4) = timed(
            it.PreCueOverride > 0 ? it.PreCueOverride : static_cast<float>(s ? s->PreCueSeconds : 0), 0.5f);
        preCue.Actions(1).Code = taPreCueNextItem;
        TAE_Add_Entry(preCue, 0);

        tyTAEEntry cueNext = newEntry(it, tgCueNext);
        cueNext.Disabled = true;
        cueNext.Test.Code = ttCueNext;
        cueNext.Test.Param(1) = 0;
        cueNext.Test.Param(2) = hook ? 0 : audio.DeadLevel;
        cueNext.Test.Cart = it.HDReference;
        cueNext.Test.LogRef = ref;
        // Cueing normally leads the segue by 2 seconds, much later than loading. A hook list
        // ignores the item's override here and uses 0 in place of the dead level.
        cueNext.Test.Param(4) = timed(it.PreCueOverride > 0 && !hook ? it.PreCueOverride : 2.0f, 0.1f);
        cueNext.Actions(1).Code = taCueNextItem;
        // Once the next item is cued, a pending pre-cue has no purpose, so this entry removes both
        // groups.
        cueNext.RemoveInfo(1) = {ref, tgCueNext | tgPreCueNext};
        TAE_Add_Entry(cueNext, 0);
    }

    // Step 5: a voice cart laid over the item.
    if (!first && !it.VCHDReference.isEmpty() && it.VCHDItem) {
        // The first pass loads the voice cart 2 seconds ahead and the second plays it. A VCStart
        // of 5 gives 3 and 5. A start of 1.5 gives 0.1 and 1.5, because neither time goes below
        // 0.1.
        for (int k = 0; k < 2; ++k) {
            tyTAEEntry vc = newEntry(it, k == 0 ? tgPrepareVCItem : tgVCItem);
            vc.Disabled = true;
            vc.Test.Code = ttRelTime;
            vc.Test.Cart = it.HDReference;
            vc.Test.LogRef = ref;
            vc.Test.Param(4) = std::max(0.1f, k == 0 ? it.VCStart - 2 : it.VCStart);
            tyTAEAction& a = vc.Actions(1);
            a.Code = taCartAction;
            a.Param(1) = 256;
            a.Param(2) = k == 0 ? pcCue : pcPlay;
            a.Cart = it.VCHDReference;
            a.Param(5) = -1;
            a.Param(6) = -1;
            if (hook) {
                a.Param(7) = -1;
                a.Param(8) = -1;
            } else {
                a.Param(7) = it.VCFadeInAt;
                a.Param(8) = it.VCFadeInLength;
                a.Param(9) = it.VCEarlyFadeAt;
                a.Param(10) = it.VCEarlyFadeLength;
            }
            a.LogRef = it.VCReference;
            TAE_Add_Entry(vc, 0);
        }
    }

    // Step 6: the item's own fade.
    float fadeAt = 0;
    // The fade is disabled until the item plays. Hook lists get none, and a sweeper played first
    // can have an auto-fade or early fade but no forced one.
    const bool fadeStored = !hook && TAE_Add_Fade_Entry(LogItem, true, first, fadeAt);
    // For normal carts a fade counts if it begins before the segue. The flag lands in
    // FadeEntrySet, where talkOver takes it as a reason not to duck.
    const bool fadeBeforeSegue = first ? fadeStored : fadeStored && fadeAt > 0 && fadeAt < segueAt;

    // From here on the search for the next item begins after this one, so a further
    // TAE_Cue_Next_Item does not cue it twice.
    if (clsTAE)
        clsTAE->NextReference = ref;

    // Step 8: the Next Event.
    tyTAEEvent& next = TAE_Events[1];
    next.EndTest = TAE_NoAction;
    // A sweeper played first ends at a fixed time, so its host can start over it. Other items end
    // when the cart falls to dead level or reaches the override. The next cue copies this test
    // into the play entry of its own item.
    next.EndTest.Code = first ? ttRelTime : ttCartDead;
    next.EndTest.Param(1) = 0;
    if (!first)
        next.EndTest.Param(2) = audio.DeadLevel;
    // A sweeper played first ends where its host is to start.
    next.EndTest.Param(4) = first ? SweeperSegueAt : it.ExtroOverride;
    next.EndTest.Cart = it.HDReference;
    next.EndTest.LogRef = ref;
    next.Index = ref;
    next.Group = tgEndItem;
    next.ItemType = it.ItemType;
    if (Kind != CartCue::Normal) {
        next.SegueIndex = 0;
        next.SegueCart.clear();
        next.SegueTime = 0;
    } else if (it.SweeperReference != 0) {
        next.SegueIndex = it.SweeperReference;
        next.SegueCart = it.SweeperHDReference;
        next.SegueTime = it.SweeperStartAt;
    } else if (it.VCReference != 0) {
        next.SegueIndex = it.VCReference;
        next.SegueCart = it.VCHDReference;
        next.SegueTime = it.VCStart;
    } else {
        next.SegueIndex = 0;
        next.SegueCart.clear();
        next.SegueTime = 0;
    }
    next.Action = tyTAEAction{};
    next.Action.Code = hook ? taAutoHook : taCartAction;
    next.Action.Param(2) = pcPlay;
    if (first) {
        next.Action.Param(1) = 256;
        // The same choice as in fadeInOrDuck, with the difference that the unused fade-in
        // parameters are set to -1 as well.
        if (it.FadeInOnLoad) {
            next.Action.Param(7) = it.FadeInAt;
            next.Action.Param(8) = it.FadeInLength;
            next.Action.Param(5) = -1;
            next.Action.Param(6) = -1;
        } else {
            next.Action.Param(5) = it.DuckAt;
            next.Action.Param(6) = it.RestoreAt;
            next.Action.Param(7) = -1;
            next.Action.Param(8) = -1;
        }
        next.Action.Cart = it.HDReference;
    } else {
        if (!hook)
            fadeInOrDuck(next.Action, it);
        next.Action.Cart = hook ? hookText : it.HDReference;
        next.Action.ItemReference = it.CommandText;
        next.Action.Text4 = it.ItemKey;
        next.Action.LogRef = ref;
    }
    // Slots left from the event before are emptied. Slot 4 names this item's remaining groups
    // apart from the kill fade, and the next chained item inherits it in its play entry, which
    // clears them when that item starts.
    for (int j = 1; j <= 4; ++j)
        next.RemoveInfo(j).Index = 0;
    next.RemoveInfo(4) = {ref, tgAllButKillFade};
    next.HDItem = ownCopy(it.HDItem);
    next.ItemLabel = 0;
    for (int i = 1; i <= 2; ++i) {
        // Hardware end tests belong to items that end by themselves. A sweeper played first ends
        // by its host's start time, so it gets 0 for both.
        next.HardwareEndTestNumber(i) = first ? 0 : CInt(it.HardwareEndTestNumber(i));
        next.HardwareEndTestState(i) = first ? 0 : CInt(it.HardwareEndTestState(i));
    }
    next.EarlyDeath = 0;
    next.StartTime = {0, 0};
    next.EstimatedLength = first && it.HDItem ? it.HDItem->Extro(1) : it.ExtroOverride;
    next.IsSweeper = first;
    next.FadeEntrySet = fadeBeforeSegue;
    if (it.ActualEndType == 0)
        next.StopAtEnd = true;
}

} // namespace

// The false at the end is the success value, since TAE_Cue_Next_Cart reads true as failure. A null
// item also gives false and changes nothing.
bool TAE_Cue_Next_Cart_Normal(const std::shared_ptr<cLogItem>& LogItem)
{
    if (!LogItem)
        return false;
    const QString name = QStringLiteral("TAE_Cue_Next_Cart_Normal");
    start(name);
    cueCart(LogItem, CartCue::Normal, 0);
    finish(name);
    return false;
}

// HDReference must hold the hook list text written by autoHookRule. An empty one leaves the events
// untouched and still returns 0.
int32_t TAE_Cue_AutoHook(const std::shared_ptr<cLogItem>& LogItem)
{
    if (!LogItem || LogItem->HDReference.isEmpty())
        return 0;
    const QString name = QStringLiteral("TAE_Cue_AutoHook");
    start(name);
    cueCart(LogItem, CartCue::AutoHook, 0);
    finish(name);
    return 0;
}

// SegueAt is the time within the sweeper at which the host is to start. It becomes the event's end
// test and the base for the pre-cue and cue times.
void TAE_Cue_Sweeper_Cart_First(const std::shared_ptr<cLogItem>& SweeperItem, float SegueAt)
{
    if (!SweeperItem)
        return;
    const QString name = QStringLiteral("TAE_Cue_Sweeper_Cart_First");
    start(name);
    cueCart(SweeperItem, CartCue::SweeperFirst, SegueAt);
    finish(name);
}

} // namespace TAEFunctions
