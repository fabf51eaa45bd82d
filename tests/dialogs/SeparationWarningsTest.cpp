#include "dialogs/FlexGrid.h"
#include "dialogs/Report_FN.h"

#include "StationDbFixture.h"
#include "platform/sorrel/cLogItem.h"

#include <gtest/gtest.h>

using namespace Report_FN;
using kztest::oleAt;

namespace {

class Warnings : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        grid.resize(900, 200);
        SetupWarningsGrid(&grid);
    }
    StationDatabase db() { return StationDatabase{fixture.open(GetParam()), GetParam()}; }
    void rule(int number, int seconds, int info = 0, int extra1 = 0, int extra2 = 0)
    {
        fixture.insert(QStringLiteral("GlobalRulesInfo"), {{QStringLiteral("Reference"), QStringLiteral("R")},
                                                           {QStringLiteral("ItemType"), itSong},
                                                           {QStringLiteral("Category"), 0},
                                                           {QStringLiteral("RuleNumber"), number},
                                                           {QStringLiteral("RuleSeconds"), seconds},
                                                           {QStringLiteral("RuleInfo1"), info},
                                                           {QStringLiteral("RuleSecondsExtra1"), extra1},
                                                           {QStringLiteral("RuleSecondsExtra2"), extra2}});
    }
    uint32_t colour(int row, int col)
    {
        grid.setRow(row);
        grid.setCol(col);
        return grid.CellBackColor();
    }
    kztest::StationDbFixture fixture;
    FlexGrid grid;
};

TEST_P(Warnings, LayoutOfTheGrid)
{
    EXPECT_EQ(grid.Rows(), 5);
    EXPECT_EQ(grid.Cols(), 6);
    EXPECT_EQ(grid.TextMatrix(0, 3), QStringLiteral("Song/Link nearest play"));
    EXPECT_EQ(grid.TextMatrix(0, 5), QStringLiteral("Artist nearest"));
    EXPECT_EQ(grid.TextMatrix(1, 3), QStringLiteral("Dyn.Daypart"));
    EXPECT_EQ(grid.TextMatrix(3, 4), QStringLiteral("Artist Group nearest"));
    EXPECT_EQ(colour(3, 0), 0x8000000Fu);
    EXPECT_EQ(grid.columnSpan(0, 0), 4);
    EXPECT_EQ(grid.columnSpan(3, 4), 2);
}

TEST_P(Warnings, CartsAndItemsWithoutANumber)
{
    fixture.insert(QStringLiteral("Log"),
                   {{QStringLiteral("Reference"), 1.0},
                    {QStringLiteral("ItemType"), itCart},
                    {QStringLiteral("ItemNumber"), 44},
                    {QStringLiteral("ScheduledHour"), 2026031409},
                    {QStringLiteral("EstimatedStartDateTime"), oleAt(2026, 3, 12, 9, 10)}});
    tyItemHistoryStats stats;
    stats.PreviousPlay = oleAt(2026, 3, 12, 8, 50);
    ShowSeparationWarnings(db(), &grid, stats, 2, 44, 0, oleAt(2026, 3, 14, 9, 0), 0, QStringLiteral("R"));
    EXPECT_TRUE(grid.TextMatrix(2, 0).endsWith(QStringLiteral("(-2d 0h 10m)")));
    EXPECT_TRUE(grid.TextMatrix(2, 1).endsWith(QStringLiteral("(-2d)")));
    for (const auto& [r, c] : {std::pair{2, 3}, {2, 4}, {2, 5}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}})
        EXPECT_EQ(grid.TextMatrix(r, c), QStringLiteral("(n/a)")) << r << "," << c;
    EXPECT_TRUE(grid.TextMatrix(4, 0).isEmpty());

    FlexGrid fresh;
    SetupWarningsGrid(&fresh);
    ShowSeparationWarnings(db(), &fresh, tyItemHistoryStats{}, 7, 0, 0, oleAt(2026, 3, 14, 9, 0), 0,
                           QString());
    EXPECT_EQ(fresh.TextMatrix(2, 0), QStringLiteral("(None found)"));
    EXPECT_EQ(fresh.TextMatrix(4, 0), QStringLiteral("(None found)"));
    for (const auto& [r, c] : {std::pair{2, 1}, {2, 2}, {2, 3}, {4, 1}, {4, 2}, {4, 3}})
        EXPECT_EQ(fresh.TextMatrix(r, c), QStringLiteral("(n/a)"));
}

TEST_P(Warnings, RulesTurnCellsRed)
{
    rule(2111, 3600);
    rule(2311, 0, 0, 3600, 7200);
    rule(2116, 1800, 2);
    fixture.insert(QStringLiteral("Artists"),
                   {{QStringLiteral("ArtistNumber"), 11}, {QStringLiteral("CoreList"), 1}});
    fixture.insert(QStringLiteral("Artists"),
                   {{QStringLiteral("ArtistNumber"), 12}, {QStringLiteral("CoreList"), 2}});
    fixture.insert(QStringLiteral("Songs"),
                   {{QStringLiteral("ItemNumber"), 7}, {QStringLiteral("TitleNumber"), 0}});
    // Two days back, ten minutes before midnight: 15 minutes from 00:05 on the daypart circle.
    fixture.addSongPlay(7, 0, oleAt(2026, 3, 12, 23, 50), 70);

    const double item = oleAt(2026, 3, 15, 0, 5);
    tyItemHistoryStats stats;
    stats.PreviousPlay = item - 40.0 / 1440;
    stats.NextPlay = item + 25.0 / 1440;
    stats.ArtistNumber[0] = 11;
    stats.ArtistNumber[1] = 12;
    stats.ArtistPreviousPlay[0] = item - 2.0 / 24;
    stats.ArtistPreviousPlay[1] = item - 0.5 / 24;
    ShowSeparationWarnings(db(), &grid, stats, 7, 7, 0, item, 0, QStringLiteral("R"));

    EXPECT_TRUE(grid.TextMatrix(2, 0).endsWith(QStringLiteral("(+0h 25m)")));
    EXPECT_EQ(colour(2, 0), 255u);
    EXPECT_TRUE(grid.TextMatrix(2, 4).endsWith(QStringLiteral("(-0h 30m)")));
    EXPECT_EQ(colour(2, 4), 255u); // 1800 s against the second artist's 7200
    EXPECT_EQ(grid.TextMatrix(2, 5), QStringLiteral("(None found)"));
    EXPECT_TRUE(grid.TextMatrix(2, 3).endsWith(QStringLiteral("(-3d)")));
    EXPECT_EQ(colour(2, 3), 255u); // 15 minutes, within the 30 of the rule
}

INSTANTIATE_TEST_SUITE_P(BothDialects, Warnings, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "SqlServer" : "Jet"; });

} // namespace
