// The special items' edit members of the remote station log. An existing
// entry is read, changed and sent back (KIVC_SENDLOGENTRY); the command
// channel has no request that inserts a new entry that is not a cart, nor one
// that adds an hour, so those are refused with a message and nothing is sent.
#include "platform/sorrel/cLogItem.h"
#include "station/cRemoteStationDatabase.h"

bool cRemoteStationDatabase::editSpecial(double Reference, bool bEditExisting,
                                         const std::function<void(cLogItem&)>& change)
{
    if (!bEditExisting) {
        warn(QStringLiteral("This kind of item cannot be inserted from the Kiv client: the server has no "
                            "request for it."));
        return false;
    }
    return sendChangedCopy(Reference, change);
}

bool cRemoteStationDatabase::AddLogHour(const kzos::tySplitDate&, const std::shared_ptr<cLogItems>&, bool)
{
    warn(QStringLiteral("Hours cannot be added from the Kiv client: the server has no request for it."));
    return false;
}

bool cRemoteStationDatabase::EditLogTime(double Reference, int32_t ItemType, float ItemTime,
                                         bool bEditExisting)
{
    return editSpecial(Reference, bEditExisting, [&](cLogItem& item) {
        item.ItemType = ItemType;
        item.ItemTime = ItemTime;
    });
}

bool cRemoteStationDatabase::EditLogSplitAdvert(double Reference, float ItemTime, bool bEditExisting)
{
    return editSpecial(Reference, bEditExisting, [&](cLogItem& item) { item.ItemTime = ItemTime; });
}

bool cRemoteStationDatabase::EditLogAdvertBreak(double Reference, float ItemTime, bool bEditExisting)
{
    return editSpecial(Reference, bEditExisting, [&](cLogItem& item) { item.ItemTime = ItemTime; });
}

bool cRemoteStationDatabase::EditLogHardware(double Reference, int32_t HardwareLineNumber,
                                             int32_t HardwareLineMode, bool bEditExisting)
{
    return editSpecial(Reference, bEditExisting, [&](cLogItem& item) {
        item.Information(1) = static_cast<float>(HardwareLineNumber);
        item.Information(2) = static_cast<float>(HardwareLineMode);
    });
}

bool cRemoteStationDatabase::EditLogItem(double Reference, const std::shared_ptr<cLogItem>& LogItem,
                                         bool bEditExisting)
{
    if (!LogItem)
        return false;
    const cLogItem edited = *LogItem;
    return editSpecial(Reference, bEditExisting, [&](cLogItem& item) {
        item = edited;
        item.Reference = Reference;
    });
}

bool cRemoteStationDatabase::EditLogCommand(double Reference, const QString& CommandName, bool AsyncMode,
                                            bool bEditExisting)
{
    return editSpecial(Reference, bEditExisting, [&](cLogItem& item) {
        item.CommandText = CommandName;
        item.Information(1) = AsyncMode ? 1.0f : 0.0f;
    });
}

bool cRemoteStationDatabase::EditLogAutoHook(double Reference, const QString& StartHDRef,
                                             const QString& SepHDRef, const QString& EndHDRef,
                                             const QString& AltHDRef, int32_t NumberItems,
                                             int32_t ItemSelection, int32_t NumberHours, bool bEditExisting)
{
    return editSpecial(Reference, bEditExisting, [&](cLogItem& item) {
        item.Information(1) = static_cast<float>(NumberItems);
        item.Information(2) = static_cast<float>(ItemSelection);
        item.Information(3) = static_cast<float>(NumberHours);
        item.InformationString(1) = StartHDRef;
        item.InformationString(2) = SepHDRef;
        item.InformationString(3) = EndHDRef;
        item.InformationString(4) = AltHDRef;
    });
}

bool cRemoteStationDatabase::EditLogSplitGroup(double Reference, int32_t GroupNumber, bool bEditExisting)
{
    return editSpecial(Reference, bEditExisting,
                       [&](cLogItem& item) { item.Information(1) = static_cast<float>(GroupNumber); });
}

bool cRemoteStationDatabase::EditLogSocial(double Reference, const QString& SocialReference,
                                           const QString& SocialMessage, bool bEditExisting)
{
    return editSpecial(Reference, bEditExisting, [&](cLogItem& item) {
        item.CommandText = SocialReference;
        item.InformationString(1) = SocialMessage;
    });
}
