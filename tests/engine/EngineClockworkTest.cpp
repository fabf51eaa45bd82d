// The test evaluator, the check pass, GO, the player actions and what the
// engine does while it stays in Standby, as this client always keeps it.
#include "engine/TAEFunctions.h"
#include "engine/sim/TAESimulation.h"

#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"

#include <gtest/gtest.h>

using namespace TAEFunctions;
using namespace TAESim;

namespace {

// Player 1 plays cart 1001 (intro 5 to 10, segue 180) for log entry R at
// 100 s; player 2 is empty.
class Clockwork : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim.AddCart("1001", 200, 180);
        sim.Carts->Carts["1001"]->IntroStart(1) = 5;
        sim.Carts->Carts["1001"]->IntroEnd(1) = 10;
        sim.Wake(tmAutomation);
        auto& p = sim.Players->Player(1);
        p.Load(sim.Carts->GetHDItem("1001", 3, false), 100);
        p.Tag(R, "K");
        p.Play();
        sim.Run(100);
        sim.Commands.Lines.clear();
    }

    static tyTAEAction test(int32_t Code, double Player, const QString& Cart, double T, double S = 0)
    {
        tyTAEAction a;
        a.Code = Code;
        a.Param(1) = Player;
        a.Param(2) = S;
        a.Param(4) = T;
        a.Cart = Cart;
        a.LogRef = R;
        return a;
    }

    static constexpr double R = 46000.5;
    cTAESimulation sim;
};

TEST_F(Clockwork, TestsReadThePlayerTheirCartIsIn)
{
    struct Case {
        const char* what;
        tyTAEAction t;
        bool holds;
    };
    const Case cases[] = {
        {"state playing", test(1, 0, "1001", 0, 5), true},
        {"state cued", test(1, 0, "1001", 0, 11), false},
        {"state empty player", test(1, 2, "", 0, 18), true},
        {"state, cart nowhere", test(1, 0, "9999", 0, 5), false},
        {"rel time passed", test(7, 0, "1001", 90), true},
        {"rel time ahead", test(7, 0, "1001", 110), false},
        {"rel time, cart nowhere", test(7, 0, "9999", 110), true},
        {"dead at extro", test(8, 0, "1001", 0), false},
        {"dead at a time", test(8, 0, "1001", 12.5), true},
        {"dead, cart nowhere", test(8, 0, "9999", 0), true},
        {"dying ahead", test(9, 1, "1001", 150), false},
        {"intro end passed", test(17, 0, "1001", 0), true},
        {"intro start plus", test(16, 0, "1001", 96), false},
        {"extro minus", test(18, 0, "1001", -80), true},
        {"extro", test(18, 0, "1001", 0), false},
        {"cue next, item nowhere", test(25, 0, "9999", 0), true},
        {"cue next, no such player", test(25, 9, "1001", 0), false},
        {"cue next before its time", test(25, 0, "1001", 178), false},
        {"hook list text: any cart of the entry", test(7, 0, "5|1001", 90), true},
        {"no test", test(255, 0, "", 0), true},
        {"empty", test(0, 0, "", 0), false},
        {"command", test(19, 0, "", 0), true},
        {"split end, no split control", test(48, 0, "", 0), true},
        {"unnamed item done", test(32, 0, "", 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TAE_Evaluate_Test(c.t), c.holds);
    }
}

TEST_F(Clockwork, TimeAndFlagTestsReadTheClockTheLinesAndTheCurrentEvent)
{
    const auto now = sim.Clock.Now();
    tyTAEAction ab = test(5, 0, "", now.seconds - 1);
    ab.Param(3) = now.day;
    EXPECT_TRUE(TAE_Evaluate_Test(ab));
    ab.Param(4) = now.seconds + 60;
    EXPECT_FALSE(TAE_Evaluate_Test(ab));
    ab.Param(3) = now.day - 1;
    EXPECT_TRUE(TAE_Evaluate_Test(ab));

    sim.Hooks->LineStates[3] = 0x10001; // only the low 16 bits count
    EXPECT_TRUE(TAE_Evaluate_Test(test(20, 3, "", 0, 1)));
    EXPECT_FALSE(TAE_Evaluate_Test(test(20, 4, "", 0, 1)));

    sim.Log->Control->Flags = 2;
    EXPECT_FALSE(TAE_Evaluate_Test(test(64, 0, "", 0)));
    TAE_Events[0].SplitDone = true;
    EXPECT_TRUE(TAE_Evaluate_Test(test(64, 0, "", 0)));
    TAE_Events[0].ItemDone = true;
    EXPECT_TRUE(TAE_Evaluate_Test(test(32, 0, "", 0)));
    EXPECT_TRUE(TAE_Evaluate_Test(test(8, 0, "1001", 0))) << "a current item marked done is dead";
}

TEST_F(Clockwork, TheCheckPassTestsEachEntryInItsOwnSweep)
{
    tyTAEEntry first = TAE_EmptyEntry;
    first.Index = 1;
    first.Group = 8;
    first.Test = TAE_NoAction;
    first.Test.OnFirstPass = true;
    first.Actions(1).Code = taFlagCommandDone;
    tyTAEEntry second = first;
    second.Index = 2;
    second.Test.OnFirstPass = false;
    second.Actions(1).Code = taFlagHardwareDone;
    tyTAEEntry disabled = first;
    disabled.Index = 3;
    disabled.Disabled = true;
    disabled.Actions(1).Code = taFlagABTimeReached;
    TAE_Add_Entry(first, 0);
    TAE_Add_Entry(second, 0);
    TAE_Add_Entry(disabled, 0);
    EXPECT_TRUE(TAE_Check_Pass());
    EXPECT_TRUE(TAE_Events[0].CommandDone);
    EXPECT_TRUE(TAE_Events[0].HardwareSet);
    EXPECT_FALSE(TAE_Events[0].TimeReached);
    EXPECT_EQ(TAE_Active(3).Index, 3) << "a disabled entry stays";

    // An action that cannot be done keeps its entry and stops the rest.
    tyTAEEntry noPlayer = TAE_EmptyEntry;
    noPlayer.Index = 4;
    noPlayer.Group = 8;
    noPlayer.Test = TAE_NoAction;
    noPlayer.Actions(1).Code = taCartAction;
    noPlayer.Actions(1).Param(1) = 300; // player 44 of 4
    noPlayer.Actions(1).Cart = "1001";
    noPlayer.Actions(2).Code = taFlagABTimeReached;
    TAE_Add_Entry(noPlayer, 0);
    EXPECT_FALSE(TAE_Check_Pass());
    EXPECT_EQ(TAE_Active(1).Index, 4);
    EXPECT_FALSE(TAE_Events[0].TimeReached);
    EXPECT_EQ(sim.Trace.FindAll("TAEPerform:CartAction:300,0,1001").size(), 1u);
}

TEST_F(Clockwork, LiveAssistHoldsTheCueOfAnItemThatStopsAtItsEnd)
{
    clsTAE->Mode = tmLiveAssist;
    TAE_Events[0].Index = R;
    TAE_Events[0].StopAtEnd = true;
    tyTAEEntry cue = TAE_EmptyEntry;
    cue.Index = R;
    cue.Group = tgCueNext;
    cue.Test = TAE_NoAction;
    cue.Actions(1).Code = taFlagCommandDone;
    cue.RemoveInfo(1) = {R, tgPerform};
    tyTAEEntry fade = cue;
    fade.Group = tgForceFade;
    fade.RemoveInfo(1) = {R, tgForceFade};
    fade.Actions(1).Code = taFlagHardwareDone;
    TAE_Add_Entry(cue, 0);
    TAE_Add_Entry(fade, 0);
    EXPECT_TRUE(TAE_Check_Pass());
    EXPECT_FALSE(TAE_Events[0].CommandDone);
    EXPECT_FALSE(TAE_Events[0].HardwareSet) << "a held force fade is not performed";
    EXPECT_EQ(TAE_Active(1).Test.Code, 0);
    EXPECT_EQ(TAE_Active(2).Test.Code, 0);
    const tyTAEEntry& held = TAE_GoList[0](1);
    EXPECT_EQ(held.Group, 40);
    EXPECT_EQ(held.Test.Code, ttNoTest);
    EXPECT_TRUE(held.Fired && held.Done);
}

TEST_F(Clockwork, GoWorksGoCurrentThenSettlesTheActiveTable)
{
    EXPECT_TRUE(TAE_Go_Pressed(gsLogPanel)) << "an empty list is still worked";
    EXPECT_EQ(sim.LogWindow.LastHighlightReference, -1);

    tyTAEEntry go = TAE_EmptyEntry;
    go.Index = R;
    go.Group = 16;
    go.Test = TAE_NoAction;
    go.Actions(1).Code = taSetCurrentDone;
    go.Actions(1).LogRef = R;
    TAE_Events[0].Index = R;
    TAE_Events[0].StopAtEnd = true;
    tyTAEEntry waiting = go;
    waiting.Test = test(1, 1, "1001", 0, 11); // the player is not cued
    waiting.Actions(1).Code = taFlagCommandDone;
    tyTAEEntry settle = TAE_EmptyEntry;
    settle.Index = 9;
    settle.Group = 8;
    settle.Test = test(32, 0, "", 0); // set off by the GO's own action
    settle.Actions(1).Code = taFlagHardwareDone;
    TAE_Add_Go_Entry(0, go, 0);
    TAE_Add_Go_Entry(0, waiting, 0);
    TAE_Add_Entry(settle, 0);
    EXPECT_TRUE(TAE_Go_Pressed(gsLogPanel));
    EXPECT_TRUE(TAE_Events[0].ItemDone);
    EXPECT_FALSE(TAE_Events[0].StopAtEnd);
    EXPECT_TRUE(TAE_Events[0].HardwareSet);
    EXPECT_EQ(TAE_GoList[0](1).Test.Code, 0);
    EXPECT_EQ(TAE_GoList[0](2).Test.Code, 1) << "an entry whose test fails waits for the next GO";
    EXPECT_FALSE(TAE_Events[0].CommandDone);
}

TEST_F(Clockwork, GoOnALoopingItemOnlyEndsTheLoop)
{
    TAE_Events[0].Index = R;
    TAE_Events[0].ItemType = itSong;
    TAE_Events[0].Action.Cart = "1001";
    sim.Players->Player(1).setLooping(true);
    tyTAEEntry go = TAE_EmptyEntry;
    go.Index = R;
    go.Group = 16;
    go.Test = TAE_NoAction;
    go.Actions(1).Code = taSetCurrentDone;
    TAE_Add_Go_Entry(0, go, 0);
    EXPECT_FALSE(TAE_Go_Pressed(gsLogGoKey));
    EXPECT_TRUE(sim.Commands.Find("P1 EndLoop"));
    EXPECT_EQ(TAE_GoList[0](1).Test.Code, ttNoTest);
}

TEST_F(Clockwork, APlayerStartOfTheNextItemBecomesAGo)
{
    auto& p2 = sim.Players->Player(2);
    p2.Load(sim.Carts->GetHDItem("1001", 3, false), 100);
    p2.Tag(R + 1, "K2");
    TAE_Events[1].Index = R + 1;
    TAE_Events[1].Action.Cart = "1001";
    TAE_Events[0].Index = R;
    TAE_Events[0].ItemType = itSong;
    TAE_Events[0].HDItem = sim.Carts->GetHDItem("1001", 3, false);
    tyTAEEntry end = TAE_EmptyEntry;
    end.Index = R;
    end.Group = tgEndItem;
    end.Test = TAE_NoAction;
    end.Actions(1).Code = taSetCurrentDone;
    end.Actions(1).LogRef = R;
    end.Actions(2).Code = taTempoGoFadeCart;
    end.Actions(2).Cart = "1001";
    end.Actions(2).Param(4) = 4;
    end.Actions(2).LogRef = R;
    TAE_Add_Go_Entry(0, end, 0);

    EXPECT_FALSE(TAE_Player_Start_Pressed(2, pcPause));
    EXPECT_FALSE(TAE_Player_Start_Pressed(40, pcPlay)) << "a player that does not exist";
    EXPECT_FALSE(TAE_Player_Start_Pressed(1, pcPlay)) << "a playing player is not cued";
    EXPECT_TRUE(TAE_Player_Start_Pressed(2, pcPlay));
    // The start of the next player does not fade the current item.
    EXPECT_FALSE(sim.Commands.Find("P1 FadeOut"));
    EXPECT_TRUE(TAE_Events[0].ItemDone);
}

TEST_F(Clockwork, FadeActionsFadeTheItemsPlayerOrClearIt)
{
    tyTAEAction fade;
    fade.Code = taTempoGoFadeCart;
    fade.Cart = "1001";
    fade.LogRef = R;
    fade.Param(4) = 4;
    gTAE.AudioSettings.DeadLevel = 25;
    EXPECT_FALSE(TAE_Perform_Action(itSong, fade));
    // 75% of the fade lies before the present moment: it ends a second on.
    EXPECT_TRUE(sim.Commands.Find("P1 FadeOut at 97.00 for 4.00 kind 3"));

    auto& p2 = sim.Players->Player(2);
    p2.Load(sim.Carts->GetHDItem("1001", 3, false), 100);
    p2.Tag(R + 1, "");
    fade.Code = taForceFadeCart;
    fade.LogRef = R + 1;
    EXPECT_FALSE(TAE_Perform_Action(itSong, fade));
    EXPECT_TRUE(sim.Commands.Find("P2 Clear")) << "a cart that does not play is cleared";

    fade.LogRef = R + 9;
    sim.Trace.Lines.clear();
    EXPECT_FALSE(TAE_Perform_Action(itSong, fade));
    EXPECT_TRUE(sim.Trace.Lines.empty()) << "fades write no trace";
}

TEST_F(Clockwork, FadingTheCurrentItemMovesTheExtroOfTheEnginesOwnCart)
{
    TAE_Events[0].Index = R;
    TAE_Events[0].HDItem = std::make_shared<cHDItem>(*sim.Carts->Carts["1001"]);
    tyTAEAction fade;
    fade.Code = taAutoFadeCart;
    fade.Cart = "1001";
    fade.LogRef = R;
    fade.Param(4) = 5;
    TAE_Perform_Action(itSong, fade);
    EXPECT_FLOAT_EQ(TAE_Events[0].HDItem->Extro(1), 195);
    EXPECT_FLOAT_EQ(sim.Carts->Carts["1001"]->Extro(1), 180) << "the store's cart is untouched";
    EXPECT_TRUE(sim.Commands.Find("P1 FadeOut at 100.00 for 5.00 kind 3"));
}

TEST_F(Clockwork, CartActionsChooseAPlayerAndSetTheLevelPoints)
{
    sim.AddCart("2002", 100, 90);
    tyTAEAction play;
    play.Code = taCartAction;
    play.Param(1) = 256;
    play.Param(2) = pcPlay;
    play.Param(5) = 0;
    play.Param(6) = 30;
    play.Cart = "2002";
    play.LogRef = R + 2;
    EXPECT_FALSE(TAE_Perform_Action(itSong, play));
    EXPECT_EQ(sim.Commands.Texts(),
              QStringList({"P2 Load 2002 L80", "P2 Level 10 at 0.00 for 0.00 from 100 to 30",
                           "P2 Level 11 at 29.50 for 0.50 from 30 to 100", "P2 Play 2002"}));
    EXPECT_TRUE(gForceDisplayUpdate);

    sim.Commands.Lines.clear();
    tyTAEAction empty = play;
    empty.Cart.clear();
    EXPECT_FALSE(TAE_Perform_Action(itSong, empty));
    EXPECT_TRUE(sim.Commands.Lines.empty());
    EXPECT_TRUE(sim.Trace.Find("TAEPerform:CartAction:256,5,"));

    // Prepared, the same cart ducks from its own (alternative) level.
    tyTAEAction cue = play;
    cue.LogRef = R + 3;
    TAE_Prepare_Action(itSong, cue);
    EXPECT_TRUE(sim.Commands.Find("P3 Level 10 at 0.00 for 0.00 from 80 to 30"));
    tyTAEAction close = cue;
    close.Param(2) = pcClose;
    sim.Commands.Lines.clear();
    TAE_Prepare_Action(itSong, close);
    EXPECT_TRUE(sim.Commands.Lines.empty()) << "a close prepares nothing";
}

TEST_F(Clockwork, HookListsSkipPairsWithoutANumber)
{
    sim.AddCart("0012", 10, 9);
    sim.AddCart("0014", 10, 9);
    tyTAEAction hooks;
    hooks.Code = taAutoHook;
    hooks.Param(2) = pcPlay;
    hooks.Cart = "5|0012|0|0013|3|0014";
    hooks.LogRef = R + 5;
    EXPECT_FALSE(TAE_Perform_Action(itAutoHook, hooks));
    EXPECT_EQ(sim.Commands.Texts(),
              QStringList({"P2 List 0012 5", "P2 List 0014 3", "P2 Cue List", "P2 Play HookList"}));
}

TEST_F(Clockwork, PlayerEventsRunTheTickAndHandOverStarts)
{
    // A start of the player that holds the next item is taken over.
    auto& p2 = sim.Players->Player(2);
    p2.Load(sim.Carts->GetHDItem("1001", 3, false), 100);
    p2.Tag(R + 1, "");
    TAE_Events[1].Index = R + 1;
    float v1 = 2, v2 = 0;
    sim.Window.clsTAEPlayers_PlayerEvent(2, 123, "1001", v1, v2, "", "");
    EXPECT_EQ(v2, -1);

    // The end of the current item's audio clears its playing flag.
    TAE_Events[0].Index = R;
    TAE_Events[0].AudioPlaying = true;
    int redraws = 0;
    QObject::connect(&sim.Window, &cTAEWindowLogic::UpdateDisplay,
                     [&](bool& force, bool& dash) { redraws += force && dash; });
    sim.Players->Player(1).FadeOut(100, 0.05f, 3);
    sim.Run(0.1);
    EXPECT_FALSE(TAE_Events[0].AudioPlaying);
    EXPECT_GE(redraws, 1);
    EXPECT_TRUE(sim.Window.TickEnabled()) << "player events are what start the tick";
}

TEST_F(Clockwork, TheTickReadsTheEditedFlagEveryTenSeconds)
{
    sim.Log->Settings["OnAirLogEdited"] = true;
    sim.Window.LastOnAirEditCheck = sim.Clock.Now();
    sim.Window.tmrTAECheck_Timer();
    EXPECT_TRUE(sim.Log->Settings.value("OnAirLogEdited").toBool()) << "not before 10 s";
    sim.Clock.Advance(10.1);
    TAE_Events[0].Index = R;
    sim.Window.tmrTAECheck_Timer();
    EXPECT_FALSE(sim.Log->Settings.value("OnAirLogEdited").toBool()) << "the pre-cue check cleared it";
}

// This client: no host object, so the engine never leaves Standby.
class Standby : public ::testing::Test {
protected:
    // The load's on-air control handler ran its pre-cue check already.
    void SetUp() override { sim.Trace.Lines.clear(); }
    cTAESimulation sim;
};

TEST_F(Standby, TheModeRequestIsRefused)
{
    double index = 0;
    bool take = false;
    EXPECT_FALSE(sim.Window.ChangeMode(index, tmLiveAssist, false, 2, true, take));
    EXPECT_TRUE(sim.Trace.Lines.empty()) << "without a host nothing is written";
    gTAE.Host = sim.Host;
    EXPECT_FALSE(sim.Window.ChangeMode(index, tmAutomation, true, 2, true, take));
    EXPECT_EQ(sim.Trace.Texts(),
              QStringList({"TempoAudioEngine ChangeMode Started 0, 2, True", "No DataLocation"}));
    sim.General->DataLocation = "/data";
    EXPECT_FALSE(sim.Window.ChangeMode(index, tmAutomation, true, 2, true, take));
    EXPECT_EQ(clsTAE->Mode, tmStandby);
}

TEST_F(Standby, EveryEntryPointStopsAtItsGuard)
{
    EXPECT_FALSE(TAE_Go_Pressed(gsLogPanel));
    EXPECT_EQ(TAE_PreCue_Next_Item(true), 0);
    EXPECT_FALSE(TAE_Check_Correct_Item_PreCued(true, false));
    EXPECT_FALSE(TAE_UpdateLogTimes(true));
    EXPECT_EQ(sim.Trace.Texts(),
              QStringList({"Start TAEFunctions:TAE_PreCue_Next_Item",
                           "Exit TAEFunctions:TAE_PreCue_Next_Item - TAE in Standby",
                           "Start TAEFunctions:TAE_Check_Correct_Item_PreCued UpdateDisplay:True",
                           "Exit TAEFunctions:TAE_Check_Correct_Item_PreCued - TAE in Standby",
                           "TAE_UpdateLogTimes Started", "No Station Database (Database Object not set)"}));
    // A player's events never start the tick.
    float v1 = 1, v2 = 0;
    sim.Window.clsTAEPlayers_PlayerEvent(1, 18, "", v1, v2, "", "");
    sim.Window.clsTAEPlayers_PlayerEvent(1, 123, "", v1, v2, "", "");
    EXPECT_FALSE(sim.Window.TickEnabled());
    EXPECT_EQ(v2, 0);
}

// The current item's two hardware end inputs, line 3 and line 4, each wanted
// set: a held input presses GO once, not on every tick; letting it go and
// pressing it again presses GO again; the second input is watched while the
// first is held; an input still held when the next item, ended by the same
// input in either of its two places, becomes current does not end that one
// too.
TEST_F(Standby, AHardwareEndInputPressesGoOncePerPress)
{
    using tyLines = std::pair<int16_t, int16_t>;
    const struct {
        const char* What;
        std::vector<std::pair<int32_t, int32_t>> Ticks; // states of lines 3 and 4
        int Presses;
        size_t NextItemAt = 99;      // the tick before which the next item is current
        tyLines NextItemLines{3, 4}; // the lines ending the next item
    } cases[] = {
        {"held", {{1, 0}, {1, 0}, {1, 0}, {1, 0}}, 1},
        {"let go and pressed again", {{1, 0}, {1, 0}, {0, 0}, {1, 0}, {1, 0}}, 2},
        {"the second while the first is held", {{1, 0}, {1, 0}, {1, 1}, {1, 1}}, 2},
        {"both at once", {{1, 1}, {1, 1}}, 1},
        {"held into the next item", {{1, 0}, {1, 0}, {1, 0}, {0, 0}, {1, 0}}, 2, 2},
        {"held into the next item, where the input moves to the other slot",
         {{1, 0}, {1, 0}, {1, 0}, {0, 0}, {1, 0}},
         2,
         2,
         {4, 3}},
    };
    sim.Wake(tmAutomation);
    sim.Host->LogGoPresses = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        sim.Hardware.Lines.clear();
        sim.Hooks->LineStates.clear();
        sim.Window.tmrTAECheck_Timer(); // nothing held between the cases
        TAE_Events[0].Index = 5;
        for (int i = 1; i <= 2; ++i) {
            TAE_Events[0].HardwareEndTestNumber(i) = static_cast<int16_t>(2 + i);
            TAE_Events[0].HardwareEndTestState(i) = 1;
        }
        for (size_t t = 0; t < c.Ticks.size(); ++t) {
            const auto [three, four] = c.Ticks[t];
            if (t == c.NextItemAt) {
                TAE_Events[0].Index = 6;
                TAE_Events[0].HardwareEndTestNumber(1) = c.NextItemLines.first;
                TAE_Events[0].HardwareEndTestNumber(2) = c.NextItemLines.second;
            }
            sim.Hooks->LineStates[3] = three;
            sim.Hooks->LineStates[4] = four;
            sim.Window.tmrTAECheck_Timer();
        }
        EXPECT_EQ(sim.Hardware.FindAll("4 19 Go Pressed (HardwareTest)").size(),
                  static_cast<size_t>(c.Presses))
            << sim.Hardware.Texts().join('\n').toStdString();
    }
}

} // namespace
