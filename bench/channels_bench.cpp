// Figures for the command and data channels against the station peer on
// loopback, each beside a baseline of plain POSIX sockets doing the same
// exchange in the same run: a request's round trip, the data channel's
// throughput, and the CPU time the client spends while a request waits for
// a slow reply.
#include "BenchPeer.h"
#include "BenchStats.h"
#include "PlainSocket.h"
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

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using benchpeer::PeerThread;
using benchpeer::threadCpuSeconds;

namespace {

// The baseline's server, plain POSIX in a thread of its own: a connection
// that begins with "BLOB" gets the blob and is closed, any other gets the
// reply line for each line it sends.
class PlainServer {
public:
    std::string replyLine;
    std::string blob;
    uint16_t port = 0;

    bool start()
    {
        mListen = plainsock::listenLoopback(port);
        if (mListen < 0)
            return false;
        mThread = std::thread([this] { serve(); });
        return true;
    }
    ~PlainServer()
    {
        mStop = true;
        if (mListen >= 0) {
            // Wakes the accept.
            const int fd = plainsock::connectLoopback(port);
            if (fd >= 0)
                close(fd);
        }
        if (mThread.joinable())
            mThread.join();
        if (mListen >= 0)
            close(mListen);
    }

private:
    void serve()
    {
        while (!mStop) {
            const int fd = accept(mListen, nullptr, nullptr);
            if (fd < 0)
                continue;
            plainsock::noDelay(fd);
            std::string pending, line;
            while (plainsock::readLine(fd, pending, line)) {
                if (line.rfind("BLOB", 0) == 0) {
                    plainsock::writeAll(fd, blob);
                    break;
                }
                if (!plainsock::writeAll(fd, replyLine))
                    break;
            }
            close(fd);
        }
    }

    int mListen = -1;
    std::atomic<bool> mStop{false};
    std::thread mThread;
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

    // 1. Round trip of one request, beside plain sockets sending the same
    // request line and getting a reply line of the same size.
    constexpr int kRounds = 9;
    constexpr int kTrips = 1000;
    channel.GetLogItemNotes(link, 1);
    std::vector<std::string> sent;
    peerThread->call([&](peer::StationPeer& p) {
        for (const QString& line : p.receivedLines())
            sent.push_back(line.toStdString());
    });
    const std::vector<std::string> replies = plainsock::replay(peerThread->commandPort, sent);
    if (replies.size() != sent.size()) {
        std::fprintf(stderr, "cannot replay the channel's requests to the peer\n");
        return 1;
    }
    PlainServer plain;
    plain.replyLine = replies.back();
    plain.blob = std::string(50 * 1000 * 1000, 'x');
    if (!plain.start()) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }
    const std::string requestLine = sent.back() + "\r\n";

    benchstats::Series channelCpu;
    QElapsedTimer t;
    const auto trips = benchstats::alternate(
        kRounds,
        [&] {
            const double cpu = threadCpuSeconds();
            t.start();
            for (int i = 0; i < kTrips; ++i)
                channel.GetLogItemNotes(link, 1);
            const double us = t.nsecsElapsed() / 1e3 / kTrips;
            channelCpu.values.push_back((threadCpuSeconds() - cpu) * 1e6 / kTrips);
            return us;
        },
        [&] {
            const int fd = plainsock::connectLoopback(plain.port);
            if (fd < 0)
                return -1.0;
            std::string pending, line;
            t.start();
            for (int i = 0; i < kTrips; ++i)
                if (!plainsock::writeAll(fd, requestLine) || !plainsock::readLine(fd, pending, line))
                    return -1.0;
            const double us = t.nsecsElapsed() / 1e3 / kTrips;
            close(fd);
            return us;
        });
    std::printf("request line %zu bytes, reply line %zu bytes, %d trips a round\n", requestLine.size(),
                plain.replyLine.size(), kTrips);
    benchstats::report("round trip of GetLogItemNotes", "channel (us a trip)", "plain sockets (us a trip)",
                       "us", trips, 3.0);
    benchstats::printSeries("channel's client CPU (us a trip)", channelCpu, "us");

    // 2. Data channel throughput for a 50 MB file, beside a plain loopback copy to a file.
    const qint64 kSize = 50 * 1000 * 1000;
    {
        QFile f(folder + QStringLiteral("/audio/4242.wav"));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(plain.blob.data(), qint64(plain.blob.size()));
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
    const std::string copyPath = (folder + QStringLiteral("/plain.bin")).toStdString();

    const auto copies = benchstats::alternate(
        5,
        [&] {
            done = false;
            receivedSize = 0;
            t.start();
            data.Connect(QStringLiteral("127.0.0.1"), peerThread->dataPort);
            data.GetData(QStringLiteral("4242"));
            while (!done)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            if (receivedSize != kSize) {
                std::printf("data channel: %lld bytes arrived of %lld\n",
                            static_cast<long long>(receivedSize), static_cast<long long>(kSize));
                return -1.0;
            }
            return receivedSize / 1e6 / (t.nsecsElapsed() / 1e9);
        },
        [&] {
            t.start();
            const int fd = plainsock::connectLoopback(plain.port);
            const int out = open(copyPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0 || out < 0 || !plainsock::writeAll(fd, std::string("BLOB\n")))
                return -1.0;
            std::vector<char> buf(1 << 16);
            qint64 size = 0;
            ssize_t n;
            while ((n = read(fd, buf.data(), buf.size())) > 0) {
                if (!plainsock::writeAll(out, buf.data(), size_t(n)))
                    return -1.0;
                size += n;
            }
            close(out);
            close(fd);
            unlink(copyPath.c_str());
            return size == kSize ? size / 1e6 / (t.nsecsElapsed() / 1e9) : -1.0;
        });
    benchstats::report("data channel, a 50 MB file to a file", "data channel (MB/s)", "plain sockets (MB/s)",
                       "MB/s", copies, 0.5, false);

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

    channel.Disconnect();
    delete peerThread;
    return 0;
}
