#include "platform/sorrel/players/cRecorder.h"

#include "platform/jor/cJorAudioFile.h"
#include "platform/sorrel/players/AlsaPcm.h"
#include "platform/sorrel/players/cPlayers.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <vector>

struct cRecorder::Run {
    std::atomic<bool> stop{false};
    std::atomic<bool> armed{true}; // waiting for the trigger
    std::atomic<bool> paused{false};
    std::atomic<bool> force{false}; // start without waiting
    std::atomic<int64_t> written{0};
    int trigger = 0; // peak in sample units
    std::unique_ptr<cJorAudioFile> file;
};

cRecorder::cRecorder(cPlayers* Owner) : QObject(Owner), mOwner(Owner) {}

cRecorder::~cRecorder()
{
    if (mRun)
        mRun->stop = true;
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
        const QString kept = recording.chopped(4) +
                             QDateTime::currentDateTime().toString(QStringLiteral("-yyyyMMdd-HHmmss")) +
                             QStringLiteral(".wav");
        if (!QFile::rename(recording, kept)) {
            mLastError = QStringLiteral("an earlier recording is in the way: ") + recording;
            return false;
        }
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
    mRun = run;
    mItem = HDItem;
    mUserName = UserName;
    mRecordingFile = recording;
    mRate = rate;
    mStartTime = kzos::splitDate(kzos::oleNow());
    const uint64_t generation = ++mGeneration;
    mThread = std::thread([this, run, stream, channels, generation] {
        std::vector<int16_t> block(std::max<uint32_t>(64, stream->PeriodFrames()) * channels);
        const uint32_t frames = static_cast<uint32_t>(block.size() / channels);
        QString error;
        while (!run->stop) {
            const int32_t n = stream->Read(block.data(), frames);
            if (n < 0) {
                error = stream->LastError();
                break;
            }
            int peakL = 0, peakR = 0;
            for (int32_t i = 0; i < n; ++i) {
                peakL = std::max(peakL, std::abs(int(block[i * channels])));
                peakR = std::max(peakR, std::abs(int(block[i * channels + channels - 1])));
            }
            mPeakL = peakL * 100 / 32767;
            mPeakR = peakR * 100 / 32767;
            if (run->armed && (run->force || std::max(peakL, peakR) >= run->trigger)) {
                run->armed = false;
                QMetaObject::invokeMethod(
                    this, [this, generation] { onTriggered(generation); }, Qt::QueuedConnection);
            }
            if (run->armed || run->paused || n == 0)
                continue;
            JorSamples samples(block.begin(), block.begin() + n * channels);
            if (!run->file->WriteSamples(samples)) {
                error = run->file->LastError();
                break;
            }
            run->written += n;
        }
        stream->Close();
        mPeakL = 0;
        mPeakR = 0;
        if (!run->stop)
            QMetaObject::invokeMethod(
                this, [this, generation, error] { onFailed(generation, error); }, Qt::QueuedConnection);
    });
    mState = run->armed ? psCued : psPlaying;
    raise(revStarted);
    if (mState == psPlaying)
        raise(revRecording);
    return true;
}

void cRecorder::onTriggered(uint64_t Generation)
{
    if (Generation != mGeneration || mState != psCued)
        return;
    mStartTime = kzos::splitDate(kzos::oleNow());
    mState = psPlaying;
    raise(revRecording);
}

void cRecorder::onFailed(uint64_t Generation, const QString& Error)
{
    if (Generation != mGeneration || mState == psStopped)
        return;
    mLastError = Error;
    // What was recorded before the device failed is kept.
    Stop(mRun && mRun->written > 0 ? kKeep : kAbandon);
}

bool cRecorder::PressRecord()
{
    if (!mRun || mState == psStopped)
        return false;
    if (mState == psCued) {
        mRun->force = true;
    } else if (mState == psPaused) {
        mRun->paused = false;
        mState = psPlaying;
        raise(revRecording);
    } else {
        mRun->paused = true;
        mState = psPaused;
        raise(revPaused);
    }
    return true;
}

bool cRecorder::Stop(int32_t Mode)
{
    if (mState == psStopped || !mRun)
        return false;
    mRun->stop = true;
    if (mThread.joinable())
        mThread.join();
    const int64_t frames = mRun->written;
    mRun->file->CloseFile();
    const bool kept = Mode != kAbandon && frames > 0;
    if (!kept)
        QFile::remove(mRecordingFile);
    if (kept && mItem)
        mItem->AudioLength(1) = static_cast<float>(double(frames) / mRate);
    mState = psStopped;
    raise(revStopped, kept ? 1.0f : 0.0f);
    return true;
}

void cRecorder::raise(int32_t Code, float v1)
{
    if (mOwner)
        mOwner->raiseRecorderEvent(Code, HDReference(), v1, RecordedLength(), QString(), QString());
}
