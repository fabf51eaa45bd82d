// The dashboard's pictures: the log list's item-type, notes and ending icons
// with their overlays (32 and 16 pixels), and the sheet of large-time shapes
// in cells of 54 x 54 pixels, drawn here.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

#include <cstdint>

namespace DashImages {
// Nothing (a null pixmap) for an unknown key.
const QPixmap& Image(const QString& Key);
// The shapes sheet: 108 x 216 pixels, transparent colour &HFFBFBF.
const QImage& ShapeSheet();
// The cell of a shape (1 to 4), at the positions the timing code names.
QPoint ShapeCell(int32_t Shape);
inline constexpr int kShapeCell = 54;
inline constexpr uint32_t kSheetTransparent = 0xFFBFBF;
// &HBBGGRR to a colour.
QColor Colour(int32_t Bgr);
} // namespace DashImages
