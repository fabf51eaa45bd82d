// The players strip as a presenter sees it, for scripts/screenshot: idle, a
// cart playing, a recording running, and a list player with its queue. Prints
// "shot <name>" when a state is on screen and goes on once <dir>/<name>.done exists.
#include "controls/render/uPanel.h"
#include "controls/render/uStatus.h"
#include "platform/sorrel/cHDItems.h"
#include "platform/sorrel/players/cPlayers.h"
#include "shell/AudioPlayer_FN.h"
#include "shell/RemoteVoiceFN.h"
#include "shell/frmListPlayerList.h"
#include "shell/frmPlayers.h"
#include "tests/platform/sorrel/players/PlayersTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

namespace {

// Makes a cart with real audio behind it: a tone of the given pitch is written to
// <dir>/tal<ref>.wav, the number unpadded, so cart "3" becomes tal3.wav. The same seconds value
// sets the tone and both lengths, which keeps what the cart claims in step with what its file
// plays.
std::shared_ptr<cHDItem> toneCart(const QString& dir, const QString& ref, const QString& title,
                                  double seconds, double hz)
{
    auto item = std::make_shared<cHDItem>();
    item->HDReference = ref;
    item->Title = title;
    item->AudioFileName = playertest::writeWav(dir + QStringLiteral("/tal%1.wav").arg(ref),
                                               playertest::tone(44100, seconds, hz, 12000), 44100);
    item->AudioLength(1) = static_cast<float>(seconds);
    item->ItemLength = static_cast<float>(seconds);
    return item;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The one folder holds the tones, the recordings and the .done files, so the script that
    // answers must use the same path.
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    auto settings = std::make_shared<cAudioSettings>();
    settings->NumberPlayers = 3;
    settings->setPlayerCaption(3, QStringLiteral("Hook Player"));
    RemoteVoiceFN::gAudioSettings = settings;
    // The count of three is repeated in the settings, here and in the strip; the steps below reach
    // for player 3 and its list window, so a smaller number would break them.
    AudioPlayer_FN::InitialiseAudio(3);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Players strip"));
    window.resize(1100, 170);
    auto* strip = new frmPlayers(3, &window);
    strip->setGeometry(0, 10, 1100, 150);
    // Low on the screen, so the list player's queue has room above its player.
    window.move(60, 560);
    window.show();

    // Cart 0 plays in player 1 and cart 1 is cued in player 2; carts 1 to 3 later form the list
    // player's queue.
    const auto carts = QList<std::shared_ptr<cHDItem>>{
        toneCart(dir, "101", "Morning Jingle", 30, 440), toneCart(dir, "3", "Falling Leaves", 40, 330),
        toneCart(dir, "205", "Traffic Bed", 20, 550), toneCart(dir, "206", "Station ID", 10, 660)};
    auto* players = AudioPlayer_FN::gPlayers.get();

    struct Step {
        QString name;
        std::function<void()> run;
    };
    // The steps run in this order and build on each other: each starts from the players and
    // recorder as the one before left them. They hold main's locals by reference, which works
    // because they run only inside app.exec().
    auto* steps = new QList<Step>{
        {QStringLiteral("30-players-idle"), [] {}},
        {QStringLiteral("31-players-playing"),
         [&] {
             players->Item(1)->Cue(carts[0]);
             players->Item(1)->Play();
             players->Item(2)->Cue(carts[1]);
         }},
        {QStringLiteral("32-players-recording"),
         [&] {
             auto item = std::make_shared<cHDItem>();
             item->HDReference = QStringLiteral("7");
             item->Title = QStringLiteral("Recording");
             item->AudioFileName = dir + QStringLiteral("/tal00007.wav");
             cAudioFormat wav;
             wav.FormatType = 2;
             players->Recorder()->StartRecording(item, wav, 0, 0, QString());
         }},
        {QStringLiteral("33-list-player"),
         [&] {
             // Ends the recording of the previous step, so the recorder is free when the panels
             // step starts another.
             players->Recorder()->Stop(cRecorder::kAbandon);
             auto list = std::make_shared<cHDItems>();
             list->Add(carts[1]);
             list->Add(carts[2]);
             list->Add(carts[3]);
             players->Item(3)->LoadList(list);
             players->Item(3)->Cue(nullptr);
             players->Item(3)->Play();
             // Players count from 1 but this array from 0, so index 2 is the window of player 3.
             strip->mfrmListPlayers[2]->UpdateDisplay();
         }},
        // The strip's own panels, which nothing in this client shows: laid out
        // beside a running recording, then the status panel over the strip.
        {QStringLiteral("34-players-panels"),
         [&] {
             players->Item(3)->Stop(0);
             strip->mfrmListPlayers[2]->hide();
             strip->MicPanelVisible = true;
             strip->SocialPanelVisible = true;
             strip->pnlMicLive->setCaption(QStringLiteral("Mic"));
             auto item = std::make_shared<cHDItem>();
             item->HDReference = QStringLiteral("8");
             item->Title = QStringLiteral("Recording");
             item->AudioFileName = dir + QStringLiteral("/tal00008.wav");
             cAudioFormat wav;
             wav.FormatType = 2;
             players->Recorder()->StartRecording(item, wav, 0, 0, QString());
             strip->PositionCartPlayers(true);
         }},
        {QStringLiteral("35-players-status"),
         [&] {
             tyStatusMessage message;
             message.Message = QStringLiteral("A status message over the strip");
             strip->pnlStatus->AddStatusMessage(message);
             emit strip->pnlStatus->Show();
         }},
    };
    auto* timer = new QTimer(&app);
    auto next = std::make_shared<int>(0);
    // Empty means the next step may run, "\x01" that a step is settling, and a name that its .done
    // file is awaited. It is shared because the timer's handler and the delayed print both change
    // it.
    auto waiting = std::make_shared<QString>();
    QObject::connect(timer, &QTimer::timeout, &app, [=, &app] {
        if (!waiting->isEmpty()) {
            if (!QFileInfo::exists(dir + QLatin1Char('/') + *waiting + QStringLiteral(".done")))
                return;
            waiting->clear();
        }
        // Reached only after the last state's .done file was seen, so audio is not taken down
        // under a picture still being made.
        if (*next >= steps->size()) {
            AudioPlayer_FN::TerminateAudio();
            app.quit();
            return;
        }
        const Step& s = steps->at((*next)++);
        s.run();
        // Gives the state 1.5 seconds to settle before it is announced. The step is copied into
        // the handler, name included.
        QTimer::singleShot(1500, &app, [=] {
            std::printf("shot %s\n", qPrintable(s.name));
            // Output to a pipe is buffered; without the flush the script would wait for the line
            // while this program waits for its file.
            std::fflush(stdout);
            *waiting = s.name;
        });
        *waiting = QStringLiteral("\x01"); // wait for the shot to be asked for
    });
    timer->start(100);
    const int rc = app.exec();
    // The event loop has ended, so no timer tick can reach the list any more.
    delete steps;
    return rc;
}
