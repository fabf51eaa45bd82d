// OLE dates <-> QDateTime in local time, and the split form tySplitDate.
#include "platform/os/OleDate.h"

#include <cmath>

namespace kzos {

namespace {

const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;
// Beyond year 9999 either way; keeps the day count inside int32 and QDate.
constexpr double kMaxDays = 2958466.0;
constexpr double kMinDays = -657435.0;

QDateTime fromDayAndMs(qint64 day, qint64 ms)
{
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        ++day;
    }
    return QDateTime(kEpoch.addDays(day), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)),
                     Qt::LocalTime);
}

} // namespace

int32_t oleDay(double oleDate)
{
    if (!std::isfinite(oleDate) || oleDate > kMaxDays || oleDate < kMinDays)
        return 0;
    return static_cast<int32_t>(std::trunc(oleDate));
}

double oleTimeOfDay(double oleDate)
{
    if (!std::isfinite(oleDate))
        return 0.0;
    return std::fabs(oleDate - std::trunc(oleDate));
}

double oleFromDayAndTime(int32_t day, double timeOfDay)
{
    return day >= 0 ? day + timeOfDay : day - timeOfDay;
}

QDateTime oleToDateTime(double oleDate)
{
    if (!std::isfinite(oleDate) || oleDate > kMaxDays || oleDate < kMinDays)
        return QDateTime();
    const qint64 ms = std::llround(oleTimeOfDay(oleDate) * kMsPerDay);
    return fromDayAndMs(oleDay(oleDate), ms);
}

double dateTimeToOle(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return 0.0;
    const QDateTime local = dateTime.toLocalTime();
    const qint64 days = kEpoch.daysTo(local.date());
    const double time = local.time().msecsSinceStartOfDay() / static_cast<double>(kMsPerDay);
    return days >= 0 ? days + time : days - time;
}

double oleNow()
{
    return dateTimeToOle(QDateTime::currentDateTime());
}

tySplitDate splitDate(double oleDate)
{
    tySplitDate split;
    split.day = oleDay(oleDate);
    float seconds = static_cast<float>(oleTimeOfDay(oleDate) * kSecondsPerDay);
    if (seconds >= 86400.0f) {
        seconds = 0.0f;
        ++split.day;
    }
    split.seconds = seconds;
    return split;
}

double joinSplitDate(const tySplitDate& split)
{
    return oleFromDayAndTime(split.day, static_cast<double>(split.seconds) / kSecondsPerDay);
}

tySplitDate splitDate(const QDateTime& dateTime)
{
    tySplitDate split;
    if (!dateTime.isValid())
        return split;
    const QDateTime local = dateTime.toLocalTime();
    split.day = static_cast<int32_t>(kEpoch.daysTo(local.date()));
    split.seconds = static_cast<float>(local.time().msecsSinceStartOfDay() / 1000.0);
    return split;
}

QDateTime splitDateToDateTime(const tySplitDate& split)
{
    if (!std::isfinite(split.seconds))
        return QDateTime();
    qint64 ms = std::llround(static_cast<double>(split.seconds) * 1000.0);
    qint64 day = split.day;
    // Seconds outside one day carry into the day number.
    day += ms / kMsPerDay;
    ms %= kMsPerDay;
    if (ms < 0) {
        ms += kMsPerDay;
        --day;
    }
    return fromDayAndMs(day, ms);
}

} // namespace kzos
