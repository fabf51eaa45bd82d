// Gives the log window its real segue editor: locks and audio through the
// station connection, recordings through the program's recorder (with the
// voice link repointed when the station stores it under another cart), and
// the main window's buttons following the editor.
#pragma once

#include <functional>

class QWidget;
class cRemoteConnection;
class frmLogDisplay;

namespace SegueEditorWiring {

void Wire(frmLogDisplay* Log, cRemoteConnection* Connection, QWidget* Owner,
          std::function<void(int Tab, int Button, bool Highlit)> MainTabButtonHighlit);
// Before the players and the connection go.
void Unwire();

} // namespace SegueEditorWiring
