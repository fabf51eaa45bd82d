#include "logview/LogImageLists.h"

#include "controls/input/GifWriter.h"
#include "platform/os/Folders.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

bool cLogImageList::Load(const QStringList& Keys)
{
    mMissing.clear();
    for (const QString& key : Keys) {
        const QString path = kzos::findResource(QStringLiteral("logview/%1/%2.png").arg(mName, key));
        QImage image;
        if (path.isEmpty() || !image.load(path)) {
            mMissing.append(key);
            continue;
        }
        mImages.insert(key, image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    return mMissing.isEmpty();
}

namespace LogImageLists {

QStringList Keys32()
{
    return {QStringLiteral("time"),         QStringLiteral("cart"),         QStringLiteral("link"),
            QStringLiteral("advertpound"),  QStringLiteral("advertdollar"), QStringLiteral("adverteuro"),
            QStringLiteral("hardware"),     QStringLiteral("song"),         QStringLiteral("notes"),
            QStringLiteral("voicelink"),    QStringLiteral("command"),      QStringLiteral("splitgroup"),
            QStringLiteral("splitadvert"),  QStringLiteral("autohook"),     QStringLiteral("newsstory"),
            QStringLiteral("newsaudio"),    QStringLiteral("twitter"),      QStringLiteral("facebook"),
            QStringLiteral("twitface"),     QStringLiteral("cross"),        QStringLiteral("locked"),
            QStringLiteral("tickgreen"),    QStringLiteral("tickdis"),      QStringLiteral("tick"),
            QStringLiteral("advgodis"),     QStringLiteral("greycircle"),   QStringLiteral("yellowplus3"),
            QStringLiteral("advstop"),      QStringLiteral("redsquare"),    QStringLiteral("redcircle"),
            QStringLiteral("advgo"),        QStringLiteral("greencircle"),  QStringLiteral("advseg"),
            QStringLiteral("yellowplus"),   QStringLiteral("yellowcircle"), QStringLiteral("noaudio"),
            QStringLiteral("playingwhite"), QStringLiteral("nextwhite"),    QStringLiteral("playingblue"),
            QStringLiteral("exclamation"),  QStringLiteral("power"),        QStringLiteral("powerdis")};
}

QStringList Keys16()
{
    return {QStringLiteral("info"), QStringLiteral("infodis"), QStringLiteral("hook"),
            QStringLiteral("loop")};
}

QStringList Keys44()
{
    return {QStringLiteral("info"), QStringLiteral("abandon")};
}

QStringList KeysSegueArrow()
{
    return {QStringLiteral("top"), QStringLiteral("middle"), QStringLiteral("bottom")};
}

QStringList KeysTabButtons()
{
    QStringList keys;
    for (const char* base : {"loggoto", "logcarts", "dbinfo", "bfmovecart", "logsuggestitem", "logpreview",
                             "dbcue", "logsegedit"})
        for (const char* look : {"", "hi", "dis"})
            keys.append(QString::fromLatin1(base) + QString::fromLatin1(look));
    return keys;
}

QSize ListSize(const QString& List)
{
    if (List == QLatin1String("imgList16"))
        return {16, 16};
    if (List == QLatin1String("imgList44"))
        return {44, 44};
    if (List == QLatin1String("imgListSegueArrow"))
        return {60, 31};
    return {32, 32};
}

namespace {

// A rounded badge with a symbol, the look of the type icons.
void badge(QPainter& p, const QRectF& r, const QColor& fill)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, fill.lighter(135));
    g.setColorAt(1, fill.darker(115));
    p.setPen(QPen(fill.darker(170), 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 5, 5);
}

void circle(QPainter& p, double s, const QColor& fill)
{
    QRadialGradient g(QPointF(s * 0.4, s * 0.35), s * 0.55);
    g.setColorAt(0, fill.lighter(160));
    g.setColorAt(1, fill.darker(110));
    p.setPen(QPen(fill.darker(180), 1));
    p.setBrush(g);
    p.drawEllipse(QRectF(s * 0.19, s * 0.19, s * 0.62, s * 0.62));
}

void text(QPainter& p, const QRectF& r, const QString& t, const QColor& c, double size, bool bold = true)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(static_cast<int>(size));
    f.setBold(bold);
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, Qt::AlignCenter, t);
}

void plus(QPainter& p, double s, const QColor& c, double w)
{
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s / 2, s * 0.3), QPointF(s / 2, s * 0.7));
    p.drawLine(QPointF(s * 0.3, s / 2), QPointF(s * 0.7, s / 2));
}

void tickMark(QPainter& p, double s, const QColor& c, double w)
{
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(s * 0.22, s * 0.55);
    path.lineTo(s * 0.42, s * 0.75);
    path.lineTo(s * 0.8, s * 0.28);
    p.drawPath(path);
}

void playTriangles(QPainter& p, double s, const QColor& c, bool next)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    if (next) {
        p.drawPolygon(
            QPolygonF({QPointF(s * 0.2, s * 0.25), QPointF(s * 0.55, s * 0.5), QPointF(s * 0.2, s * 0.75)}));
        p.drawPolygon(
            QPolygonF({QPointF(s * 0.5, s * 0.25), QPointF(s * 0.85, s * 0.5), QPointF(s * 0.5, s * 0.75)}));
    } else {
        p.drawPolygon(
            QPolygonF({QPointF(s * 0.25, s * 0.2), QPointF(s * 0.82, s * 0.5), QPointF(s * 0.25, s * 0.8)}));
    }
}

void drawTabButton(QPainter& p, const QString& key)
{
    QString base = key;
    QString look;
    for (const char* l : {"hi", "dis"})
        if (key.endsWith(QLatin1String(l)) && key != QLatin1String("logsegedit")) {
            base = key.left(key.size() - static_cast<int>(qstrlen(l)));
            look = QString::fromLatin1(l);
        }
    const QColor ink = look == QLatin1String("dis")  ? QColor(0x9a, 0x9a, 0x9a)
                       : look == QLatin1String("hi") ? QColor(0x1e, 0x5a, 0xc8)
                                                     : QColor(0x30, 0x30, 0x30);
    p.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (base == QLatin1String("loggoto")) {
        p.drawEllipse(QRectF(5, 5, 22, 22));
        p.drawLine(QPointF(16, 16), QPointF(16, 9));
        p.drawLine(QPointF(16, 16), QPointF(21, 19));
    } else if (base == QLatin1String("logcarts")) {
        p.drawRect(QRectF(5, 8, 22, 16));
        p.drawLine(QPointF(5, 14), QPointF(27, 14));
    } else if (base == QLatin1String("dbinfo")) {
        p.drawRect(QRectF(7, 4, 18, 24));
        for (int y = 10; y <= 22; y += 4)
            p.drawLine(QPointF(11, y), QPointF(21, y));
    } else if (base == QLatin1String("bfmovecart")) {
        p.drawLine(QPointF(6, 11), QPointF(26, 11));
        p.drawLine(QPointF(20, 6), QPointF(26, 11));
        p.drawLine(QPointF(6, 21), QPointF(26, 21));
        p.drawLine(QPointF(6, 21), QPointF(12, 26));
    } else if (base == QLatin1String("logsuggestitem")) {
        p.drawEllipse(QRectF(9, 4, 14, 14));
        p.drawLine(QPointF(13, 22), QPointF(19, 22));
        p.drawLine(QPointF(14, 26), QPointF(18, 26));
    } else if (base == QLatin1String("logpreview")) {
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({QPointF(10, 6), QPointF(26, 16), QPointF(10, 26)}));
    } else if (base == QLatin1String("dbcue")) {
        p.drawLine(QPointF(8, 6), QPointF(8, 26));
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({QPointF(13, 8), QPointF(26, 16), QPointF(13, 24)}));
    } else {
        for (int x = 4; x <= 28; x += 4) {
            const int hgt = 4 + (x * 7) % 11;
            p.drawLine(QPointF(x, 16 - hgt / 2.0), QPointF(x, 16 + hgt / 2.0));
        }
    }
}

void drawSegueArrow(QPainter& p, const QString& key)
{
    const QColor c(0xF0, 0xA0, 0x20);
    p.setPen(QPen(c.darker(150), 1));
    p.setBrush(c);
    // The shaft runs down x 8..16; the top joins from the right, the bottom points back.
    if (key == QLatin1String("top")) {
        p.drawRect(QRectF(8, 12, 8, 19));
        p.drawRect(QRectF(8, 12, 44, 7));
    } else if (key == QLatin1String("middle")) {
        p.drawRect(QRectF(8, 0, 8, 31));
    } else {
        p.drawRect(QRectF(8, 0, 8, 16));
        p.drawRect(QRectF(8, 9, 34, 7));
        p.drawPolygon(QPolygonF({QPointF(40, 2), QPointF(56, 12.5), QPointF(40, 23)}));
    }
}

void draw32(QPainter& p, const QString& k, double s)
{
    const QRectF r(2, 2, s - 4, s - 4);
    const QColor white(Qt::white);
    if (k == QLatin1String("time")) {
        badge(p, r, QColor(0x5b, 0x7b, 0xb1));
        p.setPen(QPen(white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(8, 8, 16, 16));
        p.drawLine(QPointF(16, 16), QPointF(16, 10));
        p.drawLine(QPointF(16, 16), QPointF(20, 18));
    } else if (k == QLatin1String("cart")) {
        badge(p, r, QColor(0x3d, 0x8c, 0x5a));
        p.setPen(QPen(white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(7, 7, 18, 18));
        p.setBrush(white);
        p.drawEllipse(QRectF(14, 14, 4, 4));
    } else if (k == QLatin1String("link")) {
        badge(p, r, QColor(0x8a, 0x5c, 0xb8));
        p.setPen(QPen(white, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(6, 12, 11, 8), 4, 4);
        p.drawRoundedRect(QRectF(15, 12, 11, 8), 4, 4);
    } else if (k.startsWith(QLatin1String("advert"))) {
        badge(p, r, QColor(0xc8, 0x8a, 0x1e));
        const QString sym = k == QLatin1String("advertdollar") ? QStringLiteral("$")
                            : k == QLatin1String("adverteuro") ? QString(QChar(0x20AC))
                                                               : QString(QChar(0x00A3));
        text(p, r, sym, white, 20);
    } else if (k == QLatin1String("hardware")) {
        badge(p, r, QColor(0x6b, 0x6b, 0x6b));
        p.setPen(QPen(white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(9, 9, 14, 14));
        for (int i = 11; i <= 21; i += 5) {
            p.drawLine(QPointF(i, 5), QPointF(i, 9));
            p.drawLine(QPointF(i, 23), QPointF(i, 27));
        }
    } else if (k == QLatin1String("song")) {
        badge(p, r, QColor(0x2e, 0x6f, 0xc0));
        p.setPen(QPen(white, 2));
        p.setBrush(white);
        p.drawEllipse(QRectF(8, 19, 7, 6));
        p.drawEllipse(QRectF(18, 17, 7, 6));
        p.drawLine(QPointF(14.5, 22), QPointF(14.5, 8));
        p.drawLine(QPointF(24.5, 20), QPointF(24.5, 6));
        p.drawLine(QPointF(14.5, 8), QPointF(24.5, 6));
    } else if (k == QLatin1String("notes")) {
        badge(p, r, QColor(0xd9, 0xc2, 0x5a));
        p.setPen(QPen(QColor(0x50, 0x40, 0x10), 1.5));
        for (int y = 10; y <= 22; y += 4)
            p.drawLine(QPointF(8, y), QPointF(24, y));
    } else if (k == QLatin1String("voicelink")) {
        badge(p, r, QColor(0xc0, 0x3a, 0x3a));
        p.setPen(QPen(white, 2));
        p.setBrush(white);
        p.drawRoundedRect(QRectF(12, 6, 8, 13), 4, 4);
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(9, 10, 14, 13), 180 * 16, 180 * 16);
        p.drawLine(QPointF(16, 23), QPointF(16, 26));
    } else if (k == QLatin1String("command")) {
        badge(p, r, QColor(0x40, 0x40, 0x48));
        text(p, r, QStringLiteral(">_"), QColor(0x80, 0xff, 0x80), 13);
    } else if (k == QLatin1String("splitgroup") || k == QLatin1String("splitadvert")) {
        badge(p, r, k == QLatin1String("splitgroup") ? QColor(0x2a, 0x8f, 0x8f) : QColor(0xb0, 0x6a, 0x20));
        p.setPen(QPen(white, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 16), QPointF(15, 16));
        p.drawLine(QPointF(15, 16), QPointF(24, 9));
        p.drawLine(QPointF(15, 16), QPointF(24, 23));
    } else if (k == QLatin1String("autohook")) {
        badge(p, r, QColor(0x3a, 0x9a, 0xa8));
        p.setPen(QPen(white, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(18, 6), QPointF(18, 18));
        p.drawArc(QRectF(10, 12, 8, 12), 180 * 16, 180 * 16);
    } else if (k == QLatin1String("newsstory") || k == QLatin1String("newsaudio")) {
        badge(p, r, k == QLatin1String("newsstory") ? QColor(0x99, 0x33, 0x55) : QColor(0x77, 0x33, 0x99));
        text(p, r, QStringLiteral("N"), white, 18);
    } else if (k == QLatin1String("twitter") || k == QLatin1String("facebook") ||
               k == QLatin1String("twitface")) {
        badge(p, r, k == QLatin1String("facebook") ? QColor(0x3b, 0x59, 0x98) : QColor(0x1d, 0x9b, 0xf0));
        text(p, r,
             k == QLatin1String("facebook")   ? QStringLiteral("f")
             : k == QLatin1String("twitface") ? QStringLiteral("t/f")
                                              : QStringLiteral("t"),
             white, k == QLatin1String("twitface") ? 12 : 20);
    } else if (k == QLatin1String("cross")) {
        p.setPen(QPen(QColor(0xd0, 0x10, 0x10), 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(7, 7), QPointF(s - 7, s - 7));
        p.drawLine(QPointF(s - 7, 7), QPointF(7, s - 7));
    } else if (k == QLatin1String("locked")) {
        p.setPen(QPen(QColor(0x50, 0x50, 0x50), 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(11, 5, 10, 12), 0, 180 * 16);
        p.drawLine(QPointF(11, 11), QPointF(11, 15));
        p.drawLine(QPointF(21, 11), QPointF(21, 15));
        p.setPen(QPen(QColor(0x60, 0x48, 0x10), 1));
        p.setBrush(QColor(0xe0, 0xb0, 0x30));
        p.drawRoundedRect(QRectF(8, 15, 16, 12), 2, 2);
    } else if (k == QLatin1String("tickgreen") || k == QLatin1String("tickdis") ||
               k == QLatin1String("tick")) {
        const QColor c = k == QLatin1String("tickdis") ? QColor(0xa8, 0xa8, 0xa8) : QColor(0x10, 0xa0, 0x30);
        if (k != QLatin1String("tick"))
            tickMark(p, s, c.darker(130), 5);
        tickMark(p, s, c, k == QLatin1String("tick") ? 3.5 : 3);
    } else if (k == QLatin1String("greycircle")) {
        circle(p, s, QColor(0x9a, 0x9a, 0x9a));
    } else if (k == QLatin1String("redcircle")) {
        circle(p, s, QColor(0xd8, 0x20, 0x20));
    } else if (k == QLatin1String("greencircle")) {
        circle(p, s, QColor(0x20, 0xb0, 0x30));
    } else if (k == QLatin1String("yellowcircle")) {
        circle(p, s, QColor(0xf0, 0xc8, 0x10));
    } else if (k == QLatin1String("redsquare")) {
        p.setPen(QPen(QColor(0x80, 0x10, 0x10), 1));
        p.setBrush(QColor(0xd8, 0x20, 0x20));
        p.drawRoundedRect(QRectF(s * 0.22, s * 0.22, s * 0.56, s * 0.56), 2, 2);
    } else if (k == QLatin1String("yellowplus") || k == QLatin1String("yellowplus3")) {
        circle(p, s, QColor(0xf0, 0xc8, 0x10));
        plus(p, s, QColor(0x60, 0x48, 0x00), k == QLatin1String("yellowplus3") ? 3.5 : 2.5);
    } else if (k.startsWith(QLatin1String("adv"))) {
        // Advert-style end icons: a square with STOP, GO or SEG.
        const QColor c = k == QLatin1String("advstop")  ? QColor(0xd8, 0x20, 0x20)
                         : k == QLatin1String("advgo")  ? QColor(0x20, 0xb0, 0x30)
                         : k == QLatin1String("advseg") ? QColor(0xe0, 0xb0, 0x10)
                                                        : QColor(0xa0, 0xa0, 0xa0);
        badge(p, QRectF(4, 8, s - 8, s - 16), c);
        text(p, QRectF(4, 8, s - 8, s - 16),
             k == QLatin1String("advstop")  ? QStringLiteral("STOP")
             : k == QLatin1String("advseg") ? QStringLiteral("SEG")
                                            : QStringLiteral("GO"),
             white, 9);
    } else if (k == QLatin1String("noaudio")) {
        p.setPen(QPen(QColor(0xc0, 0x10, 0x10), 1));
        p.setBrush(QColor(0xff, 0xff, 0xff, 220));
        p.drawEllipse(QRectF(s * 0.55, s * 0.55, s * 0.42, s * 0.42));
        p.setPen(QPen(QColor(0xc0, 0x10, 0x10), 2));
        p.drawLine(QPointF(s * 0.62, s * 0.62), QPointF(s * 0.9, s * 0.9));
    } else if (k == QLatin1String("playingwhite")) {
        playTriangles(p, s, white, false);
    } else if (k == QLatin1String("nextwhite")) {
        playTriangles(p, s, white, true);
    } else if (k == QLatin1String("playingblue")) {
        playTriangles(p, s, QColor(0x20, 0x60, 0xe0), false);
    } else if (k == QLatin1String("exclamation")) {
        p.setPen(QPen(QColor(0x90, 0x60, 0x00), 1));
        p.setBrush(QColor(0xf8, 0xc8, 0x20));
        p.drawPolygon(QPolygonF({QPointF(s / 2, 4), QPointF(s - 3, s - 5), QPointF(3, s - 5)}));
        text(p, QRectF(0, 8, s, s - 12), QStringLiteral("!"), Qt::black, 16);
    } else if (k == QLatin1String("power") || k == QLatin1String("powerdis")) {
        const QColor c = k == QLatin1String("power") ? QColor(0x20, 0xa0, 0x30) : QColor(0xa0, 0xa0, 0xa0);
        p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(7, 8, 18, 18), 120 * 16, 300 * 16);
        p.drawLine(QPointF(16, 5), QPointF(16, 16));
    }
}

void drawInfo(QPainter& p, double s, bool enabled)
{
    const QColor c = enabled ? QColor(0x1e, 0x64, 0xc8) : QColor(0xb0, 0xb0, 0xb0);
    p.setPen(QPen(c.darker(140), 1));
    p.setBrush(c);
    p.drawEllipse(QRectF(1, 1, s - 2, s - 2));
    text(p, QRectF(0, 0, s, s), QStringLiteral("i"), Qt::white, s * 0.7);
}

} // namespace

QImage DrawIcon(const QString& List, const QString& Key)
{
    const QSize size = ListSize(List);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(List == QLatin1String("imgListTabButtons") ? QColor(0xC0, 0xC0, 0xC0)
                                                          : QColor(Qt::transparent));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double s = size.width();
    if (List == QLatin1String("imgListTabButtons")) {
        drawTabButton(p, Key);
    } else if (List == QLatin1String("imgListSegueArrow")) {
        drawSegueArrow(p, Key);
    } else if (List == QLatin1String("imgList16")) {
        if (Key.startsWith(QLatin1String("info"))) {
            drawInfo(p, s, Key == QLatin1String("info"));
        } else if (Key == QLatin1String("hook")) {
            p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawLine(QPointF(10, 2), QPointF(10, 10));
            p.drawArc(QRectF(4, 6, 6, 8), 180 * 16, 180 * 16);
        } else {
            p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(2, 3, 12, 10), 30 * 16, 300 * 16);
            p.setBrush(QColor(0x30, 0x30, 0x30));
            p.drawPolygon(QPolygonF({QPointF(11, 2), QPointF(15, 5), QPointF(11, 7)}));
        }
    } else if (List == QLatin1String("imgList44")) {
        if (Key == QLatin1String("info")) {
            drawInfo(p, s, true);
        } else {
            p.setPen(QPen(QColor(0x90, 0x10, 0x10), 1));
            p.setBrush(QColor(0xd0, 0x20, 0x20));
            QPolygonF oct;
            for (int i = 0; i < 8; ++i) {
                const double a = (22.5 + 45 * i) * M_PI / 180;
                oct << QPointF(s / 2 + std::cos(a) * s * 0.47, s / 2 + std::sin(a) * s * 0.47);
            }
            p.drawPolygon(oct);
            p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(s * 0.32, s * 0.32), QPointF(s * 0.68, s * 0.68));
            p.drawLine(QPointF(s * 0.68, s * 0.32), QPointF(s * 0.32, s * 0.68));
        }
    } else {
        draw32(p, Key, s);
    }
    return image;
}

namespace {

// The animation's colours; index 0 is transparent, so the panel shows through.
constexpr uint32_t kSearchColours[] = {0x000000, 0xD8E0EC, 0x8898B8, 0x24406C, 0xB8E4F8, 0xFFFFFF, 0x70503A};
constexpr int kSearchFrames = 16;

// One frame: three log lines, and a magnifier passing over them, there and back.
QImage searchFrame(int Frame, QSize Size)
{
    QImage image(Size, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(kSearchColours[0]));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    auto c = [](int i) { return QColor::fromRgb(kSearchColours[i]); };
    const int w = Size.width(), h = Size.height();
    for (int row = 0; row < 3; ++row) {
        const int y = 10 + row * 14;
        p.setPen(Qt::NoPen);
        p.setBrush(c(1));
        p.drawRect(8, y, w - 16, 9);
        p.setBrush(c(2));
        p.drawRect(12, y + 3, 14, 3);
        p.drawRect(32, y + 3, w / 3 + row * 9, 3);
    }
    // Frames 0..7 go right, 8..15 come back.
    const int step = Frame < kSearchFrames / 2 ? Frame : kSearchFrames - 1 - Frame;
    const int r = h / 3;
    const int cx = 8 + r + step * (w - 16 - 2 * r - 16) / (kSearchFrames / 2 - 1);
    const int cy = h / 2 - 4;
    p.setPen(QPen(c(6), 5));
    p.drawLine(cx + r * 7 / 10, cy + r * 7 / 10, cx + r + 6, cy + r + 6);
    p.setPen(QPen(c(3), 3));
    p.setBrush(c(4));
    p.drawEllipse(QPoint(cx, cy), r, r);
    p.setPen(QPen(c(5), 2));
    p.drawArc(QRect(cx - r / 2, cy - r / 2, r, r), 100 * 16, 70 * 16);
    return image;
}

} // namespace

QByteArray SearchAnimation()
{
    const QSize size(160, 56);
    brenlow::gif::GifPalette palette{};
    const uint32_t count = sizeof(kSearchColours) / sizeof(kSearchColours[0]);
    for (uint32_t i = 0; i < count; ++i)
        palette[i] = kSearchColours[i];
    palette[256] = count;
    std::vector<brenlow::gif::GifAnimationFrame> frames(kSearchFrames);
    for (int k = 0; k < kSearchFrames; ++k) {
        const QImage frame = searchFrame(k, size);
        std::vector<uint8_t>& pixels = frames[size_t(k)].Pixels;
        pixels.resize(size_t(size.width()) * size_t(size.height()));
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const uint32_t rgb = frame.pixel(x, y) & 0xFFFFFF;
                uint8_t index = 0;
                for (uint32_t i = 0; i < count; ++i)
                    if (kSearchColours[i] == rgb)
                        index = uint8_t(i);
                pixels[size_t(y) * size_t(size.width()) + size_t(x)] = index;
            }
        // Shown for 80 ms, then restored to the background.
        frames[size_t(k)].DelayCs = 8;
        frames[size_t(k)].Disposal = 2;
    }
    // Index 0 is transparent; the animation loops for ever.
    return brenlow::gif::EncodeAnimatedGif(frames, size.width(), size.height(), palette, true, 0);
}

} // namespace LogImageLists
