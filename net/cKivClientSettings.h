// One connection profile of the client: server, login, local audio cache and
// voice-link level trigger, read from and written to the profile's Settings.ini
// and to connection files (*.kiv). It also names and trims the audio cache.
#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>

class cKivClientSettings {
public:
    cKivClientSettings();

    QString ServerAddress;
    // TCP ports, 1 to 65535 (0 when unset or unreadable).
    int32_t ServerPort = 6944;
    int32_t ServerDataPort = 6945;
    QString CachePath;
    int32_t CacheQuotaMB = 500;
    bool RememberLastDB = false;
    QString UserName;
    QString Password; // MD5 digest of the password, 32 lower-case hex digits, or empty
    bool RememberPassword = false;
    bool VCUseDBLevelTrigger = true;
    bool VCUseLevelTrigger = true;
    int16_t VCTriggerLevel = 30;
    QString PRXFile; // the WMA profile file

    // Sets Password and keeps the digest out of the trace from now on (reading
    // and writing the settings do the same for the digest they meet).
    void SetPassword(const QString& Digest);

    // Loads the profile; False at once (nothing changes) for an empty name, else
    // whether ServerAddress is set after reading.
    bool ReadSettings(const QString& ProfileName);
    // Stores the profile (empty name: the last one used, else "Profile1").
    // True only when every key was really written.
    bool WriteSettings(const QString& ProfileName = QString());
    // The server and login part, from a Settings.ini or a connection file; the
    // other members keep their values. True when ServerAddress is set.
    bool ReadCoreSettingsFromFile(const QString& strFileName);
    // The server and login part to an INI file, created with mode 0600 since it
    // may hold the digest. True only when the file was really written.
    bool WriteCoreSettingsToFile(const QString& strFileName);

    // The cache base name of a cart (no extension), creating the server folder.
    // Empty when HDRef is not a whole number from 1 to 9999 or the server
    // address cannot name a folder.
    QString GetHDRefBaseFilename(const QString& HDRef);
    // The same under the server folder's PeakFiles; callers add ".ppk".
    QString GetHDRefPeakBaseFilename(const QString& HDRef);

    // Empties the current server's cache folder and says so through
    // MessageHandler. An address that cannot name a folder clears nothing and
    // says that instead. True when the folder was cleared.
    bool ClearCache();
    // Trims the cache when it holds more bytes than its quota: at most the five
    // oldest carts with markers older than 30 minutes go.
    void CheckCacheQuota();
    // The same against a given present time (OLE date).
    void CheckCacheQuota(double Now);

    // Read from and written to the profile's Settings.ini at once; without a
    // profile they read empty and write nothing.
    QString LastDBName() const;
    void setLastDBName(const QString& Value);
    QString LastDBDescription() const;
    void setLastDBDescription(const QString& Value);

    // The folder of the current server in the cache, empty when the address is
    // empty or holds a path separator or "..".
    QString ServerCacheFolder() const;
    static bool IsUsableServerAddress(const QString& Address);

    // Product, profile and settings locations.
    static QString ProductFolder();
    static QString ProfileFolder(const QString& ProfileName);
    QString ProfileName() const { return mstrProfileName; }
    QString SettingsFile() const { return mstrSettingsFile; }

    // Where ClearCache's messages go (the shell shows them in a box); the
    // flag is True for a warning.
    std::function<void(const QString& Message, bool Warning)> MessageHandler;

private:
    // Makes folder when it is missing. A folder found a moment ago is taken
    // as it is: a log section names the cache files of thousands of carts at
    // once, each check a system call.
    void ensureFolder(const QString& folder);

    QString mstrProfileName;
    QString mstrSettingsFile;
    QString mCheckedFolder;
    std::chrono::steady_clock::time_point mCheckedAt;
};
