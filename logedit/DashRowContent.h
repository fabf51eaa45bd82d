// What one dashboard row says and shows for one log entry: the texts by item
// type, times and lengths with their colours, the icons and their overlays.
// Pure: the painter (DashLayout) places and draws the result.
#pragma once

#include "logedit/IDashHost.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class cLogItem;
class cStationSettings;

struct tyDashPiece {
    QString Text;
    QString Image; // image key; empty for none
    int32_t ForeColor = 0;
    bool Strikethrough = false;
};

struct tyDashRow {
    int32_t BackColour = 0xFFFFFF;
    int32_t TextColour = 0;
    int32_t LengthColour = 0;
    tyDashPiece BigText, TypeIcon, Time, Title, Artist, CartNumber, Notes, Length, StruckLength, Intro,
        Ending, EndIcon, EndOverlay;
    bool HasLength = false;
    bool EndIconFlag = false;
    bool DrawCartNumber = false; // row 1 with the cart numbers shown
    bool CartNumberAtTime = false;
    bool Italic = false;
    bool Locked = false;    // the "locked" overlay on the type icon
    bool Playing = false;   // the playing marker
    bool ShareLine = false; // title and artist on one line (rows 2 and 3)
    bool ShowStruck = false;
};

// What a row needs besides its entry; the hour-start fields carry from row
// to row within one redraw.
struct tyDashRowContext {
    int Row = 1;
    bool Narrow = false;
    tyDashEngine Engine;
    std::shared_ptr<cStationSettings> Settings;
    bool EditedLengths = false;
    bool ShowHDRefs = true;
    int32_t PlayerVolume = 100;
    int32_t AutoFadeLevel = 0;
    int32_t InnerColour = 0xE0E0E0;
    int32_t MainColour = 0x808080;
    std::function<int32_t(int32_t ItemType)> ItemColour;
    std::function<QString(int32_t Player)> PlayerCaption;
    std::function<int32_t(const QString& Cart, double Reference)> FindPlayer;
    std::function<QString(int32_t Line)> HardwareLineName;
    std::function<QString(double Reference)> DateText;

    std::shared_ptr<cLogItem> LastHourStart;
    int32_t EffectiveHourMode = 0;
};

// Builds the row; the entry (a display copy) takes the cart's title and
// artists when the station asks for them.
tyDashRow BuildDashRow(cLogItem& Item, tyDashRowContext& Context);

// The image key of an item type, as the log list draws it.
QString GetIconReference(int32_t ItemType, const cStationSettings* Settings);
