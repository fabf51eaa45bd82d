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
#include "net/cKivClientSettings.h"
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
#include <QProcess>
#include <QTest>

using namespace playertest;

namespace {

// The real main window, connected through its own dialog to a station peer
// (here or in the parent process) and logged in with the sample's user.
struct ConnectedWindow {
    std::unique_ptr<frmMain> window;
    int passes = 0;

    bool open(quint16 commandPort, quint16 dataPort, const QString& cache)
    {
        QApplication::setApplicationName(QStringLiteral("Talven Kiv"));
        cGeneralFunctions::SetCommandLine(QStringLiteral("/NOPREVCHECK /NOHDBROWSER"));
        RemoteVoiceFN::gStartupPauseMs = 0;
        {
            // The sample has two databases; the profile remembers the first.
            cKivClientSettings profile;
            profile.ReadSettings(QStringLiteral("Profile1"));
            profile.RememberLastDB = true;
            if (!profile.WriteSettings(QStringLiteral("Profile1")))
                return false;
            profile.setLastDBName(QStringLiteral("Main"));
        }
        window = std::make_unique<frmMain>();
        QObject::connect(window.get(), &frmMain::ConnectDialogShown, window.get(),
                         [this, commandPort, dataPort, cache](frmConnect* d) {
                             QTimer::singleShot(0, d, [this, d, commandPort, dataPort, cache] {
                                 if (passes++ > 0) {
                                     d->cmdCancel_Click();
                                     return;
                                 }
                                 d->cboServerClosed->setEditText(QStringLiteral("127.0.0.1"));
                                 d->txtCmdPort->setText(QString::number(commandPort));
                                 d->txtDataPort->setText(QString::number(dataPort));
                                 d->uFilePathBrowse1->setFilePath(cache);
                                 d->txtUsernameClosed->setText(QString::fromLatin1(peer::kSampleUser));
                                 d->txtPasswordClosed->setText(QString::fromLatin1(peer::kSamplePassword));
                                 d->cmdConnect_Click();
                             });
                         });
        return window->Load() &&
               pumpUntil([this] { return gPlaySysLog && window->LogDisplay->ActionsRun.contains(3); }, 30000);
    }
};

class PresenterRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = kztest::newTempDir(QStringLiteral("sample"));
        QString error;
        ASSERT_TRUE(peer::createSampleStation(folder, &error)) << error.toStdString();
        server = std::make_unique<peer::StationPeer>();
        ASSERT_TRUE(server->openStation(folder));
        ASSERT_TRUE(server->listen(QHostAddress::LocalHost, 0, 0));
        ASSERT_TRUE(connected.open(server->commandPort(), server->dataPort(),
                                   kztest::newTempDir(QStringLiteral("cache"))));
        window = connected.window.get();
    }
    void TearDown() override
    {
        connected.window.reset();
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
    ConnectedWindow connected;
    frmMain* window = nullptr;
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
    // The cue is made on the player's own thread; the cued event says when it is ready.
    ASSERT_TRUE(pumpUntil([&] { return !p->IsCueing(); })) << p->LastError().toStdString();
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
    // The capture thread finishes the take; the stopped event then keeps and uploads it.
    ASSERT_TRUE(pumpUntil([&] { return r->State() == psStopped; }));
    const float length = r->RecordedLength();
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

// The crash road runs the program in child processes of this test: the first
// records a voice link and is killed while its upload waits for the station,
// the second starts afresh on the same cache.
namespace crashroad {

constexpr char kCart[] = "150";

QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

// The program of the first run: a take into a free cart, stopped from the menu.
void recordAndHang()
{
    ConnectedWindow connected;
    ASSERT_TRUE(connected.open(env("KZ_CRASH_CMD").toUShort(), env("KZ_CRASH_DATA").toUShort(),
                               env("KZ_CRASH_CACHE")));
    frmMain* window = connected.window.get();
    window->AskRecordCart = [](QString& ref) {
        ref = QString::fromLatin1(kCart);
        return true;
    };
    window->mnuQuickRecord->trigger();
    cRecorder* r = AudioPlayer_FN::gPlayers->Recorder();
    ASSERT_EQ(r->State(), psPlaying) << r->LastError().toStdString();
    ASSERT_TRUE(pumpUntil([&] { return r->RecordedLength() >= 1.0; }));
    window->mnuStopRecording->trigger();
    // The upload waits for the station's answer until this process is killed.
    pumpUntil([] { return false; }, 120000);
    ADD_FAILURE() << "the run was not ended during its upload";
}

// The program of the second run: it offers the take and the presenter says Yes.
void startAgain()
{
    QStringList asked;
    AudioPlayer_FN::hooks().Ask = [&](const QString& text, bool) {
        asked << text;
        return 6;
    };
    ConnectedWindow connected;
    ASSERT_TRUE(connected.open(env("KZ_CRASH_CMD").toUShort(), env("KZ_CRASH_DATA").toUShort(),
                               env("KZ_CRASH_CACHE")));
    const QString take = env("KZ_CRASH_TAKE");
    EXPECT_TRUE(pumpUntil([&] { return !asked.isEmpty() && !QFileInfo::exists(take); }, 30000));
    QFile out(env("KZ_CRASH_OUT"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(asked.join(QLatin1Char('|')).toUtf8());
    AudioPlayer_FN::hooks() = {};
}

} // namespace crashroad

TEST(CrashRoad, ATakeCutOffByACrashDuringItsUploadStaysUnderItsNameAndIsOfferedAtTheNextStart)
{
    REQUIRE_AUDIO_BED();
    const QString role = crashroad::env("KZ_CRASH_ROLE");
    if (role == QLatin1String("record"))
        return crashroad::recordAndHang();
    if (role == QLatin1String("again"))
        return crashroad::startAgain();

    const QString folder = kztest::newTempDir(QStringLiteral("sample"));
    QString error;
    ASSERT_TRUE(peer::createSampleStation(folder, &error)) << error.toStdString();
    peer::StationPeer server;
    ASSERT_TRUE(server.openStation(folder));
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0, 0));
    // The station holds its answer to the upload's save, keeping the client waiting.
    server.faults().Delay.insert(QStringLiteral("KIVC_NEWAUDIO"), 600000);
    server.faults().KeepAliveEveryMs = 500;
    server.faults().RefuseTakenCarts = false;
    const QString cache = kztest::newTempDir(QStringLiteral("cache"));
    const QString cacheFolder = cache + QStringLiteral("/127.0.0.1/");
    const QString take = cacheFolder + QStringLiteral("tal00150.recording.wav");
    const QString cached = cacheFolder + QStringLiteral("tal00150.wav");
    const QString out = kztest::newTempDir(QStringLiteral("crash")) + QStringLiteral("/asked.txt");
    auto run = [&](const char* role) {
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("KZ_CRASH_ROLE"), QString::fromLatin1(role));
        e.insert(QStringLiteral("KZ_CRASH_CMD"), QString::number(server.commandPort()));
        e.insert(QStringLiteral("KZ_CRASH_DATA"), QString::number(server.dataPort()));
        e.insert(QStringLiteral("KZ_CRASH_CACHE"), cache);
        e.insert(QStringLiteral("KZ_CRASH_TAKE"), take);
        e.insert(QStringLiteral("KZ_CRASH_OUT"), out);
        child->setProcessEnvironment(e);
        child->setProcessChannelMode(QProcess::MergedChannels);
        child->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CrashRoad.*")});
        return child;
    };
    auto saveAsked = [&] {
        for (const QString& line : server.receivedLines())
            if (line.startsWith(QLatin1String("KIVC_NEWAUDIO")))
                return true;
        return false;
    };

    // First run: killed while the upload of its take waits.
    auto first = run("record");
    ASSERT_TRUE(pumpUntil([&] { return saveAsked() || first->state() == QProcess::NotRunning; }, 90000));
    ASSERT_TRUE(saveAsked()) << first->readAll().toStdString();
    first->kill();
    ASSERT_TRUE(first->waitForFinished(10000));
    EXPECT_EQ(first->exitStatus(), QProcess::CrashExit);
    // The take is under its own name, whole, and the cart's cache slot does not hold it.
    ASSERT_TRUE(QFileInfo::exists(take)) << QDir(cacheFolder).entryList().join(' ').toStdString();
    EXPECT_TRUE(QFileInfo::exists(cacheFolder + QStringLiteral("tal00150.recording.cart")));
    EXPECT_FALSE(QFileInfo::exists(cached));
    int rate = 0;
    const auto heard = readAudio(take, &rate);
    ASSERT_GT(rate, 0);
    EXPECT_GE(double(heard.size() / 2) / rate, 1.0);
    EXPECT_NEAR(dominant(heard, 2, rate, 500, 2000), 1000, 10);

    // Second run: the station answers again; the take is offered and, taken, uploaded.
    server.faults().Delay.clear();
    server.clearReceived();
    auto second = run("again");
    ASSERT_TRUE(pumpUntil([&] { return second->state() == QProcess::NotRunning; }, 90000));
    const QString log = QString::fromUtf8(second->readAll());
    EXPECT_EQ(second->exitCode(), 0) << log.toStdString();
    QFile asked(out);
    ASSERT_TRUE(asked.open(QIODevice::ReadOnly));
    const QString question = QString::fromUtf8(asked.readAll());
    EXPECT_TRUE(question.startsWith(QStringLiteral("A voice link recorded into cart 150 on ")))
        << question.toStdString();
    EXPECT_FALSE(question.contains(QLatin1Char('|'))) << "offered once";
    EXPECT_FALSE(QFileInfo::exists(take));
    EXPECT_FALSE(QFileInfo::exists(cacheFolder + QStringLiteral("tal00150.recording.cart")));
    // The take, normalised for the station, became the cart's cached audio.
    const auto local = readAudio(cached);
    EXPECT_EQ(local.size(), heard.size());
    EXPECT_NEAR(dominant(local, 2, rate, 500, 2000), 1000, 10);
    // The station has it (as the voice-link format codes it, in whole blocks).
    const auto received = readAudio(folder + QStringLiteral("/audio/150.wav"));
    EXPECT_NEAR(double(received.size()), double(heard.size()), 2 * 2048.0);
    const auto row = server.store().cart(QStringLiteral("Main"), 150);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->HDItem.contains(QStringLiteral("New%20Audio%20Recorded"))) << row->HDItem.toStdString();
}

} // namespace
