// Waiting for replies and reading lines: keep-alives, silence, the peer
// closing mid-wait, the re-entry rule, unknown replies, line framing, and
// replies taken straight off the socket from a peer in a thread of its own.
#include "PeerFixture.h"

#include "general/kzGeneral.h"
#include "net/modCrypt.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cLogItems.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

using namespace kztest;
using namespace std::chrono_literals;

class Waiting : public PeerFixture {
protected:
    void SetUp() override
    {
        PeerFixture::SetUp();
        openStation();
        mLink = itemOfType(itLink);
        ASSERT_NE(mLink, 0);
    }
    QString notes() { return mChannel->GetLogItemNotes(mLink, 1); }
    // Sets the peer's faults, afresh, in the peer's own thread.
    virtual void fault(const std::function<void(peer::PeerFaults&)>& set)
    {
        mPeer->faults() = peer::PeerFaults();
        set(mPeer->faults());
    }
    // Each kind of end of a request's wait, told apart, and the value the
    // request then gives its caller; the connection is closed at the end.
    void expectEveryOutcome();
    // A request started from a handler of a reply cannot see its own reply
    // before the handler returns.
    void expectReEntryRule();
    static QString traceText()
    {
        QFile trace(kzGeneral::DebugLogFile());
        return trace.open(QIODevice::ReadOnly) ? QString::fromLatin1(trace.readAll()) : QString();
    }
    const QString kNotes = QStringLiteral("Read the travel news");
    const QString kNotesKeyword = QStringLiteral("KIVC_GETLOGITEMNOTES");
    double mLink = 0;
};

TEST_F(Waiting, KeepAlivesStretchTheWaitPastTheIdleLimit)
{
    mChannel->setRequestIdleLimit(300ms);
    peer::PeerFaults& f = mPeer->faults();
    f.Delay[kNotesKeyword] = 1500;
    f.KeepAliveEveryMs = 100;
    QList<int> progress;
    QObject::connect(mChannel.get(), &cNetClientCmdChannel::HDDownloadPrepareProgress,
                     [&progress](const QString&, int16_t percent) { progress.append(percent); });
    EXPECT_EQ(notes(), kNotes);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.first(), 50);
}

TEST_F(Waiting, ARequestWaitingBehindALongOneIsHeldOpenByItsKeepAlives)
{
    // The station works on the notes for longer than a request may idle, and
    // takes the next request only after them.
    mChannel->setRequestIdleLimit(500ms);
    fault([this](peer::PeerFaults& f) {
        f.Delay[kNotesKeyword] = 1500;
        f.KeepAliveEveryMs = 100;
        f.DelayHoldsLaterLines = true;
    });
    bool asked = false, empty = true;
    auto outcome = enRequestOutcome::TimedOut;
    QTimer::singleShot(50, mChannel.get(), [&] {
        asked = true;
        empty = mChannel->IsLogEmpty();
        outcome = mChannel->LastRequestOutcome();
    });
    EXPECT_EQ(notes(), kNotes);
    ASSERT_TRUE(asked);
    EXPECT_EQ(outcome, enRequestOutcome::Answered);
    EXPECT_FALSE(empty);
}

TEST_F(Waiting, KeepAliveProgressIsClampedAndOnlyKnownOperationsReport)
{
    struct Case {
        QString op;
        int prg;
        int downloads;
        int uploads;
        int percent;
    };
    const Case cases[] = {
        {"compress", 150, 1, 0, 100},
        {"DECOMPRESS", -20, 0, 1, 0},
        {"index", 40, 0, 0, -1},
    };
    mChannel->setRequestIdleLimit(2000ms);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op.toStdString());
        int downloads = 0, uploads = 0, percent = -1;
        const auto a = QObject::connect(mChannel.get(), &cNetClientCmdChannel::HDDownloadPrepareProgress,
                                        [&](const QString&, int16_t p) {
                                            ++downloads;
                                            percent = p;
                                        });
        const auto b = QObject::connect(mChannel.get(), &cNetClientCmdChannel::HDUploadSaveProgress,
                                        [&](const QString&, int16_t p) {
                                            ++uploads;
                                            percent = p;
                                        });
        QString ka = chtext::addParameter(QString(), QStringLiteral("op"), c.op);
        ka = chtext::addParameter(ka, QStringLiteral("prg"), QString::number(c.prg));
        mPeer->faults().Replace[kNotesKeyword] = {
            chtext::addParameter(QStringLiteral("KIVS_KEEPALIVE messageid={id}"), QStringLiteral("params"),
                                 ka),
            QStringLiteral("KIVS_LOGITEMNOTES messageid={id} params=%20notes%3Dok")};
        EXPECT_EQ(notes(), QStringLiteral("ok"));
        EXPECT_EQ(downloads, c.downloads);
        EXPECT_EQ(uploads, c.uploads);
        EXPECT_EQ(percent, c.percent);
        QObject::disconnect(a);
        QObject::disconnect(b);
    }
}

TEST_F(Waiting, EveryKeepAliveSendsACancelWhileTheCancelFlagIsSet)
{
    mChannel->Globals.CancelOperation = [] { return true; };
    mChannel->setRequestIdleLimit(300ms);
    mPeer->faults().Delay[kNotesKeyword] = 600;
    mPeer->faults().KeepAliveEveryMs = 100;
    EXPECT_EQ(notes(), kNotes);
    const int cancels =
        mPeer->receivedLines().filter(QRegularExpression(QStringLiteral("^KIVC_CANCELCOMPRESS "))).size();
    EXPECT_GE(cancels, 3);
    EXPECT_FALSE(lastSent(QStringLiteral("KIVC_CANCELCOMPRESS")).HasParams);
}

TEST_F(Waiting, SilenceEndsTheWaitUnanswered)
{
    mChannel->setRequestIdleLimit(300ms);
    mPeer->faults().Delay[kNotesKeyword] = 5000;
    mPeer->faults().Delay[QStringLiteral("KIVC_ISLOGEMPTY")] = 5000;
    EXPECT_EQ(notes(), QString());
    EXPECT_TRUE(mChannel->IsLogEmpty()); // unanswered reads as empty
    EXPECT_TRUE(mChannel->IsConnected());
}

TEST_F(Waiting, ThePeerClosingEndsEveryWaitAtOnce)
{
    // Left at the full 10 s: only the close can end these waits quickly.
    mPeer->faults().Delay[QStringLiteral("KIVC_GETLOGSECTION")] = 60000;
    mPeer->faults().CloseOn.insert(kNotesKeyword);
    QString inner = QStringLiteral("unset");
    QTimer::singleShot(50, mChannel.get(), [&] { inner = notes(); });
    EXPECT_FALSE(mChannel->GetLogSection(mDay, mDay + 0.01, 5, true));
    EXPECT_EQ(inner, QString());
    EXPECT_EQ(mEvents.filter(QRegularExpression(QStringLiteral("^(DatabaseClosed|ConnectionClose)$"))),
              (QStringList{"DatabaseClosed", "ConnectionClose"}));
    EXPECT_FALSE(mCurrentUser);
    EXPECT_FALSE(mChannel->IsConnected());
    EXPECT_EQ(notes(), QString()); // a send on the closed connection fails at once
}

void Waiting::expectReEntryRule()
{
    mChannel->setRequestIdleLimit(300ms);
    int handled = 0;
    bool innerEmpty = false;
    auto innerOutcome = enRequestOutcome::Answered;
    QObject::connect(mChannel.get(), &cNetClientCmdChannel::LogSection, mChannel.get(),
                     [&](const std::shared_ptr<cLogItems>&, bool) {
                         if (handled++ == 0) {
                             innerEmpty = mChannel->IsLogEmpty();
                             innerOutcome = mChannel->LastRequestOutcome();
                         }
                     });
    auto items = mChannel->GetLogSection(mDay, mDay + 0.01, 5, true);
    ASSERT_TRUE(items);
    EXPECT_GT(items->Count(), 0);
    // The peer answered "not empty", but the handler could not see it: sent, and not answered in time.
    EXPECT_TRUE(innerEmpty);
    EXPECT_EQ(innerOutcome, enRequestOutcome::TimedOut);
    EXPECT_FALSE(mChannel->IsLogEmpty()); // later requests are answered again
}

TEST_F(Waiting, ARequestFromAReplyHandlerIsAnsweredOnlyAfterTheHandlerReturns)
{
    expectReEntryRule();
}

TEST_F(Waiting, AStrayLineUnderARequestsIdAnswersItOnlyIfItIsOneOfItsReplies)
{
    // Each stray line comes first, under the request's own id; the real reply
    // follows it. Taken as the answer, a stray line would end the wait with
    // nothing, and the real reply would then be dropped. A log section is
    // one the server sends unasked, and is shown as such. A keyword of the
    // server's own ends the wait at once, unanswered: the real reply after
    // it comes too late.
    cGeneralFunctions::SetDebugMode(5);
    struct Case {
        const char* name;
        QString stray;
        QString traced; // "": nothing dropped
        QStringList sections;
        QString notes;
        enRequestOutcome outcome;
    };
    const QString right = QStringLiteral("right");
    const Case cases[] = {
        {"no keyword",
         QStringLiteral("messageid={id}"),
         QStringLiteral("messageid="),
         {},
         right,
         enRequestOutcome::Answered},
        {"an unknown keyword",
         QStringLiteral("KIVS_SOMETHINGELSE messageid={id} params=%20notes%3Dx"),
         QStringLiteral("Reply not understood: KIVS_SOMETHINGELSE ends the request KIVC_GETLOGITEMNOTES "
                        "unanswered"),
         {},
         QString(),
         enRequestOutcome::NotUnderstood},
        {"another request's reply",
         QStringLiteral("KIVS_HDITEMNOTES messageid={id} params=%20notes%3Dx"),
         QStringLiteral("KIVS_HDITEMNOTES does not answer KIVC_GETLOGITEMNOTES"),
         {},
         right,
         enRequestOutcome::Answered},
        {"an unknown notice",
         QStringLiteral("+NOTICE messageid={id}"),
         QStringLiteral("+NOTICE"),
         {},
         right,
         enRequestOutcome::Answered},
        {"a log section",
         QStringLiteral("KIVS_LOGSECTION messageid={id} params=%20count%3D0"),
         QString(),
         {QStringLiteral("LogSection:0:0")},
         right,
         enRequestOutcome::Answered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mEvents.clear();
        mPeer->faults().Replace[kNotesKeyword] = {
            c.stray, QStringLiteral("KIVS_LOGITEMNOTES messageid={id} params=%20notes%3Dright")};
        EXPECT_EQ(notes(), c.notes);
        EXPECT_EQ(mChannel->LastRequestOutcome(), c.outcome);
        if (!c.traced.isEmpty()) {
            EXPECT_TRUE(traceText().contains(c.traced));
        }
        EXPECT_EQ(mEvents.filter(QStringLiteral("LogSection")), c.sections);
    }
    EXPECT_TRUE(traceText().contains(QStringLiteral("KIVS_LOGITEMNOTES answers no waiting request")));
    // Only the deletion's own reply counts, and its refusal is an answer too.
    mPeer->faults().Replace[QStringLiteral("KIVC_DELETERESTOREITEM")] = {
        QStringLiteral("KIVS_HOURDELETED messageid={id} params=%20result%3D1"),
        QStringLiteral("KIVS_ITEMDELETED messageid={id}")};
    EXPECT_TRUE(mChannel->DeleteRestoreItem(mLink, false, false));
    mPeer->faults().Replace[QStringLiteral("KIVC_DELETERESTOREITEM")] = {
        QStringLiteral("KIVS_ITEMDELETEFAIL messageid={id}")};
    EXPECT_FALSE(mChannel->DeleteRestoreItem(mLink, false, false));
    EXPECT_FALSE(traceText().contains(QStringLiteral("KIVS_ITEMDELETEFAIL")));
    cGeneralFunctions::SetDebugMode(0);
}

void Waiting::expectEveryOutcome()
{
    mChannel->setRequestIdleLimit(300ms);
    const auto rows = mPeer->store().items(QStringLiteral("Main"), mDay + 2 / 24.0, mDay + 3 / 24.0, 0);
    ASSERT_GE(rows.size(), 6);
    const double source = rows[5].Reference, dest = rows[3].Reference;
    const QString move = QStringLiteral("KIVC_MOVELOGITEM");
    const QString convert = QStringLiteral("KIVC_CONVERTITEMTOVOICELINK");
    struct Case {
        const char* name;
        std::function<void(peer::PeerFaults&)> set;
        std::function<bool()> request; // the caller's success
        enRequestOutcome outcome;
    };
    const Case cases[] = {
        {"answered", [](peer::PeerFaults&) {}, [&] { return mChannel->MoveLogItem(source, dest) > 0; },
         enRequestOutcome::Answered},
        {"refused",
         [&](peer::PeerFaults& f) {
             f.Replace[move] = {QStringLiteral("KIVS_LOGITEMMOVEFAIL messageid={id}")};
         },
         [&] { return mChannel->MoveLogItem(dest, source) > 0; }, enRequestOutcome::Refused},
        {"refused by its result",
         [&](peer::PeerFaults& f) {
             f.Replace[convert] = {
                 QStringLiteral("KIVS_CONVTOVOICELINK messageid={id} params=%20result%3D0")};
         },
         [&] { return mChannel->ConvertToVoiceLinkItem(dest); }, enRequestOutcome::Refused},
        {"silence", [&](peer::PeerFaults& f) { f.Drop.insert(move); },
         [&] { return mChannel->MoveLogItem(dest, source) > 0; }, enRequestOutcome::TimedOut},
        {"a keyword of the server's own",
         [&](peer::PeerFaults& f) {
             f.Replace[move] = {QStringLiteral("KIVS_MOVEDELSEWHERE messageid={id}")};
         },
         [&] { return mChannel->MoveLogItem(dest, source) > 0; }, enRequestOutcome::NotUnderstood},
        {"the connection closed", [&](peer::PeerFaults& f) { f.CloseOn.insert(move); },
         [&] { return mChannel->MoveLogItem(dest, source) > 0; }, enRequestOutcome::ConnectionClosed},
        {"nothing sent on the closed connection", [](peer::PeerFaults&) {},
         [&] { return mChannel->MoveLogItem(dest, source) > 0; }, enRequestOutcome::NotSent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fault(c.set);
        EXPECT_EQ(c.request(), c.outcome == enRequestOutcome::Answered);
        EXPECT_EQ(mChannel->LastRequestOutcome(), c.outcome);
    }
}

TEST_F(Waiting, EveryWaitSaysHowItEnded)
{
    expectEveryOutcome();
}

TEST_F(Waiting, AReplyThatCannotBeReadIsTracedAndStillEndsItsRequest)
{
    cGeneralFunctions::SetDebugMode(5);
    int sections = 0;
    QObject::connect(mChannel.get(), &cNetClientCmdChannel::LogSection, mChannel.get(),
                     [&](const std::shared_ptr<cLogItems>&, bool) {
                         if (sections++ == 0)
                             throw std::runtime_error("an item of an unknown kind");
                     });
    mChannel->setRequestIdleLimit(60000ms);
    EXPECT_TRUE(mChannel->GetLogSection(mDay, mDay + 0.01, 5, true));
    EXPECT_EQ(mChannel->LastRequestOutcome(), enRequestOutcome::Answered);
    EXPECT_TRUE(traceText().contains(
        QStringLiteral("Reply KIVS_LOGSECTION could not be read: an item of an unknown kind")));
    EXPECT_EQ(notes(), kNotes);
    cGeneralFunctions::SetDebugMode(0);
}

TEST_F(Waiting, RequestTableGrowsByTenAndReusesSlots)
{
    EXPECT_EQ(mChannel->RequestTableSize(), 11);
    // Eleven requests in flight: nested waits, each started from the one before.
    mChannel->setRequestIdleLimit(2000ms);
    mPeer->faults().Delay[kNotesKeyword] = 300;
    int depth = 0;
    std::function<void()> nest = [&] {
        if (++depth > 11)
            return;
        QTimer::singleShot(0, mChannel.get(), nest);
        notes();
    };
    nest();
    EXPECT_EQ(mChannel->RequestTableSize(), 21);
    EXPECT_EQ(notes(), kNotes);
    EXPECT_EQ(mChannel->RequestTableSize(), 21);
}

class Framing : public Waiting {};

TEST_F(Framing, RepliesArriveWholeWhateverTheLineEndsAndReads)
{
    struct Case {
        QByteArray lineEnd;
        bool byteByByte;
    };
    const Case cases[] = {
        {"\r\n", false}, {"\r", false}, {"\n", false}, {"\r\n", true}, {"\r", true}, {"\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lineEnd.toHex().toStdString() + (c.byteByByte ? " bytewise" : ""));
        mPeer->faults().LineEnd = c.lineEnd;
        mPeer->faults().ByteByByte = c.byteByByte;
        EXPECT_EQ(notes(), kNotes);
        EXPECT_FALSE(mChannel->IsLogEmpty());
    }
}

TEST_F(Framing, TwoRepliesInOneReadAndPlusLines)
{
    // A notice, a reply to nobody, then the reply: all in one write.
    mPeer->faults().Replace[kNotesKeyword] = {
        QStringLiteral("+NOTICE hello there"),
        QStringLiteral("KIVS_LOGITEMNOTES messageid=999999 params=%20notes%3Dwrong"),
        QStringLiteral("kivs_logitemnotes messageid={id} params=%20notes%3Dright"),
    };
    EXPECT_EQ(notes(), QStringLiteral("right"));
    EXPECT_FALSE(mEvents.join(QLatin1Char('|')).contains(QStringLiteral("ConnectionFail")));
}

TEST_F(Framing, AnEndlessLineClosesTheConnection)
{
    mChannel->setMaxLineLength(4096);
    mPeer->faults().LineEnd = QByteArray();
    mPeer->faults().Replace[kNotesKeyword] = {QString(10000, QLatin1Char('x'))};
    EXPECT_EQ(notes(), QString());
    EXPECT_EQ(mEvents.filter(QStringLiteral("ConnectionFail:")).size(), 1);
    EXPECT_TRUE(mEvents.contains(QStringLiteral("DatabaseClosed")));
    EXPECT_FALSE(mChannel->IsConnected());
}

TEST_F(Waiting, ASlotIdleBeyondItsExpiryIsClearedByTheNextRequest)
{
    mChannel->setRequestIdleLimit(60000ms);
    mChannel->setSlotExpiry(100ms);
    mPeer->faults().Drop.insert(kNotesKeyword);
    // The dropped request waits; a later request takes over its stale slot,
    // and the waiter then finds its request gone: done, unanswered.
    QTimer::singleShot(300, mChannel.get(), [this] { EXPECT_FALSE(mChannel->IsLogEmpty()); });
    EXPECT_EQ(notes(), QString());
    EXPECT_EQ(mChannel->RequestTableSize(), 11);
}

TEST_F(Waiting, ReleasingTheChannelFromAHandlerEndsItsWaits)
{
    mPeer->faults().Delay[kNotesKeyword] = 60000;
    QTimer::singleShot(100, [this] { mChannel.reset(); });
    cNetClientCmdChannel* channel = mChannel.get();
    EXPECT_EQ(channel->GetLogItemNotes(mLink, 1), QString());
    EXPECT_FALSE(mChannel);
}

TEST_F(Waiting, AConnectionMadeAgainFromAReplyHandlerIsTheOnlyOneRead)
{
    // The program connects again from inside the database chooser, itself run
    // by the reply to the list: the connection that asked has gone meanwhile.
    const auto login = [this] {
        return mChannel->Login(QString::fromLatin1(peer::kSampleUser),
                               modCrypt::MD5String(QString::fromLatin1(peer::kSamplePassword)));
    };
    bool inside = false;
    bool accepted = false;
    int32_t status = -1;
    QString activity;
    const auto chooser =
        QObject::connect(mChannel.get(), &cNetClientCmdChannel::ChooseDatabase,
                         [&](const std::shared_ptr<cDatabaseList>&, QString&) {
                             if (inside)
                                 return;
                             inside = true;
                             mChannel->Disconnect();
                             accepted =
                                 mChannel->Connect(QStringLiteral("127.0.0.1"), mPeer->commandPort()) &&
                                 mChannel->ServerAcceptedConnection();
                             status = login();
                             // What is in flight now is the new connection's alone.
                             activity = mEvents.filter(QStringLiteral("NetworkActive")).last();
                         });
    mChannel->setConnectTimeout(1000ms);
    mChoice = QStringLiteral("Second");
    const qsizetype selectsBefore = mPeer->receivedLines().filter(QStringLiteral("KIVC_SELECTDB")).size();
    EXPECT_TRUE(mChannel->GetAvailableDatabases());
    EXPECT_TRUE(inside);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(activity, QStringLiteral("NetworkActive:0"));
    // The channel reads on, and the choice made for the old connection was not
    // sent on the new one: only the selection after it reached the peer.
    mOpened.reset();
    EXPECT_TRUE(mChannel->SelectDatabase(QStringLiteral("Main")));
    EXPECT_EQ(mOpened ? mOpened->Name : QString(), QStringLiteral("Main"));
    EXPECT_EQ(notes(), kNotes);
    const QStringList selects =
        mPeer->receivedLines().filter(QStringLiteral("KIVC_SELECTDB")).mid(selectsBefore);
    ASSERT_EQ(selects.size(), 1) << selects.join('|').toStdString();
    EXPECT_EQ(parseSentLine(selects.first()).value(QStringLiteral("DBID")), QStringLiteral("Main"));
    QObject::disconnect(chooser);
}

// The peer in a thread of its own, as a server in another process answers:
// replies are then mostly taken straight off the socket while the request
// waits, and the event loop runs between them.
class PeerElsewhere : public Waiting {
protected:
    void SetUp() override
    {
        Waiting::SetUp();
        if (HasFatalFailure())
            return;
        mPeer->moveToThread(&mThread);
        mThread.start();
    }
    void TearDown() override
    {
        if (mThread.isRunning()) {
            onPeer([this] { mPeer->moveToThread(QCoreApplication::instance()->thread()); });
            mThread.quit();
            mThread.wait();
        }
        Waiting::TearDown();
    }
    void onPeer(const std::function<void()>& f)
    {
        QMetaObject::invokeMethod(mPeer.get(), f, Qt::BlockingQueuedConnection);
    }
    void fault(const std::function<void(peer::PeerFaults&)>& set) override
    {
        onPeer([&] {
            mPeer->faults() = peer::PeerFaults();
            set(mPeer->faults());
        });
    }
    QThread mThread;
};

TEST_F(PeerElsewhere, RepliesArriveWholeWhateverTheLineEndsAndReads)
{
    struct Case {
        QByteArray lineEnd;
        bool byteByByte;
        QStringList replace; // in place of the notes' reply
    };
    const QStringList inOneWrite{
        QStringLiteral("+NOTICE hello there"),
        QStringLiteral("KIVS_LOGITEMNOTES messageid=999999 params=%20notes%3Dwrong"),
        QStringLiteral("kivs_logitemnotes messageid={id} params=%20notes%3Dright"),
    };
    const Case cases[] = {
        {"\r\n", false, {}}, {"\r", false, {}}, {"\n", false, {}},
        {"\r\n", true, {}},  {"\n", true, {}},  {"\r\n", false, inOneWrite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lineEnd.toHex().toStdString() + (c.byteByByte ? " bytewise" : "") +
                     (c.replace.isEmpty() ? "" : " with stray lines"));
        fault([&](peer::PeerFaults& f) {
            f.LineEnd = c.lineEnd;
            f.ByteByByte = c.byteByByte;
            f.ByteEveryMs = 0;
            if (!c.replace.isEmpty())
                f.Replace[kNotesKeyword] = c.replace;
        });
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(notes(), c.replace.isEmpty() ? kNotes : QStringLiteral("right")) << i;
        EXPECT_FALSE(mChannel->IsLogEmpty());
    }
}

TEST_F(PeerElsewhere, OtherWorkRunsBetweenRequestsThatFollowEachOther)
{
    // A handler asking for one thing after another keeps the loop turning:
    // timers fire between the replies it takes.
    int ticks = 0;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();
    int asked = 0;
    while (ticks < 3 && asked < 20000) {
        ASSERT_EQ(notes(), kNotes) << asked;
        ++asked;
    }
    EXPECT_GE(ticks, 3) << asked << " requests";
}

TEST_F(PeerElsewhere, KeepAlivesAndAReplyHeldBackStillEndTheWaitAnswered)
{
    mChannel->setRequestIdleLimit(300ms);
    fault([this](peer::PeerFaults& f) {
        f.Delay[kNotesKeyword] = 800;
        f.KeepAliveEveryMs = 100;
    });
    EXPECT_EQ(notes(), kNotes);
    EXPECT_EQ(mChannel->LastRequestOutcome(), enRequestOutcome::Answered);
}

TEST_F(PeerElsewhere, ARequestFromAReplyHandlerIsAnsweredOnlyAfterTheHandlerReturns)
{
    expectReEntryRule();
}

TEST_F(PeerElsewhere, EveryWaitSaysHowItEnded)
{
    expectEveryOutcome();
    EXPECT_FALSE(mChannel->IsConnected());
    EXPECT_TRUE(mEvents.contains(QStringLiteral("DatabaseClosed")));
}
