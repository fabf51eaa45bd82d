// Drags as the window system delivers them to a target: enter, move and drop
// events carrying a real text at a point of the target widget. DropLanding
// stands in for the system's drag loop, which is outside the program: while it
// lives, a drag the program starts lands on its target. pressAndPull is the
// presenter's hand that starts one.
#pragma once

#include "general/DragTextsUi.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

namespace kztest {

// Enters Target at At with Data and moves over it; with Drop, drops there.
// The action the target took, Qt::IgnoreAction when it refused.
inline Qt::DropAction deliverDrag(QWidget* Target, QPoint At, const QMimeData& Data, Qt::DropActions Offered,
                                  Qt::KeyboardModifiers Mods = Qt::NoModifier, bool Drop = true)
{
    if (!Target)
        return Qt::IgnoreAction;
    const QPointer<QWidget> alive(Target);
    QDragEnterEvent enter(At, Offered, &Data, Qt::LeftButton, Mods);
    QApplication::sendEvent(Target, &enter);
    if (!alive || !enter.isAccepted())
        return Qt::IgnoreAction;
    QDragMoveEvent move(At, Offered, &Data, Qt::LeftButton, Mods);
    QApplication::sendEvent(Target, &move);
    if (!alive)
        return Qt::IgnoreAction;
    if (!Drop) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(Target, &leave);
        return move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
    }
    if (!move.isAccepted())
        return Qt::IgnoreAction;
    QDropEvent drop(QPointF(At), Offered, &Data, Qt::LeftButton, Mods);
    QApplication::sendEvent(Target, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

inline Qt::DropAction dropText(QWidget* Target, QPoint At, const QString& Text,
                               Qt::KeyboardModifiers Mods = Qt::NoModifier,
                               Qt::DropActions Offered = Qt::CopyAction | Qt::MoveAction)
{
    QMimeData data;
    data.setText(Text);
    return deliverDrag(Target, At, data, Offered, Mods);
}

// The presenter's press on W at From and a move By with the button held, by
// default beyond the few pixels that start a drag.
inline void pressAndPull(QWidget* W, QPoint From, QPoint By = QPoint(0, 12))
{
    QTest::mousePress(W, Qt::LeftButton, {}, From);
    const QPoint to = From + By;
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(W->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(W, &move);
}

// While it lives, drags started by the program are dropped on Target at At
// (both asked when the drag starts), and the text each carried is kept.
class DropLanding {
public:
    explicit DropLanding(std::function<std::pair<QWidget*, QPoint>()> Where,
                         Qt::KeyboardModifiers Mods = Qt::NoModifier)
        : mWhere(std::move(Where)), mMods(Mods)
    {
        DragTexts::DragLoop = [this](const QMimeData& data, Qt::DropActions allowed) {
            Texts.append(data.text());
            const auto [target, at] = mWhere();
            return deliverDrag(target, at, data, allowed, mMods);
        };
    }
    DropLanding(QWidget* Target, QPoint At, Qt::KeyboardModifiers Mods = Qt::NoModifier)
        : DropLanding(
              [Target = QPointer<QWidget>(Target), At] { return std::pair<QWidget*, QPoint>(Target, At); },
              Mods)
    {
    }
    ~DropLanding() { DragTexts::DragLoop = nullptr; }
    DropLanding(const DropLanding&) = delete;
    DropLanding& operator=(const DropLanding&) = delete;

    QStringList Texts;

private:
    std::function<std::pair<QWidget*, QPoint>()> mWhere;
    Qt::KeyboardModifiers mMods;
};

} // namespace kztest
