#include "capture/GainWriter.h"

namespace tarnwick {

GainWriter::GainWriter(const mixer::MixerInfo& info) : mInfo(info)
{
    mThread = std::thread([this] { run(); });
}

GainWriter::~GainWriter()
{
    finish();
}

std::vector<GainWriter::Done> GainWriter::finish()
{
    {
        std::lock_guard lock(mMutex);
        mStopping = true;
        mQueue.clear();
    }
    mWake.notify_all();
    if (mThread.joinable())
        mThread.join();
    return takeDone();
}

void GainWriter::post(int row, uint32_t lineId, int32_t volume, int16_t balance)
{
    {
        std::lock_guard lock(mMutex);
        mRequested[row] = {volume, false};
        bool replaced = false;
        for (Request& r : mQueue)
            if (r.row == row) {
                r = {row, lineId, volume, balance};
                replaced = true;
            }
        if (!replaced)
            mQueue.push_back({row, lineId, volume, balance});
    }
    mWake.notify_one();
}

bool GainWriter::requested(int row, int32_t* volume)
{
    std::lock_guard lock(mMutex);
    const auto it = mRequested.find(row);
    if (it == mRequested.end())
        return false;
    *volume = it->second.volume;
    if (it->second.settled)
        mRequested.erase(it); // from the next tick on the mixer shows it
    return true;
}

std::vector<GainWriter::Done> GainWriter::takeDone()
{
    std::lock_guard lock(mMutex);
    std::vector<Done> done;
    done.swap(mDone);
    for (const Done& d : done) {
        const auto it = mRequested.find(d.row);
        const bool waiting =
            std::any_of(mQueue.begin(), mQueue.end(), [&](const Request& r) { return r.row == d.row; });
        if (it != mRequested.end() && !waiting && it->second.volume == d.volume)
            it->second.settled = true;
    }
    return done;
}

void GainWriter::run()
{
    // One connection for the writer's whole life.
    mixer::MixerSession session(mInfo);
    for (;;) {
        Request request{};
        {
            std::unique_lock lock(mMutex);
            mWake.wait(lock, [&] { return mStopping || !mQueue.empty(); });
            if (mStopping)
                return;
            request = mQueue.front();
            mQueue.pop_front();
        }
        mixer::Mixer m;
        int16_t balance = request.balance;
        const bool ok = m.open(mInfo) && mixer::writeLineVolume(m, request.lineId, request.volume, &balance);
        std::lock_guard lock(mMutex);
        mDone.push_back({request.row, request.volume, ok});
    }
}

} // namespace tarnwick
