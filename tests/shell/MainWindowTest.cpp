// The main window once logged in: recently used servers, tab buttons, the
// deferred-action queue, request counts and the item cache list.
#include "ShellTestSupport.h"

#include "controls/input/uHoverButton.h"
#include "controls/render/cGraphicsRenderer.h"
#include "controls/render/uStatus.h"
#include "controls/render/uTabStrip.h"
#include "dialogs/frmItemDetails.h"
#include "general/QuickWebLinks.h"
#include "general/enStatusReference.h"
#include "general/uFilePathBrowse.h"
#include "logview/LogFunctions.h"
#include "logview/frmLogDisplay.h"
#include "net/cKivClientSettings.h"
#include "net/cNetClientCmdChannel.h"
#include "net/frmConnect.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/gadwall/cRegistryFunctions.h"
#include "platform/os/WaitUntil.h"
#include "platform/sorrel/IPlaySysGeneral.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cLogItems.h"
#include "platform/sorrel/cStationSettings.h"
#include "shell/RemoteVoiceFN.h"
#include "shell/cAudioSettings.h"
#include "shell/frmAudioSettings.h"
#include "shell/frmMain.h"
#include "shell/frmOptions.h"
#include "shell/frmPlayers.h"
#include "shell/frmSocialMediaMessage.h"
#include "shell/frmSplash.h"
#include "tests/support/Waits.h"
#include <QCheckBox>
#include <QLineEdit>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <unistd.h>

using namespace shelltest;

namespace {

// Writes all twenty slots on each call, whatever the length of the list. QStringList::value gives
// an empty string past the end, so with three values mru4 to mru20 are overwritten with empty text
// and nothing from an earlier case survives. Slots count from 1 and the list from 0, hence i - 1.
void setMRU(const QStringList& values)
{
    for (int i = 1; i <= 20; ++i)
        cRegistryFunctions::SaveRegistryString(cRegistryFunctions::HKEY_CURRENT_USER_ROOT, frmMain::MRUKey(),
                                               QStringLiteral("mru%1").arg(i), values.value(i - 1));
}

// Counts from 1, as the registry slots do: stem "s" with count 3 gives s1, s2, s3.
QStringList numbered(const QString& stem, int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list.append(stem + QString::number(i));
    return list;
}

} // namespace

TEST(RecentServers, NewestFirstAtMostTwentyEmptySkipped)
{
    struct Case {
        const char* name;
        QStringList before;
        QString server;
        QStringList after;
    };
    QStringList full = numbered(QStringLiteral("s"), 20);
    // The new name takes the first place and s1 to s19 each move down one, so s20 is the entry
    // that drops out and the length stays at twenty.
    QStringList fullAfter = QStringList{QStringLiteral("new")} + full.mid(0, 19);
    // "server1" in the third slot matches the typed "Server1" although the case differs. It leaves
    // its old place, so the result has four entries and not five, and the typed spelling replaces
    // the stored one.
    QStringList moved{QStringLiteral("Server1"), QStringLiteral("a"), QStringLiteral("b"),
                      QStringLiteral("d")};
    const Case cases[] = {
        {"first server", {}, QStringLiteral("one"), {QStringLiteral("one")}},
        {"known server moves to the front, as typed",
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("server1"), QStringLiteral("d")},
         QStringLiteral("Server1"),
         moved},
        {"new server into a full list", full, QStringLiteral("new"), fullAfter},
        {"gaps are skipped when read",
         {QStringLiteral("a"), QString(), QStringLiteral("c")},
         QStringLiteral("a"),
         {QStringLiteral("a"), QStringLiteral("c")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setMRU(c.before);
        frmMain::AddMRUServer(c.server);
        EXPECT_EQ(frmMain::ReadMRUServers(), c.after);
        // setMRU stops at slot 20, so it would neither write nor clear an overflow entry. Reading
        // slot 21 directly shows that nothing was pushed past the limit, which a reader that stops
        // at twenty could hide.
        EXPECT_TRUE(cRegistryFunctions::GetRegistryString(cRegistryFunctions::HKEY_CURRENT_USER_ROOT,
                                                          frmMain::MRUKey(), QStringLiteral("mru21"),
                                                          QString())
                        .isEmpty());
    }
}

namespace {

// Gives each test a main window that has logged in to a peer started for that test. The connect
// dialog is filled in and pressed by a handler, so no one has to act on it, and SetUp ends only
// when the log object exists. A fatal failure in SetUp makes the test body be skipped, so tests
// may use the window without checking it again.
class LoggedIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        QApplication::setApplicationName(QStringLiteral("Talven Kiv"));
        cGeneralFunctions::SetCommandLine(QStringLiteral("/NOPREVCHECK /DEBUG=MAX"));
        RemoteVoiceFN::gStartupPauseMs = 0;
        server = startPeer(1);
        ASSERT_TRUE(server);
        window = std::make_unique<frmMain>();
        // Connected before Load, because the dialog comes up during start-up and a later
        // connection would miss it. The zero timer puts the input off until the event loop runs
        // again, after the signal's emission has returned, so the click does not run inside it.
        // With the dialog as context object, the call is dropped if the dialog is destroyed first.
        QObject::connect(window.get(), &frmMain::ConnectDialogShown, window.get(), [this](frmConnect* d) {
            QTimer::singleShot(0, d, [this, d] {
                ++passes;
                d->cboServerClosed->setEditText(QStringLiteral("127.0.0.1"));
                d->txtCmdPort->setText(QString::number(server->commandPort()));
                // A new cache folder for each pass, so no test finds items that another one has
                // stored.
                d->uFilePathBrowse1->setFilePath(kztest::newTempDir(QStringLiteral("cache")));
                d->txtUsernameClosed->setText(QStringLiteral("demo"));
                d->txtPasswordClosed->setText(QStringLiteral("demo"));
                // With connectPasses at 1, the first dialog connects and a second one is
                // cancelled. A dialog that comes back unexpectedly therefore ends at once and
                // shows up as passes == 2, where connecting again would hide it.
                if (passes <= connectPasses)
                    d->cmdConnect_Click();
                else
                    d->cmdCancel_Click();
            });
        });
        ASSERT_TRUE(window->Load());
        // Load returning true is not enough for the tests; the log object is the sign that the
        // login has gone through. Ten seconds is the upper limit, and the wait ends as soon as the
        // pointer is set.
        ASSERT_EQ(kzos::waitUntil([] { return gPlaySysLog != nullptr; }, 10000), kzos::WaitResult::Condition);
    }
    // Destroys the window while the peer is still there to see the connection end. Doing it here
    // and not in the destructor also lets a derived fixture undo its settings after the window has
    // gone.
    void TearDown() override { window.reset(); }

    // Waits up to two seconds for the queue to empty and drops the result, so a timeout passes
    // silently. A test that depends on an empty queue has to check it afterwards.
    void drain()
    {
        kzos::waitUntil([this] { return window->ActionQueue.isEmpty(); }, 2000);
    }

    std::unique_ptr<peer::StationPeer> server;
    // Declared after the server: members are destroyed in reverse order, so the window goes first
    // even when TearDown has not reset it.
    std::unique_ptr<frmMain> window;
    // Goes up once for each connect dialog that gets its input, so it also tells a test whether
    // the dialog has come back.
    int passes = 0;
    int connectPasses = 1; // the dialog's passes that press Connect; the next one cancels
};

} // namespace

TEST_F(LoggedIn, HistoryDockShownInDebugModeWithTheLogTab)
{
    EXPECT_TRUE(window->picHistoryDock->isVisible());
    ASSERT_EQ(window->mTabs.size(), 1);
    const tyLeftTab& tab = window->mTabs.first();
    EXPECT_EQ(tab.TabReference, ltLog);
    EXPECT_EQ(tab.Caption, QStringLiteral("Log"));
    QList<int32_t> actions;
    // Collected in table order, so the comparison below fixes the order of the buttons as well as
    // their actions.
    for (const tyTabButton& b : tab.Buttons)
        actions.append(b.Action);
    EXPECT_EQ(actions, (QList<int32_t>{20, 18, 8, 89}));
    EXPECT_EQ(window->hovLeft.at(1)->Caption(), QStringLiteral("SegEdit"));
    EXPECT_EQ(window->hovLeft.at(1)->toolTip(), QStringLiteral("Displays/Hides the Segue Editor"));
    // The log tab has four buttons, at indexes 0 to 3. The hover button at index 4 has no entry to
    // show and must stay hidden.
    EXPECT_FALSE(window->hovLeft.at(4)->isVisible());
    EXPECT_FALSE(window->mnuHelpContents->isVisible()) << "no help file";
    EXPECT_TRUE(window->mnuUpdateInfo->isVisible());
}

TEST_F(LoggedIn, TabButtonLooksFollowEnabledAndHighlit)
{
    const auto& pictures = window->imgListTabButtons;
    uHoverButton* segEdit = window->hovLeft.at(1);
    // A highlit button uses the "hi" picture both at rest and under the pointer, and the plain one
    // while pressed, so a press remains visible.
    window->SetTabButtonHighlit(ltLog, laToggleSegEditor, true);
    EXPECT_EQ(segEdit->Picture().Image, pictures.value(QStringLiteral("logsegedithi")).Image);
    EXPECT_EQ(segEdit->HovPicture().Image, pictures.value(QStringLiteral("logsegedithi")).Image);
    EXPECT_EQ(segEdit->DownPicture().Image, pictures.value(QStringLiteral("logsegedit")).Image);

    // One call with kAllTabButtons covers the whole tab. The highlight of button 1 has not been
    // taken back, so the pass with j == 1 also shows that the disabled look wins over the highlit
    // one.
    window->SetTabButtonEnabled(ltLog, kAllTabButtons, false);
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        const QString key = window->mTabs.first().Buttons.at(j).ImageKey + QStringLiteral("dis");
        EXPECT_EQ(window->hovLeft.at(j)->Picture().Image, pictures.value(key).Image);
        EXPECT_EQ(window->hovLeft.at(j)->ForeColour(), window->GraphicsRenderer()->InnerColour());
        // Disabled is a state of the tab table and the drawing, not of the widget. Clicks still
        // arrive, so hovLeft_Click itself has to hold the action back.
        EXPECT_TRUE(window->hovLeft.at(j)->isEnabled()) << "still clickable";
    }
    // A click on a disabled button only hands the focus back to the log window.
    const auto before = window->LogDisplay->ActionsRun;
    window->hovLeft_Click(3);
    // Both checks are needed: the idle timer shows that nothing is pending, and the unchanged list
    // shows that nothing ran at once. With the list alone, an action still waiting for its delay
    // would go unnoticed.
    EXPECT_FALSE(window->LogDisplay->tmrProcessActionDelay->isActive()) << "no action waits for the timer";
    EXPECT_EQ(window->LogDisplay->ActionsRun, before);

    window->SetTabButtonEnabled(ltLog, kAllTabButtons, true);
    // The same click on the enabled button must not run the action directly. The list is compared
    // once straight after the click, when it has to be unchanged, and again after waiting for it
    // to grow.
    window->hovLeft_Click(3);
    EXPECT_EQ(window->LogDisplay->ActionsRun, before) << "the action waits for the log window's timer";
    ASSERT_EQ(kzos::waitUntil([&] { return window->LogDisplay->ActionsRun.size() > before.size(); }, 2000),
              kzos::WaitResult::Condition);
    EXPECT_EQ(window->LogDisplay->ActionsRun.last(), laDisplayCartBrowser);

    const int16_t tabBefore = window->tbsLeft->SelectedTab();
    // A tab number without a table entry must leave the selection alone, so the value read before
    // the call is expected again.
    window->SetActiveTab(1, true);
    EXPECT_EQ(window->tbsLeft->SelectedTab(), tabBefore) << "tab 1 is not in the table";
}

TEST_F(LoggedIn, UnknownQueueEntriesAreDroppedAndIdleReportsQueueOnce)
{
    // Start-up may have left entries behind, and the size check further down counts from an empty
    // queue.
    drain();
    // One entry names an action that does not exist and the next has no action parameter at all.
    // Both must be taken off the queue; an entry that stayed would keep it from ever becoming
    // empty.
    window->QueueAction(
        cGeneralFunctions::AddParameter(QString(), QStringLiteral("action"), QStringLiteral("fly")));
    window->QueueAction(QStringLiteral(" nothing=here"));
    drain();
    EXPECT_TRUE(window->ActionQueue.isEmpty());

    auto* channel = window->clsCmdChannel;
    // The signals are raised straight on the channel, without traffic from the peer. No event loop
    // runs between the two reports and the count, so the first entry cannot have been processed
    // already and the 1 really means that the second was not added.
    emit channel->NetworkActive(false);
    emit channel->NetworkActive(false);
    EXPECT_EQ(window->ActionQueue.size(), 1) << "two idle reports, one entry";
    emit channel->NetworkActive(true);
    EXPECT_TRUE(window->ActionQueue.isEmpty()) << "activity again removes it";
    // This time the idle entry is left to run, and the searching picture has to be hidden once it
    // has.
    emit channel->NetworkActive(false);
    drain();
    EXPECT_FALSE(window->LogDisplay->picSearching->isVisible());
}

TEST_F(LoggedIn, RequestCountsOfABurst)
{
    auto* channel = window->clsCmdChannel;
    QStringList shown;
    // No label text is read until all three requests are open, so the first entry in shown tells
    // what the second and third start did to the label: nothing.
    for (int i = 0; i < 3; ++i)
        emit channel->RequestStarted();
    shown.append(window->LogDisplay->lblActivity->text());
    // Each completion moves on to the next request, up to the total: after the first it is 2 of 3,
    // after the second 3 of 3, and the third has no next one and stays at 3 of 3.
    for (int i = 0; i < 3; ++i) {
        emit channel->RequestComplete();
        shown.append(window->LogDisplay->lblActivity->text());
    }
    // The first request shows 1 of 1; the total shows again as each one completes.
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("Processing...1 of 1"), QStringLiteral("Processing...2 of 3"),
                           QStringLiteral("Processing...3 of 3"), QStringLiteral("Processing...3 of 3")}));
    // When the last request of a burst completes, both counts start over. Without that the label
    // would read 4 of 4 here.
    emit channel->RequestStarted();
    EXPECT_EQ(window->LogDisplay->lblActivity->text(), QStringLiteral("Processing...1 of 1"));
    // Balances the start above, so no request is left open when the window is torn down.
    emit channel->RequestComplete();
}

TEST_F(LoggedIn, LogSectionsFillTheHistoryAndTheCacheList)
{
    auto* channel = window->clsCmdChannel;
    auto section = std::make_shared<cLogItems>();
    for (const char* title : {"Intro", "News"}) {
        auto item = std::make_shared<cLogItem>();
        item->ItemTitle = QString::fromLatin1(title);
        section->Add(item);
    }
    emit channel->LogSection(section, false);
    // A null section is valid input: it counts as 0 items in the history, and the two titles
    // already in the cache list must remain.
    emit channel->LogSection(nullptr, true);
    // Start-up has written history lines of its own, so only the last two are compared.
    EXPECT_EQ(window->HistoryLines().mid(window->HistoryLines().size() - 2),
              (QStringList{QStringLiteral("Received Log Section.  2 items."),
                           QStringLiteral("Received Log Section.  0 items.")}));
    EXPECT_EQ(window->CacheLines(), (QStringList{QStringLiteral("F:Intro"), QStringLiteral("F:News")}));
}

TEST_F(LoggedIn, CaptionForms)
{
    // A given text is used whatever else applies. Without one, true as the first argument brings
    // in the server address typed into the connect dialog, and false leaves the bare application
    // name set in SetUp.
    EXPECT_EQ(window->BuildCaption(false, QStringLiteral("Main")), QStringLiteral("Talven Kiv - Main"));
    EXPECT_EQ(window->BuildCaption(true, QString()), QStringLiteral("Talven Kiv - 127.0.0.1"));
    EXPECT_EQ(window->BuildCaption(false, QString()), QStringLiteral("Talven Kiv"));
}

TEST_F(LoggedIn, ClosingTheWindowDoesNotOfferTheDialogAgain)
{
    window->mnuExit->trigger();
    // The connection closed on both sides: what would bring the dialog back has come.
    EXPECT_TRUE(kztest::waitFor([this] { return window->IsUnloaded() && server->connectionCount() == 0; }));
    EXPECT_EQ(passes, 1);
    EXPECT_TRUE(window->IsUnloaded());
    // The window object still exists at this point, held by the fixture, so it is the unload and
    // not the destructor that has to clear the global pointer.
    EXPECT_TRUE(gPlaySysGeneral == nullptr);
}

TEST(Splash, IconsOutsideTheRowAreIgnored)
{
    frmSplash& splash = frmSplash::Instance();
    // Icon numbers count from 1, so 1 and 2 are valid here, while the lists of keys and labels
    // count from 0: icon 1 is found at(0).
    splash.setNumberIcons(2);
    splash.SetIconInfo(1, QStringLiteral("localon"), QStringLiteral("Local Settings"));
    EXPECT_EQ(splash.LastIconChangedIndex(), 1);
    // The nearest numbers outside each end of the row. The last changed index must stay at 1,
    // which shows that the call had no effect and was not moved to a neighbouring icon.
    for (int16_t index : {0, 3}) {
        splash.SetIconInfo(index, QStringLiteral("playout"), QStringLiteral("x"));
        EXPECT_EQ(splash.LastIconChangedIndex(), 1) << index;
    }
    // An unknown picture key keeps the old picture but takes the caption.
    splash.SetIconInfo(1, QStringLiteral("nosuchkey"), QStringLiteral("Other"));
    EXPECT_EQ(splash.IconKeys.at(0), QStringLiteral("localon"));
    EXPECT_EQ(splash.lblIconDescription.at(0)->text(), QStringLiteral("Other"));
    splash.SetCurrentAction(QStringLiteral("Creating Playout Interfaces"));
    EXPECT_EQ(splash.lblStatus->text(), QStringLiteral("Creating Playout Interfaces"));
    // The splash is one shared instance, so it is unloaded here to keep its icons and captions out
    // of later tests.
    frmSplash::Unload();
    EXPECT_FALSE(frmSplash::IsLoaded());
}

TEST(AudioSettings, DevicesChosenInTheDialogStayInTheProfile)
{
    cAudioSettings settings;
    // The result is not checked here, as the profile need not exist yet. The same call further
    // down must succeed, because by then the profile has been saved.
    settings.LoadProfile(QStringLiteral("Wrenfield"), 0, 12);
    // Decides how many device boxes the dialog makes. Players count from 1 and boxes from 0, so
    // player 2 belongs to cboPlayerDevice.at(1).
    settings.NumberPlayers = 2;
    // A device that is not there now stays chosen; the boxes show descriptions.
    settings.setPlayerDeviceName(2, QStringLiteral("plughw:9,0"));
    frmAudioSettings dialog;
    dialog.LoadSettings(settings);
    ASSERT_EQ(dialog.cboPlayerDevice.size(), 2);
    // The default device is kept as an empty name in the item data, while the visible text is a
    // description. Code that saved the text in place of the data would store something that is no
    // device name.
    EXPECT_EQ(dialog.cboPlayerDevice.at(0)->currentData().toString(), QString());
    EXPECT_NE(dialog.cboPlayerDevice.at(0)->currentText(), QStringLiteral("default"));
    EXPECT_EQ(dialog.cboPlayerDevice.at(1)->currentData().toString(), QStringLiteral("plughw:9,0"));
    // Two separate steps: SaveSettings moves the choices from the boxes into the object, and
    // SaveProfile stores the object.
    dialog.SaveSettings(settings);
    ASSERT_TRUE(settings.SaveProfile());

    // A second object, so the values can only come from the stored profile and not from what the
    // first one still holds.
    cAudioSettings reread;
    EXPECT_TRUE(reread.LoadProfile(QStringLiteral("Wrenfield"), 0, 12));
    EXPECT_EQ(reread.NumberPlayers, 2);
    EXPECT_EQ(reread.PlayerDeviceName(1), QString()) << "the default device";
    EXPECT_EQ(reread.PlayerDeviceName(2), QStringLiteral("plughw:9,0"));
}

namespace {

// Frame and title bar inside the screen's work area, the players strip whole.
void expectWholeOnScreen(const frmMain& window)
{
    // The available geometry leaves out areas reserved by the desktop, such as a task bar, so it
    // can be smaller than the screen.
    const QRect area = window.screen()->availableGeometry();
    // Writes a rectangle as "x,y WxH" in a std::string, which the test framework can print in a
    // failure message.
    auto text = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4")
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height())
            .toStdString();
    };
    EXPECT_TRUE(area.contains(window.frameGeometry()))
        << "frame " << text(window.frameGeometry()) << " outside the work area " << text(area);
    // Guards the check before it: where windows have no frame, both heights are equal and the
    // containment would say nothing about the title bar.
    EXPECT_GT(window.frameGeometry().height(), window.geometry().height()) << "the frame is counted";
    const QWidget* body = window.centralWidget();
    // QRect::bottom() is the last row inside the rectangle, y + height - 1. In a body 600 high the
    // lowest allowed value is 599, hence the - 1 here and in the loop over the players.
    EXPECT_LE(window.picPlayers->geometry().bottom(), body->height() - 1);
    EXPECT_EQ(window.Players->height(), window.picPlayers->height());
    for (const QWidget* player : window.Players->ctlPlayer)
        EXPECT_LE(player->geometry().bottom(), window.Players->height() - 1);
}

} // namespace

TEST_F(LoggedIn, WindowFitsTheScreenFrameIncludedAlsoAfterAReconnect)
{
    expectWholeOnScreen(*window);
    // Has to be set before the disconnect: with the default of 1 the second dialog would be
    // cancelled and the window would not come back.
    connectPasses = 2;
    window->mnuDisconnect->trigger();
    // passes reaches 2 before the second login has gone through, so the window must also be
    // visible and the log object present before anything is measured.
    ASSERT_EQ(kzos::waitUntil([this] { return passes == 2 && window->isVisible() && gPlaySysLog; }, 10000),
              kzos::WaitResult::Condition);
    // Lets pending move, resize and layout events arrive, so that the geometry read next is the
    // final one.
    QApplication::processEvents();
    expectWholeOnScreen(*window);
}

TEST_F(LoggedIn, ProgressAndStatusMessages)
{
    frmLogDisplay* log = window->LogDisplay;
    auto* c = window->clsCmdChannel;
    // Each step raises one event and gives back the cancel flag the handler set.
    using Raise = std::function<bool()>;
    // For signals without a cancel argument. Returning false lets these steps share the comparison
    // with cancelBack, whose default is false.
    auto plain = [](auto emitter) -> Raise {
        return [emitter] {
            emitter();
            return false;
        };
    };
    // The signal carries a reference to the local flag. The handler must have written to it by the
    // time the emission returns, so this depends on a direct connection.
    auto cancellable = [](auto emitter) -> Raise {
        return [emitter] {
            bool cancel = false;
            emitter(cancel);
            return cancel;
        };
    };
    const QString a = QStringLiteral("A12"), b = QStringLiteral("B7"), u = QStringLiteral("C3");
    struct Step {
        const char* what;
        Raise raise;
        int32_t reference;
        QString shown;                // the message of that reference afterwards; empty: none
        bool cancelBack = false;      // what the handler gave back
        bool pressDuringLoop = false; // the cancel button is pressed in the handler's pass of the loop
        int button = -1;              // the cancel button afterwards: 0 hidden, 1 shown, -1 either
    };
    // The steps share one window and run in order; moving one changes what later ones see. The
    // press during "compress 20" comes too late for that report but makes 30 return true, and the
    // flag then stays set through the de-compress and scan steps until the server preparation
    // clears it. Percentages are remembered too: 30 was the last one shown, so the second compress
    // ignores its first 30. Completion with true ends A12, which was cancelled, but leaves the
    // message of B7, which was not, until the item is reported unavailable.
    const Step steps[] = {
        {"prepare started", plain([c] { emit c->AudioPrepareStarted(); }), srCartAudio, "Preparing Cart"},
        {"prepare 0, as remembered", plain([c] { emit c->AudioPrepareProgress(0); }), srCartAudio,
         "Preparing Cart"},
        {"prepare 40", plain([c] { emit c->AudioPrepareProgress(40); }), srCartAudio, "Preparing Cart...40%"},
        {"prepare finished", plain([c] { emit c->AudioPrepareFinished(); }), srCartAudio, ""},
        {"compress started", plain([c] { emit c->CompressStarted(); }), srCartAudio, "Compressing Cart"},
        {"compress 0", cancellable([c](bool& k) { emit c->CompressProgress(0, k); }), srCartAudio,
         "Compressing Cart"},
        {"compress 10", cancellable([c](bool& k) { emit c->CompressProgress(10, k); }), srCartAudio,
         "Compressing Cart...10%"},
        {"compress reads the flag before its loop",
         cancellable([c](bool& k) { emit c->CompressProgress(20, k); }), srCartAudio,
         "Compressing Cart...20%", false, true},
        {"compress cancelled", cancellable([c](bool& k) { emit c->CompressProgress(30, k); }), srCartAudio,
         "Compressing Cart...30%", true},
        {"compress finished", plain([c] { emit c->CompressFinished(); }), srCartAudio, ""},
        {"second compress", plain([c] { emit c->CompressStarted(); }), srCartAudio, "Compressing Cart"},
        {"first report equal to the last one shown",
         cancellable([c](bool& k) { emit c->CompressProgress(30, k); }), srCartAudio, "Compressing Cart",
         true},
        {"compress finished again", plain([c] { emit c->CompressFinished(); }), srCartAudio, ""},
        {"de-compress started", plain([c] { emit c->DeCompressStarted(); }), srCartAudio,
         "De-compressing Cart"},
        {"de-compress 50", cancellable([c](bool& k) { emit c->DeCompressProgress(50, k); }), srCartAudio,
         "De-compressing Cart...50%", true},
        {"de-compress finished", plain([c] { emit c->DeCompressFinished(); }), srCartAudio, ""},
        {"scan started", plain([c] { emit c->PeakScanStarted(); }), srPeakScan, "Scanning Cart"},
        {"scan 5", cancellable([c](bool& k) { emit c->PeakScanProgress(5, k); }), srPeakScan,
         "Scanning Cart...5%", true},
        {"scan finished", plain([c] { emit c->PeakScanFinished(); }), srPeakScan, ""},
        {"server prepares, the flag cleared", plain([c, a] { emit c->HDDownloadPrepare(a); }), srCartAudio,
         "Talven System Preparing Cart A12", false, false, 0},
        {"server preparation 30", plain([c, a] { emit c->HDDownloadPrepareProgress(a, 30); }), srCartAudio,
         "Talven System Preparing Cart A12...30%"},
        {"download started", plain([c, a] { emit c->HDDownloadStarted(a); }), srCartAudio,
         "Downloading Cart A12", false, false, 1},
        {"download 0", cancellable([c, a](bool& k) { emit c->HDDownloadProgress(a, 0, k); }), srCartAudio,
         "Downloading Cart A12"},
        {"download reads the flag after its loop",
         cancellable([c, a](bool& k) { emit c->HDDownloadProgress(a, 60, k); }), srCartAudio,
         "Downloading Cart A12...60%", true, true},
        {"cancelled download complete", plain([c, a] { emit c->HDDownloadComplete(a, true); }), srCartAudio,
         ""},
        {"next download", plain([c, b] { emit c->HDDownloadStarted(b); }), srCartAudio,
         "Downloading Cart B7"},
        {"failed download leaves the panel", plain([c, b] { emit c->HDDownloadComplete(b, true); }),
         srCartAudio, "Downloading Cart B7"},
        {"item unavailable", plain([c, b] { emit c->HDItemUnavailable(b, QStringLiteral("gone")); }),
         srCartAudio, ""},
        {"upload started", plain([c, u] { emit c->HDUploadStarted(u); }), srCartAudio, "Uploading Cart C3"},
        {"upload 60, its own memory", cancellable([c, u](bool& k) { emit c->HDUploadProgress(u, 60, k); }),
         srCartAudio, "Uploading Cart C3...60%"},
        {"server saves", plain([c, u] { emit c->HDUploadSaveProgress(u, 99); }), srCartAudio,
         "Saving Cart C3 on the server"},
        {"upload complete", plain([c, u] { emit c->HDUploadComplete(u); }), srCartAudio, ""},
    };
    // Returns every message with the reference, not just the first. A progress report that added a
    // message where it should replace one would give two texts and fail the comparison.
    auto messagesOf = [log](int32_t reference) {
        QStringList texts;
        for (const tyStatusMessage& m : log->pnlStatus->Messages())
            if (m.Reference == reference)
                texts.append(m.Message);
        return texts;
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The press is posted, not made: it runs only when the handler lets the event loop turn.
        // That separates the two kinds of handler: one that reads the flag before its loop returns
        // false for this step, one that reads it afterwards returns true.
        if (step.pressDuringLoop)
            QMetaObject::invokeMethod(
                log, [log] { log->CancelOperation = true; }, Qt::QueuedConnection);
        EXPECT_EQ(step.raise(), step.cancelBack);
        const QString& shown = step.shown;
        EXPECT_EQ(messagesOf(step.reference), shown.isEmpty() ? QStringList() : QStringList{shown});
        // Only steps that name a button state are checked; -1 makes no claim about the button or
        // the flag.
        if (step.button >= 0) {
            EXPECT_EQ(log->CancelOpBtnVisible(), step.button == 1);
            EXPECT_FALSE(log->CancelOperation) << "showing or hiding the button clears the flag";
        }
    }
    // Scan messages have a reference of their own, which the steps after the scan do not look at.
    // This catches one that came back during them.
    EXPECT_TRUE(messagesOf(srPeakScan).isEmpty());
}

TEST(UpdateNotes, MarkedReadOnlyWhenShown)
{
    struct Case {
        const char* name;
        bool file;
        bool viewerShows;
        int opened;
        bool marked;
    };
    // In the middle case the viewer is called once but fails, so the notes must not count as seen
    // and one message is expected. A missing file gives neither a call nor a message.
    const Case cases[] = {
        {"no notes file", false, true, 0, false},
        {"the viewer fails", true, false, 1, false},
        {"shown", true, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString key = frmMain::UpdateNotesKey();
        // The stored date outlives a test run. Emptying it makes each case start as if no notes
        // had ever been shown.
        cRegistryFunctions::SaveRegistryString(cRegistryFunctions::HKEY_CURRENT_USER_ROOT, key,
                                               QStringLiteral("UpdateInformationFileDateUTC"), QString());
        // Only the folder is created here, so the path names no file unless the case writes one.
        const QString notes = kztest::newTempDir(QStringLiteral("notes")) + QStringLiteral("/Updates.rtf");
        if (c.file) {
            // The block ends the file's lifetime, which flushes and closes it before the window
            // looks at it.
            QFile file(notes);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("{\\rtf1 New in this version.}");
        }
        Messages messages;
        frmMain window;
        int opened = 0;
        // Takes the place of the real viewer. It counts its calls and reports success or failure
        // as the case wants, so no outside program is started.
        window.OpenUpdateNotes = [&](const QString& file) {
            EXPECT_EQ(file, notes);
            ++opened;
            return c.viewerShows;
        };
        EXPECT_EQ(window.ShowUpdateInformation(notes), c.marked);
        EXPECT_EQ(opened, c.opened);
        // Asks the stored state, not just the return value: after a failed viewer the file still
        // counts as newer and will be offered again, after a shown one it does not.
        EXPECT_EQ(kzGeneral::UpdatesFileIsNewer(notes, key), c.file && !c.marked);
        EXPECT_EQ(messages.texts.size(), c.file && !c.viewerShows ? 1 : 0);
    }
}

TEST_F(LoggedIn, StartUpSaysWhenThePageEngineRunsWithoutItsSandbox)
{
    QFile trace(kzGeneral::DebugLogFile());
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly)) << trace.fileName().toStdString();
    // Compared in both directions below: the line has to be in the log when the sandbox is off,
    // and must be absent when it is on.
    const bool said = trace.readAll().contains("The web window's page engine runs without its sandbox");
    // The engine refuses its sandbox to a process running as root.
    EXPECT_EQ(said, geteuid() == 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"));
}

namespace {

// The social-post folder set up before the program starts.
class LoggedInWithSocialFolder : public LoggedIn {
protected:
    void SetUp() override
    {
        folder = kztest::newTempDir(QStringLiteral("social"));
        ASSERT_TRUE(QuickWebLinks::SetSocialPostFolder(folder));
        LoggedIn::SetUp();
    }
    void TearDown() override
    {
        // The window goes first, then the setting is emptied. The setting does not end with the
        // fixture, and a folder left behind would break the test that expects no insert button.
        LoggedIn::TearDown();
        QuickWebLinks::SetSocialPostFolder(QString());
    }
    QString folder;
};

} // namespace

TEST_F(LoggedInWithSocialFolder, TheSocialPostFolderSettingOffersInsertFile)
{
    ASSERT_TRUE(gPlaySysGeneral);
    EXPECT_EQ(gPlaySysGeneral->FileLocation(12), folder);
    frmSocialMediaMessage dialog(window.get());
    // The dialog is never shown, so isVisible() would be false for any of its children. isHidden()
    // tells whether the button itself was hidden, which is the point here and in the test without
    // a folder.
    EXPECT_FALSE(dialog.cmdSocialInsertFile->isHidden());
}

TEST_F(LoggedIn, WithoutASocialPostFolderThereIsNothingToInsert)
{
    frmSocialMediaMessage dialog(window.get());
    EXPECT_TRUE(dialog.cmdSocialInsertFile->isHidden());
}

TEST_F(LoggedIn, ItemDetailsOpenANewWindowForTheCart)
{
    // The opener is a replaceable function, so it is checked to be set before it is called.
    ASSERT_TRUE(LogFunctions::OpenItemDetails);
    // Each match adds 1, since the comparison turns into 0 or 1 in the sum. Counting before and
    // after keeps the test independent of detail windows that are already open.
    auto count = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<frmItemDetails*>(w) != nullptr;
        return n;
    };
    const int before = count();
    ASSERT_TRUE(LogFunctions::OpenItemDetails(QStringLiteral("1"), 0));
    ASSERT_TRUE(LogFunctions::OpenItemDetails(QStringLiteral("2"), 0));
    // Two carts must give two windows: the second call may not reuse the first one.
    EXPECT_EQ(count(), before + 2);
    // The list is a copy, so closing windows inside the loop does not disturb it. They are closed
    // to leave none behind for later tests.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<frmItemDetails*>(w)) {
            // No database on this station log: the narrow window, without the scheduling panel.
            EXPECT_FALSE(d->HistoryEnabled());
            EXPECT_TRUE(d->isVisible());
            d->close();
        }
    }
}

TEST_F(LoggedIn, OptionsFromTheSettingsMenuApplyToTheOpenStation)
{
    ASSERT_TRUE(window->mnuOptions->isEnabled());
    ASSERT_TRUE(RemoteVoiceFN::gStationSettings);
    bool shown = false;
    // Set up before the menu action, because the dialog has to be answered while the trigger is
    // still running. The function returns false until a visible options dialog is found, and true
    // once it has been filled in and confirmed.
    Whenever act([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<frmOptions*>(w); d && d->isVisible()) {
                shown = true;
                // A click toggles the box, so it is made only when the box is not checked yet.
                // Clicking, unlike setChecked, also emits clicked for whatever listens to it.
                if (!d->chkOverrideLevelTrigger->isChecked())
                    d->chkOverrideLevelTrigger->click();
                if (!d->chkVCLevelTrigger->isChecked())
                    d->chkVCLevelTrigger->click();
                d->txtVCTriggerLevel->setText(QStringLiteral("40"));
                emit d->cmdOK->Click();
                return true;
            }
        return false;
    });
    window->mnuOptions->trigger();
    // Without this check, a dialog that never appeared would show up only as a wrong level below.
    EXPECT_TRUE(shown);
    // Read from the settings of the station that is already open, so the new level must apply
    // without logging in again.
    EXPECT_EQ(RemoteVoiceFN::gStationSettings->TriggerLevel, 40);
    EXPECT_FALSE(window->Settings()->VCUseDBLevelTrigger);
}
