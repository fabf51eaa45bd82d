// The profile manager tool: shows the management dialog at once and ends
// normally when it closes, writing the switch only through the dialog's OK.
#include "tools/profiles/frmProfileManager.h"

#include "ProfileTestStore.h"
#include "TestEnv.h"
#include "controls/profiles/frmProfileManagement.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTimer>

using namespace profiletest;

// Runs the profile manager tool twice over, once by calling its entry function in this process and
// once as a separate program on its own X server. Both runs close the dialog without OK and expect
// exit code 0 and a switch that was never written, which readSwitch reports as -1.
TEST(ProfileManagerTool, ShowsTheManagerAndEndsNormallyWhenItCloses)
{
    clearStore();
    bool seen = false;
    // Queued before the call, since RunProfileManager does not return until the dialog has closed;
    // the timer fires inside the dialog's event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<frmProfileManagement*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        dialog->optAllowMultipleProfiles->click();
        dialog->cmdCancel->click();
    });
    char name[] = "Orvane";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(RunProfileManager(1, argv), 0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(readSwitch(), -1);
    EXPECT_EQ(QApplication::topLevelWidgets().count(), 0);
    clearStore();
}

TEST(ProfileManagerTool, ProgramShowsTheManagerAndExitsZeroWhenClosed)
{
    const QString program = kztest::binaryDir() + "/bin/Orvane";
    if (QStandardPaths::findExecutable("xvfb-run").isEmpty() ||
        QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs xvfb-run and xdotool";
    ASSERT_TRUE(QFileInfo::exists(program));
    clearStore();
    // The real program on a private X server, closed with Escape as a user would.
    const QString script = QStringLiteral(
        "\"$0\" & pid=$!; w=; for i in $(seq 1 100); do "
        "w=$(xdotool search --name 'Profile Management' 2>/dev/null | head -1); [ -n \"$w\" ] && break; "
        "sleep 0.1; done; [ -z \"$w\" ] && { kill $pid; exit 90; }; "
        "xdotool windowactivate --sync \"$w\" 2>/dev/null; xdotool key --window \"$w\" Escape; wait $pid");
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An inherited platform setting could keep the program from opening a real X window, which
    // xdotool has to find.
    env.remove("QT_QPA_PLATFORM");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    run.setProcessEnvironment(env);
    // The word after the script becomes $0, so the path needs no quoting inside it. The script
    // looks for the window up to 100 times at 0.1 second intervals, about ten seconds, and exits
    // with 90 if none appears; otherwise it returns the program's own code.
    run.start("xvfb-run", {"-a", "sh", "-c", script, program});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    EXPECT_EQ(readSwitch(), -1);
}
