// Plays a segue editor's transition through a set of players: each item cued
// where the plan starts it, started at its time, the outgoing one faded, and
// everything stopped a few seconds after the last start.
#pragma once

#include "platform/sorrel/segue/uSegueEditor.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class cHDItem;
class cPlayers;

class cSegueTransition : public QObject {
    Q_OBJECT
public:
    // What was started, in order: the journal a presenter's complaint is checked against.
    struct tyStart {
        int Slot = 0;
        QString HDReference;
        double FromSeconds = 0;    // where in its audio it started
        double PlannedAt = 0;      // plan time it was due
        double StartedAt = 0;      // plan time it started, by what was heard of the outgoing item
        double OutgoingHeard = -1; // the outgoing item's position then; -1 for the outgoing item
    };

    static constexpr double kTailSeconds = 5; // played after the last item starts

    cSegueTransition(std::function<cPlayers*()> Players,
                     std::function<std::shared_ptr<cHDItem>(const QString& HDReference)> Cart,
                     QObject* parent = nullptr);
    ~cSegueTransition() override;

    // False (with LastError) when a cart has no audio or no player can take it.
    bool Play(const std::vector<tySegueCue>& Plan);
    void Stop();
    bool Playing() const { return mPlaying; }
    // Seconds into the plan at the last tick (by what was heard of the outgoing item); -1 when stopped.
    double PlanTime() const { return mPlaying ? mNow : -1; }
    QString LastError() const { return mLastError; }
    const QList<tyStart>& Journal() const { return mJournal; }
    // The players the transition plays through (made when first asked for).
    cPlayers* Players() const { return mPlayers ? mPlayers() : nullptr; }

signals:
    void Finished();

private:
    void tick();
    // Plan time: what has been heard of the outgoing item, so the next item
    // starts where it was set however long the sound server took to begin.
    double clock();
    void start(size_t Index);
    void finish();

    std::function<cPlayers*()> mPlayers;
    std::function<std::shared_ptr<cHDItem>(const QString&)> mCart;
    std::vector<tySegueCue> mPlan;
    std::vector<bool> mStarted, mFaded;
    QTimer mTick;
    double mEndAt = 0;
    double mNow = 0;
    double mHeard = 0, mHeardWall = -1;
    QList<tyStart> mJournal;
    QElapsedTimer mClock;
    bool mPlaying = false;
    QString mLastError;
};
