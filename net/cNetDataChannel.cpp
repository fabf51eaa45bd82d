// The data channel's transfers: sending a file or text after a PUT header, and
// taking a PUT answer to a GET into a file or a text.
#include "net/cNetDataChannel.h"

#include "platform/os/Cp1252.h"
#include "platform/os/WaitGuard.h"
#include "platform/os/WaitUntil.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A header is the three-letter keyword, the reference in code page 1252 and one zero byte, so
// header("PUT", "12345") gives nine bytes. The reader splits at the first zero, so a reference
// must not contain one.
QByteArray header(const char* keyword, const QString& ref)
{
    QByteArray bytes(keyword);
    bytes += kzos::toCp1252(ref);
    bytes += '\0';
    return bytes;
}

// Bytes sent on a connection that the peer has not acknowledged yet; -1 when unknown.
int unacknowledged(int fd)
{
    int bytes = 0;
    return ::ioctl(fd, SIOCOUTQ, &bytes) == 0 ? bytes : -1;
}

// Opening the file reserves the name, and with auto-removal off it survives this object, so the
// caller can open it again by name. An empty string means that no file could be made.
QString newTempFileName()
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/kivXXXXXX.TMP"));
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    return file.fileName();
}

} // namespace

// Collects a header that may arrive in pieces and sets used to the bytes the caller must take off
// the socket. With "PU" kept from before, the bytes "T12", a zero and "abc" give used = 4, keyword
// "PUT" and reference "12"; "abc" is left as the start of the body.
cDataHeaderReader::Result cDataHeaderReader::feed(const QByteArray& bytes, qsizetype& used)
{
    const qsizetype zero = bytes.indexOf('\0');
    if (zero < 0) {
        used = bytes.size();
        // Only what can still be a header is kept.
        if (mBuffer.size() + bytes.size() > kMaxHeader) {
            mBuffer.clear();
            return Result::TooLong;
        }
        mBuffer += bytes;
        return Result::NeedMore;
    }
    used = zero + 1;
    // The zero byte is not counted, so a header of exactly kMaxHeader bytes still passes.
    if (mBuffer.size() + zero > kMaxHeader) {
        mBuffer.clear();
        return Result::TooLong;
    }
    const QString text = kzos::fromCp1252(mBuffer + bytes.left(zero));
    mBuffer.clear();
    // The keyword compares without regard to case, the reference keeps its own. A header under
    // three characters yields a short keyword and an empty reference.
    mKeyword = text.left(3).toUpper();
    mReference = text.mid(3);
    return Result::Complete;
}

void cDataHeaderReader::clear()
{
    mBuffer.clear();
    mKeyword.clear();
    mReference.clear();
}

// The socket's signals mostly set flags here; the waits in Connect and PutData test those flags in
// their conditions.
cNetDataChannel::cNetDataChannel(QObject* parent)
    : QObject(parent), clsSocket(std::make_unique<cSocketControl>())
{
    connect(clsSocket.get(), &cSocketControl::Connected, this, [this] { mConnected = true; });
    connect(clsSocket.get(), &cSocketControl::Closed, this, &cNetDataChannel::onClosed);
    connect(clsSocket.get(), &cSocketControl::Error, this, &cNetDataChannel::onError);
    connect(clsSocket.get(), &cSocketControl::SendComplete, this, [this] { mSendComplete = true; });
    connect(clsSocket.get(), &cSocketControl::DataArrival, this, [this](qint64) { onDataArrival(); });
}

cNetDataChannel::~cNetDataChannel()
{
    // Disconnecting comes first, so that closing the socket cannot call onClosed on an object
    // being destroyed. A file still being received is incomplete and goes with the channel.
    clsSocket->disconnect(this);
    clsSocket->Close();
    if (mReceiveFile) {
        mReceiveFile->close();
        QFile::remove(mReceivePath);
    }
}

bool cNetDataChannel::isConnected() const
{
    return clsSocket->State() == sckConnected;
}

void cNetDataChannel::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    // Socket events wake the wait at once; the poll only watches the deadline.
    kzos::Waiter waiter;
    waiter.wakeOn(clsSocket.get(), &cSocketControl::Connected)
        .wakeOn(clsSocket.get(), &cSocketControl::Closed)
        .wakeOn(clsSocket.get(), &cSocketControl::Error)
        .wakeOn(clsSocket.get(), &cSocketControl::SendComplete)
        .setPollInterval(50);
    // The waiter takes an int of milliseconds, so longer limits are cut to INT32_MAX, about 24.8
    // days. The 24 hours PutData passes are 86,400,000 and fit.
    waiter.run(done, static_cast<int>(std::min<int64_t>(limit.count(), INT32_MAX)));
}

bool cNetDataChannel::Connect(const QString& strIPAddress, int32_t iPort)
{
    if (iPort <= 0)
        return false;
    if (clsSocket->State() != sckClosed) {
        clsSocket->Close();
        // A flag left over from the old connection would end the wait below at once and report
        // success.
        mConnected = false;
    }
    mAborted = false;
    mLastError.clear();
    // A fragment of an earlier connection's header never joins the next one.
    mHeader.clear();
    mRequestedRef.clear();
    clsSocket->setLocalPort(0);
    if (!clsSocket->Connect(strIPAddress, iPort))
        return false;
    // The wait runs the event loop, in which the channel may be released. The guard therefore has
    // to be tested before any member, both in the condition and in the result.
    const kzos::WaitGuard alive(this);
    // A refusal closes the socket at once; only silence waits out the limit.
    pumpUntil(
        [this, alive] {
            if (!alive || mConnected || mAborted)
                return true;
            const int16_t state = clsSocket->State();
            return state == sckClosed || state == sckError;
        },
        mConnectTimeout);
    return alive && mConnected;
}

// Returns once the request is handed to the socket; the answer comes later through onDataArrival
// and is delivered by CloseTransfer. The reference is stored before sending because only a PUT
// naming the same one is accepted, and an empty one never matches.
bool cNetDataChannel::GetData(const QString& strRef)
{
    if (!isConnected())
        return false;
    mRequestedRef = strRef;
    return clsSocket->SendData(header("GET", strRef));
}

// Asks the listeners for the kind and content of the reference, then sends it. Both answers are
// read right after the signals, so the slots must be connected directly. For drtFile the data is a
// path, for drtText the text itself.
bool cNetDataChannel::PutData(const QString& strRef)
{
    if (!isConnected()) {
        CloseTransfer(false);
        return false;
    }
    int32_t type = drtRefused;
    emit GetRefType(strRef, type);
    QString data;
    emit GetRefData(strRef, true, data);

    if (type == drtFile) {
        if (!QFileInfo(data).isFile()) {
            CloseTransfer(false);
            return false;
        }
        QFile file(data);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        if (!clsSocket->SendData(header("PUT", strRef))) {
            file.close();
            CloseTransfer(false);
            return false;
        }
        // Every turn of the event loop below may release this channel.
        const kzos::WaitGuard alive(this);
        QCoreApplication::processEvents();
        if (!alive)
            return false;
        const qint64 total = file.size();
        qint64 sent = 0;
        bool cancel = false;
        while (isConnected() && !file.atEnd() && !cancel) {
            // An empty block before the end means the file could not be read on. The total was
            // fixed at the start, so sent stays below it and the transfer does not count as whole.
            QByteArray block = file.read(kBlockSize);
            if (block.isEmpty())
                break;
            emit ProcessSendData(block.constData(), static_cast<int32_t>(block.size()));
            // Cleared before the send, because a completion arriving during SendData would
            // otherwise be wiped out and the wait below would miss it.
            mSendComplete = false;
            if (!clsSocket->SendData(block)) {
                file.close();
                CloseTransfer(false);
                return false;
            }
            // One block is under way at a time: the next is read only after the completion, and a
            // lost connection ends the wait too. The 24 hours are merely a ceiling.
            pumpUntil([this, alive] { return !alive || mSendComplete || !isConnected(); },
                      std::chrono::hours(24));
            if (!alive)
                return false;
            if (mSendComplete)
                sent += block.size();
            // The position after the last block equals the total, so the added one is capped. A
            // listener that sets cancel stops the loop before the next block.
            emit SendProgress(static_cast<int32_t>(std::min(file.pos() + 1, total)),
                              static_cast<int32_t>(total), cancel);
            if (!alive)
                return false;
        }
        file.close();
        // A cancel during the last block still makes the transfer incomplete. An empty file is
        // whole with 0 of 0 bytes, so its header alone goes on to the confirmation.
        const bool whole = sent == total && !cancel && isConnected();
        // Sent for whole and broken transfers alike and before the confirmation, so only the
        // return value tells whether the station has the file.
        emit FileSent(data);
        if (!alive)
            return false;
        if (!whole) {
            mLastError = cancel ? QStringLiteral("The transfer was cancelled")
                                : QStringLiteral("The connection ended before the whole file was sent");
            CloseTransfer(false);
            return false;
        }
        QString reason;
        const bool confirmed = awaitConfirmation(reason);
        if (!alive)
            return false;
        if (!confirmed) {
            mLastError = reason;
            CloseTransfer(true);
            emit ConnectionFail(reason);
            return false;
        }
        CloseTransfer(false);
        return true;
    }
    if (type == drtText) {
        // Header and text go out in one piece. No confirmation is awaited, so the result only says
        // whether the socket took the bytes.
        const bool written = clsSocket->SendData(header("PUT", strRef) + kzos::toCp1252(data));
        const kzos::WaitGuard alive(this);
        QCoreApplication::processEvents();
        if (!alive)
            return false;
        CloseTransfer(false);
        return written;
    }
    CloseTransfer(false);
    return true;
}

// Ends the sending side and waits for the peer to close its own. That orderly close is the
// confirmation; a reset, a failed shutdown, too long a silence or an abort returns false with a
// reason.
bool cNetDataChannel::awaitConfirmation(QString& Reason)
{
    // The socket reads a reset as a close, so the connection is held by a
    // descriptor of its own from here: the socket control lets go of its one,
    // and the peer's end is read here, where a reset shows as an error.
    const qintptr socketFd = clsSocket->Descriptor();
    // The duplicate refers to the same connection and must exist before the socket control closes
    // its descriptor, or nothing would be left to read the peer's end from. Programs started
    // meanwhile do not inherit it.
    const int fd = socketFd >= 0 ? ::fcntl(static_cast<int>(socketFd), F_DUPFD_CLOEXEC, 0) : -1;
    if (fd < 0) {
        Reason = QStringLiteral("The connection was lost before the station confirmed the file");
        return false;
    }
    clsSocket->Close();
    enum class End { Open, Closed, Failed } end = End::Open;
    // Only the sending direction ends, which tells the peer that the body is complete while its
    // close can still be read. On failure the wait below finishes at its first test.
    if (::shutdown(fd, SHUT_WR) != 0) {
        end = End::Failed;
        Reason = QString::fromLocal8Bit(std::strerror(errno));
    }
    // Reads until the socket has nothing more, without blocking. Zero bytes are the peer's close,
    // and an empty queue leaves the state open for the next notification. It touches only locals
    // and the caller's Reason, so it stays valid if the channel is released during the wait.
    const auto look = [&] {
        char buffer[4096];
        while (end == End::Open) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0)
                continue; // the peer has nothing to say on an upload; it is not taken
            if (n == 0) {
                end = End::Closed;
                return;
            }
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                end = End::Failed;
                Reason = QStringLiteral("The station broke the connection before it confirmed the file: ") +
                         QString::fromLocal8Bit(std::strerror(errno));
            }
            return;
        }
    };
    QSocketNotifier readable(fd, QSocketNotifier::Read);
    connect(&readable, &QSocketNotifier::activated, &readable, look);
    // A slow peer is still taking the body while the bytes it acknowledges
    // grow; only a spell without either counts against it.
    int waiting = unacknowledged(fd);
    // The time of the last progress. With a limit of 10 seconds, say, and the unacknowledged count
    // falling from 60000 to 40000 at second 8, the wait gives up only after second 18. Once the
    // count rests at zero, the limit covers the time the peer takes to close.
    auto moved = std::chrono::steady_clock::now();
    bool silent = false;
    const kzos::WaitGuard alive(this);
    kzos::Waiter waiter;
    waiter.wakeOn(&readable, &QSocketNotifier::activated).setPollInterval(50);
    waiter.run(
        [&] {
            // The guard stands first because mAborted and the timeout are members of a channel
            // that may be gone.
            if (!alive || mAborted || end != End::Open)
                return true;
            const auto now = std::chrono::steady_clock::now();
            if (const int left = unacknowledged(fd); left != waiting) {
                waiting = left;
                moved = now;
            }
            silent = now - moved > mConfirmTimeout;
            return silent;
        },
        -1);
    ::close(fd);
    if (end == End::Closed)
        return true;
    // A failure has already written its reason. A release of the channel also lands here, but
    // PutData checks its guard before using the text.
    if (end == End::Open)
        Reason = silent ? QStringLiteral("The station did not confirm the file")
                        : QStringLiteral("The transfer was cancelled");
    return false;
}

void cNetDataChannel::Abort()
{
    mAborted = true;
    // While awaitConfirmation waits, the socket control is already closed. The flag set above ends
    // that wait, and PutData then reports the failure.
    if (clsSocket->State() == sckClosed)
        return;
    // Reset, not closed: a peer takes a close as the end of the body.
    if (const qintptr fd = clsSocket->Descriptor(); fd >= 0) {
        // Lingering switched on with zero seconds makes the coming close drop unsent bytes and
        // send a reset, so it has to be set before CloseTransfer.
        linger hard{1, 0};
        ::setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    mLastError = QStringLiteral("The transfer was cancelled");
    CloseTransfer(true);
    emit ConnectionFail(mLastError);
}

QString cNetDataChannel::RemoteIP() const
{
    return clsSocket->RemoteHostIP();
}

int32_t cNetDataChannel::RemotePort() const
{
    return clsSocket->RemotePort();
}

QString cNetDataChannel::ConnectStatus() const
{
    return ConnectionStateText(clsSocket->State());
}

bool cNetDataChannel::listen(int32_t)
{
    return false;
}

int32_t cNetDataChannel::LocalPort() const
{
    return clsSocket->LocalPort();
}

// Works in two stages: headers are read until one opens a transfer, then whatever the socket holds
// is taken as body. A later call during the same transfer goes straight to the body.
void cNetDataChannel::onDataArrival()
{
    while (!mReceiving) {
        if (clsSocket->BytesReceived() <= 0)
            return;
        // Peeking leaves body bytes that follow the header in the socket; only the used ones are
        // taken below. The extra byte makes room for the zero after a header of full length.
        const QByteArray available = clsSocket->PeekData(kMaxHeader + 1);
        qsizetype used = 0;
        const cDataHeaderReader::Result read = mHeader.feed(available, used);
        clsSocket->GetData(used);
        if (read == cDataHeaderReader::Result::TooLong) {
            CloseTransfer(false);
            return;
        }
        if (read == cDataHeaderReader::Result::NeedMore)
            return;
        const QString keyword = mHeader.Keyword();
        const QString ref = mHeader.Reference();
        mHeader.clear();
        // Only the answer to our own GET is taken: the client serves nobody.
        if (keyword != QLatin1String("PUT") || mRequestedRef.isEmpty() || ref != mRequestedRef) {
            CloseTransfer(false);
            return;
        }
        mReference = ref;
        mRefType = drtRefused;
        emit GetRefType(ref, mRefType);
        if (mRefType == drtFile) {
            QString path;
            emit GetRefData(ref, false, path);
            if (path.isEmpty())
                path = newTempFileName();
            auto file = std::make_unique<QFile>(path);
            if (path.isEmpty() || !file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                CloseTransfer(true);
                emit ConnectionFail(QStringLiteral("Unable to open the file for ") + ref);
                return;
            }
            // Path and file are stored only after the opening succeeded, so the error close above
            // has nothing to remove and leaves an existing file at that path alone.
            mReceivePath = path;
            mReceiveFile = std::move(file);
            mReceiving = true;
            mBytesReceived = 0;
        } else if (mRefType == drtText) {
            mReceivedText.clear();
            mReceiving = true;
        } else {
            CloseTransfer(false);
            return;
        }
    }

    if (clsSocket->BytesReceived() <= 0)
        return;
    QByteArray body = clsSocket->GetData();
    if (mRefType == drtFile && mReceiveFile) {
        // A body never runs past what was announced, or past the cache's room.
        const qint64 most = ExpectedLength >= 0 ? ExpectedLength : MaxLength;
        // Checked before writing: with 1000 bytes announced and 900 received, a piece of 150 fails
        // the transfer and the partial file is removed. A negative value in both fields means no
        // limit, while an announced 0 allows no body.
        if (most >= 0 && mBytesReceived + body.size() > most) {
            const QString reason =
                QStringLiteral("The transfer of %1 ran past its %2 bytes").arg(mReference).arg(most);
            CloseTransfer(true);
            emit ConnectionFail(reason);
            return;
        }
        mBytesReceived += body.size();
        if (mReceiveFile->write(body) != body.size()) {
            CloseTransfer(true);
            emit ConnectionFail(QStringLiteral("Unable to write the file for ") + mReference);
            return;
        }
        bool cancel = false;
        emit ReceivedProgress(static_cast<int32_t>(std::min<qint64>(mBytesReceived, INT32_MAX)), cancel);
        if (cancel) {
            // Makes CloseTransfer delete the file and skip DataReceived; the listeners then get
            // ConnectionClose, not a failure.
            mReceiveCancelled = true;
            CloseTransfer(false);
        }
    } else if (mRefType == drtText) {
        mReceivedText += body;
    }
}

void cNetDataChannel::onClosed()
{
    // Bytes that came with the close belong to the body.
    onDataArrival();
    mHeader.clear();
    // The close ends the body, so a cut connection looks like an end: only the
    // announced length tells them apart.
    if (mReceiving && mRefType == drtFile && ExpectedLength >= 0 && mBytesReceived != ExpectedLength) {
        // The text is built before CloseTransfer, which clears the reference. With 5000 bytes
        // announced and 4200 received the file is discarded; without an announced length the close
        // is taken as a proper end.
        const QString reason = QStringLiteral("The transfer of %1 ended after %2 of %3 bytes")
                                   .arg(mReference)
                                   .arg(mBytesReceived)
                                   .arg(ExpectedLength);
        CloseTransfer(true);
        emit ConnectionFail(reason);
        return;
    }
    CloseTransfer(false);
}

void cNetDataChannel::onError(int, const QString& description)
{
    // Closing first discards a partial file and resets the channel, so listeners hear of the
    // failure when no transfer is open any more.
    CloseTransfer(true);
    emit ConnectionFail(description);
}

// Ends every transfer and is the one place where received data is handed over. With bError a
// partial file is deleted and nothing is emitted, so the caller reports the failure itself;
// otherwise the data is delivered and ConnectionClose follows.
void cNetDataChannel::CloseTransfer(bool bError)
{
    // Closing the socket or a listener's slot can lead back here; a second pass would deliver or
    // reset the same transfer twice.
    if (mInCloseTransfer)
        return;
    mInCloseTransfer = true;
    clsSocket->Close();
    if (bError) {
        if (mReceiveFile) {
            mReceiveFile->close();
            mReceiveFile.reset();
            QFile::remove(mReceivePath);
        }
    } else {
        if (mReceiving) {
            int32_t type = drtRefused;
            emit GetRefType(mReference, type);
            // The kind is asked for again at the end. If the listeners no longer name one, a
            // transfer that began as a file is still finished as a file.
            if (type == drtFile || (type == drtRefused && mRefType == drtFile)) {
                if (mReceiveFile) {
                    // Closed before the announcement, so that buffered bytes are on disk when a
                    // listener opens or moves the file.
                    mReceiveFile->close();
                    mReceiveFile.reset();
                }
                // The file is removed unless a listener clears this flag to keep it.
                bool deleteFile = true;
                if (!mReceiveCancelled)
                    emit DataReceived(mReference, mReceivePath, deleteFile);
                if (deleteFile || mReceiveCancelled)
                    QFile::remove(mReceivePath);
            } else if (type == drtText) {
                bool deleteFile = false;
                emit DataReceived(mReference, kzos::fromCp1252(mReceivedText), deleteFile);
            }
        }
        emit ConnectionClose();
    }
    mConnected = false;
    mReceiveCancelled = false;
    mRequestedRef.clear();
    // Both limits hold for one transfer only and must be set again for the next; -1 switches them
    // off.
    ExpectedLength = -1;
    MaxLength = -1;
    ResetTransfer();
    mInCloseTransfer = false;
}

void cNetDataChannel::ResetTransfer()
{
    // Closes the file without deleting it; removal is decided in CloseTransfer, before the path is
    // cleared here.
    if (mReceiveFile) {
        mReceiveFile->close();
        mReceiveFile.reset();
    }
    mReceiving = false;
    mRefType = drtRefused;
    mReceivePath.clear();
    mReceivedText.clear();
    mReference.clear();
}
