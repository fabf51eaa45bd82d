// A dashboard host on the engine's simulation kit: the kit's station log and
// players, the engine's figures, and the program's own action dispatcher on a
// log window, which presses GO and pauses through the engine. It records what
// the dashboard asked of its window.
#pragma once

#include "engine/TAEFunctions.h"
#include "engine/sim/TAESimulation.h"
#include "logedit/DashEngineView.h"
#include "logedit/IDashHost.h"
#include "logedit/LogActions.h"
#include "logedit/uDashboard.h"
#include "logview/LogDashboard.h"
#include "logview/frmLogDisplay.h"

#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"

#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>

class SimDashHost : public IDashHost {
    // The window's face: the kit's dashboard, nothing more.
    class Face : public ILogDashboard {
    public:
        explicit Face(uDashboard* Dashboard) : mDashboard(Dashboard) {}
        QWidget* Widget() override { return mDashboard; }
        int32_t DesignHeight() const override { return 0; }
        void UpdateDashDisplay() override {}
        void DatabaseOpened() override {}
        void SettingsLoaded(bool) override {}
        void Tick() override {}
        void BindEngineWindow(frmTempoAudioEngine*) override {}
        int32_t ClockStripDragOver(const QString&, bool) override { return 0; }
        int32_t ClockStripDrop(const QString&) override { return 0; }
        void ClockDisplayModeChanged(int32_t) override {}
        void UpdateColours(const cGraphicsRenderer&) override {}

    private:
        QPointer<uDashboard> mDashboard;
    };

public:
    explicit SimDashHost(TAESim::cTAESimulation& Sim) : sim(Sim)
    {
        window->IsConnected = [] { return true; };
        window->Actions = dispatcher;
    }
    // The dashboard on the kit becomes the window's face, where the dispatcher finds it.
    void setDashboard(uDashboard* Dashboard)
    {
        dashboard = Dashboard;
        window->setDashboard(std::make_unique<Face>(Dashboard));
        // The kit shows and sizes the dashboard on its own, not inside the hidden window.
        Dashboard->setParent(nullptr);
    }

    TAESim::cTAESimulation& sim;
    uDashboard* dashboard = nullptr;
    bool logHasEngine = true;
    // The log's time figures, which the engine here does not work out.
    bool timing = false;
    float overrun = 0;
    float hourRemaining = 0;
    tyDashOnAirControl control;
    bool canEdit = true;
    bool canEditScripts = false;
    bool toggled = false;
    QStringList actions;
    QStringList calls;
    std::unique_ptr<frmLogDisplay> window = std::make_unique<frmLogDisplay>();
    std::shared_ptr<cLogActionDispatcher> dispatcher = std::make_shared<cLogActionDispatcher>();
    int16_t lastPlayer = 0;

    std::shared_ptr<cLogItem> copy(const std::shared_ptr<cLogItem>& item)
    {
        if (!item)
            return nullptr;
        auto c = std::make_shared<cLogItem>(*item);
        if (!c->HDReference.isEmpty())
            c->HDItem = sim.Carts->GetHDItem(c->HDReference, 3, false);
        return c;
    }
    bool waveform = false;
    bool DashboardDisplayWaveForm() override { return waveform; }
    bool HasLog() override { return true; }
    std::shared_ptr<cLogItem> GetLogItemDisplay(double r) override
    {
        return copy(sim.Log->GetLogItem(r, true));
    }
    std::shared_ptr<cLogItem> GetNextLogItem(double r) override
    {
        return copy(sim.Log->GetNextLogItem(r, true));
    }
    std::shared_ptr<cLogItem> GetHourStartLogItem(double r) override
    {
        return sim.Log->GetHourStartLogItem(r);
    }
    int32_t GetLogItemColour(int32_t t) override
    {
        switch (t) {
        case itSong:
            return 0xF5E6D2;
        case itVoiceLink:
            return 0xD2D2F5;
        case itHourStart:
            return 0xC8C8C8;
        default:
            return 0xE6F5E6;
        }
    }
    QString DateTextFromReference(double) override { return QStringLiteral("Sat 19 December 2026"); }
    bool ToggleLogItemEndType(double r) override
    {
        calls << QStringLiteral("toggle %1").arg(r, 0, 'f', 6);
        return toggled = true;
    }
    std::shared_ptr<cStationSettings> StationSettings() override { return sim.StationSettings; }
    tyDashOnAirControl* OnAirControl() override { return &control; }
    tyDashEngine Engine() override
    {
        tyDashEngine e = TAEDashEngine(logHasEngine);
        if (timing) {
            e.TimingState = 1;
            e.Overrun = overrun;
            e.TimeRemaining = hourRemaining;
        }
        return e;
    }
    void UpdateLogTimes(bool Force) override { calls << QStringLiteral("times %1").arg(Force); }
    bool DumpCurrent() override { return TAEFunctions::TAE_Dump_Current(); }
    void RequestSplitInfo() override { calls << QStringLiteral("split info"); }
    int32_t NumberPlayers() override { return sim.Players->Count(); }
    QString PlayerCaption(int32_t p) override { return QString(QChar('A' + p - 1)); }
    int32_t FindPlayerByLogItem(const QString& c, double r) override { return sim.Players->FindPlayer(c, r); }
    std::optional<tyDashPlayer> Player(int32_t n) override { return TAEDashPlayer(n); }
    void CueAt(int32_t p, float at) override { calls << QStringLiteral("cue %1 at %2").arg(p).arg(at); }
    bool ProcessAction(int32_t Action, int32_t Information, double Reference, bool WaitForTimer) override
    {
        actions << QStringLiteral("%1%2").arg(Action).arg(WaitForTimer ? " wait" : "");
        return window->ProcessAction(Action, Information, Reference, WaitForTimer);
    }
    // A deferred action runs from the window's delay timer.
    bool runDeferred()
    {
        return QTest::qWaitFor([this] { return !window->tmrProcessActionDelay->isActive(); }, 5000);
    }
    void UpdateDisplay(bool, bool UpdateDash, bool) override
    {
        if (UpdateDash && dashboard)
            dashboard->UpdateDashDisplay();
    }
    bool CanEditLogHour(double, bool, bool) override
    {
        calls << QStringLiteral("can edit");
        return canEdit;
    }
    bool CanEditScripts() override { return canEditScripts; }
    bool EditScriptItem(double) override
    {
        calls << QStringLiteral("edit script");
        return true;
    }
    void SendHardwareCommand(int32_t State, int32_t Lamp) override
    {
        calls << QStringLiteral("lamp %1 %2").arg(State).arg(Lamp);
    }
    kzos::tySplitDate Now() override { return sim.Clock.Now(); }

    // Steps the kit in quarter seconds with the players' time updates and the window's tick.
    void run(double seconds)
    {
        const int steps = static_cast<int>(std::lround(seconds / 0.25));
        for (int i = 0; i < steps; ++i) {
            sim.Run(0.25);
            if (!dashboard)
                continue;
            // Real players flag their log tags and the engine redraws on its
            // next tick; the kit's players do not, so the redraw comes here.
            if (TAEFunctions::TAE_CurrentPlayer != lastPlayer) {
                lastPlayer = TAEFunctions::TAE_CurrentPlayer;
                dashboard->UpdateDashDisplay();
            }
            if (TAEFunctions::TAE_CurrentPlayer > 0)
                dashboard->clsLogPlayers_PlayerEvent(TAEFunctions::TAE_CurrentPlayer, 111, QString());
            dashboard->tmrTimer_Timer();
        }
    }
};

// A host as the client is today: a station log, an engine in Standby that
// the log does not hold, and no players.
class StandbyDashHost : public IDashHost {
public:
    tyDashOnAirControl control;
    bool HasLog() override { return true; }
    tyDashOnAirControl* OnAirControl() override { return &control; }
    tyDashEngine Engine() override
    {
        tyDashEngine e;
        e.Exists = true;
        return e;
    }
};
