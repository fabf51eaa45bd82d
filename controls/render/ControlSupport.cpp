// Shared helpers of the drawn controls.
#include "controls/render/ControlSupport.h"

#include "platform/gadwall/cGeneralFunctions.h"
#include "shell/kzGeneral.h"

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
    return OleColour(cGeneralFunctions::TranslateColour(int32_t(colour))) & 0xFFFFFF;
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
    kzGeneral::WriteDebugLog(QStringLiteral("Brenlow: a handler of %1 failed: %2")
                                 .arg(QLatin1String(where), QString::fromLocal8Bit(what)));
}

} // namespace brenlow
