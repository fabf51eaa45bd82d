// Figures for the log window against the station peer on loopback:
//  - a full redraw of a filled window (offscreen, from the display cache),
//    beside painting the same lines with QPainter alone: each line's outer and
//    inner box in its colours, every text it shows in the line's font (the
//    highlighted line taller, in the highlight font), its icons, and the hour
//    strips; the texts and icons are worked out beforehand, so the baseline
//    is the painting alone (goal: at most 1.5x);
//  - the resident memory of the client with a week of the sample log read into
//    the station log's caches and drawn (goal: at most 150 MB), beside the same
//    week held as the reply's bare text.
// Rounds alternate between the two paths; medians with their spread.
#include "BenchPeer.h"
#include "BenchStats.h"
#include "TestEnv.h"
#include "logview/LogFunctions.h"
#include "logview/LogLineRules.h"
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
constexpr double kRedrawGoal = 1.5;

double residentMB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0) : 0;
}

// One line as the plain pass paints it: where, in which colours, what it says.
struct PlainLine {
    QRect box;
    bool highlight = false;
    QColor fill, text, length;
    QString startTime, cartNumber, text1, text2, lengthText, unedited, intro, ending;
    QImage info, type, status, overlay;
    bool hourStart = false;
};

QColor fromOle(uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The lines the window shows, with their texts and icons, worked out once.
std::vector<PlainLine> plainLines(frmLogDisplay& window)
{
    std::vector<PlainLine> out;
    const auto settings = gPlaySysLog->Settings();
    for (int i = 1; i <= window.NumberVisibleLogLines; ++i) {
        const tyLogDisplayLine& shown = window.Line(i);
        const auto source = gPlaySysLog->GetLogItemDisplay(shown.Reference);
        if (!source)
            continue;
        cLogItem item = *source;
        LogLineRules::tyLineContext cx;
        cx.Settings = settings.get();
        cx.Highlight = i == window.HighlightLine;
        cx.DisplayEditedLengths = window.DisplayEditedLengths();
        cx.DisplayHDRefs = window.DisplayHDRefs();
        cx.SegueDisplayMode = window.SegueDisplayMode();
        cx.ItemColour = [](int32_t type) { return gPlaySysLog->GetLogItemColour(type); };
        cx.DayOfReference = [](double ref) { return gPlaySysLog->GetDateFromReference(ref); };
        const LogLineRules::tyLineTexts t = LogLineRules::ComputeLine(item, cx);
        PlainLine l;
        l.box = QRect(QPoint(shown.Left, shown.Top), QPoint(shown.Right - 1, shown.Bottom - 1));
        l.highlight = cx.Highlight;
        l.hourStart = source->ItemType == itHourStart;
        l.fill = fromOle(t.FillColour);
        l.text = fromOle(t.TextColour);
        l.length = fromOle(t.LengthColour);
        l.startTime = t.StartTime;
        l.cartNumber = t.ShowCartNumber ? t.CartNumber : QString();
        l.text1 = t.Text1;
        l.text2 = t.Text2;
        if (t.ShowLength) {
            l.lengthText = t.Length;
            l.intro = t.Intro;
            l.ending = t.Ending;
        }
        l.unedited = window.DisplayEditedLengths() ? t.Unedited : QString();
        if (source->ItemType != itHourStart && source->ItemType != itHourEnd)
            l.info = window.imgList16.Image(source->StudioNotes.isEmpty() ? QStringLiteral("infodis")
                                                                          : QStringLiteral("info"));
        const QString typeKey = LogLineRules::IconReference(t.DrawType, settings.get());
        if (!typeKey.isEmpty())
            l.type = window.imgList32.Image(typeKey);
        if (!t.StatusKeys[0].isEmpty() && t.ShowStatusIcon) {
            l.status = window.imgList32.Image(t.StatusKeys[0]);
            if (!t.StatusKeys[1].isEmpty())
                l.overlay = window.imgList32.Image(t.StatusKeys[1]);
        }
        out.push_back(l);
    }
    return out;
}

// The plainest drawing of those lines.
void paintPlain(QImage& image, const std::vector<PlainLine>& lines)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(image.rect(), QColor(0x5b, 0x77, 0xb1));
    const QFont normal(QStringLiteral("Arial"), 12, QFont::Bold);
    const QFont large(QStringLiteral("Arial"), 20, QFont::Bold);
    QFont struck = normal;
    struck.setStrikeOut(true);
    const QFontMetrics normalMetrics(normal, &image), largeMetrics(large, &image);
    int stripTop = -1;
    for (const PlainLine& l : lines) {
        const QRect& b = l.box;
        // The hour strip down the left edge, closed at each hour start.
        if (l.hourStart) {
            if (stripTop >= 0)
                p.fillRect(QRect(2, stripTop, 8, b.top() - 2 - stripTop), QColor(0xf0, 0x90, 0x30));
            stripTop = b.top();
        }
        p.fillRect(b, QColor(0x30, 0x40, 0x70));
        p.setPen(QColor(0x10, 0x18, 0x30));
        p.drawRect(b.adjusted(0, 0, -1, -1));
        const QRect inner = b.adjusted(40, 3, -40, -3);
        p.fillRect(inner, l.fill);
        p.drawRect(inner.adjusted(0, 0, -1, -1));
        p.setFont(l.highlight ? large : normal);
        const QFontMetrics& m = l.highlight ? largeMetrics : normalMetrics;
        const int row1 = inner.top() + m.ascent() + 2, row2 = row1 + m.height();
        p.setPen(l.text);
        p.drawText(inner.left() + 5, row1, l.startTime);
        if (!l.cartNumber.isEmpty())
            p.drawText(inner.left() + 5, row2, l.cartNumber);
        p.drawText(inner.left() + 120, row1, l.text1);
        p.drawText(inner.left() + 120, row2, l.text2);
        p.setPen(l.length);
        p.drawText(inner.right() - 200, row1, l.lengthText);
        p.drawText(inner.right() - 120, row1, l.intro);
        p.drawText(inner.right() - 60, row1, l.ending);
        if (!l.unedited.isEmpty()) {
            p.setFont(struck);
            p.drawText(inner.right() - 200, row2, l.unedited);
        }
        if (!l.info.isNull())
            p.drawImage(b.left() + 12, b.top() + 4, l.info);
        if (!l.type.isNull())
            p.drawImage(inner.left() + 75, inner.top() + 2, l.type);
        if (!l.status.isNull())
            p.drawImage(b.right() - 36, b.top() + 4, l.status);
        if (!l.overlay.isNull())
            p.drawImage(b.right() - 36, b.top() + 4, l.overlay);
    }
    if (stripTop >= 0)
        p.fillRect(QRect(2, stripTop, 8, image.height() - stripTop), QColor(0xf0, 0x90, 0x30));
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
    const std::vector<PlainLine> lines = plainLines(*window);
    QImage plain(window->picLog->size(), QImage::Format_ARGB32_Premultiplied);

    const auto pair = benchstats::alternate(
        kRounds,
        [&] {
            QElapsedTimer t;
            t.start();
            window->UpdateDisplay(true, false, true);
            return t.nsecsElapsed() / 1e6;
        },
        [&] {
            QElapsedTimer t;
            t.start();
            paintPlain(plain, lines);
            return t.nsecsElapsed() / 1e6;
        });
    const QString what = QStringLiteral("Full redraw of the log window, %1 lines (%2x%3)")
                             .arg(window->NumberVisibleLogLines)
                             .arg(window->picLog->width())
                             .arg(window->picLog->height());
    benchstats::report(qPrintable(what), "redraw from the display cache", "plain QPainter of the same lines",
                       "ms", pair, kRedrawGoal);
    std::printf("  (the redraw takes %.3f of a 16 ms frame)\n", pair.measured.median() / kFrameMs);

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
