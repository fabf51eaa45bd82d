/*
 * Shows the log window's context menus for the entry whose reference the window holds in
 * LogEditTempoIndexNo. Unless a selection or clipboard mode is active, LogMenuRules computes the
 * entry states and Apply writes them to the engine window's shared actions before the menu opens.
 * Popping up blocks until the menu closes. The chosen action runs inside that wait and may close
 * the log window, so a QPointer tells whether the window is still there before it is used again.
 */
#include "logedit/LogPopupMenus.h"

#include "engine/TAEFunctions.h"
#include "engine/ui/frmTempoAudioEngine.h"
#include "logedit/LogActions.h"
#include "logview/frmLogDisplay.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"
#include "station/PlaySysGlobals.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPointer>

frmTempoAudioEngine* cLogPopupMenus::engine() const
{
    return Engine ? Engine() : TAEWindowHost::EngineWindow();
}

void cLogPopupMenus::Apply(frmTempoAudioEngine& Engine, const QHash<QString, tyMenuState>& States)
{
    // Names come from a fixed table; one the window does not hold is a slip worth seeing in tests.
    for (auto it = States.cbegin(); it != States.cend(); ++it) {
        QAction* a = Engine.MenuEntry(it.key());
        Q_ASSERT_X(a, "cLogPopupMenus::Apply", qPrintable(it.key()));
        if (!a)
            continue;
        const tyMenuState& s = it.value();
        a->setVisible(s.Visible);
        a->setEnabled(s.Enabled);
        // Actions are made checkable but never turned back, so one that is checkable already has
        // its old tick cleared even when the state does not ask for a check box.
        if (s.Checkable || s.Checked || a->isCheckable()) {
            a->setCheckable(true);
            a->setChecked(s.Checked);
        }
        // A changed caption stays until another is set, so the rules must supply one each time for
        // an entry whose caption varies.
        if (!s.Caption.isEmpty())
            a->setText(s.Caption);
    }
}

// The callbacks hold their own shared pointers and so stay usable after this returns. Without a
// log they report no audio; without settings the three item kinds stay allowed and the drop/fade
// callback stays unset.
tyLogMenuContext cLogPopupMenus::StationContext()
{
    tyLogMenuContext c;
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    c.IsLogItemAudio = [log](int32_t type, bool split) { return log && log->IsLogItemAudio(type, split); };
    const std::shared_ptr<cStationSettings> st = log ? log->Settings() : nullptr;
    if (st) {
        c.CartItemsAllowed = st->CartItemsAllowed;
        c.SongItemsAllowed = st->SongItemsAllowed;
        c.LinkItemsAllowed = st->LinkItemsAllowed;
        c.ItemTypeDropFadeAllowed = [st](int32_t type) { return st->ItemTypeDropFadeAllowed(type); };
    }
    c.HasPlaySysAudio = gPlaySysAudio != nullptr;
    return c;
}

void cLogPopupMenus::popup(QMenu* Menu)
{
    LastPopped = Menu->objectName();
    if (SetModalPopupActive)
        SetModalPopupActive(true);
    if (Exec)
        Exec(Menu);
    else
        Menu->exec(QCursor::pos());
    if (SetModalPopupActive)
        SetModalPopupActive(false);
}

void cLogPopupMenus::refreshTimings(frmLogDisplay& Window)
{
    const QPointer<frmLogDisplay> alive(&Window);
    // Redraws only when the recalculation reports true and the window still exists. The pre-cue
    // check follows in both cases, after the times are updated.
    if (TAEFunctions::TAE_UpdateLogTimes(true) && alive)
        Window.UpdateDisplay(false, true, true);
    TAEFunctions::TAE_Check_Correct_Item_PreCued(true, false);
}

// If both flags are set, ChangeTypeOnly wins. LastPopped stays empty when nothing is popped up, as
// when the wanted submenu is disabled.
void cLogPopupMenus::ShowPopupEditMenu(frmLogDisplay& Window, bool ChangeTypeOnly, bool ChangeEndTypeOnly)
{
    LastPopped.clear();
    const double reference = Window.LogEditTempoIndexNo;
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    frmTempoAudioEngine* tae = engine();
    if (reference <= 0 || !log || !tae)
        return;
    const std::shared_ptr<cLogItem> item = log->GetLogItem(reference, true);
    if (!item)
        return;
    const QPointer<frmLogDisplay> alive(&Window);
    // A selection whose start equals its end still gets the item menu; a wider one, or an active
    // clipboard mode, gets the selection menu without any states applied.
    if ((Window.SelectionStart() > 0 && Window.SelectionStart() != Window.SelectionEnd()) ||
        Window.ClipboardMode() != 0) {
        popup(tae->mnuLogEditSelPopup);
        if (alive)
            refreshTimings(Window);
        return;
    }
    const QHash<QString, tyMenuState> states = LogMenuRules::ItemMenu(*item, StationContext());
    Apply(*tae, states);

    // Locked (73) sets the opposite of the mark this popup shows, and only
    // while it is open: the same code from a key reads the item's own flag.
    auto dispatcher = std::dynamic_pointer_cast<cLogActionDispatcher>(Window.Actions);
    const bool lockedMark = states.value(QStringLiteral("mnuLogEditLocked")).Checked;
    if (dispatcher)
        dispatcher->LockedChecked = [lockedMark] { return lockedMark; };

    if (ChangeTypeOnly) {
        QAction* sub = tae->MenuEntry(QStringLiteral("mnuLogEditChangeType"));
        if (sub && sub->isEnabled())
            popup(sub->menu());
    } else if (ChangeEndTypeOnly) {
        QAction* sub = tae->MenuEntry(QStringLiteral("mnuLogEditChangeEnding"));
        if (sub && sub->isEnabled())
            popup(sub->menu());
    } else {
        tae->mnuLogEditPopup->setDefaultAction(tae->MenuEntry(QStringLiteral("mnuLogEditItem")));
        popup(tae->mnuLogEditPopup);
    }
    // Dropped once the menu has closed, so that later key presses read the item's own flag again.
    // The shared pointer keeps the dispatcher alive even if the window went away meanwhile.
    if (dispatcher)
        dispatcher->LockedChecked = nullptr;
}

void cLogPopupMenus::ShowHourStartPopupMenu(frmLogDisplay& Window)
{
    LastPopped.clear();
    const double reference = Window.LogEditTempoIndexNo;
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    frmTempoAudioEngine* tae = engine();
    if (reference <= 0 || !log || !tae)
        return;
    const std::shared_ptr<cLogItem> item = log->GetLogItem(reference, false);
    // Any other item type gets no menu, and LastPopped stays empty.
    if (!item || item->ItemType != itHourStart)
        return;
    Apply(*tae, LogMenuRules::HourStartMenu(*item, !Window.HourExportTool().isEmpty()));
    const QPointer<frmLogDisplay> alive(&Window);
    popup(tae->mnuLogHourStartPopup);
    // Also after a dismissed menu: the timing is recomputed and the pre-cue checked.
    if (alive)
        refreshTimings(Window);
}
