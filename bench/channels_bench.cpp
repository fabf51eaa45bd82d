// Figures for the command and data channels against the station peer on
// loopback, each beside a raw TCP baseline measured in the same run:
// a request's round trip, the data channel's throughput, and the CPU time
// the client spends while a request waits for a slow reply.
#include "BenchPeer.h"
#include "TestEnv.h"
#include "net/cKivClientSettings.h"
#include "net/cNetClientCmdChannel.h"
#include "net/cNetDataChannel.h"
#include "net/modCrypt.h"
#include "peer/SampleStation.h"
#include "peer/StationPeer.h"
#include "platform/os/OleDate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

using benchpeer::PeerThread;
using benchpeer::threadCpuSeconds;

namespace {

// A raw echo of fixed-size lines and a raw sender of a file's bytes, in a thread.
class RawServer : public QObject {
public:
    QTcpServer* server = nullptr;
    QByteArray replyLine;
    QByteArray blob;
    void start()
    {
        server = new QTcpServer(this);
        server->listen(QHostAddress::LocalHost, 0);
        connect(server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server->nextPendingConnection()) {
                s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                auto* buffer = new QByteArray;
                connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    *buffer += s->readAll();
                    if (buffer->startsWith("BLOB")) {
                        s->write(blob);
                        s->disconnectFromHost();
                        return;
                    }
                    qsizetype end;
                    while ((end = buffer->indexOf('\n')) >= 0) {
                        buffer->remove(0, end + 1);
                        s->write(replyLine);
                    }
                });
                connect(s, &QTcpSocket::disconnected, s, [s, buffer] {
                    delete buffer;
                    s->deleteLater();
                });
            }
        });
    }
};

} // namespace

int main(int argc, char** argv)
{
    kztest::setUpFreshXdg();
    QCoreApplication app(argc, argv);
    const QString folder = kztest::newTempDir(QStringLiteral("bench"));
    QString error;
    if (!peer::createSampleStation(folder, &error)) {
        std::fprintf(stderr, "sample: %s\n", qPrintable(error));
        return 1;
    }
    const int day = kzos::oleDay(kzos::oleNow());

    auto* peerThread = new PeerThread(folder);

    cNetClientCmdChannel channel;
    auto settings = std::make_shared<cKivClientSettings>();
    settings->PRXFile = folder + QStringLiteral("/client-kiv.prx");
    channel.setSettings(settings);
    channel.Globals.IsStationLogOpen = [] { return true; };
    if (!channel.Connect(QStringLiteral("127.0.0.1"), peerThread->commandPort) ||
        channel.Login(QString::fromLatin1(peer::kSampleUser),
                      modCrypt::MD5String(QString::fromLatin1(peer::kSamplePassword))) != 0 ||
        !channel.SelectDatabase(QStringLiteral("Main"))) {
        std::fprintf(stderr, "cannot log in to the peer\n");
        return 1;
    }
    double link = 0;
    peerThread->call([&](peer::StationPeer& p) {
        for (const auto& row : p.store().items(QStringLiteral("Main"), day, day + 1.0 / 24, 0))
            if (row.Type == 3 && link == 0)
                link = row.Reference;
    });

    // The machine may be busy with other work, so the figures come in rounds that
    // alternate between the channel and its baseline, and the median is shown.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };

    // 1. Round trip of one request, beside raw TCP with lines of the same sizes.
    constexpr int kRounds = 5;
    constexpr int kTrips = 1000;
    channel.GetLogItemNotes(link, 1);
    QByteArray requestLine;
    peerThread->call(
        [&](peer::StationPeer& p) { requestLine = p.receivedLines().last().toLatin1() + "\r\n"; });
    const QByteArray replyLine(
        "KIVS_LOGITEMNOTES messageid=12345 params=%20notes%3DRead%2520the%2520travel%2520news\r\n");

    QThread rawThread;
    RawServer raw;
    raw.replyLine = replyLine;
    raw.blob = QByteArray(50 * 1000 * 1000, 'x');
    raw.moveToThread(&rawThread);
    rawThread.start();
    QMetaObject::invokeMethod(
        &raw, [&raw] { raw.start(); }, Qt::BlockingQueuedConnection);
    const quint16 rawPort = raw.server->serverPort();

    std::vector<double> channelUs, rawUs, tripRatios;
    QElapsedTimer t;
    for (int round = 0; round < kRounds; ++round) {
        t.start();
        for (int i = 0; i < kTrips; ++i)
            channel.GetLogItemNotes(link, 1);
        channelUs.push_back(t.nsecsElapsed() / 1e3 / kTrips);

        QTcpSocket rawSocket;
        rawSocket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        rawSocket.connectToHost(QHostAddress::LocalHost, rawPort);
        rawSocket.waitForConnected();
        t.restart();
        for (int i = 0; i < kTrips; ++i) {
            rawSocket.write(requestLine);
            QByteArray got;
            while (!got.endsWith('\n') && rawSocket.waitForReadyRead(5000))
                got += rawSocket.readAll();
        }
        rawUs.push_back(t.nsecsElapsed() / 1e3 / kTrips);
        tripRatios.push_back(channelUs.back() / rawUs.back());
    }
    std::printf(
        "round trip: channel %.1f us, raw TCP %.1f us, ratio %.2f (goal <= 3; medians of %d rounds of %d)\n",
        median(channelUs), median(rawUs), median(tripRatios), kRounds, kTrips);

    // 2. Data channel throughput for a 50 MB file, beside a raw loopback copy.
    const qint64 kSize = 50 * 1000 * 1000;
    {
        QFile f(folder + QStringLiteral("/audio/4242.wav"));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(raw.blob);
    }
    cNetDataChannel data;
    const QString target = folder + QStringLiteral("/received.bin");
    bool done = false;
    qint64 receivedSize = 0;
    QObject::connect(&data, &cNetDataChannel::GetRefType,
                     [](const QString&, int32_t& type) { type = drtFile; });
    QObject::connect(&data, &cNetDataChannel::GetRefData,
                     [&](const QString&, bool, QString& path) { path = target; });
    QObject::connect(&data, &cNetDataChannel::DataReceived,
                     [&](const QString&, const QString& path, bool& del) {
                         receivedSize = QFile(path).size();
                         del = true;
                     });
    QObject::connect(&data, &cNetDataChannel::ConnectionClose, [&] { done = true; });
    QObject::connect(&data, &cNetDataChannel::ConnectionFail, [&](const QString&) { done = true; });

    std::vector<double> channelMBs, rawMBs, copyRatios;
    for (int round = 0; round < 3; ++round) {
        done = false;
        receivedSize = 0;
        t.restart();
        data.Connect(QStringLiteral("127.0.0.1"), peerThread->dataPort);
        data.GetData(QStringLiteral("4242"));
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        channelMBs.push_back(receivedSize / 1e6 / (t.nsecsElapsed() / 1e9));
        if (receivedSize != kSize)
            std::printf("data channel: %lld bytes arrived of %lld\n", static_cast<long long>(receivedSize),
                        static_cast<long long>(kSize));

        QTcpSocket rawSocket;
        t.restart();
        rawSocket.connectToHost(QHostAddress::LocalHost, rawPort);
        rawSocket.waitForConnected();
        rawSocket.write("BLOB");
        QFile copy(folder + QStringLiteral("/raw.bin"));
        copy.open(QIODevice::WriteOnly | QIODevice::Truncate);
        qint64 rawSize = 0;
        while (rawSocket.state() == QAbstractSocket::ConnectedState || rawSocket.bytesAvailable() > 0) {
            if (rawSocket.bytesAvailable() == 0 && !rawSocket.waitForReadyRead(5000))
                break;
            const QByteArray chunk = rawSocket.readAll();
            copy.write(chunk);
            rawSize += chunk.size();
        }
        copy.close();
        QFile::remove(copy.fileName());
        rawMBs.push_back(rawSize / 1e6 / (t.nsecsElapsed() / 1e9));
        copyRatios.push_back(channelMBs.back() / rawMBs.back());
    }
    std::printf(
        "data channel: %.0f MB/s, raw loopback copy to a file %.0f MB/s, ratio %.2f (goal >= 0.5; medians "
        "of 3 rounds of 50 MB)\n",
        median(channelMBs), median(rawMBs), median(copyRatios));

    // 3. CPU time of the client while one request waits 5 s for a slow reply.
    peerThread->call(
        [](peer::StationPeer& p) { p.faults().Delay[QStringLiteral("KIVC_GETLOGITEMNOTES")] = 5000; });
    const double cpu0 = threadCpuSeconds();
    t.restart();
    const QString notes = channel.GetLogItemNotes(link, 1);
    const double wall = t.nsecsElapsed() / 1e9;
    const double cpu = threadCpuSeconds() - cpu0;
    std::printf("waiting: %.3f s CPU over %.2f s of waiting, %.2f %% of one core (goal < 1 %%)%s\n", cpu,
                wall, 100 * cpu / wall, notes.isEmpty() ? " [no answer]" : "");

    QMetaObject::invokeMethod(
        &raw,
        [&raw] {
            delete raw.server;
            raw.server = nullptr;
        },
        Qt::BlockingQueuedConnection);
    rawThread.quit();
    rawThread.wait();
    channel.Disconnect();
    delete peerThread;
    return 0;
}
