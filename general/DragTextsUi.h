// Running a drag of a drag text out of a window. The window system runs the
// drag and delivers it to the target; DragLoop stands in for it where there
// is no window system to do so (the tests' offscreen screen).
#pragma once

#include <QPixmap>
#include <QPoint>
#include <QString>
#include <Qt>

#include <cstdint>
#include <functional>

class QEvent;
class QMimeData;
class QObject;

namespace DragTexts {

// Drags Text out of Source; returns when it is dropped or given up, with the
// action the target took (Qt::IgnoreAction when none took it).
Qt::DropAction StartDrag(QObject* Source, const QString& Text, Qt::DropActions Allowed,
                         Qt::DropAction Default, const QPixmap& Picture = QPixmap());

// When set, runs the drag in place of the window system: the data dragged
// and the actions allowed in, the action the target took out.
extern std::function<Qt::DropAction(const QMimeData& Data, Qt::DropActions Allowed)> DragLoop;

// Answers a drag event for a target whose handlers speak in effects (0 none,
// 1 copy, 2 move). Answer gets the plain text (nullptr without one), the
// Shift/Ctrl/Alt mask, the point and the state: 0 entering, 1 leaving, 2 over,
// 3 dropped; the effect it returns is set on the event. False for an event
// that is no drag event.
bool AnswerDragEvent(
    QEvent* Event,
    const std::function<int32_t(const QString* Text, int Shift, QPoint At, int State)>& Answer);

} // namespace DragTexts
