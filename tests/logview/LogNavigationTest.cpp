// Moving through the log window against the sample station on a loopback
// peer: keys, wheel, scroll arrows, hour steps, jump to now and the pointer;
// drags and drops on the list, the cart browser panel and the notes panel.
#include "logview/frmLogDisplay.h"

#include "logedit/LogActions.h"

#include "StationFixture.h"
#include "controls/input/uHoverButton.h"
#include "controls/render/cGraphicsRenderer.h"
#include "controls/render/uPanel.h"
#include "controls/render/uStatus.h"
#include "dialogs/frmJumpToCart.h"
#include "dialogs/frmLogItemNotes.h"
#include "general/DragTexts.h"
#include "general/enStatusReference.h"
#include "logview/LogFunctions.h"
#include "logview/LogKeys.h"
#include "logview/LogSegueLink.h"
#include "platform/os/OleDate.h"
#include "platform/os/VbUnits.h"
#include "platform/os/VirtualKeys.h"
#include "platform/sorrel/IAudioCallback.h"
#include "platform/sorrel/browser/uAudioBrowser.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cStationSettings.h"
#include "platform/sorrel/faces/uHDItem.h"
#include "platform/wendlock/cUser.h"
#include "tests/support/Waits.h"

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>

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
        {vk::Up, S | C | A, false, Effect::Action, laDisplayUp, -1, true},
        {vk::Down, 0, false, Effect::Action, laDisplayDown, -1, true},
        {vk::Prior, C | S, false, Effect::PreviousHour, 0, -1, true},
        {vk::Prior, C, false, Effect::Action, laDisplayPageUp, -1, true},
        {vk::Next, C | S, false, Effect::NextHour, 0, -1, true},
        {vk::Next, 0, false, Effect::Action, laDisplayPageDown, -1, true},
        {vk::Home, C, false, Effect::Action, laHome, -1, true},
        {vk::Delete, S, false, Effect::Action, laDeleteItem, -1, false},
        {vk::Delete, C | S, false, Effect::Action, laDeleteItem, -1, false},
        {vk::Delete, 0, false, Effect::Action, laSoftDeleteItem, -1, false},
        {vk::Delete, C, false, Effect::Action, laSoftDeleteItem, -1, false},
        {vk::Back, C, false, Effect::Action, laToggleCurrentEnding, -1, true},
        {vk::Back, 0, false, Effect::None, 0, -1, false},
        {vk::Back, 0, true, Effect::Action, laToggleCurrentEnding, -1, true},
        {vk::Back, C | S, true, Effect::None, 0, -1, false},
        {vk::Pause, A, false, Effect::Action, laTogglePlayoutMode, -1, false},
        {'C', C, false, Effect::Action, laCopyItem, -1, true},
        {'C', C | S, false, Effect::None, 0, -1, false},
        {'C', 0, false, Effect::None, 0, -1, false},
        {'X', C, false, Effect::Action, laCutItem, -1, true},
        {'V', C, false, Effect::Action, laPasteItem, 1, true},
        {'Z', C, false, Effect::Action, laSwapItem, 1, true},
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
        openWindow();
    }
    void TearDown() override
    {
        window.reset();
        LogFunctions::SetStationClockOffset(0);
        StationFixture::TearDown();
    }
    // A new window showing the start of hour 10 on its second line.
    void openWindow()
    {
        window = std::make_unique<frmLogDisplay>();
        window->resize(1000, 700);
        // The keys' actions run where the program runs them: the editing half's dispatcher.
        window->Actions = std::make_shared<cLogActionDispatcher>();
        window->IsConnected = [] { return true; };
        window->show();
        QApplication::processEvents();
        window->LoadSettings(false);
        window->ScrollByPage = true;
        showHourStart(10);
        ASSERT_DOUBLE_EQ(window->HighlightReference, hourRef(10));
        ASSERT_EQ(window->HighlightLine, 2);
        ASSERT_GT(window->NumberVisibleLogLines, 6);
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
    static int hourOf(double reference)
    {
        return static_cast<int>(std::floor((reference - kztest::kSampleDay) * 24 + 1e-6));
    }
    // The entries drawn, top to bottom, are the station's as it now holds them.
    void expectDrawnAsStored(const char* when)
    {
        QList<double> drawn;
        for (int i = 1; i <= window->NumberVisibleLogLines; ++i)
            if (window->Line(i).Reference > 0)
                drawn.append(window->Line(i).Reference);
        ASSERT_FALSE(drawn.isEmpty()) << when;
        QList<double> held;
        for (int h = hourOf(drawn.first()); h <= hourOf(drawn.last()); ++h)
            held += hourEntries(h);
        const auto at = held.indexOf(drawn.first());
        ASSERT_GE(at, 0) << when;
        EXPECT_EQ(drawn, held.mid(at, drawn.size())) << when;
    }
    // The visible line showing the stored entry with that title; 0 for none.
    int lineOf(const QString& title) const
    {
        for (int i = 1; i <= window->NumberVisibleLogLines; ++i)
            if (const auto item = stored(window->Line(i).Reference); item && item->ItemTitle == title)
                return i;
        return 0;
    }
    void click(int line, int x = 200, int shift = 0)
    {
        window->picLog_MouseDown(1, shift, x, middle(line));
        window->picLog_MouseUp(1, shift, x, middle(line));
    }
    // Black pixels along the top and left edges of a line's selection frame.
    int frameDots(int line) const
    {
        const tyLogDisplayLine& l = window->Line(line);
        const QImage& image = window->picLog->Image();
        int dots = 0;
        for (int x = l.Left + 1; x <= l.Right - 2; ++x)
            dots += image.pixel(x, l.Top + 1) == qRgb(0, 0, 0);
        for (int y = l.Top + 2; y <= l.Bottom - 2; ++y)
            dots += image.pixel(l.Left + 1, y) == qRgb(0, 0, 0);
        return dots;
    }
    // The segue editor open in the window: each redraw that moves the highlight
    // locks the new join on the station, and duringWait runs once inside that
    // wait, as input arriving meanwhile is handled.
    void openSegueEditorWithAWait()
    {
        tySegueLinkHooks hooks;
        hooks.LockItem = [this](double ref) {
            if (auto act = std::exchange(duringWait, nullptr))
                act();
            mChannel->LockItem(ref);
        };
        auto link = std::make_unique<cLogSegueLink>(window->pnlLogItemInformation, hooks);
        link->Editor()->OpenEditor();
        window->setSegueEditor(std::move(link));
        window->LoadSettings(false);
    }
    std::unique_ptr<frmLogDisplay> window;
    std::function<void()> duringWait;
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
    // A page key first takes the highlight to the bottom (top) line, then pages.
    const int lines = window->NumberVisibleLogLines;
    EXPECT_EQ(key(vk::Next), 0);
    EXPECT_EQ(window->HighlightLine, lines);
    EXPECT_DOUBLE_EQ(window->HighlightReference, window->Line(lines).Reference);
    const double bottom = window->HighlightReference;
    EXPECT_EQ(key(vk::Next), 0);
    EXPECT_DOUBLE_EQ(window->Line(1).Reference, bottom) << "the page moved on: the bottom line is on top";
    EXPECT_EQ(key(vk::Prior), 0);
    EXPECT_EQ(window->HighlightLine, 1);
    EXPECT_DOUBLE_EQ(window->HighlightReference, window->Line(1).Reference);
    showHourStart(10);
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
    // The ticks are stepped here: the real timer must not add its own while the
    // redraw waits for the peer on a loaded machine.
    window->hovScroll_MouseDown(false);
    window->tmrScroll->blockSignals(true);
    window->tmrScroll_Timer();
    EXPECT_EQ(window->tmrScroll->interval(), 100);
    window->tmrScroll_Timer();
    window->tmrScroll->blockSignals(false);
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

// ---- Drag and drop on the list ----

namespace {

// Sends a drag event with a real text payload to the list, as Qt delivers it.
int32_t sendDrag(frmLogDisplay& w, QEvent::Type type, const QString& text, int y,
                 Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMimeData data;
    data.setText(text);
    const QPointF at(200, y);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    std::unique_ptr<QDropEvent> e;
    if (type == QEvent::DragEnter)
        e = std::make_unique<QDragEnterEvent>(at.toPoint(), offered, &data, Qt::LeftButton, mods);
    else if (type == QEvent::DragMove)
        e = std::make_unique<QDragMoveEvent>(at.toPoint(), offered, &data, Qt::LeftButton, mods);
    else
        e = std::make_unique<QDropEvent>(at, offered, &data, Qt::LeftButton, mods);
    // Moves and drops go to the widget that took the drag's enter, as in a real drag.
    if (type != QEvent::DragEnter) {
        QDragEnterEvent enter(at.toPoint(), offered, &data, Qt::LeftButton, mods);
        QApplication::sendEvent(w.picLog, &enter);
    }
    QApplication::sendEvent(w.picLog, e.get());
    if (!e->isAccepted())
        return 0;
    return e->dropAction() == Qt::CopyAction ? 1 : e->dropAction() == Qt::MoveAction ? 2 : 0;
}

} // namespace

TEST_F(LogNavigation, DragTextsOfTheLogsEntries)
{
    mLog->DatabaseInfo()->Name = QStringLiteral("Main");
    showHourStart(11);
    // Line 2 the hour start, 3 the top of the hour (no cart), 4 the station ident with its cart.
    const double top = window->Line(3).Reference, ident = window->Line(4).Reference;
    window->LogEditTempoIndexNo = hourRef(11);
    EXPECT_EQ(window->lblTempoNXTEntry_OLEStartDrag(), QString()) << "an hour start is not dragged";
    window->LogEditTempoIndexNo = top;
    auto topText = DragTexts::Read(window->lblTempoNXTEntry_OLEStartDrag());
    ASSERT_TRUE(topText);
    EXPECT_EQ(topText->kind, DragTexts::Kind::LogEntry);
    EXPECT_EQ(topText->Type, itAbsoluteTime);
    EXPECT_EQ(topText->StationDatabase, QStringLiteral("Main"));
    EXPECT_DOUBLE_EQ(topText->LogReference, top);
    window->LogEditTempoIndexNo = ident;
    auto cartText = DragTexts::Read(window->lblTempoNXTEntry_OLEStartDrag());
    ASSERT_TRUE(cartText);
    EXPECT_EQ(cartText->kind, DragTexts::Kind::HardDiskItem);
    EXPECT_EQ(cartText->Reference, stored(ident)->HDReference);
    EXPECT_DOUBLE_EQ(cartText->LogReference, ident);
}

TEST_F(LogNavigation, DragOverAnswersTheEffectAndDrawsTheMarker)
{
    mLog->DatabaseInfo()->Name = QStringLiteral("Main");
    showHourStart(11);
    const double dragged = window->Line(5).Reference;
    const QString own = DragTexts::LogEntryText(itAbsoluteTime, QStringLiteral("MAIN"), dragged);
    const QString other = DragTexts::LogEntryText(itAbsoluteTime, QStringLiteral("Elsewhere"), 77);
    const QString cart = QStringLiteral(" !KZHardDiskItem Reference=0005");
    struct Case {
        const char* name;
        QString text;
        double dragged;
        int line;
        Qt::KeyboardModifiers mods;
        int effect;
    } cases[] = {
        {"own entry elsewhere in the log: move", own, dragged, 8, Qt::NoModifier, 2},
        {"own entry with Ctrl: still a move", own, dragged, 8, Qt::ControlModifier, 2},
        {"over the dragged entry itself", own, dragged, 5, Qt::NoModifier, 0},
        {"just below its own place", own, dragged, 6, Qt::NoModifier, 0},
        {"another database: move", other, 0, 8, Qt::NoModifier, 2},
        {"another database with Ctrl: copy", other, 0, 8, Qt::ControlModifier, 1},
        {"a cart from the browser: copy", cart, 0, 6, Qt::NoModifier, 1},
        {"a cart the station does not have", QStringLiteral(" !KZHardDiskItem Reference=9000"), 0, 6,
         Qt::NoModifier, 0},
        {"a cart number with letters", QStringLiteral(" !KZHardDiskItem Reference=12abc"), 0, 6,
         Qt::NoModifier, 0},
        {"a path for a reference", QStringLiteral(" !KZHardDiskItem Reference=5/../x"), 0, 6, Qt::NoModifier,
         0},
        {"an item of another window", QStringLiteral(" !KZTLItem Reference=3"), 0, 6, Qt::NoModifier, 1},
        {"an unknown kind", QStringLiteral("hello Reference=5"), 0, 6, Qt::NoModifier, 0},
    };
    for (const Case& c : cases) {
        gDragLogReference = c.dragged;
        const int y = middle(c.line);
        EXPECT_EQ(sendDrag(*window, QEvent::DragMove, c.text, y, c.mods), c.effect) << c.name;
        EXPECT_EQ(window->DropMarkLine(), c.effect ? c.line : 0) << c.name;
        EXPECT_EQ(window->picLog->DropMarkY(), c.effect ? window->Line(c.line).Top : -1) << c.name;
    }
    QDragLeaveEvent leave;
    QApplication::sendEvent(window->picLog, &leave);
    EXPECT_EQ(window->DropMarkLine(), 0) << "leaving the list erases the marker";
    EXPECT_EQ(window->picLog->DropMarkY(), -1);
    gDragLogReference = 0;
}

TEST_F(LogNavigation, DropsMoveAndAddOnThePeer)
{
    mLog->DatabaseInfo()->Name = QStringLiteral("Main");
    showHourStart(11);
    const QList<double> before = hourEntries(11);
    const double moving = window->Line(4).Reference;
    const double target = window->Line(8).Reference;
    const QString movingCart = stored(moving)->HDReference, movingTitle = stored(moving)->ItemTitle;
    window->HighlightReference = target;
    window->HighlightLine = 8;
    window->UpdateDisplay(true, false, true);
    ASSERT_DOUBLE_EQ(window->Line(4).Reference, moving);

    // A drop just below its own place changes nothing and asks nothing.
    clearSent();
    gDragLogReference = moving;
    const QString own = DragTexts::CartText(stored(moving)->HDReference, QStringLiteral("Main"), moving);
    EXPECT_EQ(sendDrag(*window, QEvent::Drop, own, middle(5)), 0);
    EXPECT_EQ(sent(QStringLiteral("KIVC_MOVELOGITEM")), 0);

    // The move: the entry goes before the target, and the highlight follows it.
    EXPECT_EQ(sendDrag(*window, QEvent::Drop, own, middle(8)), 2);
    EXPECT_EQ(sent(QStringLiteral("KIVC_MOVELOGITEM")), 1);
    gDragLogReference = 0;
    QList<double> after = hourEntries(11);
    ASSERT_EQ(after.size(), before.size());
    const int at = static_cast<int>(after.indexOf(target));
    ASSERT_GT(at, 0);
    EXPECT_EQ(stored(after[at - 1])->HDReference, movingCart);
    EXPECT_EQ(stored(after[at - 1])->ItemTitle, movingTitle);
    EXPECT_DOUBLE_EQ(window->HighlightReference, after[at - 1]);
    expectDrawnAsStored("after the move");
    EXPECT_EQ(lineOf(movingTitle) + 1, lineOf(stored(target)->ItemTitle)) << "drawn in its new place";

    // A cart from the browser is added before the entry under the pointer.
    clearSent();
    const double under = window->Line(6).Reference;
    EXPECT_EQ(sendDrag(*window, QEvent::Drop, QStringLiteral(" !KZHardDiskItem Reference=005"), middle(6)),
              1);
    EXPECT_EQ(sent(QStringLiteral("KIVC_ADDHDORLIBITEM")), 1);
    after = hourEntries(11);
    ASSERT_EQ(after.size(), before.size() + 1);
    const int added = static_cast<int>(after.indexOf(under)) - 1;
    ASSERT_GE(added, 0);
    EXPECT_EQ(stored(after[added])->HDReference, QStringLiteral("5"));
    expectDrawnAsStored("after the cart was added");

    // Refused texts reach nothing on the peer.
    clearSent();
    for (const QString& text : {QStringLiteral(" !KZHardDiskItem Reference=12abc"),
                                DragTexts::LogEntryText(itAbsoluteTime, QStringLiteral("Elsewhere"), 77),
                                QStringLiteral(" !KZTLItem Reference=3")}) {
        sendDrag(*window, QEvent::Drop, text, middle(6));
        EXPECT_EQ(sent(QStringLiteral("KIVC_ADDHDORLIBITEM")) + sent(QStringLiteral("KIVC_ADDHDITEM")) +
                      sent(QStringLiteral("KIVC_MOVELOGITEM")),
                  0)
            << text.toStdString();
    }
    EXPECT_EQ(hourEntries(11).size(), before.size() + 1);
}

TEST_F(LogNavigation, EditsAreDrawnAsTheStationNowHoldsThem)
{
    mLog->DatabaseInfo()->Name = QStringLiteral("Main");
    // The highlight stays on the hour start, so every redraw starts from the same entry.
    showHourStart(11);
    // What a drag of the entry on that line carries.
    auto entryText = [&](int line) {
        window->LogEditTempoIndexNo = window->Line(line).Reference;
        return window->lblTempoNXTEntry_OLEStartDrag();
    };
    auto move = [&](int from, int before) {
        gDragLogReference = window->Line(from).Reference;
        const int32_t effect = sendDrag(*window, QEvent::Drop, entryText(from), middle(before));
        gDragLogReference = 0;
        return effect;
    };
    struct Case {
        const char* name;
        std::function<void()> edit;
        const char* sent;
    } cases[] = {
        {"an entry moved down", [&] { EXPECT_EQ(move(4, 7), 2); }, "KIVC_MOVELOGITEM"},
        {"an entry moved up", [&] { EXPECT_EQ(move(7, 3), 2); }, "KIVC_MOVELOGITEM"},
        {"a cart dropped in",
         [&] {
             EXPECT_EQ(
                 sendDrag(*window, QEvent::Drop, QStringLiteral(" !KZHardDiskItem Reference=7"), middle(5)),
                 1);
         },
         "KIVC_ADDHDORLIBITEM"},
        {"an entry deleted softly", [&] { click(6, 22); }, "KIVC_DELETERESTOREITEM"},
    };
    for (const Case& c : cases) {
        const double top = window->Line(1).Reference;
        clearSent();
        c.edit();
        EXPECT_EQ(sent(QString::fromLatin1(c.sent)), 1) << c.name;
        ASSERT_DOUBLE_EQ(window->Line(1).Reference, top) << c.name << ": the list starts where it did";
        expectDrawnAsStored(c.name);
    }
}

// ---- The cart browser panel ----

namespace {

class cTestCartBrowser : public ILogCartBrowser {
public:
    uAudioBrowser* Browser = new uAudioBrowser;
    QWidget* BrowserWidget() override { return Browser; }
    void SetPlaySysAudio(std::shared_ptr<IPlaySysAudio> Value) override { Browser->setPlaySysAudio(Value); }
    void SetCurrentUser(std::shared_ptr<cUser> Value) override { Browser->setCurrentUser(Value); }
};

void settle(uAudioBrowser& b)
{
    QElapsedTimer t;
    t.start();
    while (b.SearchRunning() && t.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

TEST_F(LogNavigation, CartBrowserPanelFindAndJump)
{
    auto panel = std::make_unique<cTestCartBrowser>();
    uAudioBrowser* b = panel->Browser;
    window->setCartBrowser(std::move(panel));
    window->setCartBrowserVisible(true);
    ASSERT_TRUE(window->CartBrowserVisible);
    b->setPlaySysAudio(gPlaySysAudio);
    b->Initialise();
    EXPECT_EQ(window->cmdBrowserFind->Caption(), QStringLiteral("Stop"));
    EXPECT_EQ(window->lblBrowserSearch->text(), QStringLiteral("<All Audio>"));

    // Find while the listing runs stops it and asks nothing.
    int asked = 0;
    QString answer;
    bool answerOk = true;
    window->AskSearchString = [&](const QString& initial, bool showAll, QString& text) {
        ++asked;
        EXPECT_FALSE(showAll);
        EXPECT_EQ(initial, b->SearchText());
        text = answer;
        return answerOk;
    };
    window->cmdBrowserFind_Click();
    EXPECT_FALSE(b->SearchRunning());
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(window->cmdBrowserFind->Caption(), QStringLiteral("Find"));

    answer = QStringLiteral("Ivy");
    window->cmdBrowserFind_Click();
    EXPECT_EQ(window->lblBrowserSearch->text(), QStringLiteral("Ivy"));
    settle(*b);
    EXPECT_EQ(b->List()->topLevelItemCount(), 3);
    answerOk = false;
    window->cmdBrowserFind_Click();
    EXPECT_EQ(b->SearchText(), QStringLiteral("Ivy")) << "a cancelled prompt changes nothing";
    answerOk = true;
    answer.clear();
    window->cmdBrowserFind_Click();
    EXPECT_EQ(window->lblBrowserSearch->text(), QStringLiteral("<All Audio>"));
    EXPECT_EQ(asked, 3);

    // Jump: the keypad opens over the log window, its preview shows the peer's cart.
    b->setSearchText(QStringLiteral("Ivy"));
    window->cmdBrowserJump_Click();
    EXPECT_TRUE(b->SearchText().isEmpty()) << "jump lists all audio";
    frmJumpToCart* pad = window->JumpToCart();
    ASSERT_TRUE(pad->isVisible());
    EXPECT_FALSE(pad->isModal());
    EXPECT_EQ(pad->JumpRequestForm, window->BrowserCallback());
    pad->DigitKey(1);
    pad->DigitKey(3);
    ASSERT_TRUE(pad->Preview()->HDItem());
    EXPECT_EQ(pad->Preview()->HDItem()->Title, QStringLiteral("Salt and Stone"));
    pad->OkKey();
    EXPECT_FALSE(pad->isVisible());
    EXPECT_EQ(pad->JumpRequestForm, nullptr);
    settle(*b);
    EXPECT_EQ(b->HDReference(), QStringLiteral("13")) << "selected once the listing reaches it";

    // The callback: only event 0 moves the browser.
    window->BrowserCallback()->Callback(1, QStringLiteral("7"), QString(), QString(), false);
    EXPECT_EQ(b->HDReference(), QStringLiteral("13"));
    window->BrowserCallback()->Callback(0, QStringLiteral("7"), QString(), QString(), false);
    EXPECT_EQ(b->HDReference(), QStringLiteral("7"));
    settle(*b);
}

// ---- The notes panel ----

TEST_F(LogNavigation, NotesPanelShowsScrollsAndWraps)
{
    struct Case {
        QString notes;
        QString shown;
        bool timer;
    } cases[] = {
        {QString(), QStringLiteral("(No notes for this item)"), true},
        {QStringLiteral("Read the weather"), QStringLiteral("Read the weather"), true},
        {QStringLiteral("bad") + QChar(0) + QStringLiteral("text"), QString(), false},
    };
    for (const Case& c : cases) {
        window->mstrLogNotes = c.notes;
        window->ShowNotes();
        EXPECT_EQ(window->rtfLogNotes->toPlainText(), c.shown) << c.notes.toStdString();
        EXPECT_EQ(window->tmrScrollInformation->isActive(), c.timer) << c.notes.toStdString();
        if (c.timer) {
            EXPECT_EQ(window->tmrScrollInformation->interval(), 2000);
        }
    }
    // Long notes: one unit a tick after the pause, back to the top after the end.
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("Line %1 of the running order").arg(i);
    window->mstrLogNotes = lines.join(QLatin1Char('\n'));
    window->ShowNotes();
    QScrollBar* bar = window->rtfLogNotes->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    window->tmrScrollInformation_Timer();
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(window->tmrScrollInformation->interval(), 100);
    bar->setValue(bar->maximum());
    window->tmrScrollInformation_Timer();
    EXPECT_EQ(bar->value(), bar->minimum());
    // A click on the picture stops the scrolling and puts the caret at the start
    // (and edits a script's notes: the notes window is not shown here).
    LogFunctions::ShowNotesWindow = [](const std::shared_ptr<cLogItem>&, const QFont&, bool, bool) {
        return QVariant(false);
    };
    window->imgInformationPic_Click();
    LogFunctions::ShowNotesWindow = nullptr;
    EXPECT_FALSE(window->tmrScrollInformation->isActive());
    EXPECT_EQ(window->rtfLogNotes->textCursor().position(), 0);
}

TEST_F(LogNavigation, AClickShowsTheItemsNotes)
{
    showHourStart(11);
    const tyLogDisplayLine l = window->Line(3);
    auto row = mPeer->store().item(QStringLiteral("Main"), l.Reference);
    ASSERT_TRUE(row);
    row->Notes = QStringLiteral("Back-announce the weather");
    mPeer->store().putItem(QStringLiteral("Main"), *row);
    mLog->UpdateCache(l.Reference, 5, true);
    window->picLog_MouseDown(1, 0, 200, middle(3));
    window->picLog_MouseUp(1, 0, 200, middle(3));
    EXPECT_DOUBLE_EQ(window->HighlightReference, l.Reference);
    EXPECT_EQ(window->rtfLogNotes->toPlainText(), QStringLiteral("Back-announce the weather"));
    EXPECT_TRUE(window->tmrScrollInformation->isActive());
}

// A script whose notes are rich text, edited from the notes panel's edit
// picture: the presenter reads and types words, and the log shows them.
TEST_F(LogNavigation, RichTextNotesAreEditedAsTheirWords)
{
    double script = 0;
    for (double ref : hourEntries(12))
        if (stored(ref)->ItemType == itScript &&
            stored(ref)->StudioNotes.startsWith(QLatin1String("{\\rtf1")))
            script = ref;
    ASSERT_GT(script, 0);
    const QString words = QStringLiteral("Read the weather at 12:30\nCaf\u00e9 opening \u20ac5 entry");
    auto user = std::make_shared<cUser>();
    cUserPermissions rights;
    rights.EditLog = true;
    user->SetPermissions(rights, {});
    LogFunctions::CurrentUser = [user] { return user; };
    QString inTheBox;
    LogFunctions::ShowNotesWindow = [&](const std::shared_ptr<cLogItem>& item, const QFont& font,
                                        bool allowEdits, bool editExisting) -> QVariant {
        frmLogItemNotes notes;
        notes.Fill(item, font, allowEdits, editExisting);
        notes.show();
        inTheBox = notes.txtStudioNotes->toPlainText();
        // A line of the presenter's own after the last one.
        notes.txtStudioNotes->setFocus();
        QTest::keyClick(notes.txtStudioNotes, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(notes.txtStudioNotes, Qt::Key_Return);
        QTest::keyClicks(notes.txtStudioNotes, QStringLiteral("Traffic first."));
        notes.SaveNotes();
        return notes.Saved();
    };
    window->HighlightReference = script;
    window->HighlightLine = 2;
    window->UpdateDisplay(true, false, true);
    EXPECT_EQ(window->rtfLogNotes->toPlainText(), words);

    window->picLogNotesEdit_Click();
    LogFunctions::ShowNotesWindow = nullptr;
    LogFunctions::CurrentUser = nullptr;
    EXPECT_EQ(inTheBox, words) << "the notes window shows the words, not the codes";
    const QString saved = words + QStringLiteral("\nTraffic first.");
    EXPECT_EQ(stored(script)->StudioNotes, saved);
    // The line's title is the first line of the words, and the panel keeps every line.
    ASSERT_DOUBLE_EQ(window->Line(window->HighlightLine).Reference, script);
    window->DrawLogItemLine(window->HighlightLine, mLog->GetLogItemDisplay(script));
    EXPECT_EQ(window->DrawnText(1).Text, QStringLiteral("Read the weather at 12:30"));
    EXPECT_EQ(window->rtfLogNotes->toPlainText(), saved);
}

// ---- What the pointer leaves drawn and acts on ----

TEST_F(LogNavigation, TheSelectionIsFramed)
{
    // Hour 7 from its advert break: line 3 is Advert 3, line 4 Advert 4.
    const QList<double> hour = hourEntries(7);
    window->HighlightReference = hour.at(8);
    window->HighlightLine = 2;
    window->UpdateDisplay(true, false, true);
    ASSERT_EQ(lineOf(QStringLiteral("Advert 3")), 3);
    ASSERT_EQ(lineOf(QStringLiteral("Advert 4")), 4);
    click(4);
    ASSERT_EQ(window->HighlightLine, 4);
    int unframed[6] = {};
    for (int line = 2; line <= 5; ++line)
        unframed[line] = frameDots(line);

    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<int> framed;
    } cases[] = {
        {"Shift+click on the entry above frames both",
         [&] {
             window->picLog_MouseDown(1, kzos::kShiftMask, 200, middle(3));
             window->picLog_MouseUp(1, kzos::kShiftMask, 200, middle(3));
         },
         {3, 4}},
        {"one entry alone is not framed",
         [&] {
             window->setSelection(window->Line(4).Reference, window->Line(4).Reference);
             window->UpdateDisplay(true, false, true);
         },
         {}},
        {"one entry waiting to be pasted is framed",
         [&] {
             window->setClipboardMode(1);
             window->UpdateDisplay(true, false, true);
         },
         {4}},
    };
    for (const Case& c : cases) {
        c.act();
        ASSERT_EQ(window->HighlightLine, 4) << c.name;
        for (int line = 2; line <= 5; ++line) {
            const bool framed = std::find(c.framed.begin(), c.framed.end(), line) != c.framed.end();
            if (framed)
                EXPECT_GT(frameDots(line), unframed[line] + 100) << c.name << ", line " << line;
            else
                EXPECT_EQ(frameDots(line), unframed[line]) << c.name << ", line " << line;
        }
    }
    window->setClipboardMode(0);
}

namespace {

// Sends the presses and releases of a pointer on the list as Qt delivers them.
void sendMouse(frmLogDisplay& w, QEvent::Type type, int y, Qt::MouseButton button = Qt::LeftButton)
{
    const QPointF at(200, y);
    QMouseEvent e(type, at, w.picLog->mapToGlobal(at), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                  Qt::NoModifier);
    QApplication::sendEvent(w.picLog, &e);
}

} // namespace

TEST_F(LogNavigation, PointerInputWhileARedrawWaitsActsOnTheLineUnderThePointer)
{
    openSegueEditorWithAWait();
    QList<double> edited;
    QObject::connect(window.get(), &frmLogDisplay::LogEditItemRequest, [&](double ref, bool& handled) {
        edited.append(ref);
        handled = true;
    });

    // A double-click on line 5: its second press comes while the first click's redraw waits.
    showHourStart(11);
    const double fifth = window->Line(5).Reference;
    duringWait = [&] {
        sendMouse(*window, QEvent::MouseButtonDblClick, middle(5));
        sendMouse(*window, QEvent::MouseButtonRelease, middle(5));
    };
    sendMouse(*window, QEvent::MouseButtonPress, middle(5));
    sendMouse(*window, QEvent::MouseButtonRelease, middle(5));
    EXPECT_FALSE(duringWait) << "the redraw waited on the station";
    EXPECT_EQ(edited, QList<double>{fifth}) << "the entry double-clicked is edited";

    // A click on another line while a redraw waits: that line ends up highlighted and drawn so.
    showHourStart(11);
    double clicked = 0;
    duringWait = [&] {
        const int line = window->NumberVisibleLogLines - 1;
        clicked = window->Line(line).Reference;
        sendMouse(*window, QEvent::MouseButtonPress, middle(line));
        sendMouse(*window, QEvent::MouseButtonRelease, middle(line));
    };
    sendMouse(*window, QEvent::MouseButtonPress, middle(4));
    sendMouse(*window, QEvent::MouseButtonRelease, middle(4));
    ASSERT_GT(clicked, 0);
    EXPECT_DOUBLE_EQ(window->HighlightReference, clicked);
    EXPECT_DOUBLE_EQ(window->Line(window->HighlightLine).Reference, clicked)
        << "the highlight is drawn there";
    EXPECT_EQ(window->Line(window->HighlightLine).Bottom - window->Line(window->HighlightLine).Top + 1,
              window->BaseLogHighlightLineHeight);

    // The list shrinks while a redraw waits: it is drawn again for its new size.
    showHourStart(11);
    const int low = window->NumberVisibleLogLines - 1;
    duringWait = [&] { window->resize(window->width(), window->height() - 250); };
    sendMouse(*window, QEvent::MouseButtonPress, middle(low));
    sendMouse(*window, QEvent::MouseButtonRelease, middle(low));
    EXPECT_FALSE(duringWait);
    QApplication::processEvents();
    ASSERT_LT(window->NumberVisibleLogLines, low);
    const tyLogDisplayLine shown = window->Line(window->HighlightLine);
    EXPECT_GT(shown.Reference, 0);
    EXPECT_LE(shown.Bottom, window->picLog->height()) << "the highlighted line is in sight";
    EXPECT_EQ(shown.Bottom - shown.Top + 1, window->BaseLogHighlightLineHeight);
}

// The window deleted while one of its handlers waits on the station, at each
// request of the handler in turn: the handler stops at that wait, touching
// nothing of the window (the sanitizer sees to that), and asks the station
// nothing more than the rest of an edit already under way. Each shard takes
// every kShards-th handler, as every wait costs a new window.
constexpr int kShards = 4;
class WindowDeleted : public LogNavigation, public ::testing::WithParamInterface<int> {};

TEST_P(WindowDeleted, AHandlerStopsAtTheWaitInWhichItsWindowIsDeleted)
{
    mLog->DatabaseInfo()->Name = QStringLiteral("Main");
    const QString cart = QStringLiteral(" !KZHardDiskItem Reference=0005");
    // Hour 7 is live and past, so its entries may be changed.
    auto showHour7 = [&] {
        window->HighlightReference = hourEntries(7).at(3);
        window->HighlightLine = 2;
        window->UpdateDisplay(true, false, true);
    };
    const int sw = window->picLog->width();
    const QStringList none;
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> run;
        QStringList finishing; // the requests of an edit under way that may still follow
    } handlers[] = {
        {"page down", [] {}, [&] { window->QScrollDown(window->NumberVisibleLogLines - 1); }, none},
        {"page up", [] {}, [&] { window->QScrollUp(window->NumberVisibleLogLines - 1); }, none},
        {"next hour", [] {}, [&] { window->ShowNextHour(); }, none},
        {"previous hour", [] {}, [&] { window->ShowPreviousHour(); }, none},
        {"jump to now", [] {}, [&] { window->JumpToNow(false); }, none},
        {"wheel", [] {}, [&] { window->HWndGrab1_WindowsMouseWheel(-120 * 20); }, none},
        {"click on a line", [] {}, [&] { click(5); }, none},
        {"click with the segue editor open", [&] { openSegueEditorWithAWait(); }, [&] { click(5); }, none},
        {"the end-type icon",
         showHour7,
         [&] { click(3, sw - 24); },
         {"KIVC_GETLOGSECTION", "KIVC_SENDLOGENTRY"}},
        {"the type icon", showHour7, [&] { click(3, 22); }, {"KIVC_DELETERESTOREITEM", "KIVC_GETLOGSECTION"}},
        {"a cart dragged over", showHour7, [&] { window->picLog_OLEDragOver(&cart, 0, middle(5), 2); }, none},
        {"a cart dropped",
         showHour7,
         [&] { window->picLog_OLEDragDrop(&cart, 0, middle(5)); },
         {"KIVC_ADDHDORLIBITEM", "KIVC_GETLOGSECTION"}},
        {"an entry moved", showHour7,
         [&] {
             gDragLogReference = window->Line(3).Reference;
             const QString entry =
                 DragTexts::LogEntryText(itAbsoluteTime, QStringLiteral("Main"), gDragLogReference);
             window->picLog_OLEDragDrop(&entry, 0, middle(6));
         },
         none},
    };
    for (size_t i = static_cast<size_t>(GetParam()); i < std::size(handlers); i += kShards) {
        const auto& h = handlers[i];
        int waits = 0;
        for (int n = 1;; ++n) {
            openWindow();
            h.prepare();
            mLog->ClearCache();
            // The window goes in the nested loop that follows the n-th request
            // the handler makes; a request started after that is the handler's.
            int started = 0, after = 0;
            bool deleted = false;
            QStringList lines;
            const QMetaObject::Connection requests =
                QObject::connect(mChannel.get(), &cNetClientCmdChannel::RequestStarted, [&] {
                    if (deleted)
                        ++after;
                    else if (++started == n)
                        QTimer::singleShot(0, window.get(), [&] {
                            window.reset();
                            deleted = true;
                        });
                });
            const QMetaObject::Connection received =
                QObject::connect(mPeer.get(), &peer::StationPeer::lineReceived, [&](const QString& line) {
                    lines.append(line.section(QLatin1Char(' '), 0, 0));
                });
            h.run();
            QObject::disconnect(requests);
            gDragLogReference = 0;
            if (!deleted) {
                QObject::disconnect(received);
                break; // the handler waited fewer than n times
            }
            ++waits;
            // The requests arrive in the order they were sent: the last ones came after.
            EXPECT_TRUE(kztest::waitFor([&] { return lines.size() >= started + after; }));
            QObject::disconnect(received);
            for (const QString& keyword : lines.mid(lines.size() - after))
                EXPECT_TRUE(h.finishing.contains(keyword))
                    << h.name << ", deleted in wait " << n << ", then asked " << keyword.toStdString();
        }
        EXPECT_GT(waits, 0) << h.name << " waits on the station";
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, WindowDeleted, ::testing::Range(0, kShards));

// A double-click's edit runs the event loop while its dialog is up; the window
// taken away meanwhile is not touched when the dialog returns.
TEST_F(LogNavigation, ADoubleClickWhoseWindowGoesDuringTheEditStopsThere)
{
    QObject::connect(window.get(), &frmLogDisplay::LogEditItemRequest, [&](double, bool& handled) {
        handled = true;
        QTimer::singleShot(0, [&] { window.reset(); });
        EXPECT_TRUE(kztest::waitFor([&] { return !window; }));
    });
    window->picLog_DblClick();
    EXPECT_FALSE(window);
}

TEST_F(LogNavigation, AnEditWhileARedrawWaitsIsDrawn)
{
    openSegueEditorWithAWait();

    // Hour 7 (live and past: anyone may change it) from its first song; its second song on line 3.
    const QList<double> hour = hourEntries(7);
    window->HighlightReference = hour.at(3);
    window->HighlightLine = 2;
    window->UpdateDisplay(true, false, true);
    const double song = hour.at(4);
    ASSERT_DOUBLE_EQ(window->Line(3).Reference, song);
    const int x = window->picLog->width() - 240;
    auto fillOf = [&](int line) { return QColor(window->picLog->Image().pixel(x, middle(line))); };
    const QColor songColour = fillOf(3);

    // A click on line 5; while its redraw waits, the song's type icon deletes it.
    duringWait = [&] { click(3, 22); };
    click(5);
    ASSERT_FALSE(duringWait) << "the redraw waited on the station";
    ASSERT_EQ(window->HighlightLine, 5);
    ASSERT_DOUBLE_EQ(window->Line(3).Reference, song);
    const auto row = mPeer->store().item(QStringLiteral("Main"), song);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->Deleted) << "deleted on the station";
    EXPECT_EQ(fillOf(3), kzos::vbColorToQColor(window->clsRenderer->MainColour())) << "drawn deleted";

    // And restored the same way.
    duringWait = [&] { click(3, 22); };
    click(4);
    ASSERT_FALSE(duringWait);
    EXPECT_EQ(fillOf(3), songColour) << "drawn restored";
}

TEST_F(LogNavigation, IconColumnsOfALine)
{
    // Hour 7 is live and past, so anyone may change it. From its first song on
    // line 2: the second song on line 3 (its cart given a hook and a loop), the
    // voice link on line 4.
    const QList<double> hour = hourEntries(7);
    const double first = hour.at(3), song = hour.at(4), link = hour.at(5);
    auto cart = mPeer->store().cart(QStringLiteral("Main"), stored(song)->HDReference.toInt());
    ASSERT_TRUE(cart);
    cHDItem hooked;
    ASSERT_TRUE(hooked.Deserialise(cart->HDItem));
    hooked.HookLength(1) = 12;
    hooked.LoopLength = 4;
    cart->HDItem = hooked.Serialise();
    mPeer->store().putCart(QStringLiteral("Main"), *cart);

    QList<double> notesOpened;
    LogFunctions::ShowNotesWindow = [&](const std::shared_ptr<cLogItem>& item, const QFont&, bool, bool) {
        notesOpened.append(item->Reference);
        return QVariant(false);
    };
    const int sw = window->picLog->width();
    auto showFirstSong = [&] {
        window->HighlightReference = first;
        window->HighlightLine = 2;
        mLog->UpdateCache(first, window->NumberVisibleLogLines + 1, true);
        window->UpdateDisplay(true, false, true);
        ASSERT_DOUBLE_EQ(window->Line(3).Reference, song);
        ASSERT_DOUBLE_EQ(window->Line(4).Reference, link);
    };
    auto fillOf = [&](int line) { return QColor(window->picLog->Image().pixel(sw - 240, middle(line))); };
    auto statusIcon = [&](int line) {
        const tyLogDisplayLine& l = window->Line(line);
        return window->picLog->Image().copy(QRect(sw - 40, l.Top, 32, l.Bottom - l.Top));
    };

    // The end-type icon toggles the ending, and the new icon is drawn.
    showFirstSong();
    ASSERT_EQ(stored(song)->ScheduledEndType, etAuto);
    const QImage autoIcon = statusIcon(3);
    click(3, sw - 24);
    EXPECT_EQ(stored(song)->ScheduledEndType, etStop);
    EXPECT_NE(statusIcon(3), autoIcon);
    EXPECT_EQ(window->HighlightLine, 2) << "an icon click leaves the highlight";
    click(3, sw - 24);
    EXPECT_EQ(stored(song)->ScheduledEndType, etAuto);
    EXPECT_EQ(statusIcon(3), autoIcon);

    // The notes icon opens the entry's notes.
    click(4, 54);
    EXPECT_EQ(notesOpened, QList<double>{link});

    // The type icon deletes the entry softly, and a second click restores it.
    const QColor songColour = fillOf(3);
    click(3, 22);
    EXPECT_EQ(fillOf(3), kzos::vbColorToQColor(window->clsRenderer->MainColour())) << "drawn deleted";
    expectDrawnAsStored("after the soft delete");
    click(3, 22);
    EXPECT_EQ(fillOf(3), songColour) << "drawn restored";
    EXPECT_EQ(window->HighlightLine, 2);

    // The hook and loop icons belong to the line: a click on them highlights the song.
    click(3, sw - 55);
    EXPECT_EQ(window->HighlightLine, 3);
    EXPECT_DOUBLE_EQ(window->HighlightReference, song);

    // A right-click frames its target while the menu is open; the redraw after it removes the frame.
    showFirstSong();
    const QPoint corner(window->Line(4).Left, window->Line(4).Top);
    const QRgb before = window->picLog->Image().pixel(corner);
    QRgb during = before;
    window->ShowPopupEditMenu = [&](bool, bool) { during = window->picLog->Image().pixel(corner); };
    window->picLog_MouseDown(2, 0, 200, middle(4));
    window->picLog_MouseUp(2, 0, 200, middle(4));
    EXPECT_EQ(during & 0xFFFFFFu, ~before & 0xFFFFFFu) << "the frame inverts the line's edge";
    EXPECT_EQ(window->picLog->Image().pixel(corner), before);
    LogFunctions::ShowNotesWindow = nullptr;
}

TEST_F(LogNavigation, TheLogsKeysWorkWithoutAClick)
{
    // The window in its frame in the main window's client area, as the program shows it.
    QMdiArea area;
    area.resize(1100, 800);
    QMdiSubWindow* frame = area.addSubWindow(window.get(), Qt::FramelessWindowHint);
    struct GiveBack {
        QMdiSubWindow* frame;
        ~GiveBack() { frame->setWidget(nullptr); }
    } giveBack{frame};
    frame->resize(1000, 700);
    area.show();
    frame->show();
    QApplication::setActiveWindow(&area);
    area.setActiveSubWindow(frame);
    ASSERT_TRUE(kztest::waitForKeys(&area));
    window->LoadSettings(true);
    // A future hour, open to edits, from its first song.
    window->HighlightReference = hourEntries(11).at(3);
    window->HighlightLine = 2;
    window->UpdateDisplay(true, false, true);
    auto press = [](Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key);
    };
    EXPECT_TRUE(window.get() == QApplication::focusWidget() ||
                window->isAncestorOf(QApplication::focusWidget()));
    press(Qt::Key_Down);
    EXPECT_EQ(window->HighlightLine, 3) << "without a click";

    // A status message takes the focus while it shows; the log's keys still work, and after it.
    tyStatusMessage message;
    message.Reference = srCartAudio;
    message.Message = QStringLiteral("Downloading audio");
    window->pnlStatus->AddStatusMessage(message);
    ASSERT_TRUE(kztest::waitForKeys(&area));
    press(Qt::Key_Down);
    EXPECT_EQ(window->HighlightLine, 4) << "while a status message shows";
    window->pnlStatus->RemoveAllStatusMessages();
    ASSERT_TRUE(kztest::waitForKeys(&area));
    press(Qt::Key_Up);
    EXPECT_EQ(window->HighlightLine, 3) << "after the status message went";

    // The segue editor once clicked into takes its own keys; the log's keys still move the log.
    tySegueLinkHooks hooks;
    auto link = std::make_unique<cLogSegueLink>(window->pnlLogItemInformation, hooks);
    uSegueEditor* editor = link->Editor();
    editor->OpenEditor();
    window->setSegueEditor(std::move(link));
    window->LoadSettings(false);
    window->UpdateDisplay(true, false, true);
    ASSERT_TRUE(editor->HasItems());
    QTest::mouseClick(editor, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_EQ(QApplication::focusWidget(), editor);
    const double segue = editor->SeguePoint();
    press(Qt::Key_Left);
    EXPECT_NE(editor->SeguePoint(), segue) << "the editor's own key";
    press(Qt::Key_Down);
    EXPECT_EQ(window->HighlightLine, 4) << "the log's key";
}
