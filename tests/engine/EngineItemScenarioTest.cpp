// Items other than plain songs played through on the simulation kit: a
// sweeper over a song's intro, a voice link over a song, an absolute-time
// wait, an hour start, and a split break in both dialects; asserted on the
// timed journals of player commands, network lines and traces.
#include "engine/TAEFunctions.h"
#include "engine/sim/TAESimulation.h"

#include "platform/os/VbNumbers.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"

#include <QRegularExpression>

#include <map>

#include <gtest/gtest.h>

using namespace TAEFunctions;
using namespace TAESim;

namespace {

class Items : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim.AddCart("1001", 40, 30);
        sim.AddHourStart(0);
        first = sim.AddItem(itSong, 1, "1001");
    }
    void Start()
    {
        sim.Wake(tmAutomation);
        ASSERT_EQ(TAE_Cue_Next_Item(), 0);
        ASSERT_TRUE(TAE_Go_Pressed(gsLogPanel));
    }
    // Between the cases of a table: nothing cued or playing, the journals empty.
    void rewind()
    {
        TAE_Reset();
        clsTAE->NextReference = 0;
        for (int p = 1; p <= sim.Players->Count(); ++p)
            sim.Players->Player(p).Clear();
        for (cSimJournal* journal : {&sim.Commands, &sim.Lines, &sim.Hardware, &sim.Reports, &sim.Trace})
            journal->Lines.clear();
    }
    double at(const QString& Prefix) const
    {
        const auto line = sim.Commands.Find(Prefix);
        return line ? line->At : -1;
    }
    cTAESimulation sim;
    std::shared_ptr<cLogItem> first;
};

// A 6 s sweeper into a song whose intro ends at 12 s: with SweeperMode 0 it
// starts 6 s into the song and ends with the intro, the song ducked under it;
// starting it at the intro start (10 s) is later than the kill point (12 - 3
// s), so it is closed and never heard.
TEST_F(Items, ASweeperPlaysOverTheIntroOrIsKilledWhenLate)
{
    for (const int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        SetUp();
        const double began = sim.Clock.Elapsed();
        sim.StationSettings->SweeperMode = static_cast<int16_t>(mode);
        gTAE.AudioSettings.AutoDuck = true;
        sim.AddCart("SW", 6, 6);
        auto host = sim.AddCart("1002", 190, 170, 12);
        host->Intro(1) = 12;
        host->IntroStart(1) = 10;
        sim.AddItem(itCart, 2, "SW", etSegue);
        sim.AddItem(itSong, 3, "1002", etAuto);
        Start();
        sim.Run(45);
        const double song = at("P3 Play 1002") - began;
        ASSERT_NEAR(song, 30, 0.051) << sim.Commands.Texts().join('\n').toStdString();
        if (mode == 0) {
            EXPECT_NEAR(at("P2 Play SW") - began, 36, 0.051);
            // The song's duck ramp ends where the sweeper starts.
            EXPECT_TRUE(sim.Commands.Find("P3 Level 10 at 5.50 for 0.50"));
        } else {
            EXPECT_LT(at("P2 Play SW"), 0) << "a late sweeper never starts";
            EXPECT_NEAR(at("P2 Clear") - began, 39, 0.051);
        }
        rewind();
    }
    gTAE.AudioSettings.AutoDuck = false;
}

// How a 30 s song, a sweeper and the song it sweeps into are played, by
// the players available and the markers: over the host's intro (timed so
// that the sweeper ends with the intro when one player is left), the
// sweeper first with the host starting at its segue point less the host's
// intro, or, with one player and no room, the sweeper dropped.
TEST_F(Items, ASweeperIsPairedWithItsHostByThePlayersAndTheMarkers)
{
    const struct {
        const char* What;
        int32_t Available, Mode;
        float Intro, IntroStart, IntroEnd, SweeperExtro, Tail;
        double SweeperAt, HostAt;
        float SweeperStartAt;
    } cases[] = {
        {"two players, intro too short: sweeper first", 2, 0, 5, 0, 5, 8, 10, 30, 33, -1},
        {"one player, room in the intro", 1, 0, 8, 2, 10, 6, 1, 34, 30, 4},
        {"one player, mode 1: it still ends with the intro", 1, 1, 8, 2, 10, 6, 1, 34, 30, 2.01f},
        {"one player, no room: dropped", 1, 0, 6, 2, 10, 6, 0, -1, 30, -1},
        {"one player, no intro start: sweeper first", 1, 0, 3, 0, 3, 6, 1, 30, 33, -1},
    };
    const QRegularExpression play(QStringLiteral("^P\\d Play (SW|1002)$"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        SetUp();
        const double began = sim.Clock.Elapsed();
        sim.Players->Available = c.Available;
        sim.StationSettings->SweeperMode = static_cast<int16_t>(c.Mode);
        first->HDItem->TailLength(1) = 30 + c.Tail;
        sim.AddCart("SW", c.SweeperExtro, c.SweeperExtro);
        auto hostCart = sim.AddCart("1002", 190, 170, c.IntroEnd);
        hostCart->Intro(1) = c.Intro;
        hostCart->IntroStart(1) = c.IntroStart;
        auto sweeper = sim.AddItem(itCart, 2, "SW", etSegue);
        auto host = sim.AddItem(itSong, 3, "1002", etAuto);
        Start();
        sim.Run(40);
        std::map<QString, double> started;
        for (const auto& line : sim.Commands.Lines) {
            const auto m = play.match(line.Text);
            if (m.hasMatch() && !started.count(m.captured(1)))
                started[m.captured(1)] = line.At - began;
        }
        const QString journal = sim.Commands.Texts().join('\n');
        if (c.SweeperAt < 0) {
            EXPECT_FALSE(started.count("SW")) << journal.toStdString();
            EXPECT_EQ(sweeper->EngineAction, 0);
        } else {
            ASSERT_TRUE(started.count("SW")) << journal.toStdString();
            EXPECT_NEAR(started["SW"], c.SweeperAt, 0.11) << journal.toStdString();
        }
        ASSERT_TRUE(started.count("1002")) << journal.toStdString();
        EXPECT_NEAR(started["1002"], c.HostAt, 0.11) << journal.toStdString();
        if (c.SweeperStartAt >= 0) {
            EXPECT_FLOAT_EQ(host->SweeperStartAt, c.SweeperStartAt);
        }
        rewind();
    }
}

// A voice link laid over the start of a song: the song is ducked from the
// link's start for its length and restored afterwards.
TEST_F(Items, AVoiceLinkDucksTheSongUnderItAndRestoresIt)
{
    gTAE.AudioSettings.AutoDuck = true;
    sim.AddCart("VL", 8, 8);
    sim.AddCart("1002", 190, 170, 12);
    auto link = sim.AddItem(itVoiceLink, 2, "VL");
    link->Information(2) = 3;                           // starts 3 s into the song
    auto song = sim.AddItem(itSong, 3, "1002", etAuto); // a song that segues would take no link
    Start();
    sim.Run(45);
    EXPECT_NEAR(song->DuckAt, 3, 1e-6);
    EXPECT_NEAR(song->RestoreAt, 11, 1e-6);
    const double songAt = at("P2 Play 1002");
    ASSERT_NEAR(songAt, 30, 0.051) << sim.Commands.Texts().join('\n').toStdString();
    EXPECT_NEAR(at("P3 Play VL"), 33, 0.051);
    const QStringList levels = sim.Commands.Texts().filter("P2 Level ");
    // Each ramp ends at its point: down by 3 s, back up by 11 s.
    EXPECT_TRUE(levels.contains("P2 Level 10 at 2.50 for 0.50 from 100 to 30") &&
                levels.contains("P2 Level 11 at 10.50 for 0.50 from 30 to 100"))
        << levels.join('\n').toStdString();
    gTAE.AudioSettings.AutoDuck = false;
}

// The station fades every song early (force-fade mode 4) unless its entry's
// flags say it may not be faded: the first song is faded 4 s before its
// segue point, the second, flagged, plays to it.
TEST_F(Items, TheStationsForcedFadeSparesASongThatMayNotBeFaded)
{
    sim.StationSettings->ForceFadeMode = 4;
    sim.StationSettings->AutoFadeLength = 5; // audible for 4 s at levels 100 and 20
    sim.AddCart("1002", 40, 30);
    sim.AddCart("1003", 40, 30);
    first->ItemFlags = 0;
    sim.AddItem(itSong, 2, "1002")->ItemFlags = flNoFade;
    sim.AddItem(itSong, 3, "1003");
    Start();
    sim.Run(62);
    const QStringList fades = sim.Commands.Texts().filter(" FadeOut ");
    EXPECT_EQ(fades, QStringList({"P1 FadeOut at 26.00 for 5.00 kind 3"}))
        << sim.Commands.Texts().join('\n').toStdString();
    EXPECT_NEAR(at("P1 FadeOut"), 26, 0.051);
    EXPECT_NEAR(at("P2 Play 1002"), 30, 0.051);
    EXPECT_NEAR(at("P1 Play 1003"), 60, 0.051) << "the flagged song plays to its segue point";
}

// The look-ahead from a voice link passes over a script and a link without
// cart or text (both marked passed over) to the song, which takes the link
// as its voice cart: loaded with it, and played 3 s into it.
TEST_F(Items, AVoiceLinkReachesItsSongPastAScriptAndAnEmptyLink)
{
    sim.AddCart("VL", 8, 8);
    sim.AddCart("1002", 190, 170, 12);
    auto link = sim.AddItem(itVoiceLink, 2, "VL");
    link->Information(2) = 3;
    auto script = sim.AddItem(itScript, 2.5);
    auto empty = sim.AddItem(itLink, 2.7);
    auto song = sim.AddItem(itSong, 3, "1002", etAuto);
    Start();
    sim.Run(40);
    EXPECT_EQ(script->ItemStatus, stBad);
    EXPECT_EQ(empty->ItemStatus, stBad);
    EXPECT_EQ(song->VCReference, link->Reference);
    EXPECT_NEAR(at("P2 Load 1002"), 20, 0.051) << sim.Commands.Texts().join('\n').toStdString();
    EXPECT_NEAR(at("P3 Load VL"), 20, 0.051);
    EXPECT_NEAR(at("P2 Play 1002"), 30, 0.051);
    EXPECT_NEAR(at("P3 Play VL"), 33, 0.051);
    EXPECT_EQ(sim.Commands.FindAll("P3 Play VL").size(), 1u) << "the link plays only over its song";
}

// What the log hands to the station when it reaches an item without audio,
// after a song of 30 s: a command (sent trimmed, with the log reference as
// its source; done at once, or held until GO), a social post, and a
// hardware line switched together with the start of the song after it, its
// action handed over as it stands.
TEST_F(Items, CommandsPostsAndHardwareLinesGoOutWhenTheLogReachesThem)
{
    const struct {
        const char* What;
        int32_t Type;
        double Done; // Information(1)
        const char* Line;
        bool Hardware, NeedsGo;
    } cases[] = {
        {"command done at once", itCommand, 1, "COMMAND [Start the news] FROM TAE:%1", false, false},
        {"command done on GO", itCommand, 0, "COMMAND [Start the news] FROM TAE:%1", false, true},
        {"social post", itSocialPost, 0, "SOCIAL [Start the news] [Good morning]", false, false},
        {"hardware line 12, action unrounded", itHardware, 12, "Line 12 2.6", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        SetUp();
        const double began = sim.Clock.Elapsed();
        sim.AddCart("1002", 190, 170);
        auto item = sim.AddItem(c.Type, 2);
        item->CommandText = " Start the news ";
        item->InformationString(1) = " Good morning ";
        item->Information(1) = c.Done;
        item->Information(2) = 2.6f;
        sim.AddItem(itSong, 3, "1002");
        Start();
        sim.Run(40);
        const cSimJournal& journal = c.Hardware ? sim.Hardware : sim.Lines;
        QString text = QString::fromLatin1(c.Line);
        text.replace(QStringLiteral("%1"), kzos::DoubleToString(item->Reference));
        const auto sent = journal.FindAll(text.section(QLatin1Char(' '), 0, 0));
        ASSERT_EQ(sent.size(), 1u) << journal.Texts().join('\n').toStdString();
        EXPECT_EQ(sent.front().Text, text);
        EXPECT_NEAR(sent.front().At - began, 30, 0.051);
        if (c.NeedsGo) {
            EXPECT_LT(at("P2 Play 1002"), 0) << "the log halts after the command";
            ASSERT_TRUE(TAE_Go_Pressed(gsLogPanel));
            sim.Run(0.2);
            EXPECT_NEAR(at("P2 Play 1002") - began, 40, 0.11);
        } else {
            EXPECT_NEAR(at("P2 Play 1002") - began, 30, 0.11)
                << sim.Commands.Texts().join('\n').toStdString();
        }
        rewind();
    }
}

// A song of 30 s, then an absolute time at 10:01:00: the next song waits
// for the time, not for the first song's end.
TEST_F(Items, AnAbsoluteTimeHoldsTheLogUntilItsMoment)
{
    sim.AddCart("1002", 190, 170);
    auto wait = sim.AddItem(itAbsoluteTime, 2);
    wait->ItemDate = sim.Clock.Day;
    wait->ItemTime = 36060;
    sim.AddItem(itSong, 3, "1002");
    Start();
    sim.Run(70);
    EXPECT_NEAR(at("P2 Play 1002"), 60, 0.051);
    EXPECT_TRUE(sim.Trace.Find("TAEPerform:AbTimeReached"));
}

TEST_F(Items, AnHourStartSetsTheShowAndAsksForTheHoursMode)
{
    auto hour = sim.Log->Items.begin()->second;
    hour->CommandText = "Breakfast \"Live\"";
    hour->ItemTitle.clear();
    hour->Information(1) = tmAutomation;
    hour->ItemFlags = flAutoFade;
    Start();
    EXPECT_EQ(clsTAE->ShowName, "Breakfast \"Live\"");
    EXPECT_EQ(clsTAE->ShowTitle, "Breakfast \"Live\"") << "no title: the show's name";
    EXPECT_EQ(sim.Hooks->ShowChanges, QStringList({"Breakfast \"Live\" / Breakfast \"Live\""}));
    EXPECT_TRUE(sim.Trace.Find("TempoAudioEngine ChangeMode Started " +
                               kzos::DoubleToString(hour->Reference) + ", 2, True"));
    EXPECT_TRUE(sim.Lines.Find("LOGMODE 0"));
    EXPECT_TRUE(sim.Reports.Find("Markers removed from " + kzos::DoubleToString(hour->Reference)));
    EXPECT_NEAR(at("P1 Play 1001"), 0, 1e-6) << "the first item of the hour starts with it";
}

// A split break after a 30 s song, waiting for the split system's end: the
// cue, start and completion in each dialect, then the next song.
TEST_F(Items, ASplitBreakWaitsForItsCompletionNotice)
{
    const struct {
        int32_t Flags;
        QStringList Lines;
        const char* Completed;
    } cases[] = {
        // The pre-cue and the cue of the start action each send the cue line.
        {6,
         {"LOG CUE 2023-03-15T10:00:30", "LOG CUE 2023-03-15T10:00:30", "LOG PLAY 2023-03-15T10:00:30"},
         "LOG PLAYED"},
        {2, {"AD_CUE 45000 36030", "AD_PLAY 45000 36030"}, "AD_BREAK_COMPLETED"},
    };
    for (const auto& c : cases) {
        SetUp();
        const double began = sim.Clock.Elapsed();
        sim.StationSettings->SplitWaitForEnd = true;
        sim.Log->Control->Flags = c.Flags;
        sim.AddCart("1002", 190, 170);
        auto brk = sim.AddItem(itSplitAdvertBreak, 2);
        brk->ItemDate = 45000;
        brk->ItemTime = 36030;
        brk->EstimatedLength = 90;
        sim.AddItem(itSong, 3, "1002");
        Start();
        sim.Run(40);
        EXPECT_EQ(sim.Lines.Texts().filter(QRegularExpression("^(LOG |AD_)")), c.Lines);
        const auto played = sim.Lines.Find(c.Lines.last());
        ASSERT_TRUE(played);
        EXPECT_NEAR(played->At - began, 30, 0.051);
        EXPECT_LT(at("P2 Play 1002"), 0) << "the log waits for the split";
        sim.Window.evOnAirControl_OnAirControlMessage(c.Completed);
        sim.Run(1);
        EXPECT_NEAR(at("P2 Play 1002"), played->At + 10, 0.151);
        rewind();
    }
}

} // namespace
