/*
 * Turns a number of seconds into text for the dashboard. The forms built here work on the rounded
 * absolute value and get their minus sign back at the end. The codes shared with the log list, and
 * those not handled here, are passed on with the sign still in the value.
 */
#include "logedit/DashFormat.h"

#include "logview/LogLineRules.h"
#include "platform/gadwall/cDateTimeFunctions.h"
#include "platform/os/VbNumbers.h"

#include <cmath>

namespace DashFormat {

namespace {

QString two(int64_t v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// Expects 0 or more. 3599 gives "59:59" and 3725 gives "1:02:05".
QString minutesSeconds(int64_t whole)
{
    if (whole >= 3600)
        return QStringLiteral("%1:%2:%3").arg(whole / 3600).arg(two((whole / 60) % 60), two(whole % 60));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(two(whole % 60));
}

} // namespace

QString FormatSeconds(double Seconds, int32_t Code)
{
    const bool negative = Seconds < 0;
    const double value = std::fabs(Seconds);
    QString text;
    switch (Code) {
    case 4:
    case 12:
    case 202:
        // The log list's forms, so both faces read alike.
        return LogLineRules::FormatSeconds(Seconds, Code);
    case 2:
    case 23:
        // Rounding comes before the split into minutes, so 59.6 becomes "1:00" and not "0:60".
        text = minutesSeconds(static_cast<int64_t>(kzos::roundHalfEven(value)));
        break;
    case 22: {
        const auto whole = static_cast<int64_t>(kzos::roundHalfEven(value));
        text = QStringLiteral("%1:%2:%3").arg(whole / 3600).arg(two((whole / 60) % 60), two(whole % 60));
        break;
    }
    case 222: {
        // Works in whole tenths so that a carry reaches the minutes: 59.96 is 600 tenths, shown as
        // "1:00.0".
        const auto tenths = static_cast<int64_t>(kzos::roundHalfEven(value * 10.0));
        text = minutesSeconds(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10);
        break;
    }
    default:
        return cDateTimeFunctions::FormatSeconds(Seconds, Code);
    }
    return negative && value > 0 ? QLatin1Char('-') + text : text;
}

int64_t RoundUp(double Value)
{
    // floor also holds below zero: -1.5 goes to -2 and then to -1.
    const double whole = std::floor(Value);
    return static_cast<int64_t>(Value > whole ? whole + 1 : whole);
}

} // namespace DashFormat
