// The profile management dialog driven with scripted answers in place of the
// message boxes and the input box.
#include "controls/profiles/frmProfileManagement.h"

#include "ProfileTestStore.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "general/kzGeneral.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <array>
#include <deque>

using namespace profiletest;

namespace {

// Operates the management dialog by calling its handlers and clicking its controls, then compares
// the list, the store and the questions asked. ScriptedPrompts takes the place of the message and
// input boxes, so nothing blocks; the last test leaves it out and meets the real boxes. A test
// usually fills the store, calls open, selects a row and starts a command. Adding, deleting and
// renaming reach the store immediately, while the switch for multiple profiles waits for a
// confirmed OK, and the expectations depend on that difference.
const QString kProfiles = QStringLiteral("SOFTWARE\\Kestrane\\Profiles");

// Answers in order; every question asked is recorded.
struct ScriptedPrompts : ProfilePrompts {
    std::deque<std::optional<QString>> names; // nullopt: cancel the input box
    std::deque<bool> answers;                 // Yes / No
    // Each entry starts with a mark for its kind: "!" for a warning, "i" for information, "?" for
    // a question, with "(No)" where No is the default button.
    QStringList asked;

    bool AskNewName(QWidget*, QString& typed) override
    {
        asked << "name?";
        // An exhausted queue acts like a cancelled box, so an unexpected request does not create a
        // profile.
        auto next = names.empty() ? std::nullopt : names.front();
        if (!names.empty())
            names.pop_front();
        typed = next.value_or(QString());
        // The result is true when the box was cancelled, not when a name was given.
        return !next.has_value();
    }
    void Exclamation(QWidget*, const QString& text) override { asked << "!" + text; }
    void Information(QWidget*, const QString& text) override { asked << "i" + text; }
    bool YesNo(QWidget*, const QString& text, bool noIsDefault) override
    {
        asked << QString(noIsDefault ? "?(No) " : "? ") + text;
        // With no answer left the reply is No, which keeps an unplanned question from changing the
        // store.
        bool yes = answers.empty() ? false : answers.front();
        if (!answers.empty())
            answers.pop_front();
        return yes;
    }
};

struct ManagementTest : ::testing::Test {
    ScriptedPrompts prompts;
    std::unique_ptr<frmProfileManagement> dialog;

    void SetUp() override { clearStore(); }
    void TearDown() override
    {
        // The dialog holds a pointer to prompts and shows what is in the store, so it goes before
        // either is cleaned up.
        dialog.reset();
        clearStore();
    }

    void open()
    {
        // Each call makes a new dialog that reads the store afresh, which is how the tests check
        // what was really saved. The prompts are set before anything can ask a question.
        dialog = std::make_unique<frmProfileManagement>();
        dialog->setPrompts(&prompts);
        dialog->UpdateDisplay();
    }

    QStringList keys() const
    {
        QStringList out;
        // Column 1 holds the key name and column 0 the description; names are compared because
        // descriptions can change.
        for (int i = 0; i < dialog->lvwProfiles->topLevelItemCount(); ++i)
            out << dialog->lvwProfiles->topLevelItem(i)->text(1);
        return out;
    }

    QTreeWidgetItem* item(const QString& name) const
    {
        for (int i = 0; i < dialog->lvwProfiles->topLevelItemCount(); ++i) {
            if (dialog->lvwProfiles->topLevelItem(i)->text(1) == name)
                return dialog->lvwProfiles->topLevelItem(i);
        }
        return nullptr;
    }

    void select(const QString& name)
    {
        QTreeWidgetItem* it = item(name);
        ASSERT_NE(it, nullptr);
        const QRect r = dialog->lvwProfiles->visualItemRect(it);
        // Goes through the dialog's own mouse handler, which also updates the buttons, and not
        // through the list's selection. The handler expects list coordinates, so the item's centre
        // is mapped from the viewport.
        dialog->lvwProfiles_MouseDown(
            dialog->lvwProfiles->viewport()->mapTo(dialog->lvwProfiles, r.center()));
    }

    QLineEdit* openEditor() const
    {
        // Qt creates the line edit inside the view while a label is being edited. Visibility is
        // judged relative to the list, so the search also works when the dialog is not shown.
        for (QLineEdit* line : dialog->lvwProfiles->findChildren<QLineEdit*>()) {
            if (line->isVisibleTo(dialog->lvwProfiles))
                return line;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(ManagementTest, EmptyStoreShowsTheDefaultProfile)
{
    open();
    EXPECT_EQ(keys(), QStringList({"Profile1"}));
    EXPECT_EQ(item("Profile1")->text(0), "Standard Profile");
    EXPECT_EQ(dialog->lvwProfiles->headerItem()->text(0), "Description");
    EXPECT_EQ(dialog->lvwProfiles->headerItem()->text(1), "Name");
}

TEST_F(ManagementTest, AddingStudio2CreatesItSelectsItAndOpensItsLabel)
{
    putDword(kProfiles, "EnableMultipleProfiles", 1);
    open();
    dialog->show();
    // The key name keeps just letters and digits, "Studio2", while the description keeps the text
    // as typed.
    prompts.names = {QString("Studio 2!")};
    prompts.answers = {true};
    dialog->cmdAddProfile_Click();

    ASSERT_EQ(prompts.asked.size(), 2);
    EXPECT_EQ(prompts.asked[1], "? This will create a new Profile called 'Studio2' with the Description "
                                "'Studio 2!'\n\nDo you want this Profile created?");
    EXPECT_EQ(readString(kProfiles + "\\Studio2", "ProfileDescription"), "Studio 2!");
    EXPECT_EQ(keys(), QStringList({"Profile1", "Studio2"}));
    ASSERT_NE(dialog->SelectedItem(), nullptr);
    EXPECT_EQ(dialog->SelectedItem()->text(1), "Studio2");
    QLineEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "Studio 2!");
}

TEST_F(ManagementTest, RefusedNewNames)
{
    struct Case {
        std::optional<QString> typed;
        bool confirm;
        QStringList asked;
    };
    const QString letters = "!You can only use letters and numbers in the name for a Profile";
    // A cancelled box ends silently, whereas an empty name or one without any letter or digit,
    // such as "  !?-  ", brings the warning and no confirmation.
    const std::array cases{
        Case{std::nullopt, true, {"name?"}},
        Case{QString(""), true, {"name?", letters}},
        Case{QString("  !?-  "), true, {"name?", letters}},
        // The existence check comes after the confirmation; capitals do not make a new profile.
        Case{QString("profile1"), true, {"name?", "?", "!There is already a Profile with that name"}},
        Case{QString("New One"), false, {"name?", "?"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.value_or("(cancelled)").toStdString());
        clearStore();
        open();
        prompts.asked.clear();
        prompts.names = {c.typed};
        prompts.answers = {c.confirm};
        dialog->cmdAddProfile_Click();
        QStringList asked = prompts.asked;
        // The confirmation contains the typed name, so it is cut down to its mark for the
        // comparison. "name?" does not start with the mark and stays whole.
        for (QString& a : asked) {
            if (a.startsWith("?"))
                a = "?";
        }
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(keys(), QStringList({"Profile1"}));
        // The key that "New One" would have received had the answer been Yes.
        EXPECT_FALSE(keyExists(kProfiles + "\\NewOne"));
    }
}

TEST_F(ManagementTest, DeleteAsksWithTheDescriptionAndNeverRemovesTheLast)
{
    addProfiles({"Studio", "Other"});
    putString("SOFTWARE\\Kestrane\\Belfry\\Profiles\\Studio", "X", "1");
    putDword(kProfiles, "EnableMultipleProfiles", 1);
    open();

    select("Studio");
    prompts.answers = {false};
    dialog->cmdDeleteProfile_Click();
    // The question quotes the description and not the key name, and No is its default button
    // because the deletion takes effect at once.
    EXPECT_EQ(
        prompts.asked.last(),
        "?(No) Are you sure you want to delete the 'Studio desc' Profile?\n\nNote: This will be deleted "
        "immediately");
    EXPECT_EQ(keys(), QStringList({"Studio", "Other"}));

    select("Studio");
    prompts.answers = {true};
    dialog->cmdDeleteProfile_Click();
    EXPECT_EQ(keys(), QStringList({"Other"}));
    // Deleting a profile also removes its settings under the products' own keys.
    EXPECT_FALSE(keyExists("SOFTWARE\\Kestrane\\Belfry\\Profiles\\Studio"));

    select("Other");
    prompts.asked.clear();
    dialog->cmdDeleteProfile_Click();
    // The whole list of prompts is compared: the last profile brings a notice and no question that
    // could be answered Yes.
    EXPECT_EQ(prompts.asked, QStringList({"iYou cannot delete the last Profile"}));
    EXPECT_EQ(keys(), QStringList({"Other"}));
}

TEST_F(ManagementTest, ItemCommandsDoNothingWithoutASelection)
{
    addProfiles({"A", "B"});
    open();
    // The handlers are called directly, past the state of the buttons, so they must check for a
    // selection themselves.
    dialog->cmdDeleteProfile_Click();
    dialog->cmdRename_Click();
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_EQ(openEditor(), nullptr);
    EXPECT_EQ(keys(), QStringList({"A", "B"}));
}

TEST_F(ManagementTest, LabelEditsWriteUntrimmedAndEmptyKeepsTheOld)
{
    addProfiles({"Studio", "Other"});
    open();
    QTreeWidgetItem* studio = item("Studio");
    // An empty label is rejected with false and nothing is written.
    EXPECT_FALSE(dialog->lvwProfiles_AfterLabelEdit(studio, ""));
    EXPECT_EQ(readString(kProfiles + "\\Studio", "ProfileDescription"), "Studio desc");

    EXPECT_TRUE(dialog->lvwProfiles_AfterLabelEdit(studio, "  Lead studio"));
    // Leading blanks are stored as typed and trimmed when the list is next filled, so "  Lead
    // studio" is shown as "Lead studio".
    EXPECT_EQ(readString(kProfiles + "\\Studio", "ProfileDescription"), "  Lead studio");
    dialog->UpdateDisplay();
    EXPECT_EQ(item("Studio")->text(0), "Lead studio");
}

TEST_F(ManagementTest, RenameThroughTheEditorCommitsTheTypedText)
{
    addProfiles({"Studio", "Other"});
    putDword(kProfiles, "EnableMultipleProfiles", 1);
    open();
    dialog->show();
    select("Other");
    dialog->cmdRename_Click();
    QLineEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    editor->setText("Second studio");
    QTest::keyClick(editor, Qt::Key_Return);
    // Qt's item delegate commits an editor closed with Return through a queued call, so the new
    // text reaches the store only once events have been processed.
    QApplication::processEvents();
    EXPECT_EQ(readString(kProfiles + "\\Other", "ProfileDescription"), "Second studio");
    EXPECT_EQ(item("Other")->text(0), "Second studio");
}

TEST_F(ManagementTest, SwitchIsWrittenOnlyOnOk)
{
    open();
    dialog->optAllowMultipleProfiles->click();
    prompts.names = {QString("Extra")};
    prompts.answers = {true};
    dialog->cmdAddProfile_Click();
    dialog->cmdCancel_Click();
    // The added profile survives Cancel, while the option chosen in the same dialog is lost.
    EXPECT_EQ(readSwitch(), -1);
    EXPECT_TRUE(keyExists(kProfiles + "\\Extra"));

    open();
    dialog->optAllowMultipleProfiles->click();
    // Answering No to the confirmation writes nothing and leaves the dialog unaccepted, so OK can
    // be pressed again.
    prompts.answers = {false};
    dialog->cmdOK_Click();
    EXPECT_EQ(readSwitch(), -1);
    EXPECT_EQ(dialog->result(), 0);

    prompts.answers = {true};
    dialog->cmdOK_Click();
    EXPECT_EQ(readSwitch(), 1);
    EXPECT_EQ(dialog->result(), int(QDialog::Accepted));
    EXPECT_TRUE(prompts.asked.last().startsWith("? These changes will be saved immediately"));

    open();
    EXPECT_TRUE(dialog->optAllowMultipleProfiles->isChecked());
    dialog->optSingleProfiles->click();
    prompts.answers = {true};
    dialog->cmdOK_Click();
    EXPECT_EQ(readSwitch(), 0);
}

TEST_F(ManagementTest, OptionEnablesTheFrameListAndAddButton)
{
    addProfiles({"A", "B"});
    open();
    // No switch is stored, which counts as off, so the dialog opens on the single profile option.
    EXPECT_TRUE(dialog->optSingleProfiles->isChecked());
    EXPECT_FALSE(dialog->fraMultipleProfiles->isEnabled());
    EXPECT_FALSE(dialog->cmdAddProfile->isEnabled());
    const QColor off = dialog->lvwProfiles->palette().color(QPalette::Base);
    // While disabled the list takes on the button colour as its background; choosing the other
    // option restores the normal one.
    EXPECT_EQ(off, QApplication::palette().color(QPalette::Button));

    dialog->optAllowMultipleProfiles->click();
    EXPECT_TRUE(dialog->fraMultipleProfiles->isEnabled());
    EXPECT_TRUE(dialog->lvwProfiles->isEnabled());
    EXPECT_TRUE(dialog->cmdAddProfile->isEnabled());
    EXPECT_EQ(dialog->lvwProfiles->palette().color(QPalette::Base),
              QApplication::palette().color(QPalette::Base));
    // Enabling the list selects nothing, so the two buttons that act on an item stay disabled
    // until a row is picked.
    EXPECT_EQ(dialog->SelectedItem(), nullptr);
    EXPECT_FALSE(dialog->cmdDeleteProfile->isEnabled());
    EXPECT_FALSE(dialog->cmdRename->isEnabled());

    select("B");
    EXPECT_TRUE(dialog->cmdDeleteProfile->isEnabled());
    EXPECT_TRUE(dialog->cmdRename->isEnabled());
    dialog->lvwProfiles_MouseMove(dialog->lvwProfiles->viewport()->mapTo(
        dialog->lvwProfiles, dialog->lvwProfiles->visualItemRect(item("B")).center()));
    EXPECT_EQ(dialog->lvwProfiles->toolTip(), "Profile Name : B");
    // Two rows do not reach the bottom of the list, so this point lies on empty space, and
    // pressing there clears the selection.
    dialog->lvwProfiles_MouseDown(QPoint(2, dialog->lvwProfiles->height() - 3));
    EXPECT_EQ(dialog->SelectedItem(), nullptr);
    EXPECT_FALSE(dialog->cmdDeleteProfile->isEnabled());
    // The tool tip is set by mouse movement; pressing the button does not change it.
    EXPECT_EQ(dialog->lvwProfiles->toolTip(), "Profile Name : B");
}

TEST_F(ManagementTest, AProfileWhoseWriteFailedIsNotSelectedOrEdited)
{
    putDword(kProfiles, "EnableMultipleProfiles", 1);
    // The library reads its trace level where a program does.
    putDword("SOFTWARE\\Kestrane", "DebugMode", 5);
    open();
    dialog->show();
    // Machine hive unwritable: its folder sits below a regular file.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const QString blocker = saved + "/blocker";
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Changed after the dialog was opened, so the list was filled from the usable store and the
    // failure strikes only the write of the new profile. No folder can be created below a regular
    // file.
    qputenv("XDG_CONFIG_HOME", (blocker + "/below").toUtf8());
    prompts.names = {QString("Lost")};
    prompts.answers = {true};
    const int32_t level = cGeneralFunctions::DebugMode();
    // The level is raised for this one call, so that the failure is traced, and then put back for
    // the tests that follow.
    cGeneralFunctions::SetDebugMode(5);
    dialog->cmdAddProfile_Click();
    cGeneralFunctions::SetDebugMode(level);
    QFile trace(kzGeneral::DebugLogFile());
    const QByteArray traced = trace.open(QIODevice::ReadOnly) ? trace.readAll() : QByteArray();
    // The results are collected while the store is still unwritable and checked after the
    // environment is restored, so a failed check cannot leave the changed path to later tests.
    const QStringList shown = keys();
    QTreeWidgetItem* selected = dialog->SelectedItem();
    QLineEdit* editor = openEditor();
    qputenv("XDG_CONFIG_HOME", saved);
    QFile::remove(blocker);

    EXPECT_FALSE(shown.contains("Lost"));
    EXPECT_TRUE(traced.contains("not written")) << traced.toStdString();
    // The user sees no warning; the failed write is reported in the trace alone.
    EXPECT_TRUE(prompts.asked.filter("!").isEmpty());
    EXPECT_EQ(selected, nullptr);
    EXPECT_EQ(editor, nullptr);
    EXPECT_FALSE(keyExists(kProfiles + "\\Lost"));
}

TEST_F(ManagementTest, ShowsProbedIconsUnderTheGivenDataLocation)
{
    addProfiles({"A"});
    open();
    EXPECT_EQ(dialog->DataLocation, kProfiles);
    EXPECT_FALSE(item("A")->icon(0).isNull());
}

TEST_F(ManagementTest, TheInputBoxAsksForANameOfAtMostTwentyCharacters)
{
    putDword(kProfiles, "EnableMultipleProfiles", 1);
    // Made without open and so without scripted prompts: the real input box and message box appear
    // and are operated by timers.
    dialog = std::make_unique<frmProfileManagement>();
    dialog->UpdateDisplay();
    QString title;
    int maxLength = -1;
    QTimer::singleShot(0, [&] {
        // The library keeps its own copy of the input box class, so the box
        // is found by its names rather than by a cast to this program's copy.
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->objectName(), "frmGoodInputBox");
        auto* text = box->findChild<QLineEdit*>("Text1");
        auto* ok = box->findChild<QPushButton*>("cmdOk");
        if (!text || !ok) {
            ADD_FAILURE() << "the input box has no text field or OK button";
            // The box must be closed before leaving, or its modal loop would go on and the test
            // would hang.
            box->close();
            return;
        }
        title = box->windowTitle();
        maxLength = text->maxLength();
        QTest::keyClicks(text, "Night Shift");
        // The confirmation that follows is answered No.
        QTimer::singleShot(0, [] {
            if (auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                question->button(QMessageBox::No)->click();
        });
        // Clicked last, because the click leads to the confirmation, whose event loop then runs
        // the timer queued above.
        ok->click();
    });
    dialog->cmdAddProfile_Click();
    EXPECT_EQ(title, "Create New Profile");
    EXPECT_EQ(maxLength, 20);
    // "Night Shift" would have become the key NightShift; the answer No keeps it from being
    // created.
    EXPECT_FALSE(keyExists(kProfiles + "\\NightShift"));
}
