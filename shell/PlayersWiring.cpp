#include "shell/PlayersWiring.h"

#include "controls/render/uStatus.h"
#include "general/enStatusReference.h"
#include "logedit/LogActions.h"
#include "logview/frmLogDisplay.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/players/cPlayers.h"
#include "shell/AudioPlayer_FN.h"
#include "shell/RemoteVoiceFN.h"

#include <QPointer>

using namespace RemoteVoiceFN;

namespace PlayersWiring {

void WireLogWindow(frmLogDisplay& Log, cLogActionDispatcher& Actions)
{
    // The browser's chosen carts go to the players.
    Log.LoadCartIntoPlayers = [](const QString& ref) { AudioPlayer_FN::LoadHDItem(ref); };
    Actions.PlayerAction = [](tyLogPreviewKind kind, double editReference) {
        QString exit;
        if (kind == tyLogPreviewKind::NextHooks) {
            AudioPlayer_FN::CueNextHooks(editReference, &exit);
            return exit;
        }
        const auto log = gPlaySysLog;
        AudioPlayer_FN::PreviewAction(kind, log ? log->GetLogItem(editReference, true) : nullptr, &exit);
        return exit;
    };
    Actions.ReleasePreviewPlayer = [](const QString& cart, double reference) {
        const auto& players = AudioPlayer_FN::gPlayers;
        for (int16_t n = 1; players && n <= players->Count(); ++n) {
            cPlayer* p = players->Item(n);
            if (p && p->PreviewMode && p->LogReference == reference && p->HDItem() &&
                p->HDItem()->HDReference == cart)
                p->LogReference = 0;
        }
    };
}

void WireStatusPanel(frmLogDisplay* Log)
{
    // A kept recording that could not be uploaded, and a cart that could not be
    // loaded into a player, are reported in the log window's status panel.
    AudioPlayer_FN::hooks().StatusMessage = [log = QPointer<frmLogDisplay>(Log)](const QString& text) {
        if (!log)
            return;
        tyStatusMessage message;
        // A reference of its own: the transfers' messages come and go without taking it along.
        message.Reference = srPlayers;
        message.Message = text;
        message.Clickable = true;
        message.Status = cmtCaution;
        log->pnlStatus->AddStatusMessage(message);
    };
}

} // namespace PlayersWiring
