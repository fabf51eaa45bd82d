// The road from start-up to an open station database, through the real
// connection dialog, against a real station peer.
#include "ShellTestSupport.h"
#include "tests/support/Waits.h"

#include "controls/input/uHoverButton.h"
#include "controls/render/uPanel.h"
#include "engine/ui/frmTempoAudioEngine.h"
#include "general/uFilePathBrowse.h"
#include "logedit/DashLogWindow.h"
#include "logedit/SegueEditorActions.h"
#include "logedit/uDashboard.h"
#include "logview/LogSegueLink.h"
#include "logview/frmLogDisplay.h"
#include "net/cKivClientSettings.h"
#include "net/cNetClientCmdChannel.h"
#include "net/cRemoteConnection.h"
#include "net/frmConnect.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/IniFile.h"
#include "platform/os/RegistryStore.h"
#include "platform/os/WaitUntil.h"
#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cLogItems.h"
#include "shell/RemoteVoiceFN.h"
#include "shell/frmAudioBrowser.h"
#include "shell/frmMain.h"
#include "station/cRemoteStationDatabase.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <map>
#include <mutex>

using namespace shelltest;

namespace {

// One login as the user types it. An empty password stands for a password box left blank, as the
// guest row of the failure table uses it.
struct Credentials {
    QString user;
    QString password;
};

// A test starts a peer, hands the dialog steps to script() and calls the window's Load(), which
// runs the connect loop before it returns. The steps run from the event loop inside that call, so
// whatever they need must be set up beforehand.
class LoginRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        QApplication::setApplicationName(QStringLiteral("Talven Kiv"));
        // This must come before script(), which makes the main window. A test that needs other
        // switches sets the whole line again at its start, after SetUp has run.
        cGeneralFunctions::SetCommandLine(QStringLiteral("/NOPREVCHECK /NOHDBROWSER"));
        RemoteVoiceFN::gStartupPauseMs = 0;
        cache = kztest::newTempDir(QStringLiteral("cache"));
    }

    // The window goes here, while the peer in the fixture's members is still alive. Deleting a
    // null window does nothing, so a test may delete its own window as long as it also clears the
    // pointer.
    void TearDown() override
    {
        delete window;
        window = nullptr;
    }

    // The user types into the compact layout and presses Connect.
    void connectAs(frmConnect* d, const Credentials& who)
    {
        // The ports are read from the peer at the moment of the call, so server must not be null
        // here; the tests assert it right after starting the peer.
        shelltest::connectAs(d, {server->commandPort(), server->dataPort(), cache, who.user, who.password});
    }

    void cancel(frmConnect* d) { QTest::mouseClick(d->cmdCancel, Qt::LeftButton); }

    // Each pass of the connect loop runs the next step of the script.
    void script(std::vector<std::function<void(frmConnect*)>> steps)
    {
        // The steps are kept in the fixture and looked up only when a dialog appears, so a test
        // may still append to mSteps between script() and Load().
        mSteps = std::move(steps);
        window = new frmMain;
        // The window is both sender and context, so the connection ends when the window is
        // deleted.
        QObject::connect(window, &frmMain::ConnectDialogShown, window, [this](frmConnect* d) {
            // The pass number is taken as the dialog is shown, not when the timer fires, so a step
            // stays tied to its own dialog.
            const size_t pass = mPasses++;
            // The zero timer lets the signal's handler return first; the step then runs from the
            // event loop, where the dialog can take clicks. With the dialog as context, the step
            // is dropped if the dialog is deleted before the timer fires.
            QTimer::singleShot(0, d, [this, d, pass] {
                // When the script has run out, the dialog is cancelled so that Load() returns
                // instead of waiting without end. With one step and a failed login, the second
                // dialog has pass 1, 1 < 1 is false, and Load() gives false with mPasses at 2.
                if (pass < mSteps.size())
                    mSteps[pass](d);
                else
                    cancel(d);
            });
        });
    }

    // Logged in, the main window active and the keys on the log's notes box.
    void logInWithTheKeysOnTheNotes();
    // The demo user logs in through the dialog; the one database opens.
    void logInToMain()
    {
        script({[this](frmConnect* d) { connectAs(d, demo); }});
        // A fatal assertion leaves this helper only, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(window->Load());
        // Load() gives true for a login even when no database opens, so the opening is awaited by
        // itself, through the action the log window runs for it.
        ASSERT_TRUE(waitFor([this] { return window->LogDisplay->ActionsRun.contains(laDatabaseOpened); }));
    }

    bool waitFor(const std::function<bool()>& condition) { return kztest::waitFor(condition); }

    // A key as the presenter presses it: to the active window, which hands it
    // to its focused control, once the keys have settled in the main window
    // (on Keys, when given). (Not to the focus window: the test platform makes
    // a native child the focus window when it shows.)
    void press(Qt::Key Key, QWidget* Keys = nullptr)
    {
        // A failure here ends press() but not the calling test, which goes on to its own checks;
        // the message names the control that held the keys instead.
        ASSERT_TRUE(kztest::waitForKeys(window, Keys))
            << "the keys are on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                            : std::string("nothing"));
        QTest::keyClick(QApplication::activeWindow()->windowHandle(), Key);
    }

    // Assigning a new peer destroys the one before it, and reset() leaves nothing listening on its
    // ports.
    std::unique_ptr<peer::StationPeer> server;
    // Owned by the fixture through a plain pointer. script() overwrites it without deleting, so a
    // second script() in one test needs the earlier window deleted first.
    frmMain* window = nullptr;
    QString cache;
    // Counts the dialogs shown and is also the index of the next step, so it must go back to 0
    // before a second script() in the same test.
    size_t mPasses = 0;
    std::vector<std::function<void(frmConnect*)>> mSteps;
    const Credentials demo{QStringLiteral("demo"), QStringLiteral("demo")};
};

} // namespace

TEST_F(LoginRoad, OneDatabaseOpensWithoutTheChooser)
{
    server = startPeer(1);
    ASSERT_TRUE(server);
    bool chooserSeen = false;
    // Returning false keeps the watcher looking for as long as it lives, so a chooser that comes
    // and goes during Load() is noticed too.
    Whenever watch([&] {
        if (auto* modal = QApplication::activeModalWidget(); modal && modal->objectName() == "cListChooser")
            chooserSeen = true;
        return false;
    });
    script({[this](frmConnect* d) { connectAs(d, demo); }});
    ASSERT_TRUE(window->Load());
    ASSERT_TRUE(waitFor([] { return gPlaySysLog != nullptr; }));
    // The log global and the log window's action are awaited one after the other, because the
    // checks below rely on both.
    ASSERT_TRUE(waitFor([this] { return window->LogDisplay->ActionsRun.contains(laDatabaseOpened); }));

    EXPECT_FALSE(chooserSeen);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Talven Kiv - 127.0.0.1 - Main"));
    EXPECT_EQ(gPlaySysLog->DatabaseInfo()->Description, QStringLiteral("Main studio"));
    EXPECT_EQ(RemoteVoiceFN::gStationSettings->ClientSettingA, 99);
    EXPECT_EQ(RemoteVoiceFN::gStationSettings->TriggerLevel, 30); // the database's own level stays
    // The whole history is compared, so a line too many, a line missing or a different order fails
    // the test.
    const QStringList expected{
        QStringLiteral("Command Connection made to 127.0.0.1:") + QString::number(server->commandPort()),
        QStringLiteral("Command Login Succeeded"),
        QStringLiteral("Opened Station Database: Main"),
        // The log window's jump to now asks for the present hour of the empty log.
        QStringLiteral("Received Log Section.  0 items."),
    };
    EXPECT_EQ(window->HistoryLines(), expected);
    // Just the first two actions are compared: the login has to reach the log window before the
    // opened database does.
    EXPECT_EQ(window->LogDisplay->ActionsRun.mid(0, 2), (QList<int32_t>{laUserLogin, laDatabaseOpened}));
    EXPECT_TRUE(window->mnuDisconnect->isEnabled());
    EXPECT_TRUE(window->mnuLogCloseDatabase->isEnabled());
    EXPECT_FALSE(window->mnuLogOpenDatabase->isEnabled());
    EXPECT_TRUE(window->mTabs.at(0).Buttons.at(0).Enabled);
    EXPECT_EQ(frmMain::ReadMRUServers(), QStringList{QStringLiteral("127.0.0.1")});
}

TEST_F(LoginRoad, TwoDatabasesGoThroughTheChooser)
{
    server = startPeer(2);
    ASSERT_TRUE(server);
    QStringList offered;
    // The chooser is modal and the test body is waiting when it appears, so this watcher answers
    // in the user's place: it notes the names offered, picks one and accepts.
    Whenever chooser([&] {
        auto* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != "cListChooser")
            return false;
        auto* list = modal->findChild<QListWidget*>(QStringLiteral("lstItems"));
        for (int i = 0; list && i < list->count(); ++i)
            offered.append(list->item(i)->text());
        // Rows count from 0, so row 1 is the second name offered, "Second". Picking the other row
        // than the first shows that the choice is used.
        if (list)
            list->setCurrentRow(1);
        // The cast rests on the object name checked above.
        static_cast<QDialog*>(modal)->accept();
        // Returning true ends the watcher, so the chooser is answered once.
        return true;
    });
    script({[this](frmConnect* d) {
        d->chkRememberLastDB->setChecked(false); // else a remembered database is opened without asking
        connectAs(d, demo);
    }});
    ASSERT_TRUE(window->Load());
    ASSERT_TRUE(waitFor([] { return gPlaySysLog != nullptr; }));

    EXPECT_EQ(offered, (QStringList{QStringLiteral("Main"), QStringLiteral("Second")}));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Talven Kiv - 127.0.0.1 - Second"));
    EXPECT_TRUE(window->HistoryLines().contains(QStringLiteral("Opened Station Database: Second")));
    // The chosen name is kept as the last database even with the remember box unticked; the box
    // decides whether the chooser is skipped, not whether the name is noted.
    EXPECT_EQ(window->Settings()->LastDBName(), QStringLiteral("Second"));
}

TEST_F(LoginRoad, TheOpenedLogIsTheStationLogOnTheChannelsGlobals)
{
    server = startPeer(1);
    ASSERT_TRUE(server);
    server->store().setSetting(QStringLiteral("lasthdref"), QStringLiteral("4321"));
    // Entries of a day far ahead: the present hour's section starts before them.
    const double hour = 73000 + 10.0 / 24;
    // All entries and their carts are in the peer's store before the dialog connects, so the first
    // section the client asks for can already hold them.
    for (int i = 0; i < 3; ++i) {
        cLogItem item;
        // References are days with a fraction, and a second is 1/86400 of a day: the three items
        // stand 1, 2 and 3 seconds after ten o'clock on day 73000.
        item.Reference = hour + (i + 1) / 86400.0;
        item.ItemType = itCart;
        item.ItemTitle = QStringLiteral("Song %1").arg(i + 1);
        // The number ties the entry to its cart: items 0, 1 and 2 carry "12", "13" and "14", and
        // the carts are stored below under the same numbers. Without the match the entry would
        // have no cart to show.
        item.HDReference = QString::number(12 + i);
        cHDItem cart;
        cart.HDReference = item.HDReference;
        cart.Title = item.ItemTitle;
        server->store().putCart(QStringLiteral("Main"), {12 + i, cart.Serialise(), 0, QString()});
        server->store().putItem(QStringLiteral("Main"), {item.Reference, hour, item.ItemType,
                                                         item.Serialise(false), QString(), false});
    }
    script({[this](frmConnect* d) { connectAs(d, demo); }});
    ASSERT_TRUE(window->Load());
    ASSERT_TRUE(waitFor([this] { return window->LogDisplay->ActionsRun.contains(laDatabaseOpened); }));

    ASSERT_TRUE(RemoteVoiceFN::gCurrentUser);
    EXPECT_EQ(RemoteVoiceFN::gCurrentUser->LoginName, QStringLiteral("demo"));
    EXPECT_EQ(gLastHDReference, QStringLiteral("4321"));
    EXPECT_TRUE(std::dynamic_pointer_cast<cRemoteStationDatabase>(gPlaySysLog));

    // Sections reach the open log and the main window's cache list.
    EXPECT_TRUE(server->receivedLines().filter(QStringLiteral("KIVC_GETLOGSECTION")).size() >= 1);
    EXPECT_TRUE(window->HistoryLines().contains(QStringLiteral("Received Log Section.  3 items.")));
    const auto shown = gPlaySysLog->GetLogItemsDisplay(hour, 0, false, 3);
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->Count(), 3);
    // Items count from 1 here, so Item(1) is "Song 1" with cart 12, as the file name check below
    // confirms.
    const auto first = shown->Item(1);
    ASSERT_TRUE(first && first->HDItem);
    EXPECT_FALSE(first->HDItem->AudioFileName.isEmpty());
    // The name held by the log's entry and the one the audio global gives for the same cart must
    // agree, or the log would point at another file than the one being played.
    EXPECT_EQ(first->HDItem->AudioFileName, gPlaySysAudio->GetHDAudioFileName(QStringLiteral("12"), -1));
    EXPECT_TRUE(first->HDItem->AudioFileName.endsWith(QStringLiteral(".wav")));
    QStringList cached;
    for (int i = 0; i < window->lvwCache->topLevelItemCount(); ++i)
        cached.append(window->lvwCache->topLevelItem(i)->text(0));
    EXPECT_TRUE(cached.contains(QStringLiteral("D:Song 1"))) << cached.join(QLatin1Char(',')).toStdString();

    // A wait on the channel ends when the log window's Cancel is pressed.
    window->LogDisplay->setCancelOpBtnVisible(true);
    QTest::mouseClick(window->LogDisplay->cmdCancelOp, Qt::LeftButton);
    // The channel holds this as a function, which must be set before it can be called, hence the
    // assertion ahead of the call.
    ASSERT_TRUE(window->clsCmdChannel->Globals.CancelOperation);
    EXPECT_TRUE(window->clsCmdChannel->Globals.CancelOperation());
    // The press leaves the flag up. It is taken down again so that it does not cut short what
    // follows on the channel.
    window->LogDisplay->CancelOperation = false;

    // The user goes with the connection.
    window->clsCmdChannel->Disconnect();
    EXPECT_TRUE(waitFor([] { return RemoteVoiceFN::gCurrentUser == nullptr; }));
}

// One row of the table. The line is what follows the fixed heading in the message, and the history
// is the entry the main window must list. The peer's reason is 0 where the credentials themselves
// cause the refusal, and non-zero where the peer is told to refuse a good login.
struct LoginFailure {
    const char* name;
    Credentials who;
    bool allowBlank;
    int32_t peerReason;
    const char* line;
    const char* history;
};

class LoginFailures : public LoginRoad, public ::testing::WithParamInterface<LoginFailure> {};

TEST_P(LoginFailures, ShowTheReasonAndBringTheDialogBack)
{
    const LoginFailure& c = GetParam();
    Messages messages;
    server = startPeer(1, c.allowBlank);
    ASSERT_TRUE(server);
    // The fault belongs to this peer, so it is set after the peer is started and before Load()
    // lets the dialog connect.
    server->faults().LoginFailReason = c.peerReason;
    script({[this, c](frmConnect* d) { connectAs(d, c.who); }});

    // No count can be -1, so the comparison with the recent servers fails if the second pass never
    // ran, even with an empty list.
    int serversOnSecondPass = -1;
    qsizetype recentServers = 0;
    // Takes the place of the automatic cancel on the second pass, to look at the dialog while it
    // is up. It captures locals by reference, which holds because Load() returns before they go.
    mSteps.push_back([&](frmConnect* d) {
        serversOnSecondPass = d->cboServerClosed->count();
        recentServers = frmMain::ReadMRUServers().size();
        cancel(d);
    });
    EXPECT_FALSE(window->Load()); // the second pass is cancelled
    EXPECT_EQ(mPasses, 2u);
    EXPECT_EQ(serversOnSecondPass, recentServers) << "each recent server once";
    EXPECT_GE(recentServers, 1);
    ASSERT_FALSE(messages.texts.isEmpty());
    EXPECT_EQ(messages.texts.first(),
              QStringLiteral("Login Authentication Failed!\n\n") + QString::fromUtf8(c.line));
    // The history tells the two kinds of refusal apart: a login the peer turned down reads
    // "Command Login Failed", while the blank password has an entry of its own.
    EXPECT_TRUE(window->HistoryLines().contains(QString::fromUtf8(c.history)));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(gPlaySysLog == nullptr);
}

// The row names become part of the test names, so they must be unique and made of letters and
// digits. The last row uses the good demo login with reason 77, for which there is no text of its
// own, so the number itself has to appear in the message.
INSTANTIATE_TEST_SUITE_P(
    Table, LoginFailures,
    ::testing::Values(LoginFailure{"WrongPassword",
                                   {QStringLiteral("demo"), QStringLiteral("nope")},
                                   true,
                                   0,
                                   "Your username/password are not valid.",
                                   "Command Login Failed"},
                      LoginFailure{"NoRemoteRights",
                                   {QStringLiteral("visitor"), QStringLiteral("visitor")},
                                   true,
                                   0,
                                   "You don't have the correct rights to remotely access the Talven system.",
                                   "Command Login Failed"},
                      LoginFailure{"BlankPasswordRefusedByTheClient",
                                   {QStringLiteral("guest"), QString()},
                                   false,
                                   0,
                                   "Your username/password are not valid.",
                                   "Login with blank password denied"},
                      LoginFailure{"OtherReason",
                                   {QStringLiteral("demo"), QStringLiteral("demo")},
                                   true,
                                   77,
                                   "The reason is unknown but the status code is 77",
                                   "Command Login Failed"}),
    [](const ::testing::TestParamInfo<LoginFailure>& info) { return std::string(info.param.name); });

TEST_F(LoginRoad, LostConnectionBringsTheDialogBack)
{
    server = startPeer(1);
    ASSERT_TRUE(server);
    script({[this](frmConnect* d) { connectAs(d, demo); }});
    ASSERT_TRUE(window->Load());
    ASSERT_TRUE(waitFor([] { return gPlaySysLog != nullptr; }));
    // The spy is made before the connections are dropped, so the one signal awaited below can't be
    // missed.
    QSignalSpy unloaded(window, &frmMain::Unloaded);

    server->dropConnections();
    // The dialog comes back; cancelling it ends the program.
    ASSERT_TRUE(waitFor([&] { return unloaded.count() == 1; }));
    // The login was pass 0. The dialog after the loss is pass 1, beyond the one step of the
    // script, so the fixture cancels it and the window unloads.
    EXPECT_EQ(mPasses, 2u);
    EXPECT_TRUE(window->HistoryLines().contains(QStringLiteral("Command Connection Closed")));
    EXPECT_TRUE(gPlaySysLog == nullptr);
    EXPECT_TRUE(window->Settings()->LastDBName().isEmpty());
}

TEST_F(LoginRoad, FileMenuDisconnectsAndOpensAndClosesTheDatabase)
{
    server = startPeer(1);
    ASSERT_TRUE(server);
    // Two steps, because Disconnect further down brings the dialog back and the program has to log
    // in through it again.
    script({[this](frmConnect* d) { connectAs(d, demo); }, [this](frmConnect* d) { connectAs(d, demo); }});
    ASSERT_TRUE(window->Load());
    ASSERT_TRUE(waitFor([] { return gPlaySysLog != nullptr; }));
    ASSERT_TRUE(waitFor([this] { return window->LogDisplay->ActionsRun.contains(laDatabaseOpened); }));
    // The open database loads the engine window, hidden, in Standby.
    ASSERT_NE(TAEWindowHost::EngineWindow(), nullptr);
    EXPECT_FALSE(TAEWindowHost::EngineWindow()->isVisible());
    double index = 0;
    bool take = false;
    EXPECT_FALSE(TAEWindowHost::EngineWindow()->Logic().ChangeMode(index, 1, false, 2, true, take));
    // The log window's action shows it; its menu entries come back as the log window's actions.
    ASSERT_TRUE(window->LogDisplay->ProcessAction(laDisplayEngine, -1, 0, false));
    EXPECT_TRUE(TAEWindowHost::EngineWindow()->isVisible());
    // The signal is sent by hand in place of a click in the engine window's menu. The action may
    // arrive later than the signal, hence the wait.
    emit TAEWindowHost::EngineWindow()->Logic().MenuSelected(laHome);
    EXPECT_TRUE(waitFor([this] { return window->LogDisplay->ActionsRun.contains(laHome); }));

    // Closing is finished when trigger() returns, so the checks follow without a wait; opening
    // needs the peer's answer and is awaited.
    window->mnuLogCloseDatabase->trigger();
    EXPECT_EQ(TAEWindowHost::EngineWindow(), nullptr) << "no database, no engine window";
    EXPECT_TRUE(gPlaySysLog == nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Talven Kiv - 127.0.0.1"));
    EXPECT_TRUE(window->mnuLogOpenDatabase->isEnabled());
    EXPECT_FALSE(window->mTabs.at(0).Buttons.at(0).Enabled);

    window->mnuLogOpenDatabase->trigger();
    ASSERT_TRUE(waitFor([] { return gPlaySysLog != nullptr; }));
    // Opened once after the login and once from the menu, both under the same login, so the
    // history holds the line twice.
    EXPECT_EQ(window->HistoryLines().count(QStringLiteral("Opened Station Database: Main")), 2);

    window->mnuDisconnect->trigger();
    // The pass count is part of the condition because the log global alone could still be that of
    // the first connection.
    ASSERT_TRUE(waitFor([this] { return mPasses == 2 && window->isVisible() && gPlaySysLog; }));
    EXPECT_TRUE(window->HistoryLines().contains(QStringLiteral("Closed Station Database")));
    EXPECT_EQ(window->HistoryLines().count(QStringLiteral("Command Login Succeeded")), 2);
}

// Started with the dashboard face: logged in, it stands above the list with
// empty rows and the Standby face; the engine window's events reach the
// window, the list's next-segue panel taking the segue time's colours.
TEST_F(LoginRoad, TheDashboardFaceShowsStandbyAboveTheList)
{
    // Replaces the line from SetUp, so the earlier switches are repeated here. It has to stand
    // before script() makes the window.
    cGeneralFunctions::SetCommandLine(QStringLiteral("/NOPREVCHECK /NOHDBROWSER /DASHBOARD"));
    server = startPeer(1);
    ASSERT_TRUE(server);
    script({[this](frmConnect* d) { connectAs(d, demo); }});
    ASSERT_TRUE(window->Load());
    ASSERT_TRUE(waitFor([this] { return window->LogDisplay->ActionsRun.contains(laDatabaseOpened); }));
    frmLogDisplay* log = window->LogDisplay;
    // The cast gives null for a dashboard of another kind, and the assertion then stops the test
    // before the pointer is used.
    auto* face = dynamic_cast<cDashLogWindow*>(log->Dashboard());
    ASSERT_TRUE(face);
    uDashboard* dash = face->Dash();
    ASSERT_TRUE(log->mbUseDashboard);
    // isVisibleTo() asks whether the control would show if the log window did, so the answer does
    // not depend on the windows around it.
    EXPECT_TRUE(dash->isVisibleTo(log));
    // The dashboard panel's last row of pixels must not lie below the log panel's first: one
    // stands over the other without overlap.
    EXPECT_LE(log->pnlDashOuter->geometry().bottom(), log->pnlLogOuter->geometry().top());
    EXPECT_TRUE(dash->isVisibleTo(log));
    for (int i = 1; i <= 3; ++i)
        EXPECT_FALSE(dash->DashLogItem(i)) << i;
    EXPECT_TRUE(dash->lblDashStandby->isVisibleTo(dash));
    EXPECT_FALSE(dash->hovDashGo->isVisibleTo(dash));
    EXPECT_FALSE(dash->hovDashPause->isVisibleTo(dash));
    EXPECT_TRUE(dash->lblDashRunningInfo->text().isEmpty());
    EXPECT_TRUE(dash->hovAutoMode->isVisibleTo(dash));
    EXPECT_EQ(dash->hovAutoMode->Caption(), QStringLiteral("Preview Auto"));
    EXPECT_FALSE(dash->hovLiveMode->isVisibleTo(dash));
    // The figures of a running engine stay hidden in Standby.
    EXPECT_FALSE(log->pnlNextSegue->isVisibleTo(log));

    // This refers into the engine window, which goes when the database closes, so it may be used
    // only while the database is open. The signals below are sent by hand, as no engine runs in
    // Standby.
    auto& engine = TAEWindowHost::EngineWindow()->Logic();
    emit engine.TimeUntilSegueChanged(4.5f);
    EXPECT_EQ(log->pnlNextSegue->text(), QStringLiteral("0:04.5"));
    EXPECT_TRUE(log->pnlNextSegue->styleSheet().contains(QStringLiteral("#ff0000")))
        << log->pnlNextSegue->styleSheet().toStdString();
    // The same panel with more time left: 4.5 seconds gave red, 12 seconds must clear the style
    // again, so the colour does not stick once set.
    emit engine.TimeUntilSegueChanged(12.0f);
    EXPECT_TRUE(log->pnlNextSegue->styleSheet().isEmpty());
    emit engine.MenuSelected(laHome);
    EXPECT_TRUE(waitFor([log] { return log->ActionsRun.contains(laHome); }));
}

TEST_F(LoginRoad, RememberedDatabaseOpensWithoutTheChooser)
{
    server = startPeer(2);
    ASSERT_TRUE(server);
    {
        cKivClientSettings profile;
        // The profile is read before one value is changed, so that writing it back keeps its other
        // settings as they were.
        profile.ReadSettings(QStringLiteral("Profile1"));
        profile.RememberLastDB = true;
        ASSERT_TRUE(profile.WriteSettings(QStringLiteral("Profile1")));
        // The setter stores the name by itself: no WriteSettings follows it, yet the window made
        // later finds the name.
        profile.setLastDBName(QStringLiteral("Second"));
    }
    bool chooserSeen = false;
    Whenever watch([&] {
        if (auto* modal = QApplication::activeModalWidget(); modal && modal->objectName() == "cListChooser") {
            chooserSeen = true;
            // Should the chooser come up after all, it is closed here, so the test fails on its
            // check instead of hanging in a modal dialog.
            static_cast<QDialog*>(modal)->reject();
        }
        return false;
    });
    script({[this](frmConnect* d) { connectAs(d, demo); }});
    ASSERT_TRUE(window->Load());
    ASSERT_TRUE(waitFor([] { return gPlaySysLog != nullptr; }));
    EXPECT_FALSE(chooserSeen);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Talven Kiv - 127.0.0.1 - Second"));
}

TEST_F(LoginRoad, NoServerListeningGivesTheConnectionMessages)
{
    server = startPeer(1);
    ASSERT_TRUE(server);
    // The port is noted while the peer still holds it. Once the peer is gone, a connection to that
    // port is refused.
    const quint16 closedPort = server->commandPort();
    server.reset(); // nothing listens there any more
    Messages messages;
    // The dialog is filled in by hand because connectAs reads its ports from the peer, which no
    // longer exists. No user is typed, since the attempt ends before any login.
    script({[this, closedPort](frmConnect* d) {
        d->cboServerClosed->setEditText(QStringLiteral("127.0.0.1"));
        d->txtCmdPort->setText(QString::number(closedPort));
        d->uFilePathBrowse1->setFilePath(cache);
        QTest::mouseClick(d->cmdConnect, Qt::LeftButton);
    }});
    EXPECT_FALSE(window->Load());
    EXPECT_EQ(mPasses, 2u) << "the dialog came back";
    ASSERT_FALSE(messages.texts.isEmpty());
    EXPECT_EQ(messages.texts.last(),
              QStringLiteral("Unable to connect to the Remote Edit Server!\r\nPlease check your settings."));
    // Any messages before the last quote the system's own words for the problem, which differ
    // between machines, so only their fixed beginning is compared. With a single message the list
    // is empty and the loop checks nothing.
    for (const QString& text : messages.texts.mid(0, messages.texts.size() - 1))
        EXPECT_TRUE(
            text.startsWith(QStringLiteral("The connection to the Remote Talven system failed!\r\n\r\nThe "
                                           "problem was reported as \"")))
            << text.toStdString();
}

TEST_F(LoginRoad, RefusedSelectionLeavesTheUserLoggedInWithoutADatabase)
{
    server = startPeer(1);
    ASSERT_TRUE(server);
    server->faults().SelectionFailReason = QStringLiteral("Database locked");
    Messages messages;
    script({[this](frmConnect* d) { connectAs(d, demo); }});
    // The login itself succeeded, so Load() gives true although the database is then refused, and
    // the dialog does not come back.
    ASSERT_TRUE(window->Load());
    ASSERT_TRUE(waitFor([&] { return !messages.texts.isEmpty(); }));
    EXPECT_EQ(messages.texts.first(),
              QStringLiteral("The selected Database could not be opened!  The reason given was:\r\n") +
                  QStringLiteral("Database locked"));
    EXPECT_EQ(window->HistoryLines().last(), QStringLiteral("Failed to open database Main: Database locked"));
    EXPECT_TRUE(gPlaySysLog == nullptr);
    EXPECT_TRUE(window->mnuLogOpenDatabase->isEnabled()) << "File > Open Station Database retries";
    EXPECT_TRUE(window->LogDisplay->cmdOpenDatabase->isEnabled());
}

TEST_F(LoginRoad, ProgramEndingWhileTheDialogWaitsLeavesTheLoopCleanly)
{
    // The main window's unload deletes the dialog the connect loop is waiting on.
    script({[this](frmConnect*) { window->Unload(); }});
    // No peer is needed, as nothing connects. Load() has to notice that its dialog is gone and
    // return, without touching it or showing another.
    EXPECT_FALSE(window->Load());
    // Unloading does not delete the window object, so it can still be asked here; TearDown deletes
    // it.
    EXPECT_TRUE(window->IsUnloaded());
    EXPECT_EQ(mPasses, 1u);
}

TEST_F(LoginRoad, AnUnansweredLoginTimesOutWithItsWarningAndTheDialogComesBack)
{
    struct Case {
        const char* name;
        std::function<void(peer::PeerFaults&)> fault;
    };
    const Case cases[] = {
        {"silence", [](peer::PeerFaults& f) { f.Drop.insert(QStringLiteral("KIVC_LOGIN")); }},
        {"keep-alives without end",
         [](peer::PeerFaults& f) {
             // Keep-alives show a living connection but bring no answer to the login. One every 20
             // ms makes about 15 within the 300 ms allowed, so a limit that started again with
             // each line heard would never run out.
             f.KeepAliveOnly.insert(QStringLiteral("KIVC_LOGIN"));
             f.KeepAliveEveryMs = 20;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server = startPeer(1);
        ASSERT_TRUE(server);
        c.fault(server->faults());
        Messages messages;
        // The case before left this at 2. Without the reset the new window's first dialog would be
        // pass 2, past the single step, and would be cancelled before any login was tried.
        mPasses = 0;
        script({[this](frmConnect* d) {
            window->clsCmdChannel->setLoginTimeout(std::chrono::milliseconds(300));
            connectAs(d, demo);
        }});
        EXPECT_FALSE(window->Load()); // the second pass is cancelled
        EXPECT_EQ(mPasses, 2u);
        // The whole list is compared, so a second message, such as one about a failed login, would
        // fail the test.
        EXPECT_EQ(messages.texts,
                  QStringList{QStringLiteral("Timed out attempting to connect to the server!")});
        EXPECT_FALSE(window->HistoryLines().contains(QStringLiteral("Command Login Succeeded")));
        // Deleted within the loop because the next script() overwrites the pointer, and cleared so
        // that TearDown does not delete it again.
        delete window;
        window = nullptr;
    }
}

TEST_F(LoginRoad, SettingsThatCannotBeSavedAreReportedAndTheConnectionGoesOn)
{
    server = startPeer(1);
    ASSERT_TRUE(server);
    // A folder where the settings file should be: nothing can write it.
    const QString file = cKivClientSettings::ProfileFolder(QStringLiteral("Profile1")) + "/Settings.ini";
    const QString moved = file + QStringLiteral(".kept");
    // QFile::rename does not replace an existing file, so a copy left by an earlier run has to go
    // first or the settings would not be moved aside.
    QFile::remove(moved);
    QFile::rename(file, moved);
    ASSERT_TRUE(QDir().mkpath(file));
    Messages messages;
    script({[this](frmConnect* d) { connectAs(d, demo); }});
    // The result is kept and asserted only after the folder is removed and the file is back: a
    // failed assertion here would leave the test at once and the blocked settings behind for later
    // tests.
    const bool loaded = window->Load();
    QDir(file).removeRecursively();
    QFile::rename(moved, file);
    ASSERT_TRUE(loaded);
    ASSERT_FALSE(messages.texts.isEmpty());
    EXPECT_EQ(messages.texts.first(), QStringLiteral("Unable to save your settings!"));
    EXPECT_TRUE(waitFor([] { return gPlaySysLog != nullptr; }));
}

TEST_F(LoginRoad, CancelDuringTheAttemptEndsEveryWaitAtOnce)
{
    server = startPeer(1);
    ASSERT_TRUE(server);
    server->faults().KeepAliveOnly.insert(QStringLiteral("KIVC_LOGIN"));
    server->faults().KeepAliveEveryMs = 20;
    Messages messages;
    frmConnect* shown = nullptr;
    Whenever cancelWhileWaiting([&] {
        // Holds back until the peer has the login line, so that Cancel is pressed in the middle of
        // the wait and not before the attempt has begun.
        if (!shown || server->receivedLines().filter(QStringLiteral("KIVC_LOGIN")).isEmpty())
            return false;
        EXPECT_TRUE(shown->cmdCancel->isEnabled());
        QTest::mouseClick(shown->cmdCancel, Qt::LeftButton);
        return true;
    });
    script({[&](frmConnect* d) {
        shown = d;
        // With an hour allowed, the timeout can't be what ends the wait: the limit of 10 seconds
        // below is met only if Cancel does it.
        window->clsCmdChannel->setLoginTimeout(std::chrono::hours(1));
        connectAs(d, demo);
    }});
    QElapsedTimer took;
    took.start();
    EXPECT_FALSE(window->Load());
    EXPECT_LT(took.elapsed(), 10000);
    // A cancelled attempt leaves the loop for good: there is no second dialog and no message,
    // unlike a timeout.
    EXPECT_EQ(mPasses, 1u);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('|').toStdString();
}

TEST_F(LoginRoad, ALostConnectionDuringTheLoginIsReportedAsSuchNotAsALoginFailure)
{
    server = startPeer(1);
    ASSERT_TRUE(server);
    // The peer closes the connection when the login line arrives, so the client is waiting for an
    // answer that can't come.
    server->faults().CloseOn.insert(QStringLiteral("KIVC_LOGIN"));
    Messages messages;
    script({[this](frmConnect* d) { connectAs(d, demo); }});
    EXPECT_FALSE(window->Load());
    EXPECT_EQ(mPasses, 2u);
    // The loss could be noticed both by the connection and by the login waiting on it; the user
    // must hear of it once.
    ASSERT_EQ(messages.texts.size(), 1) << messages.texts.join('|').toStdString();
    EXPECT_TRUE(messages.texts.first().contains(cNetClientCmdChannel::LostConnectionText()));
    EXPECT_FALSE(messages.texts.first().contains(QStringLiteral("Login Authentication Failed")));
}

TEST_F(LoginRoad, TheLogsKeysWorkRightAfterLoginAndAfterTheSegueEditorLoadsAJoin)
{
    server = startSampleStation();
    ASSERT_TRUE(server);
    script({[this](frmConnect* d) { connectAs(d, demo); }});
    ASSERT_TRUE(window->Load());
    ASSERT_TRUE(
        waitFor([this] { return gPlaySysLog && window->LogDisplay->ActionsRun.contains(laDatabaseOpened); }));
    frmLogDisplay* log = window->LogDisplay;
    // A line without an entry has reference 0, so a value above 0 means the log's entries have
    // arrived and been drawn.
    ASSERT_TRUE(waitFor([log] { return log->Line(log->HighlightLine).Reference > 0; }));
    // Compares what is drawn on the highlighted line with the entry the log holds as highlighted;
    // a display left behind after a key shows up as a difference.
    auto drawnAtHighlight = [log] {
        return log->Line(log->HighlightLine).Reference == log->HighlightReference;
    };

    // Page Down, no click first: the log moves on past the lines shown and draws it.
    const double lastShown = log->Line(log->NumberVisibleLogLines - 1).Reference;
    // References follow when an entry was made, not its place: the log's order decides.
    auto atOrAfter = [](double From, double Reference) {
        // Walks the log forward from the first entry until it meets the second, which also counts
        // when both are the same. The end of the log sets From to 0 and stops the walk, and 2000
        // entries is the bound.
        for (int i = 0; i < 2000 && From > 0; ++i) {
            if (From == Reference)
                return true;
            const std::shared_ptr<cLogItem> next = gPlaySysLog->GetNextLogItem(From, false);
            From = next ? next->Reference : 0;
        }
        return false;
    };
    press(Qt::Key_PageDown, log);
    EXPECT_TRUE(atOrAfter(lastShown, log->HighlightReference)) << "Page Down right after login";
    EXPECT_TRUE(drawnAtHighlight());

    // The highlight on a song followed by a song, then the segue editor in the
    // log window opened by its Open button: it loads their join.
    double song = 0;
    std::shared_ptr<cLogItem> item = gPlaySysLog->GetLogItem(log->HighlightReference, false);
    // Looks from the highlight on for two neighbouring songs, neither of them deleted, and keeps
    // the first. It stops at the first pair, at the end of the log or after 500 entries; song then
    // stays 0 and the assertion below fails.
    for (int i = 0; i < 500 && item && !song; ++i) {
        const std::shared_ptr<cLogItem> next = gPlaySysLog->GetNextLogItem(item->Reference, false);
        auto playable = [](const cLogItem& e) { return e.ItemType == itSong && !(e.ItemStatus & stDeleted); };
        if (next && playable(*item) && playable(*next))
            song = item->Reference;
        item = next;
    }
    ASSERT_GT(song, 0);
    log->HighlightLine = 2;
    log->HighlightReference = song;
    log->UpdateDisplay(true, false, true);
    cLogSegueLink* link = SegueEditorActions::Link(*log);
    ASSERT_TRUE(link);
    auto* open = link->Editor()->findChild<QPushButton*>(QStringLiteral("cmdOpen"));
    ASSERT_TRUE(open);
    QTest::mouseClick(open, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return link->ItemReference(1) == log->HighlightReference; }))
        << "the editor took the highlighted join";
    const double joined = log->HighlightReference;
    bool end = false;
    // The neighbour is noted before any key is pressed, so Down is checked against the log's own
    // order. The end flag must stay false, or there would be no entry to move to.
    const double next = gPlaySysLog->GetItemReferenceByOffset(joined, 1, end);
    ASSERT_FALSE(end);
    ASSERT_GT(next, 0);

    // Down and Up move the log, and the editor follows.
    press(Qt::Key_Down);
    // The log moves within the key press and is checked at once; the editor follows in its own
    // time, so its side is awaited.
    EXPECT_DOUBLE_EQ(log->HighlightReference, next) << "Down after the join loaded";
    EXPECT_TRUE(drawnAtHighlight());
    EXPECT_TRUE(waitFor([&] { return link->ItemReference(1) == next; }));
    press(Qt::Key_Up);
    EXPECT_DOUBLE_EQ(log->HighlightReference, joined) << "Up";
    EXPECT_TRUE(drawnAtHighlight());
    EXPECT_TRUE(waitFor([&] { return link->ItemReference(1) == joined; }));
}

// The floating audio browser is made and placed at start-up, but the log is
// what the presenter sees after the login; the browser shows when an edit
// asks for a cart, and goes again when it is closed.
TEST_F(LoginRoad, TheAudioBrowserWaitsHiddenUntilACartIsAskedFor)
{
    // The browser is made only without the switch that SetUp gives, so the line is set again
    // before logInToMain() makes the window.
    cGeneralFunctions::SetCommandLine(QStringLiteral("/NOPREVCHECK"));
    server = startPeer(1);
    ASSERT_TRUE(server);
    ASSERT_NO_FATAL_FAILURE(logInToMain());
    // A browser shown by an event still waiting would be missed by the check below, so pending
    // events are handled first.
    QApplication::processEvents();
    ASSERT_TRUE(RemoteVoiceFN::gAudioBrowser);
    frmAudioBrowser* browser = RemoteVoiceFN::gAudioBrowser;
    EXPECT_TRUE(window->LogDisplay->isVisible());
    EXPECT_FALSE(browser->isVisible()) << "nothing stands over the log after the login";
    const QRect main = window->frameGeometry();
    EXPECT_EQ(browser->frameGeometry().right(), main.right()) << "placed at the main window's right edge";

    // Insert > Cart asks for the cart: the browser shows; Escape closes it with nothing chosen.
    bool shownForTheCart = false;
    // The insert action does not return until the browser is closed, so the key has to come from a
    // watcher running during that call.
    Whenever escape([&] {
        if (!browser->isVisible())
            return false;
        shownForTheCart = true;
        QTest::keyClick(browser, Qt::Key_Escape);
        return true;
    });
    // Marks how far the peer's record had got, so that the last check looks only at what the
    // insert sent.
    const int before = server->receivedLines().size();
    window->LogDisplay->ProcessAction(laInsertCart, -1, 0, false);
    EXPECT_TRUE(shownForTheCart);
    EXPECT_FALSE(browser->isVisible());
    EXPECT_TRUE(browser->Cancelled);
    EXPECT_TRUE(server->receivedLines().mid(before).filter(QStringLiteral("KIVC_ADDHDITEM")).isEmpty());
}

// The item menu's hook-player entry counts what the station's settings allow.
TEST_F(LoginRoad, TheHookPlayerEntryFollowsTheStationsLimit)
{
    server = startPeer(1);
    ASSERT_TRUE(server);
    auto row = server->store().database(QStringLiteral("Main"));
    ASSERT_TRUE(row);
    cStationSettings settings;
    // The station's other settings are loaded first and written back unchanged; only the limit
    // differs. The row goes into the store before the login, as the client takes the settings from
    // there.
    settings.LoadFromText(row->Settings);
    settings.HookPlayerMaxItems = 5;
    row->Settings = settings.SaveToText();
    server->store().putDatabase(*row, 1);
    ASSERT_NO_FATAL_FAILURE(logInToMain());
    ASSERT_TRUE(TAEWindowHost::EngineWindow());
    const QAction* entry = TAEWindowHost::EngineWindow()->MenuEntry(QStringLiteral("mnuLogHookPlayer"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->text(), QStringLiteral("Cue no more than 5 'Hooked' items in a Hook Player"));
}

void LoginRoad::logInWithTheKeysOnTheNotes()
{
    server = startPeer(1);
    ASSERT_TRUE(server);
    ASSERT_NO_FATAL_FAILURE(logInToMain());
    frmLogDisplay* log = window->LogDisplay;
    // The window has to be active first: setFocus() in an inactive window only notes the control
    // for later, and keys would go elsewhere.
    ASSERT_TRUE(kztest::activate(window));
    log->rtfLogNotes->setFocus();
    ASSERT_TRUE(kztest::waitForKeys(window, log->rtfLogNotes));
}

// Coming back to the main window from another window makes the log window
// the current one again, with the keys on the list rather than on the
// control that held them before.
TEST_F(LoginRoad, ReturningToTheLogGivesItTheKeys)
{
    ASSERT_NO_FATAL_FAILURE(logInWithTheKeysOnTheNotes());
    frmLogDisplay* log = window->LogDisplay;

    // The engine window, shown by the log's action, takes the activation.
    ASSERT_TRUE(log->ProcessAction(laDisplayEngine, -1, 0, false));
    frmTempoAudioEngine* engine = TAEWindowHost::EngineWindow();
    ASSERT_TRUE(engine && engine->isVisible());
    engine->activateWindow();
    ASSERT_TRUE(waitFor([engine] { return engine->isActiveWindow(); }));
    // Cleared while the engine window is in front, so that a value found afterwards can only have
    // come from the return to the main window.
    window->CurrentWindow = nullptr;

    ASSERT_TRUE(kztest::activate(window));
    EXPECT_EQ(window->CurrentWindow.data(), static_cast<QWidget*>(log));
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(log)) << "the keys reach the log's list";
}

// Coming back to the program from another one leaves the keys where the
// presenter had them.
TEST_F(LoginRoad, ReturningFromAnotherProgramLeavesTheKeysWhereTheyWere)
{
    ASSERT_NO_FATAL_FAILURE(logInWithTheKeysOnTheNotes());
    frmLogDisplay* log = window->LogDisplay;

    // No window of the program is active while the other one is.
    QApplication::setActiveWindow(nullptr);
    // No window of the program is active now, as when another program is in front. That is the
    // difference from the return out of the engine window, after which the list takes the keys.
    ASSERT_FALSE(window->isActiveWindow());
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(window->isActiveWindow());
    ASSERT_TRUE(kztest::waitForKeys(window));
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(log->rtfLogNotes));
}

// What a Connect writes: the program runs in a child process of this test,
// connects through its dialog and, once its main window shows the log, is
// killed, as a crash or a power cut would end it.
namespace connectwrites {

const char* const kMruKey = "Software\\Kestrane\\Talven v4\\Tools\\Remote Editing\\Dorid Ezodide\\MRU";

// Runs in the child process only. It does its own set-up, as the fixture is not used here, and
// takes ports, folder and output file from the environment its parent gave it.
void connectAndHang()
{
    QApplication::setApplicationName(QStringLiteral("Talven Kiv"));
    cGeneralFunctions::SetCommandLine(QStringLiteral("/NOPREVCHECK /NOHDBROWSER"));
    RemoteVoiceFN::gStartupPauseMs = 0;
    std::map<std::string, int> writes;
    std::mutex mutex;
    frmMain window;
    int passes = 0;
    QObject::connect(&window, &frmMain::ConnectDialogShown, &window, [&](frmConnect* d) {
        QTimer::singleShot(0, d, [&, d] {
            // A second dialog means the connect failed. Cancelling it makes Load() return false,
            // so the child ends with a failure that its parent can report.
            if (passes++ > 0)
                return d->cmdCancel_Click();
            // From the press of Connect on.
            kzos::setBeforeRenameHookForTest([&](const std::string& path) {
                std::lock_guard lock(mutex);
                // Counts by bare file name: "/a/b/user.reg" counts as "user.reg". A path without a
                // slash counts whole, since npos + 1 is 0.
                ++writes[path.substr(path.find_last_of('/') + 1)];
                // Returning true lets the rename go ahead; the hook only counts.
                return true;
            });
            shelltest::connectAs(d, {static_cast<quint16>(qEnvironmentVariableIntValue("KZ_CONNECT_CMD")),
                                     static_cast<quint16>(qEnvironmentVariableIntValue("KZ_CONNECT_DATA")),
                                     qEnvironmentVariable("KZ_CONNECT_CACHE"), QStringLiteral("demo"),
                                     QStringLiteral("demo")});
        });
    });
    ASSERT_TRUE(window.Load());
    ASSERT_EQ(
        kzos::waitUntil([&] { return window.LogDisplay->ActionsRun.contains(laDatabaseOpened); }, 30000),
        kzos::WaitResult::Condition);
    // The hook is taken off before the counts are read, which happens without the lock.
    kzos::setBeforeRenameHookForTest({});
    // Where this run keeps its files, and how often each was written.
    QStringList lines{QString::fromStdString(kzos::RegistryStore::global().folder()),
                      window.Settings()->ProfileFolder(QStringLiteral("Profile1")) +
                          QStringLiteral("/Settings.ini")};
    for (const auto& [name, count] : writes)
        lines << QString::fromStdString(name) + QLatin1Char(' ') + QString::number(count);
    const QString out = qEnvironmentVariable("KZ_CONNECT_OUT");
    // The parent takes the mere presence of the file as its signal. It is therefore written under
    // another name and renamed when complete, so the parent can't read half of it.
    QFile part(out + QStringLiteral(".part"));
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    part.write(lines.join(QLatin1Char('\n')).toUtf8());
    part.close();
    ASSERT_TRUE(QFile::rename(out + QStringLiteral(".part"), out));
    // Waits to be killed with the window still open, so nothing that would be saved while closing
    // can help. After two minutes without that, the run counts as failed.
    kzos::waitUntil([] { return false; }, 120000);
    ADD_FAILURE() << "the run was not killed";
}

} // namespace connectwrites

TEST(ConnectWrites, EachStoreFileOnceAndAllOfItOnDiskWhenTheProgramIsKilledAfterwards)
{
    // The same test plays both parts: the variable is set only for the child that the parent
    // starts further down.
    if (qEnvironmentVariable("KZ_CONNECT_ROLE") == QLatin1String("connect"))
        return connectwrites::connectAndHang();

    auto server = startPeer(1);
    ASSERT_TRUE(server);
    const QString out = kztest::newTempDir(QStringLiteral("connect")) + QStringLiteral("/written.txt");
    QProcess child;
    // The child gets a copy of this process's environment with its own entries added, so that
    // settings such as the display platform carry over.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("KZ_CONNECT_ROLE"), QStringLiteral("connect"));
    e.insert(QStringLiteral("KZ_CONNECT_CMD"), QString::number(server->commandPort()));
    e.insert(QStringLiteral("KZ_CONNECT_DATA"), QString::number(server->dataPort()));
    e.insert(QStringLiteral("KZ_CONNECT_CACHE"), kztest::newTempDir(QStringLiteral("cache")));
    e.insert(QStringLiteral("KZ_CONNECT_OUT"), out);
    child.setProcessEnvironment(e);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ConnectWrites.*")});
    // Also ends when the child stops early, for example on a failed assertion, so the failure is
    // reported with its output at once instead of after a minute.
    kzos::waitUntil([&] { return QFileInfo::exists(out) || child.state() == QProcess::NotRunning; }, 60000);
    ASSERT_TRUE(QFileInfo::exists(out)) << child.readAll().toStdString();
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));
    // Shows that the child was ended by the kill and did not finish by itself.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(written.readAll()).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 2);
    // The order is the one the child wrote: the registry's folder, the settings file, then a line
    // for each file written. Both paths must be taken off before the rest is read as counts.
    const std::string registry = lines.takeFirst().toStdString();
    const QString settings = lines.takeFirst();
    QMap<QString, int> counts;
    // Each line is split at its first space: "user.reg 1" gives the name "user.reg" and the count
    // 1.
    for (const QString& line : lines)
        counts[line.section(QLatin1Char(' '), 0, 0)] = line.section(QLatin1Char(' '), 1).toInt();
    // The twenty slots of the recent servers in one write; the profile's
    // settings at the press and its database once open, one write each.
    EXPECT_EQ(counts.value(QStringLiteral("user.reg")), 1) << lines.join(' ').toStdString();
    EXPECT_EQ(counts.value(QStringLiteral("Settings.ini")), 2) << lines.join(' ').toStdString();
    // Holds for files not named above as well: no file may be written more than twice.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        EXPECT_LE(it.value(), 2) << it.key().toStdString();

    // All of it on disk, read as the next start would.
    kzos::RegistryStore store(registry);
    EXPECT_EQ(store.readString(kzos::Hive::User, connectwrites::kMruKey, "mru1"), "127.0.0.1");
    // The slots are all stored though only one server is known, so unused ones have values too.
    EXPECT_EQ(store.values(kzos::Hive::User, connectwrites::kMruKey).size(), 20u);
    const auto value = [&](const char* section, const char* key) {
        return kzos::ini::readString(settings, QLatin1String(section), QLatin1String(key));
    };
    EXPECT_EQ(value("Server", "Address"), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(value("Server", "CommandPort"), QString::number(server->commandPort()));
    EXPECT_EQ(value("Login", "Username"), QStringLiteral("demo"));
    // The database becomes known only after the login, so these two values come from the second
    // write of the settings, while address, port and user were known at the press.
    EXPECT_EQ(value("Server", "LastDBName"), QStringLiteral("Main"));
    EXPECT_EQ(value("Server", "LastDBDescription"), QStringLiteral("Main studio"));
}
