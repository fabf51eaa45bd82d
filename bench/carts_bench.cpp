// Downloading and caching a 4-minute cart from the station peer on loopback
// (the peer in a thread of its own prepares the WMA for each download, as a
// server would), beside a baseline doing the client's part of that work by
// the plainest means: a plain copy of the same prepared WMA, its decode by the
// FFmpeg libraries and a peak scan of the decoded samples. And the time to
// upload a 30 s voice link.
#include "BenchLibav.h"
#include "BenchPeer.h"
#include "BenchStats.h"
#include "TestEnv.h"
#include "net/cKivClientSettings.h"
#include "net/cNetClientCmdChannel.h"
#include "net/cRemoteConnection.h"
#include "net/modCrypt.h"
#include "peer/SampleStation.h"
#include "peer/StationPeer.h"
#include "platform/sorrel/cHDItem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <numbers>
#include <unistd.h>
#include <vector>

namespace {

bool writeTone(const QString& path, double seconds, double hz)
{
    const int rate = 44100, channels = 2;
    const auto frames = static_cast<int64_t>(seconds * rate);
    std::vector<int16_t> s(static_cast<size_t>(frames * channels));
    for (int64_t i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(12000 * std::sin(2 * std::numbers::pi * hz * double(i) / rate));
        s[size_t(i * 2)] = v;
        s[size_t(i * 2 + 1)] = v;
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    auto u32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = uint32_t(s.size() * 2);
    const QByteArray h = "RIFF" + u32(36 + bytes) + "WAVEfmt " + u32(16) + u16(1) + u16(channels) +
                         u32(rate) + u32(rate * channels * 2) + u16(channels * 2) + u16(16) + "data" +
                         u32(bytes);
    return f.write(h) == h.size() && f.write(reinterpret_cast<const char*>(s.data()), bytes) == bytes;
}

// A plain copy of a file with read and write; false on any failure.
bool plainCopy(const char* from, const char* to)
{
    const int in = open(from, O_RDONLY | O_CLOEXEC);
    const int out = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = in >= 0 && out >= 0;
    std::vector<char> buf(1 << 20);
    ssize_t n = 0;
    while (ok && (n = read(in, buf.data(), buf.size())) > 0)
        ok = write(out, buf.data(), size_t(n)) == n;
    ok = ok && n == 0;
    if (in >= 0)
        close(in);
    if (out >= 0)
        close(out);
    return ok;
}

// The largest absolute sample of each block of 1024 frames of 16-bit stereo.
bool plainPeaks(const QString& raw, std::vector<int16_t>& peaks)
{
    QFile f(raw);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    peaks.clear();
    std::vector<int16_t> block(2048);
    qint64 got;
    while ((got = f.read(reinterpret_cast<char*>(block.data()), qint64(block.size() * 2))) > 0) {
        int top = 0;
        for (qint64 i = 0; i < got / 2; ++i)
            top = std::max(top, std::abs(int(block[size_t(i)])));
        peaks.push_back(int16_t(std::min(top, 32767)));
    }
    return !peaks.empty();
}

} // namespace

int main(int argc, char** argv)
{
    kztest::setUpFreshXdg();
    QCoreApplication app(argc, argv);
    const QString folder = kztest::newTempDir(QStringLiteral("bench"));
    QString error;
    if (!peer::createSampleStation(folder, &error) || !writeTone(folder + "/audio/1.wav", 240.0, 440.0)) {
        std::fprintf(stderr, "sample: %s\n", qPrintable(error));
        return 1;
    }
    auto peerThread = std::make_unique<benchpeer::PeerThread>(folder);
    auto settings = benchpeer::clientSettings(folder, *peerThread);
    cRemoteConnection conn;
    conn.setSettings(settings);
    cNetClientCmdChannel* ch = conn.CommandChannel();
    if (!benchpeer::logIn(*ch, *peerThread, QStringLiteral("Main"))) {
        return 1;
    }
    // The first download leaves the peer's prepared WMA of the cart for the baseline.
    QFile::remove(settings->GetHDRefBaseFilename("1") + ".dlf");
    if (!conn.UpdateHDCache("1", -1)) {
        std::fprintf(stderr, "the first download failed\n");
        return 1;
    }
    const QByteArray prepared = (folder + "/audio/1.wma").toLocal8Bit();
    const QByteArray copy = (folder + "/copy.wma").toLocal8Bit();
    const QString raw = folder + "/copy.raw";

    benchstats::Series clientCpu;
    QElapsedTimer t;
    const auto download = benchstats::alternate(
        5,
        [&] {
            QFile::remove(settings->GetHDRefBaseFilename("1") + ".dlf");
            const double cpu = benchpeer::threadCpuSeconds();
            t.start();
            if (!conn.UpdateHDCache("1", -1))
                return -1.0;
            const double wall = t.nsecsElapsed() / 1e6;
            clientCpu.values.push_back((benchpeer::threadCpuSeconds() - cpu) * 1e3);
            return wall;
        },
        [&] {
            t.start();
            std::vector<int16_t> peaks;
            if (!plainCopy(prepared.constData(), copy.constData()) ||
                !benchlibav::decode(QString::fromLocal8Bit(copy), raw) || !plainPeaks(raw, peaks))
                return -1.0;
            return t.nsecsElapsed() / 1e6;
        });
    std::printf("4-minute cart, %lld bytes of WMA\n",
                static_cast<long long>(QFileInfo(QString::fromLocal8Bit(prepared)).size()));
    // No goal is set for this figure: the ratio shows what the download adds
    // to the client's own work (the peer's preparing, the transfer, the cache).
    benchstats::report("download and cache of a cart", "UpdateHDCache, wall (ms)",
                       "copy + decode + peaks (ms)", "ms", download, 0);
    benchstats::printSeries("UpdateHDCache, client CPU (ms)", clientCpu, "ms");
    // Against the client's CPU alone, the work it shares with the baseline.
    benchstats::Series cpuRatio;
    for (size_t i = 0; i < clientCpu.values.size() && i < download.baseline.values.size(); ++i)
        cpuRatio.values.push_back(clientCpu.values[i] / download.baseline.values[i]);
    std::printf("  client CPU / baseline: ratio %.2f (spread %.2f .. %.2f)\n", cpuRatio.median(),
                cpuRatio.low(), cpuRatio.high());

    benchstats::Series upload;
    for (int i = 0; i < 3; ++i) {
        const QString ref = QString::number(700 + i);
        writeTone(settings->GetHDRefBaseFilename(ref) + ".wav", 30.0, 330.0);
        auto item = std::make_shared<cHDItem>();
        item->HDReference = ref;
        QString target = ref;
        t.start();
        if (!ch->SaveAudio(target, item, 3, false, true)) {
            std::printf("upload of a 30 s link FAILED\n");
            return 1;
        }
        upload.values.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("upload of a 30 s link (no baseline)\n");
    benchstats::printSeries("SaveAudio, wall (ms)", upload, "ms");
    ch->Disconnect();
    return 0;
}
