// The log timing pass: its guards, the split-length wait with replies and a
// second pass arriving in the middle of it, AutoFade's drops and fades, and
// AutoFill against a station database of clock rules; the kit's station log
// running the engine's conditions.
#include "engine/TAEAutoFade.h"
#include "engine/TAEFunctions.h"
#include "engine/TAESplit.h"
#include "engine/sim/TAESimulation.h"

#include "general/kzGeneral.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/VbNumbers.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cLogItems.h"
#include "platform/sorrel/cStationSettings.h"
#include "tests/dialogs/StationDbFixture.h"
#include "tests/support/TestEnv.h"

#include <QDate>
#include <QFile>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace TAEFunctions;
using namespace TAESim;

namespace {

// The station's AutoFade settings (songs take part; fades of 5 s, audible
// for 4 s at levels 100 and 20) on a station log that holds on-air control.
void autoFadeStation(cTAESimulation& sim)
{
    auto& s = *sim.StationSettings;
    s.AutoFadeItemTypes = {itSong};
    s.AutoFadeLength = 5;
    s.AutoFadeMaxPerItem = 30;
    s.AutoFadeMinTimeLeft = 0;
    sim.Log->HasDatabase = true;
    sim.Log->TimePointType = 99;
    sim.Log->Control->HasControl = true;
    sim.Log->Control->Flags = 0;
    sim.Log->SplitInfo.clear();
}

// Wakes the engine in AutoFade with Current and Next as its events, in the
// hour of 10:00.
void wakeOnEvents(cTAESimulation& sim, const cLogItem& Current, const cLogItem& Next)
{
    sim.Wake(tmAutomation, true);
    TAE_Events[0].Index = Current.Reference;
    TAE_Events[1].Index = Next.Reference;
    clsTAE->CurrentReference = Current.Reference;
    clsTAE->NextReference = Next.Reference;
    clsTAE->CurrentHourStart = {sim.Clock.Day, 36000};
}

// The time point Seconds from now.
void setPointIn(cTAESimulation& sim, cLogItem& Point, double Seconds)
{
    Point.ItemDate = sim.Clock.Day;
    Point.ItemTime = static_cast<float>(sim.Clock.Seconds + Seconds);
}

// A woken engine in AutoFade: the current song, the next song N (25 s), a
// fixed link F (10 s) and three songs of 20, 25 and 40 s before a time
// point; the time point lies Gap seconds before the log's end would come.
class Timing : public ::testing::Test {
public:
    void SetUp() override
    {
        autoFadeStation(sim);
        sim.AddCart("C", 200, 180);
        sim.AddCart("N", 30, 25);
        sim.AddCart("F", 10, 10);
        sim.AddCart("S1", 22, 20);
        sim.AddCart("S2", 27, 25);
        sim.AddCart("S3", 42, 40);
        sim.AddHourStart(0);
        current = sim.AddItem(itSong, 1, "C");
        next = sim.AddItem(itSong, 2, "N");
        sim.AddItem(itLink, 3, "F", etAuto);
        songs[0] = sim.AddItem(itSong, 4, "S1");
        songs[1] = sim.AddItem(itSong, 5, "S2");
        songs[2] = sim.AddItem(itSong, 6, "S3");
        point = sim.AddItem(sim.Log->TimePointType, 7);
        wakeOnEvents(sim, *current, *next);
        setPointIn(120 - 30);
        sim.Trace.Lines.clear();
    }
    void TearDown() override
    {
        TAE_SplitLengthsWanted = 0;
        TAE_SplitRepliesCount = 0;
    }
    void setPointIn(double Seconds) { ::setPointIn(sim, *point, Seconds); }
    cTAESimulation sim;
    std::shared_ptr<cLogItem> current, next, songs[3], point;
};

TEST_F(Timing, TheGuardsEndThePassInTheirOrder)
{
    const struct {
        const char* Why;
        std::function<void(Timing&)> Arrange;
        bool Result;
    } cases[] = {
        {"No Station Database (Database Object not set)", [](Timing& t) { t.sim.Log->HasDatabase = false; },
         false},
        {"clsTAE.Mode is Standby", [](Timing&) { clsTAE->Mode = tmStandby; }, true},
        {"No Next Time Point Item Reference", [](Timing& t) { t.sim.Log->TimePointType = 55; }, false},
        {"Not using AutoFade so no further work", [](Timing&) { clsTAE->AutoFade = false; }, true},
        {"Don't have On-Air Control so no further work",
         [](Timing& t) { t.sim.Log->Control->HasControl = false; }, false},
        {"Not enough time left on current item so no further work",
         [](Timing& t) { t.sim.StationSettings->AutoFadeMinTimeLeft = 5; }, false},
        {"Not enough items left in log to reinstate to fill time", [](Timing& t) { t.setPointIn(120.2); },
         false},
    };
    for (const auto& c : cases) {
        SetUp();
        c.Arrange(*this);
        EXPECT_EQ(TAE_UpdateLogTimes(false), c.Result) << c.Why;
        EXPECT_EQ(sim.Trace.Texts().last(), QString::fromUtf8(c.Why));
        EXPECT_FALSE(TAE_LogTimesBusy()) << c.Why;
        clsTAE->Mode = tmAutomation;
        clsTAE->AutoFade = true;
    }
}

// Without a sink of its own the engine writes to the program's trace file:
// at each level the file holds exactly the lines of that level or below, as
// a sink that keeps everything gets them, and nothing at level 0.
TEST_F(Timing, TheProgramsTraceFileGetsTheLinesOfItsLevelWordForWord)
{
    const QString folder = kztest::newTempDir(QStringLiteral("trace"));
    cGeneralFunctions::SetDebugPath(folder);
    for (const int32_t configured : {0, 5, 10}) {
        SCOPED_TRACE(configured);
        SetUp();
        QStringList expected;
        gTAE.Trace = [&](const QString& Message, int32_t Level, int32_t) {
            if (configured != 0 && Level <= configured)
                expected << Message;
        };
        ASSERT_TRUE(TAE_UpdateLogTimes(false));
        ASSERT_FALSE(configured != 0 && expected.isEmpty());

        SetUp();
        gTAE.Trace = nullptr;
        cGeneralFunctions::SetDebugMode(configured);
        QFile::remove(kzGeneral::DebugLogFile());
        const bool passed = TAE_UpdateLogTimes(false);
        cGeneralFunctions::SetDebugMode(0);
        ASSERT_TRUE(passed);
        QFile file(kzGeneral::DebugLogFile());
        QStringList written;
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& line : file.readAll().split('\n'))
                if (!line.isEmpty())
                    written << QString::fromLatin1(line.chopped(1));
        ASSERT_EQ(written.size(), expected.size()) << written.join('\n').toStdString();
        for (qsizetype i = 0; i < written.size(); ++i)
            EXPECT_TRUE(written[i].endsWith(QLatin1Char(' ') + expected[i])) << written[i].toStdString();
    }
    cGeneralFunctions::SetDebugPath(QString());
}

TEST_F(Timing, ATimePointInALaterHourMakesTheEndOfTheHourTheTarget)
{
    point->ItemTime = 36000 + 3700; // 11:01:40
    clsTAE->AutoFade = true;
    TAE_UpdateLogTimes(false);
    // Now is 10:00:00; the target is 10:59:59.99.
    const QStringList required = sim.Trace.Texts().filter("Time req to next time     : ");
    ASSERT_FALSE(required.isEmpty());
    EXPECT_TRUE(required.first().contains("(3599.98")) << required.first().toStdString();
}

// 30 s to shave: the 40 s song is too long, the 25 s song goes, the 20 s
// song stays for the 5 s left; the next event's song is never dropped.
TEST_F(Timing, AutoFadeDropsWhatFitsAndSharesTheRestInHundredths)
{
    const struct {
        int32_t Ending;
        float FadeN, FadeS1, FadeS3;
        double LeftToShave;
    } cases[] = {
        {endNonSpecific, 0, 0, 0, 5},                      // no fade candidates
        {endFades, 25 - 5.67f, 20 - 5.67f, 40 - 5.66f, 0}, // S3 takes 5 - 2 x 1.67
    };
    for (const auto& c : cases) {
        SetUp();
        for (const auto& it : {next, songs[0], songs[1], songs[2]})
            it->HDItem->EndingType = c.Ending;
        sim.Reports.Lines.clear();
        ASSERT_TRUE(TAE_UpdateLogTimes(false)) << sim.Trace.Texts().join('\n').toStdString();
        EXPECT_EQ(songs[1]->ItemStatus, stGood | stDropped);
        EXPECT_EQ(songs[0]->ItemStatus, stGood);
        EXPECT_EQ(songs[2]->ItemStatus, stGood);
        EXPECT_EQ(next->ItemStatus, stGood);
        EXPECT_NEAR(next->AutoFadeStart, c.FadeN, 1e-4);
        EXPECT_NEAR(songs[0]->AutoFadeStart, c.FadeS1, 1e-4);
        EXPECT_NEAR(songs[2]->AutoFadeStart, c.FadeS3, 1e-4);
        EXPECT_TRUE(sim.Trace.Find("Dropped Item S2 - Pass "));
        if (c.LeftToShave > 0) {
            EXPECT_TRUE(sim.Trace.Find("Time still to shave       : " + kzos::DoubleToString(c.LeftToShave)));
        }
        // Changed items are written back in log order, once each.
        const QStringList written = sim.Reports.Texts().filter("Updated ");
        EXPECT_TRUE(written.contains("Updated Item S2 status 18 fade 0.00 flags 128"))
            << written.join('|').toStdString();
        EXPECT_EQ(written.size(), c.Ending == endFades ? 4 : 1);
        EXPECT_FALSE(current->Changed || next->Changed || songs[1]->Changed);
    }
}

// Four fade candidates and 16 s to shave: the last song E takes 16 - 3 x 4
// s; the 5 s song A after the next item's segue is no drop candidate, and
// cannot give its 4 s share. Dropped instead, it leaves 7 s to the two songs
// left, 3.5 s each; when it may not be dropped, it plays whole and they take
// 6 s each. Either way the log meets its time point.
TEST(SharedFades, ACandidateThatCannotGiveItsShareLeavesItToThoseStillToFade)
{
    const struct {
        const char* What;
        int32_t FlagsOfA;
        int32_t StatusOfA;
        float ShareOfBAndD;
    } cases[] = {
        {"dropped", 0, stGood | stDropped, 3.5},
        {"may not be dropped", flNoDrop, stGood, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        cTAESimulation sim;
        autoFadeStation(sim);
        sim.StationSettings->AutoFadeAnyEnding = true;
        sim.AddCart("L", 10, 10);
        sim.AddCart("A", 6, 5);
        sim.AddCart("S", 110, 100);
        sim.AddHourStart(0);
        auto current = sim.AddItem(itLink, 1, "L");
        auto next = sim.AddItem(itLink, 2, "L", etSegue); // what follows a segue is never dropped
        auto a = sim.AddItem(itSong, 3, "A");
        a->ItemFlags = c.FlagsOfA;
        auto b = sim.AddItem(itSong, 4, "S");
        auto d = sim.AddItem(itSong, 5, "S");
        auto e = sim.AddItem(itSong, 6, "S");
        auto point = sim.AddItem(sim.Log->TimePointType, 7);
        wakeOnEvents(sim, *current, *next);
        // 10 + 5 + 3 x 100 s of log before a time point 299 s away.
        setPointIn(sim, *point, 315 - 16);

        ASSERT_TRUE(TAE_UpdateLogTimes(false)) << sim.Trace.Texts().join('\n').toStdString();
        EXPECT_FALSE(sim.Trace.Find("Dropped Item A")) << "not in the drop pass";
        EXPECT_NEAR(e->AutoFadeStart, 100 - (4 + 4), 1e-4);
        EXPECT_EQ(a->ItemStatus, c.StatusOfA);
        EXPECT_EQ(a->AutoFadeStart, 0);
        EXPECT_NEAR(b->AutoFadeStart, 100 - (c.ShareOfBAndD + 4), 1e-4);
        EXPECT_NEAR(d->AutoFadeStart, 100 - (c.ShareOfBAndD + 4), 1e-4);
        const QStringList left = sim.Trace.Texts().filter("Time still to shave       : ");
        ASSERT_FALSE(left.isEmpty());
        EXPECT_EQ(left.last(), "Time still to shave       : 0");
        EXPECT_NEAR(clsTAE->LogTimeRemaining, 315 - 16, 1e-3) << "the log runs to its time point";
    }
}

TEST_F(Timing, AShortLogGetsItsDropsAndFadesBackBeforeAnythingElse)
{
    songs[1]->ItemStatus = stGood | stDropped;
    songs[2]->AutoFadeStart = 30; // plays 30 + 4 of its 40 s
    songs[2]->AutoFadeLength = 5;
    songs[0]->ItemStatus = stGood | stDropped;
    songs[0]->ItemFlags = flItalic; // an AutoFill addition comes back last
    // The log runs 120 - 20 - 25 - 6 = 69 s; 31 s are missing, which the
    // first round gives back.
    setPointIn(69 + 31);
    ASSERT_TRUE(TAE_UpdateLogTimes(false)) << sim.Trace.Texts().join('\n').toStdString();
    EXPECT_EQ(songs[1]->ItemStatus, stGood);
    EXPECT_EQ(songs[2]->AutoFadeStart, 0);
    EXPECT_EQ(songs[0]->ItemStatus, stGood | stDropped)
        << "25 + 6 s gave back enough before the second round";
    EXPECT_TRUE(sim.Trace.Find("Restored Item S2 - 25"));
    EXPECT_TRUE(sim.Trace.Find("Unfaded Item S3 - 6"));
}

// The split-length wait: the pump delivers the replies one by one and, in
// the middle, a tick and a second pass, which ends at the busy guard.
TEST_F(Timing, ASecondPassDuringTheSplitWaitEndsAtTheBusyGuard)
{
    for (const int replies : {2, 1}) {
        SetUp();
        clsTAE->AutoFade = false;
        sim.Log->Control->Flags = 2; // controlling, second dialect: every pass asks
        for (double s : {2.5, 4.5}) {
            auto b = sim.AddItem(itSplitAdvertBreak, s);
            b->ItemDate = sim.Clock.Day;
            b->ItemTime = static_cast<float>(36000 + s);
        }
        TAE_SplitLengthsWanted = 1;
        int pumped = 0;
        bool nested = true;
        gTAE.PumpMessages = [&] {
            ++pumped;
            sim.Clock.Advance(0.05);
            if (pumped == 1) {
                sim.Window.evOnAirControl_OnAirControlMessage("BREAK_LENGTH 46000 36002 95");
                sim.Window.tmrTAECheck_Timer();
                nested = TAE_UpdateLogTimes(true);
            } else if (pumped == 2 && replies == 2) {
                sim.Window.evOnAirControl_OnAirControlMessage("BREAK_LENGTH 46000 36004 60");
            }
        };
        EXPECT_EQ(TAE_UpdateLogTimes(false), true) << "AutoFade off: the timings' Updated";
        EXPECT_FALSE(nested);
        EXPECT_EQ(sim.Trace.Texts().filter("TAE_UpdateLogTimes Already Running").size(), 1);
        EXPECT_EQ(sim.Lines.Texts().filter("GET_BREAK_LENGTH ").size(), 2);
        EXPECT_EQ(TAE_SplitRequestsSent, 2);
        EXPECT_EQ(TAE_SplitRepliesCount, replies);
        EXPECT_EQ(sim.Log->SplitInfo.size(), replies);
        if (replies == 2) {
            EXPECT_EQ(pumped, 2);
            EXPECT_EQ(TAE_SplitLengthsWanted, 0);
        } else {
            EXPECT_NEAR(pumped * 0.05, 5.0, 0.051) << "the wait has its limit";
            EXPECT_EQ(TAE_SplitLengthsWanted, 1) << "asked again next time";
        }
        sim.Lines.Lines.clear();
    }
    gTAE.PumpMessages = nullptr;
}

// ---- AutoFill ----

class cFakeQuicklay : public ITAEQuicklay {
public:
    bool CheckDatabase(bool) override { return true; }
    bool LoadPreset(const QString& Preset, int32_t, int32_t) override
    {
        Loaded = Preset;
        return true;
    }
    void SetContextItems(const std::shared_ptr<cLogItems>& Items, int32_t Side) override
    {
        Context[Side - 1] = Items ? Items->Count() : -1;
    }
    int32_t ItemsAfterWanted() override { return 3; }
    std::shared_ptr<cLogItems> Choose(bool, int32_t) override
    {
        Asked = ChooseDuration;
        auto list = std::make_shared<cLogItems>();
        for (const auto& [type, length, title] : Offer) {
            auto it = std::make_shared<cLogItem>();
            it->ItemType = type;
            it->EstimatedLength = length;
            it->ItemTitle = title;
            it->ItemStatus = stGood;
            list->Add(it);
        }
        return list;
    }
    QString Loaded;
    int32_t Asked = -1;
    int32_t Context[2] = {-1, -1};
    std::vector<std::tuple<int32_t, int32_t, QString>> Offer;
};

class AutoFill : public Timing {
protected:
    void SetUp() override
    {
        Timing::SetUp();
        db.insert("ClockRules",
                  {{"Reference", "O'Neil's rules"}, {"Settings", "Mood=3 QLPreset=Evening%20Mix"}});
        db.insert("ClockRules", {{"Reference", "Other"}, {"Settings", "QLPreset=Wrong"}});
        sim.Log->Database = db.open(false);
        sim.Log->Chooser = chooser;
        chooser->Asked = -1;
        sim.Log->Items.begin()->second->InformationString(2) = "O'Neil's rules";
        chooser->Offer = {{itSong, 30, "Filler song"}, {itCommand, 50, "A command"}};
        setPointIn(120 + 32.4);
    }
    kztest::StationDbFixture db;
    std::shared_ptr<cFakeQuicklay> chooser = std::make_shared<cFakeQuicklay>();
};

TEST_F(AutoFill, TheHoursClockRulesNameThePresetAndChosenAudioGoesBeforeTheTimePoint)
{
    // Clock rules after the time point belong to what follows it.
    sim.AddItem(itClockRules, 8)->CommandText = "Other";
    ASSERT_TRUE(TAE_UpdateLogTimes(false)) << sim.Trace.Texts().join('\n').toStdString();
    const QString hour = QDate(1899, 12, 30).addDays(sim.Clock.Day).toString("yyyyMMdd") + "10";
    EXPECT_EQ(sim.Log->SqlAsked, QStringList({"Reference<=" + kzos::DoubleToString(point->Reference) +
                                              " AND ScheduledHour=" + hour +
                                              " AND (ItemType=98 OR ItemType=6) ORDER BY Reference DESC"}));
    EXPECT_EQ(chooser->Loaded, "Evening Mix");
    EXPECT_EQ(chooser->Asked, 32);
    EXPECT_EQ(chooser->Context[1], 2) << "the time point and the clock rules after it";
    // The song is saved just before the time point (the range ends in a
    // song); the command is passed over and counts nothing.
    const auto filler = std::find_if(sim.Log->Items.begin(), sim.Log->Items.end(),
                                     [](const auto& p) { return p.second->ItemTitle == "Filler song"; });
    ASSERT_NE(filler, sim.Log->Items.end());
    EXPECT_GT(filler->first, songs[2]->Reference);
    EXPECT_LT(filler->first, point->Reference);
    EXPECT_EQ(filler->second->ItemFlags & flItalic, flItalic);
    EXPECT_TRUE(sim.Trace.Find("'Chose' 2 items"));
    EXPECT_NEAR(clsTAE->LogTimeRemaining, 120 + 30, 1e-3);
    EXPECT_TRUE(sim.Reports.Find("Updated Filler song"));
}

TEST_F(AutoFill, ARejectedItemGivesNoTimeAndAMissingRuleFallsBackToTheDefault)
{
    sim.Log->Items.begin()->second->InformationString(2) = "No such rules";
    sim.StationSettings->DefaultQLPreset = "Default";
    sim.Log->RejectSaves = true;
    TAE_UpdateLogTimes(false);
    EXPECT_EQ(chooser->Loaded, "Default");
    EXPECT_TRUE(sim.Reports.Find("Rejected Filler song"));
    EXPECT_NEAR(clsTAE->LogTimeRemaining, 120, 1e-3);
}

TEST_F(AutoFill, TheGapIsAskedInWholeSecondsToTheEvenNeighbour)
{
    for (const auto& [gap, asked] : {std::pair{2.4, 2}, {2.5, 2}, {3.5, 4}, {1.5, -1}}) {
        SetUp();
        chooser->Offer.clear();
        setPointIn(120 + gap);
        TAE_UpdateLogTimes(false);
        EXPECT_EQ(chooser->Asked, asked) << gap;
    }
}

// The live figures the log window shows come from the timing pass's
// figures on every tick: the log left to the time point, its balance
// against the clock, and the next stop at an item's end.
TEST_F(Timing, TheTickWorksOutTheLiveTimingFromThePassesFigures)
{
    clsTAE->AutoFade = false;
    ASSERT_TRUE(TAE_UpdateLogTimes(false) || clsTAE->NextTimePointTime.day > 0)
        << sim.Trace.Texts().join('\n').toStdString();
    ASSERT_GT(clsTAE->NextTimePointTime.day, 0);
    TAE_Events[0].Action.Code = taCartAction;
    TAE_Events[1].Action.Code = taCartAction;
    TAE_Events[1].EstimatedLength = 25;
    const struct {
        int32_t Mode;
        float Current, Log;
        bool StopCurrent, StopNext;
        int32_t State;
        float Remaining, Overrun, ToStop;
    } cases[] = {
        // The point lies 90 s ahead: 60 s of log left is 30 s short.
        {tmAutomation, 20, 40, false, false, 1, 60, -30, -1},
        {tmAutomation, 20, 100, false, false, 1, 120, 30, -1},
        {tmLiveAssist, 20, 70, true, false, 1, 90, 0, 20},
        {tmLiveAssist, 20, 70, false, true, 1, 90, 0, 45},
        // Standby keeps the time remaining but no balance.
        {tmStandby, 20, 70, false, false, 0, 90, 0, -1},
    };
    for (const auto& c : cases) {
        clsTAE->Mode = c.Mode;
        clsTAE->CurrentTimeRemaining = c.Current;
        clsTAE->LogTimeRemaining = c.Log;
        TAE_Events[0].StopAtEnd = c.StopCurrent;
        TAE_Events[1].StopAtEnd = c.StopNext;
        TAE_Update_Live_Timing();
        EXPECT_EQ(clsTAE->TimingState, c.State) << c.Log;
        EXPECT_FLOAT_EQ(clsTAE->TimeRemaining, c.Remaining) << c.Log;
        EXPECT_NEAR(clsTAE->Overrun, c.Overrun, 1e-3) << c.Log;
        EXPECT_FLOAT_EQ(clsTAE->TimeToStop, c.ToStop) << c.Log;
    }
    EXPECT_DOUBLE_EQ(clsTAE->LastCuedReference, next->Reference);
}

// The kit's station log answers a condition it cannot run with a failure of
// the test that asked, never with an empty list that would pass for one.
void askTheKitsLog(const char* Where)
{
    cTAESimulation sim;
    sim.Log->GetLogItemsBySQL(QString::fromLatin1(Where), QStringLiteral("Reference"), false);
}

TEST(KitStationLog, AConditionItCannotRunFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(askTheKitsLog("Nonsense=1"),
                            "could not run the condition for \"Nonsense=1 ORDER BY Reference\": "
                            "no such column: Nonsense");
    EXPECT_NONFATAL_FAILURE(askTheKitsLog("Reference<="), "syntax error");
}

} // namespace
