// The message server's fixed answers, the current-item information gathered
// for the displays through a stand-in host and message server, and the
// printout of an hour to a PDF read back as text.
#include "StationFixture.h"

#include "engine/TAEFunctions.h"
#include "platform/gadwall/cRegistryFunctions.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cLogItems.h"
#include "station/CurrentItemInformation.h"
#include "station/LogHourPrinting.h"
#include "station/cOnAirControl.h"
#include "station/cPlayoutHost.h"
#include "station/frmHalyardServer.h"

#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace kztest;
using TAEFunctions::TAE_Events;
using TAEFunctions::tyTAEEvent;

namespace {

TEST(MessageServer, EveryMemberIsInertWithItsFixedAnswer)
{
    frmHalyardServer::SetInstance(nullptr);
    frmHalyardServer& server = frmHalyardServer::Instance();
    EXPECT_TRUE(server.ReleaseOnAirControl()) << "before any other member";
    EXPECT_EQ(server.RequestOnAirControl(0), QVariant(false));
    for (int round = 0; round < 2; ++round) {
        server.SendWinSockMessage(QStringLiteral("x"));
        server.SendMessageToRemote(1, 2);
        EXPECT_FALSE(server.SendMessageToNetwork(QStringLiteral("line"), true, false).isValid());
        server.SendLogItemColours(0);
        server.PerformCommand(QStringLiteral("cmd"), 0);
        server.PerformCommandPending(QStringLiteral("cmd"), QStringLiteral("tag"));
        server.SendSocialMessage(QStringLiteral("Twitter"), QStringLiteral("hi"));
        server.SendLogMode(0);
        server.SendLogStatus(0);
        server.SendOnAirStatus(0);
        server.SendLogTimeToNextSegue(0);
        server.SendLogItemsToRemotes(std::make_shared<cLogItems>(), 0);
        server.SendLogItemsToLMV(std::make_shared<cLogItems>(), true, false);
        server.SendLogScriptToRemotes(QStringLiteral("notes"), 0);
        EXPECT_FALSE(server.HaveNetworkConnection());
        EXPECT_EQ(server.GetMaxRemoteLogItemCount(), 0);
        EXPECT_TRUE(server.ReleaseOnAirControl());
        EXPECT_EQ(server.RequestOnAirControl(0), QVariant(false));
    }
    EXPECT_EQ(&server, &frmHalyardServer::Instance());
}

class FakeHost : public cPlayoutHost {
public:
    int32_t Mode = 4;
    QString Address;
    int32_t ShowNext = 0;
    int16_t NextCount = 2;
    bool WhenNotController = false;
    int32_t OnAirControlMode() override { return Mode; }
    QString LMVAddress() override { return Address; }
    int32_t LMVShowNextItemsCount() override { return ShowNext; }
    bool CanBeDisplayedNow(int32_t) override { return true; }
    bool CanBeDisplayedNext(int32_t) override { return true; }
    int16_t LMVNextItemsCount() override { return NextCount; }
    bool LMVSendWhenNotController() override { return WhenNotController; }
    bool LMVCanDisplayNow(int32_t, int32_t) override { return true; }
    bool LMVCanDisplayNext(int32_t, int32_t) override { return true; }
};

class FakeServer : public frmHalyardServer {
public:
    bool Connected = true;
    int16_t RemoteCount = 0;
    std::shared_ptr<cLogItems> Remote, OnAir, Local;
    bool HaveNetworkConnection() override { return Connected; }
    int16_t GetMaxRemoteLogItemCount() override { return RemoteCount; }
    void SendLogItemsToRemotes(const std::shared_ptr<cLogItems>& items, const QVariant&) override
    {
        Remote = items;
    }
    void SendLogItemsToLMV(const std::shared_ptr<cLogItems>& items, bool onAir, bool local) override
    {
        (onAir ? OnAir : Local) = items;
        EXPECT_NE(onAir, local);
    }
};

QList<int32_t> types(const std::shared_ptr<cLogItems>& items)
{
    QList<int32_t> out;
    for (int i = 1; items && i <= items->Count(); ++i)
        out.append(items->Item(i)->ItemType);
    return out;
}

class CurrentItemInformation : public StationFixture {
protected:
    void SetUp() override
    {
        StationFixture::SetUp();
        server = std::make_shared<FakeServer>();
        frmHalyardServer::SetInstance(server);
        TAE_Events[0] = tyTAEEvent{};
        TAE_Events[1] = tyTAEEvent{};
    }
    void TearDown() override
    {
        gPlayoutHost.reset();
        frmHalyardServer::SetInstance(nullptr);
        TAE_Events[0] = tyTAEEvent{};
        TAE_Events[1] = tyTAEEvent{};
        cRegistryFunctions::DeleteRegistryValue(cRegistryFunctions::HKEY_LOCAL_MACHINE_ROOT, lmvKey(),
                                                QStringLiteral("NumberHoursToCheck"));
        StationFixture::TearDown();
    }
    static QString lmvKey()
    {
        return QStringLiteral("Software\\Kestrane\\Talven v3\\Profiles\\Profile1\\LMV");
    }
    std::shared_ptr<FakeServer> server;
};

TEST_F(CurrentItemInformation, EarlyExitsSendNothing)
{
    openStation();
    EXPECT_FALSE(LogFunctions::SendCurrentLogItemInformation(false, false));
    // This client has no host object: every call ends there, asking the server nothing.
    EXPECT_FALSE(LogFunctions::SendCurrentLogItemInformation(true, true));
    EXPECT_EQ(sentTotal(), 0);

    gPlayoutHost = std::make_shared<FakeHost>();
    server->Connected = false;
    EXPECT_FALSE(LogFunctions::SendCurrentLogItemInformation(true, true)) << "no network connection";
    server->Connected = true;
    mLog->OnAirControl()->ControlFlags = 0;
    EXPECT_FALSE(LogFunctions::SendCurrentLogItemInformation(true, false)) << "flags 0: no on-air count";
    EXPECT_FALSE(server->Remote || server->OnAir || server->Local);
}

TEST_F(CurrentItemInformation, GathersTheCurrentAndFollowingItemsForEachDisplay)
{
    openStation();
    auto host = std::make_shared<FakeHost>();
    host->Address = QStringLiteral("127.0.0.1");
    host->ShowNext = 1;
    gPlayoutHost = host;
    mLog->OnAirControl()->ControlFlags = 1;
    server->RemoteCount = 40;
    const QList<double> hour0 = hourEntries(0);
    ASSERT_GE(hour0.size(), 4);
    TAE_Events[0].Index = hour0.at(hour0.size() - 2);

    EXPECT_TRUE(LogFunctions::SendCurrentLogItemInformation(true, true));
    ASSERT_TRUE(server->Remote && server->OnAir && server->Local);
    EXPECT_EQ(server->Remote->Item(1)->Reference, TAE_Events[0].Index);
    EXPECT_EQ(server->OnAir->Count(), host->NextCount + 1);
    EXPECT_EQ(server->Local->Count(), 1 + host->ShowNext);
    EXPECT_TRUE(types(server->Remote).contains(98)) << "remote clients get the next hour's start";
    EXPECT_FALSE(types(server->OnAir).contains(98));
    EXPECT_FALSE(types(server->Local).contains(98));
    // The default two hours: the walk ends at the start of the hour after next.
    const QList<int32_t> remoteTypes = types(server->Remote);
    EXPECT_EQ(remoteTypes.count(98), 1);
    EXPECT_LT(server->Remote->Count(), 40);
}

TEST_F(CurrentItemInformation, RulesOfTheWalk)
{
    openStation();
    auto host = std::make_shared<FakeHost>();
    gPlayoutHost = host;
    server->RemoteCount = 40;
    const QList<double> hour0 = hourEntries(0);
    ASSERT_GE(hour0.size(), 4);

    // No current item: the on-air display's first row stays empty, the rest still follow.
    mLog->OnAirControl()->ControlFlags = 1;
    TAE_Events[1].Index = hour0.at(1);
    EXPECT_TRUE(LogFunctions::SendCurrentLogItemInformation(true, false));
    ASSERT_TRUE(server->OnAir);
    EXPECT_EQ(types(server->OnAir).first(), 0);
    EXPECT_EQ(server->OnAir->Count(), host->NextCount + 1);

    // Not the controller: only with "send when not controller".
    server->OnAir.reset();
    mLog->OnAirControl()->ControlFlags = 2;
    EXPECT_FALSE(LogFunctions::SendCurrentLogItemInformation(true, false));
    host->WhenNotController = true;
    EXPECT_TRUE(LogFunctions::SendCurrentLogItemInformation(true, false));
    EXPECT_TRUE(server->OnAir);

    // With no hours to check the walk stops at the first hour start.
    cRegistryFunctions::SaveRegistryLong(cRegistryFunctions::HKEY_LOCAL_MACHINE_ROOT, lmvKey(),
                                         QStringLiteral("NumberHoursToCheck"), 0);
    TAE_Events[1] = tyTAEEvent{};
    TAE_Events[0].Index = hour0.at(hour0.size() - 2);
    EXPECT_TRUE(LogFunctions::SendCurrentLogItemInformation(false, true));
    ASSERT_TRUE(server->Remote);
    EXPECT_FALSE(types(server->Remote).contains(98));

    // A current item missing from the log ends it, sending nothing.
    server->Remote.reset();
    TAE_Events[0].Index = hourRef(0) + 0.5 / 86400.0 + 1e-7;
    EXPECT_FALSE(LogFunctions::SendCurrentLogItemInformation(false, true));
    EXPECT_FALSE(server->Remote);
}

class HourPrinting : public StationFixture {
protected:
    void SetUp() override
    {
        StationFixture::SetUp();
        ASSERT_TRUE(mDir.isValid());
        mPdf = mDir.filePath(QStringLiteral("hour.pdf"));
        LogFunctions::MakePrinter = [this] {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(mPdf);
            return printer;
        };
    }
    void TearDown() override
    {
        LogFunctions::MakePrinter = nullptr;
        StationFixture::TearDown();
    }
    QString pdfText() const
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), mPdf, QStringLiteral("-")});
        if (!p.waitForFinished(20000))
            return QString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    QTemporaryDir mDir;
    QString mPdf;
};

TEST_F(HourPrinting, RefusalsBeforeAnythingIsPrinted)
{
    gPlaySysLog.reset();
    EXPECT_FALSE(LogFunctions::PrintLogHour(hourRef(0)));
    EXPECT_TRUE(mMessages.isEmpty()) << "no station log: no message";
    gPlaySysLog = mLog;
    LogFunctions::MakePrinter = [] { return std::unique_ptr<QPrinter>(); };
    EXPECT_FALSE(LogFunctions::PrintLogHour(hourRef(0)));
    EXPECT_EQ(mMessages, QStringList{QStringLiteral("W:There are no Printers available to be printed to!")});
}

TEST_F(HourPrinting, HourGoesToThePrinterWithHeaderAndLines)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    openStation();
    auto info = std::make_shared<cDatabaseInfo>();
    info->Name = QStringLiteral("Main");
    info->Description = QStringLiteral("Main studio");
    mLog->setDatabaseInfo(info);
    const QList<double> hour = hourEntries(0);
    ASSERT_GE(hour.size(), 6);
    // Entries of kinds the sample log lacks, written over stored ones.
    changeStored(hour.at(2), [](cLogItem& i) {
        i.ItemType = itAutoHook;
        i.Information(1) = 3;
        i.Information(2) = 1;
    });
    changeStored(hour.at(3), [](cLogItem& i) {
        i.ItemType = itHardware;
        i.ItemStatus = stGood;
        i.Information(1) = 7;
        i.Information(2) = 4;
    });
    changeStored(hour.at(4), [](cLogItem& i) {
        i.ItemType = itLink;
        i.HDReference.clear();
        i.ItemStatus = stGood;
        i.CommandText.clear();
        // Notes as the studio keeps them: rich text, two paragraphs.
        i.StudioNotes = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Read the\\par "
                                       "{\\b weather}\\par}");
    });

    mMessages.clear();
    ASSERT_TRUE(LogFunctions::PrintLogHour(hourRef(0) + 60 / 86400.0));
    EXPECT_EQ(mMessages, QStringList{QStringLiteral("I:The printout of this hour has been sent to ") + mPdf});
    // The page as the presenter reads it: every time text and cart whole, the
    // columns in line, a blank line before the kinds that have one, the
    // hour-end entry and action 4's text left out, and a cart-less link
    // printed as a script with its notes' words on one line, not their codes.
    const char* const expected[] = {
        "Station : Main studio",
        "Log for Tuesday, 9 December 2025, 00:00:00",
        "",
        "",
        "00:00:01 Absolute Time    Absolute Time : 00:00:01",
        "",
        "00:00:02 Auto-Hook 201 Auto-Hook the next 3 it\u2026",
        "",
        "00:00:10 Hardware     1 Hardware : 7",
        "",
        "00:03:10 Script           Script Read the weather",
        "",
        "00:06:17 Script           Script Read the travel n\u2026",
        "00:06:47 Song         3   Northern Line             Quiet Engines   3:14",
        "00:10:01 Song         4   Slow River                Marla Keane     3:21",
        "00:13:22 Advert Break     Advert break",
        "",
        "00:13:23 Cart       101 Advert 1                                    0:30",
        "",
        "00:13:53 Cart       102 Advert 2                                    0:30",
        "",
        "00:14:23 Command          Command : LOADLOG N\u2026",
    };
    QStringList lines = pdfText().split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast(); // the page's form feed
    QStringList want;
    for (const char* line : expected)
        want << QString::fromUtf8(line);
    EXPECT_EQ(lines, want) << lines.join(QLatin1Char('\n')).toStdString();
}

} // namespace
