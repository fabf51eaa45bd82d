// The wave-in device over ALSA PCM capture: buffers are handed over in order,
// a thread of the device fills them and reports each full one through the
// callback, and the position counts frames as the classic driver does.
#pragma once

#include <alsa/asoundlib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick {

struct WaveFormat {
    uint16_t formatTag = 1; // PCM
    uint16_t channels = 2;
    uint32_t samplesPerSec = 44100;
    uint32_t avgBytesPerSec = 176400;
    uint16_t blockAlign = 4;
    uint16_t bitsPerSample = 16;
    uint16_t cbSize = 0;
};

// The buffer header the device fills. bytesRecorded and flags are written by the
// device's thread and read by the owner, hence atomic.
struct WaveHeader {
    char* data = nullptr;
    uint32_t bufferLength = 0;
    std::atomic<uint32_t> bytesRecorded{0};
    uintptr_t user = 0;
    std::atomic<uint32_t> flags{0};
    uint32_t loops = 0;
    WaveHeader* next = nullptr;
    uintptr_t reserved = 0;
};

namespace wavein {
constexpr uint32_t kDone = 0x01;
constexpr uint32_t kPrepared = 0x02;
constexpr uint32_t kInQueue = 0x10;
constexpr uint32_t kMessageData = 960; // a buffer is complete

// Results in the driver's numbering.
constexpr int kOk = 0;
constexpr int kError = 1;
constexpr int kBadDeviceId = 2;
constexpr int kInvalidHandle = 5;
constexpr int kInvalidParam = 11;
constexpr int kBadFormat = 32;
constexpr int kStillPlaying = 33;
constexpr int kUnprepared = 34;

// The position counter runs 1 .. kPositionPeriod and starts again at 1, the
// range the capture object's wrap arithmetic expects of a driver.
constexpr uint32_t kPositionPeriod = 134217727;
uint32_t positionCounter(uint64_t frames);

struct DeviceInfo {
    std::string pcmName;     // what snd_pcm_open takes
    std::string productName; // the description shown to the user
};

// While one lives, the sound library's own messages are kept off the client's
// stderr (plugins print there when a device or server is missing); the
// client's handler comes back after.
class QuietAlsa {
public:
    QuietAlsa();
    ~QuietAlsa();
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

private:
    snd_lib_error_handler_t mSaved;
};

// Capture devices other than the default one ("default" is the wave mapper).
std::vector<DeviceInfo> captureDevices();
// The default device, the wave mapper.
DeviceInfo mapperDevice();
} // namespace wavein

class WaveInDevice {
public:
    using Callback = void (*)(WaveInDevice* device, uint32_t message, void* instance, WaveHeader* header);

    WaveInDevice() = default;
    ~WaveInDevice(); // closes the device on every path
    WaveInDevice(const WaveInDevice&) = delete;
    WaveInDevice& operator=(const WaveInDevice&) = delete;

    // Opens pcmName for capture in the format. Without a callback the device is
    // only tried (and may be closed again at once).
    int open(const std::string& pcmName, const WaveFormat& format, Callback callback, void* instance);
    int prepareHeader(WaveHeader* header);
    int unprepareHeader(WaveHeader* header);
    int addBuffer(WaveHeader* header);
    int start();
    // Stops filling: the buffer being filled comes back as complete with the
    // bytes it holds; empty buffers stay queued.
    int stop();
    // Stops and hands every queued buffer back; the position starts again.
    int reset();
    int close();
    // Frames captured since the last reset, as the wrapping counter.
    int getPosition(uint32_t* frames);

    bool isOpen() const { return mPcm != nullptr; }
    // Open file descriptors of the PCM, to check that none survives a close.
    int pollDescriptorCount() const;

private:
    void run();
    void stopThread();
    void complete(WaveHeader* header);

    snd_pcm_t* mPcm = nullptr;
    WaveFormat mFormat;
    Callback mCallback = nullptr;
    void* mInstance = nullptr;

    std::mutex mMutex; // guards mQueue
    std::deque<WaveHeader*> mQueue;
    std::thread mThread;
    std::atomic<bool> mRunning{false};
    std::atomic<int> mWakeFd{-1};
    std::atomic<uint64_t> mFrames{0};
};

} // namespace tarnwick
