// Stand-in for the audio engine's settings object until the players arrive:
// player count and devices, the default audio format, kept in the registry
// under the program's audio-settings profile.
#pragma once

#include "platform/teasel/cAudioFormat.h"

#include <QMap>
#include <QString>

#include <cstdint>

class QWidget;

class cAudioSettings {
public:
    int32_t DebugMode = 0;
    int16_t NumberPlayers = 0;
    int32_t DefaultsOptionA = 0;
    int32_t DefaultsOptionB = 0;
    bool Windows6AudioMode = false;
    cAudioFormat DefaultAudioFormat;

    // Device number of a player (1-based); 0 when none is set.
    int32_t PlayerDevice(int16_t Player) const { return mDevices.value(Player, 0); }
    void setPlayerDevice(int16_t Player, int32_t Device) { mDevices[Player] = Device; }
    // The ALSA playback device a player uses; empty: the system's default.
    QString PlayerDeviceName(int16_t Player) const { return mDeviceNames.value(Player); }
    void setPlayerDeviceName(int16_t Player, const QString& Name) { mDeviceNames[Player] = Name; }
    bool UseBelfryAudioFormat() const { return false; }

    // The registry key of a profile under HKEY_LOCAL_MACHINE.
    static QString ProfileKey(const QString& ProfileName);
    // Reads the profile; a missing key leaves the defaults. The two numbers
    // select parts of the profile in the audio engine and are kept as given.
    bool LoadProfile(const QString& ProfileName, int32_t Reserved1, int32_t Reserved2);
    bool SaveProfile() const;
    QString ProfileName() const { return mProfileName; }

    // Shows the audio settings dialog; True when the user saved changes.
    bool EditSettings(int32_t& Reserved, QWidget* Owner = nullptr);

private:
    QString mProfileName;
    QMap<int16_t, int32_t> mDevices;
    QMap<int16_t, QString> mDeviceNames;
};
