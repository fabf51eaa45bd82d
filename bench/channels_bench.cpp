// Figures for the command and data channels on loopback, each beside a
// baseline of plain POSIX sockets doing the same exchange in the same run: a
// request's round trip against the station peer and against a plain peer
// that answers with the station's own reply lines (so the client's share
// shows apart from the peer's), the client's CPU time a trip, the data
// channel's throughput, and the CPU time the client spends while a request
// waits for a slow reply.
//
// "bench_channels trips N [station|plain|plainclient|plainstation]" makes
// only N round trips of one kind (the channel to the station peer or to the
// plain peer, a plain client to the plain peer or to the station peer) and
// ends: run under "strace -c" (the main thread, where the client runs) it
// gives the system calls a trip costs.
#include "BenchPeer.h"
#include "BenchStats.h"
#include "PlainSocket.h"
#include "TestEnv.h"
#include "net/cKivClientSettings.h"
#include "net/cNetClientCmdChannel.h"
#include "net/cNetDataChannel.h"
#include "peer/SampleStation.h"
#include "peer/StationPeer.h"
#include "platform/os/OleDate.h"
#include "platform/sorrel/cLogItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using benchpeer::PeerThread;
using benchpeer::threadCpuSeconds;

namespace {

// The first word of a line.
std::string keywordOf(const std::string& line)
{
    return line.substr(0, line.find_first_of(" \r\n"));
}

// The value of name= in a line, up to the next blank or line end.
std::string valueOf(const std::string& line, const std::string& name)
{
    const size_t at = line.find(" " + name + "=");
    if (at == std::string::npos)
        return std::string();
    const size_t from = at + name.size() + 2;
    return line.substr(from, line.find_first_of(" \r\n", from) - from);
}

// The plain peer, plain POSIX with a thread a connection: each request line
// gets the reply line the station peer gave to a request of its keyword, with
// the request's own message id. A connection that begins with "BLOB" gets the
// blob and is closed.
class PlainServer {
public:
    std::string blob;
    uint16_t port = 0;

    // A reply line as the station peer sent it, for requests of its keyword.
    void answer(const std::string& keyword, const std::string& reply)
    {
        const size_t id = reply.find(" messageid=");
        if (id == std::string::npos)
            return;
        const size_t from = id + 11;
        mReplies[keyword] = {reply.substr(0, from), reply.substr(reply.find_first_of(" \r\n", from))};
    }
    bool start()
    {
        mListen = plainsock::listenLoopback(port);
        if (mListen < 0)
            return false;
        mAccept = std::thread([this] { serve(); });
        return true;
    }
    ~PlainServer()
    {
        mStop = true;
        if (mListen >= 0)
            shutdown(mListen, SHUT_RDWR);
        if (mAccept.joinable())
            mAccept.join();
        {
            std::lock_guard<std::mutex> lock(mMutex);
            for (const int fd : mOpen)
                shutdown(fd, SHUT_RDWR);
        }
        for (std::thread& t : mConnections)
            t.join();
        if (mListen >= 0)
            close(mListen);
    }

private:
    void serve()
    {
        while (!mStop) {
            const int fd = accept(mListen, nullptr, nullptr);
            if (fd < 0) {
                if (mStop)
                    break;
                continue;
            }
            plainsock::noDelay(fd);
            std::lock_guard<std::mutex> lock(mMutex);
            mOpen.push_back(fd);
            mConnections.emplace_back([this, fd] { talk(fd); });
        }
    }
    void talk(int fd)
    {
        std::string pending, line, reply;
        while (plainsock::readLine(fd, pending, line)) {
            if (line.rfind("BLOB", 0) == 0) {
                plainsock::writeAll(fd, blob);
                break;
            }
            const auto known = mReplies.find(keywordOf(line));
            if (known == mReplies.end())
                continue;
            reply.assign(known->second.first).append(valueOf(line, "msgid")).append(known->second.second);
            if (!plainsock::writeAll(fd, reply))
                break;
        }
        std::lock_guard<std::mutex> lock(mMutex);
        std::erase(mOpen, fd);
        close(fd);
    }

    std::map<std::string, std::pair<std::string, std::string>> mReplies;
    int mListen = -1;
    std::atomic<bool> mStop{false};
    std::thread mAccept;
    std::mutex mMutex;
    std::vector<int> mOpen;
    std::vector<std::thread> mConnections;
};

// Round trips of one request line over a plain socket to port, after the
// lines of preamble (each answered); the time a trip in microseconds
// (negative when a trip failed) and the client's CPU time a trip in cpu.
double plainTrips(uint16_t port, const std::string& requestLine, int trips, std::vector<double>& cpu,
                  const std::vector<std::string>& preamble = {})
{
    const int fd = plainsock::connectLoopback(port);
    if (fd < 0)
        return -1.0;
    std::string pending, line;
    for (const std::string& request : preamble) {
        if (!plainsock::writeAll(fd, request + "\r\n"))
            return close(fd), -1.0;
        do {
            if (!plainsock::readLine(fd, pending, line))
                return close(fd), -1.0;
        } while (!line.empty() && line[0] == '+');
    }
    const double cpu0 = threadCpuSeconds();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < trips; ++i) {
        if (!plainsock::writeAll(fd, requestLine) || !plainsock::readLine(fd, pending, line)) {
            close(fd);
            return -1.0;
        }
    }
    const double us = t.nsecsElapsed() / 1e3 / trips;
    cpu.push_back((threadCpuSeconds() - cpu0) * 1e6 / trips);
    close(fd);
    return us;
}

double channelTrips(cNetClientCmdChannel& channel, double link, int trips, std::vector<double>& cpu)
{
    const double cpu0 = threadCpuSeconds();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < trips; ++i)
        if (channel.GetLogItemNotes(link, 1).isEmpty())
            return -1.0;
    const double us = t.nsecsElapsed() / 1e3 / trips;
    cpu.push_back((threadCpuSeconds() - cpu0) * 1e6 / trips);
    return us;
}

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
    channel.setSettings(benchpeer::clientSettings(folder, *peerThread));
    channel.Globals.IsStationLogOpen = [] { return true; };
    if (!benchpeer::logIn(channel, *peerThread, QStringLiteral("Main")))
        return 1;
    double link = 0;
    peerThread->call([&](peer::StationPeer& p) {
        for (const auto& row : p.store().items(QStringLiteral("Main"), day, day + 1.0 / 24, 0))
            if (row.Type == itLink && link == 0)
                link = row.Reference;
    });

    // The lines the channel sends and the station peer's replies to them, as
    // bytes, for the plain peer and the plain client.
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
    for (size_t i = 0; i < sent.size(); ++i)
        plain.answer(keywordOf(sent[i]), replies[i]);
    plain.blob = std::string(50 * 1000 * 1000, 'x');
    if (!plain.start()) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }
    const std::string requestLine = sent.back() + "\r\n";
    // What makes a plain connection to the station peer one that may ask for notes.
    const std::vector<std::string> logInLines(sent.begin(), sent.end() - 1);

    // The same channel code against the plain peer: connected and accepted,
    // which is all a notes request asks.
    cNetClientCmdChannel plainChannel;
    plainChannel.setSettings(benchpeer::clientSettings(folder, *peerThread));
    if (!plainChannel.Connect(QStringLiteral("127.0.0.1"), plain.port) ||
        !plainChannel.ServerAcceptedConnection() || plainChannel.GetLogItemNotes(link, 1).isEmpty()) {
        std::fprintf(stderr, "the channel gets no answer from the plain peer\n");
        return 1;
    }

    if (argc >= 3 && std::string(argv[1]) == "trips") {
        const int n = std::atoi(argv[2]);
        const std::string kind = argc >= 4 ? argv[3] : "station";
        std::vector<double> cpu;
        const double us = kind == "plain"         ? channelTrips(plainChannel, link, n, cpu)
                          : kind == "plainclient" ? plainTrips(plain.port, requestLine, n, cpu)
                          : kind == "plainstation"
                              ? plainTrips(peerThread->commandPort, requestLine, n, cpu, logInLines)
                              : channelTrips(channel, link, n, cpu);
        std::printf("%d trips (%s): %.3f us a trip\n", n, kind.c_str(), us);
        channel.Disconnect();
        plainChannel.Disconnect();
        delete peerThread;
        return us < 0 ? 1 : 0;
    }

    // 1. Round trip of one request, beside a plain client sending the same
    // request line to the plain peer and getting a reply line of the same size.
    constexpr int kRounds = 9;
    constexpr int kTrips = 1000;
    constexpr double kTripGoal = 2.0;
    std::printf("request line %zu bytes, reply line %zu bytes, %d trips a round\n", requestLine.size(),
                replies.back().size(), kTrips);
    benchstats::Series channelCpu, plainPeerCpu, plainClientCpu, ignoredCpu;
    const auto baseline = [&] { return plainTrips(plain.port, requestLine, kTrips, plainClientCpu.values); };
    const auto station = benchstats::alternate(
        kRounds, [&] { return channelTrips(channel, link, kTrips, channelCpu.values); }, baseline);
    benchstats::report("round trip of GetLogItemNotes against the station peer", "channel (us a trip)",
                       "plain to plain peer (us a trip)", "us", station, kTripGoal);
    const auto own = benchstats::alternate(
        kRounds, [&] { return channelTrips(plainChannel, link, kTrips, plainPeerCpu.values); }, baseline);
    benchstats::report("round trip of GetLogItemNotes against the plain peer (the client's share)",
                       "channel (us a trip)", "plain to plain peer (us a trip)", "us", own, kTripGoal);
    const auto peerShare = benchstats::alternate(
        kRounds,
        [&] {
            return plainTrips(peerThread->commandPort, requestLine, kTrips, ignoredCpu.values, logInLines);
        },
        baseline);
    benchstats::report("a plain client against the station peer (the peer's share)",
                       "plain to station peer (us a trip)", "plain to plain peer (us a trip)", "us",
                       peerShare, 0);
    std::printf("client CPU time a trip\n");
    benchstats::printSeries("channel to station peer (us)", channelCpu, "us");
    benchstats::printSeries("channel to plain peer (us)", plainPeerCpu, "us");
    benchstats::printSeries("plain to plain peer (us)", plainClientCpu, "us");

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

    QElapsedTimer t;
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
                       "MB/s", copies, 0, false);

    // 3. CPU time of the client while one request waits 5 s for a slow reply.
    peerThread->call(
        [](peer::StationPeer& p) { p.faults().Delay[QStringLiteral("KIVC_GETLOGITEMNOTES")] = 5000; });
    const double cpu0 = threadCpuSeconds();
    t.restart();
    const QString notes = channel.GetLogItemNotes(link, 1);
    const double wall = t.nsecsElapsed() / 1e9;
    const double cpu = threadCpuSeconds() - cpu0;
    std::printf("waiting: %.3f s CPU over %.2f s of waiting, %.2f %% of one core%s\n", cpu, wall,
                100 * cpu / wall, notes.isEmpty() ? " [no answer]" : "");

    channel.Disconnect();
    plainChannel.Disconnect();
    delete peerThread;
    return 0;
}
