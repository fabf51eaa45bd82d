// The presenter's road through the real program against the sample station:
// a cart of the log previewed from the log window and heard through the sound
// server, then a voice link recorded with Quick Record from the bed's tone,
// stopped from the menu and found on the station.
#include "ShellTestSupport.h"
#include "tests/platform/sorrel/players/PlayersTestSupport.h"

#include "dialogs/frmItemDetails.h"
#include "general/uFilePathBrowse.h"
#include "logview/LogFunctions.h"
#include "logview/frmLogDisplay.h"
#include "net/frmConnect.h"
#include "peer/SampleStation.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/WaitUntil.h"
#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/players/uPlayer.h"
#include "shell/AudioPlayer_FN.h"
#include "shell/RemoteVoiceFN.h"
#include "shell/frmMain.h"
#include "shell/frmPlayers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace playertest;

namespace {

class PresenterRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        QApplication::setApplicationName(QStringLiteral("Talven Kiv"));
        cGeneralFunctions::SetCommandLine(QStringLiteral("/NOPREVCHECK /NOHDBROWSER"));
        RemoteVoiceFN::gStartupPauseMs = 0;
        server = shelltest::startSampleStation(&folder);
        ASSERT_TRUE(server);
        window = std::make_unique<frmMain>();
        const QString cache = kztest::newTempDir(QStringLiteral("cache"));
        QObject::connect(window.get(), &frmMain::ConnectDialogShown, window.get(),
                         [this, cache](frmConnect* d) {
                             QTimer::singleShot(0, d, [this, d, cache] {
                                 if (passes++ > 0) {
                                     d->cmdCancel_Click();
                                     return;
                                 }
                                 d->cboServerClosed->setEditText(QStringLiteral("127.0.0.1"));
                                 d->txtCmdPort->setText(QString::number(server->commandPort()));
                                 d->txtDataPort->setText(QString::number(server->dataPort()));
                                 d->uFilePathBrowse1->setFilePath(cache);
                                 d->txtUsernameClosed->setText(QString::fromLatin1(peer::kSampleUser));
                                 d->txtPasswordClosed->setText(QString::fromLatin1(peer::kSamplePassword));
                                 d->cmdConnect_Click();
                             });
                         });
        ASSERT_TRUE(window->Load());
        ASSERT_TRUE(pumpUntil([this] { return gPlaySysLog && window->LogDisplay->ActionsRun.contains(3); }));
    }
    void TearDown() override
    {
        window.reset();
        server.reset();
    }

    // The first entry from the highlight on that has a cart.
    std::shared_ptr<cLogItem> cartEntry()
    {
        double ref = window->LogDisplay->HighlightReference;
        for (int i = 0; i < 200 && ref > 0; ++i) {
            auto item = gPlaySysLog->GetLogItem(ref, true);
            if (item && item->HDItem && !item->HDReference.isEmpty())
                return item;
            auto next = gPlaySysLog->GetNextLogItem(ref, false);
            ref = next ? next->Reference : 0;
        }
        return nullptr;
    }

    // The players, each playing into a sink of its own: the bed's shared sink is recorded elsewhere.
    cPlayers* privatePlayers()
    {
        const auto& players = AudioPlayer_FN::gPlayers;
        if (players)
            for (int16_t i = 1; i <= players->Count(); ++i)
                players->Item(i)->DeviceName = privateSinkDevice();
        return players.get();
    }

    QString folder;
    std::unique_ptr<peer::StationPeer> server;
    std::unique_ptr<frmMain> window;
    int passes = 0;
};

TEST_F(PresenterRoad, PreviewACartOfTheLogThenRecordAVoiceLinkWithQuickRecord)
{
    REQUIRE_AUDIO_BED();
    cPlayers* players = privatePlayers();
    ASSERT_TRUE(players);

    // Preview: the log window's action cues the entry's cart in a preview player.
    const auto entry = cartEntry();
    ASSERT_TRUE(entry);
    const QString cart = entry->HDReference;
    window->LogDisplay->LogEditTempoIndexNo = entry->Reference;
    window->LogDisplay->ProcessAction(89, -1, 0, false);
    int16_t preview = 0;
    // The cart comes down from the peer first: a loaded machine needs longer.
    ASSERT_TRUE(pumpUntil([&] { return (preview = players->FindPlayerByCart(cart)) != 0; }, 30000))
        << "cart " << cart.toStdString() << ", cached "
        << QFileInfo::exists(gPlaySysAudio->GetHDAudioFileName(cart, -1)) << ", last action "
        << window->LogDisplay->ActionsRun.value(window->LogDisplay->ActionsRun.size() - 1);
    cPlayer* p = players->Item(preview);
    EXPECT_TRUE(p->PreviewMode);
    EXPECT_EQ(p->State(), psCued);
    // The presenter presses play on its face and hears it in real time.
    window->Players->ctlPlayer[preview - 1]->press(uPlayer::btPlay);
    ASSERT_EQ(p->State(), psPlaying) << p->LastError().toStdString();
    // Once the sound server takes the stream, the position follows the clock.
    const double from = p->Position();
    ASSERT_TRUE(pumpUntil([&] { return p->Position() > from + 0.05; }, 5000)) << p->LastError().toStdString();
    QElapsedTimer clock;
    clock.start();
    const double started = p->Position();
    ASSERT_TRUE(pumpUntil([&] { return clock.elapsed() >= 400; }));
    EXPECT_NEAR(p->Position() - started, clock.elapsed() / 1000.0, 1024.0 / 44100 + 0.05);
    // The player's function key, through the program's key dispatcher, stops it.
    bool takeDigits = true, hotKey = false;
    ASSERT_EQ(p->State(), psPlaying) << "the cart ended before its key";
    EXPECT_EQ(RemoteVoiceFN::HandleKeyCommand(0x70 + preview - 1, 0, QString(), takeDigits, hotKey), 0);
    EXPECT_EQ(p->State(), psStopped);

    // Quick Record into a cart the station does not hold yet, from the default input (the bed's tone).
    const QString link = QStringLiteral("150");
    ASSERT_FALSE(server->store().cart(QStringLiteral("Main"), link.toInt()));
    window->AskRecordCart = [&](QString& ref) {
        ref = link;
        return true;
    };
    ASSERT_TRUE(window->mnuQuickRecord->isEnabled());
    EXPECT_FALSE(window->mnuStopRecording->isEnabled());
    window->mnuQuickRecord->trigger();
    cRecorder* r = players->Recorder();
    ASSERT_EQ(r->State(), psPlaying) << r->LastError().toStdString();
    EXPECT_TRUE(window->Players->RecorderVisible);
    EXPECT_FALSE(window->mnuQuickRecord->isEnabled());
    EXPECT_TRUE(window->mnuStopRecording->isEnabled());
    ASSERT_TRUE(pumpUntil([&] { return r->RecordedLength() >= 1.0; }));
    window->mnuStopRecording->trigger();
    const float length = r->RecordedLength();
    EXPECT_EQ(r->State(), psStopped);
    EXPECT_TRUE(window->mnuQuickRecord->isEnabled());
    EXPECT_FALSE(window->mnuStopRecording->isEnabled());

    const QString received = folder + QStringLiteral("/audio/") + link + QStringLiteral(".wav");
    ASSERT_TRUE(pumpUntil([&] { return QFileInfo::exists(received); }));
    int rate = 0;
    const auto audio = readAudio(received, &rate);
    ASSERT_GT(rate, 0);
    EXPECT_NEAR(double(audio.size() / 2) / rate, length, 1024.0 / 44100 + 0.05);
    EXPECT_NEAR(dominant(audio, 2, rate, 500, 2000), 1000, 10);
    const auto row = server->store().cart(QStringLiteral("Main"), link.toInt());
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->HDItem.contains(QStringLiteral("New%20Audio%20Recorded"))) << row->HDItem.toStdString();
}

TEST_F(PresenterRoad, TheItemWindowsSpeakerCuesItsCartInAPlayer)
{
    REQUIRE_AUDIO_BED();
    cPlayers* players = privatePlayers();
    ASSERT_TRUE(players);
    const auto entry = cartEntry();
    ASSERT_TRUE(entry);
    const QString cart = entry->HDReference;
    ASSERT_EQ(players->FindPlayerByCart(cart), 0);

    // The log's item details open the window; the presenter clicks its speaker.
    ASSERT_TRUE(LogFunctions::OpenItemDetails(cart, 0));
    frmItemDetails* details = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<frmItemDetails*>(w); d && d->isVisible())
            details = d;
    ASSERT_TRUE(details);
    auto* hear = details->findChild<QLabel*>(QStringLiteral("imgHear"));
    ASSERT_TRUE(hear);
    ASSERT_TRUE(hear->isVisible());
    QTest::mouseClick(hear, Qt::LeftButton);
    int16_t cued = 0;
    ASSERT_TRUE(pumpUntil([&] { return (cued = players->FindPlayerByCart(cart)) != 0; }, 30000));
    EXPECT_EQ(players->Item(cued)->State(), psCued);
    details->close();
}

} // namespace
