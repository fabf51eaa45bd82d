// CPU cost of the capture library: the filters and the meter per second of
// 48 kHz stereo beside a plain copy of the same samples; one write of the
// automatic gain to the mixer beside one plain ALSA control write of the same
// element (the floor through the sound server's control plugin) and one plain
// read of it (what the kept connection spends after another program's
// change); and recordings of the audio bed's steady tone beside arecord on the
// same device with the same ALSA period and buffer, over the steady stretch
// once the gain has settled and, for information, over the whole recording.
// Figures are CPU time of the recording process plus that of the sound server
// (where mixer writes cost), less what the server spends at rest; medians of
// alternating rounds. Goals: a mixer write under 1 ms of CPU in all; recording
// with everything on within 1.2x arecord, judged on the steady stretch.
//
// The mixer writes and the recordings need the bed:
//   export XDG_RUNTIME_DIR=$(mktemp -d); scripts/audio-bed start; eval "$(scripts/audio-bed env)"
//   build-rel/bin/bench_capture [--section=mixer|recordings]; scripts/audio-bed stop
// --section=mixer-library or mixer-plain runs one side of the mixer writes
// once, and --writes=N sets how many it makes: strace -f -c of N writes less
// that of none counts a write's system calls.
#include "BenchStats.h"
#include "capture/CAudioRecord2.h"
#include "capture/CaptureMath.h"
#include "capture/MixerDevice.h"
#include "capture/Tarnwick.h"

#include <alsa/asoundlib.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace tarnwick;

namespace {

constexpr int kRate = 48000;
constexpr int kBlockFrames = 4800; // ten blocks a second
constexpr int kTicksPerSecond = 20;

std::vector<int16_t> oneSecond()
{
    std::vector<int16_t> s(kRate * 2);
    for (int i = 0; i < kRate; ++i) {
        s[2 * i] = static_cast<int16_t>(12000 * std::sin(2 * 3.14159265 * 1000 * i / kRate));
        s[2 * i + 1] = static_cast<int16_t>(9000 * std::sin(2 * 3.14159265 * 150 * i / kRate));
    }
    return s;
}

// Reference: one second of samples copied block by block, as a client would.
void BM_PlainCopyOneSecond(benchmark::State& state)
{
    const std::vector<int16_t> audio = oneSecond();
    std::vector<int16_t> out(kBlockFrames * 2);
    for (auto _ : state) {
        for (int b = 0; b < kRate / kBlockFrames; ++b) {
            std::memcpy(out.data(), audio.data() + b * kBlockFrames * 2, out.size() * sizeof(int16_t));
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainCopyOneSecond)->Unit(benchmark::kMicrosecond);

// One second of the library's own work on the samples: ten blocks through all
// three filters, twenty meter readings of a tick's worth of recent audio.
void BM_FiltersAndMeterOneSecond(benchmark::State& state)
{
    const std::vector<int16_t> audio = oneSecond();
    void* p = nullptr;
    CreateAudioRecord2(IID_IAudioRecord2, &p);
    auto* o = static_cast<CAudioRecord2*>(static_cast<IAudioRecord2*>(p));
    o->SetFormatArray(FQ_48_KHZ, STEREO);
    o->put_BufferSize(kBlockFrames);
    o->put_NotchFilterEnabled(TWK_TRUE);
    o->put_HighPassFilterEnabled(TWK_TRUE);
    o->put_LowPassFilterEnabled(TWK_TRUE);
    std::vector<int16_t> out(kBlockFrames * 2);
    std::vector<int16_t> recent(kRate * 2 / kTicksPerSecond), right(recent.size() / 2);
    for (auto _ : state) {
        for (int b = 0; b < kRate / kBlockFrames; ++b)
            o->FilterBlock(audio.data() + b * kBlockFrames * 2, out.data(), kBlockFrames * 2);
        for (int t = 0; t < kTicksPerSecond; ++t) {
            o->CopyRecentAudio(reinterpret_cast<char*>(recent.data()),
                               static_cast<int32_t>(recent.size() * 2));
            for (size_t i = 0; i < right.size(); ++i)
                right[i] = recent[2 * i + 1], recent[i] = recent[2 * i];
            benchmark::DoNotOptimize(math::peakLevelDb(recent.data(), static_cast<int32_t>(right.size())));
            benchmark::DoNotOptimize(math::peakLevelDb(right.data(), static_cast<int32_t>(right.size())));
        }
        benchmark::ClobberMemory();
    }
    o->Release();
}
BENCHMARK(BM_FiltersAndMeterOneSecond)->Unit(benchmark::kMicrosecond);

const char* const kBedPcm = "kzbed_agc";
const char* const kBedCtl = "kzbed_agc";
const char* const kBedDescription = "Bed AGC tone input";

double seconds(const timeval& t)
{
    return t.tv_sec + t.tv_usec * 1e-6;
}

double selfCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// CPU time of a process, to the nanosecond: the sum over its threads now.
double taskCpuSeconds(long pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return 0;
    double total = 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        unsigned long long ns = 0;
        if (stat >> ns)
            total += double(ns) * 1e-9;
    }
    closedir(dir);
    return total;
}

// The sound server's, from the pid file under the bed's folder (its threads
// live as long as the bed, so none is lost from the sum).
double serverCpuSeconds()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime)
        return 0;
    std::ifstream pidFile(std::string(runtime) + "/audio-bed/pulseaudio.pid");
    long pid = 0;
    return pidFile >> pid ? taskCpuSeconds(pid) : 0;
}

// What the server spends per wall second with nothing recording: the bed's
// clock and tone run all the time, and that belongs to neither side.
double serverAtRest()
{
    const double cpuBefore = serverCpuSeconds(), wallBefore = wallSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    return (serverCpuSeconds() - cpuBefore) / (wallSeconds() - wallBefore);
}

// CPU of a recorder and of the server over a stretch of wall time, the
// server's rest taken off.
class CpuMeter {
public:
    CpuMeter(double serverRest, double recorderCpu)
        : mRest(serverRest), mRecorder(recorderCpu), mServer(serverCpuSeconds()), mWall(wallSeconds())
    {
    }
    double wall() const { return wallSeconds() - mWall; }
    double cpu(double recorderCpu) const
    {
        return recorderCpu - mRecorder + serverCpuSeconds() - mServer - mRest * wall();
    }
    double corePercent(double recorderCpu) const { return 100.0 * cpu(recorderCpu) / wall(); }

private:
    double mRest, mRecorder, mServer, mWall;
};

// Runs each side of a round once, each going first in its turn of rounds.
void eachInTurn(int round, const std::vector<std::function<void()>>& sides)
{
    for (size_t i = 0; i < sides.size(); ++i)
        sides[(i + static_cast<size_t>(round)) % sides.size()]();
}

// ---------------------------------------------------------------------------
// One mixer write: the automatic gain's, through the connection its thread
// keeps, beside a plain write of the same control element. Writes are a tick
// apart, as the gain makes them, so each one's change notice is handled alone.

int gWrites = 40;
constexpr auto kWriteGap = std::chrono::milliseconds(50);

int32_t writeVolume(int i)
{
    return i % 2 ? 40000 : 41000;
}

double libraryWrites(double rest)
{
    const mixer::MixerInfo info{kBedCtl, kBedDescription};
    mixer::MixerSession session(info);
    mixer::Mixer m;
    if (!m.open(info))
        return -1;
    const CpuMeter meter(rest, selfCpuSeconds());
    for (int i = 0; i < gWrites; ++i) {
        session.refresh();
        int16_t balance = 50;
        if (!mixer::writeLineVolume(m, 0, writeVolume(i), &balance))
            return -1;
        std::this_thread::sleep_for(kWriteGap);
    }
    session.refresh();
    return 1000.0 * meter.cpu(selfCpuSeconds()) / std::max(gWrites, 1);
}

// Plain ALSA control calls on the same element, a tick apart: writes of the
// gain's volumes, or reads.
double plainCalls(double rest, bool write)
{
    snd_ctl_t* ctl = nullptr;
    if (snd_ctl_open(&ctl, kBedCtl, 0) < 0)
        return -1;
    snd_ctl_elem_value_t* value = nullptr;
    snd_ctl_elem_value_alloca(&value);
    snd_ctl_elem_value_set_interface(value, SND_CTL_ELEM_IFACE_MIXER);
    snd_ctl_elem_value_set_name(value, "Capture Volume");
    const CpuMeter meter(rest, selfCpuSeconds());
    bool ok = true;
    for (int i = 0; i < gWrites && ok; ++i) {
        if (write) {
            const long raw = std::lround(writeVolume(i) * 65536.0 / 65535.0);
            snd_ctl_elem_value_set_integer(value, 0, raw);
            snd_ctl_elem_value_set_integer(value, 1, raw);
            ok = snd_ctl_elem_write(ctl, value) >= 0;
        } else {
            ok = snd_ctl_elem_read(ctl, value) >= 0;
        }
        std::this_thread::sleep_for(kWriteGap);
    }
    const double ms = 1000.0 * meter.cpu(selfCpuSeconds()) / std::max(gWrites, 1);
    snd_ctl_close(ctl);
    return ok ? ms : -1;
}

double plainWrites(double rest)
{
    return plainCalls(rest, true);
}

void mixerWrites(double rest)
{
    benchstats::Series library, plain, read, ratio;
    constexpr int kMixerRounds = 7;
    for (int round = 0; round < kMixerRounds; ++round) {
        double l = 0, p = 0, r = 0;
        eachInTurn(round, {[&] { l = libraryWrites(rest); }, [&] { p = plainWrites(rest); },
                           [&] { r = plainCalls(rest, false); }});
        if (l < 0 || p < 0 || r < 0) {
            std::printf("\nOne mixer write: a run FAILED\n");
            return;
        }
        library.values.push_back(l);
        plain.values.push_back(p);
        read.values.push_back(r);
        ratio.values.push_back(p > 0 ? l / p : 0);
    }
    std::printf("\nOne mixer write, CPU of the writer plus the sound server (medians of %d rounds)\n",
                kMixerRounds);
    benchstats::printSeries("library (automatic gain)", library, "ms");
    benchstats::printSeries("plain ALSA control write", plain, "ms");
    benchstats::printSeries("ratio library / plain write", ratio, "x");
    benchstats::printSeries("plain ALSA control read", read, "ms");
    std::printf("  library write: goal under 1 ms of CPU in all: %s; its floor is the plain write through\n"
                "  the sound server's control plugin, %.2f ms, so %.2f ms of it is the library's own\n",
                library.median() < 1.0 ? "met" : "NOT met", plain.median(), library.median() - plain.median());
    std::printf("  after another program's change the kept connection reads the line once more: about\n"
                "  one plain read, %.2f ms, once per such change (none after its own writes)\n",
                read.median());
}

// ---------------------------------------------------------------------------
// Recordings of the steady tone: each figure over the whole recording (the
// device's open and close, the gain settling from full volume) and over the
// steady stretch from 2 s to 9 s, after the gain has settled.

constexpr double kRoundSeconds = 10.0;
constexpr double kSteadyFrom = 2.0, kSteadyTo = 9.0;
constexpr int kRounds = 7;

struct Receiver : AudioRecord2EventsSink {
    IAudioRecord2* object = nullptr;
    std::vector<int16_t> last;
    double start = 0;
    std::vector<double> gainTimes; // seconds from the start
    int32_t levelLeft = 0, levelRight = 0;
    void EndArrayRecord(int32_t) override { object->ReceiveArray(&last); }
    void GainChange(int32_t) override { gainTimes.push_back(wallSeconds() - start); }
    void Timer(int32_t, int32_t left, int32_t right) override
    {
        levelLeft = left;
        levelRight = right;
    }
};

int16_t deviceNamed(IAudioRecord2* o, const std::string& name)
{
    int16_t count = 0;
    o->get_devInputCount(&count);
    for (int16_t i = 1; i <= count; ++i) {
        o->put_devInput(i);
        std::string n;
        o->get_devInputName(&n);
        if (n == name)
            return i;
    }
    return -1;
}

struct Round {
    double whole = -1, steady = -1; // recorder and sound server, % of a core
    int gainChanges = 0, steadyGainChanges = 0;
    double lastGain = 0; // seconds from the start to the last gain write
    int32_t level = 0;   // the meter's last mean level, 0..90
};

void sleepUntil(double wall)
{
    const double left = wall - wallSeconds();
    if (left > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

// arecord as a whole process, same device, format, period and buffer.
Round arecordRound(double rest)
{
    const CpuMeter whole(rest, 0);
    const double start = wallSeconds();
    const pid_t child = fork();
    if (child == 0) {
        const std::string duration = std::to_string(static_cast<int>(kRoundSeconds));
        execlp("arecord", "arecord", "-q", "-D", kBedPcm, "-f", "S16_LE", "-c", "2", "-r", "48000",
               "--period-time=10000", "--buffer-time=500000", "-d", duration.c_str(), "/dev/null",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    sleepUntil(start + kSteadyFrom);
    const CpuMeter steady(rest, taskCpuSeconds(child));
    sleepUntil(start + kSteadyTo);
    Round r;
    const double steadyPercent = steady.corePercent(taskCpuSeconds(child));
    int status = 0;
    rusage u{};
    wait4(child, &status, 0, &u);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "arecord failed (status %d)\n", status);
        return r;
    }
    r.whole = whole.corePercent(seconds(u.ru_utime) + seconds(u.ru_stime));
    r.steady = steadyPercent;
    return r;
}

// Runs the client's loop: it sleeps until a tick comes, as a poll loop on the
// descriptor does.
void dispatchUntil(double wall)
{
    for (double now = wallSeconds(); now < wall; now = wallSeconds())
        TwkDispatchMessages(static_cast<int>((wall - now) * 1000) + 1);
}

// The library as a client uses it: start, take each block as it is
// announced, stop, drain. The whole count runs from the start to the end of
// the drain, as arecord's from its open to its close; the object's creation
// and the choice of the device (a one-off per object, the client's own listing
// of every device) come before.
Round libraryRound(bool everything, double rest)
{
    void* p = nullptr;
    CreateAudioRecord2(IID_IAudioRecord2, &p);
    auto* o = static_cast<IAudioRecord2*>(p);
    Round r;
    const int16_t device = deviceNamed(o, kBedDescription);
    if (device < 0) {
        std::fprintf(stderr, "the audio bed has no \"%s\"\n", kBedDescription);
        o->Release();
        return r;
    }
    o->put_devInput(device);
    o->SetFormatArray(FQ_48_KHZ, STEREO);
    o->put_BufferSize(kBlockFrames);
    o->put_srcInput(0);
    o->put_srcVolume(65535); // every round starts from the same loud tone
    if (everything) {
        o->put_NotchFilterEnabled(TWK_TRUE);
        o->put_HighPassFilterEnabled(TWK_TRUE);
        o->put_LowPassFilterEnabled(TWK_TRUE);
        o->put_AccuAttackLevel(-80);
        o->put_AccuEnabled(TWK_TRUE);
        o->put_AGCEnabled(TWK_TRUE);
    }
    auto* sink = new Receiver;
    sink->object = o;
    void* container = nullptr;
    o->QueryInterface(IID_IConnectionPointContainer, &container);
    IConnectionPoint* point = nullptr;
    static_cast<IConnectionPointContainer*>(container)->FindConnectionPoint(DIID__IAudioRecord2Events,
                                                                            &point);
    uint32_t cookie = 0;
    point->Advise(sink, &cookie);
    point->Release(); // the creator's reference to the sink stays, for its count
    static_cast<IConnectionPointContainer*>(container)->Release();

    const CpuMeter whole(rest, selfCpuSeconds());
    const double start = sink->start = wallSeconds();
    o->StartDevice();
    dispatchUntil(start + kSteadyFrom);
    const CpuMeter steady(rest, selfCpuSeconds());
    dispatchUntil(start + kSteadyTo);
    r.steady = steady.corePercent(selfCpuSeconds());
    dispatchUntil(start + kRoundSeconds);
    o->StopDevice();
    std::vector<int16_t> block;
    do
        o->ReceiveArray(&block);
    while (!block.empty());
    r.whole = whole.corePercent(selfCpuSeconds());
    o->Release();
    r.gainChanges = static_cast<int>(sink->gainTimes.size());
    for (const double t : sink->gainTimes)
        if (t >= kSteadyFrom && t < kSteadyTo)
            ++r.steadyGainChanges;
    r.lastGain = sink->gainTimes.empty() ? 0 : sink->gainTimes.back();
    r.level = (sink->levelLeft + sink->levelRight) / 2;
    sink->Release();
    return r;
}

void printRatio(const char* name, const benchstats::Series& ratio, bool judged)
{
    const double r = ratio.median();
    if (judged)
        std::printf("  %-38s %.2f (spread %.2f .. %.2f), goal <= 1.20: %s\n", name, r, ratio.low(),
                    ratio.high(), r <= 1.2 ? "met" : "NOT met");
    else
        std::printf("  %-38s %.2f (spread %.2f .. %.2f), information only\n", name, r, ratio.low(),
                    ratio.high());
}

void recordingsBesideArecord(double rest)
{
    struct Side {
        benchstats::Series whole, steady;
    } arecord, plain, everything;
    benchstats::Series wholeRatio, steadyRatio, plainRatio, gains, steadyGains, lastGain, level;
    bool failed = false;
    for (int round = 0; round < kRounds && !failed; ++round) {
        Round a, pl, all;
        eachInTurn(round, {[&] { a = arecordRound(rest); }, [&] { pl = libraryRound(false, rest); },
                           [&] { all = libraryRound(true, rest); }});
        if (a.whole <= 0 || a.steady <= 0 || pl.whole < 0 || all.whole < 0) {
            failed = true;
            break;
        }
        arecord.whole.values.push_back(a.whole);
        arecord.steady.values.push_back(a.steady);
        plain.whole.values.push_back(pl.whole);
        plain.steady.values.push_back(pl.steady);
        everything.whole.values.push_back(all.whole);
        everything.steady.values.push_back(all.steady);
        wholeRatio.values.push_back(all.whole / a.whole);
        steadyRatio.values.push_back(all.steady / a.steady);
        plainRatio.values.push_back(pl.whole / a.whole);
        gains.values.push_back(all.gainChanges);
        steadyGains.values.push_back(all.steadyGainChanges);
        lastGain.values.push_back(all.lastGain);
        level.values.push_back(all.level);
    }
    std::printf(
        "\nRecording the bed's steady tone, 48 kHz stereo, period 10 ms, buffer 500 ms, %.0f s a round "
        "(medians of %zu rounds)\n",
        kRoundSeconds, wholeRatio.values.size());
    if (failed) {
        std::printf("  a run FAILED\n");
        return;
    }
    std::printf(
        "  (%% of a core: recorder plus sound server per wall second, less the server's %.2f%% at rest)\n",
        100.0 * rest);
    benchstats::printSeries("arecord, 2 s to 9 s", arecord.steady, "%");
    benchstats::printSeries("library plain, 2 s to 9 s", plain.steady, "%");
    benchstats::printSeries("library everything on, 2 s to 9 s", everything.steady, "%");
    printRatio("ratio everything on / arecord, 2-9 s", steadyRatio, true);
    std::printf("  The goal is judged on 2 s to 9 s. The whole recording below is information only: arecord's\n"
                "  count holds its exec, configuration parse and connection to the server, the library's\n"
                "  does not hold its own (the object and the device list come before it).\n");
    benchstats::printSeries("arecord, whole recording", arecord.whole, "%");
    benchstats::printSeries("library plain, whole", plain.whole, "%");
    benchstats::printSeries("library everything on, whole", everything.whole, "%");
    benchstats::printSeries("ratio plain / arecord, whole", plainRatio, "x");
    printRatio("ratio everything on / arecord, whole", wholeRatio, false);
    std::printf("  automatic gain from the tone at full volume: %.0f writes (spread %.0f .. %.0f), the last "
                "%.2f s after the start, %.0f from 2 s to 9 s; the level then %.0f dB below full scale "
                "(limits -10 and -30)\n",
                gains.median(), gains.low(), gains.high(), lastGain.median(), steadyGains.high(),
                90 - level.median());
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::string section = "all";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--section=", 10) == 0)
            section = argv[i] + 10;
        if (std::strncmp(argv[i], "--writes=", 9) == 0)
            gWrites = std::max(0, std::atoi(argv[i] + 9));
    }
    if (section == "all")
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!std::getenv("PULSE_SERVER") || !std::getenv("ALSA_CONFIG_PATH")) {
        std::printf(
            "\nThe mixer writes and the recordings need the audio bed (see the top of bench_capture.cpp).\n");
        return 0;
    }
    const double rest = serverAtRest();
    if (section == "all" || section == "mixer")
        mixerWrites(rest);
    // One side alone, once, for counting its system calls.
    if (section == "mixer-library")
        std::printf("library: %.3f ms a write\n", libraryWrites(rest));
    if (section == "mixer-plain")
        std::printf("plain: %.3f ms a write\n", plainWrites(rest));
    if (section == "all" || section == "recordings")
        recordingsBesideArecord(rest);
    return 0;
}
