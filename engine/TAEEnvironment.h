// What the playout engine works through: the players, the station log and
// cart store, the on-air control, the playout host, the network message
// server, the program's hooks, the log window, the settings, the clock and the
// trace. Each is an interface holding only the members the engine uses, so the
// real client and the simulation kit plug in the same way.
#pragma once

#include "engine/TAETypes.h"
#include "platform/os/OleDate.h"
#include "platform/sorrel/cHourTimings.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>

class cHDItem;
class cHDItems;
class cLogItem;
class cLogItems;
class cStationSettings;

namespace ADODB {
class Connection;
}

namespace TAEFunctions {

class cTAEWindowLogic;
class cTAEState;

// One entry of a list player: its cart and flags (bit 2: matched with the
// following log entries).
struct tyTAEListItem {
    QString HDReference;
    int32_t Flags = 0;
};

class ITAEPlayer {
public:
    virtual ~ITAEPlayer() = default;
    virtual int32_t State() = 0; // enPlayerState; psStopped: empty
    virtual bool IsEmpty() = 0;
    virtual float Level() = 0;
    virtual float Position() = 0;
    virtual std::shared_ptr<cHDItem> HDItem() = 0;
    virtual QString HDReference() = 0;
    virtual double LogReference() = 0;
    // The log reference of its play information; false when it has none.
    virtual bool PlayInfoLogReference(double& LogReference) = 0;
    virtual bool IsFading() = 0;
    virtual bool IsDead() = 0;
    virtual float FadeLevel() = 0;
    virtual bool IsIndependent() = 0;
    virtual bool IsLooping() = 0;
    // An empty cart text matches any cart of that log entry.
    virtual bool HoldsItem(const QString& Cart, double LogRef) = 0;

    // Nothing as the cart: the player cues again what it holds (or its list).
    virtual bool Load(const std::shared_ptr<cHDItem>& Item, float Level) = 0;
    virtual bool OpenCart(const std::shared_ptr<cHDItem>& Item, float Level) = 0;
    virtual bool Play() = 0;
    virtual bool Pause() = 0;
    virtual void Clear() = 0;
    // Kind 3 normal, 4 early.
    virtual void FadeOut(float At, float Length, int32_t Kind) = 0;
    virtual void SetLevelPoint(int32_t Kind, float At, float Length, float FromLevel, float ToLevel,
                               bool Flag) = 0;
    virtual void ClearLevelPoints() = 0;

    // The list player of hook lists.
    virtual void ListRedraw(bool Redraw) = 0;
    virtual void ClearList() = 0;
    virtual void AddToList(const std::shared_ptr<cHDItem>& Item, int32_t Number, const QString& Text,
                           int32_t Value) = 0;
    virtual int32_t ListItemCount() = 0;
    virtual tyTAEListItem ListItem(int32_t Index) = 0;
};

class ITAEPlayers {
public:
    virtual ~ITAEPlayers() = default;
    virtual int32_t Count() = 0;
    // 1-based; nothing outside 1..Count.
    virtual ITAEPlayer* Item(int32_t Index) = 0;
    virtual int32_t AvailableCount(int32_t State) = 0;
    virtual int32_t FindPlayer(const QString& Cart, double LogRef) = 0;
    virtual int32_t FindLoadedPlayer(const QString& Cart, double LogRef) = 0;
    virtual int32_t FindFreePlayer(int32_t State, int32_t First, int32_t Last) = 0;
    // Tags a player with the log entry it holds; a number outside the
    // players does nothing.
    virtual void SetPlayerLogReference(int32_t PlayerIndex, double LogReference, const QString& ItemKey) = 0;

    // The players' event, handed to whoever drives the engine (its window).
    std::function<void(int32_t PlayerReference, int32_t EventReference, const QString& HDReference,
                       float& sValue1, float& sValue2, const QString& strValue1, const QString& strValue2)>
        PlayerEvent;
};

class ITAEOnAirControl {
public:
    virtual ~ITAEOnAirControl() = default;
    // Bit 2: this client drives the split transmission system; 6 both set:
    // the first split dialect.
    virtual int32_t ControlFlags() = 0;
    virtual bool HasOnAirControl() = 0;
};

// The station's Quicklay chooser as AutoFill uses it.
class ITAEQuicklay {
public:
    virtual ~ITAEQuicklay() = default;
    virtual bool CheckDatabase(bool Quiet) = 0;
    virtual bool LoadPreset(const QString& Preset, int32_t A, int32_t B) = 0;
    int32_t NumericOption1 = 0;
    int32_t NumericOption2 = 0;
    QString TextOption;
    bool FlagOption = false;
    virtual void SetContextItems(const std::shared_ptr<cLogItems>& Items, int32_t Side) = 0;
    virtual int32_t ItemsAfterWanted() = 0;
    int32_t ChooseDuration = 0;
    virtual std::shared_ptr<cLogItems> Choose(bool Flag, int32_t Value) = 0;
};

// The station log's members that the engine calls.
class ITAEStationLog {
public:
    virtual ~ITAEStationLog() = default;
    virtual void setTempoAudioEngine(const std::shared_ptr<cTAEState>& Engine) = 0;
    virtual std::shared_ptr<ITAEOnAirControl> OnAirControl() = 0;
    virtual bool HasADOConnection() = 0;
    virtual QVariant DatabaseSetting(const QString& ItemName, const QVariant& Default) = 0;
    virtual void setDatabaseSetting(const QString& ItemName, const QVariant& Value) = 0;
    virtual bool SilentMode() = 0;
    virtual void setSilentMode(bool Value) = 0;

    virtual std::shared_ptr<cLogItem> GetLogItem(double Reference, bool ReadHDItem) = 0;
    virtual std::shared_ptr<cLogItem> GetNextLogItem(double Reference, bool ReadHDItem) = 0;
    virtual std::shared_ptr<cLogItem> GetHourStartLogItem(double Reference) = 0;
    virtual double GetFirstItemReference(double Reference) = 0;
    virtual double GetLastItemReference(double Reference) = 0;
    virtual std::shared_ptr<cHDItems> GetLogItemsWithHooks(double Reference, bool FromHourStart,
                                                           bool StopAtNextAutoHook, int32_t NumberHours) = 0;
    virtual kzos::tySplitDate GetHourStartSD(double Reference) = 0;
    virtual double GetHourFirstReferenceBySD(const kzos::tySplitDate& Hour) = 0;
    virtual bool IsLogItemAudio(int32_t ItemType, bool IncludeSplitItems) = 0;
    virtual bool IsLogItemSweepableAudio(int32_t ItemType) = 0;

    virtual bool SaveLogItem(double Reference, const std::shared_ptr<cLogItem>& Item) = 0;
    virtual bool SetLogItemPlaying(double Reference, int32_t PlayingLocation) = 0;
    virtual bool SetLogItemPlayed(double Reference, const kzos::tySplitDate& PlayedAt, float PlayedLength,
                                  int16_t ComputerID) = 0;
    virtual bool SetLogItemStartTime(double Reference, const kzos::tySplitDate& StartTime) = 0;
    virtual bool AddAdvertToReconciliationFile(const kzos::tySplitDate& PlayedAt, float PlayedLength,
                                               const QString& CartText, const QString& Title,
                                               const QString& ItemKey, bool Flag, int32_t Extra) = 0;
    virtual bool RemoveFromLog(const kzos::tySplitDate& Start, const kzos::tySplitDate& End,
                               const QString& ScheduleMask) = 0;

    // Timing, split information and AutoFill. A remote log without a body
    // for them answers with nothing, which the defaults give.
    virtual bool UpdateHourStartTimes(cHourTimings& Timings)
    {
        (void)Timings;
        return false;
    }
    virtual std::shared_ptr<cLogItems> GetLogItems(double From, double To, bool ReadHDItem, int32_t Limit)
    {
        (void)From, (void)To, (void)ReadHDItem, (void)Limit;
        return nullptr;
    }
    virtual bool UpdateLogItem(const std::shared_ptr<cLogItem>& Item, int32_t InformationFlags)
    {
        (void)Item, (void)InformationFlags;
        return false;
    }
    virtual std::shared_ptr<cLogItems> GetSplitLogItems(double From, double To)
    {
        (void)From, (void)To;
        return nullptr;
    }
    virtual double GetHourLastReferenceBySD(const kzos::tySplitDate& Hour)
    {
        (void)Hour;
        return 0;
    }
    virtual void UpdateLogItemsSplitBreakInfo(double LogDate, double BreakReference, float Shortest,
                                              float Longest)
    {
        (void)LogDate, (void)BreakReference, (void)Shortest, (void)Longest;
    }
    virtual void UpdateLogItemsSplitBreakInfo2(double LogDate, double BreakReference, float A, float B,
                                               float C)
    {
        (void)LogDate, (void)BreakReference, (void)A, (void)B, (void)C;
    }
    virtual void UpdateLogItemsSplitGroupInfo(const kzos::tySplitDate& Hour, int32_t Group, float Shortest,
                                              float Longest, const QString& Description)
    {
        (void)Hour, (void)Group, (void)Shortest, (void)Longest, (void)Description;
    }
    virtual void UpdateLogItemsSplitGroupInfo2(const kzos::tySplitDate& Hour, int32_t Group, float A, float B,
                                               float C, const QString& Description)
    {
        (void)Hour, (void)Group, (void)A, (void)B, (void)C, (void)Description;
    }
    virtual std::shared_ptr<cLogItems> GetLogItemsBySQL(const QString& Where, const QString& Order,
                                                        bool ReadHDItem)
    {
        (void)Where, (void)Order, (void)ReadHDItem;
        return nullptr;
    }
    // The station database, for the clock rules AutoFill reads.
    virtual std::shared_ptr<ADODB::Connection> ADOConnection() { return nullptr; }
    virtual std::shared_ptr<ITAEQuicklay> Quicklay() { return nullptr; }
    virtual double GetHourStartReference(double Reference)
    {
        (void)Reference;
        return 0;
    }
    virtual double GetInsertBeforeItemReference(double Reference)
    {
        (void)Reference;
        return 0;
    }
    virtual void RemoveLogItemsPlayMarkers(double Reference, bool Flag) { (void)Reference, (void)Flag; }
};

class ITAECartStore {
public:
    virtual ~ITAECartStore() = default;
    virtual std::shared_ptr<cHDItem> GetHDItem(const QString& HDRef, int32_t InfoLevel, bool SilentMode) = 0;
    virtual std::shared_ptr<cHDItems> CreateAutoHookList(const std::shared_ptr<cHDItems>& Hooks,
                                                         int32_t NumberItems, const QString& PreRoll,
                                                         const QString& Separator, const QString& PostRoll,
                                                         int32_t Mode, double RandomSeed) = 0;
};

// The general play-system interface as the engine uses it.
class ITAEGeneral {
public:
    virtual ~ITAEGeneral() = default;
    virtual int32_t ComputerID() = 0;
    virtual QString FileLocation(int32_t LocationType) = 0;
};

// The full playout system's host object; this client never has one.
class ITAEHost {
public:
    virtual ~ITAEHost() = default;
    virtual void setHasControl(bool Value) = 0;
    virtual bool CreateAdvertRecLogs() = 0;
    virtual bool LogGOPressesInDirectory() = 0;
    virtual bool CanBeDisplayedApproachingEnd(int32_t ItemType) = 0;
};

// The network message server; empty in this client.
class ITAENetwork {
public:
    virtual ~ITAENetwork() = default;
    virtual QVariant SendMessageToNetwork(const QString& Message, bool Flag1, bool Flag2) = 0;
    virtual void PerformCommandPending(const QString& Command, const QString& Source) = 0;
    virtual void SendSocialMessage(const QString& SocialReference, const QString& SocialMessage) = 0;
    virtual void SendLogMode(int32_t Mode) = 0;
};

// The program's hooks (hardware lines, show changes, adding an hour); they
// do nothing in this client, which is what the defaults give.
class ITAEHooks {
public:
    virtual ~ITAEHooks() = default;
    // The state of a hardware input; 0 when there is no such line.
    virtual int32_t GetHardwareLineState(int32_t Line)
    {
        (void)Line;
        return 0;
    }
    virtual void PerformHardwareEvent(int32_t EventType, int32_t Value, const QVariant& A, const QVariant& B,
                                      const QVariant& C)
    {
        (void)EventType, (void)Value, (void)A, (void)B, (void)C;
    }
    // A hardware output line: 0 clear, 1 set, 2 flash, 3 pulse; unrounded.
    virtual void PerformHardwareLine(double Line, double Action) { (void)Line, (void)Action; }
    virtual void NotifyShowChange(const QString& ShowName, const QString& ShowTitle)
    {
        (void)ShowName, (void)ShowTitle;
    }
    virtual QVariant AddQuicklayHour(kzos::tySplitDate& NewHour, const QString& TemplateName,
                                     bool NoCurrentUser, float& StartOffset)
    {
        (void)NewHour, (void)TemplateName, (void)NoCurrentUser, (void)StartOffset;
        return {};
    }
};

// The log window as the engine reaches it.
class ITAELogWindow {
public:
    virtual ~ITAELogWindow() = default;
    virtual bool IsVisible() = 0;
    virtual bool FollowTAE() = 0;
    virtual bool SegueEditorActive() = 0;
    virtual void setHighlightReference(double Value) = 0;
    virtual double GetHighlightReference() { return 0; }
    virtual void setLastHighlightReference(double Value) = 0;
    virtual void UpdateDisplay(bool ForceUpdate, bool UpdateDash, bool ReReadSegue) = 0;
    // LogFunctions.SendCurrentLogItemInformation; traced as having no network here.
    virtual void SendCurrentLogItemInformation(bool SendToLMV, bool SendToRemotes) = 0;
};

// The audio settings the engine reads (whole percent levels, player ranges).
struct tyTAEAudioSettings {
    int16_t PlayLevel = 100;
    int16_t AltPlayLevel = 80;
    int16_t DuckLevel = 30;
    int16_t DeadLevel = 20;
    bool AutoDuck = false;
    int16_t HookPlayer = 0;
    int16_t DefaultPlayerFirst = 1;
    int16_t DefaultPlayerLast = 1;
};

struct tyTAEEnvironment {
    std::shared_ptr<ITAEStationLog> Log; // nothing while no station database is open
    std::shared_ptr<ITAECartStore> Carts;
    std::shared_ptr<ITAEGeneral> General;
    std::shared_ptr<ITAEPlayers> Players;
    std::shared_ptr<ITAEHost> Host; // never set in this client
    std::shared_ptr<ITAENetwork> Network;
    std::shared_ptr<ITAEHooks> Hooks;
    ITAELogWindow* LogWindow = nullptr;
    std::shared_ptr<cStationSettings> StationSettings;
    tyTAEAudioSettings AudioSettings;
    // Defaults: the system clock, the program's trace and its debug switch.
    std::function<kzos::tySplitDate()> Now;
    std::function<void(const QString& Message, int32_t Level, int32_t Indent)> Trace;
    std::function<bool()> DebugMode;
    // One pass of the window's message loop (the split-length wait);
    // default: the application's event loop.
    std::function<void()> PumpMessages;
    // A message box the operator closes (the developer's test message).
    std::function<void(const QString& Title, const QString& Text)> ShowMessage;
};

// The engine's surroundings; the shell or a test fills it before the engine
// window loads.
extern tyTAEEnvironment gTAE;
// Set whenever a player was tagged; the tick redraws and clears it.
extern bool gForceDisplayUpdate;
extern bool gCreateAdvertRecLogs;

} // namespace TAEFunctions
