// Dates as the program keeps them: a double of days since 30 December 1899
// (OLE date) in local time, the fraction being the time of day. For negative
// dates the whole part is the day and the fraction still counts forward from
// midnight: -1.25 is 29 December 1899, 06:00.
#pragma once

#include <QDateTime>

#include <cstdint>

namespace kzos {

// A date split into its day number and the seconds into that day.
struct tySplitDate {
    int32_t day = 0;      // whole days of the OLE date
    float seconds = 0.0f; // seconds since midnight, 0 <= seconds < 86400
};

constexpr double kSecondsPerDay = 86400.0;

// A lies after B.
inline bool isSplitDateLater(const tySplitDate& A, const tySplitDate& B)
{
    return A.day > B.day || (A.day == B.day && A.seconds > B.seconds);
}

// Local time, to the nearest millisecond. Not-a-number or a date out of range
// gives an invalid QDateTime.
QDateTime oleToDateTime(double oleDate);
// An invalid QDateTime gives 0.
double dateTimeToOle(const QDateTime& dateTime);
double oleNow();

// Whole days and time of day of an OLE date, and back.
int32_t oleDay(double oleDate);
double oleTimeOfDay(double oleDate); // in days, 0 <= t < 1
double oleFromDayAndTime(int32_t day, double timeOfDay);

tySplitDate splitDate(double oleDate);
double joinSplitDate(const tySplitDate& split);
tySplitDate splitDate(const QDateTime& dateTime);
QDateTime splitDateToDateTime(const tySplitDate& split);

} // namespace kzos
