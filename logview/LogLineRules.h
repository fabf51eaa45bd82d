// What one line of the log list says and in which colours: the texts of each
// kind of entry, the length forms, the colour rules, the status icon keys and
// the type icon key. Pure rules, so the painter and the tests share them.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class cLogItem;
class cStationSettings;

namespace LogLineRules {

// Time and length texts: 2 "hh:mm:ss", 3 "hh:mm:ss.cc", 4 "hh:mm",
// 12 "hh:mm:ss", 202 "m:ss" (minutes may pass 59), 212 "h:mm:ss".
QString FormatSeconds(double Seconds, int32_t Format);
// The weekday and the system's long date of a day number ("dddd dddddd":
// "Saturday 19 December 2026"); the short weekday name and another text
// between them for the dashboard's forms ("ddd dddddd", "ddd, dddddd").
QString LongDayText(int32_t Day, bool ShortWeekday = false, const QString& Between = QStringLiteral(" "));

struct tyLineContext {
    const cStationSettings* Settings = nullptr; // never null when drawing
    bool Highlight = false;                     // this is the highlighted line
    bool DisplayEditedLengths = true;
    bool DisplayHDRefs = true;
    bool NarrowEnding = false; // the ending column is narrow
    int32_t SegueDisplayMode = 1;
    bool UseDashboard = false;
    uint32_t RendererMain = 0;  // &HBBGGRR
    uint32_t RendererInner = 0; // &HBBGGRR
    float PlayerVolume = 100;
    float FadeEndLevel = 0;
    std::function<int32_t(int32_t ItemType)> ItemColour; // the station log's colour of a kind
    std::function<int32_t(double Reference)> DayOfReference;
    std::function<QString(int32_t Line)> HardwareLineName;
};

struct tyLineTexts {
    int32_t DrawType = 0; // the kind as drawn (cart-less links become scripts or posts)
    QString Text1;
    QString Text2;
    QString CartNumber;
    QString StartTime;
    QString Length;
    QString Unedited; // "(m:ss)" when an edited form replaces the length
    QString Intro;
    QString Ending;
    QString EndingShort;        // the narrow column's form, for an ending too wide for its room
    bool EndingWarning = false; // split lengths outside the tolerance
    bool ShowLength = false;
    bool ShowStatusIcon = false;
    bool ShowCartNumber = false;
    float LengthSeconds = 0;
    float UneditedSeconds = 0;
    float EstStart = 0; // -1 for bad, deleted or dropped entries
    uint32_t TextColour = 0;
    uint32_t FillColour = 0;
    uint32_t LengthColour = 0;
    bool Dim = false;
    std::array<QString, 2> StatusKeys; // the end-type icon and its overlay
};

// Every text and colour of Item's line. Item is a copy the rules may change
// (cart titles replace the entry's own when the station says so).
tyLineTexts ComputeLine(cLogItem& Item, const tyLineContext& Context);

// The image key of a kind of entry in the 32-pixel list; "" for none.
QString IconReference(int32_t ItemType, const cStationSettings* Settings);
// The social-post refinement of the "twitter" key by the post's command text.
QString SocialIconKey(const QString& CommandText);

} // namespace LogLineRules
