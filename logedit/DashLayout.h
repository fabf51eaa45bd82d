// The dashboard rows' column templates, worked out from the item font and the
// row width, and the painter that places one piece by its margins, draws it
// and records where it went. All values are pixels of the row picture.
#pragma once

#include "logedit/DashRowContent.h"

#include <QFont>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>

class QPainter;

struct tyDashColumn {
    int32_t HAlign = 0; // 0 left, 1 right
    int32_t VAlign = 0; // 0 top, 1 bottom, 2 centre
    int32_t Left = -1, Right = -1, Top = -1, Bottom = -1, Width = -1, Height = -1;
    bool Narrow = false;
};

tyDashColumn DashColumn(int32_t HAlign, int32_t VAlign, int32_t Left, int32_t Right, int32_t Top,
                        int32_t Bottom, int32_t Width = -1, int32_t Height = -1, bool Narrow = false);

// One piece with its layout and, after drawing, its drawn edges.
struct tyDashElement {
    tyDashColumn Column;
    tyDashPiece Piece;
    int32_t DrawnLeft = 0, DrawnTop = 0, DrawnRight = 0, DrawnBottom = 0;
    bool Drawn = false;
};

struct tyDashTemplates {
    tyDashColumn BigText, TypeIcon, Time, Title, Artist, CartNumber, Notes, Length, StruckLength, Intro,
        EndIcon, Ending;
    int32_t b = 0; // width of a zero length
    int32_t c = 0; // height of "W"
    int32_t P = 26;
    bool Narrow = false;
};

// Narrow up to 600 pixels; P is 52 when any caption is longer than one character.
tyDashTemplates UpdateDashLogSizeDisplay(const QFont& ItemFont, int32_t RowWidth,
                                         const QStringList& PlayerCaptions);

// The painter's measuring and drawing, so placement can be checked without pixels.
struct tyDashCanvas {
    int32_t InnerWidth = 0;
    int32_t InnerHeight = 0;
    // 0 the item font, 1 the item font at 24 points, 2 the item font in italics.
    std::function<void(int Role)> SetFont;
    std::function<QSize(const QString& Text)> MeasureText;
    std::function<QString(const QString& Text, int32_t Width)> Truncate;
    std::function<QSize(const QString& Image)> ImageSize; // empty size: no such image
    std::function<void(int32_t X, int32_t Y, const QString& Text, const tyDashPiece& Piece)> DrawText;
    std::function<void(int32_t X, int32_t Y, const QString& Image)> DrawImage;
};

// Places and draws the piece between RowTop and RowBottom; false when nothing was drawn.
bool DrawDashElement(const tyDashCanvas& Canvas, tyDashElement& Element, int32_t RowTop, int32_t RowBottom);

// The whole row: the per-row template changes, the drawing order and the
// text lines' right margins from the pieces drawn before them. The notes and
// end-type elements keep their drawn edges for hit tests.
struct tyDashDrawnRow {
    tyDashElement Notes, EndIcon, TypeIcon, Title;
};
tyDashDrawnRow DrawDashRow(const tyDashCanvas& Canvas, const tyDashTemplates& Templates, int Row,
                           const tyDashRow& Content, int32_t Row2Width);

// A canvas on a QPainter with a font, for the real rows.
// Images come from DashImages; the painter must outlive the canvas.
tyDashCanvas PainterCanvas(QPainter& Painter, const QFont& Font, int32_t Width, int32_t Height);
