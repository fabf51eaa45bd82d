// The voice-link road through the segue editor against a real station peer:
// the join of two songs opened, its items locked and fetched, the segue point
// dragged, the transition played through the preview players, a voice link
// recorded from the bed's tone, saved, and found on the peer.
#include "tests/platform/sorrel/players/PlayersTestSupport.h"
#include "tests/station/StationFixture.h"
#include "tests/support/Waits.h"

#include "controls/render/uPanel.h"
#include "controls/render/uStatus.h"
#include "engine/ui/frmTempoAudioEngine.h"
#include "general/DragTexts.h"
#include "general/enStatusReference.h"
#include "logedit/LogActions.h"
#include "logedit/SegueEditorActions.h"
#include "logedit/frmSegueEditor.h"
#include "logview/LogSegueLink.h"
#include "logview/frmLogDisplay.h"
#include "net/ChannelText.h"
#include "net/cNetClientCmdChannel.h"
#include "peer/SampleStation.h"
#include "peer/StationStore.h"
#include "platform/os/Folders.h"
#include "platform/os/OleDate.h"
#include "platform/os/VirtualKeys.h"
#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/segue/cSegueTransition.h"
#include "shell/AudioPlayer_FN.h"
#include "shell/KeyCommands.h"
#include "shell/RemoteVoiceFN.h"
#include "shell/SegueEditorWiring.h"
#include "shell/frmPlayers.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <optional>

using namespace playertest;

namespace {

constexpr int kHour = 30; // a day after the sample's first, never the hour on air

class SegueRoad : public kztest::StationFixture {
protected:
    void SetUp() override
    {
        StationFixture::SetUp();
        mSettings->ServerDataPort = mPeer->dataPort();
        QFile::copy(kzos::findResource(QStringLiteral("kiv.prx")), mSettings->PRXFile);
        settings = std::make_shared<cAudioSettings>();
        settings->NumberPlayers = 2;
        settings->DefaultAudioFormat.FormatType = 2;
        if (bedExpected()) {
            for (int16_t i = 1; i <= 2; ++i)
                settings->setPlayerDeviceName(i, privateSinkDevice());
            settings->PreviewDeviceName = privateSinkDevice();
        }
        RemoteVoiceFN::gAudioSettings = settings;
        mPlaySys->setAudioSettings(settings);
        AudioPlayer_FN::hooks() = {};
        AudioPlayer_FN::hooks().StatusMessage = [this](const QString& m) { statusMessages << m; };
        AudioPlayer_FN::hooks().Upload = [this](QString& ref, const std::shared_ptr<cHDItem>& item,
                                                const QString& take) {
            return mChannel->SaveAudio(ref, item, 3, true, true, take);
        };
        AudioPlayer_FN::hooks().DeleteServerCart = [this](const QString& ref) {
            return mChannel->DeleteHDItem(ref);
        };
        AudioPlayer_FN::hooks().CommandChannel = [this] { return mChannel.get(); };
        ASSERT_TRUE(AudioPlayer_FN::InitialiseAudio(2));
        strip = std::make_unique<frmPlayers>(2);
        SegueEditorActions::Setup().Ask = [this](const QString& q) {
            questions << q;
            return answer;
        };
    }

    void TearDown() override
    {
        if (window)
            SegueEditorWiring::Unwire();
        window.reset();
        strip.reset();
        AudioPlayer_FN::TerminateAudio();
        AudioPlayer_FN::hooks() = {};
        SegueEditorActions::Setup() = {};
        RemoteVoiceFN::gAudioSettings.reset();
        StationFixture::TearDown();
    }

    // The log window with the program's segue editor, its station hooks on the fixture's channel.
    cLogSegueLink* wire()
    {
        window = std::make_unique<frmLogDisplay>();
        window->resize(1000, 700);
        SegueEditorWiring::Wire(window.get(), nullptr, nullptr, [this](int tab, int button, bool on) {
            highlights << QStringLiteral("%1/%2 %3").arg(tab).arg(button).arg(on);
        });
        cLogSegueLink* link = SegueEditorActions::Link(*window);
        link->Hooks().LockItem = [this](double ref) { mChannel->LockItem(ref); };
        link->Hooks().UnLockItem = [this](double ref) { mChannel->UnLockItem(ref); };
        link->Hooks().UpdateHDCache = [this](const QString& cart, int part) {
            return mChannel->GetAudio(cart, 3, true, part) != nullptr;
        };
        return link;
    }

    // The same with the log window's own editor open, once the redraw's own join is in.
    cLogSegueLink* wireOpen()
    {
        cLogSegueLink* link = wire();
        link->Editor()->resize(800, 300);
        link->Editor()->OpenEditor();
        pumpUntil([] { return false; }, 300);
        return link;
    }

    // Two songs next to each other in an hour, the first not its hour's last; Skip
    // passes over that many such joins (two an hour), from the test's hour on.
    std::pair<double, double> twoSongs(int Skip = 0) const
    {
        for (int hour = kHour; hour < kHour + 6; ++hour) {
            const QList<double> refs = hourEntries(hour);
            for (int i = 0; i + 1 < refs.size(); ++i)
                if (stored(refs[i])->ItemType == itSong && stored(refs[i + 1])->ItemType == itSong &&
                    Skip-- == 0)
                    return {refs[i], refs[i + 1]};
        }
        return {0, 0};
    }

    // An hour's empty "Voice link" entry with the song before it and the entry
    // after it; Skip passes over that many (one an hour, in the live hours).
    struct tyLinkPlace {
        double before = 0, link = 0, after = 0;
        int hour = 0;
    };
    tyLinkPlace emptyLink(int Skip = 0) const
    {
        for (int hour = kHour; hour < kHour + 6; ++hour) {
            const QList<double> refs = hourEntries(hour);
            for (int i = 1; i + 1 < refs.size(); ++i) {
                const auto entry = stored(refs[i]);
                if (entry->ItemType == itVoiceLink && entry->HDReference.isEmpty() &&
                    stored(refs[i - 1])->ItemType == itSong && Skip-- == 0)
                    return {refs[i - 1], refs[i], refs[i + 1], hour};
            }
        }
        return {};
    }
    // When the log window's own copy of an entry says it starts.
    double shownStart(double Reference) const
    {
        const auto shown = mLog->GetLogItemDisplay(Reference, false);
        return shown ? kzos::joinSplitDate(shown->EstimatedStartDateTime) : 0;
    }
    std::optional<cHDItem> storedCart(const QString& Number) const
    {
        const auto row = mPeer->store().cart(QStringLiteral("Main"), Number.toInt());
        if (!row)
            return std::nullopt;
        cHDItem cart;
        cart.Deserialise(row->HDItem);
        return cart;
    }
    // A take from the bed's tone through the Record button, at least Seconds
    // long, and its way into the log: the cart the status line named while it
    // recorded and the editor's phases after Stop Rec.
    struct tyTake {
        QString saidCart;
        QStringList phases;
        bool finished = false;
        QDateTime began;
    };
    tyTake take(uSegueEditor* Editor, double Seconds,
                const std::function<void(const QString& Cart)>& Meanwhile = {})
    {
        tyTake t;
        cRecorder* recorder = AudioPlayer_FN::gPlayers->Recorder();
        auto* status = Editor->findChildren<QLabel*>().value(0);
        if (!status || !Editor->RecordLink()) {
            ADD_FAILURE() << "no take: " << Editor->LastError().toStdString();
            return t;
        }
        if (!pumpUntil(
                [&] { return recorder->State() == psPlaying && recorder->RecordedLength() >= Seconds; })) {
            ADD_FAILURE() << "the recorder did not record";
            return t;
        }
        static const QRegularExpression said(QStringLiteral("Recording the voice link into cart (\\d+)"));
        t.saidCart = said.match(status->text()).captured(1);
        t.began = kzos::splitDateToDateTime(recorder->StartTime());
        if (Meanwhile)
            Meanwhile(t.saidCart);
        const auto phases = QObject::connect(Editor, &uSegueEditor::PhaseChanged, Editor,
                                             [&](const QString& p) { t.phases << p; });
        const auto done =
            QObject::connect(Editor, &uSegueEditor::LinkFinished, Editor, [&] { t.finished = true; });
        Editor->findChild<QPushButton*>("cmdRecord")->click();
        pumpUntil([&] { return t.finished; }, 30000);
        QObject::disconnect(phases);
        QObject::disconnect(done);
        EXPECT_TRUE(t.finished) << "the take's way into the log ended";
        return t;
    }

    // A drag over or a drop on the widget as Qt delivers it: the effect it answered
    // (0 refused, 1 copy, 2 move).
    static int dragTo(QWidget* w, const QString& Text, bool Drop, Qt::KeyboardModifiers Mods = {})
    {
        QMimeData data;
        data.setText(Text);
        const QPointF at(w->width() / 2, w->height() / 2);
        const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at.toPoint(), both, &data, Qt::LeftButton, Mods);
        QApplication::sendEvent(w, &enter);
        std::unique_ptr<QDropEvent> e;
        if (Drop)
            e = std::make_unique<QDropEvent>(at, both, &data, Qt::LeftButton, Mods);
        else
            e = std::make_unique<QDragMoveEvent>(at.toPoint(), both, &data, Qt::LeftButton, Mods);
        e->setAccepted(false);
        QApplication::sendEvent(w, e.get());
        if (!e->isAccepted())
            return 0;
        return e->dropAction() == Qt::CopyAction ? 1 : 2;
    }
    QString database() const { return mLog->DatabaseInfo()->DatabaseID(); }
    bool locked(double ref) const { return !mPeer->store().lockOwner(QStringLiteral("Main"), ref).isEmpty(); }

    // Values of one parameter of every line with that keyword, in order; with
    // Lock, only the lock lines that take (1) or release (0) a lock.
    QStringList sentParams(const QString& keyword, const QString& name, const QString& Lock = QString()) const
    {
        QStringList values;
        for (const QString& line : mPeer->receivedLines()) {
            if (!line.startsWith(keyword + QLatin1Char(' ')))
                continue;
            const QString params = chtext::readAttribute(line, QStringLiteral("params"));
            if (Lock.isEmpty() || chtext::readAttribute(params, QStringLiteral("lock")) == Lock)
                values << chtext::readAttribute(params, name);
        }
        return values;
    }
    static QString number(double ref) { return chtext::doubleToString(ref); }
    // Every line sent so far has reached the station: the answer to a request
    // comes after the lines sent before it; a closed connection has gone on the
    // station's side too.
    void settle()
    {
        QApplication::processEvents();
        if (mChannel->Status() == sckConnected)
            EXPECT_TRUE(mChannel->IsHDRefValid(QStringLiteral("1"), QString(), QString()));
        else
            EXPECT_TRUE(kztest::waitFor([this] { return mPeer->connectionCount() == 0; }));
    }
    // The places still locked by what was sent, the empty place (0) among them: each
    // lock line counts one up, each release one down.
    QMap<QString, int> heldLocks() const
    {
        QMap<QString, int> held;
        for (const QString& line : mPeer->receivedLines()) {
            if (!line.startsWith(QLatin1String("KIVC_LOCKITEM ")))
                continue;
            const QString params = chtext::readAttribute(line, QStringLiteral("params"));
            const QString ref = chtext::readAttribute(params, QStringLiteral("reference"));
            held[ref] += chtext::readAttribute(params, QStringLiteral("lock")) == QLatin1String("1") ? 1 : -1;
        }
        for (auto it = held.begin(); it != held.end();)
            it = it.value() == 0 ? held.erase(it) : std::next(it);
        return held;
    }
    int requests(const QString& keyword, const QString& name, const QString& value) const
    {
        int n = 0;
        for (const QString& line : mPeer->receivedLines())
            if (line.startsWith(keyword + QLatin1Char(' ')) &&
                chtext::readAttribute(chtext::readAttribute(line, QStringLiteral("params")), name) == value)
                ++n;
        return n;
    }
    // The pop-out window on the highlighted join, through the SegEdit action.
    frmSegueEditor* openPopout(double Reference)
    {
        if (!window->Actions)
            window->Actions = std::make_shared<cLogActionDispatcher>();
        window->IsConnected = [] { return true; };
        window->HighlightReference = Reference;
        window->UpdateDisplay(true, false, true);
        EXPECT_TRUE(window->ProcessAction(laToggleSegEditor, -1, 0, false));
        return SegueEditorActions::Popout();
    }

    void drag(QWidget* w, QPoint from, int dx)
    {
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(from.x() + dx, from.y()), w->mapToGlobal(QPointF(from)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(from.x() + dx, from.y()));
    }

    std::shared_ptr<cAudioSettings> settings;
    std::unique_ptr<frmPlayers> strip;
    std::unique_ptr<frmLogDisplay> window;
    QStringList statusMessages, questions, highlights;
    int answer = QMessageBox::Yes;
};

TEST_F(SegueRoad, AVoiceLinkRecordedBetweenTwoSongsReachesThePeerWithItsSegue)
{
    REQUIRE_AUDIO_BED();
    openStation();
    cLogSegueLink* link = wire();
    uSegueEditor* editor = link->Editor();
    editor->resize(800, 300);
    const auto [first, second] = twoSongs();
    ASSERT_GT(first, 0);
    const QString firstCart = stored(first)->HDReference, secondCart = stored(second)->HDReference;

    // A closed editor holds nothing while the highlight moves.
    link->LoadLogItem(first, false, true, nullptr);
    EXPECT_FALSE(editor->HasItems());
    EXPECT_EQ(sent("KIVC_LOCKITEM"), 0);

    editor->OpenEditor();
    EXPECT_TRUE(highlights.contains("4/18 1"));
    settle(); // the lines of the redraw's own join arrive first
    clearSent();
    link->LoadLogItem(first, false, true, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return sentParams("KIVC_LOCKITEM", "reference", "1").size() >= 3; }));
    ASSERT_EQ(editor->ItemReference(1), first);
    ASSERT_EQ(editor->ItemReference(2), second);
    EXPECT_EQ(sentParams("KIVC_LOCKITEM", "reference", "1"),
              (QStringList{number(first), number(second), number(0)}));
    EXPECT_EQ(sentParams("KIVC_GETAUDIO", "reference"), (QStringList{firstCart, secondCart}));
    EXPECT_EQ(sentParams("KIVC_GETAUDIO", "audiopart"), (QStringList{"4", "1"}));
    EXPECT_TRUE(editor->HasWaveform(1));
    EXPECT_TRUE(editor->HasWaveform(2));
    EXPECT_FALSE(mPeer->store().lockOwner(QStringLiteral("Main"), first).isEmpty());

    // The segue point dragged 0.4 s earlier in the incoming row.
    const double before = editor->SeguePoint();
    const int perSecond = editor->WaveRect(2).width() / static_cast<int>(editor->ViewSeconds());
    drag(editor, QPoint(editor->ColumnAt(before), editor->WaveRect(2).center().y()), -perSecond * 4 / 10);
    const double segue = editor->SeguePoint();
    EXPECT_NEAR(segue, before - 0.4, 0.06);
    EXPECT_TRUE(editor->SegueEdited());

    // The transition: the outgoing item from the start of its lead, the incoming one at the segue point.
    auto* transition = editor->findChild<cSegueTransition*>();
    ASSERT_NE(transition, nullptr);
    editor->TogglePlay();
    ASSERT_EQ(editor->EditorState(), uSegueEditor::kStatePlaying) << editor->LastError().toStdString();
    ASSERT_TRUE(pumpUntil([&] { return transition->Journal().size() == 2; }));
    const auto journal = transition->Journal();
    EXPECT_EQ(journal[0].Slot, 1);
    EXPECT_EQ(journal[0].HDReference, firstCart);
    EXPECT_EQ(journal[1].Slot, 2);
    EXPECT_EQ(journal[1].HDReference, secondCart);
    EXPECT_NEAR(journal[1].PlannedAt - journal[0].PlannedAt, segue - journal[0].FromSeconds, 1e-6);
    // Heard where it was set, within a few audio blocks.
    EXPECT_NEAR(journal[1].OutgoingHeard, segue, 0.35);
    // The playhead has gone past the segue point with what was heard.
    EXPECT_TRUE(pumpUntil([&] { return editor->PlayheadSeconds() >= segue; }))
        << editor->PlayheadSeconds() << " " << segue;
    editor->TogglePlay();
    EXPECT_EQ(editor->EditorState(), uSegueEditor::kStateIdle);

    // A voice link recorded from the bed's tone into a free cart.
    cRecorder* recorder = AudioPlayer_FN::gPlayers->Recorder();
    ASSERT_TRUE(editor->RecordLink()) << editor->LastError().toStdString();
    const QString asked = editor->RecordingCart();
    ASSERT_FALSE(asked.isEmpty());
    ASSERT_TRUE(
        pumpUntil([&] { return recorder->State() == psPlaying && recorder->RecordedLength() >= 1.0; }));
    // What the editor says while the take goes into the log, as the presenter reads it.
    QStringList phases, statusLines;
    auto* status = editor->findChildren<QLabel*>().value(0);
    ASSERT_NE(status, nullptr);
    QObject::connect(editor, &uSegueEditor::PhaseChanged, [&](const QString& phase) {
        phases << phase;
        statusLines << status->text();
    });
    // The start the presenter sees for the song after the join: the log window's own copy of it.
    const auto shownStart = [&] {
        return kzos::joinSplitDate(mLog->GetLogItemDisplay(second, false)->EstimatedStartDateTime);
    };
    const double secondStart = shownStart();
    clearSent();
    editor->findChild<QPushButton*>("cmdRecord")->click();
    ASSERT_TRUE(pumpUntil([&] { return editor->ItemReference(-1) != 0 && !editor->FinishingLink(); }))
        << editor->LastError().toStdString() << statusMessages.join(';').toStdString();
    EXPECT_TRUE(statusMessages.isEmpty()) << statusMessages.join(';').toStdString();
    ASSERT_GE(phases.size(), 4) << phases.join('|').toStdString();
    EXPECT_EQ(phases.first(), QStringLiteral("Uploading the voice link into cart %1").arg(asked));
    EXPECT_TRUE(phases.contains(QStringLiteral("Making it the voice link between the two items")));
    EXPECT_EQ(phases.last(), QString()) << "the editor is the presenter's again";
    for (int i = 0; i + 1 < phases.size(); ++i)
        EXPECT_TRUE(statusLines[i].contains(phases[i])) << statusLines[i].toStdString();
    // One reload of the join after the take; the songs' places stay locked, only the link's is taken.
    QStringList joinReads;
    for (const QString& line : mPeer->receivedLines()) {
        const QString params = chtext::readAttribute(line, QStringLiteral("params"));
        if (line.startsWith(QLatin1String("KIVC_GETLOGSECTION ")) &&
            chtext::readAttribute(params, QStringLiteral("op")) == QLatin1String("item") &&
            chtext::readAttribute(params, QStringLiteral("startref")) == number(first))
            joinReads << line;
    }
    EXPECT_EQ(joinReads.size(), 1) << joinReads.join('\n').toStdString();
    EXPECT_EQ(sentParams("KIVC_LOCKITEM", "reference", "1"), QStringList{number(editor->ItemReference(-1))});
    EXPECT_EQ(sentParams("KIVC_LOCKITEM", "reference", "0"), QStringList{"0"}) << "the empty place is let go";
    const double linkRef = editor->ItemReference(-1);
    const QString linkCart = editor->ItemHDReference(-1);
    EXPECT_GT(linkRef, first);
    EXPECT_LT(linkRef, second);
    EXPECT_EQ(editor->ItemReference(2), second);
    EXPECT_NEAR(editor->SeguePoint(), segue, 1e-6); // the presenter's segue stays
    EXPECT_TRUE(editor->HasWaveform(-1));
    EXPECT_GT(editor->LinkSeguePoint(), 0.9);

    ASSERT_TRUE(editor->SaveSegue()) << editor->LastError().toStdString();
    EXPECT_NEAR(stored(first)->SegueTime, segue, 1e-3);
    const auto onPeer = stored(linkRef);
    ASSERT_NE(onPeer, nullptr);
    EXPECT_EQ(onPeer->ItemType, itVoiceLink);
    EXPECT_EQ(onPeer->HDReference, linkCart);
    EXPECT_NEAR(onPeer->SegueTime, editor->LinkSeguePoint(), 1e-3);
    // Its upload arrived: the peer holds the cart, named after the take's start, and plays the recorded tone.
    const auto cartRow = mPeer->store().cart(QStringLiteral("Main"), linkCart.toInt());
    ASSERT_TRUE(cartRow.has_value());
    cHDItem linkItem;
    linkItem.Deserialise(cartRow->HDItem);
    // "New Audio Recorded ", the whole short date, then the long time to the second.
    const QDateTime began = kzos::splitDateToDateTime(recorder->StartTime());
    const QString dated =
        QStringLiteral("New Audio Recorded ") + QLocale().toString(began.date(), QLocale::ShortFormat) + ' ';
    EXPECT_TRUE(linkItem.Title.startsWith(dated)) << linkItem.Title.toStdString();
    EXPECT_TRUE(linkItem.Title.mid(dated.size()).contains(began.time().toString(QStringLiteral("mm:ss"))))
        << linkItem.Title.toStdString();
    // The log shows the link as long as the take, and the song after it starts that much later.
    const int taken = static_cast<int>(std::lround(linkItem.AudioLength(1)));
    EXPECT_GE(taken, 1);
    EXPECT_EQ(onPeer->EstimatedLength, taken);
    EXPECT_NEAR((shownStart() - secondStart) * 86400, taken, 0.01);
    const auto shown = mLog->GetLogItemDisplay(linkRef, true);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->EstimatedLength, taken);
    int rate = 0;
    const auto received = readAudio(mFolder + "/audio/" + linkCart + ".wav", &rate);
    ASSERT_GT(rate, 0);
    EXPECT_NEAR(dominant(received, 2, rate, 500, 2000), 1000, 10);

    editor->CloseEditor(true);
    EXPECT_TRUE(highlights.contains("4/18 0"));
    EXPECT_TRUE(pumpUntil([&] {
        return mPeer->store().lockOwner(QStringLiteral("Main"), first).isEmpty() &&
               mPeer->store().lockOwner(QStringLiteral("Main"), second).isEmpty() &&
               mPeer->store().lockOwner(QStringLiteral("Main"), linkRef).isEmpty();
    }));
}

// The presenter's first road to a voice link: an hour's empty "Voice link"
// entry, highlighted itself or by the song before it, Record, Stop Rec.
TEST_F(SegueRoad, AnEmptyVoiceLinkTakesTheTakeInItsPlace)
{
    REQUIRE_AUDIO_BED();
    openStation();
    cLogSegueLink* link = wireOpen();
    uSegueEditor* editor = link->Editor();
    struct Case {
        const char* name;
        bool linkHighlighted;
        double secondTake; // seconds of a second take into the link's cart; 0 none
    };
    const Case cases[] = {
        {"the song before the link highlighted", false, 0},
        {"the empty link itself highlighted, then taken again", true, 2.2},
    };
    int skip = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tyLinkPlace place = emptyLink(skip++);
        ASSERT_GT(place.link, 0);
        const double chosen = c.linkHighlighted ? place.link : place.before;
        window->HighlightReference = chosen;
        link->LoadLogItem(chosen, false, true, nullptr);
        // Three lanes whichever end was chosen: the song before, the link, the entry after.
        ASSERT_EQ(editor->ItemReference(1), place.before);
        ASSERT_EQ(editor->ItemReference(-1), place.link);
        ASSERT_EQ(editor->ItemReference(2), place.after);
        const QList<double> entries = hourEntries(place.hour);
        const QList<int32_t> cartsBefore = mPeer->store().cartNumbers(QStringLiteral("Main"));
        const double afterStart = shownStart(place.after);
        const int scheduled = stored(place.link)->EstimatedLength;
        clearSent();

        const tyTake first = take(editor, 1.2);
        EXPECT_TRUE(editor->LastError().isEmpty()) << editor->LastError().toStdString();
        EXPECT_TRUE(statusMessages.isEmpty()) << statusMessages.join(';').toStdString();
        // The link holds the take, in the cart the status line named; no entry beside it.
        const QString cart = stored(place.link)->HDReference;
        EXPECT_EQ(cart, first.saidCart);
        EXPECT_EQ(stored(place.link)->ItemType, itVoiceLink);
        EXPECT_EQ(hourEntries(place.hour), entries) << "no stray entry";
        EXPECT_EQ(sentParams("KIVC_NEWAUDIO", "hdref"), QStringList{cart}) << "saved once, where it was said";
        QList<int32_t> carts = mPeer->store().cartNumbers(QStringLiteral("Main"));
        EXPECT_EQ(carts.size(), cartsBefore.size() + 1) << "one new cart, no empty record beside it";
        // Its length in the log, and the hour's times after it moved by the difference.
        const auto filed = storedCart(cart);
        ASSERT_TRUE(filed.has_value());
        EXPECT_TRUE(filed->Title.startsWith(QLatin1String("New Audio Recorded ")))
            << filed->Title.toStdString();
        const int taken = static_cast<int>(std::lround(filed->AudioLength(1)));
        EXPECT_GE(taken, 1);
        EXPECT_EQ(stored(place.link)->EstimatedLength, taken);
        const auto shown = mLog->GetLogItemDisplay(place.link, true);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->EstimatedLength, taken);
        EXPECT_NEAR((shownStart(place.after) - afterStart) * 86400, taken - scheduled, 0.01);
        EXPECT_EQ(editor->ItemHDReference(-1), cart);
        EXPECT_DOUBLE_EQ(window->HighlightReference, chosen) << "the presenter's choice stays highlighted";

        if (c.secondTake > 0) {
            // Taken again into the same cart, on a station that lets a cart be
            // recorded over: named after the new take, as long as it.
            mPeer->faults().RefuseTakenCarts = false;
            clearSent();
            const tyTake again = take(editor, c.secondTake);
            EXPECT_EQ(again.saidCart, cart);
            EXPECT_TRUE(editor->LastError().isEmpty()) << editor->LastError().toStdString();
            EXPECT_EQ(stored(place.link)->HDReference, cart);
            EXPECT_EQ(mPeer->store().cartNumbers(QStringLiteral("Main")), carts);
            const auto retaken = storedCart(cart);
            ASSERT_TRUE(retaken.has_value());
            const QString dated = QStringLiteral("New Audio Recorded ") +
                                  QLocale().toString(again.began.date(), QLocale::ShortFormat) + ' ';
            EXPECT_TRUE(retaken->Title.startsWith(dated)) << retaken->Title.toStdString();
            EXPECT_TRUE(retaken->Title.contains(again.began.time().toString(QStringLiteral("mm:ss"))))
                << retaken->Title.toStdString();
            const int longer = static_cast<int>(std::lround(retaken->AudioLength(1)));
            EXPECT_GT(longer, taken);
            EXPECT_EQ(stored(place.link)->EstimatedLength, longer);
            EXPECT_NEAR((shownStart(place.after) - afterStart) * 86400, longer - scheduled, 0.01);
        }
    }
    // Every place locked on the station is let go, the empty one (0) among them.
    editor->CloseEditor(true);
    EXPECT_TRUE(pumpUntil([&] { return !locked(0); })) << "the station keeps no lock of the empty place";
    EXPECT_TRUE(pumpUntil([&] { return heldLocks().isEmpty(); }))
        << heldLocks().keys().join(' ').toStdString();
}

// The station files a take under another number than the one it reserved for
// it: the presenter is told where it goes, and nothing of the take stays behind.
TEST_F(SegueRoad, ATakeTheStationMovesToAnotherCartIsSaidAndKeptThere)
{
    REQUIRE_AUDIO_BED();
    openStation();
    cLogSegueLink* link = wireOpen();
    uSegueEditor* editor = link->Editor();
    struct Case {
        const char* name;
        bool theirs; // another presenter's cart holds the number by then
    };
    const Case cases[] = {
        {"the station refuses the empty cart it reserved", false},
        {"another presenter's cart took the number meanwhile", true},
    };
    int pair = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [first, second] = twoSongs(pair);
        pair += 2;
        ASSERT_GT(first, 0);
        link->LoadLogItem(first, false, true, nullptr);
        ASSERT_EQ(editor->ItemReference(1), first);
        ASSERT_EQ(editor->ItemReference(-1), 0);
        clearSent();
        // Each cart the upload is said to go into, and whether an upload had ended by then.
        QMap<QString, bool> saidAfterUpload;
        bool uploaded = false;
        const auto ended = QObject::connect(mChannel.get(), &cNetClientCmdChannel::HDUploadComplete, editor,
                                            [&] { uploaded = true; });
        const auto watch =
            QObject::connect(editor, &uSegueEditor::PhaseChanged, editor, [&](const QString& p) {
                static const QRegularExpression into(
                    QStringLiteral("^Uploading the voice link into cart (\\d+)$"));
                if (const auto m = into.match(p); m.hasMatch())
                    saidAfterUpload[m.captured(1)] = uploaded;
            });
        const tyTake t = take(editor, 1.0, [&](const QString& reserved) {
            // The reservation is gone; the cart is empty still, or another presenter's.
            mPeer->store().releaseCart(QStringLiteral("Main"), reserved.toInt());
            if (c.theirs) {
                cHDItem other;
                other.HDReference = reserved;
                other.Title = QStringLiteral("Their own link");
                other.ItemLength = 12;
                other.AudioLength(1) = 12;
                mPeer->store().putCart(QStringLiteral("Main"),
                                       {reserved.toInt(), other.Serialise(), 0, QString()});
            }
        });
        ASSERT_FALSE(t.saidCart.isEmpty());
        EXPECT_TRUE(editor->LastError().isEmpty()) << editor->LastError().toStdString();
        const double linkRef = editor->ItemReference(-1);
        ASSERT_GT(linkRef, 0);
        const QString moved = stored(linkRef)->HDReference;
        EXPECT_NE(moved, t.saidCart);
        QObject::disconnect(watch);
        QObject::disconnect(ended);
        ASSERT_TRUE(saidAfterUpload.contains(moved)) << t.phases.join('|').toStdString();
        EXPECT_FALSE(saidAfterUpload.value(moved)) << "said while the take went there";
        // The retried save names its own number, and the station files it there.
        const QStringList saved = sentParams("KIVC_NEWAUDIO", "HDItem.Serialisation");
        ASSERT_EQ(saved.size(), 2);
        cHDItem retried;
        retried.Deserialise(saved.last());
        EXPECT_EQ(retried.HDReference, moved);
        const auto filed = storedCart(moved);
        ASSERT_TRUE(filed.has_value());
        EXPECT_EQ(filed->HDReference, moved);
        EXPECT_TRUE(filed->HasAudio());
        // The number first reserved: another presenter's cart stays, an empty record does not.
        const auto left = storedCart(t.saidCart);
        EXPECT_EQ(left.has_value(), c.theirs);
        if (left)
            EXPECT_EQ(left->Title, QStringLiteral("Their own link"));
        EXPECT_TRUE(statusMessages.isEmpty()) << statusMessages.join(';').toStdString();
    }
    editor->CloseEditor(true);
}

// A take's way after Stop Rec ends as the station's answers say. Whether it
// went up is the upload's own word: a status message of something else said
// meanwhile (a cart the station does not have) leaves it its way into the
// log. What the log or the upload does not take is taken back while the
// station still answers, and the presenter is told why, a refusal apart from
// a silence or a lost connection.
TEST_F(SegueRoad, ATakeGoesIntoTheLogOnlyAsTheStationTakesItAndWhatItDoesNotTakeIsSaidWithWhy)
{
    REQUIRE_AUDIO_BED();
    openStation();
    cLogSegueLink* link = wireOpen();
    uSegueEditor* editor = link->Editor();
    const QString convert = QStringLiteral("KIVC_CONVERTITEMTOVOICELINK");
    const QString notInLog = QStringLiteral("W:The voice link was recorded into cart %1, but it could not be "
                                            "put in the log between the two items");
    struct Case {
        const char* name;
        bool emptyLink; // into the hour's empty link, else a new link between two songs
        std::function<void(peer::PeerFaults&)> set;
        QString box;            // the message box, %1 the take's cart; "" none
        QStringList status;     // the status panel's messages
        bool kept;              // the take stays on the station, else nothing of it does
        bool meanwhile = false; // a cart the station does not have is loaded while the take goes up
    };
    const auto none = [](peer::PeerFaults&) {};
    const Case cases[] = {
        {"a cart the station does not have is said while the take goes up",
         false,
         none,
         QString(),
         {QStringLiteral("Cart 9000 could not be found on the server")},
         true,
         true},
        {"the station turns the take's upload down",
         false,
         [](peer::PeerFaults& f) {
             f.Replace[QStringLiteral("KIVC_NEWAUDIO")] = {QStringLiteral(
                 "KIVS_HDREFUNAVAIL messageid={id} params=%20reason%3DThe%20store%20is%20full")};
         },
         QString(),
         {QStringLiteral("Failed to Upload Voice Link")},
         false},
        {"the station refuses the new link",
         false,
         [&](peer::PeerFaults& f) {
             f.Replace[convert] = {
                 QStringLiteral("KIVS_CONVTOVOICELINK messageid={id} params=%20result%3D0")};
         },
         notInLog + QStringLiteral(". Taken back: the entry added for it and cart %1."),
         {},
         false},
        {"the station does not answer about the new link",
         false,
         [&](peer::PeerFaults& f) { f.Drop.insert(convert); },
         notInLog + QStringLiteral(": the station did not answer in time. Taken back: the entry added for it "
                                   "and cart %1."),
         {},
         false},
        {"the station does not answer about the empty link",
         true,
         [](peer::PeerFaults& f) { f.Drop.insert(QStringLiteral("KIVC_SENDLOGENTRY")); },
         QStringLiteral("W:The voice link was recorded into cart %1, but the log still names no cart: the "
                        "station did not answer in time. Taken back: cart %1."),
         {},
         false},
        {"the connection is lost",
         false,
         [&](peer::PeerFaults& f) { f.CloseOn.insert(convert); },
         notInLog +
             QStringLiteral(": the connection to the station was lost. Still on the station: the entry "
                            "added for it and cart %1."),
         {},
         true},
    };
    int pair = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tyLinkPlace place = emptyLink();
        const int at = pair;
        if (!c.emptyLink)
            pair += 2;
        const auto [first, second] = c.emptyLink ? std::pair{place.before, place.link} : twoSongs(at);
        ASSERT_GT(first, 0);
        link->LoadLogItem(first, false, true, nullptr);
        ASSERT_EQ(editor->ItemReference(c.emptyLink ? -1 : 2), second);
        const double linkBefore = editor->ItemReference(-1);
        const int hour = c.emptyLink ? place.hour : kHour + at / 2;
        const QList<double> entries = hourEntries(hour);
        const QList<int32_t> carts = mPeer->store().cartNumbers(QStringLiteral("Main"));
        mPeer->faults() = peer::PeerFaults();
        c.set(mPeer->faults());
        const auto meanwhile =
            QObject::connect(editor, &uSegueEditor::PhaseChanged, editor, [&](const QString& p) {
                if (c.meanwhile && p.startsWith(QLatin1String("Uploading")))
                    QTimer::singleShot(0, editor, [] { AudioPlayer_FN::LoadHDItem(QStringLiteral("9000")); });
            });
        mMessages.clear();
        statusMessages.clear();
        const tyTake t = take(editor, 1.0);
        QObject::disconnect(meanwhile);
        mPeer->faults() = peer::PeerFaults();
        ASSERT_FALSE(t.saidCart.isEmpty());
        EXPECT_EQ(mMessages, c.box.isEmpty() ? QStringList() : QStringList{c.box.arg(t.saidCart)});
        EXPECT_EQ(statusMessages, c.status);
        EXPECT_EQ(editor->EditorState(), uSegueEditor::kStateIdle);
        if (!c.kept) {
            EXPECT_EQ(hourEntries(hour), entries) << "nothing of the take in the log";
            EXPECT_EQ(mPeer->store().cartNumbers(QStringLiteral("Main")), carts) << "no cart of the take";
            EXPECT_EQ(editor->ItemReference(-1), linkBefore);
        } else if (c.box.isEmpty()) {
            const QList<double> now = hourEntries(hour);
            const double linkRef = editor->ItemReference(-1);
            ASSERT_GT(linkRef, 0) << "the take is the join's link";
            EXPECT_EQ(now.indexOf(linkRef), now.indexOf(first) + 1);
            EXPECT_EQ(stored(linkRef)->ItemType, itVoiceLink);
            EXPECT_EQ(stored(linkRef)->HDReference, t.saidCart);
        }
        if (c.emptyLink) {
            EXPECT_TRUE(stored(place.link)->HDReference.isEmpty());
        }
    }
    editor->CloseEditor(true);
}

// A recording that does not start says why in the editor's box, in the
// device's words, however often it is tried and whatever failed before it;
// the free cart the station gave for it is given back.
TEST_F(SegueRoad, ARecordingThatDoesNotStartSaysWhyEachTime)
{
    REQUIRE_AUDIO_BED();
    openStation();
    cLogSegueLink* link = wireOpen();
    uSegueEditor* editor = link->Editor();
    const auto [first, second] = twoSongs();
    ASSERT_GT(first, 0);
    link->LoadLogItem(first, false, true, nullptr);
    ASSERT_EQ(editor->ItemReference(2), second);
    // An earlier failure the status line still shows: a segue the station refused.
    mPeer->faults().Replace[QStringLiteral("KIVC_SENDLOGENTRY")] = {
        QStringLiteral("KIVS_LOGENTRYBAD messageid={id}")};
    editor->setSeguePoint(0.5);
    editor->setSegueEdited(true);
    EXPECT_FALSE(editor->SaveSegue());
    mPeer->faults() = peer::PeerFaults();
    ASSERT_FALSE(editor->LastError().isEmpty());
    const QList<int32_t> carts = mPeer->store().cartNumbers(QStringLiteral("Main"));
    AudioPlayer_FN::gPlayers->Recorder()->DeviceName = QStringLiteral("kzbed_missing");
    static const QRegularExpression said(
        QStringLiteral("^W:The recording into cart \\d+ could not start: there is no capture device "
                       "\\(\"kzbed_missing\": .+\\)\\.$"));
    for (const char* attempt : {"after the refused segue", "again, after its own failure"}) {
        SCOPED_TRACE(attempt);
        mMessages.clear();
        EXPECT_FALSE(editor->RecordLink());
        ASSERT_EQ(mMessages.size(), 1) << mMessages.join('|').toStdString();
        EXPECT_TRUE(said.match(mMessages[0]).hasMatch()) << mMessages[0].toStdString();
        EXPECT_EQ(editor->LastError(), mMessages[0].mid(2));
        EXPECT_EQ(editor->EditorState(), uSegueEditor::kStateIdle);
        EXPECT_EQ(mPeer->store().cartNumbers(QStringLiteral("Main")), carts) << "the free cart given back";
    }
    editor->setSegueEdited(false);
    editor->CloseEditor(true);
}

TEST_F(SegueRoad, ThePopoutWindowTakesTheSegueAndGivesItBack)
{
    openStation();
    cLogSegueLink* link = wire();
    const auto [first, second] = twoSongs();
    ASSERT_GT(first, 0);
    window->HighlightReference = first;
    link->Editor()->OpenEditor();
    link->LoadLogItem(first, false, true, nullptr);
    ASSERT_TRUE(link->Editor()->HasItems());

    struct Case {
        const char* name;
        bool edited;
        int answer;
        bool closes;
        bool saved;
    };
    const Case cases[] = {
        {"unchanged: closes without a question", false, -1, true, false},
        {"Yes saves and closes", true, QMessageBox::Yes, true, true},
        {"No drops the changes and closes", true, QMessageBox::No, true, false},
        {"Cancel keeps the window", true, QMessageBox::Cancel, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SegueEditorActions::OpenPopout(*window);
        frmSegueEditor* popout = SegueEditorActions::Popout();
        ASSERT_NE(popout, nullptr);
        EXPECT_TRUE(window->PopoutSegEditorActive());
        EXPECT_TRUE(!window->pnlSegEditCover->isHidden());
        EXPECT_EQ(link->CurrentEditor(), popout->ctlSegEdit);
        EXPECT_FALSE(link->Editor()->HasItems()); // the local editor let its items go
        EXPECT_EQ(popout->ctlSegEdit->ItemReference(1), first);
        EXPECT_TRUE(popout->ctlSegEdit->EditorOpen());
        EXPECT_GE(popout->minimumWidth(), 400);
        EXPECT_TRUE(popout->windowFlags() & Qt::WindowStaysOnTopHint);
        const float was = stored(first)->SegueTime;
        if (c.edited) {
            popout->ctlSegEdit->setSeguePoint(0.5);
            popout->ctlSegEdit->setSegueEdited(true);
        }
        int asked = 0;
        popout->Ask = [&](const QString& q) {
            ++asked;
            EXPECT_EQ(q, QString::fromLatin1(frmSegueEditor::kSaveQuestion));
            return c.answer;
        };
        QTest::keyClick(popout, Qt::Key_Escape);
        EXPECT_EQ(asked, c.edited ? 1 : 0);
        EXPECT_EQ(popout->isVisible(), !c.closes);
        EXPECT_EQ(window->PopoutSegEditorActive(), !c.closes);
        if (c.saved)
            EXPECT_NEAR(stored(first)->SegueTime, 0.5, 1e-3);
        else
            EXPECT_EQ(stored(first)->SegueTime, was);
        if (!c.closes) {
            popout->Ask = [](const QString&) { return int(QMessageBox::No); };
            popout->close();
        }
        EXPECT_FALSE(!window->pnlSegEditCover->isHidden());
        EXPECT_EQ(link->CurrentEditor(), link->Editor());
    }
}

TEST_F(SegueRoad, ACartOrEntryDroppedOnTheSeguePictureBecomesTheVoiceLink)
{
    openStation();
    cLogSegueLink* link = wire();
    uSegueEditor* editor = link->Editor();
    editor->resize(800, 300);
    editor->OpenEditor();
    const QString db = database();
    // A song of the hour that is in no join used below: the entry dragged.
    const auto [spareSong, unused] = twoSongs(6);
    ASSERT_GT(spareSong, 0);
    const QString spareCart = stored(spareSong)->HDReference;

    struct Over {
        const char* name;
        QString text;
        Qt::KeyboardModifiers mods;
        int effect;
    };
    {
        const auto [first, second] = twoSongs(0);
        link->LoadLogItem(first, false, true, nullptr);
        ASSERT_EQ(editor->ItemReference(2), second);
        const Over overs[] = {
            {"a browser cart copies", DragTexts::CartText(spareCart, db, 0), {}, 1},
            {"a cart of this log moves", DragTexts::CartText(spareCart, db, spareSong), {}, 2},
            {"a cart of another station moves", DragTexts::CartText(spareCart, "Other", 5), {}, 2},
            {"... and copies with Ctrl", DragTexts::CartText(spareCart, "Other", 5), Qt::ControlModifier, 1},
            {"a log entry shows nothing", DragTexts::LogEntryText(itSong, db, spareSong), {}, 0},
            {"a cart number the station does not use", DragTexts::CartText("9998", db, 0), {}, 0},
            {"a text that is no drag text", "hello", {}, 0},
        };
        for (const auto& c : overs) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(dragTo(editor, c.text, false, c.mods), c.effect);
        }
    }

    struct Drop {
        const char* name;
        int pair; // which join of two songs
        QString text;
        double dragged; // the drag source's entry
        Qt::KeyboardModifiers mods;
        int effect;
        QString linkCart; // the voice link's cart after; "" none
        bool entryMoved;  // the dragged entry left its place
    };
    const Drop drops[] = {
        {"a browser cart is added between the two as the link",
         0,
         DragTexts::CartText(spareCart, db, 0),
         0,
         {},
         1,
         spareCart,
         false},
        {"a join that has its link takes no other",
         0,
         DragTexts::CartText(spareCart, db, 0),
         0,
         {},
         0,
         spareCart,
         false},
        {"an entry of this log moves in between and becomes the link",
         2,
         DragTexts::CartText(spareCart, db, spareSong),
         spareSong,
         {},
         2,
         spareCart,
         true},
        {"a cart from another station's log is added (Ctrl copies)", 4,
         DragTexts::CartText(spareCart, "Other", 5), 0, Qt::ControlModifier, 1, spareCart, false},
    };
    // The joins are taken before the drops change which songs stand side by side.
    std::vector<std::pair<double, double>> joins;
    for (int i = 0; i <= 4; ++i)
        joins.push_back(twoSongs(i));
    for (const auto& c : drops) {
        SCOPED_TRACE(c.name);
        const auto [first, second] = joins[c.pair];
        ASSERT_GT(first, 0);
        window->HighlightReference = first;
        link->LoadLogItem(first, false, true, nullptr);
        ASSERT_EQ(editor->ItemReference(1), first);
        const int hour = kHour + c.pair / 2;
        const int entriesBefore = hourEntries(hour).size();
        const bool hadLink = editor->ItemReference(-1) != 0;
        const bool spareThere = stored(spareSong) != nullptr;
        clearSent();
        gDragLogReference = c.dragged;
        const int effect = dragTo(editor, c.text, true, c.mods);
        gDragLogReference = 0;
        EXPECT_EQ(effect, c.effect);
        const QList<double> refs = hourEntries(hour);
        const int at = refs.indexOf(first);
        ASSERT_GE(at, 0);
        ASSERT_LT(at + 2, refs.size());
        // On the peer: the link right after the outgoing song, the incoming one after it.
        const auto onPeer = stored(refs[at + 1]);
        EXPECT_EQ(onPeer->ItemType, itVoiceLink);
        EXPECT_EQ(onPeer->HDReference, c.linkCart);
        EXPECT_EQ(refs[at + 2], second);
        EXPECT_EQ(refs.size(), entriesBefore + (hadLink ? 0 : 1));
        EXPECT_EQ(stored(spareSong) != nullptr, spareThere && !c.entryMoved);
        // The editor holds the link, locked on the station, and the log highlights it.
        EXPECT_EQ(editor->ItemReference(-1), refs[at + 1]);
        EXPECT_EQ(editor->ItemReference(2), second);
        if (!hadLink) {
            EXPECT_EQ(window->HighlightReference, refs[at + 1]);
            EXPECT_TRUE(pumpUntil([&, link = refs[at + 1]] { return locked(link); }));
            // The two songs stay locked: only the link's place is taken, the empty one let go.
            EXPECT_EQ(sentParams("KIVC_LOCKITEM", "reference", "1"), QStringList{number(refs[at + 1])});
            EXPECT_EQ(sentParams("KIVC_LOCKITEM", "reference", "0"), QStringList{"0"});
            EXPECT_TRUE(locked(first) && locked(second));
        } else {
            EXPECT_EQ(sent("KIVC_LOCKITEM"), 0);
        }
    }
}

TEST_F(SegueRoad, LoggingOutClosesTheSegueEditorAndReleasesItsLocks)
{
    openStation();
    cLogSegueLink* link = wire();
    auto actions = std::make_shared<cLogActionDispatcher>();
    window->Actions = actions;
    window->IsConnected = [] { return true; };
    struct Case {
        const char* name;
        bool popout;
        bool localOpen; // the local editor stays open under the pop-out window
        bool edited;
        int answer; // -1: no question
        bool saveFails;
        bool closes;
        bool saved;
    };
    const Case cases[] = {
        {"unchanged: closes without a question", false, false, false, -1, false, true, false},
        {"Yes saves, then closes", false, false, true, QMessageBox::Yes, false, true, true},
        {"No drops the changes and closes", false, false, true, QMessageBox::No, false, true, false},
        {"Cancel keeps the editor with its changes and its locks", false, false, true, QMessageBox::Cancel,
         false, false, false},
        {"a save the station refuses keeps the editor", false, false, true, QMessageBox::Yes, true, false,
         false},
        {"the pop-out window asks, saves and closes", true, false, true, QMessageBox::Yes, false, true, true},
        {"Cancel in the pop-out window keeps it", true, false, true, QMessageBox::Cancel, false, false,
         false},
        {"the pop-out window over an open local editor: both let go", true, true, false, -1, false, true,
         false},
    };
    int pair = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [first, second] = twoSongs(pair++);
        ASSERT_GT(first, 0);
        window->HighlightReference = first;
        uSegueEditor* local = link->Editor();
        uSegueEditor* editor = local;
        if (c.popout) {
            if (c.localOpen) {
                local->OpenEditor();
                link->LoadLogItem(first, false, true, nullptr);
                ASSERT_TRUE(local->HasItems());
            }
            SegueEditorActions::OpenPopout(*window);
            ASSERT_NE(SegueEditorActions::Popout(), nullptr);
            editor = SegueEditorActions::Popout()->ctlSegEdit;
            SegueEditorActions::Popout()->Ask = [this](const QString& q) {
                questions << q;
                return answer;
            };
        } else {
            local->OpenEditor();
            link->LoadLogItem(first, false, true, nullptr);
        }
        ASSERT_EQ(editor->ItemReference(1), first);
        ASSERT_TRUE(pumpUntil([&] { return locked(first) && locked(second); }));
        const float was = stored(first)->SegueTime;
        if (c.edited) {
            editor->setSeguePoint(0.5);
            editor->setSegueEdited(true);
        }
        if (c.saveFails)
            mPeer->faults().Replace[QStringLiteral("KIVC_SENDLOGENTRY")] = {
                QStringLiteral("KIVS_LOGENTRYBAD messageid={id}")};
        questions.clear();
        answer = c.answer;
        actions->Trace.clear();
        EXPECT_EQ(window->ProcessAction(laUserLogout, -1, 0, false), c.closes);
        mPeer->faults().Replace.clear();
        EXPECT_TRUE(actions->Trace.contains("Action:User Logout"));
        EXPECT_TRUE(actions->Trace.contains("Action:Check/Close SegEditor"));
        EXPECT_EQ(actions->Trace.last(), c.closes ? QStringLiteral("Finish LogDisplay.ProcessAction")
                                                  : QStringLiteral("Exit by User Cancel"));
        EXPECT_EQ(questions.size(), c.answer < 0 ? 0 : 1);
        EXPECT_EQ(editor->EditorOpen(), !c.closes);
        EXPECT_EQ(window->PopoutSegEditorActive(), c.popout && !c.closes);
        if (c.saved)
            EXPECT_NEAR(stored(first)->SegueTime, 0.5, 1e-3);
        else
            EXPECT_EQ(stored(first)->SegueTime, was);
        if (c.closes) {
            EXPECT_FALSE(local->EditorOpen());
            EXPECT_FALSE(local->HasItems());
            // What the station holds, once every line sent has arrived.
            EXPECT_TRUE(pumpUntil([&] { return !locked(first) && !locked(second); }));
            settle();
            EXPECT_FALSE(locked(first) || locked(second)) << "nothing locked again after the logout";
            EXPECT_TRUE(heldLocks().isEmpty()) << heldLocks().keys().join(' ').toStdString();
        } else {
            settle();
            EXPECT_TRUE(locked(first) && locked(second));
            EXPECT_TRUE(editor->SegueEdited());
            editor->setSegueEdited(false);
            if (c.popout)
                SegueEditorActions::Popout()->close();
            editor->CloseEditor(true);
            EXPECT_TRUE(pumpUntil([&] { return !locked(first) && !locked(second); }));
        }
    }
}

TEST_F(SegueRoad, AClosePressedWhileTheTakeGoesIntoTheLogClosesOnceItIsThere)
{
    REQUIRE_AUDIO_BED();
    openStation();
    wire();
    window->show();
    struct Case {
        const char* name;
        int pair;
        bool logout; // the presenter logs out instead of closing the window
    };
    const Case cases[] = {{"the window's close", 1, false}, {"a logout: it waits too", 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [first, second] = twoSongs(c.pair);
        ASSERT_GT(first, 0);
        frmSegueEditor* popout = openPopout(first);
        ASSERT_NE(popout, nullptr);
        auto* actions = static_cast<cLogActionDispatcher*>(window->Actions.get());
        uSegueEditor* editor = popout->ctlSegEdit;
        ASSERT_EQ(editor->ItemReference(1), first);
        cRecorder* recorder = AudioPlayer_FN::gPlayers->Recorder();
        ASSERT_TRUE(editor->RecordLink()) << editor->LastError().toStdString();
        ASSERT_TRUE(
            pumpUntil([&] { return recorder->State() == psPlaying && recorder->RecordedLength() >= 1.0; }));
        auto* status = editor->findChildren<QLabel*>().value(0);
        ASSERT_NE(status, nullptr);
        // The presenter closes the window (or logs out) while the take is uploaded.
        bool openAfterClose = false, loggedOut = true;
        QString saidAfterClose, exitLine;
        const auto watch =
            QObject::connect(editor, &uSegueEditor::PhaseChanged, popout, [&](const QString& phase) {
                if (!phase.startsWith(QLatin1String("Uploading")))
                    return;
                QTimer::singleShot(0, popout, [&] {
                    if (c.logout) {
                        actions->Trace.clear();
                        loggedOut = window->ProcessAction(laUserLogout, -1, 0, false);
                        exitLine = actions->Trace.value(actions->Trace.size() - 1);
                    } else {
                        popout->close();
                    }
                    openAfterClose = popout->isVisible();
                    saidAfterClose = status->text();
                });
            });
        editor->findChild<QPushButton*>("cmdRecord")->click();
        ASSERT_TRUE(pumpUntil([&] { return !popout->isVisible(); })) << status->text().toStdString();
        QObject::disconnect(watch);
        EXPECT_TRUE(openAfterClose) << "the window waits for the take";
        EXPECT_TRUE(saidAfterClose.contains(QStringLiteral("(closing when this is done)")))
            << saidAfterClose.toStdString();
        if (c.logout) {
            EXPECT_FALSE(loggedOut) << "the presenter stays logged in meanwhile";
            EXPECT_EQ(exitLine, QStringLiteral("Exit by User Cancel"));
        }
        // The take is in the log between the two songs, and nothing stays locked.
        const QList<double> all = [&] {
            QList<double> r;
            for (int h = kHour; h < kHour + 6; ++h)
                r << hourEntries(h);
            return r;
        }();
        const auto at = all.indexOf(first);
        ASSERT_GE(at, 0);
        ASSERT_LT(at + 2, all.size());
        EXPECT_EQ(stored(all[at + 1])->ItemType, itVoiceLink);
        EXPECT_EQ(all[at + 2], second);
        EXPECT_FALSE(window->PopoutSegEditorActive());
        EXPECT_TRUE(pumpUntil([&] { return heldLocks().isEmpty(); }));
    }
}

TEST_F(SegueRoad, ThePopoutLoadsItsJoinOnceAndReleasesEveryLockItTook)
{
    openStation();
    wire();
    window->show();
    const auto [first, second] = twoSongs();
    const auto [other, otherNext] = twoSongs(3);
    ASSERT_GT(other, 0);
    struct Case {
        const char* name;
        double movedTo; // the highlight moves here while the station is asked; 0: a redraw only
    };
    const Case cases[] = {{"a redraw while the join is read", 0}, {"the highlight moves meanwhile", other}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearSent();
        // What the engine's tick does every 50 ms: a redraw, here while the first request waits.
        QTimer::singleShot(0, window.get(), [&] {
            if (c.movedTo > 0)
                window->HighlightReference = c.movedTo;
            window->UpdateDisplay(true, true, true);
        });
        frmSegueEditor* popout = openPopout(first);
        ASSERT_NE(popout, nullptr);
        const double shown = c.movedTo > 0 ? other : first;
        const double next = c.movedTo > 0 ? otherNext : second;
        EXPECT_EQ(popout->ctlSegEdit->ItemReference(1), shown);
        ASSERT_TRUE(pumpUntil([&] { return sentParams("KIVC_LOCKITEM", "reference", "1").size() >= 3; }));
        settle();
        EXPECT_EQ(sentParams("KIVC_LOCKITEM", "reference", "1"),
                  (QStringList{number(shown), number(next), "0"}))
            << "one round of locks, for the join shown";
        EXPECT_EQ(sent("KIVC_GETAUDIO"), 2) << "its two carts fetched once";
        // No request waited behind a later one: a load never ran inside another.
        int last = 0;
        for (const QString& line : mPeer->receivedLines()) {
            const int id = chtext::readAttribute(line, QStringLiteral("msgid")).toInt();
            EXPECT_GT(id, last) << line.toStdString();
            last = id;
        }
        popout->close();
        EXPECT_FALSE(popout->isVisible());
        EXPECT_TRUE(pumpUntil([&] { return heldLocks().isEmpty(); })) << "every lock taken is released";
        EXPECT_TRUE(pumpUntil([&] { return !locked(first) && !locked(second) && !locked(other); }));
    }
}

TEST_F(SegueRoad, ClosingTheEditorWhileItsJoinIsReadLeavesNothingLocked)
{
    openStation();
    cLogSegueLink* link = wire();
    uSegueEditor* editor = link->Editor();
    const auto [first, second] = twoSongs();
    ASSERT_GT(first, 0);
    editor->OpenEditor();
    settle(); // the redraw's own join arrives first
    bool loading = true, closedDuringLoad = false;
    QTimer::singleShot(0, editor, [&] {
        closedDuringLoad = loading;
        editor->CloseEditor(true);
    });
    link->LoadLogItem(first, false, true, nullptr);
    loading = false;
    ASSERT_TRUE(closedDuringLoad) << "the close came while the station was asked for the join";
    EXPECT_FALSE(editor->EditorOpen());
    EXPECT_FALSE(editor->HasItems());
    settle();
    EXPECT_FALSE(locked(first));
    EXPECT_FALSE(locked(second));
    EXPECT_TRUE(heldLocks().isEmpty()) << heldLocks().keys().join(' ').toStdString();
}

TEST_F(SegueRoad, WithThePopoutOpenTheLogWindowKeepsItsKeys)
{
    openStation();
    wire();
    window->show();
    const auto [first, second] = twoSongs();
    frmSegueEditor* popout = openPopout(first);
    ASSERT_NE(popout, nullptr);
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(pumpUntil([&] { return QApplication::focusWidget() == window->pnlSegEditCover; }))
        << "the cover over the local editor takes the focus";
    // A download's message in the status panel takes the focus in its turn; when it
    // goes, the focus passes on to the next control (a button of the window).
    tyStatusMessage message;
    message.Reference = srCartAudio;
    message.Message = QStringLiteral("Downloading");
    window->pnlStatus->AddStatusMessage(message);
    ASSERT_TRUE(pumpUntil([&] { return QApplication::focusWidget() == window->pnlStatus; }));
    window->pnlStatus->RemoveAllStatusMessages();
    ASSERT_TRUE(pumpUntil([&] { return window->pnlStatus->isHidden(); }));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    ASSERT_NE(QApplication::focusWidget(), window->pnlStatus);
    const int line = window->HighlightLine;
    QList<double> below;
    for (int i = 1; i <= 5; ++i)
        below << window->Line(line + i).Reference;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(kztest::waitForKeys(window.get()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    }
    EXPECT_DOUBLE_EQ(window->HighlightReference, below.last()) << "5 of 5 Down presses moved the highlight";
    EXPECT_TRUE(pumpUntil([&] { return popout->ctlSegEdit->ItemReference(1) == below.last(); }))
        << "and the pop-out followed";
    popout->close();
    EXPECT_TRUE(pumpUntil([&] { return heldLocks().isEmpty(); }));
}

TEST_F(SegueRoad, ThePopoutPassesItsKeysToTheProgramAndItsWheelToTheLog)
{
    openStation();
    wire();
    window->show();
    TAEWindowHost::SyncWithStationLog(nullptr);
    KeyCommands::Targets.LogWindow = window.get();
    QList<int> playerKeys;
    KeyCommands::PlayersHandleKey = [&](int key, int, const std::shared_ptr<cHDItem>&) {
        playerKeys << key;
        return 0;
    };
    const auto [first, second] = twoSongs();
    frmSegueEditor* popout = openPopout(first);
    ASSERT_NE(popout, nullptr);
    QApplication::setActiveWindow(popout);
    popout->ctlSegEdit->setFocus();
    ASSERT_TRUE(pumpUntil([&] { return QApplication::focusWidget() == popout->ctlSegEdit; }));

    QTest::keyClick(popout->ctlSegEdit, Qt::Key_Q, Qt::AltModifier);
    ASSERT_NE(TAEWindowHost::EngineWindow(), nullptr);
    EXPECT_TRUE(TAEWindowHost::EngineWindow()->isVisible()) << "Alt+Q shows the engine window";
    QApplication::setActiveWindow(popout);
    popout->ctlSegEdit->setFocus();
    QTest::keyClick(popout->ctlSegEdit, Qt::Key_F1);
    EXPECT_EQ(playerKeys, QList<int>{kzos::vk::F1}) << "F1 reaches the players";

    // The wheel over the editor steps the log window's highlight.
    const int line = window->HighlightLine;
    const double below = window->Line(line + 1).Reference;
    const QPointF at(popout->ctlSegEdit->width() / 2, popout->ctlSegEdit->height() / 2);
    QWheelEvent wheel(at, popout->ctlSegEdit->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(popout->ctlSegEdit, &wheel);
    EXPECT_DOUBLE_EQ(window->HighlightReference, below)
        << "line " << line << " of " << window->NumberVisibleLogLines << " top " << window->Line(1).Reference;

    popout->close();
    KeyCommands::PlayersHandleKey = nullptr;
    KeyCommands::Targets = {};
    TAEWindowHost::UnloadEngineWindow();
}

// A segue the station does not save, or a voice link it gives no free cart
// for, is said in the program's message box, with why: the station's refusal,
// its silence, a reply of its own or a lost connection.
TEST_F(SegueRoad, ASegueThatIsNotSavedSaysWhetherTheStationRefusedItOrDidNotAnswer)
{
    openStation();
    const auto [first, second] = twoSongs();
    ASSERT_GT(first, 0);
    uSegueEditor editor;
    SegueEditorActions::InitialiseSegueEditor(&editor, false);
    editor.setPlaySysLog(mLog);
    double ref = first;
    ASSERT_TRUE(editor.ShowSegue(ref, false, true));
    const QString save = QStringLiteral("KIVC_SENDLOGENTRY");
    const QString find = QStringLiteral("KIVC_FINDNEXTEMPTYHDBYITEMTYPE");
    const QString notSaved =
        QStringLiteral("W:The segue could not be saved: %1. Your changes are still here.");
    const QString noLink = QStringLiteral("W:The voice link cannot be recorded: %1.");
    struct Case {
        const char* name;
        std::function<void(peer::PeerFaults&)> set;
        QString said;
        bool record = false; // a new voice link recorded, else the segue saved
    };
    const Case cases[] = {
        {"refused",
         [&](peer::PeerFaults& f) { f.Replace[save] = {QStringLiteral("KIVS_LOGENTRYBAD messageid={id}")}; },
         notSaved.arg(QStringLiteral("the station did not take the outgoing item's changes"))},
        {"no answer", [&](peer::PeerFaults& f) { f.Drop.insert(save); },
         notSaved.arg(QStringLiteral("the station did not answer in time"))},
        {"a reply of the station's own",
         [&](peer::PeerFaults& f) { f.Replace[save] = {QStringLiteral("KIVS_SEGUEHELD messageid={id}")}; },
         notSaved.arg(QStringLiteral("the station answered with a reply this program does not know"))},
        {"no free cart for a voice link",
         [&](peer::PeerFaults& f) {
             f.Replace[find] = {
                 QStringLiteral("KIVS_NEXTEMPTYHDBYITEMTYPE messageid={id} params=%20HDRef%3D")};
         },
         noLink.arg(QStringLiteral("the station has no free cart for it")), true},
        {"no answer about a voice link's cart", [&](peer::PeerFaults& f) { f.Drop.insert(find); },
         noLink.arg(QStringLiteral("the station did not answer in time")), true},
        {"the connection closed", [&](peer::PeerFaults& f) { f.CloseOn.insert(save); },
         notSaved.arg(QStringLiteral("the connection to the station was lost"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mPeer->faults() = peer::PeerFaults();
        c.set(mPeer->faults());
        mMessages.clear();
        EXPECT_FALSE(c.record ? editor.RecordLink() : editor.SaveSegue());
        EXPECT_EQ(mMessages, QStringList{c.said});
        EXPECT_EQ(editor.EditorState(), uSegueEditor::kStateIdle);
    }
}

// A kept recording still called "Recording" is named after its start: the whole
// short date and the long time of the locale in use.
TEST(NewRecordingTitle, TheWholeShortDateAndTheLongTimeInEveryLocale)
{
    const QDateTime start(QDate(2026, 12, 19), QTime(14, 48, 27));
    struct Case {
        const char* name;
        QLocale locale;
        QString expected;
    };
    const Case cases[] = {
        {"C", QLocale::c(), QStringLiteral("New Audio Recorded 19 Dec 2026 14:48:27")},
        {"German", QLocale(QLocale::German, QLocale::Germany),
         QStringLiteral("New Audio Recorded 19.12.26 14:48:27")},
    };
    const QLocale before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLocale::setDefault(c.locale);
        EXPECT_EQ(AudioPlayer_FN::NewRecordingTitle(start), c.expected);
    }
    QLocale::setDefault(before);
}

} // namespace
