// The engine window: its frame, its hiding, its tabs and the three menus
// with the code every entry raises.
#include "engine/TAEDisplay.h"
#include "engine/TAEFunctions.h"
#include "engine/sim/TAESimulation.h"
#include "engine/ui/TAEMenus.h"
#include "engine/ui/frmTempoAudioEngine.h"

#include "controls/render/uPanel.h"
#include "controls/render/uSplitPanel.h"
#include "controls/render/uTabStrip.h"
#include "platform/sorrel/cLogItem.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

using namespace TAEFunctions;

namespace {

// The window over the kit, which drives the window's own logic.
class EngineWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(window.Load()); }
    frmTempoAudioEngine window;
    TAESim::cTAESimulation sim{4, &window.Logic()};
};

TEST_F(EngineWindow, LoadsHiddenTopMostWithItsListAndStartsTheEngine)
{
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Kestrane 'Tempo' Audio Engine"));
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(window.pos(), QPoint(30, 30));
    EXPECT_EQ(window.minimumSize(), QSize(605, 267)); // 9075 x 4000 twips, to the nearest pixel
    EXPECT_EQ(window.lvwTAE->columnCount(), 11);
    EXPECT_EQ(window.lvwTAE->headerItem()->text(10), QStringLiteral("TestParam 8"));
    EXPECT_EQ(window.lvwTAE->topLevelItemCount(), 20);
    EXPECT_EQ(frmTAE, &window.Logic());
    EXPECT_EQ(clsTAE->Mode, tmStandby);
    EXPECT_TRUE(window.splitTAEActive->isVisibleTo(&window));
    EXPECT_FALSE(window.SplitMain->isVisibleTo(&window));
    EXPECT_EQ(window.InfoLabels.value("lblSegueTime")->text(), QStringLiteral("--:--:--.--"));
}

// A second engine window is refused: the engine, the players' event and the
// kit's stepped ticks stay with the first.
TEST_F(EngineWindow, ASecondWindowLeavesTheEngineWithTheFirst)
{
    frmTempoAudioEngine other;
    EXPECT_FALSE(other.Load());
    EXPECT_FALSE(other.Logic().Loaded());
    EXPECT_EQ(frmTAE, &window.Logic());
    EXPECT_TRUE(sim.Trace.Find("TempoAudioEngine:Load refused - another engine window is loaded"));
    sim.AddCart("1001", 200, 180);
    sim.AddHourStart(0);
    sim.AddItem(itSong, 1, "1001", etAuto);
    sim.Wake(tmAutomation);
    ASSERT_EQ(TAE_Cue_Next_Item(), 0);
    ASSERT_TRUE(TAE_Go_Pressed(gsLogPanel));
    sim.Run(1);
    EXPECT_TRUE(window.Logic().TickEnabled()) << "the players' event reached the window's logic";
    EXPECT_FALSE(other.Logic().TickEnabled());
    EXPECT_NEAR(clsTAE->CurrentElapsed, 1, 0.051) << "ticked on the kit's clock";
}

// The window over a kit that has run 179 s into the first of three songs,
// the second pre-cued and cued: the event trees show the playing song and
// the one cued after it, the Perform view the active entries, the GO views
// what a GO would do now and once the next song plays; the counts are the
// view's.
TEST_F(EngineWindow, ItsViewsFillOverARunningKit)
{
    sim.AddCart("1001", 200, 180);
    sim.AddCart("1002", 190, 170);
    sim.AddCart("1003", 180, 160);
    sim.AddHourStart(0);
    sim.AddItem(itSong, 1, "1001", etAuto)->ItemTitle = "First song";
    sim.AddItem(itSong, 2, "1002", etAuto)->ItemTitle = "Second song";
    sim.AddItem(itSong, 3, "1003", etAuto);
    sim.Wake(tmAutomation);
    ASSERT_EQ(TAE_Cue_Next_Item(), 0);
    ASSERT_TRUE(TAE_Go_Pressed(gsLogPanel));
    sim.Run(179);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto tree = [](QTreeWidget* t) {
        QStringList texts;
        for (QTreeWidgetItemIterator it(t); *it; ++it)
            texts << (*it)->text(0);
        return texts;
    };
    const QStringList current = tree(window.treeActive[0]);
    ASSERT_FALSE(current.isEmpty());
    EXPECT_EQ(current.first(), "Current Event");
    EXPECT_TRUE(current.contains("Item - Cart Action")) << current.join('|').toStdString();
    EXPECT_TRUE(current.contains("Play Cart : 1001")) << current.join('|').toStdString();
    EXPECT_TRUE(tree(window.treeActive[1]).contains("Play Cart : 1002"));

    // Each view's rows that show a test: row, test and cart as shown; the
    // other rows read "<Empty>".
    struct View {
        int16_t Tab;
        const tyTAEEntry* Table;
        int Rows;
        QStringList Shown;
    };
    const View views[] = {
        {2,
         &TAE_Active(1),
         kActiveSlots,
         {"1|Cart Dead|Crt : 1001", "3|Rel Time|Crt : 1002", "4|Cue Next|Crt : 1002"}},
        {3, &TAE_GoList[0](1), kGoSlots, {"1|No Test|"}},
        {4, &TAE_GoList[1](1), kGoSlots, {"1|No Test|"}},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.Tab);
        int16_t previous = window.tbsView->SelectedTab();
        window.tbsView->setSelectedTab(v.Tab);
        emit window.tbsView->Click(previous);
        QStringList shown;
        for (int r = 0; r < v.Rows; ++r) {
            const QTreeWidgetItem* row = window.lvwTAE->topLevelItem(r);
            ASSERT_NE(row, nullptr);
            if (row->text(1) == "<Empty>")
                continue;
            shown << QStringLiteral("%1|%2|%3").arg(r + 1).arg(row->text(1), row->text(2));
            EXPECT_EQ(row->checkState(0), v.Table[r].Disabled ? Qt::Unchecked : Qt::Checked) << r;
        }
        EXPECT_EQ(shown, v.Shown);
        EXPECT_EQ(window.InfoLabels.value("lblTotalCount")->text(), QString::number(v.Shown.size()));
    }
    EXPECT_EQ(window.InfoLabels.value("lblPreCued")->text(), "Second song");
}

TEST_F(EngineWindow, CloseAndEscapeOnlyHideIt)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.Logic().Loaded()) << "the engine goes on";
    window.show();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    window.HandleKeyCommand = [](int32_t, int32_t) { return 0; };
    window.show();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible()) << "a key the dispatcher used is gone";
    window.Unload();
    EXPECT_FALSE(window.Logic().Loaded());
    EXPECT_EQ(frmTAE, nullptr);
}

TEST_F(EngineWindow, TabsChooseTheViewAndItsRows)
{
    struct Case {
        int16_t tab;
        bool events;
        int16_t rows;
    };
    for (const auto& c : {Case{2, false, 20}, Case{3, false, 10}, Case{4, false, 10}, Case{1, true, 0}}) {
        SCOPED_TRACE(c.tab);
        int16_t previous = window.tbsView->SelectedTab();
        window.tbsView->setSelectedTab(c.tab);
        emit window.tbsView->Click(previous);
        EXPECT_EQ(window.splitTAEActive->isVisibleTo(&window), c.events);
        EXPECT_EQ(window.SplitMain->isVisibleTo(&window), !c.events);
        EXPECT_EQ(frmTempoAudioEngine::TAE_ViewRows, c.rows);
    }
}

// The developer's test message: an entry whose action is 510 shows its box
// with the exclamation icon, over the engine window, and the check pass
// waits until it is closed. Unloaded, the window leaves no box behind that
// would open over it.
TEST_F(EngineWindow, TheTestMessageActionShowsItsBoxAndWaitsForIt)
{
    tyTAEEntry e = TAE_EmptyEntry;
    e.Index = 7;
    e.Group = tgPerform;
    e.Test = TAE_NoAction;
    e.Actions(1).Code = taDisplayDebugMessage;
    e.Actions(1).Param(1) = 42.5;
    ASSERT_FALSE(TAE_Add_Entry(e, 0));
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool heldWhileOpen = false;
    const QWidget* owner = nullptr;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        owner = box->parentWidget();
        heldWhileOpen = TAE_Active(1).Test.Code != 0;
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    EXPECT_TRUE(TAE_Check_Pass());
    EXPECT_EQ(title, "TAE Test Message");
    EXPECT_EQ(text, "TAE - Test Message.\nTAE_Perform_Action Reports : 42.5");
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_TRUE(heldWhileOpen) << "the pass waits for the box";
    EXPECT_EQ(TAE_Active(1).Test.Code, 0) << "the entry is done once the box is closed";
    EXPECT_EQ(owner, &window);

    window.Unload();
    EXPECT_FALSE(gTAE.ShowMessage) << "nothing is left pointing at the unloaded window";
}

// A host that shows the test message its own way keeps it across the
// window's load and unload.
TEST_F(EngineWindow, AHostsOwnTestMessageOutlivesTheWindow)
{
    window.Unload();
    QString shown;
    gTAE.ShowMessage = [&shown](const QString&, const QString& Text) { shown = Text; };
    frmTempoAudioEngine other;
    ASSERT_TRUE(other.Load());
    other.Unload();
    ASSERT_TRUE(gTAE.ShowMessage);
    gTAE.ShowMessage(QString(), QStringLiteral("by the host"));
    EXPECT_EQ(shown, "by the host");
}

// The split panels keep their design separators and minimums, and each lays
// its two controls into its panes, 30 twips inside; a pane of 60 twips or
// less leaves its control where it was.
TEST_F(EngineWindow, TheSplitPanelsLayTheirControlsIntoTheirPanes)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const auto& [panel, separator] : {std::pair{window.splitTAEActive, 349}, {window.SplitMain, 445}}) {
        EXPECT_EQ(panel->SeparatorPosition(), separator * 15);
        EXPECT_EQ(panel->MinLeftWidth(), 200 * 15);
        EXPECT_EQ(panel->MinRightWidth(), 200 * 15);
    }
    uSplitPanel* panel = window.splitTAEActive;
    const QRect left = window.treeActive[0]->geometry();
    const QRect right = window.treeActive[1]->geometry();
    EXPECT_EQ(left.topLeft(), QPoint(4 + 2, 4 + 2));
    EXPECT_LT(left.right(), 349 - 4) << "left of the separator";
    EXPECT_GT(right.left(), 349 + 4) << "right of it";
    EXPECT_LE(right.right(), panel->width() - 6);

    // 360 pixels wide: the right pane is a pixel wide and its tree stays put.
    panel->resize(360, 200);
    EXPECT_EQ(window.treeActive[1]->geometry(), right);
    EXPECT_EQ(window.treeActive[0]->geometry(), QRect(6, 6, left.width(), 200 - 6 - 4 - 4));
}

// Minimised, the window moves no control; restored, it lays them out for
// the size it has then.
TEST_F(EngineWindow, MinimisedItMovesNothingAndRestoredItLaysOutAgain)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect tabs = window.tbsView->geometry();
    const QRect info = window.pnlInfo->geometry();
    window.showMinimized();
    window.resize(window.width() + 150, window.height() + 90);
    EXPECT_EQ(window.tbsView->geometry(), tabs);
    EXPECT_EQ(window.pnlInfo->geometry(), info);
    window.showNormal();
    EXPECT_EQ(window.pnlInfo->width(), window.width() - 16);
    EXPECT_EQ(window.pnlInfo->y(), window.height() - 8 - info.height());
    EXPECT_EQ(window.tbsView->width(), window.width() - 16);
}

// A row click shows its entry on the Perform view; on the GO views a row
// past the tenth leaves the entry tree as it was.
TEST_F(EngineWindow, ARowClickShowsItsEntryWhereTheViewHasOne)
{
    auto entry = [](double Index) {
        tyTAEEntry e = TAE_EmptyEntry;
        e.Index = Index;
        e.Group = tgPerform;
        e.Test = TAE_NoAction;
        e.Actions(1).Code = taCueNextItem;
        return e;
    };
    for (int i = 1; i <= kActiveSlots; ++i)
        TAE_Active(i) = entry(100 + i);
    TAE_GoList[0](1) = entry(201);
    auto click = [this](int16_t Tab, int Row) {
        int16_t previous = window.tbsView->SelectedTab();
        window.tbsView->setSelectedTab(Tab);
        if (previous != Tab)
            emit window.tbsView->Click(previous);
        emit window.lvwTAE->itemClicked(window.lvwTAE->topLevelItem(Row - 1), 0);
        QStringList texts;
        for (QTreeWidgetItemIterator it(window.treeTAEEntry); *it; ++it)
            texts << (*it)->text(0);
        return texts.join('|');
    };
    EXPECT_TRUE(click(2, 15).contains("Index : 115")) << click(2, 15).toStdString();
    EXPECT_TRUE(click(2, 20).contains("Index : 120"));
    for (const int16_t tab : {int16_t(3), int16_t(4)}) {
        SCOPED_TRACE(tab);
        const QString shown = click(tab, 1);
        EXPECT_EQ(click(tab, 11), shown);
        EXPECT_EQ(click(tab, 20), shown);
    }
    EXPECT_TRUE(click(3, 1).contains("Index : 201"));
}

TEST_F(EngineWindow, EveryMenuEntryRaisesItsCodeOnce)
{
    QSignalSpy spy(&window.Logic(), &cTAEWindowLogic::MenuSelected);
    int raised = 0;
    int hidden = 0;
    for (int i = 0; i < TAEMenus::kEntryCount; ++i) {
        const auto& e = TAEMenus::kEntries[i];
        SCOPED_TRACE(e.Name);
        QAction* a = window.MenuEntry(QLatin1String(e.Name));
        ASSERT_NE(a, nullptr);
        hidden += e.Hidden;
        if (e.Parent) {
            EXPECT_EQ(a->isVisible(), !e.Hidden);
        }
        a->trigger();
        if (e.Code >= 0) {
            ++raised;
            ASSERT_EQ(spy.count(), 1);
            EXPECT_EQ(spy.takeFirst().at(0).toInt(), e.Code);
        } else {
            EXPECT_EQ(spy.count(), 0);
        }
    }
    EXPECT_EQ(raised, 67);
    EXPECT_EQ(hidden, 5);
    // The menus exist only to be popped up: none shows as a menu bar entry.
    for (QMenu* m : {window.mnuLogHourStartPopup, window.mnuLogEditPopup, window.mnuLogEditSelPopup})
        EXPECT_FALSE(m->menuAction()->isVisible());
    // The same code from two places.
    for (const char* name : {"mnuLogEditCut", "mnuLogEditSelCut"}) {
        window.MenuEntry(name)->trigger();
        EXPECT_EQ(spy.takeFirst().at(0).toInt(), 64);
    }
    // A hidden entry the log window shows still raises its code.
    QAction* unschedule = window.MenuEntry("mnuLogEditUnscheduleItem");
    unschedule->setVisible(true);
    unschedule->trigger();
    EXPECT_EQ(spy.takeFirst().at(0).toInt(), 80);
}

TEST_F(EngineWindow, TheMenusHoldTheirEntriesInOrder)
{
    QStringList top;
    for (QAction* a : window.mnuLogEditSelPopup->actions())
        top << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(top, QStringList({"Cut", "Copy", "Paste", "Swap", "-", "Delete", "-", "Jump to Selection",
                                "Clear Selection"}));
    const QList<QAction*> hour = window.mnuLogHourStartPopup->actions();
    ASSERT_FALSE(hour.isEmpty());
    ASSERT_NE(hour.first()->menu(), nullptr);
    EXPECT_EQ(hour.first()->menu()->actions().size(), 3);
    EXPECT_EQ(hour.last()->text(), QStringLiteral("&Print hour"));
}

} // namespace
