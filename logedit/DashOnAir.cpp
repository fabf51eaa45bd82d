/*
 * Turns the on-air control state into the looks of the mode buttons, reads split and slave counts
 * from text messages into that state, and translates a button click into an action number. The
 * control state links the parts: a parsed message changes the counts, and the next
 * UpdateOnAirDisplay call shows the split count in the On-Air caption. A click on Auto or Live
 * depends on the engine's mode and, without on-air control, on the mode of the highlighted hour.
 * The action is only returned here; carrying it out is left to the caller.
 */
#include "logedit/DashOnAir.h"

#include "engine/TAETypes.h"
#include "general/LocalisationFN.h"
#include "platform/os/VbNumbers.h"
#include "platform/sorrel/cLogItem.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace {

QString text(int32_t n, const char* d)
{
    return LocalisationFN::GetText(n, QString::fromLatin1(d));
}

// Clamps before the cast, because converting an out-of-range double to int16_t is undefined. 40000
// becomes 32767 and -40000 becomes -32768.
int16_t toInteger(double v)
{
    const double r = kzos::roundHalfEven(v);
    return static_cast<int16_t>(std::clamp(r, static_cast<double>(std::numeric_limits<int16_t>::min()),
                                           static_cast<double>(std::numeric_limits<int16_t>::max())));
}

// The hour check of the Auto and Live buttons without on-air control.
bool hourAllows(IDashHost& Host, int32_t Mode, const char* Word, int32_t& Action)
{
    const auto hour = Host.GetHourStartLogItem(Host.HighlightReference());
    // With no hour found, or one already in the wanted mode, no question is asked. Otherwise the
    // hour must be editable and the user must agree, in that order, so nobody is asked about a
    // change that would be refused.
    if (hour && hour->Information(1) != Mode) {
        if (!Host.CanEditLogHour(hour->Reference, false, true)) {
            Host.ShowExclamation(QStringLiteral(
                "You can only preview this hour in the mode it is scheduled to be played in!"));
            return false;
        }
        // A yes only lets the action through; the hour itself is not changed here.
        if (!Host.AskYesNo(
                QStringLiteral("If you continue, this will change this hour in the log to permanently be ") +
                QString::fromLatin1(Word) + QStringLiteral(" hour\n\nAre you sure you want to continue?")))
            return false;
    }
    // Action is in and out: the caller presets it, and only an Auto request on an hour marked for
    // auto-fade replaces it. A Live request keeps its preset.
    if (Mode == TAEFunctions::tmAutomation && hour && hour->HourAutoFade())
        Action = laModeAutoFade;
    return true;
}

} // namespace

// Start keeps the struct's defaults. On-Air starts hidden with Tag "0", the value under which
// ModeButtonAction lets its click through.
tyDashModeButtons::tyDashModeButtons()
{
    Live.Caption = QStringLiteral("Live");
    Live.ToolTip = QStringLiteral("Change to 'Live-Assist' mode");
    Auto.Caption = QStringLiteral("Auto");
    Auto.ToolTip = QStringLiteral("Change to 'Auto' mode");
    AutoFade.Caption = QStringLiteral("AutoFade");
    AutoFade.ToolTip = QStringLiteral("Change to 'Auto-Fade' mode");
    OnAir.Caption = QStringLiteral("On Air");
    OnAir.ToolTip = QStringLiteral("Takes or Releases 'On-Air' control - also enables AutoFade mode");
    OnAir.Visible = false;
    OnAir.Tag = QStringLiteral("0");
}

void UpdateOnAirDisplay(tyDashModeButtons& B, bool HasLog, const tyDashOnAirControl* C)
{
    // Only the On-Air button is reset on this path; the captions of Live, Auto and AutoFade stay
    // as the last full update left them.
    if (!HasLog || !C) {
        B.OnAir.Visible = false;
        B.OnAir.Caption = text(202, "Off-Air");
        B.OnAir.Value = false;
        B.OnAir.ForeColour = kButtonText;
        B.OnAir.ToolTip = text(210, "Not On-Air Controller");
        return;
    }
    // The On-Air button stays hidden in this client.
    B.OnAirButtonVisible = false;
    B.OnAir.Visible = B.OnAirButtonVisible;
    // Marks the button as being updated. While Tag is not zero ModeButtonAction returns no action
    // for On-Air, so a click raised by setting Value cannot toggle the control. Tag must return to
    // "0" before the function ends.
    B.OnAir.Tag = QStringLiteral("1");
    // HasControl is tested first, so it wins when a request flag is still set as well.
    if (C->HasControl) {
        B.OnAir.Caption = text(201, "On-Air");
        // A split count of 3 gives "On-Air (3)" with the default text; zero adds nothing.
        if (C->SplitCount != 0)
            B.OnAir.Caption += QStringLiteral(" (") + QString::number(C->SplitCount) + QLatin1Char(')');
        B.OnAir.Value = true;
        B.OnAir.ForeColour = 0x7700;
        B.OnAir.ToolTip = text(211, "On-Air Control Granted");
    } else if (C->ControlRequested) {
        B.OnAir.Caption = text(209, "Requesting");
        B.OnAir.Value = true;
        B.OnAir.ForeColour = kButtonText;
        B.OnAir.ToolTip = text(212, "On-Air Control Requested");
    } else {
        B.OnAir.Caption = text(202, "Off-Air");
        B.OnAir.Value = false;
        B.OnAir.ForeColour = kButtonText;
        B.OnAir.ToolTip = text(213, "Not On-Air Controller");
    }
    B.OnAir.Tag = QStringLiteral("0");
    B.AutoFade.Visible = false;
    // A pending request does not count as control, so the captions stay on their preview wording
    // until it is granted.
    const bool has = C->HasControl;
    B.Live.Caption = has ? text(203, "Live") : text(206, "Preview Live");
    B.Auto.Caption = has ? text(204, "Auto") : text(207, "Preview Auto");
    B.AutoFade.Caption = has ? text(205, "AutoFade") : text(208, "Preview AutoFade");
}

void HideModeButtons(tyDashModeButtons& B)
{
    B.AutoFade.Visible = false;
    B.Live.Visible = false;
    B.Auto.Value = false;
}

// Works by cutting at the first two blanks: command, subject, then a comma list whose items are
// trimmed. Upper-casing makes the keywords case-insensitive. A refused message leaves the control
// state unchanged.
bool ParseOnAirControlMessage(const QString& MessageText, tyDashOnAirControl& C, bool& RequestSplitLengths)
{
    RequestSplitLengths = false;
    if (MessageText.isEmpty() || MessageText.startsWith(QLatin1Char('+')) ||
        MessageText.startsWith(QLatin1Char('-')))
        return false;
    const int blank = MessageText.indexOf(QLatin1Char(' '));
    const QString word1 = blank < 0 ? MessageText : MessageText.left(blank);
    if (word1.toUpper() != QLatin1String("SET") || blank < 0)
        return false;
    const QString rest = MessageText.mid(blank + 1);
    const int blank2 = rest.indexOf(QLatin1Char(' '));
    const QString word2 = (blank2 < 0 ? rest : rest.left(blank2)).toUpper();
    QStringList list;
    if (blank2 >= 0) {
        list = rest.mid(blank2 + 1).trimmed().split(QLatin1Char(','));
        for (QString& item : list)
            item = item.trimmed();
    }
    // Taken before the counts are written, since the caller is told about the split count as it
    // was before this message.
    const bool wasZero = C.SplitCount == 0;
    if (word2 == QLatin1String("SPLITS")) {
        if (list.size() < 3 || list.at(0).toUpper() != QLatin1String("COUNTALL"))
            return false;
        // At least one of the bits 2 and 4 must be set for the counts to be stored. Without them
        // the message still returns true and can still set RequestSplitLengths.
        if (C.ControlFlags & 6) {
            C.SplitCount = toInteger(kzos::Val(list.at(1)));
            C.SlaveCount = toInteger(kzos::Val(list.at(2)));
            // True when bits 2 and 4 are set and bit 8 is clear. "SET SPLITS COUNTALL,4,2" then
            // gives SplitCount 4 and SlaveCount 3; with bit 8 set too, SlaveCount stays 2. Adding
            // in double keeps 32767 + 1 clamped instead of wrapping.
            if ((C.ControlFlags & 14) == 6)
                C.SlaveCount = toInteger(static_cast<double>(C.SlaveCount) + 1);
        }
    } else if (word2 == QLatin1String("SLAVES")) {
        if (list.size() < 2 || list.at(0).toUpper() != QLatin1String("COUNT"))
            return false;
        // One is added whatever the flags, so "SET SLAVES COUNT,2" stores 3. SplitCount is not
        // touched.
        C.SlaveCount = toInteger(kzos::Val(list.at(1)) + 1);
    } else {
        return false;
    }
    RequestSplitLengths = wasZero;
    return true;
}

// The mode buttons work as toggles: clicking the mode the engine is already in returns standby.
// Auto and AutoFade share tmAutomation and are told apart by the engine's AutoFade flag. Without
// an engine these three return no action.
int32_t ModeButtonAction(enDashModeButton Button, const tyDashModeButtons& B, IDashHost& Host)
{
    const tyDashEngine e = Host.Engine();
    const tyDashOnAirControl* control = Host.OnAirControl();
    const bool hasControl = control && control->HasControl;
    switch (Button) {
    case enDashModeButton::Start:
        return laTogglePlayoutMode;
    case enDashModeButton::OnAir:
        // Non-zero only while UpdateOnAirDisplay is changing the button.
        return kzos::Val(B.OnAir.Tag) == 0 ? laToggleOnAir : kNoModeAction;
    case enDashModeButton::AutoFade:
        if (!e.Exists)
            return kNoModeAction;
        return e.Mode == TAEFunctions::tmAutomation && e.AutoFade ? laModeStandby : laModeAutoFade;
    case enDashModeButton::Auto: {
        if (!e.Exists)
            return kNoModeAction;
        if (e.Mode == TAEFunctions::tmAutomation && !e.AutoFade)
            return laModeStandby;
        int32_t action = laModeAuto;
        // On-air control skips the hour check and its prompts. Without it, the check may also turn
        // this action into laModeAutoFade.
        if (!hasControl && !hourAllows(Host, TAEFunctions::tmAutomation, "an 'Auto'", action))
            return kNoModeAction;
        return action;
    }
    case enDashModeButton::Live: {
        if (!e.Exists)
            return kNoModeAction;
        if (e.Mode == TAEFunctions::tmLiveAssist)
            return laModeStandby;
        int32_t action = laModeLiveAssist;
        if (!hasControl && !hourAllows(Host, TAEFunctions::tmLiveAssist, "a 'Live'", action))
            return kNoModeAction;
        return action;
    }
    }
    // Each enumerator returns inside the switch, so this is reached only by a value outside the
    // enum.
    return kNoModeAction;
}
