#include "dialogs/Report_FN.h"

#include "StationDbFixture.h"

#include "platform/os/OleDate.h"
#include "platform/sorrel/cLogItem.h"

#include <gtest/gtest.h>

using namespace Report_FN;
using kztest::oleAt;

namespace {

TEST(ReportQueries, TextsInBothDialects)
{
    const double at = oleAt(2026, 3, 5, 9, 7, 0);
    struct Case {
        const char* name;
        QString text;
        const char* expected;
    };
    const Case cases[] = {
        {"previous title play, server", NearestPlayQuery(hmTitle, 812, at, 3001, true, true),
         "SELECT TOP 1 EstimatedStartDateTime FROM Log WHERE ItemType=7 AND ItemTitleNumber=812 AND "
         "ItemNumber<>3001 "
         "AND EstimatedStartDateTime<'20260305 09:07:00' ORDER BY EstimatedStartDateTime DESC"},
        {"next artist play, jet", NearestPlayQuery(hmArtist, 5, at, 0, false, false),
         "SELECT TOP 1 EstimatedStartDateTime FROM Log WHERE ItemType=7 AND (ArtistNumber1=5 OR "
         "ArtistNumber2=5 OR "
         "ArtistNumber3=5) AND EstimatedStartDateTime>#Mar 5 2026 09:07:00# ORDER BY EstimatedStartDateTime "
         "ASC"},
        {"plays around a group", PlaysAroundQuery(hmArtistGroup, at, 44, 0, false, 0, true, true, true),
         "SELECT TOP 1 [EstimatedStartDateTime],[TalSchedulerReference] FROM [ArtistGroupHistory] WHERE "
         "[ItemNumber]=44 AND [EstimatedStartDateTime]<'20260305 09:07:00' ORDER BY [EstimatedStartDateTime] "
         "DESC;"},
        {"plays around a song, unreused", PlaysAroundQuery(hmSong, at, 7, 5, false, 99, true, false, false),
         "SELECT TOP 5 [EstimatedStartDateTime],[TalSchedulerReference] FROM [Log] WHERE ItemType=7 AND "
         "ItemNumber=7 "
         "AND ScheduledReused=0 AND TALSchedulerReference<>99 AND [EstimatedStartDateTime]>#Mar 5 2026 "
         "09:07:00# "
         "ORDER BY [EstimatedStartDateTime] ASC;"},
        {"nearest on the day, server", NearestPlayOnDayQuery(hmSong, 7, at, 0, true),
         "SELECT TOP 1 ABS(DATEDIFF(minute,'20260305 09:07:00',[EstimatedStartDateTime])) AS "
         "SepMins,[EstimatedStartDateTime] FROM [Log] WHERE ItemType=7 AND ItemNumber=7 AND "
         "ScheduledHour>=2026030500 "
         "AND ScheduledHour<2026030600 AND EstimatedStartDateTime IS NOT NULL ORDER BY SepMins"},
        {"nearest on the day, jet", NearestPlayOnDayQuery(hmLink, 7, at, 8, false),
         "SELECT TOP 1 ABS(DATEDIFF(\"n\",\"Mar 5 2026 09:07:00\",[EstimatedStartDateTime])) AS "
         "SepMins,[EstimatedStartDateTime] FROM [Log] WHERE ItemType=3 AND ItemNumber=7 AND ItemNumber<>8 "
         "AND "
         "ScheduledHour>=2026030500 AND ScheduledHour<2026030600 AND EstimatedStartDateTime IS NOT NULL "
         "ORDER BY "
         "ABS(DATEDIFF(\"n\",\"Mar 5 2026 09:07:00\",[EstimatedStartDateTime]))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(HistoryTableName(hmArtistGroup), QStringLiteral("ArtistGroupHistory"));
    for (int mode : {0, 1, 11, 201})
        EXPECT_EQ(HistoryTableName(mode), QStringLiteral("Log"));
}

class ReportSearches : public ::testing::TestWithParam<bool> {
protected:
    StationDatabase db() { return StationDatabase{fixture.open(GetParam()), GetParam()}; }
    kztest::StationDbFixture fixture;
};

TEST_P(ReportSearches, NearestPlaysOfATitleLeaveOutTheSongItself)
{
    fixture.addSongPlay(3001, 812, oleAt(2026, 3, 14, 13, 50));
    fixture.addSongPlay(3002, 812, oleAt(2026, 3, 14, 12, 30));
    fixture.addSongPlay(3002, 812, oleAt(2026, 3, 14, 15, 10));
    double prev = 0, next = 0;
    float prevSecs = 0, nextSecs = 0;
    ASSERT_TRUE(
        GetNearestPlays(db(), hmTitle, 812, oleAt(2026, 3, 14, 14, 0), 3001, prev, prevSecs, next, nextSecs));
    EXPECT_DOUBLE_EQ(prev, oleAt(2026, 3, 14, 12, 30));
    EXPECT_NEAR(prevSecs, 5400.0f, 0.01f);
    EXPECT_DOUBLE_EQ(next, oleAt(2026, 3, 14, 15, 10));
    EXPECT_NEAR(nextSecs, 4200.0f, 0.01f);

    // A song never played leaves the caller's values alone.
    prev = next = -1;
    prevSecs = nextSecs = -1;
    EXPECT_FALSE(
        GetNearestPlays(db(), hmSong, 4444, oleAt(2026, 3, 14, 14, 0), 0, prev, prevSecs, next, nextSecs));
    EXPECT_EQ(prev, -1);
    EXPECT_EQ(nextSecs, -1);
}

TEST_P(ReportSearches, PlaysAroundComeNearestFirst)
{
    fixture.addSongPlay(7, 1, oleAt(2026, 3, 10, 9, 0), 101);
    fixture.addSongPlay(7, 1, oleAt(2026, 3, 12, 9, 0)); // no scheduler reference
    fixture.addSongPlay(7, 1, oleAt(2026, 3, 15, 9, 0), 103);
    const double at = oleAt(2026, 3, 14, 9, 0);
    QVector<tyPlayTime> before, after;

    ASSERT_TRUE(GetPlaysAround(db(), hmSong, at, 7, 0, before, after, false, 0, true));
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(before[0].SchedulerReference, 0);
    EXPECT_EQ(before[0].StartTime.day, kzos::oleDay(oleAt(2026, 3, 12, 0, 0)));
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].SchedulerReference, 103);

    ASSERT_TRUE(GetPlaysAround(db(), hmSong, at, 7, 5, before, after, false, 0, true));
    ASSERT_EQ(before.size(), 2);
    EXPECT_EQ(before[1].SchedulerReference, 101);

    before.resize(3);
    EXPECT_FALSE(GetPlaysAround(db(), hmSong, at, 0, 5, before, after, false, 0, true));
    EXPECT_TRUE(before.isEmpty());
    EXPECT_TRUE(after.isEmpty());

    fixture.insert(QStringLiteral("ArtistGroupHistory"),
                   {{QStringLiteral("itemnumber"), 44},
                    {QStringLiteral("TalSchedulerReference"), 55},
                    {QStringLiteral("EstimatedStartDateTime"), oleAt(2026, 3, 13, 8, 0)}});
    ASSERT_TRUE(GetPlaysAround(db(), hmArtistGroup, at, 44, 1, before, after, false, 0, true));
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(before[0].SchedulerReference, 55);
    EXPECT_TRUE(after.isEmpty());
}

TEST_P(ReportSearches, NearestPlayOnTheDayStaysInsideTheDay)
{
    fixture.addSongPlay(7, 1, oleAt(2026, 3, 14, 8, 45));
    fixture.addSongPlay(7, 1, oleAt(2026, 3, 14, 9, 40));
    fixture.addSongPlay(7, 1, oleAt(2026, 3, 13, 9, 0));
    fixture.insert(QStringLiteral("Log"), {{QStringLiteral("Reference"), 1.0},
                                           {QStringLiteral("ItemType"), itSong},
                                           {QStringLiteral("ItemNumber"), 7},
                                           {QStringLiteral("ScheduledHour"), 2026031410}});
    double found = -1;
    float offset = -1;
    ASSERT_TRUE(GetNearestPlayOnDay(db(), hmSong, 7, oleAt(2026, 3, 14, 9, 0), 0, found, offset));
    EXPECT_DOUBLE_EQ(found, oleAt(2026, 3, 14, 8, 45));
    EXPECT_NEAR(offset, -900.0f, 0.01f);

    // Scheduled in hour 23 counts for its day; hour 00 of the next day does not.
    fixture.addSongPlay(8, 1, oleAt(2026, 3, 20, 23, 30));
    fixture.addSongPlay(9, 1, oleAt(2026, 3, 21, 0, 10));
    EXPECT_TRUE(GetNearestPlayOnDay(db(), hmSong, 8, oleAt(2026, 3, 20, 12, 0), 0, found, offset));
    EXPECT_FALSE(GetNearestPlayOnDay(db(), hmSong, 9, oleAt(2026, 3, 20, 12, 0), 0, found, offset));
    EXPECT_EQ(found, 0);
    EXPECT_EQ(offset, 0);
}

TEST_P(ReportSearches, NoConnectionFindsNothing)
{
    double found = -1;
    float offset = -1;
    EXPECT_FALSE(
        GetNearestPlayOnDay(StationDatabase{}, hmSong, 7, oleAt(2026, 3, 14, 9, 0), 0, found, offset));
    EXPECT_EQ(found, 0);
}

INSTANTIATE_TEST_SUITE_P(BothDialects, ReportSearches, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "SqlServer" : "Jet"; });

} // namespace
