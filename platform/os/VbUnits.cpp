// Twips, VB colours and the system colour table.
#include "platform/os/VbUnits.h"

#include <QGuiApplication>

#include <cmath>

namespace kzos {

namespace {

struct SysEntry {
    uint32_t index;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

constexpr SysEntry kSystemColors[] = {
    {0x00, QPalette::Active, QPalette::Button},          // scroll bars
    {0x01, QPalette::Active, QPalette::Window},          // desktop
    {0x02, QPalette::Active, QPalette::Highlight},       // active title bar
    {0x03, QPalette::Inactive, QPalette::Mid},           // inactive title bar
    {0x04, QPalette::Active, QPalette::Window},          // menu bar
    {0x05, QPalette::Active, QPalette::Base},            // window background
    {0x06, QPalette::Active, QPalette::Shadow},          // window frame
    {0x07, QPalette::Active, QPalette::WindowText},      // menu text
    {0x08, QPalette::Active, QPalette::Text},            // window text
    {0x09, QPalette::Active, QPalette::HighlightedText}, // title bar text
    {0x0A, QPalette::Active, QPalette::Button},          // active border
    {0x0B, QPalette::Inactive, QPalette::Button},        // inactive border
    {0x0C, QPalette::Active, QPalette::Mid},             // application workspace
    {0x0D, QPalette::Active, QPalette::Highlight},       // highlight
    {0x0E, QPalette::Active, QPalette::HighlightedText}, // highlight text
    {0x0F, QPalette::Active, QPalette::Button},          // button face
    {0x10, QPalette::Active, QPalette::Dark},            // button shadow
    {0x11, QPalette::Disabled, QPalette::Text},          // grey text
    {0x12, QPalette::Active, QPalette::ButtonText},      // button text
    {0x13, QPalette::Inactive, QPalette::WindowText},    // inactive caption text
    {0x14, QPalette::Active, QPalette::Light},           // button highlight
    {0x15, QPalette::Active, QPalette::Shadow},          // 3D dark shadow
    {0x16, QPalette::Active, QPalette::Midlight},        // 3D light
    {0x17, QPalette::Active, QPalette::ToolTipText},     // tool tip text
    {0x18, QPalette::Active, QPalette::ToolTipBase},     // tool tip background
    {0x1A, QPalette::Active, QPalette::Link},            // hot-tracked item
    {0x1B, QPalette::Active, QPalette::Highlight},       // gradient of the active title bar
    {0x1C, QPalette::Inactive, QPalette::Mid},           // gradient of the inactive title bar
    {0x1D, QPalette::Active, QPalette::Highlight},       // menu highlight
    {0x1E, QPalette::Active, QPalette::Window},          // flat menu bar
};

} // namespace

int twipsToPixels(int twips)
{
    return static_cast<int>(std::lround(twips / static_cast<double>(kTwipsPerPixel)));
}

std::optional<PaletteSlot> systemColorSlot(uint32_t value)
{
    if (!isSystemColor(value))
        return std::nullopt;
    const uint32_t index = value & 0x7FFFFFFFu;
    for (const SysEntry& e : kSystemColors)
        if (e.index == index)
            return PaletteSlot{e.group, e.role};
    return std::nullopt;
}

QColor vbColorToQColor(uint32_t value, const QPalette& palette)
{
    if (isSystemColor(value)) {
        const auto slot = systemColorSlot(value);
        return slot ? palette.color(slot->group, slot->role) : QColor(Qt::black);
    }
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QColor vbColorToQColor(uint32_t value)
{
    if (!isSystemColor(value))
        return vbColorToQColor(value, QPalette());
    return vbColorToQColor(value, qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                      ? QGuiApplication::palette()
                                      : QPalette(QColor(0xF0, 0xF0, 0xF0)));
}

uint32_t qColorToVb(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return vbRgb(rgb.red(), rgb.green(), rgb.blue());
}

} // namespace kzos
