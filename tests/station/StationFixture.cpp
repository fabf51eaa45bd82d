// The station fixture: a fresh copy of the sample station for every test.
#include "StationFixture.h"

#include "TestEnv.h"
#include "net/modCrypt.h"
#include "peer/SampleStation.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "general/kzGeneral.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace kztest {

namespace {

QString sampleTemplate()
{
    static const QString folder = [] {
        const QString dir = newTempDir(QStringLiteral("sample"));
        QString error;
        if (!peer::createSampleStation(dir, &error, kSampleDay))
            ADD_FAILURE() << error.toStdString();
        return dir;
    }();
    return folder;
}

void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name);
}

} // namespace

void FakeCartStore::addCart(int number, float itemLength, float audioLength)
{
    auto cart = std::make_shared<cHDItem>();
    cart->HDReference = QString::number(number);
    cart->ItemLength = itemLength;
    cart->AudioLength(1) = audioLength;
    Carts.insert(number, cart);
}

std::shared_ptr<cHDItem> FakeCartStore::requestHDItem(const QString& HDRef, int32_t)
{
    Asked.append(HDRef);
    bool ok = false;
    const int number = HDRef.toInt(&ok);
    return ok ? Carts.value(number) : nullptr;
}

void StationFixture::SetUp()
{
    mFolder = newTempDir(QStringLiteral("station"));
    const QString source = sampleTemplate();
    copyFolder(source, mFolder);
    copyFolder(source + QStringLiteral("/audio"), mFolder + QStringLiteral("/audio"));

    mPeer = std::make_unique<peer::StationPeer>();
    QString error;
    ASSERT_TRUE(mPeer->openStation(mFolder, &error)) << error.toStdString();
    ASSERT_TRUE(mPeer->listen(QHostAddress::LocalHost, 0, 0, &error)) << error.toStdString();

    mSettings = std::make_shared<cKivClientSettings>();
    mSettings->ServerAddress = QStringLiteral("127.0.0.1");
    mSettings->CachePath = newTempDir(QStringLiteral("cache"));
    mSettings->PRXFile = newTempDir(QStringLiteral("kiv")) + QStringLiteral("/kiv.prx");

    mChannel = std::make_unique<cNetClientCmdChannel>();
    mChannel->setSettings(mSettings);
    mChannel->setRequestIdleLimit(std::chrono::milliseconds(400));
    mChannel->Globals.SetLastHDReference = [](const QString& ref) { gLastHDReference = ref; };
    mChannel->Globals.IsStationLogOpen = [] { return gPlaySysLog != nullptr; };
    mChannel->Globals.GetHDAudioFileName = [](const QString& ref) {
        return gPlaySysAudio ? gPlaySysAudio->GetHDAudioFileName(ref, -1) : QString();
    };

    mPlaySys = std::make_shared<cRemotePlaySys>();
    mPlaySys->Settings = mSettings;
    mPlaySys->setCmdChannel(mChannel.get());
    gPlaySysGeneral = mPlaySys;
    gPlaySysAudio = mPlaySys->Audio();

    mLog = std::dynamic_pointer_cast<cRemoteStationDatabase>(mPlaySys->GetNewLog());
    ASSERT_TRUE(mLog);
    gPlaySysLog = mLog;
    QObject::connect(mLog.get(), &cRemoteStationDatabase::LogItemsCacheChanged, [this] { ++mCacheChanged; });

    kzGeneral::SetMessageSink([this](const QString& text, kzGeneral::MessageIcon icon) {
        mMessages.append(
            (icon == kzGeneral::MessageIcon::Information ? QStringLiteral("I:") : QStringLiteral("W:")) +
            text);
    });
    PlaySysPrompts::AskYesNoCancel = [this](const QString& question) {
        mQuestions.append(question);
        return mAnswer;
    };
}

void StationFixture::TearDown()
{
    kzGeneral::SetMessageSink(nullptr);
    PlaySysPrompts::AskYesNoCancel = nullptr;
    gPlaySysLog.reset();
    gPlaySysAudio.reset();
    gPlaySysGeneral.reset();
    mLog.reset();
    mPlaySys.reset();
    mChannel.reset();
    mPeer.reset();
    QCoreApplication::processEvents();
}

void StationFixture::openStation()
{
    ASSERT_TRUE(mChannel->Connect(QStringLiteral("127.0.0.1"), mPeer->commandPort()));
    ASSERT_EQ(mChannel->Login(QString::fromLatin1(peer::kSampleUser),
                              modCrypt::MD5String(QString::fromLatin1(peer::kSamplePassword))),
              0);
    ASSERT_TRUE(mChannel->SelectDatabase(QStringLiteral("Main")));
    clearSent();
    mCacheChanged = 0;
}

int StationFixture::sent(const QString& keyword) const
{
    int n = 0;
    for (const QString& line : mPeer->receivedLines())
        if (line.startsWith(keyword + QLatin1Char(' ')) || line == keyword)
            ++n;
    return n;
}

QString StationFixture::lastSentParam(const QString& keyword, const QString& name) const
{
    const QStringList lines = mPeer->receivedLines();
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (it->startsWith(keyword + QLatin1Char(' ')))
            return chtext::readAttribute(chtext::readAttribute(*it, QStringLiteral("params")), name);
    return QString();
}

double StationFixture::hourRef(int hour)
{
    return kSampleDay + hour / 24 + (hour % 24) / 24.0;
}

double StationFixture::at(int hour, int second)
{
    return hourRef(hour) + second * (1.0 / 86400.0);
}

QList<double> StationFixture::hourEntries(int hour) const
{
    QList<double> refs;
    for (const auto& row : mPeer->store().items(QStringLiteral("Main"), hourRef(hour), at(hour, 3599), 0))
        refs.append(row.Reference);
    return refs;
}

std::shared_ptr<cLogItem> StationFixture::stored(double reference) const
{
    const auto row = mPeer->store().item(QStringLiteral("Main"), reference);
    if (!row || row->Deleted)
        return nullptr;
    auto item = std::make_shared<cLogItem>();
    item->Deserialise(row->Text, false);
    return item;
}

void StationFixture::changeStored(double reference, const std::function<void(cLogItem&)>& change)
{
    auto row = mPeer->store().item(QStringLiteral("Main"), reference);
    ASSERT_TRUE(row) << reference;
    cLogItem item;
    item.Deserialise(row->Text, false);
    change(item);
    row->Text = item.Serialise(false);
    row->Type = item.ItemType;
    mPeer->store().putItem(QStringLiteral("Main"), *row);
}

void StationFixture::removeStored(double reference)
{
    mPeer->store().removeItem(QStringLiteral("Main"), reference);
}

} // namespace kztest
