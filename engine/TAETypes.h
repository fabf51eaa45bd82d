// The playout engine's records and code tables: the entries, actions, events
// and queue elements its fixed tables hold, with the names the engine window
// shows for each code.
#pragma once

#include "platform/os/OleDate.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>

class cHDItem;

namespace TAEFunctions {

// A fault inside the engine's work (a number VB could not have narrowed, a
// missing outside object); caught and traced where a tick, a GO or an event
// hands control back to Qt.
class TAEError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum enTAEGroup : int32_t {
    tgPrepare = 1,
    tgPerform = 8,
    tgEndItem = 16,
    tgCueNext = 32,
    tgKill = 64,
    tgEnable = 128,
    tgAEFade = 256,
    tgPrepareVCItem = 512,
    tgVCItem = 1024,
    tgSweeper = 4096,
    tgPreCueNext = 8192,
    tgForceFade = 16384,
    tgFault = -32768,
    tgAllButKillFade = -16705,
    tgAllItems = -1,
};

enum enTAETestType : int32_t {
    ttEmpty = 0,
    ttCartState = 1,
    ttCartFading = 2,
    ttCartFade = 3,
    ttAbTime = 5,
    ttRelTime = 7,
    ttCartDead = 8,
    ttCartDying = 9,
    ttIntroStart = 16,
    ttIntroEnd = 17,
    ttExtro = 18,
    ttCommand = 19,
    ttHardwareFlag = 20,
    ttHardDone = 21,
    ttABTR = 22,
    ttCommandDone = 23,
    ttCueNext = 25,
    ttItemDone = 32,
    ttSplAdEnd = 48,
    ttSplGrpEnd = 64,
    ttSplCartEnd = 80,
    ttNoTest = 255,
};

enum enTAEGoSource : int32_t {
    gsLogGoKey = 1,
    gsLogPanel = 2,
    gsHardware = 3,
    gsHardwareTest = 4,
    gsPlayer = 5,
    gsTAEGoEvent = 6,
    gsVRSLost = 7,
    gsTelnet = 8,
    gsAutoRestart = 9,
    gsMenu = 10,
};

enum enTAEMode : int32_t {
    tmStandby = 0,
    tmLiveAssist = 1,
    tmAutomation = 2,
    tmQueryLog = 255,
};

enum enTAEAction : int32_t {
    taNotUsed = 0,
    taWaitForAbTime = 5,
    taCartAction = 257,
    taAutoFadeCart = 258,
    taForceFadeCart = 259,
    taTempoGoFadeCart = 260,
    taEarlyFadeCart = 261,
    taFlagABTimeReached = 263,
    taTriggerGo = 264,
    taCopyGoNext = 265,
    taMakeNextActive = 272,
    taMarkAudioPlaying = 273,
    taPerformCommand = 275,
    taSetClearHardware = 276,
    taFlagHardwareDone = 277,
    taFlagCommandDone = 279,
    taPerformSocialPost = 281,
    taAutoHook = 290,
    taStartSplAd = 304,
    taSetSplAdDone = 305,
    taDumpAdBreak = 313,
    taStartSplGroup = 320,
    taSetSplGroupDone = 321,
    taDumpCartGroup = 329,
    taStartSplCart = 336,
    taSetSplCartDone = 337,
    taKillSplitOutput = 345,
    taCueNextItem = 496,
    taMarkItemPlayed = 497,
    taEnableItems = 498,
    taPreCueNextItem = 501,
    taDisplayDebugMessage = 510,
    taHourStart = 511,
    taHideStatusBar = 544,
    taSetCurrentDone = 560,
    taNoAction = 255,
};

// Player commands and player states as the engine uses them.
enum enTAEPlayerCommand : int32_t {
    pcPlay = 5,
    pcPause = 9,
    pcCue = 11,
    pcOpen = 14,
    pcClose = 18,
};

// Timed level changes on a loaded cart.
enum enLevelPointKind : int32_t {
    lpEarlyFade = 4,
    lpFadeIn = 9,
    lpDuck = 10,
    lpRestore = 11,
    lpAutoDuck = 12,
};

// 1-based fixed arrays, as the records declare them.
template <class T, int N> struct tyArray1 {
    std::array<T, N> v{};
    T& operator()(int i) { return v.at(static_cast<size_t>(i - 1)); }
    const T& operator()(int i) const { return v.at(static_cast<size_t>(i - 1)); }
    bool operator==(const tyArray1&) const = default;
};

struct tyTAERemoveInfo {
    double Index = 0; // 0: not in use
    int32_t Group = 0;
    bool operator==(const tyTAERemoveInfo&) const = default;
};

// A group mask matches when the AND is positive: two masks sharing only the
// sign bit do not.
inline bool TAE_Groups_Match(int32_t a, int32_t b)
{
    return (a & b) > 0;
}

struct tyTAEAction {
    int32_t Code = 0;
    tyArray1<double, 10> Param;
    QString Text1;
    QString Cart;
    QString ItemReference;
    QString Text4;
    double LogRef = 0;
    bool OnFirstPass = false;
    bool operator==(const tyTAEAction&) const = default;
};

struct tyTAEEntry {
    bool Disabled = false;
    double Index = 0;
    int32_t Group = 0;
    int32_t ItemType = 0;
    tyTAEAction Test; // Code 0: a free slot
    bool Fired = false;
    tyArray1<tyTAEAction, 4> Actions;
    tyArray1<tyTAERemoveInfo, 4> RemoveInfo;
    bool Done = false;
    bool operator==(const tyTAEEntry&) const = default;
};

struct tyTAEEvent {
    double Index = 0;
    int32_t Group = 0;
    tyTAEAction Action;
    int32_t ItemType = 0;
    double SegueIndex = 0;
    QString SegueCart;
    float SegueTime = 0;
    tyTAEAction EndTest;
    tyArray1<tyTAERemoveInfo, 4> RemoveInfo;
    std::shared_ptr<cHDItem> HDItem;
    bool TimeReached = false;
    bool HardwareSet = false;
    bool AudioPlaying = false;
    bool CommandDone = false;
    bool ItemDone = false;
    bool SplitDone = false;
    int16_t ItemLabel = 0;
    bool StopAtEnd = false;
    tyArray1<int16_t, 2> HardwareEndTestNumber;
    tyArray1<int16_t, 2> HardwareEndTestState;
    float EarlyDeath = 0;
    kzos::tySplitDate StartTime;
    float EstimatedLength = 0;
    bool IsSweeper = false;
    bool FadeEntrySet = false;
};

struct tyTAEMarkPlayed {
    double Index = 0; // 0: free
    kzos::tySplitDate PlayedAt;
    float PlayedLength = 0;
    int32_t Extra = 0;
};

// The names the engine window shows; "Unknown" (or "<Unknown>" for actions,
// an empty text for GO sources) for values the tables lack.
QString TAE_Get_Group_Name(int32_t Group);
QString TAE_Get_Test_Type(int32_t TestType);
QString TAE_Get_Action_Name(int32_t Code);
QString TAE_Get_Go_Source_Name(int32_t Source);
QString TAE_Get_Mode_Name(int32_t Mode);

// VB's narrowing as the engine relies on it: half to even, and a value that
// does not fit raises (here a TAEError) instead of wrapping.
int16_t CInt(double value);
int32_t CLng(double value);
// Single precision, as VB's CSng.
inline float CSng(double value)
{
    return static_cast<float>(value);
}

} // namespace TAEFunctions
