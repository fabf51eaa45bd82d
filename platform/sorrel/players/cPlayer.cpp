#include "platform/sorrel/players/cPlayer.h"

#include "platform/jor/cJorAudioFile.h"
#include "platform/os/OleDate.h"
#include "platform/sorrel/cHDItems.h"
#include "platform/sorrel/players/AlsaPcm.h"
#include "platform/sorrel/players/cPlayers.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <cmath>

// What the play thread shares with the player.
struct cPlayer::Run {
    std::shared_ptr<const std::vector<int16_t>> audio;
    QString device;
    uint32_t rate = 44100, period = 1024, buffer = 4096;
    int64_t from = 0, to = 0;
    std::atomic<bool> stop{false};
    std::atomic<int64_t> heard{0};      // frame the listener hears now
    std::atomic<float> gain{1.0f};      // the volume
    std::atomic<int64_t> fadeFrames{0}; // set to start a fade of that many frames
    std::atomic<float> fadeEnd{0.0f};
};

cPlayer::cPlayer(int16_t Index, cPlayers* Owner)
    : QObject(Owner), mIndex(Index), mOwner(Owner), mList(new cListPlayer(Index, this))
{
}

cPlayer::~cPlayer()
{
    joinThread();
}

void cPlayer::setVolume(int16_t Volume)
{
    mVolume = std::clamp<int16_t>(Volume, 0, 100);
    if (mRun)
        mRun->gain = mVolume / 100.0f;
}

bool cPlayer::load(const std::shared_ptr<cHDItem>& Item)
{
    if (!Item || Item->AudioFileName.isEmpty() || !QFileInfo::exists(Item->AudioFileName)) {
        mLastError = QStringLiteral("the cart has no audio file in the cache");
        return false;
    }
    cJorAudioFile file;
    file.WMAMode = true;
    if (!file.OpenFile(Item->AudioFileName, 0, jomRead)) {
        mLastError = file.LastError();
        return false;
    }
    const int32_t rate = file.SampleRate();
    file.SetRateAndChannels(rate, 2);
    auto audio = std::make_shared<std::vector<int16_t>>();
    if (file.LengthFrames() > 0)
        audio->reserve(static_cast<size_t>(file.LengthFrames()) * 2);
    JorSamples block;
    while (file.ReadSamples(65536, block) && !block.empty())
        audio->insert(audio->end(), block.begin(), block.end());
    if (audio->empty()) {
        mLastError = QStringLiteral("the cart's audio file holds no audio");
        return false;
    }
    mItem = Item;
    mAudio = std::move(audio);
    mRate = static_cast<uint32_t>(rate);
    return true;
}

int64_t cPlayer::endFrame() const
{
    const int64_t total = mAudio ? static_cast<int64_t>(mAudio->size() / 2) : 0;
    if (mItem) {
        const double start = mItem->StartPoint(1), end = mItem->EndPoint(1);
        if (end > start && end > 0)
            return std::min(total, static_cast<int64_t>(std::llround(end * mRate)));
    }
    return total;
}

bool cPlayer::cueFrame(int64_t Frame)
{
    joinThread();
    mCueFrame = std::clamp<int64_t>(Frame, 0, std::max<int64_t>(0, endFrame()));
    mLastPosition = double(mCueFrame) / mRate;
    setState(psCued);
    return true;
}

bool cPlayer::Cue(const std::shared_ptr<cHDItem>& Item, bool)
{
    return CueAt(Item, -1);
}

bool cPlayer::CueAt(const std::shared_ptr<cHDItem>& Item, double Seconds, bool)
{
    std::shared_ptr<cHDItem> item = Item;
    if (!item && IsListPlayer())
        item = mList->CurrentCart();
    if (!item)
        item = mItem;
    if (mState == psPlaying || mState == psPaused)
        Stop(0);
    if (item != mItem || !mAudio) {
        if (!load(item))
            return false;
        raise(pevLoaded);
    }
    StopAtHookEnd = false;
    const double at = Seconds >= 0 ? Seconds : std::max(0.0f, mItem->StartPoint(1));
    return cueFrame(static_cast<int64_t>(std::llround(at * mRate)));
}

bool cPlayer::CueHook(const std::shared_ptr<cHDItem>& Item, bool Silent)
{
    const auto item = Item ? Item : mItem;
    if (!item || item->HookEnd(1) <= item->HookStart(1))
        return false;
    return CueAt(item, item->HookStart(1), Silent);
}

bool cPlayer::PlayHook(const std::shared_ptr<cHDItem>& Item, bool Silent)
{
    if (!CueHook(Item, Silent))
        return false;
    StopAtHookEnd = true;
    return Play(nullptr, Silent);
}

bool cPlayer::Play(const std::shared_ptr<cHDItem>& Item, bool Silent)
{
    if (Item && Item != mItem && !Cue(Item, Silent))
        return false;
    if (mState == psPlaying)
        return true;
    if (!mAudio || mState == psStopped) {
        if (!Cue(nullptr, Silent))
            return false;
    }
    const bool resumed = mState == psPaused;
    if (!startThread())
        return false;
    if (!resumed) {
        mPlayInfo = std::make_shared<cPlayInfo>();
        mPlayInfo->HDItem = mItem;
        mPlayInfo->StartedAt = kzos::oleNow();
    }
    StoppedInPreview = false;
    setState(psPlaying);
    raise(pevPlayStart);
    return true;
}

bool cPlayer::startThread()
{
    joinThread();
    auto run = std::make_shared<Run>();
    run->audio = mAudio;
    run->device = DeviceName;
    run->rate = mRate;
    run->period = PeriodFrames;
    run->buffer = BufferFrames;
    run->from = mCueFrame;
    run->to = endFrame();
    // A hook play ends exactly at the hook's end, whatever the window thread is doing.
    if (StopAtHookEnd && mItem && mItem->HookEnd(1) > 0)
        run->to = std::min(run->to, static_cast<int64_t>(std::llround(mItem->HookEnd(1) * mRate)));
    run->heard = mCueFrame;
    run->gain = mVolume / 100.0f;
    mFading = false;
    // The device is opened here so a refusal is known before the state changes.
    auto stream = std::make_shared<alsapcm::Stream>();
    if (!stream->Open(DeviceName, false, mRate, 2, PeriodFrames, BufferFrames)) {
        mLastError = stream->LastError();
        raise(pevError, 1, 0, mLastError);
        return false;
    }
    mRun = run;
    const uint64_t generation = ++mGeneration;
    mThread = std::thread([this, run, stream, generation] {
        const int16_t* audio = run->audio->data();
        const uint32_t period = std::max<uint32_t>(64, stream->PeriodFrames());
        std::vector<int16_t> block(period * 2);
        int64_t pos = run->from;
        float fadeGain = 1.0f, fadeStep = 0.0f;
        int64_t fadeLeft = -1;
        bool failed = false;
        auto lastTick = std::chrono::steady_clock::now() - std::chrono::seconds(1);
        while (!run->stop && pos < run->to) {
            const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(period, run->to - pos));
            if (const int64_t f = run->fadeFrames.exchange(0); f > 0) {
                fadeLeft = f;
                fadeStep = (run->fadeEnd - fadeGain) / float(f);
            }
            const float gain = run->gain;
            const int16_t* src = audio + pos * 2;
            int peakL = 0, peakR = 0;
            if (gain == 1.0f && fadeLeft < 0) {
                std::copy(src, src + n * 2, block.begin());
            } else {
                for (uint32_t i = 0; i < n; ++i) {
                    float g = gain;
                    if (fadeLeft >= 0) {
                        g *= fadeGain;
                        if (fadeLeft > 0) {
                            fadeGain += fadeStep;
                            --fadeLeft;
                        }
                    }
                    for (int c = 0; c < 2; ++c)
                        block[i * 2 + c] = static_cast<int16_t>(
                            std::clamp(std::lround(src[i * 2 + c] * g), -32768L, 32767L));
                }
            }
            for (uint32_t i = 0; i < n; ++i) {
                peakL = std::max(peakL, std::abs(int(block[i * 2])));
                peakR = std::max(peakR, std::abs(int(block[i * 2 + 1])));
            }
            if (!stream->Write(block.data(), n)) {
                failed = true;
                break;
            }
            pos += n;
            if (fadeLeft == 0)
                break; // the fade has reached its end level
            run->heard = std::max(run->from, pos - stream->Delay());
            mPeakL = peakL * 100 / 32767;
            mPeakR = peakR * 100 / 32767;
            const auto now = std::chrono::steady_clock::now();
            if (now - lastTick >= std::chrono::milliseconds(50)) {
                lastTick = now;
                QMetaObject::invokeMethod(
                    this, [this, generation] { onTick(generation); }, Qt::QueuedConnection);
            }
        }
        if (run->stop || fadeLeft == 0)
            stream->Drop();
        else if (!failed)
            stream->Drain();
        run->heard = pos;
        mPeakL = 0;
        mPeakR = 0;
        const QString error = failed ? stream->LastError() : QString();
        stream->Close();
        if (!run->stop)
            QMetaObject::invokeMethod(
                this, [this, generation, failed, error] { onEnd(generation, failed, error); },
                Qt::QueuedConnection);
    });
    return true;
}

void cPlayer::joinThread()
{
    if (mRun)
        mRun->stop = true;
    if (mThread.joinable())
        mThread.join();
    if (mRun)
        mCueFrame = mRun->heard;
    mRun.reset();
    mFading = false;
}

double cPlayer::Position() const
{
    if (mRun)
        return double(mRun->heard.load()) / mRate;
    return double(mCueFrame) / mRate;
}

double cPlayer::Duration() const
{
    return mAudio ? double(endFrame()) / mRate : 0;
}

int32_t cPlayer::PlayPhase() const
{
    if (!mItem)
        return 0;
    const double pos = Position();
    const double extro = mItem->Extro(1);
    if (extro > 0 && pos >= extro)
        return 20;
    const double intro = mItem->IntroEnd(1) > 0 ? mItem->IntroEnd(1) : mItem->Intro(1);
    if (intro > 0 && pos < intro)
        return 10;
    return 15;
}

bool cPlayer::Pause()
{
    if (mState != psPlaying)
        return false;
    joinThread();
    mLastPosition = Position();
    setState(psPaused);
    return true;
}

bool cPlayer::Stop(double FadeTime)
{
    if (FadeTime > 0 && mState == psPlaying)
        return Fade(Position(), FadeTime, 3);
    const bool wasPlaying = mState == psPlaying || mState == psPaused;
    joinThread();
    if (mPlayInfo && wasPlaying)
        mPlayInfo->PlayedLength = static_cast<float>(Position() - std::max(0.0f, mItem->StartPoint(1)));
    if (mState == psStopped)
        return true;
    StoppedInPreview = PreviewMode;
    mCueFrame = mItem ? static_cast<int64_t>(std::llround(std::max(0.0f, mItem->StartPoint(1)) * mRate)) : 0;
    setState(psStopped);
    PreviewMode = false;
    return true;
}

bool cPlayer::Fade(double, double FadeTime, int32_t)
{
    if (mState != psPlaying || !mRun)
        return false;
    mRun->fadeEnd = 0.0f;
    mRun->fadeFrames = std::max<int64_t>(1, std::llround(FadeTime * mRate));
    mFading = true;
    return true;
}

void cPlayer::Clear()
{
    Stop(0);
    mList->Clear();
    mItem.reset();
    mAudio.reset();
    mCueFrame = 0;
    raise(pevLoaded);
}

bool cPlayer::LoadList(const std::shared_ptr<cHDItems>& Items)
{
    if (!Items || Items->Count() == 0)
        return false;
    Stop(0);
    mList->Load(*Items);
    mItem.reset();
    mAudio.reset();
    raise(pevLoaded);
    return true;
}

void cPlayer::setState(int32_t State)
{
    if (mState == State)
        return;
    mState = State;
    raise(State == psPlaying  ? pevPlaying
          : State == psPaused ? pevPaused
          : State == psCued   ? pevCued
                              : pevStopped);
}

void cPlayer::raise(int32_t Code, float v1, float v2, const QString& s1)
{
    if (mOwner)
        mOwner->raisePlayerEvent(mIndex, Code, mItem ? mItem->HDReference : QString(), v1, v2, s1, QString());
}

void cPlayer::onTick(uint64_t Generation)
{
    if (Generation != mGeneration || mState != psPlaying)
        return;
    const double now = Position();
    checkMarkers(mLastPosition, now);
    mLastPosition = now;
    raise(pevTimeUpdate, static_cast<float>(now), static_cast<float>(Duration() - now));
}

void cPlayer::checkMarkers(double From, double To)
{
    if (!mItem || To <= From)
        return;
    const struct {
        float at;
        int32_t code;
    } marks[] = {{mItem->IntroStart(1), pevIntroStart},
                 {mItem->IntroEnd(1), pevIntroEnd},
                 {mItem->HookStart(1), pevHookStart},
                 {mItem->HookEnd(1), pevHookEnd},
                 {mItem->Extro(1), pevExtro}};
    for (const auto& m : marks)
        if (m.at > 0 && From < m.at && To >= m.at) {
            raise(m.code);
            if (mState != psPlaying)
                return; // a handler stopped the player
        }
}

void cPlayer::onEnd(uint64_t Generation, bool Failed, const QString& Error)
{
    if (Generation != mGeneration || mState != psPlaying)
        return;
    checkMarkers(mLastPosition, Duration());
    if (mState != psPlaying)
        return;
    if (Failed) {
        mLastError = Error;
        raise(pevError, 1, 0, Error);
        if (mState != psStopped)
            Stop(0);
        return;
    }
    const auto played = mPlayInfo;
    Stop(0);
    if (mList->ItemCount() > 0) {
        if (mList->Advance(played)) {
            raise(pevListItemPlayed);
            if (Cue(nullptr))
                Play();
        } else {
            raise(pevListItemPlayed);
        }
    }
}
