// Renders the database windows on a small station database to PNGs under
// <build>/screens/, for people to look at.
#include "dialogs/FlexGrid.h"
#include "dialogs/Report_FN.h"
#include "dialogs/frmItemDetails.h"
#include "dialogs/frmJumpToCart.h"
#include "dialogs/frmLogItemDetails.h"
#include "dialogs/frmLogItemNotes.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "station/cRemotePlaySys.h"

#include "StationDbFixture.h"

#include "platform/ado/Connection.h"
#include "station/OneCartStation.h"
#include "station/PlaySysGlobals.h"
#include "station/cRemoteStationDatabase.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

class DatabaseLog : public cRemoteStationDatabase {
public:
    std::shared_ptr<ADODB::Connection> db;
    std::unique_ptr<cMusicLibrary> library;
    QString ruleSet;
    std::shared_ptr<ADODB::Connection> ADOConnection() override { return db; }
    QObject* Library() override { return library.get(); }
    QVariant DatabaseSetting(const QString& ItemName, const QVariant& Default) override
    {
        return ItemName == QLatin1String("Schedule.DefaultGlobalRules") && !ruleSet.isEmpty() ? ruleSet
                                                                                              : Default;
    }
};

QString screen(const char* name)
{
    const QString dir = kztest::binaryDir() + QStringLiteral("/screens");
    QDir().mkpath(dir);
    return dir + u'/' + QString::fromLatin1(name);
}

TEST(DialogsGallery, DatabaseWindows)
{
    kztest::StationDbFixture fixture;
    fixture.insert(QStringLiteral("Songs"),
                   {{QStringLiteral("ItemNumber"), 7}, {QStringLiteral("TitleNumber"), 3}});
    const double item = kztest::oleAt(2026, 3, 18, 14, 20);
    for (int d = -20; d <= 12; d += 3)
        fixture.addSongPlay(7, 3, item + d + (d % 2) * 0.17, 100 + d);
    fixture.addSongPlay(8, 3, item - 0.06, 90);

    FlexGrid history;
    history.resize(900, 420);
    history.setCols(25);
    history.setMergeCells(2);
    history.show();
    for (int h = 0; h < 24; ++h)
        history.setTextMatrix(0, h + 1, QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')));
    double reference = item;
    const auto stats = Report_FN::GetItemHistory(fixture.open(true), &history, nullptr, nullptr,
                                                 Report_FN::hmSong, 7, true, reference, 0, false, true, 0, 0);
    history.resizeColumnToContents(0);
    for (int c = 1; c < 25; ++c)
        history.setColumnWidth(c, (880 - history.columnWidth(0)) / 24);
    EXPECT_TRUE(history.grab().save(screen("dialogs-history-grid.png")));

    FlexGrid warnings;
    warnings.resize(900, 160);
    warnings.show();
    Report_FN::SetupWarningsGrid(&warnings);
    Report_FN::ShowSeparationWarnings({fixture.open(true), true}, &warnings, stats, 7, 7, 0, item, 0,
                                      QString());
    warnings.resizeRowsToContents();
    EXPECT_TRUE(warnings.grab().save(screen("dialogs-warnings-grid.png")));

    auto log = std::make_shared<DatabaseLog>();
    log->db = fixture.open(true);
    gPlaySysLog = log;
    {
        frmLogItemDetails editor;
        editor.show();
        editor.DisplayEvent(item + 1 + 0.17);
        auto* tabs = editor.findChild<QTabWidget*>();
        for (int t = 0; t < tabs->count(); ++t) {
            tabs->setCurrentIndex(t);
            EXPECT_TRUE(editor.grab().save(
                screen(QStringLiteral("dialogs-raw-editor-%1.png").arg(t + 1).toLatin1())));
        }
    }
    {
        frmLogItemNotes notes;
        auto script = std::make_shared<cLogItem>();
        script->ItemType = itScript;
        script->StudioNotes =
            QStringLiteral("Back-announce the last three songs.\nTrail the quiz at ten past.");
        script->WebNotes = QStringLiteral("Tonight's quiz: every answer is a river.");
        script->DABNotes = QStringLiteral("Quiz at ten past");
        notes.Fill(script, QFont(QStringLiteral("DejaVu Sans"), 11), true, true);
        notes.show();
        EXPECT_TRUE(notes.grab().save(screen("dialogs-notes-window.png")));
    }
    gPlaySysAudio = std::make_shared<OneCartStation>();
    for (const bool wide : {false, true}) {
        if (!wide)
            gPlaySysLog.reset();
        else
            gPlaySysLog = log;
        for (int d : {-9, -6, -2, 3})
            if (wide)
                fixture.insert(QStringLiteral("Log"),
                               {{QStringLiteral("Reference"), item + d + 0.5},
                                {QStringLiteral("EstimatedStartDateTime"), item + d + 0.01 * d},
                                {QStringLiteral("ItemType"), itCart},
                                {QStringLiteral("HDReference"), QStringLiteral("42")},
                                {QStringLiteral("ScheduledHour"), 2026030014},
                                {QStringLiteral("TalSchedulerReference"), 50 + d}});
        auto* info = new frmItemDetails;
        info->DisplayInformation(QStringLiteral("42"), itCart, item);
        info->show();
        EXPECT_TRUE(
            info->grab().save(screen(wide ? "dialogs-item-details-wide.png" : "dialogs-item-details.png")));
        delete info;
    }
    {
        // A song found in the library, with its plays, while the rules table is missing.
        fixture.addSampleSong();
        for (int d : {-8, -5, -1, 2})
            fixture.addSongPlay(5, 50, item + d + 0.05 * d, 60 + d);
        log->library = std::make_unique<cMusicLibrary>(log->db);
        log->ruleSet = QStringLiteral("Standard");
        log->db->runOwnStatement(QStringLiteral("DROP TABLE GlobalRulesInfo"), {});
        auto* info = new frmItemDetails;
        info->DisplayInformation(QStringLiteral("5"), itSong, item);
        info->show();
        EXPECT_TRUE(info->grab().save(screen("dialogs-item-details-song.png")));
        delete info;
    }
    {
        frmJumpToCart keypad;
        keypad.show();
        keypad.DigitKey(4);
        keypad.DigitKey(2);
        EXPECT_TRUE(keypad.grab().save(screen("dialogs-keypad.png")));
    }
    gPlaySysAudio.reset();
    gPlaySysLog.reset();
}

} // namespace
