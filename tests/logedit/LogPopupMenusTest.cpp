// The log window's right-click menus against the sample station on a loopback
// peer: a right-click on a line of the real log window pops the engine
// window's menu with the entry states of that item, and the entry chosen
// reaches the peer through the dispatcher.
#include "logedit/LogPopupMenus.h"

#include "LogEditFixture.h"
#include "engine/TAETypes.h"
#include "engine/cTAEWindowLogic.h"
#include "engine/ui/frmTempoAudioEngine.h"
#include "logedit/LogActions.h"
#include "logview/LogFunctions.h"
#include "logview/frmLogDisplay.h"
#include "platform/os/OleDate.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"
#include "platform/wendlock/cUser.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class LogPopupMenus : public LogEditFixture {
protected:
    void SetUp() override
    {
        LogEditFixture::SetUp();
        mLog->Settings()->LoadFromText(mChannel->DatabaseSettingsSerial());
        setUpClockAndUser();
        window = std::make_unique<frmLogDisplay>();
        window->resize(1000, 900);
        actions = std::make_shared<cLogActionDispatcher>();
        actions->Warn = [this](const QString& text) { warnings.append(text); };
        window->Actions = actions;
        engine = std::make_unique<frmTempoAudioEngine>();
        QObject::connect(&engine->Logic(), &TAEFunctions::cTAEWindowLogic::MenuSelected, window.get(),
                         [this](int32_t action) { window->ProcessAction(action, -1, 0, false); });
        menus.Engine = [this] { return engine.get(); };
        menus.SetModalPopupActive = [this](bool active) { modal = active; };
        menus.Exec = [this](QMenu* menu) {
            poppedWhileModal = modal;
            popped = menu;
            if (choose)
                choose(menu);
        };
        window->ShowPopupEditMenu = [this](bool typeOnly, bool endingOnly) {
            menus.ShowPopupEditMenu(*window, typeOnly, endingOnly);
        };
        window->ShowHourStartPopupMenu = [this] { menus.ShowHourStartPopupMenu(*window); };
        window->show();
        QApplication::processEvents();
        window->LoadSettings(false);
        showHour(11);
    }
    void TearDown() override
    {
        window.reset();
        engine.reset();
        LogEditFixture::TearDown();
    }
    void showHour(int hour)
    {
        window->HighlightReference = hourRef(hour);
        window->HighlightLine = 2;
        window->UpdateDisplay(true, false, true);
    }
    // A shown line's centre, right of the type icon.
    QPoint lineCentre(double reference) const
    {
        for (int i = 1; i <= window->NumberVisibleLogLines; ++i)
            if (window->Line(i).Reference == reference)
                return {window->Line(i).Right - 40, (window->Line(i).Top + window->Line(i).Bottom) / 2};
        ADD_FAILURE() << "entry not shown";
        return {-1, -1};
    }
    void rightClick(double reference, int shift = 0)
    {
        popped = nullptr;
        const QPoint p = lineCentre(reference);
        window->picLog_MouseDown(2, shift, p.x(), p.y());
        window->picLog_MouseUp(2, shift, p.x(), p.y());
    }
    QAction* entry(const char* name) const { return engine->MenuEntry(QLatin1String(name)); }
    void chooseEntry(const char* name)
    {
        // Only what the presenter could click: a hidden or greyed entry is a fault here.
        choose = [this, name](QMenu*) {
            QAction* a = entry(name);
            ASSERT_TRUE(a) << name;
            EXPECT_TRUE(a->isVisible() && a->isEnabled()) << name << " cannot be chosen";
            a->trigger();
        };
    }
    // After a change written straight into the store: both caches read again.
    void refresh(double reference)
    {
        mLog->GetLogItems(reference, reference, false, 1);
        mLog->UpdateCache(reference, 5, true);
        window->UpdateDisplay(true, false, true);
    }

    std::unique_ptr<frmTempoAudioEngine> engine;
    std::shared_ptr<cLogActionDispatcher> actions;
    cLogPopupMenus menus;
    std::function<void(QMenu*)> choose;
    QMenu* popped = nullptr;
    bool modal = false;
    bool poppedWhileModal = false;
    QStringList warnings;
};

// "+" enabled, "-" disabled, "v" checked, "o" unchecked, "h" hidden, a caption otherwise.
void expectStates(const frmTempoAudioEngine& engine, const char* kind,
                  const std::vector<std::pair<const char*, const char*>>& states)
{
    for (const auto& [name, expected] : states) {
        const QAction* a = engine.MenuEntry(QLatin1String(name));
        ASSERT_TRUE(a) << name;
        const QString e = QString::fromUtf8(expected);
        if (e == QLatin1String("+"))
            EXPECT_TRUE(a->isVisible() && a->isEnabled()) << kind << " " << name;
        else if (e == QLatin1String("-"))
            EXPECT_FALSE(a->isEnabled()) << kind << " " << name;
        else if (e == QLatin1String("v"))
            EXPECT_TRUE(a->isChecked()) << kind << " " << name;
        else if (e == QLatin1String("o"))
            EXPECT_FALSE(a->isChecked()) << kind << " " << name;
        else if (e == QLatin1String("h"))
            EXPECT_FALSE(a->isVisible()) << kind << " " << name;
        else
            EXPECT_EQ(a->text(), e) << kind << " " << name;
    }
}

} // namespace

TEST_F(LogPopupMenus, ItemMenuStatesPerKindFromARightClick)
{
    const double song = entryOfType(11, itSong);
    const double cart = entryOfType(11, itCart);
    struct Case {
        const char* kind;
        double reference;
        std::function<void(double)> prepare;
        std::vector<std::pair<const char*, const char*>> states;
    } cases[] = {
        {"song",
         song,
         nullptr,
         {{"mnuLogEditItem", "Display Item Details"},
          {"mnuLogEditChangeType", "+"},
          {"mnuLogEditChangeTypeSong", "v"},
          {"mnuLogEditChangeTypeCart", "o"},
          {"mnuLogEditChangeTypeCart", "+"},
          {"mnuLogInsertCart", "+"},
          {"mnuLogReplaceCart", "+"},
          {"mnuLogEditAdvanced", "+"},
          {"mnuLogChangeSweep", "-"},
          {"mnuLogConvertToVoiceLink", "h"},
          {"mnuLogEditCut", "h"},
          {"mnuLogInsertLink", "h"},
          {"mnuLogEditInsert", "+"},
          {"mnuLogEditSoftDelete", "+"},
          {"mnuLogEditRestore", "-"},
          {"mnuLogEditLocked", "o"},
          {"mnuLogMoveItemNext", "-"}}},
        {"voice link",
         entryOfType(11, itSong, 1),
         [this](double ref) { changeStored(ref, [](cLogItem& i) { i.ItemType = itVoiceLink; }); },
         {{"mnuLogChangeStop", "-"},
          {"mnuLogChangeContinue", "-"},
          {"mnuLogChangeSweep", "-"},
          {"mnuLogEditChangeType", "-"},
          {"mnuLogConvertToVoiceLink", "&Convert Voice Link Log Item to Cart"},
          {"mnuLogConvertToVoiceLinkSep", "+"},
          {"mnuLogEditItem", "Display Item Details"}}},
        {"locked cart",
         cart,
         [this](double ref) { changeStored(ref, [](cLogItem& i) { i.ItemFlags |= flLocked; }); },
         {{"mnuLogEditChangeEnding", "-"},
          {"mnuLogEditChangeType", "-"},
          {"mnuLogEditReplace", "-"},
          {"mnuLogEditDelete", "-"},
          {"mnuLogEditAdvanced", "-"},
          {"mnuLogEditInsert", "+"},
          {"mnuLogEditLocked", "v"},
          {"mnuLogConvertToVoiceLink", "&Convert Log Item To Voice Link"}}},
        {"soft-deleted song",
         entryOfType(11, itSong, 2),
         [this](double ref) { ASSERT_TRUE(mLog->DeleteRestoreLogItem(ref, false, false)); },
         {{"mnuLogEditRestore", "+"},
          {"mnuLogEditSoftDelete", "-"},
          {"mnuLogEditChangeType", "+"},
          {"mnuLogEditChangeTypeSong", "v"},
          {"mnuLogConvertToVoiceLink", "h"}}},
    };
    for (const Case& c : cases) {
        if (c.prepare) {
            c.prepare(c.reference);
            refresh(c.reference);
        }
        rightClick(c.reference);
        ASSERT_EQ(popped, engine->mnuLogEditPopup) << c.kind;
        EXPECT_TRUE(poppedWhileModal) << c.kind;
        EXPECT_FALSE(modal) << c.kind << ": cleared once the menu closed";
        EXPECT_EQ(engine->mnuLogEditPopup->defaultAction(), entry("mnuLogEditItem")) << c.kind;
        expectStates(*engine, c.kind, c.states);
    }
}

TEST_F(LogPopupMenus, TheChosenEntryReachesThePeer)
{
    const double song = entryOfType(11, itSong);
    chooseEntry("mnuLogEditLocked");
    rightClick(song);
    ASSERT_TRUE(popped);
    EXPECT_TRUE(stored(song)->ItemFlags & flLocked) << actions->Trace.join('|').toStdString();
    rightClick(song);
    EXPECT_FALSE(stored(song)->ItemFlags & flLocked) << "the mark shown decides: unlocked again";

    struct {
        const char* name;
        std::function<bool(const cLogItem&)> check;
    } cases[] = {
        {"mnuLogChangeSweep", [](const cLogItem& i) { return i.ActualEndType == etSegue; }},
        {"mnuLogEditChangeTypeAdvert", [](const cLogItem& i) { return i.ItemType == itAdvertBreak; }},
        {"mnuLogEditChangeTypeSong", [](const cLogItem& i) { return i.ItemType == itSong; }},
    };
    const double cart = entryOfType(11, itCart);
    for (const auto& c : cases) {
        chooseEntry(c.name);
        clearSent();
        rightClick(cart);
        EXPECT_GT(sentTotal(), 0) << c.name;
        ASSERT_TRUE(stored(cart)) << c.name;
        EXPECT_TRUE(c.check(*stored(cart))) << c.name;
    }
    chooseEntry("mnuLogEditSoftDelete");
    rightClick(cart);
    EXPECT_TRUE(mPeer->store().item(QStringLiteral("Main"), cart)->Deleted);
    // The menu opened again on it offers Restore, from the item as it is now.
    chooseEntry("mnuLogEditRestore");
    rightClick(cart);
    EXPECT_FALSE(mPeer->store().item(QStringLiteral("Main"), cart)->Deleted);
}

TEST_F(LogPopupMenus, TypeAndEndingIconsPopOnlyTheirEnabledSubmenu)
{
    const double command = entryOfType(11, itSong);
    changeStored(command, [](cLogItem& i) { i.ItemType = itCommand; });
    refresh(command);
    window->LogEditTempoIndexNo = command;
    menus.ShowPopupEditMenu(*window, true, false);
    EXPECT_EQ(popped, nullptr) << "a command's type cannot change";
    const double cart = entryOfType(11, itCart);
    window->LogEditTempoIndexNo = cart;
    menus.ShowPopupEditMenu(*window, true, false);
    EXPECT_EQ(popped, entry("mnuLogEditChangeType")->menu());
    menus.ShowPopupEditMenu(*window, false, true);
    EXPECT_EQ(popped, entry("mnuLogEditChangeEnding")->menu());
}

TEST_F(LogPopupMenus, AShiftClickRangeOpensTheSelectionMenu)
{
    const double first = entryOfType(11, itSong, 0);
    const double second = entryOfType(11, itSong, 1);
    const double other = entryOfType(11, itCart, 1);
    // A click highlights the first song, a shift-click spans to the second.
    QPoint p = lineCentre(first);
    window->picLog_MouseDown(1, 0, p.x(), p.y());
    window->picLog_MouseUp(1, 0, p.x(), p.y());
    p = lineCentre(second);
    window->picLog_MouseDown(1, 1, p.x(), p.y());
    window->picLog_MouseUp(1, 1, p.x(), p.y());
    ASSERT_NE(window->SelectionStart(), window->SelectionEnd());
    rightClick(other);
    EXPECT_EQ(popped, engine->mnuLogEditSelPopup) << "whatever item was right-clicked";

    // Cut there, then Paste before an entry of the next hour: the range moves.
    chooseEntry("mnuLogEditSelCut");
    rightClick(other);
    EXPECT_EQ(window->ClipboardMode(), 1);
    showHour(12);
    const double target = entryOfType(12, itSong);
    const int before12 = hourEntries(12).size();
    chooseEntry("mnuLogEditSelPaste");
    rightClick(target);
    EXPECT_EQ(popped, engine->mnuLogEditSelPopup) << "the clipboard's state opens the selection menu";
    EXPECT_EQ(hourEntries(12).size(), before12 + 2) << actions->Trace.join('|').toStdString();
    EXPECT_FALSE(stored(first)) << "moved away from hour 11";
    EXPECT_EQ(window->ClipboardMode(), 0);
}

TEST_F(LogPopupMenus, HourStartMenuWithItsModeChecks)
{
    const double hourStart = hourRef(11);
    const auto setHour = [this, hourStart](float mode, int flags) {
        changeStored(hourStart, [mode, flags](cLogItem& i) {
            i.Information(1) = mode;
            i.ItemFlags = flags;
        });
        refresh(hourStart);
    };
    setHour(TAEFunctions::tmAutomation, flAutoFade);
    rightClick(hourStart);
    ASSERT_EQ(popped, engine->mnuLogHourStartPopup);
    EXPECT_TRUE(poppedWhileModal);
    expectStates(*engine, "AutoFade hour",
                 {{"mnuLogHourStartFullAutoFade", "v"},
                  {"mnuLogHourStartFullAuto", "o"},
                  {"mnuLogHourStartLiveAssist", "o"},
                  {"mnuLogHourStartExport", "h"},
                  {"mnuLogHourStartPrintSep", "h"},
                  {"mnuLogHourStartExportSession", "h"}});
    setHour(TAEFunctions::tmAutomation, 0);
    rightClick(hourStart);
    expectStates(*engine, "Automation hour", {{"mnuLogHourStartFullAuto", "v"}});
    setHour(TAEFunctions::tmStandby, 0);
    rightClick(hourStart);
    expectStates(*engine, "no mode",
                 {{"mnuLogHourStartFullAuto", "o"},
                  {"mnuLogHourStartFullAutoFade", "o"},
                  {"mnuLogHourStartLiveAssist", "o"}});

    // Choosing LiveAssist changes the hour on the peer.
    chooseEntry("mnuLogHourStartLiveAssist");
    rightClick(hourStart);
    EXPECT_EQ(mPeer->store().hourOf(QStringLiteral("Main"), hourStart)->Mode, 1);

    // An item line is not an hour start: nothing pops.
    window->LogEditTempoIndexNo = entryOfType(11, itSong);
    popped = nullptr;
    menus.ShowHourStartPopupMenu(*window);
    EXPECT_EQ(popped, nullptr);
}

TEST_F(LogPopupMenus, TheRealMenuPopsAtThePointerAndRunsItsChoice)
{
    // No stand-in for the popup: the engine window's menu opens modally and a
    // click on its entry closes it with the action done.
    menus.Exec = nullptr;
    const double song = entryOfType(11, itSong);
    bool seen = false;
    // Polled, as the menu may open late on a busy machine; the timer goes with the test.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [this, &seen, &poll] {
        auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!open)
            return;
        poll.stop();
        seen = open == engine->mnuLogEditPopup && modal;
        open->setActiveAction(entry("mnuLogEditLocked"));
        entry("mnuLogEditLocked")->trigger();
        open->close();
    });
    poll.start();
    rightClick(song);
    EXPECT_TRUE(seen) << "the item menu was open, with the popup flag set";
    EXPECT_FALSE(modal);
    EXPECT_TRUE(stored(song)->ItemFlags & flLocked);
}
