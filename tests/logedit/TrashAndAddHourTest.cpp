// The trash button and adding hours, in the real log window against the
// sample station on a loopback peer.
#include "engine/TAEEnvironment.h"
#include "engine/ui/frmTempoAudioEngine.h"
#include "general/DragTexts.h"
#include "general/kzGeneral.h"
#include "logedit/LogActions.h"
#include "logedit/LogAddHour.h"
#include "logedit/LogTrash.h"

#include "LogEditFixture.h"
#include "controls/input/uHoverButton.h"
#include "logview/LogFunctions.h"
#include "logview/frmLogDisplay.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/OleDate.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cHDItems.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cLogItems.h"
#include "platform/wendlock/cUser.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// The command that sent() counts in these tests; saving one entry back to the station adds one.
const QString kSend = QStringLiteral("KIVC_SENDLOGENTRY");

class LogWindowFixture : public LogEditFixture {
protected:
    // The base set-up comes first because it provides the station log used at the end. The window
    // is shown and its pending events handled before the settings are loaded into it.
    void SetUp() override
    {
        LogEditFixture::SetUp();
        setUpClockAndUser();
        window = std::make_unique<frmLogDisplay>();
        window->resize(1000, 700);
        window->show();
        QApplication::processEvents();
        window->LoadSettings(false);
        // What the shell loads when the database opens: the drag texts name it.
        mLog->DatabaseInfo()->Name = QStringLiteral("Main");
    }
};

using Trash = LogWindowFixture;
using AddHour = LogWindowFixture;

} // namespace

// A drop deletes the entry from the log but keeps the item in the trash, and restoring does not
// use the item up, so a second click saves it once more.
TEST_F(Trash, ADroppedEntryIsDeletedKeptAndSavedBackOnEveryClick)
{
    cLogTrash trash(*window);
    EXPECT_FALSE(window->hovTrash->Value());
    const double song = entryOfType(11, itSong);
    const QString title = stored(song)->ItemTitle;
    // The text is built while the entry still exists, since it needs the cart reference, and the
    // title above is read early for the same reason.
    const QString text = DragTexts::CartText(stored(song)->HDReference, QStringLiteral("Main"), song);
    ASSERT_TRUE(cLogTrash::AcceptsText(text));
    const int entries = hourEntries(11).size();
    ASSERT_TRUE(trash.DropText(text));
    EXPECT_FALSE(stored(song)) << "deleted for good";
    EXPECT_EQ(hourEntries(11).size(), entries - 1);
    EXPECT_FALSE(trash.IsEmpty());
    EXPECT_TRUE(window->hovTrash->Value()) << "shown pressed while it holds an item";

    // Clears the count so that only the saves made by Restore are measured against the click
    // number.
    clearSent();
    for (int click = 1; click <= 2; ++click) {
        ASSERT_TRUE(trash.Restore());
        ASSERT_TRUE(stored(song)) << "back at its old reference";
        EXPECT_EQ(stored(song)->ItemTitle, title);
        EXPECT_EQ(sent(kSend), click) << "each click saves the same item again";
        EXPECT_FALSE(trash.IsEmpty());
    }
    // Two restores still give one entry, because the second save lands on the same reference and
    // replaces the first.
    EXPECT_EQ(hourEntries(11).size(), entries);
}

TEST_F(Trash, RefusedTextsVoiceLinksAndTheHourOnAir)
{
    cLogTrash trash(*window);
    const double song = entryOfType(11, itSong);
    const QString cart = stored(song)->HDReference;
    struct Case {
        const char* name;
        QString text;
    };
    // Each text fails for one reason: a database name other than the window's, a log reference of
    // 0, or a form that is no drag text at all.
    const Case refused[] = {
        {"another station database", DragTexts::CartText(cart, QStringLiteral("Second"), song)},
        {"no log reference", DragTexts::CartText(cart, QStringLiteral("Main"), 0)},
        {"foreign text", QStringLiteral("hello world")},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(cLogTrash::AcceptsText(c.text));
    }
    EXPECT_TRUE(cLogTrash::AcceptsText(DragTexts::LogEntryText(itSong, QStringLiteral("MAIN"), song)))
        << "the database compared without regard to case";

    // An empty trash clicked stays empty and up.
    window->hovTrash->setValue(true);
    EXPECT_FALSE(trash.Restore());
    EXPECT_FALSE(window->hovTrash->Value());

    // A voice link is deleted (its cart kept) but not kept in the trash.
    mAnswer = PlaySysPrompts::Answer::No;
    changeStored(song, [](cLogItem& i) { i.ItemType = itVoiceLink; });
    mLog->CloseLog();
    ASSERT_TRUE(trash.DropText(DragTexts::LogEntryText(itVoiceLink, QStringLiteral("Main"), song)));
    EXPECT_FALSE(stored(song));
    EXPECT_TRUE(trash.IsEmpty());

    // The hour on air is refused both ways, with the permission message.
    QStringList warnings;
    // Warn is a global hook and the lambda refers to a local list, so it is set back to null
    // before the test returns.
    LogFunctions::Warn = [&](const QString& text) { warnings << text; };
    // The fixture's clock stands in sample hour 10, so an entry of that hour falls under the
    // on-air rule, unlike the hour 11 entries used above.
    const double onAir = entryOfType(10, itSong);
    EXPECT_FALSE(trash.DropText(DragTexts::LogEntryText(itSong, QStringLiteral("Main"), onAir)));
    EXPECT_TRUE(stored(onAir));
    // A copy, because the stored entry itself is removed two steps later.
    auto kept = std::make_shared<cLogItem>(*stored(onAir));
    // The item is put in directly, since the refused drop above left no way to get an on-air entry
    // into the trash.
    trash.SetTrashItem(kept);
    // With the entry gone from the log, finding none after Restore proves that nothing was written
    // back.
    removeStored(onAir);
    clearSent();
    EXPECT_FALSE(trash.Restore()) << "never back into the hour on air";
    EXPECT_EQ(sent(kSend), 0);
    EXPECT_FALSE(stored(onAir));
    // One warning comes from the refused drop and one from the refused restore.
    EXPECT_EQ(warnings.size(), 2);
    LogFunctions::Warn = nullptr;
}

TEST_F(Trash, TheDispatchersDeletionsFillAndEmptyIt)
{
    cLogTrash trash(*window);
    auto actions = std::make_shared<cLogActionDispatcher>();
    // The dispatcher does not know the trash; this callback is the only link between them here,
    // and it passes on whatever item the dispatcher reports.
    actions->TrashChanged = [&](const std::shared_ptr<cLogItem>& item) { trash.SetTrashItem(item); };
    window->Actions = actions;
    int32_t info = -1;
    const double song = entryOfType(11, itSong);
    ASSERT_TRUE(window->ProcessAction(laDeleteItem, info, song, false));
    EXPECT_FALSE(trash.IsEmpty());
    // The trash still holds the first song at this point, so finding it empty afterwards shows
    // that the soft delete cleared it and not merely that it added nothing.
    const double other = entryOfType(12, itSong);
    ASSERT_TRUE(window->ProcessAction(laSoftDeleteItem, info, other, false));
    EXPECT_TRUE(trash.IsEmpty()) << "a soft delete empties it";
}

TEST_F(AddHour, ThePickerProposesTheNextHourAndAnExistingHourIsRefused)
{
    cLogAddHour add(*window);
    QStringList warnings;
    add.Warn = [&](const QString& text) { warnings << text; };
    kzos::tySplitDate preset{};
    kzos::tySplitDate answer{};
    // The lambda notes the proposed time and returns the current value of answer, so each step
    // below sets answer before calling. A day of 0 means the user cancelled.
    add.SelectDate = [&](const kzos::tySplitDate& p, int32_t fields) {
        preset = p;
        EXPECT_EQ(fields, 3);
        return answer;
    };
    std::shared_ptr<cHDItems> none;
    add.AddHourToLog(none, false);
    EXPECT_EQ(preset.day, kztest::kSampleDay);
    EXPECT_FLOAT_EQ(preset.seconds, 11 * 3600) << "the hour after the one on air";
    EXPECT_TRUE(add.Trace.isEmpty()) << "cancelled: day 0";
    EXPECT_TRUE(warnings.isEmpty());

    // Hour 12 is already in the sample log, so the choice is turned down with a warning.
    answer = {kztest::kSampleDay, 12 * 3600};
    add.AddHourToLog(none, false);
    EXPECT_EQ(warnings, QStringList{"That hour already exists in the Scheduled Log"});

    // With the add-hour menu up for the end of the log: after the log's last hour.
    add.AddHourMenuActive = true;
    answer = {};
    add.AddHourToLog(none, false);
    EXPECT_GT(preset.day * 86400.0 + preset.seconds, kztest::kSampleDay * 86400.0 + 12 * 3600);
    const kzos::tySplitDate last = mLog->GetHourStartSD(mLog->GetLastItemReference(0));
    // Both sides are turned into seconds so that the next hour may cross midnight: a last hour
    // starting at 82800 gives 86400, which equals second 0 of the following day.
    EXPECT_DOUBLE_EQ(preset.day * 86400.0 + preset.seconds, last.day * 86400.0 + last.seconds + 3600);

    // A free hour: the station log has no request for it and says so; nothing is sent.
    warnings.clear();
    mMessages.clear();
    add.AddHourMenuActive = false;
    // Thirty days past the sample day no hour exists, so the flow gets beyond the duplicate check
    // and as far as the station log's own refusal.
    answer = {kztest::kSampleDay + 30, 5 * 3600};
    clearSent();
    add.AddHourToLog(none, false);
    EXPECT_TRUE(add.Trace.last().startsWith("User Selected:"));
    EXPECT_EQ(sent(kSend), 0);
    // The refusal arrives through the fixture's messages and not through add.Warn, so the warnings
    // are printed only to help when this fails.
    ASSERT_EQ(mMessages.size(), 1) << warnings.join('|').toStdString();
    EXPECT_TRUE(mMessages[0].contains("Hours cannot be added")) << mMessages[0].toStdString();
}

TEST_F(AddHour, TheHoursEntriesEndAnHourAfterTheStart)
{
    auto carts = std::make_shared<cHDItems>();
    auto pause = std::make_shared<cHDItem>();
    pause->HDReference = QStringLiteral("<PAUSE>");
    carts->Add(pause);
    // Starting at 23:00 forces the day change: 82800 + 3600 = 86400 seconds, so the end entry must
    // carry the next day and second 0, not second 86400 of the same day.
    const auto entries = cLogAddHour::BuildHour({kztest::kSampleDay, 23 * 3600}, carts);
    ASSERT_EQ(entries->Count(), 2) << "a pause after the hour start adds nothing";
    // Items are numbered from 1, so with a count of 2 these are the first and the last.
    const auto start = entries->Item(1);
    const auto end = entries->Item(2);
    EXPECT_EQ(start->ItemType, itHourStart);
    EXPECT_EQ(start->Information(1), 1);
    EXPECT_EQ(start->ScheduledEndType, etAuto);
    EXPECT_EQ(end->ItemType, itHourEnd);
    EXPECT_EQ(end->EstimatedStartDateTime.day, kztest::kSampleDay + 1);
    EXPECT_FLOAT_EQ(end->EstimatedStartDateTime.seconds, 0);
    EXPECT_EQ(end->ItemStatus, stGood);
}

TEST_F(AddHour, TheCartWalkCountsCartsWithAudioAndStopsWhenTheNextNumberIsNotHigher)
{
    // Cart 2 holds no audio: passed over, not counted.
    {
        // The stored row keeps the cart as serialised text, so it is read into an object, its
        // length set to 0, and written back before the walk starts.
        auto row = mPeer->store().cart(QStringLiteral("Main"), 2);
        ASSERT_TRUE(row);
        cHDItem cart;
        ASSERT_TRUE(cart.Deserialise(row->HDItem));
        cart.Length(1) = 0;
        row->HDItem = cart.Serialise();
        mPeer->store().putCart(QStringLiteral("Main"), *row);
    }
    cLogAddHour add(*window);
    QList<int> progress;
    // Packs both figures into one number: 0 done of 5 gives 5, 2 done of 5 gives 205, and the
    // closing call with 0 of 0 gives 0.
    add.Progress = [&](int32_t done, int32_t total, const QString&) { progress << done * 100 + total; };
    const auto carts = add.WalkCarts(QStringLiteral("1"), 5);
    QStringList numbers;
    for (int i = 1; i <= carts->Count(); ++i)
        numbers << carts->Item(i)->HDReference;
    // Five carts were asked for and cart 2 does not count, so the walk goes on to cart 6 to make
    // up the number.
    EXPECT_EQ(numbers.join(','), "1,3,4,5,6");
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.first(), 5);
    EXPECT_EQ(progress.last(), 0) << "the progress window goes away at the end";

    // The walk ends at the last valid number.
    EXPECT_EQ(add.WalkCarts(QStringLiteral("202"), 5)->Count(), 2);

    // A server that answers the same number again would keep the walk going for ever.
    mPeer->faults().NextCartNotHigher = true;
    add.Trace.clear();
    // Cart 3 itself is taken; the number that follows is not higher, so the walk stops with one
    // cart and leaves the reason as the last trace line.
    const auto stuck = add.WalkCarts(QStringLiteral("3"), 5);
    EXPECT_EQ(stuck->Count(), 1);
    ASSERT_FALSE(add.Trace.isEmpty());
    EXPECT_TRUE(add.Trace.last().startsWith("Cart walk stopped")) << add.Trace.last().toStdString();
}

TEST_F(AddHour, TheCountIsAskedAgainUntilItIsFrom1To40)
{
    cLogAddHour add(*window);
    QStringList warnings, prompts;
    add.Warn = [&](const QString& text) { warnings << text; };
    // A date well past the sample log, so the duplicate-hour check does not end the flow before
    // the cart questions.
    add.SelectDate = [](const kzos::tySplitDate&, int32_t) {
        return kzos::tySplitDate{kztest::kSampleDay + 30, 0};
    };
    add.ChooseFirstCart = [](QString& cart) {
        cart = QStringLiteral("101");
        return true;
    };
    // 0 and 41 lie just outside the range, "ten" is not a number, and 3 is accepted. That makes
    // four prompts and three warnings. The list must hold an answer for each prompt, because
    // takeFirst needs a non-empty list.
    QStringList answers = {"0", "41", "ten", "3"};
    add.AskCount = [&](const QString& prompt, const QString& preset, QString& answer) {
        prompts << prompt;
        // The proposal is 10 on each prompt; a refused answer is not offered again.
        EXPECT_EQ(preset, "10");
        answer = answers.takeFirst();
        return true;
    };
    // Passed in as null and filled by the call, which is how the chosen carts come back to the
    // caller.
    std::shared_ptr<cHDItems> carts;
    add.AddHourToLog(carts, true);
    EXPECT_EQ(prompts.size(), 4) << warnings.join('|').toStdString();
    EXPECT_EQ(prompts.first(), "How many carts do you want added from cart number 101 onwards?");
    EXPECT_EQ(warnings.size(), 3);
    EXPECT_EQ(warnings.first(), "You must choose at least 1 cart, and no more than 40");
    ASSERT_TRUE(carts);
    EXPECT_EQ(carts->Count(), 3);

    // The browser cancelled: nothing is asked.
    prompts.clear();
    add.ChooseFirstCart = [](QString&) { return false; };
    std::shared_ptr<cHDItems> none;
    add.AddHourToLog(none, true);
    EXPECT_TRUE(prompts.isEmpty());
}

// The log window with its trash empty and then holding a deleted song, for
// people to look at (<build>/screens/).
TEST_F(Trash, Gallery)
{
    cLogTrash trash(*window);
    window->JumpToNow();
    window->HighlightReference = entryOfType(11, itSong);
    window->UpdateDisplay(true, true, true);
    // Lets the pending repaints happen first, so that the picture shows the updated display.
    QApplication::processEvents();
    const QString dir = QStringLiteral(KZ_SCREENS_DIR);
    // Saving an image does not create missing folders, so the folder is made beforehand.
    QDir().mkpath(dir);
    EXPECT_TRUE(window->grab().save(dir + QStringLiteral("/logedit-trash-empty.png")));
    const double song = entryOfType(11, itSong);
    ASSERT_TRUE(trash.DropText(DragTexts::LogEntryText(itSong, QStringLiteral("Main"), song)));
    QApplication::processEvents();
    EXPECT_TRUE(window->grab().save(dir + QStringLiteral("/logedit-trash-full.png")));
}

TEST_F(AddHour, TheDispatcherRunsTheAddHourActions)
{
    auto actions = std::make_shared<cLogActionDispatcher>();
    window->Actions = actions;
    struct Case {
        int32_t action;
        bool withFlow;
        const char* trace;
        int pickerShown;
    };
    // The two actions that need a date open the picker once. Quicklay runs without opening it, and
    // without an add-hour flow the same empty-hour action only leaves its exit line.
    const Case cases[] = {
        {laAddEmptyHour, true, "Action:Add Empty Hour", 1},
        {laAddHourCarts, true, "Action:Add Hour Carts", 1},
        {laAddHourQuicklay, true, "Action:Add Hour Quicklay", 0},
        {laAddEmptyHour, false, "Exit as adding hours is not available", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trace);
        // Declared inside the loop so each case counts from 0. The flow that refers to it is
        // replaced at the start of the next case, before another action runs.
        int picker = 0;
        if (c.withFlow) {
            auto add = std::make_shared<cLogAddHour>(*window);
            add->SelectDate = [&](const kzos::tySplitDate&, int32_t) {
                ++picker;
                // A zero date counts as cancelled, so the test sees the picker open without adding
                // an hour.
                return kzos::tySplitDate{};
            };
            actions->AddHour = add;
        } else {
            actions->AddHour = nullptr;
        }
        actions->Trace.clear();
        int32_t info = -1;
        window->ProcessAction(c.action, info, 0, false);
        EXPECT_TRUE(actions->Trace.contains(QString::fromLatin1(c.trace)))
            << actions->Trace.join('|').toStdString();
        EXPECT_EQ(picker, c.pickerShown);
    }
}

// The lines the program's trace file gained since this was made.
class TraceTail {
public:
    // Notes only the file's current size, so an object must be made just before the action whose
    // lines are wanted. A file that does not exist yet counts as size 0.
    TraceTail() : mFrom(QFileInfo(kzGeneral::DebugLogFile()).size()) {}
    QString Added() const
    {
        // Opens the file afresh on each call and reads from the noted size to the end. If it
        // cannot be opened, the result is empty and a search in it finds nothing.
        QFile f(kzGeneral::DebugLogFile());
        if (!f.open(QIODevice::ReadOnly) || !f.seek(mFrom))
            return {};
        return QString::fromLatin1(f.readAll());
    }

private:
    qint64 mFrom;
};

TEST_F(Trash, ADropAndARestoreRetimeTheLogAndCheckThePreCue)
{
    QStringList engineLines;
    TAEFunctions::gTAE.Trace = [&](const QString& line, int32_t, int32_t) { engineLines << line; };
    TAEWindowHost::SyncWithStationLog(nullptr);
    // The debug level is global to the program, so it is remembered here and put back at the end.
    const int level = cGeneralFunctions::DebugMode();
    cGeneralFunctions::SetDebugMode(10);
    cLogTrash trash(*window);
    const double song = entryOfType(11, itSong);
    const auto retimedThenChecked = [&] {
        const auto times = engineLines.indexOf(QStringLiteral("TAE_UpdateLogTimes Started"));
        const auto check = engineLines.indexOf(
            QStringLiteral("Start TAEFunctions:TAE_Check_Correct_Item_PreCued UpdateDisplay:True"));
        // indexOf gives -1 for a missing line. Requiring times to be at least 0 and check to be
        // greater covers both lines and their order: 3 and 7 pass, 3 and -1 fail.
        return times >= 0 && check > times;
    };
    {
        const TraceTail tail;
        ASSERT_TRUE(trash.DropText(DragTexts::LogEntryText(itSong, QStringLiteral("Main"), song)));
        EXPECT_TRUE(retimedThenChecked()) << engineLines.join(" | ").toStdString();
        EXPECT_TRUE(
            tail.Added().contains(QStringLiteral("Start LogFunctions:SendCurrentLogItemInformation")));
    }
    // Emptied so that the restore has to produce both lines itself and cannot pass on those left
    // by the drop.
    engineLines.clear();
    ASSERT_TRUE(trash.Restore());
    EXPECT_TRUE(retimedThenChecked()) << engineLines.join(" | ").toStdString();
    cGeneralFunctions::SetDebugMode(level);
    TAEWindowHost::UnloadEngineWindow();
    TAEFunctions::gTAE.Trace = nullptr;
}
