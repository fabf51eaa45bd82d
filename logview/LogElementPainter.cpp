#include "logview/LogElementPainter.h"

#include "platform/os/VbNumbers.h"
#include "platform/os/VbUnits.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace LogElementPainter {

QString TruncateToWidth(const QFontMetrics& Metrics, const QString& Text, int Width)
{
    if (Metrics.horizontalAdvance(Text) <= Width)
        return Text;
    qsizetype lastBlank = -1;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (Text.at(i) == QLatin1Char(' '))
            lastBlank = i;
        if (Metrics.horizontalAdvance(Text.left(i + 1)) > Width)
            return lastBlank >= 0 ? Text.left(lastBlank) : Text.left(i);
    }
    return Text;
}

void DrawLogElement(QPainter* Painter, const QFontMetrics& Metrics, int SW, int SH, tyLogDisplayElement& e,
                    int LineTop, int LineHeight, bool LayoutWhenEmpty)
{
    if ((e.Left < 0 && e.Right < 0) || (e.Top < 0 && e.Bottom < 0))
        return;
    int a = 0;
    int b = 0;
    QString printed;
    enum { None, Text, Image, Picture } kind = None;
    if (!e.Text.isEmpty()) {
        const int available = e.Width > 0 ? e.Width : SW - e.Right - e.Left;
        printed = available > 0 ? TruncateToWidth(Metrics, e.Text, available) : e.Text;
        a = Metrics.horizontalAdvance(printed);
        b = Metrics.height();
        kind = Text;
    } else if (!e.ListImage.isNull()) {
        a = e.ListImage.width();
        b = e.ListImage.height();
        kind = Image;
    } else if (!e.Picture.isNull()) {
        a = e.Picture.width();
        b = e.Picture.height();
        kind = Picture;
    } else if (!LayoutWhenEmpty) {
        return;
    }

    if (e.Width < 0)
        e.Width = (e.Left < 0 || e.Right < 0) ? a : SW - e.Right - e.Left;
    if (e.Height < 0)
        e.Height = (e.Top < 0 || e.Bottom < 0) ? b : SH - e.Bottom - e.Top;

    int x = e.DrawnLeft;
    if (e.HAlign == 0)
        x = e.Left >= 0 ? e.Left : SW - e.Right;
    else if (e.HAlign == 1)
        x = e.Left >= 0 ? e.Left - a : SW - e.Right - a;
    e.DrawnLeft = x;
    e.DrawnRight = x + e.Width;

    int y = e.DrawnTop;
    if (e.VAlign == 0 || e.VAlign == 1) {
        y = e.Top >= 0 ? LineTop + e.Top : LineTop + LineHeight - e.Bottom;
        if (e.VAlign == 1)
            y -= b;
    } else if (e.VAlign == 2) {
        y = static_cast<int>(kzos::roundHalfEven((LineHeight - std::max(e.Bottom, 0) - b) / 2.0)) +
            std::max(e.Top, 0) + LineTop;
    }
    e.DrawnTop = y;
    e.DrawnBottom = y + e.Height;

    if (!Painter)
        return;
    switch (kind) {
    case Text: {
        QFont font = Painter->font();
        if (font.strikeOut() != e.Strikethrough) {
            font.setStrikeOut(e.Strikethrough);
            Painter->setFont(font);
        }
        Painter->setPen(kzos::vbColorToQColor(e.ForeColor));
        Painter->drawText(x, y + Metrics.ascent(), printed);
        break;
    }
    case Image:
        Painter->drawImage(x, y, e.ListImage);
        break;
    case Picture: {
        Painter->drawImage(QRect(x, y, e.Width, e.Height), e.Picture);
        // Soft corners in the line's colour.
        Painter->setPen(kzos::vbColorToQColor(e.BackColor));
        const int r = x + e.Width;
        const int btm = y + e.Height;
        Painter->drawLine(x, y, x + 1, y);
        Painter->drawPoint(x, y + 1);
        Painter->drawLine(r - 2, y, r - 1, y);
        Painter->drawPoint(r - 1, y + 1);
        Painter->drawLine(x, btm - 1, x + 1, btm - 1);
        Painter->drawPoint(x, btm - 2);
        Painter->drawLine(r - 2, btm - 1, r - 1, btm - 1);
        Painter->drawPoint(r - 1, btm - 2);
        break;
    }
    case None:
        break;
    }
}

} // namespace LogElementPainter
