// The program's main window: it brings the program up from its Load, runs
// the connect-and-login loop and the deferred actions, shows the command
// channel's activity and history, and carries the left tab strip, the menus
// and the docked players strip.
#pragma once

#include "controls/render/StdPicture.h"
#include "logview/tyTabButton.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QGroupBox;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QTreeWidget;
class cDatabaseInfo;
class cDatabaseList;
class cGraRendSvc;
class cGraphicsRenderer;
class cKivClientSettings;
class cLogItems;
class cNetClientCmdChannel;
class cRemoteStationDatabase;
class frmConnect;
class frmLogDisplay;
class frmPlayers;
class uHoverButton;
class uPanel;
class uTabStrip;

struct tyLeftTab {
    int32_t TabReference = 0;
    QString Caption;
    QList<tyTabButton> Buttons; // position 1 is Buttons[0]
};

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Start-up. False when the program must end: a check failed or the user
    // cancelled the first connection dialog (the window is unloaded then).
    bool Load();
    // Shut-down in its order; runs once.
    void Unload();
    bool IsUnloaded() const { return mUnloaded; }

    // Public members, in their order.
    std::shared_ptr<cKivClientSettings> Settings() const { return mSettings; }
    void LoadSettings() {}
    bool SpeechEnabled() const { return false; }
    void Speak(const QString&) {}
    void StopSpeaking() {}
    void SetTabButtonEnabled(int32_t TabReference, int32_t ButtonReference, bool Enabled);
    void SetTabButtonHighlit(int32_t TabReference, int32_t ButtonReference, bool Highlit);
    std::shared_ptr<cGraphicsRenderer> GraphicsRenderer() const { return clsRenderer; }
    cGraRendSvc* GraphicsRenderServices() const { return mGraphicsRenderServices.get(); }
    void OpenStationDatabase(const QString& strRef = QString());
    void SetActiveTab(int32_t NewItem, bool DisplayWindow);
    void SetLogGoButtonState() {}
    bool DisplayConnect();

    QPointer<QWidget> CurrentWindow;
    void* clsAutoPlay = nullptr;
    bool bUnloadCancelled = false;

    // The deferred-action queue.
    void QueueAction(const QString& Text);
    QStringList ActionQueue;
    QTimer* tmrNetworkResponse = nullptr;

    void CloseStationDatabase();
    QString BuildCaption(bool IncludeServer, const QString& DatabaseName) const;
    void SetConnectionState(bool Connected, bool DatabaseOpen);
    // The event history, oldest first.
    QStringList HistoryLines() const;
    QStringList CacheLines() const;

    // How long the connect loop waits for the login (whole seconds past the
    // press of Connect); tests shorten it.
    int LoginWaitSeconds = 10;
    // The recently used servers' registry key under HKEY_CURRENT_USER.
    static QString MRUKey();
    // mru1 to mru20, empty values skipped, newest first.
    static QStringList ReadMRUServers();
    // Moves ServerAddress to the front (or enters it there, the oldest of 20 dropping out).
    static void AddMRUServer(const QString& ServerAddress);

    // The window's parts, named as the form names them.
    QMdiArea* mdiClient = nullptr;
    QWidget* picHistoryDock = nullptr;
    uPanel* pnlHistory = nullptr;
    QGroupBox* fraHistory = nullptr;
    QGroupBox* fraCache = nullptr;
    QTreeWidget* lvwHistory = nullptr;
    QTreeWidget* lvwCache = nullptr;
    QWidget* picLeftTabs = nullptr;
    uTabStrip* tbsLeft = nullptr;
    QWidget* picTabButtons0 = nullptr;
    QList<uHoverButton*> hovLeft; // element i is hovLeft[i - 1]
    QMap<QString, StdPicture> imgListTabButtons;
    QWidget* picPlayers = nullptr;
    QMenu* mnuFile = nullptr;
    QAction* mnuDisconnect = nullptr;
    QAction* mnuLogOpenDatabase = nullptr;
    QAction* mnuLogCloseDatabase = nullptr;
    QAction* mnuSettingsClearHDCache = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuAudioSettings = nullptr;
    QAction* mnuOptions = nullptr;
    QAction* mnuHelpContents = nullptr;
    QAction* mnuHelpSearch = nullptr;
    QAction* mnuUpdateSep = nullptr;
    QAction* mnuUpdateInfo = nullptr;
    QAction* mnuAbout = nullptr;
    QMenu* mnuLogAddHourPop = nullptr;

    frmLogDisplay* LogDisplay = nullptr;
    QMdiSubWindow* LogDisplayWindow = nullptr;
    frmPlayers* Players = nullptr;
    QPointer<frmConnect> ConnectDialog;
    cNetClientCmdChannel* clsCmdChannel = nullptr;
    QList<tyLeftTab> mTabs; // entry i is mTabs[i - 1]

    // The menu commands, as the user gives them.
    void mnuDisconnect_Click();
    void mnuLogOpenDatabase_Click();
    void mnuLogCloseDatabase_Click();
    void mnuSettingsClearHDCache_Click();
    void mnuExit_Click();
    void mnuAudioSettings_Click();
    void mnuHelpContents_Click();
    void mnuHelpSearch_Click();
    void mnuUpdateInfo_Click();
    // Shows the update notes File and marks them read when they were shown.
    bool ShowUpdateInformation(const QString& File);
    // Opens the notes for the user; true when they are shown.
    std::function<bool(const QString& File)> OpenUpdateNotes;
    // The current-user key that holds the date of the notes last read.
    static QString UpdateNotesKey();
    void mnuAbout_Click();
    void mnuOptions_Click();
    void hovLeft_Click(int Index);

    // Recording from the main window: the two menu commands the players strip
    // enables and disables, and the cart a quick recording goes into (False
    // when the presenter cancelled); tests answer it.
    QAction* mnuQuickRecord = nullptr;
    QAction* mnuStopRecording = nullptr;
    void mnuQuickRecord_Click();
    void mnuStopRecording_Click();
    std::function<bool(QString& HDReference)> AskRecordCart;

signals:
    // Shut-down is over; the program ends.
    void Unloaded();
    // The connection dialog is up and waits for the user (each pass of the loop).
    void ConnectDialogShown(frmConnect* dialog);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void tmrNetworkResponse_Timer();
    void LoginAction();
    void OpenLogAction(const QString& Entry);
    void learnStationClock();
    void NetInactiveAction(const QString& Entry);
    void LogEvent(const QString& Text);
    void BuildTabs();
    void BuildTab(tyLeftTab& Tab, int32_t TabReference);
    void ShowTabButtons(int Index);
    void TabButtonAction(int Index, const tyLeftTab& Tab, int32_t Action);
    void ActivateTabWindow(const tyLeftTab& Tab);
    void tbsLeft_Click(int16_t& PreviousTab);
    void clsRenderer_FactorsChanged();
    void layoutDocks();
    void fitToScreen();
    // Fits the window again when its frame is not the one it was fitted with.
    void refitWhenFramed();
    // The steps of Load.
    void makeRenderer();
    void readClientSettings();
    void makeConnection();
    void makeLogWindow();
    void dockPlayers();
    void makeAudioBrowser();
    void prepareMainWindow();

    void makeMenus();
    void makeRecordingMenus();
    void wirePlayers();
    void makeButtonPictures();
    void showRunningWindows();
    void placeAudioBrowser();
    void addStatus(int32_t Reference, const QString& Text);
    void removeStatus(int32_t Reference);
    void letMessagesRun();
    // An upload under way: True when the close may go on now; otherwise it is
    // put off until the upload ends (waited for, or cut short as the presenter
    // said), or dropped on Cancel.
    bool QueryUploadUnload(bool UserClosing);

    // Handlers of the command channel's events.
    void clsCmdChannel_Connected();
    void clsCmdChannel_ConnectionClose();
    void clsCmdChannel_ConnectionFail(const QString& strReason);
    void clsCmdChannel_ChooseDatabase(const std::shared_ptr<cDatabaseList>& clsDBList, QString& strChosenID);
    void clsCmdChannel_DatabaseOpened(const std::shared_ptr<cDatabaseInfo>& clsDBInfo);
    void clsCmdChannel_DatabaseOpenFail(const std::shared_ptr<cDatabaseInfo>& clsDBInfo,
                                        const QString& strReason);
    void clsCmdChannel_DatabaseClosed();
    void clsCmdChannel_NetworkActive(bool bActive);
    void clsCmdChannel_LogSection(const std::shared_ptr<cLogItems>& clsLogSection, bool DisplayOnly);
    void clsCmdChannel_RequestStarted();
    void clsCmdChannel_RequestComplete();
    void mclsRemoteStationDatabase_LogItemsCacheChanged();
    void connectChannelEvents();

    std::shared_ptr<cKivClientSettings> mSettings;
    std::unique_ptr<cGraRendSvc> mGraphicsRenderServices;
    std::shared_ptr<cGraphicsRenderer> clsRenderer;
    std::shared_ptr<cRemoteStationDatabase> mclsRemoteStationDatabase;
    bool mbClosing = false;
    bool mbUserClosing = false;
    bool mbLoggedIn = false;
    bool mUnloaded = false;
    // A close put off until the upload under way ends.
    QPointer<QTimer> mCloseAfterUpload;
    // Set when the main window last gave the activation to another window of
    // this program, cleared when the program as a whole lost it. Set at first,
    // so the window's first activation, after the connection dialog, hands
    // the keys to the log.
    bool mLeftForOwnWindow = true;
    bool mbReconnectPending = false;
    // The channel reported a failure since the last connect attempt began.
    bool mConnectionFailSaid = false;
    double mdNetInactiveDeadline = 0;
    int32_t mlRequestCurrent = 0;
    int32_t mlRequestsPending = 0;
    int32_t mlRequestTotal = 0;
    // The percentage each progress handler showed last.
    QMap<QString, int32_t> mLastPercent;
    // The frame's size when the window was last fitted to the screen.
    QSize mFittedFrame;
};
