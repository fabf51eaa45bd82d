// Start-up: the player-count switch, the single-instance check, the floating
// audio browser switch, and a first connection dialog that is cancelled.
#include "net/frmConnect.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/WaitUntil.h"
#include "shell/RemoteVoiceFN.h"
#include "shell/cAudioSettings.h"
#include "shell/frmAudioBrowser.h"
#include "shell/frmMain.h"
#include "shell/frmSplash.h"
#include "shell/kzGeneral.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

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
