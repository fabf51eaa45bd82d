// Shared constants and keys of the playout system.
#include "general/Talven40_Constants.h"

#include "platform/gadwall/cDateTimeFunctions.h"

#include <QDate>

#include <algorithm>

namespace Talven40_Constants {

QString HourKey(const kzos::tySplitDate& Date)
{
    // Counted from the day number and the seconds themselves: going through
    // the local clock would move an hour that a clock change skips.
    const kzos::tySplitDate date = kzos::splitDate(cDateTimeFunctions::SplitDateToDate(Date));
    const int hour = std::clamp(static_cast<int>(date.seconds / 3600.0f), 0, 23);
    return QDate(1899, 12, 30).addDays(date.day).toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'));
}

} // namespace Talven40_Constants
