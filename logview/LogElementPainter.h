// The one routine that turns an element's layout into pixels of the log
// picture and paints it: a text in the painter's font, an icon or a picture.
#pragma once

#include "logview/LogDisplayTypes.h"

#include <QString>

class QFontMetrics;
class QPainter;

namespace LogElementPainter {

// The longest start of Text that fits Width pixels, cut back to its last
// blank when it had to be cut.
QString TruncateToWidth(const QFontMetrics& Metrics, const QString& Text, int Width);

// Places Element in the line (LineTop, LineHeight) of a picture SW x SH and
// paints it with Painter (null: layout only). Writes the drawn rectangle and
// may fill Width and Height; Text is never changed.
void DrawLogElement(QPainter* Painter, const QFontMetrics& Metrics, int SW, int SH,
                    tyLogDisplayElement& Element, int LineTop, int LineHeight, bool LayoutWhenEmpty);

} // namespace LogElementPainter
