// Opening the segue editor on three cached 4-minute carts until their
// waveforms are drawn (the items read from the log, the three peak files read,
// the editor painted), beside the plainest way to the same picture: the three
// peak files read whole and their min/max lines painted into an image of the
// same size. Medians of alternating rounds with their spread, and the ratio
// to the baseline against its goal of at most 1.5x.
//   build/bin/bench_segue
#include "BenchStats.h"

#include "platform/sorrel/peak/cPeakFile.h"
#include "platform/sorrel/segue/uSegueEditor.h"
#include "station/cRemoteStationDatabase.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kRate = 44100;
constexpr double kSeconds = 240;
constexpr uint32_t kPerPeak = 441;
constexpr int kWidth = 900, kHeight = 300;

// A peak file as the scanner leaves it for a 4-minute stereo cart.
void writePeaks(const QString& path, double hz)
{
    const uint64_t frames = uint64_t(kRate * kSeconds);
    const uint64_t peaks = (frames + kPerPeak - 1) / kPerPeak;
    std::vector<int16_t> mm(peaks * 4);
    for (uint64_t i = 0; i < peaks; ++i) {
        const auto a = int16_t(20000 * std::fabs(std::sin(hz * double(i) / 100.0)) + 500);
        mm[i * 4] = mm[i * 4 + 2] = int16_t(-a);
        mm[i * 4 + 1] = mm[i * 4 + 3] = a;
    }
    tyPeakFileHeader h{};
    std::memcpy(h.Magic, "KZPK", 4);
    h.Version = cPeakFile::kVersion;
    h.SampleRate = kRate;
    h.Channels = 2;
    h.FramesPerPeak = kPerPeak;
    h.TotalFrames = frames;
    h.PeakCount = peaks;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(reinterpret_cast<const char*>(&h), sizeof h);
    f.write(reinterpret_cast<const char*>(mm.data()), qint64(mm.size() * sizeof(int16_t)));
}

class ThreeItems : public cRemoteStationDatabase {
public:
    std::vector<std::shared_ptr<cLogItem>> items;
    std::shared_ptr<cLogItem> at(double ref, int offset)
    {
        for (size_t i = 0; i + offset < items.size(); ++i)
            if (items[i]->Reference == ref)
                return std::make_shared<cLogItem>(*items[i + offset]);
        return nullptr;
    }
    std::shared_ptr<cLogItem> GetLogItem(double ref, bool) override { return at(ref, 0); }
    std::shared_ptr<cLogItem> GetNextLogItem(double ref, bool) override { return at(ref, 1); }
};

// The baseline: read each file whole, paint each row's min/max per column.
double plain(const QStringList& files)
{
    QElapsedTimer t;
    t.start();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setPen(Qt::green);
    const int rowHeight = kHeight / int(files.size());
    for (int row = 0; row < files.size(); ++row) {
        QFile f(files[row]);
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray bytes = f.readAll();
        tyPeakFileHeader h{};
        std::memcpy(&h, bytes.constData(), sizeof h);
        const auto* mm = reinterpret_cast<const int16_t*>(bytes.constData() + sizeof h);
        // The last 20 s of the first item, the first 20 s of the others.
        const double from = row == 0 ? kSeconds - 10 : 0;
        const int mid = row * rowHeight + rowHeight / 2;
        for (int x = 0; x < kWidth; ++x) {
            const uint64_t p0 = uint64_t((from + 20.0 * x / kWidth) * kRate) / kPerPeak;
            const uint64_t p1 = std::min<uint64_t>(
                h.PeakCount, uint64_t((from + 20.0 * (x + 1) / kWidth) * kRate) / kPerPeak + 1);
            int lo = 0, hi = 0;
            for (uint64_t i = p0; i < p1; ++i)
                for (int c = 0; c < 2; ++c) {
                    lo = std::min<int>(lo, mm[(i * 2 + c) * 2]);
                    hi = std::max<int>(hi, mm[(i * 2 + c) * 2 + 1]);
                }
            p.drawLine(x, mid - hi * rowHeight / 65536, x, mid - lo * rowHeight / 65536);
        }
    }
    p.end();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QStringList files;
    auto log = std::make_shared<ThreeItems>();
    const QString carts[] = {QStringLiteral("101"), QStringLiteral("901"), QStringLiteral("102")};
    for (int i = 0; i < 3; ++i) {
        const QString file = dir.filePath(QStringLiteral("PeakFiles/%1.ppk").arg(carts[i]));
        writePeaks(file, 3 + i);
        files << file;
        auto item = std::make_shared<cLogItem>();
        item->Reference = 1 + i;
        item->ItemType = i == 1 ? itVoiceLink : itSong; // the voice link in the middle
        item->HDReference = carts[i];
        item->ItemTitle = QStringLiteral("Cart %1").arg(carts[i]);
        item->ScheduledLength = float(kSeconds);
        log->items.push_back(item);
    }
    const QString base = dir.path();
    auto editorOpen = [&]() -> double {
        QElapsedTimer t;
        t.start();
        uSegueEditor editor;
        editor.resize(kWidth, kHeight);
        editor.setPlaySysLog(log);
        editor.setPeakFileSource([&](const QString& cart) { return base + "/PeakFiles/" + cart + ".ppk"; });
        double ref = 1;
        if (!editor.ShowSegue(ref, true, true) || !editor.HasWaveform(1) || !editor.HasWaveform(-1) ||
            !editor.HasWaveform(2))
            return -1;
        const QImage drawn = editor.grab().toImage();
        if (drawn.isNull())
            return -1;
        return t.nsecsElapsed() / 1e6;
    };
    // One round of each first, uncounted: the first paint of the process loads the fonts.
    if (editorOpen() < 0 || plain(files) < 0)
        return 1;
    const auto pair = benchstats::alternate(15, editorOpen, [&] { return plain(files); });
    benchstats::report("Segue editor opened on three cached 4-minute carts, waveforms drawn", "editor",
                       "plain read and paint", "ms", pair, 1.5);
    return pair.failed ? 1 : 0;
}
