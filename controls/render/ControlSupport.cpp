// Shared helpers of the drawn controls.
#include "controls/render/ControlSupport.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>
#include <QtDebug>

namespace brenlow {

int16_t vbButtons(Qt::MouseButtons buttons)
{
    int16_t mask = 0;
    if (buttons & Qt::LeftButton)
        mask |= 1;
    if (buttons & Qt::RightButton)
        mask |= 2;
    if (buttons & Qt::MiddleButton)
        mask |= 4;
    return mask;
}

int16_t vbShift(Qt::KeyboardModifiers modifiers)
{
    int16_t mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= 1;
    if (modifiers & Qt::ControlModifier)
        mask |= 2;
    if (modifiers & Qt::AltModifier)
        mask |= 4;
    return mask;
}

int16_t vkFromQtKey(int key)
{
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return int16_t(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return int16_t(112 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    default:
        return 0;
    }
}

OleColour TranslateColour(OleColour colour)
{
    if ((colour & 0x80000000u) == 0)
        return colour & 0xFFFFFF;
    const QPalette pal = QGuiApplication::palette();
    QColor c;
    switch (colour & 0xFF) {
    case 0x01:
        c = pal.color(QPalette::Window);
        break; // desktop
    case 0x05:
        c = pal.color(QPalette::Base);
        break; // window
    case 0x08:
        c = pal.color(QPalette::Text);
        break; // window text
    case 0x0D:
        c = pal.color(QPalette::Highlight);
        break; // highlight
    case 0x0E:
        c = pal.color(QPalette::HighlightedText);
        break;
    case 0x0F:
        c = pal.color(QPalette::Button);
        break; // button face
    case 0x10:
        c = pal.color(QPalette::Dark);
        break; // button shadow
    case 0x11:
        c = pal.color(QPalette::Disabled, QPalette::Text);
        break;
    case 0x12:
        c = pal.color(QPalette::ButtonText);
        break; // button text
    case 0x14:
        c = pal.color(QPalette::Light);
        break; // button highlight
    case 0x15:
        c = pal.color(QPalette::Shadow);
        break; // dark shadow
    case 0x16:
        c = pal.color(QPalette::Midlight);
        break;
    case 0x17:
        c = pal.color(QPalette::ToolTipText);
        break;
    case 0x18:
        c = pal.color(QPalette::ToolTipBase);
        break;
    default:
        c = pal.color(QPalette::Window);
        break;
    }
    return fromQRgb(c.rgb());
}

QWidget* formOf(QWidget* widget)
{
    QWidget* w = widget ? widget->parentWidget() : nullptr;
    while (w && !w->isWindow() && !w->property("kzForm").toBool() && w->parentWidget())
        w = w->parentWidget();
    return w;
}

void traceHandlerFault(const char* where, const char* what)
{
    qWarning("Brenlow: a handler of %s failed: %s", where, what);
}

} // namespace brenlow
