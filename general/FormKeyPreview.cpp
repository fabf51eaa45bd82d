#include "general/FormKeyPreview.h"

#include "platform/os/VirtualKeys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTextEdit>

namespace FormKeyPreview {

bool Preview(QWidget& Form, QObject* Watched, QEvent* Event, const QEvent*& Previewed,
             const std::function<void(int& KeyCode, int Shift)>& KeyDown)
{
    // Each key reaches the filter first for the widget that has the focus,
    // then for each parent it goes on to; only that first delivery counts.
    if (Event->type() != QEvent::KeyPress || !Watched->isWidgetType() || Watched != QApplication::focusWidget())
        return false;
    Previewed = nullptr;
    auto* widget = static_cast<QWidget*>(Watched);
    if (widget == &Form || !Form.isAncestorOf(widget) || !Form.isVisible())
        return false;
    // A box the presenter types into keeps its keys.
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
        (qobject_cast<QTextEdit*>(widget) && !static_cast<QTextEdit*>(widget)->isReadOnly()))
        return false;
    auto* key = static_cast<QKeyEvent*>(Event);
    int code = kzos::vkFromKeyEvent(*key);
    if (code == 0)
        return false;
    const QPointer<QWidget> alive(&Form);
    Previewed = Event;
    KeyDown(code, kzos::shiftMaskFromQt(key->modifiers()));
    return !alive || code == 0;
}

} // namespace FormKeyPreview
