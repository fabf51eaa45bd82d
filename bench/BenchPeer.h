// What the benchmarks against the station peer share: the peer in a thread of
// its own (as a separate server would run, so the main thread's CPU time is
// the client's alone), and that thread CPU clock.
#pragma once

#include "TestEnv.h"
#include "net/cKivClientSettings.h"
#include "net/cNetClientCmdChannel.h"
#include "net/modCrypt.h"
#include "peer/SampleStation.h"
#include "peer/StationPeer.h"

#include <QHostAddress>
#include <QObject>
#include <QThread>

#include <cstdio>
#include <ctime>
#include <memory>

namespace benchpeer {

inline double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

struct PeerThread {
    QThread thread;
    QObject* anchor = new QObject;
    peer::StationPeer* peer = nullptr;
    quint16 commandPort = 0, dataPort = 0;

    explicit PeerThread(const QString& folder)
    {
        anchor->moveToThread(&thread);
        thread.start();
        QMetaObject::invokeMethod(
            anchor,
            [&] {
                peer = new peer::StationPeer;
                peer->openStation(folder);
                peer->listen(QHostAddress::LocalHost, 0, 0);
                commandPort = peer->commandPort();
                dataPort = peer->dataPort();
            },
            Qt::BlockingQueuedConnection);
    }
    template <class F> void call(F f)
    {
        QMetaObject::invokeMethod(
            anchor, [&] { f(*peer); }, Qt::BlockingQueuedConnection);
    }
    ~PeerThread()
    {
        QMetaObject::invokeMethod(
            anchor,
            [this] {
                delete peer;
                delete anchor;
            },
            Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
};

// The settings of a client of the peer, with a cache folder of its own.
inline std::shared_ptr<cKivClientSettings> clientSettings(const QString& folder, const PeerThread& peer)
{
    auto settings = std::make_shared<cKivClientSettings>();
    settings->ServerAddress = QStringLiteral("127.0.0.1");
    settings->ServerDataPort = peer.dataPort;
    settings->CachePath = kztest::newTempDir(QStringLiteral("cache"));
    settings->PRXFile = folder + QStringLiteral("/client-kiv.prx");
    return settings;
}

// Connects, logs in as the sample user and opens Database; says why on stderr when not.
inline bool logIn(cNetClientCmdChannel& channel, const PeerThread& peer, const QString& Database)
{
    if (channel.Connect(QStringLiteral("127.0.0.1"), peer.commandPort) &&
        channel.Login(QString::fromLatin1(peer::kSampleUser),
                      modCrypt::MD5String(QString::fromLatin1(peer::kSamplePassword))) == 0 &&
        channel.SelectDatabase(Database))
        return true;
    std::fprintf(stderr, "cannot log in to the peer\n");
    return false;
}

} // namespace benchpeer
