#include "shell/cRemoteStationDatabase.h"

#include "net/cNetClientCmdChannel.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cLogItems.h"
#include "platform/sorrel/cStationSettings.h"

cRemoteStationDatabase::cRemoteStationDatabase(cNetClientCmdChannel* channel)
    : mDatabaseInfo(std::make_shared<cDatabaseInfo>()), mSettings(std::make_shared<cStationSettings>())
{
    if (channel) {
        connect(channel, &cNetClientCmdChannel::LogSection, this,
                &cRemoteStationDatabase::clsCmdChannel_LogSection, Qt::DirectConnection);
        connect(channel, &cNetClientCmdChannel::LogItemSaved, this,
                &cRemoteStationDatabase::clsCmdChannel_LogItemSaved, Qt::DirectConnection);
    }
}

cRemoteStationDatabase::~cRemoteStationDatabase() = default;

void cRemoteStationDatabase::CloseLog(bool& Result)
{
    mCached.reset();
    emit LogItemsCacheChanged();
    Result = false;
}

void cRemoteStationDatabase::clsCmdChannel_LogSection(const std::shared_ptr<cLogItems>& clsLogSection,
                                                      bool DisplayOnly)
{
    auto copy = std::make_shared<cLogItems>();
    if (clsLogSection) {
        for (int32_t i = 1; i <= clsLogSection->Count(); ++i)
            copy->Add(clsLogSection->Item(i));
    }
    (DisplayOnly ? mCachedDisplay : mCached) = copy;
    emit LogItemsCacheChanged();
}

void cRemoteStationDatabase::clsCmdChannel_LogItemSaved(const std::shared_ptr<cLogItem>& LogItem)
{
    if (!LogItem)
        return;
    mCached.reset();
    mCachedDisplay.reset();
    emit LogItemsCacheChanged();
}
