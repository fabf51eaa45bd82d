// CPU cost of the capture library per second of 48 kHz stereo audio: the
// filters and the meter on their own, and whole recordings from the audio bed
// with every filter, the meter, the gate and the automatic gain on, each beside
// a plain copy of the same samples.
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

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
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

// A real recording from the bed; the figure is the whole process's CPU time
// (device, timer and sound-server client threads included) per second of audio.
void recordFromBed(benchmark::State& state, bool everything)
{
    const double seconds = 5.0;
    for (auto _ : state) {
        void* p = nullptr;
        CreateAudioRecord2(IID_IAudioRecord2, &p);
        auto* o = static_cast<IAudioRecord2*>(p);
        const int16_t device = deviceNamed(o, "Bed AGC tone input");
        if (device < 0) {
            o->Release();
            state.SkipWithError("the audio bed is not there");
            return;
        }
        o->put_devInput(device);
        o->SetFormatArray(FQ_48_KHZ, STEREO);
        o->put_BufferSize(kBlockFrames);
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
        sink->Release();
        point->Release();
        static_cast<IConnectionPointContainer*>(container)->Release();

        // The first second (opening the device and the mixer, the server's
        // start-up) is left out: the figure is the cost of recording on.
        auto pumpFor = [](double s) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(s);
            while (std::chrono::steady_clock::now() < end)
                TwkDispatchMessages(20);
        };
        o->StartDevice();
        pumpFor(1.0);
        int32_t framesBefore = 0, frames = 0;
        o->get_nSamplesCurrent(&framesBefore);
        const double cpuBefore = processCpuSeconds();
        const int gainsBefore = sink->gainChanges;
        pumpFor(seconds);
        o->get_nSamplesCurrent(&frames);
        const double cpu = processCpuSeconds() - cpuBefore;
        const int gains = sink->gainChanges - gainsBefore; // the sink goes with the object
        o->StopDevice();
        o->Release();
        const double audio = (frames - framesBefore) / double(kRate);
        state.counters["audio_s"] = audio;
        state.counters["gain_changes"] = gains;
        state.counters["cpu_ms_per_audio_s"] = audio > 0 ? 1000.0 * cpu / audio : 0;
        state.counters["core_percent"] = audio > 0 ? 100.0 * cpu / audio : 0;
    }
}

void BM_RecordFromBedPlain(benchmark::State& state)
{
    recordFromBed(state, false);
}

void BM_RecordFromBedEverythingOn(benchmark::State& state)
{
    recordFromBed(state, true);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (std::getenv("PULSE_SERVER") && std::getenv("ALSA_CONFIG_PATH")) {
        benchmark::RegisterBenchmark("BM_RecordFromBedPlain", BM_RecordFromBedPlain)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_RecordFromBedEverythingOn", BM_RecordFromBedEverythingOn)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
