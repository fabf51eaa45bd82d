// Small vector pictures for the profile dialogs, so no artwork files are needed.
#include "controls/profiles/ProfileIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace ProfileIcons {

namespace {

void drawDrive(QPainter& p, int s, const QColor& body)
{
    const QRectF box(s * 0.1, s * 0.35, s * 0.8, s * 0.35);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(body);
    p.drawRoundedRect(box, s * 0.06, s * 0.06);
    p.setBrush(QColor(80, 200, 90));
    p.drawEllipse(QRectF(s * 0.72, s * 0.48, s * 0.08, s * 0.08));
}

void drawCable(QPainter& p, int s)
{
    p.setPen(QPen(QColor(40, 90, 170), s / 16.0 + 1));
    p.drawLine(QPointF(s * 0.5, s * 0.7), QPointF(s * 0.5, s * 0.9));
    p.drawLine(QPointF(s * 0.2, s * 0.9), QPointF(s * 0.8, s * 0.9));
}

void drawGlobe(QPainter& p, int s)
{
    const QRectF r(s * 0.15, s * 0.1, s * 0.7, s * 0.7);
    p.setPen(QPen(QColor(30, 80, 160), 1.5));
    p.setBrush(QColor(120, 170, 230));
    p.drawEllipse(r);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r.adjusted(r.width() * 0.3, 0, -r.width() * 0.3, 0));
    p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
}

void drawServer(QPainter& p, int s)
{
    p.setPen(QPen(QColor(50, 50, 50), 1));
    for (int i = 0; i < 3; ++i) {
        const QRectF unit(s * 0.25, s * (0.1 + 0.27 * i), s * 0.5, s * 0.22);
        p.setBrush(QColor(170, 170, 185));
        p.drawRect(unit);
        p.setBrush(QColor(240, 180, 40));
        p.drawEllipse(QRectF(unit.right() - s * 0.12, unit.top() + s * 0.07, s * 0.07, s * 0.07));
    }
}

QPixmap blank(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    return pm;
}

} // namespace

QPixmap LocationPicture(const QString& kind, int size)
{
    QPixmap pm = blank(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (kind == QLatin1String("network")) {
        drawGlobe(p, size);
        drawCable(p, size);
    } else if (kind == QLatin1String("networkdrive")) {
        drawDrive(p, size, QColor(200, 200, 210));
        drawCable(p, size);
    } else if (kind == QLatin1String("server")) {
        drawServer(p, size);
    } else if (kind == QLatin1String("local")) {
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(QColor(220, 220, 230));
        p.drawRect(QRectF(size * 0.15, size * 0.15, size * 0.7, size * 0.5));
        p.drawRect(QRectF(size * 0.35, size * 0.7, size * 0.3, size * 0.1));
    } else if (kind == QLatin1String("lt")) {
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(QColor(220, 220, 230));
        p.drawRect(QRectF(size * 0.2, size * 0.2, size * 0.6, size * 0.4));
        p.drawRect(QRectF(size * 0.1, size * 0.62, size * 0.8, size * 0.1));
    } else {
        drawDrive(p, size, QColor(225, 225, 225));
    }
    return pm;
}

QIcon AddIcon()
{
    QPixmap pm = blank(16);
    QPainter p(&pm);
    p.setPen(QPen(QColor(20, 130, 40), 3));
    p.drawLine(8, 2, 8, 14);
    p.drawLine(2, 8, 14, 8);
    return QIcon(pm);
}

QIcon RenameIcon()
{
    QPixmap pm = blank(16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 60, 150), 2));
    p.drawLine(3, 13, 13, 3);
    p.setPen(QPen(QColor(30, 30, 30), 1));
    p.drawLine(2, 15, 14, 15);
    return QIcon(pm);
}

QIcon DeleteIcon()
{
    QPixmap pm = blank(16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(190, 30, 30), 3));
    p.drawLine(3, 3, 13, 13);
    p.drawLine(13, 3, 3, 13);
    return QIcon(pm);
}

} // namespace ProfileIcons
