// The dashboard as the log window's face: the dashboard widget hosted in the
// window, its host answering from the window, the station log, the engine
// and the players, and the window's handlers of the engine window's events
// (they keep the list's running-info strip too).
#pragma once

#include "logedit/IDashHost.h"
#include "logedit/uDashboard.h"
#include "logview/LogDashboard.h"

#include <QPointer>

class frmLogDisplay;

// One object serves both directions: calls from the log window arrive through ILogDashboard, and
// the widget's questions and requests come back through IDashHost. Copying is deleted, so there is
// one such object per hosted widget and per control state, and pointers to either interface keep
// pointing at the same state.
class cDashLogWindow : public ILogDashboard, public IDashHost {
public:
    // Takes the window by reference and keeps it in mWindow, so the window must outlive this
    // object.
    explicit cDashLogWindow(frmLogDisplay& Window);
    ~cDashLogWindow() override;
    cDashLogWindow(const cDashLogWindow&) = delete;
    cDashLogWindow& operator=(const cDashLogWindow&) = delete;

    // Can be null: the QPointer clears itself once the widget is destroyed, for instance by its Qt
    // parent. Test the result on each use rather than storing it.
    uDashboard* Dash() const { return mDash; }

    // ILogDashboard.
    QWidget* Widget() override;
    int32_t DesignHeight() const override;
    void UpdateDashDisplay() override;
    void DatabaseOpened() override;
    void SettingsLoaded(bool HasLog) override;
    void Tick() override;
    void BindEngineWindow(frmTempoAudioEngine* Engine) override;
    int32_t ClockStripDragOver(const QString& Text, bool Leaving) override;
    int32_t ClockStripDrop(const QString& Text) override;
    void ClockDisplayModeChanged(int32_t Mode) override;
    void UpdateColours(const cGraphicsRenderer& Renderer) override;

    // IDashHost.
    bool HasLog() override;
    std::shared_ptr<cLogItem> GetLogItemDisplay(double Reference) override;
    std::shared_ptr<cLogItem> GetNextLogItem(double Reference) override;
    // The Auto and Live clicks pass HighlightReference() here to find the hour they must agree
    // with. A null result makes them skip the hour check.
    std::shared_ptr<cLogItem> GetHourStartLogItem(double Reference) override;
    int32_t GetLogItemColour(int32_t ItemType) override;
    bool ToggleLogItemEndType(double Reference) override;
    bool SetLogItemPlayed(double Reference, const kzos::tySplitDate& At) override;
    std::shared_ptr<cStationSettings> StationSettings() override;
    // ModeButtonAction accepts null and treats it as having no control, so the hour checks then
    // apply.
    tyDashOnAirControl* OnAirControl() override;
    // Returned by value. ModeButtonAction tests Exists before it reads Mode or AutoFade.
    tyDashEngine Engine() override;
    void UpdateLogTimes(bool Force) override;
    bool DumpCurrent() override;
    int32_t NumberPlayers() override;
    int32_t FindPlayerByLogItem(const QString& Cart, double Reference) override;
    std::optional<tyDashPlayer> Player(int32_t Number) override;
    double HighlightReference() override;
    QFont ItemFont() override;
    bool LogDisplayEditedLengths() override;
    bool LogDisplayHDRefs() override;
    bool ProcessAction(int32_t Action, int32_t Information, double Reference, bool WaitForTimer) override;
    void UpdateDisplay(bool ForceUpdate, bool UpdateDash, bool ReReadSegue) override;
    void UpdateUserLastActive() override;
    void SendCurrentLogItemInformation() override;
    // The mode buttons call this with SilentMode set and show their own message when it answers
    // false.
    bool CanEditLogHour(double Reference, bool InsertBefore, bool SilentMode) override;
    bool CanEditScripts() override;
    bool EditScriptItem(double Reference) override;
    void ShowExclamation(const QString& Text) override;
    // A false answer drops the Auto or Live click without an action.
    bool AskYesNo(const QString& Text) override;
    void SetWaitPointer(bool Wait) override;
    void HandleKeyCommand(int16_t KeyCode, int16_t Shift) override;
    std::optional<float> LogInactivityTimeout() override;
    void JumpToNow(bool ShowMessages) override;
    void AddStatusMessage(int32_t Reference, const QString& Message) override;
    void RemoveStatusMessages(int32_t Reference) override;
    void SetTabButtonEnabled(int32_t Action, bool Enabled) override;
    std::shared_ptr<cHDItem> GetHDItem(const QString& Reference) override;
    void UpdateListRunningInfoVisible() override;
    void SetListHourLabel(int32_t Mode) override;
    void ShowListNextSegue(const tyDashPanel& Panel) override;
    void ShowListLiveTiming(const QString& TimeRemaining, const QString& OverrunDesc,
                            const tyDashPanel& Overrun) override;
    void FrameClicked() override;
    void DragLogItem(double Reference) override;
    double DraggedLogReference() override;
    int32_t DragEffectBefore(double Before, const QString& Text, int Shift) override;
    int32_t DropBefore(double Before, const QString& Text, int Shift) override;

private:
    // Not owned, and a reference cannot be reseated, so this object stays tied to one window for
    // life.
    frmLogDisplay& mWindow;
    // A guarded pointer, because Qt parent ownership can delete the widget while this object still
    // exists.
    QPointer<uDashboard> mDash;
    // Held by value, so any pointer handed out to it is valid only as long as this object.
    tyDashOnAirControl mControl;
};
