// A form's key preview: a key pressed in one of the form's controls reaches
// the form's key handler before the control, except in a box the user types
// into, which keeps its keys.
#pragma once

#include <functional>

class QEvent;
class QObject;
class QWidget;

namespace FormKeyPreview {

// From the form's event filter: when Event is the key press's first delivery,
// to the focused control inside Form, its virtual key goes to KeyDown with the
// Shift/Ctrl/Alt mask, and Previewed remembers the event (the key may come back
// to the form when the control leaves it). True when the handler took the key
// (KeyCode 0) or the form went away meanwhile.
bool Preview(QWidget& Form, QObject* Watched, QEvent* Event, const QEvent*& Previewed,
             const std::function<void(int& KeyCode, int Shift)>& KeyDown);

} // namespace FormKeyPreview
