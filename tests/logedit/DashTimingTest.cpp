// The Now row's countdown: its shapes and colours by time left, the intro
// countdown, the hour-long label, the progress bar's partial repaint and the
// seconds to the secondary item.
#include "logedit/DashTiming.h"

#include "logedit/DashImages.h"
#include "platform/sorrel/cHDItem.h"

#include <gtest/gtest.h>

namespace {

// The marker lies 20 seconds before the end, and the two intro points fall at a quarter and a half
// of the 20-second intro, which gives round pixel positions on a 200-pixel bar.
std::shared_ptr<cHDItem> cart(float length = 200)
{
    auto hd = std::make_shared<cHDItem>();
    hd->HDReference = "1001";
    hd->Length(1) = length;
    hd->EndPoint(1) = length;
    hd->MarkerPosition(1) = length - 20;
    hd->IntroEnd(1) = 20;
    hd->IntroPoint1(1) = 5;
    hd->IntroPoint2(1) = 10;
    return hd;
}

// Position and time remaining add up to the cart's length. Phase 0 is ordinary playing here; the
// intro tests pass 5 or 10.
tyDashPlayer player(float position, int32_t phase = 0, float length = 200)
{
    tyDashPlayer p;
    p.State = psPlaying;
    p.Position = position;
    p.TimeRemaining = length - position;
    p.PlayPhase = phase;
    p.HDItem = cart(length);
    return p;
}

tyDashEngine engine(float remaining, float elapsed)
{
    tyDashEngine e;
    e.Exists = true;
    e.CurrentPlayer = 1;
    e.EventRemaining = remaining;
    e.EventElapsed = elapsed;
    return e;
}

// An empty large text goes with shape 0, where the ordinary countdown label is visible instead.
struct ShapeCase {
    float remaining;
    int32_t shape;
    const char* large;
    int32_t colour;
};

// The limits belong to the shorter time: 9.01 still shows the label while 9 gives shape 3, and 5
// gives shape 4. The large number is rounded up, so 5.2 reads "6" and 0.3 still reads "1". Items
// and segues must agree on all of it.
TEST(DashTiming, ShapeAndColourByTimeLeft)
{
    const ShapeCase cases[] = {
        {20, 0, "", 0xFFFFFF},  {9.5f, 0, "", 0xFFFFFF}, {9.01f, 0, "", 0xFFFFFF}, {9, 3, "9", 0xFFFF},
        {5.2f, 3, "6", 0xFFFF}, {5, 4, "5", 0xFF},       {0.3f, 4, "1", 0xFF},
    };
    for (bool segue : {false, true}) {
        for (const ShapeCase& t : cases) {
            SCOPED_TRACE(testing::Message() << (segue ? "segue " : "item ") << t.remaining);
            cDashTiming timing;
            timing.SetProgressSize(200, 10);
            // Elapsed and remaining add up to 180, the marker of the 200-second cart, so the event
            // ends before the audio does.
            const auto e = engine(t.remaining, 180 - t.remaining);
            if (segue)
                timing.UpdateDashSegueTime(e);
            else
                timing.UpdateDashItemTime(e, player(180 - t.remaining), false);
            EXPECT_EQ(timing.CurrentShape, t.shape);
            EXPECT_EQ(timing.LargeVisible, t.shape != 0);
            EXPECT_EQ(timing.CountdownVisible, t.shape == 0);
            EXPECT_EQ(timing.LargeText, QString(t.large));
            EXPECT_EQ(timing.Colour, t.colour);
        }
    }
}

// Both updates use the same object, since the point is that the shape and number left by the first
// one are cleared.
TEST(DashTiming, LeavingTheLastSecondsHidesTheShape)
{
    cDashTiming timing;
    timing.SetProgressSize(200, 10);
    timing.UpdateDashItemTime(engine(4, 176), player(176), false);
    ASSERT_EQ(timing.CurrentShape, 4);
    // A new, longer entry: more than 9 s left.
    timing.UpdateDashItemTime(engine(150, 10), player(10), false);
    EXPECT_EQ(timing.CurrentShape, 0);
    EXPECT_TRUE(timing.CountdownVisible);
    EXPECT_TRUE(timing.LargeText.isEmpty());
}

TEST(DashTiming, IntroCountdownShowsNinetyNinePlusAndItsMarks)
{
    cDashTiming timing;
    timing.SetProgressSize(200, 10);
    auto p = player(2, 5);
    // With 2 of 152 seconds played, 150 are left, which is too many for two digits and is shown as
    // "99+".
    p.HDItem->IntroEnd(1) = 152;
    timing.UpdateDashItemTime(engine(190, 2), p, false);
    EXPECT_EQ(timing.LargeText, "99+");
    EXPECT_EQ(timing.CurrentShape, 1);
    EXPECT_EQ(timing.Colour, 0xFF);

    // A fresh object for phase 10, which gives shape 2 where phase 5 gave shape 1. The 20-second
    // intro has 10 seconds left.
    cDashTiming green;
    green.SetProgressSize(200, 10);
    green.UpdateDashItemTime(engine(190, 10), player(10, 10), false);
    EXPECT_EQ(green.LargeText, "10");
    EXPECT_EQ(green.CurrentShape, 2);
    // Half the intro played: half the bar in the intro colour, marks at 5/20 and 10/20.
    const QImage& bar = green.Progress;
    EXPECT_EQ(bar.pixelColor(40, 5), DashImages::Colour(0x80FF80));
    // On 200 pixels the intro points fall at 50 and 100, so the marks are looked for one pixel
    // further on. Pixel 40 lies inside the played half and 150 beyond it.
    EXPECT_EQ(bar.pixelColor(51, 5), QColor(Qt::red));
    EXPECT_EQ(bar.pixelColor(101, 5), QColor(0, 0xFF, 0));
    EXPECT_EQ(bar.pixelColor(150, 5), DashImages::Colour(green.InnerColour));
}

TEST(DashTiming, HourLongCartsUseTheSmallerLabelAndBack)
{
    cDashTiming timing;
    timing.SetProgressSize(200, 10);
    timing.UpdateDashItemTime(engine(3000, 600), player(600, 0, 3600), false);
    EXPECT_EQ(timing.CountdownFontSize, 28);
    EXPECT_EQ(timing.CountdownHeight, 44);
    EXPECT_EQ(timing.Countdown, "0:50:00");
    // One second under the hour is enough to bring back the large label, and it must come back on
    // an object that has already shrunk it.
    timing.UpdateDashItemTime(engine(100, 80), player(80, 0, 3599), false);
    EXPECT_EQ(timing.CountdownFontSize, 40);
    EXPECT_EQ(timing.CountdownHeight, 60);
    EXPECT_EQ(timing.Countdown, "1:40");
}

TEST(DashTiming, StoppedPlayerShowsNoCountdown)
{
    cDashTiming timing;
    timing.SetProgressSize(200, 10);
    auto p = player(50);
    p.State = psStopped;
    timing.UpdateDashItemTime(engine(130, 50), p, false);
    EXPECT_TRUE(timing.Countdown.isEmpty());
}

// The event lasts 200 seconds on a 200-pixel bar, so one second is one pixel and the painted
// widths can be read straight from the times.
TEST(DashTiming, ProgressRepaintsOnlyWhatChanged)
{
    cDashTiming timing;
    timing.SetProgressSize(200, 10);
    timing.UpdateDashItemTime(engine(100, 100), player(100), false);
    EXPECT_EQ(timing.LastProgress(), 100);
    // The same pixel length: nothing painted; a longer one: only the bar again.
    timing.UpdateDashItemTime(engine(99.9f, 100.1f), player(100.1f), false);
    // 100.1 seconds still comes to 100 pixels, so there is nothing to draw.
    EXPECT_EQ(timing.LastPainted(), 0);
    timing.UpdateDashItemTime(engine(90, 110), player(110), false);
    EXPECT_EQ(timing.LastProgress(), 110);
    // A longer bar is drawn again from the left edge, all 110 pixels and not just the 10 new ones.
    EXPECT_EQ(timing.LastPainted(), 110);
    // A shorter bar (a new entry) clears from its new end to the right edge first.
    timing.UpdateDashItemTime(engine(180, 20), player(20), false);
    EXPECT_EQ(timing.LastProgress(), 20);
    EXPECT_EQ(timing.LastPainted(), 180 + 20);
    EXPECT_EQ(timing.Progress.pixelColor(150, 5), DashImages::Colour(timing.InnerColour));
    EXPECT_EQ(timing.Progress.pixelColor(10, 5), DashImages::Colour(0xFFFFFF));
}

// A gap of 0.1 seconds or less shows nothing; above that the seconds round up, so 0.11 gives "1"
// and 3.2 gives "4".
TEST(DashTiming, SecondarySecondsRoundUpAndVanishCloseToTheStart)
{
    const std::pair<float, const char*> cases[] = {{0.1f, ""}, {0.11f, "1"}, {3.2f, "4"}};
    for (const auto& [gap, text] : cases) {
        cDashTiming timing;
        auto e = engine(100, 50);
        e.SecondaryReference = 46000.5;
        // The start is counted on the same scale as the elapsed time, so the gap is what remains
        // after the 50 seconds already played.
        e.SecondaryStart = 50 + gap;
        timing.UpdateDashItemTime(e, player(50), true);
        EXPECT_EQ(timing.SecondarySeconds, QString(text)) << gap;
    }
}

TEST(DashTiming, WithoutAPlayerTheCountdownEmptiesAndTheShapeGoes)
{
    cDashTiming timing;
    timing.SetProgressSize(200, 10);
    timing.UpdateDashItemTime(engine(3, 177), player(177), false);
    ASSERT_EQ(timing.CurrentShape, 4);
    auto e = engine(3, 177);
    // Three seconds still remain in the event, so it is the missing player alone that must clear
    // the shape, the countdown and the bar.
    e.CurrentPlayer = 0;
    timing.UpdateDashItemTime(e, std::nullopt, false);
    EXPECT_EQ(timing.CurrentShape, 0);
    EXPECT_TRUE(timing.Countdown.isEmpty());
    EXPECT_EQ(timing.Progress.pixelColor(5, 5), DashImages::Colour(timing.InnerColour));
}

TEST(DashTiming, LargeTimePictureCentresTheShapeOnTheMainColour)
{
    cDashTiming timing;
    timing.MainColour = 0x202020;
    timing.ShowDashLargeTimeShape(4);
    // The corner pixel must show the main colour and the middle one the red of shape 4.
    const QImage img = timing.LargeTimePicture(100, 80);
    EXPECT_EQ(img.pixelColor(2, 2), DashImages::Colour(0x202020));
    EXPECT_EQ(img.pixelColor(50, 40), QColor(0xff, 0, 0));
}

} // namespace
