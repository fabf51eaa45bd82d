/*
 * Lays out and draws one dashboard row. UpdateDashLogSizeDisplay works out column templates from
 * the font and row width; DrawDashRow copies them, adjusts the copies to the row and passes each
 * piece to DrawDashElement, which places it and records its edges. The pieces on the right must be
 * drawn before title and artist, because their recorded left edges set how far those texts may
 * run. All output goes through the canvas callbacks, which PainterCanvas connects to a QPainter.
 */
#include "logedit/DashLayout.h"

#include "logedit/DashFormat.h"
#include "logedit/DashImages.h"
#include "platform/os/VbNumbers.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace {

int32_t rnd(double v)
{
    return static_cast<int32_t>(kzos::roundHalfEven(v));
}

// Clearing both margins makes the piece sit in the middle of the full row height; a first-row Top
// of 5 would otherwise push it down.
void centre(tyDashColumn& c)
{
    c.VAlign = 2;
    c.Top = 0;
    c.Bottom = 0;
}

tyDashElement element(const tyDashColumn& c, const tyDashPiece& p)
{
    tyDashElement e;
    e.Column = c;
    e.Piece = p;
    return e;
}

} // namespace

// A margin of -1 is unset, and a width or height of -1 is taken from the content or from the two
// margins. 0 is a real value.
tyDashColumn DashColumn(int32_t h, int32_t v, int32_t l, int32_t r, int32_t t, int32_t b, int32_t w,
                        int32_t ht, bool narrow)
{
    tyDashColumn c;
    c.HAlign = h;
    c.VAlign = v;
    c.Left = l;
    c.Right = r;
    c.Top = t;
    c.Bottom = b;
    c.Width = w;
    c.Height = ht;
    c.Narrow = narrow;
    return c;
}

// With b = 30, c = 16 and P = 26 the title starts at 30 + 72 + 32 + 26 + 5 = 165 with a right
// margin of 88, and the artist line lies at 5 + 16 + 2 = 23.
tyDashTemplates UpdateDashLogSizeDisplay(const QFont& ItemFont, int32_t RowWidth,
                                         const QStringList& PlayerCaptions)
{
    tyDashTemplates t;
    const QFontMetricsF m(ItemFont);
    t.b = rnd(m.horizontalAdvance(DashFormat::FormatSeconds(0, 2)));
    t.c = rnd(m.height());
    t.Narrow = RowWidth <= 600;
    t.P = 26;
    // One long caption widens the space for the whole set, so titles stay aligned between rows.
    for (const QString& caption : PlayerCaptions)
        if (caption.size() > 1)
            t.P = 52;
    const bool n = t.Narrow;
    const int32_t b = t.b;
    t.BigText = DashColumn(0, 0, b + 72, -1, 3, -1, -1, -1, false);
    t.TypeIcon = DashColumn(0, 0, 6, -1, 0, -1, 32, 32, n);
    t.Time = DashColumn(0, 0, 62, -1, 5, -1, -1, -1, n);
    t.Title = DashColumn(0, 0, (b + 72) + 32 + t.P + 5, b + 58, 5, -1, -1, -1, n);
    t.Artist = DashColumn(0, 0, t.Title.Left, t.Title.Right, t.Title.Top + t.c + 2, -1, -1, -1, n);
    t.CartNumber = DashColumn(0, 0, 65, -1, t.Artist.Top, t.Artist.Bottom, -1, -1, n);
    t.Notes = DashColumn(0, 0, 44, -1, 5, -1, -1, -1, n);
    t.Length = DashColumn(1, 0, -1, 40, 5, -1, -1, -1, n);
    // The zero width and height count as set, so the recorded box has no extent; DrawDashRow reads
    // just its left edge.
    t.StruckLength = DashColumn(1, 0, -1, b + 140, 5, -1, 0, 0, n);
    t.Intro = DashColumn(1, 2, -1, 160, 0, 0, -1, -1, n);
    t.EndIcon = DashColumn(1, 2, -1, 2, 0, 1, 32, 32, n);
    // Right-aligned: the ending ends just before the length instead of running into it.
    t.Ending = DashColumn(1, 0, -1, b + 50, 5, -1, -1, -1, n);
    return t;
}

// Expects a fresh element: on false the edges and the Drawn flag are left as they were.
bool DrawDashElement(const tyDashCanvas& Canvas, tyDashElement& E, int32_t RowTop, int32_t RowBottom)
{
    const tyDashColumn& c = E.Column;
    // Each axis needs at least one margin to hang the piece on.
    if ((c.Left < 0 && c.Right < 0) || (c.Top < 0 && c.Bottom < 0))
        return false;
    QString text = E.Piece.Text;
    int32_t w = 0;
    int32_t h = 0;
    // Decided before truncation, so a text cut to nothing still counts as text. Text also wins
    // over an image in the same piece.
    const bool isText = !text.isEmpty();
    if (isText) {
        // Without positive room the text is left uncut.
        const int32_t room = Canvas.InnerWidth - c.Right - c.Left;
        if (room > 0 && Canvas.Truncate)
            text = Canvas.Truncate(text, room);
        const QSize s = Canvas.MeasureText ? Canvas.MeasureText(text) : QSize();
        w = s.width();
        h = s.height();
    } else if (!E.Piece.Image.isEmpty() && Canvas.ImageSize) {
        const QSize s = Canvas.ImageSize(E.Piece.Image);
        if (s.isEmpty())
            return false;
        w = s.width();
        h = s.height();
    } else {
        return false;
    }
    // An explicit width wins, then the content's width if a margin is unset, else the space
    // between the margins. It affects the recorded right edge, not the drawing.
    const int32_t width = c.Width >= 0                  ? c.Width
                          : (c.Left < 0 || c.Right < 0) ? w
                                                        : Canvas.InnerWidth - c.Right - c.Left;
    const int32_t height = c.Height >= 0                 ? c.Height
                           : (c.Top < 0 || c.Bottom < 0) ? h
                                                         : Canvas.InnerHeight - c.Bottom - c.Top;
    // The left margin wins if both are set. A right-aligned piece is pulled back by its content
    // width: in a row 600 wide, a right margin of 40 and a text of 30 give 600 - 40 - 30 = 530.
    int32_t left = c.Left >= 0 ? c.Left : Canvas.InnerWidth - c.Right;
    if (c.HAlign == 1)
        left -= w;
    int32_t top = 0;
    // A text 16 high in a row 40 high starts at (40 - 16) / 2 = 12.
    if (c.VAlign == 2) {
        const int32_t t = c.Top > 0 ? c.Top : 0;
        const int32_t b = c.Bottom > 0 ? c.Bottom : 0;
        top = RowTop + t + rnd((RowBottom - b - h) / 2.0);
    } else {
        top = c.Top >= 0 ? c.Top + RowTop : RowTop + RowBottom - c.Bottom;
        if (c.VAlign == 1)
            top -= h;
    }
    E.DrawnLeft = left;
    E.DrawnRight = left + width;
    E.DrawnTop = top;
    E.DrawnBottom = top + height;
    E.Drawn = true;
    if (isText) {
        if (Canvas.DrawText)
            Canvas.DrawText(left, top, text, E.Piece);
    } else if (Canvas.DrawImage) {
        // An image taller than the row can centre to a negative top; it is then drawn from the top
        // edge.
        Canvas.DrawImage(left, std::max(0, top), E.Piece.Image);
    }
    return true;
}

tyDashDrawnRow DrawDashRow(const tyDashCanvas& Canvas, const tyDashTemplates& T, int Row, const tyDashRow& R,
                           int32_t Row2Width)
{
    const int32_t W = Canvas.InnerWidth;
    const int32_t rowBottom = Canvas.InnerHeight;
    auto setFont = [&](int role) {
        if (Canvas.SetFont)
            Canvas.SetFont(role);
    };
    // These are copies, because the templates serve the other rows as well.
    tyDashColumn big = T.BigText, time = T.Time, title = T.Title, artist = T.Artist, length = T.Length,
                 ending = T.Ending, notes = T.Notes, endIcon = T.EndIcon, cart = T.CartNumber;
    if (Row > 1) {
        for (tyDashColumn* c : {&big, &time, &title, &artist, &length, &ending, &notes})
            centre(*c);
        if (R.ShareLine) {
            // Title and artist divide the space between the title's margins. With Row2Width 653
            // and margins 165 and 88 the artist starts 400 / 2 = 200 pixels further on, at 365.
            artist.Left = title.Left + rnd((Row2Width - title.Right - title.Left) / 2.0);
            artist.Top = title.Top;
            title.Right = rnd(Row2Width - artist.Left - 3.0);
        }
    } else {
        endIcon.VAlign = 0;
        endIcon.Top = 8;
        endIcon.Bottom = -1;
        if (R.CartNumberAtTime)
            cart.Left = time.Left;
    }

    tyDashElement eCart = element(cart, R.CartNumber), eTime = element(time, R.Time),
                  eBig = element(big, R.BigText), eLength = element(length, R.Length),
                  eStruck = element(T.StruckLength, R.StruckLength), eEnding = element(ending, R.Ending),
                  eIntro = element(T.Intro, R.Intro);
    // The font must be set before each draw, since the piece is measured with it. Italics reach
    // just the cart number and the time; the later calls replace them.
    setFont(Row == 1 && R.Italic ? 2 : 0);
    if (Row == 1 && R.DrawCartNumber)
        DrawDashElement(Canvas, eCart, 0, rowBottom);
    DrawDashElement(Canvas, eTime, 0, rowBottom);
    setFont(1);
    DrawDashElement(Canvas, eBig, 0, rowBottom);
    setFont(0);
    if (R.HasLength)
        DrawDashElement(Canvas, eLength, 0, rowBottom);
    if (R.ShowStruck)
        DrawDashElement(Canvas, eStruck, 0, rowBottom);
    if (R.HasLength) {
        DrawDashElement(Canvas, eEnding, 0, rowBottom);
        DrawDashElement(Canvas, eIntro, 0, rowBottom);
    }

    // The title stops 5 pixels before the nearest piece on its right. If the ending starts at 480
    // in a row 600 wide, the margin is 125 and the title may run to 475.
    if (Row == 1) {
        if (!R.Ending.Text.isEmpty())
            title.Right = W - eEnding.DrawnLeft + 5;
        else if (R.ShowStruck)
            title.Right = W - eStruck.DrawnLeft + 5;
        else
            title.Right = W - eLength.DrawnLeft + 5;
        artist.Right = title.Right;
    } else if (R.ShowStruck) {
        artist.Right = W - eStruck.DrawnLeft + 8;
    } else if (R.HasLength) {
        // Without an intro text the length is the nearest piece on the right.
        artist.Right = W - (eIntro.Drawn ? eIntro.DrawnLeft : eLength.DrawnLeft) + 8;
    }
    tyDashDrawnRow out;
    out.Title = element(title, R.Title);
    tyDashElement eArtist = element(artist, R.Artist);
    DrawDashElement(Canvas, out.Title, 0, rowBottom);
    DrawDashElement(Canvas, eArtist, 0, rowBottom);

    out.Notes = element(notes, R.Notes);
    DrawDashElement(Canvas, out.Notes, 0, rowBottom);
    out.TypeIcon = element(T.TypeIcon, R.TypeIcon);
    if (!R.TypeIcon.Image.isEmpty())
        DrawDashElement(Canvas, out.TypeIcon, 0, rowBottom);
    // Uses the type icon's column and is drawn after it, so the lock lies on top.
    if (R.Locked) {
        tyDashPiece lock;
        lock.Image = QStringLiteral("locked");
        tyDashElement eLock = element(T.TypeIcon, lock);
        DrawDashElement(Canvas, eLock, 0, rowBottom);
    }
    // Filled in even when no icon is drawn; the Drawn flag tells a hit test whether the edges
    // count.
    out.EndIcon = element(endIcon, R.EndIcon);
    if (!R.EndIcon.Image.isEmpty() && R.EndIconFlag) {
        DrawDashElement(Canvas, out.EndIcon, 0, rowBottom);
        if (!R.EndOverlay.Image.isEmpty()) {
            tyDashElement overlay = element(endIcon, R.EndOverlay);
            DrawDashElement(Canvas, overlay, 0, rowBottom);
        }
    }
    // 37 pixels before the title is b + 72 + P, just past the space kept for the player caption.
    if (R.Playing && Canvas.DrawImage)
        Canvas.DrawImage(title.Left - 37, out.Title.DrawnTop + 2, QStringLiteral("playingwhite"));
    return out;
}

tyDashCanvas PainterCanvas(QPainter& Painter, const QFont& Font, int32_t Width, int32_t Height)
{
    tyDashCanvas c;
    c.InnerWidth = Width;
    c.InnerHeight = Height;
    QPainter* p = &Painter;
    c.SetFont = [p, Font](int role) {
        // Starts from the base font each time, so size and italics do not carry over from one role
        // to the next.
        QFont f = Font;
        if (role == 1)
            f.setPointSize(24);
        if (role == 2)
            f.setItalic(true);
        p->setFont(f);
    };
    c.MeasureText = [p](const QString& text) {
        const QFontMetrics m(p->font());
        return QSize(m.horizontalAdvance(text), m.height());
    };
    c.Truncate = [p](const QString& text, int32_t width) {
        const QFontMetrics m(p->font());
        if (m.horizontalAdvance(text) <= width)
            return text;
        // Cuts character by character until the text fits, then goes back to the last blank:
        // "Summer Nig" becomes "Summer". A blank in first place is not used, as nothing would
        // remain.
        QString cut = text;
        while (!cut.isEmpty() && m.horizontalAdvance(cut) > width)
            cut.chop(1);
        const int blank = cut.lastIndexOf(QLatin1Char(' '));
        return blank > 0 ? cut.left(blank) : cut;
    };
    c.ImageSize = [](const QString& key) { return DashImages::Image(key).size(); };
    c.DrawText = [p](int32_t x, int32_t y, const QString& text, const tyDashPiece& piece) {
        QFont f = p->font();
        const QFont before = f;
        // The strikeout is for this text alone; the earlier font is put back for the pieces that
        // follow.
        f.setStrikeOut(piece.Strikethrough);
        p->setFont(f);
        p->setPen(DashImages::Colour(piece.ForeColor));
        const QFontMetrics m(f);
        // QPainter expects the baseline, while y is the top of the text, hence the ascent.
        p->drawText(x, y + m.ascent(), text);
        p->setFont(before);
    };
    c.DrawImage = [p](int32_t x, int32_t y, const QString& key) {
        p->drawPixmap(x, y, DashImages::Image(key));
    };
    return c;
}
