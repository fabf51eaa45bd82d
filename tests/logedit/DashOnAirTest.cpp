// The on-air control's count messages, the On-Air and mode buttons' looks,
// and the action each mode click sends after its hour checks.
#include "logedit/DashOnAir.h"

#include "engine/TAETypes.h"
#include "platform/sorrel/cLogItem.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// One message and the counts it must leave behind. The splitsBefore value also decides the
// starting slave count, and retime is the value expected after a call that was handed true.
struct MessageCase {
    const char* name;
    const char* text;
    // The flags decide how a COUNTALL list is taken. The same "3,2" gives 3 slaves with flags 6 (2
    // plus one), 2 slaves with flags 14, and leaves both counts at 0 with flags 0, though that
    // message is still accepted. A SLAVES message adds its one even with flags 0, so 4 becomes 5.
    int32_t flags;
    int16_t splitsBefore;
    bool accepted;
    int16_t splits;
    int16_t slaves;
    bool retime;
};

TEST(OnAirMessages, CountsFromSplitAndSlaveMessages)
{
    // Counts are clamped to 16 bits before the extra slave is added: 99999 becomes 32767, and
    // -99999 becomes -32768 and then -32767. Blanks after the commas and lower case are accepted,
    // while a leading plus or minus, a missing number or another keyword refuses the message.
    const MessageCase cases[] = {
        {"SplitsFlags6", "SET SPLITS COUNTALL,3,2", 6, 0, true, 3, 3, true},
        {"SplitsFlags14", "SET SPLITS COUNTALL,3,2", 14, 0, true, 3, 2, true},
        {"SplitsFlags0RedrawsOnly", "SET SPLITS COUNTALL,3,2", 0, 0, true, 0, 0, true},
        {"SplitsBlanksInList", "SET SPLITS COUNTALL, 3, 2", 6, 0, true, 3, 3, true},
        {"LowerCase", "set splits countall,3,2", 6, 0, true, 3, 3, true},
        {"SplitsAlreadyCounted", "SET SPLITS COUNTALL,4,1", 6, 3, true, 4, 2, false},
        {"Slaves", "SET SLAVES COUNT,4", 0, 0, true, 0, 5, true},
        {"SlavesWithSplits", "SET SLAVES COUNT,4", 0, 2, true, 2, 5, false},
        {"LargeCountsClamp", "SET SPLITS COUNTALL,99999,-99999", 6, 0, true,
         std::numeric_limits<int16_t>::max(), std::numeric_limits<int16_t>::min() + 1, true},
        {"SlavesNoList", "SET SLAVES", 0, 0, false, 0, 0, false},
        {"SplitsTooShort", "SET SPLITS COUNTALL,3", 6, 0, false, 0, 0, false},
        {"SplitsWrongKeyword", "SET SPLITS COUNT,3,2", 6, 0, false, 0, 0, false},
        {"ReplyPlus", "+SET SPLITS COUNTALL,3,2", 6, 0, false, 0, 0, false},
        {"ReplyMinus", "-SET SLAVES COUNT,4", 6, 0, false, 0, 0, false},
        {"NotSet", "GET SPLITS COUNTALL,3,2", 6, 0, false, 0, 0, false},
        {"OtherWord", "SET VOLUME COUNT,4", 6, 0, false, 0, 0, false},
        {"Empty", "", 6, 0, false, 0, 0, false},
    };
    for (const MessageCase& t : cases) {
        SCOPED_TRACE(t.name);
        tyDashOnAirControl c;
        c.ControlFlags = t.flags;
        c.SplitCount = t.splitsBefore;
        // Rows that start with splits also start with 2 slaves. The refused rows start from zero
        // in both counts and must end there.
        c.SlaveCount = t.splitsBefore ? 2 : 0;
        // Starts true so that an expected false proves the parser wrote it. A refused message must
        // clear it too, and so must an accepted one that arrives when splits were already counted.
        bool retime = true;
        EXPECT_EQ(ParseOnAirControlMessage(t.text, c, retime), t.accepted);
        EXPECT_EQ(c.SplitCount, t.splits);
        EXPECT_EQ(c.SlaveCount, t.slaves);
        EXPECT_EQ(retime, t.retime);
    }
}

// The split count as it stood before each message decides the retime. The first two messages both
// find 0 splits and ask for one; the third finds 2 and does not, "+OK" is refused, and the last
// finds 3. The final slave count is the last message's 2 plus one.
TEST(OnAirMessages, ABatchOfMessagesRetimesOnlyUntilSplitsAreCounted)
{
    tyDashOnAirControl c;
    c.ControlFlags = 6;
    int retimes = 0;
    for (const char* m : {"SET SLAVES COUNT,1", "SET SPLITS COUNTALL,2,1", "SET SPLITS COUNTALL,3,1", "+OK",
                          "SET SLAVES COUNT,2"}) {
        // Cleared for each message, so that one request is not counted again for the next message.
        bool retime = false;
        ParseOnAirControlMessage(m, c, retime);
        retimes += retime;
    }
    EXPECT_EQ(retimes, 2);
    EXPECT_EQ(c.SplitCount, 3);
    EXPECT_EQ(c.SlaveCount, 3);
}

// Holding control comes with a green caption and plain "Live"; a log without control turns that
// button into "Preview Live". The split count joins the caption only when it is above zero.
TEST(OnAirButton, LooksByControlState)
{
    struct Case {
        const char* name;
        // When false, the update gets a null control, so the look without a log must not depend on
        // any control state.
        bool log;
        bool has, requested;
        int16_t splits;
        const char* caption;
        const char* tip;
        bool value;
        int32_t colour;
        const char* live;
    };
    const Case cases[] = {
        {"NoLog", false, false, false, 0, "Off-Air", "Not On-Air Controller", false, kButtonText, "Live"},
        {"Control", true, true, false, 0, "On-Air", "On-Air Control Granted", true, 0x7700, "Live"},
        {"ControlWithSplits", true, true, false, 3, "On-Air (3)", "On-Air Control Granted", true, 0x7700,
         "Live"},
        {"Requested", true, false, true, 0, "Requesting", "On-Air Control Requested", true, kButtonText,
         "Preview Live"},
        {"Neither", true, false, false, 0, "Off-Air", "Not On-Air Controller", false, kButtonText,
         "Preview Live"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        tyDashModeButtons b;
        tyDashOnAirControl c;
        c.HasControl = t.has;
        c.ControlRequested = t.requested;
        c.SplitCount = t.splits;
        UpdateOnAirDisplay(b, t.log, t.log ? &c : nullptr);
        // The update sets caption, tip, value and colour but must leave the button hidden in every
        // one of these states.
        EXPECT_FALSE(b.OnAir.Visible);
        EXPECT_EQ(b.OnAir.Caption, QString(t.caption));
        EXPECT_EQ(b.OnAir.ToolTip, QString(t.tip));
        EXPECT_EQ(b.OnAir.Value, t.value);
        EXPECT_EQ(b.OnAir.ForeColour, t.colour);
        EXPECT_EQ(b.Live.Caption, QString(t.live));
        // The tag has to be "0" once the update is over, because a click is ignored while it is
        // "1".
        EXPECT_EQ(b.OnAir.Tag, "0");
    }
}

// A host with an hour-start entry, an edit rule and scripted answers.
class ModeHost : public IDashHost {
public:
    tyDashEngine engine;
    tyDashOnAirControl control;
    // Null until a test sets it, so a test that leaves it out also shows that its button needs no
    // hour entry.
    std::shared_ptr<cLogItem> hour;
    bool canEdit = true;
    bool answer = true;
    QStringList shown, asked;
    tyDashEngine Engine() override { return engine; }
    // Hands out the address of the member, so what a test sets on control is what the code under
    // test reads. The engine, by contrast, is returned as a copy.
    tyDashOnAirControl* OnAirControl() override { return &control; }
    // The time asked for is ignored: the same entry answers for every hour, so these tests do not
    // check which hour is looked up.
    std::shared_ptr<cLogItem> GetHourStartLogItem(double) override { return hour; }
    bool CanEditLogHour(double, bool, bool) override { return canEdit; }
    void ShowExclamation(const QString& t) override { shown << t; }
    // Keeps the question before answering, so a test can count prompts and read their wording.
    bool AskYesNo(const QString& t) override
    {
        asked << t;
        return answer;
    }
};

// The rows follow the order of the checks. Start acts even without an engine, and the other button
// tried without one does nothing. A button whose mode is already running returns to standby.
// Otherwise holding control skips the hour check, and without control the hour's own mode decides
// whether Auto or Live may go ahead, must ask first or is refused.
TEST(ModeButtons, ActionsByEngineModeAndHour)
{
    struct Case {
        const char* name;
        enDashModeButton button;
        bool engine;
        int32_t mode;
        bool autoFade;
        bool control;
        // 1 is a live hour and 2 an automatic one. Auto on a 1 asks before it acts, and Live on a
        // 2 does the same, while the AutoFade button goes ahead on a 1 without asking.
        float hourMode;
        // With flAutoFade on an automatic hour, the Auto button starts auto-fade instead of plain
        // automation.
        int32_t hourFlags;
        // The edit rule comes before the question: a locked hour gives one warning and no prompt,
        // even though the scripted answer is yes.
        bool canEdit, answer;
        int32_t action;
        int prompts;
        int warnings;
    };
    using B = enDashModeButton;
    const Case cases[] = {
        {"StartToggles", B::Start, false, 0, false, false, 2, 0, true, true, laTogglePlayoutMode, 0, 0},
        {"NoEngineNothing", B::Auto, false, 0, false, false, 2, 0, true, true, kNoModeAction, 0, 0},
        {"AutoFadeWhileAutoFade", B::AutoFade, true, 2, true, true, 2, 0, true, true, laModeStandby, 0, 0},
        {"AutoFadeFromStandby", B::AutoFade, true, 0, false, false, 1, 0, true, true, laModeAutoFade, 0, 0},
        {"AutoWhileAuto", B::Auto, true, 2, false, false, 1, 0, true, true, laModeStandby, 0, 0},
        {"LiveWhileLive", B::Live, true, 1, false, false, 2, 0, true, true, laModeStandby, 0, 0},
        {"AutoWithControl", B::Auto, true, 0, false, true, 1, 0, true, true, laModeAuto, 0, 0},
        {"AutoOnAutoHour", B::Auto, true, 0, false, false, 2, 0, true, true, laModeAuto, 0, 0},
        {"AutoOnAutoFadeHour", B::Auto, true, 0, false, false, 2, flAutoFade, true, true, laModeAutoFade, 0,
         0},
        {"AutoOnLiveHourYes", B::Auto, true, 0, false, false, 1, 0, true, true, laModeAuto, 1, 0},
        {"AutoOnLiveHourNo", B::Auto, true, 0, false, false, 1, 0, true, false, kNoModeAction, 1, 0},
        {"AutoOnLockedLiveHour", B::Auto, true, 0, false, false, 1, 0, false, true, kNoModeAction, 0, 1},
        {"LiveOnAutoHourYes", B::Live, true, 0, false, false, 2, 0, true, true, laModeLiveAssist, 1, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        ModeHost h;
        h.engine.Exists = t.engine;
        h.engine.Mode = t.mode;
        h.engine.AutoFade = t.autoFade;
        h.control.HasControl = t.control;
        h.hour = std::make_shared<cLogItem>();
        h.hour->ItemType = itHourStart;
        h.hour->Information(1) = t.hourMode;
        h.hour->ItemFlags = t.hourFlags;
        h.canEdit = t.canEdit;
        h.answer = t.answer;
        tyDashModeButtons b;
        EXPECT_EQ(ModeButtonAction(t.button, b, h), t.action);
        EXPECT_EQ(h.asked.size(), t.prompts);
        EXPECT_EQ(h.shown.size(), t.warnings);
    }
}

// Each click asks for the mode the hour does not have, which is what brings up the question. The
// control is left as constructed, since holding it would skip the hour check and leave both lists
// empty.
TEST(ModeButtons, PromptTextsNameTheHourMode)
{
    ModeHost h;
    h.engine.Exists = true;
    h.hour = std::make_shared<cLogItem>();
    h.hour->Information(1) = TAEFunctions::tmLiveAssist;
    tyDashModeButtons b;
    ModeButtonAction(enDashModeButton::Auto, b, h);
    // The host never changes the entry itself, even after a yes, so the test switches the hour's
    // mode by hand for the opposite question.
    h.hour->Information(1) = TAEFunctions::tmAutomation;
    ModeButtonAction(enDashModeButton::Live, b, h);
    // Stops the test here if a prompt is missing, because the next lines index the list directly.
    ASSERT_EQ(h.asked.size(), 2);
    EXPECT_EQ(h.asked[0],
              "If you continue, this will change this hour in the log to permanently be an 'Auto' hour\n\n"
              "Are you sure you want to continue?");
    EXPECT_TRUE(h.asked[1].contains("permanently be a 'Live' hour"));
    h.canEdit = false;
    ModeButtonAction(enDashModeButton::Live, b, h);
    // value(0) gives an empty string when no warning was shown, so the comparison fails instead of
    // reading past the end.
    EXPECT_EQ(h.shown.value(0),
              "You can only preview this hour in the mode it is scheduled to be played in!");
}

// The host has no engine or hour entry set up, so this click is answered before those checks. Only
// the tag holds it back: "1" turns action 12 into 0.
TEST(ModeButtons, OnAirClickCountsOnlyOutsideAnUpdate)
{
    ModeHost h;
    tyDashModeButtons b;
    EXPECT_EQ(ModeButtonAction(enDashModeButton::OnAir, b, h), 12);
    b.OnAir.Tag = "1";
    EXPECT_EQ(ModeButtonAction(enDashModeButton::OnAir, b, h), 0);
}

TEST(ModeButtons, HideModeButtonsReleasesAuto)
{
    tyDashModeButtons b;
    // Pressed beforehand, so the false at the end shows a real release. Auto stays visible while
    // Live and AutoFade go.
    b.Auto.Value = true;
    HideModeButtons(b);
    EXPECT_FALSE(b.Live.Visible);
    EXPECT_FALSE(b.AutoFade.Visible);
    EXPECT_TRUE(b.Auto.Visible);
    EXPECT_FALSE(b.Auto.Value);
}

} // namespace
