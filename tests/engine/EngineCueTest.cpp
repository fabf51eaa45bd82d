// Cueing on the simulation: the entries of a cart and their times, the
// search for the next item, fades and segue edits, and pre-cueing.
#include "engine/TAEFunctions.h"
#include "engine/sim/TAESimulation.h"

#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"

#include <gtest/gtest.h>

using namespace TAEFunctions;
using namespace TAESim;

namespace {

// Slots are numbered from 1, and a slot whose Test.Code is 0 is free, so leftovers in it do not
// count as a match. Index is compared exactly, which works because callers pass the very reference
// the entry was made with. Disabled entries are found too. The result points into the live table,
// so look an entry up again after a call that changes the table.
const tyTAEEntry* findEntry(int32_t Group, double Index)
{
    for (int i = 1; i <= kActiveSlots; ++i) {
        if (TAE_Active(i).Test.Code != 0 && TAE_Active(i).Group == Group && TAE_Active(i).Index == Index)
            return &TAE_Active(i);
    }
    return nullptr;
}

// Each test gets a new simulation with a 200 s cart whose segue point is 180 s. The log holds an
// hour start at 0 s and two songs, 1 s and 2 s into the hour. Tests that add items use fractions
// such as 1.5 to place them between these.
class Cueing : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim.AddCart("1001", 200, 180);
        sim.AddCart("1002", 190, 170);
        sim.AddHourStart(0);
        song = sim.AddItem(itSong, 1, "1001", etAuto);
        next = sim.AddItem(itSong, 2, "1002", etAuto);
        sim.Wake(tmAutomation);
    }
    cTAESimulation sim;
    std::shared_ptr<cLogItem> song;
    std::shared_ptr<cLogItem> next;
};

TEST_F(Cueing, ACartsPreCueAndCueNextAreTimedFromItsSeguePoint)
{
    // The usual leads are 10 s for the pre-cue and 2 s for cue-next: 180 gives 170 and 178, and an
    // AutoFade at 150 gives 140 and 148. An own lead of 5 puts both at 175. A segue point at 1 s
    // would give -9 and -1, so the small positive times 0.5 and 0.1 are expected instead.
    struct Case {
        const char* what;
        float extroOverride, preCueOverride, autoFadeStart;
        float preCue, cueNext;
    };
    for (const auto& c :
         {Case{"cart extro", 0, 0, 0, 170, 178}, Case{"own pre-cue lead", 0, 5, 0, 175, 175},
          Case{"AutoFade earlier", 0, 0, 150, 140, 148}, Case{"segue at 1 s", 1, 0, 0, 0.5f, 0.1f}}) {
        SCOPED_TRACE(c.what);
        // All cases use the same song reference and findEntry returns the first match, so an entry
        // left from the case before would be checked by mistake.
        TAE_Reset();
        clsTAE->SetMode(tmAutomation, false);
        // All three fields are written in every case, zeros included, because the song object is
        // shared and would otherwise keep the previous case's values.
        song->ExtroOverride = c.extroOverride;
        song->PreCueOverride = c.preCueOverride;
        song->AutoFadeStart = c.autoFadeStart;
        TAE_Cue_Next_Cart_Normal(song);
        const tyTAEEntry* preCue = findEntry(tgPreCueNext, song->Reference);
        const tyTAEEntry* cueNext = findEntry(tgCueNext, song->Reference);
        ASSERT_TRUE(preCue && cueNext);
        EXPECT_FLOAT_EQ(static_cast<float>(preCue->Test.Param(4)), c.preCue);
        EXPECT_FLOAT_EQ(static_cast<float>(cueNext->Test.Param(4)), c.cueNext);
        EXPECT_TRUE(preCue->Disabled && cueNext->Disabled);
        EXPECT_EQ(cueNext->RemoveInfo(1).Group, 8224);
    }
}

TEST_F(Cueing, TheFirstItemWaitsForGoAndTheNextChainsToItsEnd)
{
    ASSERT_EQ(TAE_Cue_Next_Item(), 0);
    // The hour start's play entry comes first and waits for the same GO.
    EXPECT_EQ(TAE_GoList[0](1).Actions(1).Code, taHourStart);
    // One call to TAE_Cue_Next_Item filled two GO entries, the hour start in slot 1 and the song
    // in slot 2, so the song is looked for in the second.
    const tyTAEEntry& play = TAE_GoList[0](2);
    EXPECT_EQ(play.Index, song->Reference);
    EXPECT_EQ(play.Group, tgPerform);
    EXPECT_EQ(play.Actions(2).Code, taMakeNextActive);
    EXPECT_EQ(play.Actions(2).Param(1), 0) << "nothing ends before the first item";
    EXPECT_EQ(TAE_Events[1].Index, song->Reference);
    EXPECT_EQ(TAE_Events[1].EndTest.Code, ttCartDead);
    EXPECT_EQ(TAE_Events[1].RemoveInfo(4), (tyTAERemoveInfo{song->Reference, tgAllButKillFade}));
    EXPECT_TRUE(sim.Commands.Find("P1 Load 1001")) << "the play action is prepared at once";
    EXPECT_NE(TAE_Events[1].HDItem, song->HDItem) << "the event keeps its own copy of the cart";

    // GO moves the song from TAE_Events[1], the next event, to TAE_Events[0], the current one. The
    // following cue can then hang the second song on the first one's end test instead of on a GO.
    ASSERT_TRUE(TAE_Go_Pressed(gsLogPanel));
    ASSERT_EQ(TAE_Cue_Next_Item(), 0);
    const tyTAEEntry* chained = findEntry(tgPerform, next->Reference);
    ASSERT_NE(chained, nullptr) << "chained to the current item's end test, in the active table";
    EXPECT_EQ(chained->Test, TAE_Events[0].EndTest);
    // When the chained entry fires it takes the first song's end entries with it. Its second
    // action names the same song as the item that ends, where the very first item had 0.
    EXPECT_EQ(chained->RemoveInfo(1), (tyTAERemoveInfo{song->Reference, tgEndItem}));
    EXPECT_EQ(chained->Actions(2).Param(1), song->Reference);
}

TEST_F(Cueing, TheSearchPassesOverWhatMayNotPlay)
{
    // The log order is now song at 1, link at 1.2, dropped song at 1.5 and next at 2. With the
    // first song erased, the search meets the link first, then has to step over the dropped item.
    auto dropped = sim.AddItem(itSong, 1.5, "1002", etAuto);
    // Both status bits are set, to show that stGood does not make an item playable once stDropped
    // is there.
    dropped->ItemStatus = stGood | stDropped;
    dropped->EngineAction = taCartAction; // from an earlier run
    auto post = sim.AddItem(itLink, 1.2);
    post->CommandText = "Hello";
    sim.Log->Items.erase(song->Reference);
    ASSERT_EQ(TAE_Cue_Next_Item(), 0);
    EXPECT_EQ(post->ItemType, itSocialPost) << "a link with a text and no cart is a social post";
    EXPECT_EQ(post->EngineAction, taPerformSocialPost);
    ASSERT_EQ(TAE_Cue_Next_Item(), 0);
    EXPECT_EQ(TAE_Events[1].Index, next->Reference) << "the dropped item is not played";

    sim.Players->Available = 0;
    // An empty log returns -1 as well, and nothing follows the item just cued, so the return value
    // cannot tell the two reasons apart. The trace line does.
    EXPECT_EQ(TAE_Cue_Next_Item(), -1);
    EXPECT_TRUE(sim.Trace.Find("Exit TAEFunctions:TAE_Cue_Next_Item - No available players"));
}

TEST_F(Cueing, AVoiceLinkIsLaidOverTheSongAfterIt)
{
    sim.AddCart("0900", 12, 12);
    auto link = sim.AddItem(itVoiceLink, 0.5, "0900", etSegue);
    // This value becomes the time in the song at which the link starts: 3 s, with its preparation
    // 2 s earlier at 1 s.
    link->Information(2) = 3;
    ASSERT_EQ(TAE_Cue_Next_Item(), 0);
    EXPECT_EQ(TAE_Events[1].Index, song->Reference);
    EXPECT_EQ(song->VCReference, link->Reference);
    EXPECT_EQ(TAE_Events[1].SegueIndex, link->Reference);
    // The link's entries are filed under the song's reference although they play cart 0900. A
    // search by the link's own reference would not find them.
    const tyTAEEntry* vc = findEntry(tgVCItem, song->Reference);
    ASSERT_NE(vc, nullptr);
    EXPECT_FLOAT_EQ(static_cast<float>(vc->Test.Param(4)), 3);
    EXPECT_EQ(vc->Actions(1).Cart, "0900");
    const tyTAEEntry* prepare = findEntry(tgPrepareVCItem, song->Reference);
    ASSERT_NE(prepare, nullptr);
    EXPECT_FLOAT_EQ(static_cast<float>(prepare->Test.Param(4)), 1);
}

TEST_F(Cueing, TheEndOfTheLogAsksForStandby)
{
    sim.Log->Items.clear();
    gTAE.General = sim.General;
    EXPECT_EQ(TAE_Cue_Next_Item(), -1);
    EXPECT_TRUE(sim.Trace.Find("TempoAudioEngine ChangeMode Started 0, 0, False"));
}

TEST_F(Cueing, ForcedFadesFollowTheStationRule)
{
    sim.StationSettings->ForceFadeMode = 2;
    sim.StationSettings->AutoFadeLength = 5;
    // The fade function is called here without cueing the song first, so the test sets the action
    // that cueing would have filled in.
    song->EngineAction = taCartAction;
    float at = 0;
    EXPECT_FALSE(TAE_Add_Fade_Entry(song, true, false, at)) << "mode 2 needs AutoFade";
    // AutoFade stays on from here, so the refusal that follows can only come from the item's flag.
    clsTAE->AutoFade = true;
    song->ItemFlags = flNoFade;
    EXPECT_FALSE(TAE_Add_Fade_Entry(song, true, false, at)) << "a song that may not be faded";
    song->ItemFlags = 0;
    ASSERT_TRUE(TAE_Add_Fade_Entry(song, true, false, at));
    // The time is handed back through the last argument and equals the entry's own test time. A 5
    // s fade from 176 runs to 181, just past the segue point at 180.
    EXPECT_FLOAT_EQ(at, 176);
    const tyTAEEntry* fade = findEntry(tgForceFade, song->Reference);
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(static_cast<float>(fade->Test.Param(4)), 176);
    EXPECT_EQ(fade->Actions(1).Code, taForceFadeCart);
    EXPECT_FLOAT_EQ(static_cast<float>(fade->Actions(1).Param(4)), 5);
    TAE_Reset();
    clsTAE->SetMode(tmLiveAssist, true);
    ASSERT_TRUE(TAE_Add_Fade_Entry(song, true, false, at));
    // In live assist the same song and fade length give a start only 0.05 s before the segue point
    // of 180.
    EXPECT_FLOAT_EQ(static_cast<float>(findEntry(tgForceFade, song->Reference)->Test.Param(4)), 179.95f);
    EXPECT_FALSE(TAE_Add_Fade_Entry(song, true, true, at)) << "no forced fade for a sweeper";
}

TEST_F(Cueing, SegueEditsMoveTheCueTimesAndTheFades)
{
    song->EarlyFadeAt = 150;
    song->EarlyFadeLength = 3;
    song->EngineAction = taCartAction;
    TAE_Cue_Next_Cart_Normal(song);
    ASSERT_NE(findEntry(tgAEFade, song->Reference), nullptr);
    // The time passed is the cue-next time itself, not a segue point, so no 2 s are taken off:
    // cue-next becomes 198 and the pre-cue 10 s less, 188.
    TAE_Shift_Cue_Times(song->Reference, 198);
    EXPECT_FLOAT_EQ(static_cast<float>(findEntry(tgPreCueNext, song->Reference)->Test.Param(4)), 188);
    EXPECT_FLOAT_EQ(static_cast<float>(findEntry(tgCueNext, song->Reference)->Test.Param(4)), 198);
    TAE_Update_Fade_Entry(taEarlyFadeCart, song->Reference, song->HDItem, 160, 4);
    const tyTAEEntry* fade = findEntry(tgAEFade, song->Reference);
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(static_cast<float>(fade->Test.Param(4)), 160);
    EXPECT_FLOAT_EQ(static_cast<float>(fade->Actions(1).Param(4)), 4);
    // A zero time and length remove the fade entry rather than moving it to 0.
    TAE_Update_Fade_Entry(taEarlyFadeCart, song->Reference, song->HDItem, 0, 0);
    EXPECT_EQ(findEntry(tgAEFade, song->Reference), nullptr);

    // Zero switches the stop on and 50 switches it off. The song is found in the next event
    // because it was cued above and no GO has followed.
    TAE_Set_Event_StopAtEnd(song->Reference, 0);
    EXPECT_TRUE(TAE_Events[1].StopAtEnd);
    TAE_Set_Event_StopAtEnd(song->Reference, 50);
    EXPECT_FALSE(TAE_Events[1].StopAtEnd);
}

TEST_F(Cueing, PreCueingLoadsTheItemAfterTheNextOnce)
{
    // The search for a pre-cue starts behind NextReference. Setting it by hand makes the second
    // song the candidate without cueing the first.
    clsTAE->NextReference = song->Reference;
    EXPECT_EQ(TAE_PreCue_Next_Item(false), 0);
    EXPECT_EQ(TAE_PreCuedItem, next);
    EXPECT_TRUE(sim.Commands.Find("P1 Load 1002"));
    // Emptied so that the check below proves the second call sent no player command at all. Its
    // result 1 means nothing was loaded, while 0 meant a load.
    sim.Commands.Lines.clear();
    EXPECT_EQ(TAE_PreCue_Next_Cart(next), 1) << "already in a player";
    EXPECT_TRUE(sim.Commands.Lines.empty());

    // A cued player holding another log item is not taken.
    TAE_Reset();
    clsTAE->SetMode(tmAutomation, false);
    clsTAE->NextReference = song->Reference;
    // Every player is filled and tagged, 40001 for player 1 and so on, because a single free one
    // would be enough for the pre-cue to succeed.
    for (int p = 1; p <= sim.Players->Count(); ++p) {
        sim.Players->Player(p).Load(sim.Carts->GetHDItem("1001", 3, false), 100);
        sim.Players->Player(p).Tag(40000 + p, "");
    }
    EXPECT_EQ(TAE_PreCue_Next_Item(false), 1);
    EXPECT_FALSE(TAE_PreCuedItem);
}

TEST_F(Cueing, TheCheckUnloadsAPreCueThatIsNoLongerNext)
{
    auto third = sim.AddItem(itSong, 3, "1001", etAuto);
    ASSERT_EQ(TAE_Cue_Next_Item(), 0);
    ASSERT_TRUE(TAE_Go_Pressed(gsLogPanel));
    EXPECT_EQ(TAE_PreCue_Next_Item(false), 0);
    ASSERT_EQ(TAE_PreCuedItem, next);
    EXPECT_FALSE(TAE_Check_Correct_Item_PreCued(false, false)) << "nothing moved";
    EXPECT_TRUE(sim.Trace.Find("Finish TAEFunctions:TAE_Check_Correct_Item_PreCued - Nothing to remove"));

    // The pre-cued song moves one place later: the log holds it anew there.
    sim.Log->Items.erase(next->Reference);
    auto moved = std::make_shared<cLogItem>(*next);
    // The added time is 2.5 s twice, as a fraction of a day. From the song at 1 s this gives 6 s,
    // behind the third song at 3 s. The reference is also the map key, so it must be changed
    // before the item is inserted.
    moved->Reference = song->Reference + 2.5 / 86400.0 * 2;
    sim.Log->Items[moved->Reference] = moved;
    sim.Log->Settings["OnAirLogEdited"] = true;
    sim.Commands.Lines.clear();
    EXPECT_TRUE(TAE_Check_Correct_Item_PreCued(false, false));
    EXPECT_EQ(sim.Log->Settings.value("OnAirLogEdited").toBool(), false);
    EXPECT_TRUE(sim.Commands.Find("P2 Clear"));
    // The same call that clears player 2 also pre-cues the item that is now next, so no separate
    // pre-cue call is needed.
    EXPECT_EQ(TAE_PreCuedItem, third);
}

TEST_F(Cueing, AtTheEndOfTheLogTheNextHourIsAddedFromTheTemplate)
{
    sim.StationSettings->AutoHourTemplate = "Weekday";
    sim.Log->Items.erase(next->Reference);
    ASSERT_EQ(TAE_Cue_Next_Item(), 0);
    ASSERT_TRUE(TAE_Go_Pressed(gsLogPanel));
    // The hook plays the part of the log generator and puts one song 5 s into the requested hour.
    // AddItem counts seconds from the log's start at 10:00, so 11:00 (39600 s) becomes 3600 + 5 =
    // 3605. Returning true reports the hour as added.
    sim.Hooks->AddHour = [this](const kzos::tySplitDate& hour, const QString&) {
        const double start = hour.day + hour.seconds / 86400.0;
        auto item = sim.AddItem(itSong, (start - sim.HourStart) * 86400.0 + 5, "1002", etAuto);
        return item != nullptr;
    };
    ASSERT_EQ(TAE_Cue_Next_Item(), 0);
    // The hour after the log's last hour (10:00), for no logged-in user.
    EXPECT_EQ(sim.Hooks->HoursAsked, QStringList({"46000 39600 Weekday nouser"}));
    EXPECT_EQ(TAE_Events[1].Action.Cart, "1002");

    // An hour the log holds already is not added again; then the log ends.
    sim.Hooks->AddHour = nullptr;
    // With 11:00 as the current hour the next one is 12:00, which is 7200 s after 10:00 and is put
    // into the log on the next line.
    clsTAE->CurrentHourStart = {46000, 39600};
    sim.AddItem(itHourStart, 7200);
    EXPECT_FALSE(TAE_Add_Next_Log_Hour(false));
    EXPECT_EQ(sim.Hooks->HoursAsked.size(), 1);
}

// A hook list is cued like a cart with its own differences: the actions
// carry the list text trimmed, the tests carry it as stored, and a GO
// closes the list instead of fading it.
TEST_F(Cueing, AHookListIsCuedLikeACartWithItsOwnActions)
{
    TAE_Reset();
    clsTAE->SetMode(tmAutomation, false);
    sim.StationSettings->GoFadesCurrent = true;
    auto hooks = sim.AddItem(itAutoHook, 3);
    sim.Trace.Lines.clear();
    // The result is 0 even though nothing was cued, so callers cannot take 0 as proof of an entry.
    EXPECT_EQ(TAE_Cue_AutoHook(hooks), 0);
    EXPECT_TRUE(sim.Trace.Lines.empty()) << "no hook list: nothing, not even a trace";

    // The blanks at both ends make the trimmed and the stored text differ in the checks below.
    hooks->HDReference = " 1001|1002 ";
    hooks->HDItem = sim.Carts->GetHDItem("1001", 3, false);
    EXPECT_EQ(TAE_Cue_AutoHook(hooks), 0);
    const tyTAEEntry& play = TAE_GoList[0](1);
    EXPECT_EQ(play.Actions(1).Code, taAutoHook);
    EXPECT_EQ(play.Actions(1).Cart, "1001|1002");
    EXPECT_EQ(play.Actions(3).Code, 0) << "never an Enable Items";
    // With GoFadesCurrent on, this is the entry where a cart would be faded. For a hook list its
    // second action carries pcClose.
    const tyTAEEntry& go = TAE_GoList[1](1);
    EXPECT_EQ(go.Actions(2).Code, taAutoHook);
    EXPECT_EQ(go.Actions(2).Param(2), pcClose);
    const tyTAEEntry* cueNext = findEntry(tgCueNext, hooks->Reference);
    ASSERT_TRUE(cueNext);
    EXPECT_EQ(cueNext->Test.Cart, " 1001|1002 ");
    EXPECT_EQ(cueNext->Test.Param(2), 0);
    EXPECT_FLOAT_EQ(static_cast<float>(cueNext->Test.Param(4)), 178);
    EXPECT_EQ(TAE_Events[1].Action.Code, taAutoHook);
    EXPECT_EQ(TAE_Events[1].EndTest.Cart, " 1001|1002 ");
    EXPECT_FALSE(TAE_Events[1].FadeEntrySet);
    EXPECT_EQ(TAE_Events[1].SegueIndex, 0);
}

} // namespace
