// Item actions that add or move entries: move to next, insert or replace a
// cart or sweeper through the audio browser, the special items, the
// suggestions, editing an item, and the clipboard (cut, copy, paste, swap).
#include "logedit/LogActions.h"

#include "engine/TAEFunctions.h"
#include "engine/TAESplit.h"
#include "engine/cTAEState.h"
#include "general/kzGeneral.h"
#include "logview/LogFunctions.h"
#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cLogItems.h"
#include "platform/sorrel/cStationSettings.h"
#include "station/PlaySysGlobals.h"

#include <algorithm>

namespace {

// A paste of ten entries passes and one of eleven is refused, because the check is for a count
// above this number.
constexpr int32_t kMaxPasteItems = 10;

} // namespace

// Each case ends in one of three ways: exitWith for a failure, a default result when there is
// nothing more to do, or {true, true} once an entry has been added, moved or edited. EditRef is
// the log reference of the entry the action works on.
tyActionResult cLogActionDispatcher::insertAction(frmLogDisplay& Window, int32_t Action, double EditRef)
{
    // The local shared_ptr holds its own reference, so the log object stays alive through a long
    // dialog even if the global is reset meanwhile.
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (!log)
        return exitWith(QStringLiteral("Exit as No Station Database"));
    // The trace line comes first: the dialog the flow opens is part of the action.
    const auto special = [&](const char* text, const std::function<bool()>& flow,
                             bool fullRedraw) -> tyActionResult {
        trace(QLatin1String(text), kzGeneral::diNone);
        // A false answer leaves the selection as it was, since ClearSelection runs only after the
        // flow has succeeded.
        if (!flow())
            return exitWith(QStringLiteral("Exit as failed."));
        ClearSelection(Window);
        // Text and social entries ask for fullRedraw: the window is redrawn here and the default
        // result goes back. The other special items do not redraw here and return {true, true}
        // instead.
        if (fullRedraw) {
            Window.UpdateDisplay(true, true, true);
            return {};
        }
        return {true, true};
    };
    // Works like special, but a cart group or split break also needs its split lengths, so a
    // request to the engine follows the dialog.
    const auto splitItem = [&](const char* text, const std::function<bool()>& flow) -> tyActionResult {
        trace(QLatin1String(text), kzGeneral::diNone);
        if (!flow())
            return exitWith(QStringLiteral("Exit as failed."));
        ClearSelection(Window);
        // The flow has already succeeded here, so leaving without an engine skips the request for
        // lengths and does not undo the entry.
        if (!TAEFunctions::clsTAE)
            return exitWith(QStringLiteral("Exit as no TAE"));
        // A running engine asks on its next timing pass; an idle one is asked now.
        if (TAEFunctions::clsTAE->Mode != TAEFunctions::tmStandby) {
            TAEFunctions::TAE_SplitLengthsWanted = 1;
        } else {
            // Settings can be null, in which case the request goes out with 0 hours.
            const auto settings = log->Settings();
            TAEFunctions::TAE_Request_Split_Lengths(Window.HighlightReference,
                                                    settings ? settings->SplitInfoHours : 0);
        }
        return {true, true};
    };
    // The two flags cover four actions: link picks between SuggestLink and SuggestSong, and
    // replace is handed on unchanged. index starts at 0 for every call and is not read afterwards.
    // No trace line is written here, so the callers write theirs first.
    const auto suggestion = [&](bool link, bool replace) -> tyActionResult {
        int32_t index = 0;
        const bool ok = link ? LogFunctions::SuggestLink(EditRef, index, replace)
                             : LogFunctions::SuggestSong(EditRef, index, replace);
        if (!ok)
            return exitWith(QStringLiteral("Exit as failed."));
        ClearSelection(Window);
        return {true, true};
    };
    switch (Action) {
    case laMoveItemToNext: {
        trace(QStringLiteral("Action:Move Item To Next"), kzGeneral::diNone);
        // The engine's Index is used as a log reference, and 0 or less means the slot holds no
        // entry. With 0 in slot 0 and 512 in slot 1, current becomes 512; with neither above 0 the
        // action gives up before touching the log.
        double current = TAEFunctions::TAE_Events[0].Index;
        if (current <= 0)
            current = TAEFunctions::TAE_Events[1].Index;
        if (current <= 0)
            return exitWith(QStringLiteral("Exit as couldn't find TAE item to insert after."));
        bool endReached = false;
        // Offset 1 steps to the entry that follows the current one, and that reference is the
        // destination for the move. The entry therefore lands next to the one the engine holds.
        double after = log->GetItemReferenceByOffset(current, 1, endReached);
        const double moved = log->MoveLogItem(EditRef, after);
        // MoveLogItem answers 0 on failure, otherwise the reference the entry has after the move.
        // That can differ from EditRef, so the highlight below takes the answer and not the old
        // reference.
        if (moved == 0)
            return exitWith(QStringLiteral("Exit as failed."));
        Window.HighlightLine = 3;
        Window.HighlightReference = moved;
        ClearSelection(Window);
        return {true, true};
    }
    // The four actions share one path through the browser and differ only in the sweeper and
    // replace flags worked out after the choice.
    case laInsertCart:
    case laInsertSweeper:
    case laReplaceCart:
    case laReplaceSweeper: {
        trace(QStringLiteral("Action:Insert/Replace Cart/Sweeper"), kzGeneral::diNone);
        const std::shared_ptr<IPlaySysAudio> audio = gPlaySysAudio;
        if (!audio)
            return exitWith(QStringLiteral("Exit as No Playout System Audio Object"));
        // With no chooser installed the action ends quietly, and it does so before the window is
        // disabled.
        if (!ChooseCart)
            return {};
        // The window can be destroyed while the browser is open. The QPointer turns null in that
        // case, which a plain reference could not show.
        const QPointer<frmLogDisplay> alive(&Window);
        // The log takes no input while the browser is open. Any path that leaves after this with
        // the window still alive has to enable it again.
        Window.setEnabled(false);
        bool cancelled = false;
        // Cancelling empties the text, so a cancelled choice and a blank one are handled the same
        // from here on.
        QString chosen = ChooseCart(Window, cancelled).trimmed();
        if (cancelled)
            chosen.clear();
        // This test has to come before the next use of Window, because the reference is dangling
        // once the window has gone.
        if (!alive)
            return {false, false};
        // The log comes back whatever the user did in the browser.
        Window.setEnabled(true);
        // Disabling a widget takes the keyboard focus away from it and enabling does not bring it
        // back, so the focus is set by hand.
        Window.setFocus(Qt::OtherFocusReason);
        trace(QStringLiteral("User Selected Cart :") + chosen, kzGeneral::diNone);
        // An empty choice skips the lookup and leaves cart null, which leads to the same failed
        // exit as a cart that cannot be found.
        const std::shared_ptr<cHDItem> cart = chosen.isEmpty() ? nullptr : audio->GetHDItem(chosen, 3, false);
        // The action code is split into two independent flags: laReplaceSweeper gives sweeper true
        // and replace true, while laInsertCart gives false for both.
        const bool sweeper = Action == laInsertSweeper || Action == laReplaceSweeper;
        const bool replace = Action == laReplaceCart || Action == laReplaceSweeper;
        trace(QStringLiteral("Sweeper:") + (sweeper ? QStringLiteral("True") : QStringLiteral("False")),
              kzGeneral::diNone);
        trace(QStringLiteral("Replace:") + (replace ? QStringLiteral("True") : QStringLiteral("False")),
              kzGeneral::diNone);
        // Unlike the special items, the selection is dropped before the entry is added, so it is
        // gone after a failure or a cancelled browser as well.
        ClearSelection(Window);
        // The null test stands first so that AddLogHDItem is reached only with a cart.
        if (!cart || !log->AddLogHDItem(EditRef, cart, itCart, sweeper, replace))
            return exitWith(QStringLiteral("Exit as failed."));
        trace(QStringLiteral("Added OK, Updating Log Display"), kzGeneral::diNone);
        return {true, true};
    }
    case laInsertAutoHook:
        return special(
            "Action:Insert AutoHook", [&] { return LogFunctions::EditAutoHookItem(EditRef, false); }, false);
    case laInsertCommand:
        return special(
            "Action:Insert Command", [&] { return LogFunctions::EditCommandItem(EditRef, false); }, false);
    case laInsertHardware:
        return special(
            "Action:Insert Hardware", [&] { return LogFunctions::EditHardwareItem(EditRef, false); }, false);
    // Absolute and reset times share one editor, and the item type passed in is what separates
    // them.
    case laInsertAbsoluteTime:
        return special(
            "Action:Insert Absolute Time",
            [&] { return LogFunctions::EditTimeItem(EditRef, itAbsoluteTime, false); }, false);
    case laInsertResetTime:
        return special(
            "Action:Insert Reset Time",
            [&] { return LogFunctions::EditTimeItem(EditRef, itResetTime, false); }, false);
    case laInsertAdvertBreak:
        return special(
            "Action:Insert Advert Break", [&] { return LogFunctions::EditAdvertBreakItem(EditRef, false); },
            false);
    case laInsertText:
        return special(
            "Action:Insert Text", [&] { return LogFunctions::EditScriptItem(EditRef, false); }, true);
    case laInsertSocial:
        return special(
            "Action:Insert Social", [&] { return LogFunctions::EditSocialItem(EditRef, false); }, true);
    case laInsertCartGroup:
        return splitItem("Action:Insert Cart Group",
                         [&] { return LogFunctions::EditSplitGroupItem(EditRef, false); });
    case laInsertSplitBreak:
        return splitItem("Action:Insert Split Break",
                         [&] { return LogFunctions::EditSplitAdvertItem(EditRef, false); });
    case laInsertLink:
        trace(QStringLiteral("Action:Insert Link"), kzGeneral::diNone);
        return suggestion(true, false);
    case laReplaceLink:
        trace(QStringLiteral("Action:Replace Link"), kzGeneral::diNone);
        return suggestion(true, true);
    case laInsertSong:
        trace(QStringLiteral("Action:Insert Song"), kzGeneral::diNone);
        return suggestion(false, false);
    case laReplaceSong:
        trace(QStringLiteral("Action:Replace Song"), kzGeneral::diNone);
        return suggestion(false, true);
    // The kind of suggestion follows the type of the entry at EditRef, and the suggestion always
    // replaces that entry. An entry that is neither a song nor a link only brings up the warning
    // and is left as it is.
    case laSuggestItem: {
        trace(QStringLiteral("Action:Suggest Item"), kzGeneral::diNone);
        const auto item = log->GetLogItem(EditRef, false);
        if (!item)
            return exitWith(QStringLiteral("Exit as cannot find LogItem"));
        int32_t index = 0;
        if (item->ItemType == itLink) {
            trace(QStringLiteral("Suggest Link"), kzGeneral::diNone);
            if (!LogFunctions::SuggestLink(EditRef, index, true))
                return exitWith(QStringLiteral("Exit as failed."));
        } else if (item->ItemType == itSong) {
            trace(QStringLiteral("Suggest Song"), kzGeneral::diNone);
            if (!LogFunctions::SuggestSong(EditRef, index, true))
                return exitWith(QStringLiteral("Exit as failed."));
        } else {
            trace(QStringLiteral("Suggest unknown"), kzGeneral::diNone);
            warn(QStringLiteral("Talven can only suggest replacements for Songs and Links"));
        }
        ClearSelection(Window);
        return {true, true};
    }
    case laEditItem: {
        trace(QStringLiteral("Action:Edit Item"), kzGeneral::diNone);
        bool handled = false;
        // A slot on the signal below may close the window, so its life is watched across the emit.
        const QPointer<frmLogDisplay> alive(&Window);
        // A listener can take over the edit by setting handled. The built-in editor opens only if
        // the flag is still false when emit returns, which needs the slot to run directly and not
        // queued.
        emit Window.LogEditItemRequest(EditRef, handled);
        if (!alive || handled)
            return {};
        if (!LogFunctions::EditLogItemAtReference(EditRef))
            return exitWith(QStringLiteral("Exit as failed."));
        ClearSelection(Window);
        return {true, true};
    }
    default:
        return {};
    }
}

// The clipboard holds no entries of its own. Cut and Copy only record a range of references and a
// mode in the window; Paste and Swap then work on the entries as the log has them at that moment.
// A Cut alone therefore changes nothing in the log.
tyActionResult cLogActionDispatcher::clipboardAction(frmLogDisplay& Window, int32_t Action, double EditRef)
{
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    const double first = Window.SelectionStart();
    const double last = Window.SelectionEnd();
    // The range may have been selected from the bottom up, so its ends are put in order first: a
    // start of 30 and an end of 12 give low 12 and high 30.
    const double low = std::min(first, last);
    const double high = std::max(first, last);
    switch (Action) {
    case laCutItem:
    case laCopyItem:
        trace(Action == laCutItem ? QStringLiteral("Action:Cut Item") : QStringLiteral("Action:Copy Item"),
              kzGeneral::diNone);
        // The range (or the item the menu was opened on) waits for a Paste.
        if (first <= 0)
            Window.setSelection(EditRef, EditRef);
        // Mode 1 makes a later Paste move the entries and mode 2 makes it duplicate them. Swap
        // reads the same number.
        Window.setClipboardMode(Action == laCutItem ? 1 : 2);
        return {true, true};
    case laPasteItem: {
        trace(QStringLiteral("Action:Paste Item"), kzGeneral::diNone);
        const int32_t state = Window.ClipboardMode();
        // Without a selection, or with mode 0, there is nothing to paste and the action ends
        // without a message.
        if (first <= 0 || state == 0)
            return {};
        const auto items = log->GetLogItems(low, high, true, 0);
        if (!items || items->Count() == 0)
            return exitWith(QStringLiteral("Exit as couldn't retrieve paste location item."));
        // The limit is tested on the entries actually fetched, since the distance between two
        // references does not give their number.
        if (items->Count() > kMaxPasteItems) {
            warn(QStringLiteral("You cannot move/copy more than %1 Log Items at a time").arg(kMaxPasteItems));
            return exitWith(
                QStringLiteral("Exit as attempted to move too many items %1").arg(items->Count()));
        }
        // The list counts from 1. All entries are checked before the first one is moved or copied,
        // so a refused range leaves the log untouched.
        for (int32_t i = 1; i <= items->Count(); ++i) {
            const auto& item = items->Item(i);
            if (item->ItemType == itHourStart || item->ItemType == itHourEnd) {
                warn(QStringLiteral("You cannot move Hour Start or End Markers"));
                return exitWith(QStringLiteral("Exit as attempted to move/copy Hour Start/End Marker"));
            }
            // Only a cut has to pass this test for its source entries, as a copy leaves the
            // originals where they are.
            if (state == 1 && !LogFunctions::CanEditLogHour(item->Reference, false, false))
                return exitWith(QStringLiteral("Exit as attempted to move a locked/playing item"));
        }
        double pasted = 0;
        if (state == 1) {
            bool endReached = false;
            // The entry just before the paste point tells whether the move would change anything.
            // For a cut range of 10 to 12 pasted at 13, the entry before is 12, which lies inside
            // the range, so the paste stops here. Pasting at 11 finds 10 and stops too.
            const double before = log->GetItemReferenceByOffset(EditRef, -1, endReached);
            if (before >= low && before <= high)
                return exitWith(QStringLiteral("Exit : pasting into same place"));
            for (int32_t i = 1; i <= items->Count(); ++i) {
                // MoveLogItem gets a fresh copy of EditRef on each pass, so every entry is aimed
                // at the same paste point whatever the call does with its argument.
                double destination = EditRef;
                const double moved = log->MoveLogItem(items->Item(i)->Reference, destination);
                if (moved == 0)
                    return exitWith(QStringLiteral("Exit as couldn't move the Cut item."));
                // The first moved entry stands for the whole range when the highlight is set
                // below.
                if (i == 1)
                    pasted = moved;
            }
        } else {
            for (int32_t i = 1; i <= items->Count(); ++i) {
                // The entry is duplicated so that the changes below do not reach the one in the
                // fetched list.
                auto copy = std::make_shared<cLogItem>(*items->Item(i));
                // The copy must not carry the original's reference. After EditLogItem the field is
                // read back as the reference of the new entry, and a value still at 0 ends in the
                // exit for no pasted reference.
                copy->Reference = 0;
                // The play state belongs to the original, so a copy of an entry that is playing or
                // has played starts without either mark.
                copy->IsPlaying = false;
                copy->Played = false;
                if (!log->EditLogItem(EditRef, copy, false))
                    return exitWith(QStringLiteral("Exit as couldn't insert the new copy of the item."));
                if (i == 1)
                    pasted = copy->Reference;
            }
        }
        if (pasted == 0)
            return exitWith(QStringLiteral("Exit as no pasted reference."));
        // A highlight on the paste point passes to the first pasted entry; a highlight anywhere
        // else stays where it is.
        if (Window.HighlightReference == EditRef)
            Window.HighlightReference = pasted;
        ClearSelection(Window);
        return {true, true};
    }
    case laSwapItem: {
        trace(QStringLiteral("Action:Swap Item"), kzGeneral::diNone);
        // An empty selection has 0 at both ends, passes this test and is dealt with further down.
        if (first != last) {
            warn(QStringLiteral("You can only Swap one Log item at a time"));
            return {false, false};
        }
        const int32_t state = Window.ClipboardMode();
        // Swap works on a cut entry only, so a copied selection is dropped and the action ends.
        if (state == 2)
            ClearSelection(Window);
        if (state == 0 || state == 2)
            return {};
        // Modes 1 and 3 go on to the swap, while a higher number is traced and ignored.
        if (state > 3) {
            trace(QStringLiteral("Unknown Selection state:%1").arg(state), kzGeneral::diNone);
            return {};
        }
        // A mode can be set while no entry is selected, so the reference is tested apart from the
        // mode.
        if (first == 0)
            return exitWith(QStringLiteral("Exit as nothing on clipboard."));
        // Choosing the cut entry itself cancels the cut: the selection is cleared and the window
        // redrawn at once, and the log is not asked to do anything.
        if (first == EditRef) {
            ClearSelection(Window);
            Window.UpdateDisplay(true, false, false);
            return exitWith(QStringLiteral("Exit : swapping with self"));
        }
        // A swap changes the place of both entries, so both have to be editable before the log is
        // called.
        if (!LogFunctions::CanEditLogHour(first, false, false))
            return exitWith(QStringLiteral("Exit : cannot edit Cut item"));
        if (!LogFunctions::CanEditLogHour(EditRef, false, false))
            return exitWith(QStringLiteral("Exit : cannot edit Swap item"));
        if (!log->SwapLogItems(first, EditRef))
            return exitWith(QStringLiteral("Exit as failed."));
        ClearSelection(Window);
        return {true, true};
    }
    default:
        return {};
    }
}
