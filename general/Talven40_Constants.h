// Shared constants and keys of the playout system.
#pragma once

#include "platform/os/OleDate.h"

#include <QString>

namespace Talven40_Constants {

// "yyyymmddhh" of a split date: the key of its hour.
QString HourKey(const kzos::tySplitDate& Date);

} // namespace Talven40_Constants
