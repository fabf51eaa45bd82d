// The command channel: connecting, the request line and its table, the line
// reader, the reply dispatcher and every log, edit and login request.
#include "net/cNetClientCmdChannel.h"

#include "platform/os/TextScan.h"

#include "audio/MultimediaAPI.h"
#include "audio/cAudioCompress.h"
#include "audio/cCopyAudioFileJor.h"
#include "general/kzGeneral.h"
#include "net/CacheMarkerFile.h"
#include "net/ChannelText.h"
#include "net/cKivClientSettings.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/Cp1252.h"
#include "platform/os/WaitGuard.h"
#include "platform/os/WaitUntil.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cDatabaseList.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cLogItems.h"
#include "platform/sorrel/cStationSettings.h"
#include "platform/sorrel/peak/cPeakFile.h"
#include "platform/teasel/cAudioFormat.h"
#include "platform/wendlock/cUser.h"
#include "platform/wendlock/cUserManager.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <filesystem>

using namespace std::chrono;
using namespace chtext;

namespace {

// The first CR or LF from from on, or -1.
qsizetype lineEnd(const QByteArray& buffer, qsizetype from)
{
    const char* end = buffer.constData() + buffer.size();
    const char* at = kzos::findLineEnd(buffer.constData() + from, end);
    return at == end ? -1 : at - buffer.constData();
}

// A prx file is a small XML profile; anything beyond this is not one.
constexpr qsizetype kMaxPrxFile = 1024 * 1024;
// The longest reply lines by kind, checked before anything of a line is read:
// a log section holds many items, a login reply a profile, the rest is small.
constexpr qsizetype kMaxSectionLine = 16 * 1024 * 1024;
constexpr qsizetype kMaxLoginLine = 6 * 1024 * 1024;
constexpr qsizetype kMaxReplyLine = 4 * 1024 * 1024;

void trace(const QString& text)
{
    kzGeneral::WriteDebugLog(text, kzGeneral::dlNormal);
}

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Each request and the reply keywords that answer it. A line answers a
// request only with one of its own keywords as well as its message id.
const QHash<QString, QStringList>& repliesByRequest()
{
    static const QHash<QString, QStringList> table{
        {QStringLiteral("KIVC_CONNECT"),
         {QStringLiteral("KIVS_CONNECTED"), QStringLiteral("KIVS_CONNECTFAIL")}},
        {QStringLiteral("KIVC_LOGIN"), {QStringLiteral("KIVS_LOGGEDIN"), QStringLiteral("KIVS_LOGINFAIL")}},
        {QStringLiteral("KIVC_GETDBLIST"), {QStringLiteral("KIVS_DBLIST")}},
        {QStringLiteral("KIVC_SELECTDB"),
         {QStringLiteral("KIVS_DBSELECTED"), QStringLiteral("KIVS_DBSELECTFAIL")}},
        {QStringLiteral("KIVC_GETCURRENTHOUR"), {QStringLiteral("KIVS_CURRENTHOUR")}},
        {QStringLiteral("KIVC_GETLOGSECTION"), {QStringLiteral("KIVS_LOGSECTION")}},
        {QStringLiteral("KIVC_ISLOGEMPTY"), {QStringLiteral("KIVS_LOGISEMPTY")}},
        {QStringLiteral("KIVC_GETLOGITEMNOTES"), {QStringLiteral("KIVS_LOGITEMNOTES")}},
        {QStringLiteral("KIVC_GETLOGREFERENCE"), {QStringLiteral("KIVC_LOGREFERENCE")}},
        {QStringLiteral("KIVC_GETLOGHOURINFO"), {QStringLiteral("KIVC_LOGHOURINFO")}},
        {QStringLiteral("KIVC_GETLOGREFOFFSET"), {QStringLiteral("KIVC_LOGREFOFFSET")}},
        {QStringLiteral("KIVC_SENDLOGENTRY"),
         {QStringLiteral("KIVS_LOGENTRYOK"), QStringLiteral("KIVS_LOGENTRYBAD")}},
        {QStringLiteral("KIVC_DELETERESTOREITEM"),
         {QStringLiteral("KIVS_ITEMDELETED"), QStringLiteral("KIVS_ITEMDELETEFAIL")}},
        {QStringLiteral("KIVC_MOVELOGITEM"),
         {QStringLiteral("KIVS_LOGITEMMOVED"), QStringLiteral("KIVS_LOGITEMMOVEFAIL")}},
        {QStringLiteral("KIVC_CONVERTITEMTOVOICELINK"), {QStringLiteral("KIVS_CONVTOVOICELINK")}},
        {QStringLiteral("KIVC_DELETERESTOREHOUR"), {QStringLiteral("KIVS_HOURDELETED")}},
        {QStringLiteral("KIVC_CHANGEHOURMODE"), {QStringLiteral("KIVS_HOURMODECHANGED")}},
        {QStringLiteral("KIVC_ADDHDITEM"), {QStringLiteral("KIVS_ITEMADDED")}},
        {QStringLiteral("KIVC_ADDHDORLIBITEM"), {QStringLiteral("KIVS_ITEMADDED")}},
        {QStringLiteral("KIVC_FINDNEXTEMPTYHDBYITEMTYPE"), {QStringLiteral("KIVS_NEXTEMPTYHDBYITEMTYPE")}},
        {QStringLiteral("KIVC_GETHDREFERENCE"), {QStringLiteral("KIVS_SENDHDREFERENCE")}},
        {QStringLiteral("KIVC_GETAUDIO"),
         {QStringLiteral("KIVS_AUDIOREADY"), QStringLiteral("KIVS_HDREFUNAVAIL")}},
        {QStringLiteral("KIVC_NEWAUDIO"),
         {QStringLiteral("KIVS_SENDAUDIO"), QStringLiteral("KIVS_HDREFUNAVAIL")}},
        {QStringLiteral("KIVC_GETHDMODIFIED"), {QStringLiteral("KIVS_HDMODIFIED")}},
        {QStringLiteral("KIVC_DELETEHDITEM"), {QStringLiteral("KIVS_HDITEMDELETED")}},
        {QStringLiteral("KIVC_ISHDREFVALID"),
         {QStringLiteral("KIVS_HDREFVALID"), QStringLiteral("KIVS_HDREFINVALID")}},
        {QStringLiteral("KIVC_GETHDITEMNOTES"), {QStringLiteral("KIVS_HDITEMNOTES")}},
    };
    return table;
}

const QLatin1String kKeepAlive("KIVS_KEEPALIVE");

// Every keyword a server line may carry: the replies above, the keep-alive
// that holds any request open, and the receipt of an upload, which answers none.
bool isKnownReply(const QString& key)
{
    static const QSet<QString> known = [] {
        QSet<QString> all{kKeepAlive, QStringLiteral("KIVS_AUDIORECEIVED")};
        for (const QStringList& replies : repliesByRequest())
            for (const QString& reply : replies)
                all.insert(reply);
        return all;
    }();
    return known.contains(key);
}

// A reply in which the server says no: a refusal outright, or a result that is not 1.
bool isRefusal(const tyPendingRequest& slot)
{
    static const QSet<QString> refusals{
        QStringLiteral("+CONNECTREFUSED"),     QStringLiteral("KIVS_CONNECTFAIL"),
        QStringLiteral("KIVS_LOGINFAIL"),      QStringLiteral("KIVS_DBSELECTFAIL"),
        QStringLiteral("KIVS_HDREFUNAVAIL"),   QStringLiteral("KIVS_LOGENTRYBAD"),
        QStringLiteral("KIVS_ITEMDELETEFAIL"), QStringLiteral("KIVS_LOGITEMMOVEFAIL"),
    };
    static const QSet<QString> results{
        QStringLiteral("KIVS_ITEMADDED"),       QStringLiteral("KIVS_HDITEMDELETED"),
        QStringLiteral("KIVS_CONVTOVOICELINK"), QStringLiteral("KIVS_HOURDELETED"),
        QStringLiteral("KIVS_HOURMODECHANGED"),
    };
    return refusals.contains(slot.ReplyKeyword) || (results.contains(slot.ReplyKeyword) && !slot.Result);
}

} // namespace

cNetClientCmdChannel::cNetClientCmdChannel(QObject* parent)
    : QObject(parent), clsSocket(std::make_unique<cSocketControl>()),
      clsDataChannel(std::make_unique<cNetDataChannel>()),
      clsVoiceLinkFormat(std::make_unique<cAudioFormat>()), clsCompressor(std::make_unique<cAudioCompress>()),
      mclsPeakFile(std::make_unique<cPeakFile>()), clsAudioCopy(std::make_unique<cCopyAudioFileJor>())
{
    mRequests.resize(1);
    ConnectTransferHandlers();
    connect(clsSocket.get(), &cSocketControl::Connected, this, [this] { SocketConnected = true; });
    connect(clsSocket.get(), &cSocketControl::Closed, this, [this] {
        // The server ending a connection it accepted, or one whose answer is
        // still awaited, has lost it for the presenter: said at once, whether
        // a request waits or not. Only a refused connection, or a login
        // refused for a reason, closes quietly: the refusal says why.
        const bool refused = LoginStatus != lsLoggedIn && LoginStatus != lsNoAnswer;
        const bool lost = AwaitsAnswer() || (ServerAccepted && !refused);
        CloseConnection(false);
        mClosedByServer = !lost;
        if (lost)
            emit ConnectionFail(LostConnectionText());
    });
    connect(clsSocket.get(), &cSocketControl::Error, this, [this](int, const QString& description) {
        CloseConnection(true);
        emit ConnectionFail(description);
    });
    connect(clsSocket.get(), &cSocketControl::DataArrival, this, [this](qint64) { onDataArrival(); });
    if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance(thread()))
        connect(loop, &QAbstractEventDispatcher::awake, this,
                [this] { mLastLoopPass = steady_clock::now(); });
}

cNetClientCmdChannel::~cNetClientCmdChannel()
{
    mRequests.clear();
    clsSocket->disconnect(this);
    clsSocket->Close();
}

cNetClientCmdChannel::KeepOutcome::KeepOutcome(cNetClientCmdChannel* Channel) : mChannel(Channel)
{
    if (Channel)
        mOutcome = Channel->mLastOutcome;
}

cNetClientCmdChannel::KeepOutcome::~KeepOutcome()
{
    if (mChannel)
        mChannel->mLastOutcome = mOutcome;
}

QString cNetClientCmdChannel::LostConnectionText()
{
    return QStringLiteral("The connection to the server was lost");
}

void cNetClientCmdChannel::setSettings(std::shared_ptr<cKivClientSettings> settings)
{
    mSettings = std::move(settings);
    if (mSettings)
        clsCompressor->WMAPrxFile = mSettings->PRXFile;
}

bool cNetClientCmdChannel::IsConnected() const
{
    return clsSocket->State() == sckConnected && LoginStatus == lsLoggedIn;
}

QString cNetClientCmdChannel::RemoteIP() const
{
    return clsSocket->RemoteHostIP();
}

int32_t cNetClientCmdChannel::RemotePort() const
{
    return clsSocket->RemotePort();
}

int16_t cNetClientCmdChannel::Status() const
{
    return clsSocket->State();
}

QString cNetClientCmdChannel::ConnectStatus() const
{
    return ConnectionStateText(clsSocket->State());
}

int32_t cNetClientCmdChannel::LocalPort() const
{
    return clsSocket->LocalPort();
}

void cNetClientCmdChannel::pumpUntil(const std::function<bool()>& done, milliseconds limit)
{
    // Socket events wake the wait at once; the poll watches the idle limits.
    // The channel's own handlers of these signals were connected first, so
    // the check can run as soon as one is emitted.
    constexpr auto now = kzos::WakeCheck::AtOnce;
    kzos::Waiter waiter;
    waiter.wakeOn(clsSocket.get(), &cSocketControl::Connected, now)
        .wakeOn(clsSocket.get(), &cSocketControl::Closed, now)
        .wakeOn(clsSocket.get(), &cSocketControl::Error, now)
        .wakeOn(clsSocket.get(), &cSocketControl::DataArrival, now)
        .setPollInterval(static_cast<int>(std::clamp<int64_t>(mIdleLimit.count() / 20, 1, 50)));
    waiter.run(done, static_cast<int>(std::min<int64_t>(limit.count(), INT32_MAX)));
}

bool cNetClientCmdChannel::Connect(const QString& strIPAddress, int32_t iPort)
{
    const QString address = strIPAddress.trimmed();
    if (address.isEmpty() || iPort <= 0 || iPort > 65535)
        return false;
    if (clsSocket->State() != sckClosed)
        clsSocket->Close();
    // A new connection may be made from a handler run by a reply of the old
    // one: what was asked on the old one has ended, and its reader and
    // handlers, still deeper in the stack, stop when they return.
    ++mConnectionSerial;
    ReaderBusy = false;
    for (tyPendingRequest& slot : mRequests)
        slot = tyPendingRequest();
    ConnectionClosed = false;
    SocketConnected = false;
    ServerAccepted = false;
    LoginStatus = 0;
    ReceiveBuffer.clear();
    mScanned = 0;
    mSelectionMsgID.clear();
    mClosedByServer = false;
    clsSocket->setLocalPort(0);
    if (!clsSocket->Connect(address, iPort))
        return false;
    pumpUntil([this] { return SocketConnected || ConnectionClosed; }, mConnectTimeout);
    if (!SocketConnected)
        return false;
    const QString id = SendCommand(QStringLiteral("KIVC_CONNECT"), QString());
    if (!id.isEmpty()) {
        mConnectMsgID = id;
        // Keep-alives do not stretch the connect reply's wait.
        if (!WaitForRequest(id, mConnectTimeout))
            return false;
        mConnectMsgID.clear();
        ReleaseRequest(id);
    }
    return true;
}

void cNetClientCmdChannel::Disconnect()
{
    mClosedByServer = false;
    CloseConnection(false);
}

void cNetClientCmdChannel::CloseConnection(bool bError)
{
    ConnectionClosed = true;
    clsSocket->Close();
    if (Globals.SetCurrentUser)
        Globals.SetCurrentUser(nullptr);
    emit DatabaseClosed();
    if (!bError)
        emit ConnectionClose();
    SocketConnected = false;
}

QString cNetClientCmdChannel::SendCommand(const QString& Keyword, const QString& Params)
{
    if (!clsSocket)
        return QString();
    const uint64_t sent = mNextMessageID++;
    const QString id = QString::number(sent);
    RegisterRequest(id);
    if (const int32_t i = FindRequest(id)) {
        mRequests[i].Keyword = Keyword.toUpper();
        mRequests[i].Sent = sent;
    }
    QString line = addParameter(Keyword, QStringLiteral("msgid"), id);
    if (!Params.isEmpty())
        line = addParameter(line, QStringLiteral("params"), Params);
    if (!clsSocket->SendNow(kzos::toCp1252(line + QStringLiteral("\r\n")))) {
        const kzos::WaitGuard alive(this);
        ReleaseRequest(id);
        if (alive && mClosedByServer) {
            mClosedByServer = false;
            emit ConnectionFail(LostConnectionText());
        }
        if (alive)
            mLastOutcome = enRequestOutcome::NotSent;
        return QString();
    }
    return id;
}

bool cNetClientCmdChannel::isIdle(const tyPendingRequest& slot, milliseconds limit) const
{
    return steady_clock::now() - slot.LastActivity > limit;
}

bool cNetClientCmdChannel::accepted()
{
    if (!ServerAccepted)
        mLastOutcome = enRequestOutcome::NotSent;
    return ServerAccepted;
}

void cNetClientCmdChannel::RegisterRequest(const QString& MsgID)
{
    int32_t taken = 0;
    for (int32_t i = 1; i < mRequests.size(); ++i) {
        if (!mRequests[i].MsgID.isEmpty() && isIdle(mRequests[i], mSlotExpiry))
            mRequests[i] = tyPendingRequest();
        if (mRequests[i].MsgID.isEmpty()) {
            taken = i;
            break;
        }
    }
    if (taken == 0) {
        taken = static_cast<int32_t>(mRequests.size());
        mRequests.resize(mRequests.size() + 10);
    }
    tyPendingRequest& slot = mRequests[taken];
    slot = tyPendingRequest();
    slot.MsgID = MsgID;
    slot.LastActivity = steady_clock::now();
    emit NetworkActive(true);
    emit RequestStarted();
}

void cNetClientCmdChannel::ReleaseRequest(const QString& MsgID)
{
    bool active = false;
    for (int32_t i = 1; i < mRequests.size(); ++i) {
        tyPendingRequest& slot = mRequests[i];
        if (slot.MsgID.isEmpty())
            continue;
        if (slot.MsgID == MsgID || isIdle(slot, mSlotExpiry))
            slot = tyPendingRequest();
        else
            active = true;
    }
    emit NetworkActive(active);
    emit RequestComplete();
}

int32_t cNetClientCmdChannel::FindRequest(const QString& MsgID) const
{
    if (MsgID.isEmpty())
        return 0;
    for (int32_t i = 1; i < mRequests.size(); ++i)
        if (mRequests[i].MsgID == MsgID)
            return i;
    return 0;
}

bool cNetClientCmdChannel::IsRequestAnswered(const QString& MsgID) const
{
    const int32_t i = FindRequest(MsgID);
    return i > 0 && mRequests[i].Answered;
}

bool cNetClientCmdChannel::IsRequestDone(const QString& MsgID) const
{
    const int32_t i = FindRequest(MsgID);
    return i == 0 || ConnectionClosed || mRequests[i].Answered || mRequests[i].EndedUnread ||
           isIdle(mRequests[i], mIdleLimit);
}

void cNetClientCmdChannel::MarkRequestAnswered(const QString& MsgID)
{
    const int32_t i = FindRequest(MsgID);
    if (i > 0)
        mRequests[i].Answered = true;
}

namespace {

// How long a request's reply is read straight off the socket before the event
// loop takes over the wait, and how long other work may wait meanwhile for
// its turn (a window more at most): a reply from a peer on the same machine
// comes within the first.
constexpr auto kDirectWindow = microseconds(1000);
constexpr auto kLoopBudget = milliseconds(5);

} // namespace

bool cNetClientCmdChannel::ReadReplyDirectly(const QString& MsgID)
{
    // Inside a line's handling the reply can only come after it, through the loop.
    if (ReaderBusy)
        return true;
    // A peer that answers only through this thread's loop (or slowly) is left
    // to the loop for a growing number of requests.
    if (mDirectSkip > 0) {
        --mDirectSkip;
        return true;
    }
    const kzos::WaitGuard alive(this);
    const uint64_t serial = mConnectionSerial;
    const auto start = steady_clock::now();
    while (!IsRequestDone(MsgID)) {
        const auto now = steady_clock::now();
        const auto window = kDirectWindow - (now - start);
        const auto turn = kLoopBudget - (now - mLastLoopPass);
        if (turn <= window.zero())
            return true;
        if (window <= window.zero()) {
            mDirectBackoff = std::clamp(mDirectBackoff * 2, 1, 1024);
            mDirectSkip = mDirectBackoff;
            return true;
        }
        // The whole window, even past the loop's turn: the socket's time-out stays as it was set.
        const auto arrival = clsSocket->WaitForData(duration_cast<microseconds>(window), ReceiveBuffer);
        if (arrival == cSocketControl::tyArrival::Other)
            return true;
        if (arrival == cSocketControl::tyArrival::Data) {
            ReadLines(QByteArray());
            if (!alive)
                return false;
            if (serial != mConnectionSerial)
                return true;
        }
    }
    mDirectBackoff = 0;
    return true;
}

bool cNetClientCmdChannel::WaitForRequest(const QString& MsgID, milliseconds limit)
{
    if (const int32_t i = FindRequest(MsgID))
        mRequests[i].Awaited = true;
    const uint64_t serial = mConnectionSerial;
    const auto start = steady_clock::now();
    if (!ReadReplyDirectly(MsgID))
        return false;
    // A handler run by the loop may release the channel; slots may be reused,
    // so the id is looked up at each check.
    const kzos::WaitGuard alive(this);
    if (!IsRequestDone(MsgID))
        pumpUntil(
            [this, alive, MsgID] { return !alive || IsRequestDone(MsgID); },
            std::max(milliseconds(0), limit - duration_cast<milliseconds>(steady_clock::now() - start)));
    if (!alive)
        return false;
    mLastOutcome = OutcomeOf(MsgID, serial);
    // The wait is over: an answer arriving from now on is late and acts on nothing.
    if (const int32_t i = FindRequest(MsgID))
        mRequests[i].Awaited = false;
    return true;
}

enRequestOutcome cNetClientCmdChannel::OutcomeOf(const QString& MsgID, uint64_t Serial) const
{
    const int32_t i = FindRequest(MsgID);
    if (i > 0 && mRequests[i].Answered)
        return isRefusal(mRequests[i]) ? enRequestOutcome::Refused : enRequestOutcome::Answered;
    if (i > 0 && mRequests[i].EndedUnread)
        return enRequestOutcome::NotUnderstood;
    // A connection made again meanwhile has cleared the table.
    if (ConnectionClosed || Serial != mConnectionSerial)
        return enRequestOutcome::ConnectionClosed;
    return enRequestOutcome::TimedOut;
}

bool cNetClientCmdChannel::AwaitsAnswer() const
{
    if (!mSelectionMsgID.isEmpty())
        return true;
    for (int32_t i = 1; i < mRequests.size(); ++i)
        if (!mRequests[i].MsgID.isEmpty() && mRequests[i].Awaited && !mRequests[i].Answered)
            return true;
    return false;
}

enRequestOutcome cNetClientCmdChannel::Request(const QString& Keyword, const QString& Params,
                                               const std::function<void(const tyPendingRequest&)>& read,
                                               int32_t MaxItems, milliseconds limit)
{
    const QString id = SendCommand(Keyword, Params);
    if (id.isEmpty())
        return enRequestOutcome::NotSent;
    if (const int32_t i = FindRequest(id))
        mRequests[i].MaxItems = MaxItems;
    if (!WaitForRequest(id, limit))
        return enRequestOutcome::ConnectionClosed;
    const enRequestOutcome outcome = mLastOutcome;
    if (IsRequestAnswered(id) && read)
        read(mRequests[FindRequest(id)]);
    // Whatever the release's handlers ask of the station is not this request's outcome.
    const KeepOutcome keep(this);
    ReleaseRequest(id);
    return outcome;
}

void cNetClientCmdChannel::onDataArrival()
{
    if (clsSocket->State() != sckConnected)
        return;
    ReadLines(clsSocket->GetData());
}

qsizetype cNetClientCmdChannel::LineLimit(qsizetype from) const
{
    // The keyword is the line's first word; a line without one is of no known kind.
    const qsizetype head = std::min<qsizetype>(ReceiveBuffer.size() - from, 32);
    const QByteArray start = ReceiveBuffer.mid(from, head).toUpper();
    qsizetype limit = kMaxReplyLine;
    if (start.startsWith("KIVS_LOGSECTION "))
        limit = kMaxSectionLine;
    else if (start.startsWith("KIVS_LOGGEDIN "))
        limit = kMaxLoginLine;
    return std::min(limit, mMaxLine);
}

void cNetClientCmdChannel::ReadLines(const QByteArray& incoming)
{
    // A line ends at CR, LF or both: an empty line between them is passed over below.
    ReceiveBuffer += incoming;
    if (ReaderBusy)
        return;
    ReaderBusy = true;
    const uint64_t serial = mConnectionSerial;
    const kzos::WaitGuard alive(this);
    auto refuseLine = [this](qsizetype limit) {
        ReceiveBuffer.clear();
        mScanned = 0;
        ReaderBusy = false;
        trace(QStringLiteral("Reply refused: a line longer than %1 bytes").arg(limit));
        CloseConnection(true);
        emit ConnectionFail(QStringLiteral("The server sent a line longer than %1 bytes").arg(limit));
    };
    // Lines are taken from pos on and the buffer is cut once at the end, so a
    // read of many lines costs no more than its length.
    qsizetype pos = 0;
    qsizetype cr;
    while ((cr = lineEnd(ReceiveBuffer, std::max(pos, mScanned))) >= 0) {
        mScanned = 0;
        const qsizetype length = cr - pos;
        if (const qsizetype limit = LineLimit(pos); length > limit) {
            refuseLine(limit);
            return;
        }
        const QString line = kzos::fromCp1252(ReceiveBuffer.constData() + pos, length);
        pos = cr + 1;
        if (line.isEmpty())
            continue;
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        const QString keyword = blank < 0 ? line : line.left(blank);
        const QString key = keyword.toUpper();
        QString msgID;
        QString params;
        const bool plus = keyword.startsWith(QLatin1Char('+'));
        if (plus) {
            if (key != QLatin1String("+CONNECTREFUSED")) {
                trace(QStringLiteral("Line dropped: the notice %1 is not known").arg(keyword.left(64)));
                continue;
            }
            params = blank < 0 ? QString() : line.mid(blank);
        } else {
            if (!isKnownReply(key)) {
                // A keyword of the server's own ends the wait of the request it
                // names at once, unanswered; a line whose first word is already
                // an attribute has no keyword, and answers nothing.
                const int32_t slot = keyword.contains(QLatin1Char('='))
                                         ? 0
                                         : FindRequest(kzGeneral::AttributeValue(
                                               kzGeneral::ReadAttributes(line), u"messageid"));
                if (slot > 0 && !mRequests[slot].Answered && !mRequests[slot].EndedUnread) {
                    mRequests[slot].EndedUnread = true;
                    trace(QStringLiteral("Reply not understood: %1 ends the request %2 unanswered")
                              .arg(keyword.left(64), mRequests[slot].Keyword));
                } else {
                    trace(QStringLiteral("Line dropped: %1 is no reply keyword").arg(keyword.left(64)));
                }
                continue;
            }
            // One pass over the line: a log section's params run to hundreds of kilobytes.
            const QList<kzGeneral::tyAttribute> entries = kzGeneral::ReadAttributes(line);
            msgID = kzGeneral::AttributeValue(entries, u"messageid");
            const int32_t slot = FindRequest(msgID);
            const bool waited = slot > 0 && !mRequests[slot].Answered && !mRequests[slot].EndedUnread;
            const bool selection = !msgID.isEmpty() && msgID == mSelectionMsgID;
            // A line with a request's id answers it only with one of its replies.
            const QString request = waited      ? mRequests[slot].Keyword
                                    : selection ? QStringLiteral("KIVC_SELECTDB")
                                                : QString();
            const bool answers =
                !request.isEmpty() && (key == kKeepAlive || repliesByRequest().value(request).contains(key));
            // The server also sends log sections unasked: one under another
            // request's id is taken as such.
            const bool section = key == QLatin1String("KIVS_LOGSECTION");
            if (!request.isEmpty() && !answers && !section) {
                trace(QStringLiteral("Reply dropped: %1 does not answer %2").arg(keyword.left(64), request));
                continue;
            }
            if (selection && answers && key != kKeepAlive)
                mSelectionMsgID.clear();
            if (!answers) {
                // Only what the server sends unasked is taken without a request.
                if (!section) {
                    trace(
                        QStringLiteral("Reply dropped: %1 answers no waiting request").arg(keyword.left(64)));
                    continue;
                }
                msgID.clear();
            }
            params = kzGeneral::AttributeValue(entries, u"params");
        }
        try {
            DispatchReply(keyword, msgID, params);
        } catch (const std::exception& e) {
            // A reply that cannot be read still ends its request.
            trace(QStringLiteral("Reply %1 could not be read: %2")
                      .arg(keyword.left(64), QString::fromLocal8Bit(e.what())));
        }
        // A handler may have released the channel, or connected again: the
        // buffer and the reader are then the new connection's.
        if (!alive || serial != mConnectionSerial)
            return;
        if (ConnectionClosed) {
            // Whatever else came on a connection now closed answers nothing.
            ReceiveBuffer.clear();
            mScanned = 0;
            ReaderBusy = false;
            return;
        }
        if (!plus && !msgID.isEmpty())
            MarkRequestAnswered(msgID);
    }
    ReceiveBuffer.remove(0, pos);
    mScanned = ReceiveBuffer.size();
    // A line that never ends would grow without end.
    if (!ReceiveBuffer.isEmpty()) {
        if (const qsizetype limit = LineLimit(0); ReceiveBuffer.size() > limit) {
            refuseLine(limit);
            return;
        }
    }
    ReaderBusy = false;
}

std::shared_ptr<cDatabaseInfo> cNetClientCmdChannel::ParseDatabaseInfo(const QString& Text) const
{
    if (Text.isEmpty())
        return nullptr;
    auto info = std::make_shared<cDatabaseInfo>();
    info->LoadFromText(Text);
    return info->Name.isEmpty() ? nullptr : info;
}

void cNetClientCmdChannel::DispatchReply(const QString& Keyword, QString& MsgID, const QString& Params)
{
    const QString key = Keyword.toUpper();
    tyPendingRequest& slot = mRequests[FindRequest(MsgID)];
    slot.ReplyKeyword = key;
    auto text = [&Params](const char* name) { return readAttribute(Params, QString::fromLatin1(name)); };
    auto raw = [&Params](const char* name) {
        return readAttribute(Params, QString::fromLatin1(name), false);
    };
    auto isOne = [&](const char* name) { return valueOf(text(name)) == 1.0; };
    auto nonZero = [&](const char* name) { return valueOf(text(name)) != 0.0; };

    if (key == QLatin1String("+CONNECTREFUSED")) {
        ServerAccepted = false;
        // The refusal answers the connect request: a later acceptance is too late.
        if (const int32_t connect = FindRequest(mConnectMsgID))
            mRequests[connect].ReplyKeyword = key;
        MarkRequestAnswered(mConnectMsgID);
        emit ConnectionFail(Params);
    } else if (key == QLatin1String("KIVS_CONNECTED")) {
        const QString settings = text("settings");
        auto inner = [&settings](const char* name) {
            return readAttribute(settings, QString::fromLatin1(name));
        };
        AllowClearServerCache = valueOf(inner("allowcacheclear")) == 1.0;
        AllowBlankPasswordLogins = valueOf(inner("allowblankpasswords")) == 1.0;
        if (Globals.SetLastHDReference)
            Globals.SetLastHDReference(QString::number(wholeOf(inner("lasthdref"))));
        ServerAccepted = true;
        emit Connected();
    } else if (key == QLatin1String("KIVS_CONNECTFAIL")) {
        ServerAccepted = false;
        emit ConnectionFail(QStringLiteral("The server refused your connection. ") + text("reason"));
    } else if (key == QLatin1String("KIVS_LOGGEDIN")) {
        cUserManager manager;
        std::shared_ptr<cUser> user = manager.NewUser(0);
        if (Globals.SetCurrentUser)
            Globals.SetCurrentUser(user);
        if (!user) {
            LoginStatus = lsNoAnswer;
            return;
        }
        user->LoadVCard(text("vcard"));
        user->UserGUID = text("guid");
        user->LoginName = text("loginname");
        user->Permissions().RemEditOnAirHour = nonZero("RemEditOnAirHour");
        // The profile's size is judged before it is unescaped (at most three characters a byte).
        const QString escapedPrx = raw("prxfiledata");
        QString prx;
        const bool prxTaken = escapedPrx.size() <= 3 * kMaxPrxFile;
        if (prxTaken)
            prx = cGeneralFunctions::UnescapeText(escapedPrx);
        else
            trace(QStringLiteral("Login reply: the profile of %1 characters was not taken")
                      .arg(escapedPrx.size()));
        const QString prxPath = mSettings ? mSettings->PRXFile : QString();
        QString format = text("VoiceLinkFormat");
        format = replaceParameter(format, QStringLiteral("WMAPrxFile"), prxPath);
        clsVoiceLinkFormat->setFormatText(format);
        // The profile is written whole or not at all, and only when it is of sane size.
        if (!prxPath.isEmpty() && prxTaken && prx.size() <= kMaxPrxFile)
            kzos::atomicWriteFile(prxPath.toStdString(),
                                  kzos::toCp1252(prx + QStringLiteral("\r\n")).toStdString(), nullptr,
                                  {.unlessSame = true});
        LoginStatus = lsLoggedIn;
    } else if (key == QLatin1String("KIVS_LOGINFAIL")) {
        const int32_t reason = wholeOf(text("reason"));
        // A refusal without a reason is still a refusal.
        LoginStatus = reason == 0 ? lsNoAnswer : reason;
    } else if (key == QLatin1String("KIVS_DBLIST")) {
        // Each database needs an attribute of its own in the reply, so no count
        // beyond the reply's length can name more: a wild one costs no hang.
        const int32_t count =
            static_cast<int32_t>(std::min<qsizetype>(wholeOf(text("count")), Params.size()));
        auto list = std::make_shared<cDatabaseList>();
        for (int32_t i = 1; i <= count; ++i) {
            auto info =
                ParseDatabaseInfo(readAttribute(Params, QStringLiteral("database") + QString::number(i)));
            if (info)
                list->Add(info);
        }
        QString chosen;
        if (list->Count() == 0)
            emit DatabaseOpenFail(nullptr, QStringLiteral("There are no databases available"));
        else if (list->Count() == 1)
            chosen = list->Item(1)->Name;
        else {
            // The choice may run the event loop; a connection lost, made
            // again or a channel gone meanwhile sends nothing.
            const kzos::WaitGuard alive(this);
            const uint64_t serial = mConnectionSerial;
            emit ChooseDatabase(list, chosen);
            if (!alive || ConnectionClosed || serial != mConnectionSerial)
                return;
        }
        if (!chosen.isEmpty()) {
            QString params = addParameter(QString(), QStringLiteral("DBID"), chosen);
            const QString id = SendCommand(QStringLiteral("KIVC_SELECTDB"), params);
            if (id.isEmpty())
                emit DatabaseOpenFail(list->Item(chosen), QStringLiteral("Unable to contact server"));
            // Its answer comes after the release, and is still awaited.
            mSelectionMsgID = id;
            ReleaseRequest(id);
        }
    } else if (key == QLatin1String("KIVS_DBSELECTED")) {
        auto info = ParseDatabaseInfo(text("database"));
        if (!info) {
            emit DatabaseOpenFail(nullptr, QStringLiteral("Server Data Corrupted in transit"));
            return;
        }
        mDatabaseSettingsSerial = text("settings");
        emit DatabaseOpened(info);
    } else if (key == QLatin1String("KIVS_DBSELECTFAIL")) {
        auto info = ParseDatabaseInfo(text("database"));
        if (!info)
            emit DatabaseOpenFail(nullptr, QStringLiteral("Server Data Corrupted in transit"));
        else
            emit DatabaseOpenFail(info, raw("reason"));
    } else if (key == QLatin1String("KIVS_AUDIOREADY")) {
        slot.Result = true;
        auto item = std::make_shared<cHDItem>();
        item->Deserialise(text("hditem"));
        slot.ReplyObject = item;
        slot.ReplyLong1 = wholeOf(text("filelength"));
        slot.ReplyLong2 = wholeOf(text("audiopart"));
        slot.ReplyDate = stringToDouble(text("modified"));
        DownloadModified = slot.ReplyDate;
        DownloadLength = slot.ReplyLong1;
    } else if (key == QLatin1String("KIVS_SENDAUDIO")) {
        slot.Result = true;
        slot.ReplyLong1 = wholeOf(text("profile"));
        slot.ReplyText = text("prxfile");
    } else if (key == QLatin1String("KIVS_HDREFUNAVAIL")) {
        slot.Result = false;
        emit HDItemUnavailable(text("hdref"), text("reason"));
    } else if (key == QLatin1String("KIVS_LOGSECTION")) {
        const bool logOpen = Globals.IsStationLogOpen && Globals.IsStationLogOpen();
        if (!logOpen || Params.isEmpty())
            return;
        auto items = std::make_shared<cLogItems>();
        // No more items than were asked for are read, whatever the reply holds.
        const int32_t most = slot.MaxItems > 0 ? std::min(slot.MaxItems, kMaxSectionItems) : kMaxSectionItems;
        int32_t taken = 0;
        for (qsizetype from = 0; from <= Params.size();) {
            qsizetype comma = Params.indexOf(QLatin1Char(','), from);
            if (comma < 0)
                comma = Params.size();
            const QStringView piece = QStringView(Params).mid(from, comma - from);
            from = comma + 1;
            if (!piece.startsWith(QLatin1String("ref"), Qt::CaseInsensitive))
                continue;
            if (taken == most) {
                trace(QStringLiteral("Log section cut at %1 items").arg(most));
                break;
            }
            auto item = std::make_shared<cLogItem>();
            bool isEntry = false;
            item->Deserialise(piece, true, isEntry);
            if (item->HDItem && Globals.GetHDAudioFileName)
                item->HDItem->AudioFileName = Globals.GetHDAudioFileName(item->HDReference);
            items->Add(item);
            ++taken;
        }
        slot.ReplyObject = items;
        emit LogSection(items, nonZero("DisplayOnly"));
    } else if (key == QLatin1String("KIVS_ITEMADDED") || key == QLatin1String("KIVS_HDITEMDELETED") ||
               key == QLatin1String("KIVS_CONVTOVOICELINK") || key == QLatin1String("KIVS_HOURDELETED") ||
               key == QLatin1String("KIVS_HOURMODECHANGED")) {
        slot.Result = isOne("result");
    } else if (key == QLatin1String("KIVS_LOGENTRYOK") || key == QLatin1String("KIVS_HDREFVALID")) {
        slot.Result = true;
    } else if (key == QLatin1String("KIVS_LOGENTRYBAD") || key == QLatin1String("KIVS_HDREFINVALID")) {
        slot.Result = false;
    } else if (key == QLatin1String("KIVS_CURRENTHOUR")) {
        slot.ReplyTime = protocolTextToSplitDate(text("time"));
    } else if (key == QLatin1String("KIVS_LOGISEMPTY")) {
        slot.Result = wholeOf(raw("value")) == 1;
    } else if (key == QLatin1String("KIVS_LOGITEMMOVED")) {
        slot.ReplyReference = stringToDouble(text("destref"));
    } else if (key == QLatin1String("KIVS_LOGITEMMOVEFAIL")) {
        slot.ReplyReference = 0;
    } else if (key == QLatin1String("KIVS_LOGITEMNOTES") || key == QLatin1String("KIVS_HDITEMNOTES")) {
        slot.ReplyText = text("notes");
    } else if (key == QLatin1String("KIVS_NEXTEMPTYHDBYITEMTYPE")) {
        slot.ReplyText = text("HDRef");
    } else if (key == QLatin1String("KIVC_LOGREFERENCE")) {
        slot.ReplyReference = stringToDouble(text("newreference"));
    } else if (key == QLatin1String("KIVC_LOGREFOFFSET")) {
        slot.ReplyReference = stringToDouble(text("newreference"));
        slot.ReplyLong1 = nonZero("EndReached") ? -1 : 0;
    } else if (key == QLatin1String("KIVC_LOGHOURINFO")) {
        slot.ReplyReference = stringToDouble(text("reference"));
        slot.ReplySingle = stringToSingle(text("EstLength"));
        slot.ReplyLong1 = wholeOf(text("HourMode"));
        slot.ReplyLong2 = nonZero("AutoFade") ? -1 : 0;
        slot.ReplyText = text("ShowName");
    } else if (key == QLatin1String("KIVS_HDMODIFIED")) {
        slot.ReplyDate = stringToDouble(text("date"));
    } else if (key == QLatin1String("KIVS_SENDHDREFERENCE")) {
        slot.ReplyText = text("reference");
    } else if (key == QLatin1String("KIVS_KEEPALIVE")) {
        // The station works on one request at a time: a request awaited that
        // went out after this one waits behind it, so its idle time starts
        // again too, and it does not end unanswered while the station works.
        const int32_t kept = FindRequest(MsgID);
        for (int32_t i = 1; kept > 0 && i < mRequests.size(); ++i) {
            tyPendingRequest& other = mRequests[i];
            if (other.MsgID == MsgID || (!other.MsgID.isEmpty() && other.Awaited && !other.Answered &&
                                         other.Sent > mRequests[kept].Sent))
                other.LastActivity = steady_clock::now();
        }
        MsgID.clear();
        const QString op = raw("op").toLower();
        const auto percent = static_cast<int16_t>(std::clamp(wholeOf(raw("prg")), 0, 100));
        if (op == QLatin1String("compress"))
            emit HDDownloadPrepareProgress(DownloadHDRef, percent);
        else if (op == QLatin1String("decompress"))
            emit HDUploadSaveProgress(UploadHDRef, percent);
        if (Globals.CancelOperation && Globals.CancelOperation())
            SendCommand(QStringLiteral("KIVC_CANCELCOMPRESS"), QString());
    }
}

int32_t cNetClientCmdChannel::Login(const QString& strUserName, const QString& strPassword)
{
    if (!accepted())
        return lsNoAnswer;
    QString params = addParameter(QString(), QStringLiteral("username"), strUserName);
    params = addParameter(params, QStringLiteral("password"), strPassword);
    int32_t result = lsNoAnswer;
    const kzos::WaitGuard alive(this);
    Request(
        QStringLiteral("KIVC_LOGIN"), params,
        [this, &result](const tyPendingRequest& slot) {
            if (slot.ReplyKeyword == QLatin1String("KIVS_LOGGEDIN") ||
                slot.ReplyKeyword == QLatin1String("KIVS_LOGINFAIL"))
                result = LoginStatus;
        },
        0, mLoginTimeout);
    // Only a login reply logs in: silence or another answer leaves the
    // connection without a user, so the database requests stay shut.
    if (result == lsNoAnswer && alive)
        LoginStatus = lsNoAnswer;
    return result;
}

bool cNetClientCmdChannel::GetAvailableDatabases()
{
    if (LoginStatus != lsLoggedIn)
        return false;
    return Request(QStringLiteral("KIVC_GETDBLIST"), QString(), nullptr) != enRequestOutcome::NotSent;
}

bool cNetClientCmdChannel::SelectDatabase(const QString& strID)
{
    if (LoginStatus != lsLoggedIn)
        return false;
    return Request(QStringLiteral("KIVC_SELECTDB"), addParameter(QString(), QStringLiteral("DBID"), strID),
                   nullptr) != enRequestOutcome::NotSent;
}

kzos::tySplitDate cNetClientCmdChannel::GetCurrentHour()
{
    kzos::tySplitDate result;
    Request(QStringLiteral("KIVC_GETCURRENTHOUR"), QString(),
            [&result](const tyPendingRequest& slot) { result = slot.ReplyTime; });
    return result;
}

std::shared_ptr<cLogItems> cNetClientCmdChannel::GetLogSection(double dStartRef, double dEndRef,
                                                               int32_t lNumEntries, bool DisplayOnly)
{
    if (!accepted())
        return nullptr;
    QString params = addParameter(QString(), QStringLiteral("numitems"), QString::number(lNumEntries));
    params = addParameter(params, QStringLiteral("startref"), doubleToString(dStartRef));
    params = addParameter(params, QStringLiteral("endref"), doubleToString(dEndRef));
    params = addParameter(params, QStringLiteral("DisplayOnly"), flag(DisplayOnly));
    std::shared_ptr<cLogItems> result;
    Request(
        QStringLiteral("KIVC_GETLOGSECTION"), params,
        [&result](const tyPendingRequest& slot) {
            result = std::static_pointer_cast<cLogItems>(slot.ReplyObject);
        },
        std::max(lNumEntries, 0));
    return result;
}

bool cNetClientCmdChannel::IsLogEmpty()
{
    if (!accepted())
        return false;
    bool result = true;
    const enRequestOutcome outcome =
        Request(QStringLiteral("KIVC_ISLOGEMPTY"), QString(),
                [&result](const tyPendingRequest& slot) { result = slot.Result; });
    return outcome != enRequestOutcome::NotSent && result;
}

std::shared_ptr<cLogItem> cNetClientCmdChannel::OneLogItem(const QString& Params)
{
    if (!accepted())
        return nullptr;
    std::shared_ptr<cLogItem> result;
    Request(
        QStringLiteral("KIVC_GETLOGSECTION"), Params,
        [&result](const tyPendingRequest& slot) {
            auto items = std::static_pointer_cast<cLogItems>(slot.ReplyObject);
            if (items && items->Count() >= 1)
                result = items->Item(1);
        },
        1);
    return result;
}

namespace {

QString oneItemParams(const char* countName, double Reference, const char* op)
{
    QString params = addParameter(QString(), QString::fromLatin1(countName), QStringLiteral("1"));
    params = addParameter(params, QStringLiteral("startref"), doubleToString(Reference));
    return addParameter(params, QStringLiteral("op"), QString::fromLatin1(op));
}

} // namespace

std::shared_ptr<cLogItem> cNetClientCmdChannel::GetLogItem(double Reference, bool DisplayOnly)
{
    QString params = addParameter(QString(), QStringLiteral("numitems"), QStringLiteral("1"));
    params = addParameter(params, QStringLiteral("startref"), doubleToString(Reference));
    params = addParameter(params, QStringLiteral("DisplayOnly"), flag(DisplayOnly));
    params = addParameter(params, QStringLiteral("op"), QStringLiteral("item"));
    return OneLogItem(params);
}

std::shared_ptr<cLogItem> cNetClientCmdChannel::GetFirstLogItem(double Reference)
{
    return OneLogItem(oneItemParams("numitems", Reference, "first"));
}

std::shared_ptr<cLogItem> cNetClientCmdChannel::GetLastLogItem(double Reference)
{
    return OneLogItem(oneItemParams("numitems", Reference, "last"));
}

std::shared_ptr<cLogItem> cNetClientCmdChannel::GetHourStartLogItem(double Reference)
{
    return OneLogItem(oneItemParams("count", Reference, "hourstart"));
}

std::shared_ptr<cLogItem> cNetClientCmdChannel::GetNextLogItem(double Reference)
{
    return OneLogItem(oneItemParams("numitems", Reference, "next"));
}

std::shared_ptr<cLogItem> cNetClientCmdChannel::GetPreviousLogItem(double Reference)
{
    return OneLogItem(oneItemParams("numitems", Reference, "prev"));
}

QString cNetClientCmdChannel::GetLogItemNotes(double Reference, int32_t NotesType)
{
    if (!accepted() || Reference == 0)
        return QString();
    QString params = addParameter(QString(), QStringLiteral("reference"), doubleToString(Reference));
    params = addParameter(params, QStringLiteral("type"), QString::number(NotesType));
    QString result;
    Request(QStringLiteral("KIVC_GETLOGITEMNOTES"), params,
            [&result](const tyPendingRequest& slot) { result = slot.ReplyText; });
    return result;
}

double cNetClientCmdChannel::LogReferenceRequest(const QString& Params)
{
    if (!accepted())
        return 0;
    double result = 0;
    Request(QStringLiteral("KIVC_GETLOGREFERENCE"), Params,
            [&result](const tyPendingRequest& slot) { result = slot.ReplyReference; });
    return result;
}

double cNetClientCmdChannel::GetLogFirstReference(double Reference)
{
    QString params = addParameter(QString(), QStringLiteral("reference"), doubleToString(Reference));
    return LogReferenceRequest(addParameter(params, QStringLiteral("op"), QStringLiteral("first")));
}

double cNetClientCmdChannel::GetLogFirstReferenceBySQL(const QString& SQLWhere, const QString& SQLOrder)
{
    QString params = addParameter(QString(), QStringLiteral("op"), QStringLiteral("firstbysql"));
    params = addParameter(params, QStringLiteral("SQLWhere"), SQLWhere);
    return LogReferenceRequest(addParameter(params, QStringLiteral("SQLOrder"), SQLOrder));
}

double cNetClientCmdChannel::GetLogFirstReferenceByEstSD(const kzos::tySplitDate& sdEstDate)
{
    QString params = addParameter(QString(), QStringLiteral("op"), QStringLiteral("firstbyestdate"));
    return LogReferenceRequest(
        addParameter(params, QStringLiteral("EstDateXML"), formatISODateTime(sdEstDate)));
}

double cNetClientCmdChannel::GetLogLastReference(double Reference)
{
    QString params = addParameter(QString(), QStringLiteral("reference"), doubleToString(Reference));
    return LogReferenceRequest(addParameter(params, QStringLiteral("op"), QStringLiteral("last")));
}

bool cNetClientCmdChannel::GetHourInfo(double Reference, float& EstLength, int32_t& HourMode, bool& AutoFade,
                                       QString& ShowName)
{
    if (!accepted())
        return false;
    bool answered = false;
    Request(QStringLiteral("KIVC_GETLOGHOURINFO"),
            addParameter(QString(), QStringLiteral("reference"), doubleToString(Reference)),
            [&](const tyPendingRequest& slot) {
                EstLength = slot.ReplySingle;
                HourMode = slot.ReplyLong1;
                AutoFade = slot.ReplyLong2 != 0;
                ShowName = slot.ReplyText;
                answered = true;
            });
    return answered;
}

std::optional<double> cNetClientCmdChannel::GetLogItemReferenceByOffset(double Reference, int32_t Offset,
                                                                        bool& ReturnEndReached)
{
    if (!accepted())
        return std::nullopt;
    QString params = addParameter(QString(), QStringLiteral("reference"), doubleToString(Reference));
    params = addParameter(params, QStringLiteral("offset"), QString::number(Offset));
    std::optional<double> result;
    Request(QStringLiteral("KIVC_GETLOGREFOFFSET"), params, [&](const tyPendingRequest& slot) {
        result = slot.ReplyReference;
        ReturnEndReached = slot.ReplyLong1 != 0;
    });
    return result;
}

bool cNetClientCmdChannel::SendLogItem(const std::shared_ptr<cLogItem>& clsLogItem)
{
    if (!accepted() || !clsLogItem)
        return false;
    bool result = false;
    const kzos::WaitGuard alive(this);
    const bool sent =
        Request(QStringLiteral("KIVC_SENDLOGENTRY"),
                addParameter(QString(), QStringLiteral("logitem"), clsLogItem->Serialise(false)),
                [&result](const tyPendingRequest& slot) { result = slot.Result; }) !=
        enRequestOutcome::NotSent;
    if (sent && alive) {
        // The handlers refresh the caches: the save's outcome is still the one read.
        const KeepOutcome keep(this);
        emit LogItemSaved(clsLogItem);
    }
    return result;
}

bool cNetClientCmdChannel::DeleteRestoreItem(double Reference, bool DeletePermanently,
                                             bool DeleteVoiceLinkAudio)
{
    if (!accepted())
        return false;
    QString params = addParameter(QString(), QStringLiteral("reference"), doubleToString(Reference));
    params = addParameter(params, QStringLiteral("deletepermanent"), flag(DeletePermanently));
    params = addParameter(params, QStringLiteral("deletevoice"), flag(DeleteVoiceLinkAudio));
    // Only the server's confirmation counts, not any line with our id.
    bool deleted = false;
    Request(QStringLiteral("KIVC_DELETERESTOREITEM"), params, [&deleted](const tyPendingRequest& slot) {
        deleted = slot.ReplyKeyword == QLatin1String("KIVS_ITEMDELETED");
    });
    return deleted;
}

double cNetClientCmdChannel::MoveLogItem(double SourceReference, double DestInsertBeforeReference)
{
    if (!accepted())
        return 0;
    QString params = addParameter(QString(), QStringLiteral("sourceref"), doubleToString(SourceReference));
    params = addParameter(params, QStringLiteral("destref"), doubleToString(DestInsertBeforeReference));
    double result = 0;
    Request(QStringLiteral("KIVC_MOVELOGITEM"), params,
            [&result](const tyPendingRequest& slot) { result = slot.ReplyReference; });
    return result;
}

bool cNetClientCmdChannel::ResultRequest(const QString& Keyword, const QString& Params)
{
    if (!accepted())
        return false;
    bool result = false;
    Request(Keyword, Params, [&result](const tyPendingRequest& slot) { result = slot.Result; });
    return result;
}

bool cNetClientCmdChannel::ConvertToVoiceLinkItem(double Reference)
{
    return ResultRequest(QStringLiteral("KIVC_CONVERTITEMTOVOICELINK"),
                         addParameter(QString(), QStringLiteral("reference"), doubleToString(Reference)));
}

bool cNetClientCmdChannel::DeleteRestoreHour(double Reference, bool bDelete, bool bPermanent)
{
    QString params = addParameter(QString(), QStringLiteral("reference"), doubleToString(Reference));
    params = addParameter(params, QStringLiteral("deletehour"), flag(bDelete));
    params = addParameter(params, QStringLiteral("harddelete"), flag(bPermanent));
    return ResultRequest(QStringLiteral("KIVC_DELETERESTOREHOUR"), params);
}

bool cNetClientCmdChannel::ChangeHourMode(double Reference, int32_t PlayoutMode, bool AutoFade)
{
    QString params = addParameter(QString(), QStringLiteral("reference"), doubleToString(Reference));
    params = addParameter(params, QStringLiteral("playoutmode"), QString::number(PlayoutMode));
    params = addParameter(params, QStringLiteral("autofade"), flag(AutoFade));
    return ResultRequest(QStringLiteral("KIVC_CHANGEHOURMODE"), params);
}

bool cNetClientCmdChannel::LockItem(double Reference)
{
    QString params = addParameter(QString(), QStringLiteral("reference"), doubleToString(Reference));
    const QString id = SendCommand(QStringLiteral("KIVC_LOCKITEM"),
                                   addParameter(params, QStringLiteral("lock"), flag(true)));
    if (id.isEmpty())
        return false;
    ReleaseRequest(id);
    return true;
}

bool cNetClientCmdChannel::UnLockItem(double Reference)
{
    QString params = addParameter(QString(), QStringLiteral("reference"), doubleToString(Reference));
    const QString id = SendCommand(QStringLiteral("KIVC_LOCKITEM"),
                                   addParameter(params, QStringLiteral("lock"), flag(false)));
    if (id.isEmpty())
        return false;
    ReleaseRequest(id);
    return true;
}

bool cNetClientCmdChannel::AddHDItemToLog(double Reference, const QString& HDReference, bool Sweeper,
                                          bool ReplaceEntry)
{
    if (HDReference.isEmpty())
        return false;
    QString params = addParameter(QString(), QStringLiteral("reference"), doubleToString(Reference));
    params = addParameter(params, QStringLiteral("HDReference"), HDReference);
    params = addParameter(params, QStringLiteral("replaceentry"), flag(ReplaceEntry));
    params = addParameter(params, QStringLiteral("sweeper"), flag(Sweeper));
    return ResultRequest(QStringLiteral("KIVC_ADDHDITEM"), params);
}

bool cNetClientCmdChannel::AddHDOrLibItemToLog(double Reference, const QString& HDReference,
                                               bool ReplaceEntry)
{
    if (HDReference.isEmpty())
        return false;
    QString params = addParameter(QString(), QStringLiteral("reference"), doubleToString(Reference));
    params = addParameter(params, QStringLiteral("HDReference"), HDReference);
    params = addParameter(params, QStringLiteral("replaceentry"), flag(ReplaceEntry));
    return ResultRequest(QStringLiteral("KIVC_ADDHDORLIBITEM"), params);
}

// ---- Carts and audio transfers ----

namespace {

int16_t percentOf(double part, double total)
{
    const double p = std::nearbyint(part / total * 100.0);
    return static_cast<int16_t>(std::clamp(p, 0.0, 100.0));
}

QString flagText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

void cNetClientCmdChannel::ConnectTransferHandlers()
{
    cNetDataChannel* data = clsDataChannel.get();
    connect(
        data, &cNetDataChannel::GetRefType, this,
        [](const QString&, int32_t& eRefType) { eRefType = drtFile; }, Qt::DirectConnection);
    connect(
        data, &cNetDataChannel::GetRefData, this,
        [this](const QString& strRef, bool bIsUpload, QString& strData) {
            if (!mSettings)
                return;
            if (!QFileInfo(mSettings->CachePath).isDir() && !QDir().mkpath(mSettings->CachePath))
                return;
            const QString base = TransferBase(strRef);
            if (base.isEmpty())
                return;
            if (bIsUpload)
                TransferFileName = clsVoiceLinkFormat->FormatType == 16 ? base + QStringLiteral(".wma")
                                   : UploadFileName.isEmpty()           ? CachedAudioFile(strRef)
                                                                        : UploadFileName;
            else
                TransferFileName = base + QStringLiteral(".wma");
            strData = TransferFileName;
        },
        Qt::DirectConnection);
    connect(
        data, &cNetDataChannel::DataReceived, this,
        [this](const QString&, const QString& strData, bool& bDeleteFile) {
            if (!QFileInfo::exists(strData))
                return;
            if (QFileInfo::exists(TransferFileName)) {
                QFile file(TransferFileName);
                if (file.open(QIODevice::ReadWrite) && file.setFileTime(kzos::oleToDateTime(DownloadModified),
                                                                        QFileDevice::FileModificationTime))
                    TransferReceived = true;
            }
            bDeleteFile = false;
        },
        Qt::DirectConnection);
    connect(
        data, &cNetDataChannel::ReceivedProgress, this,
        [this](int32_t iBytesReceived, bool& bCancel) {
            if (DownloadLength > 0)
                emit HDDownloadProgress(DownloadHDRef, percentOf(iBytesReceived, DownloadLength), bCancel);
            if (Globals.CancelOperation && Globals.CancelOperation())
                bCancel = true;
        },
        Qt::DirectConnection);
    connect(
        data, &cNetDataChannel::SendProgress, this,
        [this](int32_t iBytesSent, int32_t iBytesTotal, bool& bCancel) {
            if (iBytesTotal > 0)
                emit HDUploadProgress(UploadHDRef, percentOf(iBytesSent, iBytesTotal), bCancel);
        },
        Qt::DirectConnection);
    connect(data, &cNetDataChannel::ConnectionClose, this, [this] { TransferEnded = true; });
    connect(data, &cNetDataChannel::ConnectionFail, this, [this](const QString&) { TransferEnded = true; });

    cAudioCompress* comp = clsCompressor.get();
    connect(comp, &cAudioCompress::CompressStarted, this, &cNetClientCmdChannel::CompressStarted,
            Qt::DirectConnection);
    connect(comp, &cAudioCompress::CompressProgress, this, &cNetClientCmdChannel::CompressProgress,
            Qt::DirectConnection);
    connect(comp, &cAudioCompress::CompressFinished, this, &cNetClientCmdChannel::CompressFinished,
            Qt::DirectConnection);
    connect(comp, &cAudioCompress::DeCompressStarted, this, &cNetClientCmdChannel::DeCompressStarted,
            Qt::DirectConnection);
    connect(comp, &cAudioCompress::DeCompressProgress, this, &cNetClientCmdChannel::DeCompressProgress,
            Qt::DirectConnection);
    connect(comp, &cAudioCompress::DeCompressFinished, this, &cNetClientCmdChannel::DeCompressFinished,
            Qt::DirectConnection);

    cPeakFile* peaks = mclsPeakFile.get();
    connect(peaks, &cPeakFile::ScanAudioStart, this, &cNetClientCmdChannel::PeakScanStarted,
            Qt::DirectConnection);
    connect(
        peaks, &cPeakFile::ScanAudioProgress, this,
        [this](int32_t percent) {
            bool cancel = false;
            emit PeakScanProgress(percent, cancel);
            if (cancel)
                mclsPeakFile->CancelScan();
        },
        Qt::DirectConnection);
    connect(peaks, &cPeakFile::ScanAudioEnd, this, &cNetClientCmdChannel::PeakScanFinished,
            Qt::DirectConnection);
}

QString cNetClientCmdChannel::TransferBase(const QString& HDRef) const
{
    return mSettings ? mSettings->GetHDRefBaseFilename(HDRef) : QString();
}

QString cNetClientCmdChannel::CachedAudioFile(const QString& HDRef) const
{
    if (Globals.GetHDAudioFileName)
        return Globals.GetHDAudioFileName(HDRef);
    const QString base = TransferBase(HDRef);
    return base.isEmpty() ? QString() : base + QStringLiteral(".wav");
}

QString cNetClientCmdChannel::FindNextEmptyHDByItemType(int32_t ItemType, int32_t ItemLocation,
                                                        bool ReserveHDItem)
{
    if (!accepted())
        return QString();
    QString params = addRawParameter(QString(), QStringLiteral("ItemType"), QString::number(ItemType));
    params = addRawParameter(params, QStringLiteral("ItemLocation"), QString::number(ItemLocation));
    params = addRawParameter(params, QStringLiteral("ReserveHDItem"), flagText(ReserveHDItem));
    QString result;
    Request(QStringLiteral("KIVC_FINDNEXTEMPTYHDBYITEMTYPE"), params,
            [&](const tyPendingRequest& slot) { result = slot.ReplyText; });
    return result;
}

QString cNetClientCmdChannel::GetHDReference(const QString& HDRef, int32_t eType)
{
    if (!accepted())
        return QString();
    static const char* const kWords[] = {"first", "firstempty", "firstused", "last", "next", "previous"};
    const QString word = eType >= 0 && eType <= 5 ? QString::fromLatin1(kWords[eType]) : QString();
    QString params = addParameter(QString(), QStringLiteral("reference"), HDRef);
    params = addParameter(params, QStringLiteral("action"), word);
    QString result;
    Request(QStringLiteral("KIVC_GETHDREFERENCE"), params,
            [&](const tyPendingRequest& slot) { result = slot.ReplyText; });
    return result;
}

double cNetClientCmdChannel::GetAudioLastModified(const QString& HDRef)
{
    if (!accepted())
        return 0;
    double result = 0;
    Request(QStringLiteral("KIVC_GETHDMODIFIED"), addParameter(QString(), QStringLiteral("hdref"), HDRef),
            [&](const tyPendingRequest& slot) { result = slot.ReplyDate; });
    return result;
}

bool cNetClientCmdChannel::DeleteHDItem(const QString& Reference)
{
    if (!accepted())
        return false;
    return ResultRequest(QStringLiteral("KIVC_DELETEHDITEM"),
                         addParameter(QString(), QStringLiteral("reference"), Reference));
}

bool cNetClientCmdChannel::IsHDRefValid(const QString& HDRef, const QString& StartRef, const QString& EndRef)
{
    if (!accepted())
        return false;
    QString params = addParameter(QString(), QStringLiteral("HDRef"), HDRef);
    if (!StartRef.trimmed().isEmpty())
        params = addParameter(params, QStringLiteral("StartRef"), StartRef);
    if (!EndRef.trimmed().isEmpty())
        params = addParameter(params, QStringLiteral("EndRef"), EndRef);
    bool result = false;
    Request(QStringLiteral("KIVC_ISHDREFVALID"), params,
            [&](const tyPendingRequest& slot) { result = slot.Result; });
    return result;
}

QString cNetClientCmdChannel::GetHDItemNotes(const QString& HDRef, int32_t NotesType)
{
    if (!accepted() || HDRef.isEmpty())
        return QString();
    QString params = addParameter(QString(), QStringLiteral("reference"), HDRef);
    params = addParameter(params, QStringLiteral("type"), QString::number(NotesType));
    QString result;
    Request(QStringLiteral("KIVC_GETHDITEMNOTES"), params,
            [&](const tyPendingRequest& slot) { result = slot.ReplyText; });
    return result;
}

bool cNetClientCmdChannel::WaitForTransfer()
{
    // The data connection ends the wait; so do a cancel and a spell without any
    // bytes, as every request's wait has.
    const kzos::WaitGuard alive(this);
    auto last = steady_clock::now();
    QMetaObject::Connection progress = connect(
        clsDataChannel.get(), &cNetDataChannel::ReceivedProgress, this,
        [&last](int32_t, bool&) { last = steady_clock::now(); }, Qt::DirectConnection);
    bool idle = false;
    kzos::Waiter waiter;
    waiter.setPollInterval(static_cast<int>(std::clamp<int64_t>(mIdleLimit.count() / 20, 1, 50)));
    waiter.run(
        [&] {
            if (!alive || TransferEnded)
                return true;
            if (steady_clock::now() - last > mIdleLimit) {
                idle = true;
                return true;
            }
            return false;
        },
        INT32_MAX);
    if (!alive)
        return false;
    disconnect(progress);
    if (idle && !TransferEnded) {
        // Nothing came for too long: drop the connection so no file is taken.
        TransferReceived = false;
        clsDataChannel->disconnect(this);
        clsDataChannel = std::make_unique<cNetDataChannel>();
        ConnectTransferHandlers();
    }
    return true;
}

std::shared_ptr<cHDItem> cNetClientCmdChannel::GetAudio(const QString& HDRef, int32_t InfoLevel,
                                                        bool bDownloadAudio, int32_t eAudioPart)
{
    if (!clsSocket || !accepted() || !mSettings || HDRef.isEmpty())
        return nullptr;
    QString params = addParameter(QString(), QStringLiteral("reference"), HDRef);
    params = addParameter(params, QStringLiteral("infolevel"), QString::number(InfoLevel));
    params = addParameter(params, QStringLiteral("prepareaudio"), flagText(bDownloadAudio));
    params = addParameter(params, QStringLiteral("audiopart"), QString::number(eAudioPart));
    if (bDownloadAudio)
        emit HDDownloadPrepare(HDRef);
    DownloadHDRef = HDRef;
    const QString id = SendCommand(QStringLiteral("KIVC_GETAUDIO"), params);
    if (id.isEmpty())
        return nullptr;
    if (!WaitForRequest(id))
        return nullptr;
    std::shared_ptr<cHDItem> result;
    const int32_t slotIndex = FindRequest(id);
    if (IsRequestAnswered(id) && slotIndex > 0 && mRequests[slotIndex].Result &&
        mRequests[slotIndex].ReplyKeyword == QLatin1String("KIVS_AUDIOREADY")) {
        auto item = std::static_pointer_cast<cHDItem>(mRequests[slotIndex].ReplyObject);
        const int32_t audioPart = mRequests[slotIndex].ReplyLong2;
        const QString target = CachedAudioFile(HDRef);
        if (bDownloadAudio) {
            const QString base = TransferBase(HDRef);
            if (base.isEmpty()) {
                emit HDItemUnavailable(HDRef, QStringLiteral("No audio file was received"));
                ReleaseRequest(id);
                emit HDDownloadComplete(HDRef, true);
                return nullptr;
            }
            if (!clsDataChannel->Connect(mSettings->ServerAddress, mSettings->ServerDataPort)) {
                emit HDItemUnavailable(HDRef, QStringLiteral("Unable to connect to the server's Data port!"));
                ReleaseRequest(id);
                return nullptr;
            }
            TransferEnded = false;
            TransferReceived = false;
            // A name left by an upload is that cart's recording: the clean-up
            // below must delete only a file this download was given.
            TransferFileName.clear();
            clsDataChannel->ExpectedLength = DownloadLength > 0 ? DownloadLength : -1;
            clsDataChannel->MaxLength =
                static_cast<qint64>(std::max(mSettings->CacheQuotaMB, 0)) * 1024 * 1024;
            if (!clsDataChannel->GetData(HDRef)) {
                emit HDItemUnavailable(HDRef, QStringLiteral("Unable to send the request!"));
                ReleaseRequest(id);
                return nullptr;
            }
            emit HDDownloadStarted(HDRef);
            emit NetworkActive(true);
            if (!WaitForTransfer())
                return nullptr;
            const QString download =
                TransferFileName.isEmpty() ? base + QStringLiteral(".wma") : TransferFileName;
            bool ok = item && TransferReceived;
            if (ok) {
                // The cache keeps a file only when it decoded whole: the old file
                // and marker go first, so a failure leaves nothing stale behind.
                const QString marker = base + QStringLiteral(".dlf");
                QFile::remove(marker);
                const QDateTime stamp = QFileInfo(download).lastModified();
                ok = clsCompressor->DeCompressFile(download, target, audioPart, item->Length(1));
                if (ok) {
                    CacheMarkerFile::WriteCacheMarker(marker, audioPart);
                    QFile out(target);
                    if (out.open(QIODevice::ReadWrite))
                        out.setFileTime(stamp, QFileDevice::FileModificationTime);
                    out.close();
                    int32_t framesPerPeak = 0, peakCount = 0, lengthMs = 0;
                    mclsPeakFile->ScanAudioFile(target, framesPerPeak, peakCount, lengthMs);
                    item->AudioFileName = target;
                    result = item;
                } else {
                    QFile::remove(target);
                }
            }
            if (!ok)
                emit HDItemUnavailable(HDRef, QStringLiteral("No audio file was received"));
            QFile::remove(download);
            mSettings->CheckCacheQuota();
            emit NetworkActive(false);
        } else if (item) {
            item->AudioFileName = target;
            result = item;
        }
    }
    ReleaseRequest(id);
    emit HDDownloadComplete(HDRef, result == nullptr);
    return result;
}

void cNetClientCmdChannel::CancelUpload()
{
    if (!mUploading)
        return;
    mUploadCancelled = true;
    // The save's wait ends with its request; an answer that comes later acts on nothing.
    if (!mUploadRequest.isEmpty() && !IsRequestAnswered(mUploadRequest))
        ReleaseRequest(mUploadRequest);
    clsDataChannel->Abort();
}

bool cNetClientCmdChannel::SaveAudio(QString& HDRef, const std::shared_ptr<cHDItem>& clsHDItem,
                                     int32_t InfoLevel, bool WriteCartChunk, bool bUploadFile,
                                     const QString& AudioFile)
{
    if (!clsSocket || !accepted())
        return false;
    // The channel outlives its uploads, so the flags are set back at every return.
    const kzos::WaitGuard alive(this);
    const bool outer = bUploadFile && !mUploading;
    if (outer) {
        mUploading = true;
        mUploadCancelled = false;
    }
    const auto done = qScopeGuard([this, alive, outer] {
        if (alive && outer) {
            mUploading = false;
            mUploadRequest.clear();
        }
    });
    QString params = addParameter(QString(), QStringLiteral("hdref"), HDRef);
    params = addParameter(params, QStringLiteral("HDItem.Serialisation"),
                          clsHDItem ? clsHDItem->Serialise() : QString());
    params = addParameter(params, QStringLiteral("infolevel"), QString::number(InfoLevel));
    params = addParameter(params, QStringLiteral("writecartchunk"), flagText(WriteCartChunk));
    const QString recording = AudioFile.isEmpty() ? CachedAudioFile(HDRef) : AudioFile;
    const QFileInfo times(recording);
    const QDateTime modified = times.exists() ? times.lastModified() : QDateTime::fromSecsSinceEpoch(0);
    params = addParameter(params, QStringLiteral("modified"),
                          modified.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    UploadHDRef = HDRef;
    const QString id = SendCommand(QStringLiteral("KIVC_NEWAUDIO"), params);
    if (id.isEmpty())
        return false;
    if (outer)
        mUploadRequest = id;
    if (!WaitForRequest(id))
        return false;
    if (!IsRequestAnswered(id)) {
        ReleaseRequest(id);
        return false;
    }
    const int32_t first = FindRequest(id);
    bool accepted = first > 0 && mRequests[first].Result &&
                    mRequests[first].ReplyKeyword == QLatin1String("KIVS_SENDAUDIO");
    QString source = recording;
    if (!accepted) {
        HDRef = GetHDReference(HDRef, hraFirstEmpty);
        params = cGeneralFunctions::ReplaceParameter(params, QStringLiteral("hdref"), HDRef,
                                                     QStringLiteral("="), true);
        // The cart's text names the number it is saved into, as hdref does.
        if (clsHDItem) {
            cHDItem moved = *clsHDItem;
            moved.HDReference = HDRef;
            params = cGeneralFunctions::ReplaceParameter(params, QStringLiteral("HDItem.Serialisation"),
                                                         moved.Serialise(), QStringLiteral("="), true);
        }
        ReleaseRequest(id);
        UploadHDRef = HDRef;
        // Only a whole number from 1 to 9999 names a cart and its files.
        if (!TransferBase(HDRef).isEmpty()) {
            const QString second = SendCommand(QStringLiteral("KIVC_NEWAUDIO"), params);
            if (!second.isEmpty()) {
                if (!WaitForRequest(second))
                    return false;
                const int32_t slot = FindRequest(second);
                if (IsRequestAnswered(second) && slot > 0 && mRequests[slot].Result &&
                    mRequests[slot].ReplyKeyword == QLatin1String("KIVS_SENDAUDIO")) {
                    accepted = true;
                    if (clsHDItem)
                        clsHDItem->HDReference = HDRef;
                }
                ReleaseRequest(second);
            }
        }
        // The recording follows the cart to its new number, so the upload finds it;
        // a file named by the caller stays where it is.
        if (accepted && bUploadFile && AudioFile.isEmpty()) {
            const QString moved = CachedAudioFile(HDRef);
            std::error_code failed;
            if (!moved.isEmpty() && QFileInfo::exists(recording)) {
                std::filesystem::rename(QFile::encodeName(recording).toStdString(),
                                        QFile::encodeName(moved).toStdString(), failed);
                if (!failed)
                    source = moved;
            }
        }
        if (!bUploadFile || !accepted)
            return accepted;
        return UploadAudio(HDRef, source, times);
    }
    if (!bUploadFile) {
        ReleaseRequest(id);
        return accepted;
    }
    const bool result = UploadAudio(HDRef, source, times);
    ReleaseRequest(id);
    return result;
}

bool cNetClientCmdChannel::UploadAudio(const QString& HDRef, const QString& AudioFile, const QFileInfo& Times)
{
    if (!mSettings || AudioFile.isEmpty() || mUploadCancelled)
        return false;
    if (!clsDataChannel->Connect(mSettings->ServerAddress, mSettings->ServerDataPort))
        return false;
    const auto station = Globals.StationSettings ? Globals.StationSettings() : nullptr;
    if (!station || station->NormalisePercentage < 1) {
        clsAudioCopy->setNormalise(false);
    } else {
        clsAudioCopy->setNormalise(true);
        clsAudioCopy->setNormalisationMode(station->NormalisationMode);
        clsAudioCopy->setNormalisePercentage(static_cast<float>(station->NormalisePercentage));
    }
    auto format = std::make_shared<cAudioFormat>();
    format->FormatType = 2;
    if (clsVoiceLinkFormat->FormatType == 2)
        format->setFormatText(clsVoiceLinkFormat->FormatText());
    const QString base = TransferBase(HDRef);
    const QString wma = base + QStringLiteral(".wma");
    const QDateTime stamp = Times.exists() ? Times.lastModified() : QDateTime();
    const QString temp = kzGeneral::GetTempFile(mSettings->CachePath, QFileInfo(AudioFile).suffix());
    float start = -1.0f, end = -1.0f;
    int32_t attributes = 128;
    bool silent = false;
    const int32_t copied =
        clsAudioCopy->CopyAudioFile(AudioFile, temp, format, start, end, false, attributes, silent);
    // The recording is replaced only by a copy that succeeded, in one rename.
    if (copied == 0 && QFileInfo(temp).size() > 0) {
        std::error_code ignored;
        std::filesystem::rename(QFile::encodeName(temp).toStdString(),
                                QFile::encodeName(AudioFile).toStdString(), ignored);
    }
    QFile::remove(temp);
    bool goOn = true;
    if (clsVoiceLinkFormat->FormatType == 16)
        goOn = clsCompressor->CompressFile(AudioFile, wma, clsVoiceLinkFormat->WMAProfile(), false, 0, 0);
    if (stamp.isValid()) {
        QFile file(AudioFile);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(stamp, QFileDevice::FileModificationTime);
    }
    int32_t framesPerPeak = 0, peakCount = 0, lengthMs = 0;
    mclsPeakFile->ScanAudioFile(AudioFile, framesPerPeak, peakCount, lengthMs);
    bool result = false;
    if (goOn && !mUploadCancelled) {
        emit HDUploadStarted(HDRef);
        emit NetworkActive(true);
        TransferFileName.clear();
        UploadFileName = AudioFile;
        result = clsDataChannel->PutData(HDRef);
        UploadFileName.clear();
        if (result)
            CacheMarkerFile::WriteCacheMarker(base + QStringLiteral(".dlf"), -1);
        emit NetworkActive(false);
        emit HDUploadComplete(HDRef);
    }
    QFile::remove(wma);
    return result;
}
