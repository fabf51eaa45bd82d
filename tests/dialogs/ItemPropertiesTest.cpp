// The log item properties dialog driven with QTest: each page's limits, its
// OK checks and what comes back after OK, Cancel and the close box.
#include "dialogs/frmLogItemProperties.h"

#include "platform/sorrel/cLogItem.h"
#include "station/PlaySysGlobals.h"
#include "station/cRemotePlaySys.h"
#include "station/cRemoteStationDatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class Station : public cRemotePlaySys {
public:
    QStringList commands;
    QStringList GetCommands() override { return commands; }
    QString GetLastHDReference(const QString&) override { return QStringLiteral("9999"); }
};

class GroupsLog : public cRemoteStationDatabase {
public:
    QVariantList groups;
    QVariantList GetSplitGroupsInfo() override { return groups; }
};

enum class Press { OK, Cancel, Close, None };

// One run of the dialog: the test's steps on the shown page, then a button.
struct DialogRun {
    frmLogItemProperties dialog;
    QStringList messages;
    std::function<void(frmLogItemProperties&)> steps;
    Press press = Press::OK;
    bool stillOpenAfterOK = false;
    QString shownTime;
    DialogRun()
    {
        dialog.Message = [this](const QString& text, bool) { messages << text; };
        dialog.RunModal = [this](frmLogItemProperties& d) {
            d.show();
            shownTime = d.mtxtTime->displayText();
            if (steps)
                steps(d);
            switch (press) {
            case Press::OK:
                QTest::mouseClick(d.cmdOK, Qt::LeftButton);
                stillOpenAfterOK = d.isVisible();
                if (stillOpenAfterOK)
                    QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
                break;
            case Press::Cancel:
                QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
                break;
            case Press::Close:
                d.close();
                break;
            case Press::None:
                break;
            }
        };
    }
};

void typeInto(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

class ItemProperties : public ::testing::Test {
protected:
    void SetUp() override
    {
        station = std::make_shared<Station>();
        gPlaySysGeneral = station;
        gPlaySysAudio = station;
    }
    void TearDown() override
    {
        gPlaySysGeneral.reset();
        gPlaySysAudio.reset();
        gPlaySysLog.reset();
    }
    std::shared_ptr<Station> station;
};

} // namespace

TEST_F(ItemProperties, TimePagesClampTheirTimeAndRefuseTimesThatAreNotTimes)
{
    struct Case {
        const char* name;
        int32_t type;
        float start;
        const char* typed; // nullptr: keep the shown text
        Press press;
        bool result;
        float after;
        const char* shown;
        const char* refusal;
    };
    const Case cases[] = {
        {"too late, cancelled", itAbsoluteTime, 90000, nullptr, Press::Cancel, false, 86399.99f,
         "23:59:59.99", nullptr},
        {"negative, closed", itResetTime, -5, nullptr, Press::Close, false, 0, "00:00:00.00", nullptr},
        {"14:30:15 kept", itAbsoluteTime, 52215, nullptr, Press::OK, true, 52215, "14:30:15.00", nullptr},
        {"last moment typed", itResetTime, 0, "235959.99", Press::OK, true, 86399.99f, "00:00:00.00",
         nullptr},
        {"hour 24", itAbsoluteTime, 0, "240000.00", Press::OK, false, 0, "00:00:00.00",
         "You have not entered a valid time"},
        {"minute 60", itAbsoluteTime, 0, "126000.00", Press::OK, false, 0, "00:00:00.00",
         "You have not entered a valid time"},
        {"unfilled", itAbsoluteTime, 0, "1230", Press::OK, false, 0, "00:00:00.00",
         "You have not entered a valid time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogRun run;
        run.press = c.press;
        if (c.typed)
            run.steps = [&](frmLogItemProperties& d) { typeInto(d.mtxtTime, QString::fromLatin1(c.typed)); };
        float time = c.start;
        EXPECT_EQ(run.dialog.ShowTime(c.type, time, 0xC0C0C0), c.result);
        EXPECT_FLOAT_EQ(time, c.after);
        EXPECT_EQ(run.shownTime, QLatin1String(c.shown));
        EXPECT_EQ(run.dialog.PageCaption(), c.type == itAbsoluteTime ? "Absolute Time" : "Reset Time");
        EXPECT_EQ(run.messages.join('|'), QLatin1String(c.refusal ? c.refusal : ""));
        EXPECT_EQ(run.stillOpenAfterOK, c.refusal != nullptr);
    }
}

TEST_F(ItemProperties, ShowTimeWithAnotherTypeShowsNothing)
{
    DialogRun run;
    bool shown = false;
    run.dialog.RunModal = [&](frmLogItemProperties&) { shown = true; };
    float time = 100;
    EXPECT_FALSE(run.dialog.ShowTime(itScript, time, 0));
    EXPECT_FALSE(shown);
    EXPECT_FLOAT_EQ(time, 100);

    DialogRun advert;
    float refTime = 43200;
    EXPECT_TRUE(advert.dialog.ShowAdvertBreak(refTime, 0));
    EXPECT_EQ(advert.dialog.PageCaption(), "Advert Break");
    EXPECT_TRUE(advert.dialog.lblDesc->text().startsWith("Please enter the 'Reference'"));
    EXPECT_FLOAT_EQ(refTime, 43200);
}

TEST_F(ItemProperties, AutoHookLimitsItsNumbersAndChecksThemOnOK)
{
    struct Case {
        const char* name;
        int16_t items;
        int32_t selection;
        int16_t hours;
        const char* typeItems;
        const char* typeHours;
        Press press;
        bool result;
        const char* shownItems;
        const char* shownSelection;
        int16_t itemsAfter;
        int32_t selectionAfter;
        int16_t hoursAfter;
        const char* refusal;
    };
    const Case cases[] = {
        {"0 shown as 1, cancel keeps 0", 0, 1, 2, nullptr, nullptr, Press::Cancel, false, "1", "Next X items",
         0, 1, 2, nullptr},
        {"150 shown as 99, cancel keeps 150", 150, 2, 2, nullptr, nullptr, Press::Cancel, false, "99",
         "Random X items", 150, 2, 2, nullptr},
        {"unknown selection comes back as 1", 5, 77, 3, nullptr, nullptr, Press::OK, true, "5",
         "Next X items", 5, 1, 3, nullptr},
        {"reversed kept", 5, 4097, 3, nullptr, nullptr, Press::OK, true, "5", "Next X items (Reversed)", 5,
         4097, 3, nullptr},
        {"no hours refused", 5, 1, 0, nullptr, nullptr, Press::OK, false, "5", "Next X items", 5, 1, 0,
         "You must enter how many hours to include in the Auto-Hook"},
        {"no hours, then 4 typed", 5, 1, 0, nullptr, "4", Press::OK, true, "5", "Next X items", 5, 1, 4,
         nullptr},
        {"00 items refused", 5, 1, 1, "00", nullptr, Press::OK, false, "5", "Next X items", 5, 1, 1,
         "You must enter a maximum number of items to 'hook' from 1 to 99"},
        {"99 items accepted, letters dropped", 5, 1, 1, "9x9", nullptr, Press::OK, true, "5", "Next X items",
         99, 1, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogRun run;
        run.press = c.press;
        QString shownItems, shownSelection;
        run.steps = [&](frmLogItemProperties& d) {
            shownItems = d.txtAHNumberItems->text();
            shownSelection = d.comboAHItemSelection->currentText();
            if (c.typeItems)
                typeInto(d.txtAHNumberItems, QString::fromLatin1(c.typeItems));
            if (c.typeHours)
                typeInto(d.txtAHNumberHours, QString::fromLatin1(c.typeHours));
        };
        int16_t items = c.items, hours = c.hours;
        int32_t selection = c.selection;
        QString start = QStringLiteral(" 12 "), sep = QStringLiteral("13"), end,
                alt = QStringLiteral("99999");
        EXPECT_EQ(run.dialog.ShowAutoHook(items, selection, hours, start, sep, end, alt, 0xFFFFFF), c.result);
        EXPECT_EQ(shownItems, QLatin1String(c.shownItems));
        EXPECT_EQ(shownSelection, QLatin1String(c.shownSelection));
        EXPECT_EQ(items, c.itemsAfter);
        EXPECT_EQ(selection, c.selectionAfter);
        EXPECT_EQ(hours, c.hoursAfter);
        EXPECT_EQ(run.messages.join('|'), QLatin1String(c.refusal ? c.refusal : ""));
        if (c.result) {
            EXPECT_EQ(start, "12");
            EXPECT_EQ(sep, "13");
            EXPECT_EQ(alt, "99999") << "the alternate box has no length limit";
        }
    }
}

TEST_F(ItemProperties, AutoHookCartBoxesAreAsLongAsTheLastCartAndBrowseOnlyWithABrowser)
{
    {
        DialogRun run;
        EXPECT_EQ(run.dialog.txtAHStartHDRef->maxLength(), 4);
        EXPECT_EQ(run.dialog.txtAHEndHDRef->maxLength(), 4);
        EXPECT_GT(run.dialog.txtAHAlternateHDRef->maxLength(), 4);
        EXPECT_TRUE(run.dialog.cmdAHStartHDRef->isHidden()) << "no cart browser in this program";
    }
    frmLogItemProperties::BrowseCart = [](QString& cart) {
        cart = QStringLiteral("4321");
        return true;
    };
    {
        DialogRun run;
        run.steps = [](frmLogItemProperties& d) { QTest::mouseClick(d.cmdAHEndHDRef, Qt::LeftButton); };
        int16_t items = 3, hours = 1;
        int32_t selection = 1;
        QString start, sep, end, alt;
        EXPECT_TRUE(run.dialog.ShowAutoHook(items, selection, hours, start, sep, end, alt, 0));
        EXPECT_EQ(end, "4321");
    }
    frmLogItemProperties::BrowseCart = nullptr;
}

TEST_F(ItemProperties, CommandPageMatchesTheNameAndNeedsACommand)
{
    struct Case {
        const char* name;
        QStringList list;
        const char* given;
        bool async;
        bool result;
        const char* after;
        const char* refusal;
    };
    const Case cases[] = {
        {"case and blanks ignored, the entry's own text back",
         {"(none)", "Start Recorder", "  Stop Recorder "},
         " stop RECORDER",
         true,
         true,
         "Stop Recorder",
         nullptr},
        {"no match: the first",
         {"(none)", "Start Recorder", "Stop Recorder"},
         "Eject",
         false,
         true,
         "Start Recorder",
         nullptr},
        {"entry 0 is never offered",
         {"Start Recorder"},
         "Start Recorder",
         false,
         false,
         "Start Recorder",
         "You must choose a Command"},
        {"empty list: only Cancel leaves", {}, "x", false, false, "x", "You must choose a Command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        station->commands = c.list;
        DialogRun run;
        QString name = QString::fromLatin1(c.given);
        bool async = c.async;
        EXPECT_EQ(run.dialog.ShowCommand(name, async, 0), c.result);
        EXPECT_EQ(name, QLatin1String(c.after));
        EXPECT_EQ(async, c.async);
        EXPECT_EQ(run.messages.join('|'), QLatin1String(c.refusal ? c.refusal : ""));
    }
    gPlaySysGeneral.reset();
    DialogRun none;
    bool shown = false;
    none.dialog.RunModal = [&](frmLogItemProperties&) { shown = true; };
    QString name;
    bool async = false;
    EXPECT_FALSE(none.dialog.ShowCommand(name, async, 0)) << "no playout system";
    EXPECT_FALSE(shown);
}

TEST_F(ItemProperties, HardwareOffersLines1To299AndNeedsAnAction)
{
    struct Case {
        const char* name;
        int16_t line;
        int32_t mode;
        bool result;
        int16_t lineAfter;
        int32_t modeAfter;
        const char* refusal;
    };
    const Case cases[] = {
        {"line 0 selects line 2", 0, 1, true, 2, 1, nullptr},
        {"299 is the last", 299, 3, true, 299, 3, nullptr},
        {"300 selects line 2", 300, 0, true, 2, 0, nullptr},
        {"an unknown mode refuses OK", 5, 9, false, 5, 9, "You must select a Hardware Action"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogRun run;
        int count = 0;
        QString first, actions;
        run.steps = [&](frmLogItemProperties& d) {
            count = d.comboHardware->count();
            first = d.comboHardware->itemText(0);
            for (int i = 0; i < d.comboHWAction->count(); ++i)
                actions += d.comboHWAction->itemText(i) + u',';
        };
        int16_t line = c.line;
        int32_t mode = c.mode;
        EXPECT_EQ(run.dialog.ShowHardware(line, mode, 0), c.result);
        EXPECT_EQ(count, 299);
        EXPECT_EQ(first, "1 : ");
        EXPECT_EQ(actions, "Activate,De-Activate,Flash,Pulse,");
        EXPECT_EQ(line, c.lineAfter);
        EXPECT_EQ(mode, c.modeAfter);
        EXPECT_EQ(run.messages.join('|'), QLatin1String(c.refusal ? c.refusal : ""));
    }
}

TEST_F(ItemProperties, SplitCartGroupsNameTheKnownGroupsAndSkipRecordsOutsideTheList)
{
    auto log = std::make_shared<GroupsLog>();
    log->groups = {QVariantList{3, QStringLiteral("North"), 0, 95.0},
                   QVariantList{0, QStringLiteral("Zero"), 0, 10.0},
                   QVariantList{401, QStringLiteral("Beyond"), 0, 10.0},
                   QVariantList{400, QStringLiteral("Long"), 0, 3725.0}};
    gPlaySysLog = log;
    QList<bool> inhibit;
    frmLogItemProperties::InhibitSplitGroupUpdate = [&](bool on) { inhibit << on; };
    struct Case {
        const char* name;
        int32_t group;
        Press press;
        int clickRow; // -1: none; double-clicked
        bool result;
        int32_t after;
    };
    const Case cases[] = {
        {"0 becomes 1 even after Cancel", 0, Press::Cancel, -1, false, 1},
        {"401 becomes 400", 401, Press::OK, -1, true, 400},
        {"a double click accepts", 5, Press::None, 2, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inhibit.clear();
        DialogRun run;
        run.press = c.press;
        QStringList lines;
        run.steps = [&](frmLogItemProperties& d) {
            for (int i : {0, 2, 399})
                lines << d.listSplitGroups->item(i)->text();
            if (c.clickRow >= 0) {
                QListWidget* list = d.listSplitGroups;
                list->scrollToItem(list->item(c.clickRow));
                const QPoint at = list->visualItemRect(list->item(c.clickRow)).center();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            }
        };
        int32_t group = c.group;
        EXPECT_EQ(run.dialog.ShowSplitCartGroup(group, 0), c.result);
        EXPECT_EQ(group, c.after);
        EXPECT_EQ(lines.join('|'), "1 - <Unknown>|3 - North   (00:01:35.00)|400 - Long   (01:02:05)");
        EXPECT_EQ(inhibit, (QList<bool>{true, false}));
    }
    frmLogItemProperties::InhibitSplitGroupUpdate = nullptr;
}
