// Adapters from the play system's interfaces to the engine's.
#include "engine/ui/TAEPlaySysAdapters.h"

#include "engine/TAEEnvironment.h"

#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/IPlaySysGeneral.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cHDItems.h"
#include "platform/sorrel/cLogItem.h"
#include "station/PlaySysGlobals.h"
#include "station/cOnAirControl.h"

#include <QObject>

using namespace TAEFunctions;

namespace {

// The station's on-air control as this client sees it: its flags only; the
// client never holds on-air control itself.
class cOnAirControlView : public ITAEOnAirControl {
public:
    explicit cOnAirControlView(std::shared_ptr<cOnAirControl> Control) : mControl(std::move(Control)) {}
    int32_t ControlFlags() override { return mControl ? mControl->ControlFlags : 0; }
    bool HasOnAirControl() override { return false; }

private:
    std::shared_ptr<cOnAirControl> mControl;
};

class cStationLogView : public ITAEStationLog {
public:
    explicit cStationLogView(std::shared_ptr<IPlaySysLog> Log) : mLog(std::move(Log)) {}
    // The remote station log keeps no engine state object.
    void setTempoAudioEngine(const std::shared_ptr<cTAEState>&) override {}
    std::shared_ptr<ITAEOnAirControl> OnAirControl() override
    {
        auto control = mLog->OnAirControl();
        return control ? std::make_shared<cOnAirControlView>(control) : nullptr;
    }
    bool HasADOConnection() override { return mLog->ADOConnection() != nullptr; }
    std::shared_ptr<ADODB::Connection> ADOConnection() override { return mLog->ADOConnection(); }
    QVariant DatabaseSetting(const QString& ItemName, const QVariant& Default) override
    {
        return mLog->DatabaseSetting(ItemName, Default);
    }
    void setDatabaseSetting(const QString& ItemName, const QVariant& Value) override
    {
        mLog->setDatabaseSetting(ItemName, QVariant(false), Value);
    }
    bool SilentMode() override { return mLog->SilentMode(); }
    void setSilentMode(bool Value) override { mLog->setSilentMode(Value); }
    std::shared_ptr<cLogItem> GetLogItem(double Reference, bool ReadHDItem) override
    {
        return mLog->GetLogItem(Reference, ReadHDItem);
    }
    std::shared_ptr<cLogItem> GetNextLogItem(double Reference, bool ReadHDItem) override
    {
        return mLog->GetNextLogItem(Reference, ReadHDItem);
    }
    std::shared_ptr<cLogItem> GetHourStartLogItem(double Reference) override
    {
        return mLog->GetHourStartLogItem(Reference);
    }
    double GetFirstItemReference(double Reference) override { return mLog->GetFirstItemReference(Reference); }
    double GetLastItemReference(double Reference) override { return mLog->GetLastItemReference(Reference); }
    // The remote log gives no hooks; an auto-hook falls back to its single cart.
    std::shared_ptr<cHDItems> GetLogItemsWithHooks(double, bool, bool, int32_t) override { return nullptr; }
    kzos::tySplitDate GetHourStartSD(double Reference) override { return mLog->GetHourStartSD(Reference); }
    double GetHourFirstReferenceBySD(const kzos::tySplitDate& Hour) override
    {
        return mLog->GetHourFirstReferenceBySD(Hour);
    }
    bool IsLogItemAudio(int32_t ItemType, bool IncludeSplitItems) override
    {
        return mLog->IsLogItemAudio(ItemType, IncludeSplitItems);
    }
    bool IsLogItemSweepableAudio(int32_t ItemType) override
    {
        return mLog->IsLogItemSweepableAudio(ItemType);
    }
    bool SaveLogItem(double Reference, const std::shared_ptr<cLogItem>& Item) override
    {
        auto item = Item;
        return mLog->SaveLogItem(Reference, item);
    }
    bool SetLogItemPlaying(double Reference, int32_t PlayingLocation) override
    {
        return mLog->SetLogItemPlaying(Reference, PlayingLocation);
    }
    bool SetLogItemPlayed(double Reference, const kzos::tySplitDate& PlayedAt, float PlayedLength,
                          int16_t ComputerID) override
    {
        return mLog->SetLogItemPlayed(Reference, PlayedAt, PlayedLength, ComputerID);
    }
    bool SetLogItemStartTime(double Reference, const kzos::tySplitDate& StartTime) override
    {
        return mLog->SetLogItemStartTime(Reference, StartTime);
    }
    bool AddAdvertToReconciliationFile(const kzos::tySplitDate& PlayedAt, float PlayedLength,
                                       const QString& CartText, const QString& Title, const QString& ItemKey,
                                       bool Flag, int32_t Extra) override
    {
        return mLog->AddAdvertToReconciliationFile({QVariant::fromValue(PlayedAt.day), PlayedAt.seconds,
                                                    PlayedLength, CartText, Title, ItemKey, Flag, Extra});
    }
    bool RemoveFromLog(const kzos::tySplitDate& Start, const kzos::tySplitDate& End,
                       const QString& ScheduleMask) override
    {
        // Every hour of the week when the mask names them all.
        return mLog->RemoveFromLog(Start, End, ScheduleMask.count(QLatin1Char('Y')) == 168 ? -1 : 0);
    }

private:
    std::shared_ptr<IPlaySysLog> mLog;
};

class cCartStoreView : public ITAECartStore {
public:
    explicit cCartStoreView(std::shared_ptr<IPlaySysAudio> Audio) : mAudio(std::move(Audio)) {}
    std::shared_ptr<cHDItem> GetHDItem(const QString& HDRef, int32_t InfoLevel, bool SilentMode) override
    {
        return mAudio->GetHDItem(HDRef, InfoLevel, SilentMode);
    }
    // The cart store of this client builds no hook lists.
    std::shared_ptr<cHDItems> CreateAutoHookList(const std::shared_ptr<cHDItems>&, int32_t, const QString&,
                                                 const QString&, const QString&, int32_t, double) override
    {
        return nullptr;
    }

private:
    std::shared_ptr<IPlaySysAudio> mAudio;
};

class cGeneralView : public ITAEGeneral {
public:
    explicit cGeneralView(std::shared_ptr<IPlaySysGeneral> General) : mGeneral(std::move(General)) {}
    int32_t ComputerID() override { return mGeneral->ComputerID(); }
    QString FileLocation(int32_t LocationType) override { return mGeneral->FileLocation(LocationType); }

private:
    std::shared_ptr<IPlaySysGeneral> mGeneral;
};

} // namespace

namespace TAEPlaySysAdapters {

void ConnectEngine()
{
    gTAE.Log = gPlaySysLog ? std::make_shared<cStationLogView>(gPlaySysLog) : nullptr;
    gTAE.Carts = gPlaySysAudio ? std::make_shared<cCartStoreView>(gPlaySysAudio) : nullptr;
    gTAE.General = gPlaySysGeneral ? std::make_shared<cGeneralView>(gPlaySysGeneral) : nullptr;
    gTAE.StationSettings = gPlaySysLog ? gPlaySysLog->Settings() : nullptr;
    gTAE.Hooks = std::make_shared<ITAEHooks>();
}

void DisconnectEngine()
{
    gTAE.Log.reset();
    gTAE.Carts.reset();
    gTAE.General.reset();
    gTAE.StationSettings.reset();
}

} // namespace TAEPlaySysAdapters
