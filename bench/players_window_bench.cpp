// What the window thread pays for audio, beside the plainest way to do the
// same work. Cue: a 4-minute MP3 cued in three players, the time spent in Cue
// on the window thread, the time until the cued event and the resident and
// private memory a cued player holds, beside the FFmpeg libraries called
// directly to open the same file and decode its first block (and, for the
// record, to decode all of it, as a player holding its cart in memory must).
// Each cue is measured in a fresh process. Stop: a recording from the bed's default input stopped after a
// while, the time spent in Stop on the window thread and until the take is finished, beside arecord with the
// same period and buffer ending on SIGINT. Goal: the window thread's part within one frame (16.7 ms).
//
// Needs the audio bed:
//   export XDG_RUNTIME_DIR=$(mktemp -d); scripts/audio-bed start
//   export ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:$XDG_RUNTIME_DIR/audio-bed/asoundrc
//   export PULSE_SERVER=$(scripts/audio-bed servers)
//   build/bin/bench_players_window [rounds]; scripts/audio-bed stop
#include "BenchStats.h"

#include "platform/jor/cJorAudioFile.h"
#include "platform/jor/cJorAudioFormat.h"
#include "platform/sorrel/players/cPlayers.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameMs = 1000.0 / 60;
constexpr int kPlayers = 3;

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Resident and private memory of this process, in MB.
struct Memory {
    double resident = 0, priv = 0;
};
Memory memoryNow()
{
    Memory m;
    QFile f(QStringLiteral("/proc/self/smaps_rollup"));
    if (!f.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        const double mb = parts[1].toDouble() / 1024;
        if (parts[0] == "Rss:")
            m.resident = mb;
        else if (parts[0] == "Private_Clean:" || parts[0] == "Private_Dirty:")
            m.priv += mb;
    }
    return m;
}

void pump(const std::function<bool()>& done, double limitMs = 30000)
{
    const auto start = Clock::now();
    while (!done() && msSince(start) < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

QString mp3File(const QString& dir)
{
    const QString path = dir + QStringLiteral("/four-minutes.mp3");
    if (QFile::exists(path))
        return path;
    constexpr int rate = 44100;
    cJorAudioFile f;
    cJorAudioFormat format;
    f.SetMP3Format(format);
    f.CreateFile(path, jftMp3);
    std::vector<int16_t> block(size_t(rate) * 2);
    for (int second = 0; second < 240; ++second) {
        for (int i = 0; i < rate; ++i)
            block[size_t(i) * 2] = block[size_t(i) * 2 + 1] =
                int16_t(8000 * std::sin(2 * M_PI * (440 + second) * double(i) / rate));
        f.WriteSamples(block);
    }
    f.CloseFile();
    return path;
}

// The baseline cue: the file opened by the libraries and decoded up to its
// first block; whole, the file decoded to the end and kept as 16-bit stereo.
struct PlainDecoder {
    AVFormatContext* ic = nullptr;
    AVCodecContext* dec = nullptr;
    AVPacket* pkt = nullptr;
    AVFrame* frame = nullptr;
    std::vector<int16_t> pcm;
    int stream = -1;

    bool open(const QString& file, bool whole)
    {
        if (avformat_open_input(&ic, file.toUtf8().constData(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(ic, nullptr) < 0)
            return false;
        const AVCodec* codec = nullptr;
        stream = av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (stream < 0 || !codec)
            return false;
        dec = avcodec_alloc_context3(codec);
        if (avcodec_parameters_to_context(dec, ic->streams[stream]->codecpar) < 0 ||
            avcodec_open2(dec, codec, nullptr) < 0)
            return false;
        pkt = av_packet_alloc();
        frame = av_frame_alloc();
        if (whole && ic->duration > 0)
            pcm.reserve(size_t(double(ic->duration) / AV_TIME_BASE * dec->sample_rate) * 2);
        while (av_read_frame(ic, pkt) >= 0) {
            if (pkt->stream_index == stream && avcodec_send_packet(dec, pkt) >= 0)
                while (avcodec_receive_frame(dec, frame) >= 0) {
                    // Planar float to interleaved 16-bit, the players' own form.
                    const int n = frame->nb_samples, ch = frame->ch_layout.nb_channels;
                    for (int i = 0; i < n; ++i)
                        for (int c = 0; c < 2; ++c) {
                            const float v =
                                reinterpret_cast<const float*>(frame->extended_data[std::min(c, ch - 1)])[i];
                            pcm.push_back(int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767)));
                        }
                }
            av_packet_unref(pkt);
            if (!whole && pcm.size() >= 4096 * 2)
                break;
        }
        return !pcm.empty();
    }
    ~PlainDecoder()
    {
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&dec);
        avformat_close_input(&ic);
    }
};

struct CueFigures {
    double windowMs = 0, readyMs = 0, residentMb = 0, privateMb = 0;
};

CueFigures ourCue(const QString& file)
{
    auto settings = std::make_shared<cAudioSettings>();
    settings->NumberPlayers = kPlayers;
    cPlayers players;
    players.setAudioSettings(settings);
    players.Initialise();
    QCoreApplication::processEvents();
    const Memory before = memoryNow();
    CueFigures f;
    for (int16_t i = 1; i <= kPlayers; ++i) {
        auto cart = std::make_shared<cHDItem>();
        cart->HDReference = QString::number(i);
        cart->AudioFileName = file;
        cPlayer* p = players.Item(i);
        const auto start = Clock::now();
        p->Cue(cart);
        f.windowMs += msSince(start);
        pump([p] { return !p->IsCueing(); });
        f.readyMs += msSince(start);
    }
    const Memory after = memoryNow();
    f.windowMs /= kPlayers;
    f.readyMs /= kPlayers;
    f.residentMb = (after.resident - before.resident) / kPlayers;
    f.privateMb = (after.priv - before.priv) / kPlayers;
    return f;
}

CueFigures plainCue(const QString& file, bool whole)
{
    const Memory before = memoryNow();
    std::vector<std::unique_ptr<PlainDecoder>> held;
    CueFigures f;
    for (int i = 0; i < kPlayers; ++i) {
        const auto start = Clock::now();
        auto d = std::make_unique<PlainDecoder>();
        if (!d->open(file, whole))
            return {-1, -1, 0, 0};
        f.readyMs += msSince(start);
        held.push_back(std::move(d));
    }
    const Memory after = memoryNow();
    f.readyMs /= kPlayers;
    f.windowMs = f.readyMs; // done where it is called
    f.residentMb = (after.resident - before.resident) / kPlayers;
    f.privateMb = (after.priv - before.priv) / kPlayers;
    return f;
}

constexpr uint32_t kPeriod = 1024, kBuffer = 4096;
constexpr int kRecordMs = 1500;

struct StopFigures {
    double windowMs = 0, finishedMs = 0;
};

StopFigures ourStop(const QString& dir, const char* device)
{
    cPlayers players;
    cRecorder* r = players.Recorder();
    r->DeviceName = QString::fromLatin1(device);
    r->PeriodFrames = kPeriod;
    r->BufferFrames = kBuffer;
    auto item = std::make_shared<cHDItem>();
    item->HDReference = QStringLiteral("9");
    item->AudioFileName = dir + QStringLiteral("/tal00009.wav");
    cAudioFormat wav;
    wav.FormatType = 2;
    if (!r->StartRecording(item, wav, 0, 0, QString()))
        return {-1, -1};
    const auto began = Clock::now();
    pump([&] { return msSince(began) >= kRecordMs; });
    const auto stop = Clock::now();
    r->Stop(cRecorder::kKeep);
    StopFigures f;
    f.windowMs = msSince(stop);
    pump([r] { return r->State() == psStopped; });
    f.finishedMs = msSince(stop);
    QFile::remove(r->RecordingFileName());
    return f;
}

// arecord on the same device, period and buffer, ended the way a user ends it.
double arecordStop(const QString& dir, const char* device)
{
    const std::string out = (dir + QStringLiteral("/arecord.wav")).toStdString();
    const pid_t pid = fork();
    if (pid == 0) {
        freopen("/dev/null", "w", stderr);
        execlp("arecord", "arecord", "-q", "-D", device, "-f", "S16_LE", "-r", "44100", "-c", "2",
               "--period-size=1024", "--buffer-size=4096", out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    QThread::msleep(kRecordMs);
    const auto stop = Clock::now();
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = msSince(stop);
    return WIFEXITED(status) && WEXITSTATUS(status) == 127 ? -1 : ms;
}

// Memory is taken in a process of its own for each side and round, so that
// neither side finds the other's freed memory to reuse.
CueFigures inFreshProcess(const QString& side)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--cue-memory"), side});
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return {-1, -1, 0, 0};
    const QList<QByteArray> v = child.readAllStandardOutput().simplified().split(' ');
    if (v.size() < 4)
        return {-1, -1, 0, 0};
    return {v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble()};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = QDir::tempPath() + QStringLiteral("/kz-bench-players-window");
    QDir().mkpath(dir);
    const QString mp3 = mp3File(dir);
    if (argc > 2 && std::string(argv[1]) == "--cue-memory") {
        const std::string side = argv[2];
        const CueFigures f = side == "ours" ? ourCue(mp3) : plainCue(mp3, side == "whole");
        std::printf("%f %f %f %f\n", f.windowMs, f.readyMs, f.residentMb, f.privateMb);
        return f.readyMs < 0 ? 1 : 0;
    }
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;

    std::vector<CueFigures> ours, plain, whole;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            ours.push_back(inFreshProcess(QStringLiteral("ours")));
            plain.push_back(inFreshProcess(QStringLiteral("plain")));
        } else {
            plain.push_back(inFreshProcess(QStringLiteral("plain")));
            ours.push_back(inFreshProcess(QStringLiteral("ours")));
        }
        whole.push_back(inFreshProcess(QStringLiteral("whole")));
    }
    auto series = [](const std::vector<CueFigures>& v, double CueFigures::*field) {
        benchstats::Series s;
        for (const CueFigures& f : v)
            s.values.push_back(f.*field);
        return s;
    };
    std::printf(
        "Cue of a 4-minute MP3 in each of %d players (medians of %d alternating rounds, per player)\n",
        kPlayers, rounds);
    benchstats::printSeries("ours: in Cue, window thread", series(ours, &CueFigures::windowMs), "ms");
    benchstats::printSeries("ours: until the cued event", series(ours, &CueFigures::readyMs), "ms");
    benchstats::printSeries("ours: resident memory", series(ours, &CueFigures::residentMb), "MB");
    benchstats::printSeries("ours: private memory", series(ours, &CueFigures::privateMb), "MB");
    benchstats::printSeries("FFmpeg: open, first block", series(plain, &CueFigures::readyMs), "ms");
    benchstats::printSeries("FFmpeg: resident memory", series(plain, &CueFigures::residentMb), "MB");
    benchstats::printSeries("FFmpeg: private memory", series(plain, &CueFigures::privateMb), "MB");
    benchstats::printSeries("FFmpeg: whole file decoded", series(whole, &CueFigures::readyMs), "ms");
    benchstats::printSeries("FFmpeg: whole file, resident", series(whole, &CueFigures::residentMb), "MB");
    {
        benchstats::Series ready, window;
        for (size_t i = 0; i < ours.size(); ++i) {
            ready.values.push_back(plain[i].readyMs > 0 ? ours[i].readyMs / plain[i].readyMs : 0);
            window.values.push_back(ours[i].windowMs / kFrameMs);
        }
        std::printf("  ready / FFmpeg's first block: ratio %.2f (spread %.2f .. %.2f)\n", ready.median(),
                    ready.low(), ready.high());
        std::printf("  window thread / one frame:    ratio %.3f (spread %.3f .. %.3f), goal at most 1\n",
                    window.median(), window.low(), window.high());
    }

    // The bed's default input hands its audio over a few tens of ms at a time;
    // kzbed_burst in bursts of about two seconds.
    for (const char* device : {"default", "kzbed_burst"}) {
        std::vector<StopFigures> stops;
        benchstats::Series arecord;
        for (int round = 0; round < rounds; ++round) {
            if (round % 2 == 0) {
                stops.push_back(ourStop(dir, device));
                arecord.values.push_back(arecordStop(dir, device));
            } else {
                arecord.values.push_back(arecordStop(dir, device));
                stops.push_back(ourStop(dir, device));
            }
        }
        if (stops.front().windowMs < 0) {
            std::printf("Stop on %s: the device does not record here\n", device);
            continue;
        }
        benchstats::Series window, finished, frames;
        for (const StopFigures& f : stops) {
            window.values.push_back(f.windowMs);
            finished.values.push_back(f.finishedMs);
            frames.values.push_back(f.windowMs / kFrameMs);
        }
        std::printf("Stop of a %d ms recording on %s, period %u, buffer %u (medians of %d rounds)\n",
                    kRecordMs, device, kPeriod, kBuffer, rounds);
        benchstats::printSeries("ours: in Stop, window thread", window, "ms");
        benchstats::printSeries("ours: until the take is finished", finished, "ms");
        benchstats::printSeries("arecord: SIGINT to its exit", arecord, "ms");
        std::printf("  window thread / one frame: ratio %.3f (spread %.3f .. %.3f), goal at most 1\n",
                    frames.median(), frames.low(), frames.high());
    }
    return 0;
}
