// Time to download and cache a 4-minute cart, and to upload a 30 s voice link,
// against the station peer on loopback (the peer runs in this process, so its
// preparing of the WMA is part of the download's time, as on a real server).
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
#include <QHostAddress>

#include <cmath>
#include <cstdio>
#include <numbers>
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
    peer::StationPeer station;
    if (!station.openStation(folder, &error) || !station.listen(QHostAddress::LocalHost, 0, 0, &error)) {
        std::fprintf(stderr, "peer: %s\n", qPrintable(error));
        return 1;
    }
    auto settings = std::make_shared<cKivClientSettings>();
    settings->PRXFile = folder + QStringLiteral("/client-kiv.prx");
    settings->CachePath = kztest::newTempDir(QStringLiteral("cache"));
    settings->ServerAddress = QStringLiteral("127.0.0.1");
    settings->ServerDataPort = station.dataPort();
    cRemoteConnection conn;
    conn.setSettings(settings);
    cNetClientCmdChannel* ch = conn.CommandChannel();
    if (!ch->Connect(QStringLiteral("127.0.0.1"), station.commandPort()) ||
        ch->Login(QString::fromLatin1(peer::kSampleUser),
                  modCrypt::MD5String(QString::fromLatin1(peer::kSamplePassword))) != 0 ||
        !ch->SelectDatabase(QStringLiteral("Main"))) {
        std::fprintf(stderr, "cannot log in to the peer\n");
        return 1;
    }
    const int runs = 3;
    for (int i = 0; i < runs; ++i) {
        QFile::remove(settings->GetHDRefBaseFilename("1") + ".dlf");
        QElapsedTimer t;
        t.start();
        const bool ok = conn.UpdateHDCache("1", -1);
        std::printf("download and cache of a 4-minute cart: %s %lld ms\n", ok ? "ok" : "FAILED",
                    static_cast<long long>(t.elapsed()));
    }
    for (int i = 0; i < runs; ++i) {
        const QString ref = QString::number(700 + i);
        writeTone(settings->GetHDRefBaseFilename(ref) + ".wav", 30.0, 330.0);
        auto item = std::make_shared<cHDItem>();
        item->HDReference = ref;
        QString target = ref;
        QElapsedTimer t;
        t.start();
        const bool ok = ch->SaveAudio(target, item, 3, false, true);
        std::printf("upload of a 30 s link: %s %lld ms\n", ok ? "ok" : "FAILED",
                    static_cast<long long>(t.elapsed()));
    }
    return 0;
}
