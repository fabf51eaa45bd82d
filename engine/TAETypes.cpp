// Code names of the engine's records and the VB narrowing it relies on.
#include "engine/TAETypes.h"

#include "platform/os/VbNumbers.h"

#include <utility>

namespace TAEFunctions {

namespace {

// Turns the engine's numeric codes into the names shown for them and narrows doubles to integers
// in the VB manner. Each name function hands its own table to lookup, which scans from the top,
// returns the first match and otherwise gives the fallback text. Narrowing that does not fit
// raises a TAEError, so callers need a handler above them.
template <size_t N>
QString lookup(const std::pair<int32_t, const char*> (&table)[N], int32_t value, const char* otherwise)
{
    for (const auto& [code, name] : table) {
        if (code == value)
            return QString::fromLatin1(name);
    }
    return QString::fromLatin1(otherwise);
}

// Whole values are matched, not single bits, so a mask such as 24 (8 + 16) has no name here.
// -16705 has every bit set except 64, 256 and 16384, which are Kill, A/E Fade and Force Fade.
constexpr std::pair<int32_t, const char*> kGroups[] = {
    {1, "Prepare"},        {8, "Perform"},
    {16, "End Item"},      {32, "Cue Next"},
    {64, "Kill"},          {128, "Enable"},
    {256, "A/E Fade"},     {512, "Prepare VC Item"},
    {1024, "VC Item"},     {4096, "Sweeper"},
    {8192, "PreCue Next"}, {16384, "Force Fade"},
    {-32768, "Fault"},     {-16705, "All but Kill/Fade"},
    {-1, "All Items"},
};

// Zero has a row of its own, so an empty test reads differently from an unknown code.
constexpr std::pair<int32_t, const char*> kTestTypes[] = {
    {0, "<Empty>"},       {1, "Cart State"}, {2, "Cart Fading"},    {3, "Cart Fade"},    {5, "Ab Time"},
    {7, "Rel Time"},      {8, "Cart Dead"},  {9, "Cart Dying"},     {16, "Intro Start"}, {17, "Intro End"},
    {18, "Extro"},        {19, "Command"},   {20, "Hardware Flag"}, {21, "Hard Done"},   {22, "AB T R"},
    {23, "Command Done"}, {25, "Cue Next"},  {48, "Spl Ad End"},    {64, "Spl GRP End"}, {80, "Spl Cart End"},
    {255, "No Test"},
};

// These codes are listed by hand beside enTAEAction; an action added there needs a row here to be
// shown by name.
constexpr std::pair<int32_t, const char*> kActions[] = {
    {0, "Not Used"},
    {5, "Wait For Ab-Time"},
    {257, "Cart Action"},
    {258, "AutoFade Cart"},
    {259, "Force-Fade Cart"},
    {260, "TempoGo-Fade Cart"},
    {261, "Early-Fade Cart"},
    {263, "Flag AB Time Reached"},
    {264, "Trigger GO"},
    {265, "Copy GO-Next into GO List"},
    {272, "Make next item active"},
    {273, "Mark Audio Playing"},
    {275, "Perform Command"},
    {276, "Set/Clear Hardware"},
    {277, "Flag Hardware Done"},
    {279, "Flag Command Done"},
    {281, "Perform Social Post"},
    {290, "AutoHook"},
    {304, "Start Spl Ad"},
    {305, "Set Spl Ad Done"},
    {313, "Dump Ad Break"},
    {320, "Start Spl Group"},
    {321, "Set Spl Group Done"},
    {329, "Dump Cart Group"},
    {336, "Start Spl Cart"},
    {337, "Set Spl Cart Done"},
    {345, "Kill Split Output"},
    {496, "Cue Next Item"},
    {497, "Mark Item Played"},
    {498, "Enable Items"},
    {501, "Pre-Cue Next Item"},
    {510, "Display Debug Message"},
    {511, "Hour Start"},
    {544, "Hide Status Bar"},
    {560, "Set Current Done"},
};

constexpr std::pair<int32_t, const char*> kGoSources[] = {
    {1, "LogGoKey"},   {2, "LogPanel"}, {3, "Hardware"}, {4, "HardwareTest"}, {5, "Player"},
    {6, "TAEGoEvent"}, {7, "VRSLost"},  {8, "Telnet"},   {9, "AutoRestart"},  {10, "Menu"},
};

constexpr std::pair<int32_t, const char*> kModes[] = {
    {0, "Standby"},
    {1, "LiveAssist"},
    {2, "Automation"},
    {255, "Check Log Mode"},
};

} // namespace

QString TAE_Get_Group_Name(int32_t Group)
{
    return lookup(kGroups, Group, "Unknown");
}

QString TAE_Get_Test_Type(int32_t TestType)
{
    return lookup(kTestTypes, TestType, "Unknown");
}

QString TAE_Get_Action_Name(int32_t Code)
{
    return lookup(kActions, Code, "<Unknown>");
}

QString TAE_Get_Go_Source_Name(int32_t Source)
{
    return lookup(kGoSources, Source, "");
}

QString TAE_Get_Mode_Name(int32_t Mode)
{
    return lookup(kModes, Mode, "Unknown");
}

// 2.5 becomes 2 and 3.5 becomes 4, while 40000 throws. Callers therefore never go on with a
// wrapped player or computer number.
int16_t CInt(double value)
{
    const auto r = kzos::roundToInt16(value);
    if (!r)
        throw TAEError("Overflow narrowing " + std::to_string(value) + " to 16 bits");
    return *r;
}

// Use this where 16 bits are too few: 40000 passes and 3000000000 throws. Flags packed into a
// double are narrowed here before they are masked.
int32_t CLng(double value)
{
    const auto r = kzos::roundToInt32(value);
    if (!r)
        throw TAEError("Overflow narrowing " + std::to_string(value) + " to 32 bits");
    return *r;
}

} // namespace TAEFunctions
