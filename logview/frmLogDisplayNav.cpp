// Moving through the log window: entries, pages and hours, jump to now, the
// scroll arrows, the wheel, the keys and the pointer on the list.
#include "logview/frmLogDisplay.h"

#include "controls/input/uHoverButton.h"
#include "engine/TAEFunctions.h"
#include "general/FormKeyPreview.h"
#include "general/kzGeneral.h"
#include "logview/LogFunctions.h"
#include "logview/LogKeys.h"
#include "logview/frmLogDisplayPrivate.h"
#include "platform/gadwall/cDateTimeFunctions.h"
#include "platform/os/OleDate.h"
#include "platform/os/VirtualKeys.h"
#include "platform/os/WaitGuard.h"
#include "platform/sorrel/IPlaySysGeneral.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cLogItem.h"
#include "station/CurrentItemInformation.h"
#include "station/PlaySysGlobals.h"
#include "station/cOnAirControl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>

// Turns keys, wheel, scroll arrows and pointer events into moves of the highlighted log entry.
// eventFilter receives the events and hands them to the handlers, which set HighlightReference
// (the entry) and HighlightLine (the row it is drawn on) and then call UpdateDisplay. A press, a
// move and a release on the list work together through mMouseDownX, mMouseDownY and mbDragArmed.
// Calls into the log can wait long enough for the window to be deleted, so a WaitGuard is taken
// first and tested before members are used again. The buttons and picLog must exist before
// wireNavigation runs, and the scroll handlers need the timer it creates.
void frmLogDisplay::wireNavigation()
{
    tmrScroll = new QTimer(this);
    tmrScroll->setInterval(100);
    connect(tmrScroll, &QTimer::timeout, this, &frmLogDisplay::tmrScroll_Timer);
    connect(hovUp, &uHoverButton::MouseDown, this,
            [this](int16_t&, int16_t&, float&, float&) { hovScroll_MouseDown(false); });
    connect(hovUp, &uHoverButton::MouseUp, this,
            [this](int16_t&, int16_t&, float&, float&) { hovScroll_MouseUp(false); });
    connect(hovDown, &uHoverButton::MouseDown, this,
            [this](int16_t&, int16_t&, float&, float&) { hovScroll_MouseDown(true); });
    connect(hovDown, &uHoverButton::MouseUp, this,
            [this](int16_t&, int16_t&, float&, float&) { hovScroll_MouseUp(true); });
    connect(hovPrevHour, &uHoverButton::Click, this, &frmLogDisplay::ShowPreviousHour);
    connect(hovNextHour, &uHoverButton::Click, this, &frmLogDisplay::ShowNextHour);
    picLog->installEventFilter(this);
    // Without tracking, Qt sends move events only while a button is held, which is all the drag
    // test in picLog_MouseMove needs.
    picLog->setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    // The window sees the keys of its controls first (see eventFilter).
    qApp->installEventFilter(this);
}

// ---- Entries, pages, hours ----

void frmLogDisplay::UpdateUserLastActive()
{
    // A move by the user ends the automatic following of the log; JumpToNow switches it on again.
    FollowTAE = false;
    mdLastUserActivity = cDateTimeFunctions::NowSplitDate();
    if (hovHome)
        hovHome->setToolTip(QStringLiteral("Click to jump to 'now' (and auto-follow Log Progress)"));
}

// Moves the highlight by Change entries while HighlightLine stays put, so the list slides under a
// fixed row. A missing log, a zero change or a reference of 0 leaves the display as it was, though
// the user still counts as active.
void frmLogDisplay::QScrollDown(int Change)
{
    UpdateUserLastActive();
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (!log || Change == 0)
        return;
    const kzos::WaitGuard alive(this);
    bool endReached = false;
    const double ref = log->GetItemReferenceByOffset(HighlightReference, Change, endReached);
    if (!alive || ref == 0)
        return;
    HighlightReference = ref;
    // At the end of the log a highlight on the last rows moves up by one. With 20 visible lines,
    // row 19 becomes 18, and as 18 is below the limit, further scrolling at the end does not move
    // it again.
    if (endReached && HighlightLine >= NumberVisibleLogLines - 1)
        --HighlightLine;
    UpdateDisplay(false, false, true);
}

// The mirror of QScrollDown: the offset is negated, and the row is kept even when the start of the
// log is reached.
void frmLogDisplay::QScrollUp(int Change)
{
    UpdateUserLastActive();
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (!log || Change == 0)
        return;
    const kzos::WaitGuard alive(this);
    bool endReached = false;
    const double ref = log->GetItemReferenceByOffset(HighlightReference, -Change, endReached);
    if (!alive || ref == 0)
        return;
    HighlightReference = ref;
    UpdateDisplay(false, false, true);
}

// Takes the hour start of the highlighted row, adds one hour and goes to the hour start of the
// first entry found from there. If nothing is found, the last entry of the log is the target.
void frmLogDisplay::ShowNextHour()
{
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (!log)
        return;
    UpdateUserLastActive();
    const kzos::WaitGuard alive(this);
    // Rows count from 1 to kMaxLogLines; the clamp keeps the index valid if the highlight lies
    // outside that range.
    const int line = std::clamp<int>(HighlightLine, 1, kMaxLogLines);
    kzos::tySplitDate sd = log->GetHourStartSD(Line(line).Reference);
    // The joined date counts in days, so the hour is added as a fraction of a day. 14:00 becomes
    // 15:00, and 23:00 carries over into the next date.
    sd = kzos::splitDate(kzos::joinSplitDate(sd) + 3600.0 / kzos::kSecondsPerDay);
    const double ref = log->GetFirstItemReference(log->GetHourFirstReferenceBySD(sd));
    if (!alive)
        return;
    double target = ref != 0 ? log->GetHourStartReference(ref) : log->GetLastItemReference(0);
    if (!alive || target == 0)
        return;
    HighlightReference = target;
    UpdateDisplay(true, false, true);
    if (!alive)
        return;
    // Focus, signal and speech come after the redraw and its alive test, as all three use the
    // window.
    focusHolder();
    emit LogItemClicked(HighlightReference);
    SpeakCurrentLogItem();
}

// From an entry inside an hour this goes to the start of that same hour; only from an hour start
// row does it go to the hour before. Two calls from the middle of 14:00 thus lead to 14:00 and
// then 13:00, if the log holds both.
void frmLogDisplay::ShowPreviousHour()
{
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (!log)
        return;
    UpdateUserLastActive();
    const kzos::WaitGuard alive(this);
    const tyLogDisplayLine& l = Line(std::clamp<int>(HighlightLine, 1, kMaxLogLines));
    // A step of 0.00001 day back from an hour start lands in the hour before.
    const double h =
        log->GetHourStartReference(l.ItemType == itHourStart ? l.Reference - 0.00001 : l.Reference);
    // The server answers "last" with the log's last entry whatever the reference,
    // so the hour start found stands for the entry at or before it.
    double ref = h > 0 ? h : 0;
    // No hour start was found, so the first entry of the log is used instead.
    if (alive && ref == 0)
        ref = log->GetFirstItemReference(0);
    if (!alive || ref == 0)
        return;
    // Asked again because the fallback above may give an entry that is not itself an hour start.
    const double start = log->GetHourStartReference(ref);
    if (!alive)
        return;
    HighlightReference = start;
    UpdateDisplay(true, false, true);
    if (!alive)
        return;
    focusHolder();
    emit LogItemClicked(HighlightReference);
    SpeakCurrentLogItem();
}

// Switches following on and highlights the entry estimated for the present time. Interactive
// decides what happens when the log has nothing from now on: the user gets a message, while an
// automatic call shows the last entry without one.
void frmLogDisplay::JumpToNow(bool Interactive)
{
    using kzGeneral::WriteDebugLog;
    constexpr int32_t level = 10;
    WriteDebugLog(QStringLiteral("Start frmLogDisplay:JumpToNow"), level, kzGeneral::diIndent);
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (!log) {
        WriteDebugLog(QStringLiteral("Exit frmLogDisplay:JumpToNow - no Station Database"), level,
                      kzGeneral::diOutdent);
        return;
    }
    const kzos::WaitGuard alive(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Qt keeps override cursors on a stack, so each one set must be restored once. The destructor
    // does this on every way out and uses no member, so it also works when the window is gone.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    FollowTAE = true;
    hovHome->setToolTip(QStringLiteral("Click to jump to 'now' (following Log Progress)"));
    // The present entry goes on the second row, which leaves one row above it for what came
    // before.
    HighlightLine = 2;
    // The engine stays in standby in this client: the log is asked where now is.
    const kzos::tySplitDate now = LogFunctions::StationNow();
    // No separate priming of the cache: the redraw reads the section it shows.
    const double first = log->GetFirstItemReference(log->GetHourFirstReferenceBySD(now));
    if (!alive)
        return;
    bool take = false;
    double ref = 0;
    if (first != 0) {
        // The hour holding now has something at or after it, so the entry is looked up by its
        // estimated time. A result of 0 or less keeps the old highlight, and the redraw below
        // still runs.
        ref = log->GetFirstItemReferenceByEstimatedSD(now);
        if (!alive)
            return;
        if (ref > 0)
            take = true;
        else if (Interactive)
            kzGeneral::ShowMessage(QStringLiteral("There is nothing more in the log"),
                                   kzGeneral::MessageIcon::Information);
    } else if (Interactive) {
        // There is nothing to draw, so the picture is emptied and the method ends without a redraw
        // or a change of highlight.
        picLog->Image().fill(Qt::transparent);
        picLog->update();
        WriteDebugLog(QStringLiteral("Exit frmLogDisplay:JumpToNow - nothing left in Log"), level,
                      kzGeneral::diOutdent);
        kzGeneral::ShowMessage(QStringLiteral("There is nothing more in the log"),
                               kzGeneral::MessageIcon::Information);
        return;
    } else {
        ref = log->GetLastItemReference(0);
        take = true;
    }
    // Covers both the log calls and the message box above, since either can outlast the window.
    if (!alive)
        return;
    if (take) {
        LastHighlightReference = -1;
        HighlightReference = ref;
    }
    UpdateDisplay(true, false, true);
    if (!alive)
        return;
    emit LogItemClicked(HighlightReference);
    SpeakCurrentLogItem();
    WriteDebugLog(QStringLiteral("Finish frmLogDisplay:JumpToNow"), level, kzGeneral::diOutdent);
}

// Takes the keyboard focus only while this window is visible and active, so a move made here does
// not pull the focus away from another window.
void frmLogDisplay::focusHolder()
{
    if (isVisible() && isActiveWindow())
        setFocus(Qt::OtherFocusReason);
}

// ---- Scroll arrows ----

void frmLogDisplay::hovScroll_MouseDown(bool Down)
{
    UpdateUserLastActive();
    // The first repeat comes after 250 ms and tmrScroll_Timer then shortens the interval to 100
    // ms. A press released before the first tick leaves mbScrollTimerFired false, which tells
    // hovScroll_MouseUp to scroll one page itself.
    tmrScroll->setInterval(250);
    tmrScroll->start();
    mbScrollingDown = Down;
    mbScrollTimerFired = false;
    mbDragScrolling = false;
}

// Serves both the held arrows and a drag at the edge of the list; mbDragScrolling tells them
// apart.
void frmLogDisplay::tmrScroll_Timer()
{
    tmrScroll->setInterval(100);
    mbScrollTimerFired = true;
    // The marker names a line whose entry is about to change.
    if (mbDragScrolling)
        eraseDropMark();
    // A drag moves one entry per tick. An arrow moves a page less one line, so 20 visible lines
    // give a step of 19.
    const int change = mbDragScrolling ? 1 : NumberVisibleLogLines - 1;
    if (mbScrollingDown)
        QScrollDown(change);
    else
        QScrollUp(change);
}

void frmLogDisplay::hovScroll_MouseUp(bool Down)
{
    UpdateUserLastActive();
    tmrScroll->stop();
    focusHolder();
    // A held button has already scrolled by timer; without this test the release would add another
    // page.
    if (!mbScrollTimerFired) {
        if (Down)
            QScrollDown(NumberVisibleLogLines - 1);
        else
            QScrollUp(NumberVisibleLogLines - 1);
    }
}

// ---- Wheel ----

void frmLogDisplay::HWndGrab1_WindowsMouseWheel(int WheelDistance)
{
    // A notification arriving while one waits on the server is dropped.
    if (mbInWheel)
        return;
    UpdateUserLastActive();
    const kzos::WaitGuard alive(this);
    {
        // The flag covers only the inner block, so it is cleared before the signal and the speech
        // below, and wheel events are accepted again by then.
        LogDisplayPrivate::FlagGuard busy(mbInWheel, alive);
        // One wheel notch is 120 units, so 240 gives two steps. A smaller distance gives 0 steps
        // and the highlight stays on its row.
        const int steps = std::abs(WheelDistance) / 120;
        // Returns 0 outside the row table, so the loops below can ask for the neighbour of an edge
        // row.
        auto refAt = [this](int line) {
            return line >= 1 && line <= kMaxLogLines ? Line(line).Reference : 0.0;
        };
        if (WheelDistance > 0) {
            // The highlight first walks up the visible rows. HighlightReference still names the
            // old entry meanwhile, so QScrollUp gets the full step count and not just the rest:
            // from row 3 with 5 steps the rows run out at 1, and the target is 5 entries above the
            // old one.
            int left = steps;
            while (left >= 1 && HighlightLine > 1 && refAt(HighlightLine - 1) > 0) {
                --HighlightLine;
                --left;
            }
            if (ScrollByPage && HighlightLine <= 1 && left > 0) {
                HighlightLine = static_cast<int16_t>(NumberVisibleLogLines - 1);
                QScrollUp(steps);
            } else if (HighlightLine > 1 && HighlightLine <= kMaxLogLines && refAt(HighlightLine) != 0) {
                HighlightReference = refAt(HighlightLine);
                UpdateDisplay(false, false, true);
            } else {
                QScrollUp(steps);
            }
        } else {
            // done starts at 1, so done <= steps means a step is still owed. With 20 lines, row 17
            // and 3 steps, the highlight reaches row 19 with done at 3 and one step left.
            int done = 1;
            while (HighlightLine < NumberVisibleLogLines - 1 && done <= steps &&
                   refAt(HighlightLine + 1) > 0) {
                ++HighlightLine;
                ++done;
            }
            if (HighlightLine >= NumberVisibleLogLines - 1 && ScrollByPage && done <= steps) {
                // Turning the page brings the entry just below the highlight to row 2, however
                // many steps are left; if that row is empty, the highlighted entry itself moves
                // there.
                const double below = refAt(HighlightLine + 1);
                HighlightReference = below != 0 ? below : refAt(HighlightLine);
                HighlightLine = 2;
                UpdateDisplay(false, false, true);
            } else if (HighlightLine < NumberVisibleLogLines - 1 && HighlightLine >= 1 &&
                       refAt(HighlightLine) != 0) {
                HighlightReference = refAt(HighlightLine);
                UpdateDisplay(false, false, true);
            } else {
                QScrollDown(steps);
            }
        }
        if (!alive)
            return;
    }
    emit LogItemClicked(HighlightReference);
    SpeakCurrentLogItem();
}

// ---- Keys ----

void frmLogDisplay::Form_KeyDown(int& KeyCode, int Shift)
{
    // The installed handler sees the key first and may replace it. A returned 0 means the key is
    // used up; any other value is what gets mapped below.
    if (HandleKeyCommand) {
        const bool browserFocused = mBrowser && mBrowser->BrowserWidget() &&
                                    mBrowser->BrowserWidget()->isAncestorOf(QApplication::focusWidget());
        KeyCode = HandleKeyCommand(KeyCode, Shift, !browserFocused);
        if (KeyCode == 0)
            return;
    }
    const LogKeys::KeyEffect e = LogKeys::Map(KeyCode, Shift);
    switch (e.effect) {
    case LogKeys::Effect::None:
        return;
    case LogKeys::Effect::Action:
        // laHome is left out because marking the user as active would switch the following off.
        if (e.Action != laHome)
            UpdateUserLastActive();
        ProcessAction(e.Action, e.Information, 0, false);
        break;
    case LogKeys::Effect::PreviousHour:
        ShowPreviousHour();
        break;
    case LogKeys::Effect::NextHour:
        ShowNextHour();
        break;
    case LogKeys::Effect::Space:
        if (mSegEdit && (mSegEdit->HasItems() || Shift == kzos::kCtrlMask))
            mSegEdit->SpaceKeyAction();
        break;
    }
    // A zero tells the caller that the key was consumed; otherwise it goes on to normal handling.
    if (e.ClearKey)
        KeyCode = 0;
}

bool frmLogDisplay::previewKey(QObject* Watched, QEvent* Event)
{
    return FormKeyPreview::Preview(*this, Watched, Event, mPreviewedKey,
                                   [this](int& KeyCode, int Shift) { Form_KeyDown(KeyCode, Shift); });
}

void frmLogDisplay::keyPressEvent(QKeyEvent* event)
{
    // An event already seen by previewKey must not run its command twice. The exchange also clears
    // the pointer, so a later event at the same address is not mistaken for it.
    if (std::exchange(mPreviewedKey, nullptr) == event) {
        QWidget::keyPressEvent(event);
        return;
    }
    int key = kzos::vkFromKeyEvent(*event);
    const int original = key;
    if (key != 0)
        Form_KeyDown(key, kzos::shiftMaskFromQt(event->modifiers()));
    // Only a key that had a code and came back as 0 was consumed; a key without a code goes to the
    // base class.
    if (original != 0 && key == 0)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

// ---- Pointer on the list ----

int frmLogDisplay::LogLineAtY(int Y) const
{
    // Both edges belong to a row and the first match wins: with rows at 0 to 20 and 20 to 40, a Y
    // of 20 gives row 1. A result of 0 means no row.
    for (int i = 1; i <= kMaxLogLines; ++i)
        if (Line(i).Top <= Y && Y <= Line(i).Bottom)
            return i;
    return 0;
}

bool frmLogDisplay::IsXInElement(const tyLogDisplayElement& Element, int X)
{
    return Element.DrawnLeft <= X && X <= Element.DrawnRight;
}

// Compares doubles exactly, so pass a reference taken from the log and not a recalculated one. An
// entry that is not displayed gives a null rectangle.
QRect frmLogDisplay::GetLogLinePositionByReference(double Reference) const
{
    for (int i = 1; i <= kMaxLogLines; ++i) {
        const tyLogDisplayLine& l = Line(i);
        if (l.Reference == Reference)
            return QRect(QPoint(l.Left, l.Top), QPoint(l.Right, l.Bottom));
    }
    return {};
}

void frmLogDisplay::picLog_MouseDown(int Button, int Shift, int X, int Y)
{
    UpdateUserLastActive();
    // Stored for every button, because picLog_MouseUp ignores a release that has no recorded
    // press.
    mMouseDownX = X;
    mMouseDownY = Y;
    if (Button != 1)
        return;
    const int line = LogLineAtY(Y);
    if (line < 1 || line > kMaxLogLines || Line(line).Reference <= 0)
        return;
    // Shift alone, without other modifiers, selects from the highlighted entry to the one pressed
    // and returns without arming a click or drag.
    if (Shift == kzos::kShiftMask) {
        mdSelectionStart = HighlightReference;
        mlClipboardMode = 0;
        mdSelectionEnd = Line(line).Reference;
        UpdateDisplay(true, false, true);
        return;
    }
    // Outside clipboard mode 0 the selection is kept, so a press on another entry does not lose
    // it.
    if (mlClipboardMode == 0)
        mdSelectionStart = mdSelectionEnd = Line(line).Reference;
    if (Line(line).ItemType != itHourStart && Line(line).ItemType != itHourEnd)
        mbDragArmed = true;
}

void frmLogDisplay::picLog_MouseMove(int Button, int, int X, int Y)
{
    if (Button != 1 || !mbDragArmed || mMouseDownX < 0)
        return;
    // The pointer must travel more than 5 pixels in a straight line. An offset of 3 and 4 is
    // exactly 5 and still a click; 4 and 4 is about 5.7 and starts a drag.
    if (std::hypot(X - mMouseDownX, Y - mMouseDownY) <= 5.0)
        return;
    // The row comes from where the button went down, not from where the pointer is now, so the
    // entry pressed is the one dragged.
    const int line = LogLineAtY(mMouseDownY);
    if (line < 1 || line > kMaxLogLines)
        return;
    // A copy, since the row table may be refilled by a redraw while the calls below wait.
    const tyLogDisplayLine l = Line(line);
    if (l.Reference <= 0 || l.ItemType == itHourStart || l.ItemType == itHourEnd)
        return;
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (!log || !LogFunctions::CanEditLogHour(l.Reference, false, true))
        return;
    const kzos::WaitGuard alive(this);
    const std::shared_ptr<cLogItem> item = log->GetLogItem(l.Reference, false);
    if (!alive || !item || (item->ItemFlags & flLocked) || item->IsPlaying)
        return;
    LogEditTempoIndexNo = l.Reference;
    // Disarmed before the drag starts, so that further moves do not start a second one.
    mbDragArmed = false;
    if (StartLogItemDrag)
        StartLogItemDrag(l.Reference);
}

void frmLogDisplay::picLog_MouseUp(int Button, int, int X, int Y)
{
    UpdateUserLastActive();
    // Qt ends a double-click with a release whose press arrived as a double-click event. That
    // press was not recorded, so the release is dropped here and does not act as another click.
    if (mMouseDownX <= -1)
        return;
    mMouseDownX = mMouseDownY = -1;
    const int line = LogLineAtY(Y);
    focusHolder();
    if (line < 1 || line > NumberVisibleLogLines)
        return;
    const tyLogDisplayLine l = Line(line);
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    const kzos::WaitGuard alive(this);
    if (Button == 1) {
        if (!mbDragArmed)
            return;
        // The icon columns are tested before the highlight is touched, so a click on an icon acts
        // on its entry without highlighting it.
        if (IsXInElement(melStatusIcon, X) && gPlaySysGeneral) {
            statusIconClick(l.Reference);
            return;
        }
        if (IsXInElement(melInfoIcon, X)) {
            const std::shared_ptr<cLogItem> item = log ? log->GetLogItem(l.Reference, false) : nullptr;
            if (!alive || !item || item->ItemType == itHourStart || item->ItemType == itHourEnd)
                return;
            if (LogFunctions::EditScriptItem(l.Reference, true) && alive)
                UpdateDisplay(true, true, true);
            return;
        }
        if (IsXInElement(melTypeIcon, X)) {
            if (!log || !LogFunctions::CanEditLogHour(l.Reference, false, false) || !alive)
                return;
            if (!log->DeleteRestoreLogItem(l.Reference, false, false) || !alive)
                return;
            // The times are worked out anew before the redraw so that it can show them. The two
            // calls after it use no member and run even if the window has gone.
            TAEFunctions::TAE_UpdateLogTimes(true);
            if (alive)
                UpdateDisplay(true, true, true);
            TAEFunctions::TAE_Check_Correct_Item_PreCued(true, true);
            LogFunctions::SendCurrentLogItemInformation(true, true);
            return;
        }
        if (l.Reference <= 0)
            return;
        mbDragArmed = false;
        HighlightLine = static_cast<int16_t>(line);
        HighlightReference = l.Reference;
        // The entry a double-click edits is the one this click highlighted,
        // even while a redraw still waits on the server.
        LogEditTempoIndexNo = l.Reference;
        // In clipboard mode 3 the click picks the entry for the swap, which therefore runs only
        // after the highlight has been set.
        if (mlClipboardMode == 3) {
            ProcessAction(laSwapItem, -1, 0, false);
        } else {
            UpdateDisplay(false, false, true);
        }
        if (!alive)
            return;
        emit LogItemClicked(HighlightReference);
        SpeakCurrentLogItem();
        return;
    }
    if (Button != 2)
        return;
    if (l.Reference > 0) {
        if (!LogFunctions::CanEditLogHour(l.Reference, false, false) || !alive)
            return;
        invertLineFrame(l);
        LogEditTempoIndexNo = l.Reference;
        // A mark far in the past: if it still stands when the menu returns, the elapsed time comes
        // out far above the 2 seconds tested below.
        mdLastDisplayUpdate = kzos::tySplitDate{0, -1};
        if (l.ItemType == itHourStart) {
            if (ShowHourStartPopupMenu)
                ShowHourStartPopupMenu();
        } else if (l.ItemType != itHourEnd) {
            if (ShowPopupEditMenu)
                ShowPopupEditMenu(IsXInElement(melTypeIcon, X), IsXInElement(melStatusIcon, X));
        }
        const double since = (kzos::joinSplitDate(cDateTimeFunctions::NowSplitDate()) -
                              kzos::joinSplitDate(mdLastDisplayUpdate)) *
                             kzos::kSecondsPerDay;
        // No redraw while the menu was open: one now removes the target frame.
        if (alive && since > 2.0)
            UpdateDisplay(true, false, true);
    }
}

// Marks an entry that is played by hand as played, if this station is on air; in the other cases
// it toggles how the entry ends.
void frmLogDisplay::statusIconClick(double Reference)
{
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    const std::shared_ptr<IPlaySysGeneral> general = gPlaySysGeneral;
    if (!log || !general || !LogFunctions::CanEditLogHour(Reference, false, false))
        return;
    const kzos::WaitGuard alive(this);
    const std::shared_ptr<cLogItem> item = log->GetLogItem(Reference, false);
    if (!alive || !item)
        return;
    // A link without text, a script or an advert break without a cart is
    // played by hand: the presenter on air marks it done.
    const bool manual =
        item->HDReference.isEmpty() && ((item->ItemType == itLink && item->CommandText.isEmpty()) ||
                                        item->ItemType == itScript || item->ItemType == itAdvertBreak);
    const std::shared_ptr<cOnAirControl> onAir = log->OnAirControl();
    if (manual && item->ItemStatus == stGood && onAir && onAir->HasControl()) {
        // One reading of the clock serves both the log and the reconciliation record, so the two
        // carry the same time.
        const kzos::tySplitDate now = cDateTimeFunctions::NowSplitDate();
        log->SetLogItemPlayed(Reference, now, 0, general->ComputerID());
        if (alive && item->ItemType == itAdvertBreak)
            log->AddAdvertToReconciliationFile(
                {kzos::joinSplitDate(now), 0, QString(), item->ItemTitle, item->ExtraText, true, 1});
        if (alive)
            UpdateDisplay(true, true, true);
        return;
    }
    // An entry being played elsewhere keeps its ending.
    const int32_t playingOn = item->IsPlaying ? 1 : 0;
    if (playingOn != 0 && playingOn != general->ComputerID())
        return;
    // A refused toggle changed nothing, so the times, the display and the other receivers are left
    // alone.
    if (!log->ToggleLogItemEndType(Reference) || !alive)
        return;
    TAEFunctions::TAE_UpdateLogTimes(true);
    if (alive)
        UpdateDisplay(true, true, true);
    LogFunctions::SendCurrentLogItemInformation(false, true);
}

void frmLogDisplay::invertLineFrame(const tyLogDisplayLine& l)
{
    // The menu's target: the line's edge drawn inverted, until the next
    // redraw. Two pixels wide, as the edge's greys are near their own inverse.
    QImage& image = picLog->Image();
    const QRect line(QPoint(l.Left, l.Top), QPoint(l.Right, l.Bottom));
    const QRect inside = line.adjusted(2, 2, -2, -2);
    // Inverts the colour of the pixels between the two rectangles and keeps them opaque, so
    // 0x102030 becomes 0xEFDFCF. Rows reaching past the image are clipped.
    for (int y = line.top(); y <= line.bottom(); ++y)
        for (int x = line.left(); x <= line.right(); ++x)
            if (image.rect().contains(x, y) && !inside.contains(x, y))
                image.setPixel(x, y, (~image.pixel(x, y) & 0xFFFFFFu) | 0xFF000000u);
    // repaint draws at once; update would wait for the event loop, and the frame has to be visible
    // when the menu opens.
    picLog->repaint();
}

void frmLogDisplay::picLog_DblClick()
{
    // The edit dialog runs the event loop, which may take the window away.
    const kzos::WaitGuard alive(this);
    bool handled = false;
    // A receiver sets handled to take over the edit, and the built-in editor is then not called.
    // The entry is the one stored by the click before.
    emit LogEditItemRequest(LogEditTempoIndexNo, handled);
    if (!alive)
        return;
    if (handled || LogFunctions::EditLogItemAtReference(LogEditTempoIndexNo)) {
        if (!alive)
            return;
        mdSelectionStart = mdSelectionEnd = 0;
        UpdateDisplay(true, true, true);
    }
}

bool frmLogDisplay::eventFilter(QObject* Watched, QEvent* Event)
{
    // This filter is also installed on the application, so key presses meant for other controls
    // pass through here too.
    if (Event->type() == QEvent::KeyPress)
        return previewKey(Watched, Event);
    if ((Watched == imgInformationPic || Watched == picLogNotesEdit) &&
        Event->type() == QEvent::MouseButtonRelease) {
        imgInformationPic_Click();
        return true;
    }
    if (Watched != picLog)
        return QWidget::eventFilter(Watched, Event);
    // Left is 1, right is 2 and every other button is 4, the numbers the picLog handlers test.
    auto button = [](Qt::MouseButton b) { return b == Qt::LeftButton ? 1 : b == Qt::RightButton ? 2 : 4; };
    switch (Event->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(Event);
        picLog_MouseDown(button(m->button()), kzos::shiftMaskFromQt(m->modifiers()),
                         m->position().toPoint().x(), m->position().toPoint().y());
        return true;
    }
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(Event);
        // In a Qt move event button() is empty, so the held buttons are read instead.
        picLog_MouseMove((m->buttons() & Qt::LeftButton) ? 1 : 0, kzos::shiftMaskFromQt(m->modifiers()),
                         m->position().toPoint().x(), m->position().toPoint().y());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(Event);
        picLog_MouseUp(button(m->button()), kzos::shiftMaskFromQt(m->modifiers()),
                       m->position().toPoint().x(), m->position().toPoint().y());
        return true;
    }
    case QEvent::MouseButtonDblClick:
        picLog_DblClick();
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        return dropEvent(Event);
    case QEvent::Wheel: {
        auto* w = static_cast<QWheelEvent*>(Event);
        // A positive angle means the wheel was turned away from the user, which the handler takes
        // as up.
        HWndGrab1_WindowsMouseWheel(w->angleDelta().y());
        return true;
    }
    default:
        return QWidget::eventFilter(Watched, Event);
    }
}
