// What a key left by the program-wide dispatcher does in the log window.
#pragma once

namespace LogKeys {

enum class Effect { None, Action, PreviousHour, NextHour, Space };

struct KeyEffect {
    Effect effect = Effect::None;
    int Action = 0;
    int Information = -1;
    bool ClearKey = false; // the focused control does not see the key
};

// KeyCode is a virtual-key code, Shift the Shift/Ctrl/Alt mask.
KeyEffect Map(int KeyCode, int Shift, bool LegacyKeys = false);

} // namespace LogKeys
