// The cart cue: the play, GO, pre-cue, cue-next, voice cart and fade
// entries of a cart and its Next Event, with the differences of a hook list
// and of a sweeper played before its host.
#include "engine/TAEFunctions.h"

#include "platform/os/VbNumbers.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"

#include <algorithm>

namespace TAEFunctions {

using namespace detail;

namespace {

// The engine's own copy of a cart: fades and hook lists change it, the
// station log's cache must keep the cart as the store gave it.
std::shared_ptr<cHDItem> ownCopy(const std::shared_ptr<cHDItem>& Item)
{
    // A null item gives a null copy, so whoever reads an event's HDItem has to test it first.
    return Item ? std::make_shared<cHDItem>(*Item) : nullptr;
}

// Uses one group both for the entry and for its first RemoveInfo. A caller that needs a wider
// removal overwrites RemoveInfo(1) afterwards, as the cue-next entry in cueCart does.
tyTAEEntry newEntry(const cLogItem& Item, int32_t Group)
{
    return itemEntry(Item, Group, Group);
}

// Fills the fade-in or duck parameters of a cart action from its item.
void fadeInOrDuck(tyTAEAction& a, const cLogItem& Item)
{
    // The two pairs exclude each other: a fade-in sets the duck pair, 5 and 6, to -1, while a duck
    // leaves 7 and 8 as the action came. The action must therefore be a fresh one, or an older
    // fade-in would survive beside the duck.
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

// Starts from the empty entry, so action slots that a caller does not fill carry nothing over. The
// entry comes back enabled and with no test; a caller that wants it to wait has to set Disabled
// and Test itself.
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

// A sweeper that plays first gets no duck, hence -1 in 5 and 6. Its fade-in is written whatever
// FadeInOnLoad says, unlike in fadeInOrDuck.
void sweeperFades(tyTAEAction& Action, const cLogItem& Sweeper)
{
    Action.Param(5) = -1;
    Action.Param(6) = -1;
    Action.Param(7) = Sweeper.FadeInAt;
    Action.Param(8) = Sweeper.FadeInLength;
    Action.Param(9) = Sweeper.EarlyFadeAt;
    Action.Param(10) = Sweeper.EarlyFadeLength;
}

// Tells whether the current event has an end that the next item can wait for. Code 0 and
// taNoAction both count as having none.
bool chained()
{
    const int32_t code = TAE_Events[0].EndTest.Code;
    return code != 0 && code != taNoAction;
}

} // namespace detail

namespace {

// AutoHook passes the trimmed HDReference as a hook list and takes no fade or duck. SweeperFirst
// takes its segue point from the caller and gets no entry in GO list 1.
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
    const bool isChained = chained();

    // Step 1: the play entry.
    tyTAEEntry play = newEntry(it, tgPerform);
    tyTAEAction& cart = play.Actions(1);
    cart.Code = hook ? taAutoHook : taCartAction;
    // The condition groups as (UseAltLevel or first), so a sweeper played first gets 256 even when
    // its own flag is off.
    cart.Param(1) = it.UseAltLevel || first ? 256 : 0;
    cart.Param(2) = pcPlay;
    cart.Cart = hook ? hookText : it.HDReference;
    if (first) {
        sweeperFades(cart, it);
    } else if (!hook) {
        fadeInOrDuck(cart, it);
    }
    cart.ItemReference = it.CommandText;
    cart.Text4 = it.ItemKey;
    cart.LogRef = ref;
    tyTAEAction& active = play.Actions(2);
    active.Code = taMakeNextActive;
    // With nothing to chain to, 0 stands in for the reference of the item being left.
    active.Param(1) = isChained ? current.Index : 0;
    active.Param(2) = -1;
    active.Param(4) = -1;
    active.LogRef = ref;
    // An item that names a sweeper wakes that sweeper's entries as it starts. The slot stays empty
    // for the other two kinds, even if the item has a SweeperReference.
    if (Kind == CartCue::Normal && it.SweeperReference != 0) {
        play.Actions(3).Code = taEnableItems;
        play.Actions(3).LogRef = it.SweeperReference;
    }
    play.Actions(4).Code = taMarkAudioPlaying;
    // The end of the current item becomes the start of this one. RemoveInfo is copied whole first
    // and slot 1 written after it; the other way round, the copy would wipe out the current item's
    // own index and group.
    if (isChained) {
        play.Test = current.EndTest;
        play.RemoveInfo = current.RemoveInfo;
        play.RemoveInfo(1) = {current.Index, current.Group};
    }
    for (int j = 1; j <= 4; ++j)
        TAE_Prepare_Action(play.ItemType, play.Actions(j));
    // A chained entry goes to the active table, where TAE_Check_Pass tests it. Without a chain
    // there is no end to wait for, so the play entry goes to GO list 0 and waits for a press.
    if (isChained)
        TAE_Add_Entry(play, 0);
    else
        TAE_Add_Go_Entry(0, play, 0);

    // Step 2: what a GO does while the item plays.
    if (!first) {
        // This goes to GO list 1, while a press works through list 0, so a GO given now starts the
        // item without also ending it.
        tyTAEEntry goNext = newEntry(it, tgEndItem);
        goNext.Actions(1).Code = taSetCurrentDone;
        goNext.Actions(1).LogRef = ref;
        // The fade is optional: without station settings, or with GoFadesCurrent off, GO marks the
        // item done and adds no fade action.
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
    // A positive override wins over the cart's own mark: with ExtroOverride 180 and Extro(1) 200
    // the segue is at 180. With neither override nor cart it is 0, and the entries below are not
    // made.
    const float segueAt = first                  ? SweeperSegueAt
                          : it.ExtroOverride > 0 ? it.ExtroOverride
                                                 : (it.HDItem ? it.HDItem->Extro(1) : 0.0f);
    if (hasSegue) {
        // Counts back from the segue, or from an earlier automatic fade, and never goes below the
        // floor. With the segue at 180 and a lead of 2 the result is 178; an AutoFadeStart of 170
        // makes it 168. A segue at 1.5 would give -0.5, so a floor of 0.1 is used instead.
        auto timed = [&](float lead, float floor) {
            float t = segueAt - lead;
            if (Kind == CartCue::Normal && it.AutoFadeStart > 0 && it.AutoFadeStart - lead < t)
                t = it.AutoFadeStart - lead;
            return t < floor ? floor : t;
        };
        tyTAEEntry preCue = newEntry(it, tgPreCueNext);
        // Must start disabled: TAE_Evaluate_Test answers ttRelTime with true when it finds no
        // player for the cart, so an enabled entry could fire before the item is loaded.
        preCue.Disabled = true;
        preCue.Test.Code = ttRelTime;
        // Player number 0 makes the evaluator look the player up by cart and log reference, since
        // the player is not fixed here.
        preCue.Test.Param(1) = 0;
        preCue.Test.Cart = it.HDReference;
        preCue.Test.LogRef = ref;
        preCue.Test.Param(4) = timed(
            it.PreCueOverride > 0 ? it.PreCueOverride : static_cast<float>(s ? s->PreCueSeconds : 0), 0.5f);
        preCue.Actions(1).Code = taPreCueNextItem;
        TAE_Add_Entry(preCue, 0);

        tyTAEEntry cueNext = newEntry(it, tgCueNext);
        cueNext.Disabled = true;
        // ttCueNext also holds when the player has stopped, is fading or has lost the item, so the
        // next item is cued even if this one ends early.
        cueNext.Test.Code = ttCueNext;
        cueNext.Test.Param(1) = 0;
        cueNext.Test.Param(2) = hook ? 0 : audio.DeadLevel;
        cueNext.Test.Cart = it.HDReference;
        cueNext.Test.LogRef = ref;
        // An override gives pre-cue and cue the same lead, except for a hook list, whose cue keeps
        // 2 seconds. Without an override, a station lead of 10 and a segue at 180 put the pre-cue
        // at 170 and the cue at 178.
        cueNext.Test.Param(4) = timed(it.PreCueOverride > 0 && !hook ? it.PreCueOverride : 2.0f, 0.1f);
        cueNext.Actions(1).Code = taCueNextItem;
        // Names the pre-cue group too, because an early end can fire this entry while the pre-cue
        // is still waiting.
        cueNext.RemoveInfo(1) = {ref, tgCueNext | tgPreCueNext};
        TAE_Add_Entry(cueNext, 0);
    }

    // Step 5: a voice cart laid over the item.
    if (!first && !it.VCHDReference.isEmpty() && it.VCHDItem) {
        // The first round cues the voice cart two seconds ahead, the second plays it. A VCStart of
        // 1.5 gives 0.1 for the cue and 1.5 for the play.
        for (int k = 0; k < 2; ++k) {
            tyTAEEntry vc = newEntry(it, k == 0 ? tgPrepareVCItem : tgVCItem);
            vc.Disabled = true;
            vc.Test.Code = ttRelTime;
            vc.Test.Cart = it.HDReference;
            // The test follows the host's position, while the action below carries the voice
            // cart's own reference. Mixing them up would time the voice cart by a player that has
            // not started.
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
    // The call adds the fade entry and reports its time in fadeAt. A hook list skips the call
    // altogether, so fadeAt stays 0.
    const bool fadeStored = !hook && TAE_Add_Fade_Entry(LogItem, true, first, fadeAt);
    // For a normal item the fade counts only if it lies strictly between 0 and the segue: a fade
    // at 170 with the segue at 180 does, one at 180 does not.
    const bool fadeBeforeSegue = first ? fadeStored : fadeStored && fadeAt > 0 && fadeAt < segueAt;

    if (clsTAE)
        clsTAE->NextReference = ref;

    // Step 8: the Next Event.
    tyTAEEvent& next = TAE_Events[1];
    next.EndTest = TAE_NoAction;
    // With ttCartDead a time of 0 makes the evaluator fall back on the cart's Extro(1), so an
    // ExtroOverride of 0 needs no special case here.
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
    // A sweeper takes precedence over a voice cart in these fields, although step 5 has already
    // added the voice cart's entries. The last branch clears them, because the event slot is
    // reused from item to item.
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
    // Slot 1 is left without an index because step 1 fills it from the event's Index and Group
    // when a later item chains to this event.
    for (int j = 1; j <= 4; ++j)
        next.RemoveInfo(j).Index = 0;
    next.RemoveInfo(4) = {ref, tgAllButKillFade};
    next.HDItem = ownCopy(it.HDItem);
    next.ItemLabel = 0;
    for (int i = 1; i <= 2; ++i) {
        next.HardwareEndTestNumber(i) = first ? 0 : CInt(it.HardwareEndTestNumber(i));
        next.HardwareEndTestState(i) = first ? 0 : CInt(it.HardwareEndTestState(i));
    }
    next.EarlyDeath = 0;
    next.StartTime = {0, 0};
    next.EstimatedLength = first && it.HDItem ? it.HDItem->Extro(1) : it.ExtroOverride;
    next.IsSweeper = first;
    next.FadeEntrySet = fadeBeforeSegue;
    // In live assist TAE_Check_Pass reads this flag and holds the follow-on for a GO, which then
    // clears it.
    if (it.ActualEndType == etStop)
        next.StopAtEnd = true;
}

} // namespace

// The result is false whether or not the item was cued, so it cannot serve as a success flag.
bool TAE_Cue_Next_Cart_Normal(const std::shared_ptr<cLogItem>& LogItem)
{
    if (!LogItem)
        return false;
    const QString name = QStringLiteral("TAE_Cue_Next_Cart_Normal");
    traceStart(name);
    cueCart(LogItem, CartCue::Normal, 0);
    traceFinish(name);
    return false;
}

int32_t TAE_Cue_AutoHook(const std::shared_ptr<cLogItem>& LogItem)
{
    if (!LogItem || LogItem->HDReference.isEmpty())
        return 0;
    const QString name = QStringLiteral("TAE_Cue_AutoHook");
    traceStart(name);
    cueCart(LogItem, CartCue::AutoHook, 0);
    traceFinish(name);
    return 0;
}

// SegueAt sets the lead times as well as the end test. A value of 1.5 is shorter than the usual
// 2-second lead, so the cue falls to its floor of 0.1.
void TAE_Cue_Sweeper_Cart_First(const std::shared_ptr<cLogItem>& SweeperItem, float SegueAt)
{
    if (!SweeperItem)
        return;
    const QString name = QStringLiteral("TAE_Cue_Sweeper_Cart_First");
    traceStart(name);
    cueCart(SweeperItem, CartCue::SweeperFirst, SegueAt);
    traceFinish(name);
}

} // namespace TAEFunctions
