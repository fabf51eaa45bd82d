/*
 * Checks the play history behind the report: the SQL text that HistoryQuery builds for a mode, the
 * rounding of averages, and what GetItemHistory makes of logged plays. The History tests write
 * rows to Log, open the database in either dialect and call GetItemHistory with optional targets:
 * an hour grid, a category grid and a status bar, which may be null. The returned
 * tyItemHistoryStats carries dates and counts. The scheduler reference passed in marks the item's
 * own log entry, and a flag decides whether that entry counts for the previous and next play.
 */
#include "dialogs/FlexGrid.h"
#include "dialogs/Report_FN.h"

#include "StationDbFixture.h"

#include "platform/ado/Connection.h"
#include "platform/sorrel/cLogItem.h"

#include <QDate>
#include <QMap>

#include <QLocale>

#include <gtest/gtest.h>

using namespace Report_FN;
using kztest::oleAt;

namespace {

// Keeps the last text of each panel and counts the sizing calls, so a test can see that the panels
// were sized as well as filled.
struct FakeStatus : IHistoryStatus {
    QMap<int, QString> texts;
    int autoSized = 0;
    void SetPanelText(int panel, const QString& text) override { texts[panel] = text; }
    void AutoSizePanel(int) override { ++autoSized; }
};

TEST(HistoryReport, QueryTextsByMode)
{
    // Both ends are midnights, yet the last day belongs to the range in full: the query stops
    // before the following day, so 8 July becomes < 9 July.
    const double from = oleAt(2026, 5, 13, 0, 0), to = oleAt(2026, 7, 8, 0, 0);
    struct Case {
        int mode, number;
        bool server;
        const char* expected;
    };
    // SQL Server dates are quoted as yyyymmdd, Jet dates stand between # signs. Song category 0
    // drops the category condition, while link category 5 keeps it. The cart number is compared as
    // text and therefore quoted. Mode 77 is unknown and gives an empty query.
    const Case cases[] = {
        {hmSong, 42, true,
         "SELECT TalSchedulerReference,EstimatedStartDateTime,ScheduledCategory as Category FROM Log WHERE "
         "ItemType=7 "
         "AND ItemNumber=42 AND EstimatedStartDateTime>='20260513 00:00:00' AND "
         "EstimatedStartDateTime<'20260709 "
         "00:00:00' ORDER BY EstimatedStartDateTime"},
        {hmCart, 1234, false,
         "SELECT TalSchedulerReference,EstimatedStartDateTime,ScheduledCategory as Category FROM Log WHERE "
         "HDReference='1234' AND EstimatedStartDateTime>=#May 13 2026 00:00:00# AND "
         "EstimatedStartDateTime<#Jul 9 "
         "2026 00:00:00# ORDER BY EstimatedStartDateTime"},
        {hmSongCategory, 0, true,
         "SELECT TalSchedulerReference,EstimatedStartDateTime,ScheduledCategory as Category FROM Log WHERE "
         "ItemType=7 "
         "AND EstimatedStartDateTime>='20260513 00:00:00' AND EstimatedStartDateTime<'20260709 00:00:00' "
         "ORDER BY "
         "EstimatedStartDateTime"},
        {hmLinkCategory, 5, true,
         "SELECT TalSchedulerReference,EstimatedStartDateTime,ScheduledCategory as Category FROM Log WHERE "
         "ItemType=3 "
         "AND ScheduledCategory=5 AND EstimatedStartDateTime>='20260513 00:00:00' AND "
         "EstimatedStartDateTime<'20260709 "
         "00:00:00' ORDER BY EstimatedStartDateTime"},
        {hmArtistGroup, 9, false,
         "SELECT TalSchedulerReference,EstimatedStartDateTime,Category FROM ArtistGroupHistory WHERE "
         "itemnumber=9 AND "
         "EstimatedStartDateTime>=#May 13 2026 00:00:00# AND EstimatedStartDateTime<#Jul 9 2026 00:00:00# "
         "ORDER BY "
         "EstimatedStartDateTime"},
        {77, 1, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(HistoryQuery(c.mode, c.number, from, to, c.server), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(RoundedQuotient(20.0), QStringLiteral("20"));
    // The fraction is written with the system's decimal point.
    const QString point = QLocale::system().decimalPoint();
    EXPECT_EQ(RoundedQuotient(2.0 / 3.0), QStringLiteral("0.67").replace(u'.', point));
    // 0.125 is exact in binary and lies halfway between 0.12 and 0.13. The tie goes to the even
    // digit; rounding half up would give 0.13.
    EXPECT_EQ(RoundedQuotient(0.125), QStringLiteral("0.12").replace(u'.', point));
}

class History : public ::testing::TestWithParam<bool> {
protected:
    std::shared_ptr<ADODB::Connection> conn() { return fixture.open(GetParam()); }
    // start also serves as the row's Reference. Items 7 and 30 belong to artist 55, which the grid
    // test relies on; other items get artist 0.
    void play(int item, double start, QVariant schedRef, QVariant category, int type = itSong)
    {
        fixture.insert(QStringLiteral("Log"),
                       {{QStringLiteral("Reference"), start},
                        {QStringLiteral("EstimatedStartDateTime"), start},
                        {QStringLiteral("ItemType"), type},
                        {QStringLiteral("ItemNumber"), item},
                        {QStringLiteral("ArtistNumber1"), item == 7 || item == 30 ? 55 : 0},
                        {QStringLiteral("TalSchedulerReference"), schedRef},
                        {QStringLiteral("ScheduledCategory"), category}});
    }
    kztest::StationDbFixture fixture;
};

TEST_P(History, StatisticsStatusAndCategories)
{
    play(7, oleAt(2026, 6, 1, 10, 0), 1, 3);
    play(7, oleAt(2026, 6, 2, 8, 0), 2, 65);          // counted, in no category
    play(7, oleAt(2026, 6, 3, 22, 0), QVariant(), 3); // no reference: counted only with the own entry
    play(8, oleAt(2026, 6, 2, 9, 0), 4, 3);
    FakeStatus status;
    FlexGrid categories;
    categories.setCols(6);
    double reference = oleAt(2026, 6, 2, 12, 0);
    // The own entry is reference 2 and its flag is false, so the previous and next play are chosen
    // without it, and the play with no reference drops out as well. First play, last play and
    // count still take in all three.
    tyItemHistoryStats s = GetItemHistory(conn(), nullptr, &categories, &status, hmSong, 7, false, reference,
                                          2, false, false, 0, 0);
    EXPECT_DOUBLE_EQ(s.FirstPlay, oleAt(2026, 6, 1, 10, 0));
    EXPECT_DOUBLE_EQ(s.LastPlay, oleAt(2026, 6, 3, 22, 0));
    EXPECT_DOUBLE_EQ(s.PreviousPlay, oleAt(2026, 6, 1, 10, 0)); // 8:00 is the item's own entry
    EXPECT_EQ(s.NextPlay, 0);                                   // the Null reference is not counted
    EXPECT_EQ(status.texts[1], QStringLiteral("Time Range : 2 days "));
    EXPECT_EQ(status.texts[2], QStringLiteral("Play Count : 3 "));
    // From 1 June 10:00 to 3 June 22:00 are 60 hours, or 2 whole days. Both are divided by the 3
    // plays, not by the 2 gaps between them: 60 / 3 = 20 hours and 2 / 3 = 0.67 days.
    EXPECT_EQ(status.texts[3], QStringLiteral("Average Interval : 20 hours (0%1 days) ")
                                   .arg(QLocale::system().decimalPoint() + QStringLiteral("67")));
    EXPECT_EQ(status.autoSized, 3);
    // Category numbers start at 1 and the array at 0, so category 3 is index 2. The grid gets its
    // heading and one row for the sole category with plays.
    EXPECT_EQ(s.Categories[2].Count, 2);
    ASSERT_EQ(categories.Rows(), 2);
    EXPECT_EQ(categories.TextMatrix(1, 0), QStringLiteral("Category 3"));
    EXPECT_EQ(categories.TextMatrix(1, 2), QStringLiteral("2"));

    // With the flag set, both plays left out before come back: 8:00 precedes the noon reference
    // and 22:00 on the next day follows it.
    s = GetItemHistory(conn(), nullptr, nullptr, &status, hmSong, 7, false, reference, 2, false, true, 0, 0);
    EXPECT_DOUBLE_EQ(s.PreviousPlay, oleAt(2026, 6, 2, 8, 0));
    EXPECT_DOUBLE_EQ(s.NextPlay, oleAt(2026, 6, 3, 22, 0));

    // For item 0 the count reads n/a rather than 0, and the dates stay 0.
    s = GetItemHistory(conn(), nullptr, nullptr, &status, hmSong, 0, false, reference, 2, false, true, 0, 0);
    EXPECT_EQ(status.texts[2], QStringLiteral("Play Count : n/a "));
    EXPECT_EQ(s.FirstPlay, 0);

    // Without a connection the outputs are left as they were: the reference date keeps its 0 and
    // the grid its 7 rows.
    double untouched = 0;
    FlexGrid grid;
    grid.setRows(7);
    s = GetItemHistory(nullptr, &grid, nullptr, &status, hmSong, 7, false, untouched, 0, false, true, 0, 0);
    EXPECT_EQ(untouched, 0);
    EXPECT_EQ(grid.Rows(), 7);
}

TEST_P(History, SongAndArtistsKeepArtistPositions)
{
    fixture.insert(QStringLiteral("Songs"), {{QStringLiteral("ItemNumber"), 7},
                                             {QStringLiteral("ArtistNumber1"), 0},
                                             {QStringLiteral("ArtistNumber2"), 55},
                                             {QStringLiteral("ArtistNumber3"), 0}});
    play(7, oleAt(2026, 6, 2, 12, 0), 1, 3); // exactly at the reference date
    play(9, oleAt(2026, 6, 1, 12, 0), 5, 3);
    // Written directly because play() fills just ArtistNumber1. Here artist 55 stands in
    // ArtistNumber3, so the search has to cover that column too, although the song itself names
    // the artist second.
    fixture.insert(QStringLiteral("Log"),
                   {{QStringLiteral("Reference"), 2.0},
                    {QStringLiteral("EstimatedStartDateTime"), oleAt(2026, 6, 1, 11, 0)},
                    {QStringLiteral("ItemType"), itSong},
                    {QStringLiteral("ItemNumber"), 9},
                    {QStringLiteral("ArtistNumber3"), 55},
                    {QStringLiteral("TalSchedulerReference"), 6}});
    double reference = oleAt(2026, 6, 2, 12, 0);
    const tyItemHistoryStats s = GetItemHistory(conn(), nullptr, nullptr, nullptr, hmSongAndArtists, 7, false,
                                                reference, 0, false, false, 0, 0);
    EXPECT_EQ(s.ArtistNumber[0], 0);
    EXPECT_EQ(s.ArtistNumber[1], 55);
    // For the song, a play exactly at the reference date is neither previous nor next. For the
    // artist, that same play counts as the next one.
    EXPECT_EQ(s.PreviousPlay, 0);
    EXPECT_EQ(s.NextPlay, 0);
    // The artist's dates sit at the index of its query, the first one.
    EXPECT_DOUBLE_EQ(s.ArtistPreviousPlay[0], oleAt(2026, 6, 1, 11, 0));
    EXPECT_DOUBLE_EQ(s.ArtistNextPlay[0], oleAt(2026, 6, 2, 12, 0));
    EXPECT_EQ(s.ArtistNextPlay[1], 0);
}

TEST_P(History, GridOfFourWeeks)
{
    const double monday = oleAt(2026, 6, 1, 0, 0);
    // The row numbers below assume whole weeks, so the range has to begin on a Monday.
    ASSERT_EQ(QDate(2026, 6, 1).dayOfWeek(), 1);
    play(7, oleAt(2026, 6, 1, 9, 15), 1, 1);
    play(7, oleAt(2026, 6, 1, 9, 40), 2, 1);
    play(7, oleAt(2026, 6, 28, 23, 59), 3, 1);
    play(7, oleAt(2026, 6, 3, 0, 0), 4, 1);
    fixture.insert(QStringLiteral("Songs"),
                   {{QStringLiteral("ItemNumber"), 7}, {QStringLiteral("ArtistNumber1"), 55}});
    play(30, oleAt(2026, 6, 1, 9, 5), 5, 1);  // the artist's other song, same hour
    play(30, oleAt(2026, 6, 2, 15, 0), 6, 1); // an hour of its own

    for (const bool weekRows : {true, false}) {
        SCOPED_TRACE(weekRows);
        FlexGrid grid;
        grid.resize(800, 300);
        grid.setCols(25);
        double reference = oleAt(2026, 6, 10, 14, 30);
        GetItemHistory(conn(), &grid, nullptr, nullptr, hmSongAndArtists, 7, weekRows, reference, 0, false,
                       true, monday, oleAt(2026, 6, 28, 0, 0));
        // Four weeks are 28 day rows, plus the heading and one row after the last day: 30. Four
        // week rows make it 34 and push the first day down to row 2.
        EXPECT_EQ(grid.Rows(), weekRows ? 34 : 30);
        const int firstDay = weekRows ? 2 : 1;
        // The column is the hour plus 1, as column 0 holds the day: 09:15 and 09:40 make 2 in
        // column 10, midnight falls in column 1 and 23:59 in column 24. An hour with nothing but a
        // play of the artist shows + instead of a number.
        EXPECT_EQ(grid.TextMatrix(firstDay, 10),
                  QStringLiteral("2")); // 09:00-09:59, the artist's play leaves it
        EXPECT_EQ(grid.TextMatrix(firstDay + 1, 16), QStringLiteral("+"));
        EXPECT_EQ(grid.TextMatrix(firstDay + 2, 1), QStringLiteral("1"));
        const int lastDay = weekRows ? 32 : 28;
        EXPECT_EQ(grid.TextMatrix(lastDay, 24), QStringLiteral("1"));
        grid.setRow(firstDay);
        grid.setCol(0);
        EXPECT_EQ(grid.CellFontBold(), !weekRows);
        if (weekRows) {
            // The week row repeats its caption across the hour columns, because a merging grid
            // joins neighbouring cells of equal text. Column 0 stays empty and so keeps out of the
            // merged cell.
            EXPECT_TRUE(grid.MergeRow(1));
            EXPECT_FALSE(grid.MergeRow(firstDay));
            EXPECT_TRUE(grid.TextMatrix(1, 0).isEmpty());
            EXPECT_TRUE(grid.TextMatrix(1, 5).startsWith(QStringLiteral("Week beginning : ")));
            EXPECT_EQ(grid.TextMatrix(1, 5), grid.TextMatrix(1, 20));
        }
        // The reference day: green, its hour in the selection colour.
        const int refRow = weekRows ? 12 : 10;
        // 10 June is the tenth day and so row 10, or row 12 with two week rows above it. 14:30
        // falls in column 15.
        grid.setRow(refRow);
        grid.setCol(15);
        EXPECT_EQ(grid.CellBackColor(), 0x8000000Du);
        grid.setCol(3);
        EXPECT_EQ(grid.CellBackColor(), 0x00FF00u);
        grid.setRow(refRow + 3); // a Saturday
        grid.setCol(1);
        EXPECT_EQ(grid.CellBackColor(), 0xE7D4D3u);
        grid.setCol(2);
        EXPECT_EQ(grid.CellBackColor(), 0xDADADAu);
    }
}

INSTANTIATE_TEST_SUITE_P(BothDialects, History, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "SqlServer" : "Jet"; });

} // namespace
