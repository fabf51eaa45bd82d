// Reply lines from the server: the channel's line framing and its reply
// dispatcher, with the log section, cart, user and database readers behind it.
#include "net/cNetClientCmdChannel.h"

#include <QByteArray>
#include <QCoreApplication>

// The reader's own entry, without a socket, and the requests the lines may answer.
struct cNetClientCmdChannelProbe {
    static void reset(cNetClientCmdChannel& c)
    {
        c.ReceiveBuffer.clear();
        c.mScanned = 0;
        c.ReaderBusy = false;
        c.ConnectionClosed = false;
        c.ServerAccepted = true;
        c.LoginStatus = 0;
        for (const char* id : {"1", "2", "3"}) {
            c.ReleaseRequest(QString::fromLatin1(id));
            c.RegisterRequest(QString::fromLatin1(id));
            c.mRequests[c.FindRequest(QString::fromLatin1(id))].Awaited = true;
        }
        c.mRequests[c.FindRequest(QStringLiteral("2"))].MaxItems = 3;
    }
    static void feed(cNetClientCmdChannel& c, const QByteArray& bytes) { c.ReadLines(bytes); }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static cNetClientCmdChannel* channel = [] {
        auto* c = new cNetClientCmdChannel;
        c->Globals.IsStationLogOpen = [] { return true; };
        c->Globals.GetHDAudioFileName = [](const QString& ref) { return QStringLiteral("/cache/") + ref; };
        return c;
    }();
    cNetClientCmdChannelProbe::reset(*channel);
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Two reads, cut where the first byte says: a line may arrive in pieces.
    const qsizetype cut = bytes.isEmpty() ? 0 : static_cast<unsigned char>(bytes[0]) % (bytes.size() + 1);
    cNetClientCmdChannelProbe::feed(*channel, bytes.left(cut));
    cNetClientCmdChannelProbe::feed(*channel, bytes.mid(cut));
    return 0;
}
