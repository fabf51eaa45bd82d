#include "logview/LogKeys.h"

#include "platform/os/VirtualKeys.h"

namespace LogKeys {

KeyEffect Map(int KeyCode, int Shift, bool LegacyKeys)
{
    namespace vk = kzos::vk;
    const bool ctrlOnly = Shift == kzos::kCtrlMask;
    const bool ctrlShift = Shift == (kzos::kCtrlMask | kzos::kShiftMask);
    auto action = [](int a, bool clear, int info = -1) { return KeyEffect{Effect::Action, a, info, clear}; };
    switch (KeyCode) {
    case vk::Space:
        return {Effect::Space, 0, -1, true};
    case vk::Up:
        return action(95, true);
    case vk::Down:
        return action(96, true);
    case vk::Prior:
        return ctrlShift ? KeyEffect{Effect::PreviousHour, 0, -1, true} : action(97, true);
    case vk::Next:
        return ctrlShift ? KeyEffect{Effect::NextHour, 0, -1, true} : action(98, true);
    case vk::Home:
        return action(22, true);
    case vk::Delete:
        return action((Shift & kzos::kShiftMask) ? 81 : 83, false);
    case vk::Back:
        if (ctrlOnly || (Shift == 0 && LegacyKeys))
            return action(78, true);
        return {};
    case vk::Pause:
        return action(11, false);
    case vk::KeyA + ('C' - 'A'):
        return ctrlOnly ? action(65, true) : KeyEffect{};
    case vk::KeyA + ('X' - 'A'):
        return ctrlOnly ? action(64, true) : KeyEffect{};
    case vk::KeyA + ('V' - 'A'):
        return ctrlOnly ? action(66, true, 1) : KeyEffect{};
    case vk::KeyA + ('Z' - 'A'):
        return ctrlOnly ? action(67, true, 1) : KeyEffect{};
    default:
        return {};
    }
}

} // namespace LogKeys
