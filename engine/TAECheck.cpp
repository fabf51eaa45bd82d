// The test evaluator, the check pass, GO and the player-start hook.
#include "engine/TAEFunctions.h"
#include "engine/cTAEWindowLogic.h"

#include "platform/os/VbNumbers.h"
#include "platform/sorrel/PlayerStates.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"

#include <exception>

namespace TAEFunctions {

using namespace detail;

namespace {

// Set while a pass runs, so that an action which leads back into TAE_Check_Pass gets false instead
// of a second walk through the same table.
bool gCheckPassActive = false;

// Lets the cart tests below treat the current item as over while its player is still running.
bool currentEventFlagDone()
{
    return TAE_Events[0].ItemDone;
}

} // namespace

// Changes none of the tables, so a test can be asked repeatedly. Player tests are settled in the
// first half, the rest by the current event, the clock or the hooks; an unknown code never fires.
bool TAE_Evaluate_Test(const tyTAEAction& Test)
{
    const tyTAEEvent& current = TAE_Events[0];
    if (isPlayerTest(Test.Code)) {
        int32_t p = CInt(Test.Param(1));
        const QString cart = testCart(Test.Cart);
        // Has to be noted before the lookup overwrites p, because ttCueNext treats a named player
        // and a searched one differently.
        const bool given = p != 0;
        if (p == 0 && gTAE.Players)
            p = gTAE.Players->FindPlayer(cart, Test.LogRef);
        // A failed lookup and a number outside 1 to Count both end up as a null player.
        ITAEPlayer* pl =
            gTAE.Players && p >= 1 && p <= gTAE.Players->Count() ? gTAE.Players->Item(p) : nullptr;
        if (!pl) {
            // With no player, tests that wait for a time or an end hold, so the log moves on past
            // a cart that is not loaded. State, fade and intro tests do not hold, and ttCueNext
            // holds only if the player was searched for.
            switch (Test.Code) {
            case ttRelTime:
            case ttCartDead:
            case ttCartDying:
            case ttExtro:
                return true;
            case ttCueNext:
                return !given;
            default:
                return false;
            }
        }
        const float position = pl->Position();
        const float t = CSng(Test.Param(4));
        const int16_t s = CInt(Test.Param(2));
        // A player may have been loaded with something else since, and its position would then say
        // nothing about the item under test.
        auto holds = [&] { return pl->HoldsItem(cart, Test.LogRef); };
        // Here t is an offset to the cart's mark, not a time: an Extro(1) of 200 with t at -5
        // gives 195. Without a cart record t is used alone.
        auto marker = [&](auto member) -> float {
            const auto hd = pl->HDItem();
            return hd ? CSng(static_cast<double>(member(*hd)) + t) : t;
        };
        switch (Test.Code) {
        case ttCartState:
            // A test for stopped does not ask which item is loaded; for other states the player
            // must also hold the item.
            return s == psStopped ? pl->State() == psStopped : pl->State() == s && holds();
        case ttCartFading:
            return pl->IsFading();
        case ttCartFade:
            return pl->FadeLevel() < s;
        case ttRelTime:
            return holds() && position >= t;
        // A nonzero t replaces the cart's own mark: with t at 180 and Extro(1) at 200 the item
        // ends at 180, and with t at 0 it ends at 200. If neither is known the item counts as
        // ended at once. Silence or the done flag can end it before either time.
        case ttCartDead: {
            if (pl->State() == psStopped || !holds())
                return true;
            if (t != 0 && position >= t)
                return true;
            const auto hd = pl->HDItem();
            if (t == 0 && !hd)
                return true;
            if (t == 0 && hd && position >= hd->Extro(1))
                return true;
            return pl->IsDead() || currentEventFlagDone();
        }
        case ttCartDying:
            return pl->State() == psStopped || !holds() || position >= t || pl->IsFading() ||
                   currentEventFlagDone();
        case ttIntroStart:
            return holds() && position >= marker([](const cHDItem& h) { return h.IntroStart(1); });
        case ttIntroEnd:
            return holds() && position >= marker([](const cHDItem& h) { return h.IntroEnd(1); });
        case ttExtro:
            return holds() && position >= marker([](const cHDItem& h) { return h.Extro(1); });
        case ttCueNext:
            // The time counts only when above 0; otherwise position 0 would already satisfy it and
            // the next item would be cued at the start of this one.
            return pl->State() == psStopped || !holds() || (t > 0 && position >= t) || pl->IsFading() ||
                   currentEventFlagDone();
        default:
            return false;
        }
    }
    switch (Test.Code) {
    case ttAbTime: {
        const auto n = now();
        const double day = Test.Param(3);
        // A later day passes whatever the seconds are: a test set for 86390 on day 100 also holds
        // at second 5 of day 101.
        return n.day > day || (n.day == day && n.seconds >= CSng(Test.Param(4)));
    }
    case ttCommand:
        return true;
    case ttHardwareFlag: {
        const int16_t line = CInt(Test.Param(1));
        // Without hooks the line reads as 0, so a test that waits for 0 holds.
        const int32_t state = (gTAE.Hooks ? gTAE.Hooks->GetHardwareLineState(line) : 0) & 0xFFFF;
        return state == CInt(Test.Param(2));
    }
    case ttHardDone:
        return current.HardwareSet;
    case ttABTR:
        return current.TimeReached;
    case ttCommandDone:
        return current.CommandDone;
    case ttItemDone:
        return current.ItemDone;
    case ttSplAdEnd:
    case ttSplGrpEnd:
    case ttSplCartEnd:
        // When the control flag is not set there is no split to wait for, and the test holds at
        // once.
        return (controlFlags() & 2) == 0 || current.SplitDone;
    case ttNoTest:
        return true;
    default:
        return false;
    }
}

// Returns true if an entry was removed, which tells goPressed to run another pass because the
// table has changed.
bool TAE_Check_Pass()
{
    // TAE_TableBusy is set while a GO works through its list, so the pass stays out until that is
    // finished.
    if (TAE_TableBusy || gCheckPassActive)
        return false;
    gCheckPassActive = true;
    // Clears the flag on every way out. If an action throws and the flag stayed set, later passes
    // would all be refused.
    struct Release {
        ~Release() { gCheckPassActive = false; }
    } release;
    // The loops below use the count as an index limit, so it must not exceed the slots of the
    // table.
    if (TAE_ActiveCount > kActiveSlots)
        TAE_ActiveCount = kActiveSlots;
    // An entry kept by the last pass still has Fired set and would be performed again without its
    // test being asked.
    for (int i = 1; i <= TAE_ActiveCount; ++i) {
        TAE_Active(i).Fired = false;
        TAE_Active(i).Done = false;
    }
    const int32_t mode = clsTAE ? clsTAE->Mode : 0;
    bool removed = false;
    // Tests marked OnFirstPass are asked and acted on in the first sweep, the others in the
    // second, which therefore sees what the first one changed. Within a sweep the tests come
    // before the actions, so one entry's action cannot sway another's test.
    for (int sweep = 1; sweep <= 2; ++sweep) {
        int count = TAE_ActiveCount;
        for (int i = 1; i <= count; ++i) {
            tyTAEEntry& e = TAE_Active(i);
            if (e.Disabled || e.Test.Code == ttEmpty || e.Test.OnFirstPass != (sweep == 1))
                continue;
            if (TAE_Evaluate_Test(e.Test)) {
                e.Fired = true;
                e.Done = true;
            }
        }
        count = TAE_ActiveCount;
        for (int i = 1; i <= count; ++i) {
            if (!TAE_Active(i).Fired)
                continue;
            const tyTAEEvent& current = TAE_Events[0];
            bool perform = true;
            // The current item is to stop at its end and an operator is in charge, so what would
            // follow it is not performed here.
            if (current.Index == TAE_Active(i).Index && current.StopAtEnd && mode == tmLiveAssist) {
                tyTAEEntry& e = TAE_Active(i);
                if (e.Group == tgPerform || e.Group == tgCueNext) {
                    // The follow-on moves to GO list 0 without its test, since the end it waited
                    // for has already come. The copy is taken before the removal groups are
                    // zeroed, so it keeps them for the GO. Done stays set on the original, which
                    // leaves the table below without taking other entries along.
                    tyTAEEntry copy = e;
                    copy.Test = TAE_NoAction;
                    copy.Group |= tgPerform;
                    TAE_Add_Go_Entry(0, copy, 0);
                    for (int j = 1; j <= 4; ++j)
                        e.RemoveInfo(j).Group = 0;
                    perform = false;
                } else if (e.Group == tgForceFade) {
                    e.Fired = false;
                    perform = false;
                }
            }
            if (perform) {
                // A copy: an action may clear or refill this slot.
                const tyTAEEntry e = TAE_Active(i);
                // An action that returns true asks for the entry to stay: the remaining actions
                // are skipped and the entry is tried again on a later pass. Actions marked
                // OnFirstPass run before the others, whatever their slot.
                bool keep = false;
                for (int pass = 0; pass < 2 && !keep; ++pass) {
                    for (int j = 1; j <= 4; ++j) {
                        const tyTAEAction& a = e.Actions(j);
                        if (a.Code == taNotUsed || a.OnFirstPass != (pass == 0))
                            continue;
                        if (TAE_Perform_Action(e.ItemType, a)) {
                            keep = true;
                            break;
                        }
                    }
                }
                // The index is compared because the slot may by now belong to another item, whose
                // Done flag must not be touched.
                if (keep && TAE_Active(i).Index == e.Index)
                    TAE_Active(i).Done = false;
            }
            // An action may already have emptied the slot; the ttEmpty test avoids removing it a
            // second time.
            if (TAE_Active(i).Done && TAE_Active(i).Test.Code != ttEmpty) {
                TAE_Remove_Entry(static_cast<int16_t>(i));
                removed = true;
            }
        }
    }
    return removed;
}

namespace {

void logGoPress(const QString& Text, int32_t Success)
{
    if (gTAE.Hooks)
        gTAE.Hooks->PerformHardwareEvent(4, 19, QStringLiteral("Go Pressed"), Text, Success);
}

// Returns true only if the GO list was worked through. Refusals give false, and so does a press
// that is used up on a looping player.
bool goPressed(int32_t Source)
{
    if (!gTAE.Host)
        return false;
    const QString name = TAE_Get_Go_Source_Name(Source);
    if (gTAE.DebugMode && gTAE.DebugMode()) {
        QString line = QStringLiteral("TAE_Go_Pressed:") + name + QStringLiteral(":LogRunMode");
        if (clsTAE) {
            switch (clsTAE->Mode) {
            case tmStandby:
                line += QStringLiteral(":Standby");
                break;
            case tmLiveAssist:
                line += QStringLiteral(":LiveAssist");
                break;
            case tmAutomation:
                line += clsTAE->AutoFade ? QStringLiteral(":AutoFade") : QStringLiteral(":Automation");
                break;
            case tmQueryLog:
                line += QStringLiteral(":QueryLog");
                break;
            default:
                break;
            }
        }
        trace(line, -1, 0);
    }
    const bool logPresses = gTAE.Host->LogGOPressesInDirectory();
    // The texts passed in end with an open bracket; the source name and the closing bracket are
    // added here.
    auto refuse = [&](const char* text) {
        if (logPresses)
            logGoPress(QLatin1String(text) + name + QStringLiteral(")"), 0);
        return false;
    };
    if (!gTAE.Log)
        return refuse("No Station DB Open (");
    // Has to come before the mode test, which reads through clsTAE.
    if (!clsTAE)
        return refuse("No Audio Engine Loaded (");
    if (clsTAE->Mode == tmStandby)
        return refuse("Log is in Standby (");

    tyTAEEvent& current = TAE_Events[0];
    if (gTAE.Log->IsLogItemAudio(current.ItemType, false) && gTAE.Players) {
        const int32_t p = gTAE.Players->FindPlayer(current.Action.Cart, current.Index);
        if (p >= 1 && p <= gTAE.Players->Count()) {
            ITAEPlayer* pl = gTAE.Players->Item(p);
            // A looping current item takes the press for itself: the player is told to play and
            // the GO list is left alone, so a further GO is needed to move on.
            if (pl && pl->IsLooping()) {
                pl->Play();
                if (logPresses)
                    logGoPress(QStringLiteral("Play Loop ended (") + name + QStringLiteral(")"), 1);
                return false;
            }
        }
    }

    // Keeps TAE_Check_Pass out while the list is worked. It must be cleared again before the loop
    // of passes below, or the first of them would return false and nothing would follow the press.
    TAE_TableBusy = true;
    // The press works on a snapshot, because its actions can add to or remove from the live lists.
    for (int l = 0; l < 2; ++l)
        TAE_GoWork[l] = TAE_GoList[l];
    // The press is the release the item was waiting for. If the flag stayed set, the passes below
    // would hold the follow-on for yet another GO.
    if (current.StopAtEnd)
        current.StopAtEnd = false;
    const int16_t count = TAE_GoCount[0];
    for (int16_t f = 1; f <= count && f <= kGoSlots; ++f) {
        tyTAEEntry& w = TAE_GoWork[0](f);
        if (w.Test.Code == 0 || w.Disabled)
            continue;
        if (TAE_Evaluate_Test(w.Test)) {
            w.Fired = true;
            w.Done = true;
        }
        if (!w.Fired)
            continue;
        const tyTAEEntry work = w;
        bool done = work.Done;
        // Unlike in the check pass, an action that returns true does not stop the ones after it;
        // it just keeps the entry in the list.
        for (int j = 1; j <= 4; ++j) {
            if (work.Actions(j).Code != 0 && TAE_Perform_Action(work.ItemType, work.Actions(j)))
                done = false;
        }
        if (done)
            TAE_Remove_Go_Entry(0, f);
    }
    TAE_TableBusy = false;

    int passes = 0;
    // Repeats until a pass removes nothing, so that chained entries settle within this press. The
    // limit ends a chain that keeps feeding itself: the break comes after the 32nd pass.
    while (TAE_Check_Pass()) {
        if (passes > 30)
            break;
        ++passes;
    }
    if (ITAELogWindow* w = gTAE.LogWindow) {
        w->setLastHighlightReference(-1);
        w->UpdateDisplay(false, true, true);
    }
    if (logPresses)
        logGoPress(QStringLiteral("(") + name + QStringLiteral(")"), 1);
    return true;
}

} // namespace

bool TAE_Go_Pressed(int32_t Source)
{
    // GO comes from the log window, the players and the tick: a fault in an
    // action stops this press and is traced, it never reaches the caller's
    // event loop.
    try {
        return goPressed(Source);
    } catch (const std::exception& e) {
        // goPressed may have been left before it cleared the flag, and a flag left set would block
        // the check passes from then on.
        TAE_TableBusy = false;
        trace(QStringLiteral("TAEFunctions:TAE_Go_Pressed failed - ") + QString::fromUtf8(e.what()), 5, 3);
        return false;
    }
}

// Turns the start button of a cued player into a GO if its item is due next. False means that no
// GO was given for it.
bool TAE_Player_Start_Pressed(int16_t PlayerIndex, int32_t Command)
{
    if (PlayerIndex == 0 || !gTAE.Players)
        return false;
    // The index comes from a player's event: a number outside the players is refused.
    if (PlayerIndex < 1 || PlayerIndex > gTAE.Players->Count())
        return false;
    ITAEPlayer* pl = gTAE.Players->Item(PlayerIndex);
    if (!pl || pl->HDReference().isEmpty() || pl->State() != psCued || !(pl->LogReference() > 0) ||
        pl->IsIndependent() || Command != pcPlay || !clsTAE || clsTAE->Mode == tmStandby)
        return false;
    const double logRef = pl->LogReference();
    const tyTAEEvent& next = TAE_Events[1];
    const QString nextCart = testCart(next.Action.Cart);
    // An item counts as due if the Next Event names its cart or names none, or if it is the
    // pre-cued item, sweeper or reference. Another cued player does not set off the log.
    const bool due = (next.Index > 0 && (nextCart.isEmpty() || nextCart == pl->HDReference())) ||
                     (TAE_PreCuedItem && TAE_PreCuedItem->Reference == logRef) ||
                     (TAE_PreCuedSweeper && TAE_PreCuedSweeper->Reference == logRef) ||
                     clsTAE->PreCueReference == logRef;
    if (!due)
        return false;
    const bool fades = gTAE.StationSettings && gTAE.StationSettings->PlayerStartFades;
    // With this setting off, the start must leave the current item at its level, so the fade is
    // taken out of the GO list. This has to happen before TAE_Go_Pressed, which copies the list.
    if (!fades) {
        const tyTAEEvent& current = TAE_Events[0];
        if (isAudio(current.ItemType, false) && current.HDItem) {
            for (int i = 1; i <= kGoSlots; ++i) {
                tyTAEEntry& e = TAE_GoList[0](i);
                if (e.Index != current.Index || e.Group != tgEndItem)
                    continue;
                for (int j = 1; j <= 4; ++j) {
                    tyTAEAction& a = e.Actions(j);
                    // Blanks the fade action alone, so the entry still marks the item done. The
                    // close action of a hook list has another code and stays.
                    if (a.Code == taTempoGoFadeCart && a.Cart == current.HDItem->HDReference) {
                        a.Code = 0;
                        a.Param(1) = 0;
                        a.Param(4) = 0;
                        a.LogRef = 0;
                        a.Cart.clear();
                    }
                }
            }
        } else if (isAudio(current.ItemType, true)) {
            TAE_Remove_Go_By_Info(0, current.Index, tgKill);
        }
    }
    // The answer of the GO is not passed on: the caller gets true even if the press was refused or
    // failed.
    TAE_Go_Pressed(gsPlayer);
    return true;
}

} // namespace TAEFunctions
