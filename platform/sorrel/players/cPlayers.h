// The players collection: the players of the program, numbered from 1, and the
// recorder, with the events they raise. Events are raised on the window thread.
#pragma once

#include "platform/sorrel/players/PlayerEvents.h"
#include "platform/sorrel/players/cAudioSettings.h"
#include "platform/sorrel/players/cPlayer.h"
#include "platform/sorrel/players/cRecorder.h"

#include <QList>
#include <QObject>

#include <memory>

class cPlayers : public QObject {
    Q_OBJECT
public:
    explicit cPlayers(QObject* parent = nullptr);
    ~cPlayers() override;

    // Players to make; 0 follows the audio settings.
    int16_t PlayerCount() const { return mPlayerCount; }
    void setPlayerCount(int16_t Count);
    std::shared_ptr<cAudioSettings> AudioSettings() const { return mSettings; }
    void setAudioSettings(std::shared_ptr<cAudioSettings> Settings);

    int16_t Count() const { return static_cast<int16_t>(mPlayers.size()); }
    // Index from 1; nothing outside 1..Count.
    cPlayer* Item(int16_t Index) const;
    cRecorder* Recorder() const { return mRecorder; }
    // Gives each player its device from the settings.
    bool Initialise();
    void Terminate();

    // The first player holding that cart, or in that state; 0 for none.
    int16_t FindPlayerByCart(const QString& HDReference, int32_t Reserved1 = 0, int32_t Reserved2 = 0) const;
    int16_t FindPlayerByState(int32_t State, int32_t Reserved1 = -1, int32_t Reserved2 = -1,
                              int32_t Reserved3 = 0) const;
    // A key command for a player: asks CheckPlayerKeyCommand, then carries it out.
    bool KeyCommand(int16_t PlayerReference, int32_t CommandReference);
    // Function key n (F1 = 112) is player n's: alone it plays, or stops a
    // playing player; with Shift it pauses, with Ctrl it cues back; with Alt
    // it cues the Cart given. The key code left over, 0 when a player took it.
    int HandleKey(int KeyCode, int Shift, const std::shared_ptr<cHDItem>& Cart);

    // Used by the players and the recorder.
    void raisePlayerEvent(int16_t Player, int32_t Code, const QString& HDReference, float v1, float v2,
                          const QString& s1, const QString& s2);
    void raiseRecorderEvent(int32_t Code, const QString& HDReference, float v1, float v2, const QString& s1,
                            const QString& s2);

signals:
    void PlayerEvent(int16_t PlayerReference, int32_t EventReference, const QString& HDReference,
                     float& sValue1, float& sValue2, const QString& strValue1, const QString& strValue2);
    void CheckPlayerKeyCommand(int16_t PlayerReference, int32_t CommandReference, bool& AllowCommand);
    void RecorderEvent(int32_t EventReference, const QString& HDReference, float& sValue1, float& sValue2,
                       const QString& strValue1, const QString& strValue2);

private:
    void resize();

    int16_t mPlayerCount = 0;
    std::shared_ptr<cAudioSettings> mSettings;
    QList<cPlayer*> mPlayers;
    cRecorder* mRecorder;
};
