#include "station/CurrentItemInformation.h"

#include "engine/TAEFunctions.h"
#include "general/kzGeneral.h"
#include "platform/gadwall/cRegistryFunctions.h"
#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cLogItems.h"
#include "station/PlaySysGlobals.h"
#include "station/cOnAirControl.h"
#include "station/cPlayoutHost.h"
#include "station/frmHalyardServer.h"

std::shared_ptr<cPlayoutHost> gPlayoutHost;

namespace LogFunctions {

std::function<QString()> ProfileName = [] { return QStringLiteral("Profile1"); };

namespace {

const QString kName = QStringLiteral("LogFunctions:SendCurrentLogItemInformation");

bool exitWith(const QString& reason)
{
    kzGeneral::WriteDebugLog(QStringLiteral("Exit ") + kName + QStringLiteral(" - ") + reason,
                             kzGeneral::dlDetailed, kzGeneral::diOutdent);
    return false;
}

double secondsBetween(const kzos::tySplitDate& a, const kzos::tySplitDate& b)
{
    return (static_cast<double>(a.day) - b.day) * 86400.0 + (static_cast<double>(a.seconds) - b.seconds);
}

bool isSplit(int32_t type)
{
    return type == itSplitCart || type == itSplitCartGroup || type == itSplitAdvertBreak;
}

void loadCart(const std::shared_ptr<cLogItem>& item)
{
    if (!item->HDReference.isEmpty() && gPlaySysAudio)
        item->HDItem = gPlaySysAudio->GetHDItem(item->HDReference, 0x23, false);
}

} // namespace

using TAEFunctions::TAE_Events;

bool SendCurrentLogItemInformation(bool SendToLMV, bool SendToRemotes)
{
    kzGeneral::WriteDebugLog(QStringLiteral("Start ") + kName, kzGeneral::dlDetailed, kzGeneral::diIndent);
    if (!SendToLMV && !SendToRemotes)
        return exitWith(QStringLiteral("Not Sending to LMV/Remotes"));
    const std::shared_ptr<cPlayoutHost> host = gPlayoutHost;
    if (!host)
        return exitWith(QStringLiteral("No Talven Core"));
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (!log)
        return exitWith(QStringLiteral("No Station DB"));

    frmHalyardServer& server = frmHalyardServer::Instance();
    const int16_t remoteCount = SendToRemotes ? server.GetMaxRemoteLogItemCount() : int16_t(0);
    if (!server.HaveNetworkConnection() && remoteCount <= 0)
        return exitWith(QStringLiteral("No Network Connections"));
    const int32_t hoursToCheck = cRegistryFunctions::GetRegistryLong(
        cRegistryFunctions::HKEY_LOCAL_MACHINE_ROOT,
        QStringLiteral("Software\\Kestrane\\Talven v3\\Profiles\\") + ProfileName() + QStringLiteral("\\LMV"),
        QStringLiteral("NumberHoursToCheck"), 2);

    int16_t onAirCount = 0;
    int16_t localCount = 0;
    auto onAirItems = std::make_shared<cLogItems>();
    auto localItems = std::make_shared<cLogItems>();
    std::shared_ptr<cLogItems> remoteItems;
    if (SendToLMV) {
        const std::shared_ptr<cOnAirControl> control = log->OnAirControl();
        const int32_t flags = control ? control->ControlFlags : 0;
        if (flags != 0 && host->OnAirControlMode() == 4) {
            if (flags == 1 || host->LMVSendWhenNotController())
                onAirCount = static_cast<int16_t>(host->LMVNextItemsCount() + 1);
        }
        if (host->LMVAddress() > QString())
            localCount = static_cast<int16_t>(1 + host->LMVShowNextItemsCount());
    }
    if (onAirCount == 0 && localCount == 0 && remoteCount == 0)
        return exitWith(QStringLiteral("No OnAir/Local/Remote Count"));
    if (remoteCount > 0)
        remoteItems = std::make_shared<cLogItems>();
    int onAirAdded = 0;
    int localAdded = 0;
    int remoteAdded = 0;

    kzos::tySplitDate hourStart; // day 0: not yet known
    std::shared_ptr<cLogItem> current;
    if (TAE_Events[0].Index > 0) {
        current = log->GetLogItem(TAE_Events[0].Index, false);
        if (!current)
            return exitWith(QStringLiteral("Active Log Item not found"));
        hourStart = log->GetHourStartSD(current->Reference);
    } else {
        current = std::make_shared<cLogItem>();
    }

    bool onAir = false;
    bool local = false;
    if (SendToLMV && !isSplit(current->ItemType)) {
        onAir = host->LMVCanDisplayNow(current->ItemType, current->ItemStatus);
        local = localCount > 0 && host->CanBeDisplayedNow(current->ItemType);
    }
    if (onAir || local || remoteCount > 0)
        loadCart(current);
    if (remoteCount > 0) {
        remoteItems->Add(current);
        ++remoteAdded;
    }
    // The display's first row belongs to the current item, empty when it may not show.
    if (SendToLMV && onAirCount != 0) {
        onAirItems->Add(onAir ? current : std::make_shared<cLogItem>());
        ++onAirAdded;
    }
    if (SendToLMV && localCount != 0) {
        localItems->Add(local ? current : std::make_shared<cLogItem>());
        ++localAdded;
    }

    std::shared_ptr<cLogItem> item;
    if (TAE_Events[1].Index > 0) {
        item = log->GetLogItem(TAE_Events[1].Index, false);
        if (!item)
            return exitWith(QStringLiteral("Next Log Item not found"));
        if (hourStart.day == 0)
            hourStart = log->GetHourStartSD(item->Reference);
    } else if (TAE_Events[0].Index > 0) {
        const std::shared_ptr<cLogItem> again = log->GetLogItem(TAE_Events[0].Index, false);
        if (!again)
            return exitWith(QStringLiteral("Current Log Item Not Found"));
        item = log->GetNextLogItem(again->Reference, false);
    }

    auto wantsMore = [&] {
        return remoteAdded < remoteCount || onAirAdded < onAirCount || localAdded < localCount;
    };
    while (item && wantsMore()) {
        if (item->ItemType == itHourStart) {
            const kzos::tySplitDate thisHour = log->GetHourStartSD(item->Reference);
            if (hourStart.day == 0)
                hourStart = thisHour;
            if (secondsBetween(thisHour, hourStart) >= hoursToCheck * 3600.0)
                break;
            // Only remote clients get hour starts.
            if (remoteItems && remoteAdded < remoteCount) {
                remoteItems->Add(item);
                ++remoteAdded;
            }
        } else {
            const bool nextOnAir = SendToLMV && host->LMVCanDisplayNext(item->ItemType, item->ItemStatus);
            const bool nextLocal = SendToLMV && localCount > 0 && host->CanBeDisplayedNext(item->ItemType);
            if (nextOnAir || nextLocal || remoteCount > 0) {
                loadCart(item);
                if (nextOnAir && onAirAdded < onAirCount) {
                    onAirItems->Add(item);
                    ++onAirAdded;
                }
                if (nextLocal && localAdded < localCount) {
                    localItems->Add(item);
                    ++localAdded;
                }
                if (remoteCount > 0 && remoteAdded < remoteCount) {
                    remoteItems->Add(item);
                    ++remoteAdded;
                }
            }
        }
        item = log->GetNextLogItem(item->Reference, false);
    }

    if (remoteCount > 0) {
        kzGeneral::WriteDebugLog(QStringLiteral("Sending to Remotes ") +
                                     QString::number(remoteItems->Count()) + QStringLiteral(" items"),
                                 kzGeneral::dlDetailed);
        server.SendLogItemsToRemotes(remoteItems, 0);
    }
    if (SendToLMV) {
        if (onAirItems->Count() > 0) {
            kzGeneral::WriteDebugLog(QStringLiteral("Sending to OnAir LMV ") +
                                         QString::number(onAirItems->Count()) + QStringLiteral(" items."),
                                     kzGeneral::dlDetailed);
            server.SendLogItemsToLMV(onAirItems, true, false);
        }
        if (localItems->Count() > 0) {
            kzGeneral::WriteDebugLog(QStringLiteral("Sending to Local/Direct LMV ") +
                                         QString::number(localItems->Count()) + QStringLiteral(" items."),
                                     kzGeneral::dlDetailed);
            server.SendLogItemsToLMV(localItems, false, true);
        }
    }
    kzGeneral::WriteDebugLog(QStringLiteral("Finish ") + kName, kzGeneral::dlDetailed, kzGeneral::diOutdent);
    return true;
}

} // namespace LogFunctions
