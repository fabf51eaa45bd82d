#include "logview/LogFunctions.h"

#include "general/kzGeneral.h"
#include "platform/gadwall/cDateTimeFunctions.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/wendlock/cUser.h"
#include "station/PlaySysGlobals.h"
#include "station/cOnAirControl.h"

#include <cmath>

namespace LogFunctions {

std::function<std::shared_ptr<cUser>()> CurrentUser;
std::function<void(const QString& Text)> Warn;
std::function<bool(const QString& HDReference, double EstimatedStart)> OpenItemDetails;

namespace {

double gOffsetSeconds = 0;

void warn(const QString& text)
{
    Warning(text);
}

bool refuse(const QString& text, bool silent)
{
    if (!silent)
        warn(text);
    return false;
}

// The item editors come with the item dialogs; until then nothing is edited.
bool editorNotAvailable(const QString& what)
{
    warn(QStringLiteral("The %1 is not available in this version.").arg(what));
    return false;
}

} // namespace

void Warning(const QString& Text)
{
    if (Warn)
        Warn(Text);
    else
        kzGeneral::ShowMessage(Text, kzGeneral::MessageIcon::Warning);
}

void SetStationClockOffset(double Seconds)
{
    gOffsetSeconds = std::isfinite(Seconds) ? Seconds : 0;
}

double StationClockOffset()
{
    return gOffsetSeconds;
}

kzos::tySplitDate StationNow()
{
    return kzos::splitDate(kzos::oleNow() + gOffsetSeconds / 86400.0);
}

kzos::tySplitDate CurrentHourStart()
{
    const kzos::tySplitDate now = StationNow();
    return {now.day, static_cast<float>(std::floor(now.seconds / 3600.0f) * 3600)};
}

bool CanEditLogHour(double Reference, bool, bool SilentMode)
{
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (!log)
        return false;
    const kzos::tySplitDate current = CurrentHourStart();
    const kzos::tySplitDate hour = log->GetHourStartSD(Reference);
    if (hour.day != current.day || hour.seconds != current.seconds)
        return true;
    // The hour on air.
    if (const std::shared_ptr<cUser> user = CurrentUser ? CurrentUser() : nullptr) {
        if (user->Permissions().RemoteEditOnAirHour())
            return true;
        return refuse(
            QStringLiteral("You do not have the correct permissions to remote edit the 'Current' hour!"),
            SilentMode);
    }
    // Nobody logged in (the connection closed while the log is shown): only
    // the holder of on-air control edits the hour on air.
    if (Reference == 0)
        return true;
    if (const auto control = log->OnAirControl(); control && control->HasControl())
        return true;
    return refuse(QStringLiteral("You cannot edit items in the 'Current' hour because you are not 'On-Air'"),
                  SilentMode);
}

bool ShowLogItemDetails(const std::shared_ptr<cLogItem>& LogItem)
{
    if (!LogItem || LogItem->HDReference.isEmpty())
        return false;
    if (!OpenItemDetails)
        return editorNotAvailable(QStringLiteral("item details window"));
    return OpenItemDetails(LogItem->HDReference,
                           cDateTimeFunctions::SplitDateToDate(LogItem->EstimatedStartDateTime));
}

bool EditLogItemAtReference(double Reference)
{
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (Reference <= 0 || !log)
        return false;
    const std::shared_ptr<cLogItem> item = log->GetLogItem(Reference, false);
    if (!item)
        return false;
    switch (item->ItemType) {
    case itLink:
        // A text item: its own flows make their own checks.
        if (item->HDReference.isEmpty() && (item->ItemStatus & stGood))
            return item->CommandText.isEmpty() ? EditScriptItem(Reference, true)
                                               : EditSocialItem(Reference, true);
        break;
    case itAdvertBreak:
        if (item->ItemStatus == stGood) {
            ShowLogItemDetails(item);
            return false;
        }
        break;
    case itAutoHook:
        break;
    default:
        if (log->IsLogItemAudio(item->ItemType, false)) {
            ShowLogItemDetails(item);
            return false;
        }
        break;
    }
    if (!CanEditLogHour(Reference, false, false))
        return false;
    if (item->IsPlaying) {
        warn(QStringLiteral("You cannot edit this item because it is being played."));
        return false;
    }
    if (item->ItemFlags & flLocked) {
        warn(QStringLiteral("You cannot edit this item because it has been locked."));
        return false;
    }
    if (item->ItemType == itScript)
        return EditScriptItem(Reference, true);
    return false;
}

bool UnscheduleLogItem(const std::shared_ptr<cLogItem>& LogItem, bool ClearAll)
{
    if (!LogItem)
        return false;
    cLogItem& i = *LogItem;
    i.ItemNumber = 0;
    for (int field = 1; field <= 4; ++field) {
        // A link's or song's further fields are its own, not the schedule's.
        if (!ClearAll && (i.ItemType == itLink || i.ItemType == itSong) && field >= 2)
            continue;
        i.Information(field) = 0;
        i.InformationString(field).clear();
    }
    i.ItemTitle.clear();
    i.ItemTitleNumber = 0;
    for (int artist = 1; artist <= 3; ++artist) {
        i.ArtistName(artist).clear();
        i.ArtistNumber(artist) = 0;
    }
    i.AlbumNumber = 0;
    i.HDReference.clear();
    i.ScheduledLength = 0;
    i.EstimatedLength = 0;
    i.HDItem.reset();
    i.ItemStatus = stBad;
    return true;
}

bool SuggestLink(double, int32_t&, bool)
{
    return false;
}

bool SuggestSong(double, int32_t&, bool)
{
    return false;
}

} // namespace LogFunctions
