#include "platform/sorrel/faces/uPlayer.h"

#include "platform/os/VbUnits.h"
#include "platform/sorrel/faces/FaceSupport.h"
#include "platform/sorrel/players/cPlayer.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

uPlayer::uPlayer(int16_t Index, QWidget* parent) : QWidget(parent), mIndex(Index), mTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("ctlPlayer%1").arg(Index));
    setAcceptDrops(true);
    resize(kzos::twipsToPixels(4875), kzos::twipsToPixels(2145));
    mTimer->setInterval(50);
    connect(mTimer, &QTimer::timeout, this, [this] {
        update();
        if (!mPlayer || mPlayer->State() != psPlaying)
            mTimer->stop();
    });
}

void uPlayer::setPlayer(cPlayer* Player)
{
    if (mPlayer)
        disconnect(mPlayer, nullptr, this, nullptr);
    mPlayer = Player;
    update();
}

void uPlayer::setGraphicsRenderer(std::shared_ptr<cGraphicsRenderer> Renderer)
{
    mRenderer = std::move(Renderer);
    update();
}

void uPlayer::setCaption(const QString& Caption)
{
    mCaption = Caption;
    update();
}

int uPlayer::ScreenLeft() const
{
    return kzos::pixelsToTwips(mapToGlobal(QPoint(0, 0)).x());
}

int uPlayer::ScreenTop() const
{
    return kzos::pixelsToTwips(mapToGlobal(QPoint(0, 0)).y());
}

int uPlayer::ScreenWidth() const
{
    return kzos::pixelsToTwips(width());
}

QRect uPlayer::buttonRect(Button b) const
{
    const int h = std::max(16, height() / 5);
    const int gap = 4;
    const int w = (width() - gap * (btCount + 1)) / btCount;
    return {gap + b * (w + gap), height() - h - gap, w, h};
}

void uPlayer::press(Button b)
{
    bool cancel = false;
    switch (b) {
    case btPlay:
        emit PlayPressed(mIndex, cancel);
        if (!cancel && mPlayer)
            mPlayer->Play();
        break;
    case btPause:
        emit PausePressed(mIndex, cancel);
        if (!cancel && mPlayer)
            mPlayer->Pause();
        break;
    case btCue:
        emit CuePressed(mIndex, cancel);
        if (!cancel && mPlayer)
            mPlayer->Cue(nullptr);
        break;
    case btStop: {
        bool allow = true;
        emit CommandQuery(mIndex, 18, allow);
        emit StopPressed(mIndex, cancel);
        if (!cancel && allow && mPlayer)
            mPlayer->Stop(0);
        break;
    }
    case btList:
        emit ListButtonClick(mIndex, 1, 0, 0, 0);
        break;
    default:
        break;
    }
    if (mPlayer && mPlayer->State() == psPlaying)
        mTimer->start();
    update();
}

void uPlayer::refresh()
{
    update();
    if (mPlayer && mPlayer->State() == psPlaying)
        mTimer->start();
}

void uPlayer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    faces::drawBack(p, rect(), mRenderer);
    const QColor text = faces::textColour(mRenderer);
    const int pad = 6;
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(text);
    const int line = p.fontMetrics().height();
    p.drawText(QRect(pad, pad, width() - 2 * pad, line), Qt::AlignLeft | Qt::AlignVCenter, mCaption);
    QString state = QStringLiteral("Empty");
    if (mPlayer) {
        switch (mPlayer->State()) {
        case psPlaying:
            state = mPlayer->PreviewMode ? QStringLiteral("Preview") : QStringLiteral("Playing");
            break;
        case psPaused:
            state = QStringLiteral("Paused");
            break;
        case psCued:
            state = QStringLiteral("Cued");
            break;
        default:
            state = mPlayer->IsLoaded() ? QStringLiteral("Stopped") : QStringLiteral("Empty");
        }
    }
    p.drawText(QRect(pad, pad, width() - 2 * pad, line), Qt::AlignRight | Qt::AlignVCenter, state);
    f.setBold(false);
    p.setFont(f);
    const auto item = mPlayer ? mPlayer->HDItem() : nullptr;
    const QString title =
        item ? QStringLiteral("%1  %2").arg(item->HDReference, item->Title.trimmed()) : QString();
    p.drawText(QRect(pad, pad + line + 2, width() - 2 * pad, line), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(title, Qt::ElideRight, width() - 2 * pad));
    int y = pad + 2 * line + 6;
    if (Option1 && mPlayer && mPlayer->IsLoaded()) {
        QFont big = font();
        big.setPointSizeF(font().pointSizeF() * 1.6);
        big.setBold(true);
        p.setFont(big);
        const int bigLine = p.fontMetrics().height();
        const double pos = mPlayer->Position(), left = mPlayer->Duration() - pos;
        p.drawText(QRect(pad, y, width() - 2 * pad, bigLine), Qt::AlignLeft | Qt::AlignVCenter,
                   faces::clockText(pos));
        p.drawText(QRect(pad, y, width() - 2 * pad, bigLine), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("-") + faces::clockText(left));
        y += bigLine + 2;
        p.setFont(f);
        const double d = mPlayer->Duration();
        const QRect bar(pad, y, width() - 2 * pad, 5);
        p.fillRect(bar, QColor(20, 20, 20));
        if (d > 0)
            p.fillRect(QRect(bar.left(), bar.top(), int(bar.width() * std::min(1.0, pos / d)), bar.height()),
                       QColor(90, 160, 255));
        y += 9;
    }
    if (Option2)
        faces::drawMeter(p, QRect(pad, y, width() - 2 * pad, 9), mPlayer ? mPlayer->LevelLeft() : 0,
                         mPlayer ? mPlayer->LevelRight() : 0);
    static const char* captions[btCount] = {"Play", "Pause", "Cue", "Stop", "List"};
    for (int b = 0; b < btCount; ++b) {
        const bool enabled = b != btList || (mPlayer && mPlayer->IsListPlayer());
        faces::drawButton(p, buttonRect(Button(b)), QString::fromLatin1(captions[b]), mPressed == b, enabled);
    }
}

void uPlayer::mousePressEvent(QMouseEvent* e)
{
    mPressed = -1;
    for (int b = 0; b < btCount; ++b)
        if (buttonRect(Button(b)).contains(e->position().toPoint()))
            mPressed = b;
    emit FaceMouseAction(mIndex, 1, int32_t(e->button()), 0, 0);
    update();
}

void uPlayer::mouseReleaseEvent(QMouseEvent* e)
{
    const int pressed = mPressed;
    mPressed = -1;
    if (pressed >= 0 && buttonRect(Button(pressed)).contains(e->position().toPoint()))
        press(Button(pressed));
    else if (pressed < 0)
        emit FaceClick(mIndex);
    update();
}

void uPlayer::mouseDoubleClickEvent(QMouseEvent*)
{
    emit FaceDblClick(mIndex);
}

void uPlayer::dragEnterEvent(QDragEnterEvent* e)
{
    int32_t effect = 0;
    emit OLEDragOver(mIndex, e->mimeData(), effect, 1, 0, float(e->position().x()), float(e->position().y()),
                     0);
    if (effect)
        e->acceptProposedAction();
    else
        e->ignore();
}

void uPlayer::dragMoveEvent(QDragMoveEvent* e)
{
    int32_t effect = 0;
    emit OLEDragOver(mIndex, e->mimeData(), effect, 1, 0, float(e->position().x()), float(e->position().y()),
                     2);
    if (effect)
        e->acceptProposedAction();
    else
        e->ignore();
}

void uPlayer::dropEvent(QDropEvent* e)
{
    int32_t effect = 0;
    emit OLEDragDrop(mIndex, e->mimeData(), effect, 1, 0, float(e->position().x()), float(e->position().y()));
    if (effect)
        e->acceptProposedAction();
    if (mPlayer && mPlayer->State() == psPlaying)
        mTimer->start();
    update();
}
