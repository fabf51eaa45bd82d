// Figures for the log window against the station peer on loopback:
//  - a full redraw of a filled window (offscreen, from the display cache), as a
//    share of the 16 ms frame budget (goal: at most half), beside painting the
//    same boxes and texts with QPainter alone;
//  - the resident memory of the client with a week of the sample log read into
//    the station log's caches and drawn (goal: at most 150 MB), beside the same
//    week held as the reply's bare text.
// Rounds alternate between the two paths; medians with their spread.
#include "BenchPeer.h"
#include "TestEnv.h"
#include "logview/LogFunctions.h"
#include "logview/frmLogDisplay.h"
#include "net/cKivClientSettings.h"
#include "net/cNetClientCmdChannel.h"
#include "net/modCrypt.h"
#include "peer/SampleStation.h"
#include "platform/os/OleDate.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cLogItems.h"
#include "platform/sorrel/cStationSettings.h"
#include "station/PlaySysGlobals.h"
#include "station/cRemotePlaySys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFirstDay = 46000;
constexpr int kRounds = 41;
constexpr double kFrameMs = 16.0;

double residentMB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0) : 0;
}

struct Stats {
    double median = 0, low = 0, high = 0;
};

Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[v.size() / 10], v[v.size() - 1 - v.size() / 10]};
}

// The plainest drawing of the same lines: a box and four texts each.
void paintPlain(QImage& image, const std::vector<std::shared_ptr<cLogItem>>& items, int lineHeight)
{
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(0x5b, 0x77, 0xb1));
    QFont font(QStringLiteral("Arial"), 12, QFont::Bold);
    p.setFont(font);
    int y = 1;
    for (const auto& item : items) {
        p.fillRect(QRect(40, y + 3, image.width() - 80, lineHeight - 6), QColor(0xff, 0xe0, 0xc0));
        p.setPen(Qt::black);
        p.drawText(45, y + 20, QStringLiteral("10:00:00"));
        p.drawText(160, y + 20, item->ItemTitle);
        p.drawText(160, y + 40, item->ArtistName(1));
        p.drawText(image.width() - 170, y + 20, QStringLiteral("3:05"));
        y += lineHeight + 2;
        if (y > image.height())
            break;
    }
}

} // namespace

int main(int argc, char** argv)
{
    kztest::setUpFreshXdg();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double startMB = residentMB();
    const QString folder = kztest::newTempDir(QStringLiteral("bench"));
    QString error;
    if (!peer::createSampleStation(folder, &error, kFirstDay)) {
        std::fprintf(stderr, "sample: %s\n", qPrintable(error));
        return 1;
    }
    auto peerThread = std::make_unique<benchpeer::PeerThread>(folder);
    auto settings = benchpeer::clientSettings(folder, *peerThread);
    cNetClientCmdChannel channel;
    channel.setSettings(settings);
    auto playSys = std::make_shared<cRemotePlaySys>();
    playSys->Settings = settings;
    playSys->setCmdChannel(&channel);
    gPlaySysGeneral = playSys;
    gPlaySysAudio = playSys->Audio();
    channel.Globals.IsStationLogOpen = [] { return gPlaySysLog != nullptr; };
    if (!benchpeer::logIn(channel, *peerThread, QStringLiteral("Second"))) {
        return 1;
    }
    gPlaySysLog = playSys->GetNewLog();
    gPlaySysLog->Settings()->LoadFromText(channel.DatabaseSettingsSerial());
    LogFunctions::SetStationClockOffset((kFirstDay + 3 + 10 / 24.0 - kzos::oleNow()) * kzos::kSecondsPerDay);

    // The window, filled.
    auto window = std::make_unique<frmLogDisplay>();
    window->resize(1240, 900);
    window->show();
    QApplication::processEvents();
    window->LoadSettings(false);
    window->JumpToNow();
    if (window->Line(window->NumberVisibleLogLines).Reference <= 0) {
        std::fprintf(stderr, "the window is not filled\n");
        return 1;
    }
    std::vector<std::shared_ptr<cLogItem>> lines;
    for (int i = 1; i <= window->NumberVisibleLogLines; ++i)
        lines.push_back(gPlaySysLog->GetLogItemDisplay(window->Line(i).Reference));
    QImage plain(window->picLog->size(), QImage::Format_ARGB32_Premultiplied);

    std::vector<double> redraw, baseline;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer t;
        t.start();
        window->UpdateDisplay(true, false, true);
        redraw.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        paintPlain(plain, lines, window->BaseLogLineHeight);
        baseline.push_back(t.nsecsElapsed() / 1e6);
    }
    const Stats r = stats(redraw);
    const Stats b = stats(baseline);
    std::printf("full redraw of %d lines (%dx%d): median %.2f ms (p10 %.2f, p90 %.2f)\n",
                window->NumberVisibleLogLines, window->picLog->width(), window->picLog->height(), r.median,
                r.low, r.high);
    std::printf("plain QPainter of the same lines:   median %.2f ms (p10 %.2f, p90 %.2f)\n", b.median, b.low,
                b.high);
    std::printf("redraw / 16 ms frame budget: %.3f (goal <= 0.5); redraw / plain: %.2f\n",
                r.median / kFrameMs, r.median / std::max(b.median, 1e-6));

    // A week of the log in the caches, then drawn.
    const double beforeWeekMB = residentMB();
    const auto week = gPlaySysLog->GetLogItems(kFirstDay, kFirstDay + 7 - 1e-7, true, 0);
    gPlaySysLog->UpdateCache(kFirstDay, week ? week->Count() : 0, true);
    window->HighlightReference = kFirstDay + 3.5;
    window->UpdateDisplay(true, false, true);
    const double afterWeekMB = residentMB();
    // The baseline: the same entries held as their bare text.
    qint64 textBytes = 0;
    for (int32_t i = 1; week && i <= week->Count(); ++i)
        textBytes += week->Item(i)->Serialise(true).size() * static_cast<qint64>(sizeof(QChar));
    std::printf(
        "a week: %d entries; client resident %.1f MB (start %.1f, +%.1f for the week in both caches)\n",
        week ? week->Count() : 0, afterWeekMB, startMB, afterWeekMB - beforeWeekMB);
    std::printf("the same week as bare text: %.1f MB\n", textBytes / (1024.0 * 1024.0));
    std::printf("resident / 150 MB goal: %.3f (goal <= 1)\n", afterWeekMB / 150.0);

    window.reset();
    gPlaySysLog.reset();
    gPlaySysAudio.reset();
    gPlaySysGeneral.reset();
    channel.Disconnect();
    peerThread.reset();
    return 0;
}
