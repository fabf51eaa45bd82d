// The dashboard's reading of the playout engine: its state object, its two
// event records and its players, taken into the dashboard's own records.
#pragma once

#include "logedit/IDashHost.h"

#include <optional>

namespace TAEFunctions {
class ITAEPlayer;
}

// LogHasEngine: whether the station log holds the engine state object (never
// in the client, so the dashboard stops before its rows).
tyDashEngine TAEDashEngine(bool LogHasEngine);
// A player of the engine's collection; the intro phase is 5 while the
// position lies before the cart's intro end.
std::optional<tyDashPlayer> TAEDashPlayer(int32_t Number);
