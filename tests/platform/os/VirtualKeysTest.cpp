// The virtual-key table and the Shift/Ctrl/Alt mask.
#include "platform/os/VirtualKeys.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace vk = kzos::vk;

// Translates Qt keys to virtual-key codes and back, and Qt modifiers to a Shift/Ctrl/Alt bit mask
// and back. Fixed tables pin individual codes, and loops over the code and mask ranges then check
// that the two directions agree. Modifiers travel with the key, because the same Qt key can stand
// for different codes.
TEST(VirtualKeys, QtKeysToCodes)
{
    struct Case {
        int qt;
        Qt::KeyboardModifiers modifiers;
        int vk;
    };
    // The keypad modifier separates twins: Key_Plus is 0xBB on the main block and 0x6B on the
    // keypad. A shifted character yields the key that carries it, so Key_Exclam gives 0x31, the
    // code of the 1 key. Zero means there is no code.
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, 0x41},
        {Qt::Key_Z, Qt::ShiftModifier, 0x5A},
        {Qt::Key_0, Qt::NoModifier, 0x30},
        {Qt::Key_7, Qt::KeypadModifier, 0x67},
        {Qt::Key_F1, Qt::NoModifier, 0x70},
        {Qt::Key_F24, Qt::NoModifier, 0x87},
        {Qt::Key_Escape, Qt::NoModifier, 0x1B},
        {Qt::Key_Return, Qt::NoModifier, 0x0D},
        {Qt::Key_Enter, Qt::KeypadModifier, 0x0D},
        {Qt::Key_Delete, Qt::NoModifier, 0x2E},
        {Qt::Key_Space, Qt::NoModifier, 0x20},
        {Qt::Key_PageDown, Qt::NoModifier, 0x22},
        {Qt::Key_Home, Qt::KeypadModifier, 0x24},
        {Qt::Key_Plus, Qt::NoModifier, 0xBB},
        {Qt::Key_Plus, Qt::KeypadModifier, 0x6B},
        {Qt::Key_Asterisk, Qt::KeypadModifier, 0x6A},
        {Qt::Key_Asterisk, Qt::ShiftModifier, 0x38},
        {Qt::Key_Exclam, Qt::ShiftModifier, 0x31},
        {Qt::Key_Colon, Qt::ShiftModifier, 0xBA},
        {Qt::Key_Backtab, Qt::ShiftModifier, 0x09},
        {Qt::Key_Control, Qt::ControlModifier, 0x11},
        {Qt::Key_Launch0, Qt::NoModifier, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qt);
        EXPECT_EQ(kzos::vkFromQtKey(c.qt, c.modifiers), c.vk);
    }
    const QKeyEvent event(QEvent::KeyPress, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(kzos::vkFromKeyEvent(event), vk::Subtract);
}

TEST(VirtualKeys, EveryCodeWithAQtKeyMapsBackToItself)
{
    int mapped = 0;
    for (int code = 0; code < 256; ++code) {
        const kzos::QtKey key = kzos::qtKeyFromVk(code);
        if (key.key == Qt::Key_unknown)
            continue;
        ++mapped;
        SCOPED_TRACE(code);
        // The modifiers must go back in too: numpad 5 comes out as Key_5 with KeypadModifier, and
        // without that it would read as the main-row 5.
        EXPECT_EQ(kzos::vkFromQtKey(key.key, key.modifiers), code);
    }
    // Unmapped codes are skipped above, so an empty table would pass the loop unnoticed without
    // this count.
    EXPECT_GT(mapped, 100);
    EXPECT_EQ(kzos::qtKeyFromVk(vk::Numpad0 + 5).key, Qt::Key_5);
    EXPECT_EQ(kzos::qtKeyFromVk(vk::Numpad0 + 5).modifiers, Qt::KeypadModifier);
    EXPECT_EQ(kzos::qtKeyFromVk(vk::OemPlus).key, Qt::Key_Equal);
    EXPECT_EQ(kzos::qtKeyFromVk(0xFF).key, Qt::Key_unknown);
}

TEST(VirtualKeys, ShiftMaskBothWays)
{
    for (int mask = 0; mask < 8; ++mask) {
        SCOPED_TRACE(mask);
        EXPECT_EQ(kzos::shiftMaskFromQt(kzos::qtModifiersFromShiftMask(mask)), mask);
    }
    // Shift is 1 and Alt is 4, which makes 5; Meta and keypad add nothing to the mask.
    EXPECT_EQ(
        kzos::shiftMaskFromQt(Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier | Qt::KeypadModifier),
        5);
    EXPECT_EQ(kzos::qtModifiersFromShiftMask(2), Qt::ControlModifier);
}
