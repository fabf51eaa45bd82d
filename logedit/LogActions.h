// The log window's action dispatcher: every numbered command of the window
// (button bar, keys, dashboard, the engine window's menus, the main window)
// passes its gates here and runs its edit of the station log.
#pragma once

#include "logview/frmLogDisplay.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class cLogAddHour;
class cLogItem;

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

    // The selection of the log list: its two ends and its clipboard state
    // (0 none, 1 cut, 2 copied, 3 swap pending).
    double mdSelectionStart = 0;
    double mdSelectionEnd = 0;
    int32_t mlSelectionState = 0;
    void ClearSelection(frmLogDisplay& Window);

    // The trash: the last permanently deleted item, kept for undoing.
    std::shared_ptr<cLogItem> TrashItem;
    std::function<void(const std::shared_ptr<cLogItem>&)> TrashChanged;
    void SetTrashItem(const std::shared_ptr<cLogItem>& Item);
    // Puts the trash's item back before the item at Reference; False when
    // the trash is empty, the hour may not be edited or the server refused.
    bool RestoreTrashItem(frmLogDisplay& Window, double Reference);

    // Adding hours (24, 25, 27), set by the shell; unset: those actions trace and stop.
    std::shared_ptr<cLogAddHour> AddHour;

    // Preview and hook actions (89-94) belong to the players: the shell sets
    // this; without it those actions trace and do nothing.
    std::function<bool(int32_t Action, double EditReference)> PlayerAction;
    // The menu's check mark of Locked (73 sets the opposite); unset: the item's flag.
    std::function<bool()> LockedChecked;
    // Yes/No questions (Delete Hour); unset: a message box.
    std::function<bool(const QString& Text)> AskYesNo;
    // frmMain.SetTabButtonHighlit (the main window's Log tab), set by the shell.
    std::function<void(int32_t Tab, int32_t Button, bool Highlit)> MainTabButtonHighlit;
    // Warnings shown to the user; unset: kzGeneral::ShowMessage.
    std::function<void(const QString& Text)> Warn;

    // Every trace line this dispatcher wrote (also in the trace file).
    QStringList Trace;
    // The deferred request of the delay timer's one slot ("" when idle).
    QString DelayTag;

private:
    void trace(const QString& Text, int32_t Indent);
    tyActionResult exitWith(const QString& Text);
    tyActionResult run(frmLogDisplay& Window, int32_t Action, double DisplayRef, double EditRef);
    tyActionResult itemAction(frmLogDisplay& Window, int32_t Action, double EditRef);
    tyActionResult hourAction(frmLogDisplay& Window, int32_t Action, double EditRef);
    void warn(const QString& Text);
    bool ask(const QString& Text);
};

namespace LogActions {
// Codes that need the station log and CanEditLogHour before they run.
bool NeedsEditGate(int32_t Action);
// Codes that count as user activity (everything but the connection and
// playout-following ones).
bool MarksActivity(int32_t Action);
} // namespace LogActions
