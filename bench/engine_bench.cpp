// One engine tick plus one log timing pass over a full day of log on the
// simulation kit, as a share of the tick's 50 ms period (goal: under 1 %).
// The trace goes to the program's own writer at its default level, as a
// presenter runs it. The goal is a share of the period, so the period is the
// baseline: no plain loop does the engine's work, and none is set beside it.
#include "BenchStats.h"
#include "engine/TAEFunctions.h"
#include "engine/sim/TAESimulation.h"

#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>

using namespace TAEFunctions;

namespace {

constexpr double kPeriodUs = 50000.0;
constexpr double kGoalPercent = 1.0;

// Microseconds per call of Work, Calls times.
double timed(const std::function<void()>& Work, int Calls)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < Calls; ++i)
        Work();
    return static_cast<double>(t.nsecsElapsed()) / 1000.0 / Calls;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TAESim::cTAESimulation sim;
    gTAE.Trace = nullptr;
    auto& s = *sim.StationSettings;
    s.AutoFadeItemTypes = {itSong};
    s.AutoFadeLength = 5;
    s.AutoFadeMaxPerItem = 30;
    sim.Log->HasDatabase = true;
    // A day: an hour start and fifteen songs an hour, the time point last.
    int n = 0;
    for (int h = 0; h < 24; ++h) {
        sim.AddHourStart(h * 3600.0);
        for (int k = 0; k < 15; ++k) {
            const QString cart = QString::number(1000 + n++);
            const float extro = 180.0f + static_cast<float>((n * 37) % 60);
            sim.AddCart(cart, extro + 15, extro, 8);
            sim.AddItem(itSong, h * 3600.0 + 1 + k, cart, etAuto);
        }
    }
    auto point = sim.AddItem(sim.Log->TimePointType, 24 * 3600.0 - 1);
    point->ItemDate = sim.Clock.Day + 1;
    point->ItemTime = 36000;
    sim.Wake(tmAutomation, true);
    TAE_Cue_Next_Item();
    TAE_Go_Pressed(gsLogPanel);
    sim.Run(60);
    clsTAE->CurrentHourStart = {sim.Clock.Day, 36000};

    benchstats::Series tick, pass, share;
    for (int round = 0; round < 31; ++round) {
        const double t = timed([&] { sim.Window.tmrTAECheck_Timer(); }, 200);
        const double p = timed([&] { TAE_UpdateLogTimes(false); }, 5);
        tick.values.push_back(t);
        pass.values.push_back(p);
        share.values.push_back(100.0 * (t + p) / kPeriodUs);
    }
    std::printf("Engine tick and a timing pass over a day of %d songs (medians of %zu rounds)\n", n,
                share.values.size());
    benchstats::printSeries("engine tick", tick, "us");
    benchstats::printSeries("timing pass", pass, "us");
    benchstats::printSeries("tick + pass, share of the 50 ms tick", share, "%");
    const double m = share.median();
    std::printf("  baseline: the 50 ms tick itself; goal < %.2f %%: %s\n", kGoalPercent,
                m < kGoalPercent ? "met" : "NOT met");
    return 0;
}
