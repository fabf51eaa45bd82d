// The station peer's command and data ports.
#include "peer/StationPeer.h"

#include "audio/cAudioCompress.h"
#include "net/ChannelText.h"
#include "net/enLoginStatus.h"
#include "platform/os/Cp1252.h"
#include "platform/os/Folders.h"
#include "platform/os/OleDate.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/teasel/cAudioFormat.h"
#include "platform/wendlock/cUser.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

using namespace chtext;

namespace peer {
namespace {

constexpr qsizetype kMaxRequestLine = 16 * 1024 * 1024;
constexpr qsizetype kMaxDataHeader = 4096;
constexpr qint64 kDataChunk = 64 * 1024;
constexpr double kSecond = 1.0 / 86400.0;
// The item status bit of a soft-deleted entry.

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// A cart number as the store keeps it: a whole number from 1 to 9999, else 0.
int32_t cartNumber(const QString& text)
{
    static const QRegularExpression kDigits(QStringLiteral("^\\s*(\\d{1,4})\\s*$"));
    const auto m = kDigits.match(text);
    if (!m.hasMatch())
        return 0;
    const int32_t n = m.captured(1).toInt();
    return n >= 1 && n <= 9999 ? n : 0;
}

// Resets the connection instead of closing it, so the other side sees a cut.
void resetConnection(QTcpSocket* socket)
{
    const qintptr fd = socket->socketDescriptor();
    if (fd >= 0) {
        linger hard{1, 0};
        ::setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    socket->abort();
}

// Closes a connection held by a descriptor of its own: in order, or with a reset.
void closeHeld(int fd, bool reset)
{
    if (reset) {
        linger hard{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    ::close(fd);
}

} // namespace

struct StationPeer::Session {
    QPointer<QTcpSocket> Socket;
    QString Name;
    QByteArray Buffer;
    QByteArray Outgoing; // byte-by-byte replies waiting to go
    qint64 BytesOut = 0;
    // The lines after a delayed one wait for its reply.
    bool Holding = false;
    bool Accepted = false;
    bool LoggedIn = false;
    QString User;
    QString Database;
};

struct StationPeer::Transfer {
    QPointer<QTcpSocket> Socket;
    QByteArray Header;
    bool HeaderDone = false;
    QString Reference;
    std::unique_ptr<QFile> Source; // a file being sent
    bool HeaderPending = false;
    qint64 BodySent = 0;
    std::unique_ptr<QFile> Upload; // a file being received
    QString UploadTarget;
    qint64 BodyReceived = 0;
    QElapsedTimer UploadClock;
    bool ReadLater = false; // a slow upload's next read is due
    // An upload's connection stays open by this descriptor until its file is
    // stored (the socket closes its own at the client's end): the station's
    // close then tells the client that the file is kept.
    int Held = -1;
    bool ResetHeld = false;
    ~Transfer()
    {
        if (Held >= 0)
            closeHeld(Held, ResetHeld);
    }
};

StationPeer::StationPeer(QObject* parent) : QObject(parent) {}

StationPeer::~StationPeer()
{
    dropConnections();
}

bool StationPeer::openStation(const QString& folder, QString* error)
{
    mFolder = QDir(folder).absolutePath();
    QDir().mkpath(audioFolder());
    return mStore.open(mFolder + QStringLiteral("/station.sqlite"), error);
}

bool StationPeer::listen(const QHostAddress& address, quint16 commandPort, quint16 dataPort, QString* error)
{
    mCommandServer = new QTcpServer(this);
    mDataServer = new QTcpServer(this);
    if (!mCommandServer->listen(address, commandPort)) {
        if (error)
            *error = QStringLiteral("command port: ") + mCommandServer->errorString();
        return false;
    }
    if (!mDataServer->listen(address, dataPort)) {
        if (error)
            *error = QStringLiteral("data port: ") + mDataServer->errorString();
        return false;
    }
    connect(mCommandServer, &QTcpServer::newConnection, this, &StationPeer::onCommandConnection);
    connect(mDataServer, &QTcpServer::newConnection, this, &StationPeer::onDataConnection);
    return true;
}

quint16 StationPeer::commandPort() const
{
    return mCommandServer ? mCommandServer->serverPort() : 0;
}

quint16 StationPeer::dataPort() const
{
    return mDataServer ? mDataServer->serverPort() : 0;
}

void StationPeer::broadcast(const QString& line)
{
    for (const auto& session : std::as_const(mSessions))
        sendLines(session.get(), {line});
}

void StationPeer::dropConnections()
{
    const auto sessions = mSessions;
    for (const auto& session : sessions)
        if (session->Socket)
            session->Socket->abort();
    const auto transfers = mTransfers;
    for (const auto& transfer : transfers) {
        transfer->ResetHeld = true;
        if (transfer->Socket)
            transfer->Socket->abort();
    }
}

void StationPeer::onCommandConnection()
{
    while (QTcpSocket* socket = mCommandServer->nextPendingConnection()) {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto session = std::make_shared<Session>();
        session->Socket = socket;
        session->Name = QStringLiteral("session%1").arg(mNextSession++);
        mSessions.insert(socket, session);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // Held here: a line may close the connection, which drops the session.
            if (std::shared_ptr<Session> held = mSessions.value(socket))
                onCommandData(held.get());
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (auto it = mSessions.find(socket); it != mSessions.end()) {
                mStore.dropLocks((*it)->Name);
                mSessions.erase(it);
            }
            socket->deleteLater();
        });
    }
}

void StationPeer::onCommandData(Session* session)
{
    // A line whose handling runs the event loop (a cart's preparation) lets the
    // socket read what comes meanwhile without a readyRead of its own: those
    // lines are served here, once the one before them is done.
    do {
        session->Buffer += session->Socket->readAll();
        qsizetype end;
        while (session->Socket && !session->Holding && (end = session->Buffer.indexOf('\n')) >= 0) {
            QByteArray bytes = session->Buffer.left(end);
            session->Buffer.remove(0, end + 1);
            if (bytes.endsWith('\r'))
                bytes.chop(1);
            if (!bytes.isEmpty())
                handleLine(session, kzos::fromCp1252(bytes));
        }
        if (session->Socket && session->Buffer.size() > kMaxRequestLine) {
            session->Socket->abort();
            return;
        }
    } while (session->Socket && !session->Holding && session->Socket->bytesAvailable() > 0);
}

void StationPeer::handleLine(Session* session, const QString& line)
{
    mReceived.append(line);
    if (!mRecordFile.isEmpty()) {
        QFile record(mRecordFile);
        if (record.open(QIODevice::Append))
            record.write(kzos::toCp1252(line) + '\n');
    }
    emit lineReceived(line);

    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    const QString keyword = (blank < 0 ? line : line.left(blank)).toUpper();
    const QString msgID = readAttribute(line, QStringLiteral("msgid"));
    const QString params = readAttribute(line, QStringLiteral("params"));

    if (mFaults.CloseOn.contains(keyword)) {
        session->Socket->disconnectFromHost();
        return;
    }
    if (mFaults.Drop.contains(keyword))
        return;
    if (mFaults.KeepAliveOnly.contains(keyword)) {
        QString kaParams = addRawParameter(QString(), QStringLiteral("op"), mFaults.KeepAliveOp);
        kaParams = addRawParameter(kaParams, QStringLiteral("prg"), QString::number(mFaults.KeepAlivePrg));
        const QString kaLine = reply(QStringLiteral("KIVS_KEEPALIVE"), msgID, kaParams);
        QPointer<QTcpSocket> socket = session->Socket;
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, socket, timer, kaLine] {
            if (!socket || !mSessions.contains(socket)) {
                timer->deleteLater();
                return;
            }
            sendLines(mSessions.value(socket).get(), {kaLine});
        });
        timer->start(mFaults.KeepAliveEveryMs > 0 ? mFaults.KeepAliveEveryMs : 50);
        return;
    }
    QStringList lines;
    if (auto it = mFaults.Replace.find(keyword); it != mFaults.Replace.end()) {
        for (QString l : *it)
            lines.append(l.replace(QStringLiteral("{id}"), msgID));
    } else {
        lines = answer(session, keyword, msgID, params);
    }
    if (lines.isEmpty())
        return;

    const int delay = mFaults.Delay.value(keyword, 0);
    if (delay <= 0) {
        sendLines(session, lines);
        if (mFaults.CloseAfter.contains(keyword) && session->Socket)
            session->Socket->disconnectFromHost();
        return;
    }
    QPointer<QTcpSocket> socket = session->Socket;
    QTimer* keepAlive = nullptr;
    if (mFaults.KeepAliveEveryMs > 0) {
        keepAlive = new QTimer(this);
        // The client reads these two without unescaping.
        QString kaParams = addRawParameter(QString(), QStringLiteral("op"), mFaults.KeepAliveOp);
        kaParams = addRawParameter(kaParams, QStringLiteral("prg"), QString::number(mFaults.KeepAlivePrg));
        const QString kaLine = reply(QStringLiteral("KIVS_KEEPALIVE"), msgID, kaParams);
        connect(keepAlive, &QTimer::timeout, this, [this, socket, kaLine] {
            if (socket && mSessions.contains(socket))
                sendLines(mSessions.value(socket).get(), {kaLine});
        });
        keepAlive->start(mFaults.KeepAliveEveryMs);
    }
    session->Holding = mFaults.DelayHoldsLaterLines;
    QTimer::singleShot(delay, this, [this, socket, lines, keepAlive] {
        if (keepAlive)
            keepAlive->deleteLater();
        const std::shared_ptr<Session> held = socket ? mSessions.value(socket) : nullptr;
        if (!held)
            return;
        sendLines(held.get(), lines);
        if (held->Holding && held->Socket) {
            held->Holding = false;
            onCommandData(held.get());
        }
    });
}

QString StationPeer::reply(const QString& keyword, const QString& msgID, const QString& params) const
{
    QString line = addParameter(keyword, QStringLiteral("messageid"), msgID);
    if (!params.isEmpty())
        line = addParameter(line, QStringLiteral("params"), params);
    return line;
}

void StationPeer::sendLines(Session* session, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += kzos::toCp1252(l) + mFaults.LineEnd;
    writeBytes(session, bytes);
}

void StationPeer::writeBytes(Session* session, const QByteArray& bytes)
{
    if (!session->Socket)
        return;
    if (const qint64 cut = mFaults.CutCommandAfter; cut >= 0) {
        // Up to the cut, then a plain close: the other side reads every byte before it.
        const qint64 room = std::max<qint64>(cut - session->BytesOut, 0);
        session->Socket->write(bytes.left(room));
        session->BytesOut += std::min<qint64>(room, bytes.size());
        mCommandBytesSent += std::min<qint64>(room, bytes.size());
        session->Socket->flush();
        if (session->BytesOut >= cut)
            session->Socket->disconnectFromHost();
        return;
    }
    mCommandBytesSent += bytes.size();
    if (!mFaults.ByteByByte) {
        session->Socket->write(bytes);
        session->Socket->flush();
        return;
    }
    const bool idle = session->Outgoing.isEmpty();
    session->Outgoing += bytes;
    if (!idle)
        return;
    // One byte a tick, so the other side reads each one on its own.
    QPointer<QTcpSocket> socket = session->Socket;
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, socket, timer] {
        auto it = socket ? mSessions.find(socket) : mSessions.end();
        if (it == mSessions.end() || (*it)->Outgoing.isEmpty()) {
            timer->deleteLater();
            return;
        }
        Session* s = it->get();
        s->Socket->write(s->Outgoing.left(1));
        s->Socket->flush();
        s->Outgoing.remove(0, 1);
    });
    timer->start(std::max(mFaults.ByteEveryMs, 1));
}

QStringList StationPeer::answer(Session* session, const QString& keyword, const QString& msgID,
                                const QString& params)
{
    auto one = [&](const QString& replyKeyword, const QString& replyParams = QString()) {
        return QStringList{reply(replyKeyword, msgID, replyParams)};
    };
    auto param = [&params](const char* name) { return readAttribute(params, QString::fromLatin1(name)); };

    if (keyword == QLatin1String("KIVC_CONNECT")) {
        switch (mFaults.RefuseConnection) {
        case PeerFaults::Refusal::ConnectFail:
            session->Accepted = false;
            return one(QStringLiteral("KIVS_CONNECTFAIL"),
                       addParameter(QString(), QStringLiteral("reason"), mFaults.RefusalText));
        case PeerFaults::Refusal::PlusRefused:
            session->Accepted = false;
            // Nothing more is said on this connection.
            sendLines(session, {QStringLiteral("+CONNECTREFUSED ") + mFaults.RefusalText});
            session->Socket->disconnectFromHost();
            return {};
        case PeerFaults::Refusal::None:
            break;
        }
        session->Accepted = true;
        QString settings =
            addParameter(QString(), QStringLiteral("allowcacheclear"),
                         mStore.setting(QStringLiteral("allowcacheclear"), QStringLiteral("0")));
        settings = addParameter(settings, QStringLiteral("allowblankpasswords"),
                                mStore.setting(QStringLiteral("allowblankpasswords"), QStringLiteral("0")));
        settings = addParameter(settings, QStringLiteral("lasthdref"),
                                mStore.setting(QStringLiteral("lasthdref"), QStringLiteral("0")));
        return one(QStringLiteral("KIVS_CONNECTED"),
                   addParameter(QString(), QStringLiteral("settings"), settings));
    }
    if (!session->Accepted)
        return {};

    if (keyword == QLatin1String("KIVC_LOGIN")) {
        session->LoggedIn = false;
        auto fail = [&](int32_t reason) {
            return one(QStringLiteral("KIVS_LOGINFAIL"),
                       reason < 0
                           ? QString()
                           : addParameter(QString(), QStringLiteral("reason"), QString::number(reason)));
        };
        if (mFaults.LoginFailReason != 0)
            return fail(mFaults.LoginFailReason);
        const auto user = mStore.user(param("username"));
        const QString digest = param("password");
        if (!user || user->Digest.compare(digest, Qt::CaseInsensitive) != 0)
            return fail(lsBadLogin);
        const QString blank = mStore.setting(QStringLiteral("blankdigest"));
        if (!blank.isEmpty() && digest.compare(blank, Qt::CaseInsensitive) == 0 &&
            mStore.setting(QStringLiteral("allowblankpasswords")) != QLatin1String("1"))
            return fail(lsBlankPassword);
        if (!user->RemoteAccess)
            return fail(lsNoRights);
        session->LoggedIn = true;
        session->User = user->Login;
        QString r = addParameter(QString(), QStringLiteral("vcard"), user->VCard);
        r = addParameter(r, QStringLiteral("guid"), user->GUID);
        r = addParameter(r, QStringLiteral("loginname"), user->Login);
        r = addParameter(r, QStringLiteral("RemEditOnAirHour"), flag(user->OnAirHour));
        QFile prx(mFolder + QStringLiteral("/kiv.prx"));
        QString prxText;
        if (mFaults.HugeProfileChars > 0)
            prxText = QString(mFaults.HugeProfileChars, QLatin1Char('p'));
        else if (prx.open(QIODevice::ReadOnly))
            prxText = kzos::fromCp1252(prx.readAll());
        r = addParameter(r, QStringLiteral("prxfiledata"), prxText);
        r = addParameter(r, QStringLiteral("VoiceLinkFormat"),
                         mStore.setting(QStringLiteral("voicelinkformat")));
        return one(QStringLiteral("KIVS_LOGGEDIN"), r);
    }
    if (!session->LoggedIn)
        return {};

    if (keyword == QLatin1String("KIVC_GETDBLIST")) {
        const auto rows = mStore.databases();
        QString r = addParameter(QString(), QStringLiteral("count"), QString::number(rows.size()));
        for (int i = 0; i < rows.size(); ++i)
            r = addParameter(r, QStringLiteral("database") + QString::number(i + 1), rows[i].Info);
        return one(QStringLiteral("KIVS_DBLIST"), r);
    }
    if (keyword == QLatin1String("KIVC_SELECTDB")) {
        const QString id = param("DBID");
        const auto row = mStore.database(id);
        QString info;
        if (row) {
            info = row->Info;
        } else {
            cDatabaseInfo unknown;
            unknown.Name = id;
            info = unknown.SaveToText();
        }
        if (!row || !mFaults.SelectionFailReason.isEmpty()) {
            QString r = addParameter(QString(), QStringLiteral("database"), info);
            // Read raw by the client, so quoted rather than escaped.
            r = addRawParameter(r, QStringLiteral("reason"),
                                row ? mFaults.SelectionFailReason : QStringLiteral("No such database"));
            return one(QStringLiteral("KIVS_DBSELECTFAIL"), r);
        }
        session->Database = row->Name;
        QString r = addParameter(QString(), QStringLiteral("database"), info);
        r = addParameter(r, QStringLiteral("settings"), row->Settings);
        return one(QStringLiteral("KIVS_DBSELECTED"), r);
    }
    if (keyword == QLatin1String("KIVC_GETCURRENTHOUR")) {
        return one(QStringLiteral("KIVS_CURRENTHOUR"),
                   addParameter(QString(), QStringLiteral("time"),
                                splitDateToProtocolText(kzos::splitDate(kzos::oleNow()))));
    }
    if (keyword == QLatin1String("KIVC_CANCELCOMPRESS"))
        return {};
    if (session->Database.isEmpty())
        return {};

    if (keyword == QLatin1String("KIVC_GETLOGSECTION"))
        return one(QStringLiteral("KIVS_LOGSECTION"), logSection(session, params));
    if (keyword == QLatin1String("KIVC_ISLOGEMPTY"))
        return one(
            QStringLiteral("KIVS_LOGISEMPTY"),
            addParameter(QString(), QStringLiteral("value"), flag(mStore.itemCount(session->Database) == 0)));
    if (keyword == QLatin1String("KIVC_GETLOGITEMNOTES")) {
        const auto row = mStore.item(session->Database, stringToDouble(param("reference")));
        return one(QStringLiteral("KIVS_LOGITEMNOTES"),
                   addParameter(QString(), QStringLiteral("notes"), row ? row->Notes : QString()));
    }
    if (keyword == QLatin1String("KIVC_GETLOGREFERENCE"))
        return one(QStringLiteral("KIVC_LOGREFERENCE"), logReference(session, params));
    if (keyword == QLatin1String("KIVC_GETLOGHOURINFO"))
        return one(QStringLiteral("KIVC_LOGHOURINFO"), hourInfo(session, params));
    if (keyword == QLatin1String("KIVC_GETLOGREFOFFSET"))
        return one(QStringLiteral("KIVC_LOGREFOFFSET"), offsetReference(session, params));
    const QStringList cartAnswer = carts(session, keyword, msgID, params);
    if (!cartAnswer.isEmpty())
        return cartAnswer;
    return edit(session, keyword, msgID, params);
}

QString StationPeer::profileFile() const
{
    const QString own = mFolder + QStringLiteral("/kiv.prx");
    const QString shipped = kzos::findResource(QStringLiteral("kiv.prx"));
    return shipped.isEmpty() ? own : shipped;
}

bool StationPeer::prepareAudio(Session* session, const QString& msgID, int32_t number, QString* file)
{
    const QString source = audioFolder() + QStringLiteral("/%1.wav").arg(number);
    const QString prepared = audioFolder() + QStringLiteral("/%1.wma").arg(number);
    if (!QFileInfo::exists(source))
        return false;
    cAudioCompress compressor;
    compressor.WMAPrxFile = profileFile();
    cAudioFormat voice;
    voice.setFormatText(mStore.setting(QStringLiteral("voicelinkformat")));
    QPointer<QTcpSocket> socket = session->Socket;
    int lastSent = -1;
    connect(
        &compressor, &cAudioCompress::CompressProgress, this,
        [&](int32_t percent, bool&) {
            if (percent / 10 == lastSent || !socket || !mSessions.contains(socket))
                return;
            lastSent = percent / 10;
            QString ka = addRawParameter(QString(), QStringLiteral("op"), QStringLiteral("compress"));
            ka = addRawParameter(ka, QStringLiteral("prg"), QString::number(percent));
            sendLines(session, {reply(QStringLiteral("KIVS_KEEPALIVE"), msgID, ka)});
            socket->flush();
        },
        Qt::DirectConnection);
    if (!compressor.CompressFile(source, prepared, std::max(1, voice.WMAProfile()), false, 0, 0))
        return false;
    if (mFaults.CorruptPreparedAudio) {
        QFile f(prepared);
        if (f.open(QIODevice::ReadWrite)) {
            const qint64 size = f.size();
            f.seek(std::min<qint64>(size / 4, 4096));
            f.write(QByteArray(static_cast<int>(size / 2), '\x5a'));
        }
    }
    *file = prepared;
    return true;
}

QStringList StationPeer::carts(Session* session, const QString& keyword, const QString& msgID,
                               const QString& params)
{
    const QString& db = session->Database;
    auto param = [&params](const char* name) { return readAttribute(params, QString::fromLatin1(name)); };
    auto one = [&](const QString& replyKeyword, const QString& replyParams = QString()) {
        return QStringList{reply(replyKeyword, msgID, replyParams)};
    };
    auto unavailable = [&](const QString& ref, const QString& reason) {
        QString r = addParameter(QString(), QStringLiteral("hdref"), ref);
        return one(QStringLiteral("KIVS_HDREFUNAVAIL"), addParameter(r, QStringLiteral("reason"), reason));
    };

    if (keyword == QLatin1String("KIVC_GETAUDIO")) {
        const QString ref = param("reference");
        const int32_t number = cartNumber(ref);
        const auto cart = number ? mStore.cart(db, number) : std::nullopt;
        if (!cart)
            return unavailable(ref, QStringLiteral("The cart does not exist"));
        QString r = addParameter(QString(), QStringLiteral("hditem"), cart->HDItem);
        qint64 length = 0;
        int32_t part = wholeOf(param("audiopart"));
        if (valueOf(param("prepareaudio")) != 0) {
            QString prepared;
            if (!prepareAudio(session, msgID, number, &prepared))
                return unavailable(ref, QStringLiteral("The cart holds no audio"));
            length = QFileInfo(prepared).size();
            // The whole file is prepared whatever part was asked for.
            part = -1;
        }
        r = addParameter(r, QStringLiteral("filelength"), QString::number(length));
        r = addParameter(r, QStringLiteral("audiopart"), QString::number(part));
        r = addParameter(r, QStringLiteral("modified"), doubleToString(cart->Modified));
        return one(QStringLiteral("KIVS_AUDIOREADY"), r);
    }
    if (keyword == QLatin1String("KIVC_NEWAUDIO")) {
        const QString ref = param("hdref");
        const int32_t number = cartNumber(ref);
        if (number == 0)
            return unavailable(ref, QStringLiteral("Not a cart number"));
        // A cart this login was handed as free is its own to fill.
        const QString holder = mStore.cartReservedFor(db, number);
        const bool reserved = !holder.isEmpty() && holder.compare(session->User, Qt::CaseInsensitive) == 0;
        if (mFaults.RefuseTakenCarts && !reserved && mStore.cart(db, number))
            return unavailable(ref, QStringLiteral("The cart is in use"));
        const QDateTime when =
            QDateTime::fromString(param("modified"), QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        // Filed under the number asked for, whatever number its text carries.
        cHDItem filed;
        filed.Deserialise(param("HDItem.Serialisation"));
        filed.HDReference = QString::number(number);
        CartRow row{number, filed.Serialise(), when.isValid() ? kzos::dateTimeToOle(when) : kzos::oleNow(),
                    QString()};
        mStore.putCart(db, row);
        mStore.releaseCart(db, number);
        QString r = addParameter(QString(), QStringLiteral("profile"), QStringLiteral("1"));
        return one(QStringLiteral("KIVS_SENDAUDIO"),
                   addParameter(r, QStringLiteral("prxfile"), QStringLiteral("kiv.prx")));
    }
    if (keyword == QLatin1String("KIVC_GETHDMODIFIED")) {
        const int32_t number = cartNumber(param("hdref"));
        const auto cart = number ? mStore.cart(db, number) : std::nullopt;
        return one(
            QStringLiteral("KIVS_HDMODIFIED"),
            addParameter(QString(), QStringLiteral("date"), doubleToString(cart ? cart->Modified : 0)));
    }
    if (keyword == QLatin1String("KIVC_DELETEHDITEM")) {
        const int32_t number = cartNumber(param("reference"));
        const bool removed = number && mStore.removeCart(db, number);
        if (removed)
            QFile::remove(audioFolder() + QStringLiteral("/%1.wav").arg(number));
        return one(QStringLiteral("KIVS_HDITEMDELETED"),
                   addParameter(QString(), QStringLiteral("result"), flag(removed)));
    }
    if (keyword == QLatin1String("KIVC_ISHDREFVALID")) {
        const int32_t number = cartNumber(param("HDRef"));
        const QString start = param("StartRef");
        const QString end = param("EndRef");
        bool valid = number != 0;
        if (valid && !start.trimmed().isEmpty())
            valid = number >= cartNumber(start);
        if (valid && !end.trimmed().isEmpty())
            valid = number <= cartNumber(end);
        return one(valid ? QStringLiteral("KIVS_HDREFVALID") : QStringLiteral("KIVS_HDREFINVALID"));
    }
    if (keyword == QLatin1String("KIVC_GETHDITEMNOTES")) {
        const int32_t number = cartNumber(param("reference"));
        const auto cart = number ? mStore.cart(db, number) : std::nullopt;
        return one(QStringLiteral("KIVS_HDITEMNOTES"),
                   addParameter(QString(), QStringLiteral("notes"), cart ? cart->Notes : QString()));
    }
    if (keyword == QLatin1String("KIVC_GETHDREFERENCE") ||
        keyword == QLatin1String("KIVC_FINDNEXTEMPTYHDBYITEMTYPE")) {
        const QList<int32_t> used = mStore.cartNumbers(db);
        const bool findEmpty = keyword == QLatin1String("KIVC_FINDNEXTEMPTYHDBYITEMTYPE");
        const QString action = findEmpty ? QStringLiteral("firstempty") : param("action").toLower();
        const int32_t from = findEmpty ? 1 : std::max(1, cartNumber(param("reference")));
        int32_t found = 0;
        if (action == QLatin1String("first") && !used.isEmpty()) {
            found = used.first();
        } else if (action == QLatin1String("last") && !used.isEmpty()) {
            found = used.last();
        } else if (action == QLatin1String("firstempty")) {
            for (int32_t n = from; n <= 9999 && !found; ++n)
                if (!used.contains(n))
                    found = n;
        } else if (action == QLatin1String("firstused") || action == QLatin1String("next")) {
            const int32_t low = action == QLatin1String("next") ? from + 1 : from;
            for (int32_t n : used)
                if (n >= low) {
                    found = n;
                    break;
                }
        } else if (action == QLatin1String("previous")) {
            for (int32_t n : used)
                if (n < from)
                    found = n;
        }
        if (action == QLatin1String("next") && mFaults.NextCartNotHigher)
            found = from;
        const QString text = found ? QString::number(found) : QString();
        if (findEmpty) {
            if (found && valueOf(param("ReserveHDItem")) != 0) {
                cHDItem empty;
                empty.HDReference = text;
                mStore.putCart(db, {found, empty.Serialise(), kzos::oleNow(), QString()});
                mStore.reserveCart(db, found, session->User);
            }
            return one(QStringLiteral("KIVS_NEXTEMPTYHDBYITEMTYPE"),
                       addRawParameter(QString(), QStringLiteral("HDRef"), text));
        }
        return one(QStringLiteral("KIVS_SENDHDREFERENCE"),
                   addParameter(QString(), QStringLiteral("reference"), text));
    }
    return {};
}

QString StationPeer::logSection(Session* session, const QString& params)
{
    const QString& db = session->Database;
    auto param = [&params](const char* name) { return readAttribute(params, QString::fromLatin1(name)); };
    const double start = stringToDouble(param("startref"));
    const QString op = param("op").toLower();
    QList<ItemRow> rows;
    std::optional<ItemRow> row;
    if (op.isEmpty()) {
        rows =
            mStore.items(db, start, stringToDouble(param("endref")), std::max(0, wholeOf(param("numitems"))));
    } else if (op == QLatin1String("item")) {
        row = mStore.item(db, start);
    } else if (op == QLatin1String("first")) {
        row = mStore.firstFrom(db, start);
    } else if (op == QLatin1String("last")) {
        row = mStore.lastItem(db);
    } else if (op == QLatin1String("hourstart")) {
        row = mStore.hourStartOf(db, start);
    } else if (op == QLatin1String("next")) {
        row = mStore.nextAfter(db, start);
    } else if (op == QLatin1String("prev")) {
        row = mStore.previousBefore(db, start);
    }
    if (row)
        rows.append(*row);
    const qsizetype asked = rows.size();
    if (mFaults.SectionExtraItems > 0 && !rows.isEmpty()) {
        for (int i = 0; i < mFaults.SectionExtraItems; ++i) {
            ItemRow extra = rows.first();
            extra.Reference += (i + 1) * 1e-6;
            rows.append(extra);
        }
    }

    const auto hourStart = mStore.hourStartOf(db, start);
    QString head = addParameter(QString(), QStringLiteral("count"),
                                QString::number(mFaults.SectionExtraItems > 0 ? 1 : asked));
    head = addParameter(head, QStringLiteral("hourstartitem"),
                        doubleToString(hourStart ? hourStart->Reference : 0));
    head = addParameter(head, QStringLiteral("DisplayOnly"), flag(valueOf(param("DisplayOnly")) != 0));
    // The items follow the attributes as comma-separated texts; their own values are escaped.
    QString text = head + QLatin1Char(' ');
    for (const ItemRow& r : rows) {
        cLogItem item;
        item.Deserialise(r.Text, false);
        item.ItemStatus = r.Deleted ? item.ItemStatus | stDeleted : item.ItemStatus & ~stDeleted;
        item.Reference = r.Reference;
        if (const int32_t n = cartNumber(item.HDReference)) {
            if (const auto c = mStore.cart(db, n)) {
                auto cart = std::make_shared<cHDItem>();
                cart->Deserialise(c->HDItem);
                item.HDItem = cart;
            }
        }
        text += QLatin1Char(',') + item.Serialise(true).trimmed();
    }
    return text;
}

QString StationPeer::logReference(Session* session, const QString& params)
{
    const QString& db = session->Database;
    auto param = [&params](const char* name) { return readAttribute(params, QString::fromLatin1(name)); };
    const QString op = param("op").toLower();
    std::optional<ItemRow> row;
    if (op == QLatin1String("first")) {
        row = mStore.firstFrom(db, stringToDouble(param("reference")));
    } else if (op == QLatin1String("last")) {
        row = mStore.lastItem(db);
    } else if (op == QLatin1String("firstbyestdate")) {
        row = mStore.firstFrom(db, kzos::joinSplitDate(isoTextToSplitDate(param("EstDateXML"))));
    } else if (op == QLatin1String("firstbysql")) {
        // Only these forms are understood; their numbers are bound, never pasted into SQL.
        static const QRegularExpression kWhere(QStringLiteral("^\\s*(?:ItemType\\s*=\\s*(\\d{1,3}))?\\s*$"),
                                               QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression kOrder(
            QStringLiteral("^\\s*(?:(?:Reference|ItemReference)(?:\\s+(ASC|DESC))?)?\\s*$"),
            QRegularExpression::CaseInsensitiveOption);
        const auto where = kWhere.match(param("SQLWhere"));
        const auto order = kOrder.match(param("SQLOrder"));
        if (where.hasMatch() && order.hasMatch()) {
            const bool descending =
                order.captured(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
            if (where.captured(1).isEmpty())
                row = descending ? mStore.lastItem(db) : mStore.firstFrom(db, -1e9);
            else
                row = mStore.firstOfType(db, where.captured(1).toInt(), descending);
        }
    }
    return addParameter(QString(), QStringLiteral("newreference"), doubleToString(row ? row->Reference : 0));
}

QString StationPeer::hourInfo(Session* session, const QString& params)
{
    const double ref = stringToDouble(readAttribute(params, QStringLiteral("reference")));
    const auto hour = mStore.hourOf(session->Database, ref);
    QString r =
        addParameter(QString(), QStringLiteral("reference"), doubleToString(hour ? hour->Reference : 0));
    r = addParameter(r, QStringLiteral("EstLength"), doubleToString(hour ? hour->EstLength : 0));
    r = addParameter(r, QStringLiteral("HourMode"), QString::number(hour ? hour->Mode : 0));
    r = addParameter(r, QStringLiteral("AutoFade"), flag(hour && hour->AutoFade));
    return addParameter(r, QStringLiteral("ShowName"), hour ? hour->ShowName : QString());
}

QString StationPeer::offsetReference(Session* session, const QString& params)
{
    const double ref = stringToDouble(readAttribute(params, QStringLiteral("reference")));
    const int32_t offset = wholeOf(readAttribute(params, QStringLiteral("offset")));
    const QList<ItemRow> rows = mStore.items(session->Database, -1e9, 0, 0);
    double result = 0;
    bool end = true;
    if (!rows.isEmpty()) {
        const auto at = std::lower_bound(rows.begin(), rows.end(), ref,
                                         [](const ItemRow& r, double v) { return r.Reference < v; });
        const qsizetype base = std::min<qsizetype>(at - rows.begin(), rows.size() - 1);
        const qsizetype wanted = base + offset;
        const qsizetype index = std::clamp<qsizetype>(wanted, 0, rows.size() - 1);
        result = rows[index].Reference;
        end = index != wanted;
    }
    QString r = addParameter(QString(), QStringLiteral("newreference"), doubleToString(result));
    return addParameter(r, QStringLiteral("EndReached"), flag(end));
}

QStringList StationPeer::edit(Session* session, const QString& keyword, const QString& msgID,
                              const QString& params)
{
    const QString& db = session->Database;
    auto param = [&params](const char* name) { return readAttribute(params, QString::fromLatin1(name)); };
    auto one = [&](const QString& replyKeyword, const QString& replyParams = QString()) {
        return QStringList{reply(replyKeyword, msgID, replyParams)};
    };
    auto result = [&](const char* replyKeyword, bool ok) {
        return one(QString::fromLatin1(replyKeyword),
                   addParameter(QString(), QStringLiteral("result"), flag(ok)));
    };
    const double ref = stringToDouble(param("reference"));
    auto lockedByOther = [&](double reference) {
        const QString owner = mStore.lockOwner(db, reference);
        return !owner.isEmpty() && owner != session->Name;
    };

    if (keyword == QLatin1String("KIVC_SENDLOGENTRY")) {
        cLogItem item;
        if (!item.Deserialise(param("logitem"), false) || item.Reference == 0 ||
            lockedByOther(item.Reference))
            return one(QStringLiteral("KIVS_LOGENTRYBAD"));
        const auto hour = mStore.hourOf(db, item.Reference);
        if (!hour)
            return one(QStringLiteral("KIVS_LOGENTRYBAD"));
        ItemRow row;
        const auto old = mStore.item(db, item.Reference);
        cLogItem was;
        const bool retime = !old || !was.Deserialise(old->Text, false) ||
                            was.EstimatedLength != item.EstimatedLength || was.ItemType != item.ItemType;
        if (old)
            row = *old;
        row.Reference = item.Reference;
        row.Hour = hour->Reference;
        row.Type = item.ItemType;
        row.Text = item.Serialise(false);
        // The notes request answers from the row's own copy: keep it the entry's.
        row.Notes = item.StudioNotes;
        mStore.putItem(db, row);
        if (retime)
            retimeFrom(db, item.Reference);
        return one(QStringLiteral("KIVS_LOGENTRYOK"));
    }
    if (keyword == QLatin1String("KIVC_DELETERESTOREITEM")) {
        const auto row = mStore.item(db, ref);
        if (!row || lockedByOther(ref))
            return one(QStringLiteral("KIVS_ITEMDELETEFAIL"));
        if (valueOf(param("deletepermanent")) != 0)
            mStore.removeItem(db, ref);
        else
            mStore.setItemDeleted(db, ref, !row->Deleted);
        retimeFrom(db, ref);
        return one(QStringLiteral("KIVS_ITEMDELETED"));
    }
    if (keyword == QLatin1String("KIVC_MOVELOGITEM")) {
        const double source = stringToDouble(param("sourceref"));
        const double dest = stringToDouble(param("destref"));
        const auto moving = mStore.item(db, source);
        const auto target = mStore.item(db, dest);
        if (!moving || !target || source == dest || lockedByOther(source))
            return one(QStringLiteral("KIVS_LOGITEMMOVEFAIL"));
        auto before = mStore.previousBefore(db, dest);
        if (before && before->Reference == source)
            before = mStore.previousBefore(db, source);
        double newRef =
            before && before->Hour == target->Hour ? (before->Reference + dest) / 2 : dest - kSecond;
        if (mStore.item(db, newRef))
            return one(QStringLiteral("KIVS_LOGITEMMOVEFAIL"));
        cLogItem item;
        item.Deserialise(moving->Text, false);
        item.Reference = newRef;
        mStore.moveItem(db, source, newRef, target->Hour, item.Serialise(false));
        // Both places: the hour it left and the one it joined (one pass when they are the same).
        if (moving->Hour == target->Hour) {
            retimeFrom(db, std::min(source, newRef));
        } else {
            retimeFrom(db, source);
            retimeFrom(db, newRef);
        }
        return one(QStringLiteral("KIVS_LOGITEMMOVED"),
                   addParameter(QString(), QStringLiteral("destref"), doubleToString(newRef)));
    }
    if (keyword == QLatin1String("KIVC_CONVERTITEMTOVOICELINK")) {
        auto row = mStore.item(db, ref);
        if (!row || lockedByOther(ref))
            return result("KIVS_CONVTOVOICELINK", false);
        cLogItem item;
        item.Deserialise(row->Text, false);
        item.ItemType = itVoiceLink;
        row->Type = itVoiceLink;
        row->Text = item.Serialise(false);
        mStore.putItem(db, *row);
        retimeFrom(db, ref);
        return result("KIVS_CONVTOVOICELINK", true);
    }
    if (keyword == QLatin1String("KIVC_DELETERESTOREHOUR")) {
        const auto hour = mStore.hourOf(db, ref);
        return result("KIVS_HOURDELETED",
                      hour && mStore.deleteRestoreHour(db, hour->Reference, valueOf(param("deletehour")) != 0,
                                                       valueOf(param("harddelete")) != 0));
    }
    if (keyword == QLatin1String("KIVC_CHANGEHOURMODE")) {
        const auto hour = mStore.hourOf(db, ref);
        const int32_t mode = wholeOf(param("playoutmode"));
        const bool autoFade = valueOf(param("autofade")) != 0;
        const bool changed = hour && mStore.setHourMode(db, hour->Reference, mode, autoFade);
        // The hour start entry carries the mode the clients show and obey.
        if (changed)
            if (auto row = mStore.item(db, hour->Reference); row && row->Type == itHourStart) {
                cLogItem start;
                if (start.Deserialise(row->Text, false)) {
                    start.Information(1) = static_cast<float>(mode);
                    start.ItemFlags =
                        autoFade ? (start.ItemFlags | flAutoFade) : (start.ItemFlags & ~flAutoFade);
                    row->Text = start.Serialise(false);
                    mStore.putItem(db, *row);
                }
            }
        return result("KIVS_HOURMODECHANGED", changed);
    }
    if (keyword == QLatin1String("KIVC_LOCKITEM")) {
        if (!lockedByOther(ref))
            mStore.setLock(db, ref, session->Name, valueOf(param("lock")) != 0);
        return {};
    }
    if (keyword == QLatin1String("KIVC_ADDHDITEM") || keyword == QLatin1String("KIVC_ADDHDORLIBITEM")) {
        const int32_t number = cartNumber(param("HDReference"));
        const auto cart = number ? mStore.cart(db, number) : std::nullopt;
        const auto hour = mStore.hourOf(db, ref);
        if (!cart || !hour || lockedByOther(ref))
            return result("KIVS_ITEMADDED", false);
        cHDItem hd;
        hd.Deserialise(cart->HDItem);
        const bool sweeper = keyword == QLatin1String("KIVC_ADDHDITEM") && valueOf(param("sweeper")) != 0;
        if (valueOf(param("replaceentry")) != 0 || sweeper) {
            auto row = mStore.item(db, ref);
            if (!row)
                return result("KIVS_ITEMADDED", false);
            cLogItem item;
            item.Deserialise(row->Text, false);
            if (sweeper) {
                item.SweeperHDReference = QString::number(number);
            } else {
                item.HDReference = QString::number(number);
                item.ItemTitle = hd.Title;
                item.ArtistName(1) = hd.Artist(1);
            }
            row->Text = item.Serialise(false);
            mStore.putItem(db, *row);
            return result("KIVS_ITEMADDED", true);
        }
        // The new entry goes in front of the one named, as the log window's drops and the
        // segue editor's new voice link expect; never in front of the hour's start.
        double newRef = 0;
        if (const auto row = mStore.item(db, ref); row && row->Type == itHourStart) {
            const auto next = mStore.nextAfter(db, ref);
            newRef = next && next->Hour == hour->Reference ? (ref + next->Reference) / 2 : ref + kSecond;
        } else {
            const auto before = mStore.previousBefore(db, ref);
            newRef =
                before && before->Hour == hour->Reference ? (before->Reference + ref) / 2 : ref - kSecond;
        }
        const auto newHour = mStore.hourOf(db, newRef);
        if (mStore.item(db, newRef) || !newHour)
            return result("KIVS_ITEMADDED", false);
        cLogItem item;
        item.Reference = newRef;
        item.ItemType = itCart;
        item.HDReference = QString::number(number);
        item.ItemTitle = hd.Title;
        item.ArtistName(1) = hd.Artist(1);
        // The entry runs as long as its cart's audio, scheduled and good.
        const float length = hd.AudioLength(1) > 0 ? hd.AudioLength(1) : std::max(0.0f, hd.Length(1));
        item.ScheduledLength = length;
        item.EstimatedLength = static_cast<int32_t>(std::lround(length));
        item.ItemStatus = stGood;
        item.ScheduledEndType = etAuto;
        item.ActualEndType = etAuto;
        mStore.putItem(db, {newRef, newHour->Reference, 2, item.Serialise(false), QString(), false});
        retimeFrom(db, newRef);
        return result("KIVS_ITEMADDED", true);
    }
    return {};
}

void StationPeer::onDataConnection()
{
    while (QTcpSocket* socket = mDataServer->nextPendingConnection()) {
        auto transfer = std::make_shared<Transfer>();
        transfer->Socket = socket;
        mTransfers.insert(socket, transfer);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (auto it = mTransfers.find(socket); it != mTransfers.end())
                onTransferData(it->get());
        });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
            if (auto it = mTransfers.find(socket); it != mTransfers.end())
                pumpFile(it->get());
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (auto it = mTransfers.find(socket); it != mTransfers.end()) {
                if ((*it)->Upload)
                    onTransferData(it->get());
                finishTransfer(it->get());
                mTransfers.erase(it);
            }
            socket->deleteLater();
        });
    }
}

void StationPeer::onTransferData(Transfer* transfer)
{
    QTcpSocket* socket = transfer->Socket;
    if (!socket)
        return;
    if (!transfer->HeaderDone) {
        // No more than a header can be: the body that follows is read as a body.
        transfer->Header += socket->read(kMaxDataHeader + 1);
        const qsizetype zero = transfer->Header.indexOf('\0');
        if (zero < 0) {
            if (transfer->Header.size() > kMaxDataHeader)
                socket->abort();
            return;
        }
        const QString head = kzos::fromCp1252(transfer->Header.left(zero));
        const QByteArray body = transfer->Header.mid(zero + 1);
        transfer->Header.clear();
        transfer->HeaderDone = true;
        const QString keyword = head.left(3).toUpper();
        transfer->Reference = head.mid(3);
        const int32_t number = cartNumber(transfer->Reference);
        if (number == 0) {
            socket->disconnectFromHost();
            return;
        }
        if (keyword == QLatin1String("GET")) {
            sendFile(transfer, QString::number(number));
            return;
        }
        if (keyword != QLatin1String("PUT")) {
            socket->disconnectFromHost();
            return;
        }
        transfer->UploadTarget = audioFolder() + QStringLiteral("/%1.wav").arg(number);
        transfer->Upload = std::make_unique<QFile>(transfer->UploadTarget + QStringLiteral(".upload"));
        if (!transfer->Upload->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            transfer->Upload.reset();
            socket->abort();
            return;
        }
        transfer->Held = ::fcntl(static_cast<int>(socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
        transfer->ResetHeld = mFaults.LoseUploadAfter >= 0;
        transfer->UploadClock.start();
        if (mFaults.UploadBytesPerSecond > 0)
            socket->setReadBufferSize(std::max<qint64>(1, mFaults.UploadBytesPerSecond / 10));
        storeUpload(transfer, body);
        if (socket->bytesAvailable() > 0)
            onTransferData(transfer);
        return;
    }
    if (transfer->Upload) {
        qint64 take = socket->bytesAvailable();
        const qint64 rate = mFaults.UploadBytesPerSecond;
        if (rate > 0 && socket->state() == QAbstractSocket::ConnectedState) {
            const qint64 allowed = rate * transfer->UploadClock.elapsed() / 1000 - transfer->BodyReceived;
            take = std::clamp<qint64>(allowed, 0, take);
            if (take < socket->bytesAvailable() && !transfer->ReadLater) {
                transfer->ReadLater = true;
                QTimer::singleShot(50, this, [this, guard = QPointer<QTcpSocket>(socket)] {
                    if (auto it = guard ? mTransfers.find(guard) : mTransfers.end(); it != mTransfers.end()) {
                        (*it)->ReadLater = false;
                        onTransferData(it->get());
                    }
                });
            }
        }
        storeUpload(transfer, socket->read(take));
    } else {
        socket->readAll();
    }
}

void StationPeer::storeUpload(Transfer* transfer, const QByteArray& body)
{
    const qint64 keep = mFaults.LoseUploadAfter;
    const qint64 kept =
        keep < 0 ? body.size() : std::clamp<qint64>(keep - transfer->BodyReceived, 0, body.size());
    // On the disk as it comes, as a station's upload grows.
    transfer->Upload->write(body.constData(), kept);
    transfer->Upload->flush();
    transfer->BodyReceived += body.size();
}

void StationPeer::sendFile(Transfer* transfer, const QString& ref)
{
    const QString prepared = audioFolder() + QLatin1Char('/') + ref + QStringLiteral(".wma");
    auto file = std::make_unique<QFile>(QFileInfo::exists(prepared) ? prepared
                                                                    : audioFolder() + QLatin1Char('/') + ref +
                                                                          QStringLiteral(".wav"));
    if (!file->open(QIODevice::ReadOnly)) {
        transfer->Socket->disconnectFromHost();
        return;
    }
    transfer->Source = std::move(file);
    QByteArray keyword = mFaults.DataLowerCaseKeyword ? QByteArrayLiteral("put") : QByteArrayLiteral("PUT");
    if (!mFaults.DataAnswerKeyword.isEmpty())
        keyword = mFaults.DataAnswerKeyword;
    const QString answerRef =
        mFaults.DataAnswerReference.isEmpty() ? transfer->Reference : mFaults.DataAnswerReference;
    const QByteArray head = keyword + kzos::toCp1252(answerRef) + '\0';
    transfer->HeaderPending = mFaults.DataHeaderInPieces;
    if (!transfer->HeaderPending) {
        transfer->Socket->write(head);
        pumpFile(transfer);
        return;
    }
    // Two bytes at a time, each on its own tick, then the body.
    QPointer<QTcpSocket> socket = transfer->Socket;
    auto* timer = new QTimer(this);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, this, [this, socket, timer, head, sent] {
        auto it = socket ? mTransfers.find(socket) : mTransfers.end();
        if (it == mTransfers.end()) {
            timer->deleteLater();
            return;
        }
        socket->write(head.mid(*sent, 2));
        socket->flush();
        *sent += 2;
        if (*sent >= head.size()) {
            timer->deleteLater();
            (*it)->HeaderPending = false;
            pumpFile(it->get());
        }
    });
    timer->start(2);
}

void StationPeer::pumpFile(Transfer* transfer)
{
    QTcpSocket* socket = transfer->Socket;
    if (!socket || !transfer->Source || transfer->HeaderPending)
        return;
    const qint64 cut = mFaults.CutDataAfter;
    if (mFaults.EndlessData && transfer->Source->atEnd()) {
        while (socket->bytesToWrite() < 4 * kDataChunk) {
            socket->write(QByteArray(kDataChunk, '\x5a'));
            transfer->BodySent += kDataChunk;
        }
        return;
    }
    while (socket->bytesToWrite() < 4 * kDataChunk) {
        qint64 want = kDataChunk;
        if (cut >= 0)
            want = std::min(want, cut - transfer->BodySent);
        if (mFaults.StallDataAfter >= 0)
            want = std::min(want, mFaults.StallDataAfter - transfer->BodySent);
        const QByteArray chunk = want > 0 ? transfer->Source->read(want) : QByteArray();
        if (chunk.isEmpty())
            break;
        socket->write(chunk);
        transfer->BodySent += chunk.size();
    }
    if (mFaults.EndlessData)
        return; // the filler follows on the next write
    if (mFaults.StallDataAfter >= 0 && transfer->BodySent >= mFaults.StallDataAfter &&
        !transfer->Source->atEnd())
        return;
    const bool cutNow = cut >= 0 && transfer->BodySent >= cut && !transfer->Source->atEnd();
    if (socket->bytesToWrite() > 0 || (!cutNow && !transfer->Source->atEnd()))
        return;
    transfer->Source.reset();
    emit dataTransferDone(transfer->Reference, transfer->BodySent);
    if (cutNow)
        resetConnection(socket);
    else
        socket->disconnectFromHost();
}

void StationPeer::retimeFrom(const QString& db, double reference)
{
    // As a server recomputes its log: from the edited place to the hour's end
    // (which keeps its time), each entry starts when the live one before it
    // ends. A soft-deleted entry does not play: it takes the time it would
    // start at and passes it on.
    const auto hour = mStore.hourOf(db, reference);
    if (!hour)
        return;
    double start = -1;
    for (auto before = mStore.previousBefore(db, reference); before && before->Hour == hour->Reference;
         before = mStore.previousBefore(db, before->Reference)) {
        cLogItem item;
        if (before->Deleted || !item.Deserialise(before->Text, false))
            continue;
        start = kzos::joinSplitDate(item.EstimatedStartDateTime);
        if (before->Type != itHourStart)
            start += item.EstimatedLength * kSecond;
        break;
    }
    if (start < 0)
        start = hour->Reference;
    for (ItemRow row : mStore.items(db, reference, 0, 0)) {
        if (row.Hour != hour->Reference || row.Type == itHourEnd)
            break;
        cLogItem item;
        if (row.Type == itHourStart || !item.Deserialise(row.Text, false))
            continue;
        const double old = kzos::joinSplitDate(item.EstimatedStartDateTime);
        const double at = start;
        if (!row.Deleted)
            start += item.EstimatedLength * kSecond;
        if (old == at)
            continue;
        item.EstimatedStartDateTime = kzos::splitDate(at);
        row.Text = item.Serialise(false);
        mStore.putItem(db, row);
    }
}

void StationPeer::finishTransfer(Transfer* transfer)
{
    if (!transfer->Upload)
        return;
    transfer->Upload->close();
    const QString temp = transfer->Upload->fileName();
    transfer->Upload.reset();
    QByteArray magic;
    {
        QFile f(temp);
        if (f.open(QIODevice::ReadOnly))
            magic = f.read(4);
    }
    // A compressed upload is kept as it came and decoded into the cart's audio.
    if (magic == QByteArray::fromHex("3026b275")) {
        const QString base = transfer->UploadTarget.chopped(4);
        const QString received = base + QStringLiteral(".upload.wma");
        QFile::remove(received);
        QFile::rename(temp, received);
        QFile::remove(base + QStringLiteral(".wma"));
        cAudioCompress decoder;
        decoder.WMAPrxFile = profileFile();
        const QString decoded = base + QStringLiteral(".decoded.wav");
        if (decoder.DeCompressFile(received, decoded, -1, 0)) {
            QFile::remove(transfer->UploadTarget);
            QFile::rename(decoded, transfer->UploadTarget);
        }
    } else {
        QFile::remove(transfer->UploadTarget);
        QFile::rename(temp, transfer->UploadTarget);
        QFile::remove(transfer->UploadTarget.chopped(4) + QStringLiteral(".wma"));
    }
    emit dataTransferDone(transfer->Reference, transfer->BodyReceived);
}

} // namespace peer
