// The engine woken on the simulation kit: segue chains, stop at end, GO and
// the time figures, asserted on the timed journals of player commands,
// network lines and played reports.
#include "engine/TAEFunctions.h"
#include "engine/sim/TAESimulation.h"

#include "platform/os/VbNumbers.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace TAEFunctions;
using namespace TAESim;

namespace {

QString ref(double v)
{
    return kzos::DoubleToString(v);
}

// Three songs that follow each other automatically: 200/180, 190/170 and
// 180/160 seconds of length and segue point.
struct ThreeSongs {
    cTAESimulation sim;
    std::shared_ptr<cLogItem> songs[3];

    explicit ThreeSongs(int32_t Mode, int32_t EndType = etAuto)
    {
        sim.AddCart("1001", 200, 180);
        sim.AddCart("1002", 190, 170);
        sim.AddCart("1003", 180, 160);
        sim.AddHourStart(0);
        songs[0] = sim.AddItem(itSong, 1, "1001", EndType);
        songs[1] = sim.AddItem(itSong, 2, "1002", EndType);
        songs[2] = sim.AddItem(itSong, 3, "1003", EndType);
        sim.Wake(Mode);
    }

    // Starts the log: the first item waits in GO-Current for the first GO.
    void Start()
    {
        ASSERT_EQ(TAE_Cue_Next_Item(), 0);
        ASSERT_TRUE(TAE_Go_Pressed(gsLogPanel));
    }

    std::optional<tySimLine> command(const QString& prefix) const { return sim.Commands.Find(prefix); }
};

class SegueChain : public ::testing::TestWithParam<int32_t> {};

TEST_P(SegueChain, EachSongStartsAtTheSeguePointOfTheOneBefore)
{
    ThreeSongs t(GetParam());
    t.Start();
    const auto first = t.command("P1 Play 1001");
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->At, 0);

    t.sim.Run(200);

    // The next song's cart is pre-cued 10 s before the segue point.
    const auto preCue = t.command("P2 Load 1002");
    ASSERT_TRUE(preCue);
    EXPECT_NEAR(preCue->At, 170, 0.051);

    // Song 2 starts within one tick of song 1 reaching its segue point.
    const auto second = t.command("P2 Play 1002");
    ASSERT_TRUE(second);
    EXPECT_GE(second->At, 180 - 1e-6);
    EXPECT_LE(second->At, 180.05 + 1e-6);

    // Song 1 is reported played 1.5 s later, with the length it played.
    const auto played = t.sim.Reports.Find("Played " + ref(t.songs[0]->Reference));
    ASSERT_TRUE(played);
    EXPECT_NEAR(played->At, second->At + 1.5, 0.051);
    EXPECT_TRUE(played->Text.contains("length 180.0")) << played->Text.toStdString();

    t.sim.Run(200);
    const auto third = t.command("P1 Play 1003");
    ASSERT_TRUE(third) << t.sim.Commands.Texts().join("\n").toStdString();
    EXPECT_NEAR(third->At, second->At + 170, 0.051);
    EXPECT_TRUE(t.sim.Reports.Find("Played " + ref(t.songs[1]->Reference)));
    EXPECT_EQ(clsTAE->CurrentReference, t.songs[2]->Reference);
}

INSTANTIATE_TEST_SUITE_P(Modes, SegueChain, ::testing::Values(tmLiveAssist, tmAutomation),
                         [](const auto& info) {
                             return std::string(info.param == 1 ? "LiveAssist" : "Automation");
                         });

TEST(StopAtEnd, TheNextItemWaitsForGoOnceTheCurrentOneHasEnded)
{
    ThreeSongs t(tmLiveAssist, 0);
    t.Start();
    t.sim.Run(205);
    EXPECT_TRUE(t.command("P1 End 1001"));
    EXPECT_FALSE(t.command("P2 Play 1002")) << "nothing may start without GO";
    // The cue of the next item waits in GO-Current, performed on the next GO.
    bool held = false;
    for (int i = 1; i <= kGoSlots; ++i) {
        const tyTAEEntry& e = TAE_GoList[0](i);
        held = held || (e.Index == t.songs[0]->Reference && e.Group == (tgCueNext | tgPerform) &&
                        e.Test.Code == ttNoTest && e.Actions(1).Code == taCueNextItem);
    }
    EXPECT_TRUE(held);

    ASSERT_TRUE(TAE_Go_Pressed(gsLogPanel));
    // GO cues song 2 against song 1's end test; the settling passes find
    // that end already reached and start it at once.
    const auto second = t.command("P2 Play 1002");
    ASSERT_TRUE(second);
    EXPECT_NEAR(second->At, 205, 1e-6);
    EXPECT_EQ(clsTAE->CurrentReference, t.songs[1]->Reference);
    EXPECT_TRUE(TAE_Events[0].StopAtEnd);
    t.sim.Run(2);
    const auto played = t.sim.Reports.Find("Played " + ref(t.songs[0]->Reference));
    ASSERT_TRUE(played);
    EXPECT_TRUE(played->Text.contains("length 205.0")) << played->Text.toStdString();
}

// A hook list between two songs plays through: its hooks go into a player's
// list at the pre-cue, the list plays at the first song's segue point, and
// the song after it starts when the list reaches its own end.
TEST(HookList, PlaysThroughBetweenTwoSongs)
{
    cTAESimulation sim;
    sim.AddCart("1001", 200, 180);
    sim.AddCart("1003", 180, 160);
    sim.AddCart("1004", 170, 150);
    sim.AddHook("1003", "H3", 10);
    sim.AddHook("1004", "H4", 8);
    sim.AddHourStart(0);
    auto song = sim.AddItem(itSong, 1, "1001", etAuto);
    // Two hooks of the songs that follow.
    auto hooks = sim.AddItem(itAutoHook, 2, QString(), etAuto);
    hooks->Information(1) = 2;
    hooks->Information(2) = 1;
    auto after = sim.AddItem(itSong, 3, "1003", etAuto);
    sim.AddItem(itSong, 4, "1004", etAuto);
    sim.Wake(tmAutomation);
    ASSERT_EQ(TAE_Cue_Next_Item(), 0);
    ASSERT_TRUE(TAE_Go_Pressed(gsLogPanel));
    sim.Run(230);
    const QString journal = sim.Commands.Texts().join("\n");
    // The list is built at the pre-cue and again when it is played.
    const auto h3 = sim.Commands.Find("P2 List H3 1");
    const auto h4 = sim.Commands.Find("P2 List H4 2");
    ASSERT_TRUE(h3 && h4) << journal.toStdString();
    EXPECT_NEAR(h3->At, 170, 0.051);
    const auto list = sim.Commands.Find("P2 Play");
    ASSERT_TRUE(list) << journal.toStdString();
    EXPECT_GE(list->At, 180 - 1e-6);
    EXPECT_LE(list->At, 180.05 + 1e-6);
    std::optional<tySimLine> next;
    for (int p = 1; p <= 4 && !next; ++p)
        next = sim.Commands.Find(QStringLiteral("P%1 Play 1003").arg(p));
    ASSERT_TRUE(next) << journal.toStdString();
    EXPECT_NEAR(next->At, list->At + 18, 0.11);
    const QString reports = sim.Reports.Texts().join("\n");
    EXPECT_TRUE(sim.Reports.Find("Played " + ref(song->Reference))) << reports.toStdString();
    EXPECT_TRUE(sim.Reports.Find("Played " + ref(hooks->Reference))) << reports.toStdString();
    EXPECT_EQ(clsTAE->CurrentReference, after->Reference);
}

// With advert reconciliation on, a played advert break is reported played
// and added to the reconciliation file with the length it played, and the
// trace gives its title and when it started as the system's short date and
// the time to the second.
TEST(MarkPlayed, AnAdvertBreakPlayedIsReconciled)
{
    cTAESimulation sim;
    sim.AddCart("0042", 22, 20);
    sim.AddCart("1002", 190, 170);
    sim.AddHourStart(0);
    auto ads = sim.AddItem(itAdvertBreak, 1, "0042", etAuto);
    ads->ItemTitle = "Morning ads";
    sim.AddItem(itSong, 2, "1002", etAuto);
    sim.Wake(tmAutomation);
    sim.Host->AdvertRecLogs = true;
    sim.Window.evOnAirControl_OnAirControlGranted();
    ASSERT_EQ(TAE_Cue_Next_Item(), 0);
    ASSERT_TRUE(TAE_Go_Pressed(gsLogPanel));
    sim.Run(23);
    const auto reconciled = sim.Reports.Find("Reconciled 42 Morning ads length 20.0");
    ASSERT_TRUE(reconciled) << sim.Reports.Texts().join('\n').toStdString();
    EXPECT_NEAR(reconciled->At, 21.5, 0.051);
    const QString day = QLocale::system().toString(kzos::splitDateToDateTime({sim.Clock.Day, 0}).date(),
                                                   QLocale::ShortFormat);
    EXPECT_TRUE(sim.Trace.Find("TempoAudioEngine:MarkDone: Add to Reconciliation File Morning ads, " + day +
                               " 10:00:00"))
        << sim.Trace.Texts().filter("MarkDone").join('\n').toStdString();
}

TEST(CurrentTiming, TimeRemainingCountsDownToTheEarlyDeath)
{
    ThreeSongs t(tmAutomation);
    t.songs[0]->EarlyFadeAt = 150;
    t.songs[0]->EarlyFadeLength = 4;
    t.Start();
    t.sim.Run(10);
    TAE_Update_Early_Deaths();
    // Dead level 20 of play level 100: the fade is inaudible after 80% of it.
    EXPECT_NEAR(TAE_Events[0].EarlyDeath, 153.2, 1e-4);
    EXPECT_EQ(TAE_Events[1].EarlyDeath, 0) << "the next event inherits nothing";
    t.sim.Run(0.05);
    EXPECT_NEAR(clsTAE->CurrentTimeRemaining, 153.2 - 10.05, 0.051);
    EXPECT_EQ(TAE_CurrentPlayer, 1);
    t.sim.Run(90);
    EXPECT_NEAR(clsTAE->CurrentTimeRemaining, 153.2 - 100.05, 0.051);
    EXPECT_NEAR(clsTAE->CurrentElapsed, 100.05, 0.051);
    ASSERT_GE(t.sim.TimeSegueChanges.size(), 2);
    EXPECT_GT(t.sim.TimeSegueChanges.first().toDouble(), t.sim.TimeSegueChanges.last().toDouble());

    // The early fade fires at 150 s and song 2 follows once song 1 is dead.
    t.sim.Run(60);
    const auto fade = t.command("P1 FadeOut at 150.00 for 4.00 kind 4");
    ASSERT_TRUE(fade);
    EXPECT_NEAR(fade->At, 150, 0.051);
    const auto second = t.command("P2 Play 1002");
    ASSERT_TRUE(second);
    EXPECT_NEAR(second->At, 154, 0.11);
}

TEST(CurrentTiming, NoEventsLeaveTheFiguresAndClearThePlayer)
{
    cTAESimulation sim;
    sim.Wake(tmAutomation);
    clsTAE->CurrentTimeRemaining = 12;
    TAE_CurrentPlayer = 3;
    TAE_Update_Current_Time_Remaining();
    EXPECT_EQ(TAE_CurrentPlayer, 0);
    EXPECT_EQ(clsTAE->CurrentTimeRemaining, 12);
}

} // namespace
