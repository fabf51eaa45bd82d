// The duration and time-of-day texts the dashboard shows, by layout code.
// Codes the dashboard does not use go to cDateTimeFunctions.FormatSeconds.
#pragma once

#include <QString>

#include <cstdint>

namespace DashFormat {
// 4, 12 and 202 as the log list writes them; 2 "m:ss" (h:mm:ss from an hour),
// 22 "h:mm:ss", 23 "m:ss" (countdowns), 222 "m:ss.t" (the next segue).
QString FormatSeconds(double Seconds, int32_t Code);
// A value that is not whole becomes its whole part plus 1.
int64_t RoundUp(double Value);
} // namespace DashFormat
