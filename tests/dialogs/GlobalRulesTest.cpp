/*
 * Checks how ReadGlobalRules turns rows of GlobalRulesInfo into the fields of a tyGlobalRules.
 * Each test inserts rule rows through the fixture, sets item type, category and artist numbers as
 * input, and calls ReadGlobalRules on a database opened by db(). The rule fields are output and
 * are cleared first, while the input fields survive. The tests run twice, with the parameter
 * choosing the SQL dialect.
 */
#include "dialogs/Report_FN.h"

#include "StationDbFixture.h"
#include "platform/sorrel/cLogItem.h"

#include <gtest/gtest.h>

using namespace Report_FN;

namespace {

class GlobalRules : public ::testing::TestWithParam<bool> {
protected:
    // seconds is a QVariant so that a test can store Null. A non-zero extra replaces seconds for
    // an artist whose CoreList has the same number.
    void rule(const QString& set, int type, int category, int number, QVariant seconds, int info = 0,
              int extra1 = 0, int extra2 = 0, int extra3 = 0)
    {
        fixture.insert(QStringLiteral("GlobalRulesInfo"), {{QStringLiteral("Reference"), set},
                                                           {QStringLiteral("ItemType"), type},
                                                           {QStringLiteral("Category"), category},
                                                           {QStringLiteral("RuleNumber"), number},
                                                           {QStringLiteral("RuleSeconds"), seconds},
                                                           {QStringLiteral("RuleInfo1"), info},
                                                           {QStringLiteral("RuleSecondsExtra1"), extra1},
                                                           {QStringLiteral("RuleSecondsExtra2"), extra2},
                                                           {QStringLiteral("RuleSecondsExtra3"), extra3}});
    }
    void artist(int number, QVariant coreList)
    {
        fixture.insert(QStringLiteral("Artists"),
                       {{QStringLiteral("ArtistNumber"), number}, {QStringLiteral("CoreList"), coreList}});
    }
    StationDatabase db() { return StationDatabase{fixture.open(GetParam()), GetParam()}; }
    kztest::StationDbFixture fixture;
};

TEST_P(GlobalRules, SongRulesWithCoreLists)
{
    // The apostrophes in the set name would end a string literal early if the query took the name
    // in unescaped.
    const QString set = QStringLiteral("Weekday 'A'");
    rule(set, itSong, 4, 2111, 10800);
    rule(set, itSong, 4, 2211, 7200);
    rule(set, itSong, 4, 2116, 1800, 1); // one play each side is no daypart
    rule(set, itSong, 4, 2216, 1800, 2);
    rule(set, itSong, 4, 2112, -5);
    // Artist 11 is on core list 2 and takes the second extra, 7200. Artist 12 has a Null list and
    // falls back to RuleSeconds, which is 0 here.
    rule(set, itSong, 4, 2311, 0, 0, 0, 7200, 0);
    rule(set, itSong, 4, 2411, QVariant());
    rule(set, itLink, 4, 2911, 999);                    // a link rule: not for songs
    rule(QStringLiteral("Other"), itSong, 4, 2111, 60); // another set
    artist(11, 2);
    artist(12, QVariant());

    tyGlobalRules r;
    r.ItemType = itSong;
    r.Category = 4;
    r.ArtistNumber[0] = 11;
    r.ArtistNumber[1] = 12;
    r.ItemDaypartPlays = 9; // a rule field: reset first
    ASSERT_TRUE(ReadGlobalRules(db(), set, r));
    EXPECT_EQ(r.ItemSeparation, 10800);
    EXPECT_EQ(r.TitleSeparation, 7200);
    EXPECT_EQ(r.ItemDaypartSeconds, 0);
    EXPECT_EQ(r.ItemDaypartPlays, 0);
    EXPECT_EQ(r.TitleDaypartSeconds, 1800);
    EXPECT_EQ(r.TitleDaypartPlays, 2);
    EXPECT_EQ(r.ItemYesterdaySeparation, 0);
    EXPECT_EQ(r.ArtistSeparation[0], 7200);
    EXPECT_EQ(r.ArtistSeparation[1], 0);
    EXPECT_EQ(r.ArtistSeparation[2], 0);
    EXPECT_EQ(r.ArtistGroupSeparation, 0);
    EXPECT_EQ(r.ArtistNumber[0], 11);
}

TEST_P(GlobalRules, PlainArtistRuleWhenTheCoreListHasNoExtra)
{
    // Core list 1 points at the first extra, but that is 0, so the plain 3600 seconds apply. They
    // land in slot 2, where the artist number was put.
    rule(QStringLiteral("S"), itSong, 0, 2311, 3600, 0, 0, 0, 0);
    artist(13, 1);
    tyGlobalRules r;
    r.ItemType = itSong;
    r.ArtistNumber[2] = 13;
    ASSERT_TRUE(ReadGlobalRules(db(), QStringLiteral("S"), r));
    EXPECT_EQ(r.ArtistSeparation[2], 3600);
    EXPECT_EQ(r.ArtistSeparation[0], 0);
}

TEST_P(GlobalRules, LinksOtherTypesAndMissingSets)
{
    rule(QStringLiteral("S"), itLink, 2, 2911, 5400);
    // Rule 2111 sets ItemSeparation for songs; for a link it must not replace the 5400 of rule
    // 2911 with 60.
    rule(QStringLiteral("S"), itLink, 2, 2111, 60);
    tyGlobalRules link;
    link.ItemType = itLink;
    link.Category = 2;
    ASSERT_TRUE(ReadGlobalRules(db(), QStringLiteral("S"), link));
    EXPECT_EQ(link.ItemSeparation, 5400);
    EXPECT_EQ(link.TitleSeparation, 0);

    // Finding no rule is a success with zero separations, and so is an empty set name.
    tyGlobalRules song;
    song.ItemType = itSong;
    song.Category = 99;
    EXPECT_TRUE(ReadGlobalRules(db(), QStringLiteral("S"), song));
    EXPECT_EQ(song.ItemSeparation, 0);
    EXPECT_TRUE(ReadGlobalRules(db(), QString(), song)); // no set configured

    tyGlobalRules cart;
    cart.ItemType = itCart;
    EXPECT_FALSE(ReadGlobalRules(db(), QStringLiteral("S"), cart));
    // link still holds 5400 from above, so the check after this call shows that a failing read
    // clears the rule fields too.
    EXPECT_FALSE(ReadGlobalRules(StationDatabase{}, QStringLiteral("S"), link));
    EXPECT_EQ(link.ItemSeparation, 0);
}

INSTANTIATE_TEST_SUITE_P(BothDialects, GlobalRules, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "SqlServer" : "Jet"; });

} // namespace
