// The rules by which the cueing finds an item to cue and what it writes on
// it: which items take part, the engine action each kind gets, the voice
// link and sweeper look-ahead, the auto-hook list. Shared by the search for
// the next item and the pre-cue walk; not part of the engine's interface.
#pragma once

#include <cstdint>
#include <memory>

class cHDItems;
class cLogItem;

namespace TAEFunctions::cueRules {

// The item's cart is present and has audio.
bool hasCartAudio(const cLogItem& Item);
// Status above 1, neither deleted nor dropped; hour starts always when exempt.
bool takesPart(const cLogItem& Item, bool HourStartsExempt);
bool isSplit(int32_t ItemType);
// The kinds that can be loaded ahead: carts with audio, split items, auto-hooks.
bool preCueableType(int32_t ItemType);
// The hooks an auto-hook item would play, or nothing.
bool hooksAvailable(const cLogItem& Item, std::shared_ptr<cHDItems>* Hooks = nullptr);
// The engine action Item gets and what the rules write on it. PreCue
// selects the pre-cue walk's narrower rules. Returns the item to cue (a
// look-ahead may move on to the item after, leaving Item as Sweeper).
std::shared_ptr<cLogItem> applyKindRules(std::shared_ptr<cLogItem> Item, bool PreCue,
                                         std::shared_ptr<cLogItem>& Sweeper);

} // namespace TAEFunctions::cueRules
