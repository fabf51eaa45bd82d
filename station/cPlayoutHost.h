// The host object of a full on-air installation, which hands the current-item
// code its display settings. This client never has one (gPlayoutHost stays
// empty); the interface is the contract a host would meet.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class cPlayoutHost {
public:
    virtual ~cPlayoutHost() = default;

    // The host's own settings.
    virtual int32_t OnAirControlMode() = 0;
    virtual QString LMVAddress() = 0;
    virtual int32_t LMVShowNextItemsCount() = 0;
    virtual bool CanBeDisplayedNow(int32_t ItemType) = 0;
    virtual bool CanBeDisplayedNext(int32_t ItemType) = 0;

    // The on-air display's settings of the station, which reach the client
    // only through a host.
    virtual int16_t LMVNextItemsCount() = 0;
    virtual bool LMVSendWhenNotController() = 0;
    virtual bool LMVCanDisplayNow(int32_t ItemType, int32_t ItemStatus) = 0;
    virtual bool LMVCanDisplayNext(int32_t ItemType, int32_t ItemStatus) = 0;
};

extern std::shared_ptr<cPlayoutHost> gPlayoutHost;
