// The split transmission system's lines in both dialects, the replies and
// notices as the engine window parses them, the length requests and a split
// break played through on the simulation kit.
#include "engine/TAEFunctions.h"
#include "engine/TAESplit.h"
#include "engine/sim/TAESimulation.h"

#include "platform/os/VbNumbers.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"

#include <gtest/gtest.h>

using namespace TAEFunctions;
using namespace TAESim;

namespace {

// Plays the engine's split functions against a simulated station and compares exact text: lines
// sent collect in sim.Lines, incoming messages enter through the window's message handler, and
// lengths handed to the station log are kept in sim.Log->SplitInfo. The log's control flags choose
// the dialect of outgoing lines, and the tests change them while running. The engine's events,
// tables and counters are globals, so the fixtures set up the ones they use and loops clear the
// collectors before comparing the next case.
constexpr int32_t kDialect1 = 6;
// Both values contain bit 2 and only the first dialect adds bit 4. Bit 4 alone gives no control:
// the length request test sets it and gets no lines.
constexpr int32_t kDialect2 = 2;

class Split : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim.Wake(tmAutomation);
        // Day 45000 at 36000 s is 10:00. Group messages carry no date, so their lengths are stored
        // under this day, as in "Group2 45000 5".
        clsTAE->CurrentHourStart = {45000, 36000};
        sim.Log->Control->Flags = kDialect1;
        sim.Lines.Lines.clear();
        // The reply and request counters are globals that outlive the fixture, so they are zeroed
        // before and after each test.
        TAE_SplitRepliesCount = 0;
        TAE_SplitLengthsWanted = 0;
    }
    void TearDown() override
    {
        TAE_SplitRepliesCount = 0;
        TAE_SplitLengthsWanted = 0;
    }
    void message(const QString& Text) { sim.Window.evOnAirControl_OnAirControlMessage(Text); }

    cTAESimulation sim;
};

// A break is named by its day in P1 and seconds in P2, a group by its number in P3, and a cart by
// Cart alone.
tyTAEAction action(int32_t Code, double P1, double P2, double P3, const QString& Cart = {})
{
    tyTAEAction a;
    a.Code = Code;
    a.Param(1) = P1;
    a.Param(2) = P2;
    a.Param(3) = P3;
    a.Cart = Cart;
    return a;
}

// The second dialect keeps fractions of a second, and its break dump leaves out the day. It has no
// dump for a single group, so that action sends the general KILL. Cart names go out untrimmed.
TEST_F(Split, PerformedActionsSendTheirLineByteForByteInBothDialects)
{
    // Day 45000 is 2023-03-15; the ISO text has whole seconds (3600.5 to even).
    const struct {
        tyTAEAction Action;
        const char* Dialect1;
        const char* Dialect2;
    } cases[] = {
        {action(taStartSplAd, 45000, 3600.5, 0), "LOG PLAY 2023-03-15T01:00:00", "AD_PLAY 45000 3600.5"},
        {action(taDumpAdBreak, 45000, 3600.5, 0), "LOG DUMP 2023-03-15T01:00:00", "AD_DUMP 3600.5"},
        {action(taStartSplGroup, 0, 0, 12), "CG PLAY 12", "CART_GROUP 12"},
        {action(taDumpCartGroup, 0, 0, 12), "CG DUMP 12", "KILL"},
        {action(taStartSplCart, 0, 0, 0, " 77A"), "CART PLAY  77A", "CART  77A"},
        {action(taStartSplCart, 0, 0, 0, ""), "CART PLAY ", "CART "},
        {action(taKillSplitOutput, 0, 0, 0), "KILL", "KILL"},
    };
    for (const auto& c : cases) {
        for (const int32_t flags : {kDialect1, kDialect2}) {
            sim.Log->Control->Flags = flags;
            sim.Lines.Lines.clear();
            // The item type is the same for group and cart actions too, so the line sent follows
            // the action code. Comparing the full list also catches an extra line.
            EXPECT_FALSE(TAE_Perform_Action(itSplitAdvertBreak, c.Action));
            EXPECT_EQ(sim.Lines.Texts(), QStringList({flags == kDialect1 ? c.Dialect1 : c.Dialect2}))
                << "code " << c.Action.Code << " flags " << flags;
        }
    }
}

TEST_F(Split, StartActionsMarkTheNextEventDoneUnlessTheLogWaitsForTheEnd)
{
    for (const bool wait : {false, true}) {
        sim.StationSettings->SplitWaitForEnd = wait;
        // Without this reset the second round, which expects False, would still see the True left
        // by the first.
        TAE_Events[1].SplitDone = false;
        TAE_Perform_Action(itSplitCartGroup, action(taStartSplGroup, 0, 0, 5));
        EXPECT_EQ(TAE_Events[1].SplitDone, !wait);
    }
    TAE_Events[0].SplitDone = false;
    // SplitWaitForEnd is still True from the last round, yet this action marks the current event,
    // slot 0, done.
    TAE_Perform_Action(itSplitCartGroup, action(taSetSplGroupDone, 0, 0, 5));
    EXPECT_TRUE(TAE_Events[0].SplitDone);
}

// The first dialect asks for the cart at once and gathers breaks and groups into one line each, 1
// + 1 + 1 = 3. The second sends a line per item in log order, 3 breaks + 2 groups + 1 cart = 6.
// Cart names are trimmed before comparing, so " 77A " repeats "77A". Repeats are remembered within
// one call only, as the second call asks for the same carts and groups again.
TEST_F(Split, LengthRequestsAskOncePerCartAndGroupAndBatchInTheFirstDialect)
{
    auto breakAt = [&](double s, double day, float time) {
        auto b = sim.AddItem(itSplitAdvertBreak, s);
        b->ItemDate = day;
        b->ItemTime = time;
    };
    auto group = [&](double s, float g) { sim.AddItem(itSplitCartGroup, s)->Information(1) = g; };
    sim.AddHourStart(0);
    breakAt(10, 45000, 36010);
    group(20, 5);
    sim.AddItem(itSplitCart, 30, "77A");
    breakAt(40, 45000, 36040);
    group(50, 12);
    sim.AddItem(itSplitCart, 60, " 77A ");
    group(70, 5);
    // The half second shows the rounding: 36080.5 becomes 10:01:20 in the ISO text, to the even
    // second, but stays 36080.5 in the second dialect.
    breakAt(80, 45000, 36080.5f);

    EXPECT_EQ(TAE_Request_Split_Lengths(sim.Ref(0), 1), 3);
    EXPECT_EQ(sim.Lines.Texts(),
              QStringList({"GET_CART_LENGTH 77A",
                           "GET LOG BLS,2023-03-15T10:00:10,2023-03-15T10:00:40,2023-03-15T10:01:20",
                           "GET CG INS,5,12"}));

    sim.Lines.Lines.clear();
    sim.Log->Control->Flags = kDialect2;
    EXPECT_EQ(TAE_Request_Split_Lengths(sim.Ref(0), 1), 6);
    EXPECT_EQ(sim.Lines.Texts(),
              QStringList({"GET_BREAK_LENGTH 45000 36010", "GET_CARTGROUP_INFO Group=\"5\"",
                           "GET_CART_LENGTH 77A", "GET_BREAK_LENGTH 45000 36040",
                           "GET_CARTGROUP_INFO Group=\"12\"", "GET_BREAK_LENGTH 45000 36080.5"}));

    sim.Lines.Lines.clear();
    sim.Log->Control->Flags = 4;
    EXPECT_EQ(TAE_Request_Split_Lengths(sim.Ref(0), 1), 0) << "not controlling the split system";
    EXPECT_TRUE(sim.Lines.Lines.empty());
}

TEST_F(Split, ThePreCueSendsOnlyInTheFirstDialect)
{
    auto brk = sim.AddItem(itSplitAdvertBreak, 10);
    brk->ItemDate = 45000;
    brk->ItemTime = 36010;
    auto grp = sim.AddItem(itSplitCartGroup, 20);
    grp->Information(1) = 7;
    sim.Network->Confirm = false; // as in this client
    // The result tells whether the network confirmed the line, not whether one was made: the kit
    // records the text even when -1 comes back. The split cart below gives -1 with no line at all.
    EXPECT_EQ(TAE_PreCue_Split_Item(brk, 0), -1) << "the line was not handed over";
    EXPECT_EQ(TAE_PreCue_Split_Item(grp, 2), -1);
    EXPECT_EQ(TAE_PreCue_Split_Item(sim.AddItem(itSplitCart, 30, "9"), 1), -1);
    EXPECT_EQ(sim.Lines.Texts(), QStringList({"LOG CUE 2023-03-15T10:00:10", "CG CUE 7"}));
    sim.Network->Confirm = true;
    EXPECT_EQ(TAE_PreCue_Split_Item(grp, 2), 0);
    sim.Log->Control->Flags = kDialect2;
    EXPECT_EQ(TAE_PreCue_Split_Item(brk, 0), 0);
    EXPECT_EQ(sim.Lines.Lines.size(), 3u) << "the second dialect has no pre-cue lines";
}

// Each length or information message, what the station log is handed, and
// whether it counts as a reply.
TEST_F(Split, LengthMessagesAreParsedCountedAndHandedToTheLog)
{
    // Stored text gives the length to use first, then the two lengths from the message. A third
    // length wins, so 100,120,110 stores 110 100 120; without it the second is used, giving 120
    // 100 120. An entry lacking its second length is skipped while the rest of its batch is kept.
    // Group numbers are read leniently: 5x is 5 and 5.6 rounds to 6. In a batch a comma inside a
    // title arrives as %2C, because plain commas separate the entries.
    const struct {
        const char* Message;
        int Counted;
        QStringList Stored;
    } cases[] = {
        {"SET LOG BL,2023-03-15T10:00:10,100,120,110", 1, {"Break2 45000 36010 110 100 120"}},
        {"set lg bl,2023-03-15T10:00:10,100,120", 1, {"Break2 45000 36010 120 100 120"}},
        {"SET LOG BL,2023-03-15T10:00:10,100", 1, {}},
        {"SET LOG TIME,10:00", 0, {}},
        {"SET LOG", 0, {}},
        {"SET  LOG   BLS,2023-03-15T10:00:10|100|120|110,2023-03-15T10:00:40|50|60",
         1,
         {"Break2 45000 36010 110 100 120", "Break2 45000 36040 60 50 60"}},
        {"SET LOG BLS,2023-03-15T10:00:10|100|120,2023-03-15T10:00:40|50",
         1,
         {"Break2 45000 36010 120 100 120"}},
        {"SET LOG BLS,", 1, {}},
        {"SET CG GL,5x,30,40,Morning ads ,35", 1, {"Group2 45000 5 35 30 40 [Morning ads]"}},
        {"SET CARTGROUP info,5.6,30,40", 1, {"Group2 45000 6 40 30 40 []"}},
        {"SET CG INS,5|30|40|Big%2C ads|35,12|10|20",
         1,
         {"Group2 45000 5 35 30 40 [Big, ads]", "Group2 45000 12 20 10 20 []"}},
        {"SET CG LENGTHS,5|30", 1, {}},
        {"SET CG OTHER,5,30,40", 0, {}},
        {"BREAK_LENGTH 45000 36010.4 95.5", 1, {"Break 45000 36010 95.5 95.5"}},
        {"BREAK_LENGTH 45000", 1, {"Break 45000 0 0 0"}},
        {"CARTGROUP_LENGTH 7 42", 1, {"Group 45000 7 42 42 []"}},
        {"CARTGROUP_INFO Group=7 Length=42.5 Description=\"Late ads\"",
         1,
         {"Group 45000 7 42.5 42.5 [Late ads]"}},
        {"CART_LENGTH 77A 30", 1, {}},
        {"+SET LOG BL,2023-03-15T10:00:10,100,120", 0, {}},
        {"-BREAK_LENGTH 45000 36010 95", 0, {}},
        {"HELLO", 0, {}},
    };
    for (const auto& c : cases) {
        TAE_SplitRepliesCount = 0;
        sim.Log->SplitInfo.clear();
        message(QString::fromUtf8(c.Message));
        // Counting is separate from storing: a recognised message with too few fields still
        // counts, so the timing pass, which waits for its replies, is not held up to its time
        // limit.
        EXPECT_EQ(TAE_SplitRepliesCount, c.Counted) << c.Message;
        EXPECT_EQ(sim.Log->SplitInfo, c.Stored) << c.Message;
    }
}

TEST_F(Split, GroupLengthsWaitWhileTheGroupDialogIsOpenAndTheCounterWraps)
{
    // The flag holds back batches of break lengths as well as group lengths, but all four messages
    // still count as replies.
    sim.Window.InhibitSplitGroupUpdate = true;
    for (const char* m : {"SET CG GL,5,30,40", "SET CG INS,5|30|40", "CARTGROUP_LENGTH 7 42",
                          "SET LOG BLS,2023-03-15T10:00:10|100|120"})
        message(QString::fromUtf8(m));
    EXPECT_TRUE(sim.Log->SplitInfo.isEmpty());
    EXPECT_EQ(TAE_SplitRepliesCount, 4);
    // A single break length is stored all the same.
    message("SET LOG BL,2023-03-15T10:00:10,100,120");
    EXPECT_EQ(sim.Log->SplitInfo.size(), 1);
    sim.Window.InhibitSplitGroupUpdate = false;

    // In Standby a batch of groups is stored with no hour.
    clsTAE->Mode = tmStandby;
    sim.Log->SplitInfo.clear();
    message("SET CG INS,5|30|40");
    EXPECT_EQ(sim.Log->SplitInfo, QStringList({"Group2 0 5 40 30 40 []"}));

    // The counter goes 100000, 100001, 1: it restarts with the current reply already counted, so
    // it never reads 0 just after one.
    TAE_SplitRepliesCount = 100000;
    message("CART_LENGTH 1");
    EXPECT_EQ(TAE_SplitRepliesCount, 100001);
    message("CART_LENGTH 1");
    EXPECT_EQ(TAE_SplitRepliesCount, 1);
}

// A split cart group (group 12) as the current event with a kill entry and
// a cue-next entry of its own.
class SplitEvent : public Split {
protected:
    // The completion test calls this again for each case on the same simulation, so group then
    // points to the item added last. The group number is set both in the item and in the event's
    // action.
    void SetUp() override
    {
        Split::SetUp();
        sim.AddHourStart(0);
        sim.AddCart("1001", 200, 180);
        group = sim.AddItem(itSplitCartGroup, 10);
        group->Information(1) = 12;
        sim.AddItem(itSong, 20, "1001");
        TAE_Events[0].Index = group->Reference;
        TAE_Events[0].ItemType = itSplitCartGroup;
        TAE_Events[0].Action = action(taStartSplGroup, 0, 0, 12);
        clsTAE->NextReference = group->Reference;
        addEntry(tgKill, taKillSplitOutput);
        addEntry(tgCueNext, taCueNextItem);
    }
    // An ASSERT in a helper leaves only the helper. If the table refused the entry, the failure
    // would be recorded but the test would run on.
    void addEntry(int32_t Group, int32_t Code)
    {
        tyTAEEntry e;
        e.Index = group->Reference;
        e.Group = Group;
        e.ItemType = itSplitCartGroup;
        e.Test.Code = ttRelTime;
        e.Test.Param(4) = 9999;
        e.Test.Cart = "X";
        e.Actions(1).Code = Code;
        ASSERT_FALSE(TAE_Add_Entry(e, 1)) << "False is success";
    }
    // Group is a bit mask, so an entry carrying several group bits counts for each of them.
    int entries(int32_t Group) const
    {
        int n = 0;
        for (int i = 1; i <= kActiveSlots; ++i)
            n += TAE_Active(i).Index == group->Reference && (TAE_Active(i).Group & Group) != 0;
        return n;
    }
    std::shared_ptr<cLogItem> group;
};

TEST_F(SplitEvent, CompletionNoticesFinishOnlyTheMatchingEvent)
{
    // A notice finishes the event if it names group 12, says "all" or gives no number; case is
    // ignored and 12x reads as 12. Break notices leave a playing group alone.
    const struct {
        const char* Message;
        bool Finishes;
    } cases[] = {
        {"CG PLAYED 5", false},        {"LOG PLAYED", false},          {"cg played all", true},
        {"CG DUMPED 12", true},        {"CARTGROUP FAILED 12x", true}, {"CART_GROUP_COMPLETE", true},
        {"AD_BREAK_COMPLETED", false},
    };
    for (const auto& c : cases) {
        // The reset must come before SetUp, which adds the entries counted below. In the other
        // order it would wipe them.
        TAE_Reset();
        SetUp();
        message(QString::fromUtf8(c.Message));
        EXPECT_EQ(TAE_Events[0].SplitDone, c.Finishes) << c.Message;
        EXPECT_EQ(entries(tgKill), c.Finishes ? 0 : 1) << c.Message;
        // With no next event known the finish cues the song after the group.
        EXPECT_EQ(TAE_Events[1].Index != 0, c.Finishes) << c.Message;
    }
}

TEST_F(SplitEvent, TheGroupEndingMovesOnEarlyButCuesOnlyWithoutANextEvent)
{
    // Any index other than 0 means a next event is known. The ending then still removes the
    // cue-next entry, so that it cannot cue a second time, but leaves this index as it is.
    TAE_Events[1].Index = 777;
    message("CG PLAYENDING 12");
    EXPECT_EQ(entries(tgCueNext), 0);
    EXPECT_EQ(TAE_Events[1].Index, 777) << "a next event was known: no cue";
    TAE_Events[1].Index = 0;
    EXPECT_FALSE(TAE_Split_Group_Ending(5)) << "another group";
    EXPECT_TRUE(TAE_Split_Group_Ending(12));
    EXPECT_NE(TAE_Events[1].Index, 0);
}

// A notice raises only the wanted flag. A timing pass sends the requests and lowers the flag once
// all replies are in.
TEST_F(SplitEvent, EditNoticesAskForLengthsAgain)
{
    message("CARTGROUPS_EDITED");
    EXPECT_EQ(TAE_SplitLengthsWanted, 1);
    TAE_SplitLengthsWanted = 0;
    clsTAE->Mode = tmStandby;
    message("CG EDITED");
    EXPECT_EQ(TAE_SplitLengthsWanted, 0) << "group edits are ignored in Standby";
    message("LOG EDITED");
    EXPECT_EQ(TAE_SplitLengthsWanted, 1) << "break edits are not";
}

// Control ended while a split break plays with no next event: the next item
// is cued. Granted with the split system controlled: lengths are wanted and
// the timing runs at once.
TEST_F(SplitEvent, OnAirControlHandlersKeepTheEngineInStep)
{
    // The trace is emptied so that the line looked for below can only come from the control
    // handlers.
    sim.Trace.Lines.clear();
    sim.Window.evOnAirControl_OnAirControlEnded();
    EXPECT_NE(TAE_Events[1].Index, 0);

    sim.Log->Control->Flags = kDialect2;
    sim.Window.evOnAirControl_OnAirControlGranted();
    EXPECT_EQ(TAE_SplitLengthsWanted, 1);
    EXPECT_TRUE(sim.Trace.Find("TAE_UpdateLogTimes Started"));
    EXPECT_TRUE(sim.Reports.Find("Playing " + kzos::DoubleToString(group->Reference) + " at 1"));
}

} // namespace
