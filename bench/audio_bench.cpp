// WMA encode and decode of a 600 s stereo file by our coder beside the ffmpeg
// command line on the same input, and a peak scan beside a decode alone.
// Prints seconds (best of five, in turns) and the ratios against their goals.
#include "audio/cAudioCompress.h"
#include "platform/jor/cJorAudioFile.h"
#include "platform/jor/cJorWMACoder.h"
#include "platform/os/Folders.h"
#include "platform/sorrel/peak/cPeakFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <utility>

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 600;

bool writeSource(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const uint32_t bytes = uint32_t(kRate) * kSeconds * 4;
    auto u32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF" + u32(36 + bytes) + "WAVEfmt " + u32(16) + u16(1) + u16(2) + u32(kRate) + u32(kRate * 4) +
            u16(4) + u16(16) + "data" + u32(bytes));
    // A chord with a slow tremolo and some noise, so the coder has work to do.
    std::vector<int16_t> block(size_t(kRate) * 2);
    uint32_t noise = 1;
    for (int s = 0; s < kSeconds; ++s) {
        for (int i = 0; i < kRate; ++i) {
            const double t = double(s) + double(i) / kRate;
            const double env = 0.6 + 0.4 * std::sin(2 * std::numbers::pi * 0.3 * t);
            noise = noise * 1664525u + 1013904223u;
            const double n = (double(noise >> 16) / 65536.0 - 0.5) * 0.05;
            const double l =
                env * 0.3 *
                    (std::sin(2 * std::numbers::pi * 220 * t) + std::sin(2 * std::numbers::pi * 331 * t)) +
                n;
            const double r =
                env * 0.3 *
                    (std::sin(2 * std::numbers::pi * 277 * t) + std::sin(2 * std::numbers::pi * 440 * t)) -
                n;
            block[size_t(i) * 2] = int16_t(std::lrint(l * 32767 * 0.8));
            block[size_t(i) * 2 + 1] = int16_t(std::lrint(r * 32767 * 0.8));
        }
        f.write(reinterpret_cast<const char*>(block.data()), qint64(block.size() * 2));
    }
    return f.error() == QFileDevice::NoError;
}

// Ours and the reference run in turns, best of five each, so a busy machine
// weighs on both alike.
std::pair<double, double> bestOfPair(const std::function<bool()>& ours,
                                     const std::function<bool()>& reference)
{
    double a = 1e99, b = 1e99;
    for (int i = 0; i < 5; ++i) {
        for (int side = 0; side < 2; ++side) {
            QElapsedTimer t;
            t.start();
            if (!(side == 0 ? ours() : reference())) {
                std::printf("  (run failed)\n");
                return {-1, -1};
            }
            double& bestSide = side == 0 ? a : b;
            bestSide = std::min(bestSide, double(t.nsecsElapsed()) / 1e9);
        }
    }
    return {a, b};
}

void report(const char* what, double ours, double theirs, double goal)
{
    const double ratio = ours / theirs;
    std::printf("%-34s ours %7.3f s  reference %7.3f s  ratio %.3f  (goal <= %.2f: %s)\n", what, ours, theirs,
                ratio, goal, ratio <= goal ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir root;
    for (const char* v :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        qputenv(v, (root.path() + "/" + v).toUtf8());
    QCoreApplication app(argc, argv);
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty()) {
        std::printf("ffmpeg is not installed (scripts/setup installs it)\n");
        return 1;
    }
    const QString dir = root.path();
    const QString wav = dir + "/source.wav";
    std::printf("writing a %d s stereo source...\n", kSeconds);
    if (!writeSource(wav))
        return 1;

    const QString prx = kzos::findResource("kiv.prx");
    cAudioCompress compress;
    compress.WMAPrxFile = prx;
    const int profile = 2; // stereo, 96 kbit/s
    auto ff = [&](const QStringList& args) {
        return QProcess::execute(ffmpeg,
                                 QStringList{"-v", "error", "-nostdin", "-y", "-threads", "1"} + args) == 0;
    };

    const auto [ourEncode, ffEncode] =
        bestOfPair([&] { return compress.CompressFile(wav, dir + "/ours.wma", profile, false, 0, 0); },
                   [&] {
                       return ff({"-i", wav, "-c:a", "wmav2", "-b:a", "96k", dir + "/ffmpeg.wma"});
                   });
    const auto [ourDecode, ffDecode] =
        bestOfPair([&] { return compress.DeCompressFile(dir + "/ours.wma", dir + "/ours.wav", -1, 0); },
                   [&] {
                       return ff({"-i", dir + "/ours.wma", "-f", "s16le", dir + "/ffmpeg.raw"});
                   });
    cPeakFile peaks;
    const auto [peakScan, decodeAlone] = bestOfPair(
        [&] {
            int32_t a = 0, b = 0, c = 0;
            return peaks.ScanAudioFile(dir + "/ours.wma", a, b, c);
        },
        [&] {
            cJorAudioFile f;
            f.WMAMode = true;
            if (!f.OpenFile(dir + "/ours.wma", 0, jomRead))
                return false;
            JorSamples b;
            while (f.ReadSamples(44100, b) && !b.empty()) {
            }
            return true;
        });

    std::printf("\n%d s stereo, 44100 Hz, WMA profile %d of %s\n", kSeconds, profile, qPrintable(prx));
    report("WMA encode (vs ffmpeg -c:a wmav2)", ourEncode, ffEncode, 1.15);
    report("WMA decode (vs ffmpeg -f s16le)", ourDecode, ffDecode, 1.15);
    report("peak scan (vs decode alone)", peakScan, decodeAlone, 1.3);
    return 0;
}
