// The audio engine's settings: players and their devices, faces and volumes,
// the preview and hook players, the recording device and the default audio
// format, kept in the registry under the program's audio-settings profile.
#pragma once

#include "platform/teasel/cAudioFormat.h"

#include <QMap>
#include <QString>

#include <cstdint>

class QWidget;

class cAudioSettings {
public:
    // The device number that stands for the system's default output.
    static constexpr int32_t kDefaultDevice = 1001;

    int32_t DebugMode = 0;
    int16_t NumberPlayers = 0;
    int32_t DefaultsOptionA = 0;
    int32_t DefaultsOptionB = 0;
    bool Windows6AudioMode = false;
    cAudioFormat DefaultAudioFormat;

    // Volume in percent of full level (100 plays the file as it is).
    int16_t PlayerVolume = 100;
    // Percent a fade ends at before the player stops.
    int16_t FadeEndLevel = 0;
    bool PlayerOption1 = true; // position shown
    bool PlayerOption2 = true; // level meter shown
    bool PlayerOption3 = false;
    bool PlayerOption4 = false;
    // Player numbers reserved for previews and hooks; 0 for none.
    int16_t PreviewPlayer = 0;
    int16_t HookPlayer = 0;
    // ALSA devices; empty means the system's default.
    QString PreviewDeviceName;
    QString RecordDeviceName;

    // Device number of a player (1-based); 0 when none is set.
    int32_t PlayerDevice(int16_t Player) const { return mDevices.value(Player, 0); }
    void setPlayerDevice(int16_t Player, int32_t Device) { mDevices[Player] = Device; }
    // The ALSA playback device a player uses; empty: the system's default.
    QString PlayerDeviceName(int16_t Player) const { return mDeviceNames.value(Player); }
    void setPlayerDeviceName(int16_t Player, const QString& Name) { mDeviceNames[Player] = Name; }
    // -1: the default skin.
    int32_t PlayerColour(int16_t Player) const { return mColours.value(Player, -1); }
    void setPlayerColour(int16_t Player, int32_t Colour) { mColours[Player] = Colour; }
    QString PlayerCaption(int16_t Player) const;
    void setPlayerCaption(int16_t Player, const QString& Caption) { mCaptions[Player] = Caption; }
    // A fixed player is always on the strip; others only while shown on demand.
    bool PlayerAlwaysShown(int16_t Player) const { return !mOnDemand.value(Player, false); }
    void setPlayerAlwaysShown(int16_t Player, bool Value) { mOnDemand[Player] = !Value; }
    bool PlayerShown(int16_t Player) const { return mShown.value(Player, false); }
    void setPlayerShown(int16_t Player, bool Value) { mShown[Player] = Value; }
    // Players to lay out: the fixed ones, and with IncludeShown those shown on demand.
    int16_t ShownPlayerCount(bool IncludeShown) const;
    bool UseBelfryAudioFormat() const { return false; }

    // Fills in what a new installation starts with: at least three players,
    // each on the system's default output.
    void ApplyBuiltInDefaults();

    // The registry key of a profile under HKEY_LOCAL_MACHINE.
    static QString ProfileKey(const QString& ProfileName);
    // Reads the profile; a missing key leaves the defaults. The two numbers
    // select parts of the profile in the audio engine and are kept as given.
    bool LoadProfile(const QString& ProfileName, int32_t Reserved1, int32_t Reserved2);
    bool SaveProfile() const;
    QString ProfileName() const { return mProfileName; }

    // Shows the audio settings dialog; True when the user saved changes.
    // (Defined with the dialog, in the faces library.)
    bool EditSettings(int32_t& Reserved, QWidget* Owner = nullptr);

private:
    QString mProfileName;
    QMap<int16_t, int32_t> mDevices;
    QMap<int16_t, QString> mDeviceNames;
    QMap<int16_t, int32_t> mColours;
    QMap<int16_t, QString> mCaptions;
    QMap<int16_t, bool> mOnDemand;
    QMap<int16_t, bool> mShown;
};
