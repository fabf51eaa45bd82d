// The frame of a form that may be neither minimised nor maximised, given as
// the form is shown, and where a form's frame goes.
#pragma once

class QPoint;
class QRect;
class QWidget;

namespace FormFrame {

// Each time Form is shown its native window, made by then and not yet on the
// screen, gets the frame without minimise and maximise buttons
// (kzos::setFrameWithoutMinMax). A form that makes its native window earlier
// would lose it to a later change of its owner, frame and all.
void WithoutMinMax(QWidget& Form);

// Puts the top-left corner of Form's frame, its title bar included, at
// TopLeft (screen pixels), shown or not, its native window made or not.
void MoveTo(QWidget& Form, const QPoint& TopLeft);

// Centres Form with its frame over Area (screen pixels), never left of or
// above the screen's origin. Before the window manager first frames Form the
// frame of another framed window of the program stands in for its own, and
// once its own is known Form is centred again by it.
void CentreOver(QWidget& Form, const QRect& Area);

} // namespace FormFrame
