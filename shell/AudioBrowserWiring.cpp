#include "shell/AudioBrowserWiring.h"

#include "general/FormFrame.h"
#include "logedit/LogActions.h"
#include "logview/frmLogDisplay.h"
#include "shell/RemoteVoiceFN.h"
#include "shell/frmAudioBrowser.h"

#include <QCoreApplication>
#include <QPointer>

using namespace RemoteVoiceFN;

namespace AudioBrowserWiring {

void WireLogActions(cLogActionDispatcher& Actions)
{
    Actions.ShowAudioBrowser = [] {
        if (!gAudioBrowser)
            return;
        // Owned by the main window since it was made; shown without modality.
        gAudioBrowser->show();
        gAudioBrowser->raise();
    };
    // The audio browser chooses the cart: it stands with its right edge on the log's,
    // and the choice is its cart number unless it was closed without one.
    Actions.ChooseCart = [](frmLogDisplay& window, bool& cancelled) {
        cancelled = true;
        if (!gAudioBrowser)
            return QString();
        const QPointer<frmAudioBrowser> browser = gAudioBrowser;
        browser->Cancelled = true;
        const QPoint logTopRight = window.mapToGlobal(QPoint(window.width(), 0));
        FormFrame::MoveTo(*browser, QPoint(logTopRight.x() - browser->frameGeometry().width(), browser->y()));
        browser->show();
        browser->raise();
        while (browser && browser->isVisible())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!browser)
            return QString();
        cancelled = browser->Cancelled;
        return browser->HDReference();
    };
}

} // namespace AudioBrowserWiring
