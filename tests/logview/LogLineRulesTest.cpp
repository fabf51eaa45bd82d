// What a line says and in which colours, for each kind of entry.
#include "logview/LogLineRules.h"

#include "engine/TAETypes.h"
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
    cLogItem item(int32_t type, int status = stGood)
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
        {itAbsoluteTime, stGood, {}, "Absolute Time : 10:02:05", "", "", false},
        {itCart, stGood, {}, "Title", "Artist", "", true},
        {itCart, stEmpty, {}, "Unscheduled Cart", "", "", false},
        {itLink, stEmpty, {}, "Unscheduled Link", "", "", false},
        {itAdvertBreak, stGood, {}, "Title", "", "", false}, // cart-less breaks show no length
        {itHardware, stGood,
         [](cLogItem& i) {
             i.Information(1) = 2;
             i.Information(2) = 3;
         },
         "  Pulse Hardware (2)", "", "", false},
        {itHardware, stGood, {}, "This Hardware Event is not set up correctly", "", "", false},
        {itClockRules, stGood, {}, "Clock Rule : Title", "", "", false},
        {itSong, stGood, [](cLogItem& i) { i.ArtistName(3) = QStringLiteral("Third"); }, "Title",
         "Artist, Third", "", true},
        {itSong, stGood,
         [](cLogItem& i) {
             i.ArtistName(1).clear();
             i.ArtistName(3) = QStringLiteral("Third");
         },
         "Title", "Third", "", true},
        {itScript, stGood, [](cLogItem& i) { i.ItemTitle = QStringLiteral(" Read this\nthen that"); },
         "Read this", "", "Script", false},
        {itVoiceLink, stGood, {}, "Title", "Artist", "", true},
        {itCommand, stGood, {}, "Unknown Command!", "", "", false},
        {itCommand, stGood, [](cLogItem& i) { i.CommandText = QStringLiteral("GO"); }, "Command : GO", "", "",
         false},
        {itSplitCart, stGood, [](cLogItem& i) { i.HDReference = QStringLiteral("201"); }, "Split Cart : 201",
         "", "201", true},
        {itSplitCartGroup, stGood,
         [](cLogItem& i) {
             i.ItemTitle.clear();
             i.Information(1) = 3;
         },
         "Split Group 3", "", "Split Grp.3", true},
        {itSplitAdvertBreak, stGood, {}, "Split Advert Break 10:02:05", "", "", true},
        {itAutoHook, stGood,
         [](cLogItem& i) {
             i.Information(1) = 3;
             i.Information(2) = 1;
         },
         "Hook the next 3 items", "", "A-Hook", true},
        {itAutoHook, stGood,
         [](cLogItem& i) {
             i.Information(1) = 2.5;
             i.Information(2) = 4097;
         },
         "Hook the next (reversed) 2.5 items", "", "A-Hook", true},
        {itAutoHook, stGood,
         [](cLogItem& i) {
             i.Information(1) = 4;
             i.Information(2) = 7;
         },
         "Hook 4 random items", "", "A-Hook", true},
        {itResetTime, stGood, {}, "Reset Time : 10:02:05", "", "", false},
        {itNewsStory, stEmpty, {}, "Unscheduled News Item", "", "", false},
        {itSocialPost, stGood, [](cLogItem& i) { i.InformationString(1) = QStringLiteral("Drive\r\ntime"); },
         "Social : Drivetime", "", "", false},
        {itHourEnd, stGood, {}, "Title - Artist", "Title", "", false},
        {itHourStart, stGood, [](cLogItem& i) { i.Information(1) = TAEFunctions::tmAutomation; },
         "Tuesday 9 December 2025", "Title", "AUTO", true},
        {itHourStart, stGood,
         [](cLogItem& i) {
             i.Information(1) = TAEFunctions::tmAutomation;
             i.ItemFlags = flAutoFade;
         },
         "Tuesday 9 December 2025", "Title", "A-FADE", true},
        {itHourStart, stGood, [](cLogItem& i) { i.Information(1) = TAEFunctions::tmLiveAssist; },
         "Tuesday 9 December 2025", "Title", "LIVE", true},
        {77,
         stGood,
         {},
         "This type of entry is unknown.",
         "Please contact Kestrane Technical Support",
         "",
         false},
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
    cLogItem script = item(itLink);
    EXPECT_EQ(ComputeLine(script, cx).DrawType, itScript);
    cLogItem post = item(itLink);
    post.CommandText = QStringLiteral("facebook");
    EXPECT_EQ(ComputeLine(post, cx).DrawType, itSocialPost);
    EXPECT_EQ(post.ItemType, itLink) << "the entry keeps its kind";
    EXPECT_EQ(LogLineRules::SocialIconKey(QStringLiteral("FaceBook")), QStringLiteral("facebook"));
    EXPECT_EQ(LogLineRules::SocialIconKey(QStringLiteral("twit+face")), QStringLiteral("twitface"));
    EXPECT_EQ(LogLineRules::SocialIconKey(QStringLiteral("other")), QStringLiteral("twitter"));
}

TEST_F(Rules, LengthsInTheirEditedAndStruckForms)
{
    cLogItem song = item(itSong);
    song.HDReference = QStringLiteral("5");
    song.HDItem = std::make_shared<cHDItem>();
    song.HDItem->ItemLength = 200;
    song.HDItem->PlayLength(1) = 200;
    song.HDItem->IntroLength(1) = 7.6f;
    song.HDItem->EndingType = endFades;
    song.EditedLength = 185;
    auto t = ComputeLine(song, cx);
    EXPECT_EQ(t.Length, QStringLiteral("3:05"));
    EXPECT_EQ(t.Unedited, QStringLiteral("(3:20)"));
    EXPECT_EQ(t.Intro, QStringLiteral("In:   7"));
    EXPECT_EQ(t.Ending, QStringLiteral("Fades"));
    EXPECT_EQ(t.CartNumber, QStringLiteral("5"));
    EXPECT_EQ(t.StartTime, QStringLiteral("10:02:05"));

    cLogItem zero = item(itVoiceLink);
    zero.EstimatedLength = 0;
    EXPECT_EQ(ComputeLine(zero, cx).Length, QStringLiteral(": 0"));
    cLogItem noCart = item(itCart);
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
        {"auto ending: when it is due", stGood, etAuto, false, "10:03:20"},
        {"stop ending: when it is due", stGood, etStop, false, "10:03:20"},
        {"segue ending: none", stGood, etSegue, false, ""},
        {"segue ending with scheduled times: none", stGood, etSegue, true, ""},
        {"scheduled times: its own time", stGood, etAuto, true, "10:02:05"},
        {"not scheduled: none", stEmpty, etAuto, false, ""},
    };
    for (const Case& c : cases) {
        cLogItem song = item(itSong, c.status);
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
        {"normal: the kind's colour", stGood, false, false, 0, 0x0700FF, 0x101010, false},
        {"highlighted", stGood, true, false, 0, 0x80F0FF, 0x202020, false},
        {"deleted", stGood | stDeleted, false, false, 0, 0x808080, 0xC8C8C8, true},
        {"deleted and highlighted", stGood | stDeleted, true, false, 0, 0x80F0FF, 0xC8C8C8, true},
        {"bad", stBad, false, false, 0, 0x808080, 0xC8C8C8, true},
        {"dropped", stGood | stDropped, false, false, 0, 0x808080, 0xC8C8C8, true},
        {"cart colour", stGood, false, true, 0x336699, 0x336699, 0x000001, false},
        {"cart without colour", stGood, false, true, static_cast<int32_t>(0x8000000F), 0xC8C8C8, 0x000001,
         false},
    };
    for (const Case& c : cases) {
        cLogItem i = item(itSong, c.status);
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
    cLogItem droppable = item(itSong);
    droppable.ItemFlags = flNoDrop;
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
        {itAdvertBreak, stGood, etStop, 1, true, false, "tickgreen", ""},
        {itAdvertBreak, stGood, etStop, 1, false, false, "tickdis", ""},
        {itSong, stGood, etStop, 1, false, true, "redsquare", ""},
        {itSong, stGood, etStop, 0, false, true, "redcircle", ""},
        {itSong, stGood, etStop, 2, false, true, "advstop", ""},
        {itSong, stGood, etAuto, 1, false, true, "greencircle", ""},
        {itSong, stGood, etSegue, 1, true, true, "yellowplus", "tick"},
        {itSong, stGood, etSegue, 0, false, true, "yellowcircle", ""},
        {itSong, stGood | stDeleted, etStop, 1, false, true, "greycircle", "cross"},
        {itSong, stGood | stDeleted, etStop, 2, false, true, "advgodis", "cross"},
        {itVoiceLink, stGood, etStop, 1, false, true, "yellowplus3", ""},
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
        {itAbsoluteTime, nullptr, "time"},
        {itResetTime, nullptr, "time"},
        {itCart, nullptr, "cart"},
        {itSplitCart, nullptr, "cart"},
        {itAdvertBreak, nullptr, "advertpound"},
        {itAdvertBreak, &euro, "adverteuro"},
        {itAdvertBreak, &none, "advertpound"},
        {itSocialPost, nullptr, "twitter"},
        {itClockRules, nullptr, ""},
        {10, nullptr, ""},
        {itHourEnd, nullptr, ""},
        {itHourStart, nullptr, ""},
        {0, nullptr, ""},
        {-3, nullptr, ""},
        {itAutoHook, nullptr, "autohook"},
        {itNewsAudio, nullptr, "newsaudio"},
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
