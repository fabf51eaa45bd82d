// What a line says and in which colours, for each kind of entry.
#include "logview/LogLineRules.h"

#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"

#include <gtest/gtest.h>

using LogLineRules::ComputeLine;
using LogLineRules::tyLineContext;

namespace {

constexpr double kHour = 46000 + 10 / 24.0; // 10:00 on a day of the sample

struct Rules : ::testing::Test {
    cStationSettings settings;
    tyLineContext cx;
    void SetUp() override
    {
        settings.LogTextColour = 0x101010;
        settings.LogHighlightColour = 0x80F0FF;
        settings.LogHighlightTextColour = 0x202020;
        settings.SplitLengthTolerance = 5;
        cx.Settings = &settings;
        cx.RendererMain = 0x808080;
        cx.RendererInner = 0xC8C8C8;
        cx.ItemColour = [](int32_t type) { return 0x010000 * type + 0xFF; };
        cx.DayOfReference = [](double ref) { return static_cast<int32_t>(ref); };
    }
    cLogItem item(int32_t type, int status = 2)
    {
        cLogItem i;
        i.Reference = kHour + 125 / 86400.0;
        i.ItemType = type;
        i.ItemStatus = status;
        i.EstimatedLength = 185;
        i.EstimatedStartDateTime = {46000, 36125};
        i.ItemTitle = QStringLiteral("Title");
        i.ArtistName(1) = QStringLiteral("Artist");
        return i;
    }
};

} // namespace

TEST_F(Rules, TextsByKindOfEntry)
{
    struct Case {
        int32_t type;
        int status;
        std::function<void(cLogItem&)> fill;
        QString text1, text2, cart;
        bool length;
    } cases[] = {
        {1, 2, {}, "Absolute Time : 10:02:05", "", "", false},
        {2, 2, {}, "Title", "Artist", "", true},
        {2, 0, {}, "Unscheduled Cart", "", "", false},
        {3, 0, {}, "Unscheduled Link", "", "", false},
        {4, 2, {}, "Title", "", "", false}, // cart-less breaks show no length
        {5, 2,
         [](cLogItem& i) {
             i.Information(1) = 2;
             i.Information(2) = 3;
         },
         "  Pulse Hardware (2)", "", "", false},
        {5, 2, {}, "This Hardware Event is not set up correctly", "", "", false},
        {6, 2, {}, "Clock Rule : Title", "", "", false},
        {7, 2, [](cLogItem& i) { i.ArtistName(3) = QStringLiteral("Third"); }, "Title", "Artist, Third", "",
         true},
        {7, 2,
         [](cLogItem& i) {
             i.ArtistName(1).clear();
             i.ArtistName(3) = QStringLiteral("Third");
         },
         "Title", "Third", "", true},
        {8, 2, [](cLogItem& i) { i.ItemTitle = QStringLiteral(" Read this\nthen that"); }, "Read this", "",
         "Script", false},
        {9, 2, {}, "Title", "Artist", "", true},
        {11, 2, {}, "Unknown Command!", "", "", false},
        {11, 2, [](cLogItem& i) { i.CommandText = QStringLiteral("GO"); }, "Command : GO", "", "", false},
        {12, 2, [](cLogItem& i) { i.HDReference = QStringLiteral("201"); }, "Split Cart : 201", "", "201",
         true},
        {13, 2,
         [](cLogItem& i) {
             i.ItemTitle.clear();
             i.Information(1) = 3;
         },
         "Split Group 3", "", "Split Grp.3", true},
        {14, 2, {}, "Split Advert Break 10:02:05", "", "", true},
        {21, 2,
         [](cLogItem& i) {
             i.Information(1) = 3;
             i.Information(2) = 1;
         },
         "Hook the next 3 items", "", "A-Hook", true},
        {21, 2,
         [](cLogItem& i) {
             i.Information(1) = 2.5;
             i.Information(2) = 4097;
         },
         "Hook the next (reversed) 2.5 items", "", "A-Hook", true},
        {21, 2,
         [](cLogItem& i) {
             i.Information(1) = 4;
             i.Information(2) = 7;
         },
         "Hook 4 random items", "", "A-Hook", true},
        {31, 2, {}, "Reset Time : 10:02:05", "", "", false},
        {41, 0, {}, "Unscheduled News Item", "", "", false},
        {51, 2, [](cLogItem& i) { i.InformationString(1) = QStringLiteral("Drive\r\ntime"); },
         "Social : Drivetime", "", "", false},
        {97, 2, {}, "Title - Artist", "Title", "", false},
        {98, 2, [](cLogItem& i) { i.Information(1) = 2; }, "Tuesday 9 December 2025", "Title", "AUTO", true},
        {98, 2,
         [](cLogItem& i) {
             i.Information(1) = 2;
             i.ItemFlags = 0x8000;
         },
         "Tuesday 9 December 2025", "Title", "A-FADE", true},
        {98, 2, [](cLogItem& i) { i.Information(1) = 1; }, "Tuesday 9 December 2025", "Title", "LIVE", true},
        {77, 2, {}, "This type of entry is unknown.", "Please contact Kestrane Technical Support", "", false},
    };
    for (const Case& c : cases) {
        cLogItem i = item(c.type, c.status);
        if (c.fill)
            c.fill(i);
        const auto t = ComputeLine(i, cx);
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " " << c.text1.toStdString());
        EXPECT_EQ(t.Text1, c.text1);
        EXPECT_EQ(t.Text2, c.text2);
        EXPECT_EQ(t.CartNumber, c.cart);
        EXPECT_EQ(t.ShowLength, c.length);
    }
}

TEST_F(Rules, ACartLessGoodLinkIsDrawnAsAScriptOrAPost)
{
    cLogItem script = item(3);
    EXPECT_EQ(ComputeLine(script, cx).DrawType, 8);
    cLogItem post = item(3);
    post.CommandText = QStringLiteral("facebook");
    EXPECT_EQ(ComputeLine(post, cx).DrawType, 51);
    EXPECT_EQ(post.ItemType, 3) << "the entry keeps its kind";
    EXPECT_EQ(LogLineRules::SocialIconKey(QStringLiteral("FaceBook")), QStringLiteral("facebook"));
    EXPECT_EQ(LogLineRules::SocialIconKey(QStringLiteral("twit+face")), QStringLiteral("twitface"));
    EXPECT_EQ(LogLineRules::SocialIconKey(QStringLiteral("other")), QStringLiteral("twitter"));
}

TEST_F(Rules, LengthsInTheirEditedAndStruckForms)
{
    cLogItem song = item(7);
    song.HDReference = QStringLiteral("5");
    song.HDItem = std::make_shared<cHDItem>();
    song.HDItem->ItemLength = 200;
    song.HDItem->PlayLength(1) = 200;
    song.HDItem->IntroLength(1) = 7.6f;
    song.HDItem->EndingType = 2;
    song.EditedLength = 185;
    auto t = ComputeLine(song, cx);
    EXPECT_EQ(t.Length, QStringLiteral("3:05"));
    EXPECT_EQ(t.Unedited, QStringLiteral("(3:20)"));
    EXPECT_EQ(t.Intro, QStringLiteral("In:   7"));
    EXPECT_EQ(t.Ending, QStringLiteral("Fades"));
    EXPECT_EQ(t.CartNumber, QStringLiteral("5"));
    EXPECT_EQ(t.StartTime, QStringLiteral("10:02:05"));

    cLogItem zero = item(9);
    zero.EstimatedLength = 0;
    EXPECT_EQ(ComputeLine(zero, cx).Length, QStringLiteral(": 0"));
    cLogItem noCart = item(2);
    noCart.HDReference = QStringLiteral("0");
    EXPECT_TRUE(ComputeLine(noCart, cx).CartNumber.isEmpty()) << "cart 0 is not shown";
}

// An entry that ends in a segue shows no start time (as the song after the
// sample's voice links does); the others show when they are due, or with
// scheduled times on, their own time.
TEST_F(Rules, TheStartTimeByEndingAndSetting)
{
    cStationSettings scheduledTimes = settings;
    scheduledTimes.ShowScheduledTimes = true;
    struct Case {
        const char* name;
        int status;
        int32_t ending;
        bool scheduled;
        const char* shown;
    } cases[] = {
        {"auto ending: when it is due", 2, 50, false, "10:03:20"},
        {"stop ending: when it is due", 2, 0, false, "10:03:20"},
        {"segue ending: none", 2, 100, false, ""},
        {"segue ending with scheduled times: none", 2, 100, true, ""},
        {"scheduled times: its own time", 2, 50, true, "10:02:05"},
        {"not scheduled: none", 0, 50, false, ""},
    };
    for (const Case& c : cases) {
        cLogItem song = item(7, c.status);
        song.EstimatedStartDateTime = {46000, 36200};
        song.ScheduledEndType = c.ending;
        tyLineContext k = cx;
        k.Settings = c.scheduled ? &scheduledTimes : &settings;
        EXPECT_EQ(ComputeLine(song, k).StartTime, QString::fromLatin1(c.shown)) << c.name;
    }
}

TEST_F(Rules, ColoursByRule)
{
    cStationSettings withCartColours = settings;
    withCartColours.UseCartColours = true;
    struct Case {
        const char* name;
        int status;
        bool highlight;
        bool cartColours;
        int32_t cartColour;
        uint32_t fill, text;
        bool dim;
    } cases[] = {
        {"normal: the kind's colour", 2, false, false, 0, 0x0700FF, 0x101010, false},
        {"highlighted", 2, true, false, 0, 0x80F0FF, 0x202020, false},
        {"deleted", 2 | 4, false, false, 0, 0x808080, 0xC8C8C8, true},
        {"deleted and highlighted", 2 | 4, true, false, 0, 0x80F0FF, 0xC8C8C8, true},
        {"bad", 1, false, false, 0, 0x808080, 0xC8C8C8, true},
        {"dropped", 2 | 16, false, false, 0, 0x808080, 0xC8C8C8, true},
        {"cart colour", 2, false, true, 0x336699, 0x336699, 0x000001, false},
        {"cart without colour", 2, false, true, static_cast<int32_t>(0x8000000F), 0xC8C8C8, 0x000001, false},
    };
    for (const Case& c : cases) {
        cLogItem i = item(7, c.status);
        i.HDReference = QStringLiteral("5");
        i.HDItem = std::make_shared<cHDItem>();
        i.HDItem->BackColour = c.cartColour;
        i.HDItem->ForeColour = 1;
        tyLineContext k = cx;
        k.Highlight = c.highlight;
        k.Settings = c.cartColours ? &withCartColours : &settings;
        const auto t = ComputeLine(i, k);
        EXPECT_EQ(t.FillColour, c.fill) << c.name;
        EXPECT_EQ(t.TextColour, c.text) << c.name;
        EXPECT_EQ(t.Dim, c.dim) << c.name;
        if (c.dim)
            EXPECT_TRUE(t.StartTime.isEmpty()) << c.name << ": no estimated start";
    }
    cLogItem droppable = item(7);
    droppable.ItemFlags = 1;
    EXPECT_EQ(ComputeLine(droppable, cx).LengthColour, 0x0000FFu) << "droppable lengths are red";
}

TEST_F(Rules, StatusIconKeys)
{
    struct Case {
        int32_t type;
        int status, endType, mode;
        bool ticked, cart;
        const char* icon;
        const char* overlay;
    } cases[] = {
        {4, 2, 0, 1, true, false, "tickgreen", ""},
        {4, 2, 0, 1, false, false, "tickdis", ""},
        {7, 2, 0, 1, false, true, "redsquare", ""},
        {7, 2, 0, 0, false, true, "redcircle", ""},
        {7, 2, 0, 2, false, true, "advstop", ""},
        {7, 2, 50, 1, false, true, "greencircle", ""},
        {7, 2, 100, 1, true, true, "yellowplus", "tick"},
        {7, 2, 100, 0, false, true, "yellowcircle", ""},
        {7, 2 | 4, 0, 1, false, true, "greycircle", "cross"},
        {7, 2 | 4, 0, 2, false, true, "advgodis", "cross"},
        {9, 2, 0, 1, false, true, "yellowplus3", ""},
    };
    for (const Case& c : cases) {
        cLogItem i = item(c.type, c.status);
        i.ScheduledEndType = c.endType;
        i.Ticked = c.ticked;
        if (c.cart)
            i.HDReference = QStringLiteral("5");
        tyLineContext k = cx;
        k.SegueDisplayMode = c.mode;
        const auto t = ComputeLine(i, k);
        EXPECT_EQ(t.StatusKeys[0], QString::fromLatin1(c.icon))
            << c.type << "/" << c.endType << "/" << c.mode;
        EXPECT_EQ(t.StatusKeys[1], QString::fromLatin1(c.overlay)) << c.type << "/" << c.endType;
    }
}

TEST(LogIcons, KeyOfEachKind)
{
    cStationSettings euro;
    euro.CurrencyName = QStringLiteral("euro");
    cStationSettings none;
    struct Case {
        int32_t type;
        const cStationSettings* settings;
        const char* key;
    } cases[] = {
        {1, nullptr, "time"},       {31, nullptr, "time"},       {2, nullptr, "cart"},
        {12, nullptr, "cart"},      {4, nullptr, "advertpound"}, {4, &euro, "adverteuro"},
        {4, &none, "advertpound"},  {51, nullptr, "twitter"},    {6, nullptr, ""},
        {10, nullptr, ""},          {97, nullptr, ""},           {98, nullptr, ""},
        {0, nullptr, ""},           {-3, nullptr, ""},           {21, nullptr, "autohook"},
        {42, nullptr, "newsaudio"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogLineRules::IconReference(c.type, c.settings), QString::fromLatin1(c.key)) << c.type;
}

TEST(LogTimes, FormatsOfTheLine)
{
    EXPECT_EQ(LogLineRules::FormatSeconds(36000, 4), QStringLiteral("10:00"));
    EXPECT_EQ(LogLineRules::FormatSeconds(185, 202), QStringLiteral("3:05"));
    EXPECT_EQ(LogLineRules::FormatSeconds(3725, 202), QStringLiteral("62:05"));
    EXPECT_EQ(LogLineRules::FormatSeconds(3725, 212), QStringLiteral("1:02:05"));
    EXPECT_EQ(LogLineRules::FormatSeconds(3599, 2), QStringLiteral("00:59:59"));
    EXPECT_EQ(LogLineRules::LongDayText(46000), QStringLiteral("Tuesday 9 December 2025"));
}
