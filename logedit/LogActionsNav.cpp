// The log window's moves and information actions: go to an hour, jump to an
// entry, the log's top, the selection, line and page steps, the hour steps,
// and the item information windows.
#include "logedit/LogActions.h"

#include "dialogs/frmDatePicker.h"
#include "general/kzGeneral.h"
#include "logview/LogFunctions.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cLogItem.h"
#include "station/PlaySysGlobals.h"

#include <cmath>

namespace {

// Day serial of 1 January 2000: a picker answer must lie after it.
constexpr int32_t kFirstDayOf2000 = 36526;

// Gives the date as text for the trace line of a Goto.
QString splitDateText(const kzos::tySplitDate& Date)
{
    return kzos::splitDateToDateTime(Date).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

} // namespace

// Carries whole days out of the seconds, forwards or backwards. Day 100 at 85000 s plus 3600 s
// makes 88600 s, which is one day and 2200 s, so the result is day 101 at 2200 s.
kzos::tySplitDate LogActions::AddSeconds(const kzos::tySplitDate& Date, double Seconds)
{
    // The sum is kept in double and narrowed to float only in the result, so the carry is worked
    // out at the higher precision.
    double total = static_cast<double>(Date.seconds) + Seconds;
    int32_t day = Date.day;
    // Rounding down, not towards zero, is what makes negative steps work: 100 s less 3600 s is
    // -3500 s, floor gives -1, and the result is 82900 s on the day before.
    const auto whole = static_cast<int32_t>(std::floor(total / kzos::kSecondsPerDay));
    day += whole;
    total -= whole * kzos::kSecondsPerDay;
    return {day, static_cast<float>(total)};
}

// An installed SelectDate hook takes the place of the picker dialog. Window serves only as the
// dialog's parent, so the hook does not receive it.
kzos::tySplitDate cLogActionDispatcher::selectDate(frmLogDisplay& Window, const kzos::tySplitDate& Start,
                                                   int32_t Fields)
{
    if (SelectDate)
        return SelectDate(Start, Fields);
    return frmDatePicker::SelectDate(Start, Fields, &Window);
}

// Lines count from 1 and the first match wins. With no match HighlightLine keeps its value, which
// is why the callers set it to 2 beforehand.
void cLogActionDispatcher::findHighlightLine(frmLogDisplay& Window)
{
    for (int i = 1; i <= Window.NumberVisibleLogLines; ++i)
        if (Window.Line(i).Reference == Window.HighlightReference) {
            Window.HighlightLine = static_cast<int16_t>(i);
            return;
        }
}

// Each group of actions reads its own reference: Goto starts from DisplayRef, Jump goes to
// Reference, and the information actions look up EditRef. The scrolling actions use none of them
// and work from the window's highlight.
tyActionResult cLogActionDispatcher::navAction(frmLogDisplay& Window, int32_t Action, double DisplayRef,
                                               double EditRef, double Reference)
{
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    // The range test relies on the order of the action codes: everything from laItemInformation to
    // laSendToOnAirDisplay is taken to need the log. The other moves read only the window's state
    // and run without one.
    const bool needsLog = Action == laGoto || Action == laJump || Action == laJumpTop ||
                          (Action >= laItemInformation && Action <= laSendToOnAirDisplay);
    if (needsLog && !log)
        return exitWith(QStringLiteral("Exit as No Station Database"));
    // Line and reference are set together so that they name the same entry. Callers pass a visible
    // line, and first check that it holds a reference above 0.
    const auto highlight = [&Window](int line) {
        Window.HighlightLine = static_cast<int16_t>(line);
        Window.HighlightReference = Window.Line(line).Reference;
    };
    const int lines = Window.NumberVisibleLogLines;
    switch (Action) {
    case laGoto: {
        trace(QStringLiteral("Action:Goto"), kzGeneral::diNone);
        // The picker opens at the time of the displayed entry or, without one, an hour after the
        // start of the current hour. From 23:00 that is 82800 + 3600 = 86400 s, which AddSeconds
        // turns into 0 s on the next day.
        kzos::tySplitDate start;
        if (const auto item = log->GetLogItemDisplay(DisplayRef, false))
            start = item->ItemTimeSD();
        else
            start = LogActions::AddSeconds(LogFunctions::CurrentHourStart(), 3600);
        const kzos::tySplitDate chosen = selectDate(Window, start, 3);
        trace(QStringLiteral("User Selected:") + splitDateText(chosen), kzGeneral::diNone);
        // A date up to and including 1 January 2000 counts as no choice, and the action ends
        // without a message.
        if (chosen.day <= kFirstDayOf2000)
            return {};
        const double found = log->GetHourFirstReferenceBySD(chosen);
        // A reference alone is not enough: the entry must also still be readable, or the user is
        // told that the hour was not found.
        if (found <= 0 || !log->GetLogItem(found, false)) {
            trace(QStringLiteral("Hour Not found"), kzGeneral::diNone);
            inform(QStringLiteral("That hour could not be found in the log"));
            return {};
        }
        Window.HighlightReference = found;
        Window.HighlightLine = 2;
        findHighlightLine(Window);
        Window.UpdateDisplay(false, false, true);
        return {};
    }
    case laJump:
        trace(QStringLiteral("Action:Jump"), kzGeneral::diNone);
        // A reference of 0, or one whose entry has gone, is ignored and the display stays as it
        // is.
        if (Reference != 0 && log->GetLogItem(Reference, false)) {
            Window.HighlightReference = Reference;
            Window.HighlightLine = 2;
            Window.UpdateDisplay(true, false, true);
        }
        return {};
    case laJumpTop: {
        trace(QStringLiteral("Action:JumpTop"), kzGeneral::diNone);
        const double first = log->GetFirstItemReference(0);
        if (first != 0)
            Window.HighlightReference = first;
        Window.HighlightLine = 2;
        Window.UpdateDisplay(true, false, true);
        return {};
    }
    case laJumpSelection:
        trace(QStringLiteral("Action:Jump Selection"), kzGeneral::diNone);
        // A start of 0 means nothing is selected. Otherwise the jump goes to the start of the
        // selection as it was made, which need not be its lower end.
        if (Window.SelectionStart() != 0) {
            Window.HighlightReference = Window.SelectionStart();
            Window.HighlightLine = 2;
            findHighlightLine(Window);
            Window.UpdateDisplay(true, false, true);
        }
        return {};
    case laItemInformation: {
        trace(QStringLiteral("Action:Display Log Item Information"), kzGeneral::diNone);
        if (const auto item = log->GetLogItem(EditRef, false))
            LogFunctions::ShowLogItemDetails(item);
        // The cursor is reset whether or not an entry was found.
        Window.unsetCursor();
        return {};
    }
    case laArtistInternetInfo: {
        trace(QStringLiteral("Action:Display Log Item Artist Internet Information"), kzGeneral::diNone);
        const auto item = log->GetLogItem(EditRef, false);
        if (!item)
            return exitWith(QStringLiteral("Exit as cannot find LogItem"));
        // The hook is optional; without one the action ends with no message.
        if (ShowArtistInformation)
            ShowArtistInformation(item->ArtistName(1));
        return {};
    }
    case laSendToOnAirDisplay: {
        trace(QStringLiteral("Action:Send info to LMV"), kzGeneral::diNone);
        const auto item = log->GetLogItem(EditRef, false);
        if (!item)
            return exitWith(QStringLiteral("Exit as cannot find LogItem"));
        // Entries that are not audio are passed over silently, as is the whole step when no
        // display hook is installed.
        if (log->IsLogItemAudio(item->ItemType, false) && SendToOnAirDisplay)
            SendToOnAirDisplay(item->HDReference.trimmed());
        return {};
    }
    case laDisplayUp: {
        trace(QStringLiteral("Action:Display Up"), kzGeneral::diNone);
        bool moved = false;
        if (Window.HighlightLine > 1) {
            if (Window.Line(Window.HighlightLine - 1).Reference > 0) {
                highlight(Window.HighlightLine - 1);
                Window.UpdateDisplay(false, false, true);
                moved = true;
            }
        } else if (Window.ScrollByPage) {
            Window.HighlightLine = static_cast<int16_t>(lines - 1);
        }
        if (!moved)
            Window.QScrollUp(1);
        return {};
    }
    case laDisplayDown: {
        trace(QStringLiteral("Action:Display Down"), kzGeneral::diNone);
        bool moved = false;
        // ScrollByPage keeps the last line out of reach: with 12 lines the highlight steps down
        // only while it is below 11, without the option while it is below 12. Either way the line
        // read next is still a visible one.
        if (Window.HighlightLine < lines - (Window.ScrollByPage ? 1 : 0)) {
            if (Window.Line(Window.HighlightLine + 1).Reference > 0) {
                highlight(Window.HighlightLine + 1);
                Window.UpdateDisplay(false, false, true);
                moved = true;
            }
        } else if (Window.ScrollByPage) {
            // The counterpart of Display Up: the highlight starts again near the top before the
            // log scrolls.
            Window.HighlightLine = 2;
        }
        if (!moved)
            Window.QScrollDown(1);
        return {};
    }
    case laDisplayPageUp:
        trace(QStringLiteral("Action:Display Page Up"), kzGeneral::diNone);
        if (Window.HighlightLine == 1) {
            Window.QScrollUp(lines - 1);
        } else {
            // The search runs from the top and ends at the present highlight, so it skips lines
            // without an entry and cannot move the highlight down.
            for (int i = 1; i <= Window.HighlightLine; ++i)
                if (Window.Line(i).Reference > 0) {
                    highlight(i);
                    break;
                }
            Window.UpdateDisplay(false, false, true);
        }
        return {};
    case laDisplayPageDown:
        trace(QStringLiteral("Action:Display Page Down"), kzGeneral::diNone);
        if (Window.HighlightLine == lines) {
            Window.QScrollDown(lines - 1);
        } else {
            // The same search from the bottom up, ending at the present highlight. The test for 1
            // keeps the index on a real line when the highlight is at 0 or below.
            for (int i = lines; i >= Window.HighlightLine && i >= 1; --i)
                if (Window.Line(i).Reference > 0) {
                    highlight(i);
                    break;
                }
            Window.UpdateDisplay(false, false, true);
        }
        return {};
    case laPreviousHour:
        trace(QStringLiteral("Action:Display Previous Hour"), kzGeneral::diNone);
        Window.ShowPreviousHour();
        return {};
    case laNextHour:
        trace(QStringLiteral("Action:Display Next Hour"), kzGeneral::diNone);
        Window.ShowNextHour();
        return {};
    default:
        return {};
    }
}
