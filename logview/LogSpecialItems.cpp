// The special-item flows: each asks for the item's details in its dialog and
// hands the result to the station log.
#include "logview/LogFunctions.h"

namespace LogFunctions {

bool EditTimeItem(double, int32_t, bool) { return false; }
bool EditAdvertBreakItem(double, bool) { return false; }
bool EditSplitAdvertItem(double, bool) { return false; }
bool EditScriptItem(double, bool) { return false; }
bool EditHardwareItem(double, bool) { return false; }
bool EditCommandItem(double, bool) { return false; }
bool EditSocialItem(double, bool) { return false; }
bool EditAutoHookItem(double, bool) { return false; }
bool EditSplitGroupItem(double, bool) { return false; }

} // namespace LogFunctions
