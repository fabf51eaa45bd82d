// Result of a login: the server's reason travels in its refusal, and the client
// adds the ones it finds itself.
#pragma once

#include <cstdint>

// Any other value is a reason of the server's own, passed on unchanged.
enum enLoginStatus : int32_t {
    lsLoggedIn = 0,
    lsNoRights = 8,         // no rights for remote access
    lsBadLogin = 1024,      // bad user name or password
    lsBlankPassword = 4096, // a bad login too: a blank password the server does not allow
    lsNoAnswer = 16384,     // not connected, not sent, not answered, or no user
};
