// The program-wide keys: the dispatcher's table against a real log window, the
// application filter on the windows it serves, and the audio browser window.
#include "shell/KeyCommands.h"

#include "logview/frmLogDisplay.h"
#include "platform/os/VbUnits.h"
#include "platform/os/VirtualKeys.h"
#include "platform/sorrel/browser/uAudioBrowser.h"
#include "shell/AudioPlayer_FN.h"
#include "shell/RemoteVoiceFN.h"
#include "shell/frmAudioBrowser.h"
#include "tests/support/Waits.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

namespace vk = kzos::vk;

namespace {

class cRecordingActions : public ILogActionDispatcher {
public:
    std::vector<int32_t> Run;
    bool ProcessAction(frmLogDisplay&, int32_t Action, int32_t&, double, bool) override
    {
        Run.push_back(Action);
        return true;
    }
    void DelayTimerFired(frmLogDisplay&) override {}
};

class cCountingEditor : public ILogSegueEditor {
public:
    int Spaces = 0;
    QWidget* EditorWidget() override { return nullptr; }
    bool HasItems() const override { return false; }
    void SpaceKeyAction() override { ++Spaces; }
    double ItemReference(int) const override { return 0; }
    void Clear() override {}
    void SetPlaySysLog(std::shared_ptr<IPlaySysLog>) override {}
    void LoadLogItem(double, bool, bool, const std::shared_ptr<cLogItems>&) override {}
};

class KeyCommandsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        log = std::make_unique<frmLogDisplay>();
        actions = std::make_shared<cRecordingActions>();
        log->Actions = actions;
        auto editor = std::make_unique<cCountingEditor>();
        segue = editor.get();
        log->setSegueEditor(std::move(editor));
        KeyCommands::Targets.LogWindow = log.get();
        KeyCommands::Targets.SetActiveTab = [this](int32_t tab, bool) { tabs.push_back(tab); };
        AudioPlayer_FN::gPlayers = std::make_shared<cPlayers>();
    }
    void TearDown() override
    {
        AudioPlayer_FN::gPlayers.reset();
        KeyCommands::Targets = {};
        KeyCommands::PlayersHandleKey = nullptr;
        RemoteVoiceFN::gModalPopupActive = false;
    }
    int dispatch(int key, int shift, bool takeDigits = true)
    {
        bool hot = false;
        return RemoteVoiceFN::HandleKeyCommand(key, shift, QString(), takeDigits, hot);
    }
    std::unique_ptr<frmLogDisplay> log;
    std::shared_ptr<cRecordingActions> actions;
    cCountingEditor* segue = nullptr;
    std::vector<int32_t> tabs;
};

constexpr int S = kzos::kShiftMask, C = kzos::kCtrlMask, A = kzos::kAltMask;

} // namespace

TEST_F(KeyCommandsFixture, TheKeyTable)
{
    struct Case {
        int key, shift;
        bool takeDigits, logActive, modalPopup;
        int action; // 0 none
        int tab;    // 0 none
        bool taken;
    } cases[] = {
        {vk::Key0 + 2, C | A, true, false, false, 0, 2, true},
        {vk::Key0 + 7, C | A, true, false, false, 0, 0, true},
        {vk::Numpad0 + 3, 0, true, false, false, 0, 0, true},
        {vk::Key0 + 3, 0, false, false, false, 0, 0, false},
        {vk::Pause, S, true, false, false, laTogglePlayoutMode, 0, true},
        {vk::Home, C, true, false, false, laHome, 0, true},
        {vk::Home, C | S, true, false, false, 0, 0, false},
        {vk::Back, C, true, false, false, laToggleCurrentEnding, 0, true},
        {vk::Back, 0, true, false, false, 0, 0, false},
        {vk::Up, C, true, false, false, laDisplayUp, 0, true},
        {vk::Down, C, true, false, false, laDisplayDown, 0, true},
        {vk::Left, C, true, false, false, 0, 0, true},
        {vk::Right, C | S, true, false, false, 0, 0, true},
        {vk::Down, 0, true, true, false, laDisplayDown, 0, true},
        {vk::Left, 0, true, true, false, 0, 0, false},
        {vk::Down, 0, true, false, false, 0, 0, false},
        {vk::Down, C, true, false, true, 0, 0, false},
        {vk::Prior, C | S, true, false, false, laPreviousHour, 0, true},
        {vk::Next, C | S, true, false, false, laNextHour, 0, true},
        {vk::Prior, C, true, false, false, laDisplayPageUp, 0, true},
        {vk::Next, C, true, false, false, laDisplayPageDown, 0, true},
        {vk::Next, 0, true, false, false, 0, 0, false},
        {vk::Next, C, true, false, true, 0, 0, false},
        {'F', C, true, false, false, 0, 0, true},
        {'J', C | S, true, false, false, 0, 0, false},
        {'L', C | S, true, false, false, 0, 0, true},
        {'U', 0, true, false, false, 0, 0, false},
        {'Q', C | S | A, true, false, false, laItemPreview, 0, true},
        {'Q', A, true, false, false, laDisplayEngine, 0, true},
        {'Q', C, true, false, false, 0, 0, true},
        {'Q', 0, true, false, false, 0, 0, false},
        {'S', C, true, false, false, laToggleSegEditor, 0, true},
        {'S', C | S, true, false, false, 0, 0, false},
        {'X', C, true, false, false, 0, 0, false},
        {vk::F1 + 4, 0, true, false, false, 0, 0, false},
    };
    log->show();
    for (const Case& c : cases) {
        actions->Run.clear();
        tabs.clear();
        RemoteVoiceFN::gModalPopupActive = c.modalPopup;
        if (c.logActive) {
            log->activateWindow();
            log->setFocus();
        } else {
            log->clearFocus();
        }
        kztest::waitFor([&] { return !c.logActive || (log->isActiveWindow() && log->hasFocus()); });
        const std::string name = std::to_string(c.key) + "/" + std::to_string(c.shift);
        if (c.logActive && !log->hasFocus()) {
            ADD_FAILURE() << name << ": the log window could not take the focus";
            continue;
        }
        EXPECT_EQ(dispatch(c.key, c.shift, c.takeDigits), c.taken ? 0 : c.key) << name;
        EXPECT_EQ(actions->Run, c.action ? std::vector<int32_t>{c.action} : std::vector<int32_t>{}) << name;
        EXPECT_EQ(tabs, c.tab ? std::vector<int32_t>{c.tab} : std::vector<int32_t>{}) << name;
    }
    EXPECT_EQ(dispatch(vk::Space, 0), 0);
    EXPECT_EQ(segue->Spaces, 1) << "Space toggles the segue editor's play";
}

TEST_F(KeyCommandsFixture, PlayersFirstThenNothingWithoutThem)
{
    int asked = 0;
    KeyCommands::PlayersHandleKey = [&](int key, int, const std::shared_ptr<cHDItem>&) {
        ++asked;
        return key == vk::F1 ? 0 : key;
    };
    EXPECT_EQ(dispatch(vk::F1, 0), 0);
    EXPECT_EQ(dispatch(vk::F1 + 1, 0), vk::F1 + 1) << "a function key the players hand back is returned";
    EXPECT_EQ(asked, 2);
    AudioPlayer_FN::gPlayers.reset();
    EXPECT_EQ(dispatch(vk::Home, C), vk::Home) << "before the players exist every key is returned";
    EXPECT_EQ(dispatch(vk::F1, 0), vk::F1);
    EXPECT_TRUE(actions->Run.empty());
    EXPECT_EQ(asked, 2);
}

TEST_F(KeyCommandsFixture, TheFilterServesTheNamedWindowsOnly)
{
    KeyCommands::InstallApplicationFilter(*qApp);
    struct Case {
        const char* window;
        bool lineEdit;
        int key;
        Qt::KeyboardModifiers mods;
        QString typed;
        int action, spaces;
    } cases[] = {
        {"frmItemDetails", false, Qt::Key_Down, Qt::ControlModifier, {}, laDisplayDown, 0},
        {"frmLogItemNotes", true, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), 0, 1},
        {"frmLogItemNotes", true, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"), 0, 0},
        {"frmConnect", true, Qt::Key_Down, Qt::ControlModifier, {}, 0, 0},
        {"frmConnect", true, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), 0, 0},
    };
    for (const Case& c : cases) {
        actions->Run.clear();
        segue->Spaces = 0;
        QDialog dialog;
        dialog.setObjectName(QString::fromLatin1(c.window));
        auto* layout = new QVBoxLayout(&dialog);
        QLineEdit* edit = c.lineEdit ? new QLineEdit(&dialog) : nullptr;
        auto* button = new QPushButton(QStringLiteral("OK"), &dialog);
        layout->addWidget(button);
        if (edit)
            layout->addWidget(edit);
        dialog.show();
        QWidget* target = edit ? static_cast<QWidget*>(edit) : button;
        target->setFocus();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(kztest::waitForKeys(&dialog, target));
        QTest::keyClick(target, static_cast<Qt::Key>(c.key), c.mods);
        const std::string name = std::string(c.window) + "/" + std::to_string(c.key);
        EXPECT_EQ(actions->Run, c.action ? std::vector<int32_t>{c.action} : std::vector<int32_t>{}) << name;
        EXPECT_EQ(segue->Spaces, c.spaces) << name;
        if (edit) {
            EXPECT_EQ(edit->text(), c.typed) << name;
        }
    }
}

TEST(AudioBrowserWindow, CaptionKeysCloseAndSizes)
{
    frmAudioBrowser w;
    w.setDescription(QStringLiteral("Pick a bed"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Pick a bed"));
    w.setDescription(QString());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Audio Browser"));

    w.show();
    QApplication::processEvents();
    EXPECT_FALSE(w.Cancelled);
    int key = vk::Escape;
    w.Form_KeyDown(key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(w.Cancelled);
    EXPECT_FALSE(w.isVisible());

    w.show();
    EXPECT_FALSE(w.Cancelled) << "each showing starts uncancelled";
    w.close();
    EXPECT_TRUE(w.Cancelled);
    EXPECT_FALSE(w.isVisible()) << "the close box hides it";
    w.show();
    EXPECT_TRUE(w.isVisible()) << "and it shows again at once";
    w.ctlBrowser_ItemChosen();
    EXPECT_FALSE(w.Cancelled);
    EXPECT_FALSE(w.isVisible());

    struct Case {
        int mode, minW, minH, maxW, maxH;
    } cases[] = {{1, 10950, 9000, 10950, 9000}, {2, 5610, 7060, 90000, 7060}, {3, 5610, 2000, 90000, 90000}};
    for (const Case& c : cases) {
        w.ctlBrowser->setDisplayMode(c.mode);
        EXPECT_EQ(w.minimumSize(), QSize(kzos::twipsToPixels(c.minW), kzos::twipsToPixels(c.minH))) << c.mode;
        EXPECT_EQ(w.maximumSize(), QSize(kzos::twipsToPixels(c.maxW), kzos::twipsToPixels(c.maxH))) << c.mode;
        EXPECT_GE(w.width(), w.minimumWidth());
        EXPECT_LE(w.height(), w.maximumHeight());
    }
}
