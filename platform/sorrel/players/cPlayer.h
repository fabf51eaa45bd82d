// One audio player: a cart decoded into memory and played through its own ALSA
// stream by a play thread. The thread only reports; states, markers and events
// are handled on the thread that owns the player (the window thread).
#pragma once

#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/players/PlayerEvents.h"
#include "platform/sorrel/players/cListPlayer.h"
#include "platform/sorrel/players/cPlayInfo.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class cHDItems;
class cPlayers;

class cPlayer : public QObject {
    Q_OBJECT
public:
    cPlayer(int16_t Index, cPlayers* Owner);
    ~cPlayer() override;

    int16_t Index() const { return mIndex; }
    int32_t State() const { return mState; }
    std::shared_ptr<cHDItem> HDItem() const { return mItem; }
    bool IsLoaded() const { return mAudio != nullptr; }
    QString LastError() const { return mLastError; }

    // Cueing decodes the cart's cached audio file; Item nothing re-cues what the
    // player holds (the current entry of its list).
    bool Cue(const std::shared_ptr<cHDItem>& Item, bool Silent = true);
    bool CueAt(const std::shared_ptr<cHDItem>& Item, double Seconds, bool Silent = true);
    bool CueHook(const std::shared_ptr<cHDItem>& Item, bool Silent = true);
    bool PlayHook(const std::shared_ptr<cHDItem>& Item, bool Silent = true);
    bool Play(const std::shared_ptr<cHDItem>& Item = nullptr, bool Silent = true);
    bool Pause();
    // FadeTime in seconds; 0 stops at once.
    bool Stop(double FadeTime = 0);
    // Fades to the end level over FadeTime seconds from now, then stops.
    bool Fade(double Position, double FadeTime, int32_t Mode);
    void Clear();
    bool LoadList(const std::shared_ptr<cHDItems>& Items);
    void ErrorReset() { mLastError.clear(); }

    // Seconds from the start of the file.
    double Position() const;
    double Duration() const;
    // Below 11: in the intro; above 19: past the extro point.
    int32_t PlayPhase() const;
    bool IsFading() const { return mFading; }
    // Left and right peaks of the last block heard, in percent.
    int LevelLeft() const { return mPeakL.load(); }
    int LevelRight() const { return mPeakR.load(); }

    bool PreviewMode = false;
    bool StoppedInPreview = false;
    bool StopAtHookEnd = false;
    int32_t PlayerKind = 0;
    double LogReference = 0;
    QString ItemKey;
    // Playback device; empty: the system's default.
    QString DeviceName;
    // Frames a block and a buffer of the ALSA stream.
    uint32_t PeriodFrames = 1024;
    uint32_t BufferFrames = 4096;

    int16_t CurrentVolume() const { return mVolume; }
    int16_t Volume() const { return mVolume; }
    void setVolume(int16_t Volume);

    bool IsListPlayer() const { return mList->ItemCount() > 0; }
    cListPlayer* ListPlayer() const { return mList; }
    std::shared_ptr<cPlayInfo> PlayInfo() const { return mPlayInfo; }

private:
    struct Run;
    bool load(const std::shared_ptr<cHDItem>& Item);
    bool cueFrame(int64_t Frame);
    bool startThread();
    void joinThread();
    void setState(int32_t State);
    void raise(int32_t Code, float v1 = 0, float v2 = 0, const QString& s1 = QString());
    void onTick(uint64_t Generation);
    void onEnd(uint64_t Generation, bool Failed, const QString& Error);
    void checkMarkers(double From, double To);
    int64_t endFrame() const;

    int16_t mIndex;
    cPlayers* mOwner;
    int32_t mState = psStopped;
    std::shared_ptr<cHDItem> mItem;
    std::shared_ptr<const std::vector<int16_t>> mAudio; // stereo frames
    uint32_t mRate = 44100;
    int64_t mCueFrame = 0;
    double mLastPosition = 0;
    int16_t mVolume = 100;
    bool mFading = false;
    QString mLastError;
    cListPlayer* mList;
    std::shared_ptr<cPlayInfo> mPlayInfo;
    std::shared_ptr<Run> mRun;
    std::thread mThread;
    uint64_t mGeneration = 0;
    std::atomic<int> mPeakL{0}, mPeakR{0};
};
