// The automatic gain's mixer writes, on a thread of their own: a write to a
// sound server's mixer takes milliseconds, and the tick that asks for it runs
// on the client's thread, beside its audio.
#pragma once

#include "capture/MixerDevice.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnwick {

class GainWriter {
public:
    struct Done {
        int row;
        int32_t volume;
        bool ok;
    };

    explicit GainWriter(const mixer::MixerInfo& info);
    // Finishes the write in hand; writes still waiting are dropped.
    ~GainWriter();
    // The same, giving the writes done that takeDone has not given yet.
    std::vector<Done> finish();
    GainWriter(const GainWriter&) = delete;
    GainWriter& operator=(const GainWriter&) = delete;

    // Asks for a line's volume; a waiting request for the same line is replaced.
    void post(int row, uint32_t lineId, int32_t volume, int16_t balance);
    // The volume last asked for a line, which the mixer may not show yet. It is
    // given until the first call after takeDone reported its write.
    bool requested(int row, int32_t* volume);
    // Writes finished since the last call, in the order they finished.
    std::vector<Done> takeDone();

private:
    struct Request {
        int row;
        uint32_t lineId;
        int32_t volume;
        int16_t balance;
    };
    void run();

    mixer::MixerInfo mInfo;
    mutable std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<Request> mQueue;
    struct Asked {
        int32_t volume;
        bool settled; // written, and reported by takeDone
    };
    std::map<int, Asked> mRequested;
    std::vector<Done> mDone;
    bool mStopping = false;
    std::thread mThread;
};

} // namespace tarnwick
