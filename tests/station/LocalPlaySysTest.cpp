// Hour arithmetic of the local play system on log references.
#include "station/cLocalPlaySys.h"

#include <gtest/gtest.h>

#include <array>

namespace {

constexpr double kSecond = 1.0 / 86400.0;

TEST(LocalPlaySysHours, HourStartOfReferencesAcrossTheDay)
{
    struct Case {
        const char* name;
        double reference;
        double start;
    };
    const double day = 46000;
    const std::array<Case, 7> cases{{
        {"midnight", day, day},
        {"first second", day + kSecond, day},
        {"last moment of the first hour", day + 3599.99 * kSecond, day},
        {"exact hour start", day + 5 / 24.0, day + 5 / 24.0},
        // Adding seconds in floating point lands a hair below the boundary.
        {"hair below an hour start", day + 3600 * kSecond, day + 1 / 24.0},
        {"last hour of the day", day + 23 / 24.0 + 1800 * kSecond, day + 23 / 24.0},
        {"hair below midnight", day + 86400 * kSecond - 1e-12, day + 1},
    }};
    cLocalPlaySysLog log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(log.GetHourStartReference(c.reference), c.start);
        EXPECT_DOUBLE_EQ(log.GetHourEndReference(c.reference), c.start + 3599.99 * kSecond);
    }
}

TEST(LocalPlaySysHours, SplitDatesAndFirstAndLastReferencesOfAnHour)
{
    cLocalPlaySysLog log;
    const double ref = 46000 + 14 / 24.0 + 725 * kSecond;
    const kzos::tySplitDate sd = log.GetHourStartSD(ref);
    EXPECT_EQ(sd.day, 46000);
    EXPECT_EQ(sd.seconds, 14 * 3600.0f);
    EXPECT_EQ(log.GetHourFirstReferenceBySD({46000, 14 * 3600.0f + 725}), 46000 + 14 / 24.0);
    EXPECT_EQ(log.GetHourFirstReference(46000, 14 * 3600 + 3599), 46000 + 14 / 24.0);
    EXPECT_DOUBLE_EQ(log.GetHourLastReference(46000, 14 * 3600), 46000 + 14 / 24.0 + 3599.99 * kSecond);
    EXPECT_EQ(log.GetDateFromReference(ref), 46000);
    EXPECT_EQ(log.GetDateFromReference(46001 - 1e-12), 46001);
}

} // namespace
