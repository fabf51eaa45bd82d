// The log window's dispatcher against the sample station on a loopback peer:
// the gates, the deferred slot, and the item and hour edits reaching the peer.
#include "logedit/LogActions.h"
#include "logedit/LogAddHour.h"

#include "LogEditFixture.h"
#include "logview/LogFunctions.h"
#include "logview/frmLogDisplay.h"
#include "platform/gadwall/cRegistryFunctions.h"
#include "platform/os/OleDate.h"
#include "platform/os/VbUnits.h"
#include "platform/os/VirtualKeys.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cLogItems.h"
#include "platform/sorrel/cStationSettings.h"
#include "platform/wendlock/cUser.h"
#include "station/LogHourPrinting.h"
#include "tests/support/Waits.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The fixture gives each test a shown log window wired to its own dispatcher. Tests push an action
// through the window with act(), then judge it by the dispatcher's trace, by what was sent, or by
// what the peer's store and the station log now hold.
class LogActions : public LogEditFixture {
protected:
    void SetUp() override
    {
        LogEditFixture::SetUp();
        mLog->Settings()->LoadFromText(mChannel->DatabaseSettingsSerial());
        setUpClockAndUser();
        window = std::make_unique<frmLogDisplay>();
        window->resize(1000, 700);
        actions = std::make_shared<cLogActionDispatcher>();
        // The dispatcher speaks to the presenter through replaceable hooks. This one collects the
        // warnings in a list, so a test can read the text and no message box has to be answered.
        actions->Warn = [this](const QString& text) { warnings.append(text); };
        window->Actions = actions;
        window->show();
        // Lets the pending show and resize events run first, so the settings and the jump to now
        // work on a window that is already laid out.
        QApplication::processEvents();
        window->LoadSettings(false);
        window->JumpToNow();
    }
    // Runs one action at once: the last argument is the deferral flag, which only the delay slot
    // test sets. The trace is emptied first, so lastTrace() speaks of this action alone and not of
    // an earlier one.
    bool act(int action, double reference)
    {
        // This -1 comes back as the second number in the trace's Start line, which some tests
        // compare word for word.
        int32_t info = -1;
        actions->Trace.clear();
        return window->ProcessAction(action, info, reference, false);
    }
    // QList::last() must not be called on an empty list, so an action that traced nothing reads as
    // an empty string and fails the comparison instead of stopping the run.
    QString lastTrace() const { return actions->Trace.isEmpty() ? QString() : actions->Trace.last(); }

    std::shared_ptr<cLogActionDispatcher> actions;
    QStringList warnings;
};

} // namespace

// Each row sets up one combination of connection, station log and target hour, and expects both
// the return value and the exact last trace line, because several different refusals return the
// same false.
TEST_F(LogActions, GatesRefuseWithTheirExitLinesAndSendNothing)
{
    // Hour 10 is the one on air in the fixture's log and hour 11 lies after it. The same action
    // can therefore be refused on the first entry and pass the edit gate on the second.
    const double onAir = entryOfType(10, itSong);
    const double free = entryOfType(11, itSong);
    // The connected and withLog fields are applied before the action runs. A row that expects a
    // Finish line got through the gates, even when the action then had nothing to do.
    struct Case {
        const char* name;
        int action;
        double reference;
        bool connected;
        bool withLog;
        bool result;
        QString lastLine;
    } cases[] = {
        {"not connected", laChangeTypeSong, free, false, true, false,
         QStringLiteral("Exit as not connected")},
        {"edit in the hour on air", laEndingStop, onAir, true, true, false,
         QStringLiteral("Exit as not allowed to edit LogItem")},
        {"no station log", laEndingStop, free, true, false, false,
         QStringLiteral("Exit as No Station Database")},
        {"unknown code without a log", 101, free, true, false, false,
         QStringLiteral("Exit as No Station Database")},
        {"unknown code passes the gate and does nothing", 101, free, true, true, true,
         QStringLiteral("Finish LogDisplay.ProcessAction")},
        {"-1 likewise", -1, free, true, true, true, QStringLiteral("Finish LogDisplay.ProcessAction")},
        {"action 1: start and finish only", laNone, free, true, true, true,
         QStringLiteral("Finish LogDisplay.ProcessAction")},
        {"copy needs no edit right, even on air", laCopyItem, onAir, true, true, true,
         QStringLiteral("Finish LogDisplay.ProcessAction")},
        {"insert a cart in the hour on air", laInsertCart, onAir, true, true, false,
         QStringLiteral("Exit as not allowed to edit LogItem")},
        {"replace a sweeper in the hour on air", laReplaceSweeper, onAir, true, true, false,
         QStringLiteral("Exit as not allowed to edit LogItem")},
        {"move to next in the hour on air", laMoveItemToNext, onAir, true, true, false,
         QStringLiteral("Exit as not allowed to edit LogItem")},
        {"edit an item in the hour on air", laEditItem, onAir, true, true, false,
         QStringLiteral("Exit as not allowed to edit LogItem")},
        {"paste into the hour on air", laPasteItem, onAir, true, true, false,
         QStringLiteral("Exit as not allowed to edit LogItem")},
        {"a special item in the hour on air", laInsertAbsoluteTime, onAir, true, true, false,
         QStringLiteral("Exit as not allowed to edit LogItem")},
        {"goto without a log", laGoto, free, true, false, false,
         QStringLiteral("Exit as No Station Database")},
        {"print without a log", laPrintHour, free, true, false, false,
         QStringLiteral("Exit as No Station Database")},
        {"timing without a log", laRecalculateTiming, free, true, false, false,
         QStringLiteral("Exit as No Station Database")},
        {"export without a log", laExportHourToSession, free, true, false, false,
         QStringLiteral("Exit as No Station Database")},
        {"move to next, engine idle", laMoveItemToNext, free, true, true, false,
         QStringLiteral("Exit as couldn't find TAE item to insert after.")},
        {"insert with no browser does nothing", laInsertCart, free, true, true, true,
         QStringLiteral("Finish LogDisplay.ProcessAction")},
        {"a link suggestion has no source", laInsertLink, free, true, true, false,
         QStringLiteral("Exit as failed.")},
        {"nor has a song suggestion", laReplaceSong, free, true, true, false,
         QStringLiteral("Exit as failed.")},
    };
    // The station log is a global that the loop takes away for some rows. The pointer is kept here
    // so it can be put back for the next row and after the loop.
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    for (const Case& c : cases) {
        // The lambda refers to the row in the table, not to a copy. After the loop it still
        // answers with the last row's value, true, and the closing laNone call depends on that to
        // pass the connection gate.
        window->IsConnected = [&c] { return c.connected; };
        gPlaySysLog = c.withLog ? log : nullptr;
        // Emptied for each row, so that a count of zero below speaks of this row only.
        clearSent();
        EXPECT_EQ(act(c.action, c.reference), c.result) << c.name;
        EXPECT_EQ(lastTrace(), c.lastLine) << c.name;
        // The rows that return false must send nothing, and neither may the unknown code 101 or an
        // insert without a browser, although those two return true. The other successful rows are
        // left unchecked here.
        if (!c.result || c.action == 101 || c.action == laInsertCart)
            EXPECT_EQ(sentTotal(), 0) << c.name;
    }
    gPlaySysLog = log;
    // Checks the whole trace, not just its end. The Start line carries the action code, the info
    // value, the reference and the deferral flag, so laNone with reference 0 gives 1,-1,0,False.
    act(laNone, 0);
    EXPECT_EQ(actions->Trace, (QStringList{QStringLiteral("Start LogDisplay.ProcessAction 1,-1,0,False"),
                                           QStringLiteral("Finish LogDisplay.ProcessAction")}));
}

TEST_F(LogActions, TheDelaySlotKeepsOnlyTheLastRequestAndWorksOnTheHighlight)
{
    // The window is disconnected while the requests are made and connected again before the timer
    // fires. Both requests are accepted all the same, which shows that the connection is tested
    // when the action runs and not when it is put in the slot.
    window->IsConnected = [] { return false; };
    int32_t info = -1;
    EXPECT_TRUE(window->ProcessAction(laHome, info, 5, true)) << "deferred: no connection test yet";
    // Overwrites the laHome request that is still waiting, as there is a single slot and no queue.
    EXPECT_TRUE(window->ProcessAction(laCopyItem, info, 5, true));
    EXPECT_TRUE(window->tmrProcessActionDelay->isActive());
    window->IsConnected = [] { return true; };
    // Cleared after both requests were made, so the first line seen below belongs to the deferred
    // run.
    actions->Trace.clear();
    EXPECT_TRUE(kztest::waitFor([this] { return !window->tmrProcessActionDelay->isActive(); }));
    ASSERT_FALSE(actions->Trace.isEmpty());
    // Both requests gave reference 5, yet the Start line shows 0, so the deferred run has to find
    // its entry through the highlight. The flag reads False because the timer runs the action
    // directly instead of deferring it again.
    EXPECT_EQ(actions->Trace.first(), QStringLiteral("Start LogDisplay.ProcessAction 65,-1,0,False"))
        << "only the second request runs, without the caller's reference";
    EXPECT_FALSE(actions->Trace.contains(QStringLiteral("Start LogDisplay.ProcessAction 22,-1,0,False")));
}

TEST_F(LogActions, ItemEditsReachThePeer)
{
    const double song = entryOfType(11, itSong);
    const double cart = entryOfType(11, itCart);
    const double liveSong = entryOfType(9, itSong);
    // A precondition for the ending stop row, which is meant to work on an entry in a LiveAssist
    // hour. If the sample log changed, this would fail here rather than in a puzzling way later.
    ASSERT_EQ(mPeer->store().hourOf(QStringLiteral("Main"), liveSong)->Mode, 1) << "hour 9 is LiveAssist";
    // The rows build on one another and must keep their order. The cart is turned into an advert,
    // news, a link and a song in turn; laSetLocked is a toggle, so its second run unlocks; and
    // unschedule comes last because it empties the song the earlier rows need.
    struct Case {
        const char* name;
        int action;
        double reference;
        std::function<bool(const cLogItem&)> check;
    } cases[] = {
        {"type advert", laChangeTypeAdvert, cart,
         [](const cLogItem& i) { return i.ItemType == itAdvertBreak; }},
        {"type news", laChangeTypeNews, cart, [](const cLogItem& i) { return i.ItemType == itNewsAudio; }},
        {"type link", laChangeTypeLink, cart, [](const cLogItem& i) { return i.ItemType == itLink; }},
        {"type song", laChangeTypeSong, cart, [](const cLogItem& i) { return i.ItemType == itSong; }},
        {"ending stop in a LiveAssist hour", laEndingStop, liveSong,
         [](const cLogItem& i) { return i.ActualEndType == etStop; }},
        {"ending sweep", laEndingSweep, song, [](const cLogItem& i) { return i.ActualEndType == etSegue; }},
        {"ending continue", laEndingContinue, song,
         [](const cLogItem& i) { return i.ActualEndType == etAuto; }},
        {"lock", laSetLocked, song, [](const cLogItem& i) { return (i.ItemFlags & flLocked) != 0; }},
        {"unlock", laSetLocked, song, [](const cLogItem& i) { return (i.ItemFlags & flLocked) == 0; }},
        {"not droppable", laToggleDroppable, song,
         [](const cLogItem& i) { return (i.ItemFlags & flNoDrop) != 0; }},
        {"not fadeable", laToggleFadeable, song,
         [](const cLogItem& i) { return (i.ItemFlags & flNoFade) != 0; }},
        {"unschedule", laUnschedule, song,
         [](const cLogItem& i) {
             // An unscheduled entry keeps its place and its type but loses its title and its audio
             // reference. The status is compared as a whole, so stBad has to be the only bit left
             // in it.
             return i.ItemType == itSong && i.ItemTitle.isEmpty() && i.HDReference.isEmpty() &&
                    i.ItemStatus == stBad;
         }},
    };
    for (const Case& c : cases) {
        clearSent();
        // On failure the full trace is printed, which shows the gate or step where the action gave
        // up.
        EXPECT_TRUE(act(c.action, c.reference)) << c.name << ": " << actions->Trace.join('|').toStdString();
        EXPECT_GT(sentTotal(), 0) << c.name;
        // A true result and a sent message do not prove the edit, so the stored entry is read
        // again after each action and tested for the field that should have changed.
        EXPECT_TRUE(c.check(*stored(c.reference))) << c.name;
    }
}

TEST_F(LogActions, DroppableClearsTheDroppedStatus)
{
    const double song = entryOfType(11, itSong);
    // The bit is added with |= so that the entry's other status bits stay as they were.
    changeStored(song, [](cLogItem& i) { i.ItemStatus |= stDropped; });
    // The entry was changed directly in the store, past the station log, so the log's cached copy
    // has to be refreshed before the action works from it.
    mLog->UpdateCache(song, 5, true);
    ASSERT_TRUE(act(laToggleDroppable, song));
    EXPECT_EQ(stored(song)->ItemStatus & stDropped, 0);
}

TEST_F(LogActions, DeleteRestoreAndTheTrash)
{
    const double song = entryOfType(11, itSong);
    // Reads the flag from the peer's store each time it is called. It dereferences the item
    // without a test, so use it only while the entry still exists: after a soft delete, but not
    // after a final one.
    const auto deleted = [this](double ref) {
        return mPeer->store().item(QStringLiteral("Main"), ref)->Deleted;
    };
    ASSERT_TRUE(act(laSoftDeleteItem, song)) << actions->Trace.join('|').toStdString();
    EXPECT_TRUE(deleted(song)) << "soft-deleted";
    EXPECT_FALSE(actions->TrashItem) << "a soft delete leaves the trash empty";
    ASSERT_TRUE(act(laRestoreItem, song));
    EXPECT_FALSE(deleted(song)) << "restored";

    // Counted after the restore, so that the difference of one comes from the final delete alone.
    const int before = hourEntries(11).size();
    ASSERT_TRUE(act(laDeleteItem, song));
    EXPECT_EQ(hourEntries(11).size(), before - 1) << "deleted for good";
    ASSERT_TRUE(actions->TrashItem);
    // Only the final delete fills the trash, and the item in it still carries the reference it had
    // in the log.
    EXPECT_DOUBLE_EQ(actions->TrashItem->Reference, song);

    // Back from the trash: never into the hour on air; the trash keeps the item.
    clearSent();
    // The target lies in hour 10, on air, so the restore is refused before anything is sent. The
    // item must stay in the trash, or the refusal would lose it.
    EXPECT_FALSE(actions->RestoreTrashItem(*window, entryOfType(10, itSong)));
    EXPECT_TRUE(actions->TrashItem);
    EXPECT_EQ(sentTotal(), 0);
}

TEST_F(LogActions, ShiftDeleteHighlightsTheEntryThatFollowed)
{
    const QList<double> refs = hourEntries(11);
    // The position must leave one entry before it and two after it for the checks below. With at =
    // 5, refs[5] is deleted, refs[6] takes the highlight, refs[7] is reached with Down, and
    // refs[4] must stay on the line above.
    const int at = static_cast<int>(refs.indexOf(entryOfType(11, itSong, 1)));
    ASSERT_GT(at, 0);
    ASSERT_LT(at + 2, refs.size());
    const double gone = refs[at], next = refs[at + 1], after = refs[at + 2];
    window->HighlightReference = gone;
    window->HighlightLine = 4;
    window->UpdateDisplay(true, false, true);
    ASSERT_DOUBLE_EQ(window->Line(4).Reference, gone);

    int code = kzos::vk::Delete;
    // Goes through the key handler rather than act(), so the mapping of Shift+Delete to the final
    // delete is tested as well.
    window->Form_KeyDown(code, kzos::kShiftMask);
    ASSERT_FALSE(mPeer->store().item(QStringLiteral("Main"), gone)) << "deleted for good";
    // No cache of the station log holds the deleted entry any more.
    for (const auto& cache : {mLog->CachedLogItems(), mLog->CachedDisplayLogItems()})
        if (cache)
            EXPECT_EQ(cache->IndexOfReference(gone), 0);
    EXPECT_FALSE(mLog->GetLogItem(gone, false));
    // Asking for the first item from a reference that is gone must lead to the entry that followed
    // it, which is how the highlight finds its new place.
    EXPECT_DOUBLE_EQ(mLog->GetFirstItemReference(gone), next);
    // The list keeps its lines filled from the top, the entry that followed highlighted in its place.
    EXPECT_DOUBLE_EQ(window->HighlightReference, next);
    // The highlight stays on the same line while the reference under it changes: the entries below
    // move up and the list does not scroll.
    EXPECT_EQ(window->HighlightLine, 4);
    // A reference of 0 marks a line without an entry, so this shows that the delete left no gap in
    // the list or at its bottom.
    for (int line = 1; line <= window->NumberVisibleLogLines; ++line)
        EXPECT_GT(window->Line(line).Reference, 0) << "line " << line;
    EXPECT_DOUBLE_EQ(window->Line(4).Reference, next);
    EXPECT_DOUBLE_EQ(window->Line(3).Reference, refs[at - 1]);
    // Down moves on by one entry.
    code = kzos::vk::Down;
    window->Form_KeyDown(code, 0);
    EXPECT_DOUBLE_EQ(window->HighlightReference, after);
    EXPECT_DOUBLE_EQ(window->Line(window->HighlightLine).Reference, after);
}

TEST_F(LogActions, HourModeSoftDeleteAndRestore)
{
    const double inside = entryOfType(11, itSong);
    // Returns a fresh copy of the hour from the peer's store on each call, so a check never sees
    // the state from before the action.
    const auto hour = [this, inside] { return *mPeer->store().hourOf(QStringLiteral("Main"), inside); };
    // Mode 2 stands for both automatic types and the AutoFade flag tells them apart.
    // laHourTypeAuto runs after laHourTypeAutoFade on purpose: the mode stays 2, so the row passes
    // only if the flag is cleared again.
    struct Case {
        int action;
        int mode;
        bool autoFade;
    } cases[] = {{laHourTypeLiveAssist, 1, false}, {laHourTypeAutoFade, 2, true}, {laHourTypeAuto, 2, false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(act(c.action, inside)) << actions->Trace.join('|').toStdString();
        EXPECT_EQ(hour().Mode, c.mode) << c.action;
        EXPECT_EQ(hour().AutoFade, c.autoFade) << c.action;
    }
    // Soft-deleting an hour marks the hour itself and the entries in it, so both are checked. The
    // restore then has to bring back the same hour.
    ASSERT_TRUE(act(laSoftDeleteHour, inside));
    EXPECT_TRUE(hour().Deleted) << "soft-deleted";
    EXPECT_TRUE(mPeer->store().item(QStringLiteral("Main"), inside)->Deleted);
    ASSERT_TRUE(act(laRestoreHour, inside));
    EXPECT_FALSE(hour().Deleted);
    EXPECT_TRUE(stored(inside));
    // The hour on air keeps its mode: refused, nothing written.
    const int before = mPeer->store().hourOf(QStringLiteral("Main"), hourRef(10))->Mode;
    EXPECT_FALSE(act(laHourTypeLiveAssist, entryOfType(10, itSong)));
    EXPECT_EQ(mPeer->store().hourOf(QStringLiteral("Main"), hourRef(10))->Mode, before);
}

TEST_F(LogActions, DeleteHourAsksThreeTimes)
{
    int answers = 0;
    // Says yes to the first question and no to the second: the counter becomes 1, which is below
    // 2, then 2, which is not. Hence the 2/3 in the trace, and nothing may be sent before the last
    // yes.
    actions->AskYesNo = [&answers](const QString&) { return ++answers < 2; };
    clearSent();
    EXPECT_FALSE(act(laDeleteHour, entryOfType(11, itSong)));
    EXPECT_EQ(lastTrace(), QStringLiteral("Exit as User Cancelled (2/3)"));
    EXPECT_EQ(sentTotal(), 0);
}

TEST_F(LogActions, SelectionRules)
{
    const double a = entryOfType(11, itSong);
    const double hourEnd = entryOfType(11, itHourEnd);
    // The range runs from a song to the hour's end marker. That is enough to refuse the whole
    // delete, so the song at its start must survive too.
    window->setSelection(a, hourEnd);
    clearSent();
    EXPECT_FALSE(act(laDeleteSelection, a)) << "a range over an hour end";
    EXPECT_EQ(warnings.last(), QStringLiteral("You cannot delete Hour Start or End Markers"));
    EXPECT_TRUE(stored(a));
    EXPECT_FALSE(act(laSwapItem, a)) << "swap with two items";
    EXPECT_EQ(warnings.last(), QStringLiteral("You can only Swap one Log item at a time"));
    window->HighlightReference = a;
    // Clearing does not leave an empty selection. It shrinks the range to the highlighted entry,
    // so start and end both become that reference, and the swap after it sees a single item.
    EXPECT_TRUE(act(laClearSelection, 0));
    EXPECT_DOUBLE_EQ(window->SelectionStart(), a);
    EXPECT_DOUBLE_EQ(window->SelectionEnd(), a);
    EXPECT_TRUE(act(laSwapItem, a)) << "one item, no clipboard: nothing";
}

TEST_F(LogActions, GotoAsksForADayAndHour)
{
    QList<kzos::tySplitDate> offered;
    kzos::tySplitDate answer;
    actions->SelectDate = [&](const kzos::tySplitDate& start, int32_t fields) {
        EXPECT_EQ(fields, 3);
        offered.append(start);
        return answer;
    };
    QStringList told;
    actions->Inform = [&told](const QString& text) { told.append(text); };

    // Nothing highlighted: the next whole hour on the station's clock is proposed.
    window->HighlightReference = 0;
    // The chosen hour differs from the proposed one, hour 11, so the highlight can land in hour 12
    // only if the dialog's answer is used and not the proposal.
    answer = kzos::splitDate(hourRef(12));
    ASSERT_TRUE(act(laGoto, 0)) << actions->Trace.join('|').toStdString();
    ASSERT_EQ(offered.size(), 1);
    const kzos::tySplitDate next = kzos::splitDate(hourRef(11));
    EXPECT_EQ(offered[0].day, next.day);
    EXPECT_FLOAT_EQ(offered[0].seconds, next.seconds);
    EXPECT_DOUBLE_EQ(window->HighlightReference, hourEntries(12).first());
    EXPECT_TRUE(told.isEmpty());

    // An hour the log does not hold: told so, the highlight stays.
    answer = kzos::splitDate(hourRef(12) + 400);
    EXPECT_TRUE(act(laGoto, 0));
    EXPECT_EQ(told, QStringList{QStringLiteral("That hour could not be found in the log")});
    EXPECT_DOUBLE_EQ(window->HighlightReference, hourEntries(12).first());
    // Cancelled: nothing at all.
    answer = {0, 0};
    EXPECT_TRUE(act(laGoto, 0));
    EXPECT_EQ(told.size(), 1);
    EXPECT_DOUBLE_EQ(window->HighlightReference, hourEntries(12).first());
}

TEST_F(LogActions, JumpsAndLineSteps)
{
    const double song = entryOfType(11, itSong);
    EXPECT_TRUE(act(laJump, 0)) << "no reference: nothing";
    EXPECT_TRUE(act(laJump, song));
    EXPECT_DOUBLE_EQ(window->HighlightReference, song);
    // A jump puts its target on the second line, which leaves the entry before it in view.
    EXPECT_EQ(window->HighlightLine, 2);
    ASSERT_TRUE(act(laJumpTop, 0));
    EXPECT_DOUBLE_EQ(window->HighlightReference, mLog->GetFirstItemReference(0));
    EXPECT_EQ(window->HighlightLine, 2);

    act(laJump, song);
    const int line = window->HighlightLine;
    // The step down needs a real entry under the highlight. Without one, the reference below would
    // be 0 and the next checks would prove nothing.
    ASSERT_GT(window->Line(line + 1).Reference, 0);
    const double below = window->Line(line + 1).Reference;
    ASSERT_TRUE(act(laDisplayDown, 0));
    EXPECT_DOUBLE_EQ(window->HighlightReference, below);
    ASSERT_TRUE(act(laDisplayUp, 0));
    EXPECT_DOUBLE_EQ(window->HighlightReference, song);
    // Jump to the selection's start.
    window->setSelection(below, below);
    ASSERT_TRUE(act(laJumpSelection, 0));
    EXPECT_DOUBLE_EQ(window->HighlightReference, below);
}

TEST_F(LogActions, InsertAndReplaceThroughTheBrowserReachThePeer)
{
    const double song = entryOfType(11, itSong);
    QString choice = QStringLiteral("7");
    bool cancel = false;
    // Starts as true, so the check fails if the browser hook is never called, not only if the
    // window stays enabled while it is open.
    bool enabledWhileOpen = true;
    actions->ChooseCart = [&](frmLogDisplay& w, bool& cancelled) {
        enabledWhileOpen = w.isEnabled();
        cancelled = cancel;
        return choice;
    };
    const int before = hourEntries(11).size();
    clearSent();
    ASSERT_TRUE(act(laInsertCart, song)) << actions->Trace.join('|').toStdString();
    EXPECT_FALSE(enabledWhileOpen) << "the log waits while the browser is open";
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(lastSentParam(QStringLiteral("KIVC_ADDHDITEM"), QStringLiteral("HDReference")), choice);
    EXPECT_EQ(hourEntries(11).size(), before + 1);

    // Inserting and replacing, carts and sweepers, all use one command and differ only in its two
    // flags. Replacing a sweeper, for example, sends 1 for both.
    struct {
        int action;
        const char* sweeper;
        const char* replace;
    } cases[] = {{laInsertSweeper, "1", "0"}, {laReplaceCart, "0", "1"}, {laReplaceSweeper, "1", "1"}};
    for (const auto& c : cases) {
        clearSent();
        // The song is looked up anew for each row, because the row before may have replaced or
        // moved what stood there.
        EXPECT_TRUE(act(c.action, entryOfType(11, itSong))) << c.action;
        EXPECT_EQ(lastSentParam(QStringLiteral("KIVC_ADDHDITEM"), QStringLiteral("sweeper")),
                  QLatin1String(c.sweeper))
            << c.action;
        EXPECT_EQ(lastSentParam(QStringLiteral("KIVC_ADDHDITEM"), QStringLiteral("replaceentry")),
                  QLatin1String(c.replace))
            << c.action;
    }
    // Closed without a choice: the log comes back, nothing is sent.
    cancel = true;
    clearSent();
    EXPECT_FALSE(act(laReplaceCart, song));
    EXPECT_EQ(lastTrace(), QStringLiteral("Exit as failed."));
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(sent(QStringLiteral("KIVC_ADDHDITEM")), 0);
}

TEST_F(LogActions, SuggestItemOnAnAdvertBreakWarnsAndSucceeds)
{
    const double song = entryOfType(11, itSong);
    changeStored(song, [](cLogItem& i) { i.ItemType = itAdvertBreak; });
    mLog->UpdateCache(song, 5, true);
    // The action warns but still returns true, so a caller cannot tell from the result that no
    // suggestion was made.
    EXPECT_TRUE(act(laSuggestItem, song));
    EXPECT_EQ(warnings.last(), QStringLiteral("Talven can only suggest replacements for Songs and Links"));
}

TEST_F(LogActions, HourExportStartsOnlyTheConfiguredProgram)
{
    QList<QPair<QString, QStringList>> started;
    // Records the program and its arguments and reports a successful start without running
    // anything. The script written below is therefore never executed; only its path matters.
    actions->StartProgram = [&started](const QString& program, const QStringList& arguments) {
        started.append({program, arguments});
        return true;
    };
    QStringList told;
    actions->Inform = [&told](const QString& text) { told.append(text); };
    const double song = entryOfType(11, itSong);
    EXPECT_FALSE(act(laExportHourToSession, song));
    EXPECT_TRUE(started.isEmpty()) << "no program set up: nothing is started";
    EXPECT_EQ(told.size(), 1);

    // The tool is offered once it is installed in the folder the registry names.
    QTemporaryDir dir;
    const QString tool = dir.filePath(QStringLiteral("Pindle4"));
    QFile f(tool);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString toolKey = QStringLiteral("Software\\Kestrane\\Talven v3\\Tools\\Pindle");
    // The machine's value goes with the test, however it ends.
    const auto forgetTool = qScopeGuard([&toolKey] {
        cRegistryFunctions::DeleteRegistryValue(cRegistryFunctions::HKEY_LOCAL_MACHINE_ROOT, toolKey,
                                                QStringLiteral("AppLocation"));
    });
    ASSERT_TRUE(cRegistryFunctions::SaveRegistryString(cRegistryFunctions::HKEY_LOCAL_MACHINE_ROOT, toolKey,
                                                       QStringLiteral("AppLocation"), dir.path()));
    // The registry value was written after SetUp had loaded the settings, so they are loaded again
    // for the window to learn of the tool.
    window->LoadSettings(false);
    // An empty profile name must still produce the bare /Profile= argument, so the program gets
    // its three arguments in the same order.
    actions->ProfileName = QString();
    mLog->DatabaseInfo()->Name = QStringLiteral("Main");
    ASSERT_TRUE(act(laExportHourToSession, song)) << actions->Trace.join('|').toStdString();
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].first, tool);
    // The hour is passed as ten digits: year, month, day and the hour on the 24-hour clock.
    const QString hour =
        kzos::splitDateToDateTime(kzos::splitDate(hourRef(11))).toString(QStringLiteral("yyyyMMddHH"));
    EXPECT_EQ(started[0].second, (QStringList{QStringLiteral("/Profile="), QStringLiteral("/Database=Main"),
                                              QStringLiteral("/ScheduledHour=") + hour}));

    // A program that does not start is said, not taken for done.
    actions->StartProgram = [](const QString&, const QStringList&) { return false; };
    // Emptied because the first export attempt already left one message in the list.
    told.clear();
    EXPECT_FALSE(act(laExportHourToSession, song));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("The hour export program could not be started")));
}

TEST_F(LogActions, PrintHourGoesToThePrinter)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("hour.pdf"));
    // This hook is static, so it would stay in force for later tests in the same run. It is
    // therefore reset right after the action, and the result is checked with EXPECT, not ASSERT,
    // so a failure cannot skip the reset.
    LogFunctions::MakePrinter = [pdf] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    };
    EXPECT_TRUE(act(laPrintHour, entryOfType(11, itSong)));
    LogFunctions::MakePrinter = nullptr;
    // QFileInfo gives a size of 0 for a file that does not exist, so this covers both a missing
    // and an empty document.
    EXPECT_GT(QFileInfo(pdf).size(), 0);
}

TEST_F(LogActions, UnscheduleChangesTheLogOnlyFromTheStationsAnswer)
{
    const double song = entryOfType(11, itSong);
    // The pointer is held for the whole test. Its title shows at the end whether the log swapped
    // in a new entry or altered the one its readers hold.
    const auto cached = mLog->GetLogItem(song, false);
    ASSERT_TRUE(cached);
    const QString title = cached->ItemTitle;
    ASSERT_FALSE(title.isEmpty());
    // Another presenter holds the entry: the station refuses, and the log shows it as it was.
    mPeer->store().setLock(QStringLiteral("Main"), song, QStringLiteral("another presenter"), true);
    // The action returns true although the station refuses the change. The result says that the
    // request was made, and only the entry itself tells whether it took effect.
    EXPECT_TRUE(act(laUnschedule, song));
    EXPECT_EQ(mLog->GetLogItem(song, false)->ItemTitle, title);
    EXPECT_EQ(cached->ItemTitle, title);
    mPeer->store().setLock(QStringLiteral("Main"), song, QStringLiteral("another presenter"), false);
    EXPECT_TRUE(act(laUnschedule, song));
    EXPECT_TRUE(mLog->GetLogItem(song, false)->ItemTitle.isEmpty());
    // The log answers with a new entry while the old object keeps its title, so code that still
    // holds an entry does not see it change underneath.
    EXPECT_EQ(cached->ItemTitle, title) << "the entry read before is not edited in place";
}

TEST_F(LogActions, ImportFromTheAddHourMenuProposesTheHourAfterTheLogsLast)
{
    auto add = std::make_shared<cLogAddHour>(*window);
    actions->AddHour = add;
    actions->ChooseFile = [](bool, const QString&, const QString&, const QString&, int32_t&) {
        return QStringLiteral("/nowhere/hour.ls3");
    };
    actions->LogFileType = [](const QString&) { return 0; };
    QList<kzos::tySplitDate> offered;
    // Notes the proposed hour and returns a zero date, which counts as a cancel. The import stops
    // at that point with its no date/time exit line.
    actions->SelectDate = [&offered](const kzos::tySplitDate& start, int32_t) {
        offered << start;
        return kzos::tySplitDate{};
    };
    const kzos::tySplitDate lastHour = mLog->GetHourStartSD(mLog->GetLastItemReference(0));
    // If the log ended in the current hour, both rows would expect the same proposal and the test
    // could not tell the menu from the button.
    ASSERT_TRUE(kzos::isSplitDateLater(lastHour, LogFunctions::CurrentHourStart()));
    struct Case {
        const char* name;
        bool fromTheMenu;
        kzos::tySplitDate after;
    } cases[] = {{"from the button: the hour after this one", false, LogFunctions::CurrentHourStart()},
                 {"from the end of the log's menu: after its last hour", true, lastHour}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        add->AddHourMenuActive = c.fromTheMenu;
        offered.clear();
        EXPECT_FALSE(act(laAddHourFromFile, 0));
        EXPECT_EQ(lastTrace(), QStringLiteral("Exit as no date/time selected"));
        ASSERT_EQ(offered.size(), 1);
        // The leading :: is needed because the plain name LogActions means the test fixture here,
        // while AddSeconds belongs to the namespace of that name. 3600 seconds make the proposal
        // one hour later.
        const kzos::tySplitDate expected = ::LogActions::AddSeconds(c.after, 3600);
        EXPECT_EQ(offered[0].day, expected.day);
        EXPECT_FLOAT_EQ(offered[0].seconds, expected.seconds);
    }
}

TEST_F(LogActions, ThePresentersActionsRecordTheirTimeTheFollowingOnesDoNot)
{
    struct Case {
        const char* name;
        int action;
        bool active;
    } cases[] = {{"Home follows the log again", laHome, false},
                 {"the log's top likewise", laJumpTop, false},
                 {"a copy is the presenter's", laCopyItem, true},
                 {"so is a step down the list", laDisplayDown, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a new window, since the activity time left by one row would make the next
        // one look active. The connection hook and the dispatcher have to be set again on it.
        window = std::make_unique<frmLogDisplay>();
        window->Actions = actions;
        window->IsConnected = [] { return true; };
        // Following is on at the start, so the presenter's own actions must switch it off, while
        // Home and the jump to the top must leave it on.
        window->FollowTAE = true;
        ASSERT_EQ(window->LastUserActivity().day, 0) << "a new window has seen nobody";
        act(c.action, entryOfType(11, itSong));
        EXPECT_EQ(window->LastUserActivity().day != 0, c.active);
        // The two checks mirror each other: an action that records a time also stops the window
        // from following.
        EXPECT_EQ(window->FollowTAE, !c.active);
    }
}

// The station moves the later start times of an hour after each edit that
// changes a length or the order; the presenter sees them in the log window.
TEST_F(LogActions, EditsThatChangeLengthsOrTheOrderMoveTheLaterStartTimes)
{
    // Three live songs in a row in hour 11, after an entry that runs: S moves and
    // changes, N after it shows the times; T is a place later in the hour.
    const QList<double> refs = hourEntries(11);
    double s = 0, n = 0, t = 0;
    // The loop starts at 1 because it looks at the entry before S, and stops where refs[i + 4]
    // would run past the end. A hit at i = 3 gives S = refs[3], N = refs[4] and T = refs[7]. An s
    // of 0 means nothing found yet.
    for (int i = 1; i + 4 < refs.size() && s == 0; ++i) {
        const auto before = stored(refs[i - 1]), a = stored(refs[i]), b = stored(refs[i + 1]);
        // The entry before S must last at least a second and must not be soft-deleted; S and the
        // entry after it must both be songs.
        if (before->EstimatedLength >= 1 && a->ItemType == itSong && b->ItemType == itSong &&
            !mPeer->store().item(QStringLiteral("Main"), refs[i - 1])->Deleted) {
            s = refs[i];
            n = refs[i + 1];
            t = refs[i + 4];
        }
    }
    ASSERT_GT(s, 0);
    const int length = stored(s)->EstimatedLength;
    ASSERT_GE(length, 60);
    // The start of N the presenter sees: the log window's own copy of the entry, as it draws it.
    const auto shownStart = [&] {
        const auto item = mLog->GetLogItemDisplay(n, false);
        return item ? kzos::joinSplitDate(item->EstimatedStartDateTime) : 0.0;
    };
    const double was = shownStart();
    // Times are fractions of a day, so the difference is scaled to seconds and rounded to drop the
    // floating-point remainder. It is measured from the very first start, not from the previous
    // step.
    const auto seconds = [&] { return std::lround((shownStart() - was) * kzos::kSecondsPerDay); };
    const auto setLength = [&](int Seconds) {
        // Changes a copy and saves that, so the cached entry stays untouched until the log takes
        // in the new length.
        auto copy = std::make_shared<cLogItem>(*mLog->GetLogItem(s, false));
        copy->EstimatedLength = Seconds;
        return mLog->SaveLogItem(s, copy);
    };
    struct Case {
        const char* name;
        std::function<bool()> edit;
        long moved; // seconds N starts later than at first
    };
    // The rows run in order on the same entries, and each expects the total shift so far. With a
    // length of 200 seconds the values are -200, 0, 10, 0, 0 and -200.
    const Case cases[] = {
        {"S soft-deleted: N starts where S did", [&] { return act(laSoftDeleteItem, s); }, -length},
        {"S restored", [&] { return act(laRestoreItem, s); }, 0},
        {"S sent back ten seconds longer", [&] { return setLength(length + 10); }, 10},
        {"and its length back", [&] { return setLength(length); }, 0},
        {"S becomes a cart: the times stay", [&] { return act(laChangeTypeCart, s); }, 0},
        {"S cut and pasted further on",
         [&] {
             // Drops the selection, so that the cut takes S by its reference and not a range left
             // from before. Pasting at T moves S from before N to after it, so N starts earlier by
             // the full length.
             window->setSelection(0, 0);
             return act(laCutItem, s) && act(laPasteItem, t);
         },
         -length},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.edit()) << actions->Trace.join('|').toStdString();
        // The start times are read from the display copy, so the window is refreshed before they
        // are compared.
        window->UpdateDisplay(true, false, true);
        EXPECT_EQ(seconds(), c.moved);
    }
    // Deleted for good after the move: T's place now follows N by S's length less.
    const double moved = hourEntries(11).value(hourEntries(11).indexOf(t) - 1);
    ASSERT_NE(moved, n);
    const auto tStart = [&] {
        return kzos::joinSplitDate(mLog->GetLogItemDisplay(t, false)->EstimatedStartDateTime);
    };
    // Taken after the paste, when S again stands before T. Deleting S then brings T forward by its
    // whole length.
    const double tWas = tStart();
    ASSERT_TRUE(act(laDeleteItem, moved)) << actions->Trace.join('|').toStdString();
    window->UpdateDisplay(true, false, true);
    EXPECT_EQ(std::lround((tStart() - tWas) * kzos::kSecondsPerDay), -length) << "deleted for good";
}
