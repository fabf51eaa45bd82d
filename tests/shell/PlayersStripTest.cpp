// The players strip and the road of a voice link against a real station peer:
// the indicator tables of the player and recorder events, the preview players,
// the stop key, and recording from the bed's tone through to the peer's copy,
// with the old cart kept on every failure.
#include "tests/platform/sorrel/players/PlayersTestSupport.h"
#include "tests/station/StationFixture.h"

#include "controls/render/ControlSupport.h"
#include "controls/render/cGraphicsRenderer.h"
#include "controls/render/uPanel.h"
#include "controls/render/uStatus.h"
#include "engine/TAEFunctions.h"
#include "engine/sim/TAESimulation.h"
#include "general/DragTexts.h"
#include "general/kzGeneral.h"
#include "net/cNetClientCmdChannel.h"
#include "peer/StationStore.h"
#include "platform/os/Folders.h"
#include "platform/os/OleDate.h"
#include "platform/os/VbUnits.h"
#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cHDItems.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/faces/uHDItem.h"
#include "platform/sorrel/faces/uRecorder.h"
#include "platform/sorrel/players/cPlayInfo.h"
#include "platform/wendlock/cUserManager.h"
#include "shell/AudioPlayer_FN.h"
#include "shell/RemoteVoiceFN.h"
#include "shell/frmListPlayerList.h"
#include "shell/frmPlayers.h"
#include "station/cOnAirControl.h"
#include "station/cPlayoutHost.h"
#include "station/cRemoteStationDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>
#include <QWheelEvent>

#include <optional>

using namespace playertest;

namespace {

using Command = std::array<int32_t, 4>; // command, mode, player, indicator
using Commands = std::vector<Command>;

// Sets up a two-player strip over a running audio layer and a station peer. The hooks installed in
// SetUp stand in for the program around the strip: they log hardware commands and status lines,
// and route cache, upload and delete requests to the peer. Tests then judge the strip by what
// those logs, the peer's store and the audio files hold afterwards.
class PlayersStrip : public kztest::StationFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first: the settings, the peer, the folder and the channel used
        // below are read from it.
        StationFixture::SetUp();
        mSettings->ServerDataPort = mPeer->dataPort();
        // The voice-link profile, for the upload's compression.
        QFile::copy(kzos::findResource(QStringLiteral("kiv.prx")), mSettings->PRXFile);
        QFile::copy(kzos::findResource(QStringLiteral("kiv.prx")), mFolder + QStringLiteral("/kiv.prx"));
        settings = std::make_shared<cAudioSettings>();
        // The count has to agree with InitialiseAudio(2) and frmPlayers(2) below. Players are
        // numbered from 1 while the strip's ctlPlayer array starts at 0, so player 2 is
        // ctlPlayer[1] throughout the tests.
        settings->NumberPlayers = 2;
        settings->DefaultAudioFormat.FormatType = 2;
        // The same settings object is given to the voice functions and to the audio system, so a
        // test that changes settings->PreviewPlayer later reaches both without setting up again.
        RemoteVoiceFN::gAudioSettings = settings;
        mPlaySys->setAudioSettings(settings);
        // Starts from an empty set of hooks, so the ones not filled in below are unset and nothing
        // from an earlier test is carried over.
        AudioPlayer_FN::hooks() = {};
        AudioPlayer_FN::hooks().SendHardwareCommand = [this](int32_t c, int32_t m, int32_t p, int32_t i) {
            sentCommands.push_back({c, m, p, i});
        };
        AudioPlayer_FN::hooks().StatusMessage = [this](const QString& m) { statusMessages << m; };
        // The second argument is ignored: the hook copies the peer's file straight into the
        // client's cache and reports failure when the peer has no audio for the cart.
        AudioPlayer_FN::hooks().UpdateHDCache = [this](const QString& ref, int32_t) { return cache(ref); };
        AudioPlayer_FN::hooks().Upload = [this](QString& ref, const std::shared_ptr<cHDItem>& item,
                                                const QString& take) {
            // Counted before the try, so failed uploads count too. Four failed takes and one that
            // went through make 5 in the test of unsent takes.
            ++uploads;
            // A failed upload: the cart is accepted, the data port does not answer.
            mSettings->ServerDataPort = failUpload ? 1 : mPeer->dataPort();
            // The reference is passed on as the caller's own variable, so a cart number changed
            // during the save travels back to the code that keeps the recording.
            const bool ok = mChannel->SaveAudio(ref, item, 3, true, true, take);
            // The port is put back whatever the result, so a simulated failure touches this one
            // save and later requests reach the peer again.
            mSettings->ServerDataPort = mPeer->dataPort();
            return ok;
        };
        AudioPlayer_FN::hooks().DeleteServerCart = [this](const QString& ref) {
            return mChannel->DeleteHDItem(ref);
        };
        // Device names are set before InitialiseAudio, which comes next. The loop runs from 1 to 2
        // because setPlayerDeviceName takes player numbers, not array indexes.
        if (bedExpected())
            for (int16_t i = 1; i <= 2; ++i)
                settings->setPlayerDeviceName(i, privateSinkDevice());
        ASSERT_TRUE(AudioPlayer_FN::InitialiseAudio(2));
        // The strip is built once the players exist, and TearDown takes it away before the audio
        // ends. Keep the two orders mirrored, as the strip works on the players in AudioPlayer_FN.
        strip = std::make_unique<frmPlayers>(2);
        strip->resize(900, 150);
    }

    void TearDown() override
    {
        // The strip goes before the players it shows, then the audio, then the hooks. The base
        // fixture, whose peer and channel the hooks use, is taken down last.
        strip.reset();
        AudioPlayer_FN::TerminateAudio();
        // The lambdas hold a pointer to this fixture object, which ends with the test, so the hook
        // set is emptied rather than left for the next one.
        AudioPlayer_FN::hooks() = {};
        RemoteVoiceFN::gAudioSettings.reset();
        StationFixture::TearDown();
    }

    // Calls the strip's handler directly, with no sound involved, and returns the hardware
    // commands of this one event. The log is cleared first, so a result holds nothing from the
    // event before.
    Commands playerEvent(int16_t player, int32_t code, float v1 = 0)
    {
        sentCommands.clear();
        float a = v1, b = 0;
        strip->clsEvPlayers_PlayerEvent(player, code, QString(), a, b, QString(), QString());
        return sentCommands;
    }
    // The recorder's counterpart of playerEvent. It has no player number, and the commands it
    // returns carry 0 in that place.
    Commands recorderEvent(int32_t code)
    {
        sentCommands.clear();
        float a = 0, b = 0;
        strip->clsEvPlayers_RecorderEvent(code, QString(), a, b, QString(), QString());
        return sentCommands;
    }

    // The peer's audio of a cart put into the client's cache, as a download leaves it.
    bool cache(const QString& ref)
    {
        // The 2 is the format type that SetUp makes the default, so this names the same file that
        // the recording tests look for in the cache.
        const QString cached = gPlaySysAudio->GetHDAudioFileName(ref, 2);
        // QFile::copy refuses to overwrite, so an older cached file has to go first or the copy
        // would fail and leave the old audio in place.
        QFile::remove(cached);
        return QFile::copy(peerAudio(ref), cached);
    }

    // A missing or unreadable file gives an empty array. Two missing files would therefore compare
    // equal, which is why the tests of kept audio check that the old bytes are not empty before
    // they rely on them.
    QByteArray bytes(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString peerAudio(const QString& ref) const { return mFolder + "/audio/" + ref + ".wav"; }
    // Returns the cart as the text the peer stores, or an empty string when database Main has no
    // such cart. Comparing two of these texts shows a change in any field the text carries.
    QString peerCart(const QString& ref) const
    {
        const auto row = mPeer->store().cart(QStringLiteral("Main"), ref.toInt());
        return row ? row->HDItem : QString();
    }

    std::shared_ptr<cAudioSettings> settings;
    std::unique_ptr<frmPlayers> strip;
    // Filled by the SendHardwareCommand hook in the order sent. playerEvent and recorderEvent
    // clear it at the start of their call.
    Commands sentCommands;
    QStringList statusMessages;
    // Counts upload attempts, not successes.
    int uploads = 0;
    // While set, the Upload hook points the data port at 1 for the length of the save, so the cart
    // request can succeed and the audio transfer fail.
    bool failUpload = false;
};

// Feeds event codes to the strip and compares the whole command list, so a missing, extra or
// reordered command fails the row.
TEST_F(PlayersStrip, PlayerEventsSendTheirIndicatorsInOrder)
{
    // A player with no cart: in the intro range, not in the end range, not playing.
    struct Row {
        int32_t code;
        // Player commands start with 4, then the mode, the player and the indicator. The row for
        // pevPaused reads: indicators 0 and 5 to mode 0, then 1 and 4 to mode 1. Mode 2 turns up
        // just in the pevExtro row, for indicators 5 and 4.
        Commands sent;
    } rows[] = {
        {pevPlaying, {{4, 1, 1, 0}, {4, 1, 1, 5}, {4, 0, 1, 1}, {4, 0, 1, 4}}},
        {pevPaused, {{4, 0, 1, 0}, {4, 0, 1, 5}, {4, 1, 1, 1}, {4, 1, 1, 4}}},
        {pevCued, {{4, 0, 1, 0}, {4, 0, 1, 5}, {4, 1, 1, 1}, {4, 1, 1, 4}, {4, 1, 1, 2}, {4, 0, 1, 3}}},
        {pevLoaded, {{4, 0, 1, 0}, {4, 0, 1, 5}, {4, 0, 1, 1}, {4, 0, 1, 4}, {4, 0, 1, 2}, {4, 0, 1, 3}}},
        {pevStopped,
         {{4, 0, 1, 0}, {4, 0, 1, 5}, {4, 0, 1, 1}, {4, 0, 1, 4}, {4, 0, 1, 2}, {4, 0, 1, 3}, {4, 0, 1, 6}}},
        {pevIntroStart, {{4, 1, 1, 4}, {4, 0, 1, 5}, {4, 1, 1, 2}, {4, 0, 1, 3}}},
        {pevIntroEnd, {{4, 1, 1, 4}, {4, 0, 1, 5}, {4, 0, 1, 2}, {4, 0, 1, 3}}},
        {pevHookStart, {}},
        {pevHookEnd, {}},
        {pevExtro, {{4, 2, 1, 5}, {4, 2, 1, 4}, {4, 0, 1, 2}, {4, 1, 1, 3}}},
        {pevStopRequest, {}},
        {pevTimeUpdate, {}},
        {pevShowRequest, {{4, 1, 1, 6}}},
        {pevHideRequest, {{4, 0, 1, 6}}},
        {pevPlayStart, {}},
        {pevListItemPlayed, {}},
        {pevError, {}},
        {77, {}},
    };
    // The rows share one strip and one player and run in table order. Code 77 at the end is no
    // known event and has to pass without a command.
    for (const Row& r : rows)
        EXPECT_EQ(playerEvent(1, r.code), r.sent) << "event " << r.code;
    // With two players the valid numbers are 1 and 2, so 0 and 3 are the nearest ones outside. The
    // handler has to drop them rather than index a player with them.
    EXPECT_TRUE(playerEvent(0, pevPlaying).empty());
    EXPECT_TRUE(playerEvent(3, pevPlaying).empty());

    // A preview player sends none, but still puts out indicator 6 at its end.
    AudioPlayer_FN::gPlayers->Item(2)->PreviewMode = true;
    for (int32_t code : {pevPlaying, pevPaused, pevCued, pevLoaded, pevIntroStart, pevIntroEnd, pevExtro})
        EXPECT_TRUE(playerEvent(2, code).empty()) << "event " << code;
    // With the player marked as stopped in preview, the seven commands of an ordinary stop shrink
    // to the last one, indicator 6 to mode 0.
    AudioPlayer_FN::gPlayers->Item(2)->StoppedInPreview = true;
    EXPECT_EQ(playerEvent(2, pevStopped), (Commands{{4, 0, 2, 6}}));
}

// Checks the recorder's commands and two side effects of the same events: the recorder panel comes
// into view, and the recording menus are switched.
TEST_F(PlayersStrip, RecorderEventsSendTheirIndicatorsAndShowTheRecorder)
{
    struct Row {
        int32_t code;
        // Recorder commands start with 8 and carry player 0. The three states use indicators 2, 0
        // and 1, and each of the first four rows sets all three, so at most one is left on: 0
        // while recording, 2 when paused, 1 when started.
        Commands sent;
    } rows[] = {
        {revRecording, {{8, 0, 0, 2}, {8, 1, 0, 0}, {8, 0, 0, 1}}},
        {revPaused, {{8, 1, 0, 2}, {8, 0, 0, 0}, {8, 0, 0, 1}}},
        {revStarted, {{8, 0, 0, 2}, {8, 0, 0, 0}, {8, 1, 0, 1}}},
        {revStopped, {{8, 0, 0, 2}, {8, 0, 0, 0}, {8, 0, 0, 1}}},
        {revStopRequest, {}},
        {42, {}},
    };
    QList<bool> menus;
    strip->RecordingMenus = [&](bool recording) { menus << recording; };
    // Read before the first event, so the later check proves that the events brought the recorder
    // into view.
    EXPECT_FALSE(strip->RecorderVisible);
    for (const Row& r : rows)
        EXPECT_EQ(recorderEvent(r.code), r.sent) << "event " << r.code;
    // The recorder is still shown after the stopped event and the two codes that send nothing: the
    // end of a take does not hide it.
    EXPECT_TRUE(strip->RecorderVisible);
    // Six events give two menu calls, on and then off. An event that merely changes the recorder's
    // indicators must not add a call.
    EXPECT_EQ(menus, (QList<bool>{true, false}));
}

TEST_F(PlayersStrip, OnDemandPlayersComeAndGoAndStopKeysStopAtOnce)
{
    settings->setPlayerAlwaysShown(2, false);
    // The changed setting takes effect when the strip is laid out again, hence this call before
    // the first check.
    strip->PositionCartPlayers(false);
    // isVisibleTo asks whether the widget would show if the strip did. The strip itself is not
    // shown in this test, so isVisible would be false in every state.
    EXPECT_FALSE(strip->ctlPlayer[1]->isVisibleTo(strip.get()));
    playerEvent(2, pevShowRequest);
    EXPECT_TRUE(strip->ctlPlayer[1]->isVisibleTo(strip.get()));
    // The stopped event takes the on-demand player away again, without a separate hide request.
    playerEvent(2, pevStopped);
    EXPECT_FALSE(strip->ctlPlayer[1]->isVisibleTo(strip.get()));

    // Without a user manager no fade is wanted: a stop key is always allowed.
    for (int32_t command : {pcPlay, pcPause, pcCue, pcStop}) {
        // Starts out false, so a true afterwards must have been written by the handler.
        bool allow = false;
        strip->clsEvPlayers_CheckPlayerKeyCommand(1, command, allow);
        EXPECT_TRUE(allow) << command;
    }
}

// Drops drag texts on a player's face and checks three results that can differ: whether the drag
// is offered, whether a cart is cued, and whether the player is tagged with a log entry. The tag
// needs both a running log drag and a matching database name.
TEST_F(PlayersStrip, ACartDroppedOnAPlayerIsCuedAndTaggedOnlyWithAnEntryOfThisStationDatabase)
{
    openStation();
    // The name decides whether a dropped entry belongs to this station. The table shows the
    // comparison ignoring case: MAIN matches Main, Second does not.
    gPlaySysLog->DatabaseInfo()->Name = QStringLiteral("Main");
    ASSERT_TRUE(cache("3"));
    // A quarter is exact in binary, so the tag can be compared for equality after its way through
    // the drag text.
    constexpr double kEntry = 46012.25;
    uPlayer* face = strip->ctlPlayer[0];
    cPlayer* p = AudioPlayer_FN::gPlayers->Item(1);
    // A cart the station does not have is offered but not cued: the drag is judged by its text
    // alone, and the cart is looked up at the drop. Cart 0, a hook list and plain text are turned
    // away by the text already.
    struct Case {
        const char* name;
        QString text;
        double dragging; // the log window's entry being dragged, 0 for none
        bool offered;    // the drag over the face is taken
        bool cued;
        double tag;
    } cases[] = {
        {"a cart of this station's log", DragTexts::CartText("3", "Main", kEntry), kEntry, true, true,
         kEntry},
        {"the same database in another case", DragTexts::CartText("3", "MAIN", kEntry), kEntry, true, true,
         kEntry},
        {"no log drag running", DragTexts::CartText("3", "Main", kEntry), 0, true, true, 0},
        {"a cart of another station database", DragTexts::CartText("3", "Second", kEntry), kEntry, true, true,
         0},
        {"a cart the station does not have", DragTexts::CartText("8888", "Main", kEntry), kEntry, true, false,
         0},
        {"cart 0", " !KZHardDiskItem Reference=0 StationDatabase=Main", kEntry, false, false, 0},
        {"a hook list", " !KZHardDiskItem Reference=HookList StationDatabase=Main", kEntry, false, false, 0},
        {"a log entry that is no cart", DragTexts::LogEntryText(itCart, "Main", kEntry), kEntry, false, false,
         0},
        {"not a drag text", "3", kEntry, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Player, tag and changed flag are reset for each row; otherwise a cart cued by the row
        // before would pass for the result of this one.
        p->Clear();
        p->LogReference = 0;
        AudioPlayer_FN::gPlayerLogTagsChanged = false;
        RemoteVoiceFN::gDragLogReference = c.dragging;
        QMimeData data;
        data.setText(c.text);
        const QPointF at(face->width() / 2.0, face->height() / 2.0);
        // The events go straight to the face, entering first and dropping second, as a real drag
        // would deliver them. The drop is sent even where the drag was refused, to show that it is
        // refused on its own account.
        QDragEnterEvent over(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(face, &over);
        EXPECT_EQ(over.isAccepted(), c.offered);
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(face, &drop);
        // The global is cleared before the assertion below, which can leave the test early and
        // would otherwise hand a running drag to the next test.
        RemoteVoiceFN::gDragLogReference = 0;
        EXPECT_EQ(drop.isAccepted(), c.cued);
        // Cueing finishes in the background, so the state is read after the wait. For a refused
        // drop the condition holds at once.
        ASSERT_TRUE(pumpUntil([&] { return !p->IsCueing(); }));
        EXPECT_EQ(p->State(), c.cued ? psCued : psStopped);
        EXPECT_EQ(p->HDItem() ? p->HDItem()->HDReference : QString(), c.cued ? "3" : "");
        EXPECT_EQ(p->LogReference, c.tag);
        // The changed flag goes up just when a tag was set; cueing an untagged cart leaves it
        // down.
        EXPECT_EQ(AudioPlayer_FN::gPlayerLogTagsChanged, c.tag != 0);
    }
}

// Takes one player through both owners of a press: first with an engine that holds the next entry
// on it, then alone, where the user's permissions decide between a fade and a stop.
TEST_F(PlayersStrip, PressesAndKeysGoToTheEngineFirstAndStopsFadeAsTheUserAsks)
{
    REQUIRE_AUDIO_BED();
    openStation();
    ASSERT_TRUE(cache("3"));
    const auto cart = gPlaySysAudio->GetHDItem("3", 3, false);
    ASSERT_TRUE(cart);
    // The cart goes to Cue and Play directly, so its audio path is filled in here with the name of
    // the cached file.
    cart->AudioFileName = gPlaySysAudio->GetHDAudioFileName("3", -1);
    cPlayer* p = AudioPlayer_FN::gPlayers->Item(2);
    // Asks as the key handling does. False means that the key has been dealt with elsewhere and
    // the player should not act on it.
    auto keyAllowed = [&](int32_t command) {
        bool allow = false;
        strip->clsEvPlayers_CheckPlayerKeyCommand(2, command, allow);
        return allow;
    };

    // The engine takes a start of the player that holds its next entry as its own GO.
    {
        // The simulated engine lives as long as this block. The checks after the brace depend on
        // it being gone.
        TAESim::cTAESimulation sim;
        constexpr double R = 46000.5;
        sim.AddCart("1001", 200, 180);
        sim.Wake(TAEFunctions::tmAutomation);
        auto& next = sim.Players->Player(2);
        next.Load(sim.Carts->GetHDItem("1001", 3, false), 100);
        // The tag on the engine's player 2 and the Index of event 1 are the same value, R + 1, and
        // both name cart 1001. That match is what makes player 2 the holder of the next entry.
        next.Tag(R + 1, "K2");
        TAEFunctions::TAE_Events[1].Index = R + 1;
        TAEFunctions::TAE_Events[1].Action.Cart = "1001";
        // The real player is cued as well, so it could start. That it stays at psCued after the
        // press is then proof that the press went to the engine.
        ASSERT_TRUE(p->Cue(cart));
        ASSERT_TRUE(pumpUntil([&] { return !p->IsCueing(); }));
        EXPECT_FALSE(keyAllowed(pcPlay)) << "the engine's GO, not the player's";
        EXPECT_TRUE(keyAllowed(pcPause));
        strip->ctlPlayer[1]->press(uPlayer::btPlay);
        EXPECT_EQ(p->State(), psCued) << "the press went to the engine";
    }
    // Without the engine the press is the player's.
    EXPECT_TRUE(keyAllowed(pcPlay));
    strip->ctlPlayer[1]->press(uPlayer::btPlay);
    ASSERT_TRUE(pumpUntil([&] { return p->State() == psPlaying; }));

    // The key and the button have separate fade permissions but share one fade time. With a fade
    // time of 0 both stop at once even though the key's permission is on.
    struct Case {
        const char* name;
        bool onKey, onButton;
        float fadeTime;
        bool keyStops, buttonStops;
    } cases[] = {
        {"no user rule", false, false, 2, true, true},
        {"the stop key fades", true, false, 2, false, true},
        {"the stop button fades", false, true, 2, true, false},
        {"a fade of no time stops", true, false, 0, true, true},
    };
    auto manager = std::make_shared<cUserManager>();
    auto user = manager->NewUser();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Wrapped in a string_view to compare the text; comparing the two char pointers would
        // depend on where the literals are stored. The first row runs with no user manager at all.
        RemoteVoiceFN::gUserSecurity = std::string_view(c.name) == "no user rule" ? nullptr : manager;
        user->AudioPermissions().FadeOnStopKey = c.onKey;
        user->AudioPermissions().FadeOnStopButton = c.onButton;
        user->AudioPermissions().StopFadeTime = c.fadeTime;
        for (const bool button : {false, true}) {
            // The first round finds the player running from the press above. Later rounds find it
            // stopped by the Stop(0) at the end of the loop and start it again.
            if (p->State() != psPlaying) {
                p->Play(cart);
                ASSERT_TRUE(pumpUntil([&] { return p->State() == psPlaying; }));
            }
            bool stops = true;
            if (button) {
                // The button handler answers the other way round from the key handler: cancel set
                // to true means do not stop, where allow set to true means stop. The result is
                // turned so that both can be compared with one flag.
                bool cancel = false;
                strip->ctlPlayer_StopPressed(2, cancel);
                stops = !cancel;
            } else {
                stops = keyAllowed(pcStop);
            }
            EXPECT_EQ(stops, button ? c.buttonStops : c.keyStops) << (button ? "button" : "key");
            // A stop that is held back must have begun a fade, and one that is let through must
            // not.
            EXPECT_EQ(p->IsFading(), !stops);
            // A second stop during the fade stops at once.
            if (!stops)
                EXPECT_TRUE(keyAllowed(pcStop));
            // The handler merely gives leave to stop, so the player is stopped here. It also ends
            // a fade still running before the next round.
            p->Stop(0);
        }
    }
    // The manager is global and would otherwise apply its fade rules to the tests that follow.
    RemoteVoiceFN::gUserSecurity.reset();
}

// The button must answer with a message and leave the recorder alone. Comparing the end of the
// text leaves room for anything shown ahead of it.
TEST_F(PlayersStrip, QuickRecordButtonIsRefusedWithItsText)
{
    strip->ctlRecorder->press(uRecorder::btQuick);
    ASSERT_FALSE(mMessages.isEmpty());
    EXPECT_TRUE(mMessages.last().endsWith("You can not use QuickRecord function in Kiv client!"));
    EXPECT_EQ(AudioPlayer_FN::gPlayers->Recorder()->State(), psStopped);
}

// Walks the choice of preview player through its cases on the same two players. The steps build on
// each other: the states left by one are the starting point of the next, so they cannot be
// reordered.
TEST_F(PlayersStrip, PreviewAndHookActionsPickTheirPlayerByTheFallbacks)
{
    openStation();
    auto item = std::make_shared<cLogItem>();
    item->HDItem = gPlaySysAudio->GetHDItem("3", 3, false);
    ASSERT_TRUE(item->HDItem);
    auto* p1 = AudioPlayer_FN::gPlayers->Item(1);
    auto* p2 = AudioPlayer_FN::gPlayers->Item(2);

    // A preview player past the player count: the first stopped player.
    settings->PreviewPlayer = 5;
    EXPECT_TRUE(AudioPlayer_FN::PreviewAction(tyLogPreviewKind::Item, item));
    // Setting 5 with two players names nobody, so the search starts from the front and finds
    // player 1 stopped.
    EXPECT_EQ(p1->State(), psCued);
    EXPECT_TRUE(p1->PreviewMode);
    // The same cart already in preview: the preview fails.
    EXPECT_FALSE(AudioPlayer_FN::PreviewAction(tyLogPreviewKind::Item, item));

    // A busy preview player in other use refuses with the warning.
    p1->PreviewMode = false;
    settings->PreviewPlayer = 1;
    mMessages.clear();
    EXPECT_FALSE(AudioPlayer_FN::PreviewAction(tyLogPreviewKind::Extro, item));
    ASSERT_EQ(mMessages.size(), 1);
    EXPECT_TRUE(mMessages[0].endsWith("The Preview Player (1) is currently in use!"));
    // In preview use it is stopped and reused; an extro within 2.5 s cues at 0.
    p1->PreviewMode = true;
    item->HDItem->MarkerPosition(1) = 1.0f;
    auto other = std::make_shared<cLogItem>();
    other->HDItem = gPlaySysAudio->GetHDItem("4", 3, false);
    // With the marker at 1.0 s, a cue point 2.5 s ahead of it would lie at -1.5 s, so the expected
    // position is held at 0.
    other->HDItem->MarkerPosition(1) = 1.0f;
    EXPECT_TRUE(AudioPlayer_FN::PreviewAction(tyLogPreviewKind::Extro, other));
    EXPECT_EQ(p1->HDItem()->HDReference, "4");
    EXPECT_NEAR(p1->Position(), 0.0, 1e-6);

    // No free player: item preview ends quietly, play hook fails.
    settings->PreviewPlayer = 0;
    p2->Cue(item->HDItem);
    p2->LogReference = 7;
    p1->PreviewMode = false;
    ASSERT_TRUE(p1->Play());
    ASSERT_TRUE(p2->Play());
    auto third = std::make_shared<cLogItem>();
    third->HDItem = gPlaySysAudio->GetHDItem("5", 3, false);
    // True here does not mean that the cart was cued: an item preview with no free player counts
    // as handled, while a hook that should play reports failure. Callers cannot read success from
    // the result alone.
    EXPECT_TRUE(AudioPlayer_FN::PreviewAction(tyLogPreviewKind::Item, third));
    EXPECT_FALSE(AudioPlayer_FN::PreviewAction(tyLogPreviewKind::PlayHook, third));

    // The hooks of the following items are not a preview: said, nothing cued.
    QString exit;
    EXPECT_FALSE(AudioPlayer_FN::PreviewAction(tyLogPreviewKind::NextHooks, third, &exit));
    // The refusal is returned as text through the pointer, with the number of the kind in it.
    EXPECT_EQ(exit, QStringLiteral("Unknown preview kind 5: nothing done"));
}

// Follows one take from the capture device to the peer and compares what arrives with what was
// heard: length, pitch and loudness. Cart 7 is already taken at the station, so the take has to
// end up under another number.
TEST_F(PlayersStrip, AKeptRecordingArrivesAtThePeerAsTheToneItHeard)
{
    REQUIRE_AUDIO_BED();
    openStation();
    cRecorder* r = AudioPlayer_FN::gPlayers->Recorder();
    cAudioFormat format;
    format.FormatType = 2;
    const QList<int32_t> before = mPeer->store().cartNumbers(QStringLiteral("Main"));
    const QByteArray oldPeer = bytes(peerAudio("7"));
    // The third argument, 10 here, is the level that triggers the take, so the recorder is pumped
    // first until it runs and then until it has 1.5 s of audio.
    ASSERT_TRUE(AudioPlayer_FN::StartRecording("7", &format, 10, 0, 2, QString()));
    ASSERT_TRUE(pumpUntil([&] { return r->State() == psPlaying; }));
    EXPECT_TRUE(strip->RecorderVisible);
    ASSERT_TRUE(pumpUntil([&] { return r->RecordedLength() >= 1.5; }));
    // Starts as the cart asked for and changes if the hook reports a move. The hook is in place
    // before the stop, because the move happens while the take is being kept.
    QString target = "7";
    AudioPlayer_FN::hooks().RecordingMoved = [&](const QString&, const QString& to) { target = to; };
    strip->ctlRecorder->press(uRecorder::btStop);
    // The capture thread finishes the take; the stopped event then keeps it.
    ASSERT_TRUE(pumpUntil([&] { return r->State() == psStopped; }));
    const QString cached = gPlaySysAudio->GetHDAudioFileName(target, 2);
    const float length = r->RecordedLength();
    EXPECT_EQ(uploads, 1);
    EXPECT_TRUE(statusMessages.isEmpty()) << statusMessages.join(';').toStdString();
    // The peer writes its file on its own time, so the test waits for the file before reading it.
    ASSERT_TRUE(pumpUntil([&] { return QFileInfo::exists(peerAudio(target)); }));
    const auto local = readAudio(cached);
    int rate = 0;
    const auto received = readAudio(peerAudio(target), &rate);
    ASSERT_EQ(rate, 44100);
    // The samples are interleaved stereo, so half their number is the number of frames, and frames
    // over rate give seconds. The tolerance is one block of 1024 frames, about 0.023 s, plus 0.05
    // s.
    EXPECT_NEAR(double(received.size() / 2) / rate, length, 1024.0 / 44100 + 0.05);
    // The strongest frequency between 500 and 2000 Hz must be the bed's 1000 Hz, give or take 10.
    // A wrong sample rate on the way would shift it.
    EXPECT_NEAR(dominant(received, 2, rate, 500, 2000), 1000, 10);
    const double heard = amplitudeAt(local, 2, 0, 44100, 1000);
    // A floor for the local loudness. Without it two silent files would pass the 10 percent
    // comparison that follows.
    EXPECT_GT(heard, 1000);
    EXPECT_NEAR(amplitudeAt(received, 2, 0, rate, 1000), heard, heard * 0.1);
    // The recording file is a working copy: once the upload has gone through, it is removed.
    EXPECT_FALSE(QFileInfo::exists(r->RecordingFileName()));
    // Begun as "Recording" over a cart the station did not change meanwhile: named after its start.
    EXPECT_TRUE(peerCart(target).contains("Title=New%20Audio%20Recorded%20"))
        << peerCart(target).toStdString();
    // The station keeps its taken cart 7: the link went to one new cart, and cart 7 kept its audio.
    EXPECT_NE(target, "7");
    // One more cart than before, so the retry under a new number left no half-made entries behind.
    EXPECT_EQ(mPeer->store().cartNumbers(QStringLiteral("Main")).size(), before.size() + 1);
    EXPECT_EQ(bytes(peerAudio("7")), oldPeer);
}

// Runs four ways for a take to fail over the same cart and checks after each that the cached
// audio, the peer's audio, the cart's text and the list of carts are what they were.
TEST_F(PlayersStrip, EveryFailedRecordingKeepsTheOldCartOnThePeerAndInTheCache)
{
    REQUIRE_AUDIO_BED();
    openStation();
    const QString ref = "3";
    ASSERT_TRUE(cache(ref));
    const QString cached = gPlaySysAudio->GetHDAudioFileName(ref, 2);
    const QByteArray oldCache = bytes(cached), oldPeer = bytes(peerAudio(ref));
    const QString oldCart = peerCart(ref);
    const QList<int32_t> oldCarts = mPeer->store().cartNumbers(QStringLiteral("Main"));
    // Guards the comparisons in the loop: bytes returns an empty array for a missing file, and two
    // of those would match.
    ASSERT_FALSE(oldCache.isEmpty());
    ASSERT_FALSE(oldPeer.isEmpty());
    cRecorder* r = AudioPlayer_FN::gPlayers->Recorder();
    cAudioFormat wav;
    wav.FormatType = 2;
    struct Case {
        const char* name;
        std::function<void()> run;
        // Tells whether the working file must survive. It does when the upload failed, since that
        // take is wanted and can be offered later; a take that did not start or was abandoned
        // leaves none.
        bool recordingKept;
    } cases[] = {
        {"refused format",
         [&] {
             cAudioFormat bad = wav;
             // One above 48000, so that the format is turned down before any recording begins.
             bad.SampleRate = 48001;
             EXPECT_FALSE(AudioPlayer_FN::StartRecording(ref, &bad, 0, 0, 2, QString()));
         },
         false},
        {"failed device",
         [&] {
             r->DeviceName = "kzbed_missing";
             EXPECT_FALSE(AudioPlayer_FN::StartRecording(ref, &wav, 0, 0, 2, QString()));
             // Back to the default device, as the cases after this one share the recorder and have
             // to capture real sound.
             r->DeviceName.clear();
             // Said, in the device's own words.
             ASSERT_EQ(statusMessages.size(), 1);
             EXPECT_TRUE(statusMessages[0].startsWith("The recording into cart 3 could not start: there is "
                                                      "no capture device (\"kzbed_missing\": "))
                 << statusMessages[0].toStdString();
             // The upload case compares the complete list of status lines, so this message must
             // not still be in it.
             statusMessages.clear();
         },
         false},
        {"abandoned",
         [&] {
             ASSERT_TRUE(AudioPlayer_FN::StartRecording(ref, &wav, 0, 0, 2, QString()));
             ASSERT_TRUE(pumpUntil([&] { return r->RecordedLength() > 0.3; }));
             strip->ctlRecorder->press(uRecorder::btAbandon);
             ASSERT_TRUE(pumpUntil([&] { return r->State() == psStopped; }));
         },
         false},
        {"upload failed",
         [&] {
             // The flag has to stay up until the recorder reads as stopped, because the upload
             // runs while the take is being finished.
             failUpload = true;
             ASSERT_TRUE(AudioPlayer_FN::StartRecording(ref, &wav, 0, 0, 2, QString()));
             ASSERT_TRUE(pumpUntil([&] { return r->RecordedLength() > 0.3; }));
             strip->ctlRecorder->press(uRecorder::btStop);
             ASSERT_TRUE(pumpUntil([&] { return r->State() == psStopped; }));
             failUpload = false;
             EXPECT_EQ(statusMessages, QStringList{"Failed to Upload Voice Link"});
         },
         true},
    };
    // The failed upload has to stay last: the recording file it leaves would make the earlier
    // cases, which expect none, fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        EXPECT_EQ(r->State(), psStopped);
        EXPECT_EQ(bytes(cached), oldCache);
        EXPECT_EQ(bytes(peerAudio(ref)), oldPeer);
        EXPECT_EQ(peerCart(ref), oldCart);
        EXPECT_EQ(mPeer->store().cartNumbers(QStringLiteral("Main")), oldCarts) << "no cart left half made";
        EXPECT_EQ(QFileInfo::exists(cRecorder::RecordingFileFor(cached)), c.recordingKept);
    }
}

// A cart read or a take saved on a connection the station turned down goes
// nowhere and is said as not sent: neither as a cart the station does not
// have nor as whatever the request before it met.
TEST_F(PlayersStrip, ACartOrTakeOnAConnectionTheStationRefusedIsNotSent)
{
    openStation();
    // A bare cart with a number is enough here, since the request is expected to stop before
    // anything is sent.
    auto take = std::make_shared<cHDItem>();
    take->HDReference = QStringLiteral("6");
    struct Case {
        const char* name;
        std::function<bool()> request;
        // What the status line must say. Loading a cart reports its failure there; SaveAudio is
        // called on the channel directly and tells of it through its result and the request
        // outcome.
        QStringList said;
    };
    const Case cases[] = {
        {"a cart loaded into a player",
         [] { return AudioPlayer_FN::LoadHDItem(QStringLiteral("6")); },
         {QStringLiteral("Cart 6 could not be read from the server: the request could not be sent to the "
                         "station")}},
        {"a take saved",
         [&] {
             // A copy, because SaveAudio takes the reference as a variable it may change.
             QString ref = take->HDReference;
             return mChannel->SaveAudio(ref, take, 3, true, true);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mChannel->Disconnect();
        // Set after the old connection is closed and before the new one is opened, so the refusal
        // meets this Connect.
        mPeer->faults().RefuseConnection = peer::PeerFaults::Refusal::ConnectFail;
        // Connect succeeds although the station refuses: the line is up, and the refusal shows in
        // ServerAcceptedConnection. Code that checks Connect alone would take this connection as
        // usable.
        ASSERT_TRUE(mChannel->Connect(QStringLiteral("127.0.0.1"), mPeer->commandPort()));
        ASSERT_FALSE(mChannel->ServerAcceptedConnection());
        // Cleared after connecting, so the lines of the connection itself do not count and an
        // empty list proves that the request stayed here.
        mPeer->clearReceived();
        statusMessages.clear();
        EXPECT_FALSE(c.request());
        EXPECT_EQ(mChannel->LastRequestOutcome(), enRequestOutcome::NotSent);
        EXPECT_EQ(statusMessages, c.said);
        EXPECT_TRUE(mPeer->receivedLines().isEmpty());
    }
}

// Leaves four takes behind, spoils two of them, changes the cart of another, and then checks which
// are offered, when, and how often.
TEST_F(PlayersStrip, ATakeLeftUnsentIsOfferedOnceAfterAnyUploadAndOnlyWhenItCanGo)
{
    REQUIRE_AUDIO_BED();
    openStation();
    cRecorder* r = AudioPlayer_FN::gPlayers->Recorder();
    cAudioFormat wav;
    wav.FormatType = 2;
    auto takeOf = [](const QString& ref) {
        return cRecorder::RecordingFileFor(gPlaySysAudio->GetHDAudioFileName(ref, 2));
    };
    // An ASSERT inside the lambda leaves just the lambda, not the test. The check of the four
    // files after the loop catches a take that did not come about.
    auto record = [&](const QString& ref) {
        ASSERT_TRUE(AudioPlayer_FN::StartRecording(ref, &wav, 0, 0, 2, QString()));
        ASSERT_TRUE(pumpUntil([&] { return r->RecordedLength() > 0.3; }));
        ASSERT_TRUE(r->PressStop());
        ASSERT_TRUE(pumpUntil([&] { return r->State() == psStopped; }));
    };
    // Takes whose upload failed, as a crash or a dead line leaves them.
    failUpload = true;
    // Adds four to the upload count, all failed. Each take stays in its recording file.
    for (const char* ref : {"40", "41", "42", "43"})
        record(ref);
    failUpload = false;
    for (const char* ref : {"40", "41", "42", "43"})
        ASSERT_TRUE(QFileInfo::exists(takeOf(ref))) << ref;
    // 41 was recorded for another station database; 42 no longer reads as audio;
    // 43 was changed on the station after its take was made.
    {
        // The note lies beside the take under the same name: the four characters of .wav are cut
        // off and .cart is added.
        QFile note(takeOf("41").chopped(4) + ".cart");
        ASSERT_TRUE(note.open(QIODevice::ReadOnly));
        QString text = QString::fromLatin1(note.readAll());
        note.close();
        const QString database = kzGeneral::GetParameterValueEx(text, "database");
        text.replace("database=" + database, "database=Other");
        // Makes sure that the replacement took hold. If the text were unchanged, cart 41 would be
        // offered and the failure further down would be hard to trace.
        ASSERT_EQ(kzGeneral::GetParameterValueEx(text, "database"), "Other");
        ASSERT_TRUE(note.open(QIODevice::WriteOnly | QIODevice::Truncate));
        note.write(text.toLatin1());
    }
    {
        QFile take(takeOf("42"));
        ASSERT_TRUE(take.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file still exists under the right name with its note, so it can be told from a real
        // take just by reading it.
        take.write("not audio at all");
    }
    auto row = mPeer->store().cart(QStringLiteral("Main"), 43);
    ASSERT_TRUE(row);
    // OLE dates count in days, so the seconds are divided by the seconds of a day. Ten minutes
    // ahead puts the change after the take whatever the test's speed.
    row->Modified = kzos::oleNow() + 600 / kzos::kSecondsPerDay;
    mPeer->store().putCart(QStringLiteral("Main"), *row);
    // Needed for the question about cart 43: the station's date of change is read through this
    // hook and held against the time of the take.
    AudioPlayer_FN::hooks().AudioLastModified = [this](const QString& ref) {
        return mChannel->GetAudioLastModified(ref);
    };

    QStringList asked, askedDuringUpload;
    // The return values are those of a Windows message box: 6 is Yes, 7 is No, 2 is Cancel.
    AudioPlayer_FN::hooks().Ask = [&](const QString& text, bool) {
        asked << text;
        return 7; // No: it waits
    };
    // The offer comes while another take is being uploaded (that take has its note too).
    auto upload = AudioPlayer_FN::hooks().Upload;
    AudioPlayer_FN::hooks().Upload = [&](QString& ref, const std::shared_ptr<cHDItem>& item,
                                         const QString& take) {
        AudioPlayer_FN::OfferUnsentRecordings();
        // A snapshot of the questions at that moment. It must be empty: an offer made in the
        // middle of an upload is put off until the upload is over.
        askedDuringUpload = asked;
        return upload(ref, item, take);
    };
    record("44");
    EXPECT_TRUE(askedDuringUpload.isEmpty()) << askedDuringUpload.join('|').toStdString();
    ASSERT_TRUE(pumpUntil([&] { return asked.size() >= 2; })) << "offered once the upload is done";
    // Four failed takes and cart 44. Declining adds nothing to the count.
    EXPECT_EQ(uploads, 5);
    EXPECT_FALSE(QFileInfo::exists(takeOf("44")));
    // Two questions for four takes: 41 belongs to another database and 42 cannot be read, and both
    // are passed over in silence.
    ASSERT_EQ(asked.size(), 2) << asked.join('|').toStdString();
    EXPECT_TRUE(asked[0].startsWith("A voice link recorded into cart 40 on ")) << asked[0].toStdString();
    EXPECT_FALSE(asked[0].contains("changed on the station"));
    EXPECT_TRUE(asked[1].startsWith("A voice link recorded into cart 43 on ")) << asked[1].toStdString();
    EXPECT_TRUE(asked[1].contains("The cart was changed on the station on ")) << asked[1].toStdString();
    EXPECT_TRUE(asked[1].endsWith("Do you want to upload it now?"));
    // Declined, unreadable or of another database: each stays as it was.
    for (const char* ref : {"40", "41", "42", "43"}) {
        // Take and note have to survive together, since a take without its note no longer says
        // which cart and database it is for.
        EXPECT_TRUE(QFileInfo::exists(takeOf(ref))) << ref;
        EXPECT_TRUE(QFileInfo::exists(takeOf(ref).chopped(4) + ".cart")) << ref;
    }
    // Once a run: opening the database again asks nothing more.
    AudioPlayer_FN::OfferUnsentRecordings();
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(uploads, 5);
}

// A take as a run killed while it recorded leaves it: the note of its start
// beside it and its audio under a header that was never finished. The next
// take into the cart moves it aside; both are offered, and the one taken goes
// up with all its audio, finished as a stopped take is.
TEST_F(PlayersStrip, ATakeCutOffWhileItRecordedIsOfferedWithAllItsAudioAlsoOnceMovedAside)
{
    REQUIRE_AUDIO_BED();
    openStation();
    // The station takes every try at the cart under its own number.
    mPeer->faults().RefuseTakenCarts = false;
    cRecorder* r = AudioPlayer_FN::gPlayers->Recorder();
    cAudioFormat wav;
    wav.FormatType = 2;
    const QString ref = QStringLiteral("46");
    const QString take = cRecorder::RecordingFileFor(gPlaySysAudio->GetHDAudioFileName(ref, 2));
    const QString note = take.chopped(4) + QStringLiteral(".cart");
    // The first of two takes into cart 46. It is recorded normally and then rewritten on disk to
    // look as if the program had died during it.
    ASSERT_TRUE(AudioPlayer_FN::StartRecording(ref, &wav, 0, 0, 2, QString()));
    ASSERT_TRUE(pumpUntil([&] { return r->RecordedLength() > 0.8; }));
    // What the disk holds at this moment is what a kill would leave.
    EXPECT_TRUE(QFileInfo::exists(note)) << "the take says what it is for from its start";
    // The note is copied while the recording still runs, because finishing the take may change it
    // and the test needs its early form.
    const QString cutOff = kztest::newTempDir(QStringLiteral("killed")) + QStringLiteral("/take");
    ASSERT_TRUE(QFile::copy(note, cutOff + QStringLiteral(".cart")));
    // Keeps the take, but with the upload failing, so its complete audio stays on disk as raw
    // material for the cut-off file.
    r->Stop(cRecorder::kKeep);
    failUpload = true;
    ASSERT_TRUE(pumpUntil([&] { return r->State() == psStopped && uploads == 1; }));
    failUpload = false;
    const QByteArray whole = bytes(take);
    // 44 bytes of header, then 4 bytes a frame for 16-bit stereo: 4 * 44100 / 2 is 88200 bytes,
    // half a second of audio. This makes sure that there is enough to tell all of it from a part.
    ASSERT_GT(whole.size(), 44 + 4 * 44100 / 2);
    // Its header, as the recording began, counts no audio.
    QByteArray unfinished = whole;
    // In a plain 44-byte WAV header, bytes 40 to 43 hold the length of the audio data. Zero says
    // that there is none, although the samples follow.
    for (int at : {40, 41, 42, 43})
        unfinished[at] = 0;
    // Bytes 4 to 7 hold the file length less 8, lowest byte first. A header with no audio counts
    // 44 - 8 = 36.
    unfinished[4] = 36;
    unfinished[5] = unfinished[6] = unfinished[7] = 0;
    {
        QFile f(take);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(unfinished);
    }
    // The finished note makes way for the early one; QFile::copy would fail with a file of that
    // name in place.
    ASSERT_TRUE(QFile::remove(note));
    ASSERT_TRUE(QFile::copy(cutOff + QStringLiteral(".cart"), note));
    // The next take into the same cart, its upload failing too.
    failUpload = true;
    ASSERT_TRUE(AudioPlayer_FN::StartRecording(ref, &wav, 0, 0, 2, QString()));
    ASSERT_TRUE(pumpUntil([&] { return r->RecordedLength() > 0.3; }));
    ASSERT_TRUE(r->PressStop());
    ASSERT_TRUE(pumpUntil([&] { return r->State() == psStopped && uploads == 2; }));
    failUpload = false;
    // The take moved aside keeps the cart's file name and gets a suffix after a hyphen, so the
    // pattern finds it and not the new take under the plain name.
    const QStringList aside = QFileInfo(take).dir().entryList({QStringLiteral("tal00046.recording-*.wav")});
    ASSERT_EQ(aside.size(), 1) << "the cut-off take moved aside";
    const QString moved = QFileInfo(take).dir().filePath(aside.first());
    EXPECT_TRUE(QFileInfo::exists(moved.chopped(4) + QStringLiteral(".cart"))) << "with its note";

    QStringList asked;
    AudioPlayer_FN::hooks().Ask = [&](const QString& text, bool) {
        asked << text;
        // Yes for the take cut off (offered first: its name sorts first).
        return asked.size() == 1 ? 6 : 7;
    };
    AudioPlayer_FN::OfferUnsentRecordings();
    ASSERT_EQ(asked.size(), 2) << asked.join('|').toStdString();
    for (const QString& question : asked)
        EXPECT_TRUE(question.startsWith("A voice link recorded into cart 46 on ")) << question.toStdString();
    // Two failed uploads from the takes and one from the accepted offer.
    EXPECT_EQ(uploads, 3);
    EXPECT_FALSE(QFileInfo::exists(moved));
    EXPECT_TRUE(QFileInfo::exists(take)) << "the later take, declined, waits";
    // The station has all of its audio, under the title a stopped take gets.
    int rate = 0;
    const auto received = readAudio(peerAudio(ref), &rate);
    ASSERT_GT(rate, 0);
    // (As the voice-link format codes it, in whole blocks.)
    EXPECT_NEAR(double(received.size()), double(whole.size() - 44) / 2, 2 * 2048.0);
    const auto row = mPeer->store().cart(QStringLiteral("Main"), ref.toInt());
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->HDItem.contains(QStringLiteral("New%20Audio%20Recorded"))) << row->HDItem.toStdString();
}

} // namespace

namespace {

// A list window over a list player of carts and short entries, without a face.
struct ListWindow {
    // Declared before the window on purpose: members are destroyed in reverse order, and the
    // window keeps a pointer to this list.
    cListPlayer list{1};
    frmListPlayerList window;
    // Adds one entry for each flag value and numbers the carts from 1, so after a removal the
    // references still tell which entries are left. The position is set before the window gets the
    // list.
    ListWindow(std::initializer_list<int32_t> flags, int32_t position)
    {
        int n = 0;
        for (int32_t f : flags) {
            auto item = std::make_shared<cHDItem>();
            item->HDReference = QString::number(++n);
            list.Add(item, f);
        }
        list.setPosition(position);
        window.setListPlayer(&list, nullptr);
    }
    // Reads entries from 1 until GetItem reports none. The result is in list order, the reverse of
    // what the window shows from top to bottom.
    QStringList refs()
    {
        QStringList r;
        cListPlayer::Entry e;
        for (int i = 1; list.GetItem(i, e); ++i)
            r << e.HDItem->HDReference;
        return r;
    }
};

TEST(ListPlayerWindow, StacksTheEntriesToComeAboveThePlayer)
{
    constexpr int S = cListPlayer::kShortEntry;
    // One cart and two short entries from position 1: 300 + 30 + 375 + 145 + 145 + 120 twips.
    ListWindow w({0, S, S}, 1);
    w.window.UpdateDisplay();
    // The sum above is compared after conversion to pixels, so the window must convert the total
    // and not add up rounded parts.
    EXPECT_EQ(w.window.height(), kzos::twipsToPixels(1115));
    ASSERT_EQ(w.window.ctlHDItem.size(), 3);
    // The last entry on top, the current one at the bottom and framed.
    EXPECT_EQ(w.window.ctlHDItem[0]->Tag, "3");
    EXPECT_EQ(w.window.ctlHDItem[2]->Tag, "1");
    EXPECT_EQ(w.window.ctlHDItem[0]->HDItem(), nullptr) << "a short entry shows no cart";
    EXPECT_TRUE(w.window.shpHighlight->isVisibleTo(&w.window));
    EXPECT_GT(w.window.ctlHDItem[2]->y(), w.window.ctlHDItem[0]->y());
    // Folded: only the title strip.
    w.window.toggleMinimised();
    EXPECT_EQ(w.window.height(), kzos::twipsToPixels(345));
    EXPECT_FALSE(w.window.picCarts->isVisibleTo(&w.window));
    // Hiding also unfolds: the window comes back at full size the next time, not as a title strip.
    w.window.cListPlayer_PlayerEvent(lpeHide);
    EXPECT_FALSE(w.window.Minimised());
}

// Checks that the window and its rows share one renderer object, and that a change of colour in it
// shows after UpdateDisplay.
TEST(ListPlayerWindow, TakesItsColoursFromItsPanelsRenderer)
{
    ListWindow w({0, 0}, 1);
    w.window.UpdateDisplay();
    const auto renderer = w.window.pnlBack->GraphicsRenderer();
    ASSERT_TRUE(renderer);
    // Reads the palette afresh on each call, so the same expression serves before and after the
    // colour change.
    auto inner = [&] { return w.window.picCarts->palette().color(QPalette::Window); };
    EXPECT_EQ(inner(), brenlow::toQColor(renderer->InnerColour()));
    EXPECT_EQ(w.window.pnlMinimise->GraphicsRenderer(), renderer);
    for (const uHDItem* row : w.window.ctlHDItem)
        EXPECT_EQ(row->GraphicsRenderer(), renderer);
    // A new scheme reaches the list at its next refill.
    const OleColour before = renderer->InnerColour();
    renderer->SetToColour(0x206020);
    // Without a real difference between the two colours the last comparison would prove nothing.
    ASSERT_NE(renderer->InnerColour(), before);
    w.window.UpdateDisplay();
    EXPECT_EQ(inner(), brenlow::toQColor(renderer->InnerColour()));
    // The colour was changed in the shared renderer itself, not in a copy, so it is set to a
    // neutral grey at the end instead of being left green.
    renderer->SetToColour(0xA0A0A0);
}

TEST_F(PlayersStrip, AListPlayersWindowRefillsWhenItsPlayerCuesAndStarts)
{
    REQUIRE_AUDIO_BED();
    openStation();
    ASSERT_TRUE(cache("3") && cache("4"));
    auto list = std::make_shared<cHDItems>();
    for (const char* ref : {"3", "4"}) {
        auto cart = gPlaySysAudio->GetHDItem(ref, 3, false);
        ASSERT_TRUE(cart);
        cart->AudioFileName = gPlaySysAudio->GetHDAudioFileName(ref, -1);
        list->Add(cart);
    }
    cPlayer* p = AudioPlayer_FN::gPlayers->Item(1);
    frmListPlayerList* window = strip->mfrmListPlayers[0];
    std::vector<int32_t> listEvents;
    // Connected before the list is loaded, so that lpeShow is caught as the first event.
    QObject::connect(p->ListPlayer(), &cListPlayer::PlayerEvent, window,
                     [&](int32_t code) { listEvents.push_back(code); });
    ASSERT_TRUE(p->LoadList(list));
    // Collects the tags of the visible rows in row order, which runs from the last entry to the
    // current one. Hidden rows are skipped, as the window may hold more rows than it shows.
    auto shown = [&] {
        QStringList tags;
        for (const uHDItem* row : window->ctlHDItem)
            if (row->isVisibleTo(window))
                tags << row->Tag;
        return tags;
    };
    EXPECT_EQ(shown(), (QStringList{"2", "1"}));
    // An entry the window has not been told of shows once the player reports a cue, then a start.
    auto extra = std::make_shared<cHDItem>(*list->Item(1));
    // Adding an entry tells the window nothing. The final list of events confirms it: neither of
    // the two additions has left one.
    p->ListPlayer()->Add(extra, 0);
    // A null cart makes the player cue from its loaded list.
    ASSERT_TRUE(p->Cue(nullptr));
    ASSERT_TRUE(pumpUntil([&] { return !p->IsCueing(); }));
    EXPECT_EQ(shown(), (QStringList{"3", "2", "1"}));
    p->ListPlayer()->Add(extra, 0);
    ASSERT_TRUE(p->Play());
    // Read directly after Play with no pumping, so the refill has to happen during the call.
    EXPECT_EQ(shown(), (QStringList{"4", "3", "2", "1"}));
    EXPECT_EQ(listEvents, (std::vector<int32_t>{lpeShow, lpeCued, lpePlayStart}));
    p->Stop(0);
}

// Removes one entry from a list of three carts, a short entry and a last cart. Entries up to the
// current position are refused, except entry 1 when it is the current one.
TEST(ListPlayerWindow, PlayedEntriesStayAndAShortEntryGoesWithItsCart)
{
    constexpr int S = cListPlayer::kShortEntry;
    QStringList shown;
    // Catches the refusal text in place of a message box. The sink refers to a local of this test
    // and is taken out at the end for that reason.
    kzGeneral::SetMessageSink([&](const QString& t, kzGeneral::MessageIcon) { shown << t; });
    struct Case {
        const char* name;
        // The current entry. With 3, entries 2 and 3 cannot go, while removing 5 also takes the
        // short entry 4 before it and leaves 1, 2 and 3.
        int32_t position;
        int remove;
        QStringList left;
        bool refused;
    } cases[] = {
        {"entry 1 can always go", 1, 1, {"2", "3", "4", "5"}, false},
        {"played entry 2", 3, 2, {"1", "2", "3", "4", "5"}, true},
        {"current entry 3", 3, 3, {"1", "2", "3", "4", "5"}, true},
        {"entry 5 with the short entry 4", 3, 5, {"1", "2", "3"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        // A new list and window for each row, since a removal would change the entry numbers for
        // the next.
        ListWindow w({0, 0, 0, S, 0}, c.position);
        w.window.RemoveEntry(c.remove);
        EXPECT_EQ(w.refs(), c.left);
        EXPECT_EQ(shown.size(), c.refused ? 1 : 0);
        if (c.refused)
            EXPECT_EQ(shown.value(0), "You cannot remove items that have already been played");
    }
    kzGeneral::SetMessageSink(nullptr);
}

} // namespace

namespace {

// The counterpart to the take into the occupied cart 7: with the number free at the station, no
// move is reported and the audio arrives under 30.
TEST_F(PlayersStrip, ARecordingIntoAFreeCartStaysUnderItsNumberWithANewTitle)
{
    REQUIRE_AUDIO_BED();
    openStation();
    // The test depends on this cart being free. If the station's data came to include it, the take
    // would be moved instead.
    ASSERT_FALSE(mPeer->store().cart(QStringLiteral("Main"), 30));
    cRecorder* r = AudioPlayer_FN::gPlayers->Recorder();
    cAudioFormat wav;
    wav.FormatType = 2;
    QString moved;
    AudioPlayer_FN::hooks().RecordingMoved = [&](const QString&, const QString& to) { moved = to; };
    ASSERT_TRUE(AudioPlayer_FN::StartRecording("30", &wav, 0, 0, 2, QString()));
    ASSERT_TRUE(pumpUntil([&] { return r->RecordedLength() > 0.5; }));
    ASSERT_TRUE(r->PressStop());
    ASSERT_TRUE(pumpUntil([&] { return r->State() == psStopped; }));
    EXPECT_TRUE(moved.isEmpty());
    EXPECT_TRUE(statusMessages.isEmpty());
    ASSERT_TRUE(pumpUntil([&] { return QFileInfo::exists(peerAudio("30")); }));
    EXPECT_TRUE(peerCart("30").contains("New%20Audio%20Recorded")) << peerCart("30").toStdString();
    // The take has also become the client's cached copy, so the cart can be played without a
    // download.
    EXPECT_TRUE(QFileInfo::exists(gPlaySysAudio->GetHDAudioFileName("30", 2)));
}

TEST_F(PlayersStrip, ClosingWhileRecordingAsksFirst)
{
    REQUIRE_AUDIO_BED();
    openStation();
    cRecorder* r = AudioPlayer_FN::gPlayers->Recorder();
    EXPECT_TRUE(strip->QueryUnload()) << "nothing to ask while stopped";
    cAudioFormat wav;
    wav.FormatType = 2;
    ASSERT_TRUE(AudioPlayer_FN::StartRecording("8", &wav, 0, 0, 2, QString()));
    QStringList asked;
    // Captured by reference, so changing it further down changes the answer of the hook already
    // installed.
    int answer = 2; // Cancel
    AudioPlayer_FN::hooks().Ask = [&](const QString& text, bool) {
        asked << text;
        return answer;
    };
    // False means that the strip must not close. Cancel has to leave the recording running, not
    // merely the window open.
    EXPECT_FALSE(strip->QueryUnload());
    EXPECT_EQ(r->State(), psPlaying) << "Cancel keeps the program and the recording going";
    answer = 7; // No: abandon
    EXPECT_TRUE(strip->QueryUnload());
    // Answering No abandons the take, and by the time QueryUnload returns the recorder has
    // stopped, with nothing uploaded.
    EXPECT_EQ(r->State(), psStopped);
    EXPECT_EQ(uploads, 0);
    EXPECT_EQ(asked.size(), 2);
}

// Closes the strip in three states of a take and slips in a second close while the first is still
// at work. The second has to be refused, so that one take is not asked about or kept twice.
TEST_F(PlayersStrip, ClosingAsksOnlyAboutATakeStillRunningAndOnlyOnce)
{
    REQUIRE_AUDIO_BED();
    openStation();
    cRecorder* r = AudioPlayer_FN::gPlayers->Recorder();
    QStringList asked;
    bool closedAgain = false;
    std::optional<bool> nested; // what a second close, made while the first is under way, got
    // Runs once per case, from whichever comes first: the question on screen or the timer set
    // before the close. The flag is raised before the call, so that the nested close cannot start
    // another.
    auto closeAgain = [&] {
        if (closedAgain)
            return;
        closedAgain = true;
        nested = strip->QueryUnload();
    };
    AudioPlayer_FN::hooks().Ask = [&](const QString& text, bool) {
        asked << text;
        closeAgain();
        return 6; // Yes: keep it
    };
    struct Case {
        const char* name;
        const char* cart;
        const char* device; // empty: the bed's tone
        // At 0 the take starts at once. At 50 on a silent device it waits for a level that does
        // not come, so there is no audio to ask about.
        int16_t trigger;
        bool stopFirst;
        int questions, uploads;
    } cases[] = {
        {"stopped, still being finished: kept without a question", "30", "", 0, true, 0, 1},
        {"waiting for the level: nothing to keep", "31", "kzbed_silence", 50, false, 0, 0},
        {"recording: asked once, kept", "32", "", 0, false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        closedAgain = false;
        nested.reset();
        uploads = 0;
        r->DeviceName = QString::fromLatin1(c.device);
        cAudioFormat wav;
        wav.FormatType = 2;
        ASSERT_TRUE(AudioPlayer_FN::StartRecording(c.cart, &wav, c.trigger, 0, 2, QString()));
        // Waiting for audio makes sense just without a trigger; on the silent device the length
        // would stay at zero until the wait ran out.
        if (c.trigger == 0)
            ASSERT_TRUE(pumpUntil([&] { return r->RecordedLength() > 0.5; }));
        if (c.stopFirst) {
            ASSERT_TRUE(r->PressStop());
            // The stop has been asked for but the capture is not finished, the state in which
            // closing has to wait for the take and not ask.
            ASSERT_TRUE(r->IsStopping());
        }
        // Fires in the first event loop entered from here, which is the one QueryUnload runs while
        // it waits for the take.
        QTimer::singleShot(0, strip.get(), closeAgain);
        EXPECT_TRUE(strip->QueryUnload());
        EXPECT_EQ(r->State(), psStopped) << "the take is finished before the program goes";
        EXPECT_EQ(asked.size(), c.questions) << asked.join('|').toStdString();
        // An empty optional would mean that the second close did not happen at all, so comparing
        // with false also proves that it was tried during the first.
        EXPECT_EQ(nested, std::optional<bool>(false)) << "a second close leaves it to the first";
        EXPECT_EQ(uploads, c.uploads);
        if (c.uploads)
            EXPECT_TRUE(pumpUntil([&] { return QFileInfo::exists(peerAudio(c.cart)); }));
    }
    r->DeviceName.clear();
}

} // namespace

namespace {

// Twips of a strip widget, as the layout computed them.
int twX(const QWidget* w)
{
    // The layout is reckoned in twips but placed in whole pixels. At 96 dpi a pixel is 15 twips,
    // so values read back can be off by about that much, and the tests allow 16.
    return int(std::lround(kzos::pixelsToTwips(w->x())));
}
int twW(const QWidget* w)
{
    return int(std::lround(kzos::pixelsToTwips(w->width())));
}

TEST_F(PlayersStrip, PanelsTakeTheirPlacesFromTheRightAndTheRecorderWhatIsLeft)
{
    strip->resize(kzos::twipsToPixels(12000), kzos::twipsToPixels(2145));
    // Taken from the laid-out strip rather than fixed, because the square microphone panel is as
    // wide as the recorder is high.
    const int H = int(std::lround(kzos::pixelsToTwips(strip->ctlRecorder->height())));
    struct Case {
        const char* name;
        bool recorder, mic, social;
        // For two players alone: (12000 - 30) / 2 = 5985, less 30 is 5955. With the recorder:
        // (11970 - 1700) / 2 = 5135, less 30 is 5105, and the recorder begins at 30 + 2 * 5135 =
        // 10300.
        int playerWidth; // slot less 30
        int recorderLeft;
    } cases[] = {
        // Two players share 12000 - 30, less 1700 with the recorder.
        {"players alone", false, false, false, 5955, 0},
        {"with the recorder", true, false, false, 5105, 10300},
        {"with every panel", true, true, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two flags are read when the strip is laid out, so they are set before
        // PositionCartPlayers.
        strip->MicPanelVisible = c.mic;
        strip->SocialPanelVisible = c.social;
        strip->PositionCartPlayers(c.recorder);
        EXPECT_EQ(strip->RecorderVisible, c.recorder);
        EXPECT_EQ(strip->ctlRecorder->isVisibleTo(strip.get()), c.recorder);
        EXPECT_EQ(strip->pnlMicLive->isVisibleTo(strip.get()), c.mic);
        EXPECT_EQ(strip->pnlSocial->isVisibleTo(strip.get()), c.social);
        EXPECT_FALSE(strip->pnlSegueEditor->isVisibleTo(strip.get())) << "no playout host, no segue editor";
        EXPECT_EQ(twX(strip->ctlPlayer[0]), 30);
        EXPECT_NEAR(twX(strip->ctlPlayer[1]) - twX(strip->ctlPlayer[0]), twW(strip->ctlPlayer[0]) + 30, 16);
        // Rows without the microphone panel have fixed numbers. The row with every panel leaves
        // them at 0 and is checked by how the panels lie to one another.
        if (!c.mic) {
            EXPECT_NEAR(twW(strip->ctlPlayer[0]), c.playerWidth, 16);
            if (c.recorder)
                EXPECT_NEAR(twX(strip->ctlRecorder), c.recorderLeft, 16);
            continue;
        }
        // The microphone panel is square, 30 twips from the right edge; the
        // social panel 1250 wide, 30 before it; the recorder ends 30 before that.
        EXPECT_NEAR(twW(strip->pnlMicLive), H, 16);
        EXPECT_NEAR(twX(strip->pnlMicLive) + twW(strip->pnlMicLive), 12000 - 30, 16);
        EXPECT_NEAR(twW(strip->pnlSocial), 1250, 16);
        EXPECT_NEAR(twX(strip->pnlMicLive) - (twX(strip->pnlSocial) + twW(strip->pnlSocial)), 30, 16);
        EXPECT_NEAR(twX(strip->pnlSocial) - (twX(strip->ctlRecorder) + twW(strip->ctlRecorder)), 30, 16);
        // The recorder follows the two player slots, each a player's width and a gap of 30, after
        // the left margin of 30.
        EXPECT_NEAR(twX(strip->ctlRecorder), 30 + 2 * (twW(strip->ctlPlayer[0]) + 30), 16);
    }
    EXPECT_EQ(strip->pnlSocial->Caption(), "Social Post");
}

TEST_F(PlayersStrip, StatusPanelShowsOnItsOwnEventAndKeysAndWheelGoOnToTheProgram)
{
    strip->resize(kzos::twipsToPixels(9000), kzos::twipsToPixels(2145));
    // Shown for real, so isVisible can be used on the status panel here.
    strip->show();
    EXPECT_FALSE(strip->pnlStatus->isVisible());
    // The panel's signals are raised by hand; the strip is expected to answer them by placing and
    // showing the panel, with 90 twips free on both sides.
    emit strip->pnlStatus->Show();
    EXPECT_TRUE(strip->pnlStatus->isVisible());
    EXPECT_NEAR(twX(strip->pnlStatus), 90, 16);
    EXPECT_NEAR(twW(strip->pnlStatus), 9000 - 180, 16);
    emit strip->pnlStatus->Hide();
    EXPECT_FALSE(strip->pnlStatus->isVisible());

    QList<std::pair<int, int>> keys;
    int leave = 0;
    // Returns what is left of the key. Zero says that it was used up, so the strip accepts the
    // event; the key code itself says that it was not taken.
    strip->HandleKeyCommand = [&](int key, int shift) {
        keys << std::pair{key, shift};
        return leave;
    };
    QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::sendEvent(strip.get(), &insert);
    EXPECT_TRUE(insert.isAccepted()) << "a key the dispatcher takes is swallowed";
    leave = 0x70;
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(strip.get(), &f1);
    // Keys arrive as Windows key codes, 0x2D for Insert and 0x70 for F1. The shift value adds 1
    // for Shift and 2 for Control, so both together give 3.
    EXPECT_EQ(keys, (QList<std::pair<int, int>>{{0x2D, 3}, {0x70, 0}}));

    QList<int> turns;
    strip->ForwardMouseWheel = [&](int, int, int distance) { turns << distance; };
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(strip.get(), &wheel);
    // The distance is passed on unscaled and with its sign: one notch down is -120.
    EXPECT_EQ(turns, QList<int>{-120});
}

// A playout host reduced to its control mode. The other answers are empty, zero or false, so the
// mode is the one thing a test can vary.
class FakeHost : public cPlayoutHost {
public:
    int32_t Mode = 0;
    int32_t OnAirControlMode() override { return Mode; }
    QString LMVAddress() override { return {}; }
    int32_t LMVShowNextItemsCount() override { return 0; }
    bool CanBeDisplayedNow(int32_t) override { return false; }
    bool CanBeDisplayedNext(int32_t) override { return false; }
    int16_t LMVNextItemsCount() override { return 0; }
    bool LMVSendWhenNotController() override { return false; }
    bool LMVCanDisplayNow(int32_t, int32_t) override { return false; }
    bool LMVCanDisplayNext(int32_t, int32_t) override { return false; }
};

// Stamps play records under different control flags, slave counts and host modes, and checks which
// bits are added and whether the database is named.
TEST_F(PlayersStrip, PlayRecordsCarryTheOnAirBitsOnlyWhileThisClientHoldsControl)
{
    openStation();
    auto host = std::make_shared<FakeHost>();
    gPlayoutHost = host;
    const auto control = mLog->OnAirControl();
    ASSERT_TRUE(control);
    auto info = std::make_shared<cDatabaseInfo>();
    info->Name = QStringLiteral("Main");
    mLog->setDatabaseInfo(info);
    struct Case {
        const char* name;
        int32_t flags;
        int16_t slaves;
        int32_t hostMode;
        bool withHost;
        // Bit value 1 of the flags is control itself; without it nothing is added, even with bit 2
        // set. Host modes 4, 2 and 3 add 0x8, 0x4 and 0x2 along with 0x1. Bit 2 gives 0x19 with or
        // without a host, and host mode 1 adds nothing.
        int32_t added;
        QString database;
    } cases[] = {
        {"no control", 0, 0, 4, true, 0, ""},
        {"control without bit 2 or host", 1, 0, 0, false, 0, "Main"},
        {"host mode 4", 1, 0, 4, true, 0x9, "Main"},
        {"host mode 2", 1, 0, 2, true, 0x5, "Main"},
        {"host mode 3", 1, 0, 3, true, 0x3, "Main"},
        {"host mode 1", 1, 0, 1, true, 0, "Main"},
        {"bit 2", 3, 0, 4, true, 0x19, "Main"},
        {"bits 2 and 4 with slaves", 7, 2, 0, false, 0x19, "Main"},
        {"bit 2 without control", 2, 0, 4, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control->ControlFlags = c.flags;
        control->SlaveCount = c.slaves;
        host->Mode = c.hostMode;
        gPlayoutHost = c.withHost ? host : nullptr;
        auto record = std::make_shared<cPlayInfo>();
        // A bit set beforehand, which must survive: the stamp adds to the flags and does not
        // replace them.
        record->Flags = 0x40;
        AudioPlayer_FN::StampPlayRecord(record);
        EXPECT_EQ(record->Flags, 0x40 | c.added);
        EXPECT_EQ(record->DatabaseName, c.database);
        // With no user manager in place the name falls back to this text, not to an empty one.
        EXPECT_EQ(record->UserName, "<Unknown>");
        EXPECT_EQ(record->HardwareLines, QByteArray(13, '\0'));
    }
    // The host and the control flags outlive this test's locals, so both are put back before it
    // ends.
    gPlayoutHost.reset();
    control->ControlFlags = 0;
    // A null record has to be accepted without effect.
    AudioPlayer_FN::StampPlayRecord(nullptr);
}

} // namespace

namespace {

// Goes through three refusals of a quick recording and checks that each gives its own text, by
// message or by question, and leaves the recorder as it was.
TEST_F(PlayersStrip, QuickRecordRefusesWithItsTextsAndAsksBeforeOverwriting)
{
    REQUIRE_AUDIO_BED();
    openStation();
    cRecorder* r = AudioPlayer_FN::gPlayers->Recorder();
    // Read from the station's cart, so the expected question follows the test data rather than a
    // title written out here.
    const QString title = gPlaySysAudio->GetHDItem("3", 3, false)->Title.trimmed();
    QStringList asked;
    AudioPlayer_FN::hooks().Ask = [&](const QString& text, bool) {
        asked << text;
        return 7; // No
    };
    struct Case {
        const char* name;
        QString cart;
        bool recording;
        QString shown, question;
    } cases[] = {
        {"no cart and no personal range", "", false,
         "You must set a Personal Cart range setup before you can use Quick Record!", ""},
        {"a cart in use, not overwritten", "3", false, "",
         "Cart 3 is already in use ('" + title + "')\n\nDo you want to overwrite it?"},
        {"while recording", "31", true, "You cannot start a new recording until you finish the current one!",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cAudioFormat wav;
        wav.FormatType = 2;
        // The take runs into cart 30 while the quick recording asks for 31, so the refusal comes
        // from the running take and not from a clash of numbers.
        if (c.recording)
            ASSERT_TRUE(AudioPlayer_FN::StartRecording("30", &wav, 0, 0, 2, QString()));
        mMessages.clear();
        asked.clear();
        // A copy, since QuickRecord may change the number it is given and the table must stay as
        // written.
        QString cart = c.cart;
        EXPECT_FALSE(AudioPlayer_FN::QuickRecord(cart, QString(), 0, false));
        EXPECT_EQ(mMessages.size(), c.shown.isEmpty() ? 0 : 1);
        if (!c.shown.isEmpty())
            EXPECT_TRUE(mMessages.value(0).endsWith(c.shown)) << mMessages.value(0).toStdString();
        EXPECT_EQ(asked, c.question.isEmpty() ? QStringList() : QStringList{c.question});
        // The refused request must not have disturbed the take already running.
        EXPECT_EQ(r->State(), c.recording ? psPlaying : psStopped);
        // Abandons the running take, so nothing is uploaded and the final count stays at zero. In
        // the other rows the recorder is stopped already.
        r->Stop(cRecorder::kAbandon);
        ASSERT_TRUE(pumpUntil([&] { return r->State() == psStopped; }));
    }
    EXPECT_EQ(uploads, 0);
}

} // namespace
