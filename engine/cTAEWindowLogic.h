// The engine window's work that needs no widgets: its two timers (the 50 ms
// engine tick and the 1500 ms mark-played timer), its subscriptions to the
// players and the on-air control, the mode request and the six events the
// log window handles. The window (frmTempoAudioEngine) shows it; the
// simulation kit drives it without any window.
#pragma once

#include "platform/os/OleDate.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <array>
#include <cstdint>
#include <functional>

namespace TAEFunctions {

class cTAEWindowLogic : public QObject {
    Q_OBJECT
public:
    explicit cTAEWindowLogic(QObject* parent = nullptr);
    ~cTAEWindowLogic() override;

    // The window's load (after its list is set up) and unload. There is one
    // engine window at a time: while another one's logic is loaded this one
    // is refused (false), so the engine and the players' event stay with it.
    bool Load();
    void Unload();
    bool Loaded() const { return mLoaded; }

    bool ChangeMode(double& TempoIndexNo, int32_t NewMode, bool AutoFade, int32_t Reason,
                    bool PromptStartAfterCurrent, bool& ForceTakeOnAirControl);
    void RaiseStatusMessage(const QVariant& Message);
    void RaiseClearStatusMessage(int32_t Reference);
    void RaiseUpdateDisplay(bool Force, bool Dash) { raiseUpdate(Force, Dash); }

    // Timer handlers and the players' event.
    void tmrTAECheck_Timer();
    void tmrMarkDone_Timer();
    void clsTAEPlayers_PlayerEvent(int32_t PlayerReference, int32_t EventReference,
                                   const QString& HDReference, float& sValue1, float& sValue2,
                                   const QString& strValue1, const QString& strValue2);
    // The on-air control's events.
    void evOnAirControl_OnAirControlGranted();
    void evOnAirControl_OnAirControlEnded();
    void evOnAirControl_OnAirControlMessage(const QString& MessageText);

    // Restarted by every queued played report.
    void RestartMarkDone();

    // Simulated timers: nothing runs by itself; the simulation steps the
    // handlers when the timers are due.
    void setSimulatedTimers(bool Value) { mSimulated = Value; }
    bool TickEnabled() const { return mTickEnabled; }
    bool MarkDoneEnabled() const { return mMarkDoneEnabled; }
    // The clock reading when the mark-played timer was last (re)started.
    kzos::tySplitDate MarkDoneArmedAt() const { return mMarkDoneArmedAt; }
    void setMarkDoneArmedAt(const kzos::tySplitDate& Value) { mMarkDoneArmedAt = Value; }

    bool TAECheckTimerActive = false;
    bool InhibitSplitGroupUpdate = false;
    bool ModeChangeInProgress = false;
    kzos::tySplitDate LastOnAirEditCheck;

    // What the window supplies: whether it is shown and maximised, its own
    // redraw, and the segue label.
    std::function<bool()> WindowVisible;
    std::function<bool()> WindowMaximised;
    std::function<void()> WindowUpdateDisplay;
    std::function<void(const QString&)> SetSegueLabel;
    bool IsVisible() const { return WindowVisible && WindowVisible(); }
    void RefreshView()
    {
        if (WindowUpdateDisplay)
            WindowUpdateDisplay();
    }

signals:
    void ModeChanged(int32_t NewMode, bool AutoFade);
    void TimeUntilSegueChanged(float NewTime);
    void UpdateDisplay(bool& ForceDisplayUpdate, bool& ForceDashDisplayUpdate);
    void DisplayStatusMessage(const QVariant& Message);
    void ClearStatusMessage(int32_t Reference);
    void MenuSelected(int32_t Action);

private:
    void raiseUpdate(bool Force, bool Dash);
    void setTick(bool Enabled);
    void tick();
    // Runs engine work where control returns to Qt: a fault is traced, never thrown on.
    template <class F> void guarded(const char* Where, F&& Work);

    QTimer tmrTAECheck;
    QTimer tmrMarkDone;
    bool mLoaded = false;
    bool mSimulated = false;
    bool mTickEnabled = false;
    bool mMarkDoneEnabled = false;
    kzos::tySplitDate mMarkDoneArmedAt;
    // The current item's hardware end inputs (line and wanted state, in
    // no order) that were in their wanted state at the last tick and have
    // pressed GO for it.
    struct tyHeldInput {
        int16_t Line = 0;
        int16_t Wanted = 0;
        bool operator==(const tyHeldInput&) const = default;
    };
    std::array<tyHeldInput, 2> mHardwareHeld{};
};

} // namespace TAEFunctions
