/*
 * Turns one key press into a KeyEffect for the caller to carry out; nothing is executed here and
 * no state is kept. The key code picks the case, then the modifier mask and LegacyKeys refine it,
 * and a combination without a meaning returns the default effect None with ClearKey false.
 */
#include "logview/LogKeys.h"

#include "general/enLogAction.h"
#include "platform/os/VirtualKeys.h"

namespace LogKeys {

KeyEffect Map(int KeyCode, int Shift, bool LegacyKeys)
{
    namespace vk = kzos::vk;
    // The whole mask has to match, so Ctrl+Alt+C is not taken as a copy.
    const bool ctrlOnly = Shift == kzos::kCtrlMask;
    const bool ctrlShift = Shift == (kzos::kCtrlMask | kzos::kShiftMask);
    auto action = [](int a, bool clear, int info = -1) { return KeyEffect{Effect::Action, a, info, clear}; };
    switch (KeyCode) {
    case vk::Space:
        return {Effect::Space, 0, -1, true};
    case vk::Up:
        return action(laDisplayUp, true);
    case vk::Down:
        return action(laDisplayDown, true);
    case vk::Prior:
        return ctrlShift ? KeyEffect{Effect::PreviousHour, 0, -1, true} : action(laDisplayPageUp, true);
    case vk::Next:
        return ctrlShift ? KeyEffect{Effect::NextHour, 0, -1, true} : action(laDisplayPageDown, true);
    case vk::Home:
        return action(laHome, true);
    case vk::Delete:
        // A bit test, unlike the exact matches above, so Ctrl+Shift+Delete also gives
        // laDeleteItem.
        return action((Shift & kzos::kShiftMask) ? laDeleteItem : laSoftDeleteItem, false);
    case vk::Back:
        if (ctrlOnly || (Shift == 0 && LegacyKeys))
            return action(laToggleCurrentEnding, true);
        return {};
    case vk::Pause:
        return action(laTogglePlayoutMode, false);
    case vk::KeyA + ('C' - 'A'):
        return ctrlOnly ? action(laCopyItem, true) : KeyEffect{};
    case vk::KeyA + ('X' - 'A'):
        return ctrlOnly ? action(laCutItem, true) : KeyEffect{};
    case vk::KeyA + ('V' - 'A'):
        return ctrlOnly ? action(laPasteItem, true, 1) : KeyEffect{};
    case vk::KeyA + ('Z' - 'A'):
        return ctrlOnly ? action(laSwapItem, true, 1) : KeyEffect{};
    default:
        return {};
    }
}

} // namespace LogKeys
