// The record of one item played, handed out by a player for the play history.
#pragma once

#include "platform/sorrel/cHDItem.h"

#include <QString>

#include <cstdint>
#include <memory>

class cPlayInfo {
public:
    std::shared_ptr<cHDItem> HDItem;
    float PlayedLength = 0; // seconds heard
    double StartedAt = 0;   // OLE date
    int32_t Flags = 0;
    QString ComputerName;
    int32_t ComputerID = 0;
    int32_t PartID = 0;
    QString UserName;
    QByteArray HardwareLines; // a bit a hardware input line
    QString DatabaseName;
};
