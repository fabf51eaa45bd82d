// Level scale, peak levels, meter fall-back, time conversion, position wrap and
// gain steps of the capture object.
#include "capture/CaptureMath.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace tarnwick::math;

TEST(CaptureMath, LevelPropertiesReadBackTruncatedOnTheStoredScale)
{
    struct Case {
        int32_t written, stored, readBack;
    };
    // The numbers fit an offset slightly above 90, cut towards zero in both directions: -100 +
    // 90.3 = -9.7 is stored as -9, and -9 - 90.3 = -99.3 reads back as -99. So 5 and -100 do not
    // survive the round trip.
    const std::array<Case, 6> cases{
        {{-40, 50, -40}, {5, 95, 4}, {-100, -9, -99}, {-10, 80, -10}, {-30, 60, -30}, {0, 90, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(storedLevel(c.written), c.stored);
        EXPECT_EQ(propertyLevel(storedLevel(c.written)), c.readBack);
    }
}

TEST(CaptureMath, PeakLevelOfSilenceFullScaleAndBetween)
{
    struct Case {
        std::vector<int16_t> samples;
        int32_t level;
    };
    // Levels are 20 * log10 of the largest magnitude, cut to a whole number: 16384 gives 84.29, so
    // 84. A peak of 1 gives 0, the same as silence or an empty block.
    const std::vector<Case> cases = {
        {{0, 0, 0}, 0},     {{1, -1}, 0}, {{0, 32767, 0}, 90}, {{-32768, 0}, 90}, {{16384}, 84},
        {{-8192, 100}, 78}, {{}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.samples));
        EXPECT_EQ(peakLevelDb(c.samples.data(), static_cast<int32_t>(c.samples.size())), c.level);
    }
}

TEST(CaptureMath, MeterFallsOneStepPerTickAtEveryRate)
{
    for (uint32_t rate : {6000u, 8000u, 11025u, 12000u, 16000u, 22050u, 24000u, 32000u, 44100u, 48000u}) {
        SCOPED_TRACE(rate);
        const float d = decayFactor(rate, 100);
        int32_t shown = 90;
        for (int32_t expected = 89; expected >= 1; --expected) {
            // The shown value is fed back in with a silent input, so a rounding slip at one rate
            // would build up over the 89 steps from 90 to 1.
            shown = fallBack(0, shown, d);
            ASSERT_EQ(shown, expected);
        }
        EXPECT_EQ(fallBack(60, 40, d), 60) << "a rising level shows at once";
    }
}

TEST(CaptureMath, MillisecondsAndFramesConvertRoundedWithOverflowAsMinusOne)
{
    struct Case {
        int32_t in;
        uint32_t rate;
        int32_t samples, millisec;
    };
    const std::array<Case, 5> cases{{
        {1000, 44100, 44100, 23},
        {22050, 44100, 972405, 500},
        {1, 11025, 11, 0},  // 11.025 frames; 1 frame is 0.09 ms
        {-3, 8000, -24, 0}, // 24 frames back; -0.375 ms rounds to 0
        {2147483647, 48000, -1, 44739243},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        // The argument is in milliseconds despite the name: 22050 ms at 44100 Hz is 972405 frames.
        // The way back turns 1000 frames into 22.68 ms, rounded to 23.
        EXPECT_EQ(secToSamples(c.in, c.rate), c.samples);
        EXPECT_EQ(samplesToSec(c.in, c.rate), c.millisec);
    }
    EXPECT_EQ(samplesToSec(100, 0), -1);
    EXPECT_EQ(secToSamples(5, 3), 0);   // 0.015
    EXPECT_EQ(secToSamples(500, 3), 2); // 1.5 rounds away from zero
    EXPECT_EQ(secToSamples(-500, 3), -2);
}

TEST(CaptureMath, PositionCountsAcrossTheCounterWrapAndBackwards)
{
    struct Case {
        int32_t last;
        uint32_t reported;
        int64_t delta;
        int32_t lastAfter;
    };
    // Near a top, the delta is the distance left to it plus the new report: 27 + 100 = 127. The
    // last case does the same at twice the first top, 10 + 5 = 15.
    const std::array<Case, 5> cases{{
        {134217727 - 27, 100, 127, 100}, // wrapped within ten seconds of the top
        {5000, 100, -4900, 100},         // ran backwards far from the top
        {0, 4410, 4410, 4410},
        {4410, 0, -4410, 4410}, // a report of 0 keeps the last one
        {268435454 - 10, 5, 15, 5},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        // The function updates the last position through the pointer, so it works on a copy of the
        // constant case.
        int32_t last = c.last;
        EXPECT_EQ(positionDelta(c.reported, &last, 44100), c.delta);
        EXPECT_EQ(last, c.lastAfter);
    }
}

TEST(CaptureMath, GainStepsDownAndUpAsDocumented)
{
    EXPECT_DOUBLE_EQ(gainStep(100, 50), 5.0);
    EXPECT_DOUBLE_EQ(gainStep(1000, 50), 0.5);
    // A zero first argument gives no step instead of a division by zero.
    EXPECT_DOUBLE_EQ(gainStep(0, 50), 0.0);
    EXPECT_EQ(gainDown(1000, 5.0), 950);
    EXPECT_EQ(gainUp(1000, 5.0), 1050);
    // 5 % of 1 is too little to reach the next whole number, yet the volume still rises by one, so
    // a raise cannot stick at the bottom.
    EXPECT_EQ(gainUp(1, 5.0), 2);
    // A raise stops at 65534, even when it starts one above that.
    EXPECT_EQ(gainUp(65535, 5.0), 65534);
    EXPECT_EQ(gainDown(65535, 5.0), 62258);
}
