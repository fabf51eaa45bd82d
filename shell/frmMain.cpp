/*
 * Runs the main window of a remote log-editing client: it starts the program, signs in to a
 * station server, opens a station database and lays out the docked panels. Load builds the
 * renderer, settings, connection and log window in that order, then DisplayConnect loops until a
 * login holds or the user gives up. Channel events run directly and leave slow work on ActionQueue
 * as text entries, which a 50 ms timer drains into LoginAction, OpenLogAction and
 * NetInactiveAction. Waits run nested event loops, so code after them rechecks mUnloaded. Unload
 * takes effect once and may be reached from inside such a wait.
 */
#include "shell/frmMain.h"

#include "controls/input/uHoverButton.h"
#include "controls/render/cGraRendSvc.h"
#include "controls/render/cGraphicsRenderer.h"
#include "controls/render/uPanel.h"
#include "controls/render/uStatus.h"
#include "controls/render/uTabStrip.h"
#include "engine/ui/frmTempoAudioEngine.h"
#include "general/FormFrame.h"
#include "general/LocalisationFN.h"
#include "general/enStatusReference.h"
#include "general/kzGeneral.h"
#include "general/kzGeneralUi.h"
#include "logedit/DashLogWindow.h"
#include "logedit/LogActions.h"
#include "logview/LogFunctions.h"
#include "logview/frmLogDisplay.h"
#include "net/cKivClientSettings.h"
#include "net/cNetClientCmdChannel.h"
#include "net/cRemoteConnection.h"
#include "net/frmConnect.h"
#include "net/modCrypt.h"
#include "platform/gadwall/cFileFunctions.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/gadwall/cRegistryFunctions.h"
#include "platform/os/IniFile.h"
#include "platform/os/OleDate.h"
#include "platform/os/RegistryStore.h"
#include "platform/os/VbNumbers.h"
#include "platform/os/VbUnits.h"
#include "platform/os/WaitUntil.h"
#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/IPlaySysGeneral.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/browser/uAudioBrowser.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cDatabaseList.h"
#include "platform/sorrel/cListChooser.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cLogItems.h"
#include "platform/sorrel/cStationSettings.h"
#include "shell/AudioBrowserWiring.h"
#include "shell/AudioPlayer_FN.h"
#include "shell/ConnectionWiring.h"
#include "shell/DialogWiring.h"
#include "shell/LogEditWiring.h"
#include "shell/LogWindowWiring.h"
#include "shell/PlayersWiring.h"
#include "shell/PlayoutHooks.h"
#include "shell/RemoteVoiceFN.h"
#include "shell/SegueEditorWiring.h"
#include "shell/cAudioSettings.h"
#include "shell/frmAbout.h"
#include "shell/frmAudioBrowser.h"
#include "shell/frmOptions.h"
#include "shell/frmPlayers.h"
#include "shell/frmPrintPreview.h"
#include "shell/frmQuickWebBrowser.h"
#include "shell/frmSplash.h"
#include "station/cRemoteStationDatabase.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <utility>

using namespace RemoteVoiceFN;
using kzGeneral::WriteDebugLog;

namespace {

using kzos::px;

// The inverse of px: layout figures here are in twips, while Qt works in pixels. Sizes read back
// from a widget go through tw before they are added to twip constants, as in layoutDocks and
// ShowTabButtons.
int tw(int pixels)
{
    return kzos::pixelsToTwips(pixels);
}

void warn(const QString& text)
{
    kzGeneral::ShowMessage(text, kzGeneral::MessageIcon::Warning);
}

// A request that got no answer the program could take, as the presenter is
// told: a reply it does not know is said as such, anything else as a silence.
QString unansweredText(const cNetClientCmdChannel& Channel, const QString& Request)
{
    // The outcome belongs to the channel's last request, so callers build this text before they
    // call Disconnect on the channel and show it afterwards.
    if (Channel.LastRequestOutcome() == enRequestOutcome::NotUnderstood)
        return QStringLiteral("The server answered the %1 with a reply this program does not know!")
            .arg(Request);
    return QStringLiteral("Timed out attempting to connect to the server!");
}

// These colour numbers keep red in the lowest byte. 0xFFC0C0 is therefore red C0, green C0 and
// blue FF, a light blue, and not the pink that an RGB reading would give.
QColor colour(uint32_t bgr)
{
    return kzos::vbColorToQColor(bgr);
}

// Sets the window colour in the widget's own palette and turns on automatic filling. Without the
// fill, a plain child widget would let its parent's background show through and the new colour
// would not be seen.
void setBack(QWidget* w, uint32_t bgr)
{
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, colour(bgr));
    w->setPalette(palette);
    w->setAutoFillBackground(true);
}

// The client area: the scheme's main colour with its tab box drawn round it.
class MdiClient : public QMdiArea {
public:
    // Takes the address of the owner's renderer pointer and not the renderer itself, because the
    // main window's constructor runs before makeRenderer has fetched one. The owner must outlive
    // this widget, or at least its painting.
    explicit MdiClient(QWidget* parent, const std::shared_ptr<cGraphicsRenderer>* renderer)
        : QMdiArea(parent), mRenderer(renderer)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(viewport());
        const int w = viewport()->width();
        const int h = viewport()->height();
        // True before makeRenderer has run and again after Unload has reset the pointer. The fixed
        // colour is the one the main window's constructor uses, so an early or late paint matches
        // the window.
        if (!*mRenderer) {
            p.fillRect(0, 0, w, h, colour(0xFFC0C0));
            return;
        }
        p.fillRect(0, 0, w, h, colour((*mRenderer)->MainColour()));
        (*mRenderer)->DrawTabBox(&p, tyRect{-4, 2, w, h - 1});
    }

private:
    const std::shared_ptr<cGraphicsRenderer>* mRenderer;
};

const QString kLoginFailed = QStringLiteral("Login Authentication Failed!") + QChar(10) + QChar(10);

// Turns a refusal status into the second half of the login message. LoginAction handles lsNoAnswer
// apart, as a silence and not a refusal, so it does not reach the default branch from there. A bad
// login and a blank password share one sentence, and an unknown status shows its number, for
// example "the status code is 12".
QString loginFailureLine(int32_t status)
{
    switch (status) {
    case lsNoRights:
        return QStringLiteral("You don't have the correct rights to remotely access the Talven system.");
    case lsBadLogin:
    case lsBlankPassword:
        return QStringLiteral("Your username/password are not valid.");
    default:
        return QStringLiteral("The reason is unknown but the status code is ") + QString::number(status);
    }
}

// Wall-clock milliseconds, held as a double to match mdNetInactiveDeadline, in which zero is
// reserved for "nothing pending".
double nowMs()
{
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch());
}

// The splash with its three icons while the program starts; the desktop
// composition goes off once it is up.
frmSplash& showStartSplash()
{
    frmSplash& splash = frmSplash::Instance();
    splash.SetCurrentAction(QStringLiteral("Starting Talven"));
    splash.show();
    kzGeneral::DisableDesktopComposition();
    splash.setNumberIcons(3);
    splash.SetIconInfo(1, QStringLiteral("local"), QStringLiteral("Local Settings"));
    splash.SetIconInfo(2, QStringLiteral("playout"), QStringLiteral("Audio Systems"));
    splash.SetIconInfo(3, QStringLiteral("security"), QStringLiteral("User Security"));
    splash.setLastIconChangedIndex(0);
    // Load goes on without returning to the main event loop, so pending paint events are run here
    // to get the splash on the screen before the slow start-up steps.
    QApplication::processEvents();
    return splash;
}

} // namespace

frmMain::frmMain(QWidget* parent)
    : QMainWindow(parent), OpenUpdateNotes([this](const QString& File) {
          // The default viewer for update notes. OpenUpdateNotes is a replaceable function, and
          // its result matters: ShowUpdateInformation marks the notes as read when it returns true
          // and warns the user when it returns false.
          frmPrintPreview preview(this);
          preview.DisplayFile(File, QStringLiteral("Talven Kiv Update Information"), 1, false);
          return true;
      })
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Talven v4 Kiv"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setGeometry(px(165), px(450), px(11805), px(7920));
    setBack(this, 0xFFC0C0);
    // The program losing the activation as a whole takes back the log's claim to it.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            mLeftForOwnWindow = false;
    });

    auto* body = new QWidget(this);
    setCentralWidget(body);

    // The children made from here on are placed by hand in layoutDocks and not by a Qt layout.
    // Their sizes here matter in one direction: the history dock and the tab column keep this
    // width, the players' strip keeps its height, and the rest is worked out from the space left.
    picHistoryDock = new QWidget(body);
    picHistoryDock->setObjectName(QStringLiteral("picHistoryDock"));
    picHistoryDock->resize(px(4395), 100);
    pnlHistory = new uPanel(picHistoryDock);
    pnlHistory->setObjectName(QStringLiteral("pnlHistory"));
    fraHistory = new QGroupBox(QStringLiteral("Event History"), pnlHistory);
    fraHistory->setObjectName(QStringLiteral("fraHistory"));
    fraCache = new QGroupBox(QStringLiteral("Item Cache"), pnlHistory);
    fraCache->setObjectName(QStringLiteral("fraCache"));
    for (QGroupBox* frame : {fraHistory, fraCache}) {
        QPalette palette = frame->palette();
        palette.setColor(QPalette::Window, colour(0xD1A89F));
        palette.setColor(QPalette::WindowText, colour(0xFFFFFF));
        frame->setPalette(palette);
        frame->setAutoFillBackground(true);
    }
    lvwHistory = new QTreeWidget(fraHistory);
    lvwHistory->setObjectName(QStringLiteral("lvwHistory"));
    lvwCache = new QTreeWidget(fraCache);
    lvwCache->setObjectName(QStringLiteral("lvwCache"));

    picLeftTabs = new QWidget(body);
    picLeftTabs->setObjectName(QStringLiteral("picLeftTabs"));
    picLeftTabs->resize(px(1380), 100);
    tbsLeft = new uTabStrip(picLeftTabs);
    tbsLeft->setObjectName(QStringLiteral("tbsLeft"));
    tbsLeft->setFont(QFont(QStringLiteral("Liberation Sans"), 12, QFont::Bold));
    tbsLeft->setTextColour(0);
    tbsLeft->setTabs(1);
    tbsLeft->setTabOrientation(tsoLeft);
    tbsLeft->setDisplayOppositeEdge(false);
    tbsLeft->setTabCaption(1, QStringLiteral("Talven v3"));
    picTabButtons0 = new QWidget(tbsLeft);
    picTabButtons0->setObjectName(QStringLiteral("picTabButtons0"));
    picTabButtons0->setGeometry(px(360), px(60), px(960), px(6000));
    // Button 1 of the tab column, and the pattern for the others: BuildTabs copies its geometry
    // and font for buttons 2 to 6. Button numbers start at 1 while hovLeft starts at 0, so button
    // i is hovLeft.at(i - 1) throughout.
    auto* first = new uHoverButton(picTabButtons0);
    first->setObjectName(QStringLiteral("hovLeft1"));
    first->setGeometry(0, 0, px(960), px(1200));
    first->hide();
    first->setCaption(QStringLiteral("Find"));
    first->setToolTip(QStringLiteral("Find Cart"));
    int32_t thick = hcsThickBorder;
    first->setBorderStyle(thick);
    first->setAlignPictureV(hcaTop);
    first->setAlignTextV(hcaBottom);
    first->setMargin(0);
    first->setForeColour(0);
    first->setHighlightTextColour(0);
    first->setFont(QFont(QStringLiteral("Liberation Sans"), 9, QFont::Bold));
    hovLeft.append(first);
    connect(first, &uHoverButton::Click, this, [this] { hovLeft_Click(1); });
    connect(tbsLeft, &uTabStrip::Click, this, &frmMain::tbsLeft_Click);
    // Keeps the button column against the right edge of the tab strip, 30 twips in, and stretches
    // it to the strip's height less 75 and 60 twips. The floor of zero covers a strip that is
    // still smaller than those margins.
    connect(tbsLeft, &uTabStrip::Resize, this, [this] {
        picTabButtons0->setGeometry(tbsLeft->width() - picTabButtons0->width() - px(30), px(60),
                                    picTabButtons0->width(),
                                    std::max(0, tbsLeft->height() - px(75) - px(60)));
    });

    // Passes the member's address, because clsRenderer is still empty here and is filled by
    // makeRenderer when Load runs.
    mdiClient = new MdiClient(body, &clsRenderer);
    mdiClient->setObjectName(QStringLiteral("mdiClient"));
    picPlayers = new QWidget(body);
    picPlayers->setObjectName(QStringLiteral("picPlayers"));
    picPlayers->resize(100, px(1800));

    // Drives ActionQueue. It is not started here: QueueAction starts it when there is an entry,
    // and the handler stops it again, so an idle program has no ticking timer.
    tmrNetworkResponse = new QTimer(this);
    tmrNetworkResponse->setObjectName(QStringLiteral("tmrNetworkResponse"));
    tmrNetworkResponse->setInterval(50);
    connect(tmrNetworkResponse, &QTimer::timeout, this, &frmMain::tmrNetworkResponse_Timer);

    // The menus come before Load because SetConnectionState and prepareMainWindow use the actions
    // as they stand, without null checks. The pictures are likewise ready before ShowTabButtons
    // first looks them up by key.
    makeMenus();
    makeButtonPictures();
}

frmMain::~frmMain()
{
    // Covers a window that is destroyed without being closed. After a normal close this does
    // nothing, since mUnloaded is already set.
    Unload();
}

QString frmMain::MRUKey()
{
    return QStringLiteral("Software\\Kestrane\\Talven v4\\Tools\\Remote Editing\\Dorid Ezodide\\MRU");
}

// Reads slots mru1 to mru20 in order, most recently used first, and leaves out the empty ones. The
// result can therefore hold fewer than twenty names, and a position in it need not equal a slot
// number.
QStringList frmMain::ReadMRUServers()
{
    QStringList servers;
    for (int i = 1; i <= 20; ++i) {
        const QString value = cRegistryFunctions::GetRegistryString(
            cRegistryFunctions::HKEY_CURRENT_USER_ROOT, MRUKey(), QStringLiteral("mru%1").arg(i), QString());
        if (!value.isEmpty())
            servers.append(value);
    }
    return servers;
}

// Moves the address to slot 1 and closes the gap it leaves. With A, B, C, D in slots 1 to 4,
// adding C finds k = 3, copies B to slot 3 and A to slot 2, then writes C to slot 1; D stays where
// it is. The match ignores case, and the spelling just used replaces the stored one.
void frmMain::AddMRUServer(const QString& ServerAddress)
{
    // The slots move down one at a time: one write of the store for them all.
    const kzos::RegistryBatch batch;
    constexpr uint32_t root = cRegistryFunctions::HKEY_CURRENT_USER_ROOT;
    auto value = [](int i) {
        return cRegistryFunctions::GetRegistryString(root, MRUKey(), QStringLiteral("mru%1").arg(i),
                                                     QString());
    };
    // An address not found keeps k at 20, so the whole list moves down and the oldest entry, in
    // slot 20, is overwritten.
    int k = 20;
    for (int i = 1; i <= 20; ++i) {
        if (value(i).toLower() == ServerAddress.toLower()) {
            k = i;
            break;
        }
    }
    // Runs from the high slot to the low one, so each value is copied before its own slot is
    // written. Going upwards would spread the value of slot 1 over the others.
    for (int i = k; i >= 2; --i)
        cRegistryFunctions::SaveRegistryString(root, MRUKey(), QStringLiteral("mru%1").arg(i), value(i - 1));
    cRegistryFunctions::SaveRegistryString(root, MRUKey(), QStringLiteral("mru1"), ServerAddress);
}

// ---- Start-up and shut-down ----

bool frmMain::Load()
{
    // The renderer comes first because the tab strip, the log window and the connection dialog are
    // handed it later. The settings are read before makeConnection, which passes the same object
    // on to the connection.
    makeRenderer();
    frmSplash& splash = showStartSplash();
    LocalisationFN::InitLocale(true);
    readClientSettings();

    // A failure from here on goes through Unload, which copes with a half-built program by testing
    // the pointers it uses, and returns false so that the caller does not go on. The splash is
    // taken down first.
    if (!InitialiseTool(qApp)) {
        frmSplash::Unload();
        Unload();
        return false;
    }
    gAudioSettings->DefaultAudioFormat.FormatType = 2;
    gAudioSettings->DefaultAudioFormat.WaveFormatTag = 1;
    if (!AudioPlayer_FN::InitialiseAudio(-1)) {
        frmSplash::Unload();
        Unload();
        return false;
    }
    // Start-up begins with no deferred work, so the first entry to be drained comes from the
    // connection made below.
    ActionQueue.clear();

    // The order counts: makeLogWindow hooks its status display to the connection object, and
    // dockPlayers connects the players to the log window, so neither can come before what it uses.
    makeConnection();
    makeLogWindow();
    splash.SetCurrentAction(QStringLiteral("Loading Audio Players"));
    dockPlayers();
    // The segue editor in the log window, after the players so it hears the recorder's end after them.
    SegueEditorWiring::Wire(
        LogDisplay, gRemoteConnection.get(), this,
        [this](int tab, int button, bool highlit) { SetTabButtonHighlit(tab, button, highlit); });
    makeAudioBrowser();
    prepareMainWindow();

    splash.SetCurrentAction(QStringLiteral("Setting up main window"));
    // BuildTabs fills the button records, ShowTabButtons draws them and SetActiveTab selects the
    // log's tab. No database is open yet, so the buttons are built disabled; SetConnectionState
    // enables them later.
    BuildTabs();
    ShowTabButtons(kAllTabButtons);
    LogDisplay->ScrollByPage = true;
    SetActiveTab(ltLog, false);
    layoutDocks();

    frmSplash::Unload();

    // Blocks here, in its own event loop, until a login holds or the user gives up. The main
    // window stays hidden meanwhile. Unload may already have run inside the loop, in which case
    // the second call returns at once.
    if (!DisplayConnect()) {
        Unload();
        return false;
    }

    // Colours the docks and frames, which still carry the constructor's fixed colours. The
    // renderer's later changes arrive at the same method through its signal.
    clsRenderer_FactorsChanged();
    LogDisplay->LoadSettings(false);
    CurrentWindow = LogDisplay;
    if (gAudioBrowser)
        gAudioBrowser->ctlBrowser->setPlaySysAudio(gPlaySysAudio);
    if (ILogCartBrowser* browser = LogDisplay->CartBrowser())
        browser->SetPlaySysAudio(gPlaySysAudio);
    showRunningWindows();
    return true;
}

// Shares one renderer between the window, the tab strip, the log window and the dialogs. The
// service that supplies it is kept as a member until Unload, which releases the renderer before
// the service.
void frmMain::makeRenderer()
{
    mGraphicsRenderServices = std::make_unique<cGraRendSvc>();
    clsRenderer = mGraphicsRenderServices->DefaultGraphicsRenderer();
    if (clsRenderer)
        connect(clsRenderer.get(), &cGraphicsRenderer::FactorsChanged, this,
                &frmMain::clsRenderer_FactorsChanged);
    tbsLeft->setGraphicsRenderer(clsRenderer);
}

// A missing profile leaves the defaults: the connection dialog lets the user fill them in.
void frmMain::readClientSettings()
{
    // One settings object is shared by this window, the connection and the options dialog, so a
    // value changed through one of them is seen by the others. The handler is set before
    // ReadSettings so that a message raised while reading has somewhere to go.
    mSettings = std::make_shared<cKivClientSettings>();
    mSettings->MessageHandler = [](const QString& text, bool warning) {
        kzGeneral::ShowMessage(text, warning ? kzGeneral::MessageIcon::Warning
                                             : kzGeneral::MessageIcon::Information);
    };
    mSettings->ReadSettings(QStringLiteral("Profile1"));
}

// The connection object and its command channel, held with events.
void frmMain::makeConnection()
{
    gRemoteConnection = std::make_shared<cRemoteConnection>();
    gRemoteConnection->setSettings(mSettings);
    // A plain pointer to a channel that is reached through gRemoteConnection. Unload sets it to
    // null before it disconnects, and the methods that can run late test it first.
    clsCmdChannel = gRemoteConnection->CommandChannel();
    connectChannelEvents();
    ConnectionWiring::Wire(*gRemoteConnection, mSettings);
}

// The log window goes into the client area, hidden until the login.
void frmMain::makeLogWindow()
{
    LogDisplay = new frmLogDisplay(clsRenderer, mGraphicsRenderServices.get());
    // Every log action goes through the editing half's dispatcher, whose hooks reach the program.
    auto actions = std::make_shared<cLogActionDispatcher>();
    // The wiring calls fill in the dispatcher's hooks one area at a time, and the finished object
    // is then handed to the log window. ProcessAction calls made from this class depend on that
    // having happened.
    LogWindowWiring::Wire(*this, *LogDisplay, *actions);
    PlayersWiring::WireLogWindow(*LogDisplay, *actions);
    AudioBrowserWiring::WireLogActions(*actions);
    DialogWiring::Wire(this);
    LogEditWiring::Wire(*this, clsRenderer, *LogDisplay, *actions);
    LogDisplay->Actions = std::move(actions);
    // The dashboard face above the list, chosen on the command line; it also
    // handles the engine window's events for the list.
    LogDisplay->mbUseDashboard =
        cGeneralFunctions::CommandLine().contains(QStringLiteral("/DASHBOARD"), Qt::CaseInsensitive);
    // The dashboard is created whether or not the switch was given; mbUseDashboard, set just
    // above, records the choice. It must exist before a database opens, because OpenLogAction
    // binds the engine window to it.
    LogDisplay->setDashboard(std::make_unique<cDashLogWindow>(*LogDisplay));
    LogDisplay->pnlStatus->setGraphicsRenderer(clsRenderer);
    LogDisplayWindow = mdiClient->addSubWindow(LogDisplay, Qt::FramelessWindowHint);
    LogDisplayWindow->setObjectName(QStringLiteral("frmLogDisplayWindow"));
    // Qt also sends this signal with a null window when the client area loses its active child,
    // hence the first test.
    connect(mdiClient, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* active) {
        if (active && active == LogDisplayWindow && LogDisplay)
            LogDisplay->Form_Activate();
    });
    LogDisplayWindow->hide();
    // The connection's cancel button and status messages are the log window's.
    ConnectionWiring::WireStatus(*gRemoteConnection, LogDisplay);
}

// Puts the player form into the bottom strip as a child widget. The strip takes the height of the
// first player, and layoutDocks later reserves just that much at the bottom of the window. The
// former parent is remembered before setParent replaces it.
void frmMain::dockPlayers()
{
    Players = new frmPlayers(AudioPlayer_FN::PlayerCount());
    picPlayers->resize(picPlayers->width(), Players->ctlPlayer.first()->height());
    Players->OriginalParent = Players->parentWidget();
    Players->setParent(picPlayers);
    Players->hide();
    wirePlayers();
    PlayersWiring::WireStatusPanel(LogDisplay);
}

// The switch /NOHDBROWSER, matched in capitals, leaves gAudioBrowser null. That is a normal state
// for the whole run, which is why the uses of the browser in this class are guarded.
void frmMain::makeAudioBrowser()
{
    const QString commandLine = cGeneralFunctions::CommandLine();
    if (!commandLine.contains(QStringLiteral("/NOHDBROWSER"))) {
        gAudioBrowser = new frmAudioBrowser(this);
        placeAudioBrowser();
    }
}

// The history lists and menus, the window's size, the help and the update notes.
void frmMain::prepareMainWindow()
{
    for (QTreeWidget* list : {lvwHistory, lvwCache}) {
        list->setRootIsDecorated(false);
        list->setColumnCount(1);
        list->setHeaderLabels({list == lvwHistory ? QStringLiteral("Event") : QStringLiteral("Item")});
        list->setColumnWidth(0, std::max(0, list->width() - px(120)));
    }
    // The popup menu was added to the menu bar in makeMenus, so its entry has to be hidden or it
    // would show beside Help.
    mnuLogAddHourPop->menuAction()->setVisible(false);

    fitToScreen();

    WriteDebugLog(QStringLiteral("Check for help file"), kzGeneral::dlNormal);
    // Starts at zero, so a help file that is missing or whose size is not filled in counts as
    // absent, and the two help entries and their separator are hidden.
    int64_t helpSize = 0;
    cFileFunctions::GetFileSize(frmConnect::HelpFile(), helpSize);
    if (helpSize <= 0) {
        mnuHelpContents->setVisible(false);
        mnuHelpSearch->setVisible(false);
        mnuUpdateSep->setVisible(false);
    }
    // Runs before the connection dialog, so new notes are shown first. Once shown they are marked
    // as read under the same key and do not appear at the next start.
    if (kzGeneral::IsUpdateInformationNew(UpdateNotesKey()))
        mnuUpdateInfo_Click();

    // The history dock is for debug mode. When it is hidden, layoutDocks gives its width to the
    // tab column and the log.
    picHistoryDock->setVisible(cGeneralFunctions::DebugMode() > 0);
}

void frmMain::placeAudioBrowser()
{
    if (!gAudioBrowser)
        return;
    // The top right corner of the main window, below its caption and menu; the
    // width and places are the frames', so the browser's own title bar shows.
    const QRect outer = frameGeometry();
    const int top = geometry().top() + menuBar()->height();
    // The window's border is the difference between its outer and inner width. With a border of 6
    // pixels, the inner width asked for is the wanted outer width less 6, so that the outer width
    // comes out right.
    const int browserFrame = gAudioBrowser->frameGeometry().width() - gAudioBrowser->width();
    gAudioBrowser->resize(std::max(1, px(4565) - browserFrame), gAudioBrowser->height());
    // Its display mode may hold it wider than asked: the right edges meet all the same.
    FormFrame::MoveTo(*gAudioBrowser,
                      QPoint(outer.left() + outer.width() - gAudioBrowser->frameGeometry().width(), top));
}

// Exactly the screen less its panels, the frame and title bar included: the
// frame's size is known only once the window manager has framed the window, so
// this runs again whenever it changes.
void frmMain::fitToScreen()
{
    // A window that has no screen yet falls back to the primary one. With neither, the size stays
    // as it is.
    const QScreen* shown = screen() ? screen() : QApplication::primaryScreen();
    if (!shown)
        return;
    const QRect area = shown->availableGeometry();
    // Remembered before resize and move, because both can bring events that compare the frame with
    // this value. Set later, those events would see a difference and call this method again.
    mFittedFrame = frameGeometry().size() - geometry().size();
    // The inner size is the free screen area less the frame. An area of 1920 by 1040 with a frame
    // of 2 by 30 gives 1918 by 1010. Equal minimum and maximum sizes then fix the window at that
    // size.
    const QSize inner = (area.size() - mFittedFrame).expandedTo(QSize(1, 1));
    setMinimumSize(inner);
    setMaximumSize(inner);
    resize(inner);
    move(area.topLeft());
    placeAudioBrowser();
}

// Fits again when the frame differs from the one last allowed for. Once fitToScreen has stored the
// present frame the test is false, which ends the chain of move and resize events that the fitting
// itself causes.
void frmMain::refitWhenFramed()
{
    if (isVisible() && frameGeometry().size() - geometry().size() != mFittedFrame)
        fitToScreen();
}

void frmMain::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    refitWhenFramed();
}

void frmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // A frame the window manager put round the window without moving it
    // brings no move event: fitted without it, the title bar would stay
    // off the screen.
    refitWhenFramed();
    if (!isActiveWindow()) {
        // activeWindow is null when another program took the focus and set when a window of this
        // program did. The flag carries that difference to the next activation, where it decides
        // whether the log window is activated.
        mLeftForOwnWindow = QApplication::activeWindow() != nullptr;
        return;
    }
    // Back from another window of the program: the log window, the active
    // child, is activated again. Back from another program the keys stay
    // where the presenter left them.
    if (std::exchange(mLeftForOwnWindow, false) && LogDisplay && LogDisplayWindow &&
        mdiClient->currentSubWindow() == LogDisplayWindow)
        LogDisplay->Form_Activate();
}

// Used after the first login and after each later reconnect, since DisplayConnect hides the main
// window. It is shown before it is fitted because the frame has no reliable size until then.
void frmMain::showRunningWindows()
{
    show();
    fitToScreen();
    placeAudioBrowser();
    Players->show();
    Players->setGeometry(0, 0, picPlayers->width(), picPlayers->height());
    LogDisplayWindow->show();
    LogDisplayWindow->showMaximized();
    // The audio browser stays hidden, placed, until the presenter asks for it.
    layoutDocks();
}

// Asks in turn about a running recording, a voice link on its way and edited web pages; a refusal
// at one of them ignores the event and leaves the program running. The closing flags are set after
// the last question, because mbClosing turns off the tab and button methods. Once mUnloaded is set
// the questions are skipped.
void frmMain::closeEvent(QCloseEvent* event)
{
    // A running recording is kept or abandoned only when the presenter says so.
    if (Players && !mUnloaded && !Players->QueryUnload()) {
        event->ignore();
        return;
    }
    if (!mUnloaded && !QueryUploadUnload(event->spontaneous())) {
        event->ignore();
        return;
    }
    // An edited web page asks to be saved first; its Cancel keeps the program running.
    if (!mUnloaded) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmQuickWebBrowser*>(w) && w->isVisible() && !w->close()) {
                event->ignore();
                return;
            }
        }
    }
    mbClosing = true;
    // A spontaneous event comes from the window system, for instance the title bar's button. A
    // close() from code is not spontaneous, so mnuExit_Click and the timer in QueryUploadUnload
    // set the flag themselves.
    if (event->spontaneous())
        mbUserClosing = true;
    event->accept();
    Unload();
}

// Returns true when the window may close now. During an upload it asks: Cancel refuses the close,
// Yes waits for the upload, No cancels it; the last two also return false, and a timer closes the
// window once the upload has ended.
bool frmMain::QueryUploadUnload(bool UserClosing)
{
    cNetClientCmdChannel* channel = gRemoteConnection ? gRemoteConnection->CommandChannel() : nullptr;
    if (!channel || !channel->Uploading())
        return true;
    // The question was already answered and the timer is waiting for the upload. Another attempt
    // to close is refused without asking a second time.
    if (mCloseAfterUpload)
        return false;
    const QString text = QStringLiteral(
        "A voice link is being uploaded to the station. Do you want to wait until the station "
        "has it before the program closes?\n\nIf you do not wait, the voice link stays on this "
        "computer and is offered for upload at the next start.");
    const int answer = AudioPlayer_FN::hooks().Ask ? AudioPlayer_FN::hooks().Ask(text, true) : [&] {
        const auto a =
            QMessageBox::question(this, kzGeneral::ProgramTitle(), text,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        // Translates the box's buttons to the codes used below, 6 for Yes, 7 for No and 2 for
        // anything else, such as Cancel. A hook given in Ask must answer with the same three
        // codes.
        return a == QMessageBox::Yes ? 6 : a == QMessageBox::No ? 7 : 2;
    }();
    // The question runs an event loop, so the upload may have finished while it was open. Then
    // there is nothing left to wait for, and both Yes and No let the close go ahead.
    if (answer == 2 || !channel->Uploading())
        return answer != 2;
    if (answer == 7)
        channel->CancelUpload();
    // The upload runs further down this very call, so the close comes once it
    // has returned.
    const QPointer<cNetClientCmdChannel> watched(channel);
    mCloseAfterUpload = new QTimer(this);
    // Looks every 100 ms through a guarded pointer, so a channel that has been destroyed counts as
    // finished. The pointer to the timer is cleared before close(), because closeEvent comes back
    // into QueryUploadUnload.
    connect(mCloseAfterUpload, &QTimer::timeout, this, [this, watched, UserClosing] {
        if (watched && watched->Uploading())
            return;
        mCloseAfterUpload->deleteLater();
        mCloseAfterUpload = nullptr;
        // The later close() is not spontaneous, so the user's wish, taken from the first close
        // event, is carried over here.
        if (UserClosing)
            mbUserClosing = true;
        close();
    });
    mCloseAfterUpload->start(100);
    return false;
}

// Takes the program down in dependency order: windows first, then the connection, the audio, the
// tool and last the renderer. It is called by closeEvent, the destructor, a failed Load and a
// reconnect that was given up, and it can run while a login or database action further up the
// stack is still waiting.
void frmMain::Unload()
{
    if (mUnloaded)
        return;
    // Set before anything else, so that a nested call returns at once and waiting code finds the
    // flag set when it resumes.
    mUnloaded = true;
    mbClosing = true;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (qsizetype i = windows.size() - 1; i >= 0; --i) {
        QWidget* w = windows.at(i);
        // Closes the program's other visible forms, picked by the "frm" prefix of their object
        // names. This window is left out, and the audio browser is closed further down, after the
        // connection.
        if (w != this && w != gAudioBrowser.data() && w->objectName().startsWith(QStringLiteral("frm")) &&
            w->isVisible())
            w->close();
    }
    // DisplayConnect holds a guarded pointer to this dialog. Deleting it turns that pointer null,
    // which satisfies its wait and makes the loop break off.
    if (ConnectDialog)
        delete ConnectDialog.data();
    TAEWindowHost::UnloadEngineWindow();
    frmSplash::Unload();
    // The channel's signals are cut before Disconnect below. Otherwise the close would be handled
    // as a lost connection: a reconnect could be queued, and CloseStationDatabase would empty the
    // remembered database name on an ordinary exit.
    if (clsCmdChannel)
        disconnect(clsCmdChannel, nullptr, this, nullptr);
    clsCmdChannel = nullptr;
    // Every wait still running, at any depth, ends now.
    if (gRemoteConnection)
        gRemoteConnection->Disconnect();
    // Cleared after the disconnect, so entries queued up to that point are dropped too, and with
    // the timer stopped none is run later.
    ActionQueue.clear();
    tmrNetworkResponse->stop();
    if (gAudioBrowser) {
        gAudioBrowser->close();
        delete gAudioBrowser.data();
    }
    SegueEditorWiring::Unwire();
    // The hook is removed before the audio is shut down, so status text raised during the shutdown
    // has no way into the log window.
    AudioPlayer_FN::hooks().StatusMessage = nullptr;
    AudioPlayer_FN::TerminateAudio();
    TerminateTool();
    mclsRemoteStationDatabase.reset();
    if (gRemoteConnection) {
        gRemoteConnection->ClearStatusMessages = nullptr;
        gRemoteConnection->BusyPointer = nullptr;
    }
    if (clsRenderer)
        disconnect(clsRenderer.get(), nullptr, this, nullptr);
    // The tab strip and the status panel give up their renderer before it is reset here. The
    // client area needs no such call: it looks through the pointer and falls back to its fixed
    // colour.
    tbsLeft->setGraphicsRenderer(nullptr);
    if (LogDisplay)
        LogDisplay->pnlStatus->setGraphicsRenderer(nullptr);
    clsRenderer.reset();
    mGraphicsRenderServices.reset();
    hide();
    emit Unloaded();
}

// ---- Connect-and-login loop ----

bool frmMain::DisplayConnect()
{
    // Guarded: the program's unload deletes the dialog, also while this loop waits on it.
    const QPointer<frmConnect> dialog = new frmConnect(this);
    ConnectDialog = dialog;
    dialog->setGraphicsRenderer(clsRenderer);
    bool result = false;
    bool firstPass = true;
    while (true) {
        if (clsCmdChannel && clsCmdChannel->IsConnected())
            gRemoteConnection->Disconnect();
        if (isVisible())
            hide();
        if (gAudioBrowser)
            gAudioBrowser->hide();
        if (!dialog)
            break;
        // The same dialog serves all passes. Its server list is emptied from the second pass on,
        // or the names read below would be listed twice.
        if (!firstPass)
            dialog->ClearMRUServers();
        firstPass = false;
        for (const QString& server : ReadMRUServers())
            dialog->AddMRUServer(server);
        dialog->LoadSettings(mSettings);
        dialog->show();
        emit ConnectDialogShown(dialog);
        kzos::waitUntil([&] { return !dialog || dialog->CancelPressed || dialog->OKPressed; }, -1);
        if (!dialog || !dialog->OKPressed)
            break;

        dialog->SaveSettings(mSettings);
        if (!mSettings->WriteSettings())
            warn(QStringLiteral("Unable to save your settings!"));
        // The server is recorded before the attempt, so an address stays in the list even when the
        // connection fails.
        AddMRUServer(mSettings->ServerAddress);
        // The warning about the settings can run an event loop in which the program is unloaded,
        // and the dialog would then be gone.
        if (!dialog)
            break;
        dialog->setControlsEnabled(false);
        // Cancel stays live: it ends the attempt, and every wait inside it, at once.
        dialog->cmdCancel->setEnabled(true);
        dialog->setCursor(Qt::WaitCursor);
        // Made for this attempt and removed below. Left in place, each further pass would add
        // another connection and Disconnect would run several times for one click.
        const QMetaObject::Connection cancel =
            connect(dialog, &frmConnect::Cancelled, this, [] { gRemoteConnection->Disconnect(); });

        // The clock starts before Connect, so the time taken to reach the server counts towards
        // LoginWaitSeconds and the login gets what is left of it.
        const qint64 t0 = QDateTime::currentSecsSinceEpoch();
        // The three flags are cleared before Connect, whose events can already set them:
        // clsCmdChannel_ConnectionFail sets mConnectionFailSaid, and LoginAction sets the other
        // two.
        gRemoteConnection->LoginFailed = false;
        gRemoteConnection->LoggedIn = false;
        mConnectionFailSaid = false;
        gRemoteConnection->Connect();
        if (!dialog || mUnloaded)
            break;
        if (clsCmdChannel && clsCmdChannel->IsConnected() && !clsCmdChannel->ServerAcceptedConnection()) {
            // Refused, or no answer the channel could take: nothing the server
            // says later counts, and a silence is said as one.
            const QString unanswered = unansweredText(*clsCmdChannel, QStringLiteral("connection"));
            gRemoteConnection->Disconnect();
            gRemoteConnection->LoginFailed = true;
            // clsCmdChannel_ConnectionFail has its own message and sets this flag, so the user
            // does not get two boxes for one failure.
            if (!mConnectionFailSaid)
                warn(unanswered);
        } else if (clsCmdChannel && clsCmdChannel->IsConnected()) {
            // The login itself is not called from here. The Connected event queued a "login"
            // entry, and the event loop of the wait below lets the timer fire and run LoginAction,
            // which sets one of these two flags at its end.
            const auto done = [] { return gRemoteConnection->LoggedIn || gRemoteConnection->LoginFailed; };
            bool timedOut = false;
            // A lost connection ends the wait too; the channel has said why.
            const auto over = [this, t0, &timedOut] {
                timedOut = QDateTime::currentSecsSinceEpoch() - t0 > LoginWaitSeconds;
                return timedOut || !clsCmdChannel || clsCmdChannel->Status() != sckConnected;
            };
            // The result is tested together with done(), since the login may have finished in the
            // moment the wait was given up. An attempt that did finish is then not reported as
            // timed out.
            if (kzos::waitUntil(done, -1, over) == kzos::WaitResult::Aborted && !done()) {
                // Closed before the message, so no late answer logs in behind it.
                gRemoteConnection->Disconnect();
                gRemoteConnection->LoginFailed = true;
                // A lost connection also ends the wait, but leaves timedOut false and is not
                // announced here a second time.
                if (timedOut)
                    warn(QStringLiteral("Timed out attempting to connect to the server!"));
            }
        }
        disconnect(cancel);
        if (!dialog || dialog->CancelPressed)
            break;
        dialog->setControlsEnabled(true);
        dialog->unsetCursor();
        // Both flags must be down before the next pass, or its wait would end at once without the
        // user having pressed anything.
        dialog->OKPressed = false;
        dialog->CancelPressed = false;
        // A connection lost just after the login is no way into the program.
        if (gRemoteConnection->LoggedIn && clsCmdChannel && clsCmdChannel->Status() == sckConnected) {
            result = true;
            break;
        }
    }
    if (dialog) {
        dialog->hide();
        // Deleting the dialog also clears the guarded ConnectDialog member. The reconnect code
        // tests that member, so a dialog that was merely hidden would block later reconnects.
        delete dialog;
    }
    return result;
}

// Adds an entry of "action=..." text and starts the timer. Starting a running QTimer begins its
// interval again, so the drain comes 50 ms after the last entry and not after the first.
void frmMain::QueueAction(const QString& Text)
{
    ActionQueue.append(Text);
    tmrNetworkResponse->start();
}

void frmMain::tmrNetworkResponse_Timer()
{
    // Stopped first, so that entries added by an action start a fresh interval. An action that
    // waits can thus still be followed by a nested tick that runs what its own replies queued.
    tmrNetworkResponse->stop();
    // Entries put back during the drain wait for a later tick. An action's
    // waits run the event loop, in which the program may be unloaded: the
    // drain ends there.
    QStringList later;
    while (!ActionQueue.isEmpty() && !mUnloaded) {
        // Taken off the queue before it runs. A tick nested in the action's wait then finds the
        // entries behind it and not the same one again.
        const QString entry = ActionQueue.takeFirst();
        const QString action = kzGeneral::GetParameterValue(entry, QStringLiteral("action"),
                                                            QStringLiteral("="), true, QStringLiteral(" "))
                                   .toLower();
        try {
            if (action == QStringLiteral("login"))
                LoginAction();
            else if (action == QStringLiteral("openlog"))
                OpenLogAction(entry);
            else if (action == QStringLiteral("netinactive")) {
                // The deadline lies ahead of the clock, so the entry is held in a separate list.
                // Put straight back on ActionQueue, it would keep this loop turning until the
                // deadline passed.
                if (mdNetInactiveDeadline > nowMs())
                    later.append(entry);
                else
                    NetInactiveAction(entry);
            } else if (action == QStringLiteral("reconnect"))
                mbReconnectPending = true;
        } catch (const std::exception& e) {
            // A failed action is logged and the loop goes on with the next entry, so one bad reply
            // does not stop the others or escape into Qt's event code.
            WriteDebugLog(QStringLiteral("Deferred action failed: ") + QString::fromUtf8(e.what()),
                          kzGeneral::dlNormal);
        }
    }
    if (mUnloaded)
        return;
    for (const QString& entry : later)
        QueueAction(entry);
    if (mbReconnectPending) {
        mbReconnectPending = false;
        // The dialog runs its own loop: not from inside this timer's event.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Tested again because time has passed since the call was posted: the user may
                // have closed the program, or a dialog may already be open with its own loop.
                if (mbUserClosing || mUnloaded || ConnectDialog)
                    return;
                if (DisplayConnect())
                    showRunningWindows();
                else
                    Unload();
            },
            Qt::QueuedConnection);
    }
}

// Logs in with the saved user name and password, then publishes the result in LoggedIn and
// LoginFailed, for which DisplayConnect waits. Both are set at the very end, after the station's
// databases have been asked for, so the dialog does not go away halfway through. If the program is
// unloaded meanwhile, the method returns without setting either.
void frmMain::LoginAction()
{
    gRemoteConnection->LoggedIn = false;
    gRemoteConnection->LoginFailed = false;
    int32_t status = lsNoAnswer;
    if (!clsCmdChannel) {
        gRemoteConnection->LoginFailed = true;
        return;
    }
    // The settings hold the password as an MD5 hash, so a blank one is recognised by comparing it
    // with the hash of an empty string. When the server does not allow blank passwords no login
    // request is sent, and the status takes the refusal path below.
    if (mSettings->Password == modCrypt::MD5String(QString()) && !clsCmdChannel->AllowBlankPasswordLogins) {
        LogEvent(QStringLiteral("Login with blank password denied"));
        status = lsBlankPassword;
    } else {
        status = clsCmdChannel->Login(mSettings->UserName, mSettings->Password);
    }
    if (mUnloaded)
        return; // unloaded while the login waited
    if (status == lsLoggedIn) {
        LogEvent(QStringLiteral("Command Login Succeeded"));
        mbLoggedIn = true;
    } else if (status == lsNoAnswer) {
        // No answer is no refusal: the connection was lost (and said so) or the server is silent.
        LogEvent(QStringLiteral("Command Login Failed"));
        mbLoggedIn = false;
        // Both facts are read before Disconnect, which would change them. The warning is given if
        // the line was still up, that is, if the server stayed silent; a lost connection has
        // already been reported.
        const bool stillUp = clsCmdChannel->Status() == sckConnected;
        const QString unanswered = unansweredText(*clsCmdChannel, QStringLiteral("login"));
        clsCmdChannel->Disconnect();
        if (stillUp)
            warn(unanswered);
    } else {
        // Closed before the message, whose loop may unload the program.
        LogEvent(QStringLiteral("Command Login Failed"));
        mbLoggedIn = false;
        clsCmdChannel->Disconnect();
        warn(kLoginFailed + loginFailureLine(status));
    }
    if (mbLoggedIn) {
        if (gAudioBrowser) {
            gAudioBrowser->ctlBrowser->setCurrentUser(gCurrentUser);
            gAudioBrowser->ctlBrowser->setPlaySysAudio(gPlaySysAudio);
        }
        // Connected, but with no database open yet: the menu offers Open, and the tab buttons stay
        // disabled until clsCmdChannel_DatabaseOpened calls this again.
        SetConnectionState(true, false);
        LogDisplay->ProcessAction(laUserLogin, -1, 0, false);
        if (mUnloaded)
            return;
        // Asks the channel for the list of databases. The way on is through events: ChooseDatabase
        // picks one, and DatabaseOpened queues the "openlog" entry that reaches OpenLogAction.
        OpenStationDatabase();
        if (mUnloaded)
            return;
    } else {
        if (gAudioBrowser)
            gAudioBrowser->ctlBrowser->setCurrentUser(nullptr);
        SetConnectionState(false, false);
    }
    gRemoteConnection->LoggedIn = mbLoggedIn;
    gRemoteConnection->LoginFailed = !mbLoggedIn;
}

// Makes the log object for a database the server has opened, fills it from the entry's text, loads
// the station's settings and then tells the log window. The local shared pointer keeps the log
// alive to the end of the method even if a lost connection resets gPlaySysLog during one of the
// waits.
void frmMain::OpenLogAction(const QString& Entry)
{
    if (mUnloaded || !gPlaySysGeneral || !clsCmdChannel)
        return;
    const std::shared_ptr<IPlaySysLog> log = gPlaySysGeneral->GetNewLog();
    if (!log)
        return;
    gPlaySysLog = log;
    // Null when the log is of another kind. The cache list in the history dock then gets no
    // updates, and the rest of the opening goes on as usual.
    mclsRemoteStationDatabase = std::dynamic_pointer_cast<cRemoteStationDatabase>(log);
    if (mclsRemoteStationDatabase)
        connect(mclsRemoteStationDatabase.get(), &cRemoteStationDatabase::LogItemsCacheChanged, this,
                &frmMain::mclsRemoteStationDatabase_LogItemsCacheChanged);
    // The text form went in escaped, so it comes back unescaped.
    log->DatabaseInfo()->LoadFromText(
        kzGeneral::GetParameterValueEx(Entry, QStringLiteral("database"), QStringLiteral("="), true));
    const std::shared_ptr<cStationSettings> settings = log->Settings();
    gStationSettings = settings;
    settings->LoadFromText(clsCmdChannel->DatabaseSettingsSerial());
    settings->ClientSettingA = 99;
    settings->ClientSettingB = 1;
    // The station's own trigger level stands when VCUseDBLevelTrigger is set. Otherwise the
    // client's choice replaces it: with VCUseLevelTrigger on and VCTriggerLevel 12 the level
    // becomes 12, and with it off the level becomes 0.
    if (!mSettings->VCUseDBLevelTrigger)
        settings->TriggerLevel = mSettings->VCUseLevelTrigger ? mSettings->VCTriggerLevel : int16_t(0);
    // Each wait below runs the event loop: the connection may be lost (which
    // closes this log) or the program unloaded meanwhile, and then the
    // opening stops where it is.
    const auto stillOpen = [this, &log] { return !mUnloaded && gPlaySysLog == log; };
    // Comes before the log window is told of the database, so the clock offset is in place when it
    // starts to work out the hour on air.
    learnStationClock();
    if (!stillOpen())
        return;
    // The engine window lives while a station database is open; its menus' entries are log actions.
    // It is there before the log window's settings, which give its menus the station's figures.
    TAEWindowHost::SyncWithStationLog(this);
    if (frmTempoAudioEngine* engine = TAEWindowHost::EngineWindow()) {
        if (ILogDashboard* dash = LogDisplay->Dashboard())
            dash->BindEngineWindow(engine);
    }
    LogDisplay->ProcessAction(laDatabaseOpened, -1, 0, false);
    if (!stillOpen())
        return;
    // The floating browser lists the carts of the database now open.
    if (gAudioBrowser)
        gAudioBrowser->ctlBrowser->setSearchText(gAudioBrowser->ctlBrowser->SearchText());
    // A voice link an earlier run could not upload is offered again, once the log is shown.
    QTimer::singleShot(0, this, [] { AudioPlayer_FN::OfferUnsentRecordings(); });
}

void frmMain::learnStationClock()
{
    // The hour on air is the station's: learn how far its clock is from ours.
    if (!clsCmdChannel)
        return;
    // The station's answer is compared with the middle of the request, taking the trip there and
    // back as equally long. Asked at 12:00:00 and answered at 12:00:02, the local time used is
    // 12:00:01; a station time of 12:01:01 then gives an offset of 60 seconds. The dates count in
    // days, hence the factor.
    const double before = kzos::oleNow();
    const kzos::tySplitDate station = clsCmdChannel->GetCurrentHour();
    // A day of zero or less marks a reply without a date. The offset then stays as it was.
    if (station.day <= 0)
        return;
    const double local = (before + kzos::oleNow()) / 2;
    LogFunctions::SetStationClockOffset((kzos::joinSplitDate(station) - local) * kzos::kSecondsPerDay);
}

// Hides the searching display and clears the deadline. The zero tells clsCmdChannel_NetworkActive
// that no hide is pending, so the next quiet spell queues a new entry.
void frmMain::NetInactiveAction(const QString&)
{
    LogDisplay->ShowSearching(false, false);
    mdNetInactiveDeadline = 0;
}

void frmMain::OpenStationDatabase(const QString&)
{
    if (clsCmdChannel)
        clsCmdChannel->GetAvailableDatabases();
}

// Closes the log on this side and brings the window back to its state without a database. It is
// used by the menu and after a lost or failed connection, so it must also work when no log was
// open. Resetting gPlaySysLog makes an OpenLogAction that is still waiting stop at its next check.
void frmMain::CloseStationDatabase()
{
    if (gPlaySysLog) {
        gPlaySysLog->CloseLog();
        gPlaySysLog.reset();
        if (mclsRemoteStationDatabase)
            disconnect(mclsRemoteStationDatabase.get(), nullptr, this, nullptr);
        mclsRemoteStationDatabase.reset();
    }
    {
        // Both names are emptied within one batch. With no remembered name,
        // clsCmdChannel_ChooseDatabase shows its list the next time and does not reopen this
        // database by itself.
        const kzos::ini::Batch batch;
        mSettings->setLastDBDescription(QString());
        mSettings->setLastDBName(QString());
    }
    const bool connected = clsCmdChannel && clsCmdChannel->IsConnected();
    SetConnectionState(connected, false);
    if (LogDisplay)
        LogDisplay->LoadSettings(true);
    // Called after gPlaySysLog has been reset. The engine window belongs to an open station
    // database, so the same call that brings it up in OpenLogAction here lets it follow the closed
    // one.
    TAEWindowHost::SyncWithStationLog(this);
    setWindowTitle(BuildCaption(connected, QString()));
}

void frmMain::connectChannelEvents()
{
    auto* c = clsCmdChannel;
    // The handlers must run inside the emit. Some events take their answer through a reference,
    // such as the chosen database or the cancel flag, and a queued call would come too late to
    // fill it in.
    const auto direct = Qt::DirectConnection;
    connect(c, &cNetClientCmdChannel::Connected, this, &frmMain::clsCmdChannel_Connected, direct);
    connect(c, &cNetClientCmdChannel::ConnectionClose, this, &frmMain::clsCmdChannel_ConnectionClose, direct);
    connect(c, &cNetClientCmdChannel::ConnectionFail, this, &frmMain::clsCmdChannel_ConnectionFail, direct);
    connect(c, &cNetClientCmdChannel::ChooseDatabase, this, &frmMain::clsCmdChannel_ChooseDatabase, direct);
    connect(c, &cNetClientCmdChannel::DatabaseOpened, this, &frmMain::clsCmdChannel_DatabaseOpened, direct);
    connect(c, &cNetClientCmdChannel::DatabaseOpenFail, this, &frmMain::clsCmdChannel_DatabaseOpenFail,
            direct);
    connect(c, &cNetClientCmdChannel::DatabaseClosed, this, &frmMain::clsCmdChannel_DatabaseClosed, direct);
    connect(c, &cNetClientCmdChannel::NetworkActive, this, &frmMain::clsCmdChannel_NetworkActive, direct);
    connect(c, &cNetClientCmdChannel::LogSection, this, &frmMain::clsCmdChannel_LogSection, direct);
    connect(c, &cNetClientCmdChannel::RequestStarted, this, &frmMain::clsCmdChannel_RequestStarted, direct);
    connect(c, &cNetClientCmdChannel::RequestComplete, this, &frmMain::clsCmdChannel_RequestComplete, direct);

    // Progress of transfers and audio processing: status messages on the log window.
    auto progress = [this](const QString& kind, int32_t reference, const QString& text, int32_t percent) {
        // Passes on a percentage when it differs from the last one of the same kind. Reports of 5,
        // 5 and 6 give two messages. A kind not seen before counts as 0, so a first report of 0
        // shows nothing; after a run that ended at 100, the next 0 is shown. The key is the kind
        // because several kinds share one status reference.
        if (mLastPercent.value(kind, 0) != percent) {
            mLastPercent[kind] = percent;
            addStatus(reference, text + QString::number(percent) + QLatin1Char('%'));
        }
    };
    // The compress, de-compress and scan progress also carry the log window's cancel button.
    auto cancellable = [this, progress](const QString& kind, int32_t reference, const QString& text) {
        return [this, progress, kind, reference, text](int32_t p, bool& cancel) {
            progress(kind, reference, text, p);
            // The flag is read before pending events are run, so a click handled in this step
            // takes effect at the next progress report.
            cancel = LogDisplay->CancelOperation;
            letMessagesRun();
        };
    };
    connect(
        c, &cNetClientCmdChannel::AudioPrepareStarted, this,
        [this] { addStatus(srCartAudio, QStringLiteral("Preparing Cart")); }, direct);
    connect(
        c, &cNetClientCmdChannel::AudioPrepareProgress, this,
        [this, progress](int32_t p) {
            progress(QStringLiteral("prepare"), srCartAudio, QStringLiteral("Preparing Cart..."), p);
            letMessagesRun();
        },
        direct);
    connect(
        c, &cNetClientCmdChannel::AudioPrepareFinished, this, [this] { removeStatus(srCartAudio); }, direct);
    connect(
        c, &cNetClientCmdChannel::CompressStarted, this,
        [this] { addStatus(srCartAudio, QStringLiteral("Compressing Cart")); }, direct);
    connect(c, &cNetClientCmdChannel::CompressProgress, this,
            cancellable(QStringLiteral("compress"), srCartAudio, QStringLiteral("Compressing Cart...")),
            direct);
    connect(
        c, &cNetClientCmdChannel::CompressFinished, this, [this] { removeStatus(srCartAudio); }, direct);
    connect(
        c, &cNetClientCmdChannel::DeCompressStarted, this,
        [this] { addStatus(srCartAudio, QStringLiteral("De-compressing Cart")); }, direct);
    connect(c, &cNetClientCmdChannel::DeCompressProgress, this,
            cancellable(QStringLiteral("decompress"), srCartAudio, QStringLiteral("De-compressing Cart...")),
            direct);
    connect(
        c, &cNetClientCmdChannel::DeCompressFinished, this, [this] { removeStatus(srCartAudio); }, direct);
    connect(
        c, &cNetClientCmdChannel::PeakScanStarted, this,
        [this] { addStatus(srPeakScan, QStringLiteral("Scanning Cart")); }, direct);
    connect(c, &cNetClientCmdChannel::PeakScanProgress, this,
            cancellable(QStringLiteral("scan"), srPeakScan, QStringLiteral("Scanning Cart...")), direct);
    connect(
        c, &cNetClientCmdChannel::PeakScanFinished, this, [this] { removeStatus(srPeakScan); }, direct);
    connect(
        c, &cNetClientCmdChannel::HDDownloadPrepare, this,
        [this](const QString& ref) {
            // The preparation runs on the station, and its progress event has no cancel argument.
            // The button is therefore hidden now and comes back when the download starts.
            LogDisplay->setCancelOpBtnVisible(false);
            addStatus(srCartAudio, QStringLiteral("Talven System Preparing Cart ") + ref);
        },
        direct);
    connect(
        c, &cNetClientCmdChannel::HDDownloadPrepareProgress, this,
        [this](const QString& ref, int16_t p) {
            addStatus(srCartAudio, QStringLiteral("Talven System Preparing Cart ") + ref +
                                       QStringLiteral("...") + QString::number(p) + QLatin1Char('%'));
        },
        direct);
    connect(
        c, &cNetClientCmdChannel::HDDownloadStarted, this,
        [this](const QString& ref) {
            LogDisplay->setCancelOpBtnVisible(true);
            addStatus(srCartAudio, QStringLiteral("Downloading Cart ") + ref);
        },
        direct);
    connect(
        c, &cNetClientCmdChannel::HDDownloadProgress, this,
        [this, progress](const QString& ref, int16_t p, bool& cancel) {
            progress(QStringLiteral("download"), srCartAudio,
                     QStringLiteral("Downloading Cart ") + ref + QStringLiteral("..."), p);
            letMessagesRun();
            // Read after the pending events, unlike in the shared helper above, so a click handled
            // in this very step already stops the download.
            cancel = LogDisplay->CancelOperation;
        },
        direct);
    connect(
        c, &cNetClientCmdChannel::HDDownloadComplete, this,
        [this](const QString&, bool cancelled) {
            // The message stays in one case: the transfer was cancelled although the user did not
            // press the button. A completed download and one the user cancelled both clear it.
            if (LogDisplay->CancelOperation || !cancelled)
                removeStatus(srCartAudio);
        },
        direct);
    connect(
        c, &cNetClientCmdChannel::HDItemUnavailable, this,
        [this](const QString&, const QString&) { removeStatus(srCartAudio); }, direct);
    connect(
        c, &cNetClientCmdChannel::HDUploadStarted, this,
        [this](const QString& ref) { addStatus(srCartAudio, QStringLiteral("Uploading Cart ") + ref); },
        direct);
    connect(
        c, &cNetClientCmdChannel::HDUploadSaveProgress, this,
        [this](const QString& ref, int16_t) {
            addStatus(srCartAudio, QStringLiteral("Saving Cart ") + ref + QStringLiteral(" on the server"));
        },
        direct);
    connect(
        c, &cNetClientCmdChannel::HDUploadProgress, this,
        [this, progress](const QString& ref, int16_t p, bool& cancel) {
            progress(QStringLiteral("upload"), srCartAudio,
                     QStringLiteral("Uploading Cart ") + ref + QStringLiteral("..."), p);
            letMessagesRun();
            cancel = LogDisplay->CancelOperation;
        },
        direct);
    connect(
        c, &cNetClientCmdChannel::HDUploadComplete, this,
        [this](const QString&) { removeStatus(srCartAudio); }, direct);
}

// Shows a line on the log window's status panel. The reference ties it to the later removeStatus
// call, so the two must use the same one. Calls made while there is no log window are ignored.
void frmMain::addStatus(int32_t Reference, const QString& Text)
{
    if (!LogDisplay)
        return;
    tyStatusMessage message;
    message.Reference = Reference;
    message.Message = Text;
    message.Interim = true;
    message.Clickable = false;
    message.Status = cmtNormal;
    LogDisplay->pnlStatus->AddStatusMessage(message);
}

void frmMain::removeStatus(int32_t Reference)
{
    if (LogDisplay)
        LogDisplay->pnlStatus->RemoveStatusMessages(Reference, QString());
}

// Lets the window repaint and react to clicks while a transfer or scan holds the thread. Callers
// must expect other handlers, including a close of the program, to run inside this call.
void frmMain::letMessagesRun()
{
    QApplication::processEvents();
}

void frmMain::clsCmdChannel_Connected()
{
    setWindowTitle(BuildCaption(true, QString()));
    LogDisplay->setServerAddress(mSettings->ServerAddress);
    LogEvent(QStringLiteral("Command Connection made to ") + clsCmdChannel->RemoteIP() + QLatin1Char(':') +
             QString::number(clsCmdChannel->RemotePort()));
    // The login waits for replies from the socket, so it is queued here and starts from the timer
    // once this event has returned.
    QueueAction(
        cGeneralFunctions::AddParameter(QString(), QStringLiteral("action"), QStringLiteral("login")));
}

void frmMain::clsCmdChannel_ConnectionClose()
{
    setWindowTitle(BuildCaption(false, QString()));
    LogEvent(QStringLiteral("Command Connection Closed"));
    CloseStationDatabase();
    // A second call after CloseStationDatabase, which asks the channel whether it is connected. In
    // this event the line is known to be gone, so the state is set to disconnected whatever the
    // channel said.
    SetConnectionState(false, false);
    // The dialog comes back from the action queue, not from inside the socket's event.
    if (!mbUserClosing && !kzGeneral::IsFormLoaded(QStringLiteral("frmConnect")) && !ConnectDialog)
        QueueAction(cGeneralFunctions::AddParameter(QString(), QStringLiteral("action"),
                                                    QStringLiteral("reconnect")));
}

void frmMain::clsCmdChannel_ConnectionFail(const QString& strReason)
{
    // Set before the message below, so DisplayConnect knows that the user has been told why the
    // connection failed.
    mConnectionFailSaid = true;
    setWindowTitle(BuildCaption(false, QString()));
    LogEvent(QStringLiteral("Command Connection Failed: ") + strReason);
    CloseStationDatabase();
    SetConnectionState(false, false);
    warn(QStringLiteral(
             "The connection to the Remote Talven system failed!\r\n\r\nThe problem was reported as \"") +
         strReason + QLatin1Char('"'));
}

void frmMain::clsCmdChannel_ChooseDatabase(const std::shared_ptr<cDatabaseList>& clsDBList,
                                           QString& strChosenID)
{
    if (!clsDBList)
        return;
    // Answers without asking when the user wants the last database and the server still offers it.
    // A remembered name that is no longer in the list leads to the chooser.
    if (mSettings->RememberLastDB && !mSettings->LastDBName().isEmpty() &&
        clsDBList->FindByName(mSettings->LastDBName())) {
        strChosenID = mSettings->LastDBName();
        return;
    }
    // Each connection is recognised by this number. Comparing it after the chooser closes tells a
    // line that stayed up from one that was lost and made again, for which IsConnected alone would
    // also be true.
    const uint64_t serial = clsCmdChannel ? clsCmdChannel->ConnectionSerial() : 0;
    cListChooser chooser;
    strChosenID = chooser.ChooseItem(22, QString(), QString(), 0, *clsDBList, 0,
                                     ConnectDialog ? static_cast<QWidget*>(ConnectDialog.data()) : this);
    // The chooser runs the event loop: an unload, or the connection lost or
    // made again meanwhile, chooses nothing for the connection that asked.
    if (mUnloaded || !clsCmdChannel || !clsCmdChannel->IsConnected() ||
        clsCmdChannel->ConnectionSerial() != serial)
        strChosenID.clear();
    if (strChosenID.isEmpty())
        return;
    // Disabled while the opening is under way, so that it is not asked for twice. The handlers for
    // an opened, failed and closed database enable it again.
    LogDisplay->cmdOpenDatabase->setEnabled(false);
    if (const auto info = clsDBList->FindByName(strChosenID))
        mSettings->setLastDBDescription(info->Description);
}

void frmMain::clsCmdChannel_DatabaseOpened(const std::shared_ptr<cDatabaseInfo>& clsDBInfo)
{
    if (!clsDBInfo)
        return;
    // The database travels as text inside the entry, so OpenLogAction can rebuild it after this
    // event and its object are gone. The log is opened there because that takes several waits.
    QueueAction(cGeneralFunctions::AddParameter(
        cGeneralFunctions::AddParameter(QString(), QStringLiteral("action"), QStringLiteral("openlog")),
        QStringLiteral("database"), clsDBInfo->SaveToText()));
    LogEvent(QStringLiteral("Opened Station Database: ") + clsDBInfo->Name);
    LogDisplay->cmdOpenDatabase->setEnabled(true);
    SetConnectionState(true, true);
    {
        const kzos::ini::Batch batch;
        mSettings->setLastDBName(clsDBInfo->Name);
        mSettings->setLastDBDescription(clsDBInfo->Description);
    }
    setWindowTitle(BuildCaption(clsCmdChannel->IsConnected(), clsDBInfo->Name));
}

void frmMain::clsCmdChannel_DatabaseOpenFail(const std::shared_ptr<cDatabaseInfo>& clsDBInfo,
                                             const QString& strReason)
{
    // Undoes the disabling done in clsCmdChannel_ChooseDatabase, so the user can pick another
    // database on the same connection.
    LogDisplay->cmdOpenDatabase->setEnabled(true);
    if (!clsDBInfo)
        LogEvent(QStringLiteral("Failed to open database: ") + strReason);
    else
        LogEvent(QStringLiteral("Failed to open database ") + clsDBInfo->Name + QStringLiteral(": ") +
                 strReason);
    warn(QStringLiteral("The selected Database could not be opened!  The reason given was:\r\n") + strReason);
}

void frmMain::clsCmdChannel_DatabaseClosed()
{
    LogEvent(QStringLiteral("Closed Station Database"));
    LogDisplay->cmdOpenDatabase->setEnabled(true);
    const bool connected = clsCmdChannel->IsConnected();
    SetConnectionState(connected, false);
    setWindowTitle(BuildCaption(connected, QString()));
}

// ---- Activity display and event history ----

void frmMain::clsCmdChannel_NetworkActive(bool bActive)
{
    if (bActive) {
        LogDisplay->ShowSearching(true, false);
        // Traffic has started again, so a pending hide is withdrawn and the searching display does
        // not flicker between two requests. The loop runs backwards because removeAt shifts the
        // later entries down.
        for (qsizetype i = ActionQueue.size() - 1; i >= 0; --i) {
            if (kzGeneral::GetParameterValueEx(ActionQueue.at(i), QStringLiteral("action")) ==
                QStringLiteral("netinactive"))
                ActionQueue.removeAt(i);
        }
        mdNetInactiveDeadline = 0;
    } else {
        // One entry is enough for a quiet spell: a zero deadline means none is waiting, and
        // further inactive reports just move the deadline. It is set to the present moment, so the
        // delay before the display goes is the timer's 50 ms.
        if (mdNetInactiveDeadline == 0)
            QueueAction(cGeneralFunctions::AddParameter(QString(), QStringLiteral("action"),
                                                        QStringLiteral("netinactive")));
        mdNetInactiveDeadline = nowMs();
    }
}

void frmMain::clsCmdChannel_LogSection(const std::shared_ptr<cLogItems>& clsLogSection, bool)
{
    LogEvent(QStringLiteral("Received Log Section.  ") +
             QString::number(clsLogSection ? clsLogSection->Count() : 0) + QStringLiteral(" items."));
}

void frmMain::clsCmdChannel_RequestStarted()
{
    // Counts a burst of overlapping requests for the "current of total" display. Three starts
    // leave a total of 3, a current of 1 and three pending. The completions then show 2 of 3 and 3
    // of 3, and the last one sets the counters back to zero.
    ++mlRequestTotal;
    ++mlRequestsPending;
    if (mlRequestCurrent == 0) {
        mlRequestCurrent = 1;
        LogDisplay->SetRequestCounts(mlRequestCurrent, mlRequestTotal);
    }
}

void frmMain::clsCmdChannel_RequestComplete()
{
    ++mlRequestCurrent;
    --mlRequestsPending;
    // The burst is over when nothing is pending, and the next start begins at 1 again. The test
    // also catches a completion without a matching start, which would otherwise leave the count
    // below zero.
    if (mlRequestsPending <= 0) {
        mlRequestCurrent = 0;
        mlRequestsPending = 0;
        mlRequestTotal = 0;
    }
    if (mlRequestCurrent > 0)
        LogDisplay->SetRequestCounts(mlRequestCurrent, mlRequestTotal);
}

// Rebuilds the whole list from the two caches, marking the entries F: and D: by the cache they
// come from. The log items count from 1, and an empty slot is shown as its prefix alone.
void frmMain::mclsRemoteStationDatabase_LogItemsCacheChanged()
{
    lvwCache->clear();
    if (!mclsRemoteStationDatabase)
        return;
    const std::pair<std::shared_ptr<cLogItems>, QString> caches[] = {
        {mclsRemoteStationDatabase->CachedLogItems(), QStringLiteral("F:")},
        {mclsRemoteStationDatabase->CachedDisplayLogItems(), QStringLiteral("D:")},
    };
    for (const auto& [cache, prefix] : caches) {
        if (!cache)
            continue;
        for (int32_t i = 1; i <= cache->Count(); ++i) {
            const auto item = cache->Item(i);
            lvwCache->addTopLevelItem(new QTreeWidgetItem({prefix + (item ? item->ItemTitle : QString())}));
        }
    }
}

// Appends to the event history and scrolls to the new line. The list is filled even when its dock
// is hidden, so HistoryLines can return it at any time, oldest first.
void frmMain::LogEvent(const QString& Text)
{
    auto* item = new QTreeWidgetItem({Text});
    lvwHistory->addTopLevelItem(item);
    lvwHistory->scrollToItem(item);
}

QStringList frmMain::HistoryLines() const
{
    QStringList lines;
    for (int i = 0; i < lvwHistory->topLevelItemCount(); ++i)
        lines.append(lvwHistory->topLevelItem(i)->text(0));
    return lines;
}

QStringList frmMain::CacheLines() const
{
    QStringList lines;
    for (int i = 0; i < lvwCache->topLevelItemCount(); ++i)
        lines.append(lvwCache->topLevelItem(i)->text(0));
    return lines;
}

// ---- Tab strip, menus and layout ----

void frmMain::BuildTabs()
{
    // Starts again from a single empty tab, which drops the former highlight and enabled marks.
    mTabs = {tyLeftTab{}};
    if (mbClosing)
        return;
    for (int i = 1; i <= 6; ++i) {
        // Buttons are made where the list is still short of six and kept after that, so a second
        // call adds no duplicates and no second click connection.
        if (hovLeft.size() < i) {
            auto* b = new uHoverButton(picTabButtons0);
            b->setObjectName(QStringLiteral("hovLeft%1").arg(i));
            b->setGeometry(hovLeft.first()->geometry());
            int32_t thick = hcsThickBorder;
            b->setBorderStyle(thick);
            b->setAlignPictureV(hcaTop);
            b->setAlignTextV(hcaBottom);
            b->setMargin(0);
            b->setFont(hovLeft.first()->Font());
            b->hide();
            connect(b, &uHoverButton::Click, this, [this, i] { hovLeft_Click(i); });
            hovLeft.append(b);
        }
        uHoverButton* b = hovLeft.at(i - 1);
        b->setMaskColour(0xC0C0C0);
        b->setUseMaskColour(true);
        b->setXPThemed(true);
        b->setForeColour(0x80000012);
    }
    BuildTab(mTabs[0], ltLog);
    // The text begins with a separator, so splitting it gives an empty piece and "4". Index 0 is
    // skipped, and the number at index n belongs to tab n, stored in mTabs[n - 1].
    const QStringList list = QStringLiteral("|4").split(QLatin1Char('|'));
    while (mTabs.size() < list.size() - 1)
        mTabs.append(tyLeftTab{});
    for (qsizetype index = 1; index < list.size(); ++index) {
        BuildTab(mTabs[index - 1], static_cast<int32_t>(kzos::Val(list.at(index))));
        if (tbsLeft->Tabs() >= index)
            tbsLeft->setTabCaption(static_cast<int16_t>(index), mTabs[index - 1].Caption);
    }
    if (LogDisplayWindow)
        LogDisplayWindow->showNormal();
}

// Fills in one tab's caption and, for the log's tab, its four buttons. Another reference returns
// early and leaves the buttons untouched, and one missing from the table also leaves the caption
// as it was.
void frmMain::BuildTab(tyLeftTab& Tab, int32_t TabReference)
{
    if (mbClosing)
        return;
    Tab.TabReference = TabReference;
    struct Caption {
        int32_t reference;
        int32_t text;
        const char* fallback;
    };
    static const Caption kCaptions[] = {{ltBelfry, 100, "Belfry"},
                                        {ltInstantCarts, 120, "Instant Carts"},
                                        {ltLibrary, 140, "Library"},
                                        {ltLog, 180, "Log"},
                                        {ltLissomEdit, 160, "LissomEdit"}};
    for (const Caption& c : kCaptions) {
        if (c.reference == TabReference)
            Tab.Caption = LocalisationFN::GetText(c.text, QString::fromLatin1(c.fallback));
    }
    if (TabReference != ltLog)
        return;
    // The buttons start out enabled when a log is open at this moment. Later changes come through
    // SetTabButtonEnabled.
    const bool open = gPlaySysLog != nullptr;
    auto button = [open](int32_t action, const char* key, int32_t text, const char* caption,
                         const char* tip) {
        tyTabButton b;
        b.Action = action;
        b.ImageKey = QString::fromLatin1(key);
        b.Caption = LocalisationFN::GetText(text, QString::fromLatin1(caption));
        // A button's tooltip is the text after its caption in the language table: Goto uses 181
        // for the caption and 182 for the tip. The English words are the fallback.
        b.ToolTip = LocalisationFN::GetText(text + 1, QString::fromLatin1(tip));
        b.Enabled = open;
        b.Highlit = false;
        return b;
    };
    Tab.Buttons = {
        button(laGoto, "loggoto", 181, "Goto", "Go to a specific time and date in the Log"),
        button(laToggleSegEditor, "logsegedit", 183, "SegEdit", "Displays/Hides the Segue Editor"),
        button(laDisplayCartBrowser, "logcarts", 185, "Carts", "Displays the Cart Browser"),
        button(laItemPreview, "logpreview", 189, "Preview", "Cue the Item in a player to Preview it")};
}

// Draws the selected tab's buttons from their records, either one by its number from 1 or all of
// them with kAllTabButtons. The records are the truth and the widgets follow them, so a change is
// made in the record first. Without a renderer, or with no valid tab selected, nothing is drawn.
void frmMain::ShowTabButtons(int Index)
{
    if (!clsRenderer || mbClosing)
        return;
    const int selected = tbsLeft->SelectedTab();
    if (selected < 1 || selected > mTabs.size())
        return;
    const tyLeftTab& tab = mTabs.at(selected - 1);
    const int n = static_cast<int>(tab.Buttons.size());
    auto show = [&](int j) {
        if (j < 1 || j > n || j > hovLeft.size())
            return;
        const tyTabButton& b = tab.Buttons.at(j - 1);
        uHoverButton* h = hovLeft.at(j - 1);
        // Stacks the buttons with a gap of 15 twips. At a height of 1200 twips, button 3 goes to 2
        // times 1215, that is 2430 twips from the top.
        h->move(0, px((tw(h->height()) + 15) * (j - 1)));
        if (b.ImageKey.isEmpty()) {
            h->setPicture({});
            h->setHovPicture({});
            h->setDownPicture({});
        } else {
            const QString k = b.ImageKey;
            const QString hi = k + QStringLiteral("hi");
            const QString dis = k + QStringLiteral("dis");
            // Three sets of pictures per key: a disabled button shows the "dis" look in each
            // state, a highlighted one shows "hi" until it is pressed, and an ordinary one turns
            // to "hi" under the mouse. The names must match those stored by makeButtonPictures.
            if (!b.Enabled) {
                h->setPicture(imgListTabButtons.value(dis));
                h->setHovPicture(imgListTabButtons.value(dis));
                h->setDownPicture(imgListTabButtons.value(dis));
            } else if (b.Highlit) {
                h->setPicture(imgListTabButtons.value(hi));
                h->setHovPicture(imgListTabButtons.value(hi));
                h->setDownPicture(imgListTabButtons.value(k));
            } else {
                h->setPicture(imgListTabButtons.value(k));
                h->setHovPicture(imgListTabButtons.value(hi));
                h->setDownPicture(imgListTabButtons.value(hi));
            }
        }
        h->setCaption(b.Caption);
        const uint32_t text = b.Enabled ? clsRenderer->TextColour() : clsRenderer->InnerColour();
        h->setForeColour(text);
        h->setDownTextColour(text);
        h->setToolTip(b.ToolTip);
        // The action number goes along on the widget as text, and hovLeft_Click reads it back with
        // Val.
        h->setProperty("Tag", QString::number(b.Action));
        // The widget stays enabled even when its record is not; the disabled state is shown by
        // picture and colour. A click thus still arrives in hovLeft_Click, which then gives the
        // focus back to the log.
        h->setEnabled(true);
        h->setVisible(true);
    };
    if (Index == kAllTabButtons) {
        // Hides the buttons beyond this tab's number, which may be left over from a tab with more
        // of them.
        for (int j = n + 1; j <= hovLeft.size(); ++j)
            hovLeft.at(j - 1)->hide();
        for (int j = 1; j <= n; ++j)
            show(j);
    } else {
        show(Index);
    }
}

void frmMain::SetTabButtonEnabled(int32_t TabReference, int32_t ButtonReference, bool Enabled)
{
    if (mbClosing)
        return;
    for (int t = 0; t < mTabs.size(); ++t) {
        tyLeftTab& tab = mTabs[t];
        if (tab.TabReference != TabReference)
            continue;
        for (int j = 0; j < tab.Buttons.size(); ++j) {
            tyTabButton& b = tab.Buttons[j];
            // Records that already have the wanted state are passed over, so a single button is
            // redrawn just when it changes and when its tab is the selected one. For
            // kAllTabButtons the redraw waits until the loop is done.
            if ((b.Action == ButtonReference || ButtonReference == kAllTabButtons) && b.Enabled != Enabled) {
                b.Enabled = Enabled;
                if (tbsLeft->SelectedTab() == t + 1 && ButtonReference > kAllTabButtons)
                    ShowTabButtons(j + 1);
            }
        }
        if (ButtonReference == kAllTabButtons)
            ShowTabButtons(kAllTabButtons);
    }
}

// Like SetTabButtonEnabled, but it redraws the tab's buttons one by one whenever the tab is
// selected, whether or not a mark changed. The segue editor's wiring uses it to show that the
// editor is open.
void frmMain::SetTabButtonHighlit(int32_t TabReference, int32_t ButtonReference, bool Highlit)
{
    if (mbClosing)
        return;
    for (int t = 0; t < mTabs.size(); ++t) {
        tyLeftTab& tab = mTabs[t];
        if (tab.TabReference != TabReference)
            continue;
        for (tyTabButton& b : tab.Buttons) {
            if (b.Action == ButtonReference || ButtonReference == kAllTabButtons)
                b.Highlit = Highlit;
        }
        if (tbsLeft->SelectedTab() == t + 1) {
            for (int j = 1; j <= tab.Buttons.size(); ++j)
                ShowTabButtons(j);
        }
    }
}

void frmMain::SetActiveTab(int32_t NewItem, bool)
{
    if (mbClosing)
        return;
    for (int t = 0; t < mTabs.size(); ++t) {
        if (mTabs.at(t).TabReference == NewItem) {
            // Selecting the tab that is already selected is skipped. A reference that matches no
            // tab leaves the selection alone.
            if (tbsLeft->SelectedTab() != t + 1)
                tbsLeft->setSelectedTab(static_cast<int16_t>(t + 1));
            return;
        }
    }
}

void frmMain::tbsLeft_Click(int16_t&)
{
    if (mbClosing)
        return;
    const int selected = tbsLeft->SelectedTab();
    if (selected < 1 || selected > mTabs.size())
        return;
    // No user-security object in this program, so a tab change has no further effect.
    QApplication::restoreOverrideCursor();
}

void frmMain::ActivateTabWindow(const tyLeftTab& Tab)
{
    // Acts for the log's tab alone. A minimised log window is restored first, since raising it
    // would not bring its contents back.
    if (Tab.TabReference != ltLog || !LogDisplayWindow)
        return;
    if (LogDisplayWindow->isMinimized())
        LogDisplayWindow->showNormal();
    LogDisplayWindow->show();
    LogDisplayWindow->raise();
}

void frmMain::hovLeft_Click(int Index)
{
    const int selected = tbsLeft->SelectedTab();
    if (selected < 1 || selected > mTabs.size())
        return;
    const tyLeftTab& tab = mTabs.at(selected - 1);
    if (Index < 1 || Index > tab.Buttons.size())
        return;
    // The record decides whether the action runs, not the widget, which is enabled in either case.
    // A click on a disabled button moves the focus to the log window.
    if (tab.Buttons.at(Index - 1).Enabled) {
        TabButtonAction(Index, tab,
                        static_cast<int32_t>(kzos::Val(hovLeft.at(Index - 1)->property("Tag").toString())));
    } else if (tab.TabReference == ltLog && LogDisplay && LogDisplay->isEnabled()) {
        LogDisplay->setFocus();
        QApplication::processEvents();
    }
}

void frmMain::TabButtonAction(int, const tyLeftTab& Tab, int32_t Action)
{
    if (mbClosing)
        return;
    if (Tab.TabReference == ltLog && LogDisplay) {
        // Tab buttons use the same entry point as the log's other actions, so what an action does
        // is decided in the dispatcher set up by makeLogWindow. The focus goes back to the log
        // afterwards, so that its keys work at once.
        LogDisplay->ProcessAction(Action, -1, 0, true);
        if (LogDisplay->isEnabled())
            LogDisplay->setFocus();
    }
    QApplication::processEvents();
}

// Brings the menus, the searching display and the tab buttons into line with the connection. Open
// and Close exclude each other while connected and are both off otherwise. The tab buttons need a
// connection and a database, so (true, false) after the login leaves them disabled.
void frmMain::SetConnectionState(bool Connected, bool DatabaseOpen)
{
    mnuDisconnect->setEnabled(Connected);
    if (Connected) {
        mnuLogOpenDatabase->setEnabled(!DatabaseOpen);
        mnuLogCloseDatabase->setEnabled(DatabaseOpen);
    } else {
        mnuLogOpenDatabase->setEnabled(false);
        mnuLogCloseDatabase->setEnabled(false);
        if (LogDisplay)
            LogDisplay->ShowSearching(false, false);
    }
    SetTabButtonEnabled(ltLog, kAllTabButtons, Connected && DatabaseOpen);
    layoutDocks();
}

// Joins the parts that are known with " - ". A connection to "studio" with the database "Main"
// gives the program title, then studio, then Main; without either, the title stands alone.
QString frmMain::BuildCaption(bool IncludeServer, const QString& DatabaseName) const
{
    QString caption = kzGeneral::ProgramTitle();
    if (IncludeServer)
        caption += QStringLiteral(" - ") + (mSettings ? mSettings->ServerAddress : QString());
    if (!DatabaseName.isEmpty())
        caption += QStringLiteral(" - ") + DatabaseName;
    return caption;
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (isMinimized())
        return;
    // The frame has changed since the last fitting. fitToScreen resizes the window, and the resize
    // event that follows passes this test and does the layout.
    if (isVisible() && frameGeometry().size() - geometry().size() != mFittedFrame) {
        fitToScreen();
        return;
    }
    // The window is held at a fixed size that already fills the free area, so a maximised state is
    // turned back. The layout follows with the resize event that this causes.
    if (isMaximized()) {
        showNormal();
        return;
    }
    layoutDocks();
}

// Places the docks by hand from left to right: history, tab column, then the log area with the
// remaining width; the players take a full-width strip below. With a body of 1000 by 700 and
// players 120 high, the upper docks get 580. The floors of zero keep a small window from producing
// negative sizes.
void frmMain::layoutDocks()
{
    QWidget* body = centralWidget();
    if (!body)
        return;
    const int w = body->width();
    const int h = body->height();
    const int playersHeight = picPlayers->height();
    int left = 0;
    const int top = 0;
    const int dockHeight = std::max(0, h - playersHeight);
    // isVisibleTo asks whether the dock would show if the main window did. Load calls this layout
    // while the window is still hidden, when a plain isVisible would say no and the dock would get
    // no room.
    if (picHistoryDock->isVisibleTo(this)) {
        picHistoryDock->setGeometry(left, top, picHistoryDock->width(), dockHeight);
        left += picHistoryDock->width();
    }
    picLeftTabs->setGeometry(left, top, picLeftTabs->width(), dockHeight);
    left += picLeftTabs->width();
    mdiClient->setGeometry(left, top, std::max(0, w - left), dockHeight);
    picPlayers->setGeometry(0, dockHeight, w, playersHeight);
    if (Players && Players->parentWidget() == picPlayers)
        Players->setGeometry(0, 0, picPlayers->width(), picPlayers->height());

    // The history panel and its two frames.
    pnlHistory->setGeometry(px(30), px(30), picHistoryDock->width(), picHistoryDock->height());
    const int panelHeight = tw(pnlHistory->height());
    const int panelWidth = tw(pnlHistory->width());
    // Halves the panel between two frames with margins of 60 twips. A panel of 6000 gives (6000 -
    // 240 + 60) / 2 = 2910: the first frame runs from 60 to 2970 and the second from 3030 to 5940.
    // The floor of 300 holds on a very low panel.
    const int frameHeight = cGeneralFunctions::MaxLong(
        300, static_cast<int32_t>(kzos::roundHalfEven((panelHeight - 240 + 60) / 2.0)));
    fraHistory->setGeometry(px(120), px(60), px(panelWidth - 240), px(frameHeight));
    fraCache->setGeometry(px(120), px(60 + frameHeight + 60), px(panelWidth - 240), px(frameHeight));
    const int listHeight = static_cast<int>(cGeneralFunctions::MaxDouble(120, frameHeight - 360));
    for (QTreeWidget* list : {lvwHistory, lvwCache}) {
        list->setGeometry(px(120), px(240), px(panelWidth - 240 - 240), px(listHeight));
        list->setColumnWidth(0, std::max(0, list->width() - px(120)));
    }

    // The tab strip inside its box.
    tbsLeft->setGeometry(px(30), px(30), std::max(0, picLeftTabs->width() - px(30)),
                         std::max(0, picLeftTabs->height() - px(60)));
    // A maximised child is sized by the client area itself, and setting its geometry would disturb
    // that.
    if (LogDisplayWindow && !LogDisplayWindow->isMaximized())
        LogDisplayWindow->setGeometry(0, px(60), std::max(0, mdiClient->width() - px(60)),
                                      std::max(0, mdiClient->height() - px(120)));
}

// Spreads the scheme's colours over the parts that do not ask the renderer themselves. It runs on
// the renderer's signal and once from Load after the first login. The client area paints itself
// from the renderer, so a repaint is enough for it.
void frmMain::clsRenderer_FactorsChanged()
{
    if (!clsRenderer)
        return;
    const uint32_t main = clsRenderer->MainColour();
    for (QWidget* w : {static_cast<QWidget*>(this), picPlayers, picHistoryDock, picLeftTabs})
        setBack(w, main);
    if (Players)
        Players->setBackColor(colour(main));
    for (QGroupBox* frame : {fraHistory, fraCache}) {
        QPalette palette = frame->palette();
        palette.setColor(QPalette::Window, colour(main));
        palette.setColor(QPalette::WindowText, colour(clsRenderer->TextColour()));
        frame->setPalette(palette);
    }
    setBack(picTabButtons0, clsRenderer->LightColour());
    for (uHoverButton* b : hovLeft)
        b->setBackColour(clsRenderer->LightColour());
    mdiClient->viewport()->update();
}

void frmMain::makeMenus()
{
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuDisconnect =
        mnuFile->addAction(QStringLiteral("Disconnect from Talven"), this, &frmMain::mnuDisconnect_Click);
    mnuLogOpenDatabase = mnuFile->addAction(QStringLiteral("&Open Station Database"), this,
                                            &frmMain::mnuLogOpenDatabase_Click);
    mnuLogCloseDatabase = mnuFile->addAction(QStringLiteral("&Close Station Database"), this,
                                             &frmMain::mnuLogCloseDatabase_Click);
    mnuFile->addSeparator();
    mnuSettingsClearHDCache = mnuFile->addAction(QStringLiteral("Clear Audio Cache"), this,
                                                 &frmMain::mnuSettingsClearHDCache_Click);
    mnuFile->addSeparator();
    mnuExit = mnuFile->addAction(QStringLiteral("E&xit"), this, &frmMain::mnuExit_Click);
    // There is no connection yet. SetConnectionState takes these three over from the first login
    // on.
    for (QAction* a : {mnuDisconnect, mnuLogOpenDatabase, mnuLogCloseDatabase})
        a->setEnabled(false);

    QMenu* settings = menuBar()->addMenu(QStringLiteral("&Settings"));
    mnuAudioSettings =
        settings->addAction(QStringLiteral("Audio Settings"), this, &frmMain::mnuAudioSettings_Click);
    settings->addSeparator();
    mnuOptions = settings->addAction(QStringLiteral("&Options"), this, &frmMain::mnuOptions_Click);
    // Called between Settings and Help, because menus appear on the bar in the order in which they
    // are added.
    makeRecordingMenus();

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelpContents = help->addAction(QStringLiteral("Contents"), this, &frmMain::mnuHelpContents_Click);
    mnuHelpSearch =
        help->addAction(QStringLiteral("Search for Help on..."), this, &frmMain::mnuHelpSearch_Click);
    // Kept as a member because prepareMainWindow hides it along with the two help entries when
    // there is no help file.
    mnuUpdateSep = help->addSeparator();
    mnuUpdateInfo =
        help->addAction(QStringLiteral("&Update Information"), this, &frmMain::mnuUpdateInfo_Click);
    help->addSeparator();
    mnuAbout = help->addAction(QStringLiteral("&About"), this, &frmMain::mnuAbout_Click);

    mnuLogAddHourPop = menuBar()->addMenu(QStringLiteral("mnuLogAddHourPop"));
    // The names let the actions be found by findChild, and the list and the chain of choices must
    // be kept in step: an action added to the list alone would be named mnuAbout by the last
    // branch.
    for (QAction* a :
         {mnuDisconnect, mnuLogOpenDatabase, mnuLogCloseDatabase, mnuSettingsClearHDCache, mnuExit,
          mnuAudioSettings, mnuOptions, mnuHelpContents, mnuHelpSearch, mnuUpdateInfo, mnuAbout})
        a->setObjectName(a == mnuDisconnect             ? QStringLiteral("mnuDisconnect")
                         : a == mnuLogOpenDatabase      ? QStringLiteral("mnuLogOpenDatabase")
                         : a == mnuLogCloseDatabase     ? QStringLiteral("mnuLogCloseDatabase")
                         : a == mnuSettingsClearHDCache ? QStringLiteral("mnuSettingsClearHDCache")
                         : a == mnuExit                 ? QStringLiteral("mnuExit")
                         : a == mnuAudioSettings        ? QStringLiteral("mnuAudioSettings")
                         : a == mnuOptions              ? QStringLiteral("mnuOptions")
                         : a == mnuHelpContents         ? QStringLiteral("mnuHelpContents")
                         : a == mnuHelpSearch           ? QStringLiteral("mnuHelpSearch")
                         : a == mnuUpdateInfo           ? QStringLiteral("mnuUpdateInfo")
                                                        : QStringLiteral("mnuAbout"));
}

// Draws the tab buttons' pictures in code, four symbols in three looks, and stores them under the
// key plus "", "hi" or "dis". ShowTabButtons builds the same names. A key without its own branch
// below gets the triangle.
void frmMain::makeButtonPictures()
{
    const QStringList keys{QStringLiteral("loggoto"), QStringLiteral("logsegedit"),
                           QStringLiteral("logcarts"), QStringLiteral("logpreview")};
    for (const QString& key : keys) {
        for (const QString& look : {QString(), QStringLiteral("hi"), QStringLiteral("dis")}) {
            QImage image(32, 32, QImage::Format_ARGB32);
            // BuildTabs gives the buttons this same grey, 0xC0C0C0, as their mask colour, so the
            // background of the picture drops out. The two values have to be changed together.
            image.fill(QColor(0xC0, 0xC0, 0xC0)); // the mask colour
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            const QColor ink = look == QStringLiteral("dis")  ? QColor(0x9a, 0x9a, 0x9a)
                               : look == QStringLiteral("hi") ? QColor(0x1e, 0x5a, 0xc8)
                                                              : QColor(0x30, 0x30, 0x30);
            p.setPen(QPen(ink, 2.5));
            p.setBrush(Qt::NoBrush);
            if (key == QStringLiteral("loggoto")) {
                p.drawEllipse(QRectF(5, 5, 22, 22));
                p.drawLine(QPointF(16, 16), QPointF(16, 9));
                p.drawLine(QPointF(16, 16), QPointF(21, 19));
            } else if (key == QStringLiteral("logsegedit")) {
                for (int x = 4; x <= 28; x += 4) {
                    // Varies the height of the seven bars without a table, between 4 and 14
                    // pixels. At x = 4, 28 mod 11 is 6 and the bar is 10 high; at x = 8, 56 mod 11
                    // is 1 and it is 5 high. Each bar is centred on the middle line.
                    const int hgt = 4 + (x * 7) % 11;
                    p.drawLine(QPointF(x, 16 - hgt / 2.0), QPointF(x, 16 + hgt / 2.0));
                }
            } else if (key == QStringLiteral("logcarts")) {
                p.drawRect(QRectF(5, 8, 22, 16));
                p.drawLine(QPointF(5, 14), QPointF(27, 14));
            } else {
                p.setBrush(ink);
                p.drawPolygon(QPolygonF({QPointF(10, 6), QPointF(26, 16), QPointF(10, 26)}));
            }
            imgListTabButtons.insert(key + look, StdPicture::bitmap(image));
        }
    }
}

// ---- Menu commands ----

void frmMain::mnuDisconnect_Click()
{
    // The user logs out while connected, so the segue editor's locks reach the station;
    // an editor that keeps its changes (Cancel, a failed save, a take on its way) keeps
    // the connection too. A connection already lost goes whatever the editor holds.
    const bool connected = LogDisplay && LogDisplay->IsConnected && LogDisplay->IsConnected();
    // The logout must come before Disconnect, while the channel can still carry requests. A false
    // result means the log window has kept something open, so the command ends there.
    if (connected && !LogDisplay->ProcessAction(laUserLogout, -1, 0, false))
        return;
    if (gRemoteConnection)
        gRemoteConnection->Disconnect();
}

void frmMain::mnuLogOpenDatabase_Click()
{
    OpenStationDatabase();
}

void frmMain::mnuLogCloseDatabase_Click()
{
    CloseStationDatabase();
}

void frmMain::mnuSettingsClearHDCache_Click()
{
    QMessageBox box(
        QMessageBox::Question, kzGeneral::ProgramTitle(),
        QStringLiteral("Are you sure you want to clear the local Cart Cache?") + QChar(10) + QChar(10) +
            QStringLiteral("If you proceed, Kiv will have to re-download each piece of audio when you "
                           "access it for the first time."),
        QMessageBox::Yes | QMessageBox::No, this);
    // No is the default button, so pressing Enter by reflex does not throw away audio that would
    // have to be fetched again.
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() != QMessageBox::No && gRemoteConnection)
        gRemoteConnection->ClearHDCache();
}

void frmMain::mnuExit_Click()
{
    // close() called from code does not produce a spontaneous event, so the user's intention is
    // noted here. clsCmdChannel_ConnectionClose and the posted reconnect read the flag and then
    // leave the connection dialog closed.
    mbUserClosing = true;
    mbClosing = true;
    close();
}

void frmMain::mnuAudioSettings_Click()
{
    if (!gPlaySysAudio || !gPlaySysAudio->AudioSettings())
        return;
    int32_t reserved = 0;
    // The notice appears when the dialog reports changes. The assignments are read at the next
    // start, so without it the user might expect them to work at once.
    if (gPlaySysAudio->AudioSettings()->EditSettings(reserved, this))
        kzGeneral::ShowMessage(
            QStringLiteral("Any changes made to your Player Sound Cart Assignments will take effect "
                           "the next time you start Talven Kiv"),
            kzGeneral::MessageIcon::Information);
}

void frmMain::mnuHelpContents_Click()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(frmConnect::HelpFile()));
}

void frmMain::mnuHelpSearch_Click()
{
    // The help pages are opened in the browser, whose own search finds text in them.
    QDesktopServices::openUrl(QUrl::fromLocalFile(frmConnect::HelpFile()));
}

void frmMain::mnuUpdateInfo_Click()
{
    // Used by the menu and by prepareMainWindow for new notes, so both ways mark the notes as
    // read.
    ShowUpdateInformation(kzGeneral::GetUpdatesFile());
}

bool frmMain::ShowUpdateInformation(const QString& File)
{
    // A missing file is a quiet false and not a warning, because an installation without notes is
    // an ordinary case.
    if (File.isEmpty() || !cFileFunctions::FileExists(File))
        return false;
    // Read only once the user could see them: a failed viewer leaves them new.
    if (!OpenUpdateNotes || !OpenUpdateNotes(File)) {
        warn(QStringLiteral("The update information in '") + File + QStringLiteral("' could not be shown."));
        return false;
    }
    // Uses the key that prepareMainWindow passes to IsUpdateInformationNew. With a different key
    // the notes would count as new at every start.
    kzGeneral::MarkUpdatesRead(File, UpdateNotesKey());
    return true;
}

QString frmMain::UpdateNotesKey()
{
    return QStringLiteral("Software\\Kestrane\\Talven v4\\Tools\\Remote Editing\\Dorid Ezodide");
}

void frmMain::mnuAbout_Click()
{
    frmAbout about(this);
    about.exec();
}

void frmMain::mnuOptions_Click()
{
    frmOptions options(this);
    // Hands over the shared settings object, which must be set before exec shows the dialog. The
    // connection was given the same object in makeConnection.
    options.Settings = mSettings;
    options.exec();
}
