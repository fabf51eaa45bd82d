// The automatic gain's passes over the mixer's recording lines, on a thread of
// their own: each read and write of a sound server's mixer is a round trip, and
// the tick that asks for a pass runs on the client's thread, beside its audio.
// The thread keeps one mixer connection for its whole life, and connects
// again only when the device's controls change under it (see
// MixerSession::refresh).
#pragma once

#include "capture/MixerDevice.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnwick {

class GainWriter {
public:
    struct Line {
        uint32_t lineId;
        uint32_t componentType;
    };
    // The matched mixer and its recording lines, [0] the destination.
    struct Lines {
        mixer::MixerInfo mixer;
        std::vector<Line> lines;
        bool listSelect = false; // the destination chooses its sources by a list
    };
    // One tick's ask: the mean level and the limits, on the level scale.
    struct Level {
        int32_t mean, high, low;
        double step;
    };

    explicit GainWriter(Lines lines);
    // Finishes the pass in hand; a pass not yet begun is dropped.
    ~GainWriter();
    GainWriter(const GainWriter&) = delete;
    GainWriter& operator=(const GainWriter&) = delete;

    // Asks for a pass; one not yet begun takes the newer level instead.
    void post(const Level& level);
    // Volumes written since the last call, in the order they were written.
    std::vector<int32_t> takeWritten();
    // Ends the thread as the destructor does, giving what takeWritten would.
    std::vector<int32_t> finish();

private:
    void run();
    void pass(mixer::Mixer& m, const Level& level);

    Lines mLines;
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mHasLevel = false;
    Level mLevel{};
    std::vector<int32_t> mWritten;
    bool mStopping = false;
    std::thread mThread;
};

} // namespace tarnwick
