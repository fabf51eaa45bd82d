// The presenter's road through the real program against the sample station:
// a cart of the log previewed from the log window and heard through the sound
// server, then a voice link recorded with Quick Record from the bed's tone,
// stopped from the menu and found on the station; carts loaded into players
// from both cart browsers and by drops on the players' faces, and what the
// presenter is told when a load cannot be done.
#include "ShellTestSupport.h"
#include "tests/logedit/WokenDashLogWindow.h"
#include "tests/platform/sorrel/players/PlayersTestSupport.h"
#include "tests/support/Drags.h"
#include "tests/support/Waits.h"

#include "controls/render/uStatus.h"
#include "dialogs/frmItemDetails.h"
#include "dialogs/frmJumpToCart.h"
#include "general/DragTexts.h"
#include "general/uFilePathBrowse.h"
#include "logedit/LogActions.h"
#include "logedit/SegueEditorActions.h"
#include "logedit/uDashboard.h"
#include "logview/LogFunctions.h"
#include "logview/LogSegueLink.h"
#include "logview/frmLogDisplay.h"
#include "net/cKivClientSettings.h"
#include "net/cNetClientCmdChannel.h"
#include "net/cRemoteConnection.h"
#include "net/frmConnect.h"
#include "peer/PeerThread.h"
#include "peer/SampleStation.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/WaitUntil.h"
#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/browser/uAudioBrowser.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/faces/FaceSupport.h"
#include "platform/sorrel/faces/uPlayer.h"
#include "shell/AudioPlayer_FN.h"
#include "shell/RemoteVoiceFN.h"
#include "shell/frmAudioBrowser.h"
#include "shell/frmMain.h"
#include "shell/frmPlayers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace playertest;
using shelltest::Whenever;

namespace {

// The real main window, connected through its own dialog to a station peer
// (here or in the parent process) and logged in with the sample's user.
struct ConnectedWindow {
    std::unique_ptr<frmMain> window;
    int passes = 0;

    bool open(quint16 commandPort, quint16 dataPort, const QString& cache)
    {
        QApplication::setApplicationName(QStringLiteral("Talven Kiv"));
        cGeneralFunctions::SetCommandLine(QStringLiteral("/NOPREVCHECK"));
        RemoteVoiceFN::gStartupPauseMs = 0;
        // The sample has two databases; the profile remembers the first.
        if (!shelltest::rememberDatabase(QStringLiteral("Main")))
            return false;
        window = std::make_unique<frmMain>();
        QObject::connect(window.get(), &frmMain::ConnectDialogShown, window.get(),
                         [this, commandPort, dataPort, cache](frmConnect* d) {
                             QTimer::singleShot(0, d, [this, d, commandPort, dataPort, cache] {
                                 if (passes++ > 0) {
                                     d->cmdCancel_Click();
                                     return;
                                 }
                                 shelltest::connectAs(d, {commandPort, dataPort, cache,
                                                          QString::fromLatin1(peer::kSampleUser),
                                                          QString::fromLatin1(peer::kSamplePassword)});
                             });
                         });
        return window->Load() && pumpUntil(
                                     [this] {
                                         return gPlaySysLog &&
                                                window->LogDisplay->ActionsRun.contains(laDatabaseOpened);
                                     },
                                     30000);
    }
};

class PresenterRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = kztest::newTempDir(QStringLiteral("sample"));
        QString error;
        ASSERT_TRUE(peer::createSampleStation(folder, &error, 0, audio)) << error.toStdString();
        // The station on a thread of its own, so preparing a cart's audio holds up nothing here.
        server = std::make_unique<peer::PeerThread>(folder);
        ASSERT_NE(server->commandPort(), 0);
        ASSERT_TRUE(connected.open(server->commandPort(), server->dataPort(),
                                   kztest::newTempDir(QStringLiteral("cache"))));
        window = connected.window.get();
    }
    void TearDown() override
    {
        connected.window.reset();
        server.reset();
    }

    // An entry that goes into a player as its cart: one of an audio type, not
    // deleted, with a cart. The log is today's, so what stands near the
    // highlight changes with the clock: a split cart, a deleted song or a cart
    // a test has loaded already can come first.
    static bool playableEntry(const cLogItem& Item, const QStringList& Except = {})
    {
        return Item.HDItem && !Item.HDReference.isEmpty() && !(Item.ItemStatus & stDeleted) &&
               gPlaySysLog->IsLogItemAudio(Item.ItemType, false) && !Except.contains(Item.HDReference);
    }
    // The first such entry from the highlight on, of a cart not in Except.
    std::shared_ptr<cLogItem> cartEntry(const QStringList& Except = {})
    {
        double ref = window->LogDisplay->HighlightReference;
        for (int i = 0; i < 200 && ref > 0; ++i) {
            auto item = gPlaySysLog->GetLogItem(ref, true);
            if (item && playableEntry(*item, Except))
                return item;
            auto next = gPlaySysLog->GetNextLogItem(ref, false);
            ref = next ? next->Reference : 0;
        }
        return nullptr;
    }

    // The Item Details window the log window's item information action opens for the entry.
    frmItemDetails* openItemDetails(double Reference)
    {
        if (!window->LogDisplay->ProcessAction(laItemInformation, -1, Reference, false))
            return nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<frmItemDetails*>(w); d && d->isVisible())
                return d;
        return nullptr;
    }
    // The cart's audio and its marker out of the cache, so the next load brings it down.
    static void forget(const QString& cart)
    {
        const QFileInfo cached(gPlaySysAudio->GetHDAudioFileName(cart, -1));
        QFile::remove(cached.filePath());
        QFile::remove(cached.path() + QLatin1Char('/') + cached.completeBaseName() + QStringLiteral(".dlf"));
    }
    // The cart brought into the cache, then its audio made unreadable there,
    // yet with the stamp of the station's copy, so the cache takes it as current.
    static void spoilCached(const QString& cart)
    {
        ASSERT_TRUE(RemoteVoiceFN::gRemoteConnection->UpdateHDCache(cart, -1));
        const QString cached = gPlaySysAudio->GetHDAudioFileName(cart, -1);
        const QDateTime stamp = QFileInfo(cached).lastModified();
        QFile file(cached);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(4096, 'Z'));
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    // The player that holds the cart now (nothing when none does).
    cPlayer* holding(const QString& cart) const
    {
        const auto& players = AudioPlayer_FN::gPlayers;
        return players ? players->Item(players->FindPlayerByCart(cart)) : nullptr;
    }
    // The row of a cart in a browser, once the browser has listed it.
    QTreeWidgetItem* listedRow(uAudioBrowser* b, const QString& cart) const
    {
        QTreeWidgetItem* row = nullptr;
        pumpUntil([&] {
            const auto found = b->List()->findItems(cart, Qt::MatchExactly, 0);
            row = found.isEmpty() ? nullptr : found.first();
            return row != nullptr;
        });
        return row;
    }
    // The presenter's right-click on a listed cart and the menu's load into a player.
    static void loadFromMenu(uAudioBrowser* b, QTreeWidgetItem* row)
    {
        b->List()->scrollToItem(row);
        const QPoint at = b->List()->visualItemRect(row).center();
        Whenever choose([b] {
            if (QApplication::activePopupWidget() != b->mnuCart)
                return false;
            b->mnuCart->setActiveAction(b->mnuCart->findChild<QAction*>(QStringLiteral("mnuCartLoadPlayer")));
            QTest::keyClick(b->mnuCart, Qt::Key_Return);
            return true;
        });
        QWidget* viewport = b->List()->viewport();
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &menu);
    }
    // A double-click on a listed cart, as the presenter's pointer makes it.
    static void doubleClick(uAudioBrowser* b, QTreeWidgetItem* row)
    {
        b->List()->scrollToItem(row);
        const QPoint at = b->List()->visualItemRect(row).center();
        QTest::mouseClick(b->List()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(b->List()->viewport(), Qt::LeftButton, {}, at);
    }
    QStringList said() const
    {
        QStringList texts;
        for (const tyStatusMessage& m : window->LogDisplay->pnlStatus->Messages())
            texts << m.Message;
        return texts;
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

    // A second of audio a cart keeps each download quick; a road on the station
    // as a presenter meets it asks for the carts' own lengths.
    peer::SampleAudio audio = peer::SampleAudio::OneSecond;
    QString folder;
    std::unique_ptr<peer::PeerThread> server;
    std::optional<peer::CartRow> storedCart(int32_t Number)
    {
        std::optional<peer::CartRow> row;
        server->call([&](peer::StationPeer& p) { row = p.store().cart(QStringLiteral("Main"), Number); });
        return row;
    }
    QStringList received()
    {
        QStringList lines;
        server->call([&](peer::StationPeer& p) { lines = p.receivedLines(); });
        return lines;
    }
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
    EXPECT_TRUE(window->LogDisplay->ProcessAction(laItemPreview, -1, 0, false));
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
    ASSERT_FALSE(storedCart(link.toInt()));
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
    const auto row = storedCart(link.toInt());
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->HDItem.contains(QStringLiteral("New%20Audio%20Recorded"))) << row->HDItem.toStdString();
}

// Each way into a player ends with the cart cued on a face: its audio comes
// down from the station first, then the face shows its number, title and length.
TEST_F(PresenterRoad, EveryWayOfLoadingACartCuesItOnAPlayersFace)
{
    frmLogDisplay* log = window->LogDisplay;
    auto expectCued = [this](const QString& cart, const QString& title, int16_t face) {
        SCOPED_TRACE(cart.toStdString());
        ASSERT_TRUE(pumpUntil([&] { return holding(cart) != nullptr; }, 30000))
            << said().join('|').toStdString();
        cPlayer* p = holding(cart);
        // The audio is made ready on the player's own thread; the cued event says when.
        ASSERT_TRUE(pumpUntil([&] { return !p->IsCueing(); })) << p->LastError().toStdString();
        EXPECT_EQ(p->State(), psCued) << p->LastError().toStdString();
        EXPECT_EQ(p->HDItem()->Title, title);
        EXPECT_GT(p->Duration(), 1.0);
        if (face > 0) {
            EXPECT_EQ(p->Index(), face);
        }
        EXPECT_EQ(window->Players->ctlPlayer.at(p->Index() - 1)->Player(), p) << "shown on its own face";
        EXPECT_TRUE(QFileInfo::exists(gPlaySysAudio->GetHDAudioFileName(cart, -1)));
    };

    // The log window's cart browser: a double-click on "2 Paper Boats".
    ASSERT_TRUE(log->ProcessAction(laDisplayCartBrowser, -1, 0, false));
    uAudioBrowser* panel = log->ctlBrowser();
    ASSERT_TRUE(panel && panel->isVisible());
    QTreeWidgetItem* boats = listedRow(panel, QStringLiteral("2"));
    ASSERT_TRUE(boats);
    doubleClick(panel, boats);
    ASSERT_NO_FATAL_FAILURE(expectCued(QStringLiteral("2"), QStringLiteral("Paper Boats"), 0));
    ASSERT_TRUE(received().filter(QStringLiteral("KIVC_GETAUDIO")).size() >= 1);

    // The floating browser, open to choose a cart for an insert: its right-click
    // menu loads "6 Copper Sky", then the choice is given up.
    frmAudioBrowser* browser = RemoteVoiceFN::gAudioBrowser;
    ASSERT_TRUE(browser);
    bool loaded = false;
    Whenever pick([&] {
        if (!browser->isVisible())
            return false;
        QTreeWidgetItem* row = listedRow(browser->ctlBrowser, QStringLiteral("6"));
        if (!row)
            return false;
        loadFromMenu(browser->ctlBrowser, row);
        loaded = holding(QStringLiteral("6")) != nullptr;
        QTest::keyClick(browser, Qt::Key_Escape);
        return true;
    });
    log->ProcessAction(laInsertCart, -1, 0, false);
    EXPECT_TRUE(loaded);
    ASSERT_NO_FATAL_FAILURE(expectCued(QStringLiteral("6"), QStringLiteral("Copper Sky"), 0));

    // A cart of the log dragged from the list onto the third player's face:
    // cued there and tagged with the entry it came from.
    const auto entry = cartEntry({QStringLiteral("2"), QStringLiteral("6")});
    ASSERT_TRUE(entry);
    // Highlighted, so its line is on the list whatever stands before it.
    log->HighlightReference = entry->Reference;
    log->UpdateDisplay(true, false, true);
    const QRect line = log->GetLogLinePositionByReference(entry->Reference);
    ASSERT_TRUE(line.isValid());
    uPlayer* third = window->Players->ctlPlayer.at(2);
    kztest::DropLanding landing(third, third->rect().center());
    kztest::pressAndPull(log->picLog, line.center());
    ASSERT_EQ(landing.Texts.size(), 1);
    ASSERT_NO_FATAL_FAILURE(expectCued(entry->HDReference, entry->HDItem->Title, 3));
    EXPECT_DOUBLE_EQ(holding(entry->HDReference)->LogReference, entry->Reference);
    EXPECT_DOUBLE_EQ(gDragLogReference, 0) << "the drag is over";
    EXPECT_TRUE(said().isEmpty()) << said().join('|').toStdString();
}

// A load that cannot be done is said on the log window's status panel, and no
// player takes anything.
TEST_F(PresenterRoad, ALoadThatCannotBeDoneIsSaid)
{
    // The station has lost the audio of the cart of an entry in view, and the cache holds none.
    const auto entry = cartEntry();
    ASSERT_TRUE(entry);
    const QString lost = entry->HDReference;
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/audio/%1.wav").arg(lost)));
    forget(lost);
    const QString notDownloaded =
        QStringLiteral("The audio of cart %1 could not be downloaded from the server").arg(lost);
    frmLogDisplay* log = window->LogDisplay;
    uPlayer* face = window->Players->ctlPlayer.at(1);
    struct Case {
        const char* name;
        std::function<void()> load;
        QString cart;
        QString told;
    };
    const Case cases[] = {
        {"a double-click in the cart browser",
         [&] {
             log->ProcessAction(laDisplayCartBrowser, -1, 0, false);
             uAudioBrowser* panel = log->ctlBrowser();
             QTreeWidgetItem* row = listedRow(panel, lost);
             ASSERT_TRUE(row);
             doubleClick(panel, row);
             log->ProcessAction(laDisplayCartBrowser, -1, 0, false);
         },
         lost, notDownloaded},
        {"a dropped cart number the station does not use",
         [&] {
             EXPECT_EQ(kztest::dropText(face, face->rect().center(),
                                        DragTexts::CartText(QStringLiteral("9000"), QString(), 0)),
                       Qt::IgnoreAction);
         },
         QStringLiteral("9000"), QStringLiteral("Cart 9000 could not be found on the server")},
        {"a dropped cart the station does not answer for",
         [&] {
             server->call(
                 [](peer::StationPeer& p) { p.faults().Drop.insert(QStringLiteral("KIVC_GETAUDIO")); });
             window->clsCmdChannel->setRequestIdleLimit(std::chrono::milliseconds(300));
             EXPECT_EQ(kztest::dropText(face, face->rect().center(), DragTexts::CartText(lost, QString(), 0)),
                       Qt::IgnoreAction);
             window->clsCmdChannel->setRequestIdleLimit(std::chrono::milliseconds(10000));
             server->call([](peer::StationPeer& p) { p.faults().Drop.clear(); });
         },
         lost,
         QStringLiteral("Cart %1 could not be read from the server: the station did not answer in time")
             .arg(lost)},
        {"a dropped cart",
         [&] {
             EXPECT_EQ(kztest::dropText(face, face->rect().center(), DragTexts::CartText(lost, QString(), 0)),
                       Qt::IgnoreAction);
         },
         lost, notDownloaded},
        {"the preview of its entry: the action fails with its exit line",
         [&] {
             log->LogEditTempoIndexNo = entry->Reference;
             auto* actions = dynamic_cast<cLogActionDispatcher*>(log->Actions.get());
             ASSERT_TRUE(actions);
             actions->Trace.clear();
             EXPECT_FALSE(log->ProcessAction(laItemPreview, -1, 0, false));
             EXPECT_EQ(actions->Trace.filter(QStringLiteral("Action:")),
                       QStringList{QStringLiteral("Action:Item Preview/Hook/Extro Preview")});
             EXPECT_EQ(actions->Trace.value(actions->Trace.size() - 1),
                       QStringLiteral("Exit as the audio is not in the cache"));
         },
         lost, notDownloaded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log->pnlStatus->RemoveAllStatusMessages();
        c.load();
        EXPECT_TRUE(pumpUntil([&] { return said().contains(c.told); }, 30000))
            << said().join('|').toStdString();
        EXPECT_EQ(holding(c.cart), nullptr);
    }
    for (uPlayer* f : window->Players->ctlPlayer)
        EXPECT_FALSE(f->Player()->IsLoaded()) << f->Index();
    EXPECT_TRUE(log->pnlStatus->isVisible()) << "the panel stands over the notes while it has messages";

    // What was said stays while other carts come down from the station.
    const QString other = lost == QLatin1String("2") ? QStringLiteral("6") : QStringLiteral("2");
    EXPECT_EQ(kztest::dropText(face, face->rect().center(), DragTexts::CartText(other, QString(), 0)),
              Qt::CopyAction);
    ASSERT_TRUE(holding(other));
    EXPECT_TRUE(said().contains(notDownloaded)) << said().join('|').toStdString();
}

// On a machine without the devices it needs, Record and a preview say what
// failed, in the device's own words, beside what they could not do.
TEST_F(PresenterRoad, ARecordingOrAPreviewItsDeviceRefusesSaysWhatFailed)
{
    REQUIRE_AUDIO_BED();
    cPlayers* players = privatePlayers();
    ASSERT_TRUE(players);
    // The bed lists a device whose card is not there.
    const QString missing = QStringLiteral("kzbed_missing");
    cRecorder* r = players->Recorder();
    r->DeviceName = missing;
    window->AskRecordCart = [](QString& ref) {
        ref = QStringLiteral("150");
        return true;
    };
    window->mnuQuickRecord->trigger();
    EXPECT_EQ(r->State(), psStopped);
    const QString refused =
        QStringLiteral("The recording into cart 150 could not start: there is no capture device "
                       "(\"%1\": ")
            .arg(missing);
    EXPECT_TRUE(pumpUntil([&] { return !said().filter(refused).isEmpty(); }))
        << said().join('|').toStdString();

    // The preview of an entry, played from its face on a player whose device is gone.
    const auto entry = cartEntry();
    ASSERT_TRUE(entry);
    window->LogDisplay->LogEditTempoIndexNo = entry->Reference;
    ASSERT_TRUE(window->LogDisplay->ProcessAction(laItemPreview, -1, 0, false));
    int16_t preview = 0;
    ASSERT_TRUE(
        pumpUntil([&] { return (preview = players->FindPlayerByCart(entry->HDReference)) != 0; }, 30000));
    cPlayer* p = players->Item(preview);
    ASSERT_TRUE(pumpUntil([&] { return !p->IsCueing(); }));
    p->DeviceName = missing;
    window->Players->ctlPlayer[preview - 1]->press(uPlayer::btPlay);
    const QString stopped =
        QStringLiteral("Player %1 could not play cart %2: there is no playback device (\"%3\": ")
            .arg(preview)
            .arg(entry->HDReference, missing);
    EXPECT_TRUE(pumpUntil([&] { return !said().filter(stopped).isEmpty(); }))
        << said().join('|').toStdString();
    EXPECT_EQ(p->State(), psStopped);
}

// A face takes cart texts only, and ties the player to a dragged log entry
// only when the text comes from the open station database.
TEST_F(PresenterRoad, APlayersFaceTakesCartsAndTagsOnlyEntriesOfTheOpenLog)
{
    uPlayer* face = window->Players->ctlPlayer.at(0);
    const QString db = gPlaySysLog->DatabaseInfo()->DatabaseID();
    struct Over {
        const char* name;
        QString text;
        Qt::DropAction action;
    } overs[] = {
        {"a cart of a browser", DragTexts::CartText(QStringLiteral("2"), QString(), 0), Qt::CopyAction},
        {"the hook list", DragTexts::CartText(QStringLiteral("HookList"), db, 5), Qt::IgnoreAction},
        {"a log entry without a cart", DragTexts::LogEntryText(itAbsoluteTime, db, 5), Qt::IgnoreAction},
        {"a cart number with letters", QStringLiteral(" !KZHardDiskItem Reference=12abc"), Qt::IgnoreAction},
    };
    for (const Over& o : overs) {
        QMimeData data;
        data.setText(o.text);
        EXPECT_EQ(kztest::deliverDrag(face, face->rect().center(), data, Qt::CopyAction | Qt::MoveAction,
                                      Qt::NoModifier, false),
                  o.action)
            << o.name;
    }

    // While an entry is dragged, a text of another station's log is loaded but not tied to it.
    const auto entry = cartEntry();
    ASSERT_TRUE(entry);
    gDragLogReference = entry->Reference;
    EXPECT_EQ(kztest::dropText(face, face->rect().center(),
                               DragTexts::CartText(entry->HDReference, QStringLiteral("Elsewhere"), 77)),
              Qt::CopyAction);
    gDragLogReference = 0;
    cPlayer* p = face->Player();
    ASSERT_TRUE(p->HDItem());
    EXPECT_EQ(p->HDItem()->HDReference, entry->HDReference);
    ASSERT_TRUE(pumpUntil([&] { return !p->IsCueing(); })) << p->LastError().toStdString();
    EXPECT_EQ(p->State(), psCued);
    EXPECT_DOUBLE_EQ(p->LogReference, 0);
}

// The audio is read on the player's own thread, after the load was taken: a
// cached file that cannot be read is said then, and leaves no player holding
// the cart, tied to an entry or in preview.
TEST_F(PresenterRoad, ACartWhoseAudioCannotBeReadIsSaidOnceItsCueFails)
{
    const auto entry = cartEntry();
    ASSERT_TRUE(entry);
    const QString cart = entry->HDReference;
    ASSERT_NO_FATAL_FAILURE(spoilCached(cart));
    frmLogDisplay* log = window->LogDisplay;
    uPlayer* face = window->Players->ctlPlayer.at(1);
    const QString db = gPlaySysLog->DatabaseInfo()->DatabaseID();
    struct Case {
        const char* name;
        std::function<void()> load;
    };
    const Case cases[] = {
        {"a cart of the log dropped on a face",
         [&] {
             gDragLogReference = entry->Reference;
             EXPECT_EQ(kztest::dropText(face, face->rect().center(),
                                        DragTexts::CartText(cart, db, entry->Reference)),
                       Qt::CopyAction);
             gDragLogReference = 0;
         }},
        {"the preview of its entry",
         [&] {
             log->LogEditTempoIndexNo = entry->Reference;
             log->ProcessAction(laItemPreview, -1, 0, false);
         }},
    };
    const QString told = QStringLiteral("Cart %1 could not be cued: ").arg(cart);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log->pnlStatus->RemoveAllStatusMessages();
        c.load();
        EXPECT_TRUE(pumpUntil([&] { return !said().filter(told).isEmpty(); }, 30000))
            << said().join('|').toStdString();
        EXPECT_EQ(holding(cart), nullptr);
        for (uPlayer* f : window->Players->ctlPlayer) {
            EXPECT_FALSE(f->Player()->IsLoaded()) << f->Index();
            EXPECT_FALSE(f->Player()->PreviewMode) << f->Index();
            EXPECT_DOUBLE_EQ(f->Player()->LogReference, 0) << f->Index();
        }
    }
}

// An entry pulled from the dashboard's Next row onto a player's face is cued
// there, tied to the entry, as one from the list would be.
TEST_F(PresenterRoad, AnEntryOfTheDashboardDraggedOntoAFaceIsCuedThere)
{
    frmLogDisplay* log = window->LogDisplay;
    log->mbUseDashboard = true;
    auto woken = std::make_unique<cWokenDashLogWindow>(*log);
    cWokenDashLogWindow* face = woken.get();
    log->setDashboard(std::move(woken));
    // On air: an entry, not deleted, just before one that goes into a player,
    // which is then the Next row.
    double ref = log->HighlightReference;
    std::shared_ptr<cLogItem> next;
    for (int i = 0; i < 200 && ref > 0 && !face->Current; ++i) {
        const auto current = gPlaySysLog->GetLogItem(ref, false);
        next = gPlaySysLog->GetNextLogItem(ref, true);
        if (current && !(current->ItemStatus & stDeleted) && next && next->ItemType != itVoiceLink &&
            playableEntry(*next))
            face->Current = ref;
        else
            ref = next ? next->Reference : 0;
    }
    ASSERT_GT(face->Current, 0);
    log->UpdateDisplay(true, true, true);
    uDashboard* dash = face->Dash();
    ASSERT_TRUE(dash->DashLogItem(2));
    ASSERT_DOUBLE_EQ(dash->DashLogItem(2)->Reference, next->Reference);

    uPlayer* target = window->Players->ctlPlayer.at(1);
    kztest::DropLanding landing(target, target->rect().center());
    QWidget* row = dash->picDashLog[2];
    kztest::pressAndPull(row, row->rect().center());
    ASSERT_EQ(landing.Texts.size(), 1);
    ASSERT_TRUE(pumpUntil([&] { return holding(next->HDReference) != nullptr; }, 30000))
        << said().join('|').toStdString();
    cPlayer* p = holding(next->HDReference);
    EXPECT_EQ(p->Index(), 2);
    ASSERT_TRUE(pumpUntil([&] { return !p->IsCueing(); })) << p->LastError().toStdString();
    EXPECT_EQ(p->State(), psCued);
    EXPECT_DOUBLE_EQ(p->LogReference, next->Reference);
}

// The speaker of the item window cues its cart in a free player, also when
// the presenter closes the window while the cart's audio comes down.
TEST_F(PresenterRoad, TheItemWindowsSpeakerCuesItsCartInAPlayerEvenWhenTheWindowClosesMeanwhile)
{
    REQUIRE_AUDIO_BED();
    cPlayers* players = privatePlayers();
    ASSERT_TRUE(players);
    const auto entry = cartEntry();
    ASSERT_TRUE(entry);
    const QString cart = entry->HDReference;
    ASSERT_EQ(players->FindPlayerByCart(cart), 0);
    forget(cart);

    // The log window's item information action opens the window; the presenter clicks its speaker.
    QPointer<frmItemDetails> details = openItemDetails(entry->Reference);
    ASSERT_TRUE(details);
    auto* hear = details->findChild<QLabel*>(QStringLiteral("imgHear"));
    ASSERT_TRUE(hear);
    ASSERT_TRUE(hear->isVisible());
    bool closedMeanwhile = false;
    const QMetaObject::Connection closing =
        QObject::connect(RemoteVoiceFN::gRemoteConnection->CommandChannel(),
                         &cNetClientCmdChannel::HDDownloadStarted, [&](const QString& ref) {
                             if (ref == cart && details) {
                                 closedMeanwhile = true;
                                 details->close();
                             }
                         });
    const qsizetype before = received().size();
    QTest::mouseClick(hear, Qt::LeftButton);
    int16_t cued = 0;
    ASSERT_TRUE(pumpUntil([&] { return (cued = players->FindPlayerByCart(cart)) != 0; }, 30000))
        << said().join('|').toStdString();
    QObject::disconnect(closing);
    EXPECT_TRUE(closedMeanwhile);
    // One look-up of the cart a click, beside the download of its audio.
    const QStringList sent = received().mid(before);
    EXPECT_EQ(sent.filter(QRegularExpression(QStringLiteral("^KIVC_GETAUDIO .*prepareaudio%3D0"))).size(), 1)
        << sent.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(details) << "the window closed itself";
    cPlayer* p = players->Item(cued);
    ASSERT_TRUE(pumpUntil([&] { return !p->IsCueing(); })) << p->LastError().toStdString();
    EXPECT_EQ(p->State(), psCued);
    EXPECT_TRUE(said().isEmpty()) << said().join('|').toStdString();
}

// On the sample station as scripts/run makes it, a song's audio runs the
// length the station lists: Item Details finds no length edited outside, and
// the player it is cued in counts down from the length the browsers list.
class PresenterRoadOnTheDemoStation : public PresenterRoad {
protected:
    void SetUp() override
    {
        audio = peer::SampleAudio::CartLengths;
        PresenterRoad::SetUp();
    }
};

TEST_F(PresenterRoadOnTheDemoStation, ASongPlaysTheLengthTheStationLists)
{
    // The first song from the highlight on, past the adverts and idents before it.
    QStringList passed;
    std::shared_ptr<cLogItem> song = cartEntry();
    while (song && song->ItemType != itSong) {
        passed << song->HDReference;
        song = cartEntry(passed);
    }
    ASSERT_TRUE(song);
    const QString cart = song->HDReference;
    forget(cart);
    ASSERT_TRUE(AudioPlayer_FN::LoadHDItem(cart)) << said().join('|').toStdString();
    ASSERT_TRUE(pumpUntil([&] { return holding(cart) && !holding(cart)->IsCueing(); }, 30000))
        << said().join('|').toStdString();
    cPlayer* p = holding(cart);
    EXPECT_EQ(p->State(), psCued) << p->LastError().toStdString();
    const float listed = p->HDItem()->Length(1);
    EXPECT_GE(listed, 180) << "a song of three minutes or more";
    EXPECT_EQ(faces::clockText(p->Duration() - p->Position()), faces::clockText(listed))
        << "the cued face's count";

    frmAudioBrowser* browser = RemoteVoiceFN::gAudioBrowser;
    ASSERT_TRUE(browser);
    browser->show();
    QTreeWidgetItem* row = listedRow(browser->ctlBrowser, cart);
    ASSERT_TRUE(row);
    const int whole = static_cast<int>(p->Duration());
    EXPECT_EQ(row->text(3), QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0')))
        << "the browser lists what plays";
    browser->close();

    QPointer<frmItemDetails> details = openItemDetails(song->Reference);
    ASSERT_TRUE(details);
    auto* problem = details->findChild<QLabel*>(QStringLiteral("imgHDLengthProblem"));
    ASSERT_TRUE(problem);
    EXPECT_FALSE(problem->isVisibleTo(details)) << "no length edited outside";
    details->close();
    EXPECT_TRUE(said().isEmpty()) << said().join('|').toStdString();
}

// The station sends one cart at a time: a load asked for while another cart
// comes down waits for it, and each ends in a player of its own with its own audio.
TEST_F(PresenterRoad, ALoadAskedForWhileAnotherCartComesDownWaitsForIt)
{
    cNetClientCmdChannel* channel = RemoteVoiceFN::gRemoteConnection->CommandChannel();
    struct Case {
        const char* when;
        void (cNetClientCmdChannel::*signal)(const QString&);
    } cases[] = {
        {"while the station prepares the first cart", &cNetClientCmdChannel::HDDownloadPrepare},
        {"while the first cart comes down", &cNetClientCmdChannel::HDDownloadStarted},
    };
    // The sample's tones: cart 2 at 240 Hz, cart 6 at 320 Hz.
    const std::pair<QString, double> carts[] = {{QStringLiteral("6"), 320}, {QStringLiteral("2"), 240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        window->LogDisplay->pnlStatus->RemoveAllStatusMessages();
        for (int16_t i = 1; i <= AudioPlayer_FN::gPlayers->Count(); ++i)
            AudioPlayer_FN::gPlayers->Item(i)->Clear();
        for (const auto& [cart, hz] : carts)
            forget(cart);
        bool asked = false, second = false;
        const QMetaObject::Connection during = QObject::connect(channel, c.signal, [&](const QString& ref) {
            if (asked || ref != carts[0].first)
                return;
            asked = true;
            // The presenter's second load, handled as the first one's wait runs.
            QTimer::singleShot(0, [&] { second = AudioPlayer_FN::LoadHDItem(carts[1].first); });
        });
        EXPECT_TRUE(AudioPlayer_FN::LoadHDItem(carts[0].first)) << said().join('|').toStdString();
        QObject::disconnect(during);
        ASSERT_TRUE(asked);
        ASSERT_TRUE(pumpUntil(
            [&] {
                for (const auto& [cart, hz] : carts)
                    if (!holding(cart) || holding(cart)->IsCueing())
                        return false;
                return true;
            },
            30000))
            << said().join('|').toStdString();
        EXPECT_TRUE(second);
        EXPECT_NE(holding(carts[0].first), holding(carts[1].first));
        for (const auto& [cart, hz] : carts) {
            SCOPED_TRACE(cart.toStdString());
            cPlayer* p = holding(cart);
            EXPECT_EQ(p->State(), psCued) << p->LastError().toStdString();
            EXPECT_EQ(p->HDItem()->AudioFileName, gPlaySysAudio->GetHDAudioFileName(cart, -1));
            int rate = 0;
            const auto heard = readAudio(p->HDItem()->AudioFileName, &rate);
            ASSERT_GT(rate, 0);
            EXPECT_NEAR(dominant(heard, 2, rate, 100, 2000), hz, 5);
        }
        EXPECT_TRUE(said().isEmpty()) << said().join('|').toStdString();
    }
}

// Alt and a player's function key load the cart the window offers into that
// player, its audio brought down from the station first.
TEST_F(PresenterRoad, AltAndAFunctionKeyLoadTheOfferedCartIntoThatPlayer)
{
    frmLogDisplay* log = window->LogDisplay;
    struct Case {
        const char* window;
        QString cart;
        int16_t player;
        // Shows the window offering the cart; the widget its keys go to.
        std::function<QWidget*()> offer;
    } cases[] = {
        {"the floating audio browser", QStringLiteral("6"), 1,
         [&]() -> QWidget* {
             // The presenter picks the cart's row.
             frmAudioBrowser* browser = RemoteVoiceFN::gAudioBrowser;
             browser->show();
             QTreeWidgetItem* row = listedRow(browser->ctlBrowser, QStringLiteral("6"));
             if (!row)
                 return nullptr;
             browser->ctlBrowser->List()->scrollToItem(row);
             QTest::mouseClick(browser->ctlBrowser->List()->viewport(), Qt::LeftButton, {},
                               browser->ctlBrowser->List()->visualItemRect(row).center());
             EXPECT_EQ(browser->HDReference(), QStringLiteral("6"));
             return browser->ctlBrowser->List();
         }},
        {"the Jump to Cart pad", QStringLiteral("2"), 2,
         [&]() -> QWidget* {
             log->ProcessAction(laDisplayCartBrowser, -1, 0, false);
             log->cmdBrowserJump_Click();
             frmJumpToCart* pad = log->JumpToCart();
             if (!kztest::activate(pad))
                 return nullptr;
             // The pad has no control that takes the focus: its keys go to the window.
             QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : pad;
             QTest::keyClick(keys, Qt::Key_2);
             EXPECT_EQ(pad->Display(), QStringLiteral("2"));
             return keys;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        forget(c.cart);
        QWidget* keys = c.offer();
        ASSERT_TRUE(keys);
        QTest::keyClick(keys, static_cast<Qt::Key>(Qt::Key_F1 + c.player - 1), Qt::AltModifier);
        cPlayer* p = AudioPlayer_FN::gPlayers->Item(c.player);
        ASSERT_TRUE(pumpUntil([&] { return holding(c.cart) == p && !p->IsCueing(); }, 30000))
            << said().join('|').toStdString() << " " << p->LastError().toStdString();
        EXPECT_EQ(p->State(), psCued);
        EXPECT_TRUE(QFileInfo::exists(gPlaySysAudio->GetHDAudioFileName(c.cart, -1)));
        EXPECT_TRUE(said().isEmpty()) << said().join('|').toStdString();
    }
}

// The program closed while a cart chosen on the floating browser's menu comes
// down from the station: the load ends with it, and nothing is left running.
TEST_F(PresenterRoad, TheProgramClosedWhileABrowsersCartComesDownEndsCleanly)
{
    const QString cart = QStringLiteral("6");
    forget(cart);
    frmAudioBrowser* browser = RemoteVoiceFN::gAudioBrowser;
    ASSERT_TRUE(browser);
    browser->show();
    QTreeWidgetItem* row = listedRow(browser->ctlBrowser, cart);
    ASSERT_TRUE(row);
    bool closed = false;
    const QMetaObject::Connection closing = QObject::connect(
        RemoteVoiceFN::gRemoteConnection->CommandChannel(), &cNetClientCmdChannel::HDDownloadStarted, [&] {
            QTimer::singleShot(0, [&] {
                closed = true;
                window->close();
            });
        });
    loadFromMenu(browser->ctlBrowser, row);
    QObject::disconnect(closing);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(window->isVisible());
}

// A cart dropped on a playing player starts there at once, tied to the
// dragged entry or to none; a player in preview stays in preview; and a cart
// whose audio cannot be read leaves a playing player with what it played.
TEST_F(PresenterRoad, ADropOnAPlayingOrPreviewPlayerKeepsItPlayingOrInPreview)
{
    REQUIRE_AUDIO_BED();
    cPlayers* players = privatePlayers();
    ASSERT_TRUE(players);
    // Carts 3 and 4 play long enough to be looked at; cart 5's cached audio will not read.
    const QString playing = QStringLiteral("3"), dropped = QStringLiteral("4"),
                  unreadable = QStringLiteral("5");
    for (const QString& cart : {playing, dropped})
        writeWav(folder + QStringLiteral("/audio/%1.wav").arg(cart), tone(44100, 30, 500, 8000), 44100);
    ASSERT_NO_FATAL_FAILURE(spoilCached(unreadable));
    const auto entry = cartEntry();
    ASSERT_TRUE(entry);
    const double earlier = entry->Reference, dragged = entry->Reference + 1;
    const QString db = gPlaySysLog->DatabaseInfo()->DatabaseID();
    uPlayer* face = window->Players->ctlPlayer.at(0);
    cPlayer* p = face->Player();
    struct Case {
        const char* name;
        bool play, preview;
        QString cart;
        double dragging; // the log entry being dragged, 0 for none
        QString heldCart;
        int32_t heldState;
        double heldTag;
        bool told;
    } cases[] = {
        {"a cart of a browser on a playing player", true, false, dropped, 0, dropped, psPlaying, 0, false},
        {"a cart of the log on a playing player", true, false, dropped, dragged, dropped, psPlaying, dragged,
         false},
        {"a cart on a playing preview player", true, true, dropped, 0, dropped, psPlaying, 0, false},
        {"a cart on a cued preview player", false, true, dropped, 0, dropped, psCued, earlier, false},
        {"a cart that cannot be read on a playing player", true, false, unreadable, dragged, playing,
         psPlaying, earlier, true},
        {"a cart that cannot be read on a playing preview player", true, true, unreadable, 0, playing,
         psPlaying, earlier, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->LogDisplay->pnlStatus->RemoveAllStatusMessages();
        p->Clear();
        // The player holds cart 3 from an earlier entry of the log.
        ASSERT_TRUE(AudioPlayer_FN::LoadHDItem(playing, 1, earlier)) << said().join('|').toStdString();
        ASSERT_TRUE(pumpUntil([&] { return !p->IsCueing(); })) << p->LastError().toStdString();
        p->PreviewMode = c.preview;
        double at = 0;
        if (c.play) {
            ASSERT_TRUE(p->Play());
            ASSERT_TRUE(pumpUntil([&] { return p->Position() > 0.3; })) << p->LastError().toStdString();
            at = p->Position();
        }
        gDragLogReference = c.dragging;
        EXPECT_EQ(kztest::dropText(face, face->rect().center(), DragTexts::CartText(c.cart, db, c.dragging)),
                  Qt::CopyAction);
        gDragLogReference = 0;
        const QString told = QStringLiteral("Cart %1 could not be cued: ").arg(c.cart);
        if (c.told) {
            EXPECT_TRUE(pumpUntil([&] { return !said().filter(told).isEmpty(); }, 30000))
                << said().join('|').toStdString();
        }
        ASSERT_TRUE(pumpUntil([&] { return !p->IsCueing() && p->State() == c.heldState; }))
            << p->State() << " " << p->LastError().toStdString();
        ASSERT_TRUE(p->HDItem());
        EXPECT_EQ(p->HDItem()->HDReference, c.heldCart);
        EXPECT_EQ(p->PreviewMode, c.preview);
        EXPECT_DOUBLE_EQ(p->LogReference, c.heldTag);
        if (c.heldCart == playing && c.play) {
            EXPECT_GE(p->Position(), at) << "going on from where it was";
        }
        if (!c.told) {
            EXPECT_TRUE(said().isEmpty()) << said().join('|').toStdString();
        }
        p->Stop(0);
    }
}

// A voice link that could not be uploaded stays said on the status panel
// while other carts come down from the station, each download's own messages
// coming and going.
TEST_F(PresenterRoad, AFailedUploadStaysSaidWhileOtherCartsComeDown)
{
    REQUIRE_AUDIO_BED();
    cPlayers* players = privatePlayers();
    ASSERT_TRUE(players);
    // The station turns the upload's save down.
    server->call([](peer::StationPeer& p) {
        p.faults().Replace[QStringLiteral("KIVC_NEWAUDIO")] = {QStringLiteral(
            "KIVS_HDREFUNAVAIL messageid={id} params=%20hdref%3D150%20reason%3DThe%20store%20is%20full")};
    });
    window->AskRecordCart = [](QString& ref) {
        ref = QStringLiteral("150");
        return true;
    };
    window->mnuQuickRecord->trigger();
    cRecorder* r = players->Recorder();
    ASSERT_EQ(r->State(), psPlaying) << r->LastError().toStdString();
    ASSERT_TRUE(pumpUntil([&] { return r->RecordedLength() >= 0.5; }));
    window->mnuStopRecording->trigger();
    const QString warning = QStringLiteral("Failed to Upload Voice Link");
    ASSERT_TRUE(pumpUntil([&] { return said().contains(warning); }, 30000)) << said().join('|').toStdString();
    server->call([](peer::StationPeer& p) { p.faults().Replace.clear(); });

    const QString cart = QStringLiteral("6");
    forget(cart);
    uPlayer* face = window->Players->ctlPlayer.at(0);
    EXPECT_EQ(kztest::dropText(face, face->rect().center(), DragTexts::CartText(cart, QString(), 0)),
              Qt::CopyAction);
    ASSERT_TRUE(holding(cart));
    EXPECT_TRUE(QFileInfo::exists(gPlaySysAudio->GetHDAudioFileName(cart, -1)));
    EXPECT_TRUE(said().contains(warning)) << said().join('|').toStdString();
}

// The station's word that it has a take is its orderly close once it stored
// it. A line that breaks where that close was due (a relay that took the
// whole take and lost the rest) leaves the take the presenter's: under its
// recording name with its note, the cart's cache untouched, the failure said;
// offered again, it goes up whole and becomes the cart's cached audio.
TEST_F(PresenterRoad, ATakeTheStationNeverConfirmedStaysATakeAndIsOfferedAgain)
{
    REQUIRE_AUDIO_BED();
    cPlayers* players = privatePlayers();
    ASSERT_TRUE(players);
    server->call([](peer::StationPeer& p) {
        p.faults().LoseUploadAfter = 3000;
        p.faults().RefuseTakenCarts = false;
    });
    const QString link = QStringLiteral("150");
    window->AskRecordCart = [&](QString& ref) {
        ref = link;
        return true;
    };
    window->mnuQuickRecord->trigger();
    cRecorder* r = players->Recorder();
    ASSERT_EQ(r->State(), psPlaying) << r->LastError().toStdString();
    ASSERT_TRUE(pumpUntil([&] { return r->RecordedLength() >= 1.0; }));
    window->mnuStopRecording->trigger();
    ASSERT_TRUE(
        pumpUntil([&] { return said().contains(QStringLiteral("Failed to Upload Voice Link")); }, 30000))
        << said().join('|').toStdString();
    const QString cached = gPlaySysAudio->GetHDAudioFileName(link, 2);
    const QString take = cRecorder::RecordingFileFor(cached);
    const QString note = take.chopped(4) + QStringLiteral(".cart");
    EXPECT_TRUE(QFileInfo::exists(take));
    EXPECT_TRUE(QFileInfo::exists(note));
    EXPECT_FALSE(QFileInfo::exists(cached)) << "the cart's cached audio is not the take";
    EXPECT_FALSE(QFileInfo::exists(cached.chopped(4) + QStringLiteral(".dlf")));
    const QString received = folder + QStringLiteral("/audio/") + link + QStringLiteral(".wav");
    const qint64 fragment = QFileInfo(received).size();

    server->call([](peer::StationPeer& p) { p.faults().LoseUploadAfter = -1; });
    QStringList asked;
    AudioPlayer_FN::hooks().Ask = [&](const QString& text, bool) {
        asked << text;
        return 6;
    };
    AudioPlayer_FN::OfferUnsentRecordings();
    ASSERT_TRUE(pumpUntil([&] { return !QFileInfo::exists(take); }, 30000)) << asked.join('|').toStdString();
    AudioPlayer_FN::hooks().Ask = nullptr;
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("A voice link recorded into cart 150 on ")))
        << asked[0].toStdString();
    EXPECT_TRUE(QFileInfo::exists(cached));
    EXPECT_TRUE(QFileInfo::exists(cached.chopped(4) + QStringLiteral(".dlf")));
    EXPECT_FALSE(QFileInfo::exists(note));
    int rate = 0;
    const auto audio = readAudio(received, &rate);
    ASSERT_GT(rate, 0);
    EXPECT_GT(QFileInfo(received).size(), fragment);
    EXPECT_NEAR(double(audio.size()), double(readAudio(cached).size()), 2 * 2048.0);
}

// Closing the program while a take goes up to the station asks, as closing
// during a take does. Waited for, the take reaches the station and becomes
// the cart's cached audio before the program ends; not waited for, it stays
// the presenter's take with its note, offered at the next start; Cancel keeps
// the program, and the upload, going.
struct CloseDuringUpload {
    const char* name;
    int answer; // 6 Yes: wait, 7 No: close now, 2 Cancel
    bool closes;
    bool reachesTheStation;
    bool saveHeld = false; // the station holds its answer to the save instead of taking the body slowly
};

class ClosingDuringAnUpload : public PresenterRoad,
                              public ::testing::WithParamInterface<CloseDuringUpload> {};

TEST_P(ClosingDuringAnUpload, AsksWhetherToWaitForTheTake)
{
    REQUIRE_AUDIO_BED();
    const CloseDuringUpload& c = GetParam();
    cPlayers* players = privatePlayers();
    ASSERT_TRUE(players);
    // A slow station: the take's few seconds of compressed audio take seconds to go up;
    // or one that keeps the take's save waiting (with keep-alives) for minutes.
    server->call([&](peer::StationPeer& p) {
        if (c.saveHeld) {
            p.faults().Delay.insert(QStringLiteral("KIVC_NEWAUDIO"), 600000);
            p.faults().KeepAliveEveryMs = 500;
        } else {
            p.faults().UploadBytesPerSecond = 6000;
        }
    });
    const QString link = QStringLiteral("150");
    window->AskRecordCart = [&](QString& ref) {
        ref = link;
        return true;
    };
    const QString cached = gPlaySysAudio->GetHDAudioFileName(link, 2);
    const QString take = cRecorder::RecordingFileFor(cached);
    const auto channel = RemoteVoiceFN::gRemoteConnection->CommandChannel();
    QStringList asked;
    AudioPlayer_FN::hooks().Ask = [&](const QString& text, bool) {
        asked << text;
        return c.answer;
    };
    // The presenter closes the window once the station has the first bytes, or the save.
    const QString partial = folder + QStringLiteral("/audio/") + link + QStringLiteral(".wav.upload");
    const auto underWay = [&] {
        return c.saveHeld ? !received().filter(QStringLiteral("KIVC_NEWAUDIO")).isEmpty()
                          : QFileInfo(partial).size() > 0;
    };
    bool closed = false, unloadedAtOnce = true;
    QTimer presenter;
    QObject::connect(&presenter, &QTimer::timeout, window, [&] {
        if (closed || !underWay())
            return;
        closed = true;
        window->close();
        unloadedAtOnce = window->IsUnloaded();
    });
    presenter.start(20);
    window->mnuQuickRecord->trigger();
    cRecorder* r = players->Recorder();
    ASSERT_EQ(r->State(), psPlaying) << r->LastError().toStdString();
    ASSERT_TRUE(pumpUntil([&] { return r->RecordedLength() >= 2.0; }));
    window->mnuStopRecording->trigger();
    ASSERT_TRUE(pumpUntil([&] { return closed; }, 30000)) << "the body went on its way";
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(
        asked[0].startsWith(QStringLiteral("A voice link is being uploaded to the station. Do you want to "
                                           "wait until the station has it before the program closes?")))
        << asked[0].toStdString();
    EXPECT_FALSE(unloadedAtOnce) << "the take's upload ends first";
    if (c.closes) {
        ASSERT_TRUE(pumpUntil([&] { return window->IsUnloaded(); }, 60000));
    } else {
        ASSERT_TRUE(pumpUntil([&] { return !channel->Uploading(); }, 60000));
        EXPECT_FALSE(window->IsUnloaded());
    }
    AudioPlayer_FN::hooks().Ask = nullptr;
    EXPECT_EQ(asked.size(), 1) << asked.join('|').toStdString();
    EXPECT_EQ(QFileInfo::exists(take), !c.reachesTheStation);
    EXPECT_EQ(QFileInfo::exists(take.chopped(4) + QStringLiteral(".cart")), !c.reachesTheStation);
    EXPECT_EQ(QFileInfo::exists(cached), c.reachesTheStation);
    if (c.reachesTheStation) {
        const auto received = readAudio(folder + QStringLiteral("/audio/") + link + QStringLiteral(".wav"));
        EXPECT_NEAR(double(received.size()), double(readAudio(cached).size()), 2 * 2048.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    PresenterRoad, ClosingDuringAnUpload,
    ::testing::Values(CloseDuringUpload{"Wait", 6, true, true}, CloseDuringUpload{"CloseNow", 7, true, false},
                      CloseDuringUpload{"CloseNowWhileTheSaveWaits", 7, true, false, true},
                      CloseDuringUpload{"Cancel", 2, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// File > Disconnect logs the presenter out first: a segue they keep (Cancel, or a
// save the station refuses) keeps the connection and the editor; answered No,
// the connection goes and the station holds no lock of the join.
TEST_F(PresenterRoad, DisconnectingWaitsForTheSegueEditorToLetGo)
{
    frmLogDisplay* log = window->LogDisplay;
    cLogSegueLink* link = SegueEditorActions::Link(*log);
    ASSERT_TRUE(link);
    uSegueEditor* editor = link->Editor();
    editor->OpenEditor();
    ASSERT_TRUE(pumpUntil([&] { return editor->HasItems(); }, 30000)) << "the redraw reads the join";
    const double first = editor->ItemReference(1), second = editor->ItemReference(2);
    const auto lockedOnPeer = [&](double ref) {
        QString owner;
        server->call([&](peer::StationPeer& p) { owner = p.store().lockOwner(QStringLiteral("Main"), ref); });
        return !owner.isEmpty();
    };
    ASSERT_TRUE(pumpUntil([&] { return lockedOnPeer(first) && lockedOnPeer(second); }));
    const auto connected = [] {
        return RemoteVoiceFN::gRemoteConnection && RemoteVoiceFN::gRemoteConnection->CommandChannel() &&
               RemoteVoiceFN::gRemoteConnection->CommandChannel()->Status() == sckConnected;
    };
    int answer = QMessageBox::Cancel;
    SegueEditorActions::Setup().Ask = [&](const QString&) { return answer; };
    struct Case {
        const char* name;
        int answer;
        bool refuseSave;
    };
    const Case kept[] = {{"Cancel", QMessageBox::Cancel, false},
                         {"Yes, but the station refuses the save", QMessageBox::Yes, true}};
    for (const Case& c : kept) {
        SCOPED_TRACE(c.name);
        editor->setSeguePoint(0.5);
        editor->setSegueEdited(true);
        answer = c.answer;
        server->call([&](peer::StationPeer& p) {
            if (c.refuseSave)
                p.faults().Replace[QStringLiteral("KIVC_SENDLOGENTRY")] = {
                    QStringLiteral("KIVS_LOGENTRYBAD messageid={id}")};
        });
        window->mnuDisconnect->trigger();
        server->call([](peer::StationPeer& p) { p.faults().Replace.clear(); });
        // The station answers a request sent after it: every line of the attempt has reached it.
        QApplication::processEvents();
        EXPECT_TRUE(connected() && RemoteVoiceFN::gRemoteConnection->CommandChannel()->IsHDRefValid(
                                       QStringLiteral("1"), QString(), QString()));
        EXPECT_TRUE(connected()) << "the presenter stays connected";
        EXPECT_TRUE(gPlaySysLog);
        EXPECT_TRUE(editor->EditorOpen());
        EXPECT_TRUE(editor->SegueEdited()) << "with the changes";
        EXPECT_TRUE(lockedOnPeer(first) && lockedOnPeer(second));
    }
    answer = QMessageBox::No;
    window->mnuDisconnect->trigger();
    EXPECT_TRUE(pumpUntil([&] { return !connected(); }));
    EXPECT_FALSE(editor->EditorOpen());
    EXPECT_FALSE(editor->HasItems());
    EXPECT_TRUE(pumpUntil([&] { return !lockedOnPeer(first) && !lockedOnPeer(second); }));
    SegueEditorActions::Setup().Ask = nullptr;
}

// The crash road runs the program in child processes of this test: the first
// records a voice link and is killed (while it records, while its upload waits
// for the station, or while the upload's body goes up), the second starts
// afresh on the same cache.
namespace crashroad {

constexpr char kCart[] = "150";

QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

// The program of the first run: a take into a free cart, stopped from the menu
// unless the run is killed while it records.
void recordAndHang(bool Stop)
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
    if (Stop)
        window->mnuStopRecording->trigger();
    // The take runs, or its upload waits for the station, until this process is killed.
    pumpUntil([] { return false; }, 120000);
    ADD_FAILURE() << "the run was not ended";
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

// Runs the role a child of a crash road was started for; false in the test itself.
bool childRole()
{
    const QString role = env("KZ_CRASH_ROLE");
    if (role == QLatin1String("record"))
        recordAndHang(true);
    else if (role == QLatin1String("recording"))
        recordAndHang(false);
    else if (role == QLatin1String("again"))
        startAgain();
    return !role.isEmpty();
}

// The station, the cache the two runs share, and the runs.
struct Road {
    QString folder = kztest::newTempDir(QStringLiteral("sample"));
    QString cache = kztest::newTempDir(QStringLiteral("cache"));
    QString cacheFolder = cache + QStringLiteral("/127.0.0.1/");
    QString take = cacheFolder + QStringLiteral("tal00150.recording.wav");
    QString note = cacheFolder + QStringLiteral("tal00150.recording.cart");
    QString cached = cacheFolder + QStringLiteral("tal00150.wav");
    QString out = kztest::newTempDir(QStringLiteral("crash")) + QStringLiteral("/asked.txt");
    std::unique_ptr<peer::PeerThread> server;

    bool open()
    {
        QString error;
        if (!peer::createSampleStation(folder, &error)) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }
        server = std::make_unique<peer::PeerThread>(folder);
        return server->commandPort() != 0;
    }
    // A run of this very test in a child process, in the given role.
    std::unique_ptr<QProcess> run(const char* role) const
    {
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("KZ_CRASH_ROLE"), QString::fromLatin1(role));
        e.insert(QStringLiteral("KZ_CRASH_CMD"), QString::number(server->commandPort()));
        e.insert(QStringLiteral("KZ_CRASH_DATA"), QString::number(server->dataPort()));
        e.insert(QStringLiteral("KZ_CRASH_CACHE"), cache);
        e.insert(QStringLiteral("KZ_CRASH_TAKE"), take);
        e.insert(QStringLiteral("KZ_CRASH_OUT"), out);
        child->setProcessEnvironment(e);
        child->setProcessChannelMode(QProcess::MergedChannels);
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        child->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
        return child;
    }
    // The first run, killed once killNow holds.
    void killFirst(const char* role, const std::function<bool()>& killNow) const
    {
        auto first = run(role);
        ASSERT_TRUE(pumpUntil([&] { return killNow() || first->state() == QProcess::NotRunning; }, 90000));
        ASSERT_TRUE(killNow()) << first->readAll().toStdString();
        first->kill();
        ASSERT_TRUE(first->waitForFinished(10000));
        EXPECT_EQ(first->exitStatus(), QProcess::CrashExit);
    }
    // The second run; the questions it was asked, each once.
    QStringList startAgain() const
    {
        server->call([](peer::StationPeer& p) {
            p.faults() = {};
            p.faults().RefuseTakenCarts = false;
            p.clearReceived();
        });
        auto second = run("again");
        EXPECT_TRUE(pumpUntil([&] { return second->state() == QProcess::NotRunning; }, 90000));
        const QString log = QString::fromUtf8(second->readAll());
        EXPECT_EQ(second->exitCode(), 0) << log.toStdString();
        QFile asked(out);
        if (!asked.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(asked.readAll()).split(QLatin1Char('|'));
    }
    bool stationGot(const char* keyword) const
    {
        QStringList lines;
        server->call([&](peer::StationPeer& p) { lines = p.receivedLines(); });
        for (const QString& line : lines)
            if (line.startsWith(QLatin1String(keyword)))
                return true;
        return false;
    }
    std::optional<peer::CartRow> cart() const
    {
        std::optional<peer::CartRow> row;
        server->call([&](peer::StationPeer& p) { row = p.store().cart(QStringLiteral("Main"), 150); });
        return row;
    }
};

} // namespace crashroad

TEST(CrashRoad, ATakeCutOffByACrashDuringItsUploadStaysUnderItsNameAndIsOfferedAtTheNextStart)
{
    REQUIRE_AUDIO_BED();
    if (crashroad::childRole())
        return;
    crashroad::Road road;
    ASSERT_TRUE(road.open());
    const QString& take = road.take;
    const QString& cached = road.cached;
    const QString& cacheFolder = road.cacheFolder;
    // The station holds its answer to the upload's save, keeping the client waiting.
    road.server->call([](peer::StationPeer& p) {
        p.faults().Delay.insert(QStringLiteral("KIVC_NEWAUDIO"), 600000);
        p.faults().KeepAliveEveryMs = 500;
        p.faults().RefuseTakenCarts = false;
    });

    // First run: killed while the upload of its take waits.
    road.killFirst("record", [&] { return road.stationGot("KIVC_NEWAUDIO"); });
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
    const QStringList asked = road.startAgain();
    ASSERT_EQ(asked.size(), 1) << "offered once: " << asked.join('|').toStdString();
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("A voice link recorded into cart 150 on ")))
        << asked[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(take));
    EXPECT_FALSE(QFileInfo::exists(cacheFolder + QStringLiteral("tal00150.recording.cart")));
    // The take, normalised for the station, became the cart's cached audio.
    const auto local = readAudio(cached);
    EXPECT_EQ(local.size(), heard.size());
    EXPECT_NEAR(dominant(local, 2, rate, 500, 2000), 1000, 10);
    // The station has it (as the voice-link format codes it, in whole blocks).
    const auto received = readAudio(road.folder + QStringLiteral("/audio/150.wav"));
    EXPECT_NEAR(double(received.size()), double(heard.size()), 2 * 2048.0);
    const auto row = road.cart();
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->HDItem.contains(QStringLiteral("New%20Audio%20Recorded"))) << row->HDItem.toStdString();
}

// A take killed before the station has it (while it records, or while its
// body goes up to a slow station) stays under its recording name with its
// note, and the next start offers it; taken, all of it reaches the station and
// becomes the cart's audio.
TEST(CrashRoad, ATakeKilledBeforeTheStationHasItIsOfferedAtTheNextStart)
{
    REQUIRE_AUDIO_BED();
    if (crashroad::childRole())
        return;
    struct Case {
        const char* name;
        const char* role;
        qint64 stationBytesPerSecond;
    };
    const Case cases[] = {{"killed while it records", "recording", 0},
                          {"killed while its body goes up", "record", 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        crashroad::Road road;
        ASSERT_TRUE(road.open());
        road.server->call([&](peer::StationPeer& p) {
            p.faults().UploadBytesPerSecond = c.stationBytesPerSecond;
            p.faults().RefuseTakenCarts = false;
        });
        const QString upload = road.folder + QStringLiteral("/audio/150.wav.upload");
        // Killed a second or two into the take, or into its upload.
        road.killFirst(c.role, [&] {
            return c.stationBytesPerSecond > 0 ? QFileInfo(upload).size() >= 2 * c.stationBytesPerSecond
                                               : QFileInfo(road.take).size() > 4 * 44100;
        });
        EXPECT_TRUE(QFileInfo::exists(road.take))
            << QDir(road.cacheFolder).entryList().join(' ').toStdString();
        EXPECT_TRUE(QFileInfo::exists(road.note));
        EXPECT_FALSE(QFileInfo::exists(road.cached)) << "the cart's cached audio is not the take";
        const qint64 kept = QFileInfo(road.take).size() - 44;

        const QStringList asked = road.startAgain();
        ASSERT_EQ(asked.size(), 1) << asked.join('|').toStdString();
        EXPECT_TRUE(asked[0].startsWith(QStringLiteral("A voice link recorded into cart 150 on ")))
            << asked[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(road.take));
        EXPECT_FALSE(QFileInfo::exists(road.note));
        // All of the take: what a kill while it recorded left on the disk, and the whole one otherwise.
        const auto local = readAudio(road.cached);
        EXPECT_NEAR(double(local.size()) * 2, double(kept), 4.0);
        const auto received = readAudio(road.folder + QStringLiteral("/audio/150.wav"));
        EXPECT_NEAR(double(received.size()), double(local.size()), 2 * 2048.0);
        EXPECT_GE(double(received.size()) / 2 / 44100, 0.9);
        const auto row = road.cart();
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->HDItem.contains(QStringLiteral("New%20Audio%20Recorded")))
            << row->HDItem.toStdString();
    }
}

} // namespace
