// The date range control: limits, the commit rules that keep the end after
// the start, the checks and their messages, and the drop-down calendar with
// the layout it drives.
#include "controls/input/uDateRange.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Day numbers count from 30 December 1899, as the calendar checks below do with addDays. This one
// is 10 January 2005, which lies inside the default limits of 36892 and 40000, so the tests can
// step a few days from it without being limited.
constexpr int32_t k2005Jan10 = 38362;

// GoogleTest builds a new fixture for each test, so every test starts with a fresh control and
// empty lists. The log keeps the order of the signals, which several tests compare exactly.
struct DateRange : ::testing::Test {
    uDateRange range;
    QStringList log;
    QStringList messages;
    void SetUp() override
    {
        range.setMessageHandler([this](const QString& m) { messages << m; });
        QObject::connect(&range, &uDateRange::StartChanged, [this] { log << "StartChanged"; });
        QObject::connect(&range, &uDateRange::EndChanged, [this] { log << "EndChanged"; });
        QObject::connect(&range, &uDateRange::Resize, [this] { log << "Resize"; });
    }
    // Brings both rows to a known state whatever they held before. The end is written before and
    // after the start, so that if setting the start moves the end, the end asked for is still the
    // last one written. The setters can write to the record passed in, hence the named variables.
    void set(int32_t startDay, float startSec, int32_t endDay, float endSec)
    {
        tySplitDate s{startDay, startSec}, e{endDay, endSec};
        range.SetEndDate(e);
        range.SetStartDate(s);
        range.SetEndDate(e);
    }
    // setText alone commits nothing; LeaveBox runs the commit rules, as leaving the box would.
    // Tests that want uncorrected text in a box call setText directly.
    void type(QLineEdit* box, const QString& text)
    {
        box->setText(text);
        range.LeaveBox(box);
    }
};

} // namespace

TEST_F(DateRange, NewControlIsLimitedToTheLatestDate)
{
    // Today lies after 6 July 2009: both rows take the latest date whole,
    // its last hour included.
    EXPECT_EQ(range.StartDateBox()->text(), uDateRange::FormatDay(40000));
    EXPECT_EQ(range.EndDateBox()->text(), uDateRange::FormatDay(40000));
    EXPECT_EQ(range.StartHourBox()->text(), "23");
    EXPECT_EQ(range.EndHourBox()->text(), "23");
    // The end row stands for the last second of its hour: 82800 + 3599 = 86399, a whole number
    // that a float holds exactly, so EXPECT_EQ can compare it.
    EXPECT_EQ(range.GetEndDate().seconds, 3600.0f * 23 + 3599);
}

// Two separate effects are checked: what the control stores and what it writes back to the caller.
// Rounding to the hour touches the stored value alone, while limiting to the earliest or latest
// date also rewrites the caller's record.
TEST_F(DateRange, SettingDropsTheMinutesAndLimitsTheCallersRecord)
{
    const struct {
        const char* name;
        bool start;
        tySplitDate in;
        tySplitDate stored;
        // For 1:30 the caller keeps 5400 although 3600 or 7199 is stored. For day 50000 the caller
        // gets the latest date itself, 40000 at 86399.99, while the row stores second 86399.
        tySplitDate callerAfter;
    } cases[] = {
        {"start at 1:30 keeps the hour", true, {k2005Jan10, 5400}, {k2005Jan10, 3600}, {k2005Jan10, 5400}},
        {"end at 1:30 ends the hour", false, {k2005Jan10, 5400}, {k2005Jan10, 7199}, {k2005Jan10, 5400}},
        {"before the earliest date", true, {30000, 100}, {36892, 0}, {36892, 0}},
        {"after the latest date", false, {50000, 0}, {40000, 23 * 3600 + 3599}, {40000, 86399.99f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set(k2005Jan10, 0, k2005Jan10, 86399);
        log.clear();
        // The setter takes this copy by reference and may change it, and the table entry is const.
        tySplitDate sd = c.in;
        c.start ? range.SetStartDate(sd) : range.SetEndDate(sd);
        const tySplitDate got = c.start ? range.GetStartDate() : range.GetEndDate();
        EXPECT_EQ(got.day, c.stored.day);
        EXPECT_EQ(got.seconds, c.stored.seconds);
        EXPECT_EQ(sd.day, c.callerAfter.day);
        EXPECT_EQ(sd.seconds, c.callerAfter.seconds);
        // Setting a date from code raises neither StartChanged nor EndChanged. The filter leaves
        // Resize out of the check.
        EXPECT_TRUE(log.filter("Changed").isEmpty());
    }
}

// The row just edited wins and the other one follows it, with the follower's event first. A start
// hour of 12 against an end hour of 11 moves the end to 12 and logs EndChanged, then StartChanged.
// When the start date passes the end, only the end's date follows: its hour stays 11 beside a
// start hour of 10.
TEST_F(DateRange, CommitsKeepTheEndAfterTheStart)
{
    const struct {
        const char* name;
        // A pointer to the accessor, so that one loop can type into whichever box the case names.
        QLineEdit* (uDateRange::*box)() const;
        QString text;
        // All four boxes are compared after each commit, so a change in a row that should have
        // stayed put fails too.
        QString startDate, startHour, endDate, endHour;
        QStringList events;
    } cases[] = {
        {"start date after the end: the end takes its text, end event first",
         &uDateRange::StartDateBox,
         uDateRange::FormatDay(k2005Jan10 + 5),
         uDateRange::FormatDay(k2005Jan10 + 5),
         "10",
         uDateRange::FormatDay(k2005Jan10 + 5),
         "11",
         {"EndChanged", "StartChanged"}},
        {"same day, start hour after the end hour",
         &uDateRange::StartHourBox,
         "12",
         uDateRange::FormatDay(k2005Jan10),
         "12",
         uDateRange::FormatDay(k2005Jan10),
         "12",
         {"EndChanged", "StartChanged"}},
        {"same day, end hour before the start hour",
         &uDateRange::EndHourBox,
         "8",
         uDateRange::FormatDay(k2005Jan10),
         "08",
         uDateRange::FormatDay(k2005Jan10),
         "08",
         {"StartChanged", "EndChanged"}},
        {"an hour of 45 shows 23",
         &uDateRange::EndHourBox,
         "45",
         uDateRange::FormatDay(k2005Jan10),
         "10",
         uDateRange::FormatDay(k2005Jan10),
         "23",
         {"EndChanged"}},
        {"an empty hour shows 00 and pushes the start",
         &uDateRange::EndHourBox,
         "",
         uDateRange::FormatDay(k2005Jan10),
         "00",
         uDateRange::FormatDay(k2005Jan10),
         "00",
         {"StartChanged", "EndChanged"}},
        {"a date before the earliest becomes the earliest",
         &uDateRange::StartDateBox,
         "3 March 1999",
         uDateRange::FormatDay(36892),
         "10",
         uDateRange::FormatDay(k2005Jan10),
         "11",
         {"StartChanged"}},
        {"not a date: left as typed, nothing moves",
         &uDateRange::StartDateBox,
         "soon",
         "soon",
         "10",
         uDateRange::FormatDay(k2005Jan10),
         "11",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set(k2005Jan10, 10 * 3600, k2005Jan10, 11 * 3600);
        // Drops whatever set() logged, so that the list holds the events of the commit alone.
        log.clear();
        type((range.*c.box)(), c.text);
        EXPECT_EQ(range.StartDateBox()->text(), c.startDate);
        EXPECT_EQ(range.StartHourBox()->text(), c.startHour);
        EXPECT_EQ(range.EndDateBox()->text(), c.endDate);
        EXPECT_EQ(range.EndHourBox()->text(), c.endHour);
        EXPECT_EQ(log, c.events);
    }
    // A start date that can't be read comes back as day 0. This relies on the "soon" case being
    // the last in the table.
    EXPECT_EQ(range.GetStartDate().day, 0); // "soon" is still in the box
}

// The texts go in without LeaveBox, because a commit would correct them first: an hour of 24 has
// to reach CheckDates as typed. Each failing case expects exactly one message.
TEST_F(DateRange, ChecksAndTheirMessages)
{
    const struct {
        QString startDate, startHour, endDate, endHour;
        // A silent check still returns false, but sends no message.
        bool silent;
        // With testStart off, a start on 11 January and an end on 10 January pass, so the order is
        // not compared then. With both on, an equal day and hour still pass.
        bool testStart, testEnd;
        bool ok;
        QString message;
    } cases[] = {
        {"x", "1", "10 January 2005", "2", false, true, true, false, "You must enter a valid Start Date"},
        {"10 January 2005", "24", "10 January 2005", "2", false, true, true, false,
         "You must enter a valid Start hour"},
        {"10 January 2005", "1", "", "2", false, true, true, false, "You must enter a valid End Date"},
        {"10 January 2005", "1", "10 January 2005", "-1", false, true, true, false,
         "You must enter a valid End hour"},
        {"11 January 2005", "1", "10 January 2005", "2", false, true, true, false,
         "The start time must be before the end time"},
        {"11 January 2005", "1", "10 January 2005", "2", true, true, true, false, ""},
        {"11 January 2005", "1", "10 January 2005", "2", false, false, true, true, ""},
        {"10 January 2005", "1", "10 January 2005", "1", false, true, true, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.startDate + " " + c.startHour + " / " + c.endDate + " " + c.endHour).toStdString());
        messages.clear();
        range.StartDateBox()->setText(c.startDate);
        range.StartHourBox()->setText(c.startHour);
        range.EndDateBox()->setText(c.endDate);
        range.EndHourBox()->setText(c.endHour);
        EXPECT_EQ(range.CheckDates(c.silent, c.testStart, c.testEnd), c.ok);
        // An empty message means no call to the handler. A list built from an empty string would
        // hold one entry and not match.
        EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList(c.message));
    }
}

// A limit set beyond the other one drags it along, so the earliest never ends up after the latest
// here. Latest 36000 pulls the earliest down from 36892; earliest 41000 then pushes the latest up
// from 36000. The calendar's minimum has to follow.
TEST_F(DateRange, LimitsMoveEachOther)
{
    range.SetLatestDate({36000, 0});
    EXPECT_EQ(range.GetEarliestDate().day, 36000);
    range.SetEarliestDate({41000, 0});
    EXPECT_EQ(range.GetLatestDate().day, 41000);
    EXPECT_EQ(range.Calendar()->minimumDate(), QDate(1899, 12, 30).addDays(41000));
}

TEST_F(DateRange, CalendarDropsDownInsideTheControl)
{
    range.show();
    // isVisible() on the calendar is true only while its parent is shown as well, so the control
    // must be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&range));
    set(k2005Jan10, 0, k2005Jan10 + 3, 0);
    // The size asked for is not kept: the control holds its own width and sets its height by
    // whether the calendar is open.
    range.resize(200, 300);
    EXPECT_EQ(range.width(), 285);
    EXPECT_EQ(range.height(), 73); // the frame as designed
    range.EndButton()->click();
    EXPECT_TRUE(range.Calendar()->isVisible());
    EXPECT_TRUE(range.CalendarServesEnd());
    // The open height is computed from the calendar's real height, which depends on the style and
    // font.
    EXPECT_EQ(range.height(), 42 + range.Calendar()->height() + 8);
    EXPECT_EQ(range.Calendar()->selectedDate(), QDate(1899, 12, 30).addDays(k2005Jan10 + 3));
    QTest::keyClick(range.Calendar(), Qt::Key_Escape);
    EXPECT_FALSE(range.Calendar()->isVisible());
    EXPECT_FALSE(range.EndButton()->isChecked());
    // Closing gives 71, not the 73 the control had before its first drop-down.
    EXPECT_EQ(range.height(), 71);

    // With unreadable text in the box the calendar opens on the earliest date, day 36892.
    range.StartDateBox()->setText("never");
    range.StartButton()->click();
    EXPECT_EQ(range.Calendar()->selectedDate(), QDate(1899, 12, 30).addDays(36892));
    log.clear();
    // Emitting the signal picks a day without having to find its cell on screen. 12 January is two
    // days after k2005Jan10 and before the end on the 13th, so the end need not move.
    emit range.Calendar()->clicked(QDate(2005, 1, 12));
    EXPECT_EQ(range.StartDateBox()->text(), uDateRange::FormatDay(k2005Jan10 + 2));
    // Closing the calendar may log Resize too, so the list is searched, not compared whole.
    EXPECT_TRUE(log.contains("StartChanged"));
    EXPECT_FALSE(range.StartButton()->isChecked());
    EXPECT_EQ(range.height(), 71);
    EXPECT_EQ(range.StartDayLabel()->text(), uDateRange::FormatWeekday(k2005Jan10 + 2));
}

// Both rows share one calendar. Pressing the other row's button must release the first button and
// move the open calendar to the other date, not just close it.
TEST_F(DateRange, PressingToWhileTheStartCalendarIsOpenSwitchesRows)
{
    range.show();
    range.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&range));
    set(k2005Jan10, 0, k2005Jan10 + 3, 0);
    // mouseClick sends press and release events to the button, which click() would skip. The
    // window has to be active for the focus to move as it does for a user.
    QTest::mouseClick(range.StartButton(), Qt::LeftButton);
    ASSERT_TRUE(range.Calendar()->isVisible());
    ASSERT_FALSE(range.CalendarServesEnd());
    QTest::mouseClick(range.EndButton(), Qt::LeftButton);
    EXPECT_FALSE(range.StartButton()->isChecked());
    EXPECT_TRUE(range.EndButton()->isChecked());
    EXPECT_TRUE(range.Calendar()->isVisible());
    EXPECT_TRUE(range.CalendarServesEnd());
    EXPECT_EQ(range.Calendar()->selectedDate(), QDate(1899, 12, 30).addDays(k2005Jan10 + 3));
}

TEST(DateRangeKeys, HourBoxesTakeDigitsAndPassOnTabEnterAndEscape)
{
    // The control in a dialog, as the date picker hosts it, with a default button.
    struct Host {
        // The dialog owns the control, the button and the layout as its children, so nothing is
        // deleted by hand.
        QDialog dialog;
        uDateRange* range = new uDateRange(&dialog);
        QPushButton* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        Host()
        {
            auto* layout = new QVBoxLayout(&dialog);
            layout->addWidget(range);
            layout->addWidget(ok);
            ok->setDefault(true);
            QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
            // show() returns at once, unlike exec(), so the test can go on sending keys.
            dialog.show();
            dialog.activateWindow();
        }
    };
    for (QLineEdit* (uDateRange::*box)() const : {&uDateRange::StartHourBox, &uDateRange::EndHourBox}) {
        SCOPED_TRACE(box == &uDateRange::StartHourBox ? "start hour" : "end hour");
        {
            Host host;
            ASSERT_TRUE(QTest::qWaitForWindowActive(&host.dialog));
            QLineEdit* hour = (host.range->*box)();
            hour->setFocus();
            hour->clear();
            // The letter, minus, dot and blank are dropped as they are typed, which leaves "12".
            QTest::keyClicks(hour, QStringLiteral("1a-. 2"));
            EXPECT_EQ(hour->text(), QStringLiteral("12")) << "digits only";
            QTest::keyClick(hour, Qt::Key_Tab);
            EXPECT_NE(host.dialog.focusWidget(), hour) << "Tab moves on";
        }
        struct Case {
            const char* what;
            Qt::Key key;
            int result;
        };
        // Each key closes its dialog, so each case gets a new Host.
        for (const Case& c : {Case{"Enter presses the default button", Qt::Key_Return, QDialog::Accepted},
                              Case{"Escape closes the dialog", Qt::Key_Escape, QDialog::Rejected}}) {
            SCOPED_TRACE(c.what);
            Host host;
            ASSERT_TRUE(QTest::qWaitForWindowActive(&host.dialog));
            QLineEdit* hour = (host.range->*box)();
            hour->setFocus();
            // A new dialog's result is 0, the same as Rejected. Starting from -1 shows that the
            // key really set it.
            host.dialog.setResult(-1);
            QTest::keyClick(hour, c.key);
            EXPECT_FALSE(host.dialog.isVisible());
            EXPECT_EQ(host.dialog.result(), c.result);
        }
    }
}

TEST_F(DateRange, AppearanceAndSavedProperties)
{
    range.setEnabled(false);
    // WA_ForceDisabled marks a widget disabled in its own right. The calendar must not carry it,
    // while the date box has to report itself disabled.
    EXPECT_FALSE(range.Calendar()->testAttribute(Qt::WA_ForceDisabled));
    EXPECT_FALSE(range.StartDateBox()->isEnabled());
    range.setEnabled(true);
    PropertyBag bag;
    range.setCaption("Range");
    range.WriteProperties(bag);
    // The colour is written even though it equals the value that loading an empty bag gives.
    EXPECT_EQ(bag.ReadProperty("BackColour").toUInt(), 0x8000000Fu);
    uDateRange loaded;
    PropertyBag empty;
    // An empty bag must load the defaults, caption included.
    loaded.ReadProperties(empty);
    EXPECT_EQ(loaded.BackColour(), 0x8000000Fu);
    EXPECT_EQ(loaded.Caption(), "Date and Time Range:");
    loaded.ReadProperties(bag);
    EXPECT_EQ(loaded.Caption(), "Range");
}
