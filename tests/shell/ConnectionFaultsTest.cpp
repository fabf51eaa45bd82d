// A station that goes quiet, trickles, answers with lines that answer nothing,
// or closes at any byte of the road to the first log section: each attempt
// ends with the window saying why and the connection dialog back, and closing
// the dialog ends the program without a fault.
#include "ShellTestSupport.h"

#include "controls/render/uPanel.h"
#include "general/kzGeneralUi.h"
#include "logview/frmLogDisplay.h"
#include "net/ChannelText.h"
#include "net/cNetClientCmdChannel.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/WaitUntil.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "shell/RemoteVoiceFN.h"
#include "shell/frmMain.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMessageBox>

#include <algorithm>
#include <cstdio>

using namespace shelltest;
using namespace std::chrono_literals;

namespace {

const QString kTimedOut = QStringLiteral("Timed out attempting to connect to the server!");
const QString kLoginRefused =
    QStringLiteral("Login Authentication Failed!\n\nYour username/password are not valid.");

QString lostConnectionMessage()
{
    return QStringLiteral(
               "The connection to the Remote Talven system failed!\r\n\r\nThe problem was reported "
               "as \"") +
           cNetClientCmdChannel::LostConnectionText() + QLatin1Char('"');
}

// A station of one database whose texts are short, so the road from the
// connect request to the first section is short too; its log is empty, so
// every reply on the road has the same length at any hour.
std::unique_ptr<peer::StationPeer> smallStation()
{
    auto server = startPeer(1);
    if (!server)
        return nullptr;
    auto user = *server->store().user(QStringLiteral("demo"));
    user.VCard = QStringLiteral("BEGIN:VCARD\nFN:Demo\nEND:VCARD");
    server->store().putUser(user);
    cDatabaseInfo main;
    main.Name = QStringLiteral("Main");
    server->store().putDatabase({main.Name, main.SaveToText(), QString()}, 1);
    return server;
}

// The presenter reads each message box as the program shows it, modal with
// its own loop running, and presses OK after a moment: longer than the
// program's deferred-action tick, so what the program queued before the box
// runs inside the box's loop, as it does for a presenter at the screen. A box
// shown over another is read first; Meanwhile runs at each box as it is shown.
class BoxReader {
public:
    BoxReader()
    {
        kzGeneralUi::install();
        mPoll.setInterval(10);
        QObject::connect(&mPoll, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            auto seen =
                std::find_if(mSeen.begin(), mSeen.end(), [box](const Seen& s) { return s.box == box; });
            if (seen == mSeen.end()) {
                texts.append(box->text());
                seen = mSeen.insert(mSeen.end(), Seen{box, {}});
                seen->since.start();
                if (meanwhile)
                    meanwhile(box->text());
                return;
            }
            if (seen->since.elapsed() < kReadingMs)
                return;
            mSeen.erase(seen);
            box->button(QMessageBox::Ok)->click();
        });
        mPoll.start();
    }
    ~BoxReader() { kzGeneral::SetMessageSink({}); }
    QStringList texts;
    std::function<void(const QString&)> meanwhile;

private:
    static constexpr qint64 kReadingMs = 100;
    struct Seen {
        QPointer<QMessageBox> box;
        QElapsedTimer since;
    };
    QTimer mPoll;
    std::vector<Seen> mSeen;
};

// What the presenter met in one run of the program.
struct Visit {
    bool loaded = false;        // Load() came back with the user logged in
    int dialogs = 0;            // times the connection dialog was shown
    bool dialogEnabled = false; // the dialog came back ready for another attempt
    bool unloaded = false;      // the program ended once the dialog was closed
    QStringList messages;
    QStringList history;
    QString title; // the main window's caption as the run ended
};

// A fresh program and the presenter in front of it. At the first connection
// dialog Before is run on the window, then the presenter connects as demo; a
// dialog that comes back is handed to Again, by default noted and closed.
class Program {
public:
    Program(peer::StationPeer& server, const QString& cache, std::function<void(frmMain&)> before = {})
        : window(std::make_unique<frmMain>())
    {
        QObject::connect(window.get(), &frmMain::ConnectDialogShown, window.get(),
                         [this, &server, cache, before](frmConnect* d) {
                             const int pass = mVisit.dialogs++;
                             QTimer::singleShot(0, d, [this, &server, cache, before, d, pass] {
                                 if (pass > 0) {
                                     if (again)
                                         again(d);
                                     else {
                                         mVisit.dialogEnabled = d->cmdConnect->isEnabled();
                                         d->close();
                                     }
                                     return;
                                 }
                                 if (before)
                                     before(*window);
                                 connectAs(d, {server.commandPort(), server.dataPort(), cache,
                                               QStringLiteral("demo"), QStringLiteral("demo")});
                             });
                         });
    }
    // Load() came back with the user logged in.
    bool load()
    {
        mVisit.loaded = window->Load();
        return mVisit.loaded;
    }
    // Runs until the program has ended, or, for a road that is not cut, until
    // Arrived holds; then what the presenter met so far.
    Visit until(const std::function<bool(frmMain&)>& arrived = {})
    {
        kzos::waitUntil([&] { return window->IsUnloaded() || (arrived && arrived(*window)); }, 20000);
        mVisit.unloaded = window->IsUnloaded();
        mVisit.messages = messages.texts;
        mVisit.history = window->HistoryLines();
        mVisit.title = window->windowTitle();
        return mVisit;
    }

    std::function<void(frmConnect*)> again;
    BoxReader messages;
    std::unique_ptr<frmMain> window;

private:
    Visit mVisit;
};

class ConnectionFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        QApplication::setApplicationName(QStringLiteral("Talven Kiv"));
        cGeneralFunctions::SetCommandLine(QStringLiteral("/NOPREVCHECK /NOHDBROWSER"));
        RemoteVoiceFN::gStartupPauseMs = 0;
        mCache = kztest::newTempDir(QStringLiteral("cache"));
    }

    // A fresh program connects once; a dialog that comes back is closed.
    Visit runProgram(peer::StationPeer& server, const std::function<void(frmMain&)>& before = {},
                     const std::function<bool(frmMain&)>& arrived = {})
    {
        Program program(server, mCache, before);
        program.load();
        return program.until(arrived);
    }

    QString mCache;
};

} // namespace

TEST_F(ConnectionFaults, AnAttemptThatGetsNoAnswerSaysWhyAndTheDialogComesBack)
{
    auto server = startPeer(1);
    ASSERT_TRUE(server);
    struct Case {
        const char* name;
        std::function<void(peer::PeerFaults&)> fault;
        QString said;
    };
    const Case cases[] = {
        {"silent after the accept",
         [](peer::PeerFaults& f) { f.Drop.insert(QStringLiteral("KIVC_CONNECT")); }, kTimedOut},
        {"a byte at a time",
         [](peer::PeerFaults& f) {
             f.ByteByByte = true;
             f.ByteEveryMs = 50;
         },
         kTimedOut},
        {"an answer under an unknown message id",
         [](peer::PeerFaults& f) {
             f.Replace[QStringLiteral("KIVC_CONNECT")] = {QStringLiteral("KIVS_CONNECTED messageid=999999")};
         },
         kTimedOut},
        {"a line without a keyword",
         [](peer::PeerFaults& f) {
             f.Replace[QStringLiteral("KIVC_CONNECT")] = {QStringLiteral("messageid={id}")};
         },
         kTimedOut},
        {"a keyword of the station's own",
         [](peer::PeerFaults& f) {
             f.Replace[QStringLiteral("KIVC_CONNECT")] = {QStringLiteral("KIVS_WELCOME messageid={id}")};
         },
         QStringLiteral("The server answered the connection with a reply this program does not know!")},
        {"the login answered with a keyword of the station's own",
         [](peer::PeerFaults& f) {
             f.Replace[QStringLiteral("KIVC_LOGIN")] = {QStringLiteral("KIVS_WELCOME messageid={id}")};
         },
         QStringLiteral("The server answered the login with a reply this program does not know!")},
        {"closed right after the acceptance",
         [](peer::PeerFaults& f) { f.CloseAfter.insert(QStringLiteral("KIVC_CONNECT")); },
         lostConnectionMessage()},
        {"closed right after refusing the login",
         [](peer::PeerFaults& f) {
             f.LoginFailReason = lsBadLogin;
             f.CloseAfter.insert(QStringLiteral("KIVC_LOGIN"));
         },
         kLoginRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->faults() = peer::PeerFaults();
        c.fault(server->faults());
        const Visit run = runProgram(*server, [](frmMain& w) { w.clsCmdChannel->setConnectTimeout(300ms); });
        EXPECT_FALSE(run.loaded);
        EXPECT_EQ(run.dialogs, 2);
        EXPECT_TRUE(run.dialogEnabled);
        EXPECT_TRUE(run.unloaded);
        EXPECT_EQ(run.messages, QStringList{c.said}) << run.history.join('|').toStdString();
        EXPECT_FALSE(run.history.contains(QStringLiteral("Command Login Succeeded")));
    }
}

TEST_F(ConnectionFaults, ALineWithoutAReplyKeywordDoesNotAnswerTheDatabaseList)
{
    auto server = smallStation();
    ASSERT_TRUE(server);
    QString list = chtext::addParameter(QString(), QStringLiteral("count"), QStringLiteral("1"));
    list = chtext::addParameter(list, QStringLiteral("database1"), server->store().databases().at(0).Info);
    server->faults().Replace[QStringLiteral("KIVC_GETDBLIST")] = {
        QStringLiteral("messageid={id}"),
        chtext::addParameter(QStringLiteral("KIVS_DBLIST messageid={id}"), QStringLiteral("params"), list)};
    const Visit run = runProgram(*server, {}, [](frmMain&) { return gPlaySysLog != nullptr; });
    EXPECT_TRUE(run.loaded);
    EXPECT_TRUE(run.messages.isEmpty()) << run.messages.join('|').toStdString();
    EXPECT_TRUE(run.history.contains(QStringLiteral("Opened Station Database: Main")));
    EXPECT_EQ(run.title, QStringLiteral("Talven Kiv - 127.0.0.1 - Main"));
}

TEST_F(ConnectionFaults, TheProgramEndingWhileALoginRefusalIsShownEndsItQuietly)
{
    auto server = startPeer(1);
    ASSERT_TRUE(server);
    server->faults().LoginFailReason = lsBadLogin;
    Program program(*server, mCache);
    // The session ends while the presenter reads why the login failed.
    program.messages.meanwhile = [&program](const QString& text) {
        if (text == kLoginRefused)
            program.window->close();
    };
    EXPECT_FALSE(program.load());
    const Visit run = program.until();
    EXPECT_TRUE(run.unloaded);
    EXPECT_EQ(run.messages, QStringList{kLoginRefused});
    EXPECT_EQ(run.dialogs, 1);
}

TEST_F(ConnectionFaults, AConnectionLostWhileTheChooserIsOpenIsMadeAgainFromTheDialog)
{
    // The station goes away while the presenter looks at its databases. The
    // box says so and the connection dialog comes back behind the chooser:
    // the presenter reads the box, answers the chooser that is left open,
    // connects again and answers the chooser of the new connection.
    struct Case {
        const char* name;
        QString oldChoice; // "": the old chooser is closed
        QString newChoice; // "": the new chooser is closed
        QString title;
    };
    const Case cases[] = {
        {"the old chooser closed, the new one answered", QString(), QStringLiteral("Second"),
         QStringLiteral("Talven Kiv - 127.0.0.1 - Second")},
        {"a database picked in the old chooser, the new one closed", QStringLiteral("Main"), QString(),
         QStringLiteral("Talven Kiv - 127.0.0.1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = startPeer(2);
        ASSERT_TRUE(server);
        Program program(*server, mCache);
        frmMain& window = *program.window;
        enum class Step { Loading, Opening, Lost, DialogBack, Again, Done };
        Step step = Step::Loading;
        QPointer<frmConnect> dialog;
        qsizetype selectsBefore = 0;
        const auto answer = [](QDialog* chooser, const QString& name) {
            auto* list = chooser->findChild<QListWidget*>(QStringLiteral("lstItems"));
            const auto rows = list ? list->findItems(name, Qt::MatchExactly) : QList<QListWidgetItem*>();
            if (name.isEmpty() || rows.isEmpty()) {
                chooser->reject();
                return;
            }
            list->setCurrentItem(rows.first());
            chooser->accept();
        };
        Whenever presenter([&] {
            auto* chooser = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!chooser || chooser->objectName() != QLatin1String("cListChooser") || !chooser->isVisible())
                return false;
            switch (step) {
            case Step::Loading:
                answer(chooser, QStringLiteral("Main"));
                break;
            case Step::Opening:
                selectsBefore = server->receivedLines().filter(QStringLiteral("KIVC_SELECTDB")).size();
                step = Step::Lost;
                server->dropConnections();
                break;
            case Step::DialogBack:
                // The box has been read: the chooser left open is what the presenter can reach.
                step = Step::Again;
                answer(chooser, c.oldChoice);
                if (dialog)
                    connectAs(dialog, {server->commandPort(), server->dataPort(), mCache,
                                       QStringLiteral("demo"), QStringLiteral("demo")});
                break;
            case Step::Again:
                step = Step::Done;
                answer(chooser, c.newChoice);
                break;
            default:
                break;
            }
            return false;
        });
        program.again = [&](frmConnect* d) {
            if (step == Step::Lost) {
                step = Step::DialogBack;
                dialog = d;
            } else {
                d->close();
            }
        };
        ASSERT_TRUE(program.load());
        program.until([](frmMain&) { return gPlaySysLog != nullptr; });
        ASSERT_TRUE(gPlaySysLog);
        step = Step::Opening;
        window.CloseStationDatabase();
        bool openReturned = false;
        QTimer::singleShot(0, &window, [&] {
            window.OpenStationDatabase();
            openReturned = true;
        });
        const Visit run = program.until([&](frmMain& w) {
            return openReturned && (c.newChoice.isEmpty() ||
                                    (gPlaySysLog && gPlaySysLog->DatabaseInfo()->Name == c.newChoice &&
                                     w.windowTitle().endsWith(c.newChoice)));
        });
        EXPECT_FALSE(run.unloaded);
        EXPECT_EQ(run.dialogs, 2);
        EXPECT_EQ(run.messages, QStringList{lostConnectionMessage()}) << run.history.join('|').toStdString();
        EXPECT_EQ(run.history.filter(QStringLiteral("Command Login Succeeded")).size(), 2);
        // Only the new chooser's answer goes to the station.
        QStringList selects =
            server->receivedLines().filter(QStringLiteral("KIVC_SELECTDB")).mid(selectsBefore);
        EXPECT_EQ(selects.size(), c.newChoice.isEmpty() ? 0 : 1) << selects.join('|').toStdString();
        EXPECT_EQ(gPlaySysLog ? gPlaySysLog->DatabaseInfo()->Name : QString(), c.newChoice);
        EXPECT_EQ(run.title, c.title);
        // The presenter can open a database again.
        EXPECT_TRUE(window.LogDisplay->cmdOpenDatabase->isEnabled());
    }
}

// The road is cut after every byte the station sends, the offsets shared out
// among processes so the road takes a fraction of the time.
constexpr int kShards = 16;

class RoadCut : public ConnectionFaults, public ::testing::WithParamInterface<int> {};

TEST_P(RoadCut, EveryCutIsSaidAndClosingTheDialogEndsTheProgram)
{
    auto server = smallStation();
    ASSERT_TRUE(server);
    // The whole road once, uncut: connect, login, database list and selection,
    // the station's hour, the log's references and its first section.
    const auto sectionShown = [](frmMain& w) {
        return !w.HistoryLines().filter(QStringLiteral("Received Log Section")).isEmpty();
    };
    // The road ends with the section's reply: what the window asks after it
    // depends on when it is drawn, and a later run need not ask it at all.
    const qint64 before = server->commandBytesSent();
    qint64 end = -1;
    bool sectionAsked = false;
    const QMetaObject::Connection measuring =
        QObject::connect(server.get(), &peer::StationPeer::lineReceived, [&](const QString& line) {
            // A line is answered before the next one is read.
            if (sectionAsked && end < 0)
                end = server->commandBytesSent();
            sectionAsked = sectionAsked || line.startsWith(QLatin1String("KIVC_GETLOGSECTION "));
        });
    const Visit whole = runProgram(*server, {}, sectionShown);
    QObject::disconnect(measuring);
    ASSERT_TRUE(whole.loaded);
    ASSERT_FALSE(whole.unloaded);
    ASSERT_TRUE(whole.messages.isEmpty()) << whole.messages.join('|').toStdString();
    ASSERT_TRUE(sectionAsked);
    const qint64 total = (end < 0 ? server->commandBytesSent() : end) - before;
    ASSERT_GT(total, 0);
    for (const char* request : {"KIVC_GETCURRENTHOUR", "KIVC_GETLOGREFERENCE", "KIVC_GETLOGSECTION"})
        ASSERT_FALSE(server->receivedLines().filter(QString::fromLatin1(request)).isEmpty()) << request;
    if (GetParam() == 0)
        std::printf("cutting a road of %lld bytes\n", static_cast<long long>(total));

    QStringList unsaid;
    for (qint64 k = GetParam(); k < total; k += kShards) {
        server->faults().CutCommandAfter = k;
        QElapsedTimer took;
        took.start();
        const Visit run = runProgram(*server);
        const bool said = run.messages == QStringList{lostConnectionMessage()};
        // A cut the program is slow to end is named as it happens, so a wait
        // that sticks shows its offset even if the whole run is cut short.
        if (took.elapsed() > 10000) {
            std::printf("cut at %lld took %lld ms\n", static_cast<long long>(k),
                        static_cast<long long>(took.elapsed()));
            std::fflush(stdout);
        }
        if (!said || run.dialogs != 2 || !run.unloaded)
            unsaid << QStringLiteral("%1 (dialogs %2, unloaded %3): %4")
                          .arg(k)
                          .arg(run.dialogs)
                          .arg(run.unloaded)
                          .arg(run.messages.join(QLatin1Char('|')));
    }
    EXPECT_TRUE(unsaid.isEmpty()) << unsaid.size() << " cuts went wrong:\n"
                                  << unsaid.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shards, RoadCut, ::testing::Range(0, kShards));
