#include "platform/sorrel/players/cRecorder.h"

#include "platform/jor/cJorAudioFile.h"
#include "platform/sorrel/players/AlsaPcm.h"
#include "platform/sorrel/players/cPlayers.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <mutex>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
// How often the capture thread looks at its commands while the device is silent.
constexpr int kWaitMs = 20;
} // namespace

// What the capture thread shares with the recorder. Frames are counted on the
// device's clock from the moment the capture started: a press is turned into
// a frame number at once, and the thread cuts the audio at that frame when it
// arrives, however late or in whatever bursts the device hands it over.
struct cRecorder::Run {
    std::mutex mutex;
    // Where the recording switches on (true) or off (false), in frame order.
    std::deque<std::pair<int64_t, bool>> gates;
    int64_t stopAt = -1; // the take ends at this frame
    bool abandon = false;
    Clock::time_point finishBy;

    Clock::time_point started;
    uint32_t rate = 44100;
    int trigger = 0;               // peak in sample units
    std::atomic<bool> armed{true}; // waiting for the trigger
    std::atomic<int64_t> written{0};
    std::atomic<int> peakL{0}, peakR{0};
    std::unique_ptr<cJorAudioFile> file;
};

cRecorder::cRecorder(cPlayers* Owner) : QObject(Owner), mOwner(Owner) {}

cRecorder::~cRecorder()
{
    if (mRun) {
        std::lock_guard lock(mRun->mutex);
        // A take being finished is finished (it stays on disk under its name); any other is dropped.
        if (mRun->stopAt < 0)
            mRun->abandon = true;
    }
    if (mThread.joinable())
        mThread.join();
}

QString cRecorder::RecordingFileFor(const QString& CachedFile)
{
    const QFileInfo f(CachedFile);
    return f.path() + QLatin1Char('/') + f.completeBaseName() + QStringLiteral(".recording.wav");
}

float cRecorder::RecordedLength() const
{
    const int64_t frames = mRun ? mRun->written.load() : 0;
    return mRate ? static_cast<float>(double(frames) / mRate) : 0.0f;
}

int cRecorder::LevelLeft() const
{
    return mRun && mState != psStopped ? mRun->peakL.load() : 0;
}

int cRecorder::LevelRight() const
{
    return mRun && mState != psStopped ? mRun->peakR.load() : 0;
}

int64_t cRecorder::deviceFrameNow() const
{
    if (!mRun)
        return 0;
    const double seconds = std::chrono::duration<double>(Clock::now() - mRun->started).count();
    return std::llround(seconds * mRun->rate);
}

bool cRecorder::StartRecording(const std::shared_ptr<cHDItem>& HDItem, const cAudioFormat& AudioFormat,
                               int16_t TriggerLevel, int32_t, const QString& UserName)
{
    if (mState != psStopped || !HDItem || HDItem->AudioFileName.isEmpty())
        return false;
    // The recording is written as 16-bit PCM WAV, the cache's own format.
    if (AudioFormat.FormatType != 2 || AudioFormat.SampleRate < 1 || AudioFormat.SampleRate > 48000 ||
        AudioFormat.Channels < 1 || AudioFormat.Channels > 2) {
        mLastError = QStringLiteral("the recorder writes PCM WAV files only");
        return false;
    }
    const uint32_t rate = static_cast<uint32_t>(AudioFormat.SampleRate);
    const uint16_t channels = static_cast<uint16_t>(AudioFormat.Channels);
    auto stream = std::make_shared<alsapcm::Stream>();
    if (!stream->Open(DeviceName, true, rate, channels, PeriodFrames, BufferFrames)) {
        mLastError = stream->LastError();
        return false;
    }
    const QString recording = RecordingFileFor(HDItem->AudioFileName);
    // A recording left by an earlier run (a crash, a failed upload) is never
    // recorded over: it moves to a name of its own beside the cart.
    if (QFileInfo::exists(recording)) {
        const QString stem =
            recording.chopped(4) + QDateTime::currentDateTime().toString(QStringLiteral("-yyyyMMdd-HHmmss"));
        if (!QFile::rename(recording, stem + QStringLiteral(".wav"))) {
            mLastError = QStringLiteral("an earlier recording is in the way: ") + recording;
            return false;
        }
        // What the earlier take was recorded for goes with it.
        const QString about = recording.chopped(4) + QStringLiteral(".cart");
        if (QFileInfo::exists(about))
            QFile::rename(about, stem + QStringLiteral(".cart"));
    }
    auto run = std::make_shared<Run>();
    run->file = std::make_unique<cJorAudioFile>();
    if (!run->file->SetPCMFormat(static_cast<int32_t>(rate), static_cast<int16_t>(channels), 16) ||
        !run->file->CreateFile(recording, jftWav)) {
        mLastError = run->file->LastError();
        return false;
    }
    mTrigger = std::clamp<int16_t>(TriggerLevel, 0, 100);
    run->trigger = mTrigger * 32767 / 100;
    run->armed = mTrigger > 0;
    run->rate = rate;
    run->started = Clock::now();
    if (!stream->Start()) {
        mLastError = stream->LastError();
        run->file->CloseFile();
        QFile::remove(recording);
        return false;
    }
    mRun = run;
    mItem = HDItem;
    mUserName = UserName;
    mRecordingFile = recording;
    mRate = rate;
    mStopping = false;
    mStartTime = kzos::splitDate(kzos::oleNow());
    const uint64_t generation = ++mGeneration;
    mThread = std::thread([this, run, stream, channels, generation] {
        const uint32_t frames = std::max<uint32_t>(64, stream->PeriodFrames());
        std::vector<int16_t> block(size_t(frames) * channels);
        // Frames read but not yet due: a source may hand over audio ahead of
        // its time, and a press decides about it only once that time comes.
        std::vector<int16_t> held;
        int64_t heldFrom = 0, pos = 0;
        bool on = !run->armed;
        QString error;
        auto write = [&](int64_t from, int64_t to) {
            if (to <= from || !error.isEmpty())
                return;
            const auto first = held.begin() + (from - heldFrom) * channels;
            JorSamples samples(first, first + (to - from) * channels);
            if (!run->file->WriteSamples(samples))
                error = run->file->LastError();
            else
                run->written += to - from;
        };
        // Writes the held frames up to Upto, switched on and off where the presses fell.
        auto release = [&](int64_t upto) {
            if (upto <= heldFrom)
                return;
            int64_t cursor = heldFrom;
            {
                std::lock_guard lock(run->mutex);
                while (!run->gates.empty() && run->gates.front().first < upto) {
                    const auto [at, gate] = run->gates.front();
                    run->gates.pop_front();
                    const int64_t to = std::max(cursor, at);
                    if (on)
                        write(cursor, to);
                    cursor = to;
                    on = gate;
                }
            }
            if (on)
                write(cursor, upto);
            held.erase(held.begin(), held.begin() + (upto - heldFrom) * channels);
            heldFrom = upto;
        };
        for (;;) {
            int64_t stopAt;
            bool late;
            {
                std::lock_guard lock(run->mutex);
                if (run->abandon)
                    break;
                stopAt = run->stopAt;
                late = stopAt >= 0 && Clock::now() > run->finishBy;
            }
            const double seconds = std::chrono::duration<double>(Clock::now() - run->started).count();
            const int64_t due = stopAt >= 0 ? stopAt : std::llround(seconds * run->rate);
            release(std::min(pos, due));
            if (!error.isEmpty() || (stopAt >= 0 && (heldFrom >= stopAt || late)))
                break;
            const int32_t n = stream->ReadWaiting(block.data(), frames, kWaitMs);
            if (n < 0) {
                error = stream->LastError();
                break;
            }
            if (n == 0)
                continue;
            int peakL = 0, peakR = 0;
            for (int32_t i = 0; i < n; ++i) {
                peakL = std::max(peakL, std::abs(int(block[size_t(i) * channels])));
                peakR = std::max(peakR, std::abs(int(block[size_t(i) * channels + channels - 1])));
            }
            run->peakL = peakL * 100 / 32767;
            run->peakR = peakR * 100 / 32767;
            // The level trigger starts the take with the block that holds the sound.
            if (run->armed && std::max(peakL, peakR) >= run->trigger && (stopAt < 0 || pos < stopAt)) {
                run->armed = false;
                {
                    std::lock_guard lock(run->mutex);
                    run->gates.emplace_front(pos, true);
                }
                QMetaObject::invokeMethod(
                    this, [this, generation, at = pos] { onTriggered(generation, at); },
                    Qt::QueuedConnection);
            }
            held.insert(held.end(), block.begin(), block.begin() + n * channels);
            pos += n;
        }
        stream->Drop();
        stream->Close();
        run->peakL = 0;
        run->peakR = 0;
        run->file->CloseFile();
        QMetaObject::invokeMethod(
            this, [this, generation, error] { onFinished(generation, error); }, Qt::QueuedConnection);
    });
    mState = run->armed ? psCued : psPlaying;
    raise(revStarted);
    if (mState == psPlaying)
        raise(revRecording);
    return true;
}

void cRecorder::onTriggered(uint64_t Generation, int64_t Frame)
{
    if (Generation != mGeneration || mState != psCued || mStopping)
        return;
    const double seconds = mRun ? double(Frame) / mRun->rate : 0;
    mStartTime = kzos::splitDate(kzos::oleNow() - (deviceFrameNow() / double(mRate) - seconds) / 86400.0);
    mState = psPlaying;
    raise(revRecording);
}

void cRecorder::onFinished(uint64_t Generation, const QString& Error)
{
    if (Generation != mGeneration || !mRun)
        return;
    if (mThread.joinable())
        mThread.join();
    if (!Error.isEmpty())
        mLastError = Error;
    bool abandoned;
    {
        std::lock_guard lock(mRun->mutex);
        abandoned = mRun->abandon;
    }
    const int64_t frames = mRun->written;
    // What was recorded before the device failed is kept.
    const bool kept = !abandoned && frames > 0;
    if (!kept)
        QFile::remove(mRecordingFile);
    if (kept && mItem)
        mItem->AudioLength(1) = static_cast<float>(double(frames) / mRate);
    mState = psStopped;
    mStopping = false;
    raise(revStopped, kept ? 1.0f : 0.0f);
}

bool cRecorder::PressRecord()
{
    if (!mRun || mState == psStopped || mStopping)
        return false;
    const int64_t now = deviceFrameNow();
    const bool record = mState != psPlaying;
    {
        std::lock_guard lock(mRun->mutex);
        // From the level trigger: record at once, without waiting for the level.
        if (mState == psCued)
            mRun->armed = false;
        mRun->gates.emplace_back(now, record);
    }
    if (mState == psCued)
        mStartTime = kzos::splitDate(kzos::oleNow());
    mState = record ? psPlaying : psPaused;
    raise(record ? revRecording : revPaused);
    return true;
}

bool cRecorder::Stop(int32_t Mode)
{
    if (mState == psStopped || !mRun)
        return false;
    {
        std::lock_guard lock(mRun->mutex);
        if (Mode == kAbandon) {
            mRun->abandon = true;
        } else if (mRun->stopAt < 0) {
            mRun->stopAt = deviceFrameNow();
            mRun->finishBy = Clock::now() + std::chrono::milliseconds(FinishLimitMs);
        }
    }
    mStopping = true;
    return true;
}

void cRecorder::raise(int32_t Code, float v1)
{
    if (mOwner)
        mOwner->raiseRecorderEvent(Code, HDReference(), v1, RecordedLength(), QString(), QString());
}
