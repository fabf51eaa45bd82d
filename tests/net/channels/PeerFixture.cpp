// The peer fixture of the channel tests.
#include "PeerFixture.h"

#include "TestEnv.h"
#include "net/modCrypt.h"
#include "platform/os/OleDate.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cDatabaseList.h"
#include "platform/sorrel/cLogItems.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

namespace kztest {

namespace {
// Builds one sample station per process, gives each fixture its own copy, serves that copy from an
// in-process peer and points a command channel at it. SetUp wires the channel's signals to strings
// in mEvents; openStation then connects, logs in and selects a database, so it has to come after
// SetUp. Tests compare what the channel returns with the peer's store, and read the lines it sent
// through lastSent, which hands them to parseSentLine. The sample is laid out from the current OLE
// day, and mDay is taken from the same function.
int sampleDay()
{
    return kzos::oleDay(kzos::oleNow());
}
} // namespace

QString sampleStationTemplate()
{
    static const QString folder = [] {
        const QString dir = newTempDir(QStringLiteral("sample"));
        QString error;
        if (!peer::createSampleStation(dir, &error, sampleDay()))
            ADD_FAILURE() << error.toStdString();
        return dir;
    }();
    return folder;
}

QString SentLine::value(const QString& name) const
{
    // The first match wins. A missing name gives a null QString, which compares equal to an empty
    // one, so presence is checked through names().
    for (const auto& [n, v] : Attributes)
        if (n == name)
            return v;
    return QString();
}

QStringList SentLine::names() const
{
    QStringList list;
    for (const auto& a : Attributes)
        list.append(a.first);
    return list;
}

SentLine parseSentLine(const QString& line)
{
    SentLine sent;
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return sent;
    sent.Keyword = words[0];
    sent.MsgID = chtext::readAttribute(line, QStringLiteral("msgid"));
    sent.HasParams = line.contains(QStringLiteral(" params="));
    const QString params = chtext::readAttribute(line, QStringLiteral("params"));
    // Escaped values hold no blank, so the list splits at its blanks.
    for (const QString& entry : params.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        // Unescaping comes after the split at the first '=', so blanks and '=' inside a value
        // cannot be taken for separators.
        sent.Attributes.append({entry.left(eq), cGeneralFunctions::UnescapeText(entry.mid(eq + 1))});
    }
    return sent;
}

QString copySampleStation()
{
    const QString folder = newTempDir(QStringLiteral("station"));
    const QString source = sampleStationTemplate();
    if (!QFile::copy(source + QStringLiteral("/station.sqlite"), folder + QStringLiteral("/station.sqlite")))
        return QString();
    QFile::copy(source + QStringLiteral("/kiv.prx"), folder + QStringLiteral("/kiv.prx"));
    QDir().mkpath(folder + QStringLiteral("/audio"));
    for (const QString& name : QDir(source + QStringLiteral("/audio")).entryList(QDir::Files))
        QFile::copy(source + QStringLiteral("/audio/") + name, folder + QStringLiteral("/audio/") + name);
    return folder;
}

void PeerFixture::SetUp()
{
    mDay = sampleDay();
    mFolder = copySampleStation();
    ASSERT_FALSE(mFolder.isEmpty());

    mPeer = std::make_unique<peer::StationPeer>();
    QString error;
    ASSERT_TRUE(mPeer->openStation(mFolder, &error)) << error.toStdString();
    // Port 0 lets the system pick a free port; openStation asks the peer for the real one through
    // commandPort().
    ASSERT_TRUE(mPeer->listen(QHostAddress::LocalHost, 0, 0, &error)) << error.toStdString();

    mSettings = std::make_shared<cKivClientSettings>();
    mSettings->PRXFile = newTempDir(QStringLiteral("kiv")) + QStringLiteral("/kiv.prx");
    mChannel = std::make_unique<cNetClientCmdChannel>();
    mChannel->setSettings(mSettings);
    mChannel->Globals.SetCurrentUser = [this](std::shared_ptr<cUser> user) {
        mCurrentUser = std::move(user);
    };
    mChannel->Globals.SetLastHDReference = [this](const QString& ref) { mLastHDReference = ref; };
    // Reads the member at each call, so a test can flip mStationLogOpen after SetUp.
    mChannel->Globals.IsStationLogOpen = [this] { return mStationLogOpen; };
    mChannel->Globals.GetHDAudioFileName = [](const QString& ref) {
        return QStringLiteral("/cache/tal%1.wav").arg(ref);
    };

    auto* c = mChannel.get();
    auto note = [this](const QString& e) { mEvents.append(e); };
    QObject::connect(c, &cNetClientCmdChannel::Connected, [note] { note(QStringLiteral("Connected")); });
    QObject::connect(c, &cNetClientCmdChannel::ConnectionFail,
                     [note](const QString& r) { note(QStringLiteral("ConnectionFail:") + r); });
    QObject::connect(c, &cNetClientCmdChannel::ConnectionClose,
                     [note] { note(QStringLiteral("ConnectionClose")); });
    QObject::connect(c, &cNetClientCmdChannel::DatabaseClosed,
                     [note] { note(QStringLiteral("DatabaseClosed")); });
    QObject::connect(c, &cNetClientCmdChannel::NetworkActive, [note](bool on) {
        note(on ? QStringLiteral("NetworkActive:1") : QStringLiteral("NetworkActive:0"));
    });
    QObject::connect(c, &cNetClientCmdChannel::RequestStarted,
                     [note] { note(QStringLiteral("RequestStarted")); });
    QObject::connect(c, &cNetClientCmdChannel::RequestComplete,
                     [note] { note(QStringLiteral("RequestComplete")); });
    QObject::connect(c, &cNetClientCmdChannel::DatabaseOpened,
                     [this, note](const std::shared_ptr<cDatabaseInfo>& info) {
                         mOpened = info;
                         note(QStringLiteral("DatabaseOpened:") + (info ? info->Name : QString()));
                     });
    QObject::connect(c, &cNetClientCmdChannel::DatabaseOpenFail,
                     [this, note](const std::shared_ptr<cDatabaseInfo>& info, const QString& reason) {
                         mOpenFailReason = reason;
                         note(QStringLiteral("DatabaseOpenFail:") +
                              (info ? info->Name : QStringLiteral("-")) + QLatin1Char(':') + reason);
                     });
    // A functor connected without a receiver object runs inside the emit, so the name written to
    // chosen is there when the signal returns to the channel.
    QObject::connect(c, &cNetClientCmdChannel::ChooseDatabase,
                     [this, note](const std::shared_ptr<cDatabaseList>& list, QString& chosen) {
                         note(QStringLiteral("ChooseDatabase:%1").arg(list ? list->Count() : -1));
                         chosen = mChoice;
                     });
    // Twelve items with the flag set are noted as LogSection:12:1; a null list counts as -1.
    QObject::connect(
        c, &cNetClientCmdChannel::LogSection, [note](const std::shared_ptr<cLogItems>& items, bool d) {
            note(QStringLiteral("LogSection:%1:%2").arg(items ? items->Count() : -1).arg(d ? 1 : 0));
        });
    QObject::connect(c, &cNetClientCmdChannel::LogItemSaved,
                     [note] { note(QStringLiteral("LogItemSaved")); });
}

void PeerFixture::TearDown()
{
    // The handlers write to mEvents, which is declared after mChannel and so would be destroyed
    // before it. Resetting the channel here lets anything it emits while closing still find the
    // list alive.
    mChannel.reset();
    mPeer.reset();
    QCoreApplication::processEvents();
}

bool PeerFixture::waitFor(const std::function<bool()>& cond, int ms)
{
    QElapsedTimer timer;
    timer.start();
    // cond is tested before the clock, so one that already holds returns without running the loop;
    // the test after the loop catches one that came true in the last pass.
    while (!cond() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return cond();
}

void PeerFixture::openStation(const QString& database)
{
    ASSERT_TRUE(mChannel->Connect(QStringLiteral("127.0.0.1"), mPeer->commandPort()));
    // Login returns 0 on success and is given the MD5 text of the password, not the password.
    ASSERT_EQ(mChannel->Login(QString::fromLatin1(peer::kSampleUser),
                              modCrypt::MD5String(QString::fromLatin1(peer::kSamplePassword))),
              0);
    ASSERT_TRUE(mChannel->SelectDatabase(database));
    ASSERT_TRUE(mOpened && mOpened->Name == database);
    // Drops the events of connecting and opening, so a test sees just those of its own requests.
    mEvents.clear();
}

SentLine PeerFixture::lastSent(const QString& keyword) const
{
    const QStringList lines = mPeer->receivedLines();
    // Searched from the newest line back. The blank after the keyword keeps a longer keyword with
    // the same beginning from matching; no match gives an empty SentLine.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (it->startsWith(keyword + QLatin1Char(' ')) || *it == keyword)
            return parseSentLine(*it);
    return SentLine();
}

double PeerFixture::itemOfType(int32_t type, int hourOffset) const
{
    peer::StationStore& store = mPeer->store();
    const double hour = mDay + hourOffset / 24.0;
    // The range ends 1e-7 of a day, about 9 ms, before the next hour, so an item exactly on that
    // hour stays out; a count of 0 sets no limit.
    for (const auto& row : store.items(QStringLiteral("Main"), hour, hour + 1.0 / 24.0 - 1e-7, 0))
        if (row.Type == type)
            return row.Reference;
    return 0;
}

} // namespace kztest
