// Shared log functions: the current-item information that feeds the station's
// information displays and remote clients through the message server.
#pragma once

#include <QString>

#include <functional>

namespace LogFunctions {

// Gathers the item now playing and those after it for the on-air and local
// information displays (SendToLMV) and remote clients (SendToRemotes), and
// hands them to the message server. True when it reached the end, False at
// any early exit (each with its trace line). Without a host object it ends at
// once, as it always does in this client.
bool SendCurrentLogItemInformation(bool SendToLMV, bool SendToRemotes);

// The profile whose display settings are read; "Profile1" unless set.
extern std::function<QString()> ProfileName;

} // namespace LogFunctions
