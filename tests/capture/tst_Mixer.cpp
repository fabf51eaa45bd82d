// The mixer of a capture device on the audio bed: volume and balance, the
// line's choice, further controls, the connection the automatic gain keeps
// open, and the automatic gain on a loud tone; and on a test card, a line
// whose controls go away and what a line's switch writes.
#include "capture/CaptureMath.h"
#include "capture/MixerDevice.h"

#include "CaptureTestSupport.h"
#include "TestEnv.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace tarnwick;
using namespace capturetest;

namespace {

const char* const kMixerDevice = "Bed mixer tone input";
const char* const kAgcDevice = "Bed AGC tone input";

// Reads the capture element straight from ALSA, in the object's units.
struct Raw {
    long left = -1, right = -1;
    int captureOn = -1, playbackOn = -1;
};

Raw readRaw(const char* ctl)
{
    Raw r;
    snd_mixer_t* m = nullptr;
    if (snd_mixer_open(&m, 0) < 0)
        return r;
    if (snd_mixer_attach(m, ctl) >= 0 && snd_mixer_selem_register(m, nullptr, nullptr) >= 0 &&
        snd_mixer_load(m) >= 0) {
        snd_mixer_selem_id_t* id = nullptr;
        snd_mixer_selem_id_alloca(&id);
        snd_mixer_selem_id_set_name(id, "Capture");
        if (snd_mixer_elem_t* e = snd_mixer_find_selem(m, id)) {
            long min = 0, max = 0;
            snd_mixer_selem_get_capture_volume_range(e, &min, &max);
            long l = 0, rr = 0;
            snd_mixer_selem_get_capture_volume(e, SND_MIXER_SCHN_FRONT_LEFT, &l);
            snd_mixer_selem_get_capture_volume(e, SND_MIXER_SCHN_FRONT_RIGHT, &rr);
            r.left = std::lround(double(l - min) * 65535.0 / double(max - min));
            r.right = std::lround(double(rr - min) * 65535.0 / double(max - min));
            snd_mixer_selem_get_capture_switch(e, SND_MIXER_SCHN_FRONT_LEFT, &r.captureOn);
        }
        snd_mixer_selem_id_set_name(id, "Master");
        if (snd_mixer_elem_t* e = snd_mixer_find_selem(m, id))
            snd_mixer_selem_get_playback_switch(e, SND_MIXER_SCHN_FRONT_LEFT, &r.playbackOn);
    }
    snd_mixer_close(m);
    return r;
}

// Sets the capture volume as another program would, through a connection of
// its own; then, when masterRaw is given, the playback volume of the same mixer
// (raw), so the kept connection can tell when both writes have reached it.
void writeRaw(const char* ctl, long units, long masterRaw = -1)
{
    snd_mixer_t* m = nullptr;
    ASSERT_GE(snd_mixer_open(&m, 0), 0);
    if (snd_mixer_attach(m, ctl) >= 0 && snd_mixer_selem_register(m, nullptr, nullptr) >= 0 &&
        snd_mixer_load(m) >= 0) {
        snd_mixer_selem_id_t* id = nullptr;
        snd_mixer_selem_id_alloca(&id);
        snd_mixer_selem_id_set_name(id, "Capture");
        snd_mixer_elem_t* e = snd_mixer_find_selem(m, id);
        EXPECT_NE(e, nullptr);
        if (e) {
            long min = 0, max = 0;
            snd_mixer_selem_get_capture_volume_range(e, &min, &max);
            EXPECT_GE(snd_mixer_selem_set_capture_volume_all(
                          e, min + std::lround(units * double(max - min) / 65535.0)),
                      0);
        }
        snd_mixer_selem_id_set_name(id, "Master");
        snd_mixer_elem_t* master = snd_mixer_find_selem(m, id);
        if (masterRaw >= 0) {
            EXPECT_NE(master, nullptr);
            if (master) {
                EXPECT_GE(snd_mixer_selem_set_playback_volume_all(master, masterRaw), 0);
            }
        }
    }
    snd_mixer_close(m);
}

class CaptureMixer : public testing::Test {
protected:
    void SetUp() override { REQUIRE_AUDIO_BED(); }
};

// The test card of card_ctl.c as the control device "kzcard", through an ALSA
// configuration of this process's own laid over the run's.
class CaptureTestCard : public testing::Test {
protected:
    void SetUp() override
    {
        mPlugin = dlopen(KZ_TEST_CARD, RTLD_NOW);
        ASSERT_NE(mPlugin, nullptr) << dlerror();
        reset = reinterpret_cast<void (*)(long, long)>(dlsym(mPlugin, "kzcard_reset"));
        remove = reinterpret_cast<int (*)(const char*)>(dlsym(mPlugin, "kzcard_remove"));
        volumesOf = reinterpret_cast<int (*)(long (*)[2], int)>(dlsym(mPlugin, "kzcard_volumes"));
        ASSERT_TRUE(reset && remove && volumesOf);
        const std::string conf = kztest::newTempDir("card").toStdString() + "/card.conf";
        std::ofstream(conf) << "ctl_type.kzcard { lib \"" KZ_TEST_CARD "\" }\nctl.kzcard { type kzcard }\n";
        const char* path = std::getenv("ALSA_CONFIG_PATH");
        mHadPath = path != nullptr;
        mPath = path ? path : "";
        setenv("ALSA_CONFIG_PATH", ((mHadPath ? mPath : "/usr/share/alsa/alsa.conf") + ":" + conf).c_str(), 1);
    }
    void TearDown() override
    {
        if (mHadPath)
            setenv("ALSA_CONFIG_PATH", mPath.c_str(), 1);
        else
            unsetenv("ALSA_CONFIG_PATH");
        if (mPlugin)
            dlclose(mPlugin);
    }
    // The volumes the card was given since its reset, left and right.
    std::vector<std::pair<long, long>> volumes() const
    {
        long raw[64][2];
        std::vector<std::pair<long, long>> out;
        for (int i = 0, n = volumesOf(raw, 64); i < n; ++i)
            out.emplace_back(raw[i][0], raw[i][1]);
        return out;
    }

    const mixer::MixerInfo info{"kzcard", "Test card"};
    void (*reset)(long left, long right) = nullptr;
    int (*remove)(const char* name) = nullptr;

private:
    void* mPlugin = nullptr;
    int (*volumesOf)(long (*)[2], int) = nullptr;
    bool mHadPath = false;
    std::string mPath;
};

} // namespace

TEST_F(CaptureMixer, RecordingLineVolumeBalanceChoiceAndFurtherControls)
{
    Ref<IAudioRecord2> o = create();
    const int16_t device = deviceNamed(o.get(), kMixerDevice);
    ASSERT_GT(device, 0);
    o->put_devInput(device);
    int16_t count = -2;
    o->get_srcInputCount(&count);
    ASSERT_EQ(count, 0) << "the recording destination alone";
    o->put_srcInput(10);
    int16_t line = -1;
    o->get_srcInput(&line);
    EXPECT_EQ(line, 0);
    std::string name;
    o->get_srcInputName(&name);
    EXPECT_EQ(name, "Capture");
    VARIANT_BOOL volumeOk = 0, balanceOk = 0;
    o->get_srcVolumeEnabled(&volumeOk);
    o->get_srcVolumeBalanceEnabled(&balanceOk);
    EXPECT_EQ(volumeOk, TWK_TRUE);
    EXPECT_EQ(balanceOk, TWK_TRUE);

    struct Case {
        int32_t volume;
        int16_t balance;
        long left, right;   // what the mixer holds
        int32_t readVolume; // what reads back
        int16_t readBalance;
    };
    const std::vector<Case> cases = {
        {40000, 25, 40000, 20000, 40000, 25},
        {40000, 75, 20000, 40000, 40000, 75},
        {30000, 50, 30000, 30000, 30000, 50},
        {70000, 50, 65535, 65535, 65535, 50}, // volume limited to the mixer's range
        {20000, 150, 0, 20000, 20000, 100},   // balance limited to 0..100
        {20000, -20, 20000, 0, 20000, 0},
        {-5, 50, 0, 0, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.volume << " at " << c.balance);
        o->put_srcVolumeBalance(c.balance);
        o->put_srcVolume(c.volume);
        const Raw raw = readRaw("kzbed_mix");
        EXPECT_NEAR(raw.left, c.left, 1);
        EXPECT_NEAR(raw.right, c.right, 1);
        int32_t volume = -1;
        int16_t balance = -1;
        o->get_srcVolume(&volume);
        o->get_srcVolumeBalance(&balance);
        EXPECT_EQ(volume, c.readVolume);
        EXPECT_EQ(balance, c.readBalance);
    }

    // The line is chosen through its capture switch.
    VARIANT_BOOL selected = 0, selectable = 0;
    o->get_srcSelect(&selected);
    o->get_srcSelectEnabled(&selectable);
    EXPECT_EQ(selectable, TWK_TRUE);
    EXPECT_EQ(selected, TWK_TRUE);
    o->put_srcSelect(TWK_FALSE);
    EXPECT_EQ(readRaw("kzbed_mix").captureOn, 0);
    o->get_srcSelect(&selected);
    EXPECT_EQ(selected, TWK_FALSE);
    o->put_srcSelect(TWK_TRUE);
    EXPECT_EQ(readRaw("kzbed_mix").captureOn, 1);

    // Further controls of the destination: the mixer's playback volume and switch.
    int16_t advanced = -2;
    o->get_srcAdvancedCount(&advanced);
    ASSERT_EQ(advanced, 1);
    std::string first, second, outside = "x";
    o->get_srcAdvancedName(0, &first);
    o->get_srcAdvancedName(1, &second);
    o->get_srcAdvancedName(2, &outside);
    EXPECT_EQ(first, "Master Playback Volume");
    EXPECT_EQ(second, "Master Playback Switch");
    EXPECT_EQ(outside, "");
    VARIANT v;
    o->get_srcAdvancedValue(1, &v);
    EXPECT_EQ(v.vt, TWK_VT_BOOL);
    EXPECT_EQ(v.u.boolVal, 1) << "a Boolean control that is on reads 1";
    o->get_srcAdvancedValue(-1, &v);
    EXPECT_EQ(v.vt, TWK_VT_EMPTY);

    VARIANT off;
    TwkVariantInit(&off);
    off.vt = TWK_VT_BOOL;
    off.u.boolVal = TWK_FALSE;
    o->put_srcAdvancedValue(1, off);
    EXPECT_EQ(readRaw("kzbed_mix").playbackOn, 0);
    VARIANT level;
    TwkVariantInit(&level);
    level.vt = TWK_VT_I4;
    level.u.lVal = 30000;
    o->put_srcAdvancedValue(0, level);
    o->put_srcInput(0); // reads the controls again
    o->get_srcAdvancedValue(0, &v);
    EXPECT_EQ(v.vt, TWK_VT_I4);
    EXPECT_EQ(v.u.lVal, 30000);
    o->get_srcAdvancedValue(1, &v);
    EXPECT_EQ(v.u.boolVal, 0);
    VARIANT on = off;
    on.u.boolVal = TWK_TRUE;
    o->put_srcAdvancedValue(1, on);
    EXPECT_EQ(readRaw("kzbed_mix").playbackOn, 1);
}

// The automatic gain's thread keeps one connection to the mixer for a whole
// recording and writes a line's volume element alone: what it wrote reads back
// at once, another program's write reaches it by its change notice, even a
// write of the value the simple mixer last read, and a later write of the
// line's switch leaves the volume as written.
TEST_F(CaptureMixer, KeptConnectionKnowsItsOwnWritesAndFollowsOthers)
{
    using namespace mixer;
    const MixerInfo info{"kzbed_vol", "Bed volume Ctrl"};
    writeRaw("kzbed_vol", 50000); // what the connection finds when it loads
    MixerSession session(info);
    Mixer m;
    ASSERT_TRUE(m.open(info));
    auto volumeNow = [&] {
        LineVolume v;
        EXPECT_TRUE(readLineVolume(m, 0, &v));
        return v.volume;
    };
    int16_t balance = 50;
    LineInfo line;
    ControlInfo master;
    ASSERT_TRUE(findLineControl(m, 0, kTypeFader, &line, &master));
    ASSERT_EQ(master.name, "Master Playback Volume");
    auto masterNow = [&] {
        std::vector<int32_t> values;
        EXPECT_TRUE(m.readValues(master, 1, &values));
        return values.empty() ? -1 : values[0];
    };
    // Refreshes until done() holds; the limit only guards against a hang.
    auto refreshUntil = [&](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            session.refresh();
        }
        return done();
    };

    ASSERT_TRUE(writeLineVolume(m, 0, 30000, &balance));
    EXPECT_EQ(volumeNow(), 30000);
    EXPECT_NEAR(readRaw("kzbed_vol").left, 30000, 1);

    {
        SCOPED_TRACE("another program writes back the value the connection loaded");
        const int32_t masterTo = masterNow() == 40000 ? 42000 : 40000;
        writeRaw("kzbed_vol", 50000, masterTo);
        ASSERT_TRUE(refreshUntil([&] { return masterNow() == masterTo; }))
            << "the other program's playback volume never reached the kept connection";
        EXPECT_EQ(volumeNow(), 50000);
        ASSERT_TRUE(writeLineVolume(m, 0, 30000, &balance));
        EXPECT_NEAR(readRaw("kzbed_vol").left, 30000, 1) << "the write was taken as already made";
    }

    writeRaw("kzbed_vol", 45000);
    EXPECT_TRUE(refreshUntil([&] { return volumeNow() == 45000; }))
        << "another program's write never reached the kept connection";

    ASSERT_TRUE(writeLineVolume(m, 0, 20000, &balance));
    ControlInfo mute;
    ASSERT_TRUE(findLineControl(m, 0, kTypeMute, &line, &mute));
    for (const int32_t muted : {1, 0}) {
        SCOPED_TRACE(muted ? "muted" : "unmuted");
        ASSERT_TRUE(m.writeValues(mute, 1, {muted}));
        const Raw raw = readRaw("kzbed_vol");
        EXPECT_NEAR(raw.left, 20000, 1);
        EXPECT_NEAR(raw.right, 20000, 1);
        EXPECT_EQ(raw.captureOn, muted ? 0 : 1);
    }
    EXPECT_EQ(volumeNow(), 20000);
}

// Both cases on the one tone whose mixer is the gain's own: tests that ran at
// the same time on it would turn each other's volume.
TEST_F(CaptureMixer, AutomaticGainStepsALoudSourceDownAndWritesOnlyVolumesThatChange)
{
    Ref<IAudioRecord2> o = create();
    o->put_devInput(deviceNamed(o.get(), kAgcDevice));
    o->SetFormatArray(FQ_48_KHZ, STEREO);
    o->put_TimerEnabled(TWK_FALSE);
    o->put_AGCEnabled(TWK_TRUE);
    Events* events = advise(o.get());
    auto record = [&](int32_t volume, const std::function<bool()>& done) {
        o->put_srcInput(0);
        o->put_srcVolumeBalance(50);
        o->put_srcVolume(volume);
        events->gains.clear();
        events->ticks.clear();
        ASSERT_EQ(o->StartDevice(), TWK_S_OK);
        ASSERT_TRUE(pumpUntil(done));
        o->StopDevice();
        std::vector<int16_t> block;
        do
            o->ReceiveArray(&block);
        while (!block.empty());
    };

    {
        SCOPED_TRACE("the tone at -6 dBFS, above the -10 dBFS limit, steps down");
        o->put_AGCHighLevel(-10);
        o->put_AGCLowLevel(-90); // never raise: the meter sees 500 ms of silence first
        record(65535, [&] { return events->gains.size() >= 4; });
        EXPECT_TRUE(events->ticks.empty()) << "no Timer events while they are off";
        EXPECT_EQ(events->gains[0], math::gainDown(65535, 5.0));
        for (size_t i = 1; i < events->gains.size(); ++i)
            EXPECT_NEAR(events->gains[i], math::gainDown(events->gains[i - 1], 5.0), 1) << i;
        int32_t volume = 0;
        o->get_srcVolume(&volume);
        EXPECT_NEAR(volume, events->gains.back(), 1) << "every write was reported, the last at the stop";
        EXPECT_NEAR(readRaw("kzbed_agc").left, events->gains.back(), 1);
    }
    {
        SCOPED_TRACE("at the top of its range the volume rises once, then the mixer is left alone");
        o->put_AGCHighLevel(0);  // never lower
        o->put_AGCLowLevel(-30); // the meter's first 500 ms of silence ask to raise
        o->put_TimerEnabled(TWK_TRUE);
        record(65535, [&] { return events->ticks.size() >= 14; });
        ASSERT_EQ(events->gains.size(), 1u);
        EXPECT_EQ(events->gains[0], 65534);
        EXPECT_NEAR(readRaw("kzbed_agc").left, 65534, 1);
    }
}

// A card reconfigured under a kept connection: the line's element loses one of
// its controls, or goes. The connection's mixer holds the controls it loaded,
// so it answers nothing any more; the session connects again and what opens
// then has the card's controls as they are now.
TEST_F(CaptureTestCard, ALineThatLosesControlsIsLeftAndTheSessionOpensTheCardAgain)
{
    using namespace mixer;
    struct Case {
        const char* what;
        std::vector<const char*> removed;
        bool volumeAfter, switchAfter;
    };
    const std::vector<Case> cases = {
        {"the volume alone", {"Capture Volume"}, false, true},
        {"the switch alone", {"Capture Switch"}, true, false},
        {"the whole line", {"Capture Volume", "Capture Switch"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset(40000, 40000);
        MixerSession session(info);
        Mixer before;
        ASSERT_TRUE(before.open(info));
        int16_t balance = 50;
        ASSERT_TRUE(writeLineVolume(before, 0, 20000, &balance));
        session.refresh(); // the card's notice of that write
        for (const char* name : c.removed)
            ASSERT_TRUE(remove(name));
        session.refresh();

        LineVolume v;
        EXPECT_FALSE(readLineVolume(before, 0, &v));
        EXPECT_FALSE(writeLineVolume(before, 0, 30000, &balance));
        LineInfo line;
        std::vector<ControlInfo> controls;
        EXPECT_FALSE(before.lineControls(0, &controls));

        Mixer now;
        ASSERT_TRUE(now.open(info));
        ControlInfo control;
        EXPECT_EQ(findLineControl(now, 0, kTypeVolume, &line, &control), c.volumeAfter);
        EXPECT_EQ(findLineControl(now, 0, kTypeMute, &line, &control), c.switchAfter);
        if (c.volumeAfter) {
            EXPECT_TRUE(readLineVolume(now, 0, &v));
            EXPECT_EQ(v.volume, 20000);
            EXPECT_TRUE(writeLineVolume(now, 0, 30000, &balance));
            ASSERT_FALSE(volumes().empty());
            EXPECT_EQ(volumes().back(), std::make_pair(30000L, 30000L));
        }
    }
}

// The line's switch goes through the simple mixer, which writes the line's
// every control from its own copy: after a volume written straight that copy
// is brought up to date first, and the card is never given a volume the
// library did not ask for (such as the new left beside the old right).
TEST_F(CaptureTestCard, TheLinesSwitchAfterAVolumeWrittenStraightSetsNoOtherVolume)
{
    using namespace mixer;
    reset(40000, 40000);
    MixerSession session(info);
    Mixer m;
    ASSERT_TRUE(m.open(info));
    int16_t balance = 50;
    ASSERT_TRUE(writeLineVolume(m, 0, 20000, &balance)); // no refresh after it: the copy is old
    LineInfo line;
    ControlInfo mute;
    ASSERT_TRUE(findLineControl(m, 0, kTypeMute, &line, &mute));
    for (const int32_t muted : {1, 0}) {
        SCOPED_TRACE(muted ? "muted" : "unmuted");
        ASSERT_TRUE(m.writeValues(mute, 1, {muted}));
        const Raw raw = readRaw("kzcard");
        EXPECT_EQ(raw.captureOn, muted ? 0 : 1);
        EXPECT_NEAR(raw.left, 20000, 1);
        EXPECT_NEAR(raw.right, 20000, 1);
    }
    for (const auto& [left, right] : volumes()) {
        EXPECT_EQ(left, 20000);
        EXPECT_EQ(right, 20000);
    }
    LineVolume v;
    EXPECT_TRUE(readLineVolume(m, 0, &v));
    EXPECT_EQ(v.volume, 20000);
}
