// The options dialog, the progress window and the About box, driven as a user
// would: clicks, typed keys, and what the settings and the station keep.
#include "ShellTestSupport.h"

#include "controls/input/uHoverButton.h"
#include "net/cKivClientSettings.h"
#include "platform/gadwall/cRegistryFunctions.h"
#include "platform/os/VbUnits.h"
#include "platform/sorrel/cStationSettings.h"
#include "platform/sorrel/peak/cPeakFile.h"
#include "shell/PeakScanProgress.h"
#include "shell/PlayoutHooks.h"
#include "shell/RemoteVoiceFN.h"
#include "shell/frmAbout.h"
#include "shell/frmOptions.h"
#include "shell/frmProgress.h"
#include "shell/frmSplash.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cmath>

using namespace kztest;
using shelltest::Messages;

namespace {

// A station log stand-in: the options only ask whether one is open.
std::shared_ptr<IPlaySysLog> openLogMarker()
{
    // The address 1 holds no object, so the handle passes a null check but nothing may call
    // through it. The empty deleter keeps the shared_ptr from freeing that address when the last
    // copy goes.
    return std::shared_ptr<IPlaySysLog>(reinterpret_cast<IPlaySysLog*>(0x1), [](IPlaySysLog*) {});
}

// The dialog works on the same settings object as the fixture, so a test can read the outcome from
// settings directly. The message sink is in place from construction until after TearDown, because
// messages is a member.
class Options : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings = std::make_shared<cKivClientSettings>();
        settings->ReadSettings(QStringLiteral("OptionsTest"));
    }
    void TearDown() override
    {
        // Both globals outlive the fixture. Left set, they would hand the next test an open log
        // that is not a real one, and this test's station level.
        RemoteVoiceFN::gPlaySysLog.reset();
        RemoteVoiceFN::gStationSettings.reset();
    }
    std::unique_ptr<frmOptions> open()
    {
        auto dialog = std::make_unique<frmOptions>();
        // The settings go in before Form_Load, since the controls are expected to show them once
        // open() returns. The pointer is shared and not a copy, so what OK writes shows up in the
        // fixture's settings.
        dialog->Settings = settings;
        dialog->Form_Load();
        return dialog;
    }
    std::shared_ptr<cKivClientSettings> settings;
    Messages messages;
};

TEST_F(Options, ControlsFollowTheSettingsAndTheTwoBoxes)
{
    // The override box is the inverse of this setting: true means the database's level rules, so
    // the box starts unchecked and the controls under it are disabled. The stored 25 is still
    // shown in the disabled level box.
    settings->VCUseDBLevelTrigger = true;
    settings->VCUseLevelTrigger = false;
    settings->VCTriggerLevel = 25;
    auto d = open();
    EXPECT_FALSE(d->chkOverrideLevelTrigger->isChecked());
    EXPECT_FALSE(d->chkVCLevelTrigger->isEnabled());
    EXPECT_FALSE(d->txtVCTriggerLevel->isEnabled());
    EXPECT_FALSE(d->lblLevelTriggerPercDesc->isEnabled());
    EXPECT_EQ(d->txtVCTriggerLevel->text(), QStringLiteral("25"));

    // The level box needs both boxes on. The first click frees just the trigger box, the second
    // one frees the level and its percent label.
    d->chkOverrideLevelTrigger->click();
    EXPECT_TRUE(d->chkVCLevelTrigger->isEnabled());
    EXPECT_FALSE(d->txtVCTriggerLevel->isEnabled()) << "the trigger box itself is still off";
    d->chkVCLevelTrigger->click();
    EXPECT_TRUE(d->txtVCTriggerLevel->isEnabled());
    EXPECT_TRUE(d->lblLevelTriggerPercDesc->isEnabled());
}

TEST_F(Options, EveryCaptionIsWhole)
{
    auto d = open();
    for (QWidget* w : d->findChildren<QWidget*>()) {
        QString text;
        if (auto* box = qobject_cast<QCheckBox*>(w))
            text = box->text();
        else if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        // Widgets that are neither check box nor label leave the text empty and are skipped here,
        // as are labels without text.
        if (text.isEmpty())
            continue;
        SCOPED_TRACE(text.toStdString());
        // sizeHint() is the width the text needs in the current font, so a narrower widget would
        // cut its caption. The next check compares last pixel columns: a child at x 10 with width
        // 90 ends at 99, which just fits a parent 100 wide without margins.
        EXPECT_GE(w->width(), w->sizeHint().width());
        // Inside its parent, so the frame does not cut it either.
        EXPECT_LE(w->geometry().right(), w->parentWidget()->contentsRect().right());
    }
    EXPECT_LE(d->cmdCancel->geometry().right(), d->width());
}

TEST_F(Options, LevelBoxTakesTwoDigitsOnly)
{
    settings->VCUseDBLevelTrigger = false;
    auto d = open();
    d->show();
    // The loaded level must go first, or its digits would take up the two places before typing
    // starts.
    d->txtVCTriggerLevel->clear();
    d->txtVCTriggerLevel->setFocus();
    // Of these keys a, x and - are refused, 4 and 0 fill the two places, and the 5 finds no room,
    // which leaves 40.
    QTest::keyClicks(d->txtVCTriggerLevel, QStringLiteral("a4x-05"));
    EXPECT_EQ(d->txtVCTriggerLevel->text(), QStringLiteral("40"));
}

TEST_F(Options, OkSavesAndAppliesToTheOpenStation)
{
    // usedDB and logOpen describe the state before the dialog opens; override, trigger and level
    // are what the user leaves in it; the last two fields are the expected effect on the station
    // and the message.
    struct Case {
        const char* what;
        bool usedDB;
        bool logOpen;
        bool override;
        bool trigger;
        QString level;
        int16_t stationLevel; // -1: untouched
        bool reconnectMessage;
    };
    const Case cases[] = {
        {"own level 40 applies at once", true, true, true, true, QStringLiteral("40"), 40, false},
        {"own choice without trigger sets 0", true, true, true, false, QStringLiteral("40"), 0, false},
        {"back to the database's level asks to reconnect", false, true, false, true, QStringLiteral("40"), -1,
         true},
        {"no open database touches no station", true, false, true, true, QStringLiteral("40"), -1, false},
        {"an empty box saves level 0", true, true, true, true, QString(), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so a reconnect message from an earlier case would otherwise
        // count for this one.
        messages.texts.clear();
        // The start state is chosen so that the user has something to change. The first case
        // starts with the override and the trigger off and clicks both on; the third starts with
        // both on and clicks just the override off.
        settings->VCUseDBLevelTrigger = c.usedDB;
        // The trigger box can only be clicked while the override is on.
        settings->VCUseLevelTrigger = c.override ? !c.trigger : c.trigger;
        RemoteVoiceFN::gStationSettings = std::make_shared<cStationSettings>();
        // 77 is a level no case enters, so finding it afterwards proves the station was left
        // alone.
        RemoteVoiceFN::gStationSettings->TriggerLevel = 77;
        RemoteVoiceFN::gPlaySysLog = c.logOpen ? openLogMarker() : nullptr;
        auto d = open();
        // The override comes first because it enables the trigger box, and a click on a disabled
        // box does nothing.
        if (d->chkOverrideLevelTrigger->isChecked() != c.override)
            d->chkOverrideLevelTrigger->click();
        if (d->chkVCLevelTrigger->isChecked() != c.trigger)
            d->chkVCLevelTrigger->click();
        // Setting the text from code works on a disabled box too, so the third case can hold 40
        // while the override is off, and that 40 is still expected in the settings.
        d->txtVCTriggerLevel->setText(c.level);
        // The signal is raised directly, without a mouse. The OK handling has run by the time emit
        // returns, so the checks can follow at once.
        emit d->cmdOK->Click();

        EXPECT_EQ(settings->VCUseDBLevelTrigger, !c.override);
        EXPECT_EQ(settings->VCUseLevelTrigger, c.trigger);
        EXPECT_EQ(settings->VCTriggerLevel, c.level.isEmpty() ? 0 : c.level.toInt());
        EXPECT_EQ(RemoteVoiceFN::gStationSettings->TriggerLevel, c.stationLevel < 0 ? 77 : c.stationLevel);
        // Comparing with the flag checks both directions: the message must appear in the third
        // case and must be absent in the others.
        EXPECT_EQ(messages.texts.contains(
                      QStringLiteral("You must re-connect to the server for these changes to take effect.")),
                  c.reconnectMessage);
        // What OK stored is what the next start reads.
        cKivClientSettings reread;
        // A fresh object under the same profile name gets its values from the stored profile, not
        // from the memory the dialog has just changed.
        reread.ReadSettings(QStringLiteral("OptionsTest"));
        EXPECT_EQ(reread.VCUseDBLevelTrigger, settings->VCUseDBLevelTrigger);
        EXPECT_EQ(reread.VCTriggerLevel, settings->VCTriggerLevel);
        EXPECT_EQ(d->result(), QDialog::Accepted);
    }
}

TEST_F(Options, CancelKeepsTheSettings)
{
    settings->VCUseDBLevelTrigger = true;
    settings->VCTriggerLevel = 30;
    auto d = open();
    // Both edits differ from the stored values, so a dialog that wrote to the settings while the
    // user was still editing would fail the checks after Cancel.
    d->chkOverrideLevelTrigger->click();
    d->txtVCTriggerLevel->setText(QStringLiteral("90"));
    emit d->cmdCancel->Click();
    EXPECT_TRUE(settings->VCUseDBLevelTrigger);
    EXPECT_EQ(settings->VCTriggerLevel, 30);
    EXPECT_EQ(d->result(), QDialog::Rejected);
}

TEST(ProgressWindow, BarClampsAndFollowsTheHiddenLabel)
{
    frmProgress p;
    // Pairs of input and shown value: 150 is held at 100, -5 at 0, and 42 passes unchanged.
    const std::pair<int, int> cases[] = {{150, 100}, {-5, 0}, {42, 42}};
    for (auto [in, shown] : cases) {
        p.SetProgress(static_cast<int16_t>(in));
        EXPECT_EQ(p.progOverallProcess->value(), shown) << in;
    }
    // The hidden label takes its value as text and drives the same bar. 63.6 is rounded to 64;
    // cutting off the fraction would give 63.
    p.setHiddenProgress(QStringLiteral("63.6"));
    EXPECT_EQ(p.progOverallProcess->value(), 64);
    p.SetCurrentTaskCaption(QStringLiteral("Scanning song.wav"));
    EXPECT_EQ(p.lblCurrentTask->text(), QStringLiteral("Scanning song.wav"));
}

TEST(ProgressWindow, APeakScanShowsItsOwnWindowUntilItEnds)
{
    // One second of a 16-bit mono tone, as a WAV file.
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("tal00412.wav"));
    {
        const int rate = 44100;
        QByteArray samples;
        for (int i = 0; i < rate; ++i) {
            // 2 * M_PI comes first, so the whole product is computed in double and the integers
            // are not divided among themselves. The peak of 8000 stays well inside the 16-bit
            // range.
            const auto v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / rate));
            samples.append(reinterpret_cast<const char*>(&v), 2);
        }
        // WAV numbers are stored low byte first: the rate 44100 is 0xAC44 and goes out as 44 AC 00
        // 00.
        auto le = [](QByteArray& out, uint32_t v, int bytes) {
            for (int b = 0; b < bytes; ++b)
                out.append(char((v >> (8 * b)) & 0xFF));
        };
        QByteArray file = "RIFF";
        // The RIFF size leaves out its own first 8 bytes. With 44100 samples of 2 bytes the data
        // is 88200 bytes, the field says 88236 and the file is 88244 long.
        le(file, 36 + samples.size(), 4);
        file += "WAVEfmt ";
        // The format block has 16 bytes: PCM, one channel, the rate, 88200 bytes a second, 2 bytes
        // a frame, 16 bits a sample. These must agree with the samples above, or a reader would
        // get the length wrong.
        le(file, 16, 4);
        le(file, 1, 2);
        le(file, 1, 2);
        le(file, rate, 4);
        le(file, rate * 2, 4);
        le(file, 2, 2);
        le(file, 16, 2);
        file += "data";
        le(file, samples.size(), 4);
        file += samples;
        // The file object closes at the end of this block, which puts the data on disk before the
        // scanner opens it.
        QFile f(wav);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    QWidget strip;
    strip.setGeometry(100, 100, 800, 120);
    strip.show();
    cPeakFile scanner;
    // Attach comes before the probe is connected below. Qt runs the slots of a signal in the order
    // of connection, so the window can be up to date when the probe looks at it.
    PeakScanProgress::Attach(scanner, &strip);
    // What the presenter sees while the scan runs.
    QStringList tasks;
    QList<int> bars;
    // The probe looks through the top-level windows because Attach gives the test no handle to the
    // progress window. It reads text and bar in the middle of the scan, while the call below has
    // not yet returned.
    QObject::connect(&scanner, &cPeakFile::ScanAudioProgress, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<frmProgress*>(w); p && p->isVisible()) {
                tasks << p->lblCurrentTask->text();
                bars << p->progOverallProcess->value();
            }
    });
    int32_t framesPerPeak = 0, peaks = 0, lengthMs = 0;
    // The scan runs within this call, so both lists are complete when it returns.
    ASSERT_TRUE(scanner.ScanAudioFile(wav, framesPerPeak, peaks, lengthMs));
    ASSERT_FALSE(tasks.isEmpty());
    EXPECT_EQ(tasks.first(), QStringLiteral("Scanning ") + wav);
    EXPECT_EQ(tasks.size(), bars.size()) << "one window at a time";
    EXPECT_EQ(bars.last(), 100);
    // Gives work queued on the event loop its turn. A window that still exists afterwards passes
    // as long as it is hidden.
    QCoreApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* p = qobject_cast<frmProgress*>(w)) {
            EXPECT_FALSE(p->isVisible()) << "the window goes when the scan ends";
        }
    }
}

TEST(ProgressWindow, CancelCountsOnceAndResizesTheWindow)
{
    frmProgress p;
    const int narrow = p.width();
    p.setShowCancel(true);
    EXPECT_GT(p.width(), narrow);
    // The window grows by exactly the distance from the bar's right edge to the button's, so the
    // right margin stays the same. If the bar ended at 300 and the button at 380, the window would
    // be 80 wider.
    EXPECT_EQ(p.width() - narrow, p.cmdCancel->geometry().right() - p.progOverallProcess->geometry().right());
    QSignalSpy cancelled(&p, &frmProgress::Cancelled);
    p.cmdCancel->click();
    // The first click disables the button, so this one has no effect and Cancelled is counted
    // once.
    p.cmdCancel->click();
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_TRUE(p.BeenCancelled);
    EXPECT_FALSE(p.cmdCancel->isEnabled());
    // The button is already showing here; setting true again still has to clear BeenCancelled and
    // enable the button.
    p.setShowCancel(true);
    EXPECT_FALSE(p.BeenCancelled) << "showing the button again starts a new count";
    EXPECT_TRUE(p.cmdCancel->isEnabled());
    p.setShowCancel(false);
    EXPECT_EQ(p.width(), narrow);
}

TEST(ProgressWindow, ComingUpLeavesTheFocusWhereItWas)
{
    QWidget work;
    auto* edit = new QLineEdit(&work);
    work.show();
    work.activateWindow();
    edit->setFocus();
    // Activation comes from the window system as an event, so it needs the event loop before the
    // focus can be read.
    QApplication::processEvents();
    (void)QTest::qWaitForWindowActive(&work, 2000);
    // Either pointer may be null if the window did not become active; the later comparisons then
    // demand that it stays so.
    QWidget* const before = QApplication::focusWidget();
    QWidget* const activeBefore = QApplication::activeWindow();
    frmProgress p;
    // The attribute and flags can be checked on any platform, so these lines stand before the
    // skip.
    EXPECT_TRUE(p.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(p.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(p.windowFlags() & Qt::WindowStaysOnTopHint);
    // The offscreen platform activates every window it shows; a real display honours the flags.
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        GTEST_SKIP() << "window activation needs a real display";
    p.show();
    (void)QTest::qWaitForWindowExposed(&p, 2000);
    // A window that takes the focus may do so a little after it is exposed. Without this wait the
    // checks could pass before that happens.
    QTest::qWait(100);
    EXPECT_EQ(QApplication::focusWidget(), before);
    EXPECT_EQ(QApplication::activeWindow(), activeBefore);
    EXPECT_NE(QApplication::activeWindow(), &p);
}

// The About box takes its folder, program name and link opener from static members. The fixture
// points them at a temporary folder and a recorder, so no browser or mail program starts.
class About : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If this fails, gtest leaves out the test body but still runs TearDown, which copes with
        // members that were not set.
        ASSERT_TRUE(dir.isValid());
        frmAbout::ProgramFolder = dir.path();
        frmAbout::ProgramName = QStringLiteral("Wrenfield");
        frmAbout::OpenLink = [this](const QUrl& url) {
            opened.append(url);
            return true;
        };
    }
    void TearDown() override
    {
        frmAbout::ProgramFolder.clear();
        frmAbout::ProgramName.clear();
        // The opener holds a pointer to this fixture, so it must go before the fixture does.
        frmAbout::OpenLink = nullptr;
    }
    void write(const QString& name, const QByteArray& bytes)
    {
        // A failed ASSERT here leaves just this helper and not the calling test. The file is
        // closed on return, so the window can read it straight away.
        QFile f(QDir(dir.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir;
    QList<QUrl> opened;
    Messages messages;
};

TEST_F(About, TextsAndBuildDate)
{
    {
        // This window lives in its own block, so the one below is built anew after the program
        // file has appeared.
        frmAbout a;
        EXPECT_EQ(a.windowTitle(), QStringLiteral("About ") + kzGeneral::ProgramTitle());
        EXPECT_EQ(a.lblProductNameDesc->text(), kzGeneral::ProgramTitle());
        EXPECT_TRUE(a.lblVersion->text().startsWith(QStringLiteral("Version ")));
        EXPECT_FALSE(a.lblVersion->text().contains(QStringLiteral("Build Date"))) << "no executable there";
        EXPECT_TRUE(a.lblCopyright->text().startsWith(QStringLiteral("Copyright ")));
        // Two dots mean a version of three parts. The count is taken while no build date follows
        // it.
        EXPECT_EQ(a.lblVersion->text().count(QLatin1Char('.')), 2);
    }
    // The bytes do not matter: a file with the program's name in the program folder is enough to
    // bring up the build date.
    write(QStringLiteral("Wrenfield"), "binary");
    frmAbout a;
    EXPECT_TRUE(a.lblVersion->text().contains(QStringLiteral(" (Build Date: ")))
        << a.lblVersion->text().toStdString();
    EXPECT_TRUE(a.lblVersion->text().endsWith(QLatin1Char(')')));
}

TEST_F(About, LinksSystemInformationAndSound)
{
    write(QStringLiteral("Wrenfield.abt"), QByteArray());
    frmAbout a;
    EXPECT_TRUE(a.SoundFile().isEmpty()) << "an empty sound file counts as none";
    a.picLogo_Click();
    EXPECT_FALSE(a.SoundPlaying());

    a.lblSupportWeb_Click();
    a.lblSupportEmail_Click();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].toString(), a.lblSupportWeb->text());
    EXPECT_EQ(opened[1].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(opened[1].path(), a.lblSupportEmail->text());
    // The query is percent-encoded, so the spaces have to be decoded before it can be compared
    // with plain text.
    EXPECT_TRUE(QUrl::fromPercentEncoding(opened[1].query().toLatin1())
                    .startsWith(QStringLiteral("subject=") + kzGeneral::ProgramTitle() +
                                QStringLiteral(" Version ")));

    emit a.cmdSysInfo->Click();
    // The whole list is compared, so this also shows that the silent logo click and the two links
    // put up no message.
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("System Information Is Unavailable At This Time")});
}

TEST_F(About, LogoClickPlaysTheSoundAndClosingStopsIt)
{
    // One second of silence, 8 kHz mono 16-bit.
    QByteArray pcm(16000, '\0');
    QByteArray wav = "RIFF";
    // Copies the bytes in the machine's own order, which is what WAV wants on a little-endian
    // machine.
    auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    // 8000 samples of 2 bytes make 16000 bytes of data, so the RIFF size is 16036 and the byte
    // rate 16000.
    wav += le32(36 + pcm.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(8000) + le32(16000) +
           le16(2) + le16(16) + "data" + le32(pcm.size()) + pcm;
    write(QStringLiteral("Wrenfield.abt"), wav);
    frmAbout a;
    a.show();
    ASSERT_FALSE(a.SoundFile().isEmpty());
    a.picLogo_Click();
    a.picLogo_Click(); // a second click restarts it
    // Still playing after two clicks: a logo that switched the sound on and off would be silent
    // here.
    EXPECT_TRUE(a.SoundPlaying());
    a.close();
    EXPECT_FALSE(a.SoundPlaying());
}

TEST(AboutRegistry, ValuesReadAsText)
{
    const uint32_t hklm = cRegistryFunctions::HKEY_LOCAL_MACHINE_ROOT;
    const QString key = QStringLiteral("SOFTWARE\\AboutTest");
    cRegistryFunctions::SaveRegistryString(hklm, key, QStringLiteral("PATH"), QStringLiteral("/opt/tool"));
    cRegistryFunctions::SaveRegistryLong(hklm, key, QStringLiteral("Number"), 0x01020A0B);
    // The old text makes sure that the value is replaced, not added to.
    QString value = QStringLiteral("old");
    EXPECT_TRUE(frmAbout::GetKeyValue(hklm, key, QStringLiteral("PATH"), value));
    EXPECT_EQ(value, QStringLiteral("/opt/tool"));
    EXPECT_TRUE(frmAbout::GetKeyValue(hklm, key, QStringLiteral("Number"), value));
    // A number reads as &h and eight lower-case hex digits, with the leading zero kept.
    EXPECT_EQ(value, QStringLiteral("&h01020a0b"));
    EXPECT_FALSE(frmAbout::GetKeyValue(hklm, key, QStringLiteral("Missing"), value));
    // The value held the number's text just before, so a failed lookup must empty it and not leave
    // it as it was.
    EXPECT_TRUE(value.isEmpty());
    cRegistryFunctions::DeleteRegistryKey(hklm, key);
}

} // namespace

namespace {

// At 96 dots an inch a pixel is 15 twips, so the tolerance of 20 in the height checks covers a
// rounding of about one pixel.
int twips(int pixels)
{
    return kzos::pixelsToTwips(pixels);
}

TEST(SplashWindow, FadesOnceInItsStepsAndKeepsTheFadeAcrossReloads)
{
    int pauses = 0;
    // The replacement counts the pauses without waiting. It refers to a local variable, so it must
    // be removed before the test ends.
    frmSplash::Pause = [&](double seconds) {
        EXPECT_DOUBLE_EQ(seconds, 0.01);
        ++pauses;
    };
    {
        frmSplash& s = frmSplash::Instance();
        EXPECT_EQ(s.lblProductName->palette().color(QPalette::WindowText), QColor(Qt::white));
        EXPECT_EQ(s.lblProductName->text(), QStringLiteral("Kiv"));
        // The way from 255 to 43 is 212. After 42 steps the colour is at 45, and the 43rd would
        // reach 40 but stops at 43, which is 0x2b. This needs a run in which nothing has faded
        // yet.
        EXPECT_EQ(s.RunFade(), 43) << "255 down to 43 in steps of 5, the last clipped";
        EXPECT_EQ(pauses, 44) << "one pause a pass, the pass that changed nothing included";
        EXPECT_EQ(s.lblProductName->palette().color(QPalette::WindowText), QColor(0x2b, 0x2b, 0x2b));
        EXPECT_EQ(s.RunFade(), 0);
        // Unload ends this instance and s must not be used after it, hence the block around it.
        frmSplash::Unload();
    }
    frmSplash& again = frmSplash::Instance();
    // The new instance starts out in the final colour, so the fade is remembered outside the
    // window object.
    EXPECT_EQ(again.RunFade(), 0) << "a reload in the same run does not fade again";
    EXPECT_EQ(again.lblProductName->palette().color(QPalette::WindowText), QColor(0x2b, 0x2b, 0x2b));
    frmSplash::Unload();
    frmSplash::Pause = nullptr;
}

TEST(SplashWindow, IconRowLayout)
{
    frmSplash& s = frmSplash::Instance();
    const int logoBottom = twips(s.imgLogo->y() + s.imgLogo->height());
    EXPECT_NEAR(twips(s.height()), logoBottom + 1000, 20) << "a fresh load shows no icons";
    // The icon row adds 720 twips to the height, from 1000 to 1720 below the logo.
    s.setNumberIcons(3);
    EXPECT_NEAR(twips(s.height()), logoBottom + 1720, 20);
    // The icons share the width less 60 twips at either side. At 15 twips a pixel, a window 308
    // wide gives cells of 100 and icon centres at 54, 154 and 254.
    const int cell = (s.width() - kzos::twipsToPixels(120)) / 3;
    for (int i = 0; i < 3; ++i) {
        // isVisibleTo() tells whether the icon would show if the splash did, so the splash itself
        // need not be on screen.
        EXPECT_TRUE(s.imgIcon[i]->isVisibleTo(&s));
        EXPECT_NEAR(s.imgIcon[i]->geometry().center().x(), kzos::twipsToPixels(60) + cell * i + cell / 2, 2)
            << i;
        EXPECT_NEAR(s.lblIconDescription[i]->geometry().center().x(), s.imgIcon[i]->geometry().center().x(),
                    1);
    }
    // SetIconInfo counts icons from 1 while imgIcon counts from 0, so icon 3 is imgIcon[2].
    s.SetIconInfo(3, QStringLiteral("security"), QStringLiteral("User Security"));
    s.SetIconInfo(4, QStringLiteral("playout"), QStringLiteral("x"));
    EXPECT_EQ(s.LastIconChangedIndex(), 3) << "icon 4 of 3 changes nothing";
    s.setNumberIcons(2);
    EXPECT_FALSE(s.imgIcon[2]->isVisibleTo(&s));
    EXPECT_FALSE(s.lblIconDescription[2]->isVisibleTo(&s));
    // cell is still the width for three icons. Two icons get wider cells, so they must stand
    // further apart than that.
    EXPECT_GT(s.imgIcon[1]->x(), s.imgIcon[0]->x() + cell);
    s.setNumberIcons(0);
    EXPECT_EQ(s.NumberIcons(), 0);
    for (QLabel* icon : s.imgIcon)
        EXPECT_FALSE(icon->isVisibleTo(&s));
    frmSplash::Unload();
}

TEST(SplashWindow, LogoFileAndServicePackText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("bin")));
    const QString bin = QDir(dir.path()).filePath(QStringLiteral("bin"));
    // Creates an empty file, which is enough because FindLogo is tested here for the path it
    // picks, not for the picture.
    auto touch = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    EXPECT_EQ(frmSplash::FindLogo(bin, QStringLiteral("Wrenfield")), QString());
    // This one lies in the folder above bin and is found while bin itself has no picture.
    touch(QDir(dir.path()).filePath(QStringLiteral("logo.bmp")));
    EXPECT_EQ(frmSplash::FindLogo(bin, QStringLiteral("Wrenfield")),
              QDir(dir.path()).filePath(QStringLiteral("logo.bmp")));
    touch(QDir(bin).filePath(QStringLiteral("logo.bmp")));
    // Now three files could match, and the result shows which one wins.
    touch(QDir(bin).filePath(QStringLiteral("Wrenfield.bmp")));
    EXPECT_EQ(frmSplash::FindLogo(bin, QStringLiteral("Wrenfield")),
              QDir(bin).filePath(QStringLiteral("Wrenfield.bmp")))
        << "the program-named picture comes first";
    // The text is cut before the comma, which drops the build number.
    EXPECT_EQ(frmSplash::ServicePackText(QStringLiteral("Service Pack 1, v.7601")),
              QStringLiteral("Service Pack 1"));
    EXPECT_EQ(frmSplash::ServicePackText(QString()), QString());
}

} // namespace

namespace {

TEST(WebLinks, SearchAddressesEscapeTheTextAndNameTheKind)
{
    QList<QPair<QString, QUrl>> opened;
    // Records the caption and address without opening a page. It refers to the local list, so it
    // is reset at the end.
    RemoteVoiceFN::OpenWebPage = [&](const QString& caption, const QUrl& url) {
        opened.append({caption, url});
        return true;
    };
    EXPECT_FALSE(RemoteVoiceFN::DisplayArtistInternetInformation(QStringLiteral("   ")));
    EXPECT_TRUE(opened.isEmpty()) << "a blank artist opens nothing";

    EXPECT_TRUE(RemoteVoiceFN::DisplayArtistInternetInformation(QStringLiteral("  Simon & Garfunkel ")));
    // These characters all mean something in an address: a bare # would start a fragment and cut
    // off the rest, and a bare % would read as an escape.
    EXPECT_TRUE(RemoteVoiceFN::DisplayTrackInternetInformation(QStringLiteral("50% =more#")));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].first, QStringLiteral("Simon & Garfunkel"));
    const QUrlQuery artist(opened[0].second);
    EXPECT_EQ(opened[0].second.path(), QStringLiteral("/search"));
    EXPECT_EQ(artist.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
              QStringLiteral("Simon & Garfunkel"));
    EXPECT_EQ(artist.queryItemValue(QStringLiteral("type")), QStringLiteral("artist"));
    // Two items, q and type: an unescaped ampersand would have split the name and made a third.
    EXPECT_EQ(artist.queryItems().size(), 2) << "the ampersand starts no new key";
    const QUrlQuery track(opened[1].second);
    EXPECT_EQ(track.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("50% =more#"));
    EXPECT_EQ(track.queryItemValue(QStringLiteral("type")), QStringLiteral("track"));
    EXPECT_TRUE(opened[1].second.fragment().isEmpty());

    // The host is a setting.
    const QString key = QStringLiteral("Software\\Kestrane\\Talven v4\\Tools\\Remote Editing\\Dorid Ezodide");
    cRegistryFunctions::SaveRegistryString(cRegistryFunctions::HKEY_CURRENT_USER_ROOT, key,
                                           QStringLiteral("WebSearchHost"),
                                           QStringLiteral("http://127.0.0.1:8080"));
    EXPECT_EQ(RemoteVoiceFN::ArtistSearchUrl(QStringLiteral("x")).toString(),
              QStringLiteral("http://127.0.0.1:8080/search?q=x&type=artist"));
    // The setting would outlast this test and redirect later searches, so it is removed again.
    cRegistryFunctions::DeleteRegistryValue(cRegistryFunctions::HKEY_CURRENT_USER_ROOT, key,
                                            QStringLiteral("WebSearchHost"));
    RemoteVoiceFN::OpenWebPage = nullptr;
}

TEST(PlayoutHooks, FixedAnswersAndNoCurrentHourWithoutAConnection)
{
    bool flag = false;
    EXPECT_TRUE(RemoteVoiceFN::UserCanRecordToCart(QStringLiteral("1200"), flag));
    EXPECT_TRUE(RemoteVoiceFN::GetNextPersonalCart().isEmpty());
    EXPECT_TRUE(RemoteVoiceFN::IsPlayerStartAllowed());
    kzos::tySplitDate hour{46000, 3600};
    double seconds = 0;
    // Without a connection the hour is refused, whatever date it names.
    EXPECT_FALSE(RemoteVoiceFN::AddQuicklayHour(hour, QStringLiteral("t"), false, seconds));
    EXPECT_TRUE(RemoteVoiceFN::GetHardwareLineInfo(3).Name.isEmpty());
    // No main window loaded: nothing is asked of a server.
    const kzos::tySplitDate now = RemoteVoiceFN::GetServerCurrentHour();
    // Zero in both day and seconds is the answer that stands for no current hour.
    EXPECT_EQ(now.day, 0);
    EXPECT_EQ(now.seconds, 0.0f);
}

} // namespace
