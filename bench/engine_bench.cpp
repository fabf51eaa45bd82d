// One engine tick and one log timing pass over a full day of log on the
// simulation kit, as a share of the tick's 50 ms period (goal: under 2%).
// Beside each, a plain loop doing the same work by the simplest means: the
// tick's tests of twenty entries against a player position, and the sum of a
// day's item lengths with the drop choice over them.
#include "engine/TAEFunctions.h"
#include "engine/sim/TAESimulation.h"

#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace TAEFunctions;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Microseconds per call of Work, Calls times.
double timed(const std::function<void()>& Work, int Calls)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < Calls; ++i)
        Work();
    return static_cast<double>(t.nsecsElapsed()) / 1000.0 / Calls;
}

struct Plain {
    std::vector<float> lengths;
    std::vector<double> tests;
    double position = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TAESim::cTAESimulation sim;
    gTAE.Trace = [](const QString&, int32_t, int32_t) {};
    auto& s = *sim.StationSettings;
    s.AutoFadeItemTypes = {7};
    s.AutoFadeLength = 5;
    s.AutoFadeMaxPerItem = 30;
    sim.Log->HasDatabase = true;
    // A day: an hour start and fifteen songs an hour, the time point last.
    Plain plain;
    int n = 0;
    for (int h = 0; h < 24; ++h) {
        sim.AddHourStart(h * 3600.0);
        for (int k = 0; k < 15; ++k) {
            const QString cart = QString::number(1000 + n++);
            const float extro = 180.0f + static_cast<float>((n * 37) % 60);
            sim.AddCart(cart, extro + 15, extro, 8);
            sim.AddItem(7, h * 3600.0 + 1 + k, cart, 50);
            plain.lengths.push_back(extro);
        }
    }
    auto point = sim.AddItem(99, 24 * 3600.0 - 1);
    point->ItemDate = sim.Clock.Day + 1;
    point->ItemTime = 36000;
    sim.Wake(tmAutomation, true);
    TAE_Cue_Next_Item();
    TAE_Go_Pressed(gsLogPanel);
    sim.Run(60);
    clsTAE->CurrentHourStart = {sim.Clock.Day, 36000};
    for (int i = 1; i <= kActiveSlots; ++i)
        plain.tests.push_back(TAE_Active(i).Test.Param(4));

    std::vector<double> tick, tickPlain, pass, passPlain;
    volatile double sink = 0;
    for (int round = 0; round < 21; ++round) {
        tick.push_back(timed([&] { sim.Window.tmrTAECheck_Timer(); }, 200));
        tickPlain.push_back(timed(
            [&] {
                int fired = 0;
                for (double t : plain.tests)
                    fired += plain.position >= t;
                sink = sink + fired;
            },
            200));
        pass.push_back(timed([&] { TAE_UpdateLogTimes(false); }, 5));
        passPlain.push_back(timed(
            [&] {
                double total = 0;
                std::vector<float> sorted = plain.lengths;
                for (float l : sorted)
                    total += l;
                std::sort(sorted.begin(), sorted.end());
                double shave = total / 100;
                for (auto it = sorted.rbegin(); it != sorted.rend() && shave > 0; ++it)
                    if (*it <= shave)
                        shave -= *it;
                sink = sink + total + shave;
            },
            5));
    }
    auto spread = [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end());
    };
    const double period = 50000.0; // microseconds
    std::printf("engine tick:        %9.2f us (spread %.2f), plain loop %7.2f us\n", median(tick),
                spread(tick), median(tickPlain));
    std::printf("timing pass (day):  %9.2f us (spread %.2f), plain loop %7.2f us, %zu items\n", median(pass),
                spread(pass), median(passPlain), plain.lengths.size());
    std::printf("share of the 50 ms tick: tick %.3f%%, timing pass %.3f%% (goal under 2%%)\n",
                100.0 * median(tick) / period, 100.0 * median(pass) / period);
    std::printf("ratio to the plain loops: tick %.1fx, timing pass %.1fx\n", median(tick) / median(tickPlain),
                median(pass) / median(passPlain));
    return 0;
}
