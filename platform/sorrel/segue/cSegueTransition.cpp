#include "platform/sorrel/segue/cSegueTransition.h"

#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/players/cPlayers.h"

#include <algorithm>
#include <cmath>

cSegueTransition::cSegueTransition(std::function<cPlayers*()> Players,
                                   std::function<std::shared_ptr<cHDItem>(const QString&)> Cart,
                                   QObject* parent)
    : QObject(parent), mPlayers(std::move(Players)), mCart(std::move(Cart))
{
    connect(&mTick, &QTimer::timeout, this, &cSegueTransition::tick);
}

cSegueTransition::~cSegueTransition()
{
    Stop();
}

bool cSegueTransition::Play(const std::vector<tySegueCue>& Plan)
{
    Stop();
    mLastError.clear();
    mJournal.clear();
    cPlayers* players = mPlayers ? mPlayers() : nullptr;
    if (!players || players->Count() < 1) {
        mLastError = tr("There are no preview players.");
        return false;
    }
    if (Plan.empty() || static_cast<int>(Plan.size()) > players->Count()) {
        mLastError = tr("There are not enough preview players for this segue.");
        return false;
    }
    // Everything is cued first, so the starts are not held up by decoding.
    for (size_t i = 0; i < Plan.size(); ++i) {
        const auto item = mCart ? mCart(Plan[i].HDReference) : nullptr;
        cPlayer* player = players->Item(static_cast<int16_t>(i + 1));
        if (!item || !player || !player->CueAt(item, Plan[i].FromSeconds)) {
            mLastError = tr("Cart %1 could not be cued: %2")
                             .arg(Plan[i].HDReference, player && !player->LastError().isEmpty()
                                                           ? player->LastError()
                                                           : tr("it has no audio here"));
            for (size_t j = 0; j <= i; ++j)
                if (cPlayer* p = players->Item(static_cast<int16_t>(j + 1)))
                    p->Stop(0);
            return false;
        }
    }
    mPlan = Plan;
    mStarted.assign(mPlan.size(), false);
    mFaded.assign(mPlan.size(), false);
    mEndAt = 0;
    for (const auto& cue : mPlan)
        mEndAt = std::max(mEndAt, cue.AtSeconds);
    mEndAt += kTailSeconds;
    mHeard = 0;
    mHeardWall = -1;
    mNow = 0;
    mPlaying = true;
    mClock.start();
    mTick.setTimerType(Qt::PreciseTimer);
    mTick.start(5);
    tick();
    return true;
}

double cSegueTransition::clock()
{
    const double wall = mClock.nsecsElapsed() / 1e9;
    cPlayers* players = mPlayers ? mPlayers() : nullptr;
    cPlayer* out = players ? players->Item(1) : nullptr;
    if (out && out->State() == psPlaying) {
        const double heard = out->Position() - mPlan.front().FromSeconds;
        if (heard > 0) {
            mHeard = heard;
            mHeardWall = wall;
            return heard;
        }
    }
    if (mHeardWall >= 0)
        return mHeard + (wall - mHeardWall); // the outgoing item ended or faded out
    // Nothing heard yet: wait for the sound server, but not for ever.
    constexpr double kStartLimit = 2;
    return std::max(0.0, wall - kStartLimit);
}

void cSegueTransition::tick()
{
    if (!mPlaying)
        return;
    if (!mStarted.front()) {
        start(0);
        mStarted.front() = true;
    }
    const double now = clock();
    mNow = now;
    for (size_t i = 1; i < mPlan.size(); ++i)
        if (!mStarted[i] && now >= mPlan[i].AtSeconds) {
            mStarted[i] = true;
            start(i);
        }
    for (size_t i = 0; i < mPlan.size(); ++i)
        if (mPlan[i].FadeLength > 0 && mStarted[i] && !mFaded[i] &&
            now >= mPlan[i].AtSeconds + mPlan[i].FadeAt) {
            mFaded[i] = true;
            if (cPlayers* p = mPlayers())
                if (cPlayer* player = p->Item(static_cast<int16_t>(i + 1)))
                    player->Fade(player->Position(), mPlan[i].FadeLength, 0);
        }
    if (now >= mEndAt)
        finish();
}

void cSegueTransition::start(size_t Index)
{
    cPlayers* players = mPlayers ? mPlayers() : nullptr;
    cPlayer* player = players ? players->Item(static_cast<int16_t>(Index + 1)) : nullptr;
    if (!mPlaying || !player)
        return;
    tyStart entry;
    entry.Slot = mPlan[Index].Slot;
    entry.HDReference = mPlan[Index].HDReference;
    entry.FromSeconds = mPlan[Index].FromSeconds;
    entry.PlannedAt = mPlan[Index].AtSeconds;
    entry.StartedAt = Index == 0 ? 0 : clock();
    if (Index > 0)
        if (cPlayer* out = players->Item(1))
            entry.OutgoingHeard = out->Position();
    player->Play();
    mJournal.append(entry);
}

void cSegueTransition::finish()
{
    Stop();
    emit Finished();
}

void cSegueTransition::Stop()
{
    mTick.stop();
    if (!mPlaying)
        return;
    mPlaying = false;
    if (cPlayers* players = mPlayers ? mPlayers() : nullptr)
        for (size_t i = 0; i < mPlan.size(); ++i)
            if (cPlayer* p = players->Item(static_cast<int16_t>(i + 1)))
                p->Stop(0);
}
