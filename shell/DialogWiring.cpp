#include "shell/DialogWiring.h"

#include "dialogs/frmItemDetails.h"
#include "general/FormFrame.h"
#include "general/QuickWebLinks.h"
#include "logview/LogFunctions.h"
#include "platform/sorrel/cLogItem.h"
#include "shell/AudioPlayer_FN.h"
#include "shell/PlayoutHooks.h"

#include <QApplication>
#include <QUrl>

namespace DialogWiring {

void Wire(QWidget* Owner)
{
    // A script's notes that name a page or a notes file open in the program's web window.
    LogFunctions::OpenLink = [](const QString& caption, const QUrl& url) {
        QuickWebLinks::OpenScriptNotes(caption, url.isLocalFile() ? url.toLocalFile() : url.toString());
    };
    // The item information window: a new one for every request, modeless over the main window.
    LogFunctions::OpenItemDetails = [Owner](const QString& HDReference, double EstimatedStart) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        auto* details = new frmItemDetails(Owner);
        details->onArtistLink = [](const QString& artist) {
            RemoteVoiceFN::DisplayArtistInternetInformation(artist);
        };
        details->onTrackLink = [](const QString& title) {
            RemoteVoiceFN::DisplayTrackInternetInformation(title);
        };
        // The speaker cues the cart in a free player. The window closes itself,
        // so the load's waits for the server run after its click.
        details->onCue = [](const QString& HDReference) { AudioPlayer_FN::LoadHDItemLater(HDReference); };
        details->DisplayInformation(HDReference, itCart, EstimatedStart);
        if (Owner)
            FormFrame::CentreOver(*details, Owner->window()->frameGeometry());
        details->show();
        QApplication::restoreOverrideCursor();
        return true;
    };
}

} // namespace DialogWiring
