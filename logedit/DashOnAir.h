// The top bar's start, Live, Auto, AutoFade and On-Air buttons: their looks
// from the on-air control state, the action each click sends, and the on-air
// control's split and slave count messages.
#pragma once

#include "logedit/IDashHost.h"

#include <QString>

#include <cstdint>

inline constexpr int32_t kButtonText = -1; // the system's button-text colour

struct tyDashButton {
    QString Caption;
    QString ToolTip;
    bool Value = false;
    int32_t ForeColour = kButtonText;
    bool Visible = true;
    QString Tag;
};

struct tyDashModeButtons {
    tyDashButton Start, Live, Auto, AutoFade, OnAir;
    bool OnAirButtonVisible = false;
    tyDashModeButtons();
};

// Control is nothing without a station log.
void UpdateOnAirDisplay(tyDashModeButtons& Buttons, bool HasLog, const tyDashOnAirControl* Control);
void HideModeButtons(tyDashModeButtons& Buttons);

// A "SET SPLITS COUNTALL,a,b" or "SET SLAVES COUNT,n" message. False when it
// was ignored; RequestSplitLengths when the split count was 0 before it.
// Counts are clamped to the 16-bit range.
bool ParseOnAirControlMessage(const QString& MessageText, tyDashOnAirControl& Control,
                              bool& RequestSplitLengths);

enum class enDashModeButton { Start, Live, Auto, AutoFade, OnAir };
// The action a click sends (enLogAction, kNoModeAction for none), after the hour checks and prompts.
constexpr int32_t kNoModeAction = 0;
int32_t ModeButtonAction(enDashModeButton Button, const tyDashModeButtons& Buttons, IDashHost& Host);
