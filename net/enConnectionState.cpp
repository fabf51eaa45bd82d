// Texts of the socket states.
#include "net/enConnectionState.h"

#include <array>

QString ConnectionStateText(int state)
{
    static const std::array<const char*, 10> kTexts = {
        "Disconnected",  "Open",          "Listening", "Connection Pending", "Resolving Host",
        "Host Resolved", "Connecting...", "Connected", "Closing...",         "ERROR",
    };
    // The range test has to come before the lookup, since the array does no check of its own: 9
    // gives "ERROR", 10 and -1 give a null string.
    if (state < 0 || state >= static_cast<int>(kTexts.size()))
        return QString();
    return QString::fromLatin1(kTexts[state]);
}
