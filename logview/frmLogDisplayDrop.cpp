// Drag and drop on the log list: entries dragged out of it, and carts and log
// entries dropped onto it to move an entry or add a cart before the entry
// under the pointer.
#include "logview/frmLogDisplay.h"

#include "engine/TAEFunctions.h"
#include "general/DragTexts.h"
#include "general/DragTextsUi.h"
#include "general/kzGeneral.h"
#include "logview/LogDrops.h"
#include "logview/LogFunctions.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/VbNumbers.h"
#include "platform/os/VirtualKeys.h"
#include "platform/os/WaitGuard.h"
#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cHDItems.h"
#include "platform/sorrel/cLogItem.h"
#include "station/PlaySysGlobals.h"

#include <QDropEvent>
#include <QTimer>

#include <cmath>

using kzGeneral::WriteDebugLog;

namespace {

// The Indent argument nests the log text: a drop opens one level at its start and has to close it
// again on its way out, or later trace lines stay shifted.
void trace(const QString& Text, int32_t Indent = kzGeneral::diNone)
{
    WriteDebugLog(Text, kzGeneral::dlNormal, Indent);
}

} // namespace

// The callback ignores its argument. The drag works on the entry in LogEditTempoIndexNo, so that
// field must be set before StartLogItemDrag is called.
void frmLogDisplay::wireDrops()
{
    picLog->setAcceptDrops(true);
    StartLogItemDrag = [this](double) { runItemDrag(); };
}

// Builds the text that a drag of the entry LogEditTempoIndexNo carries. An empty result means that
// this entry may not be dragged, and runItemDrag then starts nothing.
QString frmLogDisplay::lblTempoNXTEntry_OLEStartDrag()
{
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (!log || LogEditTempoIndexNo <= 0)
        return {};
    const std::shared_ptr<cLogItem> entry = log->GetLogItem(LogEditTempoIndexNo, false);
    // Hour markers hold the log's structure and a playing or locked entry must keep its place, so
    // none of them can be picked up.
    if (!entry || entry->ItemType == itNone || entry->ItemType == itHourEnd ||
        entry->ItemType == itHourStart || (entry->ItemFlags & flLocked) || entry->IsPlaying)
        return {};
    const QString db = LogDrops::OurDatabase(*log);
    // An audio entry with a cart reference travels as a cart; other entries travel by their type.
    // Both forms carry the log reference of the source.
    if (!entry->HDReference.isEmpty() && log->IsLogItemAudio(entry->ItemType, false))
        return DragTexts::CartText(entry->HDReference, db, LogEditTempoIndexNo);
    return DragTexts::LogEntryText(entry->ItemType, db, LogEditTempoIndexNo);
}

// Blocks until the drag ends. Meanwhile gDragLogReference names the entry under way, which is how
// picLog_OLEDragOver and picLog_OLEDragDrop know a move within the list; 0 stands for a drag from
// elsewhere.
void frmLogDisplay::runItemDrag()
{
    const QString text = lblTempoNXTEntry_OLEStartDrag();
    if (text.isEmpty())
        return;
    // The window can be destroyed while the drag's own loop runs. Members may be touched
    // afterwards only if the guard still holds.
    const kzos::WaitGuard alive(this);
    // The drag picture is cut out of the list's image. An entry with no valid row on the list is
    // dragged without a picture.
    const QRect row = GetLogLinePositionByReference(LogEditTempoIndexNo);
    const QPixmap picture = row.isValid() ? QPixmap::fromImage(picLog->Image().copy(row)) : QPixmap();
    gDragLogReference = LogEditTempoIndexNo;
    mbItemDragRunning = true;
    // Runs its own loop until the drop or the cancel; the targets do the work.
    DragTexts::StartDrag(picLog, text, Qt::CopyAction | Qt::MoveAction, Qt::MoveAction, picture);
    // Cleared before the test of the guard, so that it is reset even when the window has gone. A
    // value left behind would make the next foreign drag look like a move of this entry.
    gDragLogReference = 0;
    if (!alive)
        return;
    // A cancelled drag does not pass through picLog_OLEDragDrop, so the scrolling and the drop
    // mark are ended here as well.
    mbItemDragRunning = false;
    mbDragScrolling = false;
    tmrScroll->stop();
    eraseDropMark();
    // The release went to the drag, not to the list.
    mMouseDownX = mMouseDownY = -1;
}

// miDropMarkLine is 0 while no mark is shown, which spares the picture a needless call on each
// drag event.
void frmLogDisplay::eraseDropMark()
{
    if (miDropMarkLine > 0)
        picLog->setDropMark(-1, 0, 0);
    miDropMarkLine = 0;
}

void frmLogDisplay::dragScroll(int Y)
{
    // The top and bottom line of the list scroll it, one entry a tick.
    const int zone = std::max(8, BaseLogLineHeight > 0 ? BaseLogLineHeight : 16);
    // The zone is one base line high, at least 8 pixels, and 16 while the line height is unknown.
    // With lines of 40 in a list 600 high, Y from 0 to 39 scrolls up and from 560 to 599 scrolls
    // down.
    const bool up = Y >= 0 && Y < zone;
    const bool down = Y >= picLog->height() - zone && Y < picLog->height();
    if (!up && !down) {
        if (mbDragScrolling)
            tmrScroll->stop();
        mbDragScrolling = false;
        return;
    }
    // Drag events keep coming while the pointer moves. Starting the timer anew on each would put
    // off its next tick, so a scroll already running in the same direction is left alone.
    if (mbDragScrolling && tmrScroll->isActive() && mbScrollingDown == down)
        return;
    mbDragScrolling = true;
    mbScrollingDown = down;
    mbScrollTimerFired = false;
    // At 250 ms a tick the list moves about four entries a second.
    tmrScroll->setInterval(250);
    tmrScroll->start();
}

// Returns the drop effect for the pointer's place, 0 for a refusal. The old mark goes first, so
// each early return leaves the list unmarked. State 1 means the drag has left the list. The target
// tests match those of picLog_OLEDragDrop, so that the pointer does not promise a move the drop
// would turn down.
int32_t frmLogDisplay::picLog_OLEDragOver(const QString* Text, int Shift, int Y, int State)
{
    eraseDropMark();
    if (State == 1) {
        if (mbDragScrolling)
            tmrScroll->stop();
        mbDragScrolling = false;
        return 0;
    }
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (!log)
        return 0;
    // Scrolling comes before the line tests, so that the list also moves while the pointer is over
    // a line that takes no drop.
    dragScroll(Y);
    const int line = LogLineAtY(Y);
    if (line < 1 || line > NumberVisibleLogLines)
        return 0;
    const tyLogDisplayLine l = Line(line);
    const double dragged = gDragLogReference;
    if (l.Reference <= 0 || l.Reference == dragged)
        return 0;
    if (dragged > 0 && line > 1 && Line(line - 1).Reference == dragged)
        return 0;
    const kzos::WaitGuard alive(this);
    const std::shared_ptr<cLogItem> target = log->GetLogItem(l.Reference, false);
    if (!alive || (target && target->IsPlaying))
        return 0;
    if (!LogFunctions::CanEditLogHour(l.Reference, true, true) || !alive)
        return 0;
    if (!Text)
        return 0;
    const std::optional<DragTexts::DragText> d = DragTexts::Read(*Text);
    if (!d)
        return 0;
    const std::shared_ptr<IPlaySysAudio> audio = gPlaySysAudio;
    // A TLItem needs only a reference that reads as a number other than 0. For the other kinds
    // LogDrops::Effect decides from the content and the Shift state.
    const int32_t effect = d->kind == DragTexts::Kind::TLItem
                               ? (kzos::Val(d->Reference) != 0 ? 1 : 0)
                               : LogDrops::Effect(*d, *log, audio.get(), Shift, true);
    if (effect == 0 || !alive)
        return 0;
    miDropMarkLine = line;
    // The mark sits at the top of the line because the drop goes in before that entry.
    picLog->setDropMark(l.Top, l.Left, l.Right);
    return effect;
}

// Closes the trace indent that picLog_OLEDragDrop opened. The result carries no meaning: callers
// write it before a comma and return their own effect after it.
bool frmLogDisplay::dropFinished(const char* Why)
{
    trace(QLatin1String(Why), kzGeneral::diOutdent);
    return false;
}

// Brings times and pre-cueing up to date after the log has changed, and only then redraws.
// Dashboard updates are held back across both engine calls and allowed again before UpdateDisplay.
void frmLogDisplay::dropRefresh()
{
    const kzos::WaitGuard alive(this);
    mbInhibitDashUpdate = true;
    TAEFunctions::TAE_UpdateLogTimes(false);
    TAEFunctions::TAE_Check_Correct_Item_PreCued(true, true);
    if (!alive)
        return;
    mbInhibitDashUpdate = false;
    UpdateDisplay(true, true, true);
}

// Tests the target afresh, since the log may have changed after the last drag-over. A plan with a
// Source above 0 moves that entry before the target; otherwise a new one is added there.
int32_t frmLogDisplay::picLog_OLEDragDrop(const QString* Text, int Shift, int Y)
{
    if (mbDragScrolling)
        tmrScroll->stop();
    mbDragScrolling = false;
    trace(QStringLiteral("Log OLEDragDrop Start"), kzGeneral::diIndent);
    eraseDropMark();
    int32_t effect = 0;
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    // The trace's indent is closed on this path too.
    if (!log)
        return dropFinished("No station log so finished"), 0;
    const int line = LogLineAtY(Y);
    if (line < 1 || line > NumberVisibleLogLines)
        return dropFinished("Out of Log Area so finished"), 0;
    const tyLogDisplayLine l = Line(line);
    const double dragged = gDragLogReference;
    if (l.Reference <= 0)
        return dropFinished("Dropped on invalid item so finished"), 0;
    if (l.Reference == dragged)
        return dropFinished("Dropped on self so finished"), 0;
    if (dragged > 0 && line >= 2 && Line(line - 1).Reference == dragged)
        return dropFinished("Dropped immediately above original place so finished"), 0;
    const kzos::WaitGuard alive(this);
    const std::shared_ptr<cLogItem> target = log->GetLogItem(l.Reference, false);
    if (!alive)
        return 0;
    if (target && target->IsPlaying)
        return dropFinished("Dropped on locked by TAE item so finished"), 0;
    if (!LogFunctions::CanEditLogHour(l.Reference, true, false) || !alive)
        return 0;
    if (!Text)
        return dropFinished("Dropped item has no data so finished"), 0;
    trace(QStringLiteral("Dropped item data: ") + *Text);
    const std::optional<DragTexts::DragText> d = DragTexts::Read(*Text);
    if (!d)
        return dropFinished("Unknown Drop Item so finished"), 0;

    const std::shared_ptr<IPlaySysAudio> audio = gPlaySysAudio;
    const LogDrops::tyDropPlan plan = LogDrops::PlanDrop(*d, *log, audio.get(), Shift, dragged, true,
                                                         [](const QString& line) { trace(line); });
    if (!alive)
        return 0;
    // A filled Exit is the plan's reason to stop. It is traced with the closing outdent, and
    // nothing in the log has been changed by the code below.
    if (!plan.Exit.isEmpty()) {
        trace(plan.Exit, kzGeneral::diOutdent);
        return 0;
    }
    effect = plan.Effect;
    const double source = plan.Source;

    // Uses no member of the window, so it may also be called once the guard has failed.
    auto finished = [&effect] {
        trace(QStringLiteral("Log OLEDragDrop Finished"), kzGeneral::diOutdent);
        return effect;
    };
    if (source > 0) {
        trace(QStringLiteral("Moving existing Log Item"));
        const std::shared_ptr<cLogItem> entry = log->GetLogItemDisplay(source, false);
        if (!alive)
            return 0;
        if (!entry)
            return dropFinished("Drop Item could not be found in log so finished"), effect;
        // A voice link is converted twice: before the move under its old reference, and after it
        // under the new one that MoveLogItem returns.
        const bool voiceLink = entry->ItemType == itVoiceLink;
        if (voiceLink)
            log->ConvertLogItemToVoiceLinkItem(source, clsCurrentUser);
        if (!alive)
            return finished();
        double before = l.Reference;
        const double moved = log->MoveLogItem(source, before);
        // A result of 0 or less means that nothing moved, so highlight and display stay as they
        // are.
        if (!alive || moved <= 0)
            return finished();
        if (voiceLink)
            log->ConvertLogItemToVoiceLinkItem(moved, clsCurrentUser);
        if (!alive)
            return finished();
        LastHighlightReference = -1;
        if (HighlightReference == source) {
            // The highlight keeps the moved entry's old place in the list.
            const double stay = l.Reference >= source ? log->GetFirstItemReference(source)
                                                      : log->GetLastItemReference(source);
            if (!alive)
                return finished();
            // Where no neighbour is found the highlight keeps the old reference.
            HighlightReference = stay != 0 ? stay : source;
        } else if (HighlightReference == l.Reference) {
            // The moved entry now stands where the highlighted target stood, so it takes over the
            // highlight.
            HighlightReference = moved;
        }
        dropRefresh();
        return finished();
    }

    trace(QStringLiteral("Adding new Log Item"));
    // Without an audio object only a split cart group counts as a cart. A drop that is neither a
    // cart nor a library entry adds nothing and just closes the trace.
    if (d->SplitCartGroupReference >= 1 || (audio && audio->IsHDReferenceValid(d->Reference))) {
        QString exit;
        const bool added = LogDrops::AddCart(
            *log, audio.get(), l.Reference, *d, [](const QString& line) { trace(line); }, exit);
        if (!alive)
            return effect;
        if (!exit.isEmpty()) {
            // This already closes the indent, so the path must not go through finished() too.
            trace(exit, kzGeneral::diOutdent);
            return effect;
        }
        if (added)
            dropRefresh();
    } else if (d->LibraryReference > 0) {
        if (log->AddLogLibItem(l.Reference, d->ItemType, d->LibraryReference, false) && alive) {
            trace(QStringLiteral("Added new Item successfully"));
            dropRefresh();
        }
    }
    return finished();
}

// State 3 is the drop itself; the other states go to picLog_OLEDragOver. Only the height of the
// pointer counts, as a log line is found by Y alone.
bool frmLogDisplay::dropEvent(QEvent* Event)
{
    return DragTexts::AnswerDragEvent(Event, [this](const QString* Text, int Shift, QPoint At, int State) {
        return State == 3 ? picLog_OLEDragDrop(Text, Shift, At.y())
                          : picLog_OLEDragOver(Text, Shift, At.y(), State);
    });
}
