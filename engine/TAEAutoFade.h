// AutoFade's candidate lists and the working state of one timing pass,
// shared by the pass and its reinstating, filling and shaving steps.
#pragma once

#include "engine/TAETypes.h"

#include <QString>

#include <memory>

class cLogItems;

namespace TAEFunctions {

struct tyTAEAFCandidate {
    double Reference = 0; // 0: empty entry
    QString HDReference;
    float Length = 0;
    int16_t UnImportance = 0; // 0: never dropped
    int32_t ItemFlags = 0;
};

inline constexpr int kAFSlots = 50;
extern tyArray1<tyTAEAFCandidate, kAFSlots> TAE_AF_DropList;
extern tyArray1<tyTAEAFCandidate, kAFSlots> TAE_AF_FadeList;
extern int16_t TAE_AF_DropCount;
extern int16_t TAE_AF_FadeCount;

void TAE_AF_RemoveFromDropFadeLists(double Reference);
int16_t TAE_AF_FadeListPosition(double Reference);
void TAE_AF_ClearLists();

struct tyTimingPass {
    bool Force = false;
    double TimeRequired = 0;
    double TimeInLog = 0;
    bool Reinstated = false;
    bool Changed = false;
    double StillToShave = 0;
    std::shared_ptr<cLogItems> Items;
};

void TAE_AF_Reinstate(tyTimingPass& Pass);
void TAE_AF_Shave(tyTimingPass& Pass);
void TAE_AutoFill(tyTimingPass& Pass);
// A figure line: label, duration, the plain seconds.
QString figure(const QString& Label, double Seconds);

} // namespace TAEFunctions
