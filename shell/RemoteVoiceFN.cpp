#include "shell/RemoteVoiceFN.h"

#include "audio/cAudioCompress.h"
#include "net/cRemoteConnection.h"
#include "platform/gadwall/cDateTimeFunctions.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/gadwall/cRegistryFunctions.h"
#include "platform/gadwall/uWebBrowser.h"
#include "platform/os/VbNumbers.h"
#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/IPlaySysGeneral.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cStationSettings.h"
#include "platform/wendlock/cUser.h"
#include "platform/wendlock/cUserManager.h"
#include "shell/cAudioSettings.h"
#include "general/cSystemChecks.h"
#include "shell/frmAudioBrowser.h"
#include "shell/frmSplash.h"
#include "general/kzGeneral.h"
#include "general/QuickWebLinks.h"
#include "shell/frmQuickWebBrowser.h"
#include "station/cRemotePlaySys.h"

#include <QApplication>
#include <QMessageBox>

namespace RemoteVoiceFN {

std::shared_ptr<cStationSettings> gStationSettings;
std::shared_ptr<cAudioSettings> gAudioSettings;
std::shared_ptr<cUser> gCurrentUser;
std::shared_ptr<cUserManager> gUserSecurity;
std::shared_ptr<cRemoteConnection> gRemoteConnection;
QPointer<frmAudioBrowser> gAudioBrowser;
bool gModalPopupActive = false;
QString gProfileName;
int gStartupPauseMs = 500;

namespace {

using kzGeneral::WriteDebugLog;

void exitTrace(const QString& reason)
{
    WriteDebugLog(QStringLiteral("Exit as ") + reason, kzGeneral::dlNormal, kzGeneral::diOutdent);
}

PlaySysPrompts::Answer askYesNoCancel(const QString& question)
{
    QMessageBox box(QMessageBox::Question, kzGeneral::ProgramTitle(), question,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return PlaySysPrompts::Answer::Yes;
    case QMessageBox::No:
        return PlaySysPrompts::Answer::No;
    default:
        return PlaySysPrompts::Answer::Cancel;
    }
}

} // namespace

bool InitialiseTool(QObject* Application)
{
    cGeneralFunctions::SetApplication(Application);
    // The switches are looked for in upper case, so /players=4 is found.
    cGeneralFunctions::SetCommandLine(cGeneralFunctions::CommandLine().toUpper() + QLatin1Char(' '));
    kzGeneral::InitDebugMode();
    WriteDebugLog(QStringLiteral("Started InitialiseTool"), kzGeneral::dlNormal, kzGeneral::diIndent);
    const QString commandLine = cGeneralFunctions::CommandLine();

    if (!commandLine.contains(QStringLiteral("/NOPREVCHECK"))) {
        WriteDebugLog(QStringLiteral("Check if already running"), kzGeneral::dlNormal);
        bool running = false;
        if (cGeneralFunctions::IsPreviousInstanceRunning(running)) {
            exitTrace(QStringLiteral("App already running"));
            return false;
        }
    }
    bool ok = false;
    if (!cSystemChecks::CheckDataAccessComponents(true, QString(), ok)) {
        exitTrace(QStringLiteral("No MDAC Installed"));
        return false;
    }
    if (!cSystemChecks::CheckBrowserVersion(true, ok)) {
        exitTrace(QStringLiteral("IE4+ not Installed"));
        return false;
    }
    // Said once at start, before any page is shown.
    if (const QString why = uWebBrowser::SandboxOffReason(); !why.isEmpty())
        WriteDebugLog(QStringLiteral("The web window's page engine runs without its sandbox: ") + why,
                      kzGeneral::dlNormal);
    WriteDebugLog(QStringLiteral("Read StartupOptions ") + commandLine, kzGeneral::dlNormal);

    frmSplash& splash = frmSplash::Instance();
    splash.setNumberIcons(2);
    splash.SetIconInfo(1, QStringLiteral("local"), QStringLiteral("Local Settings"));
    splash.SetIconInfo(2, QStringLiteral("playout"), QStringLiteral("Audio Systems"));
    splash.show();
    QCoreApplication::processEvents();
    splash.SetIconInfo(1, QStringLiteral("localon"), QStringLiteral("Local Settings"));

    splash.SetCurrentAction(QStringLiteral("Creating Audio Settings interface"));
    WriteDebugLog(QStringLiteral("Creating Audio Settings Interface"), kzGeneral::dlNormal);
    gAudioSettings = std::make_shared<cAudioSettings>();
    gAudioSettings->DebugMode = cGeneralFunctions::DebugMode();
    // Decompressed audio takes the format the settings hold at that moment.
    cAudioCompress::setDefaultAudioFormatSource([]() -> std::shared_ptr<cAudioFormat> {
        return gAudioSettings ? std::make_shared<cAudioFormat>(gAudioSettings->DefaultAudioFormat) : nullptr;
    });
    const bool keyExists = cRegistryFunctions::KeyExists(
        cRegistryFunctions::HKEY_LOCAL_MACHINE_ROOT, cAudioSettings::ProfileKey(QStringLiteral("Wrenfield")));
    gAudioSettings->LoadProfile(QStringLiteral("Wrenfield"), 0, 12);
    if (gAudioSettings->NumberPlayers < 3 || !keyExists)
        gAudioSettings->ApplyBuiltInDefaults();
    splash.SetCurrentAction(QStringLiteral("Loading Audio Settings Profile"));

    const QString players =
        kzGeneral::GetParameterValue(commandLine, QStringLiteral("/PLAYERS"), QStringLiteral("="), false);
    const double count = kzos::roundHalfEven(kzos::Val(players));
    if (count > 0 && count <= 32767 && count != gAudioSettings->NumberPlayers) {
        WriteDebugLog(QStringLiteral("Overriding NumberPlayers to ") + QString::number(count, 'f', 0),
                      kzGeneral::dlNormal);
        gAudioSettings->NumberPlayers = static_cast<int16_t>(count);
    }

    splash.SetCurrentAction(QStringLiteral("Creating Playout Interfaces"));
    WriteDebugLog(QStringLiteral("Creating Playout Interface"), kzGeneral::dlNormal);
    auto playSys = std::make_shared<cRemotePlaySys>();
    splash.SetCurrentAction(QStringLiteral("Creating Playout Interface (General)"));
    WriteDebugLog(QStringLiteral("Creating Playout Interface (General)"), kzGeneral::dlNormal);
    playSys->DefaultAudioFormatType = [] {
        return gAudioSettings ? gAudioSettings->DefaultAudioFormat.FormatType : int32_t{2};
    };
    gPlaySysGeneral = playSys;
    // The notes folder: where notes files are read, shown and saved; the
    // social-post folder: the files a post may include.
    playSys->setFileLocation(3, QuickWebLinks::NotesFolder());
    playSys->setFileLocation(12, QuickWebLinks::SocialPostFolder());
    QuickWebLinks::ShowNotesPage = [](const QString& caption, const QString& url) {
        frmQuickWebBrowser::ShowPage(caption, url, nullptr);
    };
    gPlaySysGeneral->setDebugMode(cGeneralFunctions::DebugMode());
    gPlaySysGeneral->Audio()->setAudioSettings(gAudioSettings);
    if (!gPlaySysGeneral->Initialise(Application, 0xFFFF))
        return false;
    PlaySysPrompts::AskYesNoCancel = askYesNoCancel;
    PlaySysPrompts::ClearHDCache = [] {
        if (gRemoteConnection)
            gRemoteConnection->ClearHDCache();
    };

    splash.SetCurrentAction(QStringLiteral("Creating Playout Interface (Audio)"));
    WriteDebugLog(QStringLiteral("Creating Playout Interface (Audio)"), kzGeneral::dlNormal);
    gPlaySysAudio = gPlaySysGeneral->Audio();
    // No audio wall here, so its format is never copied.

    splash.SetIconInfo(2, QStringLiteral("playouton"), QStringLiteral("Audio Systems"));
    if (gStartupPauseMs > 0)
        cDateTimeFunctions::Pause(gStartupPauseMs / 1000.0);
    WriteDebugLog(QStringLiteral("Finished OK"), kzGeneral::dlNormal, kzGeneral::diOutdent);
    return true;
}

void TerminateTool()
{
    WriteDebugLog(QStringLiteral("Start TerminateTool "), kzGeneral::dlNormal, kzGeneral::diIndent);
    gStationSettings.reset();
    gPlaySysLog.reset();
    gPlaySysAudio.reset();
    gPlaySysGeneral.reset();
    gAudioSettings.reset();
    PlaySysPrompts::AskYesNoCancel = nullptr;
    PlaySysPrompts::ClearHDCache = nullptr;
    cAudioCompress::setDefaultAudioFormatSource(nullptr);
    WriteDebugLog(QStringLiteral("Finished OK"), kzGeneral::dlNormal, kzGeneral::diOutdent);
}

} // namespace RemoteVoiceFN
