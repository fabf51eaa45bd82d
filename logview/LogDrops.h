// What a drop of a drag text before a log entry does, for the targets that
// move entries and add carts (the log list and the dashboard's rows): the
// effect a text is answered with, and the carts a dropped cart text adds.
#pragma once

#include "general/DragTexts.h"

#include <QString>

#include <cstdint>
#include <functional>

class IPlaySysAudio;
class IPlaySysLog;

namespace LogDrops {

// The station database the log window's texts name.
QString OurDatabase(IPlaySysLog& Log);

// The effect of a cart or log-entry text on a move target: 0 refused, 1 copy,
// 2 move. A cart needs a number the station knows ("HookList" and split
// groups aside); with WithLibrary a library item without a cart is taken too.
int32_t Effect(const DragTexts::DragText& Text, IPlaySysLog& Log, IPlaySysAudio* Audio, int Shift,
               bool WithLibrary);

// What a drop of a cart or log-entry text does: move the entry being dragged
// (Source, when the text comes from this station database) or add what the
// text brings (Source 0). Exit holds the line a refused drop ends with.
struct tyDropPlan {
    int32_t Effect = 0; // 1 copy, 2 move
    double Source = 0;
    QString Exit;
};
tyDropPlan PlanDrop(const DragTexts::DragText& Text, IPlaySysLog& Log, IPlaySysAudio* Audio, int Shift,
                    double Dragged, bool WithLibrary, const std::function<void(const QString& Line)>& Trace);

// Adds what a dropped cart text brings before the entry at Before: its split
// group, its cart, or the carts a list cart names. True when the log changed.
// Trace gets the progress lines; Exit the line a refusal ends with.
bool AddCart(IPlaySysLog& Log, IPlaySysAudio* Audio, double Before, const DragTexts::DragText& Text,
             const std::function<void(const QString& Line)>& Trace, QString& Exit);

} // namespace LogDrops
