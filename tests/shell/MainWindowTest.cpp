// The main window once logged in: recently used servers, tab buttons, the
// deferred-action queue, request counts and the item cache list.
#include "ShellTestSupport.h"

#include "controls/input/uHoverButton.h"
#include "controls/render/cGraphicsRenderer.h"
#include "controls/render/uTabStrip.h"
#include "net/cNetClientCmdChannel.h"
#include "net/frmConnect.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/gadwall/cRegistryFunctions.h"
#include "platform/os/WaitUntil.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cLogItems.h"
#include "shell/RemoteVoiceFN.h"
#include "shell/cAudioSettings.h"
#include "shell/frmAudioSettings.h"
#include "shell/frmLogDisplay.h"
#include "shell/frmMain.h"
#include "shell/frmSplash.h"
#include "general/uFilePathBrowse.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace shelltest;

namespace {

void setMRU(const QStringList& values)
{
    for (int i = 1; i <= 20; ++i)
        cRegistryFunctions::SaveRegistryString(cRegistryFunctions::HKEY_CURRENT_USER_ROOT, frmMain::MRUKey(),
                                               QStringLiteral("mru%1").arg(i), values.value(i - 1));
}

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
    QStringList fullAfter = QStringList{QStringLiteral("new")} + full.mid(0, 19);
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
        EXPECT_TRUE(cRegistryFunctions::GetRegistryString(cRegistryFunctions::HKEY_CURRENT_USER_ROOT,
                                                          frmMain::MRUKey(), QStringLiteral("mru21"),
                                                          QString())
                        .isEmpty());
    }
}

namespace {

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
        QObject::connect(window.get(), &frmMain::ConnectDialogShown, window.get(), [this](frmConnect* d) {
            QTimer::singleShot(0, d, [this, d] {
                ++passes;
                d->cboServerClosed->setEditText(QStringLiteral("127.0.0.1"));
                d->txtCmdPort->setText(QString::number(server->commandPort()));
                d->uFilePathBrowse1->setFilePath(kztest::newTempDir(QStringLiteral("cache")));
                d->txtUsernameClosed->setText(QStringLiteral("demo"));
                d->txtPasswordClosed->setText(QStringLiteral("demo"));
                if (passes == 1)
                    d->cmdConnect_Click();
                else
                    d->cmdCancel_Click();
            });
        });
        ASSERT_TRUE(window->Load());
        ASSERT_EQ(kzos::waitUntil([] { return gPlaySysLog != nullptr; }, 10000), kzos::WaitResult::Condition);
    }
    void TearDown() override { window.reset(); }

    void drain()
    {
        kzos::waitUntil([this] { return window->ActionQueue.isEmpty(); }, 2000);
    }

    std::unique_ptr<peer::StationPeer> server;
    std::unique_ptr<frmMain> window;
    int passes = 0;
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
    for (const tyTabButton& b : tab.Buttons)
        actions.append(b.Action);
    EXPECT_EQ(actions, (QList<int32_t>{20, 18, 8, 89}));
    EXPECT_EQ(window->hovLeft.at(1)->Caption(), QStringLiteral("SegEdit"));
    EXPECT_EQ(window->hovLeft.at(1)->toolTip(), QStringLiteral("Displays/Hides the Segue Editor"));
    EXPECT_FALSE(window->hovLeft.at(4)->isVisible());
    EXPECT_FALSE(window->mnuHelpContents->isVisible()) << "no help file";
    EXPECT_TRUE(window->mnuUpdateInfo->isVisible());
}

TEST_F(LoggedIn, TabButtonLooksFollowEnabledAndHighlit)
{
    const auto& pictures = window->imgListTabButtons;
    uHoverButton* segEdit = window->hovLeft.at(1);
    window->SetTabButtonHighlit(ltLog, 18, true);
    EXPECT_EQ(segEdit->Picture().Image, pictures.value(QStringLiteral("logsegedithi")).Image);
    EXPECT_EQ(segEdit->HovPicture().Image, pictures.value(QStringLiteral("logsegedithi")).Image);
    EXPECT_EQ(segEdit->DownPicture().Image, pictures.value(QStringLiteral("logsegedit")).Image);

    window->SetTabButtonEnabled(ltLog, 0, false);
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        const QString key = window->mTabs.first().Buttons.at(j).ImageKey + QStringLiteral("dis");
        EXPECT_EQ(window->hovLeft.at(j)->Picture().Image, pictures.value(key).Image);
        EXPECT_EQ(window->hovLeft.at(j)->ForeColour(), window->GraphicsRenderer()->InnerColour());
        EXPECT_TRUE(window->hovLeft.at(j)->isEnabled()) << "still clickable";
    }
    // A click on a disabled button only hands the focus back to the log window.
    const auto before = window->LogDisplay->ActionsRun;
    window->hovLeft_Click(3);
    QTest::qWait(150);
    EXPECT_EQ(window->LogDisplay->ActionsRun, before);

    window->SetTabButtonEnabled(ltLog, 0, true);
    window->hovLeft_Click(3);
    EXPECT_EQ(window->LogDisplay->ActionsRun, before) << "the action waits for the log window's timer";
    ASSERT_EQ(kzos::waitUntil([&] { return window->LogDisplay->ActionsRun.size() > before.size(); }, 2000),
              kzos::WaitResult::Condition);
    EXPECT_EQ(window->LogDisplay->ActionsRun.last(), 8);

    const int16_t tabBefore = window->tbsLeft->SelectedTab();
    window->SetActiveTab(1, true);
    EXPECT_EQ(window->tbsLeft->SelectedTab(), tabBefore) << "tab 1 is not in the table";
}

TEST_F(LoggedIn, UnknownQueueEntriesAreDroppedAndIdleReportsQueueOnce)
{
    drain();
    window->QueueAction(
        cGeneralFunctions::AddParameter(QString(), QStringLiteral("action"), QStringLiteral("fly")));
    window->QueueAction(QStringLiteral(" nothing=here"));
    drain();
    EXPECT_TRUE(window->ActionQueue.isEmpty());

    auto* channel = window->clsCmdChannel;
    emit channel->NetworkActive(false);
    emit channel->NetworkActive(false);
    EXPECT_EQ(window->ActionQueue.size(), 1) << "two idle reports, one entry";
    emit channel->NetworkActive(true);
    EXPECT_TRUE(window->ActionQueue.isEmpty()) << "activity again removes it";
    emit channel->NetworkActive(false);
    drain();
    EXPECT_FALSE(window->LogDisplay->picSearching->isVisible());
}

TEST_F(LoggedIn, RequestCountsOfABurst)
{
    auto* channel = window->clsCmdChannel;
    QStringList shown;
    for (int i = 0; i < 3; ++i)
        emit channel->RequestStarted();
    shown.append(window->LogDisplay->lblActivity->text());
    for (int i = 0; i < 3; ++i) {
        emit channel->RequestComplete();
        shown.append(window->LogDisplay->lblActivity->text());
    }
    // The first request shows 1 of 1; the total shows again as each one completes.
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("Processing...1 of 1"), QStringLiteral("Processing...2 of 3"),
                           QStringLiteral("Processing...3 of 3"), QStringLiteral("Processing...3 of 3")}));
    emit channel->RequestStarted();
    EXPECT_EQ(window->LogDisplay->lblActivity->text(), QStringLiteral("Processing...1 of 1"));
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
    emit channel->LogSection(nullptr, true);
    EXPECT_EQ(window->HistoryLines().mid(window->HistoryLines().size() - 2),
              (QStringList{QStringLiteral("Received Log Section.  2 items."),
                           QStringLiteral("Received Log Section.  0 items.")}));
    EXPECT_EQ(window->CacheLines(), (QStringList{QStringLiteral("F:Intro"), QStringLiteral("F:News")}));
}

TEST_F(LoggedIn, CaptionForms)
{
    EXPECT_EQ(window->BuildCaption(false, QStringLiteral("Main")), QStringLiteral("Talven Kiv - Main"));
    EXPECT_EQ(window->BuildCaption(true, QString()), QStringLiteral("Talven Kiv - 127.0.0.1"));
    EXPECT_EQ(window->BuildCaption(false, QString()), QStringLiteral("Talven Kiv"));
}

TEST_F(LoggedIn, ClosingTheWindowDoesNotOfferTheDialogAgain)
{
    window->mnuExit->trigger();
    QTest::qWait(200);
    EXPECT_EQ(passes, 1);
    EXPECT_TRUE(window->IsUnloaded());
    EXPECT_TRUE(gPlaySysGeneral == nullptr);
}

TEST(Splash, IconsOutsideTheRowAreIgnored)
{
    frmSplash& splash = frmSplash::Instance();
    splash.setNumberIcons(2);
    splash.SetIconInfo(1, QStringLiteral("localon"), QStringLiteral("Local Settings"));
    EXPECT_EQ(splash.LastIconChangedIndex(), 1);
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
    frmSplash::Unload();
    EXPECT_FALSE(frmSplash::IsLoaded());
}

TEST(AudioSettings, DevicesChosenInTheDialogStayInTheProfile)
{
    cAudioSettings settings;
    settings.LoadProfile(QStringLiteral("Wrenfield"), 0, 12);
    settings.NumberPlayers = 2;
    // A device that is not there now stays chosen; the boxes show descriptions.
    settings.setPlayerDeviceName(2, QStringLiteral("plughw:9,0"));
    frmAudioSettings dialog;
    dialog.LoadSettings(settings);
    ASSERT_EQ(dialog.cboPlayerDevice.size(), 2);
    EXPECT_EQ(dialog.cboPlayerDevice.at(0)->currentData().toString(), QString());
    EXPECT_NE(dialog.cboPlayerDevice.at(0)->currentText(), QStringLiteral("default"));
    EXPECT_EQ(dialog.cboPlayerDevice.at(1)->currentData().toString(), QStringLiteral("plughw:9,0"));
    dialog.SaveSettings(settings);
    ASSERT_TRUE(settings.SaveProfile());

    cAudioSettings reread;
    EXPECT_TRUE(reread.LoadProfile(QStringLiteral("Wrenfield"), 0, 12));
    EXPECT_EQ(reread.NumberPlayers, 2);
    EXPECT_EQ(reread.PlayerDeviceName(1), QString()) << "the default device";
    EXPECT_EQ(reread.PlayerDeviceName(2), QStringLiteral("plughw:9,0"));
}
