// The open station log as far as the main window needs it: its database, its
// station settings, and the two caches of log items the channel fills.
#pragma once

#include <QObject>

#include <memory>

class cDatabaseInfo;
class cLogItem;
class cLogItems;
class cNetClientCmdChannel;
class cStationSettings;

class cRemoteStationDatabase : public QObject {
    Q_OBJECT
public:
    explicit cRemoteStationDatabase(cNetClientCmdChannel* channel);
    ~cRemoteStationDatabase() override;

    std::shared_ptr<cDatabaseInfo> DatabaseInfo() const { return mDatabaseInfo; }
    std::shared_ptr<cStationSettings> Settings() const { return mSettings; }
    // Clears the full-item cache; the result is False as the log stays on the server.
    void CloseLog(bool& Result);
    std::shared_ptr<cLogItems> CachedLogItems() const { return mCached; }
    std::shared_ptr<cLogItems> CachedDisplayLogItems() const { return mCachedDisplay; }

    void clsCmdChannel_LogSection(const std::shared_ptr<cLogItems>& clsLogSection, bool DisplayOnly);
    void clsCmdChannel_LogItemSaved(const std::shared_ptr<cLogItem>& LogItem);

signals:
    void LogItemsCacheChanged();

private:
    std::shared_ptr<cDatabaseInfo> mDatabaseInfo;
    std::shared_ptr<cStationSettings> mSettings;
    std::shared_ptr<cLogItems> mCached;
    std::shared_ptr<cLogItems> mCachedDisplay;
};
