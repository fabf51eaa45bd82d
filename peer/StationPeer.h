// The station peer: the server side of the command and data ports, over the
// station store, with fault switches for tests and a record of every line it
// received.
#pragma once

#include "peer/StationStore.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace peer {

// Faults a test can switch on. Keywords are request keywords, in upper case.
struct PeerFaults {
    enum class Refusal { None, ConnectFail, PlusRefused };
    Refusal RefuseConnection = Refusal::None;
    QString RefusalText = QStringLiteral("Too many connections");
    // A login is refused with this reason; 0 lets logins through, -1 refuses without a reason.
    int32_t LoginFailReason = 0;
    // The database selection is refused with this reason when not empty.
    QString SelectionFailReason;
    // Milliseconds before the reply to a keyword goes out.
    QMap<QString, int> Delay;
    // While a reply is delayed, a keep-alive goes out this often (0: none).
    int KeepAliveEveryMs = 0;
    // While a reply is delayed, the lines that came after it wait for it, as
    // at a station that works on one request at a time.
    bool DelayHoldsLaterLines = false;
    QString KeepAliveOp = QStringLiteral("compress");
    int KeepAlivePrg = 50;
    QSet<QString> Drop;
    // The connection is closed as soon as one of these arrives.
    QSet<QString> CloseOn;
    // The connection is closed right after the reply to one of these went out.
    QSet<QString> CloseAfter;
    // Replies go out one byte at a time, a byte every ByteEveryMs.
    bool ByteByByte = false;
    int ByteEveryMs = 1;
    QByteArray LineEnd = QByteArrayLiteral("\r\n");
    // Lines sent in place of the reply to a keyword, in one write; "{id}" stands for the message id.
    QMap<QString, QStringList> Replace;
    // A data transfer is cut (reset) after this many body bytes; negative: never.
    qint64 CutDataAfter = -1;
    // The PUT header of a data answer goes out in pieces, or with its keyword in lower case.
    bool DataHeaderInPieces = false;
    bool DataLowerCaseKeyword = false;
    // The answer to a GET names this keyword or reference instead (empty: the right ones).
    QByteArray DataAnswerKeyword;
    QString DataAnswerReference;
    // A data transfer stops sending after this many body bytes and keeps the
    // connection open; negative: never.
    qint64 StallDataAfter = -1;
    // Prepared audio is damaged past its header before it is announced.
    bool CorruptPreparedAudio = false;
    // A cart number that is taken is refused for a save (the client then retries).
    bool RefuseTakenCarts = true;
    // After a file's body the data answer goes on sending filler until the other side closes.
    bool EndlessData = false;
    // An upload keeps only this many body bytes and is reset where the station's
    // close was due, as a relay that lost the rest would; negative: never.
    qint64 LoseUploadAfter = -1;
    // Uploads are read at most this many bytes a second (0: as fast as they come).
    qint64 UploadBytesPerSecond = 0;
    // A log section carries this many items more than it was asked for, under a count of 1.
    int SectionExtraItems = 0;
    // The login reply's profile is this many characters long (0: the station's own file).
    qint64 HugeProfileChars = 0;
    // These keywords are answered only by keep-alives, for ever (every KeepAliveEveryMs, or 50 ms).
    QSet<QString> KeepAliveOnly;
    // A command connection closes after this many bytes of its output; negative: never.
    qint64 CutCommandAfter = -1;
    // The answer to a "next cart" request names the cart asked about, not a higher one.
    bool NextCartNotHigher = false;
};

class StationPeer : public QObject {
    Q_OBJECT
public:
    explicit StationPeer(QObject* parent = nullptr);
    ~StationPeer() override;

    // Opens the station in folder (station.sqlite and audio/ inside it).
    bool openStation(const QString& folder, QString* error = nullptr);
    // Listens; a port of 0 takes a free one.
    bool listen(const QHostAddress& address, quint16 commandPort, quint16 dataPort, QString* error = nullptr);
    quint16 commandPort() const;
    quint16 dataPort() const;

    StationStore& store() { return mStore; }
    QString audioFolder() const { return mFolder + QStringLiteral("/audio"); }
    PeerFaults& faults() { return mFaults; }

    // Every line received on the command port, in order, as text.
    QStringList receivedLines() const { return mReceived; }
    void clearReceived() { mReceived.clear(); }
    // Sends a line to every command connection (a server notice, for tests).
    void broadcast(const QString& line);
    // Closes every connection.
    void dropConnections();
    int connectionCount() const { return static_cast<int>(mSessions.size()); }
    // Bytes written on every command connection so far.
    qint64 commandBytesSent() const { return mCommandBytesSent; }

    // Records received lines to a file as well (the executable's --record).
    void setRecordFile(const QString& path) { mRecordFile = path; }

signals:
    void lineReceived(const QString& line);
    void dataTransferDone(const QString& reference, qint64 bytes);

private:
    struct Session;
    struct Transfer;

    void onCommandConnection();
    void onCommandData(Session* session);
    void handleLine(Session* session, const QString& line);
    QStringList answer(Session* session, const QString& keyword, const QString& msgID, const QString& params);
    void sendLines(Session* session, const QStringList& lines);
    void writeBytes(Session* session, const QByteArray& bytes);
    QString reply(const QString& keyword, const QString& msgID, const QString& params) const;

    // The hour's estimated start times from a new entry on.
    void retimeFrom(const QString& db, double reference);
    QString logSection(Session* session, const QString& params);
    QString logReference(Session* session, const QString& params);
    QString hourInfo(Session* session, const QString& params);
    QString offsetReference(Session* session, const QString& params);
    QStringList carts(Session* session, const QString& keyword, const QString& msgID, const QString& params);
    // Compresses the cart's audio for a download; keep-alives go out meanwhile.
    bool prepareAudio(Session* session, const QString& msgID, int32_t number, QString* file);
    QString profileFile() const;
    QStringList edit(Session* session, const QString& keyword, const QString& msgID, const QString& params);

    void onDataConnection();
    void onTransferData(Transfer* transfer);
    void storeUpload(Transfer* transfer, const QByteArray& body);
    void sendFile(Transfer* transfer, const QString& ref);
    void pumpFile(Transfer* transfer);
    void finishTransfer(Transfer* transfer);

    StationStore mStore;
    QString mFolder;
    QTcpServer* mCommandServer = nullptr;
    QTcpServer* mDataServer = nullptr;
    QHash<QTcpSocket*, std::shared_ptr<Session>> mSessions;
    QHash<QTcpSocket*, std::shared_ptr<Transfer>> mTransfers;
    PeerFaults mFaults;
    QStringList mReceived;
    QString mRecordFile;
    int mNextSession = 1;
    qint64 mCommandBytesSent = 0;
};

} // namespace peer
