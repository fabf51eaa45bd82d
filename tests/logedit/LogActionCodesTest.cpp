// Every action code of the log window's dispatcher, one row each, against the
// sample station on a loopback peer with the engine window loaded as the
// program loads it (its engine in Standby): the "Action:" line the code
// writes, its result, and what it did, or the engine's refusal.
#include "logedit/LogActions.h"

#include "LogEditFixture.h"
#include "controls/input/uHoverButton.h"
#include "controls/render/uPanel.h"
#include "dialogs/frmLogItemDetails.h"
#include "dialogs/frmLogItemProperties.h"
#include "engine/TAEEnvironment.h"
#include "engine/TAEFunctions.h"
#include "engine/cTAEState.h"
#include "engine/sim/TAESimulation.h"
#include "engine/ui/frmTempoAudioEngine.h"
#include "logedit/DashLogWindow.h"
#include "logedit/LogAddHour.h"
#include "logedit/SegueEditorActions.h"
#include "logedit/frmSegueEditor.h"
#include "logedit/uDashboard.h"
#include "logview/LogFunctions.h"
#include "logview/LogSegueLink.h"
#include "logview/frmLogDisplay.h"
#include "platform/os/VbNumbers.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"
#include "platform/sorrel/segue/uSegueEditor.h"
#include "platform/wendlock/cUser.h"
#include "station/LogHourPrinting.h"
#include "station/cOnAirControl.h"

#include <QApplication>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Puts a real log window, dispatcher and engine on top of the base fixture. Dialog answers are
// collected in shown and engine trace lines in engineLines, so a test can compare what an action
// asked for with what it changed.
class LogActionCodes : public LogEditFixture {
protected:
    void SetUp() override
    {
        // The base goes first, as the lines below already use the mLog and mChannel it provides.
        LogEditFixture::SetUp();
        mLog->Settings()->LoadFromText(mChannel->DatabaseSettingsSerial());
        mLog->DatabaseInfo()->Name = QStringLiteral("Main");
        setUpClockAndUser();
        // The engine as the program loads it with the station log: idle in Standby.
        TAEFunctions::gTAE.Trace = [this](const QString& line, int32_t, int32_t) { engineLines << line; };
        // Loads the engine after the trace hook is in place, so the lines it writes while loading
        // are caught too. If no engine results, the ASSERT stops SetUp and the test body is
        // skipped, but TearDown still runs.
        TAEWindowHost::SyncWithStationLog(nullptr);
        ASSERT_TRUE(TAEFunctions::clsTAE);
        window = std::make_unique<frmLogDisplay>();
        window->resize(1000, 700);
        window->mbUseDashboard = true;
        window->setDashboard(std::make_unique<cDashLogWindow>(*window));
        tySegueLinkHooks hooks;
        // Locks taken by the segue editor go to the same channel as the other edits, so the peer
        // sees them.
        hooks.LockItem = [this](double ref) { mChannel->LockItem(ref); };
        hooks.UnLockItem = [this](double ref) { mChannel->UnLockItem(ref); };
        window->setSegueEditor(std::make_unique<cLogSegueLink>(window->pnlLogItemInformation, hooks));
        actions = std::make_shared<cLogActionDispatcher>();
        // The window and the fixture share one dispatcher, which lets the tests read its Trace and
        // replace its callbacks after the window has it.
        window->Actions = actions;
        window->IsConnected = [] { return true; };
        // Needs both window and actions, since it builds a cLogAddHour on the window and fills the
        // dispatcher's callbacks. It runs before show() so that no real dialog can block the test.
        answerDialogs();
        window->show();
        // Lets the pending show and layout events run before settings are loaded and the list is
        // positioned.
        QApplication::processEvents();
        window->LoadSettings(false);
        window->JumpToNow();
        // Remembers where JumpToNow landed. The rows for Home, Database Opened and Toggle Playout
        // Mode expect the highlight to be back at exactly this reference.
        now = window->HighlightReference;
    }
    // Takes down in roughly the reverse order of SetUp. The callbacks set on LogFunctions,
    // SegueEditorActions and gTAE outlive the fixture and capture its this pointer, so each one
    // left set would point to a destroyed object in the next test.
    void TearDown() override
    {
        // A popout editor left open by a failed row goes first, while the window that the Owner
        // callback returns still exists.
        if (frmSegueEditor* popout = SegueEditorActions::Popout())
            delete popout;
        SegueEditorActions::Setup() = {};
        window.reset();
        TAEWindowHost::UnloadEngineWindow();
        // Cleared after the engine window is unloaded, so that lines written during unloading
        // still find a live engineLines.
        TAEFunctions::gTAE.Trace = nullptr;
        LogFunctions::RunPropertiesDialog = nullptr;
        LogFunctions::ShowNotesWindow = nullptr;
        LogFunctions::ShowSocial = nullptr;
        LogFunctions::MakePrinter = nullptr;
        LogFunctions::Warn = nullptr;
        LogEditFixture::TearDown();
    }

    // Every chooser and question a code opens is answered here: the pickers and
    // file dialogs cancelled, the dialogs of the special items confirmed.
    void answerDialogs()
    {
        // The "warn:" and "inform:" prefixes let a row tell the two kinds of message apart in the
        // one list, whatever their wording.
        actions->Warn = [this](const QString& text) { shown << QStringLiteral("warn:") + text; };
        actions->Inform = [this](const QString& text) { shown << QStringLiteral("inform:") + text; };
        // Answers No to each question and records just that it was asked. Delete Hour therefore
        // stops at its first question, with "Exit as User Cancelled (1/3)".
        actions->AskYesNo = [this](const QString&) {
            shown << QStringLiteral("asked");
            return false;
        };
        // A default tySplitDate is how a cancelled date picker answers. The rows for Goto, Add
        // Empty Hour and Add Hour Carts then see "picker" and no change.
        actions->SelectDate = [this](const kzos::tySplitDate&, int32_t) {
            shown << QStringLiteral("picker");
            return kzos::tySplitDate{};
        };
        // The index is recorded as it arrives, before the cancel, so a row also pins which filter
        // was preselected: "open file 5" for the import and "save file 0" for the export. The
        // empty name means cancelled.
        actions->ChooseFile = [this](bool save, const QString&, const QString&, const QString&,
                                     int32_t& index) {
            shown << QStringLiteral("%1 file %2").arg(save ? "save" : "open").arg(index);
            return QString();
        };
        // Cancelling is told through the flag as well as the empty string, so the insert and
        // replace rows end in "Exit as failed." without sending an item.
        actions->ChooseCart = [this](frmLogDisplay&, bool& cancelled) {
            shown << QStringLiteral("browser");
            cancelled = true;
            return QString();
        };
        actions->ShowAudioBrowser = [this] { shown << QStringLiteral("audio browser"); };
        // The flag is formatted as a number, so a button switched on ends in 1; the cart browser
        // row looks for that ending.
        actions->MainTabButtonHighlit = [this](int32_t tab, int32_t button, bool on) {
            shown << QStringLiteral("tab %1/%2 %3").arg(tab).arg(button).arg(on);
        };
        actions->ShowArtistInformation = [this](const QString& artist) {
            shown << QStringLiteral("artist page ") + artist;
            return true;
        };
        actions->SendToOnAirDisplay = [this](const QString& cart) {
            shown << QStringLiteral("on-air display ") + cart;
        };
        // The hour adder has a date callback of its own. It is assigned from the dispatcher's, so
        // this block has to stay below the line that sets actions->SelectDate.
        auto add = std::make_shared<cLogAddHour>(*window);
        add->SelectDate = actions->SelectDate;
        actions->AddHour = add;
        // Reads the window at the time of the call instead of keeping a pointer, so it yields null
        // once the window is reset.
        SegueEditorActions::Setup().Owner = [this]() -> QWidget* { return window.get(); };
        // Answers No without recording anything, so a question from the segue editor does not show
        // up in the lists the rows compare.
        SegueEditorActions::Setup().Ask = [](const QString&) { return int(QMessageBox::No); };
        LogFunctions::Warn = [this](const QString& text) { shown << QStringLiteral("warn:") + text; };
        // The dialog is really built and shown, then its Cancel button is clicked, which covers
        // its set-up without a modal loop. The caption goes into shown, so each insert row proves
        // that it opened the right page.
        LogFunctions::RunPropertiesDialog = [this](frmLogItemProperties& d) {
            shown << QStringLiteral("dialog ") + d.PageCaption();
            d.show();
            d.cmdCancel->click();
        };
        // The false answer means the notes were not accepted, so Insert Text ends in "Exit as
        // failed.".
        LogFunctions::ShowNotesWindow = [this](const std::shared_ptr<cLogItem>&, const QFont&, bool, bool) {
            shown << QStringLiteral("notes");
            return QVariant(false);
        };
        LogFunctions::ShowSocial = [this](QString&, QString&) {
            shown << QStringLiteral("social");
            return false;
        };
        // Printing goes to a PDF in the directory named by KZ_TEST_TMP, so no real printer is
        // needed. The variable must be set: when it is empty the path falls back to
        // /codes-print.pdf in the root.
        LogFunctions::MakePrinter = [this] {
            shown << QStringLiteral("printer");
            auto printer = std::make_unique<QPrinter>();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(QString::fromLocal8Bit(qgetenv("KZ_TEST_TMP")) +
                                       QStringLiteral("/codes-print.pdf"));
            return printer;
        };
    }

    // The static_cast is valid because SetUp installs a cDashLogWindow; a test that sets another
    // dashboard must not call this.
    uDashboard* dash() const { return static_cast<cDashLogWindow*>(window->Dashboard())->Dash(); }
    // Filters the trace down to the "Action:" lines and keeps their order, as one code may write
    // two of them. User Logout, for example, also writes "Action:Check/Close SegEditor".
    QStringList actionLines() const
    {
        QStringList lines;
        for (const QString& line : actions->Trace)
            if (line.startsWith(QLatin1String("Action:")))
                lines << line;
        return lines;
    }

    std::shared_ptr<cLogActionDispatcher> actions;
    // Both lists are emptied before each row or case that checks them, so a comparison with a
    // whole list covers that one action.
    QStringList shown, engineLines;
    double now = 0;
    // Zero until a test picks an entry. It is a member, not a local, so row lambdas and fixture
    // helpers read the same value.
    double song = 0;
};

// Last trace line of an action that ran to its end. Early exits write their own "Exit as ..." line
// instead, which is how a row tells the two apart.
constexpr const char* kDone = "Finish LogDisplay.ProcessAction";

// The hardware lines the engine reports to (outside this program): the events it sends.
class HardwareEvents : public TAEFunctions::ITAEHooks {
public:
    QStringList Events;
    // Keeps just the two texts, joined as "A: B". A GO press in Standby becomes "Go Pressed: Log
    // is in Standby (LogPanel)".
    void PerformHardwareEvent(int32_t, int32_t, const QVariant& A, const QVariant& B,
                              const QVariant&) override
    {
        Events << A.toString() + QStringLiteral(": ") + B.toString();
    }
};

} // namespace

// Runs one table of rows against a single window and a single log. Rows build on each other:
// Restore Hour undoes Soft Delete Hour, and Delete Item comes after all the other edits of song.
// Reordering rows or adding one in the middle can therefore change what later ones find.
TEST_F(LogActionCodes, EveryCodeTracesItsActionAndDoesItsWork)
{
    // The edited entries lie in hour 11 and onAir in hour 10, so the edits do not touch the hour
    // that is on air.
    song = entryOfType(11, itSong);
    const double cart = entryOfType(11, itCart);
    const double onAir = entryOfType(10, itSong);
    // An entry with a cart after one with a cart, and something after it: it may become a voice link.
    double convertible = 0;
    // Starts at 1 and stops before the last entry, so a neighbour exists on both sides: with five
    // entries, i runs from 1 to 3. The song and cart are skipped because other rows change their
    // type, title or existence.
    const QList<double> hour11 = hourEntries(11);
    for (int i = 1; i + 1 < hour11.size() && convertible == 0; ++i)
        if (hour11[i] != song && hour11[i] != cart && !stored(hour11[i])->HDReference.isEmpty() &&
            !stored(hour11[i - 1])->HDReference.isEmpty())
            convertible = hour11[i];
    // Still 0 when no entry fits. Stopping here reports unsuitable sample data instead of a
    // misleading failure in the voice link row.
    ASSERT_GT(convertible, 0);
    // Saved now because the Unschedule row blanks the stored title; the row uses it to show that
    // there was a title to lose.
    const QString songTitle = stored(song)->ItemTitle;
    TAEFunctions::cTAEState& engine = *TAEFunctions::clsTAE;
    // Checks the mode and also that the first event slot is empty, so an engine that stayed in
    // Standby but loaded an item would still fail.
    const std::function<bool()> engineStayedInStandby = [&] {
        return engine.Mode == TAEFunctions::tmStandby && TAEFunctions::TAE_Events[0].Index == 0;
    };
    // The playout host is outside this program: with a stand-in the engine writes
    // each mode request it is given before it refuses it, and reports each GO
    // press with its answer to the hardware lines.
    auto host = std::make_shared<TAESim::cSimHost>();
    host->LogGoPresses = true;
    TAEFunctions::gTAE.Host = host;
    auto hardware = std::make_shared<HardwareEvents>();
    // Replaces the engine's hooks for the length of the table. No ASSERT stands between here and
    // the end, so the restoring lines at the bottom are reached.
    TAEFunctions::gTAE.Hooks = hardware;
    // The list as the presenter sees it: the highlighted line drawn over a stale picture.
    const QColor stale(255, 0, 255);
    // Samples one pixel, two in from the left and halfway down the highlighted line. The height
    // test comes first, as a line with no height was not drawn and its pixel would prove nothing.
    const auto listRedrawn = [&] {
        const tyLogDisplayLine& l = window->Line(window->HighlightLine);
        return l.Bottom > l.Top &&
               window->picLog->Image().pixelColor(l.Left + 2, (l.Top + l.Bottom) / 2) != stale;
    };
    // The engine's own answer to a mode request: it was asked (with these
    // arguments) and it stayed in Standby.
    const auto modeRefused = [&](int mode, bool autoFade) {
        // For mode 255 without autofade the tail is ", 255, False". The reference in front of it
        // is not compared here; the next test checks the full line.
        const QString tail = QStringLiteral(", %1, %2")
                                 .arg(mode)
                                 .arg(autoFade ? QStringLiteral("True") : QStringLiteral("False"));
        // Exactly one request must have been written, so an action that asks the engine twice
        // fails as well.
        const QStringList asked = engineLines.filter(QStringLiteral("TempoAudioEngine ChangeMode Started "));
        return asked.size() == 1 && asked[0].endsWith(tail) && engineStayedInStandby();
    };
    // Counts what went to the peer since clearSent(), which the loop calls before each action.
    const auto sentAny = [this] { return sentTotal() > 0; };
    // The null check matters because stored() yields nothing for a deleted entry. The five Change
    // Type rows use this on the same cart, whose type goes 4, 2, 42, 7 and then 3.
    const auto storedType = [this](double ref, int type) {
        return stored(ref) && stored(ref)->ItemType == type;
    };

    // One action code with its expected trace, result and effect. The loop at the end runs before,
    // the action and effect in that order.
    struct Row {
        int code;
        // Passed to ProcessAction as it is. With 0 the row names no entry, and what it acts on
        // comes from the window's state, such as the highlight.
        double reference;
        QStringList lines; // the "Action:" lines, in order
        // False for an action that was refused, cancelled or failed. It does not mean that
        // something changed: Goto with a cancelled picker still returns true.
        bool result;
        const char* last; // the last trace line
        // Runs before the recorders are cleared, so anything it shows, sends or traces is not
        // counted against the action. May be null.
        std::function<void()> before;
        // Must be set, as the loop calls it without a check. Several effects also put state back
        // for later rows, so they have to run exactly once, after the action.
        std::function<bool()> effect;
    };
    // For rows where the trace lines and the result are the whole check.
    const auto none = [] { return true; };
    // The song highlighted on a middle line; Expected the entry Step lines from it.
    double expected = 0;
    // expected, expectedLine and ending are written by a row's before and read by its effect. The
    // lambdas capture them by reference, so they have to outlive the table.
    int expectedLine = 0;
    int32_t ending = 0;
    const auto onSong = [&](int Step) {
        window->HighlightReference = song;
        window->HighlightLine = 4;
        window->UpdateDisplay(true, false, true);
        expectedLine = window->HighlightLine;
        expected = window->Line(window->HighlightLine + Step).Reference;
    };
    // The reference column copies song, cart, onAir and convertible when the table is built, so
    // they must be set above. The lambdas read them when called. Where an effect asks for a Trace
    // size of 2, the action may write nothing but its start and finish lines.
    const Row rows[] = {
        {laUserLogin,
         0,
         {"Action:User Login"},
         true,
         kDone,
         [&] { window->clsCurrentUser.reset(); },
         [&] { return window->clsCurrentUser == mUser; }},
        {laNone, 0, {}, true, kDone, nullptr, [&] { return actions->Trace.size() == 2; }},
        {laUserLogout,
         0,
         {"Action:User Logout", "Action:Check/Close SegEditor"},
         true,
         kDone,
         [&] { window->setSegueDisplayMode(2); },
         [&] {
             // The result is worked out before the user is put back, because the rows that follow
             // need someone logged in. The editor had been set to mode 2, so finding mode 1 shows
             // that the logout closed it.
             const bool dropped = !window->clsCurrentUser && window->SegueDisplayMode() == 1;
             window->clsCurrentUser = mUser;
             return dropped;
         }},
        {laDatabaseOpened,
         0,
         {"Action:Database Opened"},
         true,
         kDone,
         [&] {
             // Moves the highlight away and hides the Standby label first; otherwise the effect
             // would hold even if the action did nothing.
             window->HighlightReference = song;
             dash()->lblDashStandby->hide();
         },
         [&] { return window->HighlightReference == now && !dash()->lblDashStandby->isHidden(); }},
        {laDatabaseClosed,
         0,
         {"Action:Database Closed"},
         true,
         kDone,
         nullptr,
         [&] { return dash()->lblDashStandby->isHidden(); }},
        {laGo,
         0,
         {"Action:GO!"},
         true,
         kDone,
         [&] { hardware->Events.clear(); },
         [&] {
             // The loop does not clear the hardware events, so this row empties them itself and
             // can compare the whole list.
             return hardware->Events == QStringList{"Go Pressed: Log is in Standby (LogPanel)"} &&
                    engineStayedInStandby();
         }},
        {laTogglePause,
         0,
         {"Action:Toggle Log Playback Pause/Resume"},
         true,
         kDone,
         [&] { dash()->hovDashPause->setValue(true); },
         [&] { return !dash()->hovDashPause->Value(); }},
        {laPreCueNext,
         0,
         {"Action:Pre-Cue Next Item"},
         true,
         kDone,
         nullptr,
         [&] {
             // The action succeeds from the window's side even though the engine turns it down, so
             // the refusal is read from the engine's own trace.
             return engineLines.contains(
                        QStringLiteral("Exit TAEFunctions:TAE_PreCue_Next_Item - TAE in Standby")) &&
                    !TAEFunctions::TAE_PreCuedItem;
         }},
        {laDisplayCartBrowser,
         0,
         {"Action:Display Cart Browser"},
         true,
         kDone,
         nullptr,
         [&] {
             // Looks for one entry with contains, so other highlight calls are allowed. The final
             // 1 means that the Log tab's button was switched on.
             return window->CartBrowserVisible && !window->pnlBrowserOuter->isHidden() &&
                    shown.contains(QStringLiteral("tab %1/%2 1").arg(ltLog).arg(laDisplayCartBrowser));
         }},
        {laShowAudioBrowser,
         0,
         {},
         true,
         kDone,
         nullptr,
         [&] { return shown == QStringList{"audio browser"}; }},
        {laMoveItemToNext,
         song,
         {"Action:Move Item To Next"},
         false,
         "Exit as couldn't find TAE item to insert after.",
         nullptr,
         [&] { return !sentAny(); }},
        {laTogglePlayoutMode,
         0,
         {"Action:Toggle Playout Mode"},
         true,
         kDone,
         nullptr,
         [&] { return modeRefused(255, false) && window->HighlightReference == now; }},
        {laToggleOnAir,
         0,
         {"Action:Toggle On-Air Status"},
         true,
         kDone,
         [&] { dash()->setOnAirValue(true); },
         [&] { return !dash()->hovOnAir->Value() && dash()->ModeButtons().OnAir.Tag == QLatin1String("0"); }},
        {laModeQueryLog,
         0,
         {"Action:Change Log Mode (QueryLog)"},
         true,
         kDone,
         nullptr,
         [&] { return modeRefused(255, false); }},
        {laModeStandby,
         0,
         {"Action:Change Log Mode (Standby)"},
         true,
         kDone,
         nullptr,
         [&] { return modeRefused(0, false); }},
        {laModeLiveAssist,
         0,
         {"Action:Change Log Mode (LiveAssist)"},
         true,
         kDone,
         nullptr,
         [&] { return modeRefused(1, false); }},
        {laModeAuto,
         0,
         {"Action:Change Log Mode (Auto)"},
         true,
         kDone,
         nullptr,
         [&] { return modeRefused(2, false); }},
        {laModeAutoFade,
         0,
         {"Action:Change Log Mode (AutoFade)"},
         true,
         kDone,
         nullptr,
         [&] { return modeRefused(2, true); }},
        {laToggleSegEditor,
         0,
         {"Action:Toggle Seg Editor"},
         true,
         kDone,
         [&] { window->HighlightReference = song; },
         [&] {
             // May be null if no popout opened; opened is then false and the close is skipped.
             frmSegueEditor* popout = SegueEditorActions::Popout();
             // All of this is read while the popout is still open, including that it holds the
             // highlighted song and that the trace names the popout form of the editor.
             const bool opened = popout && popout->isVisible() &&
                                 popout->ctlSegEdit->ItemReference(1) == song &&
                                 actions->Trace.contains(QStringLiteral("Opening Popout Seg Editor"));
             if (popout)
                 popout->close();
             // Asked after the close, so the row also checks that the window notices its popout is
             // gone, and later rows start without one.
             return opened && !window->PopoutSegEditorActive();
         }},
        {laDisplayScript, 0, {}, true, kDone, nullptr, [&] { return actions->Trace.size() == 2; }},
        {laGoto, 0, {"Action:Goto"}, true, kDone, nullptr, [&] { return shown == QStringList{"picker"}; }},
        {laJump,
         song,
         {"Action:Jump"},
         true,
         kDone,
         nullptr,
         [&] { return window->HighlightReference == song; }},
        {laHome,
         0,
         {"Action:Home"},
         true,
         kDone,
         [&] { window->HighlightReference = song; },
         [&] { return window->HighlightReference == now; }},
        {laJumpTop,
         0,
         {"Action:JumpTop"},
         true,
         kDone,
         nullptr,
         [&] { return window->HighlightReference == mLog->GetFirstItemReference(0); }},
        {laAddEmptyHour,
         0,
         {"Action:Add Empty Hour"},
         true,
         kDone,
         nullptr,
         [&] { return shown == QStringList{"picker"}; }},
        {laAddHourCarts,
         0,
         {"Action:Add Hour Carts"},
         true,
         kDone,
         nullptr,
         [&] { return shown == QStringList{"picker"}; }},
        {laAddHourFromFile,
         0,
         {"Action:Add Hour From File"},
         false,
         "Exit as file select cancelled",
         nullptr,
         [&] { return shown == QStringList{"open file 5"}; }},
        {laAddHourQuicklay,
         0,
         {"Action:Add Hour Quicklay"},
         true,
         kDone,
         nullptr,
         [&] { return !sentAny(); }},
        {laPrintHour,
         song,
         {"Action:Print Hour"},
         true,
         kDone,
         nullptr,
         [&] { return shown == QStringList{"printer"}; }},
        {laRecalculateTiming,
         0,
         {"Action:Recalculate Timing"},
         true,
         kDone,
         nullptr,
         [&] { return engineLines.contains(QStringLiteral("TAE_UpdateLogTimes Started")); }},
        {laDisplayEngine,
         0,
         {"Action:Display TAE Engine"},
         true,
         kDone,
         nullptr,
         [&] {
             // The visible state is read first, then the window is hidden so that it does not stay
             // open over the remaining rows.
             frmTempoAudioEngine* w = TAEWindowHost::EngineWindow();
             const bool visible = w && w->isVisible();
             if (w)
                 w->hide();
             return visible;
         }},
        {laDisplayItemDetails,
         0,
         {"Action:Display Log Item Details"},
         true,
         kDone,
         nullptr,
         [&] {
             // Same pattern as the engine window: note the state, then hide the window again for
             // the rows below.
             const bool visible = window->LogItemDetails()->isVisible();
             window->LogItemDetails()->hide();
             return visible;
         }},
        {laChangeTypeAdvert,
         cart,
         {"Action:Change Type Advert/Cart/News/Song/Link"},
         true,
         kDone,
         nullptr,
         [&] { return storedType(cart, 4); }},
        {laChangeTypeCart,
         cart,
         {"Action:Change Type Advert/Cart/News/Song/Link"},
         true,
         kDone,
         nullptr,
         [&] { return storedType(cart, 2); }},
        {laChangeTypeNews,
         cart,
         {"Action:Change Type Advert/Cart/News/Song/Link"},
         true,
         kDone,
         nullptr,
         [&] { return storedType(cart, 42); }},
        {laChangeTypeSong,
         cart,
         {"Action:Change Type Advert/Cart/News/Song/Link"},
         true,
         kDone,
         nullptr,
         [&] { return storedType(cart, 7); }},
        {laChangeTypeLink,
         cart,
         {"Action:Change Type Advert/Cart/News/Song/Link"},
         true,
         kDone,
         nullptr,
         [&] { return storedType(cart, 3); }},
        {laInsertCart,
         song,
         {"Action:Insert/Replace Cart/Sweeper"},
         false,
         "Exit as failed.",
         nullptr,
         [&] { return shown.value(0) == "browser" && sent(QStringLiteral("KIVC_ADDHDITEM")) == 0; }},
        {laInsertCartGroup,
         song,
         {"Action:Insert Cart Group"},
         false,
         "Exit as failed.",
         nullptr,
         [&] { return shown == QStringList{"dialog Split Cart Group"}; }},
        {laInsertLink, song, {"Action:Insert Link"}, false, "Exit as failed.", nullptr, none},
        {laInsertSweeper,
         song,
         {"Action:Insert/Replace Cart/Sweeper"},
         false,
         "Exit as failed.",
         nullptr,
         [&] { return shown.value(0) == "browser"; }},
        {laInsertSong, song, {"Action:Insert Song"}, false, "Exit as failed.", nullptr, none},
        {laInsertAutoHook,
         song,
         {"Action:Insert AutoHook"},
         false,
         "Exit as failed.",
         nullptr,
         [&] { return shown == QStringList{"dialog Auto-Hook"}; }},
        {laInsertCommand,
         song,
         {"Action:Insert Command"},
         false,
         "Exit as failed.",
         nullptr,
         [&] { return shown == QStringList{"dialog Command"}; }},
        {laInsertHardware,
         song,
         {"Action:Insert Hardware"},
         false,
         "Exit as failed.",
         nullptr,
         [&] { return shown == QStringList{"dialog Set Hardware"}; }},
        {laInsertAbsoluteTime,
         song,
         {"Action:Insert Absolute Time"},
         false,
         "Exit as failed.",
         nullptr,
         [&] { return shown == QStringList{"dialog Absolute Time"}; }},
        {laInsertResetTime,
         song,
         {"Action:Insert Reset Time"},
         false,
         "Exit as failed.",
         nullptr,
         [&] { return shown == QStringList{"dialog Reset Time"}; }},
        {laInsertAdvertBreak,
         song,
         {"Action:Insert Advert Break"},
         false,
         "Exit as failed.",
         nullptr,
         [&] { return shown == QStringList{"dialog Advert Break"}; }},
        {laInsertSplitBreak,
         song,
         {"Action:Insert Split Break"},
         false,
         "Exit as failed.",
         nullptr,
         [&] { return shown == QStringList{"dialog Advert Break"}; }},
        {laInsertText,
         song,
         {"Action:Insert Text"},
         false,
         "Exit as failed.",
         nullptr,
         [&] { return shown == QStringList{"notes"}; }},
        {laInsertSocial,
         song,
         {"Action:Insert Social"},
         false,
         "Exit as failed.",
         nullptr,
         [&] { return shown == QStringList{"social"}; }},
        {laSuggestItem, song, {"Action:Suggest Item"}, false, "Exit as failed.", nullptr, none},
        {laReplaceCart,
         song,
         {"Action:Insert/Replace Cart/Sweeper"},
         false,
         "Exit as failed.",
         nullptr,
         [&] { return shown.value(0) == "browser"; }},
        {laReplaceSong, song, {"Action:Replace Song"}, false, "Exit as failed.", nullptr, none},
        {laReplaceLink, song, {"Action:Replace Link"}, false, "Exit as failed.", nullptr, none},
        {laReplaceSweeper,
         song,
         {"Action:Insert/Replace Cart/Sweeper"},
         false,
         "Exit as failed.",
         nullptr,
         [&] { return shown.value(0) == "browser"; }},
        {laHourTypeLiveAssist,
         song,
         {"Action:Change Hour Type (LiveAssist)"},
         true,
         kDone,
         nullptr,
         [&] {
             // Read from the peer's store, not from the local log, so the row proves that the
             // change was sent and applied there. The mode belongs to the hour; song only says
             // which one.
             return mPeer->store().hourOf(QStringLiteral("Main"), song)->Mode == TAEFunctions::tmLiveAssist;
         }},
        {laHourTypeAuto,
         song,
         {"Action:Change Hour Type (Auto)"},
         true,
         kDone,
         nullptr,
         [&] {
             return mPeer->store().hourOf(QStringLiteral("Main"), song)->Mode == TAEFunctions::tmAutomation;
         }},
        {laHourTypeAutoFade,
         song,
         {"Action:Change Hour Type (AutoFade)"},
         true,
         kDone,
         nullptr,
         [&] {
             // Saved before the next call, which sets AutoFade back to false and would hide the
             // result.
             const bool autoFade = mPeer->store().hourOf(QStringLiteral("Main"), song)->AutoFade;
             mLog->ChangeLogHourMode(song, TAEFunctions::tmLiveAssist,
                                     false); // LiveAssist: the endings below may be set
             return autoFade;
         }},
        {laSoftDeleteHour,
         song,
         {"Action:Soft Delete Hour"},
         true,
         kDone,
         nullptr,
         [&] { return mPeer->store().hourOf(QStringLiteral("Main"), song)->Deleted; }},
        {laRestoreHour,
         song,
         {"Action:Restore Hour"},
         true,
         kDone,
         nullptr,
         [&] { return !mPeer->store().hourOf(QStringLiteral("Main"), song)->Deleted; }},
        {laHourStartUpdateTiming,
         song,
         {"Action:Hour Start - Update Timing"},
         true,
         kDone,
         [&] {
             // The order matters: the redraw puts the song on a visible line, and the fill then
             // covers the finished picture. Only drawing that happens after this can remove the
             // stale colour that listRedrawn looks for.
             window->HighlightReference = song;
             window->UpdateDisplay(true, false, true);
             window->picLog->Image().fill(stale);
         },
         [&] { return listRedrawn(); }},
        {laDeleteHour,
         song,
         {"Action:Delete Hour"},
         false,
         "Exit as User Cancelled (1/3)",
         nullptr,
         [&] { return shown == QStringList{"asked"} && !sentAny(); }},
        {laEditItem,
         song,
         {"Action:Edit Item"},
         false,
         "Exit as failed.",
         nullptr,
         [&] { return shown.size() == 1 && shown[0].startsWith(QLatin1String("warn:")); }},
        {laCutItem,
         song,
         {"Action:Cut Item"},
         true,
         kDone,
         nullptr,
         [&] { return window->ClipboardMode() == 1; }},
        {laCopyItem,
         onAir,
         {"Action:Copy Item"},
         true,
         kDone,
         nullptr,
         [&] { return window->ClipboardMode() == 2; }},
        {laPasteItem,
         song,
         {"Action:Paste Item"},
         true,
         kDone,
         [&] { window->setClipboardMode(0); },
         [&] { return !sentAny(); }},
        {laSwapItem, song, {"Action:Swap Item"}, true, kDone, nullptr, [&] { return !sentAny(); }},
        {laClearSelection,
         0,
         {"Action:Clear Selection"},
         true,
         kDone,
         [&] { window->setSelection(song, cart); },
         [&] {
             // A cleared selection is not zero: both ends collapse onto the highlighted entry.
             return window->SelectionStart() == window->HighlightReference &&
                    window->SelectionEnd() == window->HighlightReference;
         }},
        {laJumpSelection,
         0,
         {"Action:Jump Selection"},
         true,
         kDone,
         [&] { window->setSelection(song, song); },
         [&] { return window->HighlightReference == song; }},
        {laDeleteSelection,
         song,
         {"Action:Delete Selection"},
         true,
         kDone,
         [&] { window->setSelection(0, 0); },
         [&] { return !sentAny(); }},
        {laToggleDroppable,
         song,
         {"Action:Toggle Item Droppable"},
         true,
         kDone,
         nullptr,
         [&] { return (stored(song)->ItemFlags & flNoDrop) != 0; }},
        {laToggleFadeable,
         song,
         {"Action:Toggle Item Fadeable"},
         true,
         kDone,
         nullptr,
         [&] { return (stored(song)->ItemFlags & flNoFade) != 0; }},
        {laSetLocked,
         song,
         {"Action:Set Item Locked True"},
         true,
         kDone,
         nullptr,
         [&] {
             // The flag is read before the unlock on the next line, which would otherwise clear
             // what is being checked.
             const bool locked = (stored(song)->ItemFlags & flLocked) != 0;
             mLog->SetLogItemLocked(song, false); // the rows below edit it again
             return locked;
         }},
        {laEndingContinue,
         song,
         {"Action:Set Item Ending (Continue)"},
         true,
         kDone,
         nullptr,
         [&] { return stored(song)->ActualEndType == etAuto; }},
        {laEndingStop,
         song,
         {"Action:Set Item Ending (Stop)"},
         true,
         kDone,
         nullptr,
         [&] { return stored(song)->ActualEndType == etStop; }},
        {laEndingSweep,
         song,
         {"Action:Set Item Ending (Sweep)"},
         true,
         kDone,
         nullptr,
         [&] { return stored(song)->ActualEndType == etSegue; }},
        {laToggleEnding,
         song,
         {"Action:Toggle Item Ending"},
         true,
         kDone,
         nullptr,
         [&] { return stored(song)->ActualEndType != etSegue; }},
        {laToggleCurrentEnding,
         song,
         {"Action:Toggle Current Item Ending"},
         false,
         "Exit as failed.",
         [&] { ending = stored(song)->ActualEndType; },
         [&] { return TAEFunctions::TAE_Events[0].Index == 0 && stored(song)->ActualEndType == ending; }},
        {laConvertToVoiceLink,
         convertible,
         {"Action:Convert Item To VoiceLink"},
         true,
         kDone,
         nullptr,
         [&] { return storedType(convertible, 9); }},
        {laUnschedule,
         song,
         {"Action:Unschedule Log Item"},
         true,
         kDone,
         nullptr,
         [&] { return stored(song)->ItemTitle.isEmpty() && !songTitle.isEmpty(); }},
        {laSoftDeleteItem,
         song,
         {"Action:Soft Delete Item"},
         true,
         kDone,
         nullptr,
         [&] { return mPeer->store().item(QStringLiteral("Main"), song)->Deleted; }},
        {laRestoreItem,
         song,
         {"Action:Restore Item"},
         true,
         kDone,
         nullptr,
         [&] { return !mPeer->store().item(QStringLiteral("Main"), song)->Deleted; }},
        {laDeleteItem,
         song,
         {"Action:Delete Item"},
         true,
         kDone,
         nullptr,
         [&] { return !stored(song) && actions->TrashItem && actions->TrashItem->Reference == song; }},
        // Without the program's item window the presenter is told it is not there.
        {laItemInformation,
         onAir,
         {"Action:Display Log Item Information"},
         true,
         kDone,
         nullptr,
         [&] {
             return shown == QStringList{"warn:The item details window is not available in this version."};
         }},
        {laArtistInternetInfo,
         onAir,
         {"Action:Display Log Item Artist Internet Information"},
         true,
         kDone,
         nullptr,
         [&] { return shown == QStringList{QStringLiteral("artist page ") + stored(onAir)->ArtistName(1)}; }},
        {laSendToOnAirDisplay,
         onAir,
         {"Action:Send info to LMV"},
         true,
         kDone,
         nullptr,
         [&] {
             // The display is handed the entry's HDReference, not its log reference.
             return shown == QStringList{QStringLiteral("on-air display ") + stored(onAir)->HDReference};
         }},
        {laExportHour,
         onAir,
         {"Action:Export Log Hour"},
         false,
         "Exit as file select cancelled",
         nullptr,
         [&] { return shown == QStringList{"save file 0"}; }},
        {laExportHourToSession,
         onAir,
         {"Action:Export Log Hour To Session"},
         false,
         "Exit as no hour export program",
         nullptr,
         [&] { return shown.size() == 1 && shown[0].startsWith(QLatin1String("inform:")); }},
        {laItemPreview,
         song,
         {"Action:Item Preview/Hook/Extro Preview"},
         false,
         "Exit as no players",
         nullptr,
         [&] { return !sentAny(); }},
        {laHookPreview,
         song,
         {"Action:Item Preview/Hook/Extro Preview"},
         false,
         "Exit as no players",
         nullptr,
         [&] { return !sentAny(); }},
        {laExtroPreview,
         song,
         {"Action:Item Preview/Hook/Extro Preview"},
         false,
         "Exit as no players",
         nullptr,
         [&] { return !sentAny(); }},
        {laPlayHook,
         song,
         {"Action:Item Cue/Play Hook"},
         false,
         "Exit as no players",
         nullptr,
         [&] { return !sentAny(); }},
        {laCueHook,
         song,
         {"Action:Item Cue/Play Hook"},
         false,
         "Exit as no players",
         nullptr,
         [&] { return !sentAny(); }},
        {laCueNextHooks,
         song,
         {"Action:Cue Next Hooks"},
         false,
         "Exit as no players",
         nullptr,
         [&] { return !sentAny(); }},
        {laDisplayUp,
         0,
         {"Action:Display Up"},
         true,
         kDone,
         [&] { onSong(-1); },
         [&] { return window->HighlightReference == expected; }},
        {laDisplayDown,
         0,
         {"Action:Display Down"},
         true,
         kDone,
         [&] { onSong(1); },
         [&] { return window->HighlightReference == expected; }},
        {laDisplayPageUp,
         0,
         {"Action:Display Page Up"},
         true,
         kDone,
         [&] { onSong(0); },
         [&] { return window->HighlightReference < song && window->HighlightLine < expectedLine; }},
        {laDisplayPageDown,
         0,
         {"Action:Display Page Down"},
         true,
         kDone,
         [&] { onSong(0); },
         [&] { return window->HighlightReference > song && window->HighlightLine > expectedLine; }},
        {laPreviousHour,
         0,
         {"Action:Display Previous Hour"},
         true,
         kDone,
         [&] { window->HighlightReference = song; },
         [&] { return window->HighlightReference < song; }},
        {laNextHour,
         0,
         {"Action:Display Next Hour"},
         true,
         kDone,
         nullptr,
         [&] { return window->HighlightReference >= hourRef(11); }},
        {101,
         song,
         {},
         true,
         kDone,
         nullptr,
         [&] {
             // An unknown code counts as handled: it returns true and ends with the usual finish
             // line, but writes no "Action:" line and sends nothing.
             return actions->Trace.contains(QStringLiteral("Unknown action code 101: nothing done")) &&
                    !sentAny();
         }},
        {-1,
         song,
         {},
         true,
         kDone,
         nullptr,
         [&] { return actions->Trace.contains(QStringLiteral("Unknown action code -1: nothing done")); }},
    };
    // Collects the codes that were run, for the coverage check after the loop.
    QList<int> seen;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "code " << r.code);
        // Preparation comes before the four clears below. Moved after them, the messages and trace
        // lines it causes would be taken for the action's own.
        if (r.before)
            r.before();
        shown.clear();
        engineLines.clear();
        clearSent();
        actions->Trace.clear();
        // The -1 is an arbitrary marker that comes back in the start line of the trace, which
        // shows that the argument was passed on unchanged.
        int32_t info = -1;
        const bool result = window->ProcessAction(r.code, info, r.reference, false);
        // Lets queued repaints and deferred calls finish, so that the effect sees the settled
        // state.
        QApplication::processEvents();
        EXPECT_EQ(result, r.result) << actions->Trace.join(QStringLiteral(" | ")).toStdString();
        // Compares the whole list, so an extra or repeated "Action:" line fails as much as an
        // absent one.
        EXPECT_EQ(actionLines(), r.lines);
        // Fifteen significant digits match the way the dispatcher writes a reference. Code 101
        // with an entry at 46000.5 gives "Start LogDisplay.ProcessAction 101,-1,46000.5,False".
        EXPECT_EQ(actions->Trace.value(0), QStringLiteral("Start LogDisplay.ProcessAction %1,-1,%2,False")
                                               .arg(r.code)
                                               .arg(QString::number(r.reference, 'g', 15)));
        // value() yields an empty string when the trace is empty, so that case fails the
        // comparison instead of reading out of range.
        EXPECT_EQ(actions->Trace.value(actions->Trace.size() - 1), QLatin1String(r.last));
        // The effect may change state as well as check it, so it is called once here; the text
        // after it is built only when it fails.
        EXPECT_TRUE(r.effect()) << "shown: " << shown.join(QStringLiteral(", ")).toStdString()
                                << "; highlight " << window->HighlightReference << " song " << song;
        seen << r.code;
    }
    // Walks every number from the first code to the last, so a code added in between fails here
    // until it gets a row. Codes added after laNextHour need this bound moved too.
    for (int code = laUserLogin; code <= laNextHour; ++code)
        EXPECT_TRUE(seen.contains(code)) << "no row for code " << code;
    // Host and hooks belong to the global engine object, not to the fixture, so they are put back
    // here. The hooks become a plain ITAEHooks, not null.
    TAEFunctions::gTAE.Host.reset();
    TAEFunctions::gTAE.Hooks = std::make_shared<TAEFunctions::ITAEHooks>();
}

// With a playout host (never supplied by this program, so a stand-in here) the
// engine window writes each mode request it is given before it refuses it.
TEST_F(LogActionCodes, ModeRequestsReachTheEngineWindowWithTheirArguments)
{
    TAEFunctions::gTAE.Host = std::make_shared<TAESim::cSimHost>();
    TAEFunctions::cTAEState& engine = *TAEFunctions::clsTAE;
    song = entryOfType(11, itSong);
    // The song's reference as the engine prints it, so the expected line can be compared character
    // by character.
    const QString at = kzos::DoubleToString(song);
    // Builds the full trace line, for example the reference followed by ", 2, True" for autofade.
    // Unlike the table above, this also checks which entry was passed.
    const auto request = [](const QString& ref, int mode, bool autoFade) {
        return QStringLiteral("TempoAudioEngine ChangeMode Started %1, %2, %3")
            .arg(ref)
            .arg(mode)
            .arg(autoFade ? QStringLiteral("True") : QStringLiteral("False"));
    };
    struct Case {
        const char* name;
        int code;
        // The mode the engine is made to report before the action: 0 for Standby, 1 for live
        // assist, 2 for auto.
        int32_t engineMode;
        kzos::tySplitDate engineHour; // the hour the engine is in
        // Empty when the action must leave the engine alone.
        QStringList requests;
    };
    // The song lies in hour 11. An engine in hour 12 has passed it, while one in hour 11 is still
    // in the same hour.
    const kzos::tySplitDate hour11 = kzos::splitDate(hourRef(11)), hour12 = kzos::splitDate(hourRef(12));
    // The toggle rows show the choice: from mode 0 it asks for 255, from mode 2 for 0. For the
    // hour types the engine's hour decides: in hour 12 the change also reaches the engine, in hour
    // 11 it does not.
    const Case cases[] = {
        {"playout toggle from Standby: query the log", laTogglePlayoutMode, 0, {}, {request(at, 255, false)}},
        {"playout toggle while running: Standby", laTogglePlayoutMode, 2, {}, {request(at, 0, false)}},
        {"query log", laModeQueryLog, 0, {}, {request(at, 255, false)}},
        {"standby", laModeStandby, 2, {}, {request(at, 0, false)}},
        {"live assist", laModeLiveAssist, 0, {}, {request(at, 1, false)}},
        {"auto", laModeAuto, 0, {}, {request(at, 2, false)}},
        {"autofade", laModeAutoFade, 0, {}, {request(at, 2, true)}},
        {"hour type of an hour the engine has passed",
         laHourTypeLiveAssist,
         1,
         hour12,
         {request(at, 1, false)}},
        {"likewise auto", laHourTypeAuto, 1, hour12, {request(at, 2, false)}},
        {"likewise autofade", laHourTypeAutoFade, 1, hour12, {request(at, 2, true)}},
        {"hour type of the engine's own hour: the log alone", laHourTypeAuto, 1, hour11, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Mode and hour are written straight into the engine state, so nothing really plays. Both
        // are set for each case, as is the highlight, because an earlier action may have moved
        // them.
        engine.Mode = c.engineMode;
        engine.CurrentHourStart = c.engineHour;
        window->HighlightReference = song;
        // Set along with the highlight, so that both of the window's ideas of the current entry
        // name the song.
        window->LogEditTempoIndexNo = song;
        engineLines.clear();
        actions->Trace.clear();
        int32_t info = -1;
        // The reference argument is 0, so the reference found in the request must have come from
        // the window's own state.
        EXPECT_TRUE(window->ProcessAction(c.code, info, 0, false))
            << actions->Trace.join(" | ").toStdString();
        // The filter catches every mode request, whatever its arguments, so a second or an
        // unexpected one breaks the comparison.
        EXPECT_EQ(engineLines.filter(QStringLiteral("ChangeMode Started")), c.requests);
        EXPECT_EQ(engine.Mode, c.engineMode) << "the engine refuses every change";
    }
    // Leaves Standby in place before the host goes, so that TearDown unloads an idle engine and
    // not one that claims to be running.
    engine.Mode = TAEFunctions::tmStandby;
    TAEFunctions::gTAE.Host.reset();
}

// The mode buttons' question about the hour on air asks the edit rule quietly:
// the presenter reads one box, the dashboard's, not the rule's own refusal as well.
TEST_F(LogActionCodes, AModeButtonOnTheHourOnAirSaysOnlyThatItCanBePreviewed)
{
    const double onAir = entryOfType(10, itSong);
    const auto hour = mLog->GetHourStartLogItem(onAir);
    // The hour's start item is dereferenced further down, so the test has to stop if there is
    // none.
    ASSERT_TRUE(hour);
    QStringList boxes;
    // The click blocks in the message box's own event loop until the box closes. The timer keeps
    // firing inside that loop and closes it from there; without it the test would hang.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // Null when no modal window is up, or when it is something other than a message box; the
        // timer then simply tries again on its next tick.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // The text is taken before the box is closed. Since each box is recorded, a second one
            // in a row would show up in the list.
            boxes << box->text();
            box->done(QMessageBox::No);
        }
    });
    closer.start(20);
    window->HighlightReference = onAir;
    // Picks the button for the mode the hour is not scheduled in: with a 2 the live button,
    // otherwise the auto button. The matching button would not bring up the question.
    if (hour->Information(1) == 2)
        dash()->hovLiveMode_Click();
    else
        dash()->hovAutoMode_Click();
    closer.stop();
    // The list must hold exactly this one text, so an extra box fails as well.
    EXPECT_EQ(boxes, QStringList{QStringLiteral(
                         "You can only preview this hour in the mode it is scheduled to be played in!")});
    // A refusal from the edit rule would come through one of the Warn callbacks, which both record
    // it in shown with this prefix and open no box.
    EXPECT_TRUE(shown.filter(QStringLiteral("warn:")).isEmpty()) << shown.join(", ").toStdString();
    // ProcessAction begins by writing a start line, so an empty trace shows that answering No kept
    // the dashboard from calling it.
    EXPECT_TRUE(actions->Trace.isEmpty()) << "no mode asked for";
}
