// The virtual-key table.
#include "platform/os/VirtualKeys.h"

#include <QKeyEvent>

namespace kzos {

namespace {

struct Entry {
    int qt;
    int vk;
    bool keypad;
};

// First entry for a code is the one qtKeyFromVk gives back.
constexpr Entry kTable[] = {
    {Qt::Key_Backspace, vk::Back, false},
    {Qt::Key_Tab, vk::Tab, false},
    {Qt::Key_Backtab, vk::Tab, false},
    {Qt::Key_Clear, vk::Clear, false},
    {Qt::Key_Return, vk::Return, false},
    {Qt::Key_Enter, vk::Return, false},
    {Qt::Key_Shift, vk::Shift, false},
    {Qt::Key_Control, vk::Control, false},
    {Qt::Key_Alt, vk::Menu, false},
    {Qt::Key_AltGr, vk::Menu, false},
    {Qt::Key_Pause, vk::Pause, false},
    {Qt::Key_CapsLock, vk::Capital, false},
    {Qt::Key_Escape, vk::Escape, false},
    {Qt::Key_Space, vk::Space, false},
    {Qt::Key_PageUp, vk::Prior, false},
    {Qt::Key_PageDown, vk::Next, false},
    {Qt::Key_End, vk::End, false},
    {Qt::Key_Home, vk::Home, false},
    {Qt::Key_Left, vk::Left, false},
    {Qt::Key_Up, vk::Up, false},
    {Qt::Key_Right, vk::Right, false},
    {Qt::Key_Down, vk::Down, false},
    {Qt::Key_Select, vk::Select, false},
    {Qt::Key_Print, vk::Snapshot, false},
    {Qt::Key_Insert, vk::Insert, false},
    {Qt::Key_Delete, vk::Delete, false},
    {Qt::Key_Help, vk::Help, false},
    {Qt::Key_Super_L, vk::LWin, false},
    {Qt::Key_Meta, vk::LWin, false},
    {Qt::Key_Super_R, vk::RWin, false},
    {Qt::Key_Menu, vk::Apps, false},
    {Qt::Key_Asterisk, vk::Multiply, true},
    {Qt::Key_Plus, vk::Add, true},
    {Qt::Key_Minus, vk::Subtract, true},
    {Qt::Key_Period, vk::Decimal, true},
    {Qt::Key_Comma, vk::Decimal, true},
    {Qt::Key_Slash, vk::Divide, true},
    {Qt::Key_NumLock, vk::NumLock, false},
    {Qt::Key_ScrollLock, vk::Scroll, false},
    {Qt::Key_VolumeMute, vk::VolumeMute, false},
    {Qt::Key_VolumeDown, vk::VolumeDown, false},
    {Qt::Key_VolumeUp, vk::VolumeUp, false},
    {Qt::Key_MediaNext, vk::MediaNext, false},
    {Qt::Key_MediaPrevious, vk::MediaPrev, false},
    {Qt::Key_MediaStop, vk::MediaStop, false},
    {Qt::Key_MediaTogglePlayPause, vk::MediaPlayPause, false},
    {Qt::Key_MediaPlay, vk::MediaPlayPause, false},
    {Qt::Key_Semicolon, vk::Oem1, false},
    {Qt::Key_Colon, vk::Oem1, false},
    {Qt::Key_Equal, vk::OemPlus, false},
    {Qt::Key_Plus, vk::OemPlus, false},
    {Qt::Key_Comma, vk::OemComma, false},
    {Qt::Key_Less, vk::OemComma, false},
    {Qt::Key_Minus, vk::OemMinus, false},
    {Qt::Key_Underscore, vk::OemMinus, false},
    {Qt::Key_Period, vk::OemPeriod, false},
    {Qt::Key_Greater, vk::OemPeriod, false},
    {Qt::Key_Slash, vk::Oem2, false},
    {Qt::Key_Question, vk::Oem2, false},
    {Qt::Key_QuoteLeft, vk::Oem3, false},
    {Qt::Key_AsciiTilde, vk::Oem3, false},
    {Qt::Key_BracketLeft, vk::Oem4, false},
    {Qt::Key_BraceLeft, vk::Oem4, false},
    {Qt::Key_Backslash, vk::Oem5, false},
    {Qt::Key_Bar, vk::Oem5, false},
    {Qt::Key_BracketRight, vk::Oem6, false},
    {Qt::Key_BraceRight, vk::Oem6, false},
    {Qt::Key_Apostrophe, vk::Oem7, false},
    {Qt::Key_QuoteDbl, vk::Oem7, false},
    // Shifted digits of the main block (US layout).
    {Qt::Key_ParenRight, vk::Key0, false},
    {Qt::Key_Exclam, vk::Key0 + 1, false},
    {Qt::Key_At, vk::Key0 + 2, false},
    {Qt::Key_NumberSign, vk::Key0 + 3, false},
    {Qt::Key_Dollar, vk::Key0 + 4, false},
    {Qt::Key_Percent, vk::Key0 + 5, false},
    {Qt::Key_AsciiCircum, vk::Key0 + 6, false},
    {Qt::Key_Ampersand, vk::Key0 + 7, false},
    {Qt::Key_Asterisk, vk::Key0 + 8, false},
    {Qt::Key_ParenLeft, vk::Key0 + 9, false},
};

} // namespace

int vkFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return (keypad ? vk::Numpad0 : vk::Key0) + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return vk::KeyA + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return vk::F1 + (qtKey - Qt::Key_F1);
    // Keypad entries first when the key came from the pad, then the main block.
    for (const Entry& e : kTable)
        if (e.qt == qtKey && e.keypad && keypad)
            return e.vk;
    for (const Entry& e : kTable)
        if (e.qt == qtKey && !e.keypad)
            return e.vk;
    return 0;
}

int vkFromKeyEvent(const QKeyEvent& event)
{
    return vkFromQtKey(event.key(), event.modifiers());
}

QtKey qtKeyFromVk(int code)
{
    QtKey k;
    if (code >= vk::Key0 && code <= vk::Key0 + 9)
        k.key = Qt::Key_0 + (code - vk::Key0);
    else if (code >= vk::KeyA && code <= vk::KeyA + 25)
        k.key = Qt::Key_A + (code - vk::KeyA);
    else if (code >= vk::F1 && code <= vk::F24)
        k.key = Qt::Key_F1 + (code - vk::F1);
    else if (code >= vk::Numpad0 && code <= vk::Numpad0 + 9) {
        k.key = Qt::Key_0 + (code - vk::Numpad0);
        k.modifiers = Qt::KeypadModifier;
    } else {
        for (const Entry& e : kTable) {
            if (e.vk == code) {
                k.key = e.qt;
                if (e.keypad)
                    k.modifiers = Qt::KeypadModifier;
                break;
            }
        }
    }
    return k;
}

int shiftMaskFromQt(Qt::KeyboardModifiers modifiers)
{
    int mask = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
        mask |= kShiftMask;
    if (modifiers.testFlag(Qt::ControlModifier))
        mask |= kCtrlMask;
    if (modifiers.testFlag(Qt::AltModifier))
        mask |= kAltMask;
    return mask;
}

Qt::KeyboardModifiers qtModifiersFromShiftMask(int shift)
{
    Qt::KeyboardModifiers m;
    if (shift & kShiftMask)
        m |= Qt::ShiftModifier;
    if (shift & kCtrlMask)
        m |= Qt::ControlModifier;
    if (shift & kAltMask)
        m |= Qt::AltModifier;
    return m;
}

} // namespace kzos
