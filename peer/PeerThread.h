// The station peer on a thread of its own, as a separate server runs: what it
// spends never holds up the other side's event loop.
#pragma once

#include "peer/StationPeer.h"

#include <QHostAddress>
#include <QObject>
#include <QThread>

namespace peer {

class PeerThread {
public:
    explicit PeerThread(const QString& folder)
    {
        mAnchor->moveToThread(&mThread);
        mThread.start();
        call([&](StationPeer& p) {
            p.openStation(folder);
            p.listen(QHostAddress::LocalHost, 0, 0);
            mCommandPort = p.commandPort();
            mDataPort = p.dataPort();
        });
    }
    PeerThread(const PeerThread&) = delete;
    PeerThread& operator=(const PeerThread&) = delete;
    ~PeerThread()
    {
        QMetaObject::invokeMethod(
            mAnchor,
            [this] {
                mPeer.reset();
                delete mAnchor;
            },
            Qt::BlockingQueuedConnection);
        mThread.quit();
        mThread.wait();
    }

    // Runs f with the peer on its thread and waits for it.
    template <class F> void call(F f)
    {
        QMetaObject::invokeMethod(
            mAnchor,
            [&] {
                if (!mPeer)
                    mPeer = std::make_unique<StationPeer>();
                f(*mPeer);
            },
            Qt::BlockingQueuedConnection);
    }
    quint16 commandPort() const { return mCommandPort; }
    quint16 dataPort() const { return mDataPort; }

private:
    QThread mThread;
    QObject* mAnchor = new QObject;
    std::unique_ptr<StationPeer> mPeer;
    quint16 mCommandPort = 0;
    quint16 mDataPort = 0;
};

} // namespace peer
