// The special-item flows against the sample station on a loopback peer: their
// refusals, the dialogs they fill, edits that reach the peer's store, inserts
// the protocol cannot carry, and what a script's notes may open.
#include "logview/LogFunctions.h"

#include "StationFixture.h"
#include "dialogs/frmLogItemNotes.h"
#include "dialogs/frmLogItemProperties.h"
#include "platform/os/OleDate.h"
#include "platform/wendlock/cUser.h"
#include "tests/support/TestEnv.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

const QString kSend = QStringLiteral("KIVC_SENDLOGENTRY");
constexpr int kRareHour = 12;

class SpecialItems : public kztest::StationFixture {
protected:
    void SetUp() override
    {
        StationFixture::SetUp();
        openStation();
        LogFunctions::SetStationClockOffset((at(10, 600) - kzos::oleNow()) * kzos::kSecondsPerDay);
        mUser = std::make_shared<cUser>();
        cUserPermissions rights;
        rights.EditLog = true;
        mUser->SetPermissions(rights, {});
        LogFunctions::CurrentUser = [this] { return mUser; };
        LogFunctions::RunPropertiesDialog = [this](frmLogItemProperties& d) {
            d.Message = [this](const QString& text, bool) { dialogMessages << text; };
            d.show();
            page = d.PageCaption();
            shownTime = d.mtxtTime->displayText();
            shownHours = d.txtAHNumberHours->text();
            if (onPage)
                onPage(d);
            QTest::mouseClick(pressOK ? d.cmdOK : d.cmdCancel, Qt::LeftButton);
        };
    }
    void TearDown() override
    {
        LogFunctions::RunPropertiesDialog = nullptr;
        LogFunctions::ShowNotesWindow = nullptr;
        LogFunctions::ShowSocial = nullptr;
        LogFunctions::OpenLink = nullptr;
        LogFunctions::CurrentUser = nullptr;
        LogFunctions::SetStationClockOffset(0);
        gPlaySysGeneral.reset();
        StationFixture::TearDown();
    }
    double entryOfType(int hour, int type) const
    {
        for (double ref : hourEntries(hour))
            if (stored(ref)->ItemType == type)
                return ref;
        ADD_FAILURE() << "no entry of type " << type;
        return 0;
    }
    void lock(double ref)
    {
        changeStored(ref, [](cLogItem& i) { i.ItemFlags |= flLocked; });
        mLog->CloseLog();
    }

    std::shared_ptr<cUser> mUser;
    std::function<void(frmLogItemProperties&)> onPage;
    bool pressOK = true;
    QString page, shownTime, shownHours;
    QStringList dialogMessages;
};

} // namespace

TEST_F(SpecialItems, RefusalsComeBeforeAnyDialog)
{
    struct Case {
        const char* name;
        int type;
        bool playing;
        bool locked;
        bool edit;
        const char* message; // nullptr: the dialog opens
    };
    const Case cases[] = {
        {"insert before a playing item", itHardware, true, false, false,
         "W:You cannot insert before this item because it is being played."},
        {"edit a playing item", itHardware, true, false, true,
         "W:You cannot edit this item because it is being played."},
        {"edit a locked hardware item", itHardware, false, true, true,
         "W:You cannot edit this item because it is locked."},
        {"edit a locked auto-hook", itAutoHook, false, true, true,
         "W:You cannot edit this item because it is locked."},
        {"a locked split group opens all the same", itSplitCartGroup, false, true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double ref = entryOfType(kRareHour, c.type);
        changeStored(ref, [&](cLogItem& i) {
            i.IsPlaying = c.playing;
            if (c.locked)
                i.ItemFlags |= flLocked;
            else
                i.ItemFlags &= ~flLocked;
        });
        mLog->CloseLog();
        mMessages.clear();
        page.clear();
        pressOK = false;
        const bool result = c.type == itHardware   ? LogFunctions::EditHardwareItem(ref, c.edit)
                            : c.type == itAutoHook ? LogFunctions::EditAutoHookItem(ref, c.edit)
                                                   : LogFunctions::EditSplitGroupItem(ref, c.edit);
        EXPECT_FALSE(result);
        EXPECT_EQ(mMessages.join('|'), QLatin1String(c.message ? c.message : ""));
        EXPECT_EQ(page.isEmpty(), c.message != nullptr);
    }
}

TEST_F(SpecialItems, EditsReachThePeer)
{
    const double hardware = entryOfType(kRareHour, itHardware);
    onPage = [](frmLogItemProperties& d) {
        d.comboHWAction->setCurrentIndex(d.comboHWAction->findData(int(hlmFlash)));
        d.comboHardware->setCurrentIndex(d.comboHardware->findData(7));
    };
    clearSent();
    ASSERT_TRUE(LogFunctions::EditHardwareItem(hardware, true));
    EXPECT_EQ(page, "Set Hardware");
    EXPECT_EQ(sent(kSend), 1);
    EXPECT_EQ(stored(hardware)->Information(1), 7);
    EXPECT_EQ(stored(hardware)->Information(2), hlmFlash);

    // An auto-hook stored with no hours starts the dialog at 1.
    const double hook = entryOfType(kRareHour, itAutoHook);
    onPage = [](frmLogItemProperties& d) { d.txtAHSeparatorHDRef->setText(QStringLiteral("123")); };
    ASSERT_TRUE(LogFunctions::EditAutoHookItem(hook, true));
    EXPECT_EQ(shownHours, "1");
    EXPECT_EQ(stored(hook)->Information(1), 3);
    EXPECT_EQ(stored(hook)->Information(3), 1);
    EXPECT_EQ(stored(hook)->InformationString(2), "123") << "as long as the last cart number";

    const double group = entryOfType(kRareHour, itSplitCartGroup);
    onPage = [](frmLogItemProperties& d) { d.listSplitGroups->setCurrentRow(41); };
    ASSERT_TRUE(LogFunctions::EditSplitGroupItem(group, true));
    EXPECT_EQ(stored(group)->Information(1), 42);

    // Cancel sends nothing.
    pressOK = false;
    clearSent();
    EXPECT_FALSE(LogFunctions::EditSplitGroupItem(group, true));
    EXPECT_EQ(sent(kSend), 0);

    const double social = entryOfType(kRareHour, itSocialPost);
    QString shownDestinations, shownMessage;
    LogFunctions::ShowSocial = [&](QString& destinations, QString& message) {
        shownDestinations = destinations;
        shownMessage = message;
        destinations = QStringLiteral("Facebook");
        message = QStringLiteral("Traffic news at five");
        return true;
    };
    ASSERT_TRUE(LogFunctions::EditSocialItem(social, true));
    EXPECT_EQ(shownDestinations, "twitter");
    EXPECT_EQ(shownMessage, "Drive time starts at four");
    EXPECT_EQ(stored(social)->CommandText, "Facebook");
    EXPECT_EQ(stored(social)->InformationString(1), "Traffic news at five");
}

TEST_F(SpecialItems, InsertsOpenTheirDialogButTheServerHasNoRequestForThem)
{
    const double before = entryOfType(kRareHour, itHardware);
    changeStored(before, [](cLogItem& i) {
        i.EstimatedStartDateTime = {kztest::kSampleDay, 14 * 3600 + 30 * 60 + 15};
    });
    mLog->CloseLog();
    const int entries = hourEntries(kRareHour).size();
    clearSent();
    mMessages.clear();
    EXPECT_FALSE(LogFunctions::EditTimeItem(before, itAbsoluteTime, false));
    EXPECT_EQ(page, "Absolute Time");
    EXPECT_EQ(shownTime, "14:30:15.00");
    EXPECT_EQ(sent(kSend), 0);
    EXPECT_EQ(hourEntries(kRareHour).size(), entries);
    ASSERT_EQ(mMessages.size(), 1);
    EXPECT_TRUE(mMessages[0].contains("cannot be inserted")) << mMessages[0].toStdString();

    // The hardware insert starts from line 1, Activate.
    QString line, action;
    onPage = [&](frmLogItemProperties& d) {
        line = d.comboHardware->currentText();
        action = d.comboHWAction->currentText();
    };
    EXPECT_FALSE(LogFunctions::EditHardwareItem(before, false));
    EXPECT_EQ(line, "1 : ");
    EXPECT_EQ(action, "Activate");
    EXPECT_EQ(sent(kSend), 0);
}

TEST_F(SpecialItems, AScriptIsEditedInTheNotesWindowAndSavedToThePeer)
{
    const double script = entryOfType(kRareHour, itScript);
    struct Shown {
        bool allowEdits = false;
        bool editExisting = false;
        std::shared_ptr<cLogItem> item;
    } shown;
    QStringList lines = {QStringLiteral("Read the weather at 12:35"), QStringLiteral("and the traffic")};
    QString typed = lines.join(u'\n');
    LogFunctions::ShowNotesWindow = [&](const std::shared_ptr<cLogItem>& item, const QFont& font,
                                        bool allowEdits, bool editExisting) -> QVariant {
        shown = {allowEdits, editExisting, std::make_shared<cLogItem>(*item)};
        frmLogItemNotes window;
        window.Fill(item, font, allowEdits, editExisting);
        window.show();
        if (!allowEdits)
            return false;
        window.txtStudioNotes->setFocus();
        window.txtStudioNotes->selectAll();
        QTest::keyClick(window.txtStudioNotes, Qt::Key_Delete);
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(window.txtStudioNotes, Qt::Key_Return);
            QTest::keyClicks(window.txtStudioNotes, lines[i]);
        }
        window.SaveNotes();
        return window.Saved();
    };
    clearSent();
    ASSERT_TRUE(LogFunctions::EditScriptItem(script, true));
    EXPECT_TRUE(shown.allowEdits);
    EXPECT_EQ(sent(kSend), 1);
    EXPECT_EQ(stored(script)->StudioNotes, typed);
    EXPECT_EQ(stored(script)->ItemTitle, "Read the weather at 12:35");

    // Locked: shown read-only; with nobody logged in likewise.
    lock(script);
    clearSent();
    EXPECT_FALSE(LogFunctions::EditScriptItem(script, true));
    EXPECT_FALSE(shown.allowEdits);
    EXPECT_EQ(sent(kSend), 0);
    changeStored(script, [](cLogItem& i) { i.ItemFlags &= ~flLocked; });
    mLog->CloseLog();
    LogFunctions::CurrentUser = nullptr;
    EXPECT_FALSE(LogFunctions::EditScriptItem(script, true));
    EXPECT_FALSE(shown.allowEdits);
    LogFunctions::CurrentUser = [this] { return mUser; };
    lock(script);

    // Insert: a new script at the reference and start of the item it precedes.
    const double next = entryOfType(kRareHour, itSplitCartGroup);
    EXPECT_FALSE(LogFunctions::EditScriptItem(next, false)) << "the server has no insert request";
    ASSERT_TRUE(shown.item);
    EXPECT_FALSE(shown.editExisting);
    EXPECT_EQ(shown.item->ItemType, itScript);
    EXPECT_DOUBLE_EQ(shown.item->Reference, next);
    EXPECT_EQ(shown.item->ScheduledEndType, etAuto);
    EXPECT_EQ(shown.item->ActualEndType, etAuto);
    EXPECT_EQ(shown.item->ItemStatus, stGood);

    // A double click on an unlocked script opens it the same way.
    changeStored(script, [](cLogItem& i) { i.ItemFlags &= ~flLocked; });
    mLog->CloseLog();
    shown = {};
    lines = {QStringLiteral("Second reading")};
    typed = lines.first();
    EXPECT_TRUE(LogFunctions::EditLogItemAtReference(script));
    ASSERT_TRUE(shown.item);
    EXPECT_DOUBLE_EQ(shown.item->Reference, script);
    EXPECT_EQ(stored(script)->StudioNotes, typed);
}

TEST_F(SpecialItems, NotesOpenOnlyWebPagesAndFilesOfTheNotesFolder)
{
    const QString folder = kztest::newTempDir(QStringLiteral("notes"));
    const QString outside = kztest::newTempDir(QStringLiteral("elsewhere"));
    for (const QString& path : {folder + "/weather.txt", outside + "/secret.txt"}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("text");
    }
    using T = LogFunctions::tyNotesTarget;
    struct Case {
        QString notes;
        T::Kind kind;
    };
    const Case cases[] = {
        {"http://example.org/weather", T::Web},
        {"  HTTPS://example.org/a?b=1 ", T::Web},
        {"Read the forecast, see http://example.org for more", T::Text},
        {"file://" + folder + "/weather.txt", T::File},
        {"file://" + outside + "/secret.txt", T::Refused},
        {"file://" + folder + "/../elsewhere/secret.txt", T::Refused},
        {"file://" + folder + "/missing.txt", T::Refused},
        {"weather.txt", T::File},
        {"missing.txt", T::Text},
        {outside + "/secret.txt", T::Refused},
        {"first line\nweather.txt", T::Text},
        {"javascript:alert(1).txt", T::Text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notes.toStdString());
        EXPECT_EQ(LogFunctions::ScriptNotesTarget(c.notes, folder).What, c.kind);
    }
    EXPECT_EQ(LogFunctions::ScriptNotesTarget("weather.txt", QString()).What, T::Text)
        << "no folder, no files";

    // Through the flow: the link opens, the notes window does not, nothing is sent.
    auto general = std::make_shared<cRemotePlaySys>();
    general->setFileLocation(3, folder);
    gPlaySysGeneral = general;
    const double script = entryOfType(kRareHour, itScript);
    QStringList opened;
    bool notesWindow = false;
    LogFunctions::OpenLink = [&](const QString& caption, const QUrl& url) {
        opened << caption + u'=' + url.toString();
    };
    LogFunctions::ShowNotesWindow = [&](const std::shared_ptr<cLogItem>&, const QFont&, bool,
                                        bool) -> QVariant {
        notesWindow = true;
        return false;
    };
    for (const QString& notes : {QStringLiteral("http://example.org/weather"), QStringLiteral("weather.txt"),
                                 QStringLiteral("file://") + outside + QStringLiteral("/secret.txt")}) {
        changeStored(script, [&](cLogItem& i) { i.StudioNotes = notes; });
        mLog->CloseLog();
        mMessages.clear();
        EXPECT_FALSE(LogFunctions::EditScriptItem(script, true));
    }
    EXPECT_FALSE(notesWindow);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], "weather=http://example.org/weather");
    EXPECT_EQ(opened[1],
              "weather=" +
                  QUrl::fromLocalFile(QFileInfo(folder).canonicalFilePath() + "/weather.txt").toString());
    ASSERT_EQ(mMessages.size(), 1) << "the file outside the folder is refused";
    EXPECT_TRUE(mMessages[0].contains("only web pages and files of the notes folder"));
}
