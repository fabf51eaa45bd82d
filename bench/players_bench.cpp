// CPU of the players and the recorder on the sound server, beside aplay and
// arecord doing the same with the same ALSA period and buffer: one player
// beside one aplay, three players at once beside three aplay processes, and a
// recording beside arecord. Both sides are measured alike in steady state: the
// run time of every thread of the process (or processes) from second 2 to
// second 10 of a 12 s play, so neither side's start-up counts. Medians of
// alternating rounds, with their spread, and the ratio to the baseline (goal:
// within 1.5x).
//
// Needs the audio bed:
//   export XDG_RUNTIME_DIR=$(mktemp -d); scripts/audio-bed start; eval "$(scripts/audio-bed env)"
//   build-rel/bin/bench_players [rounds]; scripts/audio-bed stop
#include "platform/jor/cJorAudioFile.h"
#include "platform/sorrel/players/cPlayers.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 12.0;
constexpr double kFrom = 2.0, kTo = 10.0; // the steady window
constexpr uint32_t kPeriod = 1024, kBuffer = 4096;

// Seconds every thread of a process has run, from the scheduler's own count.
double runSeconds(pid_t pid)
{
    double total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(t) + QStringLiteral("/schedstat"));
        if (f.open(QIODevice::ReadOnly))
            total += f.readAll().split(' ').value(0).toDouble() / 1e9;
    }
    return total;
}

double runSeconds(const std::vector<pid_t>& pids)
{
    double total = 0;
    for (pid_t p : pids)
        total += runSeconds(p);
    return total;
}

double since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

QString toneFile(const QString& dir, double hz)
{
    const QString path = dir + QStringLiteral("/tone%1.wav").arg(int(hz));
    std::vector<int16_t> s(size_t(kRate * kSeconds) * 2);
    for (size_t i = 0; i < s.size() / 2; ++i)
        s[i * 2] = s[i * 2 + 1] = int16_t(8000 * std::sin(2 * M_PI * hz * double(i) / kRate));
    cJorAudioFile f;
    f.SetPCMFormat(kRate, 2, 16);
    f.CreateFile(path, jftWav);
    f.WriteSamples(s);
    f.CloseFile();
    return path;
}

// CPU seconds, over the steady window, of child processes running these
// command lines at once.
double children(const std::vector<std::vector<std::string>>& commands)
{
    std::vector<pid_t> pids;
    const auto began = std::chrono::steady_clock::now();
    for (const auto& c : commands) {
        const pid_t pid = fork();
        if (pid == 0) {
            std::vector<char*> argv;
            for (const auto& a : c)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            freopen("/dev/null", "w", stderr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        pids.push_back(pid);
    }
    while (since(began) < kFrom)
        QThread::msleep(5);
    const double from = runSeconds(pids);
    while (since(began) < kTo)
        QThread::msleep(5);
    const double spent = runSeconds(pids) - from;
    for (pid_t p : pids)
        waitpid(p, nullptr, 0);
    return spent;
}

double ours(const std::function<void(cPlayers&)>& start, const std::function<bool(cPlayers&)>& done)
{
    auto settings = std::make_shared<cAudioSettings>();
    settings->NumberPlayers = 3;
    cPlayers players;
    players.setAudioSettings(settings);
    players.Initialise();
    for (int16_t i = 1; i <= 3; ++i) {
        players.Item(i)->PeriodFrames = kPeriod;
        players.Item(i)->BufferFrames = kBuffer;
    }
    players.Recorder()->PeriodFrames = kPeriod;
    players.Recorder()->BufferFrames = kBuffer;
    // The event loop sleeps between the players' own events, as in the program;
    // it wakes for the two readings and, ten times a second, to see the end.
    double from = -1, to = -1;
    QEventLoop loop;
    QTimer::singleShot(int(kFrom * 1000), &loop, [&] { from = runSeconds(getpid()); });
    QTimer::singleShot(int(kTo * 1000), &loop, [&] { to = runSeconds(getpid()); });
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (to >= 0 && done(players))
            loop.quit();
    });
    check.start(100);
    start(players);
    loop.exec();
    return from >= 0 && to >= 0 ? to - from : -1.0;
}

struct Figures {
    std::vector<double> mine, base;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void report(const char* name, const Figures& f)
{
    const double m = median(f.mine), b = median(f.base);
    std::printf("%-34s ours %.3f s CPU [%.3f..%.3f]  baseline %.3f s [%.3f..%.3f]  ratio %.2fx (goal 1.5x)\n",
                name, m, *std::min_element(f.mine.begin(), f.mine.end()),
                *std::max_element(f.mine.begin(), f.mine.end()), b,
                *std::min_element(f.base.begin(), f.base.end()),
                *std::max_element(f.base.begin(), f.base.end()), b > 0 ? m / b : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = QDir::tempPath() + QStringLiteral("/kz-bench-players");
    QDir().mkpath(dir);
    const QString files[3] = {toneFile(dir, 440), toneFile(dir, 550), toneFile(dir, 660)};
    auto cartOf = [&](int i) {
        auto item = std::make_shared<cHDItem>();
        item->HDReference = QString::number(i + 1);
        item->AudioFileName = files[i];
        return item;
    };
    auto aplay = [&](int i) {
        return std::vector<std::string>{"aplay",
                                        "-q",
                                        "-D",
                                        "default",
                                        "--period-size=1024",
                                        "--buffer-size=4096",
                                        files[i].toStdString()};
    };
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    Figures one, three, record;
    for (int r = 0; r < rounds; ++r) {
        // Alternating: ours, then the baseline, each round.
        one.mine.push_back(ours([&](cPlayers& p) { p.Item(1)->Play(cartOf(0)); },
                                [](cPlayers& p) { return p.Item(1)->State() == psStopped; }));
        one.base.push_back(children({aplay(0)}));
        three.mine.push_back(ours(
            [&](cPlayers& p) {
                for (int16_t i = 1; i <= 3; ++i)
                    p.Item(i)->Play(cartOf(i - 1));
            },
            [](cPlayers& p) {
                return p.Item(1)->State() == psStopped && p.Item(2)->State() == psStopped &&
                       p.Item(3)->State() == psStopped;
            }));
        three.base.push_back(children({aplay(0), aplay(1), aplay(2)}));
        const auto began = std::make_shared<std::chrono::steady_clock::time_point>();
        record.mine.push_back(ours(
            [&](cPlayers& p) {
                auto item = std::make_shared<cHDItem>();
                item->HDReference = "9";
                item->AudioFileName = dir + "/rec.wav";
                cAudioFormat wav;
                wav.FormatType = 2;
                p.Recorder()->StartRecording(item, wav, 0, 0, QString());
                *began = std::chrono::steady_clock::now();
            },
            [&](cPlayers& p) {
                if (std::chrono::steady_clock::now() - *began < std::chrono::duration<double>(kSeconds))
                    return false;
                p.Recorder()->Stop(cRecorder::kAbandon);
                return true;
            }));
        record.base.push_back(children(
            {{"arecord", "-q", "-D", "default", "-f", "S16_LE", "-r", "44100", "-c", "2",
              "--period-size=1024", "--buffer-size=4096", "-d", "12", (dir + "/arec.wav").toStdString()}}));
    }
    std::printf("%d rounds of %.0f s, CPU from %.0f s to %.0f s, period %u, buffer %u frames\n", rounds,
                kSeconds, kFrom, kTo, kPeriod, kBuffer);
    report("one player vs aplay", one);
    report("three players vs three aplay", three);
    report("recording vs arecord", record);
    return 0;
}
