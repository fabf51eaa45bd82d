// Carts over the wire against the station peer: downloads into the cache with
// their markers and time stamps, uploads of recordings, the retry on a taken
// cart, and transfers that are cut, damaged or cancelled.
#include "tests/net/channels/PeerFixture.h"

#include "audio/cAudioCompress.h"
#include "general/kzGeneral.h"
#include "net/CacheMarkerFile.h"
#include "net/cRemoteConnection.h"
#include "net/modCrypt.h"
#include "platform/os/Folders.h"
#include "platform/os/OleDate.h"
#include "platform/sorrel/cHDItem.h"
#include "tests/platform/jor/AudioFixtures.h"

#include "TestEnv.h"
#include "platform/sorrel/cLogItem.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace kztest;
using namespace kzaudiotest;

class CartsTest : public ::testing::Test {
public:
    void SetUp() override
    {
        mFolder = newTempDir(QStringLiteral("station"));
        const QString source = sampleStationTemplate();
        ASSERT_TRUE(QFile::copy(source + "/station.sqlite", mFolder + "/station.sqlite"));
        QFile::copy(source + "/kiv.prx", mFolder + "/kiv.prx");
        QDir().mkpath(mFolder + "/audio");
        for (const QString& name : QDir(source + "/audio").entryList(QDir::Files))
            QFile::copy(source + "/audio/" + name, mFolder + "/audio/" + name);
        mPeer = std::make_unique<peer::StationPeer>();
        QString error;
        ASSERT_TRUE(mPeer->openStation(mFolder, &error)) << error.toStdString();
        ASSERT_TRUE(mPeer->listen(QHostAddress::LocalHost, 0, 0, &error)) << error.toStdString();

        mSettings = std::make_shared<cKivClientSettings>();
        mSettings->PRXFile = newTempDir(QStringLiteral("kiv")) + "/kiv.prx";
        mSettings->CachePath = newTempDir(QStringLiteral("cache"));
        mSettings->ServerAddress = QStringLiteral("127.0.0.1");
        mSettings->ServerPort = mPeer->commandPort();
        mSettings->ServerDataPort = mPeer->dataPort();
        mConn = std::make_unique<cRemoteConnection>();
        mConn->setSettings(mSettings);
        ch = mConn->CommandChannel();
        ch->setRequestIdleLimit(std::chrono::milliseconds(3000));

        auto note = [this](const QString& e) { mEvents.append(e); };
        QObject::connect(
            ch, &cNetClientCmdChannel::HDItemUnavailable,
            [note](const QString& ref, const QString& why) { note("Unavailable:" + ref + ":" + why); });
        QObject::connect(ch, &cNetClientCmdChannel::HDDownloadComplete, [note](const QString& ref, bool c) {
            note(QString("DownloadComplete:%1:%2").arg(ref).arg(c));
        });
        QObject::connect(ch, &cNetClientCmdChannel::HDDownloadProgress,
                         [this](const QString&, int16_t, bool& cancel) { cancel = mCancelDownload; });
        QObject::connect(ch, &cNetClientCmdChannel::HDUploadProgress,
                         [this](const QString&, int16_t, bool& cancel) { cancel = mCancelUpload; });
        QObject::connect(ch, &cNetClientCmdChannel::HDDownloadPrepareProgress,
                         [note](const QString&, int16_t) { note("PrepareProgress"); });
        QObject::connect(ch, &cNetClientCmdChannel::PeakScanFinished, [note] { note("PeakScanFinished"); });
        QObject::connect(ch, &cNetClientCmdChannel::HDUploadComplete,
                         [note](const QString& ref) { note("UploadComplete:" + ref); });

        ASSERT_TRUE(ch->Connect(QStringLiteral("127.0.0.1"), mPeer->commandPort()));
        ASSERT_EQ(ch->Login(QString::fromLatin1(peer::kSampleUser),
                            modCrypt::MD5String(QString::fromLatin1(peer::kSamplePassword))),
                  0);
        ASSERT_TRUE(ch->SelectDatabase(QStringLiteral("Main")));
        mEvents.clear();
    }
    void TearDown() override
    {
        mConn.reset();
        mPeer.reset();
        QCoreApplication::processEvents();
    }

    QString base(const QString& ref) { return mSettings->GetHDRefBaseFilename(ref); }
    int getAudioRequests() const
    {
        return static_cast<int>(mPeer->receivedLines().filter(QRegularExpression("^KIVC_GETAUDIO ")).size());
    }
    QStringList cacheFiles() const
    {
        QStringList files;
        QDirIterator it(mSettings->CachePath, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QFileInfo(it.next()).fileName();
        files.sort();
        return files;
    }
    SentLine lastSent(const QString& keyword) const
    {
        const QStringList lines = mPeer->receivedLines();
        for (auto it = lines.crbegin(); it != lines.crend(); ++it)
            if (it->startsWith(keyword + QLatin1Char(' ')))
                return parseSentLine(*it);
        return SentLine();
    }
    // The in-process peer stores an upload after the client has sent it.
    bool waitForFile(const QString& path)
    {
        QElapsedTimer timer;
        timer.start();
        while (!QFileInfo::exists(path) && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        return QFileInfo::exists(path);
    }
    double serverModified(int cart) { return mPeer->store().cart("Main", cart)->Modified; }

    QString mFolder;
    std::unique_ptr<peer::StationPeer> mPeer;
    std::shared_ptr<cKivClientSettings> mSettings;
    std::unique_ptr<cRemoteConnection> mConn;
    cNetClientCmdChannel* ch = nullptr;
    QStringList mEvents;
    bool mCancelDownload = false;
    bool mCancelUpload = false;
};

TEST_F(CartsTest, DownloadCachesDecodedAudioWithMarkerServerTimeAndPeaks)
{
    ASSERT_TRUE(mConn->UpdateHDCache("3", -1));
    const QString wav = base("3") + ".wav";
    const Decoded d = readAll(wav);
    ASSERT_TRUE(d.ok);
    EXPECT_NEAR(double(d.frames()) / d.rate, 1.0, 0.1);
    EXPECT_EQ(CacheMarkerFile::ReadCacheMarkerAudioParts(base("3") + ".dlf"), -1);
    const double stamped = kzos::dateTimeToOle(QFileInfo(wav).lastModified());
    EXPECT_LE(std::fabs(stamped - serverModified(3)) * 86400.0, 1.0);
    EXPECT_FALSE(QFileInfo::exists(base("3") + ".wma"));
    EXPECT_TRUE(mEvents.contains("PeakScanFinished"));
    // The peer's keep-alives while it prepared the audio reached the caller.
    EXPECT_TRUE(mEvents.contains("PrepareProgress"));
    EXPECT_TRUE(mEvents.contains("DownloadComplete:3:0"));
    EXPECT_FALSE(cacheFiles().filter(QRegularExpression("\\.ppk$")).isEmpty())
        << cacheFiles().join(' ').toStdString();

    // Current and complete: nothing more is fetched.
    const int before = getAudioRequests();
    EXPECT_TRUE(mConn->UpdateHDCache("3", -1));
    EXPECT_TRUE(mConn->UpdateHDCache("3", 1));
    EXPECT_EQ(getAudioRequests(), before);
}

TEST_F(CartsTest, StaleOrIncompleteCacheFetchesAgain)
{
    struct Case {
        const char* name;
        int markerParts;
        int asked;
        int secondsOff;
        bool fetches;
    };
    const Case cases[] = {
        {"whole marker serves the intro", -1, 1, 0, false},
        {"intro marker lacks the extro", 1, 4, 0, true},
        {"intro marker lacks the whole file", 1, -1, 0, true},
        {"two seconds older is current", -1, -1, -2, false},
        {"two seconds newer is current", -1, -1, 2, false},
        {"three seconds apart is stale", -1, -1, 3, true},
    };
    ASSERT_TRUE(mConn->UpdateHDCache("4", -1));
    const QString wav = base("4") + ".wav";
    const QDateTime server = kzos::oleToDateTime(serverModified(4));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CacheMarkerFile::WriteCacheMarker(base("4") + ".dlf", c.markerParts);
        {
            QFile f(wav);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(server.addSecs(c.secondsOff), QFileDevice::FileModificationTime));
        }
        const int before = getAudioRequests();
        EXPECT_TRUE(mConn->UpdateHDCache("4", c.asked));
        EXPECT_EQ(getAudioRequests() - before, c.fetches ? 1 : 0);
    }
    // A marker without its file, and a file without its marker.
    QFile::remove(wav);
    int before = getAudioRequests();
    EXPECT_TRUE(mConn->UpdateHDCache("4", -1));
    EXPECT_EQ(getAudioRequests() - before, 1);
    QFile::remove(base("4") + ".dlf");
    before = getAudioRequests();
    EXPECT_TRUE(mConn->UpdateHDCache("4", -1));
    EXPECT_EQ(getAudioRequests() - before, 1);
}

TEST_F(CartsTest, FailedDownloadsLeaveNothingInTheCache)
{
    struct Case {
        const char* name;
        std::function<void(CartsTest&)> arrange;
    };
    const Case cases[] = {
        {"cut part way", [](CartsTest& t) { t.mPeer->faults().CutDataAfter = 3000; }},
        {"damaged compressed audio", [](CartsTest& t) { t.mPeer->faults().CorruptPreparedAudio = true; }},
        {"cancelled", [](CartsTest& t) { t.mCancelDownload = true; }},
        {"stalled part way",
         [](CartsTest& t) {
             t.mPeer->faults().StallDataAfter = 3000;
             t.ch->setRequestIdleLimit(std::chrono::milliseconds(300));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mPeer->faults() = peer::PeerFaults();
        mCancelDownload = false;
        mEvents.clear();
        c.arrange(*this);
        EXPECT_FALSE(mConn->UpdateHDCache("5", -1));
        EXPECT_TRUE(mEvents.contains("Unavailable:5:No audio file was received"))
            << mEvents.join(' ').toStdString();
        EXPECT_TRUE(mEvents.contains("DownloadComplete:5:1"));
        EXPECT_FALSE(QFileInfo::exists(base("5") + ".wav"));
        EXPECT_FALSE(QFileInfo::exists(base("5") + ".wma"));
        EXPECT_FALSE(QFileInfo::exists(base("5") + ".dlf"));
    }
    // The channel still works after the failures.
    mPeer->faults() = peer::PeerFaults();
    ch->setRequestIdleLimit(std::chrono::milliseconds(3000));
    mCancelDownload = false;
    EXPECT_TRUE(mConn->UpdateHDCache("5", -1));
}

TEST_F(CartsTest, UnknownCartAndFactsOnly)
{
    EXPECT_EQ(ch->GetAudio("777", 3, true, -1), nullptr);
    EXPECT_TRUE(mEvents.contains("Unavailable:777:The cart does not exist"));
    EXPECT_TRUE(mEvents.contains("DownloadComplete:777:1"));
    mEvents.clear();
    auto item = ch->GetAudio("6", 3, false, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->AudioFileName, base("6") + ".wav");
    EXPECT_FALSE(QFileInfo::exists(item->AudioFileName));
    EXPECT_EQ(mEvents, QStringList{"DownloadComplete:6:0"});
}

class UploadTest : public CartsTest {
protected:
    QString record(const QString& ref, double seconds, double hz)
    {
        const QString wav = base(ref) + ".wav";
        EXPECT_TRUE(writeWav(wav, 44100, 2, tone(44100, 2, seconds, hz, 50)));
        return wav;
    }
    // Zero crossings per second of the first channel: twice the tone's frequency.
    static double toneOf(const Decoded& d)
    {
        int64_t crossings = 0;
        for (int64_t i = 1; i < d.frames(); ++i)
            if ((d.samples[(i - 1) * d.channels] < 0) != (d.samples[i * d.channels] < 0))
                ++crossings;
        return double(crossings) / 2.0 / (double(d.frames()) / d.rate);
    }
};

TEST_F(UploadTest, RecordingArrivesCompressedAndDecodesToTheTone)
{
    const QString wav = record("600", 3.0, 440.0);
    auto item = std::make_shared<cHDItem>();
    item->HDReference = "600";
    item->Title = "Link";
    QString ref = "600";
    ASSERT_TRUE(ch->SaveAudio(ref, item, 3, false, true));
    EXPECT_EQ(ref, "600");
    EXPECT_TRUE(mEvents.contains("UploadComplete:600"));
    const QString received = mFolder + "/audio/600.upload.wma";
    ASSERT_TRUE(waitForFile(received));
    cAudioCompress decoder;
    decoder.WMAPrxFile = kzos::findResource("kiv.prx");
    const QString decoded = newTempDir() + "/600.wav";
    ASSERT_TRUE(decoder.DeCompressFile(received, decoded, -1, 0));
    const Decoded d = readAll(decoded);
    ASSERT_TRUE(d.ok);
    EXPECT_NEAR(double(d.frames()) / d.rate, 3.0, 0.1);
    EXPECT_NEAR(toneOf(d), 440.0, 10.0);
    EXPECT_EQ(CacheMarkerFile::ReadCacheMarkerAudioParts(base("600") + ".dlf"), -1);
    EXPECT_FALSE(QFileInfo::exists(base("600") + ".wma"));
    EXPECT_TRUE(QFileInfo::exists(wav));
    ASSERT_TRUE(mPeer->store().cart("Main", 600));
}

TEST_F(UploadTest, TakenCartRetriesOnTheFirstEmptyOneAndMovesTheRecording)
{
    // Carts 1 to 8 hold songs; the first empty one from 3 on comes after them.
    record("3", 1.0, 330.0);
    auto item = std::make_shared<cHDItem>();
    item->HDReference = "3";
    QString ref = "3";
    ASSERT_TRUE(ch->SaveAudio(ref, item, 3, false, true));
    EXPECT_NE(ref, "3");
    EXPECT_EQ(item->HDReference, ref);
    EXPECT_FALSE(QFileInfo::exists(base("3") + ".wav"));
    EXPECT_TRUE(QFileInfo::exists(base(ref) + ".wav"));
    EXPECT_TRUE(waitForFile(mFolder + "/audio/" + ref + ".upload.wma"));
    EXPECT_TRUE(mPeer->store().cart("Main", ref.toInt()));
}

TEST_F(UploadTest, CancelledUploadReturnsFalseAndKeepsTheRecording)
{
    const QString wav = record("601", 2.0, 440.0);
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    mCancelUpload = true;
    auto item = std::make_shared<cHDItem>();
    QString ref = "601";
    EXPECT_FALSE(ch->SaveAudio(ref, item, 3, false, true));
    EXPECT_FALSE(QFileInfo::exists(base("601") + ".dlf"));
    EXPECT_FALSE(QFileInfo::exists(base("601") + ".wma"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(CartsTest, CartQueriesAnswerFromTheStore)
{
    EXPECT_EQ(ch->GetHDReference("1", cNetClientCmdChannel::hraFirstUsed), "1");
    EXPECT_EQ(ch->GetHDReference("1", 9), "");
    EXPECT_TRUE(lastSent("KIVC_GETHDREFERENCE").names().contains("action"));
    EXPECT_EQ(lastSent("KIVC_GETHDREFERENCE").value("action"), "");
    EXPECT_TRUE(ch->IsHDRefValid("5", "  ", ""));
    EXPECT_FALSE(lastSent("KIVC_ISHDREFVALID").names().contains("StartRef"));
    EXPECT_FALSE(ch->IsHDRefValid("5", " 12", ""));
    EXPECT_EQ(lastSent("KIVC_ISHDREFVALID").value("StartRef"), " 12");
    EXPECT_TRUE(ch->DeleteHDItem("2"));
    EXPECT_FALSE(ch->DeleteHDItem("2"));
    EXPECT_EQ(ch->GetHDItemNotes("", 1), "");
    const QString empty = ch->FindNextEmptyHDByItemType(itAbsoluteTime, 0, true);
    EXPECT_EQ(empty, "2");
    EXPECT_NE(ch->GetAudioLastModified("1"), 0);
    EXPECT_EQ(cNetClientCmdChannel::UnZipString(cNetClientCmdChannel::ZipString("a b=c")), "a b=c");
}

TEST_F(UploadTest, UnreadableRecordingIsNotUploadedAndStaysAsItWas)
{
    const QString wav = base("602") + ".wav";
    const QByteArray junk("RIFF\x10\0\0\0WAVEjunkjunk", 20);
    {
        QFile f(wav);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    auto item = std::make_shared<cHDItem>();
    QString ref = "602";
    EXPECT_FALSE(ch->SaveAudio(ref, item, 3, false, true));
    EXPECT_FALSE(mEvents.contains("UploadComplete:602"));
    EXPECT_FALSE(QFileInfo::exists(base("602") + ".dlf"));
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), junk);
    EXPECT_EQ(QDir(QFileInfo(wav).path()).entryList(QDir::Files), QStringList{QFileInfo(wav).fileName()});
}
} // namespace

TEST_F(UploadTest, AFailedDownloadAfterAWavUploadKeepsTheRecording)
{
    // With a WAV voice-link format the upload sends the recording itself; a
    // later download that gets no file must not take that name for its own.
    cAudioFormat wav;
    wav.FormatType = 2;
    wav.SampleRate = 44100;
    wav.Channels = 2;
    mPeer->store().setSetting(QStringLiteral("voicelinkformat"), wav.FormatText());
    ASSERT_EQ(ch->Login(QString::fromLatin1(peer::kSampleUser),
                        modCrypt::MD5String(QString::fromLatin1(peer::kSamplePassword))),
              0);
    ASSERT_EQ(ch->VoiceLinkFormat().FormatType, 2);
    const QString recording = record("602", 1.0, 440.0);
    auto item = std::make_shared<cHDItem>();
    QString ref = "602";
    ASSERT_TRUE(ch->SaveAudio(ref, item, 3, false, true));
    ASSERT_TRUE(QFileInfo::exists(recording));

    mPeer->faults().DataAnswerKeyword = "DEL";
    EXPECT_EQ(ch->GetAudio("5", 3, true, -1), nullptr);
    EXPECT_TRUE(mEvents.contains("Unavailable:5:No audio file was received"));
    EXPECT_TRUE(QFileInfo::exists(recording));
}

TEST_F(CartsTest, ADownloadThatNeverStopsFailsAndLeavesNothingInTheCache)
{
    mPeer->faults().EndlessData = true;
    EXPECT_EQ(ch->GetAudio("1", 3, true, -1), nullptr);
    EXPECT_TRUE(mEvents.contains("Unavailable:1:No audio file was received"));
    EXPECT_TRUE(mEvents.contains("DownloadComplete:1:1"));
    EXPECT_EQ(cacheFiles(), QStringList());
}

TEST_F(CartsTest, ASecondConnectWhileTheFirstWaitsReturnsAtOnceWithoutAnAttempt)
{
    QStringList shown;
    kzGeneral::SetMessageSink([&shown](const QString& text, kzGeneral::MessageIcon) { shown << text; });
    mPeer->faults().Delay["KIVC_CONNECT"] = 300;
    mPeer->clearReceived();
    int displays = 0;
    QObject::connect(mConn.get(), &cRemoteConnection::DisplaySettings, [&displays] { ++displays; });
    qint64 innerMs = -1;
    QTimer::singleShot(50, mConn.get(), [&] {
        QElapsedTimer inner;
        inner.start();
        mConn->Connect();
        innerMs = inner.elapsed();
    });
    mConn->Connect();
    kzGeneral::SetMessageSink({});
    ASSERT_GE(innerMs, 0) << "the nested call ran";
    EXPECT_LT(innerMs, 250);
    EXPECT_EQ(mPeer->receivedLines().filter(QRegularExpression("^KIVC_CONNECT ")).size(), 1);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(displays, 0);
    EXPECT_TRUE(ch->ServerAcceptedConnection());
    // Once the first has ended, a new one goes ahead.
    mPeer->faults().Delay.clear();
    mConn->Connect();
    EXPECT_EQ(mPeer->receivedLines().filter(QRegularExpression("^KIVC_CONNECT ")).size(), 2);
}
