// Moving through the log window against the sample station on a loopback
// peer: keys, wheel, scroll arrows, hour steps, jump to now and the pointer.
#include "logview/frmLogDisplay.h"

#include "StationFixture.h"
#include "logview/LogFunctions.h"
#include "logview/LogKeys.h"
#include "platform/os/OleDate.h"
#include "platform/os/VirtualKeys.h"
#include "platform/sorrel/cStationSettings.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace vk = kzos::vk;
using LogKeys::Effect;

TEST(LogKeyTable, KeyModifiersAndEffect)
{
    constexpr int S = kzos::kShiftMask, C = kzos::kCtrlMask, A = kzos::kAltMask;
    struct Case {
        int key, shift;
        bool legacy;
        Effect effect;
        int action, information;
        bool cleared;
    } cases[] = {
        {vk::Space, 0, false, Effect::Space, 0, -1, true},
        {vk::Space, C, false, Effect::Space, 0, -1, true},
        {vk::Up, S | C | A, false, Effect::Action, 95, -1, true},
        {vk::Down, 0, false, Effect::Action, 96, -1, true},
        {vk::Prior, C | S, false, Effect::PreviousHour, 0, -1, true},
        {vk::Prior, C, false, Effect::Action, 97, -1, true},
        {vk::Next, C | S, false, Effect::NextHour, 0, -1, true},
        {vk::Next, 0, false, Effect::Action, 98, -1, true},
        {vk::Home, C, false, Effect::Action, 22, -1, true},
        {vk::Delete, S, false, Effect::Action, 81, -1, false},
        {vk::Delete, C | S, false, Effect::Action, 81, -1, false},
        {vk::Delete, 0, false, Effect::Action, 83, -1, false},
        {vk::Delete, C, false, Effect::Action, 83, -1, false},
        {vk::Back, C, false, Effect::Action, 78, -1, true},
        {vk::Back, 0, false, Effect::None, 0, -1, false},
        {vk::Back, 0, true, Effect::Action, 78, -1, true},
        {vk::Back, C | S, true, Effect::None, 0, -1, false},
        {vk::Pause, A, false, Effect::Action, 11, -1, false},
        {'C', C, false, Effect::Action, 65, -1, true},
        {'C', C | S, false, Effect::None, 0, -1, false},
        {'C', 0, false, Effect::None, 0, -1, false},
        {'X', C, false, Effect::Action, 64, -1, true},
        {'V', C, false, Effect::Action, 66, 1, true},
        {'Z', C, false, Effect::Action, 67, 1, true},
        {vk::Key0 + 5, 0, false, Effect::None, 0, -1, false},
        {vk::F1, 0, false, Effect::None, 0, -1, false},
    };
    for (const Case& c : cases) {
        const LogKeys::KeyEffect e = LogKeys::Map(c.key, c.shift, c.legacy);
        const std::string name = std::to_string(c.key) + "/" + std::to_string(c.shift);
        EXPECT_EQ(e.effect, c.effect) << name;
        EXPECT_EQ(e.ClearKey, c.cleared) << name;
        if (c.effect == Effect::Action) {
            EXPECT_EQ(e.Action, c.action) << name;
            EXPECT_EQ(e.Information, c.information) << name;
        }
    }
}

namespace {

class LogNavigation : public kztest::StationFixture {
protected:
    void SetUp() override
    {
        StationFixture::SetUp();
        openStation();
        mLog->Settings()->LoadFromText(mChannel->DatabaseSettingsSerial());
        mLog->Settings()->LogDisplayMode = 0;
        LogFunctions::SetStationClockOffset((StationFixture::at(10, 600) - kzos::oleNow()) *
                                            kzos::kSecondsPerDay);
        window = std::make_unique<frmLogDisplay>();
        window->resize(1000, 700);
        window->show();
        QApplication::processEvents();
        window->LoadSettings(false);
        window->ScrollByPage = true;
        showHourStart(10);
        ASSERT_DOUBLE_EQ(window->HighlightReference, hourRef(10));
        ASSERT_EQ(window->HighlightLine, 2);
        ASSERT_GT(window->NumberVisibleLogLines, 6);
    }
    void TearDown() override
    {
        window.reset();
        LogFunctions::SetStationClockOffset(0);
        StationFixture::TearDown();
    }
    void showHourStart(int hour)
    {
        window->HighlightReference = hourRef(hour);
        window->HighlightLine = 2;
        window->UpdateDisplay(true, false, true);
    }
    double offset(double from, int by)
    {
        bool end = false;
        return mLog->GetItemReferenceByOffset(from, by, end);
    }
    int key(int code, int shift = 0)
    {
        window->Form_KeyDown(code, shift);
        return code;
    }
    int middle(int line) const { return (window->Line(line).Top + window->Line(line).Bottom) / 2; }
    std::unique_ptr<frmLogDisplay> window;
};

} // namespace

TEST_F(LogNavigation, HourButtonsStepWholeHours)
{
    window->ShowNextHour();
    EXPECT_DOUBLE_EQ(window->HighlightReference, hourRef(11));
    window->ShowNextHour();
    EXPECT_DOUBLE_EQ(window->HighlightReference, hourRef(12));
    // Back from an hour start goes to the hour before, not the same hour.
    window->ShowPreviousHour();
    EXPECT_DOUBLE_EQ(window->HighlightReference, hourRef(11));
    // From inside an hour, back goes to that hour's start.
    window->HighlightReference = offset(hourRef(11), 3);
    window->HighlightLine = 3;
    window->UpdateDisplay(true, false, true);
    window->ShowPreviousHour();
    EXPECT_DOUBLE_EQ(window->HighlightReference, hourRef(11));
    EXPECT_FALSE(window->FollowTAE);
    // Home jumps back to the entry due now (ten minutes into hour 10) and follows the log again.
    EXPECT_EQ(key(vk::Home), 0);
    EXPECT_DOUBLE_EQ(window->HighlightReference,
                     mLog->GetFirstItemReferenceByEstimatedSD(kzos::splitDate(at(10, 600))));
    EXPECT_GT(window->HighlightReference, hourRef(10));
    EXPECT_LT(window->HighlightReference, hourRef(11));
    EXPECT_EQ(window->HighlightLine, 2);
    EXPECT_TRUE(window->FollowTAE);
}

TEST_F(LogNavigation, PageKeysAndCtrlShiftHours)
{
    const int page = window->NumberVisibleLogLines - 1;
    const double start = window->HighlightReference;
    EXPECT_EQ(key(vk::Next), 0);
    EXPECT_DOUBLE_EQ(window->HighlightReference, offset(start, page));
    EXPECT_EQ(key(vk::Prior), 0);
    EXPECT_DOUBLE_EQ(window->HighlightReference, start);
    EXPECT_EQ(key(vk::Next, kzos::kCtrlMask | kzos::kShiftMask), 0);
    EXPECT_DOUBLE_EQ(window->HighlightReference, hourRef(11));
    // The focused control still receives Delete after the action.
    EXPECT_EQ(key(vk::Delete), vk::Delete);
    EXPECT_EQ(key(vk::F1), vk::F1);
}

TEST_F(LogNavigation, ADispatcherThatConsumesTheKeyEndsIt)
{
    int asked = 0;
    window->HandleKeyCommand = [&](int code, int, bool takeDigits) {
        ++asked;
        EXPECT_TRUE(takeDigits);
        return code == vk::Next ? 0 : code;
    };
    const double start = window->HighlightReference;
    EXPECT_EQ(key(vk::Next), 0);
    EXPECT_DOUBLE_EQ(window->HighlightReference, start);
    EXPECT_EQ(key(vk::Down), 0);
    EXPECT_EQ(window->HighlightLine, 3);
    EXPECT_EQ(asked, 2);
}

TEST_F(LogNavigation, WheelStepsLinesThenPages)
{
    int clicked = 0;
    QObject::connect(window.get(), &frmLogDisplay::LogItemClicked, [&](double) { ++clicked; });
    const int n = window->NumberVisibleLogLines;
    // Under one step: nothing moves, the event still comes.
    window->HWndGrab1_WindowsMouseWheel(-119);
    EXPECT_EQ(window->HighlightLine, 2);
    EXPECT_EQ(clicked, 1);
    const double line3 = window->Line(3).Reference;
    window->HWndGrab1_WindowsMouseWheel(-120);
    EXPECT_EQ(window->HighlightLine, 3);
    EXPECT_DOUBLE_EQ(window->HighlightReference, line3);
    // Three steps up from line 3: two reach line 1, the third turns a page up.
    window->HWndGrab1_WindowsMouseWheel(360);
    EXPECT_EQ(window->HighlightLine, n - 1);
    EXPECT_DOUBLE_EQ(window->HighlightReference, offset(line3, -3));
    // Down at the bottom: the entry below the old bottom shows second from the top.
    window->HighlightReference = hourRef(11);
    window->HighlightLine = 2;
    window->UpdateDisplay(true, false, true);
    window->HWndGrab1_WindowsMouseWheel(-120 * (n + 2));
    EXPECT_EQ(window->HighlightLine, 2);
    EXPECT_DOUBLE_EQ(window->HighlightReference, offset(hourRef(11), n - 2));
    EXPECT_FALSE(window->FollowTAE);
}

TEST_F(LogNavigation, ArrowClickIsOnePageAndHoldingRepeats)
{
    const int page = window->NumberVisibleLogLines - 1;
    const double start = window->HighlightReference;
    window->hovScroll_MouseDown(true);
    EXPECT_TRUE(window->tmrScroll->isActive());
    EXPECT_EQ(window->tmrScroll->interval(), 250);
    window->hovScroll_MouseUp(true);
    EXPECT_FALSE(window->tmrScroll->isActive());
    EXPECT_DOUBLE_EQ(window->HighlightReference, offset(start, page)) << "a short click scrolls one page";

    // Held: the first tick comes at 250 ms, the next every 100 ms; the release adds none.
    window->hovScroll_MouseDown(false);
    window->tmrScroll_Timer();
    EXPECT_EQ(window->tmrScroll->interval(), 100);
    window->tmrScroll_Timer();
    window->hovScroll_MouseUp(false);
    EXPECT_DOUBLE_EQ(window->HighlightReference, offset(offset(start, page), -2 * page));
}

TEST_F(LogNavigation, PointerSequences)
{
    constexpr int L = 1, R = 2;
    constexpr int Shift = kzos::kShiftMask;
    double dragged = 0;
    window->StartLogItemDrag = [&](double ref) { dragged = ref; };
    int menus = 0;
    window->ShowPopupEditMenu = [&](bool, bool) { ++menus; };
    struct Step {
        char what; // d press, m move, u release
        int button, shift, line, dx;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int highlightLine; // 0: unchanged (2)
        int draggedLine;   // 0: no drag
        int selectionFrom, selectionTo;
        int menus;
    } cases[] = {
        {"click highlights", {{'d', L, 0, 4, 0}, {'u', L, 0, 4, 0}}, 4, 0, 4, 4, 0},
        {"click on an hour start does nothing", {{'d', L, 0, 2, 0}, {'u', L, 0, 2, 0}}, 2, 0, 2, 2, 0},
        {"release without a press", {{'u', L, 0, 5, 0}}, 2, 0, 0, 0, 0},
        {"shift-click extends, keeps the highlight",
         {{'d', L, Shift, 5, 0}, {'u', L, Shift, 5, 0}},
         2,
         0,
         2,
         5,
         0},
        {"a small move is still a click",
         {{'d', L, 0, 4, 0}, {'m', L, 0, 4, 5}, {'u', L, 0, 4, 5}},
         4,
         0,
         4,
         4,
         0},
        {"a move past 5 px drags the pressed line", {{'d', L, 0, 4, 0}, {'m', L, 0, 6, 6}}, 2, 4, 4, 4, 0},
        {"right-click on an entry opens the menu", {{'d', R, 0, 4, 0}, {'u', R, 0, 4, 0}}, 2, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        // An hour off the air, which anyone may edit.
        showHourStart(11);
        dragged = 0;
        menus = 0;
        const QList<double> refs = [&] {
            QList<double> r;
            for (int i = 1; i <= window->NumberVisibleLogLines; ++i)
                r.append(window->Line(i).Reference);
            return r;
        }();
        const double before = window->SelectionStart();
        for (const Step& s : c.steps) {
            const int y = middle(s.line);
            const int x = 200 + s.dx;
            if (s.what == 'd')
                window->picLog_MouseDown(s.button, s.shift, x, y);
            else if (s.what == 'm')
                window->picLog_MouseMove(s.button, s.shift, x, y);
            else
                window->picLog_MouseUp(s.button, s.shift, x, y);
        }
        EXPECT_EQ(window->HighlightLine, c.highlightLine) << c.name;
        EXPECT_DOUBLE_EQ(window->HighlightReference, refs[c.highlightLine - 1]) << c.name;
        EXPECT_DOUBLE_EQ(dragged, c.draggedLine ? refs[c.draggedLine - 1] : 0.0) << c.name;
        if (c.selectionFrom) {
            EXPECT_DOUBLE_EQ(window->SelectionStart(), refs[c.selectionFrom - 1]) << c.name;
            EXPECT_DOUBLE_EQ(window->SelectionEnd(), refs[c.selectionTo - 1]) << c.name;
        } else {
            EXPECT_DOUBLE_EQ(window->SelectionStart(), before) << c.name;
        }
        EXPECT_EQ(menus, c.menus) << c.name;
        // Nothing stays pending for the next case.
        window->picLog_MouseUp(L, 0, 0, -100);
    }
}

TEST_F(LogNavigation, HitTestsOnTheEdgesOfALine)
{
    const tyLogDisplayLine l = window->Line(4);
    struct Case {
        int y;
        double ref;
    } cases[] = {
        {l.Top, l.Reference},
        {l.Bottom, l.Reference},
        {l.Top - 1, window->Line(3).Bottom == l.Top - 1 ? window->Line(3).Reference : 0.0},
        {l.Bottom + 1, window->Line(5).Top == l.Bottom + 1 ? window->Line(5).Reference : 0.0},
    };
    for (const Case& c : cases) {
        window->picLog_MouseDown(1, 0, 200, c.y);
        window->picLog_MouseUp(1, 0, 200, c.y);
        EXPECT_DOUBLE_EQ(window->HighlightReference, c.ref != 0 ? c.ref : hourRef(10)) << c.y;
        showHourStart(10);
    }
    EXPECT_EQ(window->GetLogLinePositionByReference(l.Reference),
              QRect(QPoint(l.Left, l.Top), QPoint(l.Right, l.Bottom)));
    EXPECT_EQ(window->GetLogLinePositionByReference(hourRef(20)), QRect());
}
