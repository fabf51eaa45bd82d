// The log window's action dispatcher: every numbered command of the window
// (button bar, keys, dashboard, the engine window's menus, the main window)
// passes its gates here and runs its edit of the station log.
#pragma once

#include "general/enLogAction.h"
#include "logedit/LogPreviewKind.h"
#include "logview/frmLogDisplay.h"
#include "platform/os/OleDate.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class cLogAddHour;
class cLogItem;
class uDashboard;

// What an action asks of the dispatcher's common ending.
struct tyActionResult {
    bool Ok = true;      // False: left through an exit line
    bool Redraw = false; // UpdateDisplay(True, False, True) at the end
};

class cLogActionDispatcher : public ILogActionDispatcher {
public:
    bool ProcessAction(frmLogDisplay& Window, int32_t Action, int32_t& Information, double Reference,
                       bool WaitForTimer) override;
    void DelayTimerFired(frmLogDisplay& Window) override;

    // The selection is the log list's (its two ends from a shift-click, and
    // the clipboard state: 0 none, 1 cut, 2 copied, 3 swap pending).
    void ClearSelection(frmLogDisplay& Window);

    // The trash: the last permanently deleted item, kept for undoing.
    std::shared_ptr<cLogItem> TrashItem;
    std::function<void(const std::shared_ptr<cLogItem>&)> TrashChanged;
    void SetTrashItem(const std::shared_ptr<cLogItem>& Item);
    // Puts the trash's item back before the item at Reference; False when
    // the trash is empty, the hour may not be edited or the server refused.
    bool RestoreTrashItem(frmLogDisplay& Window, double Reference);

    // Adding hours (laAddEmptyHour, laAddHourCarts, laAddHourQuicklay), set by the shell; unset: those
    // actions trace and stop.
    std::shared_ptr<cLogAddHour> AddHour;

    // Preview and hook actions (laItemPreview to laCueNextHooks) belong to the players: the shell sets
    // this; it answers "" when done, else the exit line. Without it those
    // actions leave with an exit line.
    std::function<QString(tyLogPreviewKind Kind, double EditReference)> PlayerAction;
    // A preview player holding the cart of an entry deleted for good lets the
    // entry go (laDeleteItem); unset: the program has no players.
    std::function<void(const QString& HDReference, double Reference)> ReleasePreviewPlayer;
    // The floating audio browser (laShowAudioBrowser); unset: the program has none.
    std::function<void()> ShowAudioBrowser;
    // The menu's check mark of Locked (laSetLocked sets the opposite); unset: the item's flag.
    std::function<bool()> LockedChecked;
    // Yes/No questions (Delete Hour); unset: a message box.
    std::function<bool(const QString& Text)> AskYesNo;
    // frmMain.SetTabButtonHighlit (the main window's Log tab), set by the shell.
    std::function<void(int32_t Tab, int32_t Button, bool Highlit)> MainTabButtonHighlit;
    // Warnings shown to the user; unset: kzGeneral::ShowMessage.
    std::function<void(const QString& Text)> Warn;

    // The date and hour picker; unset: the picker dialog over the log window.
    std::function<kzos::tySplitDate(const kzos::tySplitDate& Start, int32_t DisplayFields)> SelectDate;
    // Information boxes; unset: kzGeneral::ShowMessage.
    std::function<void(const QString& Text)> Inform;
    // The audio browser, shown until the user picks a cart or closes it:
    // the chosen cart number, "" with Cancelled when closed without one.
    // Unset: there is no browser and the insert and replace actions do nothing.
    std::function<QString(frmLogDisplay& Window, bool& Cancelled)> ChooseCart;
    // The artist's web page; unset: not offered in this program.
    std::function<bool(const QString& Artist)> ShowArtistInformation;
    // The on-air display's hook, handed an audio item's cart number (laSendToOnAirDisplay); unset: none.
    std::function<void(const QString& HDReference)> SendToOnAirDisplay;
    // Starts a program with its own argument vector, no shell; unset: QProcess.
    std::function<bool(const QString& Program, const QStringList& Arguments)> StartProgram;
    // File dialogs of the import and export: the chosen path, "" when cancelled.
    // FilterIndex goes in as the preset and comes back as chosen. Unset: QFileDialog.
    std::function<QString(bool Save, const QString& Title, const QString& Filter, const QString& Folder,
                          int32_t& FilterIndex)>
        ChooseFile;
    // What kind of log file it is (22 advert log, 23 music log, other: a log
    // section); unset: a log section.
    std::function<int32_t(const QString& FileName)> LogFileType;
    // Yes/No/Cancel questions: 1 Yes, 0 No, -1 Cancel; unset: a message box.
    std::function<int32_t(const QString& Text)> AskYesNoCancel;
    // Set while a modal chooser of an action is open (the program's key handler leaves arrows alone).
    std::function<void(bool Active)> SetModalPopupActive;
    // The station profile's name, passed to the hour-export program.
    QString ProfileName;

    // Every trace line this dispatcher wrote (also in the trace file).
    QStringList Trace;
    // The deferred request of the delay timer's one slot ("" when idle).
    QString DelayTag;

private:
    double mReference = 0; // the caller's Reference, before it stands in for the highlight
    void trace(const QString& Text, int32_t Indent);
    tyActionResult exitWith(const QString& Text);
    tyActionResult run(frmLogDisplay& Window, int32_t Action, double DisplayRef, double EditRef);
    // A code this dispatcher has no action for: traced as such.
    tyActionResult unknown(int32_t Action);
    // Login, database, playout, browsers and the engine window (LogActionsPlayout.cpp).
    tyActionResult playoutAction(frmLogDisplay& Window, int32_t Action, double DisplayRef);
    uDashboard* dashboard(frmLogDisplay& Window) const;
    // The engine window's mode request (prompting to start after the current item).
    static bool changeMode(double TempoIndexNo, int32_t NewMode, bool AutoFade, int32_t Reason);
    tyActionResult itemAction(frmLogDisplay& Window, int32_t Action, double EditRef);
    tyActionResult hourAction(frmLogDisplay& Window, int32_t Action, double EditRef);
    // Navigation and information (LogActionsNav.cpp).
    tyActionResult navAction(frmLogDisplay& Window, int32_t Action, double DisplayRef, double EditRef,
                             double Reference);
    void findHighlightLine(frmLogDisplay& Window);
    // Hour print, timing, import and export (LogActionsHour.cpp).
    tyActionResult hourFileAction(frmLogDisplay& Window, int32_t Action, double EditRef);
    // Insert, replace, move, edit and the clipboard (LogActionsItem.cpp).
    tyActionResult insertAction(frmLogDisplay& Window, int32_t Action, double EditRef);
    tyActionResult clipboardAction(frmLogDisplay& Window, int32_t Action, double EditRef);
    void inform(const QString& Text);
    int32_t askYesNoCancel(const QString& Text);
    kzos::tySplitDate selectDate(frmLogDisplay& Window, const kzos::tySplitDate& Start, int32_t Fields);
    void warn(const QString& Text);
    bool ask(const QString& Text);
};

namespace LogActions {
// The date moved on by whole or part seconds, across midnight as needed.
kzos::tySplitDate AddSeconds(const kzos::tySplitDate& Date, double Seconds);
// The arguments of the hour-export program for one hour: the profile, the
// station database and the hour as yyyymmddhh, each one argument.
QStringList HourExportArguments(const QString& ProfileName, const QString& DatabaseName,
                                const QString& ScheduledHour);
// Codes that need the station log and CanEditLogHour before they run.
bool NeedsEditGate(int32_t Action);
// Codes that count as user activity (everything but the connection and
// playout-following ones).
bool MarksActivity(int32_t Action);
} // namespace LogActions
