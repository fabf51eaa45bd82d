// Conversions run on a thread of their own per handle; the caller polls, or
// waits for a change.
#include "platform/marram/Marram.h"
#include "platform/marram/MarramTesting.h"

#include "platform/jor/cJorAudioFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

std::atomic<bool> gHeld{false};

struct Convertor {
    std::thread worker;
    std::atomic<int32_t> state{msIdle};
    std::atomic<float> percent{0};
    std::atomic<bool> stop{false};
    // Wakes a waiter when the state or the progress moved (set before notifying).
    std::mutex mutex;
    std::condition_variable changed;
    void notify()
    {
        std::lock_guard lock(mutex);
        changed.notify_all();
    }
    // Before each block: the tests can hold the worker where it stands.
    void waitWhileHeld()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return !gHeld || stop; });
    }
    ~Convertor()
    {
        stop = true;
        notify();
        if (worker.joinable())
            worker.join();
    }
};

std::mutex gMutex;
std::map<int32_t, std::shared_ptr<Convertor>> gConvertors;
int32_t gNextHandle = 1;

std::shared_ptr<Convertor> find(int32_t handle)
{
    std::lock_guard lock(gMutex);
    auto it = gConvertors.find(handle);
    return it == gConvertors.end() ? nullptr : it->second;
}

void convert(Convertor* c, QString source, QString destination, int32_t rate, int32_t channels)
{
    cJorAudioFile in;
    in.WMAMode = true;
    cJorAudioFile out;
    bool ok = in.OpenFile(source, 0, jomRead) && in.SetRateAndChannels(rate, int16_t(channels));
    ok = ok && out.SetPCMFormat(rate, int16_t(channels), 16) && out.CreateFile(destination, jftWav);
    const int64_t total = ok ? in.LengthFrames() : 0;
    int64_t done = 0;
    JorSamples block;
    while (ok && !c->stop) {
        c->waitWhileHeld();
        if (c->stop)
            break;
        ok = in.ReadSamples(rate, block);
        if (!ok || block.empty())
            break;
        ok = out.WriteSamples(block);
        done += int64_t(block.size()) / channels;
        if (total > 0) {
            c->percent = float(std::min<double>(100.0, double(done) * 100.0 / double(total)));
            c->notify();
        }
    }
    ok = out.CloseFile() && ok && !c->stop;
    in.CloseFile();
    if (!ok)
        QFile::remove(destination);
    c->percent = ok ? 100.0f : c->percent.load();
    c->state = ok ? msFinished : msFailed;
    c->notify();
}

} // namespace

int32_t CreateConvertor()
{
    std::lock_guard lock(gMutex);
    const int32_t handle = gNextHandle++;
    gConvertors[handle] = std::make_shared<Convertor>();
    return handle;
}

int32_t ConvertFile(int32_t Handle, const QString& Source, const QString& Destination, int32_t,
                    int32_t SampleRate, int32_t Bits, int32_t Channels)
{
    auto c = find(Handle);
    if (!c)
        return mceInvalidConvertor;
    if (c->state == msConverting)
        return mceInvalidConvertor;
    if (Channels < 1 || Channels > 8)
        return mceInvalidChannels;
    if (Bits != 16)
        return mceInvalidBitRate;
    if (SampleRate < 8000 || SampleRate > 192000)
        return mceInvalidSampleRate;
    if (!QFileInfo(Source).isFile())
        return mceFileIO;
    if (c->worker.joinable())
        c->worker.join();
    c->stop = false;
    c->percent = 0;
    c->state = msConverting;
    c->worker = std::thread(convert, c.get(), Source, Destination, SampleRate, Channels);
    return mceNone;
}

int32_t GetState(int32_t Handle, int32_t& State)
{
    auto c = find(Handle);
    if (!c)
        return mceInvalidConvertor;
    State = c->state;
    if (State == msConverting)
        std::this_thread::yield(); // callers poll in a tight loop
    return 0;
}

int32_t WaitForChange(int32_t Handle, float Percent, int32_t TimeoutMs, int32_t& State)
{
    auto c = find(Handle);
    if (!c)
        return mceInvalidConvertor;
    std::unique_lock lock(c->mutex);
    c->changed.wait_for(lock, std::chrono::milliseconds(std::max(TimeoutMs, 0)),
                        [&] { return c->state != msConverting || c->percent != Percent; });
    State = c->state;
    return 0;
}

int32_t GetProgress(int32_t Handle, float& Percent)
{
    auto c = find(Handle);
    if (!c)
        return mceInvalidConvertor;
    Percent = c->percent;
    return 0;
}

int32_t CloseConvertor(int32_t Handle)
{
    std::shared_ptr<Convertor> c;
    {
        std::lock_guard lock(gMutex);
        auto it = gConvertors.find(Handle);
        if (it == gConvertors.end())
            return mceInvalidConvertor;
        c = it->second;
        gConvertors.erase(it);
    }
    c.reset(); // joins the worker
    return 0;
}

int32_t GetAudioLength(const QString& FileName, float& Seconds)
{
    cJorAudioFile f;
    f.WMAMode = true;
    if (!f.OpenFile(FileName, 0, jomRead))
        return mceFileIO;
    Seconds = float(f.LengthMs()) / 1000.0f;
    f.CloseFile();
    return 0;
}

namespace marramtest {

void HoldConversions(bool Held)
{
    gHeld = Held;
    std::lock_guard lock(gMutex);
    for (auto& [handle, c] : gConvertors)
        c->notify();
}

} // namespace marramtest

float AudioScanBufferForMaxLevel(const int16_t* Buffer, int32_t Bytes, int32_t Channels, int32_t& Value1,
                                 int32_t& Value2, int32_t)
{
    const int32_t count = Buffer && Bytes > 0 ? Bytes / 2 : 0;
    const int32_t ch = std::max(Channels, 1);
    int32_t peak = 0, at = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t v = std::abs(int32_t(Buffer[i]));
        if (v > peak) {
            peak = v;
            at = i;
        }
    }
    Value1 = at / ch;
    Value2 = at % ch;
    return float(std::min(100.0, peak * 100.0 / 32767.0));
}
