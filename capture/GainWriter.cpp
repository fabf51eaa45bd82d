#include "capture/GainWriter.h"

#include "capture/CaptureMath.h"

#include <algorithm>

namespace tarnwick {

using namespace mixer;

GainWriter::GainWriter(Lines lines) : mLines(std::move(lines))
{
    mThread = std::thread([this] { run(); });
}

GainWriter::~GainWriter()
{
    finish();
}

std::vector<int32_t> GainWriter::finish()
{
    {
        std::lock_guard lock(mMutex);
        mStopping = true;
        mHasLevel = false;
    }
    mWake.notify_all();
    if (mThread.joinable())
        mThread.join();
    return takeWritten();
}

void GainWriter::post(const Level& level)
{
    {
        std::lock_guard lock(mMutex);
        mLevel = level;
        mHasLevel = true;
    }
    mWake.notify_one();
}

std::vector<int32_t> GainWriter::takeWritten()
{
    std::lock_guard lock(mMutex);
    std::vector<int32_t> written;
    written.swap(mWritten);
    return written;
}

void GainWriter::run()
{
    MixerSession session(mLines.mixer);
    for (;;) {
        Level level{};
        {
            std::unique_lock lock(mMutex);
            mWake.wait(lock, [&] { return mStopping || mHasLevel; });
            if (mStopping)
                return;
            level = mLevel;
            mHasLevel = false;
        }
        session.refresh(); // what others changed since the last pass
        Mixer m;
        if (m.open(mLines.mixer))
            pass(m, level);
    }
}

// Every line chosen for recording (or that cannot be chosen) goes down above
// the high limit and up below the low one; a volume that would not change is
// not written, for each write is a round trip to the sound server.
void GainWriter::pass(Mixer& m, const Level& level)
{
    const Line& destination = mLines.lines.front();
    for (const Line& line : mLines.lines) {
        bool selected = false;
        const bool canChoose = mLines.listSelect ? readListSelect(m, destination.lineId, line.lineId,
                                                                  line.componentType, &selected)
                                                 : readMuteSelect(m, line.lineId, &selected);
        if (!selected && canChoose)
            continue;
        LineVolume v;
        if (!readLineVolume(m, line.lineId, &v))
            continue;
        const int32_t from = std::max(v.volume, 1);
        int32_t next = v.volume;
        if (level.mean > level.high)
            next = math::gainDown(from, level.step);
        else if (level.mean < level.low)
            next = math::gainUp(from, level.step);
        if (next == v.volume)
            continue;
        int16_t balance = v.balance;
        if (writeLineVolume(m, line.lineId, next, &balance)) {
            std::lock_guard lock(mMutex);
            mWritten.push_back(next);
        }
    }
}

} // namespace tarnwick
