#include "platform/sorrel/faces/uRecorder.h"

#include "platform/os/VbUnits.h"
#include "platform/sorrel/faces/FaceSupport.h"
#include "platform/sorrel/players/cRecorder.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

uRecorder::uRecorder(QWidget* parent) : QWidget(parent), mTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("ctlRecorder"));
    resize(kzos::twipsToPixels(1515), kzos::twipsToPixels(2145));
    mTimer->setInterval(50);
    connect(mTimer, &QTimer::timeout, this, [this] {
        update();
        if (!mRecorder || mRecorder->State() == psStopped)
            mTimer->stop();
    });
}

void uRecorder::setRecorder(cRecorder* Recorder)
{
    mRecorder = Recorder;
    refresh();
}

void uRecorder::setGraphicsRenderer(std::shared_ptr<cGraphicsRenderer> Renderer)
{
    mRenderer = std::move(Renderer);
    update();
}

void uRecorder::refresh()
{
    update();
    if (mRecorder && mRecorder->State() != psStopped)
        mTimer->start();
}

QRect uRecorder::buttonRect(Button b) const
{
    // Two rows of two buttons at the bottom.
    const int gap = 4;
    const int h = std::max(16, height() / 6);
    const int w = (width() - 3 * gap) / 2;
    const int row = b / 2, col = b % 2;
    return {gap + col * (w + gap), height() - (2 - row) * (h + gap), w, h};
}

void uRecorder::press(Button b)
{
    switch (b) {
    case btRecord:
        emit RecordPressed();
        if (ProcessCommands && mRecorder)
            mRecorder->PressRecord();
        break;
    case btStop:
        emit StopPressed();
        if (ProcessCommands && mRecorder)
            mRecorder->PressStop();
        break;
    case btAbandon:
        emit AbandonPressed();
        if (ProcessCommands && mRecorder)
            mRecorder->Stop(2);
        break;
    case btQuick:
        emit QuickRecordPressed();
        break;
    default:
        break;
    }
    refresh();
}

void uRecorder::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    faces::drawBack(p, rect(), mRenderer);
    const int pad = 6;
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    const int line = p.fontMetrics().height();
    const int state = mRecorder ? mRecorder->State() : psStopped;
    p.setPen(state == psPlaying ? QColor(255, 80, 80) : faces::textColour(mRenderer));
    const QString caption = mRecorder && mRecorder->IsStopping() && state != psStopped
                                ? QStringLiteral("Finishing")
                            : state == psPlaying ? QStringLiteral("Recording")
                            : state == psPaused  ? QStringLiteral("Paused")
                            : state == psCued    ? QStringLiteral("Waiting")
                                                 : QStringLiteral("Recorder");
    p.drawText(QRect(pad, pad, width() - 2 * pad, line), Qt::AlignCenter, caption);
    f.setBold(false);
    p.setFont(f);
    p.setPen(faces::textColour(mRenderer));
    int y = pad + line + 2;
    if (mRecorder && state != psStopped) {
        p.drawText(QRect(pad, y, width() - 2 * pad, line), Qt::AlignCenter,
                   QStringLiteral("Cart ") + mRecorder->HDReference());
        y += line;
        p.drawText(QRect(pad, y, width() - 2 * pad, line), Qt::AlignCenter,
                   faces::clockText(mRecorder->RecordedLength()));
        y += line + 2;
    }
    if (Option2)
        faces::drawMeter(p, QRect(pad, y, width() - 2 * pad, 9), mRecorder ? mRecorder->LevelLeft() : 0,
                         mRecorder ? mRecorder->LevelRight() : 0);
    static const char* captions[btCount] = {"Rec", "Stop", "Drop", "Quick"};
    for (int b = 0; b < btCount; ++b)
        faces::drawButton(p, buttonRect(Button(b)), QString::fromLatin1(captions[b]), mPressed == b, true);
}

void uRecorder::mousePressEvent(QMouseEvent* e)
{
    mPressed = -1;
    for (int b = 0; b < btCount; ++b)
        if (buttonRect(Button(b)).contains(e->position().toPoint()))
            mPressed = b;
    update();
}

void uRecorder::mouseReleaseEvent(QMouseEvent* e)
{
    const int pressed = mPressed;
    mPressed = -1;
    if (pressed >= 0 && buttonRect(Button(pressed)).contains(e->position().toPoint()))
        press(Button(pressed));
    update();
}
