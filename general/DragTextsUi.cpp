/*
 * Carries plain text through Qt's drag and drop at both ends. StartDrag wraps the text in mime
 * data and blocks until the drag ends, through DragLoop when that is set and through QDrag
 * otherwise. At the target, AnswerDragEvent unpacks an event for a callback that knows nothing of
 * Qt's actions and writes the returned effect back on the event, from which the source learns the
 * action taken.
 */
#include "general/DragTextsUi.h"

#include "platform/os/VirtualKeys.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>

namespace DragTexts {

std::function<Qt::DropAction(const QMimeData& Data, Qt::DropActions Allowed)> DragLoop;

Qt::DropAction StartDrag(QObject* Source, const QString& Text, Qt::DropActions Allowed,
                         Qt::DropAction Default, const QPixmap& Picture)
{
    if (Text.isEmpty() || !Source)
        return Qt::IgnoreAction;
    if (DragLoop) {
        QMimeData data;
        data.setText(Text);
        // The data lives on this stack frame, so DragLoop must not keep a reference to it after
        // returning.
        return DragLoop(data, Allowed);
    }
    auto* data = new QMimeData;
    data->setText(Text);
    // The drag owns the data; Qt deletes the drag when it is over.
    auto* drag = new QDrag(Source);
    drag->setMimeData(data);
    if (!Picture.isNull())
        drag->setPixmap(Picture);
    return drag->exec(Allowed, Default);
}

bool AnswerDragEvent(
    QEvent* Event, const std::function<int32_t(const QString* Text, int Shift, QPoint At, int State)>& Answer)
{
    const QEvent::Type type = Event->type();
    if (type == QEvent::DragLeave) {
        Answer(nullptr, 0, QPoint(-1, -1), 1);
        return true;
    }
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    // Enter and move events are drop events too in Qt's hierarchy.
    auto* e = static_cast<QDropEvent*>(Event);
    const QMimeData* data = e->mimeData();
    const bool hasText = data && data->hasText();
    const QString text = hasText ? data->text() : QString();
    const int state = type == QEvent::Drop ? 3 : type == QEvent::DragEnter ? 0 : 2;
    const int32_t effect = Answer(hasText ? &text : nullptr, kzos::shiftMaskFromQt(e->modifiers()),
                                  e->position().toPoint(), state);
    Qt::DropAction action = effect == 1 ? Qt::CopyAction : Qt::MoveAction;
    // A source that allows only copying, answered with effect 2, gets its own proposed action, as
    // a move is not among those it can carry out.
    if (effect != 0 && !(e->possibleActions() & action))
        action = e->proposedAction();
    if (effect != 0) {
        // Accepted with accept(), since acceptProposedAction() would put the proposed action back
        // over this one.
        e->setDropAction(action);
        e->accept();
    } else if (type == QEvent::DragEnter && hasText) {
        // Taken so that the moves over the target keep coming; each one answers anew.
        e->acceptProposedAction();
    } else {
        e->ignore();
    }
    return true;
}

} // namespace DragTexts
