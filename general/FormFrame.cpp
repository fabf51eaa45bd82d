#include "general/FormFrame.h"

#include "platform/os/WindowFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

class FrameOnShow : public QObject {
public:
    explicit FrameOnShow(QWidget& form) : QObject(&form), mForm(form) { form.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &mForm && event->type() == QEvent::Show && mForm.windowHandle())
            kzos::setFrameWithoutMinMax(*mForm.windowHandle());
        return false;
    }

private:
    QWidget& mForm;
};

// The frame the window manager gave Form; null before it has framed it.
QMargins ownFrame(const QWidget& Form)
{
    const QWindow* w = Form.windowHandle();
    return w ? w->frameMargins() : QMargins();
}

// Form's own frame, else that of another framed window of the program.
QMargins likelyFrame(const QWidget& Form)
{
    if (const QMargins own = ownFrame(Form); !own.isNull())
        return own;
    for (const QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && !w->frameMargins().isNull())
            return w->frameMargins();
    return {};
}

// Where Form's frame goes to be centred over Area, its frame being Frame.
QPoint centred(const QWidget& Form, const QRect& Area, const QMargins& Frame)
{
    const QSize outer = Form.size().grownBy(Frame);
    return {std::max(0, Area.x() + (Area.width() - outer.width()) / 2),
            std::max(0, Area.y() + (Area.height() - outer.height()) / 2)};
}

// Keeps Form centred until the window manager has framed it: a form may still
// size itself as it is shown, its own frame may not be the one it was centred
// with, and a place asked for before the frame is known may be taken for that
// of its inside. Each change is answered after the event that brought it, so
// never inside the show itself, which would put the form back where it was;
// the first paint comes once the form is framed and shown.
class CentreWhenFramed : public QObject {
public:
    CentreWhenFramed(QWidget& form, const QRect& area, const QMargins& used)
        : QObject(&form), mForm(form), mArea(area), mUsed(used), mSize(form.size())
    {
        setObjectName(QStringLiteral("FormFrame::CentreWhenFramed"));
        form.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type t = event->type();
        if (watched == &mForm && (t == QEvent::Move || t == QEvent::Resize || t == QEvent::Paint) &&
            !mPending) {
            mPending = true;
            QMetaObject::invokeMethod(
                this, [this] { settle(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void settle()
    {
        mPending = false;
        if (const QMargins own = ownFrame(mForm); !own.isNull()) {
            const QPoint corner = centred(mForm, mArea, own);
            if (mForm.frameGeometry().topLeft() != corner)
                FormFrame::MoveTo(mForm, corner);
            deleteLater();
            return;
        }
        if (mForm.size() != mSize) {
            mSize = mForm.size();
            FormFrame::MoveTo(mForm, centred(mForm, mArea, mUsed));
        }
        // On the screen without a frame: none comes.
        const QWindow* w = mForm.windowHandle();
        if (mForm.isVisible() && w && w->isExposed())
            deleteLater();
    }

    QWidget& mForm;
    QRect mArea;
    QMargins mUsed;
    QSize mSize;
    bool mPending = false;
};

} // namespace

namespace FormFrame {

void WithoutMinMax(QWidget& Form)
{
    new FrameOnShow(Form);
}

void MoveTo(QWidget& Form, const QPoint& TopLeft)
{
    QWindow* w = Form.windowHandle();
    // Before its native window is made a move places the frame; after, until
    // the frame is known, it places the inside, and the frame's place is asked
    // for. A hidden form is moved as well, as showing it puts it where it was
    // moved.
    if (!w || !Form.testAttribute(Qt::WA_WState_Created)) {
        Form.move(TopLeft);
        return;
    }
    // Shown and framed, a move counts the frame it knows.
    if (Form.isVisible() && !w->frameMargins().isNull()) {
        Form.move(TopLeft);
        return;
    }
    if (!Form.isVisible())
        Form.move(TopLeft);
    w->setFramePosition(TopLeft);
}

void CentreOver(QWidget& Form, const QRect& Area)
{
    delete Form.findChild<QObject*>(QStringLiteral("FormFrame::CentreWhenFramed"),
                                    Qt::FindDirectChildrenOnly);
    const QMargins frame = likelyFrame(Form);
    MoveTo(Form, centred(Form, Area, frame));
    if (ownFrame(Form).isNull())
        new CentreWhenFramed(Form, Area, frame);
}

} // namespace FormFrame
