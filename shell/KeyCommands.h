// The program-wide keys: the windows they act on, and the application filter
// that hands the keys of the windows without a key handler of their own to
// the dispatcher (RemoteVoiceFN::HandleKeyCommand) first.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QApplication;
class QWidget;
class cHDItem;
class frmLogDisplay;

namespace KeyCommands {

// What the keys act on; the main window sets them at start.
struct tyTargets {
    QPointer<frmLogDisplay> LogWindow;
    std::function<void(int32_t Tab, bool DisplayWindow)> SetActiveTab;
};
extern tyTargets Targets;

// The players' say on a function key: the key code left, 0 when a player took
// it. Unset: the players collection answers (tests replace it).
extern std::function<int(int KeyCode, int Shift, const std::shared_ptr<cHDItem>& Cart)> PlayersHandleKey;

// Gives the keys of the program's other windows to the dispatcher first.
class cKeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
};
void InstallApplicationFilter(QApplication& App);

} // namespace KeyCommands
