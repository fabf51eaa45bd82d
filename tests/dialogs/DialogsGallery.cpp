// Renders the database windows on a small station database to PNGs under
// <build>/screens/, for people to look at.
#include "dialogs/FlexGrid.h"
#include "dialogs/Report_FN.h"
#include "dialogs/frmLogItemDetails.h"
#include "dialogs/frmLogItemNotes.h"
#include "platform/sorrel/cLogItem.h"

#include "StationDbFixture.h"

#include "platform/ado/Connection.h"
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
    std::shared_ptr<ADODB::Connection> ADOConnection() override { return db; }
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
        script->ItemType = 8;
        script->StudioNotes =
            QStringLiteral("Back-announce the last three songs.\nTrail the quiz at ten past.");
        script->WebNotes = QStringLiteral("Tonight's quiz: every answer is a river.");
        script->DABNotes = QStringLiteral("Quiz at ten past");
        notes.Fill(script, QFont(QStringLiteral("DejaVu Sans"), 11), true, true);
        notes.show();
        EXPECT_TRUE(notes.grab().save(screen("dialogs-notes-window.png")));
    }
    gPlaySysLog.reset();
}

} // namespace
