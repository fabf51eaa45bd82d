// The active table, the GO lists, the mark-played queue and the lifecycle.
#include "engine/TAEFunctions.h"
#include "engine/sim/TAESimulation.h"

#include "platform/sorrel/cLogItem.h"

#include <gtest/gtest.h>

using namespace TAEFunctions;
using namespace TAESim;

namespace {

// Fills the engine's global tables with minimal entries and checks by slot number what adding,
// removing, enabling and resetting leave behind. Slots are numbered from 1 and one is free when
// its test code is 0, so the default ttNoTest still makes a used slot. Removal goes by item
// reference and group mask and can reach from one table into another. The later tests cover the
// mark-played queue, the dumping of cued split items and the engine state handed to the station
// log.
tyTAEEntry entry(double Index, int32_t Group, int32_t TestCode = ttNoTest)
{
    tyTAEEntry e = TAE_EmptyEntry;
    e.Index = Index;
    e.Group = Group;
    e.Test.Code = TestCode;
    return e;
}

// Works on the plain array, which starts at 0, so one helper serves the active table and both GO
// lists despite their different sizes.
int usedSlots(const tyTAEEntry* table, int count)
{
    int used = 0;
    for (int i = 0; i < count; ++i)
        used += table[i].Test.Code != 0;
    return used;
}

class EngineTables : public ::testing::Test {
protected:
    // The player test cases depend on these twelve players: 12 is the highest valid number and 13
    // the first invalid one.
    cTAESimulation sim{12};
};

TEST_F(EngineTables, StartsEmptyAndTheResetEmptiesEverything)
{
    EXPECT_EQ(usedSlots(TAE_Active.v.data(), kActiveSlots), 0);
    EXPECT_EQ(TAE_Events[0].Index, 0);
    EXPECT_FALSE(TAE_PreCuedItem);
    EXPECT_EQ(clsTAE->Mode, tmStandby);
    EXPECT_EQ(sim.Log->EngineState, clsTAE) << "the station log holds the engine state";
    TAE_Add_Entry(entry(1, 8), 0);
    TAE_Add_Go_Entry(1, entry(1, 16), 0);
    TAE_Reset();
    EXPECT_EQ(usedSlots(TAE_Active.v.data(), kActiveSlots), 0);
    EXPECT_EQ(usedSlots(TAE_GoList[1].v.data(), kGoSlots), 0);
    EXPECT_EQ(TAE_ActiveCount, 1) << "counts only grow";
}

TEST_F(EngineTables, FreedSlotsAreReusedAndTheCountStays)
{
    for (int i = 1; i <= 5; ++i)
        TAE_Add_Entry(entry(i, 8), 0);
    for (int16_t i = 1; i <= 5; ++i)
        TAE_Clear_Active_Entry(i);
    EXPECT_EQ(TAE_ActiveCount, 5);
    // StartIndex 0 searches from the first slot, so entry 9 takes slot 1 and the next one slot 2.
    EXPECT_FALSE(TAE_Add_Entry(entry(9, 8), 0));
    EXPECT_EQ(TAE_Active(1).Index, 9);
    TAE_Add_Entry(entry(10, 8), 0);
    TAE_Clear_Active_Entry(1);
    // Slot 1 has just been freed, but a search from 3 passes over it and takes slot 3.
    TAE_Add_Entry(entry(11, 8), 3);
    EXPECT_EQ(TAE_Active(3).Index, 11) << "the search starts at StartIndex";
}

TEST_F(EngineTables, AFullTableRefusesTheEntryAndSaysSo)
{
    for (int i = 1; i <= kActiveSlots; ++i)
        ASSERT_FALSE(TAE_Add_Entry(entry(i, 8), 0));
    // A copy of the whole table shows that a refused entry overwrites nothing, not even in the
    // slots from StartIndex on.
    const auto before = TAE_Active;
    EXPECT_TRUE(TAE_Add_Entry(entry(99, 8), 5));
    EXPECT_EQ(TAE_Active, before);
    EXPECT_TRUE(sim.Trace.Find("TAEFunctions:Active full - entry 99 group 8 dropped"));
    // The refusal path has to release the busy flag too, or the table would stay marked as in use.
    EXPECT_FALSE(TAE_TableBusy);
    for (int i = 1; i <= kGoSlots; ++i)
        TAE_Add_Go_Entry(0, entry(i, 8), 0);
    EXPECT_TRUE(TAE_Add_Go_Entry(0, entry(99, 8), 0));
}

TEST_F(EngineTables, PlayerTestsNeedAPlayerThatCanExist)
{
    // Codes 7 and 25 need a player, while 5 and 0 pass without one. Only the low byte of the
    // number counts: 300 - 256 = 44 is too high, 268 - 256 = 12 is valid. A cart makes up for
    // player 0 but not for player 13.
    struct Case {
        int32_t code;
        double player;
        const char* cart;
        bool valid;
    };
    for (const auto& c : {Case{7, 0, "", false}, Case{7, 0, "0012", true}, Case{7, 3, "", true},
                          Case{7, 300, "", false}, // 44 of 12 players
                          Case{7, 268, "", true},  // 256 + 12
                          Case{25, 13, "0012", false}, Case{5, 0, "", true}, Case{0, 0, "", true}}) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.player << " " << c.cart);
        tyTAEAction test;
        test.Code = c.code;
        test.Param(1) = c.player;
        test.Cart = QString::fromLatin1(c.cart);
        EXPECT_EQ(TAE_Test_Is_Valid(test), c.valid);
    }
}

TEST_F(EngineTables, RemovalFollowsTheRemoveInformationOfTheEntry)
{
    const double r = 5;
    TAE_Add_Entry(entry(r, 8), 0);
    TAE_Add_Entry(entry(r, -32768), 0);
    TAE_Add_Entry(entry(r, 16), 0);
    TAE_Add_Entry(entry(7, 8), 0);
    TAE_Add_Go_Entry(0, entry(r, 16), 0);
    TAE_Add_Go_Entry(1, entry(r, 32), 0);
    tyTAEEntry done = entry(1, 8);
    // A pair holds an item reference and a group mask. The mask -1 has all bits set, yet -1 And
    // -32768 gives -32768, which is not above zero, so that entry survives.
    done.RemoveInfo(1) = {r, -1};
    done.RemoveInfo(2) = {0, -1}; // not in use
    TAE_Add_Entry(done, 0);
    // Slot 5 is the entry that holds the remove information. It is cleared as well, although its
    // own index is 1 and matches neither pair.
    TAE_Remove_Entry(5);
    // Every entry of r with a positive group goes, in the table and both
    // lists; the sign-bit group stays, and so does the other item.
    EXPECT_EQ(TAE_Active(1).Test.Code, 0);
    EXPECT_EQ(TAE_Active(2).Group, -32768);
    EXPECT_EQ(TAE_Active(3).Test.Code, 0);
    EXPECT_EQ(TAE_Active(4).Index, 7);
    EXPECT_EQ(TAE_Active(5).Test.Code, 0);
    EXPECT_EQ(usedSlots(TAE_GoList[0].v.data(), kGoSlots), 0);
    EXPECT_EQ(usedSlots(TAE_GoList[1].v.data(), kGoSlots), 0);

    TAE_Add_Entry(entry(r, 8), 0);
    TAE_Remove_By_Info(r, 16);
    EXPECT_EQ(TAE_Active(1).Group, 8) << "16 does not match 8";
}

TEST_F(EngineTables, AGoListRemovalLeavesTheOtherListAlone)
{
    TAE_Add_Go_Entry(0, entry(5, 16), 0);
    TAE_Add_Go_Entry(1, entry(5, 16), 0);
    TAE_Add_Entry(entry(5, 16), 0);
    tyTAEEntry go = entry(5, 8);
    go.RemoveInfo(1) = {5, 16};
    TAE_Add_Go_Entry(1, go, 0);
    // Unlike TAE_Remove_Entry, this reaches only its own list and the active table. The entry in
    // slot 2 goes too, though its group 8 does not match the mask 16, because it is the one being
    // removed.
    TAE_Remove_Go_Entry(1, 2);
    EXPECT_EQ(usedSlots(TAE_GoList[1].v.data(), kGoSlots), 0);
    EXPECT_EQ(usedSlots(TAE_Active.v.data(), kActiveSlots), 0);
    EXPECT_EQ(usedSlots(TAE_GoList[0].v.data(), kGoSlots), 1);
}

TEST_F(EngineTables, EnablingTouchesOnlyThatItemsDisabledEntries)
{
    tyTAEEntry a = entry(5, 32);
    a.Disabled = true;
    tyTAEEntry other = entry(6, 32);
    other.Disabled = true;
    TAE_Add_Entry(a, 0);
    TAE_Add_Entry(other, 0);
    TAE_Add_Go_Entry(1, a, 0);
    // The reference is matched in the active table and in the GO list, so one call enables both
    // copies of item 5.
    TAE_Enable_Entries(5);
    EXPECT_FALSE(TAE_Active(1).Disabled);
    EXPECT_TRUE(TAE_Active(2).Disabled);
    EXPECT_FALSE(TAE_GoList[1](1).Disabled);
}

TEST_F(EngineTables, TheMarkPlayedQueueTakesFiftyAndSaysWhenItDropsOne)
{
    // Here True means accepted, the opposite of TAE_Add_Entry. Index 0 is refused because it marks
    // a free place in the queue.
    EXPECT_FALSE(TAE_Queue_Mark_Played(0, {}, 1, 0));
    for (int i = 1; i <= kMarkPlayedSlots; ++i)
        ASSERT_TRUE(TAE_Queue_Mark_Played(i, {}, 1, 0));
    EXPECT_TRUE(sim.Window.MarkDoneEnabled());
    EXPECT_FALSE(TAE_Queue_Mark_Played(51, {}, 1, 0));
    EXPECT_TRUE(sim.Trace.Find("TAEFunctions:TAE_Queue_Mark_Played full - played report of 51 dropped"));

    // The timer reports each once and stops when the queue is empty; a
    // report made without on-air control is dropped, not kept.
    sim.Log->Control->HasControl = false;
    // These 1.5 seconds are enough for the timer to work through all fifty reports and switch
    // itself off.
    sim.Run(1.5);
    EXPECT_FALSE(sim.Reports.Find("Played"));
    EXPECT_FALSE(sim.Window.MarkDoneEnabled());
    EXPECT_EQ(TAE_MarkPlayedQueue(1).Index, 0);
}

TEST_F(EngineTables, ClearingTheEventsDumpsTheSplitItemsThatWereCued)
{
    // The current event is a split break as well, but only the next event is dumped: the single
    // LOG DUMP carries 01:00:00, the 3600 s of event 1. The pre-cued group follows with its own
    // line.
    TAE_Events[0].Action.Code = taStartSplAd;
    TAE_Events[0].Action.Param(1) = 46000;
    TAE_Events[1].Action.Code = taStartSplAd;
    TAE_Events[1].Action.Param(1) = 46000;
    TAE_Events[1].Action.Param(2) = 3600;
    auto group = std::make_shared<cLogItem>();
    group->Reference = 46000.5;
    group->ItemType = itSplitCartGroup;
    group->Information(1) = 7;
    TAE_PreCuedItem = group;
    TAE_Clear_Events();
    EXPECT_EQ(sim.Lines.Texts(), QStringList({"LOG DUMP 2025-12-09T01:00:00", "CG DUMP 7"}));
    EXPECT_FALSE(TAE_PreCuedItem);
    EXPECT_EQ(TAE_Events[1].Action.Code, 0);
}

TEST_F(EngineTables, TerminateHandsTheLogAFreshStateEachTime)
{
    const auto first = clsTAE;
    TAE_Terminate();
    const auto second = sim.Log->EngineState;
    EXPECT_NE(second, first);
    TAE_Terminate();
    EXPECT_NE(sim.Log->EngineState, second);
    // Once the engine is forgotten, terminating it no longer makes a new state and clsTAE ends up
    // empty.
    TAE_Forget();
    TAE_Terminate();
    EXPECT_FALSE(clsTAE);
}

} // namespace
