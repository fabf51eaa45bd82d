// A server that misbehaves, on a thread of its own: the channel stays
// responsive and bounded, ends every wait when told, acts on no answer that
// answers nothing, and names a lost connection as such.
#include "PeerFixture.h"

#include "TestEnv.h"
#include "net/modCrypt.h"
#include "peer/PeerThread.h"
#include "platform/os/WaitUntil.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cDatabaseList.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cLogItems.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

using namespace kztest;
using namespace std::chrono_literals;

namespace {

// The longest the event loop went without turning while it ran. The faults
// froze it for many seconds; the bound leaves room for a loaded test machine
// (under the sanitizers the cut section alone takes a few hundred ms).
constexpr qint64 kLongestGapMs = 1000;

// A 10 ms timer ticks on the loop of the thread that made it, and the longest time between two
// ticks is the longest stretch in which that loop could not turn. If ticks come at 10 and 20 ms
// and a call then blocks for 500 ms, the next tick records about 500. Make it just before the call
// under test, or earlier work counts too.
class LoopWatch {
public:
    LoopWatch()
    {
        mTimer.setInterval(10);
        QObject::connect(&mTimer, &QTimer::timeout,
                         [this] { mLongest = std::max(mLongest, mSince.restart()); });
        mSince.start();
        mTimer.start();
    }
    qint64 longestGapMs()
    {
        // The gap still running is counted as well: a call that blocks to its end returns before
        // the late tick can fire, and mLongest alone would miss it.
        mLongest = std::max(mLongest, mSince.elapsed());
        return mLongest;
    }

private:
    QTimer mTimer;
    QElapsedTimer mSince;
    qint64 mLongest = 0;
};

// A section reply of n copies of one item under a count of 1.
QString sectionOf(const QString& item, int n)
{
    // The count stays 1 whatever n is, so a reader that believes the count and one that walks the
    // commas come to different totals.
    QString params = chtext::addParameter(QString(), QStringLiteral("count"), QStringLiteral("1"));
    params += QLatin1Char(' ');
    for (int i = 0; i < n; ++i)
        params += QLatin1Char(',') + item;
    return params;
}

} // namespace

class HostileServer : public ::testing::Test {
protected:
    // The cache folder and the profile path are new for each test, so a file found there was
    // written during it. A fatal assertion here makes GoogleTest skip the test body, so tests may
    // use mPeer and mChannel without checking them.
    void SetUp() override
    {
        mDay = kzos::oleDay(kzos::oleNow());
        const QString folder = copySampleStation();
        ASSERT_FALSE(folder.isEmpty());
        mPeer = std::make_unique<peer::PeerThread>(folder);
        ASSERT_NE(mPeer->commandPort(), 0);
        mSettings = std::make_shared<cKivClientSettings>();
        mSettings->PRXFile = newTempDir(QStringLiteral("kiv")) + QStringLiteral("/kiv.prx");
        mSettings->CachePath = newTempDir(QStringLiteral("cache"));
        mChannel = std::make_unique<cNetClientCmdChannel>();
        mChannel->setSettings(mSettings);
        mChannel->Globals.IsStationLogOpen = [] { return true; };
        auto* c = mChannel.get();
        // The handlers have no context object, so Qt calls them directly inside the emit. That
        // keeps mEvents in the order the events were raised, and it lets the ChooseDatabase
        // handler below give its answer through the reference.
        QObject::connect(c, &cNetClientCmdChannel::Connected,
                         [this] { mEvents << QStringLiteral("Connected"); });
        QObject::connect(c, &cNetClientCmdChannel::ConnectionFail,
                         [this](const QString& why) { mEvents << QStringLiteral("ConnectionFail:") + why; });
        QObject::connect(
            c, &cNetClientCmdChannel::DatabaseOpened,
            [this](const std::shared_ptr<cDatabaseInfo>&) { mEvents << QStringLiteral("Opened"); });
        QObject::connect(c, &cNetClientCmdChannel::DatabaseOpenFail,
                         [this](const std::shared_ptr<cDatabaseInfo>&, const QString& why) {
                             mEvents << QStringLiteral("OpenFail:") + why;
                         });
        QObject::connect(
            c, &cNetClientCmdChannel::ChooseDatabase,
            [](const std::shared_ptr<cDatabaseList>&, QString& chosen) { chosen = QStringLiteral("Main"); });
    }
    void TearDown() override
    {
        // The channel goes first, while its server still runs. Left to the destructors, mEvents
        // would die before the channel, being declared after it, and an event raised during the
        // channel's end would be appended to a dead list.
        mChannel.reset();
        mPeer.reset();
    }

    // The switches are used on the peer's thread, so they are reached only through call(). The
    // lambda captures by reference, and received() reads its result straight after, so both need
    // call() to return only once the lambda has run.
    template <class F> void faults(F f)
    {
        mPeer->call([&](peer::StationPeer& p) { f(p.faults()); });
    }
    QStringList received()
    {
        QStringList lines;
        mPeer->call([&](peer::StationPeer& p) { lines = p.receivedLines(); });
        return lines;
    }
    // The anchor and the trailing space make the keyword match whole and only at the start of a
    // line. Lines gather over the whole test, since nothing here clears them.
    bool sent(const QString& keyword)
    {
        return !received()
                    .filter(QRegularExpression(QLatin1Char('^') + keyword + QLatin1Char(' ')))
                    .isEmpty();
    }
    bool connect() { return mChannel->Connect(QStringLiteral("127.0.0.1"), mPeer->commandPort()); }
    int32_t login()
    {
        return mChannel->Login(QString::fromLatin1(peer::kSampleUser),
                               modCrypt::MD5String(QString::fromLatin1(peer::kSamplePassword)));
    }
    // Selects by name without asking for the list. The events are cleared at the end, so the test
    // sees only its own. A failed assertion leaves this helper, not the calling test.
    void openStation()
    {
        ASSERT_TRUE(connect());
        ASSERT_EQ(login(), lsLoggedIn);
        ASSERT_TRUE(mChannel->SelectDatabase(QStringLiteral("Main")));
        ASSERT_TRUE(mEvents.contains(QStringLiteral("Opened")));
        mEvents.clear();
    }
    bool waitFor(const std::function<bool()>& cond, int ms = 5000)
    {
        return kzos::waitUntil(cond, ms) == kzos::WaitResult::Condition;
    }
    bool lostReported() const
    {
        return mEvents.contains(QStringLiteral("ConnectionFail:") +
                                cNetClientCmdChannel::LostConnectionText());
    }

    int mDay = 0;
    std::unique_ptr<peer::PeerThread> mPeer;
    std::shared_ptr<cKivClientSettings> mSettings;
    std::unique_ptr<cNetClientCmdChannel> mChannel;
    QStringList mEvents;
};

// The reply holds 5000 items under a count of 1. Asking for 21 must give 21 and asking for 1 must
// give 1, so the limit is the number requested, neither the count in the reply nor the number of
// items sent.
TEST_F(HostileServer, ASectionFarLargerThanAskedIsCutToTheRequest)
{
    openStation();
    // A genuine item is fetched before the switch is set, because the replacement then takes the
    // place of the peer's own section replies. Item() counts from 1.
    auto real = mChannel->GetLogSection(mDay, mDay + 0.01, 1, true);
    ASSERT_TRUE(real && real->Count() == 1);
    const QString item = real->Item(1)->Serialise(true).trimmed();
    const QString reply = chtext::addParameter(QStringLiteral("KIVS_LOGSECTION messageid={id}"),
                                               QStringLiteral("params"), sectionOf(item, 5000));
    faults([&](peer::PeerFaults& f) { f.Replace[QStringLiteral("KIVC_GETLOGSECTION")] = {reply}; });
    struct Case {
        int32_t asked;
        int expected;
    };
    for (const Case c : {Case{21, 21}, Case{1, 1}}) {
        SCOPED_TRACE(c.asked);
        LoopWatch watch;
        auto items = mChannel->GetLogSection(mDay, mDay + 0.01, c.asked, true);
        ASSERT_TRUE(items);
        EXPECT_EQ(items->Count(), c.expected);
        EXPECT_LT(watch.longestGapMs(), kLongestGapMs);
    }
    // The switch names section requests alone, so this request shows that the channel still gets
    // the right answer after two oversized replies.
    auto one = mChannel->GetLogItem(real->Item(1)->Reference, true);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->Reference, real->Item(1)->Reference);
}

TEST_F(HostileServer, TheSwitchSendsMoreItemsThanAsked)
{
    openStation();
    faults([](peer::PeerFaults& f) { f.SectionExtraItems = 30; });
    // Asked for 2 with 30 more sent, the channel must still hand out 2.
    auto items = mChannel->GetLogSection(mDay, mDay + 0.1, 2, true);
    ASSERT_TRUE(items);
    EXPECT_EQ(items->Count(), 2);
}

// A profile of 7 MiB makes the login reply one line too long to accept. The channel must give up
// the connection, so the login ends as unanswered and no profile file is written.
TEST_F(HostileServer, AHugeProfileIsRefusedWithoutHoldingTheWindow)
{
    ASSERT_TRUE(connect());
    faults([](peer::PeerFaults& f) { f.HugeProfileChars = 7 * 1024 * 1024; });
    LoopWatch watch;
    EXPECT_EQ(login(), lsNoAnswer);
    EXPECT_LT(watch.longestGapMs(), kLongestGapMs);
    EXPECT_FALSE(mChannel->IsConnected());
    ASSERT_FALSE(mEvents.filter(QStringLiteral("ConnectionFail:The server sent a line longer")).isEmpty())
        << mEvents.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(QFile::exists(mSettings->PRXFile));
}

TEST_F(HostileServer, KeepAlivesWithoutEndDoNotHoldTheLoginPastItsLimit)
{
    ASSERT_TRUE(connect());
    // With a keep-alive every 20 ms, about 15 arrive within these 300 ms and the line is never
    // quiet for long. A limit on silence would not end this wait; a limit on the whole login does.
    mChannel->setLoginTimeout(300ms);
    faults([](peer::PeerFaults& f) {
        f.KeepAliveOnly.insert(QStringLiteral("KIVC_LOGIN"));
        f.KeepAliveEveryMs = 20;
    });
    QElapsedTimer took;
    took.start();
    LoopWatch watch;
    EXPECT_EQ(login(), lsNoAnswer);
    EXPECT_LT(took.elapsed(), 5000);
    EXPECT_LT(watch.longestGapMs(), kLongestGapMs);
    // The answer that never came cannot log in later either.
    EXPECT_FALSE(mChannel->IsConnected());
}

TEST_F(HostileServer, ADownloadThatNeverEndsFailsWithoutHoldingTheWindow)
{
    openStation();
    mSettings->ServerAddress = QStringLiteral("127.0.0.1");
    mSettings->ServerDataPort = mPeer->dataPort();
    QStringList unavailable;
    QObject::connect(
        mChannel.get(), &cNetClientCmdChannel::HDItemUnavailable,
        [&](const QString& ref, const QString& why) { unavailable << ref + QLatin1Char(':') + why; });
    faults([](peer::PeerFaults& f) { f.EndlessData = true; });
    LoopWatch watch;
    EXPECT_EQ(mChannel->GetAudio(QStringLiteral("1"), 3, true, -1), nullptr);
    EXPECT_LT(watch.longestGapMs(), kLongestGapMs);
    // Comparing the whole list also checks that the failure is reported exactly once. The cache
    // must then hold no files, so nothing of the data that did arrive is left behind.
    EXPECT_EQ(unavailable, QStringList{QStringLiteral("1:No audio file was received")});
    EXPECT_TRUE(QDir(mSettings->CachePath).isEmpty(QDir::Files | QDir::NoDotAndDotDot));
}

TEST_F(HostileServer, ADisconnectEndsEveryNestedWaitAtOnce)
{
    openStation();
    faults([](peer::PeerFaults& f) {
        f.KeepAliveOnly.insert(QStringLiteral("KIVC_GETLOGITEMNOTES"));
        f.KeepAliveOnly.insert(QStringLiteral("KIVC_ISLOGEMPTY"));
        f.KeepAliveEveryMs = 20;
    });
    QString inner = QStringLiteral("unset");
    // The timers are set before the blocking call, since they fire inside its wait. At 50 ms the
    // notes request starts a second wait on top of the first, and at 300 ms the disconnect runs
    // inside both. The outer call can return only after the inner one has unwound, so inner has
    // its result by then.
    QTimer::singleShot(50, mChannel.get(), [&] { inner = mChannel->GetLogItemNotes(mDay + 0.01, 1); });
    QTimer::singleShot(300, mChannel.get(), [&] { mChannel->Disconnect(); });
    QElapsedTimer took;
    took.start();
    EXPECT_TRUE(mChannel->IsLogEmpty()); // unanswered
    EXPECT_LT(took.elapsed(), 5000);
    EXPECT_EQ(inner, QString());
    EXPECT_FALSE(lostReported()) << "our own close is no loss";
}

TEST_F(HostileServer, RepliesThatAnswerNoRequestAreDropped)
{
    ASSERT_TRUE(connect());
    cDatabaseInfo stranger;
    stranger.Name = QStringLiteral("Stranger");
    QString list = chtext::addParameter(QString(), QStringLiteral("count"), QStringLiteral("1"));
    list = chtext::addParameter(list, QStringLiteral("database1"), stranger.SaveToText());
    // Each line would leave a trace if acted on: a list of one database is selected without
    // asking, which would send KIVC_SELECTDB; a second acceptance would raise Connected again; a
    // stray refusal could spoil the login.
    const QStringList unasked{
        chtext::addParameter(QStringLiteral("KIVS_DBLIST messageid=-1"), QStringLiteral("params"), list),
        QStringLiteral("KIVS_CONNECTED messageid=-1"),
        QStringLiteral("KIVS_LOGINFAIL params=%20reason%3D8"),
    };
    for (const QString& line : unasked)
        mPeer->call([&](peer::StationPeer& p) { p.broadcast(line); });
    // A request round trip: everything sent before it has been read.
    ASSERT_EQ(login(), lsLoggedIn);
    EXPECT_FALSE(sent(QStringLiteral("KIVC_SELECTDB")));
    EXPECT_EQ(mEvents.filter(QStringLiteral("Connected")).size(), 1);
    EXPECT_TRUE(mChannel->IsConnected());
}

// Connect() returns true in each case because the socket did open; acceptance by the server is a
// separate state. Without it Login() must return lsNoAnswer and send nothing.
TEST_F(HostileServer, AnAnswerAfterTheWaitOrAfterARefusalActsOnNothing)
{
    struct Case {
        const char* name;
        std::function<void(peer::PeerFaults&)> fault;
    };
    const Case cases[] = {
        {"late connect reply", [](peer::PeerFaults& f) { f.Delay[QStringLiteral("KIVC_CONNECT")] = 400; }},
        {"acceptance after a refusal",
         [](peer::PeerFaults& f) {
             f.Replace[QStringLiteral("KIVC_CONNECT")] = {QStringLiteral("+CONNECTREFUSED busy"),
                                                          QStringLiteral("KIVS_CONNECTED messageid={id}")};
         }},
        {"acceptance after a connect failure",
         [](peer::PeerFaults& f) {
             f.Replace[QStringLiteral("KIVC_CONNECT")] = {QStringLiteral("KIVS_CONNECTFAIL messageid={id}"),
                                                          QStringLiteral("KIVS_CONNECTED messageid={id}")};
         }},
    };
    // The late reply is due at 400 ms, after this wait has ended but well inside the 600 ms pause
    // that follows.
    mChannel->setConnectTimeout(150ms);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        faults([&](peer::PeerFaults& f) {
            f = peer::PeerFaults();
            c.fault(f);
        });
        mEvents.clear();
        EXPECT_TRUE(connect());
        waitFor([] { return false; }, 600); // the late answer arrives meanwhile
        EXPECT_FALSE(mEvents.contains(QStringLiteral("Connected"))) << mEvents.join('|').toStdString();
        EXPECT_FALSE(mChannel->ServerAcceptedConnection());
        EXPECT_EQ(login(), lsNoAnswer);
        EXPECT_FALSE(sent(QStringLiteral("KIVC_LOGIN")));
    }
}

// The peer closes when the named request arrives, so each case cuts a different wait. Every road
// must end disconnected and with the loss reported.
TEST_F(HostileServer, ACloseUnderAWaitingRequestIsReportedAsALostConnection)
{
    struct Case {
        const char* name;
        QString closeOn;
        std::function<void()> road;
    };
    const Case cases[] = {
        {"during the login", QStringLiteral("KIVC_LOGIN"), [this] { EXPECT_EQ(login(), lsNoAnswer); }},
        {"during the database list", QStringLiteral("KIVC_GETDBLIST"),
         [this] {
             ASSERT_EQ(login(), lsLoggedIn);
             mChannel->GetAvailableDatabases();
         }},
        {"during the selection", QStringLiteral("KIVC_SELECTDB"),
         [this] {
             ASSERT_EQ(login(), lsLoggedIn);
             mChannel->GetAvailableDatabases();
             // The selection is sent while the list request runs, and the close may reach the
             // channel only after GetAvailableDatabases() has returned.
             waitFor([this] { return !mChannel->IsConnected(); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        faults([&](peer::PeerFaults& f) {
            f = peer::PeerFaults();
            f.CloseOn.insert(c.closeOn);
        });
        mEvents.clear();
        ASSERT_TRUE(connect());
        c.road();
        EXPECT_FALSE(mChannel->IsConnected());
        EXPECT_TRUE(lostReported()) << mEvents.join('|').toStdString();
    }
}

TEST_F(HostileServer, TheLoginRoadCutAtEveryByteEndsAsALostConnection)
{
    // A small profile, user card and database keep the road short; every
    // kind of reply is still on it.
    mPeer->call([](peer::StationPeer& p) {
        QFile prx(QFileInfo(p.audioFolder()).path() + QStringLiteral("/kiv.prx"));
        if (prx.open(QIODevice::WriteOnly | QIODevice::Truncate))
            prx.write("<profile/>");
        auto user = *p.store().user(QString::fromLatin1(peer::kSampleUser));
        user.VCard = QStringLiteral("BEGIN:VCARD\nFN:Demo\nEND:VCARD");
        p.store().putUser(user);
        cDatabaseInfo main;
        main.Name = QStringLiteral("Main");
        p.store().putDatabase({main.Name, main.SaveToText(), QString()}, 1);
    });
    // The hour start: one item without a cart.
    const double hour = mDay + 10.0 / 24;
    // Runs connect, login, database list and selection and one section; false
    // when it got to the end with the connection standing.
    auto road = [&] {
        mEvents.clear();
        if (!connect())
            return false;
        const int32_t status = login();
        // A cut reply may leave the login unanswered, but it must never be read as a refusal with
        // a reason.
        EXPECT_TRUE(status == lsLoggedIn || status == lsNoAnswer) << "no login failure code: " << status;
        if (status == lsLoggedIn && mChannel->GetAvailableDatabases()) {
            // The selection's answer may come after the list request has returned. Waking on
            // DatabaseClosed too, and testing IsConnected(), lets the wait end when the cut falls
            // here instead of running its full 5000 ms.
            kzos::Waiter waiter;
            waiter.wakeOn(mChannel.get(), &cNetClientCmdChannel::DatabaseOpened)
                .wakeOn(mChannel.get(), &cNetClientCmdChannel::DatabaseClosed);
            waiter.run([&] { return mEvents.contains(QStringLiteral("Opened")) || !mChannel->IsConnected(); },
                       5000);
        }
        if (mEvents.contains(QStringLiteral("Opened")))
            mChannel->GetLogSection(hour, hour + 0.01, 1, true);
        return mChannel->IsConnected();
    };
    qint64 total = 0;
    // Starts from minus the bytes sent so far, so adding the later reading leaves this run alone:
    // 200 before and 1400 after would give 1200.
    mPeer->call([&](peer::StationPeer& p) { total = -p.commandBytesSent(); });
    ASSERT_TRUE(road()) << mEvents.join('|').toStdString();
    ASSERT_TRUE(mEvents.contains(QStringLiteral("Opened")));
    mChannel->Disconnect();
    mPeer->call([&](peer::StationPeer& p) { total += p.commandBytesSent(); });
    ASSERT_GT(total, 0);
    std::printf("cutting a road of %lld bytes\n", static_cast<long long>(total));
    // k runs from 0, where no byte gets through, to total - 1, where only the last is missing; at
    // total nothing would be cut. The loop stops at the first failure, and the trace names its k.
    for (qint64 k = 0; k < total; ++k) {
        SCOPED_TRACE(k);
        faults([k](peer::PeerFaults& f) { f.CutCommandAfter = k; });
        EXPECT_FALSE(road());
        EXPECT_TRUE(lostReported()) << mEvents.join('|').toStdString();
        if (HasFailure())
            break;
    }
    EXPECT_TRUE(QDir(mSettings->CachePath).isEmpty());
}

TEST_F(HostileServer, AServerClosingAfterRefusingTheLoginLosesNothing)
{
    // The refusal is the answer; the close that follows it is the server's
    // way of ending the attempt, said once by the refusal alone.
    faults([](peer::PeerFaults& f) {
        f.LoginFailReason = lsBadLogin;
        f.CloseAfter.insert(QStringLiteral("KIVC_LOGIN"));
    });
    ASSERT_TRUE(connect());
    EXPECT_EQ(login(), lsBadLogin);
    // The close may arrive after login() has returned, so the check for a reported loss waits
    // until the socket is closed; made earlier, it could pass before there was anything to report.
    EXPECT_TRUE(waitFor([this] { return mChannel->Status() == sckClosed; }));
    EXPECT_FALSE(lostReported()) << mEvents.join('|').toStdString();
}
