// CPU cost of the capture library per second of 48 kHz stereo audio: the
// filters and the meter on their own beside a plain copy of the same samples;
// and whole recordings of the audio bed's steady tone beside arecord on the
// same device with the same ALSA period and buffer, in alternating rounds.
// A round's figure is the CPU time of the recording process plus that of the
// sound server (where each mixer write costs), per second of wall time.
//
// The recordings need the bed:
//   export XDG_RUNTIME_DIR=$(mktemp -d); scripts/audio-bed start
//   export ALSA_CONFIG_PATH=$XDG_RUNTIME_DIR/audio-bed/asoundrc
//   export PULSE_SERVER=$(scripts/audio-bed servers)
//   build/bin/bench_capture; scripts/audio-bed stop
#include "capture/CAudioRecord2.h"
#include "capture/CaptureMath.h"
#include "capture/Tarnwick.h"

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
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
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

struct Receiver : AudioRecord2EventsSink {
    IAudioRecord2* object = nullptr;
    std::vector<int16_t> last;
    int gainChanges = 0;
    void EndArrayRecord(int32_t) override { object->ReceiveArray(&last); }
    void GainChange(int32_t) override { ++gainChanges; }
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

constexpr double kRoundSeconds = 5.0;
constexpr int kRounds = 5;
const char* const kBedPcm = "kzbed_agc";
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

// The sound server's CPU time, from its pid file under the bed's folder.
double serverCpuSeconds()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime)
        return 0;
    std::ifstream pidFile(std::string(runtime) + "/audio-bed/pulseaudio.pid");
    long pid = 0;
    if (!(pidFile >> pid))
        return 0;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoul(field);
        if (i == 15)
            stime = std::stoul(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Round {
    double corePercent = 0; // recorder and sound server, per wall second
    int gainChanges = 0;
};

// arecord as a whole process, same device, format, period and buffer.
Round arecordRound()
{
    const double serverBefore = serverCpuSeconds();
    const double wallBefore = wallSeconds();
    const pid_t child = fork();
    if (child == 0) {
        const std::string duration = std::to_string(static_cast<int>(kRoundSeconds));
        execlp("arecord", "arecord", "-q", "-D", kBedPcm, "-f", "S16_LE", "-c", "2", "-r", "48000",
               "--period-time=10000", "--buffer-time=500000", "-d", duration.c_str(), "/dev/null",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage u{};
    wait4(child, &status, 0, &u);
    const double wall = wallSeconds() - wallBefore;
    Round r;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "arecord failed (status %d)\n", status);
        return r;
    }
    const double cpu = seconds(u.ru_utime) + seconds(u.ru_stime) + serverCpuSeconds() - serverBefore;
    r.corePercent = 100.0 * cpu / wall;
    return r;
}

// The library as a client uses it: start, take each block as it is
// announced, stop, drain. The count runs from the start to the end of the
// drain, as arecord's from its open to its close; the object's creation and the
// choice of the device (a one-off per object, the client's own listing of
// every device) come before.
Round libraryRound(bool everything)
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

    const double serverBefore = serverCpuSeconds();
    const double cpuBefore = selfCpuSeconds();
    const double wallBefore = wallSeconds();
    o->StartDevice();
    // The client sleeps until a tick comes, as a poll loop on the descriptor does.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kRoundSeconds);
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now())
        TwkDispatchMessages(
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count()) + 1);
    o->StopDevice();
    std::vector<int16_t> block;
    do
        o->ReceiveArray(&block);
    while (!block.empty());
    const double wall = wallSeconds() - wallBefore;
    const double cpu = selfCpuSeconds() - cpuBefore + serverCpuSeconds() - serverBefore;
    o->Release();
    r.corePercent = 100.0 * cpu / wall;
    r.gainChanges = sink->gainChanges;
    sink->Release();
    return r;
}

struct Summary {
    double median, low, high;
};

Summary summarise(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {median, v.front(), v.back()};
}

void recordingsBesideArecord()
{
    std::vector<double> arecord, plain, everything, gains;
    for (int round = 0; round < kRounds; ++round) {
        arecord.push_back(arecordRound().corePercent);
        plain.push_back(libraryRound(false).corePercent);
        const Round all = libraryRound(true);
        everything.push_back(all.corePercent);
        gains.push_back(all.gainChanges);
    }
    const Summary a = summarise(arecord), p = summarise(plain), e = summarise(everything),
                  g = summarise(gains);
    std::printf("\nRecording the bed's steady tone, 48 kHz stereo, period 10 ms, buffer 500 ms, %d rounds of "
                "%.0f s\n",
                kRounds, kRoundSeconds);
    std::printf("  (%% of a core: recorder plus sound server, per wall second; median [min .. max])\n");
    std::printf("  arecord                        %6.2f%% [%.2f .. %.2f]\n", a.median, a.low, a.high);
    std::printf("  library, plain                 %6.2f%% [%.2f .. %.2f]\n", p.median, p.low, p.high);
    std::printf("  library, everything on         %6.2f%% [%.2f .. %.2f]  gain writes %.0f [%.0f .. %.0f]\n",
                e.median, e.low, e.high, g.median, g.low, g.high);
    if (a.median > 0)
        std::printf("  ratio everything on / arecord  %.2fx (goal: within 1.2x); plain / arecord %.2fx\n",
                    e.median / a.median, p.median / a.median);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (std::getenv("PULSE_SERVER") && std::getenv("ALSA_CONFIG_PATH"))
        recordingsBesideArecord();
    else
        std::printf("\nThe recordings need the audio bed (see the top of bench_capture.cpp).\n");
    return 0;
}
