#include "logedit/DashImages.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace DashImages {

namespace {

QPixmap blank(int size)
{
    QPixmap p(size, size);
    p.fill(Qt::transparent);
    return p;
}

// A rounded badge with a letter or two, for the item types.
QPixmap badge(const QColor& fill, const QString& text)
{
    QPixmap p = blank(32);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(fill);
    g.setPen(QPen(fill.darker(160), 1.5));
    g.drawRoundedRect(QRectF(2.5, 2.5, 27, 27), 6, 6);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(text.size() > 1 ? 11 : 16);
    f.setBold(true);
    g.setFont(f);
    g.setPen(Qt::white);
    g.drawText(QRect(2, 2, 28, 28), Qt::AlignCenter, text);
    return p;
}

QPixmap draw(const QString& key)
{
    if (key == QLatin1String("song"))
        return badge(QColor(0x2f, 0x6d, 0xb5), QStringLiteral("♫"));
    if (key == QLatin1String("cart"))
        return badge(QColor(0x4a, 0x8c, 0x3f), QStringLiteral("C"));
    if (key == QLatin1String("link"))
        return badge(QColor(0x8a, 0x5a, 0x2b), QStringLiteral("L"));
    if (key == QLatin1String("advert"))
        return badge(QColor(0xc0, 0x7a, 0x10), QStringLiteral("Ad"));
    if (key == QLatin1String("hardware"))
        return badge(QColor(0x60, 0x60, 0x60), QStringLiteral("HW"));
    if (key == QLatin1String("clockrule"))
        return badge(QColor(0x70, 0x70, 0xa0), QStringLiteral("CR"));
    if (key == QLatin1String("script"))
        return badge(QColor(0x88, 0x88, 0x40), QStringLiteral("S"));
    if (key == QLatin1String("voicelink"))
        return badge(QColor(0xb0, 0x30, 0x30), QStringLiteral("V"));
    if (key == QLatin1String("command"))
        return badge(QColor(0x40, 0x40, 0x40), QStringLiteral(">_"));
    if (key == QLatin1String("split"))
        return badge(QColor(0x7a, 0x3f, 0x9a), QStringLiteral("N"));
    if (key == QLatin1String("autohook"))
        return badge(QColor(0x1f, 0x8a, 0x8a), QStringLiteral("H"));
    if (key == QLatin1String("abstime") || key == QLatin1String("resettime"))
        return badge(QColor(0x30, 0x30, 0x90), QStringLiteral("⌚"));
    if (key == QLatin1String("news"))
        return badge(QColor(0x90, 0x20, 0x60), QStringLiteral("Nw"));
    if (key == QLatin1String("hourstart"))
        return badge(QColor(0x20, 0x20, 0x20), QStringLiteral("Hr"));
    if (key == QLatin1String("twitter"))
        return badge(QColor(0x1d, 0x9b, 0xf0), QStringLiteral("t"));
    if (key == QLatin1String("facebook"))
        return badge(QColor(0x18, 0x77, 0xf2), QStringLiteral("f"));
    if (key == QLatin1String("twitface"))
        return badge(QColor(0x1a, 0x88, 0xf1), QStringLiteral("tf"));

    QPixmap p = blank(key == QLatin1String("info") || key == QLatin1String("infodis") ? 16 : 32);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    if (key == QLatin1String("info") || key == QLatin1String("infodis")) {
        const QColor c = key == QLatin1String("info") ? QColor(0x20, 0x60, 0xd0) : QColor(0xb0, 0xb0, 0xb0);
        g.setBrush(c);
        g.setPen(Qt::NoPen);
        g.drawEllipse(QRectF(1, 1, 14, 14));
        g.setPen(QPen(Qt::white, 2));
        g.drawLine(QPointF(8, 7), QPointF(8, 12));
        g.drawPoint(QPointF(8, 4.5));
    } else if (key == QLatin1String("redsquare")) {
        g.setBrush(QColor(0xd0, 0x20, 0x20));
        g.setPen(QPen(QColor(0x70, 0, 0), 1));
        g.drawRect(QRectF(8.5, 8.5, 15, 15));
    } else if (key == QLatin1String("greencircle")) {
        g.setBrush(QColor(0x20, 0xb0, 0x30));
        g.setPen(QPen(QColor(0, 0x60, 0), 1));
        g.drawEllipse(QRectF(7.5, 7.5, 17, 17));
    } else if (key == QLatin1String("yellowplus") || key == QLatin1String("yellowplus3")) {
        g.setPen(QPen(QColor(0x90, 0x70, 0), 7, Qt::SolidLine, Qt::FlatCap));
        g.drawLine(16, 5, 16, 27);
        g.drawLine(5, 16, 27, 16);
        g.setPen(QPen(QColor(0xf0, 0xd0, 0x10), 5, Qt::SolidLine, Qt::FlatCap));
        g.drawLine(16, 6, 16, 26);
        g.drawLine(6, 16, 26, 16);
        if (key.endsWith(QLatin1Char('3'))) {
            g.setPen(Qt::black);
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setPixelSize(10);
            f.setBold(true);
            g.setFont(f);
            g.drawText(QRect(18, 18, 14, 14), Qt::AlignCenter, QStringLiteral("3"));
        }
    } else if (key == QLatin1String("tick") || key == QLatin1String("tickgreen") ||
               key == QLatin1String("tickdis")) {
        const QColor c =
            key == QLatin1String("tickdis") ? QColor(0xb0, 0xb0, 0xb0) : QColor(0x10, 0x90, 0x10);
        g.setPen(QPen(c, key == QLatin1String("tick") ? 3 : 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath path;
        path.moveTo(7, 17);
        path.lineTo(13, 24);
        path.lineTo(26, 8);
        g.drawPath(path);
    } else if (key == QLatin1String("noaudio")) {
        g.setPen(QPen(QColor(0xd0, 0, 0), 3));
        g.drawEllipse(QRectF(17, 17, 13, 13));
        g.drawLine(19, 28, 28, 19);
    } else if (key == QLatin1String("loop")) {
        g.setPen(QPen(QColor(0x10, 0x50, 0xc0), 2.5));
        g.drawArc(QRectF(16, 16, 14, 14), 30 * 16, 300 * 16);
    } else if (key == QLatin1String("locked")) {
        g.setBrush(QColor(0xe0, 0xb0, 0x20));
        g.setPen(QPen(Qt::black, 1));
        g.drawRect(QRectF(18.5, 22.5, 11, 8));
        g.setBrush(Qt::NoBrush);
        g.drawArc(QRectF(20, 16, 8, 12), 0, 180 * 16);
    } else if (key == QLatin1String("playingwhite")) {
        g.setBrush(Qt::white);
        g.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
        QPolygonF tri;
        tri << QPointF(9, 6) << QPointF(27, 16) << QPointF(9, 26);
        g.drawPolygon(tri);
    } else if (key == QLatin1String("exclamation")) {
        g.setBrush(QColor(0xf0, 0xc0, 0x10));
        g.setPen(QPen(Qt::black, 1));
        QPolygonF tri;
        tri << QPointF(16, 3) << QPointF(30, 28) << QPointF(2, 28);
        g.drawPolygon(tri);
        g.setPen(QPen(Qt::black, 3));
        g.drawLine(16, 11, 16, 20);
        g.drawPoint(16, 24);
    } else {
        return QPixmap();
    }
    return p;
}

QImage sheet()
{
    QImage img(2 * kShapeCell, 4 * kShapeCell, QImage::Format_RGB32);
    img.fill(QColor(0xBF, 0xBF, 0xFF)); // &HFFBFBF
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing, false);
    auto cell = [&](int shape, const QColor& c, bool round) {
        const QPoint at = ShapeCell(shape);
        const QRect r(at.x() + 1, at.y() + 1, kShapeCell - 2, kShapeCell - 2);
        g.setPen(QPen(c.darker(170), 2));
        g.setBrush(c);
        if (round)
            g.drawEllipse(r);
        else
            g.drawRoundedRect(r, 8, 8);
    };
    cell(1, QColor(0xff, 0x00, 0x00), true);  // intro, phase 5: red
    cell(2, QColor(0x80, 0xff, 0x80), true);  // intro, phase 10: green
    cell(3, QColor(0xff, 0xff, 0x00), false); // last 9 seconds: yellow
    cell(4, QColor(0xff, 0x00, 0x00), false); // last 5 seconds: red
    return img;
}

} // namespace

const QPixmap& Image(const QString& Key)
{
    static QHash<QString, QPixmap> cache;
    auto it = cache.find(Key);
    if (it == cache.end())
        it = cache.insert(Key, draw(Key));
    return *it;
}

const QImage& ShapeSheet()
{
    static const QImage s = sheet();
    return s;
}

QPoint ShapeCell(int32_t Shape)
{
    switch (Shape) {
    case 1:
        return {0, 54};
    case 2:
        return {0, 108};
    case 3:
        return {54, 0};
    case 4:
        return {54, 54};
    default:
        return {-1, -1};
    }
}

QColor Colour(int32_t Bgr)
{
    const auto v = static_cast<uint32_t>(Bgr);
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

} // namespace DashImages
