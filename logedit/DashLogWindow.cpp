/*
 * Connects the log window with its dashboard, in both directions. Calls from the window are passed
 * to the dashboard if it still exists; the dashboard's own requests are answered from the station
 * log, the playout engine or the window. The station objects are fetched afresh for each request
 * and may be absent, in which case a neutral result such as null, false or 0 comes back. Drops on
 * the rows are planned first, then carried out on the log, and end in one redraw.
 */
#include "logedit/DashLogWindow.h"

#include "controls/render/uPanel.h"
#include "controls/render/uStatus.h"
#include "engine/TAEFunctions.h"
#include "engine/ui/frmTempoAudioEngine.h"
#include "general/DragTexts.h"
#include "general/LocalisationFN.h"
#include "general/kzGeneral.h"
#include "logedit/DashEngineView.h"
#include "logedit/DashImages.h"
#include "logedit/uDashboard.h"
#include "logview/LogDrops.h"
#include "logview/LogFunctions.h"
#include "logview/frmLogDisplay.h"
#include "platform/os/VbUnits.h"
#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/IPlaySysGeneral.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/wendlock/cUser.h"
#include "station/CurrentItemInformation.h"
#include "station/PlaySysGlobals.h"
#include "station/cOnAirControl.h"
#include "station/cPlayoutHost.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

namespace {

// The dashboard's height above the list, in twips: its design height, which
// leaves the list below it room for its lines.
constexpr int32_t kDashboardTwips = 2595;

// A panel at its normal look (no bevel) takes the strip's colours.
void showPanel(QLabel* Label, const tyDashPanel& Panel)
{
    // Text and style are compared first because this runs repeatedly with mostly unchanged values,
    // and setting a style sheet makes Qt restyle the label even if it is the same.
    if (Label->text() != Panel.Caption)
        Label->setText(Panel.Caption);
    const QString style = Panel.BevelOuter == 0 ? QString()
                                                : QStringLiteral("background:%1;color:%2;")
                                                      .arg(DashImages::Colour(Panel.BackColor).name(),
                                                           DashImages::Colour(Panel.ForeColor).name());
    if (Label->styleSheet() != style)
        Label->setStyleSheet(style);
    Label->setFrameStyle(Panel.BevelOuter ? QFrame::Panel | QFrame::Raised : QFrame::NoFrame);
}

} // namespace

cDashLogWindow::cDashLogWindow(frmLogDisplay& Window) : mWindow(Window)
{
    // The dashboard gets this object as its host, so it must not outlive it; the destructor sees
    // to that.
    mDash = new uDashboard(*this);
    mDash->mbUseDashboard = mWindow.mbUseDashboard;
}

cDashLogWindow::~cDashLogWindow()
{
    // If Qt has already destroyed the widget along with its parent, the pointer is null and the
    // delete does nothing.
    delete mDash.data();
}

QWidget* cDashLogWindow::Widget()
{
    return mDash;
}

int32_t cDashLogWindow::DesignHeight() const
{
    return kDashboardTwips;
}

void cDashLogWindow::UpdateDashDisplay()
{
    if (mDash)
        mDash->UpdateDashDisplay();
}

void cDashLogWindow::DatabaseOpened()
{
    if (mDash)
        mDash->ResetFace();
}

void cDashLogWindow::SettingsLoaded(bool Log)
{
    if (!mDash)
        return;
    // The flag is copied before the updates below, so they work with the new setting.
    // SettingsLoaded is the place where a later change of the window's flag reaches the dashboard.
    mDash->mbUseDashboard = mWindow.mbUseDashboard;
    mDash->UpdateRunningInfoVisible();
    mDash->UpdateOnAirDisplay();
    mDash->UpdateDashLogSizeDisplay();
    // Settings that do not belong to a log also reset the face, as opening a database does.
    if (!Log)
        mDash->ResetFace();
}

void cDashLogWindow::Tick()
{
    if (!mDash)
        return;
    // The follow state is the window's; the tick reads and returns it.
    cDashLiveTimer& live = mDash->LiveTimer();
    live.FollowTAE = mWindow.FollowTAE;
    // The two time stamps are handed in fresh before the timer runs, since the tick measures the
    // age of the last redraw and of the last user action from them.
    live.LastDisplayUpdate = mWindow.LastDisplayUpdate();
    live.LastUserActivity = mWindow.LastUserActivity();
    mDash->tmrTimer_Timer();
    mWindow.FollowTAE = live.FollowTAE;
    mWindow.AutoRefreshActive = live.AutoRefreshActive;
}

void cDashLogWindow::BindEngineWindow(frmTempoAudioEngine* Engine)
{
    // A null engine window is passed on as null logic, which leaves the dashboard without a bound
    // engine window.
    if (mDash)
        mDash->BindEngineWindow(Engine ? &Engine->Logic() : nullptr);
}

int32_t cDashLogWindow::ClockStripDragOver(const QString& Text, bool Leaving)
{
    return mDash ? mDash->pnlClockStrip_OLEDragOver(Text, Leaving) : 0;
}

int32_t cDashLogWindow::ClockStripDrop(const QString& Text)
{
    return mDash ? mDash->pnlClockStrip_OLEDragDrop(Text) : 0;
}

void cDashLogWindow::ClockDisplayModeChanged(int32_t Mode)
{
    if (mDash)
        mDash->pnlClockStrip_ClockDisplayModeChanged(Mode);
}

void cDashLogWindow::UpdateColours(const cGraphicsRenderer& Renderer)
{
    if (mDash)
        mDash->UpdateColours(Renderer);
}

// ---- The host ----

bool cDashLogWindow::HasLog()
{
    return gPlaySysLog != nullptr;
}

std::shared_ptr<cLogItem> cDashLogWindow::GetLogItemDisplay(double Reference)
{
    // The local copy makes the test and the call use the same log object, even if the global
    // changes in between. The other log requests follow the same pattern.
    const auto log = gPlaySysLog;
    return log ? log->GetLogItemDisplay(Reference, true) : nullptr;
}

std::shared_ptr<cLogItem> cDashLogWindow::GetNextLogItem(double Reference)
{
    const auto log = gPlaySysLog;
    return log ? log->GetNextLogItem(Reference, true) : nullptr;
}

std::shared_ptr<cLogItem> cDashLogWindow::GetHourStartLogItem(double Reference)
{
    const auto log = gPlaySysLog;
    return log ? log->GetHourStartLogItem(Reference) : nullptr;
}

int32_t cDashLogWindow::GetLogItemColour(int32_t ItemType)
{
    const auto log = gPlaySysLog;
    // White when there is no log.
    return log ? log->GetLogItemColour(ItemType) : 0xFFFFFF;
}

bool cDashLogWindow::ToggleLogItemEndType(double Reference)
{
    const auto log = gPlaySysLog;
    return log && log->ToggleLogItemEndType(Reference);
}

bool cDashLogWindow::SetLogItemPlayed(double Reference, const kzos::tySplitDate& At)
{
    // The entry is marked with this computer's ID, or with 0 while the general object is absent.
    // False means that there was no log or that the log refused.
    const auto log = gPlaySysLog;
    return log &&
           log->SetLogItemPlayed(Reference, At, 0, gPlaySysGeneral ? gPlaySysGeneral->ComputerID() : 0);
}

std::shared_ptr<cStationSettings> cDashLogWindow::StationSettings()
{
    const auto log = gPlaySysLog;
    return log ? log->Settings() : nullptr;
}

tyDashOnAirControl* cDashLogWindow::OnAirControl()
{
    const auto log = gPlaySysLog;
    const auto control = log ? log->OnAirControl() : nullptr;
    if (!control)
        return nullptr;
    // The caller gets a pointer to this object's own copy, filled again on each call. It is a
    // snapshot: writing to it does not change the station's control, and a pointer kept from an
    // earlier call shows the newer values.
    mControl.ControlFlags = control->ControlFlags;
    mControl.ControlRequested = control->ControlRequested;
    mControl.HasControl = control->HasControl();
    return &mControl;
}

tyDashEngine cDashLogWindow::Engine()
{
    const auto log = gPlaySysLog;
    // Passes on just whether the log holds an engine object; TAEDashEngine reads the state itself.
    return TAEDashEngine(log && log->TempoAudioEngine() != nullptr);
}

void cDashLogWindow::UpdateLogTimes(bool Force)
{
    TAEFunctions::TAE_UpdateLogTimes(Force);
}

bool cDashLogWindow::DumpCurrent()
{
    return TAEFunctions::TAE_Dump_Current();
}

int32_t cDashLogWindow::NumberPlayers()
{
    // The players collection can be missing, which counts as no players.
    return TAEFunctions::gTAE.Players ? TAEFunctions::gTAE.Players->Count() : 0;
}

int32_t cDashLogWindow::FindPlayerByLogItem(const QString& Cart, double Reference)
{
    return TAEFunctions::gTAE.Players ? TAEFunctions::gTAE.Players->FindPlayer(Cart, Reference) : 0;
}

std::optional<tyDashPlayer> cDashLogWindow::Player(int32_t Number)
{
    return TAEDashPlayer(Number);
}

double cDashLogWindow::HighlightReference()
{
    return mWindow.HighlightReference;
}

QFont cDashLogWindow::ItemFont()
{
    return mWindow.picLog->font();
}

bool cDashLogWindow::LogDisplayEditedLengths()
{
    return mWindow.DisplayEditedLengths();
}

bool cDashLogWindow::LogDisplayHDRefs()
{
    return mWindow.DisplayHDRefs();
}

bool cDashLogWindow::ProcessAction(int32_t Action, int32_t Information, double Reference, bool WaitForTimer)
{
    return mWindow.ProcessAction(Action, Information, Reference, WaitForTimer);
}

void cDashLogWindow::UpdateDisplay(bool ForceUpdate, bool UpdateDash, bool ReReadSegue)
{
    mWindow.UpdateDisplay(ForceUpdate, UpdateDash, ReReadSegue);
}

void cDashLogWindow::UpdateUserLastActive()
{
    mWindow.UpdateUserLastActive();
}

void cDashLogWindow::SendCurrentLogItemInformation()
{
    LogFunctions::SendCurrentLogItemInformation(false, true);
}

bool cDashLogWindow::CanEditLogHour(double Reference, bool InsertBefore, bool SilentMode)
{
    return LogFunctions::CanEditLogHour(Reference, InsertBefore, SilentMode);
}

bool cDashLogWindow::CanEditScripts()
{
    return mWindow.clsCurrentUser != nullptr;
}

bool cDashLogWindow::EditScriptItem(double Reference)
{
    // Unlike CanEditLogHour above, this passes a fixed flag along with the reference, so the
    // caller has no choice in it.
    return LogFunctions::EditScriptItem(Reference, true);
}

void cDashLogWindow::ShowExclamation(const QString& Text)
{
    QMessageBox::warning(mWindow.window(), QApplication::applicationDisplayName(), Text);
}

bool cDashLogWindow::AskYesNo(const QString& Text)
{
    // No is the default button, so pressing Enter straight away does not confirm; just an explicit
    // Yes gives true.
    return QMessageBox::question(mWindow.window(), QApplication::applicationDisplayName(), Text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void cDashLogWindow::SetWaitPointer(bool Wait)
{
    // Qt stacks override cursors, so each call with true needs one with false, on early returns as
    // well, or the wait pointer stays.
    if (Wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void cDashLogWindow::HandleKeyCommand(int16_t KeyCode, int16_t Shift)
{
    // The handler is optional; without one the key is dropped.
    if (mWindow.HandleKeyCommand)
        mWindow.HandleKeyCommand(KeyCode, Shift, true);
}

std::optional<float> cDashLogWindow::LogInactivityTimeout()
{
    // No user gives an empty result and not 0, so the caller can tell a missing user from a
    // timeout of 0 and use its own default.
    if (!mWindow.clsCurrentUser)
        return std::nullopt;
    return static_cast<float>(mWindow.clsCurrentUser->Preferences().LogInactivityTimeout());
}

void cDashLogWindow::JumpToNow(bool ShowMessages)
{
    mWindow.JumpToNow(ShowMessages);
}

void cDashLogWindow::AddStatusMessage(int32_t Reference, const QString& Message)
{
    tyStatusMessage m;
    // The reference is the key by which RemoveStatusMessages later finds the message, so both
    // calls must use the same number.
    m.Reference = Reference;
    m.Message = Message;
    mWindow.pnlStatus->AddStatusMessage(m);
}

void cDashLogWindow::RemoveStatusMessages(int32_t Reference)
{
    mWindow.pnlStatus->RemoveStatusMessages(Reference, QString());
}

void cDashLogWindow::SetTabButtonEnabled(int32_t Action, bool Enabled)
{
    // The same action can have a button in the main window and one in the log window. The first is
    // reached through an optional callback; the second is set in either case, so both stay in
    // step.
    if (mWindow.MainSetTabButtonEnabled)
        mWindow.MainSetTabButtonEnabled(ltLog, Action, Enabled);
    mWindow.SetTabButtonEnabled(Action, Enabled);
}

std::shared_ptr<cHDItem> cDashLogWindow::GetHDItem(const QString& Reference)
{
    const auto audio = gPlaySysAudio;
    return audio ? audio->GetHDItem(Reference, 3, true) : nullptr;
}

void cDashLogWindow::UpdateListRunningInfoVisible()
{
    using TAEFunctions::clsTAE;
    // The list's own running figures show while the engine is out of standby and the dashboard is
    // not in use, so the same figures do not appear twice.
    const bool visible = clsTAE && clsTAE->Mode != TAEFunctions::tmStandby && !mWindow.mbUseDashboard;
    for (QWidget* w : std::initializer_list<QWidget*>{mWindow.lblNextSegueDesc, mWindow.pnlNextSegue,
                                                      mWindow.lblOverrunDesc, mWindow.pnlOverrun,
                                                      mWindow.lblTimeRemainingDesc, mWindow.lblTimeRemaining})
        w->setVisible(visible);
    // The panel's caption would otherwise show behind the labels that now fill it.
    if (visible)
        mWindow.pnlRunningInfo->setCaption(QString());
    // Runs after the visibility changes, so that the panel is laid out for the labels now showing.
    mWindow.pnlRunningInfo_Resize();
}

void cDashLogWindow::SetListHourLabel(int32_t Mode)
{
    QLabel* desc = mWindow.lblTimeRemainingDesc;
    // This client always shows the hour's length as a gap.
    if (Mode == TAEFunctions::tmStandby) {
        desc->setText(QStringLiteral("Total Hour Gap:"));
        desc->setToolTip(QStringLiteral("Number of minutes over or under a full Hour"));
    } else {
        desc->setText(LocalisationFN::GetText(251, QStringLiteral("Total Hour Duration:")));
        desc->setToolTip(
            LocalisationFN::GetText(252, QStringLiteral("Total duration of all items in this Hour")));
    }
    // The label must take its new size first, because the value beside it is placed from the
    // label's width, 120 twips further right.
    desc->adjustSize();
    mWindow.lblTimeRemaining->move(desc->x() + desc->width() + kzos::twipsToPixels(120),
                                   mWindow.lblTimeRemaining->y());
}

void cDashLogWindow::ShowListNextSegue(const tyDashPanel& Panel)
{
    showPanel(mWindow.pnlNextSegue, Panel);
}

void cDashLogWindow::ShowListLiveTiming(const QString& TimeRemaining, const QString& OverrunDesc,
                                        const tyDashPanel& Overrun)
{
    if (mWindow.lblTimeRemaining->text() != TimeRemaining) {
        mWindow.lblTimeRemaining->setText(TimeRemaining);
        // The label is fitted again just when its text changes, for instance when the time gains
        // an hour part.
        mWindow.lblTimeRemaining->adjustSize();
    }
    if (mWindow.lblOverrunDesc->text() != OverrunDesc)
        mWindow.lblOverrunDesc->setText(OverrunDesc);
    showPanel(mWindow.pnlOverrun, Overrun);
}

void cDashLogWindow::FrameClicked()
{
    // Goes through the window's resize handler, which lays out the window again.
    mWindow.Form_Resize();
}

// ---- Drags from and drops on the rows ----

void cDashLogWindow::DragLogItem(double Reference)
{
    // The dragged row becomes the window's edit position, even when no drag handler is set.
    mWindow.LogEditTempoIndexNo = Reference;
    if (mWindow.StartLogItemDrag)
        mWindow.StartLogItemDrag(Reference);
}

double cDashLogWindow::DraggedLogReference()
{
    return gDragLogReference;
}

int32_t cDashLogWindow::DragEffectBefore(double Before, const QString& Text, int Shift)
{
    (void)Before;
    // The target row plays no part in the effect; it depends on the dragged text, the log and the
    // shift state. Without a log or a readable text the result is 0, so the drop is not offered.
    const auto log = gPlaySysLog;
    const std::optional<DragTexts::DragText> d = DragTexts::Read(Text);
    if (!log || !d)
        return 0;
    const auto audio = gPlaySysAudio;
    return LogDrops::Effect(*d, *log, audio.get(), Shift, false);
}

int32_t cDashLogWindow::DropBefore(double Before, const QString& Text, int Shift)
{
    // Each way out writes its reason to the debug log, so a drop that changes nothing can be
    // traced there.
    auto line = [](const QString& text, int32_t indent = 0) { kzGeneral::WriteDebugLog(text, 5, indent); };
    const auto log = gPlaySysLog;
    const auto audio = gPlaySysAudio;
    const std::optional<DragTexts::DragText> d = DragTexts::Read(Text);
    if (!log || !d) {
        line(QStringLiteral("Unknown Drop Item so finished"), 2);
        return 0;
    }
    // The plan is made before the log is touched. It carries the effect, the source entry if an
    // existing one is being moved, and a reason in Exit if the drop must not go ahead.
    const LogDrops::tyDropPlan plan = LogDrops::PlanDrop(*d, *log, audio.get(), Shift, gDragLogReference,
                                                         false, [&line](const QString& text) { line(text); });
    if (!plan.Exit.isEmpty()) {
        line(plan.Exit, 2);
        return 0;
    }
    // The log window, and with it this face and its rows, may close while the server works.
    const QPointer<frmLogDisplay> window(&mWindow);
    const QPointer<uDashboard> dash = mDash;
    bool changed = false;
    // A positive source means that the entry is already in the log and is moved; otherwise the
    // dragged cart is added as a new entry.
    if (plan.Source > 0) {
        line(QStringLiteral("Moving existing Log Item"));
        double before = Before;
        changed = log->MoveLogItem(plan.Source, before) > 0;
    } else {
        line(QStringLiteral("Adding new Log Item"));
        QString exit;
        changed = LogDrops::AddCart(
            *log, audio.get(), Before, *d, [&line](const QString& text) { line(text); }, exit);
        // A reason from AddCart ends the drop here, without new times or a redraw, but the planned
        // effect is still returned.
        if (!exit.isEmpty()) {
            line(exit, 2);
            return plan.Effect;
        }
        // The pointers are tested before the member call, because this object may be gone too once
        // the window has closed.
        if (changed && d->SplitCartGroupReference >= 1 && window && dash)
            RequestSplitInfo();
    }
    // If the window or the dashboard closed during the edit, the change stays in the log and just
    // the follow-up work is left out.
    if (changed && window && dash) {
        // The rows are drawn again once, after the log's times have followed the edit.
        dash->mbDashUpdateInhibited = true;
        TAEFunctions::TAE_UpdateLogTimes(false);
        TAEFunctions::TAE_Check_Correct_Item_PreCued(true, true);
        // Tested again because the two engine calls may also have let the window close. The
        // inhibition is lifted before UpdateDisplay, as it would otherwise hold back the one
        // redraw wanted here.
        if (dash)
            dash->mbDashUpdateInhibited = false;
        if (window && dash)
            mWindow.UpdateDisplay(true, true, true);
    }
    line(QStringLiteral("Finished DashLog OLEDragDrop"), 2);
    return plan.Effect;
}
