// The engine window: frame, layout, views, menus and the program's hold on it.
#include "engine/ui/frmTempoAudioEngine.h"

#include "engine/TAEDisplay.h"
#include "engine/TAEFunctions.h"
#include "engine/ui/TAEMenus.h"
#include "engine/ui/TAEPlaySysAdapters.h"
#include "platform/os/VbUnits.h"

#include "controls/render/GraphicFunctions.h"
#include "controls/render/cGraphicsRenderer.h"
#include "controls/render/uPanel.h"
#include "controls/render/uSplitPanel.h"
#include "controls/render/uTabStrip.h"
#include "general/FormFrame.h"
#include "general/PropertyBag.h"
#include "platform/os/WindowFrame.h"
#include "platform/sorrel/cLogItem.h"
#include "station/PlaySysGlobals.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTreeWidget>
#include <QWindow>

using namespace TAEFunctions;

namespace {

// Design sizes are in twips, 15 to a pixel.
using kzos::px;

QColor oleColour(uint32_t bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

QTreeWidget* newTree(QWidget* parent, const QString& name)
{
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(name);
    tree->setHeaderHidden(true);
    return tree;
}

// A split panel with its design properties, kept as the panel keeps them
// (its own pixels): both panes at least 200 wide, the separator at Separator.
uSplitPanel* newSplitPanel(QWidget* parent, const QString& name, int Separator)
{
    auto* panel = new uSplitPanel(parent);
    panel->setObjectName(name);
    PropertyBag design;
    design.WriteProperty(QStringLiteral("MinLeftWidth"), 200);
    design.WriteProperty(QStringLiteral("MinRightWidth"), 200);
    design.WriteProperty(QStringLiteral("SeparatorPosition"), Separator);
    panel->ReadProperties(design);
    return panel;
}

// Each pane more than 60 twips wide and high holds its control 30 twips
// inside its edges; a smaller pane leaves its control where it was.
void placePane(const tyPOSITION& Pane, QWidget* Control)
{
    if (Pane.Width > 60 && Pane.Height > 60)
        Control->setGeometry(px(Pane.Left + 30), px(Pane.Top + 30), px(Pane.Width - 60),
                             px(Pane.Height - 60));
}

void placePanes(const uSplitPanel* Panel, QWidget* Left, QWidget* Right)
{
    placePane(Panel->LeftPanel(), Left);
    placePane(Panel->RightPanel(), Right);
}

} // namespace

int16_t frmTempoAudioEngine::TAE_ViewRows = 0;

frmTempoAudioEngine::frmTempoAudioEngine(QWidget* Owner)
    : QWidget(Owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::WindowSystemMenuHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmTempoAudioEngine"));
    setWindowTitle(QStringLiteral("Kestrane 'Tempo' Audio Engine"));
    resize(px(10530), px(7260));
    setMinimumSize(px(9075), px(4000));
    setMaximumSize(px(50000), px(50000));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Neither minimised nor maximised: the frame has no button for either.
    winId();
    kzos::setFrameWithoutMinMax(*windowHandle());

    tbsView = new uTabStrip(this);
    tbsView->setObjectName(QStringLiteral("tbsView"));
    tbsView->setGeometry(px(60), px(60), px(10395), px(5475));
    tbsView->setTabs(4);
    tbsView->setTabOrientation(tsoTop);
    QFont tabFont(QStringLiteral("Arial"), 12, QFont::Bold);
    tbsView->setFont(tabFont);
    const QString tabs[] = {QStringLiteral("Active"), QStringLiteral("Perform"), QStringLiteral("Go-Current"),
                            QStringLiteral("Go-Next")};
    for (int16_t i = 1; i <= 4; ++i)
        tbsView->setTabCaption(i, tabs[i - 1]);
    tbsView->setSelectedTab(1);

    splitTAEActive = newSplitPanel(tbsView, QStringLiteral("splitTAEActive"), 349);
    for (int i = 0; i < 2; ++i)
        treeActive[i] = newTree(splitTAEActive, QStringLiteral("treeActive%1").arg(i));
    SplitMain = newSplitPanel(tbsView, QStringLiteral("SplitMain"), 445);
    SplitMain->setVisible(false);
    lvwTAE = new QTreeWidget(SplitMain);
    lvwTAE->setObjectName(QStringLiteral("lvwTAE"));
    lvwTAE->setRootIsDecorated(false);
    lvwTAE->setUniformRowHeights(true);
    treeTAEEntry = newTree(SplitMain, QStringLiteral("treeTAEEntry"));
    connect(splitTAEActive, &uSplitPanel::VerticalSeparatorMoved, this,
            [this] { placePanes(splitTAEActive, treeActive[0], treeActive[1]); });
    connect(SplitMain, &uSplitPanel::VerticalSeparatorMoved, this,
            [this] { placePanes(SplitMain, lvwTAE, treeTAEEntry); });

    pnlInfo = new uPanel(this);
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    pnlInfo->setGeometry(px(60), px(5580), px(8835), px(915));
    pnlInfo->setFont(QFont(QStringLiteral("Arial"), 12, QFont::Bold));
    layoutInfoPanel();

    buildMenus();

    connect(tbsView, &uTabStrip::Click, this, [this](int16_t&) { tbsView_Click(); });
    connect(tbsView, &uTabStrip::Resize, this, &frmTempoAudioEngine::tbsView_Resize);
    connect(lvwTAE, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { lvwTAE_ItemClick(lvwTAE->indexOfTopLevelItem(item) + 1); });

    mLogic.WindowVisible = [this] { return isVisible(); };
    mLogic.WindowMaximised = [this] { return isMaximized(); };
    mLogic.WindowUpdateDisplay = [this] { UpdateDisplay(); };
    mLogic.SetSegueLabel = [this](const QString& text) { lblSegueTime->setText(text); };
}

frmTempoAudioEngine::~frmTempoAudioEngine()
{
    Unload();
}

void frmTempoAudioEngine::layoutInfoPanel()
{
    struct Pair {
        const char* desc;
        const char* descText;
        const char* value;
        const char* valueText;
    };
    const Pair lines[2][4] = {{{"lblActiveItemCountDesc", "Active Item Count:", "lblActiveCount", "0"},
                               {"lblDisabledCountDesc", "Disabled Item Count:", "lblDisabledCount", "0"},
                               {"lblTotalCountDesc", "No Items in TAE:", "lblTotalCount", "0"},
                               {"lblSegueTimeDesc", "Time Until Segue:", "lblSegueTime", "--:--:--.--"}},
                              {{"lblPreCuedDesc", "Pre-Cued Item:", "lblPreCued", ""},
                               {"lblPreCuedSweeperDesc", "Pre-Cued Sweeper:", "lblPreCuedSweeper", ""},
                               {nullptr, nullptr, nullptr, nullptr},
                               {nullptr, nullptr, nullptr, nullptr}}};
    auto* rows = new QVBoxLayout(pnlInfo);
    rows->setContentsMargins(8, 4, 8, 4);
    rows->setSpacing(2);
    QFont valueFont(QStringLiteral("Arial"));
    valueFont.setPointSizeF(8.25);
    valueFont.setBold(true);
    QFont descFont(QStringLiteral("Arial"));
    descFont.setPointSizeF(8.25);
    for (const auto& line : lines) {
        auto* row = new QHBoxLayout;
        for (const auto& pair : line) {
            if (!pair.desc)
                continue;
            auto* desc = new QLabel(QString::fromLatin1(pair.descText), pnlInfo);
            desc->setObjectName(QLatin1String(pair.desc));
            desc->setFont(descFont);
            auto* value = new QLabel(QString::fromLatin1(pair.valueText), pnlInfo);
            value->setObjectName(QLatin1String(pair.value));
            value->setFont(valueFont);
            value->setMinimumWidth(60);
            for (QLabel* l : {desc, value}) {
                l->setAutoFillBackground(true);
                InfoLabels.insert(l->objectName(), l);
            }
            row->addWidget(desc);
            row->addWidget(value, 1);
        }
        rows->addLayout(row);
    }
    lblSegueTime = InfoLabels.value(QStringLiteral("lblSegueTime"));
    QPalette p;
    p.setColor(QPalette::Window, oleColour(0xDFDFDF));
    for (QLabel* l : InfoLabels)
        l->setPalette(p);
}

void frmTempoAudioEngine::buildMenus()
{
    QHash<QString, QMenu*> menus;
    for (int i = 0; i < TAEMenus::kEntryCount; ++i) {
        const auto& e = TAEMenus::kEntries[i];
        const QString name = QLatin1String(e.Name);
        const QString caption = QString::fromUtf8(e.Caption);
        QMenu* parent = e.Parent ? menus.value(QLatin1String(e.Parent)) : nullptr;
        QAction* action = nullptr;
        if (e.Submenu) {
            auto* menu = parent ? parent->addMenu(caption) : new QMenu(caption, this);
            menu->setObjectName(name);
            menus.insert(name, menu);
            action = menu->menuAction();
        } else if (caption == QStringLiteral("-")) {
            action = parent->addSeparator();
        } else {
            action = parent->addAction(caption);
            const int32_t code = e.Code;
            // One event per choice, with the entry's code; the log window runs it.
            if (code >= 0)
                connect(action, &QAction::triggered, this, [this, code] { emit mLogic.MenuSelected(code); });
        }
        action->setObjectName(name);
        action->setVisible(!e.Hidden);
        mMenuEntries.insert(name, action);
    }
    mnuLogHourStartPopup = menus.value(QStringLiteral("mnuLogHourStartPopup"));
    mnuLogEditPopup = menus.value(QStringLiteral("mnuLogEditPopup"));
    mnuLogEditSelPopup = menus.value(QStringLiteral("mnuLogEditSelPopup"));
}

void frmTempoAudioEngine::ShowAt(const QPoint& TopLeft)
{
    setWindowState(Qt::WindowNoState);
    // The window's frame goes there, not its inside: it exists already, and a
    // plain move would put its title bar above the point, over what lies there.
    FormFrame::MoveTo(*this, TopLeft);
    show();
    raise();
}

bool frmTempoAudioEngine::Load()
{
    // No menu bar: the three menus exist only to be popped up.
    for (QMenu* m : {mnuLogHourStartPopup, mnuLogEditPopup, mnuLogEditSelPopup})
        m->menuAction()->setVisible(false);
    UpdateColours();
    FormFrame::MoveTo(*this, QPoint(30, 30));

    QStringList headers{QStringLiteral("LogRef"), QStringLiteral("Test"), QStringLiteral("HDRef")};
    for (int n = 1; n <= 8; ++n)
        headers << QStringLiteral("TestParam %1").arg(n);
    lvwTAE->setColumnCount(11);
    lvwTAE->setHeaderLabels(headers);
    const int widths[] = {1000, 1000, 1250};
    for (int c = 0; c < 11; ++c)
        lvwTAE->setColumnWidth(c, px(c < 3 ? widths[c] : 1250));
    lvwTAE->clear();
    for (int n = 1; n <= kActiveSlots; ++n) {
        auto* row = new QTreeWidgetItem(lvwTAE);
        row->setData(0, Qt::UserRole, QStringLiteral("%1R").arg(n));
        row->setCheckState(0, Qt::Unchecked);
    }
    if (!mLogic.Load())
        return false;
    // The developer's test message (action 510) is a box the operator
    // closes; the engine waits for it. Owned by this top-most window, it
    // opens above it. A host that shows it its own way keeps it.
    if (!gTAE.ShowMessage) {
        gTAE.ShowMessage = [this](const QString& Title, const QString& Text) {
            QMessageBox box(QMessageBox::Warning, Title, Text, QMessageBox::Ok, this);
            box.exec();
        };
        mShowsMessages = true;
    }
    return true;
}

void frmTempoAudioEngine::Unload()
{
    if (mShowsMessages) {
        gTAE.ShowMessage = nullptr;
        mShowsMessages = false;
    }
    if (mUnloading || !mLogic.Loaded())
        return;
    mUnloading = true;
    mLogic.Unload();
    mUnloading = false;
}

void frmTempoAudioEngine::UpdateColours()
{
    if (!mRenderer)
        mRenderer = GraphicFunctions::AcquireDefaultRenderer();
    if (!mRenderer)
        return;
    tbsView->setGraphicsRenderer(mRenderer);
    pnlInfo->setGraphicsRenderer(mRenderer);
    const QColor main = oleColour(static_cast<uint32_t>(mRenderer->MainColour()));
    QPalette p = palette();
    p.setColor(QPalette::Window, main);
    setPalette(p);
    setAutoFillBackground(true);
    for (QLabel* l : InfoLabels) {
        QPalette lp = l->palette();
        lp.setColor(QPalette::Window, main);
        l->setPalette(lp);
    }
}

QString frmTempoAudioEngine::TAE_Get_Test_Type(int32_t TestType) const
{
    return TAEFunctions::TAE_Get_Test_Type(TestType);
}

void frmTempoAudioEngine::SetHookPlayerMaxItems(int32_t MaxItems)
{
    if (QAction* hook = MenuEntry(QStringLiteral("mnuLogHookPlayer")))
        hook->setText(QStringLiteral("Cue no more than %1 'Hooked' items in a Hook Player").arg(MaxItems));
}

namespace {

void addNode(QTreeWidget* Tree, QTreeWidgetItem* Parent, const TAEFunctions::tyTAENode& Node)
{
    auto* item = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(Tree);
    item->setText(0, Node.Text);
    for (const auto& child : Node.Children)
        addNode(Tree, item, child);
    item->setExpanded(Node.Expanded);
}

const TAEFunctions::tyTAEEntry* viewEntry(int16_t Tab, int Row)
{
    using namespace TAEFunctions;
    if (Tab == 2 && Row >= 1 && Row <= kActiveSlots)
        return &TAE_Active(Row);
    if ((Tab == 3 || Tab == 4) && Row >= 1 && Row <= kGoSlots)
        return &TAE_GoList[Tab - 3](Row);
    return nullptr;
}

} // namespace

void frmTempoAudioEngine::UpdateDisplay()
{
    using namespace TAEFunctions;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int16_t tab = tbsView->SelectedTab();
    const tyTAEViewCounts c = TAE_View_Counts(tab);
    auto count = [](int n) { return n < 0 ? QStringLiteral("n/a") : QString::number(n); };
    InfoLabels.value(QStringLiteral("lblActiveCount"))->setText(count(c.Active));
    InfoLabels.value(QStringLiteral("lblDisabledCount"))->setText(count(c.Disabled));
    InfoLabels.value(QStringLiteral("lblTotalCount"))
        ->setText(c.Active < 0 || c.Disabled < 0 ? QStringLiteral("n/a")
                                                 : QString::number(c.Active + c.Disabled));
    InfoLabels.value(QStringLiteral("lblPreCued"))
        ->setText(TAE_PreCuedItem ? TAE_PreCuedItem->ItemTitle : QString());
    InfoLabels.value(QStringLiteral("lblPreCuedSweeper"))
        ->setText(TAE_PreCuedSweeper ? TAE_PreCuedSweeper->ItemTitle : QString());
    treeTAEEntry->setVisible(false);
    treeTAEEntry->clear();
    treeTAEEntry->setVisible(true);
    if (tab == 1) {
        for (int i = 0; i < 2; ++i) {
            QTreeWidget* t = treeActive[i];
            t->setVisible(false);
            t->clear();
            addNode(t, nullptr, TAE_Event_Tree(i, TAE_Events[i]));
            t->setVisible(true);
        }
    } else {
        for (int r = 1; r <= TAE_ViewRows && r <= kActiveSlots; ++r) {
            const tyTAEEntry* e = viewEntry(tab, r);
            QTreeWidgetItem* row = lvwTAE->topLevelItem(r - 1);
            if (!e || !row)
                continue;
            row->setCheckState(0, e->Disabled ? Qt::Unchecked : Qt::Checked);
            row->setText(1, TAE_Get_Test_Type(e->Test.Code));
            const QStringList texts = TAE_Row_Texts(e->Test);
            for (int k = 0; k < texts.size(); ++k)
                row->setText(2 + k, texts[k]);
        }
        if (QTreeWidgetItem* selected = lvwTAE->currentItem(); selected && selected->isSelected())
            lvwTAE_ItemClick(lvwTAE->indexOfTopLevelItem(selected) + 1);
    }
    QApplication::restoreOverrideCursor();
}

void frmTempoAudioEngine::tbsView_Click()
{
    const int16_t tab = tbsView->SelectedTab();
    splitTAEActive->setVisible(tab == 1);
    SplitMain->setVisible(tab > 1);
    if (tab == 1)
        TAE_ViewRows = 0;
    else if (tab == 2)
        TAE_ViewRows = 20;
    else if (tab == 3 || tab == 4)
        TAE_ViewRows = 10;
    UpdateDisplay();
}

void frmTempoAudioEngine::tbsView_Resize()
{
    // Below the tabs the strip's band holds the views.
    const int top = tbsView->BandWidth() > 0 ? tbsView->BandWidth() + px(60) : px(600);
    for (uSplitPanel* s : {splitTAEActive, SplitMain})
        s->setGeometry(px(60) + 4, top, tbsView->width() - px(480), tbsView->height() - top - px(120));
}

void frmTempoAudioEngine::lvwTAE_ItemClick(int Row)
{
    const int16_t tab = tbsView->SelectedTab();
    if (tab == 1 || Row < 1 || Row > kActiveSlots)
        return;
    if ((tab == 3 || tab == 4) && Row > kGoSlots)
        return;
    treeTAEEntry->setVisible(false);
    treeTAEEntry->clear();
    if (const TAEFunctions::tyTAEEntry* e = viewEntry(tab, Row))
        for (const auto& node : TAEFunctions::TAE_Entry_Tree(*e))
            addNode(treeTAEEntry, nullptr, node);
    treeTAEEntry->setVisible(true);
}

void frmTempoAudioEngine::closeEvent(QCloseEvent* event)
{
    // The user's close only hides the window; its owner unloads it.
    if (!mUnloading && mLogic.Loaded()) {
        event->ignore();
        hide();
        return;
    }
    QWidget::closeEvent(event);
}

void frmTempoAudioEngine::keyPressEvent(QKeyEvent* event)
{
    int32_t key = event->key() == Qt::Key_Escape ? 27 : event->key();
    if (HandleKeyCommand)
        key = HandleKeyCommand(key, static_cast<int32_t>(event->modifiers()));
    if (key == 27) {
        hide();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmTempoAudioEngine::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutFrame();
}

void frmTempoAudioEngine::layoutFrame()
{
    // Minimised, nothing moves; the restore lays the window out again.
    if (isMinimized())
        return;
    const int w = width();
    const int h = height();
    const int infoTop = h - px(120) - pnlInfo->height();
    pnlInfo->setGeometry(px(120), infoTop, w - px(240), pnlInfo->height());
    const int oldTop = tbsView->y();
    tbsView->setGeometry(px(120), px(120), w - px(240), infoTop - px(60) - oldTop);
}

void frmTempoAudioEngine::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    UpdateDisplay();
}

void frmTempoAudioEngine::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        UpdateDisplay();
    else if (event->type() == QEvent::WindowStateChange)
        layoutFrame();
}

// ---- The program's hold on the window ----

namespace TAEWindowHost {

namespace {
QPointer<frmTempoAudioEngine> gWindow;
}

void SyncWithStationLog(QWidget* Owner)
{
    if (gPlaySysLog && !gWindow) {
        TAEPlaySysAdapters::ConnectEngine();
        gWindow = new frmTempoAudioEngine(Owner);
        gWindow->Load();
    } else if (!gPlaySysLog && gWindow) {
        UnloadEngineWindow();
    }
}

frmTempoAudioEngine* EngineWindow()
{
    return gWindow;
}

void DisplayEngine(const QPoint& TopLeft)
{
    if (!gWindow)
        return;
    gWindow->ShowAt(TopLeft);
}

void UnloadEngineWindow()
{
    if (!gWindow)
        return;
    gWindow->Unload();
    delete gWindow.data();
    TAEPlaySysAdapters::DisconnectEngine();
}

} // namespace TAEWindowHost
