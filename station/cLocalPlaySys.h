// The local play system: the answers a station log gives without any
// database (hour references and times, item-kind tests and colours, station
// settings, silent mode, on-air control, log file names). The remote station
// log hands these questions to the log that cLocalPlaySys makes.
#pragma once

#include "platform/os/OleDate.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>

class cHDItem;
class cLogItem;
class cOnAirControl;
class cStationSettings;
class IPlaySysAudio;

// Hour arithmetic on log references (days since 30 December 1899, one
// second being 1/86400). Every reference of an hour lies from its start to
// its start + 3599.99 s.
namespace LogHours {
inline constexpr double kSecond = 1.0 / 86400.0;
inline constexpr double kHourSpan = 3599.99 / 86400.0;
// The start of the hour that holds Reference, computed as day + hour / 24 so
// that it equals the hour-start references the server hands out.
double HourStart(double Reference);
kzos::tySplitDate HourStartSD(double Reference);
double HourEnd(double Reference);
double FromSplitDate(const kzos::tySplitDate& sd);
} // namespace LogHours

class cLocalPlaySysLog {
public:
    cLocalPlaySysLog();
    ~cLocalPlaySysLog();

    std::shared_ptr<IPlaySysAudio> PlayoutSysAudio() const { return mAudio; }
    void setPlayoutSysAudio(std::shared_ptr<IPlaySysAudio> Value) { mAudio = std::move(Value); }
    int32_t Flags() const { return 0; }
    std::shared_ptr<cStationSettings> Settings() const { return mSettings; }
    QVariant DatabaseSetting(const QString& ItemName, const QVariant& Default) const;
    void setDatabaseSetting(const QString& ItemName, const QVariant& Default, const QVariant& Value);

    double GetHourFirstReferenceBySD(const kzos::tySplitDate& sdEvent) const;
    double GetHourFirstReference(int32_t ItemDate, int32_t ItemTime) const;
    double GetHourLastReferenceBySD(const kzos::tySplitDate& sdEvent) const;
    double GetHourLastReference(int32_t ItemDate, int32_t ItemTime) const;
    kzos::tySplitDate GetHourStartSD(double Reference) const { return LogHours::HourStartSD(Reference); }
    double GetHourStartReference(double Reference) const { return LogHours::HourStart(Reference); }
    double GetHourEndReference(double Reference) const { return LogHours::HourEnd(Reference); }
    int32_t GetDateFromReference(double Reference) const;

    std::shared_ptr<cOnAirControl> OnAirControl() const { return mOnAirControl; }
    // &HBBGGRR fill colour of a kind of entry.
    int32_t GetLogItemColour(int32_t ItemType) const;
    bool IsLogItemAudio(int32_t ItemType, bool IncludeSplitItems) const;
    bool IsLogItemSweepableAudio(int32_t ItemType) const;
    bool SilentMode() const { return mSilentMode; }
    void setSilentMode(bool Value) { mSilentMode = Value; }
    // A new entry that plays the cart.
    std::shared_ptr<cLogItem> GetLogItemFromHDItem(const std::shared_ptr<cHDItem>& hdItem, int32_t ItemType,
                                                   bool Sweeper) const;
    QString GetMusicLogFileName(double LogDate, int32_t FileType) const;
    QString GetAdvertLogFileName(double LogDate, int32_t FileType) const;

private:
    std::shared_ptr<IPlaySysAudio> mAudio;
    std::shared_ptr<cStationSettings> mSettings;
    std::shared_ptr<cOnAirControl> mOnAirControl;
    QHash<QString, QVariant> mDatabaseSettings;
    bool mSilentMode = false;
};

class cLocalPlaySys {
public:
    std::unique_ptr<cLocalPlaySysLog> GetNewLog() const { return std::make_unique<cLocalPlaySysLog>(); }
};
