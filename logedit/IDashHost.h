// What the dashboard needs of the log window that hosts it: the station log,
// the engine's figures, the players, the window's fonts, preferences and
// highlighted entry, its action dispatcher, its prompts and its clock.
// Members have neutral defaults so a host states only what it has.
#pragma once

#include "engine/TAETypes.h"
#include "general/enLogAction.h"
#include "platform/os/OleDate.h"
#include "platform/sorrel/PlayerStates.h"

#include <QFont>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class cHDItem;
class cLogItem;
class cStationSettings;

// The engine values the dashboard reads, taken at one moment.
struct tyDashEngine {
    bool Exists = false;                    // an engine state object exists
    bool LogHasEngine = false;              // the station log holds it
    int32_t Mode = TAEFunctions::tmStandby; // enTAEMode
    bool AutoFade = false;
    double CurrentReference = 0;
    double LastCuedReference = 0;
    kzos::tySplitDate CurrentHourStart;
    QString ShowTitle;
    float EventElapsed = 0;
    float EventRemaining = 0;
    int32_t TimingState = 0;
    float TimeRemaining = 0;
    float TimeToStop = -1; // negative: no stop ahead
    float Overrun = 0;     // negative: underrun
    int16_t CurrentPlayer = 0;
    // The current event.
    double CurrentIndex = 0;
    int32_t CurrentItemType = 0;
    bool AudioPlaying = false;
    QString SecondaryCart;
    double SecondaryReference = 0;
    float SecondaryStart = 0;
    int32_t Selector = 0; // 0 or 255 while working from the GO lists
    bool SplitDone = false;
    // The next event.
    double NextIndex = 0;
    double NextSecondaryReference = 0;
};

// A 3D panel's look: caption, bevel and colours.
struct tyDashPanel {
    QString Caption;
    int32_t BevelOuter = 0;
    int32_t BackColor = 0;
    int32_t ForeColor = 0;
};

// One log player as the dashboard sees it.
struct tyDashPlayer {
    int32_t State = psStopped; // enPlayerState
    float Position = 0;
    float TimeRemaining = 0;
    int32_t PlayPhase = 0; // 5 and 10: in the intro
    std::shared_ptr<cHDItem> HDItem;
    double LogReference = 0;
    bool HasPlayInfo = false;
    double PlayInfoReference = 0;
    float PercentPlayed = 0;
};

// The station's on-air control as the buttons read and the messages write it.
struct tyDashOnAirControl {
    int32_t ControlFlags = 0;
    bool HasControl = false;
    bool ControlRequested = false;
    int16_t SplitCount = 0;
    int16_t SlaveCount = 0;
};

class IDashHost {
public:
    virtual ~IDashHost() = default;

    // The station log; nothing while no station database is open.
    virtual bool HasLog() { return false; }
    virtual std::shared_ptr<cLogItem> GetLogItemDisplay(double Reference) { return (void)Reference, nullptr; }
    virtual std::shared_ptr<cLogItem> GetNextLogItem(double Reference) { return (void)Reference, nullptr; }
    virtual std::shared_ptr<cLogItem> GetHourStartLogItem(double Reference)
    {
        return (void)Reference, nullptr;
    }
    virtual int32_t GetLogItemColour(int32_t ItemType) { return (void)ItemType, 0xFFFFFF; }
    // The day of a reference as "ddd dddddd".
    virtual QString DateTextFromReference(double Reference);
    virtual bool ToggleLogItemEndType(double Reference) { return (void)Reference, false; }
    virtual bool SetLogItemPlayed(double Reference, const kzos::tySplitDate& At)
    {
        return (void)Reference, (void)At, false;
    }
    virtual void AddAdvertToReconciliationFile(const kzos::tySplitDate& At, const QString& Title)
    {
        (void)At, (void)Title;
    }
    virtual std::shared_ptr<cStationSettings> StationSettings() { return nullptr; }
    virtual QString HardwareLineName(int32_t Line) { return (void)Line, QString(); }
    // The playout host's "DashboardDisplayWaveForm"; without a host it is False.
    virtual bool DashboardDisplayWaveForm() { return false; }
    // Nothing when the station log has no on-air control object.
    virtual tyDashOnAirControl* OnAirControl() { return nullptr; }

    // The engine.
    virtual tyDashEngine Engine() { return {}; }
    virtual void UpdateLogTimes(bool Force) { (void)Force; }
    // Ends the item on air through the engine.
    virtual bool DumpCurrent() { return false; }
    virtual void RequestSplitInfo() {}

    // The players.
    virtual int32_t NumberPlayers() { return 0; }
    virtual QString PlayerCaption(int32_t Player) { return QString::number(Player); }
    virtual int32_t FindPlayerByLogItem(const QString& Cart, double Reference)
    {
        return (void)Cart, (void)Reference, 0;
    }
    virtual std::optional<tyDashPlayer> Player(int32_t Number) { return (void)Number, std::nullopt; }
    virtual void CueAt(int32_t Player, float Position) { (void)Player, (void)Position; }
    virtual int32_t PlayerVolume() { return 100; }
    virtual int32_t AutoFadeLevel() { return 0; }

    // The log window.
    virtual double HighlightReference() { return 0; }
    virtual QFont ItemFont() { return QFont(QStringLiteral("DejaVu Sans"), 9); }
    virtual bool LogDisplayEditedLengths() { return false; }
    virtual bool LogDisplayHDRefs() { return true; }
    virtual bool ProcessAction(int32_t Action, int32_t Information, double Reference, bool WaitForTimer)
    {
        return (void)Action, (void)Information, (void)Reference, (void)WaitForTimer, false;
    }
    virtual void UpdateDisplay(bool ForceUpdate, bool UpdateDash, bool ReReadSegue)
    {
        (void)ForceUpdate, (void)UpdateDash, (void)ReReadSegue;
    }
    virtual void UpdateUserLastActive() {}
    virtual void SendCurrentLogItemInformation() {}
    // The edit rules, with LogFunctions::CanEditLogHour's arguments; a refusal
    // shows its own message unless SilentMode.
    virtual bool CanEditLogHour(double Reference, bool InsertBefore, bool SilentMode)
    {
        return (void)Reference, (void)InsertBefore, (void)SilentMode, false;
    }
    virtual bool CanEditScripts() { return false; }
    virtual bool EditScriptItem(double Reference) { return (void)Reference, false; }

    // Prompts: an exclamation message, and a Yes/No question (No the default).
    virtual void ShowExclamation(const QString& Text) { (void)Text; }
    virtual bool AskYesNo(const QString& Text) { return (void)Text, false; }
    virtual void SetWaitPointer(bool Wait) { (void)Wait; }
    // The program's key dispatcher, for keys pressed on GO.
    virtual void HandleKeyCommand(int16_t KeyCode, int16_t Shift) { (void)KeyCode, (void)Shift; }

    // The live timer's follow rules.
    virtual bool HasPlayoutHost() { return false; }
    virtual bool FollowLogWhenNotOnAir() { return false; }
    virtual bool SegueEditorOpen() { return false; }
    // The user's inactivity timeout; nothing without a current user.
    virtual std::optional<float> LogInactivityTimeout() { return std::nullopt; }
    virtual void JumpToNow(bool ShowMessages) { (void)ShowMessages; }

    // The status panel, the button bars, the network server and the lamps.
    virtual void AddStatusMessage(int32_t Reference, const QString& Message)
    {
        (void)Reference, (void)Message;
    }
    virtual void RemoveStatusMessages(int32_t Reference) { (void)Reference; }
    virtual void SetTabButtonEnabled(int32_t Action, bool Enabled) { (void)Action, (void)Enabled; }
    virtual void SendOnAirStatus() {}
    virtual void SendLogMode() {}
    virtual void SendLogTimeToNextSegue() {}
    virtual void SendHardwareCommand(int32_t State, int32_t Lamp) { (void)State, (void)Lamp; }

    // The clock strip: the main window's auto-play cart and clock window (never
    // set in this client), the cart store, and the log's scroll-up arrow.
    virtual bool HasAutoPlay() { return false; }
    virtual void AutoPlaySetItem(const QString& Reference, const QString& Title, float Length)
    {
        (void)Reference, (void)Title, (void)Length;
    }
    virtual std::shared_ptr<cHDItem> GetHDItem(const QString& Reference) { return (void)Reference, nullptr; }
    virtual void DragScrollUp(bool Leaving) { (void)Leaving; }
    virtual void StopDragScrollUp() {}
    virtual bool SetClockWindowMode(int32_t Mode) { return (void)Mode, false; }

    // The list's running-info strip, which the engine's events and the tick
    // also keep: its figures' visibility, the hour label for a mode, the next
    // segue panel, and the time remaining with the overrun.
    virtual void UpdateListRunningInfoVisible() {}
    virtual void SetListHourLabel(int32_t Mode) { (void)Mode; }
    virtual void ShowListNextSegue(const tyDashPanel& Panel) { (void)Panel; }
    virtual void ShowListLiveTiming(const QString& TimeRemaining, const QString& OverrunDesc,
                                    const tyDashPanel& Overrun)
    {
        (void)TimeRemaining, (void)OverrunDesc, (void)Overrun;
    }
    // A click on the dashboard's frame lays the window out again.
    virtual void FrameClicked() {}

    // Drags: the log window's drag of an entry (returns when the drag has
    // ended); the entry a drag out of the log window carries (0: none); the
    // effect a text dragged before the entry at Before has (0 refused, 1 copy,
    // 2 move); and its drop there, which says its progress in the trace.
    virtual void DragLogItem(double Reference) { (void)Reference; }
    virtual double DraggedLogReference() { return 0; }
    virtual int32_t DragEffectBefore(double Before, const QString& Text, int Shift)
    {
        return (void)Before, (void)Text, (void)Shift, 0;
    }
    virtual int32_t DropBefore(double Before, const QString& Text, int Shift)
    {
        return (void)Before, (void)Text, (void)Shift, 0;
    }

    virtual kzos::tySplitDate Now();
};
