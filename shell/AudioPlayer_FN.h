// The program's players collection and the road of a voice link: starting a
// recording into a cart, and saving and uploading it when it is kept. The take
// keeps its own name until the server has it, and the cart its old audio. Also the
// log window's preview and hook actions, which pick their player here.
#pragma once

#include "logedit/LogPreviewKind.h"
#include "platform/sorrel/players/cPlayers.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class cAudioFormat;
class cHDItem;
class cLogItem;
class cNetClientCmdChannel;
class cPeakFile;
class cPlayInfo;

namespace AudioPlayer_FN {

extern std::shared_ptr<cPlayers> gPlayers;
extern bool gPlayerLogTagsChanged;

// PlayerCount of 0 or less forces no count: the players follow the audio settings.
bool InitialiseAudio(int16_t PlayerCount);
bool TerminateAudio();
// Players of gPlayers; 0 without it.
int16_t PlayerCount();

// False when the recording did not start; Why (when given) then holds what
// the recorder said of it, "" when it said nothing.
bool StartRecording(const QString& HDReference, const cAudioFormat* AudioFormat, int16_t TriggerLevel,
                    int32_t StartOption, int32_t RecordMode, const QString& Title, QString* Why = nullptr);
bool QuickRecord(QString& HDReference, const QString& Title, int32_t StartOption,
                 bool NoLevelTriggerQuestion);
bool HandleRecorderEvent(int32_t EventReference, const QString& HDReference, float sValue1, float sValue2,
                         const QString& strValue1, const QString& strValue2, cPeakFile* PeakScanner);
void StampPlayRecord(const std::shared_ptr<cPlayInfo>& PlayRecord);
// Takes an earlier run left unsent (a crash, a failed upload) for the station
// database now open, each offered for upload once a run (after an upload that
// is running); one the presenter declines waits for the next start.
void OfferUnsentRecordings();
void SetPlayerLogReference(int16_t PlayerIndex, double LogReference, const QString& ItemKey);

// The one road from a cart to a player, for every window that loads one (the
// cart browsers, a drop on a player face): the cart is read from the station,
// its audio brought into the cache, then cued at the players' volume. Player
// 0 takes a free one. A player that was playing goes on with the new cart (with
// its old one, where it was, when the new one cannot be read) and one in
// preview stays in preview; LogReference (not 0) tags the player with the log
// entry the cart came from. What stops the load is said to the presenter;
// false then. A load asked for while another cart's audio comes down runs once
// that download is over (true meanwhile): the connection brings one at a time.
bool LoadHDItem(const QString& HDReference, int16_t Player = 0, double LogReference = 0);
// The same for a cart the caller has just read from the station, which is not read again.
bool LoadHDItem(const std::shared_ptr<cHDItem>& Cart, int16_t Player = 0, double LogReference = 0);
// LoadHDItem from the event loop, once the caller's event is over: for a
// window or key that may be gone before the load's waits for the server end.
void LoadHDItemLater(const QString& HDReference, int16_t Player = 0);

// Preview and hook actions of the log window on the item it edits (every kind
// but NextHooks, which is CueNextHooks). False with the exit line, which goes to
// ExitLine when given (the log window's dispatcher writes it) and to the trace
// otherwise.
bool PreviewAction(tyLogPreviewKind Kind, const std::shared_ptr<cLogItem>& Item, QString* ExitLine = nullptr);
// Action 94: the hooks of the following items of the hour as one list in the hook player.
bool CueNextHooks(double EditReference, QString* ExitLine = nullptr);
// The title a kept recording gets when it was still called "Recording".
QString NewRecordingTitle(const QDateTime& Start);
// The first stopped player, else the first cued one; 0 for none.
int16_t FindFreePlayer();

// What the program around the players supplies; tests replace them.
struct Hooks {
    // Indicator commands to a hardware panel (none in this client).
    std::function<void(int32_t Command, int32_t Mode, int32_t Player, int32_t Indicator)> SendHardwareCommand;
    std::function<void(int32_t Line, int32_t Action)> PerformHardwareEvent;
    // Yes/No(/Cancel) questions: returns 6 Yes, 7 No, 2 Cancel.
    std::function<int(const QString& Text, bool WithCancel)> Ask;
    // Uploads the kept recording from its file; HDRef comes back as the cart it went to.
    std::function<bool(QString& HDRef, const std::shared_ptr<cHDItem>& Item, const QString& AudioFile)>
        Upload;
    // Removes a cart on the server only (the cache is left alone).
    std::function<bool(const QString& HDRef)> DeleteServerCart;
    // What the presenter is told of a failed upload or load.
    std::function<void(const QString& Message)> StatusMessage;
    // A kept recording is being stored and uploaded (before the work starts).
    std::function<void(const QString& HDRef)> RecordingSaving;
    // A kept recording goes to another cart number than the one asked for
    // (said when its upload starts there).
    std::function<void(const QString& From, const QString& To)> RecordingMoved;
    // A kept recording's upload has ended: Uploaded when the station has it.
    std::function<void(const QString& HDRef, bool Uploaded)> RecordingUploaded;
    // The command channel the uploads go through (the connection's when unset).
    std::function<cNetClientCmdChannel*()> CommandChannel;
    // Brings a cart's audio into the cache (the connection's UpdateHDCache).
    std::function<bool(const QString& HDRef, int32_t AudioPart)> UpdateHDCache;
    // When the station last changed a cart's audio, on its clock (0 unknown).
    std::function<double(const QString& HDRef)> AudioLastModified;
};
Hooks& hooks();

} // namespace AudioPlayer_FN
