// Adding the hour after the engine's hour at the end of the log, from the
// station's hour template, and trimming the old hours with it.
#include "engine/TAEFunctions.h"

#include "platform/os/VbNumbers.h"
#include "platform/sorrel/cStationSettings.h"

#include <algorithm>

namespace TAEFunctions {

using namespace detail;

bool TAE_Add_Next_Log_Hour(bool TrimOldLog)
{
    const auto& s = gTAE.StationSettings;
    if (!s || s->AutoHourTemplate.isEmpty() || !gTAE.Log || !clsTAE)
        return false;
    kzos::tySplitDate newHour;
    float offset = 0;
    if (clsTAE->CurrentHourStart.day == 0) {
        const double last = gTAE.Log->GetLastItemReference(0);
        newHour = last != 0 ? gTAE.Log->GetHourStartSD(last) : now();
        newHour = addSeconds(newHour, 3600);
    } else {
        newHour = addSeconds(clsTAE->CurrentHourStart, 3600);
        const auto n = now();
        const int32_t hourNow = static_cast<int32_t>(n.seconds / 3600);
        if (newHour.day == n.day && newHour.seconds == hourNow * 3600.0f) {
            const double between = (static_cast<double>(clsTAE->CurrentEndTime.day) - newHour.day) * 86400.0 +
                                   (clsTAE->CurrentEndTime.seconds - newHour.seconds);
            offset = CSng(std::max(0.0, between));
        }
    }
    if (gTAE.Log->GetHourStartLogItem(gTAE.Log->GetHourFirstReferenceBySD(newHour)))
        return false;
    const bool noUser = true; // no user manager in this program
    const QVariant added =
        gTAE.Hooks ? gTAE.Hooks->AddQuicklayHour(newHour, s->AutoHourTemplate, noUser, offset) : QVariant();
    if (!added.toBool())
        return false;
    if (!TrimOldLog || s->KeepLogDays <= 0 || !s->TrimOldLog)
        return true;
    const double first = gTAE.Log->GetFirstItemReference(0);
    if (first == 0)
        return true;
    auto cutOff = addSeconds(now(), -static_cast<double>(s->KeepLogDays) * 86400.0);
    const double cutDays = cutOff.day + cutOff.seconds / 86400.0;
    const double hourDays = newHour.day + newHour.seconds / 86400.0;
    if (!(cutDays < hourDays))
        cutOff = addSeconds(newHour, -7200);
    const bool silent = gTAE.Log->SilentMode();
    gTAE.Log->setSilentMode(true);
    gTAE.Log->RemoveFromLog(gTAE.Log->GetHourStartSD(first), cutOff, QString(168, QLatin1Char('Y')));
    gTAE.Log->setSilentMode(silent);
    return true;
}

} // namespace TAEFunctions
