// The client's play system as far as start-up and the login need it: the
// audio settings, the station log factory and the cache names of carts.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class QObject;
class cAudioSettings;
class cKivClientSettings;
class cNetClientCmdChannel;
class cRemoteStationDatabase;

class cRemotePlaySys {
public:
    // Sets gLastHDReference to "9999".
    cRemotePlaySys();

    cNetClientCmdChannel* clsCmdChannel = nullptr;
    std::shared_ptr<cKivClientSettings> Settings;

    // This client takes the level and ignores it.
    void setDebugMode(int32_t) {}
    // Always True in this client.
    bool Initialise(QObject* Application, int32_t Flags);
    // The audio interface is this same object.
    cRemotePlaySys* Audio() { return this; }
    // A new station log on the play system's channel, with a new database description.
    std::shared_ptr<cRemoteStationDatabase> GetNewLog();
    // Every kind of folder is empty in this client.
    QString FileLocation(int32_t) const { return QString(); }

    std::shared_ptr<cAudioSettings> AudioSettings() const { return mAudioSettings; }
    void setAudioSettings(std::shared_ptr<cAudioSettings> settings) { mAudioSettings = std::move(settings); }
    // There is no audio wall in this client.
    const void* BelfrySettings() const { return nullptr; }
    // The cache file of a cart: its base name and the extension of the format
    // (the default format's when OverrideFileFormat is 0 or less).
    QString GetHDAudioFileName(const QString& HDRef, int32_t OverrideFileFormat = 0) const;

private:
    std::shared_ptr<cAudioSettings> mAudioSettings;
};
