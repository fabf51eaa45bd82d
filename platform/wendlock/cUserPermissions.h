// What a logged-in user may do in the log.
#pragma once

class cUserPermissions {
public:
    bool EditLog = false;          // may edit the log at all
    bool RemEditOnAirHour = false; // may edit the hour on air from a remote client

    bool RemoteEditOnAirHour() const { return RemEditOnAirHour; }

    bool operator==(const cUserPermissions&) const = default;
};
