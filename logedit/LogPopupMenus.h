// The log window's right-click menus: the engine window's item, selection and
// hour-start menus, set for the clicked entry and popped up at the pointer.
// The chosen entry reaches the dispatcher through the engine window's
// MenuSelected while the popup is still open.
#pragma once

#include "logedit/LogMenuRules.h"

#include <functional>

class QMenu;
class frmLogDisplay;
class frmTempoAudioEngine;

class cLogPopupMenus {
public:
    // The engine window holding the menus; unset: the program's one.
    std::function<frmTempoAudioEngine*()> Engine;
    // Set while a menu is open (the program's key handler leaves arrows alone).
    std::function<void(bool Active)> SetModalPopupActive;
    // Pops the menu up at the pointer and returns when it closed; unset: QMenu::exec.
    std::function<void(QMenu* Menu)> Exec;

    void ShowPopupEditMenu(frmLogDisplay& Window, bool ChangeTypeOnly, bool ChangeEndTypeOnly);
    void ShowHourStartPopupMenu(frmLogDisplay& Window);

    // Sets the named entries of the engine window's menus.
    static void Apply(frmTempoAudioEngine& Engine, const QHash<QString, tyMenuState>& States);
    // The item menu's context from the open station, the play system and the settings.
    static tyLogMenuContext StationContext();

    // The last menu popped up ("" none), for the tests and the trace.
    QString LastPopped;

private:
    frmTempoAudioEngine* engine() const;
    void popup(QMenu* Menu);
    void refreshTimings(frmLogDisplay& Window);
};
