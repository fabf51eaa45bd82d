// The segue editor's part of the log window: its actions (open, close, the
// pop-out window), its set-up with the shared preview players, and what a
// saved segue changes in the playout engine.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;
class cAudioSettings;
class cLogItem;
class cLogSegueLink;
class cPlayers;
class frmLogDisplay;
class frmSegueEditor;
class uSegueEditor;

namespace SegueEditorActions {

// What the program around the editors supplies.
struct tySetup {
    // The program's audio settings (the preview device comes from them).
    std::function<std::shared_ptr<cAudioSettings>()> AudioSettings;
    // The owner of the pop-out window (the main window).
    std::function<QWidget*()> Owner;
    // Yes/No/Cancel question (QMessageBox buttons); unset: a message box.
    std::function<int(const QString& Text)> Ask;
    // The program's key dispatcher: the key code it leaves (0 when it took the key).
    std::function<int(int KeyCode, int Shift)> HandleKeyCommand;
};
tySetup& Setup();

// The log window's segue link; nothing when it holds another editor.
cLogSegueLink* Link(frmLogDisplay& Window);

// User, log, peak files, playback through the shared preview players. The
// pop-out editor gets its buttons in a column.
void InitialiseSegueEditor(uSegueEditor* Editor, bool IsPopout);
// The three preview players every segue editor plays through; made on first
// use from the audio settings (all on the preview device) and kept.
cPlayers* PreviewPlayers();
void ReleasePreviewPlayers();

// The action "Toggle Seg Editor": the exit line when it stopped, else "".
QString ToggleSegEditor(frmLogDisplay& Window, const std::function<void(const QString&)>& Trace);
// The logout's check: the editor in use (local or pop-out) is closed and lets its
// items go; unsaved changes are saved or dropped as the presenter answers. False
// when the editor keeps them: Cancel, a busy editor, a failed save, or a recorded
// link still on its way into the log.
bool CheckCloseSegEditor(frmLogDisplay& Window, const std::function<void(const QString&)>& Trace);
// The local editor asks to continue in the pop-out window.
void PopoutRequested(frmLogDisplay& Window);
// The pop-out window, while it exists.
frmSegueEditor* Popout();
// Opens the pop-out window on the highlighted join; False when it could not.
bool OpenPopout(frmLogDisplay& Window);

// The playout engine brought in line with a saved segue item.
void SegueItemSaved(int ItemIndex, const std::shared_ptr<cLogItem>& LogItem);

} // namespace SegueEditorActions
