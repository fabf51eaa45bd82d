// Shared helpers of the drawn controls.
#include "controls/render/ControlSupport.h"

#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/VirtualKeys.h"
#include "general/kzGeneral.h"

#include <QDropEvent>
#include <QWidget>
#include <QtDebug>

namespace brenlow {

QString trimBlanks(const QString& s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == u' ')
        ++a;
    while (b > a && s[b - 1] == u' ')
        --b;
    return s.mid(a, b - a);
}

QImage maskedImage(const QImage& src, OleColour mask)
{
    QImage img = src.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = toQRgb(mask) & 0xFFFFFF;
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key)
                line[x] = 0;
    }
    return img;
}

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
    return int16_t(kzos::shiftMaskFromQt(modifiers));
}

DragArgs dragArgs(const QDropEvent* event, const QString& scaleUnits)
{
    const double scale = scaleUnits.toLower() == QLatin1String("twip") ? kTwipsPerPixel : 1.0;
    return DragArgs{event->mimeData(),
                    int32_t(event->proposedAction()) & 7,
                    vbButtons(event->buttons()),
                    vbShift(event->modifiers()),
                    float(event->position().x() * scale),
                    float(event->position().y() * scale)};
}

OleColour TranslateColour(OleColour colour)
{
    return OleColour(cGeneralFunctions::TranslateColour(int32_t(colour))) & 0xFFFFFF;
}

void repaintNow(QWidget* widget)
{
    if (widget->isVisible())
        widget->repaint();
    else
        widget->update();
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
