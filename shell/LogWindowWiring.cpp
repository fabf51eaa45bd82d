#include "shell/LogWindowWiring.h"

#include "general/QuickWebLinks.h"
#include "logedit/LogActions.h"
#include "logedit/LogPopupMenus.h"
#include "logview/LogFunctions.h"
#include "logview/LogPanels.h"
#include "logview/frmLogDisplay.h"
#include "net/cNetClientCmdChannel.h"
#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/browser/uAudioBrowser.h"
#include "shell/KeyCommands.h"
#include "shell/PlayoutHooks.h"
#include "shell/RemoteVoiceFN.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QPointer>

#include <utility>

using namespace RemoteVoiceFN;

namespace {

// The cart browser beside the log, as the log window holds it.
class cLogCartBrowser : public ILogCartBrowser {
public:
    cLogCartBrowser() : mBrowser(new uAudioBrowser)
    {
        mBrowser->setObjectName(QStringLiteral("ctlBrowser"));
        mBrowser->Initialise();
    }
    QWidget* BrowserWidget() override { return mBrowser; }
    void SetPlaySysAudio(std::shared_ptr<IPlaySysAudio> Value) override
    {
        if (mBrowser)
            mBrowser->setPlaySysAudio(std::move(Value));
    }
    void SetCurrentUser(std::shared_ptr<cUser> Value) override
    {
        if (mBrowser)
            mBrowser->setCurrentUser(std::move(Value));
    }

private:
    QPointer<uAudioBrowser> mBrowser;
};

} // namespace

namespace LogWindowWiring {

void Wire(frmMain& Main, frmLogDisplay& Log, cLogActionDispatcher& Actions)
{
    Log.NotesFolder = QuickWebLinks::NotesFolder();
    Log.AudioSettings = [] { return gAudioSettings; };
    Log.setCartBrowser(std::make_unique<cLogCartBrowser>());
    // The window's keys ask the program first.
    Log.HandleKeyCommand = [](int key, int shift, bool takeDigits) {
        bool hotKey = false;
        return RemoteVoiceFN::HandleKeyCommand(key, shift, QString(), takeDigits, hotKey);
    };
    KeyCommands::Targets.LogWindow = &Log;
    KeyCommands::Targets.SetActiveTab = [&Main](int32_t tab, bool show) { Main.SetActiveTab(tab, show); };
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        KeyCommands::InstallApplicationFilter(*app);
    Log.MainSetTabButtonEnabled = [&Main](int32_t tab, int32_t button, bool enabled) {
        Main.SetTabButtonEnabled(tab, button, enabled);
    };
    LogFunctions::CurrentUser = [] { return gCurrentUser; };
    Log.OpenStationDatabase = [&Main] { Main.OpenStationDatabase(); };
    Log.ActivateLogTab = [&Main] {
        Main.CurrentWindow = Main.LogDisplay;
        Main.SetActiveTab(ltLog, false);
    };
    Log.IsConnected = [&Main] { return Main.clsCmdChannel && Main.clsCmdChannel->Status() == sckConnected; };
    Actions.MainTabButtonHighlit = [&Main](int32_t tab, int32_t button, bool highlit) {
        Main.SetTabButtonHighlit(tab, button, highlit);
    };

    // Menus, choosers and programs the edits reach through the program.
    const QPointer<frmLogDisplay> log(&Log);
    Actions.SetModalPopupActive = [](bool active) { gModalPopupActive = active; };
    Actions.ProfileName = gProfileName;
    Actions.SendToOnAirDisplay = [](const QString& cart) { RemoteVoiceFN::SendInfoToLMV(cart); };
    Actions.ShowArtistInformation = [](const QString& artist) {
        return RemoteVoiceFN::DisplayArtistInternetInformation(artist);
    };
    auto menus = std::make_shared<cLogPopupMenus>();
    menus->SetModalPopupActive = [](bool active) { gModalPopupActive = active; };
    Log.ShowPopupEditMenu = [menus, log](bool typeOnly, bool endingOnly) {
        if (log)
            menus->ShowPopupEditMenu(*log, typeOnly, endingOnly);
    };
    Log.ShowHourStartPopupMenu = [menus, log] {
        if (log)
            menus->ShowHourStartPopupMenu(*log);
    };
}

} // namespace LogWindowWiring
