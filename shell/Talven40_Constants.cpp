// Shared constants and keys of the playout system.
#include "shell/Talven40_Constants.h"

#include "platform/gadwall/cDateTimeFunctions.h"

namespace Talven40_Constants {

QString HourKey(const kzos::tySplitDate& Date)
{
    return kzos::oleToDateTime(cDateTimeFunctions::SplitDateToDate(Date))
        .toString(QStringLiteral("yyyyMMddHH"));
}

} // namespace Talven40_Constants
