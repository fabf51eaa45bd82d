// Twips, VB colours and the system colour table.
#include "platform/os/VbUnits.h"

#include <gtest/gtest.h>

// Checks conversions between twips and pixels and between VB colour numbers and QColor, both with
// fixed values. System colours are tested by filling a local QPalette first and then looking each
// one up in it, so the results do not depend on the desktop theme.
TEST(VbUnits, Twips)
{
    EXPECT_EQ(kzos::pixelsToTwips(96), 1440);
    struct Case {
        int twips;
        int pixels;
    };
    // One pixel is 15 twips and the result goes to the nearest pixel: 22 / 15 = 1.47 gives 1, 23 /
    // 15 = 1.53 gives 2. Negative values mirror positive ones, so -8 gives -1.
    const Case cases[] = {{0, 0}, {7, 0}, {8, 1}, {15, 1}, {1440, 96}, {-8, -1}, {-7, 0}, {22, 1}, {23, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.twips);
        EXPECT_EQ(kzos::twipsToPixels(c.twips), c.pixels);
    }
    EXPECT_DOUBLE_EQ(kzos::twipsToPixelsF(7.5), 0.5);
}

TEST(VbUnits, ColoursAreBgr)
{
    EXPECT_EQ(kzos::vbColorToQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(kzos::vbColorToQColor(0x00FF00), QColor(0, 255, 0));
    EXPECT_EQ(kzos::vbColorToQColor(0xFF0000), QColor(0, 0, 255));
    // Red is the lowest byte: 0x030201 splits into red 1, green 2, blue 3.
    EXPECT_EQ(kzos::vbColorToQColor(0x030201), QColor(1, 2, 3));
    // The alpha of 4 has no place in the VB number and is dropped.
    EXPECT_EQ(kzos::qColorToVb(QColor(1, 2, 3, 4)), 0x030201u);
    EXPECT_EQ(kzos::vbRgb(1, 2, 3), 0x030201u);
    EXPECT_EQ(kzos::qColorToVb(kzos::vbColorToQColor(0xC0FFEE)), 0xC0FFEEu);
}

TEST(VbUnits, SystemColoursComeFromThePalette)
{
    QPalette palette;
    struct Case {
        uint32_t value;
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
        QColor colour;
    };
    const Case cases[] = {
        {kzos::syscolor::ButtonFace, QPalette::Active, QPalette::Button, QColor(1, 1, 1)},
        {kzos::syscolor::WindowBackground, QPalette::Active, QPalette::Base, QColor(2, 2, 2)},
        {kzos::syscolor::WindowText, QPalette::Active, QPalette::Text, QColor(3, 3, 3)},
        {kzos::syscolor::ButtonText, QPalette::Active, QPalette::ButtonText, QColor(4, 4, 4)},
        {kzos::syscolor::Highlight, QPalette::Active, QPalette::Highlight, QColor(5, 5, 5)},
        {kzos::syscolor::GrayText, QPalette::Disabled, QPalette::Text, QColor(6, 6, 6)},
        {kzos::syscolor::InfoBackground, QPalette::Active, QPalette::ToolTipBase, QColor(7, 7, 7)},
    };
    // All colours are set before the first lookup, so two values sharing one slot would show up as
    // a mismatch.
    for (const Case& c : cases)
        palette.setColor(c.group, c.role, c.colour);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(kzos::vbColorToQColor(c.value, palette), c.colour);
    }
    // An index the system does not define is black; a plain colour has no slot.
    EXPECT_EQ(kzos::vbColorToQColor(0x80000019u, palette), QColor(Qt::black));
    EXPECT_EQ(kzos::vbColorToQColor(0x800000FFu, palette), QColor(Qt::black));
    EXPECT_FALSE(kzos::systemColorSlot(0x0000000F));
    // Without a palette argument the actual colour is not fixed by this test, so only its validity
    // can be checked.
    EXPECT_TRUE(kzos::vbColorToQColor(kzos::syscolor::ButtonFace).isValid());
}
