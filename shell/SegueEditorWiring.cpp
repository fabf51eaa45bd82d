#include "shell/SegueEditorWiring.h"

#include "controls/render/uPanel.h"
#include "engine/TAEFunctions.h"
#include "logedit/SegueEditorActions.h"
#include "logedit/frmSegueEditor.h"
#include "logview/LogSegueLink.h"
#include "logview/frmLogDisplay.h"
#include "net/cRemoteConnection.h"
#include "platform/sorrel/players/PlayerEvents.h"
#include "platform/sorrel/players/cPlayers.h"
#include "shell/AudioPlayer_FN.h"
#include "shell/RemoteVoiceFN.h"

#include <QMap>
#include <QPointer>
#include <QSet>

namespace SegueEditorWiring {

namespace {

// Where the station stored each recording that did not stay under the cart asked for.
QMap<QString, QString>& movedTo()
{
    static QMap<QString, QString> moved;
    return moved;
}
// The carts asked for whose take the station did not get.
QSet<QString>& failedUploads()
{
    static QSet<QString> failed;
    return failed;
}
QMetaObject::Connection& recorderConnection()
{
    static QMetaObject::Connection c;
    return c;
}

} // namespace

void Wire(frmLogDisplay* Log, cRemoteConnection* Connection, QWidget* Owner,
          std::function<void(int, int, bool)> MainTabButtonHighlit)
{
    if (!Log)
        return;
    const QPointer<frmLogDisplay> log(Log);
    SegueEditorActions::Setup().AudioSettings = [] { return RemoteVoiceFN::gAudioSettings; };
    SegueEditorActions::Setup().Owner = [owner = QPointer<QWidget>(Owner)]() -> QWidget* { return owner; };
    SegueEditorActions::Setup().HandleKeyCommand = [](int KeyCode, int Shift) {
        bool takeDigits = true, hotKey = false;
        return RemoteVoiceFN::HandleKeyCommand(KeyCode, Shift, QString(), takeDigits, hotKey);
    };

    tySegueLinkHooks hooks = SegueLinkHooks(Connection);
    hooks.StartRecording = [](const QString& cart, int format, int trigger, int start, int mode,
                              QString& why) {
        const auto settings = RemoteVoiceFN::gAudioSettings;
        cAudioFormat f = settings ? settings->DefaultAudioFormat : cAudioFormat();
        if (format > 0)
            f.FormatType = format;
        return AudioPlayer_FN::StartRecording(cart, &f, static_cast<int16_t>(trigger), start, mode, QString(),
                                              &why);
    };
    hooks.StopRecording = [] {
        if (AudioPlayer_FN::gPlayers && AudioPlayer_FN::gPlayers->Recorder())
            AudioPlayer_FN::gPlayers->Recorder()->Stop(cRecorder::kKeep);
    };
    hooks.LogItemChanged = [log](double ref, bool timing) {
        if (!log)
            return;
        if (timing) {
            TAEFunctions::TAE_UpdateLogTimes(true);
            TAEFunctions::TAE_Check_Correct_Item_PreCued(true, true);
        }
        log->HighlightReference = ref;
        log->UpdateDisplay(true, true, true);
    };
    hooks.Dropped = [log](double newRef) {
        if (!log)
            return;
        if (newRef > 0) {
            log->HighlightReference = newRef;
            log->LastHighlightReference = -1;
        }
        TAEFunctions::TAE_UpdateLogTimes(false);
        TAEFunctions::TAE_Check_Correct_Item_PreCued(true, true);
        if (log)
            log->UpdateDisplay(true, true, true);
    };
    hooks.RefreshDisplay = [log] {
        if (log)
            log->UpdateDisplay(true, true, true);
    };
    hooks.UserActivity = [log] {
        if (log)
            log->UpdateUserLastActive();
    };
    hooks.SegueItemSaved = SegueEditorActions::SegueItemSaved;
    hooks.EditorShownOrHidden = [log, MainTabButtonHighlit](bool shown) {
        if (!log)
            return;
        log->UpdateUserLastActive();
        if (MainTabButtonHighlit)
            MainTabButtonHighlit(ltLog, laToggleSegEditor, shown);
        log->SetTabButtonHighlit(laToggleSegEditor, shown);
        if (shown) {
            // The user may have logged in since the editor was made.
            if (cLogSegueLink* link = SegueEditorActions::Link(*log))
                SegueEditorActions::InitialiseSegueEditor(link->Editor(), false);
            log->pnlLogItemInformation->setVisible(true);
            log->pnlLogItemInformation->setEnabled(true);
        }
        log->Form_Resize();
    };
    hooks.FocusReleased = [log] {
        if (log && log->isActiveWindow() && log->isVisible())
            log->setFocus();
    };
    hooks.PopoutRequested = [log] {
        if (log)
            SegueEditorActions::PopoutRequested(*log);
    };
    auto link = std::make_unique<cLogSegueLink>(Log->pnlLogItemInformation, std::move(hooks));
    cLogSegueLink* raw = link.get();
    SegueEditorActions::InitialiseSegueEditor(raw->Editor(), false);
    Log->setSegueEditor(std::move(link));
    if (Connection)
        Connection->SegueEditorEnabled = [editor = QPointer<uSegueEditor>(raw->Editor())](bool enabled) {
            if (editor)
                editor->setEnabled(enabled);
        };

    // The recorder's end reaches the editor that asked for the recording, after
    // the players have stored and uploaded it.
    // The editor that asked for the recording says that it is being uploaded, and where to.
    const auto uploading = [link = QPointer<cLogSegueLink>(raw)](const QString& cart, const QString& into) {
        if (link)
            for (uSegueEditor* e : {link->CurrentEditor(), link->Editor()})
                if (e && e->LinkUploading(cart, into))
                    return;
    };
    AudioPlayer_FN::hooks().RecordingMoved = [uploading](const QString& from, const QString& to) {
        movedTo()[from] = to;
        uploading(from, to);
    };
    AudioPlayer_FN::hooks().RecordingSaving = [uploading](const QString& cart) {
        uploading(cart, QString());
    };
    // The upload's own word, not any message said meanwhile (a player's, another cart's).
    AudioPlayer_FN::hooks().RecordingUploaded = [](const QString& cart, bool uploaded) {
        if (uploaded)
            failedUploads().remove(cart);
        else
            failedUploads().insert(cart);
    };
    if (AudioPlayer_FN::gPlayers) {
        QObject::disconnect(recorderConnection());
        recorderConnection() = QObject::connect(
            AudioPlayer_FN::gPlayers.get(), &cPlayers::RecorderEvent, raw,
            [link = QPointer<cLogSegueLink>(raw)](int32_t code, const QString& cart, float& kept, float&,
                                                  const QString&, const QString&) {
                if (code == revStarted) {
                    failedUploads().remove(cart);
                    movedTo().remove(cart);
                }
                if (code != revStopped || !link)
                    return;
                const QString stored = movedTo().take(cart);
                const bool failed = failedUploads().remove(cart);
                link->RecordingEnded(cart, stored.isEmpty() ? cart : stored, kept != 0 && !failed);
            });
    }
}

void Unwire()
{
    QObject::disconnect(recorderConnection());
    if (auto* window = SegueEditorActions::Popout())
        window->deleteLater();
    SegueEditorActions::ReleasePreviewPlayers();
    AudioPlayer_FN::hooks().RecordingMoved = nullptr;
    AudioPlayer_FN::hooks().RecordingSaving = nullptr;
    AudioPlayer_FN::hooks().RecordingUploaded = nullptr;
    movedTo().clear();
    failedUploads().clear();
}

} // namespace SegueEditorWiring
