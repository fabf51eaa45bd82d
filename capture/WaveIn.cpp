// ALSA capture behind the wave-in operations the capture object needs. The PCM
// runs non-blocking; its thread waits in poll() on the PCM and on an eventfd
// that stop() uses to wake it, so no ALSA call is made from two threads at once.
#include "capture/WaveIn.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tarnwick {

namespace wavein {

uint32_t positionCounter(uint64_t frames)
{
    if (frames == 0)
        return 0;
    return static_cast<uint32_t>((frames - 1) % kPositionPeriod) + 1;
}

namespace {

std::string hintText(void* hint, const char* id)
{
    char* value = snd_device_name_get_hint(hint, id);
    if (!value)
        return {};
    std::string text(value);
    free(value);
    return text;
}

std::string oneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Plugins the configuration defines over other devices (rate converters,
// filters, encoders) or over servers and devices that a desktop seldom has:
// none of them is a capture source of its own.
bool isSourceType(const std::string& type)
{
    static const char* const kNotSources[] = {"rate",       "speex", "upmix", "vdownmix", "a52",
                                              "usb_stream", "jack",  "oss",   "null",     "empty"};
    for (const char* t : kNotSources)
        if (type == t)
            return false;
    return true;
}

// The plugin type of a PCM name, read from the configuration without opening
// the device (opening a plugin whose server is missing prints to stderr and
// takes its time).
std::string pcmType(snd_config_t* top, const std::string& name)
{
    snd_config_t* definition = nullptr;
    if (snd_config_search_definition(top, "pcm", name.c_str(), &definition) < 0 || !definition)
        return {};
    std::string type;
    snd_config_t* node = nullptr;
    const char* text = nullptr;
    if (snd_config_search(definition, "type", &node) >= 0 && snd_config_get_string(node, &text) >= 0 && text)
        type = text;
    snd_config_delete(definition);
    return type;
}

} // namespace

namespace {
void quietError(const char*, int, const char*, int, const char*, ...) {}
} // namespace

QuietAlsa::QuietAlsa() : mSaved(snd_lib_error)
{
    snd_lib_error_set_handler(&quietError);
}

QuietAlsa::~QuietAlsa()
{
    snd_lib_error_set_handler(mSaved);
}

std::vector<DeviceInfo> captureDevices()
{
    QuietAlsa quiet;
    std::vector<DeviceInfo> devices;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints)
        return devices;
    snd_config_t* top = nullptr;
    if (snd_config_update_ref(&top) < 0)
        top = nullptr;
    for (void** h = hints; *h; ++h) {
        const std::string name = hintText(*h, "NAME");
        const std::string io = hintText(*h, "IOID");
        const std::string desc = oneLine(hintText(*h, "DESC"));
        // A user picks a device by its description; "default" is the mapper.
        if (name.empty() || desc.empty() || name == "default")
            continue;
        if (!io.empty() && io != "Input")
            continue;
        if (top && !isSourceType(pcmType(top, name)))
            continue;
        devices.push_back({name, desc});
    }
    if (top)
        snd_config_unref(top);
    snd_device_name_free_hint(hints);
    return devices;
}

DeviceInfo mapperDevice()
{
    QuietAlsa quiet;
    DeviceInfo mapper{"default", "Default capture device"};
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints)
        return mapper;
    for (void** h = hints; *h; ++h) {
        if (hintText(*h, "NAME") == "default") {
            const std::string desc = hintText(*h, "DESC");
            if (!desc.empty())
                mapper.productName = oneLine(desc);
            break;
        }
    }
    snd_device_name_free_hint(hints);
    return mapper;
}

} // namespace wavein

using namespace wavein;

namespace {
// Well inside the PCM buffer, and under a meter tick: each wake-up costs more
// than the copy it makes.
constexpr int kReadPeriodMs = 40;
} // namespace

WaveInDevice::~WaveInDevice()
{
    close();
}

int WaveInDevice::open(const std::string& pcmName, const WaveFormat& format, Callback callback,
                       void* instance)
{
    if (mPcm)
        return kError;
    if (format.formatTag != 1 || format.bitsPerSample != 16 || format.channels < 1 ||
        format.samplesPerSec < 1)
        return kBadFormat;
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, pcmName.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0)
        return kBadDeviceId;

    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    int result = kOk;
    if (snd_pcm_hw_params_any(pcm, hw) < 0 ||
        snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0) {
        result = kError;
    } else if (snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE) < 0 ||
               snd_pcm_hw_params_set_channels(pcm, hw, format.channels) < 0 ||
               snd_pcm_hw_params_set_rate(pcm, hw, format.samplesPerSec, 0) < 0) {
        result = kBadFormat;
    } else {
        // Short periods keep the position fresh for the meter's 50 ms ticks.
        unsigned int period = 10000, buffer = 500000;
        snd_pcm_hw_params_set_period_time_near(pcm, hw, &period, nullptr);
        snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &buffer, nullptr);
        if (snd_pcm_hw_params(pcm, hw) < 0)
            result = kBadFormat;
    }
    if (result != kOk) {
        snd_pcm_close(pcm);
        return result;
    }
    mPcm = pcm;
    mFormat = format;
    mCallback = callback;
    mInstance = instance;
    mFrames = 0;
    return kOk;
}

int WaveInDevice::prepareHeader(WaveHeader* header)
{
    if (!header || !header->data)
        return kInvalidParam;
    header->flags |= kPrepared;
    return kOk;
}

int WaveInDevice::unprepareHeader(WaveHeader* header)
{
    if (!header)
        return kInvalidParam;
    if (header->flags & kInQueue)
        return kStillPlaying;
    header->flags &= ~kPrepared;
    return kOk;
}

int WaveInDevice::addBuffer(WaveHeader* header)
{
    if (!mPcm)
        return kInvalidHandle;
    if (!header || !header->data)
        return kInvalidParam;
    if (!(header->flags & kPrepared))
        return kUnprepared;
    header->flags = (header->flags & ~kDone) | kInQueue;
    header->bytesRecorded = 0;
    {
        std::lock_guard lock(mMutex);
        mQueue.push_back(header);
    }
    if (mWakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(mWakeFd, &one, sizeof one);
    }
    return kOk;
}

int WaveInDevice::start()
{
    if (!mPcm)
        return kInvalidHandle;
    if (mRunning)
        return kOk;
    snd_pcm_state_t state = snd_pcm_state(mPcm);
    if (state != SND_PCM_STATE_PREPARED && snd_pcm_prepare(mPcm) < 0)
        return kError;
    if (snd_pcm_start(mPcm) < 0)
        return kError;
    mWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (mWakeFd < 0) {
        snd_pcm_drop(mPcm);
        return kError;
    }
    mRunning = true;
    try {
        mThread = std::thread([this] { run(); });
    } catch (...) {
        mRunning = false;
        ::close(mWakeFd);
        mWakeFd = -1;
        snd_pcm_drop(mPcm);
        return kError;
    }
    return kOk;
}

void WaveInDevice::run()
{
    // Plugins do not all keep their poll descriptors honest (a sound server's
    // stays readable after a drop and spins a poll loop), so the thread wakes on
    // a short period of its own, or when woken, and reads what is there.
    pollfd wake{mWakeFd, POLLIN, 0};
    const uint32_t align = mFormat.blockAlign;

    while (mRunning) {
        ::poll(&wake, 1, kReadPeriodMs);
        uint64_t drained;
        while (::read(mWakeFd, &drained, sizeof drained) > 0) {
        }
        // Without a buffer nothing is read: audio waits in the PCM (and is lost
        // on an overrun), so block contents and the position stay in step.
        while (mRunning) {
            WaveHeader* header = nullptr;
            {
                std::lock_guard lock(mMutex);
                if (!mQueue.empty())
                    header = mQueue.front();
            }
            if (!header)
                break;
            const snd_pcm_uframes_t want = (header->bufferLength - header->bytesRecorded) / align;
            if (want == 0) {
                complete(header);
                continue;
            }
            const snd_pcm_sframes_t got = snd_pcm_readi(mPcm, header->data + header->bytesRecorded, want);
            if (got == -EAGAIN || got == 0)
                break;
            if (got < 0) {
                // An overrun or a suspend: start again, the lost audio is gone.
                if (snd_pcm_recover(mPcm, static_cast<int>(got), 1) < 0 || snd_pcm_start(mPcm) < 0)
                    mRunning = false;
                break;
            }
            // The block holds the frames before the position counts them.
            header->bytesRecorded += static_cast<uint32_t>(got) * align;
            mFrames += static_cast<uint64_t>(got);
            if (header->bufferLength - header->bytesRecorded < align)
                complete(header);
        }
    }
}

void WaveInDevice::complete(WaveHeader* header)
{
    {
        std::lock_guard lock(mMutex);
        if (mQueue.empty() || mQueue.front() != header)
            return;
        mQueue.pop_front();
    }
    header->flags = (header->flags & ~kInQueue) | kDone;
    if (mCallback)
        mCallback(this, kMessageData, mInstance, header);
}

void WaveInDevice::stopThread()
{
    if (mThread.joinable()) {
        mRunning = false;
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(mWakeFd, &one, sizeof one);
        mThread.join();
    }
    mRunning = false;
    if (mWakeFd >= 0) {
        ::close(mWakeFd);
        mWakeFd = -1;
    }
}

int WaveInDevice::stop()
{
    if (!mPcm)
        return kInvalidHandle;
    stopThread();
    snd_pcm_drop(mPcm);
    WaveHeader* partial = nullptr;
    {
        std::lock_guard lock(mMutex);
        if (!mQueue.empty() && mQueue.front()->bytesRecorded > 0)
            partial = mQueue.front();
    }
    if (partial)
        complete(partial);
    return kOk;
}

int WaveInDevice::reset()
{
    if (!mPcm)
        return kInvalidHandle;
    stopThread();
    snd_pcm_drop(mPcm);
    for (;;) {
        WaveHeader* header = nullptr;
        {
            std::lock_guard lock(mMutex);
            if (mQueue.empty())
                break;
            header = mQueue.front();
        }
        complete(header);
    }
    mFrames = 0;
    return kOk;
}

int WaveInDevice::close()
{
    if (!mPcm)
        return kInvalidHandle;
    reset();
    snd_pcm_close(mPcm);
    mPcm = nullptr;
    mCallback = nullptr;
    mInstance = nullptr;
    return kOk;
}

int WaveInDevice::getPosition(uint32_t* frames)
{
    if (!mPcm)
        return kInvalidHandle;
    if (!frames)
        return kInvalidParam;
    *frames = positionCounter(mFrames);
    return kOk;
}

int WaveInDevice::pollDescriptorCount() const
{
    return mPcm ? snd_pcm_poll_descriptors_count(mPcm) : 0;
}

} // namespace tarnwick
