// Recording from the audio bed's real ALSA devices: the byte-exact file device,
// the tone, errors of devices and states, and the device's life with the object.
#include "capture/CAudioRecord2.h"

#include "CaptureTestSupport.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace tarnwick;
using namespace capturetest;

namespace {

constexpr double kPi = 3.141592653589793;
const char* const kFileDevice = "PulseAudio test bed: samples from a file";
const char* const kSilenceDevice = "PulseAudio test bed: silence";

// Interleaved stereo: a sine of the given peak on each channel.
std::vector<int16_t> stereoTone(int frames, double leftHz, double leftPeak, double rightHz, double rightPeak)
{
    std::vector<int16_t> s(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        s[2 * i] = static_cast<int16_t>(std::lround(leftPeak * std::sin(2 * kPi * leftHz * i / 48000)));
        s[2 * i + 1] = static_cast<int16_t>(std::lround(rightPeak * std::sin(2 * kPi * rightHz * i / 48000)));
    }
    return s;
}

// Points the file device at these samples for this process.
void useInfile(const std::vector<int16_t>& samples)
{
    const std::string path = kztest::newTempDir("infile").toStdString() + "/input.raw";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(samples.data(), sizeof(int16_t), samples.size(), f);
    std::fclose(f);
    setenv("KZ_CAPTURE_INFILE", path.c_str(), 1);
}

int openDescriptors()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n;
}

class CaptureRecording : public testing::Test {
protected:
    void SetUp() override { REQUIRE_AUDIO_BED(); }
};

int32_t position(IAudioRecord2* o)
{
    int32_t p = 0;
    o->get_nSamplesCurrent(&p);
    return p;
}

} // namespace

TEST_F(CaptureRecording, ToneFromAFileIsMeteredKeptInBlocksAndDrainedAfterStop)
{
    const int toneFrames = 28800; // 0.6 s; the device gives silence after the file
    const std::vector<int16_t> source = stereoTone(toneFrames, 1000, 16384, 1000, 8192);
    useInfile(source);
    Ref<IAudioRecord2> o = create();
    const int16_t device = deviceNamed(o.get(), kFileDevice);
    ASSERT_GT(device, 0);
    o->put_devInput(device);
    VARIANT_BOOL usable = 0;
    o->get_devSrcEnabled(&usable);
    EXPECT_EQ(usable, TWK_TRUE);
    ASSERT_EQ(o->SetFormatArray(FQ_48_KHZ, STEREO), TWK_S_OK);
    const int32_t block = 4800;
    o->put_BufferSize(block);

    Events* events = advise(o.get());
    std::vector<int16_t> recorded;
    std::vector<size_t> whileRecording;
    events->onBlock = [&](int32_t) {
        std::vector<int16_t> a;
        o->ReceiveArray(&a);
        whileRecording.push_back(a.size());
        recorded.insert(recorded.end(), a.begin(), a.end());
    };
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(o->StartDevice(), TWK_S_OK);
    // Stop inside a block, so that a partly filled one is left.
    ASSERT_TRUE(pumpUntil([&] {
        const int32_t p = position(o.get());
        return p >= 48000 * 23 / 10 && p % block >= block / 5 && p % block <= block * 4 / 5;
    }));
    const int32_t recordedFrames = position(o.get());
    ASSERT_EQ(o->StopDevice(), TWK_S_OK);

    // The first tick waits out two intervals.
    ASSERT_FALSE(events->ticks.empty());
    EXPECT_GE(events->ticks.front().at - started, std::chrono::milliseconds(100));

    // One event per block the device completed while recording.
    EXPECT_GE(int(events->blocks.size()), recordedFrames / block - 1);
    EXPECT_LE(int(events->blocks.size()), recordedFrames / block);
    for (size_t n : whileRecording)
        EXPECT_EQ(n, size_t(block) * 2) << "only whole blocks go out while recording";

    // The meter shows the tone on each channel, then falls one step a tick.
    int peakLeft = 0, peakRight = 0;
    size_t lastPeak = 0;
    for (size_t i = 0; i < events->ticks.size(); ++i) {
        peakRight = std::max(peakRight, events->ticks[i].right);
        if (events->ticks[i].left >= peakLeft) {
            peakLeft = events->ticks[i].left;
            lastPeak = i;
        }
    }
    EXPECT_EQ(peakLeft, 84);
    EXPECT_EQ(peakRight, 78);
    ASSERT_GT(events->ticks.size(), lastPeak + 12) << "the recording ended before the meter fell";
    for (size_t i = lastPeak + 1; i < lastPeak + 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events->ticks[i].left, events->ticks[i - 1].left - 1);
    }

    // After the stop: the rest of the blocks, a partial one, then an empty array.
    std::vector<size_t> drained;
    for (int guard = 0; guard < 100; ++guard) {
        std::vector<int16_t> a;
        ASSERT_EQ(o->ReceiveArray(&a), TWK_S_OK);
        drained.push_back(a.size());
        recorded.insert(recorded.end(), a.begin(), a.end());
        if (a.empty())
            break;
    }
    ASSERT_GE(drained.size(), 2u);
    EXPECT_EQ(drained.back(), 0u);
    for (size_t i = 0; i + 2 < drained.size(); ++i)
        EXPECT_EQ(drained[i], size_t(block) * 2);
    EXPECT_GT(drained[drained.size() - 2], 0u);
    EXPECT_LE(drained[drained.size() - 2], size_t(block) * 2);
    EXPECT_FALSE(static_cast<CAudioRecord2*>(o.get())->deviceOpen()) << "the empty array ends the recording";
    std::vector<int16_t> recent = {1};
    o->GetCurrentArray(16, &recent);
    EXPECT_TRUE(recent.empty());

    // The recording is the file's samples, then the silence of the device.
    ASSERT_GE(recorded.size(), source.size());
    EXPECT_TRUE(std::equal(source.begin(), source.end(), recorded.begin()));
    EXPECT_TRUE(std::all_of(recorded.begin() + static_cast<long>(source.size()), recorded.end(),
                            [](int16_t v) { return v == 0; }));
    int32_t received = 0, current = 0;
    o->get_nSamplesReceive(&received);
    EXPECT_EQ(size_t(received) * 2, recorded.size());
    // The position at the stop counts the partial block too.
    o->get_nSamplesCurrent(&current);
    EXPECT_EQ(received, current);
}

TEST_F(CaptureRecording, ReceivedBlocksPassTheFiltersPerChannel)
{
    // Left 2 kHz, right 100 Hz: the high-pass keeps the left and takes the right down.
    const std::vector<int16_t> source = stereoTone(48000, 2000, 10000, 100, 10000);
    useInfile(source);
    Ref<IAudioRecord2> o = create();
    o->put_devInput(deviceNamed(o.get(), kFileDevice));
    o->SetFormatArray(FQ_48_KHZ, STEREO);
    o->put_BufferSize(4800);
    o->put_HighPassFilterEnabled(TWK_TRUE);
    Events* events = advise(o.get());
    std::vector<int16_t> recorded;
    events->onBlock = [&](int32_t) {
        std::vector<int16_t> a;
        o->ReceiveArray(&a);
        recorded.insert(recorded.end(), a.begin(), a.end());
    };
    ASSERT_EQ(o->StartDevice(), TWK_S_OK);
    ASSERT_TRUE(pumpUntil([&] { return recorded.size() >= source.size(); }));
    o->StopDevice();
    double left = 0, right = 0;
    for (size_t i = 4800 * 2; i < source.size(); i += 2) {
        left = std::max(left, std::fabs(double(recorded[i])));
        right = std::max(right, std::fabs(double(recorded[i + 1])));
    }
    EXPECT_NEAR(left, 10000, 300);
    EXPECT_LT(right, 1000);
}

TEST_F(CaptureRecording, DeviceErrorsAndCallsInTheWrongState)
{
    Ref<IAudioRecord2> o = create();
    struct Case {
        const char* device;
        uint32_t hr;
        ErrorConstants code;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"PulseAudio test bed: missing card", 0x80040306, INPDRIVER, "Input Driver error."},
        {"PulseAudio test bed: mono only", 0x80040304, FORMATNOTSUPPORT, "Format is not supported."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        o->put_devInput(deviceNamed(o.get(), c.device));
        VARIANT_BOOL usable = TWK_TRUE;
        o->get_devSrcEnabled(&usable);
        EXPECT_EQ(usable, TWK_FALSE) << "the stereo test open fails";
        ASSERT_EQ(o->SetFormatArray(FQ_44_KHZ, STEREO), TWK_S_OK);
        EXPECT_EQ(o->StartDevice(), static_cast<HRESULT>(c.hr));
        ErrorInfo info;
        ASSERT_EQ(GetErrorInfo(&info), TWK_S_OK);
        EXPECT_EQ(info.description, c.text);
        ErrorConstants last{};
        o->get_LastErrorNum(&last);
        EXPECT_EQ(last, c.code);
    }

    const int16_t silence = deviceNamed(o.get(), kSilenceDevice);
    o->put_devInput(silence);
    ASSERT_EQ(o->StartDevice(), TWK_S_OK);
    std::vector<int16_t> early = {1};
    o->ReceiveArray(&early);
    EXPECT_TRUE(early.empty()) << "the block being filled is not handed out";
    EXPECT_EQ(o->StartDevice(), static_cast<HRESULT>(0x80040301));
    ErrorInfo info;
    ASSERT_EQ(GetErrorInfo(&info), TWK_S_OK);
    EXPECT_EQ(info.description, "Busy error.");
    ErrorConstants last{};
    o->get_LastErrorNum(&last);
    EXPECT_EQ(last, BUSY);
    EXPECT_EQ(o->SetFormatArray(FQ_8_KHZ, MONO), static_cast<HRESULT>(0x80040301));
    o->put_BufferSize(200);
    int32_t size = 0;
    o->get_BufferSize(&size);
    EXPECT_EQ(size, 10000) << "ignored while recording";
    o->put_devInput(0);
    int16_t dev = -1;
    o->get_devInput(&dev);
    EXPECT_EQ(dev, silence) << "ignored while recording";

    ASSERT_EQ(o->StopDevice(), TWK_S_OK);
    ASSERT_EQ(o->StartDevice(), TWK_S_OK);
    o->get_LastErrorNum(&last);
    EXPECT_EQ(last, NOERRORS);
    o->StopDevice();
}

TEST_F(CaptureRecording, ReleasingARecordingObjectClosesItsDevice)
{
    TwkMessageDescriptor(); // this thread's message queue lives on by design
    const int before = openDescriptors();
    {
        Ref<IAudioRecord2> o = create();
        o->put_devInput(deviceNamed(o.get(), kSilenceDevice));
        Events* events = advise(o.get());
        ASSERT_EQ(o->StartDevice(), TWK_S_OK);
        ASSERT_TRUE(pumpUntil([&] { return events->ticks.size() >= 3; }));
        EXPECT_GT(openDescriptors(), before);
    } // released while recording, timer thread running
    EXPECT_EQ(DllCanUnloadNow(), TWK_S_OK) << "the timer thread held the object";
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(CaptureRecording, RecentAudioAfterStopReadsNoFurtherThanTheBlocksHold)
{
    Ref<IAudioRecord2> o = create();
    o->put_devInput(deviceNamed(o.get(), kSilenceDevice));
    Events* events = advise(o.get());
    ASSERT_EQ(o->StartDevice(), TWK_S_OK); // blocks of 10000 frames, 40000 bytes
    // Far enough that the offset of the lagging read into a larger block
    // lies past the end of a default one.
    ASSERT_TRUE(pumpUntil([&] { return position(o.get()) >= 44100 * 3 / 2; }));
    ASSERT_FALSE(events->ticks.empty());
    ASSERT_EQ(o->StopDevice(), TWK_S_OK);

    // Larger blocks from now on; the queued ones keep their own size, so the
    // position's offset into a block no longer lies inside them.
    o->put_BufferSize(1000000);
    std::vector<int16_t> recent;
    ASSERT_EQ(o->GetCurrentArray(20000, &recent), TWK_S_OK);
    ASSERT_EQ(recent.size(), 20000u);
    EXPECT_TRUE(std::all_of(recent.begin(), recent.end(), [](int16_t v) { return v == 0; }));
}

TEST_F(CaptureRecording, AClosedGateDropsCompletedBlocksAndAnOpenOneKeepsThem)
{
    Ref<IAudioRecord2> o = create();
    auto* object = static_cast<CAudioRecord2*>(o.get());
    o->put_devInput(deviceNamed(o.get(), kSilenceDevice));
    const int32_t block = 4410; // a tenth of a second
    o->put_BufferSize(block);
    o->put_AccuEnabled(TWK_TRUE); // silence never opens it
    Events* events = advise(o.get());
    ASSERT_EQ(o->StartDevice(), TWK_S_OK);
    ASSERT_TRUE(pumpUntil([&] { return position(o.get()) >= 6 * block; }));
    EXPECT_TRUE(events->blocks.empty());
    EXPECT_EQ(object->waitingBlocks(), 0);
    std::vector<int16_t> a = {1};
    o->ReceiveArray(&a);
    EXPECT_TRUE(a.empty()) << "nothing was kept";

    o->put_AccuEnabled(TWK_FALSE);
    ASSERT_TRUE(pumpUntil([&] { return events->blocks.size() >= 3; }));
    EXPECT_EQ(object->waitingBlocks(), int(events->blocks.size()));
    o->StopDevice();
    size_t whole = 0;
    for (int guard = 0; guard < 100; ++guard) {
        o->ReceiveArray(&a);
        if (a.empty())
            break;
        whole += a.size() == size_t(block) * 2 ? 1 : 0;
    }
    EXPECT_GE(whole, events->blocks.size()) << "every announced block stayed to be received";
}
