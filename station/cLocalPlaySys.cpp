// The local play system's log: answers that need no database.
#include "station/cLocalPlaySys.h"

#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"
#include "station/cOnAirControl.h"

#include <QDate>

#include <cmath>

namespace {
// A reference a hair below a boundary (from adding seconds in floating point)
// still belongs to the hour it was meant for.
constexpr double kHourTolerance = 1e-7;

QString logFileName(const char* prefix, double LogDate, int32_t FileType)
{
    const QDate date = kzos::oleToDateTime(std::floor(LogDate)).date();
    return QString::fromLatin1(prefix) + date.toString(QStringLiteral("yyyyMMdd")) +
           (FileType == 0 ? QStringLiteral(".log") : QStringLiteral(".txt"));
}
} // namespace

namespace LogHours {

double HourStart(double Reference)
{
    double day = std::floor(Reference);
    double hour = std::floor((Reference - day) * 24.0 + kHourTolerance);
    if (hour >= 24.0) {
        day += 1.0;
        hour = 0.0;
    }
    return day + hour / 24.0;
}

kzos::tySplitDate HourStartSD(double Reference)
{
    const double start = HourStart(Reference);
    const double day = std::floor(start + kHourTolerance);
    const double hour = std::round((start - day) * 24.0);
    return {static_cast<int32_t>(day), static_cast<float>(hour * 3600.0)};
}

double HourEnd(double Reference)
{
    return HourStart(Reference) + kHourSpan;
}

double FromSplitDate(const kzos::tySplitDate& sd)
{
    return sd.day + static_cast<double>(sd.seconds) / kzos::kSecondsPerDay;
}

} // namespace LogHours

cLocalPlaySysLog::cLocalPlaySysLog()
    : mSettings(std::make_shared<cStationSettings>()), mOnAirControl(std::make_shared<cOnAirControl>())
{
}

cLocalPlaySysLog::~cLocalPlaySysLog() = default;

QVariant cLocalPlaySysLog::DatabaseSetting(const QString& ItemName, const QVariant& Default) const
{
    return mDatabaseSettings.value(ItemName.toLower(), Default);
}

void cLocalPlaySysLog::setDatabaseSetting(const QString& ItemName, const QVariant&, const QVariant& Value)
{
    mDatabaseSettings.insert(ItemName.toLower(), Value);
}

double cLocalPlaySysLog::GetHourFirstReferenceBySD(const kzos::tySplitDate& sdEvent) const
{
    return LogHours::HourStart(LogHours::FromSplitDate(sdEvent));
}

double cLocalPlaySysLog::GetHourFirstReference(int32_t ItemDate, int32_t ItemTime) const
{
    return GetHourFirstReferenceBySD({ItemDate, static_cast<float>(ItemTime)});
}

double cLocalPlaySysLog::GetHourLastReferenceBySD(const kzos::tySplitDate& sdEvent) const
{
    return LogHours::HourEnd(LogHours::FromSplitDate(sdEvent));
}

double cLocalPlaySysLog::GetHourLastReference(int32_t ItemDate, int32_t ItemTime) const
{
    return GetHourLastReferenceBySD({ItemDate, static_cast<float>(ItemTime)});
}

int32_t cLocalPlaySysLog::GetDateFromReference(double Reference) const
{
    return static_cast<int32_t>(std::floor(Reference + kHourTolerance / 24.0));
}

int32_t cLocalPlaySysLog::GetLogItemColour(int32_t ItemType) const
{
    switch (ItemType) {
    case itAbsoluteTime:
    case itResetTime:
        return 0xC0E0FF; // light orange
    case itCart:
        return 0xFFE0C0; // light blue
    case itLink:
    case itScript:
        return 0xC0FFFF; // light yellow
    case itAdvertBreak:
    case itSplitAdvertBreak:
        return 0xC0C0FF; // light red
    case itHardware:
    case itCommand:
        return 0xE0E0E0; // light grey
    case itSong:
        return 0xFFFFFF; // white
    case itVoiceLink:
        return 0xC0FFC0; // light green
    case itSplitCart:
    case itSplitCartGroup:
        return 0xFFC0FF; // light magenta
    case itAutoHook:
        return 0xFFFFC0; // light cyan
    case itNewsStory:
    case itNewsAudio:
        return 0xD0F0F0;
    case itSocialPost:
        return 0xF0D0F0;
    case itHourStart:
    case itHourEnd:
        return 0xA0A0A0; // grey
    default:
        return 0xF0F0F0;
    }
}

bool cLocalPlaySysLog::IsLogItemAudio(int32_t ItemType, bool IncludeSplitItems) const
{
    switch (ItemType) {
    case itCart:
    case itLink:
    case itSong:
    case itVoiceLink:
    case itNewsStory:
    case itNewsAudio:
        return true;
    case itSplitCart:
    case itSplitCartGroup:
        return IncludeSplitItems;
    default:
        return false;
    }
}

bool cLocalPlaySysLog::IsLogItemSweepableAudio(int32_t ItemType) const
{
    return ItemType == itCart || ItemType == itSong;
}

std::shared_ptr<cLogItem> cLocalPlaySysLog::GetLogItemFromHDItem(const std::shared_ptr<cHDItem>& hdItem,
                                                                 int32_t ItemType, bool /*Sweeper*/) const
{
    if (!hdItem)
        return nullptr;
    auto item = std::make_shared<cLogItem>();
    item->ItemType = ItemType;
    // Songs keep their place in the log; everything else may be dropped or faded.
    item->ItemFlags = ItemType == itSong ? 0 : flNoDrop | flNoFade;
    item->HDReference = hdItem->HDReference;
    item->HDItem = hdItem;
    item->ItemTitle = hdItem->Title;
    item->ArtistName(1) = hdItem->Artist(1);
    item->ScheduledLength = hdItem->PlayLength(1) > 0 ? hdItem->PlayLength(1) : hdItem->ItemLength;
    return item;
}

QString cLocalPlaySysLog::GetMusicLogFileName(double LogDate, int32_t FileType) const
{
    return logFileName("M", LogDate, FileType);
}

QString cLocalPlaySysLog::GetAdvertLogFileName(double LogDate, int32_t FileType) const
{
    return logFileName("A", LogDate, FileType);
}
