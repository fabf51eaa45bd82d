// One audio player: a cart streamed from its cached file through its own ALSA
// stream by the player's worker thread, which opens, seeks and decodes too, so
// the window thread never waits on audio. The worker only reports; states,
// markers and events are handled on the thread that owns the player.
#pragma once

#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/players/PlayerEvents.h"
#include "platform/sorrel/players/cListPlayer.h"
#include "platform/sorrel/players/cPlayInfo.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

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
    // Holds a cart (cued, playing, or stopped with it).
    bool IsLoaded() const { return mItem != nullptr; }
    // A cue is being prepared on the worker; the cued event follows.
    bool IsCueing() const { return mCueing; }
    QString LastError() const { return mLastError; }

    // Cueing hands the cart's cached audio file to the worker and returns at
    // once, the player taken (State 11); the cued event (11) comes when the
    // audio is at hand. Item nothing
    // re-cues what the player holds (the current entry of its list). False
    // only when there is no audio file to cue.
    bool Cue(const std::shared_ptr<cHDItem>& Item, bool Silent = true);
    bool CueAt(const std::shared_ptr<cHDItem>& Item, double Seconds, bool Silent = true);
    bool CueHook(const std::shared_ptr<cHDItem>& Item, bool Silent = true);
    bool PlayHook(const std::shared_ptr<cHDItem>& Item, bool Silent = true);
    // Starts at once when cued, else as soon as the cue is ready; a device
    // that cannot play is reported by the stream error event (255).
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
    int LevelLeft() const;
    int LevelRight() const;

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
    struct Session;
    struct Worker;
    void setState(int32_t State, bool Always = false);
    void raise(int32_t Code, float v1 = 0, float v2 = 0, const QString& s1 = QString());
    void startPlay();
    void endSession();
    void onReady(uint64_t Generation, const QString& Error, uint32_t Rate, int64_t Frames, int64_t CueFrame,
                 bool NewCart);
    void onTick(uint64_t Generation);
    void onEnd(uint64_t Generation, const QString& Error);
    void checkMarkers(double From, double To);
    int64_t endFrame() const;
    double startSeconds() const;

    int16_t mIndex;
    cPlayers* mOwner;
    int32_t mState = psStopped;
    std::shared_ptr<cHDItem> mItem;
    // The worker holds the cart's file open at the cue point (or paused in it).
    bool mHasAudio = false;
    bool mCueing = false;
    bool mPlayWhenReady = false;
    uint32_t mRate = 44100;
    int64_t mLengthFrames = 0;
    double mCueSeconds = 0;
    double mLastPosition = 0;
    // A marker exactly where play began is heard too.
    bool mMarkersFromStart = false;
    int16_t mVolume = 100;
    bool mFading = false;
    QString mLastError;
    cListPlayer* mList;
    std::shared_ptr<cPlayInfo> mPlayInfo;
    std::shared_ptr<Session> mSession;
    std::unique_ptr<Worker> mWorker;
    uint64_t mGeneration = 0;
};
