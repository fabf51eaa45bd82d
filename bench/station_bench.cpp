// Figures for the station log against the station peer on loopback: a
// 24-hour and a 7-day log section fetched and read through the station log,
// as the client's CPU time per entry, beside the CPU time to read the same
// reply text alone (unescape its params, build its entries).
#include "BenchPeer.h"
#include "TestEnv.h"
#include "net/ChannelText.h"
#include "net/cKivClientSettings.h"
#include "net/cNetClientCmdChannel.h"
#include "net/modCrypt.h"
#include "peer/SampleStation.h"
#include "peer/StationPeer.h"
#include "platform/sorrel/cLogItems.h"
#include "station/PlaySysGlobals.h"
#include "station/cRemotePlaySys.h"
#include "station/cRemoteStationDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

using benchpeer::PeerThread;
using benchpeer::threadCpuSeconds;

namespace {

constexpr int kFirstDay = 46000;
constexpr int kRounds = 5;

// The reply line the server sends for a section, built the way it builds it.
QString replyLine(const cLogItems& items)
{
    QString head = chtext::addParameter(QString(), QStringLiteral("count"), QString::number(items.Count()));
    head = chtext::addParameter(head, QStringLiteral("DisplayOnly"), QStringLiteral("0"));
    QString text = head + QLatin1Char(' ');
    for (int32_t i = 1; i <= items.Count(); ++i)
        text += QLatin1Char(',') + items.Item(i)->Serialise(true).trimmed();
    QString line = chtext::addParameter(QStringLiteral("KIVS_LOGSECTION"), QStringLiteral("messageid"),
                                        QStringLiteral("1"));
    return chtext::addParameter(line, QStringLiteral("params"), text);
}

struct Figure {
    double cpu = 1e9;
    double wall = 1e9;
    int items = 0;
};

} // namespace

int main(int argc, char** argv)
{
    kztest::setUpFreshXdg();
    QCoreApplication app(argc, argv);
    const QString folder = kztest::newTempDir(QStringLiteral("bench"));
    QString error;
    if (!peer::createSampleStation(folder, &error, kFirstDay)) {
        std::fprintf(stderr, "sample: %s\n", qPrintable(error));
        return 1;
    }
    auto peerThread = std::make_unique<PeerThread>(folder);

    auto settings = std::make_shared<cKivClientSettings>();
    settings->ServerAddress = QStringLiteral("127.0.0.1");
    settings->CachePath = kztest::newTempDir(QStringLiteral("cache"));
    settings->PRXFile = folder + QStringLiteral("/client-kiv.prx");
    cNetClientCmdChannel channel;
    channel.setSettings(settings);
    auto playSys = std::make_shared<cRemotePlaySys>();
    playSys->Settings = settings;
    playSys->setCmdChannel(&channel);
    gPlaySysAudio = playSys->Audio();
    channel.Globals.IsStationLogOpen = [] { return gPlaySysLog != nullptr; };
    channel.Globals.GetHDAudioFileName = [](const QString& ref) {
        return gPlaySysAudio->GetHDAudioFileName(ref, -1);
    };
    if (!channel.Connect(QStringLiteral("127.0.0.1"), peerThread->commandPort) ||
        channel.Login(QString::fromLatin1(peer::kSampleUser),
                      modCrypt::MD5String(QString::fromLatin1(peer::kSamplePassword))) != 0 ||
        !channel.SelectDatabase(QStringLiteral("Main"))) {
        std::fprintf(stderr, "cannot log in to the peer\n");
        return 1;
    }
    gPlaySysLog = playSys->GetNewLog();

    std::printf("%-8s %-22s %7s %12s %12s %14s\n", "section", "path", "items", "wall ms", "cpu ms",
                "cpu us/item");
    for (const int days : {1, 7}) {
        const double start = kFirstDay;
        const double end = kFirstDay + days - 1e-7;
        Figure fetch;
        Figure display;
        Figure parse;
        std::shared_ptr<cLogItems> section;
        for (int round = 0; round < kRounds; ++round) {
            QElapsedTimer wall;
            wall.start();
            double cpu = threadCpuSeconds();
            section = gPlaySysLog->GetLogItems(start, end, false, 0);
            cpu = threadCpuSeconds() - cpu;
            if (!section) {
                std::fprintf(stderr, "no section\n");
                return 1;
            }
            fetch = {std::min(fetch.cpu, cpu), std::min(fetch.wall, wall.nsecsElapsed() / 1e9),
                     section->Count()};

            // The display path: forced so each round asks again.
            wall.restart();
            cpu = threadCpuSeconds();
            gPlaySysLog->UpdateCache(start, section->Count(), true);
            cpu = threadCpuSeconds() - cpu;
            display = {std::min(display.cpu, cpu), std::min(display.wall, wall.nsecsElapsed() / 1e9),
                       section->Count()};
        }
        const QString line = replyLine(*section);
        for (int round = 0; round < kRounds; ++round) {
            QElapsedTimer wall;
            wall.start();
            double cpu = threadCpuSeconds();
            cLogItems items;
            items.Deserialise(chtext::readAttribute(line, QStringLiteral("params")), true);
            cpu = threadCpuSeconds() - cpu;
            parse = {std::min(parse.cpu, cpu), std::min(parse.wall, wall.nsecsElapsed() / 1e9),
                     items.Count()};
        }
        const char* name = days == 1 ? "24 hours" : "7 days";
        auto row = [name](const char* path, const Figure& f) {
            std::printf("%-8s %-22s %7d %12.2f %12.2f %14.2f\n", name, path, f.items, f.wall * 1e3,
                        f.cpu * 1e3, f.items ? f.cpu * 1e6 / f.items : 0.0);
        };
        row("GetLogItems", fetch);
        row("UpdateCache (display)", display);
        row("reply text parse only", parse);
        std::printf("         reply line %lld bytes\n", static_cast<long long>(line.size()));
    }
    gPlaySysLog.reset();
    gPlaySysAudio.reset();
    channel.Disconnect();
    peerThread.reset();
    return 0;
}
