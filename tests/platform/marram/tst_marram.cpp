// Conversion to WAV polled through a handle, audio lengths and buffer peaks.
#include "platform/marram/Marram.h"
#include "platform/marram/MarramTesting.h"

#include "tests/platform/jor/AudioFixtures.h"

#include "TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace kzaudiotest;

namespace {

int32_t waitForEnd(int32_t handle, QList<float>* progress = nullptr)
{
    int32_t state = msConverting;
    while (state == msConverting) {
        EXPECT_EQ(GetState(handle, state), 0);
        float p = 0;
        GetProgress(handle, p);
        if (progress)
            progress->append(p);
    }
    return state;
}

TEST(Marram, ConvertsToPcmWavAtTheRateAndChannelsAsked)
{
    const QString dir = kztest::newTempDir();
    ASSERT_TRUE(writeWav(dir + "/in.wav", 48000, 1, tone(48000, 1, 3.0, 441, 50)));
    const int32_t h = CreateConvertor();
    ASSERT_GT(h, 0);
    ASSERT_EQ(ConvertFile(h, dir + "/in.wav", dir + "/out.wav", 0, 44100, 16, 2), 0);
    QList<float> progress;
    EXPECT_EQ(waitForEnd(h, &progress), msFinished);
    float p = 0;
    GetProgress(h, p);
    EXPECT_EQ(p, 100.0f);
    for (int i = 1; i < progress.size(); ++i)
        EXPECT_GE(progress[i], progress[i - 1]);
    EXPECT_EQ(CloseConvertor(h), 0);
    const Decoded d = readAll(dir + "/out.wav");
    EXPECT_EQ(d.rate, 44100);
    EXPECT_EQ(d.channels, 2);
    EXPECT_NEAR(double(d.frames()), 3.0 * 44100, 64);
    EXPECT_NEAR(middleRmsDb(d.samples, 2), sineRmsDb(50), 0.2);
}

TEST(Marram, RefusedArgumentsAndFailedConversions)
{
    const QString dir = kztest::newTempDir();
    ASSERT_TRUE(writeWav(dir + "/in.wav", 8000, 1, tone(8000, 1, 0.5, 441, 50)));
    QFile junk(dir + "/junk.m4a");
    junk.open(QIODevice::WriteOnly);
    junk.write(QByteArray(3000, 'j'));
    junk.close();
    const int32_t h = CreateConvertor();
    struct Case {
        const char* src;
        int32_t rate, bits, channels, result;
    };
    for (const Case c :
         {Case{"in.wav", 44100, 16, 0, mceInvalidChannels}, Case{"in.wav", 44100, 8, 2, mceInvalidBitRate},
          Case{"in.wav", 100, 16, 2, mceInvalidSampleRate}, Case{"missing.wav", 44100, 16, 2, mceFileIO}}) {
        SCOPED_TRACE(c.src);
        EXPECT_EQ(ConvertFile(h, dir + "/" + c.src, dir + "/out.wav", 0, c.rate, c.bits, c.channels),
                  c.result);
    }
    EXPECT_EQ(ConvertFile(h + 1000, dir + "/in.wav", dir + "/out.wav", 0, 44100, 16, 2), mceInvalidConvertor);
    ASSERT_EQ(ConvertFile(h, junk.fileName(), dir + "/out.wav", 0, 44100, 16, 2), 0);
    EXPECT_EQ(waitForEnd(h), msFailed);
    EXPECT_FALSE(QFile::exists(dir + "/out.wav"));
    EXPECT_EQ(CloseConvertor(h), 0);
    int32_t state = 0;
    EXPECT_NE(GetState(h, state), 0);
}

TEST(Marram, WaitingReturnsOnProgressOrTheEndElseAtItsTimeout)
{
    const QString dir = kztest::newTempDir();
    ASSERT_TRUE(writeWav(dir + "/in.wav", 8000, 1, tone(8000, 1, 4.0, 441, 50)));
    const int32_t h = CreateConvertor();
    marramtest::HoldConversions(true);
    ASSERT_EQ(ConvertFile(h, dir + "/in.wav", dir + "/out.wav", 0, 8000, 16, 1), 0);
    int32_t state = -1;
    EXPECT_EQ(WaitForChange(h, 0, 50, state), 0);
    EXPECT_EQ(state, msConverting) << "held: nothing moves, the wait ends at its timeout";
    marramtest::HoldConversions(false);
    // Each wait returns once the progress moved off the last value seen, until the end.
    float seen = 0;
    QList<float> progress;
    for (int i = 0; i < 100 && state == msConverting; ++i) {
        ASSERT_EQ(WaitForChange(h, seen, 10000, state), 0);
        GetProgress(h, seen);
        progress.append(seen);
    }
    EXPECT_EQ(state, msFinished);
    EXPECT_LE(progress.size(), 5) << "one wake-up per block of a second, not a spin";
    EXPECT_EQ(CloseConvertor(h), 0);
    EXPECT_NE(WaitForChange(h, 0, 0, state), 0);
}

TEST(Marram, AudioLength)
{
    const QString dir = kztest::newTempDir();
    ASSERT_TRUE(writeWav(dir + "/a.wav", 8000, 2, silence(8000, 2, 2.25)));
    float seconds = 0;
    EXPECT_EQ(GetAudioLength(dir + "/a.wav", seconds), 0);
    EXPECT_FLOAT_EQ(seconds, 2.25f);
    EXPECT_NE(GetAudioLength(dir + "/missing.wav", seconds), 0);
}

TEST(Marram, PeakOfABufferInPercent)
{
    struct Case {
        JorSamples samples;
        int32_t channels;
        float percent;
        int32_t frame, channel;
    };
    const Case cases[] = {{{}, 1, 0, 0, 0},
                          {{0, 0, 0, 0}, 2, 0, 0, 0},
                          {{100, -16384, 200, 50}, 2, 50.0015f, 0, 1},
                          {{1, 2, 3, 32767, 4, 5}, 2, 100, 1, 1},
                          {{-32768}, 1, 100, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples.size());
        int32_t frame = -1, channel = -1;
        EXPECT_NEAR(AudioScanBufferForMaxLevel(c.samples.data(), int32_t(c.samples.size() * 2), c.channels,
                                               frame, channel, 24),
                    c.percent, 0.001);
        EXPECT_EQ(frame, c.frame);
        EXPECT_EQ(channel, c.channel);
    }
}

} // namespace
