// The login road against the peer: connect, login, database list and
// selection, with their events in order, and each way they fail.
#include "PeerFixture.h"

#include "net/modCrypt.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/teasel/cAudioFormat.h"
#include "platform/wendlock/cUser.h"

#include <QFile>
#include <QTcpServer>

using namespace kztest;

namespace {

QString demoDigest()
{
    return modCrypt::MD5String(QString::fromLatin1(peer::kSamplePassword));
}

QString dbText(const QString& name)
{
    cDatabaseInfo info;
    info.Name = name;
    info.Description = name + QStringLiteral(" studio");
    return info.SaveToText();
}

// A database-list reply in place of the peer's own.
QString dbListReply(int count, const QList<std::pair<int, QString>>& entries)
{
    // The count and the entry numbers are independent, so a case can leave a gap or claim more
    // than it sends: an entry {3, text} becomes database3 whether or not there is a database2.
    QString params = chtext::addParameter(QString(), QStringLiteral("count"), QString::number(count));
    for (const auto& [n, text] : entries)
        params = chtext::addParameter(params, QStringLiteral("database%1").arg(n), text);
    return chtext::addParameter(QStringLiteral("KIVS_DBLIST messageid={id}"), QStringLiteral("params"),
                                params);
}

// DatabaseOpened may fall at different places among the other events, so it is taken out before
// lists are compared in order. Tests wait for it separately through mOpened.
QStringList withoutOpened(QStringList events)
{
    events.removeIf([](const QString& e) { return e.startsWith(QLatin1String("DatabaseOpened:")); });
    return events;
}

} // namespace

class LoginRoad : public PeerFixture {};

// Walks the whole road on one connection and clears the events between steps, so each expected
// list holds the events of one step alone.
TEST_F(LoginRoad, ConnectLoginAndChooseOfSeveralDatabasesInDocumentedOrder)
{
    ASSERT_TRUE(mChannel->Connect(QStringLiteral("127.0.0.1"), mPeer->commandPort()));
    // Connected is raised while the connect request still counts as active, so its handlers run
    // before NetworkActive:0.
    EXPECT_EQ(mEvents, (QStringList{"NetworkActive:1", "RequestStarted", "Connected", "NetworkActive:0",
                                    "RequestComplete"}));
    EXPECT_EQ(mLastHDReference, QStringLiteral("203"));
    EXPECT_TRUE(mChannel->AllowClearServerCache);
    EXPECT_TRUE(mChannel->AllowBlankPasswordLogins);
    EXPECT_EQ(mChannel->Status(), sckConnected);
    EXPECT_EQ(mChannel->ConnectStatus(), QStringLiteral("Connected"));
    const SentLine connect = lastSent(QStringLiteral("KIVC_CONNECT"));
    EXPECT_FALSE(connect.HasParams);
    EXPECT_FALSE(connect.MsgID.isEmpty());

    mEvents.clear();
    EXPECT_EQ(mChannel->Login(QStringLiteral("demo"), demoDigest()), lsLoggedIn);
    EXPECT_EQ(mEvents,
              (QStringList{"NetworkActive:1", "RequestStarted", "NetworkActive:0", "RequestComplete"}));
    const SentLine login = lastSent(QStringLiteral("KIVC_LOGIN"));
    EXPECT_EQ(login.names(), (QStringList{"username", "password"}));
    EXPECT_EQ(login.value(QStringLiteral("username")), QStringLiteral("demo"));
    EXPECT_EQ(login.value(QStringLiteral("password")), demoDigest());
    ASSERT_TRUE(mCurrentUser);
    EXPECT_EQ(mCurrentUser->LoginName, QStringLiteral("demo"));
    EXPECT_EQ(mCurrentUser->DisplayName, QStringLiteral("Demo Presenter"));
    EXPECT_TRUE(mCurrentUser->Permissions().RemEditOnAirHour);
    EXPECT_TRUE(mChannel->IsConnected());
    // The profile arrives as a file, and the voice-link format points at it.
    QFile prx(mSettings->PRXFile);
    ASSERT_TRUE(prx.open(QIODevice::ReadOnly));
    EXPECT_TRUE(prx.readAll().contains("waveformatex"));
    EXPECT_EQ(mChannel->VoiceLinkFormat().WMAProfileFile, mSettings->PRXFile);
    EXPECT_EQ(mChannel->VoiceLinkFormat().FormatType, 16);

    mEvents.clear();
    mChoice = QStringLiteral("Second");
    EXPECT_TRUE(mChannel->GetAvailableDatabases());
    // The selection's answer may come while the list request still waits, or after.
    EXPECT_EQ(withoutOpened(mEvents), (QStringList{"NetworkActive:1", "RequestStarted", "ChooseDatabase:2",
                                                   "NetworkActive:1", "RequestStarted", "NetworkActive:1",
                                                   "RequestComplete", "NetworkActive:0", "RequestComplete"}));
    ASSERT_TRUE(waitFor([this] { return mOpened != nullptr; }));
    EXPECT_EQ(mOpened->Name, QStringLiteral("Second"));
    EXPECT_FALSE(mChannel->DatabaseSettingsSerial().isEmpty());
    EXPECT_EQ(lastSent(QStringLiteral("KIVC_SELECTDB")).value(QStringLiteral("DBID")),
              QStringLiteral("Second"));

    mEvents.clear();
    mChannel->Disconnect();
    // A wanted disconnect closes the database before the connection, raises no ConnectionFail and
    // leaves no current user.
    EXPECT_EQ(mEvents, (QStringList{"DatabaseClosed", "ConnectionClose"}));
    EXPECT_FALSE(mCurrentUser);
}

TEST_F(LoginRoad, DatabaseListsOfNoneOneAndSeveral)
{
    struct Case {
        const char* name;
        QString reply;
        QStringList events; // after the list request's own two first events
        QString selected;   // the DBID sent, "" for none
    };
    // What counts is the number of database texts that can be read, not the number claimed. Three
    // claimed with the second missing gives ChooseDatabase:2, and two thousand million claimed
    // with one sent gives a plain selection of Main. A single database is selected without asking,
    // and an entry with an empty text counts as no database.
    const Case cases[] = {
        {"none", dbListReply(0, {}), {"DatabaseOpenFail:-:There are no databases available"}, ""},
        {"one unreadable",
         dbListReply(1, {{1, QString()}}),
         {"DatabaseOpenFail:-:There are no databases available"},
         ""},
        {"one",
         dbListReply(1, {{1, dbText("Main")}}),
         {"NetworkActive:1", "RequestStarted", "NetworkActive:1", "RequestComplete"},
         "Main"},
        {"three with the second missing",
         dbListReply(3, {{1, dbText("Main")}, {3, dbText("Second")}}),
         {"ChooseDatabase:2", "NetworkActive:1", "RequestStarted", "NetworkActive:1", "RequestComplete"},
         "Second"},
        {"one under a count far beyond the reply",
         dbListReply(2000000000, {{1, dbText("Main")}}),
         {"NetworkActive:1", "RequestStarted", "NetworkActive:1", "RequestComplete"},
         "Main"},
        {"several, none chosen",
         dbListReply(2, {{1, dbText("Main")}, {2, dbText("Second")}}),
         {"ChooseDatabase:2"},
         ""},
    };
    ASSERT_TRUE(mChannel->Connect(QStringLiteral("127.0.0.1"), mPeer->commandPort()));
    ASSERT_EQ(mChannel->Login(QStringLiteral("demo"), demoDigest()), lsLoggedIn);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mPeer->faults().Replace[QStringLiteral("KIVC_GETDBLIST")] = {c.reply};
        // Without this, lastSent() could find the selection of an earlier case, and the cases that
        // expect none would fail.
        mPeer->clearReceived();
        mEvents.clear();
        mOpened.reset();
        // One field serves both as the answer to ChooseDatabase and as the expected DBID. With a
        // single database the question is not raised, and with an empty answer no selection is
        // sent.
        mChoice = c.selected;
        EXPECT_TRUE(mChannel->GetAvailableDatabases());
        QStringList expected{"NetworkActive:1", "RequestStarted"};
        expected += c.events;
        expected += QStringList{"NetworkActive:0", "RequestComplete"};
        EXPECT_EQ(withoutOpened(mEvents), expected);
        if (c.selected.isEmpty()) {
            EXPECT_TRUE(lastSent(QStringLiteral("KIVC_SELECTDB")).Keyword.isEmpty());
        } else {
            ASSERT_TRUE(waitFor([this] { return mOpened != nullptr; }));
            EXPECT_EQ(mOpened->Name, c.selected);
        }
    }
}

// The socket opens and the refusal arrives as a reply, so Connect() returns true and the failure
// shows only as an event. After that Login() and IsLogEmpty() must return their fallback results
// without sending anything.
TEST_F(LoginRoad, RefusedConnectionsRaiseConnectionFailAndLoginSendsNothing)
{
    struct Case {
        peer::PeerFaults::Refusal refusal;
        QString expected;
    };
    // The two forms of refusal give different texts: the first has a sentence before the reason,
    // the second has the reason alone with a space left in front of it.
    const Case cases[] = {
        {peer::PeerFaults::Refusal::ConnectFail,
         "ConnectionFail:The server refused your connection. Too many connections"},
        {peer::PeerFaults::Refusal::PlusRefused, "ConnectionFail: Too many connections"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        mPeer->faults().RefuseConnection = c.refusal;
        mPeer->clearReceived();
        mEvents.clear();
        EXPECT_TRUE(mChannel->Connect(QStringLiteral("127.0.0.1"), mPeer->commandPort()));
        EXPECT_TRUE(mEvents.contains(c.expected)) << mEvents.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(mEvents.contains(QStringLiteral("Connected")));
        EXPECT_EQ(mChannel->Login(QStringLiteral("demo"), demoDigest()), lsNoAnswer);
        // False is the result when the request is not sent at all. A request that was sent and got
        // no answer gives true, as the nested-wait test in HostileServerTest.cpp expects.
        EXPECT_FALSE(mChannel->IsLogEmpty());
        EXPECT_TRUE(lastSent(QStringLiteral("KIVC_LOGIN")).Keyword.isEmpty());
        EXPECT_TRUE(lastSent(QStringLiteral("KIVC_ISLOGEMPTY")).Keyword.isEmpty());
    }
}

// All cases share one connection, so a refusal must leave it usable: the last case logs in after
// seven refusals. IsConnected() and GetAvailableDatabases() follow the outcome of the login, not
// the state of the socket.
TEST_F(LoginRoad, RefusedLoginsGiveTheServersReason)
{
    struct Case {
        const char* name;
        int32_t fault; // 0: the peer decides from its users
        QString user;
        QString password;
        int32_t expected;
    };
    // A refusal without a reason comes back as lsNoAnswer, the same as silence, so a caller cannot
    // tell the two apart.
    const Case cases[] = {
        {"no rights", lsNoRights, "demo", "demo", lsNoRights},
        {"bad password by switch", lsBadLogin, "demo", "demo", lsBadLogin},
        {"blank refused by switch", lsBlankPassword, "demo", "demo", lsBlankPassword},
        {"refusal without a reason", -1, "demo", "demo", lsNoAnswer},
        {"wrong password", 0, "demo", "wrong", lsBadLogin},
        {"unknown user", 0, "nobody", "demo", lsBadLogin},
        {"user without remote rights", 0, "visitor", "visitor", lsNoRights},
        {"blank password allowed", 0, "guest", "", lsLoggedIn},
    };
    ASSERT_TRUE(mChannel->Connect(QStringLiteral("127.0.0.1"), mPeer->commandPort()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mPeer->faults().LoginFailReason = c.fault;
        EXPECT_EQ(mChannel->Login(c.user, modCrypt::MD5String(c.password)), c.expected);
        EXPECT_EQ(mChannel->IsConnected(), c.expected == lsLoggedIn);
        EXPECT_EQ(mChannel->GetAvailableDatabases(), c.expected == lsLoggedIn);
    }
}

TEST_F(LoginRoad, BlankPasswordRefusedWhenTheServerDoesNotAllowIt)
{
    // Changed before connecting, because the flag reaches the channel with the connect reply.
    mPeer->store().setSetting(QStringLiteral("allowblankpasswords"), QStringLiteral("0"));
    ASSERT_TRUE(mChannel->Connect(QStringLiteral("127.0.0.1"), mPeer->commandPort()));
    EXPECT_FALSE(mChannel->AllowBlankPasswordLogins);
    EXPECT_EQ(mChannel->Login(QStringLiteral("guest"), modCrypt::MD5String(QString())), lsBlankPassword);
}

// SelectDatabase() returns true in all three cases, so its result does not say that the database
// is open. The outcome comes as an event, DatabaseOpened or DatabaseOpenFail.
TEST_F(LoginRoad, SelectionRefusedOrUnknownGivesDatabaseOpenFail)
{
    ASSERT_TRUE(mChannel->Connect(QStringLiteral("127.0.0.1"), mPeer->commandPort()));
    ASSERT_EQ(mChannel->Login(QStringLiteral("demo"), demoDigest()), lsLoggedIn);
    mPeer->faults().SelectionFailReason = QStringLiteral("Database is being rebuilt");
    EXPECT_TRUE(mChannel->SelectDatabase(QStringLiteral("Main")));
    EXPECT_TRUE(mEvents.contains(QStringLiteral("DatabaseOpenFail:Main:Database is being rebuilt")));
    mPeer->faults().SelectionFailReason.clear();
    mEvents.clear();
    EXPECT_TRUE(mChannel->SelectDatabase(QStringLiteral("Nowhere")));
    EXPECT_TRUE(mEvents.contains(QStringLiteral("DatabaseOpenFail:Nowhere:No such database")));
    // A database text without a name cannot be read.
    mPeer->faults().Replace[QStringLiteral("KIVC_SELECTDB")] = {
        QStringLiteral("KIVS_DBSELECTED messageid={id}")};
    mEvents.clear();
    EXPECT_TRUE(mChannel->SelectDatabase(QStringLiteral("Main")));
    // The dash stands where the name would be, since the reply carried no database text to take
    // one from.
    EXPECT_TRUE(mEvents.contains(QStringLiteral("DatabaseOpenFail:-:Server Data Corrupted in transit")));
    EXPECT_FALSE(mOpened);
}

TEST_F(LoginRoad, UnansweredLoginIsNotLoggedIn)
{
    // Shortens the wait for the dropped login below, which would otherwise last for the default
    // limit.
    mChannel->setRequestIdleLimit(std::chrono::milliseconds(200));
    ASSERT_TRUE(mChannel->Connect(QStringLiteral("127.0.0.1"), mPeer->commandPort()));
    mPeer->faults().Drop.insert(QStringLiteral("KIVC_LOGIN"));
    EXPECT_EQ(mChannel->Login(QStringLiteral("demo"), demoDigest()), lsNoAnswer);
    EXPECT_FALSE(mCurrentUser);
    // An answer that is neither a login nor a refusal logs nobody in.
    mPeer->faults().Drop.clear();
    mPeer->faults().Replace[QStringLiteral("KIVC_LOGIN")] = {
        QStringLiteral("KIVS_NOSUCHREPLY messageid={id}")};
    // Connecting again gives the second case a fresh start, apart from the login that went
    // unanswered.
    ASSERT_TRUE(mChannel->Connect(QStringLiteral("127.0.0.1"), mPeer->commandPort()));
    EXPECT_EQ(mChannel->Login(QStringLiteral("demo"), demoDigest()), lsNoAnswer);
    EXPECT_FALSE(mChannel->IsConnected());
    EXPECT_FALSE(mChannel->GetAvailableDatabases());
    EXPECT_FALSE(mCurrentUser);
}

TEST_F(LoginRoad, ConnectToAClosedPortFailsAndSaysWhy)
{
    // Port 0 lets the system pick a free port; closing the listener then leaves a number on which
    // nothing should be listening.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int32_t port = probe.serverPort();
    probe.close();
    EXPECT_FALSE(mChannel->Connect(QStringLiteral("127.0.0.1"), port));
    ASSERT_FALSE(mEvents.isEmpty());
    // DatabaseClosed is raised although no database was open, and ConnectionFail must come last.
    // ConnectionClose stays out because no connection was ever made.
    EXPECT_TRUE(mEvents.contains(QStringLiteral("DatabaseClosed")));
    EXPECT_TRUE(mEvents.last().startsWith(QStringLiteral("ConnectionFail:")));
    EXPECT_FALSE(mEvents.contains(QStringLiteral("ConnectionClose")));
}

// Arguments are checked before any event is raised, so unlike a closed port these give no
// ConnectionFail, and the caller has only the false return to go by. A host of blanks counts as no
// host.
TEST_F(LoginRoad, BadArgumentsAreRefusedWithoutTouchingTheSocket)
{
    EXPECT_FALSE(mChannel->Connect(QStringLiteral("  "), 6944));
    EXPECT_FALSE(mChannel->Connect(QStringLiteral("127.0.0.1"), 0));
    EXPECT_FALSE(mChannel->Connect(QStringLiteral("127.0.0.1"), -5));
    EXPECT_TRUE(mEvents.isEmpty());
    EXPECT_EQ(mChannel->Status(), sckClosed);
    EXPECT_EQ(mChannel->ConnectStatus(), QStringLiteral("Disconnected"));
}

TEST_F(LoginRoad, CurrentHourAnsweredAndUnanswered)
{
    openStation();
    const kzos::tySplitDate hour = mChannel->GetCurrentHour();
    EXPECT_GT(hour.day, 0);
    mChannel->setRequestIdleLimit(std::chrono::milliseconds(200));
    mPeer->faults().Drop.insert(QStringLiteral("KIVC_GETCURRENTHOUR"));
    const kzos::tySplitDate none = mChannel->GetCurrentHour();
    // Day 0 with 0 seconds is the result for no answer. An answered hour has a day above 0, so
    // testing the day is enough to tell them apart.
    EXPECT_EQ(none.day, 0);
    EXPECT_EQ(none.seconds, 0.0f);
}

// Each connect must set all three values anew. The second case allows blank passwords and gives
// cart 17; the third forbids them and names no cart, so it must go back to false and "0" and not
// keep what came before.
TEST_F(LoginRoad, ConnectSettingsCountOnlyWhenExactlyOne)
{
    struct Case {
        const char* name;
        QString settings; // "" sends no settings attribute at all
        bool cacheClear;
        bool blank;
        QString lastCart;
    };
    // A flag is on only at exactly 1, so allowcacheclear=2 stays false. A missing flag is false
    // too, and a missing lasthdref gives "0".
    const Case cases[] = {
        {"no settings", QString(), false, false, "0"},
        {"two is not one", " allowcacheclear=2 allowblankpasswords=1 lasthdref=17", false, true, "17"},
        {"one and zero", " allowcacheclear=1 allowblankpasswords=0", true, false, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString reply = QStringLiteral("KIVS_CONNECTED messageid={id}");
        // The settings are a parameter inside params, so the text is wrapped twice: the inner call
        // names it, and the outer one packs the result as a single value of the reply.
        if (!c.settings.isEmpty())
            reply =
                chtext::addParameter(reply, QStringLiteral("params"),
                                     chtext::addParameter(QString(), QStringLiteral("settings"), c.settings));
        mPeer->faults().Replace[QStringLiteral("KIVC_CONNECT")] = {reply};
        mEvents.clear();
        ASSERT_TRUE(mChannel->Connect(QStringLiteral("127.0.0.1"), mPeer->commandPort()));
        EXPECT_TRUE(mEvents.contains(QStringLiteral("Connected")));
        EXPECT_EQ(mChannel->AllowClearServerCache, c.cacheClear);
        EXPECT_EQ(mChannel->AllowBlankPasswordLogins, c.blank);
        EXPECT_EQ(mLastHDReference, c.lastCart);
    }
}

// A profile of 2 MiB is turned down on its own: the login still succeeds and the earlier file
// keeps its content. The 7 MiB profile in HostileServerTest.cpp differs in that its line is
// refused as a whole, which ends the connection.
TEST_F(LoginRoad, AnOversizedProfileLeavesTheOldFile)
{
    QFile old(mSettings->PRXFile);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old profile");
    old.close();
    QString params = chtext::addParameter(QString(), QStringLiteral("loginname"), QStringLiteral("demo"));
    params = chtext::addParameter(params, QStringLiteral("prxfiledata"),
                                  QString(2 * 1024 * 1024, QLatin1Char('p')));
    mPeer->faults().Replace[QStringLiteral("KIVC_LOGIN")] = {chtext::addParameter(
        QStringLiteral("KIVS_LOGGEDIN messageid={id}"), QStringLiteral("params"), params)};
    ASSERT_TRUE(mChannel->Connect(QStringLiteral("127.0.0.1"), mPeer->commandPort()));
    EXPECT_EQ(mChannel->Login(QStringLiteral("demo"), demoDigest()), lsLoggedIn);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old profile"));
}
