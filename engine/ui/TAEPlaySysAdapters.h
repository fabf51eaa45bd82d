// The engine's surroundings in the program: the station log, cart store and
// general interface of the play system, seen through the engine's narrow
// interfaces. This client supplies no players to the engine, no host object
// and no network message server, so the engine stays in Standby.
#pragma once

namespace TAEPlaySysAdapters {

// Points the engine at the open station log and the play system.
void ConnectEngine();
void DisconnectEngine();

} // namespace TAEPlaySysAdapters
