// Sweeper pairing: how a cart and the sweeper before it are played (over
// the cart's intro, the sweeper first, or the sweeper dropped), and the
// entries that play a sweeper over its host's intro.
#include "engine/TAEFunctions.h"

#include "platform/os/VbNumbers.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"

namespace TAEFunctions {

using namespace detail;

// Chooses from the intro length, the available players and SweeperMode how a host cart and its
// sweeper share air time. TAE_Cue_Next_Cart decides, sets the duck points on the host and cues it
// through TAE_Cue_Next_Cart_Normal; when the sweeper fits over the intro it then calls
// TAE_Cue_Sweeper_Cart. That function adds entries whose tests watch the host while their actions
// work the sweeper. They start disabled and share the sweeper's reference as Index, which lets
// TAE_Enable_Entries and TAE_Remove_By_Info find them as a group.
void TAE_Cue_Sweeper_Cart(const std::shared_ptr<cLogItem>& HostItem,
                          const std::shared_ptr<cLogItem>& SweeperItem, bool Deferred)
{
    if (!HostItem || !SweeperItem)
        return;
    const QString name = QStringLiteral("TAE_Cue_Sweeper_Cart");
    traceStart(name);
    const cLogItem& h = *HostItem;
    const cLogItem& sw = *SweeperItem;
    const float hIntroEnd = h.HDItem ? h.HDItem->IntroEnd(1) : 0.0f;
    const float hIntroStart = h.HDItem ? h.HDItem->IntroStart(1) : 0.0f;
    const float sExtro = sw.HDItem ? sw.HDItem->Extro(1) : 0.0f;
    const int32_t mode = gTAE.StationSettings ? gTAE.StationSettings->SweeperMode : 0;
    float startAt = 0;
    // With one player or mode 0 the sweeper's extro falls on the end of the intro: an intro end of
    // 12 and an extro of 4 give a start at 8. With more players, mode 1 starts it just after the
    // intro start.
    if (gTAE.Players->AvailableCount(11) <= 1 || mode == 0)
        startAt = hIntroEnd - sExtro;
    else if (mode == 1)
        startAt = hIntroStart + 0.01f;

    auto entry = [&](int32_t Group, int32_t RemoveGroup) {
        tyTAEEntry e = TAE_EmptyEntry;
        e.Test = TAE_NoAction;
        e.Index = sw.Reference;
        e.Group = Group;
        e.ItemType = sw.ItemType;
        e.Disabled = true;
        e.RemoveInfo(1) = {sw.Reference, RemoveGroup};
        // With player number 0, TAE_Test_Is_Valid accepts a player test only if Cart is filled, so
        // a host with an empty HDReference gets none of these entries.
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
        if (Command == pcClose) {
            for (int k = 5; k <= 10; ++k)
                a.Param(k) = -1;
        } else {
            sweeperFades(a, sw);
        }
    };

    // A sweeper that has missed its moment is closed, never started late.
    tyTAEEntry late = entry(tgKill, tgAllItems);
    late.Test.Code = ttIntroEnd;
    late.Test.Param(4) = -(sExtro * 0.5);
    sweeperAction(late.Actions(1), 0, pcClose);
    TAE_Add_Entry(late, 0);

    tyTAEEntry dying = entry(tgKill, tgAllItems);
    dying.Test.Code = ttCartDying;
    dying.Test.Param(2) = gTAE.AudioSettings.DeadLevel;
    dying.Test.Param(4) = h.HDItem ? h.HDItem->Extro(1) : 0.0f;
    sweeperAction(dying.Actions(1), 0, pcClose);
    TAE_Add_Entry(dying, 0);

    // The sweeper is prepared in one of two ways: a deferred one gets an entry that cues it later,
    // on the host's state; otherwise the play actions go through TAE_Prepare_Action at once,
    // further down.
    if (Deferred) {
        tyTAEEntry prepare = entry(tgPrepare, 1);
        prepare.Test.Code = ttCartState;
        prepare.Test.Param(2) = 5;
        sweeperAction(prepare.Actions(1), 256, pcCue);
        TAE_Add_Entry(prepare, 0);
    }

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
    traceFinish(name);
}

int32_t TAE_Cue_Next_Cart(std::shared_ptr<cLogItem>& LogItem, std::shared_ptr<cLogItem>& SweeperItem)
{
    // Both pointers belong to the caller and may come back changed: LogItem can become the
    // sweeper, and SweeperItem can come back empty. A null LogItem gives 0; no available player
    // for a pairing gives -1.
    if (!LogItem)
        return 0;
    const QString name = QStringLiteral("TAE_Cue_Next_Cart");
    traceStart(name);
    const int32_t n = gTAE.Players ? gTAE.Players->AvailableCount(11) : 0;
    const bool autoDuck = gTAE.AudioSettings.AutoDuck;
    const int32_t mode = gTAE.StationSettings ? gTAE.StationSettings->SweeperMode : 0;
    const tyTAEEvent& current = TAE_Events[0];
    auto intro = [](const cLogItem& It) { return It.HDItem ? It.HDItem->Intro(1) : 0.0f; };
    auto extro = [](const cLogItem& It) { return It.HDItem ? It.HDItem->Extro(1) : 0.0f; };

    LogItem->DuckAt = -1;
    LogItem->RestoreAt = -1;
    if (SweeperItem && SweeperItem->EngineAction == 0)
        SweeperItem.reset();
    // Taken after the EngineAction check, so a sweeper discarded there counts as none, while one
    // dropped further down still counts.
    const bool hadSweeper = static_cast<bool>(SweeperItem);
    bool sweeperAlone = false;
    int32_t result = 0;
    if (SweeperItem) {
        SweeperItem->DuckAt = -1;
        SweeperItem->RestoreAt = -1;
        const float tail = current.HDItem ? current.HDItem->TailLength(1) - current.HDItem->Extro(1) : 0.0f;
        const bool noStart = !LogItem->HDItem || LogItem->HDItem->IntroStart(1) == 0;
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
            if (n >= 2) {
                // An intro exactly as long as the sweeper's extro goes to First, since Over needs
                // a longer one. Preparation waits only while the current event has no end test.
                if (hIntro > sExtro) {
                    way = Over;
                    deferred = current.EndTest.Code == 0 || current.EndTest.Code == ttNoTest;
                } else {
                    way = First;
                }
            } else if (n == 1) {
                // With one player the current item's tail and half a second count too. A sweeper
                // of 4 and a tail of 2 need an intro of at least 6.5. A host with no intro start,
                // intro 2, tail 1 and a sweeper of 5 goes First, as 3.5 is below 5.
                if (CSng(sExtro + 0.5f + tail) <= hIntro)
                    way = Over;
                else if (noStart && CSng(tail + 0.5f + hIntro) < sExtro)
                    way = First;
                else
                    way = Drop;
            } else {
                traceExit(name, QStringLiteral("No available players"));
                return -1;
            }
            if (way == Over) {
                h.SweeperReference = sw.Reference;
                h.SweeperHDReference = sw.HDReference;
                const float introEnd = h.HDItem ? h.HDItem->IntroEnd(1) : 0.0f;
                const float introStart = h.HDItem ? h.HDItem->IntroStart(1) : 0.0f;
                // For an intro from 2 to 12 and an extro of 4, mode 0 ducks the host from 8 to 12,
                // and mode 1 from 2 to 6 with the sweeper at 2.01.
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
                TAE_Cue_Next_Cart_Normal(LogItem);
                TAE_Cue_Sweeper_Cart(LogItem, SweeperItem, deferred);
                traceFinish(name);
                return 0;
            }
            if (way == First) {
                TAE_Cue_Sweeper_Cart_First(SweeperItem, sExtro - hIntro);
                traceFinish(name);
                return 0;
            }
            // Zero makes a later call discard this sweeper at the EngineAction check; the host
            // carries on to the normal cue below.
            SweeperItem->EngineAction = 0;
            SweeperItem.reset();
        }
    }
    cLogItem& it = *LogItem;
    // The duck rules from here on run in order, and a later one overwrites an earlier one. This
    // one is skipped when a sweeper was just dropped, because hadSweeper is still true.
    if ((!hadSweeper || sweeperAlone) && it.VCReference > 0 && it.VCHDItem && autoDuck) {
        it.DuckAt = it.VCStart;
        it.RestoreAt = it.DuckAt + it.VCHDItem->Extro(1);
    }
    if (current.IsSweeper && autoDuck) {
        it.DuckAt = 0;
        it.RestoreAt = it.HDItem ? it.HDItem->IntroEnd(1) : 0.0f;
    }
    if (current.ItemType == itVoiceLink && autoDuck) {
        it.DuckAt = 0;
        const float segueParam = CSng(current.EndTest.Param(4));
        // An extro of 10 and an end test parameter of 7 restore at 3; without a positive parameter
        // or an HDItem the restore point is 0.
        it.RestoreAt = segueParam > 0 && current.HDItem ? current.HDItem->Extro(1) - segueParam : 0.0f;
    }
    result = TAE_Cue_Next_Cart_Normal(LogItem) ? -1 : 0;
    traceFinish(name);
    return result;
}

} // namespace TAEFunctions
