// Start-up: the player-count switch, the play system and the station's
// prompts, the single-instance check, the floating audio browser switch, and
// a first connection dialog that is cancelled.
#include "general/cSystemChecks.h"
#include "general/kzGeneral.h"
#include "net/cKivClientSettings.h"
#include "net/cRemoteConnection.h"
#include "net/frmConnect.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/WaitUntil.h"
#include "shell/RemoteVoiceFN.h"
#include "shell/cAudioSettings.h"
#include "shell/frmAudioBrowser.h"
#include "shell/frmMain.h"
#include "shell/frmSplash.h"
#include "station/cRemotePlaySys.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSysInfo>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

// The trace written since the last call.
class TraceTail {
public:
    explicit TraceTail(QString path) : mPath(std::move(path)) { mOffset = readAll(mPath).size(); }
    QString next()
    {
        const QString all = readAll(mPath);
        const QString tail = all.mid(mOffset);
        mOffset = all.size();
        return tail;
    }

private:
    QString mPath;
    qsizetype mOffset = 0;
};

void saveProfilePlayers(int16_t players)
{
    cAudioSettings profile;
    profile.LoadProfile(QStringLiteral("Wrenfield"), 0, 12);
    profile.NumberPlayers = players;
    ASSERT_TRUE(profile.SaveProfile());
}

} // namespace

TEST(Startup, PlayerCountSwitch)
{
    struct Case {
        const char* commandLine;
        int16_t profilePlayers;
        int16_t players;
        bool overrideLine;
    };
    const Case cases[] = {
        {"/players=4", 3, 4, true},     {"/PLAYERS=3", 3, 3, false},
        {"/PLAYERS=0", 3, 3, false},    {"/PLAYERS=-2", 3, 3, false},
        {"/PLAYERS=many", 3, 3, false}, {"", 2, 3, false}, // a profile of two players gets the built-in three
    };
    RemoteVoiceFN::gStartupPauseMs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        saveProfilePlayers(c.profilePlayers);
        cGeneralFunctions::SetCommandLine(QStringLiteral("/NOPREVCHECK /DEBUG=MAX ") +
                                          QString::fromLatin1(c.commandLine));
        kzGeneral::InitDebugMode();
        TraceTail trace(kzGeneral::DebugLogFile());
        ASSERT_TRUE(RemoteVoiceFN::InitialiseTool(qApp));
        const QString lines = trace.next();
        EXPECT_EQ(RemoteVoiceFN::gAudioSettings->NumberPlayers, c.players);
        EXPECT_EQ(lines.contains(QStringLiteral("Overriding NumberPlayers to 4")), c.overrideLine);
        EXPECT_EQ(lines.count(QStringLiteral("Overriding NumberPlayers")), c.overrideLine ? 1 : 0);
        EXPECT_TRUE(lines.contains(QStringLiteral("Finished OK")));
        if (c.profilePlayers < 3) {
            EXPECT_EQ(RemoteVoiceFN::gAudioSettings->PlayerDevice(3), 1001);
        }
        EXPECT_TRUE(cGeneralFunctions::CommandLine().endsWith(QLatin1Char(' ')));
        RemoteVoiceFN::TerminateTool();
        EXPECT_TRUE(gPlaySysGeneral == nullptr);
        frmSplash::Unload();
    }
}

TEST(Startup, NewPlayersGetTheDefaultOutputOnEveryKernel)
{
    // The check runs again in a child that sees an old kernel version.
    if (qEnvironmentVariableIsEmpty("KZ_OLD_KERNEL_CHILD")) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KZ_OLD_KERNEL_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral("setarch"),
                    {QSysInfo::currentCpuArchitecture() == QLatin1String("x86_64")
                         ? QStringLiteral("x86_64")
                         : QSysInfo::currentCpuArchitecture(),
                     QStringLiteral("--uname-2.6"), QCoreApplication::applicationFilePath(),
                     QStringLiteral("--gtest_filter=Startup.NewPlayersGetTheDefaultOutputOnEveryKernel")});
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    }
    tyOSVersionInfo version;
    cSystemChecks::GetWindowsVersion(version);
    if (!qEnvironmentVariableIsEmpty("KZ_OLD_KERNEL_CHILD"))
        ASSERT_EQ(version.MajorVersion, 2);
    RemoteVoiceFN::gStartupPauseMs = 0;
    saveProfilePlayers(2);
    cGeneralFunctions::SetCommandLine(QStringLiteral("/NOPREVCHECK"));
    ASSERT_TRUE(RemoteVoiceFN::InitialiseTool(qApp));
    EXPECT_TRUE(RemoteVoiceFN::gAudioSettings->Windows6AudioMode);
    for (int16_t p = 1; p <= 3; ++p)
        EXPECT_EQ(RemoteVoiceFN::gAudioSettings->PlayerDevice(p), 1001) << p;
    RemoteVoiceFN::TerminateTool();
    frmSplash::Unload();
}

TEST(Startup, PlaySystemAndTheStationsPromptsComeUpAndGoDown)
{
    RemoteVoiceFN::gStartupPauseMs = 0;
    cGeneralFunctions::SetCommandLine(QStringLiteral("/NOPREVCHECK"));
    ASSERT_TRUE(RemoteVoiceFN::InitialiseTool(qApp));
    const auto playSys = std::dynamic_pointer_cast<cRemotePlaySys>(gPlaySysGeneral);
    ASSERT_TRUE(playSys);
    EXPECT_EQ(dynamic_cast<cRemotePlaySys*>(gPlaySysAudio.get()), playSys.get()) << "one object";
    EXPECT_EQ(gPlaySysAudio->AudioSettings(), RemoteVoiceFN::gAudioSettings);
    EXPECT_EQ(gLastHDReference, QStringLiteral("9999"));
    ASSERT_TRUE(playSys->DefaultAudioFormatType);
    RemoteVoiceFN::gAudioSettings->DefaultAudioFormat.FormatType = 4;
    EXPECT_EQ(playSys->DefaultAudioFormatType(), 4) << "read from the settings when asked";

    // The question box: Yes, No and Cancel, Cancel the default and the escape.
    struct Case {
        const char* name;
        std::function<void(QMessageBox*)> press;
        PlaySysPrompts::Answer answer;
    };
    const Case cases[] = {
        {"Yes", [](QMessageBox* b) { b->button(QMessageBox::Yes)->click(); }, PlaySysPrompts::Answer::Yes},
        {"No", [](QMessageBox* b) { b->button(QMessageBox::No)->click(); }, PlaySysPrompts::Answer::No},
        {"Enter", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }, PlaySysPrompts::Answer::Cancel},
        {"Escape", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); },
         PlaySysPrompts::Answer::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString text;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            timer.stop();
            text = box->text();
            EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
            c.press(box);
        });
        timer.start(10);
        EXPECT_EQ(PlaySysPrompts::askYesNoCancel(QStringLiteral("Delete its audio too?")), c.answer);
        EXPECT_EQ(text, QStringLiteral("Delete its audio too?"));
    }

    // Clearing the cart cache goes to the connection's settings.
    const QString cache = kztest::newTempDir(QStringLiteral("cache"));
    auto settings = std::make_shared<cKivClientSettings>();
    settings->CachePath = cache;
    settings->ServerAddress = QStringLiteral("127.0.0.1");
    ASSERT_TRUE(QDir().mkpath(settings->ServerCacheFolder()));
    QFile cart(settings->ServerCacheFolder() + QStringLiteral("/tal0012.wav"));
    ASSERT_TRUE(cart.open(QIODevice::WriteOnly));
    cart.close();
    PlaySysPrompts::ClearHDCache(); // no connection yet: nothing happens
    EXPECT_TRUE(cart.exists());
    RemoteVoiceFN::gRemoteConnection = std::make_shared<cRemoteConnection>();
    RemoteVoiceFN::gRemoteConnection->setSettings(settings);
    PlaySysPrompts::ClearHDCache();
    EXPECT_FALSE(cart.exists());
    RemoteVoiceFN::gRemoteConnection.reset();

    RemoteVoiceFN::TerminateTool();
    EXPECT_FALSE(PlaySysPrompts::AskYesNoCancel);
    EXPECT_FALSE(PlaySysPrompts::ClearHDCache);
    EXPECT_TRUE(gPlaySysAudio == nullptr);
    frmSplash::Unload();
}

TEST(Startup, CancellingTheFirstDialogEndsWithoutAMainWindow)
{
    struct Case {
        const char* commandLine;
        bool browser;
    };
    const Case cases[] = {{"/NOPREVCHECK", true}, {"/NOPREVCHECK /NOHDBROWSERS", false}};
    RemoteVoiceFN::gStartupPauseMs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        cGeneralFunctions::SetCommandLine(QString::fromLatin1(c.commandLine));
        frmMain window;
        bool shown = false;
        bool browserAtDialog = false;
        QObject::connect(&window, &frmMain::ConnectDialogShown, &window, [&](frmConnect* d) {
            browserAtDialog = RemoteVoiceFN::gAudioBrowser != nullptr;
            shown = shown || window.isVisible();
            QTimer::singleShot(0, d, [d] { d->cmdCancel_Click(); });
        });
        EXPECT_FALSE(window.Load());
        EXPECT_FALSE(shown);
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(window.IsUnloaded());
        EXPECT_EQ(browserAtDialog, c.browser);
        EXPECT_TRUE(RemoteVoiceFN::gAudioBrowser == nullptr) << "released by the unload";
    }
}

TEST(Startup, SecondInstanceEndsAtOnce)
{
    const QString program = kztest::binaryDir() + QStringLiteral("/bin/Wrenfield");
    ASSERT_TRUE(QFileInfo::exists(program));
    const QString trace = QFileInfo(kzGeneral::DebugLogFile()).path() + QStringLiteral("/Wrenfield.") +
                          QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    auto start = [&](const QStringList& args) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->start(program, args);
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    };
    auto pastStartChecks = [&](int count) {
        return kzos::waitUntil(
                   [&] { return readAll(trace).count(QStringLiteral("Check for help file")) >= count; },
                   60000) == kzos::WaitResult::Condition;
    };

    auto first = start({QStringLiteral("/DEBUG=MAX")});
    ASSERT_TRUE(pastStartChecks(1));

    auto second = start({QStringLiteral("/debug=max")});
    EXPECT_TRUE(second->waitForFinished(60000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(readAll(trace).contains(QStringLiteral("Exit as App already running")));

    auto third = start({QStringLiteral("/NOPREVCHECK"), QStringLiteral("/DEBUG=MAX")});
    EXPECT_TRUE(pastStartChecks(2)) << "with /NOPREVCHECK it starts";
    EXPECT_EQ(third->state(), QProcess::Running);

    for (QProcess* p : {first.get(), third.get()}) {
        p->kill();
        p->waitForFinished(10000);
    }
}
