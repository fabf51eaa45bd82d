// OLE dates and tySplitDate.
#include "platform/os/OleDate.h"

#include <gtest/gtest.h>

#include <cmath>

using kzos::tySplitDate;

namespace {

QDateTime local(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

} // namespace

TEST(OleDate, WorkedValuesBothWays)
{
    struct Case {
        double ole;
        QDateTime expected;
    };
    const Case cases[] = {
        {0.0, local(1899, 12, 30, 0, 0)},           {1.5, local(1899, 12, 31, 12, 0)},
        {-1.25, local(1899, 12, 29, 6, 0)},         {45000.75, local(2023, 3, 15, 18, 0)},
        {-2.5, local(1899, 12, 28, 12, 0)},         {2.0 + 1.0 / 86400.0, local(1900, 1, 1, 0, 0, 1)},
        {36526.999999999, local(2000, 1, 2, 0, 0)}, // rounds up across midnight
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ole);
        EXPECT_EQ(kzos::oleToDateTime(c.ole), c.expected);
        EXPECT_NEAR(kzos::dateTimeToOle(c.expected), std::round(c.ole * 86400.0) / 86400.0, 1e-9);
    }
}

TEST(OleDate, OutOfRangeAndInvalidInputs)
{
    EXPECT_FALSE(kzos::oleToDateTime(NAN).isValid());
    EXPECT_FALSE(kzos::oleToDateTime(INFINITY).isValid());
    EXPECT_FALSE(kzos::oleToDateTime(1e12).isValid());
    EXPECT_EQ(kzos::dateTimeToOle(QDateTime()), 0.0);
    EXPECT_EQ(kzos::oleToDateTime(2958465.0).date(), QDate(9999, 12, 31));
}

TEST(OleDate, SplitDateDayAndSeconds)
{
    struct Case {
        double ole;
        int32_t day;
        float seconds;
    };
    const Case cases[] = {{0.0, 0, 0.0f},           {1.5, 1, 43200.0f},
                          {-1.25, -1, 21600.0f},    {45000.75, 45000, 64800.0f},
                          {0.99999999999, 1, 0.0f}, {-0.5, 0, 43200.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ole);
        const tySplitDate split = kzos::splitDate(c.ole);
        EXPECT_EQ(split.day, c.day);
        EXPECT_FLOAT_EQ(split.seconds, c.seconds);
        if (c.ole != -0.5) { // day 0 has no negative form
            EXPECT_NEAR(kzos::joinSplitDate(split), c.ole, 1e-6);
        }
    }
    const tySplitDate fromDate = kzos::splitDate(local(2023, 3, 15, 18, 0, 30, 500));
    EXPECT_EQ(fromDate.day, 45000);
    EXPECT_FLOAT_EQ(fromDate.seconds, 64830.5f);
    EXPECT_EQ(kzos::splitDateToDateTime(fromDate), local(2023, 3, 15, 18, 0, 30, 500));
    // Seconds beyond the day carry into the date.
    EXPECT_EQ(kzos::splitDateToDateTime({45000, 86400.0f + 60.0f}), local(2023, 3, 16, 0, 1));
    EXPECT_EQ(kzos::splitDateToDateTime({45000, -60.0f}), local(2023, 3, 14, 23, 59));
}
