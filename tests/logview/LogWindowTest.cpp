// The log window against the sample station on a loopback peer: what it
// draws, from which sections, and its faces and panels.
#include "dialogs/frmLogItemDetails.h"
#include "logview/frmLogDisplay.h"

#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

#include "StationFixture.h"
#include "controls/input/uAnimatedGif.h"
#include "controls/input/uHoverButton.h"
#include "controls/render/cGraphicsRenderer.h"
#include "controls/render/uClockStrip.h"
#include "controls/render/uPanel.h"
#include "controls/render/uStatus.h"
#include "engine/ui/frmTempoAudioEngine.h"
#include "logedit/DashLogWindow.h"
#include "logedit/LogActions.h"
#include "logview/LogFunctions.h"
#include "logview/LogSegueLink.h"
#include "platform/os/OleDate.h"
#include "platform/os/VbUnits.h"
#include "platform/os/VirtualKeys.h"
#include "platform/os/WaitUntil.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"
#include "platform/sorrel/players/cAudioSettings.h"
#include "platform/wendlock/cUser.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// QImage::pixel returns a plain QRgb and the QColor built from it ignores the alpha, so results
// compare equal to the opaque colours the tests expect. The point must lie inside the image.
QColor pixelAt(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

// The first and last row of rect holding ink (a dark pixel); {-1, -1} for none.
std::pair<int, int> inkRows(const QImage& image, const QRect& rect)
{
    // The value -1 doubles as "no ink seen yet", so rect must not start above row 0. qGray weighs
    // the channels 11:16:5, so a pure blue of 255 gives 39 and counts as ink, while a pure red
    // gives 87 and does not.
    int first = -1, last = -1;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qGray(image.pixel(x, y)) < 80) {
                // Only the first row with ink sets first, while last moves down with each further
                // one. A blank row between two inked ones therefore stays inside the reported
                // span.
                if (first < 0)
                    first = y;
                last = y;
                // One dark pixel settles the row, so the scan moves on to the next y.
                break;
            }
    return {first, last};
}

// Fixture for the tests below. SetUp prepares the station, its settings and its clock but creates
// no window; each test calls open() itself, so it can change settings the window reads while
// loading.
class LogWindow : public kztest::StationFixture {
protected:
    void SetUp() override
    {
        StationFixture::SetUp();
        openStation();
        mLog->Settings()->LoadFromText(mChannel->DatabaseSettingsSerial());
        // This must follow LoadFromText, which could bring in the station's own layout. The clock
        // offset set next is a difference in days multiplied by the seconds of a day, so it is
        // handed over in seconds.
        mLog->Settings()->LogDisplayMode = 0; // the standard layout unless a test asks
        // The station's clock stands ten minutes into sample hour 10 (auto; hour 9 is live).
        LogFunctions::SetStationClockOffset((StationFixture::at(10, 600) - kzos::oleNow()) *
                                            kzos::kSecondsPerDay);
    }
    void TearDown() override
    {
        // The window goes first, while the station objects it draws from still exist. The clock
        // offset is not held by the fixture, so it is put back to zero here, or the next test
        // would start with a shifted clock.
        window.reset();
        LogFunctions::SetStationClockOffset(0);
        StationFixture::TearDown();
    }
    // Before: what a test sets on the new window before it is shown.
    void open(QSize size = {1000, 700}, const std::function<void(frmLogDisplay&)>& before = {})
    {
        // The new window is built before the assignment destroys a previous one, so a test that
        // opens twice resets window first if the two must not overlap.
        window = std::make_unique<frmLogDisplay>();
        if (before)
            before(*window);
        window->resize(size);
        window->show();
        // Showing and resizing send events. They are handled here so that the settings and the
        // first pass meet a window that already has its final size.
        QApplication::processEvents();
        window->LoadSettings(false);
        // The hour on the air from its start: a layout the drawing tests know.
        window->HighlightReference = hourRef(10);
        window->HighlightLine = 2;
        window->UpdateDisplay(true, true, true);
    }
    // The middle row from the line's inclusive top and bottom, in picture coordinates. It is only
    // meaningful after a pass has placed the line.
    int middle(int line) const { return (window->Line(line).Top + window->Line(line).Bottom) / 2; }
    // The fill of a line, right of its texts and left of its status icon.
    QColor fill(int line) const
    {
        // Sixty pixels from the right edge lies outside the 44-pixel status icon column that a
        // later test measures, so the sample is the bare background of the line.
        return pixelAt(window->picLog->Image(), window->picLog->width() - 60, middle(line));
    }
    // The picture of one line as drawn.
    QImage lineImage(int line) const
    {
        // A QRect made from two points includes both corners, so the rows Top and Bottom both
        // belong to the picture. The copy is independent of the canvas and keeps its content when
        // the line is drawn again.
        const tyLogDisplayLine& l = window->Line(line);
        return window->picLog->Image().copy(QRect(QPoint(l.Left, l.Top), QPoint(l.Right, l.Bottom)));
    }
    // Rows of the list where the segue arrow's shaft shows (its orange, down x 8 to 16).
    QList<int> arrowRows() const
    {
        // One column, x = 12, in the middle of the shaft is enough. The colour must match exactly,
        // so blended edge pixels are not counted, and the rows come out in ascending order.
        QList<int> rows;
        const QImage& image = window->picLog->Image();
        for (int y = 0; y < image.height(); ++y)
            if (pixelAt(image, 12, y) == QColor(0xF0, 0xA0, 0x20))
                rows.append(y);
        return rows;
    }
    // Null until open() is called; the fixture owns the window, and TearDown destroys it.
    std::unique_ptr<frmLogDisplay> window;
};

} // namespace

TEST_F(LogWindow, ShowsTheHourOnAirFromItsStart)
{
    open();
    EXPECT_EQ(window->Line(1).ItemType, itHourEnd) << "the end of the hour before";
    EXPECT_EQ(window->Line(2).ItemType, itHourStart);
    // A reference is a floating-point time, so it is compared with the tolerance of
    // EXPECT_DOUBLE_EQ and not bit by bit.
    EXPECT_DOUBLE_EQ(window->Line(2).Reference, hourRef(10));
    EXPECT_EQ(window->Line(3).ItemType, itAbsoluteTime);
    EXPECT_TRUE(window->HourTitle().startsWith(QStringLiteral("10:00, Tuesday 9 December 2025 (Dur: ")))
        << window->HourTitle().toStdString();
    // The highlighted line is double height and every visible line is filled.
    EXPECT_EQ(window->Line(2).Bottom - window->Line(2).Top + 1, window->BaseLogHighlightLineHeight);
    // "At least" is used because the exact highlight height may exceed two plain lines, whereas
    // the check above ties the drawn line to the window's own figure.
    EXPECT_GE(window->BaseLogHighlightLineHeight, 2 * window->BaseLogLineHeight);
    for (int i = 1; i <= window->NumberVisibleLogLines; ++i)
        EXPECT_GT(window->Line(i).Reference, 0) << i;
    EXPECT_EQ(window->hovPrevHour->Caption(), QStringLiteral("Prev"));
}

TEST_F(LogWindow, LogDatesInTheSystemsLongDateFormat)
{
    // A process reads the system's locale once: under another one the test
    // runs itself again under German.
    if (QLocale::system().language() != QLocale::German) {
        const ::testing::TestInfo* me = ::testing::UnitTest::GetInstance()->current_test_info();
        QProcess german;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LC_ALL overrides the other locale variables, so this one entry is enough to switch the
        // child process to German.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
        german.setProcessEnvironment(env);
        // Merged channels put the child's failure messages into the one text that is printed if
        // the checks below fail.
        german.setProcessChannelMode(QProcess::MergedChannels);
        german.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=%1.%2").arg(me->test_suite_name(), me->name())});
        ASSERT_TRUE(german.waitForFinished(180000));
        const QString out = QString::fromLocal8Bit(german.readAll());
        EXPECT_EQ(german.exitCode(), 0) << out.toStdString();
        // A test program whose filter matches nothing also exits with 0, so the output must show
        // that exactly one test ran and passed.
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
        // The parent stops here: the German expectations below hold only in the child process.
        return;
    }
    open();
    EXPECT_TRUE(window->HourTitle().startsWith(QStringLiteral("10:00, Dienstag 9. Dezember 2025 (Dur: ")))
        << window->HourTitle().toStdString();
    ASSERT_EQ(window->Line(2).ItemType, itHourStart);
    // The hour start line is drawn again just before DrawnText is read, so the text comes from
    // this call and not from a line drawn later in the pass.
    window->DrawLogItemLine(2, mLog->GetLogItemDisplay(window->Line(2).Reference));
    EXPECT_EQ(window->DrawnText(1).Text, QStringLiteral("Dienstag 9. Dezember 2025"));
}

TEST_F(LogWindow, TheHoursDurationIsTheSameWhereverTheTitleReadsIt)
{
    // At its start the hour start entry in view gives the title; deep in the
    // hour the station's answer for the hour does.
    open();
    const QString fromTheEntry = window->HourTitle();
    // 2400 seconds is 40 minutes into the hour, far enough down that the hour start entry scrolls
    // out of the list.
    window->HighlightReference = at(10, 2400);
    window->UpdateDisplay(true, false, true);
    // This is the precondition for the comparison: if the first line were still the hour start,
    // both titles would come from the same source and agreeing would prove nothing.
    ASSERT_GT(window->Line(1).Reference, hourRef(10));
    EXPECT_EQ(window->HourTitle(), fromTheEntry);
    EXPECT_TRUE(fromTheEntry.endsWith(QStringLiteral("(Dur: 01:00:00)"))) << fromTheEntry.toStdString();
    window->HighlightReference = hourRef(10);
    window->UpdateDisplay(true, false, true);
    EXPECT_EQ(window->HourTitle(), fromTheEntry);
}

TEST_F(LogWindow, UnderTheDashboardTheListKeepsWholeLines)
{
    // The log window's size in the main window at 1280x800 and at 1366x768.
    for (const QSize size : {QSize(893, 617), QSize(979, 585)}) {
        SCOPED_TRACE(size.width());
        // The dashboard and its dispatcher are attached before the window is shown and before
        // LoadSettings runs, so the first layout already makes room for them.
        open(size, [](frmLogDisplay& w) {
            w.ScrollByPage = true;
            w.Actions = std::make_shared<cLogActionDispatcher>();
            w.mbUseDashboard = true;
            w.setDashboard(std::make_unique<cDashLogWindow>(w));
        });
        // If the dashboard were hidden, the list would have the full height and the checks below
        // would not test the cramped case.
        ASSERT_TRUE(window->pnlDashOuter->isVisible());
        // The information panel is a column at the right, as high as the list.
        const QRect list = window->pnlLogOuter->geometry();
        const QRect info = window->pnlLogItemInformation->geometry();
        EXPECT_GT(info.left(), list.right());
        EXPECT_EQ(info.top(), list.top());
        EXPECT_EQ(info.bottom(), list.bottom());
        // The highlighted entry stays whole in the list as Down moves it and
        // then turns the page.
        const int shown = window->picLog->height();
        // The check comes before the key press, so round 0 sees the untouched window and round 4
        // the state after four presses. The press at the end of the last round is not checked.
        for (int press = 0; press <= 4; ++press) {
            SCOPED_TRACE(press);
            const tyLogDisplayLine& l = window->Line(window->HighlightLine);
            EXPECT_GT(l.Reference, 0);
            // Bottom is the line's last row and the picture's rows run from 0 to shown - 1, so a
            // line is whole only if Bottom is strictly smaller.
            EXPECT_LT(l.Bottom, shown);
            int whole = 0;
            for (int i = 1; i <= window->NumberVisibleLogLines; ++i)
                whole += window->Line(i).Reference > 0 && window->Line(i).Bottom < shown;
            EXPECT_GE(whole, 4);
            // The handler gets a variable set afresh for each press, so anything it might write to
            // it cannot change the next one.
            int code = kzos::vk::Down;
            window->Form_KeyDown(code, 0);
        }
        // The window is destroyed here so that the second size starts without the first window
        // still alive, which the assignment in open() alone would not ensure.
        window.reset();
    }
}

TEST_F(LogWindow, ColoursReadFromTheDrawnLines)
{
    open();
    const auto& st = *mLog->Settings();
    EXPECT_EQ(fill(2), kzos::vbColorToQColor(st.LogHighlightColour)) << "the highlight colour";
    EXPECT_EQ(fill(3), kzos::vbColorToQColor(mLog->GetLogItemColour(itAbsoluteTime)))
        << "an absolute time's colour";
    EXPECT_EQ(fill(4), kzos::vbColorToQColor(mLog->GetLogItemColour(itCart))) << "a cart's colour";
    // The hour strip: orange for the live hour, green for the auto hour, a gap between.
    const QImage& strip = window->picLogHourType->Image();
    const QColor live = pixelAt(strip, strip.width() / 2, middle(1));
    const QColor automatic = pixelAt(strip, strip.width() / 2, middle(3));
    EXPECT_GT(live.red(), live.blue());
    EXPECT_GT(live.red(), live.green());
    EXPECT_GT(automatic.green(), automatic.red());
    EXPECT_GT(automatic.green(), automatic.blue());
    EXPECT_EQ(pixelAt(strip, strip.width() / 2, window->Line(2).Top - 1),
              kzos::vbColorToQColor(window->clsRenderer->InnerColour()))
        << "the gap between the hours shows the background";

    // Deleted, highlighted and cart-coloured entries on a line of their own.
    const auto song = std::make_shared<cLogItem>(*mLog->GetLogItemDisplay(window->Line(4).Reference));
    struct Case {
        const char* name;
        int status;
        bool onHighlight;
        QColor expected;
    } cases[] = {
        {"deleted: the renderer's main colour", stGood | stDeleted, false,
         kzos::vbColorToQColor(window->clsRenderer->MainColour())},
        {"deleted on the highlight", stGood | stDeleted, true, kzos::vbColorToQColor(st.LogHighlightColour)},
        {"good", stGood, false, kzos::vbColorToQColor(mLog->GetLogItemColour(song->ItemType))},
    };
    for (const Case& c : cases) {
        song->ItemStatus = c.status;
        const int line = c.onHighlight ? window->HighlightLine : 5;
        window->DrawLogItemLine(line, song);
        EXPECT_EQ(fill(line), c.expected) << c.name;
    }
}

// The start time as a presenter reads it in the list: an entry that ends in a
// segue (the sample hour's seventh entry, a song after the voice links) shows
// none, the song before it shows when it is due.
TEST_F(LogWindow, AnEntryThatEndsInASegueShowsNoStartTime)
{
    open();
    int segued = 0, due = 0;
    for (int i = 3; i <= window->NumberVisibleLogLines && !(segued && due); ++i) {
        const auto item = mLog->GetLogItemDisplay(window->Line(i).Reference);
        // The highlighted line is skipped because it is double height and the place measured below
        // is worked out for a plain line.
        if (!item || item->ItemType != itSong || i == window->HighlightLine)
            continue;
        if (item->ScheduledEndType == etSegue && !segued)
            segued = i;
        else if (item->ScheduledEndType == etAuto && !due)
            due = i;
    }
    ASSERT_GT(segued, 0) << "a song ending in a segue in view";
    ASSERT_GT(due, 0) << "a song with an automatic ending in view";
    // The start time's place: right of the type icon, left of the title, in
    // the line's top third, above the information icon and the cart number.
    auto inkInStartTime = [this](int line) {
        const tyLogDisplayLine& l = window->Line(line);
        // For a line from row 100 to 139 the bottom is 100 + 39 / 3 = 113, so rows 101 to 113 are
        // searched. The first row is left out to stay clear of the line's edge.
        const QRect place(QPoint(l.Left + 45, l.Top + 1),
                          QPoint(l.Left + 85, l.Top + (l.Bottom - l.Top) / 3));
        return inkRows(window->picLog->Image(), place).first >= 0;
    };
    // Both halves are needed: a blank place on the segued line means something only because the
    // same place on the other line does hold ink.
    EXPECT_FALSE(inkInStartTime(segued)) << "line " << segued;
    EXPECT_TRUE(inkInStartTime(due)) << "line " << due;
}

TEST_F(LogWindow, ARedrawFromTheCacheAsksTheServerNothing)
{
    open();
    // Opening the window has already read the log, so the record is emptied here and only what the
    // two redraws send is counted.
    clearSent();
    window->UpdateDisplay(true, false, true);
    // No entry has the reference -1, so the next pass sees a highlight that differs from the last
    // one, although the highlight itself has not moved.
    window->LastHighlightReference = -1;
    window->UpdateDisplay(false, false, true);
    EXPECT_EQ(sentTotal(), 0) << mPeer->receivedLines().join(QLatin1Char('\n')).toStdString();
    // Refresh reads the visible part of the log again.
    window->cmdRefresh->Click();
    // The refresh may need more than one section to cover the visible lines, so the check asks for
    // at least one request and not for an exact number.
    EXPECT_GE(sent(QStringLiteral("KIVC_GETLOGSECTION")), 1);
}

TEST_F(LogWindow, NoMoreThanFiftyLines)
{
    // The height must leave room for more lines than the limit, or the room and not the limit
    // would decide the count. At 4200 pixels, fifty lines fit at up to roughly 80 pixels each.
    open({1000, 4200});
    EXPECT_EQ(window->NumberVisibleLogLines, kMaxLogLines);
    EXPECT_GT(window->Line(kMaxLogLines).Reference, 0);
}

TEST_F(LogWindow, AFailedPassDoesNotBlockTheNext)
{
    open();
    // RedrawFault is called from inside a drawing pass, which lets this test and the following
    // ones throw, resize or ask for a redraw at that moment.
    window->RedrawFault = [] { throw std::runtime_error("lost"); };
    EXPECT_THROW(window->UpdateDisplay(true, false, true), std::runtime_error);
    EXPECT_DOUBLE_EQ(window->Line(2).Reference, hourRef(10)) << "the failed pass left the last picture shown";
    // The hook has to be removed first, or the second call would throw as well.
    window->RedrawFault = nullptr;
    window->UpdateDisplay(true, false, true);
    EXPECT_DOUBLE_EQ(window->Line(2).Reference, hourRef(10));
}

TEST_F(LogWindow, AResizeDuringAPassIsDrawnAtTheNewSize)
{
    open();
    struct Case {
        const char* name;
        QSize to;
    } cases[] = {{"grown", {1100, 900}}, {"shrunk", {900, 450}}};
    for (const Case& c : cases) {
        // A default QSize is invalid, so it also serves as the sign that the resize has not
        // happened yet. Further passes call the hook again, and without this test each would
        // resize and overwrite the recorded size.
        QSize during;
        window->RedrawFault = [&] {
            if (during.isValid())
                return;
            window->resize(c.to);
            during = window->picLog->size();
        };
        window->UpdateDisplay(true, false, true);
        // The hook refers to variables of this loop round, so it is removed before the round can
        // end, also through a failing ASSERT.
        window->RedrawFault = nullptr;
        ASSERT_TRUE(during.isValid()) << c.name;
        // The picture's widget had its new size inside the hook already, so the pass really was
        // overtaken by the resize and did not just finish before it.
        ASSERT_EQ(window->picLog->size(), during) << c.name << ": resized inside the pass";
        EXPECT_EQ(window->picLog->Image().size(), window->picLog->size()) << c.name;
        EXPECT_EQ(window->picLogHourType->Image().size(), window->picLogHourType->size()) << c.name;
        // Lines fill the new size: the lowest line in sight is an entry, painted.
        const QImage& image = window->picLog->Image();
        // Lines run downwards, so the last one that passes the test is the lowest. Three pixels
        // below its top must be inside the image, because that is where the colour is sampled.
        int lowest = 0;
        for (int i = 1; i <= window->NumberVisibleLogLines; ++i)
            if (window->Line(i).Top + 3 < image.height())
                lowest = i;
        // At most one of the counted lines may lie below the visible area, otherwise the line
        // count would still belong to the other size.
        ASSERT_GE(lowest, window->NumberVisibleLogLines - 1) << c.name;
        EXPECT_GT(window->Line(lowest).Reference, 0) << c.name;
        // The sample is taken near the top of the line and not at its middle, since the lowest
        // line may be cut off and its middle could lie outside the image.
        EXPECT_NE(pixelAt(image, image.width() - 60, window->Line(lowest).Top + 3),
                  kzos::vbColorToQColor(window->clsRenderer->InnerColour()))
            << c.name << ": the lowest line is painted";
    }
}

TEST_F(LogWindow, RedrawsAskedDuringAPassAddOnePassAtMost)
{
    open();
    int passes = 0;
    // A burst of asks while one pass runs: one more pass serves them all.
    window->RedrawFault = [&] {
        // Only the first pass asks. The second is the one those asks produce, and returning there
        // keeps it from starting more.
        if (++passes > 1)
            return;
        // The second argument alternates, so requests of both kinds are waiting when they are
        // merged into one pass.
        for (int i = 0; i < 10; ++i)
            window->UpdateDisplay(true, i % 2 == 0, true);
    };
    window->UpdateDisplay(true, false, true);
    EXPECT_EQ(passes, 2);

    // Each pass moves the highlight on and asks again: the call still returns
    // after a few passes, and the event loop draws where the highlight ended.
    passes = 0;
    // Passes 1 to 20 each ask for another and pass 21 asks for none, so the chain ends and the
    // wait for passes > 20 can succeed.
    window->RedrawFault = [&] {
        if (++passes > 20)
            return;
        window->HighlightLine = static_cast<int16_t>(window->HighlightLine == 3 ? 4 : 3);
        window->HighlightReference = window->Line(window->HighlightLine).Reference;
        window->UpdateDisplay(false, false, true);
    };
    window->UpdateDisplay(true, false, true);
    // The limit is on passes inside the one call. The remaining ones are run from the event loop,
    // which is why the count is read before waiting.
    EXPECT_LE(passes, 3) << "passes in one call";
    ASSERT_EQ(kzos::waitUntil([&] { return passes > 20; }, 10000), kzos::WaitResult::Condition);
    QApplication::processEvents();
    // The hook captures local variables by reference and is therefore cleared before the test
    // ends.
    window->RedrawFault = nullptr;
    const tyLogDisplayLine& shown = window->Line(window->HighlightLine);
    // The highlight moved during drawing, so line, reference and drawn height are compared to show
    // that the final picture matches the last request and not an earlier one.
    EXPECT_DOUBLE_EQ(shown.Reference, window->HighlightReference);
    EXPECT_EQ(shown.Bottom - shown.Top + 1, window->BaseLogHighlightLineHeight) << "drawn highlighted";
}

TEST_F(LogWindow, TheCompactLayoutFillsTheWholeWidth)
{
    // This goes before open(), because the window takes its layout over from the settings when it
    // loads them, as the first check below confirms.
    mLog->Settings()->LogDisplayMode = 1;
    open();
    EXPECT_EQ(window->LogDisplayMode, 1);
    const QImage& image = window->picLog->Image();
    // At x = 2 the pixel is almost at the left edge, so finding the line's colour there shows that
    // nothing is left free beside it.
    EXPECT_EQ(pixelAt(image, 2, middle(3)), kzos::vbColorToQColor(mLog->GetLogItemColour(itAbsoluteTime)));
    // Bottom is inclusive, so a top at Bottom + 1 means the lines touch without a gap row.
    EXPECT_EQ(window->Line(4).Top, window->Line(3).Bottom + 1);
}

TEST_F(LogWindow, ButtonBarAndFaces)
{
    open();
    // The order matters: it is the order of the buttons in the bar. The list counts from 0 and
    // TabButton from 1, hence the shifts by one below.
    const QList<int32_t> actions{laGoto,        laDisplayScript, laSwapItem,       laSuggestItem,
                                 laItemPreview, laPreCueNext,    laToggleSegEditor};
    ASSERT_EQ(window->TabButtonCount(), actions.size());
    for (int i = 1; i <= window->TabButtonCount(); ++i) {
        EXPECT_EQ(window->TabButton(i).Action, actions.at(i - 1));
        // These two are left out because they are not simply enabled here. PreCue is checked on
        // its own below.
        if (actions.at(i - 1) != laPreCueNext && actions.at(i - 1) != laSwapItem)
            EXPECT_TRUE(window->TabButton(i).Enabled) << i;
    }
    // indexOf gives -1 for an action not in the list, which would turn into button 0, so only
    // actions from the list may be passed.
    auto button = [&](int32_t action) { return window->TabButton(actions.indexOf(action) + 1); };
    EXPECT_FALSE(button(laPreCueNext).Enabled) << "PreCue waits for a running engine";
    EXPECT_EQ(window->hovButton.size(), actions.size());
    EXPECT_FALSE(window->pnlNoDatabaseOuter->isVisible());
    EXPECT_EQ(window->pnlClockStrip->toolTip(), QStringLiteral("Click the clock to change its mode"));
    window->SetTabButtonHighlit(laToggleSegEditor, true);
    EXPECT_TRUE(button(laToggleSegEditor).Highlit);

    // Without a database: the Open Database face, every row greyed.
    gPlaySysLog.reset();
    window->LoadSettings(true);
    EXPECT_TRUE(window->pnlNoDatabaseOuter->isVisible());
    for (int i = 1; i <= window->TabButtonCount(); ++i)
        EXPECT_FALSE(window->TabButton(i).Enabled) << i;
    QString captionWhileOpening;
    // The handler puts the caption back before it returns, so the caption and the disabled state
    // during opening can only be seen from within this callback. The callback opens nothing, which
    // shows that the button recovers even then.
    window->OpenStationDatabase = [&] {
        captionWhileOpening = window->cmdOpenDatabase->Caption();
        EXPECT_FALSE(window->cmdOpenDatabase->isEnabled());
    };
    window->cmdOpenDatabase_Click();
    EXPECT_EQ(captionWhileOpening, QStringLiteral("Opening.."));
    EXPECT_EQ(window->cmdOpenDatabase->Caption(), QStringLiteral("Open Database"));
    EXPECT_TRUE(window->cmdOpenDatabase->isEnabled());
}

TEST_F(LogWindow, RemoteActivity)
{
    open();
    // The second argument decides whether the panel appears at once or after a delay. Here the
    // search ends before the delay is over, so the panel must never show and the timer must be
    // stopped.
    window->ShowSearching(true, false);
    window->ShowSearching(false, false);
    EXPECT_FALSE(window->tmrRemoteSearching->isActive()) << "its delay no longer runs";
    EXPECT_FALSE(window->pnlAnimation->isVisible()) << "hidden before its delay ran out";
    window->ShowSearching(true, true);
    EXPECT_TRUE(window->pnlAnimation->isVisible());
    window->SetRequestCounts(3, 12);
    EXPECT_EQ(window->lblActivity->text(), QStringLiteral("Processing...3 of 12"));
    window->ShowSearching(false, false);
    EXPECT_FALSE(window->pnlAnimation->isVisible());
    EXPECT_TRUE(window->lblActivity->text().isEmpty());

    // The flag is set beforehand so that the check below can tell that showing the button clears
    // it.
    window->CancelOperation = true;
    window->setCancelOpBtnVisible(true);
    EXPECT_FALSE(window->CancelOperation) << "each cancellable operation starts uncancelled";
    EXPECT_TRUE(window->CancelOpBtnVisible());
    // The button's right edge is noted while it is visible. Once it is hidden, the status panel
    // has to stretch exactly to this position, taking over the button's room.
    const int buttonRight = window->cmdCancelOp->x() + window->cmdCancelOp->width();
    EXPECT_EQ(window->pnlStatus->x() + window->pnlStatus->width(), window->cmdCancelOp->x());
    window->cmdCancelOp->Click();
    EXPECT_TRUE(window->CancelOperation);
    window->setCancelOpBtnVisible(false);
    EXPECT_EQ(window->pnlStatus->x() + window->pnlStatus->width(), buttonRight);
}

TEST_F(LogWindow, PreferencesByNameAndMask)
{
    open();
    auto user = std::make_shared<cUser>();
    window->clsCurrentUser = user;
    // Saving a preference does not by itself reach the window. It keeps its earlier values until
    // it is told of a change, which the ASSERT below relies on.
    user->Preferences().SavePreference(QStringLiteral("LogDisplayHDRefs"), QStringLiteral("0"));
    user->Preferences().SavePreference(QStringLiteral("LogItemSegueDisplay"), QStringLiteral("2"));
    ASSERT_TRUE(window->DisplayHDRefs());
    // The first argument is a mask. With 1 the window ignores the change even though the name is
    // one of its own; with 4 in the next call it reads the preference.
    window->clsCurrentUser_PreferencesChanged(1, QStringLiteral("LogDisplayHDRefs"));
    EXPECT_TRUE(window->DisplayHDRefs()) << "a general mask leaves the log preferences alone";
    window->clsCurrentUser_PreferencesChanged(4, QStringLiteral("logdisplayhdrefs"));
    EXPECT_FALSE(window->DisplayHDRefs()) << "names compare without regard to case";
    EXPECT_EQ(window->SegueDisplayMode(), 1) << "only the named preference is read";
    window->clsCurrentUser_PreferencesChanged(4, QString());
    EXPECT_EQ(window->SegueDisplayMode(), 2) << "an empty name reads them all";
    window->clsCurrentUser.reset();
}

TEST_F(LogWindow, RawEditorOfTheHighlightedEntryStaysEmptyWithoutADatabase)
{
    open();
    // The editor may be a direct child of the window or stand on its own as a top-level widget, so
    // the second search covers the case where the first finds nothing.
    auto* editor = window->findChild<frmLogItemDetails*>(QString(), Qt::FindDirectChildrenOnly);
    if (!editor) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* e = qobject_cast<frmLogItemDetails*>(w))
                editor = e;
    }
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->isVisible());
    // Emptied here so that the final count covers the refused action as well as the pass with the
    // editor open.
    clearSent();
    // The view alone runs no action: without the editing half's dispatcher the code is refused.
    EXPECT_FALSE(window->ProcessAction(laDisplayItemDetails, -1, 0, false));
    EXPECT_FALSE(editor->isVisible());
    // The editor is made visible before the pass, so the pass runs with an editor on screen that
    // it could fill from the highlighted entry.
    editor->show();
    window->UpdateDisplay(true, false, false);
    QApplication::processEvents();
    // This client's station log offers no database: nothing is loaded and nothing asked.
    EXPECT_FALSE(editor->cmdNextEntry->isEnabled());
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Log Item Details:"));
    EXPECT_EQ(sent(QStringLiteral("KIVC_GETLOGSECTION")), 0);
}

TEST_F(LogWindow, ItalicEntriesAndTheHighlightFont)
{
    open();
    const auto song = std::make_shared<cLogItem>(*mLog->GetLogItemDisplay(window->Line(4).Reference));
    // Flag 8 slants the entry's texts on a plain line and on the highlighted one.
    for (const int line : {5, static_cast<int>(window->HighlightLine)}) {
        // Only this one bit is cleared or set; the entry's other flags stay as they are, so a
        // difference between the two pictures can come from nothing but the slant.
        song->ItemFlags &= ~flItalic;
        window->DrawLogItemLine(line, song);
        const QImage upright = lineImage(line);
        song->ItemFlags |= flItalic;
        window->DrawLogItemLine(line, song);
        EXPECT_NE(lineImage(line), upright) << "line " << line;
    }
    // On the highlighted line the cart number under the start time is as tall as the start time.
    song->ItemFlags &= ~flItalic;
    window->DrawLogItemLine(window->HighlightLine, song);
    // The line's position is copied, so the measurements below keep using the same rows.
    const tyLogDisplayLine l = window->Line(window->HighlightLine);
    const int half = (l.Top + l.Bottom) / 2;
    const QImage& image = window->picLog->Image();
    // The start time sits in the upper half and the cart number in the lower. Row half belongs to
    // the first and half + 1 to the second, so no row is counted twice, and two rows at either
    // edge are left out.
    const auto [timeTop, timeBottom] = inkRows(image, QRect(QPoint(66, l.Top + 2), QPoint(150, half)));
    const auto [cartTop, cartBottom] = inkRows(image, QRect(QPoint(66, half + 1), QPoint(150, l.Bottom - 2)));
    // Without these checks two empty areas would each give {-1, -1}, both heights would be 0, and
    // the comparison would pass with nothing drawn.
    ASSERT_GE(timeTop, 0);
    ASSERT_GE(cartTop, 0);
    // One pixel of difference is allowed because different digits and rounding can move the top or
    // bottom row.
    EXPECT_NEAR(cartBottom - cartTop, timeBottom - timeTop, 1);
}

TEST_F(LogWindow, TheEndingKeepsOutOfTheStatusIconColumn)
{
    open();
    const auto song = std::make_shared<cLogItem>(*mLog->GetLogItemDisplay(window->Line(4).Reference));
    ASSERT_TRUE(song->HDItem);
    // A copied log item can still point to the same HDItem, so that is copied too; otherwise
    // changing the ending type would alter the station log's own entry.
    song->HDItem = std::make_shared<cHDItem>(*song->HDItem);
    const int sw = window->picLog->ScaleWidth();
    // The status-icon column and the ending's own room left of it.
    auto column = [&](int line) {
        const tyLogDisplayLine& l = window->Line(line);
        return window->picLog->Image().copy(QRect(sw - 44, l.Top, 44, l.Bottom - l.Top + 1));
    };
    // This takes x from sw - 125 to sw - 46, just left of the icon column, and only the upper part
    // of the line, where the ending is drawn.
    auto room = [&](int line) {
        const tyLogDisplayLine& l = window->Line(line);
        return window->picLog->Image().copy(QRect(sw - 125, l.Top + 3, 80, (l.Bottom - l.Top) / 2));
    };
    for (const int line : {5, static_cast<int>(window->HighlightLine)}) {
        SCOPED_TRACE(line);
        song->HDItem->EndingType = endEnds; // "Cold", which fits
        window->DrawLogItemLine(line, song);
        // The short word is the reference: it stays within its room, so the column then shows just
        // the icon and the background.
        const QImage fits = column(line);
        const QImage coldRoom = room(line);
        song->HDItem->EndingType = endNonSpecific; // "Unknown"
        window->DrawLogItemLine(line, song);
        EXPECT_EQ(column(line), fits) << "nothing of the ending reaches the status icon's column";
        // The first check alone would also pass if a long ending were left out altogether, so the
        // room must show a changed text.
        EXPECT_NE(room(line), coldRoom) << "the ending is still there";
    }
}

TEST_F(LogWindow, EditedLengthFollowsThePlayersFadeLevels)
{
    open();
    auto audio = std::make_shared<cAudioSettings>();
    // From 80 down to 20 is 60 points of a scale of 100, which gives the 60 %. Ten seconds of fade
    // times 0.6 is 6, and 100 + 6 = 106. Taking 60 as a share of 80 would give 107.5 instead.
    audio->PlayerVolume = 80;
    audio->FadeEndLevel = 20;
    // The window asks through a function each time. The lambda holds its own shared pointer, so
    // the settings live as long as the function does.
    window->AudioSettings = [audio] { return audio; };
    const auto song = std::make_shared<cLogItem>(*mLog->GetLogItemDisplay(window->Line(4).Reference));
    // An auto-fade at 100 s for 10 s at 60 % of the way down ends at 106 s:
    // the same length as an edited length of 106 s draws.
    song->EditedLength = 106;
    // Only one of the two ways of giving a length is active at a time: here the auto-fade is
    // switched off with 0, and further down the edited length is.
    song->AutoFadeStart = 0;
    window->DrawLogItemLine(5, song);
    const QImage edited = lineImage(5);
    song->EditedLength = 0;
    song->AutoFadeStart = 100;
    song->AutoFadeLength = 10;
    window->DrawLogItemLine(5, song);
    EXPECT_EQ(lineImage(5), edited);
}

TEST_F(LogWindow, AStationWithoutLogColoursDrawsTheDefaults)
{
    open();
    // The pictures with the station's own colours are the reference, so this test needs the
    // default colours to equal those of the sample station.
    QList<QImage> sample;
    for (int line = 1; line <= 4; ++line)
        sample.append(lineImage(line));
    // The same station's settings with its three log colours left out.
    QString text = mChannel->DatabaseSettingsSerial();
    // The match takes in the separator before the name, so "A=1,LogTextColour=5,B=2" becomes
    // "A=1,B=2". The separator also keeps a longer name that merely ends in one of these from
    // being hit, and the value stops at the next space or comma.
    const QRegularExpression colours(
        QStringLiteral("(^|[ ,])(LogTextColour|LogHighlightColour|LogHighlightTextColour)=[^ ,]*"));
    // If no colour were found, the text would stay as it was and the comparison below would prove
    // nothing.
    ASSERT_TRUE(text.contains(colours));
    text.remove(colours);
    mLog->Settings()->LoadFromText(text);
    // Loading the text again may change the layout, so it is set back as in SetUp; otherwise the
    // pictures could differ for another reason than colour.
    mLog->Settings()->LogDisplayMode = 0;
    window->UpdateDisplay(true, false, true);
    for (int line = 1; line <= 4; ++line)
        EXPECT_EQ(lineImage(line), sample.at(line - 1)) << "line " << line;
    EXPECT_NE(fill(2), QColor(Qt::black)) << "the highlighted line stays readable";
}

TEST_F(LogWindow, RecolouringReachesTheNavigationTheBrowserStripAndTheEngineWindow)
{
    open();
    // The engine window has to exist before the recolouring, since the test is about whether an
    // open one is reached.
    TAEWindowHost::SyncWithStationLog(nullptr);
    frmTempoAudioEngine* engine = TAEWindowHost::EngineWindow();
    ASSERT_NE(engine, nullptr);
    QPalette stale = engine->palette();
    // Magenta serves as a marker: if it is still there afterwards, the recolouring did not touch
    // the engine window.
    stale.setColor(QPalette::Window, Qt::magenta);
    engine->setPalette(stale);

    window->clsRenderer->SetToColour(0x2080C0);
    // Both shades are read after SetToColour, because they are what the renderer offers for the
    // new colour.
    const QColor light = kzos::vbColorToQColor(window->clsRenderer->LightColour());
    const QColor main = kzos::vbColorToQColor(window->clsRenderer->MainColour());
    for (uHoverButton* b : {window->hovPrevHour, window->hovUp, window->hovHome, window->hovDown,
                            window->hovNextHour, window->hovTrash})
        EXPECT_EQ(kzos::vbColorToQColor(b->BackColour()), light) << b->objectName().toStdString();
    EXPECT_EQ(kzos::vbColorToQColor(window->hovTimingRefresh->BackColour()), main);
    struct Case {
        QWidget* widget;
        QColor back;
    } cases[] = {
        {window->fraLogNavigation, light},     {window->picRemoteButtons, light},
        {window->picBrowserTopButtons, light}, {window->lblBrowserSearch, light},
        {window->lblCurrentServerDesc, main},  {window->lblCurrentServer, main},
        {window->lblActivity, main},           {window->picLogNotesEdit, main},
        {window->lblTimeRemainingDesc, main},  {window->lblTimeRemaining, main},
    };
    for (const Case& c : cases) {
        const std::string name = c.widget->objectName().toStdString();
        EXPECT_EQ(c.widget->palette().color(QPalette::Window), c.back) << name;
        // A child widget paints its palette's Window colour only if it fills its own background,
        // so the right palette alone would not be visible.
        EXPECT_TRUE(c.widget->autoFillBackground()) << name;
    }
    // What the presenter sees between the navigation buttons.
    const QImage nav = window->fraLogNavigation->grab().toImage();
    // The loop goes down the middle column to the first pixel that no visible child covers. Child
    // geometry is given in the parent's coordinates, so it can be compared with the point
    // directly. The value -1 means none was found.
    QPoint free(-1, -1);
    for (int y = 0; y < nav.height() && free.y() < 0; ++y) {
        const QPoint p(nav.width() / 2, y);
        bool covered = false;
        for (QWidget* child : window->fraLogNavigation->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            covered |= child->isVisible() && child->geometry().contains(p);
        if (!covered)
            free = p;
    }
    ASSERT_GE(free.y(), 0);
    EXPECT_EQ(pixelAt(nav, free.x(), free.y()), light);
    EXPECT_NE(engine->palette().color(QPalette::Window), QColor(Qt::magenta))
        << "the engine window recoloured";
    // The engine window belongs to the host and not to the fixture, so it is closed here and does
    // not stay open for the next test.
    TAEWindowHost::UnloadEngineWindow();
}

TEST_F(LogWindow, RemoteActivityPlaysTheSearchAnimation)
{
    open();
    auto* anim = window->findChild<uAnimatedGif*>(QStringLiteral("ctlAnim"));
    ASSERT_NE(anim, nullptr);
    EXPECT_GT(anim->FrameCount(), 1) << "the animation's frames are loaded";
    EXPECT_EQ(anim->Action(), gfaStop);
    window->ShowSearching(true, true);
    EXPECT_TRUE(anim->isVisible());
    EXPECT_EQ(anim->Action(), gfaPlay);
    window->ShowSearching(false, false);
    EXPECT_FALSE(window->pnlAnimation->isVisible());
    EXPECT_EQ(anim->Action(), gfaStop);
    // After the delay the animation shows and plays.
    window->ShowSearching(true, false);
    // The timer behind the delay needs a running event loop, so the test waits on the condition
    // instead of checking right away.
    ASSERT_EQ(kzos::waitUntil([&] { return window->pnlAnimation->isVisible(); }, 5000),
              kzos::WaitResult::Condition);
    EXPECT_EQ(anim->Action(), gfaPlay);
    // The search is ended so that the test does not leave the animation playing.
    window->ShowSearching(false, false);
}

TEST_F(LogWindow, TheSegueArrowJoinsTheEditorsItems)
{
    open();
    tySegueLinkHooks hooks;
    // The editor reports through this hook that the picture needs redrawing, which is how the
    // arrow can appear as soon as the editor opens without the test asking for a pass.
    hooks.RefreshDisplay = [this] { window->UpdateDisplay(true, true, true); };
    auto link = std::make_unique<cLogSegueLink>(window->pnlLogItemInformation, hooks);
    // Ownership moves to the window two lines on, so a plain pointer is kept for the checks. It is
    // valid only as long as the window keeps the editor.
    cLogSegueLink* editor = link.get();
    window->setSegueEditor(std::move(link));
    window->LoadSettings(false);
    window->UpdateDisplay(true, false, true);
    // This rules out that some other part of the picture has the arrow's colour in that column,
    // which would spoil the later row checks.
    EXPECT_TRUE(arrowRows().isEmpty()) << "a closed editor holds no join";

    auto middle = [this](int line) { return (window->Line(line).Top + window->Line(line).Bottom) / 2; };
    // An ASSERT inside a lambda leaves only the lambda, so the test itself goes on. The arrow must
    // start at or up to 31 rows below the middle of the outgoing line and end within 31 rows of
    // the middle of the incoming one.
    auto expectArrowBetween = [&](int out, int in, const char* when) {
        const QList<int> rows = arrowRows();
        ASSERT_FALSE(rows.isEmpty()) << when;
        EXPECT_GE(rows.first(), middle(out)) << when;
        EXPECT_LE(rows.first(), middle(out) + 31) << when;
        EXPECT_GE(rows.last(), middle(in) - 31) << when;
        EXPECT_LE(rows.last(), middle(in) + 31) << when;
    };
    // Opening the editor loads the join at the highlight, and the arrow is drawn at once.
    editor->Editor()->OpenEditor();
    // Item 1 is the outgoing side of the join, the entry on the highlighted line, and the one
    // after it is the incoming side.
    ASSERT_DOUBLE_EQ(editor->ItemReference(1), window->Line(2).Reference);
    expectArrowBetween(2, 3, "right after the editor opened");

    // Another entry clicked: the arrow follows the join the editor now shows.
    const double next = window->Line(5).Reference;
    // Press and release go to the same spot, since together they make up the click that moves the
    // highlight.
    window->picLog_MouseDown(1, 0, 200, middle(5));
    window->picLog_MouseUp(1, 0, 200, middle(5));
    ASSERT_DOUBLE_EQ(editor->ItemReference(1), next);
    ASSERT_EQ(window->HighlightLine, 5);
    expectArrowBetween(5, 6, "after another entry was clicked");
}
