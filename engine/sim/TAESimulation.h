// A simulation kit that wakes the playout engine without audio, server or
// window: a stepped clock, players whose position advances while they play,
// a station log in memory, an on-air control, a cart store, and sinks that
// keep the player commands, network lines, played reports and trace lines
// with the simulated time at which they came.
#pragma once

#include "engine/TAEEnvironment.h"
#include "engine/cTAEWindowLogic.h"

#include "platform/os/VbNumbers.h"
#include "platform/sorrel/PlayerStates.h"
#include "platform/sorrel/cLogItem.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class cHDItem;
class cLogItem;
class cStationSettings;
class cLogItems;

namespace TAESim {

using namespace TAEFunctions;

// Told what the kit was asked and could not do, such as a station log
// condition SQLite cannot run, so that it never passes for an empty answer:
// the tests make it the failure of the test that asked. Unset, it is
// written as a warning.
std::function<void(const QString& What)>& KitFault();

// The simulated clock: a day number and seconds of that day, stepped by the
// simulation (never read from the system).
class cSimClock {
public:
    int32_t Day = 46000;
    double Seconds = 36000; // 10:00:00
    kzos::tySplitDate Now() const;
    // Seconds since the simulation started, for the journals.
    double Elapsed() const { return mElapsed; }
    void Advance(double Step);

private:
    double mElapsed = 0;
};

// One line of a journal: when it came and what it said.
struct tySimLine {
    double At = 0;
    QString Text;
};

class cSimJournal {
public:
    explicit cSimJournal(const cSimClock& Clock) : mClock(Clock) {}
    void Add(const QString& Text) { Lines.push_back({mClock.Elapsed(), Text}); }
    // The first line that begins with Prefix (a copy: the journal grows).
    std::optional<tySimLine> Find(const QString& Prefix) const;
    // Every line that begins with Prefix.
    std::vector<tySimLine> FindAll(const QString& Prefix) const;
    QStringList Texts() const;
    std::vector<tySimLine> Lines;

private:
    const cSimClock& mClock;
};

class cSimPlayers;

class cSimPlayer : public ITAEPlayer {
public:
    cSimPlayer(cSimPlayers& Owner, int32_t Number) : mOwner(Owner), mNumber(Number) {}

    int32_t State() override { return mState; }
    bool IsEmpty() override { return mState == psStopped; }
    float Level() override { return mLevel; }
    float Position() override { return static_cast<float>(mPosition); }
    std::shared_ptr<cHDItem> HDItem() override { return mCart; }
    QString HDReference() override;
    double LogReference() override { return mLogReference; }
    bool PlayInfoLogReference(double& LogReference) override;
    bool IsFading() override { return mFading; }
    bool IsDead() override { return mDead; }
    float FadeLevel() override { return mFading ? 0.0f : mLevel; }
    bool IsIndependent() override { return false; }
    bool IsLooping() override { return mLooping; }
    bool HoldsItem(const QString& Cart, double LogRef) override;
    bool Load(const std::shared_ptr<cHDItem>& Item, float Level) override;
    bool OpenCart(const std::shared_ptr<cHDItem>& Item, float Level) override;
    bool Play() override;
    bool Pause() override;
    void Clear() override;
    void FadeOut(float At, float Length, int32_t Kind) override;
    void SetLevelPoint(int32_t Kind, float At, float Length, float FromLevel, float ToLevel,
                       bool Flag) override;
    void ClearLevelPoints() override;
    void ListRedraw(bool Redraw) override { (void)Redraw; }
    void ClearList() override
    {
        mList.clear();
        mListCarts.clear();
    }
    void AddToList(const std::shared_ptr<cHDItem>& Item, int32_t Number, const QString& Text,
                   int32_t Value) override;
    int32_t ListItemCount() override { return static_cast<int32_t>(mList.size()); }
    tyTAEListItem ListItem(int32_t Index) override;

    void Tag(double LogReference, const QString& Key);
    // Moves the position on by Step while playing; ends the cart at its length.
    void Advance(double Step);
    void setLooping(bool Value) { mLooping = Value; }
    // The list entries' flags, to mark hooks as matched.
    std::vector<tyTAEListItem>& List() { return mList; }

private:
    void journal(const QString& Text);
    void end();

    cSimPlayers& mOwner;
    int32_t mNumber;
    int32_t mState = psStopped;
    float mLevel = 0;
    double mPosition = 0;
    std::shared_ptr<cHDItem> mCart;
    double mLogReference = 0;
    double mPlayInfoReference = 0;
    bool mFading = false;
    bool mDead = false;
    bool mLooping = false;
    double mFadeEnd = -1;
    std::vector<tyTAEListItem> mList;
    std::vector<std::shared_ptr<cHDItem>> mListCarts;
};

// The players; their events are held until the step ends, as a real
// player's events arrive through the event loop after its command returned.
class cSimPlayers : public ITAEPlayers {
public:
    cSimPlayers(int32_t Count, cSimJournal& Journal);
    int32_t Count() override { return static_cast<int32_t>(mPlayers.size()); }
    ITAEPlayer* Item(int32_t Index) override;
    int32_t AvailableCount(int32_t State) override;
    int32_t FindPlayer(const QString& Cart, double LogRef) override;
    int32_t FindLoadedPlayer(const QString& Cart, double LogRef) override;
    int32_t FindFreePlayer(int32_t State, int32_t First, int32_t Last) override;
    void SetPlayerLogReference(int32_t PlayerIndex, double LogReference, const QString& ItemKey) override;

    cSimPlayer& Player(int32_t Index) { return *mPlayers.at(static_cast<size_t>(Index - 1)); }
    void Advance(double Step);
    void Queue(int32_t Player, int32_t Event) { mPending.push_back({Player, Event}); }
    void DeliverEvents();
    cSimJournal& Journal() { return mJournal; }
    // Players report nothing to the engine when this is False.
    int32_t Available = -1;

private:
    std::vector<std::unique_ptr<cSimPlayer>> mPlayers;
    std::vector<std::pair<int32_t, int32_t>> mPending;
    cSimJournal& mJournal;
};

class cSimOnAirControl : public ITAEOnAirControl {
public:
    int32_t ControlFlags() override { return Flags; }
    bool HasOnAirControl() override { return HasControl; }
    int32_t Flags = 0;
    bool HasControl = true;
};

class cSimCartStore;

class cSimStationLog : public ITAEStationLog {
public:
    explicit cSimStationLog(cSimJournal& Reports) : mReports(Reports) {}
    void setTempoAudioEngine(const std::shared_ptr<cTAEState>& Engine) override { EngineState = Engine; }
    std::shared_ptr<ITAEOnAirControl> OnAirControl() override { return Control; }
    bool HasADOConnection() override { return HasDatabase; }
    std::shared_ptr<ADODB::Connection> ADOConnection() override { return Database; }
    QVariant DatabaseSetting(const QString& ItemName, const QVariant& Default) override;
    void setDatabaseSetting(const QString& ItemName, const QVariant& Value) override
    {
        Settings[ItemName] = Value;
    }
    bool SilentMode() override { return mSilent; }
    void setSilentMode(bool Value) override { mSilent = Value; }
    std::shared_ptr<cLogItem> GetLogItem(double Reference, bool ReadHDItem) override;
    std::shared_ptr<cLogItem> GetNextLogItem(double Reference, bool ReadHDItem) override;
    std::shared_ptr<cLogItem> GetHourStartLogItem(double Reference) override;
    double GetFirstItemReference(double Reference) override;
    double GetLastItemReference(double Reference) override;
    // The hooks of the songs after Reference whose carts have one (Hooks), in log order.
    std::shared_ptr<cHDItems> GetLogItemsWithHooks(double Reference, bool FromHourStart,
                                                   bool StopAtNextAutoHook, int32_t NumberHours) override;
    kzos::tySplitDate GetHourStartSD(double Reference) override;
    double GetHourFirstReferenceBySD(const kzos::tySplitDate& Hour) override;
    bool IsLogItemAudio(int32_t ItemType, bool IncludeSplitItems) override;
    bool IsLogItemSweepableAudio(int32_t ItemType) override;
    bool SaveLogItem(double Reference, const std::shared_ptr<cLogItem>& Item) override;
    bool SetLogItemPlaying(double Reference, int32_t PlayingLocation) override;
    bool SetLogItemPlayed(double Reference, const kzos::tySplitDate& PlayedAt, float PlayedLength,
                          int16_t ComputerID) override;
    bool SetLogItemStartTime(double Reference, const kzos::tySplitDate& StartTime) override;
    bool AddAdvertToReconciliationFile(const kzos::tySplitDate&, float PlayedLength, const QString& CartText,
                                       const QString& Title, const QString&, bool, int32_t) override
    {
        mReports.Add(QStringLiteral("Reconciled %1 %2 length %3")
                         .arg(CartText, Title, QString::number(PlayedLength, 'f', 2)));
        return true;
    }
    bool RemoveFromLog(const kzos::tySplitDate&, const kzos::tySplitDate&, const QString&) override
    {
        return false;
    }

    // Timing: the lengths of the items from the start reference to the next
    // time point (dropped and deleted items count nothing, faded ones up to
    // their fade); a time point is an item of type TimePointType.
    bool UpdateHourStartTimes(cHourTimings& Timings) override;
    std::shared_ptr<cLogItems> GetLogItems(double From, double To, bool ReadHDItem, int32_t Limit) override;
    bool UpdateLogItem(const std::shared_ptr<cLogItem>& Item, int32_t InformationFlags) override;
    std::shared_ptr<cLogItems> GetSplitLogItems(double From, double To) override;
    double GetHourLastReferenceBySD(const kzos::tySplitDate& Hour) override;
    void UpdateLogItemsSplitBreakInfo(double LogDate, double BreakReference, float Shortest,
                                      float Longest) override;
    void UpdateLogItemsSplitBreakInfo2(double LogDate, double BreakReference, float A, float B,
                                       float C) override;
    void UpdateLogItemsSplitGroupInfo(const kzos::tySplitDate& Hour, int32_t Group, float Shortest,
                                      float Longest, const QString& Description) override;
    void UpdateLogItemsSplitGroupInfo2(const kzos::tySplitDate& Hour, int32_t Group, float A, float B,
                                       float C, const QString& Description) override;
    std::shared_ptr<cLogItems> GetLogItemsBySQL(const QString& Where, const QString& Order,
                                                bool ReadHDItem) override;
    std::shared_ptr<ITAEQuicklay> Quicklay() override { return Chooser; }
    void RemoveLogItemsPlayMarkers(double Reference, bool) override
    {
        mReports.Add(QStringLiteral("Markers removed from ") + kzos::DoubleToString(Reference));
    }
    double GetHourStartReference(double Reference) override;
    double GetInsertBeforeItemReference(double Reference) override;
    // The length the sim gives an item in the timing.
    float TimedLength(const cLogItem& Item) const;

    // The log in play order, by reference.
    std::map<double, std::shared_ptr<cLogItem>> Items;
    std::shared_ptr<cSimCartStore> Carts;
    bool HasDatabase = false;
    std::shared_ptr<ADODB::Connection> Database;
    int32_t TimePointType = 99;
    int32_t HourTimingsAsked = 0;
    std::shared_ptr<ITAEQuicklay> Chooser;
    // Split information handed in, one text per call.
    QStringList SplitInfo;
    // The conditions asked of GetLogItemsBySQL, each with its order.
    QStringList SqlAsked;
    bool RejectSaves = false;
    int16_t PlayLevel = 100, DeadLevel = 20;
    std::shared_ptr<cSimOnAirControl> Control = std::make_shared<cSimOnAirControl>();
    std::shared_ptr<cTAEState> EngineState;
    QMap<QString, QVariant> Settings;
    // A song's cart and the hook cart cut from it.
    QMap<QString, std::shared_ptr<cHDItem>> Hooks;

private:
    cSimJournal& mReports;
    bool mSilent = false;
};

class cSimCartStore : public ITAECartStore {
public:
    // A fresh copy each time, as a store read from its database would give.
    std::shared_ptr<cHDItem> GetHDItem(const QString& HDRef, int32_t InfoLevel, bool SilentMode) override;
    // The cart itself, for the kit's own sums: no copy, nothing for the engine to hold.
    const cHDItem* Find(const QString& HDRef) const;
    // The first NumberItems hooks as a list "1|H1|2|H2...", one cart standing for the whole list.
    std::shared_ptr<cHDItems> CreateAutoHookList(const std::shared_ptr<cHDItems>& Hooks, int32_t NumberItems,
                                                 const QString&, const QString&, const QString&, int32_t,
                                                 double) override;
    // Looked up for every item of every timing sum: hashed.
    QHash<QString, std::shared_ptr<cHDItem>> Carts;
};

class cSimGeneral : public ITAEGeneral {
public:
    int32_t ComputerID() override { return Computer; }
    QString FileLocation(int32_t) override { return DataLocation; }
    int32_t Computer = 1;
    QString DataLocation;
};

class cSimHost : public ITAEHost {
public:
    void setHasControl(bool Value) override { HasControl = Value; }
    bool CreateAdvertRecLogs() override { return AdvertRecLogs; }
    bool LogGOPressesInDirectory() override { return LogGoPresses; }
    bool CanBeDisplayedApproachingEnd(int32_t) override { return false; }
    bool HasControl = false;
    bool LogGoPresses = false;
    bool AdvertRecLogs = false;
};

class cSimNetwork : public ITAENetwork {
public:
    explicit cSimNetwork(cSimJournal& Lines) : mLines(Lines) {}
    QVariant SendMessageToNetwork(const QString& Message, bool, bool) override
    {
        mLines.Add(Message);
        return Confirm;
    }
    // Whether the transport reports a line as handed over.
    bool Confirm = true;
    void PerformCommandPending(const QString& Command, const QString& Source) override
    {
        mLines.Add(QStringLiteral("COMMAND [%1] FROM %2").arg(Command, Source));
    }
    void SendSocialMessage(const QString& Reference, const QString& Message) override
    {
        mLines.Add(QStringLiteral("SOCIAL [%1] [%2]").arg(Reference, Message));
    }
    void SendLogMode(int32_t Mode) override { mLines.Add(QStringLiteral("LOGMODE %1").arg(Mode)); }

private:
    cSimJournal& mLines;
};

// The hardware lines and events go into a journal of their own.
class cSimHooks : public ITAEHooks {
public:
    explicit cSimHooks(cSimJournal& Hardware) : mHardware(Hardware) {}
    int32_t GetHardwareLineState(int32_t Line) override { return LineStates.value(Line, 0); }
    void PerformHardwareEvent(int32_t EventType, int32_t Value, const QVariant& A, const QVariant& B,
                              const QVariant& C) override;
    QVariant AddQuicklayHour(kzos::tySplitDate& NewHour, const QString& TemplateName, bool NoCurrentUser,
                             float& StartOffset) override;
    void PerformHardwareLine(double Line, double Action) override
    {
        mHardware.Add(QStringLiteral("Line %1 %2").arg(Line).arg(Action));
    }
    void NotifyShowChange(const QString& ShowName, const QString& ShowTitle) override
    {
        ShowChanges << ShowName + QStringLiteral(" / ") + ShowTitle;
    }
    QStringList ShowChanges;
    QMap<int32_t, int32_t> LineStates;
    // Adds an hour to the log when set; unset, no hour is added (as in the client).
    std::function<bool(const kzos::tySplitDate& NewHour, const QString& TemplateName)> AddHour;
    QStringList HoursAsked;

private:
    cSimJournal& mHardware;
};

class cSimLogWindow : public ITAELogWindow {
public:
    bool IsVisible() override { return true; }
    bool FollowTAE() override { return Follow; }
    bool SegueEditorActive() override { return false; }
    void setHighlightReference(double Value) override { HighlightReference = Value; }
    void setLastHighlightReference(double Value) override { LastHighlightReference = Value; }
    void UpdateDisplay(bool, bool, bool) override { ++Redraws; }
    void SendCurrentLogItemInformation(bool, bool) override { ++InformationSent; }
    bool Follow = true;
    double HighlightReference = 0;
    double LastHighlightReference = 0;
    int Redraws = 0;
    int InformationSent = 0;
};

// The whole kit, wired into the engine's surroundings. Creating it loads the
// engine through a window logic of its own, as the window's load would. Given
// the window logic of an engine window, the kit drives that one instead and
// the window's load loads it (one logic a loaded window); either way its
// timers run only as the kit steps its clock. The engine stays in Standby
// until Wake gives its state object a mode and a host exists.
class cTAESimulation {
public:
    explicit cTAESimulation(int32_t PlayerCount = 4, cTAEWindowLogic* WindowLogic = nullptr);
    ~cTAESimulation();
    cTAESimulation(const cTAESimulation&) = delete;
    cTAESimulation& operator=(const cTAESimulation&) = delete;

    // Log building. References are hour start + seconds; carts are made in
    // the store with the given length and extro (segue point).
    std::shared_ptr<cHDItem> AddCart(const QString& HDRef, float Length, float Extro, float IntroEnd = 0);
    // A hook cart of Length seconds cut from the song cart SongRef.
    std::shared_ptr<cHDItem> AddHook(const QString& SongRef, const QString& HookRef, float Length);
    std::shared_ptr<cLogItem> AddItem(int32_t ItemType, double Seconds, const QString& HDRef = QString(),
                                      int32_t EndType = etSegue);
    void AddHourStart(double Seconds);
    double Ref(double Seconds) const;

    void Wake(int32_t Mode, bool AutoFade = false);
    // Steps the clock by 50 ms ticks for Seconds, as the timers would run.
    void Run(double Seconds);
    void RunUntil(const std::function<bool()>& Done, double Limit);

    cSimClock Clock;
    cSimJournal Commands{Clock};
    cSimJournal Lines{Clock};
    cSimJournal Reports{Clock};
    cSimJournal Trace{Clock};
    cSimJournal Hardware{Clock};
    std::shared_ptr<cSimPlayers> Players;
    std::shared_ptr<cSimStationLog> Log;
    std::shared_ptr<cSimCartStore> Carts;
    std::shared_ptr<cSimGeneral> General;
    std::shared_ptr<cSimHost> Host;
    std::shared_ptr<cSimNetwork> Network;
    std::shared_ptr<cSimHooks> Hooks;
    cSimLogWindow LogWindow;
    std::shared_ptr<cStationSettings> StationSettings;

private:
    cTAEWindowLogic mOwnWindow;

public:
    // The window logic the kit drives: its own, or the engine window's.
    cTAEWindowLogic& Window;
    double HourStart = 0; // log reference of the first hour
    QStringList TimeSegueChanges;

private:
    void step(double Step);
    double mSinceMarkDone = 0;
};

} // namespace TAESim
