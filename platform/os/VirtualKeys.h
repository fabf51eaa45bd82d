// Windows virtual-key codes and the Shift/Ctrl/Alt mask of the key and mouse
// handlers, to and from Qt's keys and modifiers. Every documented key handler
// goes through this one table.
#pragma once

#include <Qt>

class QKeyEvent;

namespace kzos {

// The Shift argument of the key and mouse events.
constexpr int kShiftMask = 1;
constexpr int kCtrlMask = 2;
constexpr int kAltMask = 4;

namespace vk {
constexpr int Back = 0x08, Tab = 0x09, Clear = 0x0C, Return = 0x0D, Shift = 0x10, Control = 0x11, Menu = 0x12,
              Pause = 0x13, Capital = 0x14, Escape = 0x1B, Space = 0x20, Prior = 0x21, Next = 0x22,
              End = 0x23, Home = 0x24, Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28, Select = 0x29,
              Print = 0x2A, Snapshot = 0x2C, Insert = 0x2D, Delete = 0x2E, Help = 0x2F, Key0 = 0x30,
              KeyA = 0x41, LWin = 0x5B, RWin = 0x5C, Apps = 0x5D, Numpad0 = 0x60, Multiply = 0x6A, Add = 0x6B,
              Separator = 0x6C, Subtract = 0x6D, Decimal = 0x6E, Divide = 0x6F, F1 = 0x70, F24 = 0x87,
              NumLock = 0x90, Scroll = 0x91, VolumeMute = 0xAD, VolumeDown = 0xAE, VolumeUp = 0xAF,
              MediaNext = 0xB0, MediaPrev = 0xB1, MediaStop = 0xB2, MediaPlayPause = 0xB3, Oem1 = 0xBA,
              OemPlus = 0xBB, OemComma = 0xBC, OemMinus = 0xBD, OemPeriod = 0xBE, Oem2 = 0xBF, Oem3 = 0xC0,
              Oem4 = 0xDB, Oem5 = 0xDC, Oem6 = 0xDD, Oem7 = 0xDE;
} // namespace vk

// The virtual-key code of a Qt key; keypad keys (Qt::KeypadModifier set) give
// the numeric pad codes. Letters give 'A'..'Z' whatever the case; shifted
// punctuation gives the key it is on (US layout). 0 when the key has no code.
int vkFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
int vkFromKeyEvent(const QKeyEvent& event);

struct QtKey {
    int key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers; // Qt::KeypadModifier for numeric pad codes
};
// The Qt key of a virtual-key code; Qt::Key_unknown when there is none.
QtKey qtKeyFromVk(int vk);

int shiftMaskFromQt(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers qtModifiersFromShiftMask(int shift);

} // namespace kzos
