// The dashboard's Next and Later rows as drag sources and drop targets, in the
// real log window against the sample station on a loopback peer: texts
// dragged over a row, carts from a cart browser and entries from the list
// dropped on a row, and a row's entry dragged onto the list, all carried by
// Qt's drag events.
#include "LogEditFixture.h"
#include "controls/input/uHoverButton.h"
#include "general/DragTexts.h"
#include "logedit/uDashboard.h"
#include "peer/StationPeer.h"
#include "platform/sorrel/browser/uAudioBrowser.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "station/PlaySysGlobals.h"
#include "tests/logedit/WokenDashLogWindow.h"
#include "tests/support/Drags.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class DashboardDrag : public LogEditFixture {
protected:
    void SetUp() override
    {
        LogEditFixture::SetUp();
        setUpClockAndUser();
        window = std::make_unique<frmLogDisplay>();
        window->mbUseDashboard = true;
        auto face = std::make_unique<cWokenDashLogWindow>(*window);
        woken = face.get();
        window->setDashboard(std::move(face));
        window->resize(1100, 900);
        window->show();
        QApplication::processEvents();
        window->LoadSettings(false);
        // What the shell loads when the database opens: the drag texts name it.
        mLog->DatabaseInfo()->Name = QStringLiteral("Main");
        dash = woken->Dash();
        ASSERT_TRUE(dash && dash->isVisibleTo(window.get()));
        // Hour 11 is free to edit: its first entry after the hour start is on air.
        woken->Current = hourEntries(11).value(1);
        showHour(11);
        ASSERT_TRUE(dash->DashLogItem(1) && dash->DashLogItem(2) && dash->DashLogItem(3));
        ASSERT_DOUBLE_EQ(dash->DashLogItem(1)->Reference, woken->Current);
    }
    void TearDown() override
    {
        gDragLogReference = 0;
        LogEditFixture::TearDown();
    }
    void showHour(int hour)
    {
        window->HighlightReference = hourRef(hour);
        window->HighlightLine = 2;
        window->UpdateDisplay(true, true, true);
    }
    double row(int index) const { return dash->DashLogItem(index) ? dash->DashLogItem(index)->Reference : 0; }
    QWidget* picture(int index) const { return dash->picDashLog[index]; }
    QPoint middle(int index) const { return picture(index)->rect().center(); }
    int lineOf(double reference) const
    {
        for (int i = 1; i <= window->NumberVisibleLogLines; ++i)
            if (window->Line(i).Reference == reference)
                return i;
        return 0;
    }
    QPoint lineMiddle(int line) const
    {
        return QPoint(200, (window->Line(line).Top + window->Line(line).Bottom) / 2);
    }
    // The entry stored just before Reference in its hour.
    double storedBefore(int hour, double reference) const
    {
        const QList<double> entries = hourEntries(hour);
        const qsizetype at = entries.indexOf(reference);
        return at > 0 ? entries.at(at - 1) : 0;
    }

    cWokenDashLogWindow* woken = nullptr;
    uDashboard* dash = nullptr;
};

} // namespace

TEST_F(DashboardDrag, TextsOverARowAnswerTheirEffectAndMarkTheRow)
{
    const double next = row(2);
    const QString cart = DragTexts::CartText(QStringLiteral("5"), QString(), 0);
    struct Case {
        const char* name;
        int row;
        QString text;
        double dragged;
        Qt::KeyboardModifiers mods;
        Qt::DropAction action;
    } cases[] = {
        {"a cart of a browser on Later: copy", 3, cart, 0, Qt::NoModifier, Qt::CopyAction},
        {"a cart of a browser on Now", 1, cart, 0, Qt::NoModifier, Qt::IgnoreAction},
        {"an entry of this log: move", 3,
         DragTexts::LogEntryText(itAbsoluteTime, QStringLiteral("MAIN"), next), next, Qt::NoModifier,
         Qt::MoveAction},
        {"... even with Ctrl", 3, DragTexts::LogEntryText(itAbsoluteTime, QStringLiteral("Main"), next), next,
         Qt::ControlModifier, Qt::MoveAction},
        {"the dragged entry over its own row", 2,
         DragTexts::LogEntryText(itAbsoluteTime, QStringLiteral("Main"), next), next, Qt::NoModifier,
         Qt::IgnoreAction},
        {"an entry of another station: move", 2,
         DragTexts::LogEntryText(itAbsoluteTime, QStringLiteral("Other"), 77), 0, Qt::NoModifier,
         Qt::MoveAction},
        {"... and copy with Ctrl", 2, DragTexts::LogEntryText(itAbsoluteTime, QStringLiteral("Other"), 77), 0,
         Qt::ControlModifier, Qt::CopyAction},
        {"the hook list", 2, DragTexts::CartText(QStringLiteral("HookList"), QString(), 0), 0, Qt::NoModifier,
         Qt::CopyAction},
        {"a cart the station does not have", 2, DragTexts::CartText(QStringLiteral("9000"), QString(), 0), 0,
         Qt::NoModifier, Qt::IgnoreAction},
        {"a library item", 2, QStringLiteral(" !KZHardDiskItem LibraryReference=12 ItemType=7"), 0,
         Qt::NoModifier, Qt::IgnoreAction},
        {"an item of another window", 2, QStringLiteral(" !KZTLItem Reference=3"), 0, Qt::NoModifier,
         Qt::IgnoreAction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gDragLogReference = c.dragged;
        QMimeData data;
        data.setText(c.text);
        const QPoint at = middle(c.row);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, c.mods);
        QApplication::sendEvent(picture(c.row), &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, c.mods);
        QApplication::sendEvent(picture(c.row), &move);
        EXPECT_EQ(move.isAccepted() ? move.dropAction() : Qt::IgnoreAction, c.action);
        if (c.row >= 2) {
            // The row's dump button shows a taken drag as an add, and goes back when it leaves.
            EXPECT_EQ(dash->hovDashDump[c.row]->Caption(),
                      c.action == Qt::IgnoreAction ? QStringLiteral("✕") : QStringLiteral("+"));
            QDragLeaveEvent leave;
            QApplication::sendEvent(picture(c.row), &leave);
            EXPECT_EQ(dash->hovDashDump[c.row]->Caption(), QStringLiteral("✕"));
        }
    }
    EXPECT_EQ(sent(QStringLiteral("KIVC_MOVELOGITEM")) + sent(QStringLiteral("KIVC_ADDHDORLIBITEM")), 0);
}

// Drops on a row change the log on the peer, and the rows show the log as it now stands.
TEST_F(DashboardDrag, DropsMoveOrAddBeforeTheRowsEntry)
{
    // A cart dragged out of a cart browser onto Later: added before its entry,
    // it is the Later row now.
    const double later = row(3);
    uAudioBrowser browser;
    browser.setPlaySysAudio(gPlaySysAudio);
    browser.setHDReference(QStringLiteral("5"));
    ASSERT_EQ(browser.HDReference(), QStringLiteral("5"));
    clearSent();
    {
        kztest::DropLanding landing(picture(3), middle(3));
        browser.DragSelected();
        ASSERT_EQ(landing.Texts.size(), 1);
    }
    EXPECT_EQ(sent(QStringLiteral("KIVC_ADDHDORLIBITEM")), 1);
    const double added = storedBefore(11, later);
    ASSERT_GT(added, 0);
    EXPECT_EQ(stored(added)->HDReference, QStringLiteral("5"));
    ASSERT_TRUE(dash->DashLogItem(3));
    EXPECT_EQ(dash->DashLogItem(3)->HDReference, QStringLiteral("5"));
    EXPECT_DOUBLE_EQ(row(3), added);

    // An entry of the list dragged by the presenter onto Next: moved before Next's entry.
    showHour(11);
    const double next = row(2);
    const QList<double> entries = hourEntries(11);
    double moving = 0;
    for (qsizetype i = entries.size() - 1; i > 0 && moving == 0; --i) {
        const double ref = entries.at(i);
        const int type = stored(ref)->ItemType;
        if (ref != next && ref != row(1) && ref != row(3) && type != itHourEnd && type != itHourStart &&
            lineOf(ref) > 0)
            moving = ref;
    }
    ASSERT_GT(moving, 0) << "an entry of the hour in view";
    const QString movingTitle = stored(moving)->ItemTitle;
    clearSent();
    {
        kztest::DropLanding landing(picture(2), middle(2));
        kztest::pressAndPull(window->picLog, lineMiddle(lineOf(moving)));
        ASSERT_EQ(landing.Texts.size(), 1);
        EXPECT_DOUBLE_EQ(DragTexts::Read(landing.Texts.first())->LogReference, moving);
    }
    EXPECT_DOUBLE_EQ(gDragLogReference, 0) << "the drag is over";
    EXPECT_EQ(sent(QStringLiteral("KIVC_MOVELOGITEM")), 1);
    const double moved = storedBefore(11, next);
    ASSERT_GT(moved, 0);
    EXPECT_EQ(stored(moved)->ItemTitle, movingTitle);
    ASSERT_TRUE(dash->DashLogItem(2));
    EXPECT_EQ(dash->DashLogItem(2)->ItemTitle, movingTitle) << "the Next row shows the moved entry";

    // Refused drops reach nothing on the peer: the Now row, and an entry on its own row.
    clearSent();
    gDragLogReference = row(2);
    EXPECT_EQ(kztest::dropText(picture(2), middle(2),
                               DragTexts::LogEntryText(itAbsoluteTime, QStringLiteral("Main"), row(2))),
              Qt::IgnoreAction);
    gDragLogReference = 0;
    EXPECT_EQ(kztest::dropText(picture(1), middle(1), DragTexts::CartText(QStringLiteral("5"), QString(), 0)),
              Qt::IgnoreAction);
    EXPECT_EQ(sent(QStringLiteral("KIVC_MOVELOGITEM")) + sent(QStringLiteral("KIVC_ADDHDORLIBITEM")), 0);
}

// The Later row's entry pulled onto the log list moves there; the Now row
// never starts a drag, and neither does a press that moves a few pixels.
TEST_F(DashboardDrag, ARowsEntryDraggedOntoTheListMovesThere)
{
    const double later = row(3);
    const QString title = stored(later)->ItemTitle;
    const QList<double> entries = hourEntries(11);
    // The list's line of the hour's first entry: the Later entry goes before it.
    const int target = lineOf(entries.value(1));
    ASSERT_GT(target, 0);
    {
        kztest::DropLanding landing(window->picLog, lineMiddle(target));
        kztest::pressAndPull(picture(1), middle(1));
        kztest::pressAndPull(picture(3), middle(3), QPoint(3, 3));
        EXPECT_TRUE(landing.Texts.isEmpty()) << "no drag from the Now row, nor within a few pixels";
        QTest::mouseRelease(picture(3), Qt::LeftButton, {}, middle(3));
        clearSent();
        kztest::pressAndPull(picture(3), middle(3));
        ASSERT_EQ(landing.Texts.size(), 1);
        const auto text = DragTexts::Read(landing.Texts.first());
        ASSERT_TRUE(text);
        EXPECT_DOUBLE_EQ(text->LogReference, later);
        EXPECT_EQ(text->StationDatabase, QStringLiteral("Main"));
    }
    EXPECT_DOUBLE_EQ(gDragLogReference, 0);
    EXPECT_EQ(sent(QStringLiteral("KIVC_MOVELOGITEM")), 1);
    const double first = hourEntries(11).value(1);
    EXPECT_EQ(stored(first)->ItemTitle, title) << "first in the hour now";
}

// The log window closed while a drop on a row waits for the station: the
// edit still reaches the peer, and nothing of the window is touched after.
TEST_F(DashboardDrag, TheLogWindowClosedWhileADropOnARowWaitsForTheStation)
{
    bool closed = false;
    const QMetaObject::Connection closing =
        QObject::connect(mPeer.get(), &peer::StationPeer::lineReceived, [&](const QString& line) {
            if (!closed && line.startsWith(QLatin1String("KIVC_ADDHDORLIBITEM"))) {
                closed = true;
                window.reset();
            }
        });
    const double later = row(3);
    EXPECT_EQ(kztest::dropText(picture(3), middle(3), DragTexts::CartText(QStringLiteral("5"), QString(), 0)),
              Qt::CopyAction);
    QObject::disconnect(closing);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(window);
    EXPECT_EQ(stored(storedBefore(11, later))->HDReference, QStringLiteral("5"));
}
