// What a saved segue changes in the playout engine (the outgoing item goes on
// to the next, its cart-dead test and cue entries move to the new segue
// point), the editors' set-up with the shared preview players, and what
// unscheduling an entry leaves of it.
#include "logedit/SegueEditorActions.h"

#include "LogEditFixture.h"
#include "engine/TAEFunctions.h"
#include "logview/LogFunctions.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/players/cAudioSettings.h"
#include "platform/sorrel/players/cPlayer.h"
#include "platform/sorrel/players/cPlayers.h"
#include "platform/sorrel/segue/cSegueTransition.h"
#include "platform/sorrel/segue/uSegueEditor.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace TAEFunctions;

// Each case fills the engine's global tables by hand, saves one item, and reads back what moved.
// The cue-next entry ends up two seconds before the cart-dead test: a segue of 12.5 gives 12.5 and
// 10.5, and the cart's extro of 42 gives 42 and 40.
TEST(SegueEditorActions, ASavedSegueMovesTheEnginesEndTestAndCueTimes)
{
    // A reference counts in days, here with a quarter day added. The fraction is exact in binary,
    // so the item's Reference and the tables' Index compare equal without rounding.
    constexpr double kRef = 46001.25;
    struct Case {
        const char* name;
        int index;
        float segue;
        bool withCart;
        bool stopAtEnd; // after
        double endTest; // the cart-dead test's time after
        double cueAt;   // the cue-next entry's time after
    };
    // An index of 1 stands for the outgoing item, whose stop flag is cleared; with 2 the flag is
    // left set. The times follow SegueTime when there is one, else the cart's Extro(1). With
    // neither, there is nothing to work from, and 99 and 77 must survive.
    const Case cases[] = {
        {"outgoing with a segue: goes on, test and cue move", 1, 12.5f, true, false, 12.5, 10.5},
        {"outgoing without a segue: the cart's extro", 1, 0, true, false, 42, 40},
        {"incoming item: its stop flag stays", 2, 12.5f, true, true, 12.5, 10.5},
        {"neither segue nor cart: the test keeps its time", 1, 0, false, false, 99, 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TAE_Events[0] = {};
        TAE_Events[0].Index = kRef;
        TAE_Events[0].EndTest.Code = ttCartDead;
        // This 99, like the 77 given to the cue entry below, matches no computed result, so a time
        // that was left alone can be told from one that was moved.
        TAE_Events[0].EndTest.Param(4) = 99;
        TAE_Events[0].StopAtEnd = true;
        // A second event with the same test code but a neighbouring reference. Its 5 must survive,
        // which shows that the event is picked by Index and not by its code alone.
        TAE_Events[1] = {};
        TAE_Events[1].Index = kRef + 1;
        TAE_Events[1].EndTest.Code = ttCartDead;
        TAE_Events[1].EndTest.Param(4) = 5;
        TAE_Active(1) = {};
        TAE_Active(1).Index = kRef;
        TAE_Active(1).Test.Code = ttCueNext;
        TAE_Active(1).Test.Param(4) = 77;
        TAE_Active(1).Actions(1).Code = taCueNextItem;

        auto item = std::make_shared<cLogItem>();
        item->Reference = kRef;
        item->SegueTime = c.segue;
        // Without the flag HDItem stays null, so the last case also covers an item that has no
        // cart to read an extro from.
        if (c.withCart) {
            item->HDItem = std::make_shared<cHDItem>();
            item->HDItem->Extro(1) = 42;
        }
        SegueEditorActions::SegueItemSaved(c.index, item);
        EXPECT_EQ(TAE_Events[0].StopAtEnd, c.stopAtEnd);
        EXPECT_DOUBLE_EQ(TAE_Events[0].EndTest.Param(4), c.endTest);
        EXPECT_DOUBLE_EQ(TAE_Active(1).Test.Param(4), c.cueAt);
        EXPECT_DOUBLE_EQ(TAE_Events[1].EndTest.Param(4), 5); // another item's event is left alone
    }
    // The tables are global to the test program, so they are blanked here to keep the last case's
    // references out of later tests.
    TAE_Events[0] = {};
    TAE_Events[1] = {};
    TAE_Active(1) = {};
}

// The segue editors' set-up and the unscheduling rules, against the sample
// station's play system: every editor plays through the one set of preview
// players, all on the preview device.
class SegueEditorSetup : public LogEditFixture {
protected:
    // The AudioSettings hook captures a local of the test body, which is already gone when this
    // runs. The hook is therefore dropped here, after the shared players are released and before
    // the base fixture closes down.
    void TearDown() override
    {
        SegueEditorActions::ReleasePreviewPlayers();
        SegueEditorActions::Setup() = {};
        LogEditFixture::TearDown();
    }
    // Gives null both when the editor has no transition as a direct child and when the transition
    // has no players yet.
    static cPlayers* playersOf(uSegueEditor& Editor)
    {
        auto* transition = Editor.findChild<cSegueTransition*>(QString(), Qt::FindDirectChildrenOnly);
        return transition ? transition->Players() : nullptr;
    }
};

TEST_F(SegueEditorSetup, EveryEditorPlaysThroughTheSamePreviewPlayersOnThePreviewDevice)
{
    std::shared_ptr<cAudioSettings> global;
    // The hook reads the variable when it is called, so assigning the settings later in the test
    // is enough for the next set-up call to find them.
    SegueEditorActions::Setup().AudioSettings = [&] { return global; };
    uSegueEditor local, popout;
    SegueEditorActions::InitialiseSegueEditor(&local, false);
    EXPECT_EQ(playersOf(local), nullptr) << "no audio settings yet: none are made";

    global = std::make_shared<cAudioSettings>();
    global->NumberPlayers = 6;
    global->PreviewDeviceName = QStringLiteral("preview-device");
    global->setPlayerDeviceName(1, QStringLiteral("main-device"));
    // Only the pop-out is set up here, yet the editor set up earlier must receive the new players
    // too, without a call of its own.
    SegueEditorActions::InitialiseSegueEditor(&popout, true);
    cPlayers* shared = playersOf(popout);
    ASSERT_NE(shared, nullptr) << "a later call makes them";
    EXPECT_EQ(playersOf(local), shared);
    // Three preview players are made although the settings ask for six, so NumberPlayers does not
    // size this set.
    EXPECT_EQ(shared->Count(), 3);
    for (int16_t i = 1; i <= shared->Count(); ++i)
        EXPECT_EQ(shared->Item(i)->DeviceName, QStringLiteral("preview-device")) << i;
    // A copy of the settings: a later change of the program's does not reach them.
    global->PreviewDeviceName = QStringLiteral("changed");
    // Setting up an editor a second time must neither build another set nor read the changed
    // device name.
    SegueEditorActions::InitialiseSegueEditor(&local, false);
    EXPECT_EQ(playersOf(local), shared);
    EXPECT_EQ(shared->Item(1)->DeviceName, QStringLiteral("preview-device"));
    // The pop-out editor's buttons run down its side, the log window's across.
    EXPECT_GT(popout.findChild<QPushButton*>(QStringLiteral("cmdSave"))->y(),
              popout.findChild<QPushButton*>(QStringLiteral("cmdPlay"))->y());
}

TEST(Unschedule, TheSchedulesContentGoesTheEntrysOwnFieldsStay)
{
    struct Case {
        const char* name;
        int type;
        bool clearAll;
        bool keepsFields2To4;
    };
    const Case cases[] = {
        {"a song keeps fields 2 to 4", itSong, false, true},
        {"a link likewise", itLink, false, true},
        {"any other type loses all four", itCart, false, false},
        {"clear-all takes a song's too", itSong, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = std::make_shared<cLogItem>();
        item->Reference = 46000.5;
        // The fields below are filled with non-empty values first, so that a blank afterwards
        // proves it was cleared.
        item->ItemType = c.type;
        item->ItemNumber = 12;
        item->ItemTitle = QStringLiteral("Harbour Lights");
        item->ItemTitleNumber = 4;
        item->AlbumNumber = 9;
        item->HDReference = QStringLiteral("1001");
        item->HDItem = std::make_shared<cHDItem>();
        item->ScheduledLength = 180;
        item->EstimatedLength = 181;
        item->ItemStatus = stGood;
        item->EstimatedStartDateTime = {46000, 36000};
        for (int i = 1; i <= 3; ++i) {
            item->ArtistName(i) = QStringLiteral("Artist %1").arg(i);
            item->ArtistNumber(i) = i;
        }
        for (int i = 1; i <= 4; ++i) {
            item->Information(i) = static_cast<float>(10 * i);
            item->InformationString(i) = QStringLiteral("info %1").arg(i);
        }
        ASSERT_TRUE(LogFunctions::UnscheduleLogItem(item, c.clearAll));
        // A copy by value, so the second unscheduling of the same item further down cannot alter
        // what the first one left.
        const cLogItem once = *item;
        EXPECT_EQ(once.ItemNumber, 0);
        EXPECT_TRUE(once.ItemTitle.isEmpty());
        EXPECT_EQ(once.ItemTitleNumber, 0);
        EXPECT_EQ(once.AlbumNumber, 0);
        EXPECT_TRUE(once.HDReference.isEmpty());
        EXPECT_FALSE(once.HDItem);
        EXPECT_EQ(once.ScheduledLength, 0);
        EXPECT_EQ(once.EstimatedLength, 0);
        EXPECT_EQ(once.ItemStatus, stBad);
        for (int i = 1; i <= 3; ++i) {
            EXPECT_TRUE(once.ArtistName(i).isEmpty());
            EXPECT_EQ(once.ArtistNumber(i), 0);
        }
        EXPECT_EQ(once.Information(1), 0);
        EXPECT_TRUE(once.InformationString(1).isEmpty());
        // Field 1 is cleared for every type, so the loop starts at 2. For a song, field 3 must
        // still hold 30; for a cart, or with clear-all, it must be 0 and its text empty.
        for (int i = 2; i <= 4; ++i) {
            EXPECT_EQ(once.Information(i), c.keepsFields2To4 ? 10 * i : 0) << i;
            EXPECT_EQ(once.InformationString(i).isEmpty(), !c.keepsFields2To4) << i;
        }
        // Its place in the log stays.
        EXPECT_DOUBLE_EQ(once.Reference, 46000.5);
        EXPECT_EQ(once.ItemType, c.type);
        EXPECT_EQ(once.EstimatedStartDateTime.day, 46000);
        // Twice is once.
        ASSERT_TRUE(LogFunctions::UnscheduleLogItem(item, c.clearAll));
        // Comparing the serialised text covers whatever Serialise writes, including fields not
        // checked one by one above.
        EXPECT_EQ(item->Serialise(false), once.Serialise(false));
    }
    EXPECT_FALSE(LogFunctions::UnscheduleLogItem(nullptr, false));
}

} // namespace
