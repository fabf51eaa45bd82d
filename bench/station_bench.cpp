// Figures for the station log against the station peer on loopback: a
// 24-hour and a 7-day log section fetched and read through the station log,
// as the client's CPU time per entry, beside a one-pass parse into pairs of
// the reply bytes the peer sends for the same request (captured over a plain
// socket), written here without any of the client's code.
#include "BenchPeer.h"
#include "BenchStats.h"
#include "PlainSocket.h"
#include "TestEnv.h"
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
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using benchpeer::PeerThread;
using benchpeer::threadCpuSeconds;

namespace {

// The same value goes to the sample station and to the start of both requested sections, so the
// two change together.
constexpr int kFirstDay = 46000;
constexpr int kRounds = 7;

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Gives -1 for a character that is no hex digit, so the caller can tell a real escape from a stray
// percent sign.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// %XX undone, byte for byte.
std::string unescaped(std::string_view v)
{
    std::string out;
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        int hi, lo;
        // Both digits must be there and be hex, or the percent sign is copied as it stands: "%41"
        // becomes 4 * 16 + 1 = 65, 'A', while "%4" at the end fails the length test and stays
        // "%4". The tests run left to right, so nothing past the end is read.
        if (v[i] == '%' && i + 2 < v.size() && (hi = hexDigit(v[i + 1])) >= 0 &&
            (lo = hexDigit(v[i + 2])) >= 0) {
            out += char(hi * 16 + lo);
            // Passes the two digits; the loop's own step passes the percent sign.
            i += 2;
        } else {
            out += v[i];
        }
    }
    return out;
}

// name=value entries separated by blanks (a bare word is passed over).
Pairs splitPairs(std::string_view text)
{
    Pairs pairs;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        const size_t name = i;
        while (i < text.size() && text[i] != '=' && text[i] != ' ')
            ++i;
        // A word that ended at a blank or at the end of the text has no value. The index already
        // stands behind it, so the outer loop goes on without adding a pair.
        if (i >= text.size() || text[i] != '=')
            continue;
        // Leaves nameEnd on the equals sign and the index on the first byte of the value. The
        // value runs to the next blank, so "a=b=c" gives the name "a" and the value "b=c".
        const size_t nameEnd = i++;
        const size_t value = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        // The value is unescaped after the split, so an escaped blank ends up inside the value and
        // does not cut it in two.
        pairs.emplace_back(std::string(text.substr(name, nameEnd - name)),
                           unescaped(text.substr(value, i - value)));
    }
    return pairs;
}

struct Section {
    Pairs head;
    std::vector<Pairs> items;
    std::vector<Pairs> carts;
};

// The reply line to pairs: its own attributes, those of params, then each
// comma-separated entry and the carts inside it.
Section parseReply(std::string_view line)
{
    Section section;
    // Line ends go first: splitPairs knows blanks alone as separators and would keep them in the
    // last value.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    std::string params;
    for (auto& [name, value] : splitPairs(line))
        if (name == "params")
            params = std::move(value);
    // Without a comma the position is npos: the whole text becomes the head and the loop below
    // does not run. With "a=1,b=2,,c=3" the head is a=1, the entries are b=2 and c=3, and the
    // empty piece is skipped.
    const size_t comma = params.find(',');
    section.head = splitPairs(std::string_view(params).substr(0, comma));
    size_t at = comma;
    while (at != std::string::npos) {
        const size_t next = params.find(',', at + 1);
        const std::string_view piece = std::string_view(params).substr(
            at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        at = next;
        if (piece.empty())
            continue;
        // Escapes are nested. Splitting the line undid one layer, this call undoes the entry's
        // own, and splitPairs undoes that of each value, which leaves a cart's value ready to be
        // split once more.
        Pairs item = splitPairs(unescaped(piece));
        for (const auto& [name, value] : item)
            if (name == "HDItem" || name == "VCHDItem")
                section.carts.push_back(splitPairs(value));
        // Moved after the cart loop, which still reads the pairs.
        section.items.push_back(std::move(item));
    }
    return section;
}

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

    auto settings = benchpeer::clientSettings(folder, *peerThread);
    cNetClientCmdChannel channel;
    channel.setSettings(settings);
    auto playSys = std::make_shared<cRemotePlaySys>();
    playSys->Settings = settings;
    playSys->setCmdChannel(&channel);
    gPlaySysAudio = playSys->Audio();
    // The hooks read the globals at the moment of the call, so the log counts as open from the
    // assignment of gPlaySysLog below until its reset at the end.
    channel.Globals.IsStationLogOpen = [] { return gPlaySysLog != nullptr; };
    channel.Globals.GetHDAudioFileName = [](const QString& ref) {
        return gPlaySysAudio->GetHDAudioFileName(ref, -1);
    };
    if (!benchpeer::logIn(channel, *peerThread, QStringLiteral("Main"))) {
        return 1;
    }
    gPlaySysLog = playSys->GetNewLog();
    // What a plain client must send before it may ask for a section.
    std::vector<std::string> connectLines;
    // Copied before the loop clears the peer's list; these lines lead each replay.
    peerThread->call([&](peer::StationPeer& p) {
        for (const QString& line : p.receivedLines())
            connectLines.push_back(line.toStdString());
    });

    for (const int days : {1, 7}) {
        const double start = kFirstDay;
        // 1e-7 of a day is about 9 ms, so the range stops just short of the following midnight.
        const double end = kFirstDay + days - 1e-7;
        // The bytes the peer sends for this very request, taken over a plain socket.
        peerThread->call([](peer::StationPeer& p) { p.clearReceived(); });
        // This fetch is not timed. It makes the peer record the request lines and gives the entry
        // count that later rounds are checked against.
        std::shared_ptr<cLogItems> section = gPlaySysLog->GetLogItems(start, end, false, 0);
        if (!section) {
            std::fprintf(stderr, "no section\n");
            return 1;
        }
        std::vector<std::string> sent{connectLines};
        peerThread->call([&](peer::StationPeer& p) {
            for (const QString& line : p.receivedLines())
                sent.push_back(line.toStdString());
        });
        std::string reply;
        const std::vector<std::string> replies = plainsock::replay(peerThread->commandPort, sent);
        for (const std::string& r : replies)
            if (r.rfind("KIVS_LOGSECTION", 0) == 0)
                reply = r;
        // The replay must bring one reply for each line sent; otherwise it is out of step and the
        // captured line may belong to another request.
        if (replies.size() != sent.size() || reply.empty()) {
            std::fprintf(stderr, "cannot capture the peer's reply\n");
            return 1;
        }
        const int items = section->Count();
        // Both sides must see the same number of entries, since both costs are divided by it.
        if (parseReply(reply).items.size() != size_t(items)) {
            std::fprintf(stderr, "the captured reply holds %zu entries, the client read %d\n",
                         parseReply(reply).items.size(), items);
            return 1;
        }

        // Filled from inside the first lambda, apart from the figures that alternate collects.
        benchstats::Series display;
        const auto figures = benchstats::alternate(
            kRounds,
            [&] {
                double cpu = threadCpuSeconds();
                section = gPlaySysLog->GetLogItems(start, end, false, 0);
                cpu = threadCpuSeconds() - cpu;
                if (!section || section->Count() != items)
                    return -1.0;
                // The display path: forced so each round asks again.
                double shown = threadCpuSeconds();
                // The fetch time is already fixed in cpu, so the display cost stays out of the
                // value returned for the round.
                gPlaySysLog->UpdateCache(start, section->Count(), true);
                display.values.push_back((threadCpuSeconds() - shown) * 1e6 / items);
                // Seconds to microseconds an entry: 0.002 s over 500 entries gives 4.
                return cpu * 1e6 / items;
            },
            [&] {
                const double cpu = threadCpuSeconds();
                const Section parsed = parseReply(reply);
                const double spent = threadCpuSeconds() - cpu;
                return parsed.items.size() == size_t(items) ? spent * 1e6 / items : -1.0;
            });
        std::printf("\n%s: %d entries, reply line %zu bytes as sent\n", days == 1 ? "24 hours" : "7 days",
                    items, reply.size());
        benchstats::report("log section read, client CPU per entry", "GetLogItems (us an entry)",
                           "one-pass parse to pairs (us an entry)", "us", figures, 2.0);
        benchstats::printSeries("UpdateCache, display (us an entry)", display, "us");
    }
    // The log and audio objects go while the channel still exists, and the channel disconnects
    // while the peer still runs; the peer thread ends last.
    gPlaySysLog.reset();
    gPlaySysAudio.reset();
    channel.Disconnect();
    peerThread.reset();
    return 0;
}
