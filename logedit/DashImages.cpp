/*
 * Supplies the dashboard's pictures and colours. Icons are drawn on first request and kept by key,
 * and the shapes sheet is painted once and then reused. ShapeCell fixes where each shape lies, for
 * the painting here as well as for callers that cut a shape out.
 */
#include "logedit/DashImages.h"

#include "logview/LogImageLists.h"

#include <QHash>
#include <QPainter>

namespace DashImages {

namespace {

// The log list's art: 32-pixel keys first, then the 16-pixel ones.
QPixmap draw(const QString& key)
{
    if (LogImageLists::Keys32().contains(key))
        return QPixmap::fromImage(LogImageLists::DrawIcon(QStringLiteral("imgList32"), key));
    if (LogImageLists::Keys16().contains(key))
        return QPixmap::fromImage(LogImageLists::DrawIcon(QStringLiteral("imgList16"), key));
    return QPixmap();
}

QImage sheet()
{
    QImage img(2 * kShapeCell, 4 * kShapeCell, QImage::Format_RGB32);
    img.fill(QColor(0xBF, 0xBF, 0xFF)); // &HFFBFBF
    QPainter g(&img);
    // The sheet has no alpha channel and relies on its key colour, so smoothed edges would leave a
    // fringe of mixed colours.
    g.setRenderHint(QPainter::Antialiasing, false);
    auto cell = [&](int shape, const QColor& c, bool round) {
        const QPoint at = ShapeCell(shape);
        // The inset leaves room in the cell for the outer half of the two-pixel outline.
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
    // An unknown key is stored too, as a null pixmap, so it is looked up just once.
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
    // Red is the low byte: 0xFF is pure red, 0xFFFF yellow. The top byte is ignored.
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

} // namespace DashImages
