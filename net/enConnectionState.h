// Socket states of a channel as the client reports them, with their texts.
#pragma once

#include <QString>

#include <cstdint>

enum enConnectionState : int16_t {
    sckClosed = 0,
    sckOpen = 1,
    sckListening = 2,
    sckConnectionPending = 3,
    sckResolvingHost = 4,
    sckHostResolved = 5,
    sckConnecting = 6,
    sckConnected = 7,
    sckClosing = 8,
    sckError = 9,
};

// The text of a state; "" for a value outside the table.
QString ConnectionStateText(int state);

// The text shown when a channel has no socket.
inline QString NoSocketText()
{
    return QStringLiteral("ERROR instantiating Socket");
}
