// What the benchmarks against the station peer share: the peer in a thread of
// its own (as a separate server would run, so the main thread's CPU time is
// the client's alone), and that thread CPU clock.
#pragma once

#include "peer/StationPeer.h"

#include <QHostAddress>
#include <QObject>
#include <QThread>

#include <ctime>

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

} // namespace benchpeer
