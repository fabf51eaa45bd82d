// The log window's redraw pass: which entries fill the lines, the hour title
// and strip, then the segue editor, the notes and the segue arrows brought in
// line with the highlighted entry.
#include "logview/frmLogDisplay.h"

#include "controls/input/uHoverButton.h"
#include "controls/render/cGraphicsRenderer.h"
#include "controls/render/uPanel.h"
#include "dialogs/frmLogItemDetails.h"
#include "engine/TAETypes.h"
#include "logview/LogFunctions.h"
#include "logview/LogLineRules.h"
#include "logview/LogNotes.h"
#include "logview/frmLogDisplayPrivate.h"
#include "platform/gadwall/cDateTimeFunctions.h"
#include "platform/os/VbNumbers.h"
#include "platform/os/WaitGuard.h"
#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cLogItems.h"
#include "station/PlaySysGlobals.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>

#include <algorithm>

using namespace LogDisplayPrivate;
using kzGeneral::WriteDebugLog;

// Brings the log window in line with the highlighted entry. UpdateDisplay turns away needless
// requests, runs redrawPass under a busy flag and repeats it when a request that came in meanwhile
// still matters; postRedraw hands what is left to the event loop. redrawPass lays out mLines,
// fetches the entries around HighlightReference, paints two pictures off screen and then publishes
// them together with mShownLines. The segue editor, the arrows and the notes follow in that order.
// Calls into the log can let other input run, so a WaitGuard is tested before members are used
// again.
void frmLogDisplay::UpdateCache(bool ForceUpdate)
{
    if (const std::shared_ptr<IPlaySysLog> log = gPlaySysLog)
        log->UpdateCache(HighlightReference, NumberVisibleLogLines, ForceUpdate);
}

QString frmLogDisplay::HourTitle() const
{
    return pnlRunningInfo->Caption();
}

void frmLogDisplay::UpdateDisplay(bool ForceUpdate, bool UpdateDash, bool ReReadSegue)
{
    WriteDebugLog(QStringLiteral("Start UpdateDisplay: ") + boolWord(ForceUpdate) + QLatin1Char(',') +
                      boolWord(UpdateDash),
                  kLevel, kzGeneral::diIndent);
    if (mbUnloading) {
        WriteDebugLog(QStringLiteral("Exit as Unloading"), kLevel, kzGeneral::diOutdent);
        return;
    }
    if (mbUpdatingDisplay) {
        // Served once the pass is done: a click, key or edit handled while it
        // waited may have moved the highlight or changed what the lines show.
        mRedrawAsk.Asked = true;
        // Waiting requests merge by OR, so one later pass serves them with the strongest options
        // among them.
        mRedrawAsk.Forced |= ForceUpdate;
        mRedrawAsk.Dash |= UpdateDash;
        mRedrawAsk.ReRead |= ReReadSegue;
        WriteDebugLog(QStringLiteral("Exit as already Updating"), kLevel, kzGeneral::diOutdent);
        return;
    }
    // An unforced request is dropped only when both the entry and its line match the last finished
    // pass; the same entry on another line still has to be drawn.
    if (!ForceUpdate && HighlightReference == LastHighlightReference &&
        miLastDrawnHighlightLine == HighlightLine) {
        WriteDebugLog(QStringLiteral("Finish as no need to update and not being forced"), kLevel,
                      kzGeneral::diOutdent);
        return;
    }
    // Tested after calls that may wait: once it reads false, the function leaves without touching
    // a member.
    const kzos::WaitGuard alive(this);
    bool forced = ForceUpdate, dash = UpdateDash, reRead = ReReadSegue;
    // A few passes in a row at most: asks beyond them wait for the event loop,
    // so a window that every pass leaves behind cannot hold the stack.
    for (int pass = 1;; ++pass) {
        mdLastDisplayUpdate = cDateTimeFunctions::NowSplitDate();
        if (HighlightLine > NumberVisibleLogLines)
            HighlightLine = 2;
        bool stale = false;
        {
            // One failed pass must never block every later one.
            FlagGuard busy(mbUpdatingDisplay, alive);
            // Emptied before the pass, so whatever it holds afterwards was asked for while the
            // pass ran.
            mRedrawAsk = {};
            mstrLogNotes.clear();
            stale = !redrawPass(reRead, forced);
        }
        if (!alive)
            return;
        if (dash && mbUseDashboard && mDash)
            mDash->UpdateDashDisplay();
        if (!alive)
            return;
        // A visible raw editor follows the highlighted entry.
        if (mLogItemDetails && mLogItemDetails->isVisible())
            mLogItemDetails->update();
        mdLastDisplayUpdate = cDateTimeFunctions::NowSplitDate();
        const tyRedrawAsk ask = std::exchange(mRedrawAsk, {});
        // A repeat needs a request made during the pass, and either a stale picture or a forced
        // request. An unforced request against a current picture has nothing to add and is
        // dropped.
        if (!ask.Asked || !(stale || ask.Forced))
            break;
        forced = true;
        dash = ask.Dash;
        // After a stale pass the segue editor may hold the join of the entry highlighted before,
        // so it is read again even if no request asked for that.
        reRead = ask.ReRead || stale;
        // The last pass allowed in a row still passes its request on, so the request is delayed
        // rather than lost.
        if (pass == kRedrawPassesInARow) {
            postRedraw(dash, reRead);
            break;
        }
    }
    WriteDebugLog(QStringLiteral("Finish UpdateDisplay"), kLevel, kzGeneral::diOutdent);
}

// Requests made before the timer fires merge into mPostedRedraw, and Asked, once set, keeps a
// second timer from starting. The record is emptied before UpdateDisplay runs, so a request posted
// during that redraw starts a timer of its own.
void frmLogDisplay::postRedraw(bool UpdateDash, bool ReReadSegue)
{
    mPostedRedraw.Dash |= UpdateDash;
    mPostedRedraw.ReRead |= ReReadSegue;
    if (std::exchange(mPostedRedraw.Asked, true))
        return;
    // With this window as the context object, Qt drops the call if the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
        const tyRedrawAsk ask = std::exchange(mPostedRedraw, {});
        UpdateDisplay(true, ask.Dash, ask.ReRead);
    });
}

// Paints the hour strip's box between mStripTop and mStripBottom, with the renderer picked by
// mHourMode. mStripPainter is set only while redrawPass paints, so a call at another time does
// nothing, as does one for an empty segment.
void frmLogDisplay::paintStripSegment()
{
    if (!mStripPainter)
        return;
    const std::shared_ptr<cGraphicsRenderer>& r =
        mHourMode == TAEFunctions::tmAutomation ? mclsAutoHourRenderer : mclsLiveHourRenderer;
    if (r && mStripBottom > mStripTop)
        r->DrawLargeOuterBox(mStripPainter, toRect(0, mStripTop, picLogHourType->ScaleWidth(), mStripBottom),
                             r->MainColour());
}

// Returns false when the finished picture is already out of date, because the highlight, a
// widget's size or the number of lines changed during the pass. It returns true when there is no
// log, and also when the window went away during a wait; the caller tests its own guard for that.
bool frmLogDisplay::redrawPass(bool ReRead, bool Forced)
{
    const uint32_t inner = clsRenderer ? clsRenderer->InnerColour() : 0xB1775B;
    picLog->BackColor = inner;
    picLogHourType->BackColor = inner;

    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (!log) {
        picLog->Image().fill(colour(inner));
        picLogHourType->Image().fill(colour(inner));
        mShownLines = {};
        if (mSegEdit)
            mSegEdit->Clear();
        pnlRunningInfo->setCaption(QString());
        picLog->update();
        picLogHourType->update();
        WriteDebugLog(QStringLiteral("Finish as no Station Database Object"), kLevel, kzGeneral::diOutdent);
        return true;
    }
    // The new picture is drawn aside: until it is complete the window shows,
    // and the pointer acts on, the lines of the last one.
    // Each at its widget's size now: the picture on the screen may still be
    // of a size the widget had before a resize.
    auto blank = [inner](const cLogPicture& picture) {
        QImage image = cLogPicture::NewImage(picture.size());
        image.fill(colour(inner));
        return image;
    };
    QImage logImage = blank(*picLog);
    QImage stripImage = blank(*picLogHourType);

    const kzos::WaitGuard alive(this);
    const bool compact = LogDisplayMode == 1;
    const int sw = picLog->ScaleWidth();
    // Copied because input handled during a wait can change these members; the end of the pass
    // compares the copies with them to tell whether the picture is out of date.
    const int16_t drawnLine = HighlightLine;
    const int16_t drawnLines = NumberVisibleLogLines;
    for (int i = 0; i < kMaxLogLines; ++i) {
        tyLogDisplayLine& l = mLines[static_cast<size_t>(i)];
        // Starts from a blank record, so a line that gets no entry this time carries nothing over
        // from the last pass.
        l = tyLogDisplayLine{};
        l.Left = 1;
        l.Right = sw - 1;
        // With a height of 20, normal lines span 1 to 20 and 22 to 41, leaving row 21 free, while
        // compact ones span 1 to 21 and 22 to 42. The step is 21 either way, so the mode does not
        // move the tops.
        l.Top = i == 0 ? 1 : mLines[static_cast<size_t>(i - 1)].Bottom + (compact ? 1 : 2);
        const int h = (i + 1 == drawnLine) ? BaseLogHighlightLineHeight : BaseLogLineHeight;
        l.Bottom = compact ? l.Top + h : l.Top + h - 1;
    }
    if (RedrawFault)
        RedrawFault();
    mStripTop = 0;
    // A bottom above the top marks an empty segment, which paintStripSegment skips.
    mStripBottom = -1;

    // A reference drawn by the last pass is an entry while the station log's
    // display section still holds it (no request); others are looked up, and
    // so is one deleted since, whose place the entry that followed it takes.
    bool known = false;
    if (mList && mList->IndexOfReference(HighlightReference) > 0) {
        known = log->GetLogItemDisplay(HighlightReference, false) != nullptr;
        if (!alive)
            return true;
    }
    if (!known) {
        const double first = log->GetFirstItemReference(HighlightReference);
        if (!alive)
            return true;
        // Zero means that no entry took the missing one's place, so the highlight falls back to
        // the log's last entry.
        const double shown = first != 0 ? first : log->GetLastItemReference(0);
        if (!alive)
            return true;
        HighlightReference = shown;
    }
    // Taken after the lookup, so that the lookup's own correction of the highlight does not count
    // as a move at the end of the pass.
    const double drawnReference = HighlightReference;

    // The hour title.
    mHourMode = TAEFunctions::tmLiveAssist;
    mHourAF = false;
    QString showName;
    mHS = log->GetHourStartReference(drawnReference);
    {
        // GetHourInfo gets a copy, so mHS keeps the hour start whatever happens to the argument.
        double hs = mHS;
        int32_t estLength = 0;
        int32_t mode = TAEFunctions::tmLiveAssist;
        bool af = false;
        const bool hourKnown = log->GetHourInfo(hs, estLength, mode, af, showName);
        if (!alive)
            return true;
        if (hourKnown) {
            mHourMode = mode;
            mHourAF = af;
            const kzos::tySplitDate start = log->GetHourStartSD(mHS);
            const QString title = LogLineRules::FormatSeconds(start.seconds, 4) + QStringLiteral(", ") +
                                  LogLineRules::LongDayText(start.day) + QStringLiteral(" (Dur: ") +
                                  LogLineRules::FormatSeconds(estLength, 2) + QLatin1Char(')');
            if (pnlRunningInfo->Caption() != title)
                pnlRunningInfo->setCaption(title);
        }
    }
    // The highlight's hour is kept here because mHourMode may switch below to the hour of the
    // first drawn entry, which can be a different one.
    HighlightItemHourMode = mHourMode;
    HighlightItemHourAF = mHourAF;

    // Which items fill the lines.
    const int n = drawnLine == 1 ? 1 : drawnLine - 1;
    bool endReached = false;
    double first = log->GetItemReferenceByOffset(drawnReference, -n, endReached);
    if (!alive)
        return true;
    int start = 1;
    if (!endReached && drawnLine == 1)
        start = 2;
    if (first == 0) {
        first = log->GetFirstItemReference(0);
        if (!alive)
            return true;
    }
    // Six visible lines ask for 7 entries, or 8 when the extra entry leads the list.
    const int count = NumberVisibleLogLines + 1 + (drawnLine == 1 ? 1 : 0);
    WriteDebugLog(QStringLiteral("Update Cache ") + kzos::DoubleToString(first), kLevel);
    log->UpdateCache(first, count, false);
    if (!alive)
        return true;
    std::shared_ptr<cLogItems> list = log->GetLogItemsDisplay(first, 0, true, count);
    if (!alive)
        return true;
    mList = std::move(list);
    int i = 2;
    std::shared_ptr<cLogItem> item;
    if (mList) {
        const int k = mList->IndexOfReference(drawnReference);
        i = std::max(0, drawnLine - k) + 1;
        item = mList->Item(start);
    }
    // The strip begins with the hour of the first drawn entry. When that is not the highlight's
    // hour, or no hour start was found, mode and start are read again from this entry.
    if (item && (mHS == 0 || log->GetHourStartReference(item->Reference) != mHS)) {
        mHS = item->Reference;
        double hs = mHS;
        int32_t estLength = 0;
        int32_t mode = TAEFunctions::tmLiveAssist;
        bool af = false;
        log->GetHourInfo(hs, estLength, mode, af, showName);
        if (!alive)
            return true;
        mHourMode = mode;
        mHourAF = af;
        mHS = log->GetHourStartReference(item->Reference);
    }

    // Dropped before drawing: if it is still null afterwards, the editor is not loaded and the
    // notes are emptied.
    mHighlightItem.reset();
    {
        QPainter lp(&logImage);
        QPainter sp(&stripImage);
        lp.setRenderHint(QPainter::TextAntialiasing);
        mLogPainter = &lp;
        mStripPainter = &sp;
        // Declared after the painters, so it is destroyed before them and the members never point
        // at a dead painter, even if drawing throws. The end of the block also finishes painting
        // before the images are moved.
        struct Release {
            frmLogDisplay* w;
            ~Release()
            {
                w->mLogPainter = nullptr;
                w->mStripPainter = nullptr;
            }
        } release{this};
        int last = 0;
        while (item && i <= NumberVisibleLogLines) {
            DrawLogItemLine(i, item);
            last = i;
            ++i;
            if (i <= NumberVisibleLogLines) {
                ++start;
                item = mList->Item(start);
            }
        }
        // Closes the strip segment still open at the last drawn line. If that line ends at 41, the
        // segment runs to 42 and mStripTop moves to 44.
        if (mHS != 0 && last > 0) {
            const tyLogDisplayLine& l = mLines[static_cast<size_t>(last - 1)];
            mStripBottom = l.Bottom + 1;
            paintStripSegment();
            mStripTop = mStripBottom + 2;
        }
    }
    // The picture is complete: the window shows it and the pointer acts on its lines.
    const QSize drawnSize = logImage.size();
    const QSize drawnStripSize = stripImage.size();
    picLog->Image() = std::move(logImage);
    picLogHourType->Image() = std::move(stripImage);
    mShownLines = mLines;
    picLog->update();
    picLogHourType->update();

    // The Tag property serves as a once-only flag: unset it converts to 0, and once it is "1" the
    // icon is not loaded again.
    if (imgInformationPic->property("Tag").toInt() == 0) {
        imgInformationPic->setPixmap(QPixmap::fromImage(imgList44.Image(QStringLiteral("info"))));
        imgInformationPic->setProperty("Tag", QStringLiteral("1"));
    }
    // A local owner keeps the entry alive even if a call below replaces mHighlightItem.
    const std::shared_ptr<cLogItem> highlighted = mHighlightItem;
    if (highlighted) {
        hovPrevHour->setCaption(highlighted->ItemType == itHourStart ? QStringLiteral("Prev")
                                                                     : QStringLiteral("Start"));
        hovNextHour->setCaption(QStringLiteral("Next"));
        if (ReRead && mSegEdit && mbShowSegEditor && mbInfoPanelShown) {
            const bool editable = LogFunctions::CanEditLogHour(highlighted->Reference, false, true);
            if (!alive)
                return true;
            mSegEdit->LoadLogItem(highlighted->Reference, mSegEdit->HasItems(), editable, mList);
            if (!alive)
                return true;
        }
    }
    // The arrows join the items the editor holds now, after it took the highlight's join.
    if (mSegEdit && mSegEdit->HasItems()) {
        // Drawn onto the picture already published, hence the second update().
        QPainter ap(&picLog->Image());
        DrawSegueArrows(ap);
        picLog->update();
    }
    if (highlighted) {
        prepareNotes(highlighted);
        if (!alive)
            return true;
        ShowNotes();
    } else {
        // Forgets the cached entry; mstrLogNotes was already cleared before the pass, so the notes
        // come up empty.
        mNotesItem.reset();
        ShowNotes();
    }
    // Input handled during the waits may have moved the highlight on: this
    // picture shows where it was, and the next pass where it is.
    const bool moved = HighlightReference != drawnReference || HighlightLine != drawnLine;
    // A forced pass emits the signal even if the entry is the same, and the item passed along can
    // be null.
    if (LastHighlightReference != drawnReference || Forced) {
        LastHighlightReference = drawnReference;
        emit LogHighlightChanged(LastHighlightReference, highlighted);
    }
    miLastDrawnHighlightLine = drawnLine;
    if (!moved)
        LogEditTempoIndexNo = HighlightReference;
    // So is a picture drawn for a size or a number of lines the list no longer has.
    const QSize one(1, 1);
    // A side of zero counts as one pixel: a widget of 0 by 300 is compared as 1 by 300.
    return !moved && drawnSize == picLog->size().expandedTo(one) &&
           drawnStripSize == picLogHourType->size().expandedTo(one) && drawnLines == NumberVisibleLogLines;
}

// Gathers the notes through callbacks that LogNotes::NotesText calls for the sources it needs;
// without an audio system two of them stay unset. The text is cached against the item object, and
// nothing is stored if the window went away during the reading.
void frmLogDisplay::prepareNotes(const std::shared_ptr<cLogItem>& Item)
{
    // The same item object as last time: its notes are already known.
    if (Item == mNotesItem && !mNotesText.isNull()) {
        mstrLogNotes = mNotesText;
        return;
    }
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    LogNotes::tySources src;
    src.LogItemNotes = [log](double ref, int32_t type) {
        return log ? log->GetLogItemNotes(ref, type) : QString();
    };
    if (const std::shared_ptr<IPlaySysAudio> audio = gPlaySysAudio) {
        src.HDItemNotes = [audio](const QString& ref, int32_t type) {
            return audio->GetHDItemNotes(ref, type);
        };
        src.ReadHDItem = [audio](const QString& ref) { return audio->GetHDItem(ref, 11, false); };
    }
    src.NotesFolder = NotesFolder;
    const kzos::WaitGuard alive(this);
    QString notes = LogNotes::NotesText(*Item, src);
    if (!alive)
        return;
    mstrLogNotes = std::move(notes);
    mNotesItem = Item;
    // A null string means that nothing is cached, so a null result is stored as an empty one.
    // Otherwise an entry without notes would be read again on every pass.
    mNotesText = mstrLogNotes.isNull() ? QStringLiteral("") : mstrLogNotes;
}

// Draws an arrow down the left edge from the line of the editor's item 1 to that of item 2, or
// further down if item -1 sits lower. Lines come from mShownLines, so the arrow matches the
// picture on screen.
void frmLogDisplay::DrawSegueArrows(QPainter& p)
{
    if (!mSegEdit)
        return;
    int outLine = 0, inLine = 0, linkLine = 0;
    for (int i = 1; i <= kMaxLogLines; ++i) {
        const double ref = mShownLines[static_cast<size_t>(i - 1)].Reference;
        // A line without an entry is skipped, so it cannot match an editor slot whose reference is
        // zero too.
        if (ref <= 0)
            continue;
        if (mSegEdit->ItemReference(1) == ref)
            outLine = i;
        if (mSegEdit->ItemReference(2) == ref)
            inLine = i;
        if (mSegEdit->ItemReference(-1) == ref)
            linkLine = i;
    }
    if (outLine == 0 && inLine == 0 && linkLine == 0)
        return;
    auto middle = [this](int line) {
        const tyLogDisplayLine& l = mShownLines[static_cast<size_t>(line - 1)];
        // A line from 1 to 20 has its middle at 10.5, which rounds to 10; one from 22 to 41 gives
        // 31.5, which rounds to 32.
        return static_cast<int>(kzos::roundHalfEven((l.Bottom - l.Top) / 2.0 + l.Top));
    };
    // If item 1 is not on screen, startY stays at -2 and is later raised to 0, so the arrow comes
    // in from the top edge.
    int startY = -2, endY = 0;
    if (outLine > 0) {
        startY = middle(outLine);
        endY = startY + 2;
    }
    if (linkLine > 0)
        endY = middle(linkLine);
    if (inLine > 0)
        endY = std::max(endY, middle(inLine));
    else
        endY = startY + 2;
    // With only item -1 on screen, endY becomes -2 + 2 = 0 and nothing is drawn.
    if (startY == 0 || endY == 0)
        return;
    startY = std::max(startY, 0);
    const int h = imgListSegueArrow.ImageHeight();
    p.drawImage(0, startY, imgListSegueArrow.Image(QStringLiteral("top")));
    startY += h;
    // With pieces 10 high and an arrow from 10 to 53, the top goes at 10, middles at 20, 30 and
    // 40, and the bottom at 50. The shortest arrow is a top and a bottom piece.
    while (startY < endY - h) {
        p.drawImage(0, startY, imgListSegueArrow.Image(QStringLiteral("middle")));
        startY += h;
    }
    p.drawImage(0, startY, imgListSegueArrow.Image(QStringLiteral("bottom")));
}
