// The 250 ms tick's follow and jump rules on an injected clock, the overrun
// figure's dead band and hysteresis, and the Next Segue panel's colours.
#include "logedit/DashLiveTimer.h"

#include <gtest/gtest.h>

namespace {

struct Clocked {
    kzos::tySplitDate now{46000, 36000};
    int jumps = 0;
    int refreshes = 0;
    cDashLiveTimer timer;
    Clocked()
    {
        timer.Now = [this] { return now; };
        timer.JumpToNow = [this] { ++jumps; };
        timer.UpdateDisplay = [this](bool, bool, bool) { ++refreshes; };
        timer.LastDisplayUpdate = now;
        timer.LastUserActivity = now;
    }
    void advance(float s) { now.seconds += s; }
};

tyDashTickInput logOpen()
{
    tyDashTickInput in;
    in.HasLog = true;
    return in;
}

TEST(LiveTimerFollow, WithoutAHostAStaleDisplayJumpsWhileFollowingElseRefreshes)
{
    struct Case {
        const char* name;
        bool follow;
        float stale;
        bool stampValid;
        bool editor;
        int jumps, refreshes;
    };
    const Case cases[] = {
        {"FollowingStale", true, 31, true, false, 1, 0},
        {"FollowingFresh", true, 30, true, false, 0, 0},
        {"NotFollowingStale", false, 31, true, false, 0, 1},
        {"StampCleared", true, 31, false, false, 0, 0},
        {"StampClearedNotFollowing", false, 31, false, false, 0, 0},
        {"SegueEditorOpen", true, 31, true, true, 0, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        Clocked c;
        c.timer.FollowTAE = t.follow;
        if (!t.stampValid)
            c.timer.LastDisplayUpdate.day = 0;
        c.advance(t.stale);
        auto in = logOpen();
        in.SegueEditorOpen = t.editor;
        c.timer.Tick(in);
        EXPECT_EQ(c.jumps, t.jumps);
        EXPECT_EQ(c.refreshes, t.refreshes);
        EXPECT_FALSE(c.timer.AutoRefreshActive);
    }
}

TEST(LiveTimerFollow, NothingWithoutAStationLog)
{
    Clocked c;
    c.timer.FollowTAE = true;
    c.advance(100);
    c.timer.Tick(tyDashTickInput{});
    EXPECT_EQ(c.jumps + c.refreshes, 0);
}

TEST(LiveTimerFollow, WithARunningEngineAnIdleUserIsTakenBackToNow)
{
    struct Case {
        const char* name;
        float idle;
        bool user;
        float timeout;
        int jumps;
    };
    const Case cases[] = {
        {"DefaultTimeoutNotYet", 60, false, 0, 0},
        {"DefaultTimeoutPassed", 60.5f, false, 0, 1},
        {"UserTimeoutPassed", 21, true, 20, 1},
        {"UserTimeoutNotYet", 19, true, 20, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        Clocked c;
        c.timer.FollowTAE = false;
        c.advance(t.idle);
        auto in = logOpen();
        in.HasHost = true;
        in.Engine.Exists = true;
        in.Engine.Mode = TAEFunctions::tmAutomation;
        in.HasUser = t.user;
        in.InactivityTimeout = t.timeout;
        c.timer.Tick(in);
        EXPECT_EQ(c.jumps, t.jumps);
        EXPECT_EQ(c.timer.FollowTAE, t.jumps == 1);
        if (t.jumps) {
            // The jump consumes the activity stamp.
            EXPECT_EQ(c.timer.LastUserActivity.day, 0);
        }
    }
}

TEST(LiveTimerFollow, StandbyWithAHostFollowsOnlyWhenTheHostSaysSo)
{
    for (bool followSetting : {false, true}) {
        Clocked c;
        c.timer.FollowTAE = true;
        c.advance(31);
        auto in = logOpen();
        in.HasHost = true;
        in.Engine.Exists = true;
        in.FollowLogWhenNotOnAir = followSetting;
        c.timer.Tick(in);
        EXPECT_EQ(c.jumps, followSetting ? 1 : 0);
    }
}

TEST(LiveTimerOverrun, DeadBandRoundingAndColours)
{
    struct Case {
        float overrun;
        const char* desc;
        const char* caption;
        int bevel;
    };
    const Case cases[] = {
        {-0.75f, "Overrun:", "0:00", 0},   {0, "Overrun:", "0:00", 0},     {0.6f, "Overrun:", "0:00", 0},
        {-0.76f, "Underrun:", "-0:01", 1}, {0.61f, "Overrun:", "0:01", 0}, {2.5f, "Overrun:", "0:02", 0},
        {3.5f, "Overrun:", "0:04", 0},     {-75, "Underrun:", "-1:15", 1},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.overrun);
        Clocked c;
        auto in = logOpen();
        in.Engine.Exists = true;
        in.Engine.TimingState = 1;
        in.Engine.TimeRemaining = 754;
        in.Engine.Overrun = t.overrun;
        c.timer.Tick(in);
        EXPECT_EQ(c.timer.TimeRemaining, "12:34");
        EXPECT_EQ(c.timer.OverrunDesc, QString(t.desc));
        EXPECT_EQ(c.timer.Overrun.Caption, QString(t.caption));
        EXPECT_EQ(c.timer.Overrun.BevelOuter, t.bevel);
        EXPECT_EQ(c.timer.Overrun.BackColor, t.bevel ? 0xFF : c.timer.NormalBack);
    }
}

TEST(LiveTimerOverrun, HysteresisKeepsTheLastFigure)
{
    const std::tuple<float, float, const char*> cases[] = {
        {5.08f, 5.0f, "0:05"}, {5.2f, 5.2f, "0:05"}, {5.6f, 5.6f, "0:06"}, {4.91f, 5.0f, "0:05"}};
    for (const auto& [value, kept, caption] : cases) {
        Clocked c;
        c.timer.LastOverrun = 5;
        auto in = logOpen();
        in.Engine.Exists = true;
        in.Engine.TimingState = 1;
        in.Engine.Overrun = value;
        c.timer.Tick(in);
        EXPECT_FLOAT_EQ(c.timer.LastOverrun, kept) << value;
        EXPECT_EQ(c.timer.Overrun.Caption, QString(caption)) << value;
    }
}

TEST(LiveTimerOverrun, UnderrunTurnsBackToNormalAndNoTimingLeavesLabels)
{
    Clocked c;
    auto in = logOpen();
    in.Engine.Exists = true;
    in.Engine.TimingState = 1;
    in.Engine.Overrun = -3;
    c.timer.Tick(in);
    ASSERT_EQ(c.timer.Overrun.BevelOuter, 1);
    in.Engine.Overrun = 3;
    c.timer.Tick(in);
    EXPECT_EQ(c.timer.Overrun.BevelOuter, 0);
    EXPECT_EQ(c.timer.Overrun.BackColor, c.timer.NormalBack);
    in.Engine.TimingState = 0;
    in.Engine.TimeRemaining = 1;
    c.timer.Tick(in);
    EXPECT_EQ(c.timer.TimeRemaining, "0:00");
    EXPECT_TRUE(c.timer.Overrun.Caption.isEmpty());
}

TEST(NextSegue, ColoursByTimeAndSendsOncePerWholeSecond)
{
    const std::tuple<float, int32_t, int> colours[] = {
        {9.01f, 0xE0E0E0, 0}, {9.0f, 0xFFFF, 1}, {5.01f, 0xFFFF, 1}, {5.0f, 0xFF, 1}};
    for (const auto& [t, back, bevel] : colours) {
        cDashSegueInfo s;
        s.Changed(t);
        EXPECT_EQ(s.Panel.BackColor, back) << t;
        EXPECT_EQ(s.Panel.BevelOuter, bevel) << t;
    }
    cDashSegueInfo s;
    s.LastSecondSent = 10;
    for (float t : {10.2f, 10.1f, 10.0f})
        s.Changed(t);
    EXPECT_EQ(s.SentCount, 0);
    s.Changed(9.8f);
    EXPECT_EQ(s.SentCount, 1);
    EXPECT_EQ(s.Panel.Caption, "0:09.8");
}

} // namespace
