// The log window's layout: its controls placed for its size, and the line
// layout of the list (fonts, line heights, visible lines, column templates).
#include "logview/frmLogDisplay.h"

#include "controls/input/uAnimatedGif.h"
#include "controls/input/uHoverButton.h"
#include "controls/render/uClockStrip.h"
#include "controls/render/uPanel.h"
#include "controls/render/uStatus.h"
#include "logview/LogGeometry.h"
#include "logview/frmLogDisplayPrivate.h"
#include "platform/gadwall/cDateTimeFunctions.h"
#include "platform/os/VbUnits.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cStationSettings.h"
#include "platform/wendlock/cUser.h"
#include "station/PlaySysGlobals.h"

#include <QLabel>
#include <QPainter>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

using namespace LogDisplayPrivate;

// Gathers the window's state into one input record, lets LogGeometry::Compute work out the
// rectangles from it, and then places the controls. The inputs are read before anything moves, so
// the whole layout rests on one consistent state.
void frmLogDisplay::applyLayout()
{
    LogGeometry::tyInputs in;
    // The geometry is worked out in twips and goes back through ToPixels. At 96 dpi a pixel is 15
    // twips, so a window 800 pixels wide goes in as 12000.
    in.ScaleWidth = kzos::pixelsToTwips(width());
    in.ScaleHeight = kzos::pixelsToTwips(height());
    in.CartBrowserVisible = CartBrowserVisible;
    // The local editor's items: while the pop-out window holds the segue, its cover takes no more room.
    in.SegEditorHasItems = mSegEdit && mSegEdit->HasItems() && !mbPopoutSegEditorActive;
    in.ShowSegEditor = mbShowSegEditor;
    // With no user the picture is shown; with one, only when the LogInfoPanel preference is 2.
    in.ShowInfoPicture = !clsCurrentUser || clsCurrentUser->Preferences().LogInfoPanel() == 2;
    // isVisibleTo asks whether the button would show if picInformation did. A plain isVisible
    // would say no whenever the panel or the window is hidden, and the button would lose its room.
    in.CancelOpVisible = cmdCancelOp->isVisibleTo(picInformation);
    in.AnimationWidth = kzos::pixelsToTwips(ctlAnim->width());
    in.AnimationHeight = kzos::pixelsToTwips(ctlAnim->height());
    if (mDash && pnlDashOuter->isVisibleTo(this))
        in.DashboardHeight = mDash->DesignHeight();
    const LogGeometry::tyLayout o = LogGeometry::Compute(in);
    // Without a computed layout the controls keep the places they have.
    if (!o.LaidOut)
        return;
    using LogGeometry::ToPixels;
    pnlClockStrip->setGeometry(ToPixels(o.pnlClockStrip));
    picRemoteButtons->setGeometry(ToPixels(o.picRemoteButtons));
    // Child positions count from the parent's corner, so 0, 0 with the parent's size makes the
    // button fill it.
    cmdRefresh->setGeometry(0, 0, picRemoteButtons->width(), picRemoteButtons->height());
    pnlNoDatabaseOuter->setGeometry(ToPixels(o.pnlNoDatabaseOuter));
    pnlNoDatabaseInner->setGeometry(ToPixels(o.pnlNoDatabaseInner));
    cmdOpenDatabase->setGeometry(ToPixels(o.cmdOpenDatabase));
    pnlLogItemInformation->setGeometry(ToPixels(o.pnlLogItemInformation));
    // The same flag went into the computation, so the room set aside and the visible picture
    // agree.
    picInformation->setVisible(in.ShowInfoPicture);
    picInformation->setGeometry(ToPixels(o.picInformation));
    rtfLogNotes->setGeometry(ToPixels(o.rtfLogNotes));
    if (picLogNotesEdit)
        picLogNotesEdit->setGeometry(ToPixels(o.picLogNotesEdit));
    pnlStatus->setGeometry(ToPixels(o.pnlStatus));
    cmdCancelOp->setGeometry(ToPixels(o.cmdCancelOp));
    if (in.CancelOpVisible)
        setCancelOpBtnVisible(true);
    if (mSegEdit && mSegEdit->EditorWidget())
        mSegEdit->EditorWidget()->setGeometry(ToPixels(o.ctlSegEdit));
    // The cover gets the editor's own rectangle, so that it hides exactly that area.
    if (pnlSegEditCover)
        pnlSegEditCover->setGeometry(ToPixels(o.ctlSegEdit));
    if (CartBrowserVisible) {
        pnlBrowserOuter->setGeometry(ToPixels(o.pnlBrowserOuter));
        pnlBrowserInner->setGeometry(ToPixels(o.pnlBrowserInner));
        layoutBrowserButtons();
        // The browser sits 4 pixels inside its panel on each side, hence 8 off both sizes. The
        // lower limit of 0 keeps a very small panel from giving a negative size.
        if (mBrowser && mBrowser->BrowserWidget())
            mBrowser->BrowserWidget()->setGeometry(4, 4, std::max(0, pnlBrowserInner->width() - 8),
                                                   std::max(0, pnlBrowserInner->height() - 8));
    }
    pnlLogOuter->setGeometry(ToPixels(o.pnlLogOuter));
    // The height was filled from mDash above, which is why mDash is used here without another
    // test.
    if (in.DashboardHeight > 0) {
        pnlDashOuter->setGeometry(ToPixels(o.pnlDashOuter));
        mDash->Widget()->setGeometry(pnlDashOuter->rect());
    }
    fraLogNavigation->setGeometry(ToPixels(o.fraLogNavigation));
    hovPrevHour->setGeometry(ToPixels(o.hovPrevHour));
    hovUp->setGeometry(ToPixels(o.hovUp0));
    hovHome->setGeometry(ToPixels(o.hovHome));
    hovDown->setGeometry(ToPixels(o.hovDown0));
    hovNextHour->setGeometry(ToPixels(o.hovNextHour));
    hovTrash->setGeometry(ToPixels(o.hovTrash));
    pnlLogInner->setGeometry(ToPixels(o.pnlLogInner));
    pnlRemoteRunningInfo->setGeometry(ToPixels(o.pnlRemoteRunningInfo));
    pnlRunningInfo->setGeometry(ToPixels(o.pnlRunningInfo));
    pnlAnimation->setGeometry(ToPixels(o.pnlAnimation));
    // The animation is only moved. It keeps its own size, which was one of the inputs.
    ctlAnim->move(kzos::twipsToPixels(60), kzos::twipsToPixels(60));

    // The strips' own children.
    const int margin = kzos::twipsToPixels(120);
    const int ih = pnlRunningInfo->height();
    // The time labels come with the running engine; without a value they
    // would only cover the hour title.
    lblTimeRemainingDesc->setVisible(!lblTimeRemaining->text().isEmpty());
    // Sizes are fitted to the text before the moves, because each label's place depends on the
    // width of the one to its left.
    lblTimeRemainingDesc->adjustSize();
    lblTimeRemainingDesc->move(margin, (ih - lblTimeRemainingDesc->height()) / 2);
    lblTimeRemaining->adjustSize();
    lblTimeRemaining->move(lblTimeRemainingDesc->x() + lblTimeRemainingDesc->width() + margin,
                           (ih - lblTimeRemaining->height()) / 2);
    // Must be placed before pnlRunningInfo_Resize runs, which lines up the next segue against this
    // button's left edge.
    hovTimingRefresh->move(pnlRunningInfo->width() - margin - hovTimingRefresh->width(), 2);
    pnlRunningInfo_Resize();
    const int rh = pnlRemoteRunningInfo->height();
    imgServerConnection->setGeometry(margin, 0, rh, rh);
    lblCurrentServerDesc->adjustSize();
    lblCurrentServerDesc->move(imgServerConnection->x() + imgServerConnection->width() +
                                   kzos::twipsToPixels(60),
                               (rh - lblCurrentServerDesc->height()) / 2);
    lblCurrentServer->adjustSize();
    lblCurrentServer->move(lblCurrentServerDesc->x() + lblCurrentServerDesc->width() + margin,
                           (rh - lblCurrentServer->height()) / 2);
    lblActivity->adjustSize();
    // Tied to the right edge, so a longer text grows to the left.
    lblActivity->move(pnlRemoteRunningInfo->width() - lblActivity->width() - margin,
                      (rh - lblActivity->height()) / 2);

    picLogHourType->setGeometry(ToPixels(o.picLogHourType));
    const QRect logRect = ToPixels(o.picLog);
    const bool sameSize = picLog->geometry() == logRect;
    picLog->setGeometry(logRect);
    if (sameSize)
        return;
    // A new size lays the list out again through the picture's resize.
}

// Places the next segue from right to left, starting at the refresh button, and centres the
// overrun pair by itself. Widths come from the current texts, so new texts need another call to be
// placed properly.
void frmLogDisplay::pnlRunningInfo_Resize()
{
    // The next segue at the right before the refresh button, the overrun pair centred.
    const int ih = pnlRunningInfo->height();
    for (QLabel* l : {lblNextSegueDesc, pnlNextSegue, lblOverrunDesc, pnlOverrun})
        l->adjustSize();
    auto middle = [ih](QWidget* w) { return (ih - w->height()) / 2; };
    pnlNextSegue->move(hovTimingRefresh->x() - kzos::twipsToPixels(60) - pnlNextSegue->width(),
                       middle(pnlNextSegue));
    lblNextSegueDesc->move(pnlNextSegue->x() - kzos::twipsToPixels(120) - lblNextSegueDesc->width(),
                           middle(lblNextSegueDesc));
    // k is the width of the pair with its gap. In a panel of 600 with a description of 70, a value
    // of 42 and a gap of 8, k is 120: the description starts at 240 and the value at 318.
    const int k = pnlOverrun->width() + lblOverrunDesc->width() + kzos::twipsToPixels(120);
    lblOverrunDesc->move((pnlRunningInfo->width() - k) / 2, middle(lblOverrunDesc));
    pnlOverrun->move(lblOverrunDesc->x() + lblOverrunDesc->width() + kzos::twipsToPixels(120),
                     middle(pnlOverrun));
}

// The columns come first, because the redraw relies on the line heights and the number of visible
// lines they set. Without a log there is nothing to draw.
void frmLogDisplay::pnlLogInner_Resize()
{
    LayoutLogColumns();
    if (gPlaySysLog)
        UpdateDisplay(true, false, true);
}

// ---- Line layout ----

QFont frmLogDisplay::stationFont(const QString& Text, const QFont& Fallback) const
{
    // Empty or unreadable font text gives the fallback. LayoutLogColumns passes the font in use,
    // so a bad setting changes nothing.
    if (Text.isEmpty())
        return Fallback;
    QFont f;
    return f.fromString(Text) ? f : Fallback;
}

// mLogPainter exists only while something is being drawn; the widget's font is set in either case.
void frmLogDisplay::setPictureFont(const QFont& Font)
{
    if (mLogPainter)
        mLogPainter->setFont(Font);
    picLog->setFont(Font);
}

// Works in a fixed order: fonts, line heights, number of lines, column templates, each built on
// the step before. DrawLogItemLine later copies the templates into its elements. In a template -1
// stands for an edge or size that is not fixed.
void frmLogDisplay::LayoutLogColumns()
{
    const int sw = picLog->ScaleWidth();
    const bool narrow = sw <= 600;
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (!log)
        return;
    mbHighlightDoubleHeight = true;
    const std::shared_ptr<cStationSettings> st = log->Settings();
    // A user's custom fonts win over the station's. With neither, the fonts stay as they are,
    // while the double height of the highlight follows the user alone and is on without one.
    if (clsCurrentUser) {
        const cUserPreferences& prefs = clsCurrentUser->Preferences();
        mbHighlightDoubleHeight = prefs.LogHighlightItemDoubleHeight();
        if (prefs.LogUseCustomFonts()) {
            mfntLogItem = stationFont(prefs.LogItemFont(), mfntLogItem);
            mfntLogHighlightItem = stationFont(prefs.LogHighlightItemFont(), mfntLogHighlightItem);
        } else if (st) {
            mfntLogItem = stationFont(st->LogItemFont, mfntLogItem);
            mfntLogHighlightItem = stationFont(st->LogHighlightItemFont, mfntLogHighlightItem);
        }
    } else if (st) {
        mfntLogItem = stationFont(st->LogItemFont, mfntLogItem);
        mfntLogHighlightItem = stationFont(st->LogHighlightItemFont, mfntLogHighlightItem);
    }
    const bool compact = LogDisplayMode == 1;
    const int a = compact ? 2 : 10;
    // Measured against the image the list is drawn on, so that the heights fit its resolution.
    const QFontMetrics hm(mfntLogHighlightItem, &picLog->Image());
    const QFontMetrics im(mfntLogItem, &picLog->Image());
    // A line holds two rows of text and some padding. A font 15 high gives 2 * 15 + 10 = 40, or 32
    // in compact mode.
    BaseLogHighlightLineHeight = 2 * hm.height() + a;
    BaseLogLineHeight = 2 * im.height() + a;
    // The highlighted line is then at least two base lines high, 80 for a base of 40, and higher
    // only if its own font needs more.
    if (mbHighlightDoubleHeight)
        BaseLogHighlightLineHeight = std::max(2 * BaseLogLineHeight, BaseLogHighlightLineHeight);
    // No redraw yet, as the column templates below are still those of the old layout.
    CalculateVisibleLogLines(false);

    // Compact mode drops these vertical margins to 0.
    auto m = [compact](int n) { return compact ? 0 : n; };
    const int icon = imgList32.ImageWidth();
    auto col = [narrow](int h, int v, int l, int r, int t, int b, int w, int hh) {
        return tyLogColumn{h, v, l, r, t, b, w, hh, narrow};
    };
    mcolTypeIcon = col(0, 2, 6, -1, 0, 0, icon, icon);
    mcolStartTime = col(0, 0, 45, -1, m(5), -1, -1, -1);
    mcolCartNumber = col(0, 1, 65, -1, -1, m(6), -1, -1);
    mcolHookIcon = col(1, 1, -1, 47, -1, m(8), -1, -1);
    mcolInfoIcon = col(0, 1, 46, -1, -1, m(7), -1, -1);
    // Takes its sides from the hook icon, so that one must be set first.
    mcolLoopIcon = col(1, 1, mcolHookIcon.Left, mcolHookIcon.Right, -1, m(24), -1, -1);
    const QString zero = cDateTimeFunctions::FormatSeconds(0, 2);
    // The wider of the two fonts decides, so titles start at the same place on highlighted and
    // plain lines. With a time 60 wide, L is 45 + 60 + 5 + 10 = 120 in mode 0 and 45 + 60 + 5 + 40
    // = 150 in compact mode.
    const int tw = std::max(im.horizontalAdvance(zero), hm.horizontalAdvance(zero));
    const int L = mcolStartTime.Left + tw + 5 + (LogDisplayMode == 0 ? 10 : 0) + (compact ? 40 : 0);
    // Only a starting value: DrawLogItemLine replaces this margin once it knows where the length
    // and intro texts begin.
    const int R = narrow ? 150 : 190;
    mcolText[0] = col(0, 0, L, R, m(5), -1, -1, -1);
    mcolText[1] = col(0, 1, L, R, -1, m(6), -1, -1);
    mcolPicture = col(0, 0, L, -1, m(7), -1, BaseLogLineHeight - 15, BaseLogLineHeight - 15);
    mcolLength = col(1, 0, -1, narrow ? 85 : 130, m(5), -1, -1, -1);
    mcolUneditedLength = col(1, 0, -1, 200, m(5), -1, 0, 0);
    mcolEnding = col(0, 0, -1, narrow ? 83 : 125, m(5), -1, -1, -1);
    mcolIntro = col(1, 1, -1, 85, -1, m(5), -1, -1);
    mcolStatusIcon = col(1, 2, -1, compact ? 4 : 8, 0, 0, icon, icon);
}

// Takes the one highlighted line off the height and divides the rest by the base line height.
// Callers that draw afterwards themselves pass false.
void frmLogDisplay::CalculateVisibleLogLines(bool Redraw)
{
    // Before the first line layout the height is not known, and the division below needs one above
    // 0.
    if (BaseLogLineHeight <= 0)
        return;
    const float a = static_cast<float>(picLog->ScaleHeight() - BaseLogHighlightLineHeight - 6) /
                    static_cast<float>(BaseLogLineHeight);
    // A remainder of more than a tenth of a line earns a partly visible one, and the last step
    // adds the highlighted line. With 600 high, 80 and 40, a is 514 / 40 = 12.85, so 12 becomes 13
    // and then 14. A very low list still gets 6.
    int n = std::max(static_cast<int>(std::floor(a)), 5);
    if (a > n + 0.1f)
        ++n;
    ++n;
    // Only 50 line records exist.
    NumberVisibleLogLines = static_cast<int16_t>(std::min(n, kMaxLogLines));
    if (Redraw)
        UpdateDisplay(HighlightLine > NumberVisibleLogLines, false, true);
}
