#include "dialogs/frmLogItemDetails.h"

#include "StationDbFixture.h"

#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/sorrel/cLogItem.h"
#include "station/PlaySysGlobals.h"
#include "station/cRemoteStationDatabase.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// A station log that offers its database, as a station's own log would.
class DatabaseLog : public cRemoteStationDatabase {
public:
    std::shared_ptr<ADODB::Connection> db;
    std::shared_ptr<ADODB::Connection> ADOConnection() override { return db; }
    double GetItemReferenceByOffset(double Reference, int32_t Offset, bool& EndReached) override
    {
        EndReached = false;
        if (Offset < 0)
            return Reference <= 100.0 ? 0.0 : Reference - 1.0;
        return Reference + 1.0;
    }
};

struct Host : ILogDetailsHost {
    double highlight = 100.0;
    int updates = 0;
    double HighlightReference() const override { return highlight; }
    void setHighlightReference(double r) override { highlight = r; }
    void UpdateDisplay(bool, bool, bool) override { ++updates; }
};

class RawEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (double ref : {100.0, 101.0}) {
            fixture.insert(QStringLiteral("Log"), {{QStringLiteral("Reference"), ref},
                                                   {QStringLiteral("EstimatedStartDateTime"), 46027.375},
                                                   {QStringLiteral("ItemType"), itSong},
                                                   {QStringLiteral("ItemStatus"), 18},
                                                   {QStringLiteral("ItemTitle"), QStringLiteral("Song A")},
                                                   {QStringLiteral("ScheduledEndType"), 50},
                                                   {QStringLiteral("ActualEndType"), 75},
                                                   {QStringLiteral("EndingType"), 3},
                                                   {QStringLiteral("HardwareEndTestState1"), 0},
                                                   {QStringLiteral("HardwareEndTestState2"), 4},
                                                   {QStringLiteral("EarlyFadeLength"), -1.0},
                                                   {QStringLiteral("FadeInLength"), 0.5},
                                                   {QStringLiteral("EstimatedLength"), 0.0},
                                                   {QStringLiteral("PlayedDate"), 0},
                                                   {QStringLiteral("Played"), 1},
                                                   {QStringLiteral("AlbumNumber"), 12}});
        }
        log = std::make_shared<DatabaseLog>();
        log->db = fixture.open(true);
        gPlaySysLog = log;
        editor.fLogDisplay = &host;
    }
    void TearDown() override { gPlaySysLog.reset(); }

    QLineEdit* box(const char* name)
    {
        return qobject_cast<QLineEdit*>(editor.control(QString::fromLatin1(name)));
    }
    QVariant stored(const char* column, double ref = 100.0)
    {
        auto rs = log->db->Execute(
            QStringLiteral("SELECT %1 FROM Log WHERE Reference=%2").arg(QLatin1String(column)).arg(ref));
        return rs->Fields(0).Value;
    }

    kztest::StationDbFixture fixture;
    std::shared_ptr<DatabaseLog> log;
    Host host;
    frmLogItemDetails editor;
};

TEST_F(RawEditor, LoadsTheRowWithItsDecodedValues)
{
    editor.DisplayEvent(100.0);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Log Item Details: 100"));
    EXPECT_TRUE(editor.cmdPrevEntry->isEnabled());
    EXPECT_FALSE(editor.cmdSaveEntry->isEnabled());
    EXPECT_EQ(box("txtItemTitle")->text(), QStringLiteral("Song A"));
    struct Case {
        const char* box;
        bool empty;
        const char* text;
    };
    const Case cases[] = {
        {"txtScheduledEndType", false, "Auto"},
        {"txtActualEndType", true, ""},
        {"txtEndingType", false, "Unknown"},
        {"txtHardwareEndTestState0", false, "Clear"},
        {"txtHardwareEndTestState1", false, "Unknown"},
        {"txtEarlyFadeLength", true, ""},
        {"txtFadeInStart", true, ""},
        {"txtPlayedDate", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        EXPECT_EQ(editor.companionText(QString::fromLatin1(c.box)), QString::fromLatin1(c.text));
    }
    EXPECT_FALSE(editor.companionText(QStringLiteral("txtFadeInLength")).isEmpty());
    EXPECT_FALSE(editor.companionText(QStringLiteral("txtEstLength")).isEmpty());
    EXPECT_TRUE(qobject_cast<QCheckBox*>(editor.control(QStringLiteral("chkPlayed")))->isChecked());
}

TEST_F(RawEditor, StatusBitsAndTheList)
{
    editor.DisplayEvent(100.0);
    QListWidget* list = editor.listStatus;
    auto ticked = [list](int i) { return list->item(i)->checkState() == Qt::Checked; };
    EXPECT_TRUE(ticked(2)); // Good
    EXPECT_TRUE(ticked(3)); // Dropped
    EXPECT_FALSE(ticked(0));
    list->item(3)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(box("txtStatus")->text(), QStringLiteral("2"));
    list->item(4)->setCheckState(Qt::Checked);
    EXPECT_EQ(box("txtStatus")->text(), QStringLiteral("6"));
    box("txtStatus")->setText(QStringLiteral("0"));
    EXPECT_TRUE(ticked(0));
    list->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(box("txtStatus")->text(), QStringLiteral("0"));
    EXPECT_TRUE(ticked(0));
}

TEST_F(RawEditor, SavesOnlyWhatChanged)
{
    editor.DisplayEvent(100.0);
    box("txtItemTitle")->setText(QStringLiteral("Song A (edit)"));
    box("txtAlbumNumber")->clear();
    EXPECT_TRUE(editor.cmdSaveEntry->isEnabled());
    // A paint for another entry never throws edits away.
    host.highlight = 101.0;
    editor.DisplayEvent(101.0);
    EXPECT_EQ(editor.CurrentReference(), 100.0);
    EXPECT_EQ(box("txtItemTitle")->text(), QStringLiteral("Song A (edit)"));

    editor.cmdSaveEntry_Click();
    EXPECT_EQ(stored("ItemTitle").toString(), QStringLiteral("Song A (edit)"));
    EXPECT_EQ(stored("AlbumNumber").toDouble(), 0.0);
    EXPECT_FALSE(stored("ArtistName1").isValid()); // Null stays Null
    EXPECT_EQ(stored("EstimatedStartDateTime").toDouble(), 46027.375);
    EXPECT_EQ(stored("ItemTitle", 101.0).toString(), QStringLiteral("Song A"));
    EXPECT_FALSE(editor.cmdSaveEntry->isEnabled());
    EXPECT_GE(host.updates, 1);
}

TEST_F(RawEditor, AChangeByAnotherWriterKeepsTheEdits)
{
    editor.DisplayEvent(100.0);
    box("txtItemTitle")->setText(QStringLiteral("Mine"));
    auto other = fixture.open(true);
    ASSERT_EQ(
        other->runOwnStatement(QStringLiteral("UPDATE Log SET ItemTitle='Theirs' WHERE Reference=100"), {}),
        1);
    editor.cmdSaveEntry_Click();
    EXPECT_EQ(stored("ItemTitle").toString(), QStringLiteral("Theirs"));
    EXPECT_EQ(box("txtItemTitle")->text(), QStringLiteral("Mine"));
    EXPECT_TRUE(editor.cmdSaveEntry->isEnabled());
}

TEST_F(RawEditor, PreviousNextAndKeys)
{
    editor.DisplayEvent(100.0);
    editor.cmdPrevEntry_Click(); // the first entry: the log answers 0
    EXPECT_EQ(host.highlight, 100.0);
    editor.cmdNextEntry_Click();
    EXPECT_EQ(host.highlight, 101.0);

    QLineEdit* type = box("txtItemType");
    type->clear();
    QTest::keyClicks(type, QStringLiteral("9a.5"));
    EXPECT_EQ(type->text(), QStringLiteral("9.5"));
    QTest::keyClicks(box("txtItemTitle"), QStringLiteral("x"));
    EXPECT_TRUE(box("txtItemTitle")->text().endsWith(u'x'));

    gPlaySysLog.reset();
    frmLogItemDetails lonely;
    lonely.DisplayEvent(100.0);
    EXPECT_FALSE(lonely.cmdNextEntry->isEnabled());
    EXPECT_TRUE(qobject_cast<QLineEdit*>(lonely.control(QStringLiteral("txtItemTitle")))->text().isEmpty());
}

} // namespace
