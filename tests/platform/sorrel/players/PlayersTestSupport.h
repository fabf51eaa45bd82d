// Pieces of the player and recorder tests: tone files, a pump of the event
// loop, the audio bed's presence and ALSA devices of the test's own.
#pragma once

#include "platform/jor/cJorAudioFile.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace playertest {

inline bool bedExpected()
{
    const char* bed = std::getenv("KZ_AUDIO_BED");
    return bed && *bed;
}

#define REQUIRE_AUDIO_BED()                                                                                  \
    do {                                                                                                     \
        if (!::playertest::bedExpected())                                                                    \
            GTEST_SKIP() << "needs the PulseAudio test bed: run it through scripts/test";                    \
    } while (0)

// Runs the event loop until done() holds or the limit passes.
inline bool pumpUntil(const std::function<bool()>& done, int limitMs = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

// Stereo 16-bit frames of a sine per channel (0 Hz: silence).
inline std::vector<int16_t> tone(int rate, double seconds, double hz, double amplitude, double hzRight = -1)
{
    if (hzRight < 0)
        hzRight = hz;
    const int frames = static_cast<int>(rate * seconds);
    std::vector<int16_t> s(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        s[size_t(i) * 2] =
            static_cast<int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate)));
        s[size_t(i) * 2 + 1] = static_cast<int16_t>(
            std::lround(amplitude * std::sin(2 * std::numbers::pi * hzRight * i / rate)));
    }
    return s;
}

inline QString writeWav(const QString& path, const std::vector<int16_t>& samples, int rate)
{
    cJorAudioFile f;
    EXPECT_TRUE(f.SetPCMFormat(rate, 2, 16));
    EXPECT_TRUE(f.CreateFile(path, jftWav));
    EXPECT_TRUE(f.WriteSamples(samples));
    f.CloseFile();
    return path;
}

inline std::vector<int16_t> readAudio(const QString& path, int* rate = nullptr, int channels = 2)
{
    cJorAudioFile f;
    std::vector<int16_t> all;
    if (!f.OpenFile(path, 0, jomRead))
        return all;
    if (rate)
        *rate = f.SampleRate();
    f.SetRateAndChannels(f.SampleRate(), static_cast<int16_t>(channels));
    JorSamples b;
    while (f.ReadSamples(65536, b) && !b.empty())
        all.insert(all.end(), b.begin(), b.end());
    return all;
}

// Amplitude of a frequency in one channel (Goertzel over the whole block).
inline double amplitudeAt(const std::vector<int16_t>& s, int channels, int channel, int rate, double hz)
{
    const size_t n = s.size() / size_t(channels);
    if (n == 0)
        return 0;
    const double w = 2 * std::numbers::pi * hz / rate;
    double re = 0, im = 0;
    for (size_t i = 0; i < n; ++i) {
        re += s[i * size_t(channels) + size_t(channel)] * std::cos(w * double(i));
        im += s[i * size_t(channels) + size_t(channel)] * std::sin(w * double(i));
    }
    return 2 * std::sqrt(re * re + im * im) / double(n);
}

// The strongest frequency in 10 Hz steps between lo and hi.
inline double dominant(const std::vector<int16_t>& s, int channels, int rate, double lo, double hi)
{
    double best = 0, at = 0;
    for (double f = lo; f <= hi; f += 10) {
        const double a = amplitudeAt(s, channels, 0, rate, f);
        if (a > best) {
            best = a;
            at = f;
        }
    }
    return at;
}

// Adds devices of the test's own to the run's ALSA configuration; ALSA reads
// the new path at its next open.
inline void addAlsaConfig(const QString& text)
{
    const QString file = kztest::newTempDir(QStringLiteral("alsa")) + QStringLiteral("/asoundrc");
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    f.close();
    QByteArray path = qgetenv("ALSA_CONFIG_PATH");
    if (path.isEmpty())
        path = "/usr/share/alsa/alsa.conf";
    qputenv("ALSA_CONFIG_PATH", path + ":" + QFile::encodeName(file));
}

// A playback device on a null sink of this process's own, so what the tests
// play never reaches the bed's shared sink (other tests record its monitor).
// Unloaded when the process ends.
inline QString privateSinkDevice()
{
    static const QString device = [] {
        const QString sink = QStringLiteral("kzplay_own_%1").arg(QCoreApplication::applicationPid());
        QProcess load;
        load.start(QStringLiteral("pactl"),
                   {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                    QStringLiteral("sink_name=") + sink});
        load.waitForFinished(5000);
        static std::string module;
        module = QString::fromLatin1(load.readAllStandardOutput()).trimmed().toStdString();
        EXPECT_FALSE(module.empty()) << "pactl could not make a sink of the test's own";
        std::atexit([] {
            if (!module.empty())
                std::system(("pactl unload-module " + module + " >/dev/null 2>&1").c_str());
        });
        addAlsaConfig(QStringLiteral("pcm.kzplay_own { type pulse device \"%1\" }\n").arg(sink));
        return QStringLiteral("kzplay_own");
    }();
    return device;
}

} // namespace playertest
