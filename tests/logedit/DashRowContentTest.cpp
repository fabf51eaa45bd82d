// What a dashboard row says for each kind of log entry, and the icons,
// overlays and lengths that come with it.
#include "logedit/DashRowContent.h"

#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A cart whose title and artist differ from those of entry(), so a test can tell which of the two
// a row took its text from.
std::shared_ptr<cHDItem> cart(const QString& ref = "1001")
{
    auto hd = std::make_shared<cHDItem>();
    hd->HDReference = ref;
    hd->Title = "Cart Title";
    hd->Artist(1) = "Cart Artist";
    hd->Length(1) = 200;
    // Must be above zero, since a cart without audio length gets the "noaudio" overlay in place of
    // the one a test is after.
    hd->AudioLength(1) = 200;
    // The marker is where the struck extro length comes from: 180 seconds reads "(3:00)".
    hd->MarkerPosition(1) = 180;
    hd->IntroEnd(1) = 12;
    return hd;
}

// An entry with no cart attached and both end types set to auto. Tests change just what they are
// about, so a new default here shifts many expected texts.
cLogItem entry(int32_t type, int32_t status = stGood)
{
    cLogItem e;
    e.Reference = 46000.5;
    e.ItemType = type;
    e.ItemStatus = status;
    e.ItemTitle = "Title";
    e.ArtistName(1) = "Artist";
    e.EstimatedLength = 185;
    // 36000 seconds is 10:00:00, the time seen in the absolute and reset time rows and in the
    // narrow hour start.
    e.ScheduledSeconds = 36000;
    e.ScheduledEndType = etAuto;
    e.ActualEndType = etAuto;
    return e;
}

// Stands in for the window around a row with fixed answers. BuildDashRow also writes to the
// context, so tests keep it in a variable and can read back what one row leaves for the next.
tyDashRowContext context(int row = 1)
{
    tyDashRowContext c;
    c.Row = row;
    c.Settings = std::make_shared<cStationSettings>();
    // Player 1 is "A" and player 2 is "B". Player 0 would come out as "@", so the empty big text
    // expected without a current player shows that 0 is not passed through to the row.
    c.PlayerCaption = [](int32_t p) { return QString(QChar('A' + p - 1)); };
    // No entry is found in a player, so a letter in the big text can only come from the engine's
    // current player.
    c.FindPlayer = [](const QString&, double) { return 0; };
    // The blanks around the name must be trimmed, as the expected "Studio Light(3)" shows.
    c.HardwareLineName = [](int32_t) { return QString(" Studio Light "); };
    c.DateText = [](double) { return QString("Sat 19 December 2026"); };
    return c;
}

// One kind of entry and the texts its row must show.
struct TextCase {
    const char* name;
    // Runs on an entry of type itNone, so each setup has to set the type itself, along with
    // whatever departs from the defaults of entry().
    std::function<void(cLogItem&)> setup;
    int row;
    const char* title;
    const char* artist;
    // Whether the row has a length at all. Entries such as commands, scripts and hardware events
    // have none.
    bool hasLength;
};

class RowTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(RowTexts, TitleArtistAndLengthByItemType)
{
    const TextCase& t = GetParam();
    cLogItem e = entry(itNone);
    t.setup(e);
    auto c = context(t.row);
    const tyDashRow r = BuildDashRow(e, c);
    EXPECT_EQ(r.Title.Text, QString::fromUtf8(t.title));
    EXPECT_EQ(r.Artist.Text, QString::fromUtf8(t.artist));
    EXPECT_EQ(r.HasLength, t.hasLength);
}

// A status of stBad or stEmpty replaces the title with an "Unscheduled" text and empties the
// artist, though the entry still carries both. Order does not matter here, as each case builds its
// own entry and context.
const TextCase kTexts[] = {
    {"AbsoluteTime", [](cLogItem& e) { e.ItemType = itAbsoluteTime; }, 1, "Absolute Time : 10:00:00", "",
     false},
    {"CartWithCart",
     [](cLogItem& e) {
         e.ItemType = itCart;
         e.HDReference = "1001";
         // With a cart attached, a cart entry shows the cart's title and artist; without one it
         // falls back on its own.
         e.HDItem = cart();
     },
     1, "Cart Title", "Cart Artist", true},
    {"CartWithoutCart", [](cLogItem& e) { e.ItemType = itCart; }, 1, "Title", "Artist", true},
    {"CartUnscheduled",
     [](cLogItem& e) {
         e.ItemType = itCart;
         e.ItemStatus = stBad;
     },
     1, "Unscheduled Cart", "", true},
    {"Link", [](cLogItem& e) { e.ItemType = itLink; }, 1, "Title", "Artist", true},
    {"LinkUnscheduled",
     [](cLogItem& e) {
         e.ItemType = itLink;
         e.ItemStatus = stEmpty;
     },
     1, "Unscheduled Link", "", true},
    {"AdvertBreak",
     [](cLogItem& e) {
         e.ItemType = itAdvertBreak;
         // An advert break with a cart reference keeps its length even with no cart attached. Its
         // artist stays empty although the entry has one.
         e.HDReference = "7";
     },
     1, "Title", "", true},
    {"AdvertUnscheduled",
     [](cLogItem& e) {
         e.ItemType = itAdvertBreak;
         e.ItemStatus = stBad;
         e.HDReference = "7";
     },
     1, "Unscheduled Advert Break", "", true},
    {"HardwareActivate",
     [](cLogItem& e) {
         e.ItemType = itHardware;
         e.Information(1) = 3;
         // The second value picks the verb, 1 for Activate and 3 for Pulse, and the first is the
         // line number shown in brackets. The two leading blanks belong to the expected text.
         e.Information(2) = 1;
     },
     1, "  Activate Hardware Studio Light(3)", "", false},
    {"HardwarePulse",
     [](cLogItem& e) {
         e.ItemType = itHardware;
         e.Information(1) = 3;
         e.Information(2) = 3;
     },
     1, "  Pulse Hardware Studio Light(3)", "", false},
    {"HardwareOddMode",
     [](cLogItem& e) {
         e.ItemType = itHardware;
         e.Information(1) = 3;
         // A line number with an unknown mode leaves the title empty. The "not set up correctly"
         // text is for an entry with neither value filled in.
         e.Information(2) = 7;
     },
     1, "", "", false},
    {"HardwareNotSetUp", [](cLogItem& e) { e.ItemType = itHardware; }, 1,
     "This Hardware Event is not set up correctly", "", false},
    {"ClockRule",
     [](cLogItem& e) {
         e.ItemType = itClockRules;
         e.ItemTitle = "  Rule 4 ";
     },
     1, "Clock Rule : Rule 4", "", false},
    {"SongArtistsJoined",
     [](cLogItem& e) {
         e.ItemType = itSong;
         // An empty artist in the middle is skipped, so the third follows the first with a single
         // comma.
         e.ArtistName(2) = "";
         e.ArtistName(3) = "Third";
     },
     1, "Title", "Artist, Third", true},
    {"SongUnscheduled",
     [](cLogItem& e) {
         e.ItemType = itSong;
         e.ItemStatus = stBad;
     },
     1, "Unscheduled Song", "", true},
    {"ScriptFirstLine",
     [](cLogItem& e) {
         e.ItemType = itScript;
         // Only the first line of a script is shown, with its outer blanks removed.
         e.ItemTitle = " Read this\nthen that";
     },
     1, "Read this", "", false},
    {"VoiceLink", [](cLogItem& e) { e.ItemType = itVoiceLink; }, 1, "Title", "Artist", true},
    {"Command",
     [](cLogItem& e) {
         e.ItemType = itCommand;
         e.CommandText = "NEWS ON";
     },
     1, "Command : NEWS ON", "", false},
    {"CommandEmpty", [](cLogItem& e) { e.ItemType = itCommand; }, 1, "Unknown Command!", "", false},
    {"SplitCart",
     [](cLogItem& e) {
         e.ItemType = itSplitCart;
         e.HDReference = " 42 ";
     },
     1, "Split Cart : 42", "", true},
    {"SplitGroupNoTitle",
     [](cLogItem& e) {
         e.ItemType = itSplitCartGroup;
         // With no title, the group number in Information(1) makes the text instead.
         e.ItemTitle = "";
         e.Information(1) = 5;
     },
     1, "Split Group 5", "", true},
    {"SplitAdvertBreak",
     [](cLogItem& e) {
         e.ItemType = itSplitAdvertBreak;
         // Here the scheduled seconds are shown as minutes and seconds: 125 is 2 times 60 plus 5,
         // or 2:05.
         e.ScheduledSeconds = 125;
     },
     1, "Split Advert Break 2:05", "", true},
    {"HookNext",
     [](cLogItem& e) {
         e.ItemType = itAutoHook;
         e.Information(1) = 3;
         e.Information(2) = 1;
     },
     1, "Hook the next 3 items", "", true},
    {"HookReversed",
     [](cLogItem& e) {
         e.ItemType = itAutoHook;
         e.Information(1) = 3;
         // 4097 is 4096 plus the 1 that means "next"; the extra bit adds "(reversed)".
         e.Information(2) = 4097;
     },
     1, "Hook the next (reversed) 3 items", "", true},
    {"HookRandom",
     [](cLogItem& e) {
         e.ItemType = itAutoHook;
         // The second value is left unset, which makes the hook random. A hook whose count is
         // unset too reads "Unscheduled Auto-Hook", even though its status is good.
         e.Information(1) = 4;
     },
     1, "Hook 4 random items", "", true},
    {"HookUnscheduled", [](cLogItem& e) { e.ItemType = itAutoHook; }, 1, "Unscheduled Auto-Hook", "", true},
    {"ResetTime", [](cLogItem& e) { e.ItemType = itResetTime; }, 1, "Reset Time : 10:00:00", "", false},
    {"News",
     [](cLogItem& e) {
         e.ItemType = itNewsStory;
         e.ItemStatus = stBad;
     },
     1, "Unscheduled News Item", "", true},
    {"Social",
     [](cLogItem& e) {
         e.ItemType = itSocialPost;
         e.InformationString(1) = "Hello";
     },
     1, "Social : Hello", "", false},
    {"SocialEmpty", [](cLogItem& e) { e.ItemType = itSocialPost; }, 1, "Unknown Social Media!", "", false},
    {"HourStart",
     [](cLogItem& e) {
         e.ItemType = itHourStart;
         // An hour start has its columns swapped round: the date from the context is the title,
         // and the entry's trimmed title goes where the artist would be.
         e.ItemTitle = " Breakfast ";
     },
     1, "Sat 19 December 2026", "Breakfast", true},
    {"Unknown", [](cLogItem& e) { e.ItemType = 77; }, 1, "This type of entry is unknown.",
     "Please contact Kestrane Technical Support", false},
};

// The case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Types, RowTexts, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RowContent, IntroIsPaddedToThreeInRowsTwoAndThreeOnly)
{
    for (float intro : {5.0f, 12.0f}) {
        cLogItem e = entry(itSong);
        e.HDReference = "1001";
        e.HDItem = cart();
        e.HDItem->IntroEnd(1) = intro;
        auto c2 = context(2);
        // Two digits get one blank before them and a single digit gets three, so the missing digit
        // is made up with two blanks.
        EXPECT_EQ(BuildDashRow(e, c2).Intro.Text, intro < 10 ? QString("In:   5") : QString("In: 12"));
        auto c1 = context(1);
        EXPECT_TRUE(BuildDashRow(e, c1).Intro.Text.isEmpty());
    }
}

// The segue time wins over both the entry's 185 seconds and the cart's 200, and its half second is
// dropped: 172.5 gives 2:52. The length up to the marker is still worked out and struck through,
// but it is shown only while edited lengths are on.
TEST(RowContent, SegueTimeOverridesTheLengthAndStrikesTheExtro)
{
    cLogItem e = entry(itSong);
    e.HDReference = "1001";
    e.HDItem = cart();
    e.SegueTime = 172.5f;
    auto c = context();
    c.EditedLengths = true;
    const tyDashRow r = BuildDashRow(e, c);
    EXPECT_EQ(r.Length.Text, "2:52");
    EXPECT_EQ(r.StruckLength.Text, "(3:00)");
    EXPECT_TRUE(r.StruckLength.Strikethrough);
    EXPECT_TRUE(r.ShowStruck);
    c.EditedLengths = false;
    EXPECT_FALSE(BuildDashRow(e, c).ShowStruck);
}

// A whole fade would end at 110 seconds, or 1:50. Going only from volume 80 to level 60 takes a
// part of the 10 seconds, so the end falls a little past 102 and reads 1:42.
TEST(RowContent, AutoFadeEndPointUsesTheLevelDifference)
{
    cLogItem e = entry(itSong);
    e.AutoFadeStart = 100;
    e.AutoFadeLength = 10;
    auto c = context();
    c.PlayerVolume = 80;
    c.AutoFadeLevel = 60;
    EXPECT_EQ(BuildDashRow(e, c).Length.Text, "1:42");
}

// The icon follows the scheduled end type unless the entry's kind overrides it, as a voice link
// does with its own plus sign. One overlay at most is drawn: loop wins over the played tick.
TEST(RowContent, EndTypeIconsAndOverlays)
{
    struct Case {
        const char* name;
        std::function<void(cLogItem&)> setup;
        const char* icon;
        const char* overlay;
    };
    const Case cases[] = {
        {"Stop", [](cLogItem& e) { e.ScheduledEndType = etStop; }, "redsquare", ""},
        {"Auto", [](cLogItem& e) { e.ScheduledEndType = etAuto; }, "greencircle", ""},
        {"SeguePlayed",
         [](cLogItem& e) {
             e.ScheduledEndType = etSegue;
             e.Played = true;
         },
         "yellowplus", "tick"},
        {"VoiceLink", [](cLogItem& e) { e.ItemType = itVoiceLink; }, "yellowplus3", ""},
        {"NoAudio", [](cLogItem& e) { e.HDItem->AudioLength(1) = 0; }, "greencircle", "noaudio"},
        {"LoopEvenWhenPlayed",
         [](cLogItem& e) {
             e.Played = true;
             e.HDItem->LoopValue = 2;
         },
         "greencircle", "loop"},
        {"AdvertWithoutCartPlayed",
         [](cLogItem& e) {
             e.ItemType = itAdvertBreak;
             e.HDReference.clear();
             e.HDItem.reset();
             // Without a cart the tick is the icon itself, green once played and disabled before,
             // so no overlay is added.
             e.Played = true;
         },
         "tickgreen", ""},
        {"AdvertWithoutCart",
         [](cLogItem& e) {
             e.ItemType = itAdvertBreak;
             e.HDReference.clear();
             e.HDItem.reset();
         },
         "tickdis", ""},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        cLogItem e = entry(itSong);
        e.HDReference = "1001";
        e.HDItem = cart();
        // Runs after the cart is attached, because several setups change or drop that cart.
        t.setup(e);
        auto c = context();
        const tyDashRow r = BuildDashRow(e, c);
        EXPECT_EQ(r.EndIcon.Image, QString(t.icon));
        EXPECT_EQ(r.EndOverlay.Image, QString(t.overlay));
        EXPECT_TRUE(r.EndIconFlag);
    }
}

// The default entry has no cart reference. That is what takes the length away here, unlike the
// advert break with reference "7" among the row texts.
TEST(RowContent, AdvertWithoutCartDrawsNoLength)
{
    cLogItem e = entry(itAdvertBreak);
    auto c = context();
    EXPECT_FALSE(BuildDashRow(e, c).HasLength);
}

// The match ignores case and looks for parts of the text, so a command naming both services gets
// the joint icon. Text that names neither falls back to the twitter one.
TEST(RowContent, SocialIconFollowsTheCommandText)
{
    const std::pair<const char*, const char*> cases[] = {
        {"twitter", "twitter"}, {"FACEBOOK", "facebook"}, {"TwitAndFace", "twitface"}, {"other", "twitter"}};
    for (const auto& [command, key] : cases) {
        cLogItem e = entry(itSocialPost);
        e.CommandText = command;
        auto c = context();
        EXPECT_EQ(BuildDashRow(e, c).TypeIcon.Image, QString(key)) << command;
    }
}

// An hour start passes its mode on through the context. When its day and seconds equal the
// engine's current hour, the engine's live mode (1) replaces the scheduled automation (2); for any
// other hour the scheduled mode stands.
TEST(RowContent, HourStartTakesTheEngineModeOnlyInTheEnginesHour)
{
    for (bool current : {true, false}) {
        cLogItem h = entry(itHourStart);
        h.Information(1) = TAEFunctions::tmAutomation;
        h.ScheduledDay = 46000;
        auto c = context(2);
        c.Engine.Exists = true;
        c.Engine.Mode = TAEFunctions::tmLiveAssist;
        // The entry starts at 36000, so 39600 puts the engine one hour later and the two no longer
        // match.
        c.Engine.CurrentHourStart = {46000, current ? 36000.0f : 39600.0f};
        // The row itself is not needed; the results are read from the context it updated.
        BuildDashRow(h, c);
        EXPECT_EQ(c.EffectiveHourMode, current ? 1 : 2);
        ASSERT_TRUE(c.LastHourStart);
    }
}

// Without a current player the big text of a song is empty, and player 2 gives "B". A split cart
// shows "N" with no player at all.
TEST(RowContent, RowOneBigTextIsTheLogPlayerOrNForSplits)
{
    cLogItem e = entry(itSong);
    auto c = context();
    c.MainColour = 0x123456;
    tyDashRow r = BuildDashRow(e, c);
    EXPECT_TRUE(r.BigText.Text.isEmpty());
    EXPECT_EQ(r.BackColour, 0x123456);
    c.Engine.CurrentPlayer = 2;
    EXPECT_EQ(BuildDashRow(e, c).BigText.Text, "B");
    cLogItem s = entry(itSplitCart);
    c.Engine.CurrentPlayer = 0;
    EXPECT_EQ(BuildDashRow(s, c).BigText.Text, "N");
}

TEST(RowContent, CartNumberWordsAndHourModes)
{
    auto c = context();
    cLogItem script = entry(itScript);
    EXPECT_EQ(BuildDashRow(script, c).CartNumber.Text, "Script");
    cLogItem hook = entry(itAutoHook);
    // A count above zero keeps the hook from being an unscheduled one.
    hook.Information(1) = 3;
    EXPECT_EQ(BuildDashRow(hook, c).CartNumber.Text, "A-Hook");
    // The flag 0x8000 turns an automatic hour's word from AUTO into A-FADE.
    const std::tuple<float, int32_t, const char*> hours[] = {
        {1, 0, "LIVE"}, {2, 0, "AUTO"}, {2, 0x8000, "A-FADE"}};
    for (const auto& [mode, flags, word] : hours) {
        cLogItem h = entry(itHourStart);
        h.Information(1) = mode;
        h.ItemFlags = flags;
        const tyDashRow r = BuildDashRow(h, c);
        EXPECT_EQ(r.CartNumber.Text, QString(word));
        EXPECT_TRUE(r.CartNumberAtTime);
        c.Narrow = true;
        // A narrow row puts the mode word behind the time, as in "10:00 LIVE".
        EXPECT_EQ(BuildDashRow(h, c).Time.Text, "10:00 " + QString(word));
        // The context is shared by all three hours, so the narrow layout has to be switched off
        // again for the next one.
        c.Narrow = false;
    }
}

TEST(RowContent, CartTitlesAndColoursReplaceTheEntrys)
{
    cLogItem e = entry(itSong);
    e.HDReference = "1001";
    e.HDItem = cart();
    e.HDItem->BackColour = 0x00FF00;
    e.HDItem->ForeColour = 0x0000FF;
    auto c = context();
    c.Settings->UseCartTitles = true;
    c.Settings->UseCartColours = true;
    c.Engine.CurrentPlayer = 1;
    const tyDashRow r = BuildDashRow(e, c);
    // The title is written into the entry itself and not just into the row, so whoever passes an
    // entry in must expect it to change.
    EXPECT_EQ(e.ItemTitle, "Cart Title");
    EXPECT_EQ(r.Artist.Text, "Cart Artist");
    EXPECT_EQ(r.BackColour, 0x00FF00);
    EXPECT_EQ(r.Title.ForeColor, 0x0000FF);
}

// The flNoDrop flag marks the length for the red colour, but the settings colour stays until
// edited lengths are shown.
TEST(RowContent, EditedLengthIsRedWhenShown)
{
    cLogItem e = entry(itSong);
    e.ItemFlags = flNoDrop;
    auto c = context();
    c.Settings->LengthTextColour = 0x404040;
    EXPECT_EQ(BuildDashRow(e, c).LengthColour, 0x404040);
    c.EditedLengths = true;
    EXPECT_EQ(BuildDashRow(e, c).LengthColour, 0xFF);
}

} // namespace
