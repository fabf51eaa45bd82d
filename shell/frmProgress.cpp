/*
 * Shows a fixed-size progress window whose bar is moved by number or by text. setHiddenProgress
 * turns text into a number and hands it to SetProgress, which keeps it within the bar's range. A
 * click on the button and the Esc key both end in cmdCancel_Click, which sets BeenCancelled and
 * emits Cancelled but leaves the window open, so stopping the work is up to the caller.
 * setShowCancel(true) arms the button again. Closing clears BeenCancelled, so it has to be read
 * before that.
 */
#include "shell/frmProgress.h"

#include "general/FormFrame.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/VbUnits.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {
using kzos::px;
} // namespace

frmProgress::frmProgress(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(QStringLiteral("Progress"));
    // Coming up must leave the focus where the user works.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Neither minimised nor maximised; the close box stays, as window managers
    // keep it on every framed window.
    FormFrame::WithoutMinMax(*this);
    setAutoFillBackground(true);

    lblCurrentTaskDesc = new QLabel(QStringLiteral("Current Task:"), this);
    lblCurrentTaskDesc->setGeometry(px(120), px(60), px(1260), px(255));
    lblCurrentTask = new QLabel(this);
    lblCurrentTask->setObjectName(QStringLiteral("lblCurrentTask"));
    lblCurrentTask->setGeometry(px(1380), px(60), px(3855), px(255));
    QFont bold = lblCurrentTask->font();
    bold.setBold(true);
    lblCurrentTask->setFont(bold);
    progOverallProcess = new QProgressBar(this);
    progOverallProcess->setObjectName(QStringLiteral("progOverallProcess"));
    progOverallProcess->setGeometry(px(120), px(330), px(5115), px(195));
    progOverallProcess->setRange(0, 100);
    progOverallProcess->setValue(0);
    progOverallProcess->setTextVisible(false);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    cmdCancel->setToolTip(QStringLiteral("Cancel"));
    cmdCancel->setGeometry(px(5340), px(60), px(465), px(465));
    cmdCancel->setFocusPolicy(Qt::NoFocus);
    cmdCancel->hide();
    lblHiddenProgress = new QLabel(this);
    lblHiddenProgress->hide();
    connect(cmdCancel, &QPushButton::clicked, this, &frmProgress::cmdCancel_Click);

    setFixedHeight(px(600));
    // Needs the bar and the button already placed, because it takes the window's width from their
    // geometry, and comes before centring, which depends on that width.
    setShowCancel(false);
    BeenCancelled = false;
    cmdCancel->setEnabled(true);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        FormFrame::CentreOver(*this, screen->availableGeometry());
}

// Fits the width to the rightmost control in use: 120 + 5115 + 120 = 5355 units for the bar alone,
// 5340 + 465 + 120 = 5925 with the button. Showing the button also starts a new round by enabling
// it and clearing BeenCancelled; hiding it leaves that flag as it was.
void frmProgress::setShowCancel(bool value)
{
    mShowCancel = value;
    const QWidget* rightmost = value ? static_cast<QWidget*>(cmdCancel) : progOverallProcess;
    // The client area holds the controls; the frame adds its own border.
    setFixedWidth(rightmost->geometry().right() + 1 + px(120));
    cmdCancel->setVisible(value);
    if (value) {
        cmdCancel->setEnabled(true);
        BeenCancelled = false;
    }
}

void frmProgress::SetBackColour(int32_t NewColour)
{
    const QColor c = kzos::vbColorToQColor(static_cast<uint32_t>(NewColour));
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(lblCurrentTaskDesc),
                       static_cast<QWidget*>(lblCurrentTask)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, c);
        w->setPalette(p);
        // Without this the labels would not fill their own background with the new Window colour.
        w->setAutoFillBackground(true);
    }
}

void frmProgress::SetCurrentTaskCaption(const QString& NewCaption)
{
    lblCurrentTask->setText(NewCaption);
    // Paints at once instead of waiting for the event loop, so the new task shows even while the
    // caller is busy.
    lblCurrentTask->repaint();
}

void frmProgress::SetWindowCaption(const QString& NewCaption)
{
    setWindowTitle(NewCaption);
}

void frmProgress::SetProgress(int16_t NewValue)
{
    // QProgressBar ignores a value outside its range, so 150 is brought to 100 first instead of
    // leaving the bar where it was.
    progOverallProcess->setValue(
        cGeneralFunctions::ClampLong(NewValue, progOverallProcess->minimum(), progOverallProcess->maximum()));
}

void frmProgress::setHiddenProgress(const QString& Text)
{
    lblHiddenProgress->setText(Text);
    // Text that is no number gives 0 and so empties the bar.
    const double v = Text.trimmed().toDouble();
    // Rounds, so "49.6" gives 50, and limits before narrowing: "40000" becomes 32767 and fills the
    // bar, where a bare cast would wrap to a negative number and empty it.
    SetProgress(static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L)));
}

void frmProgress::cmdCancel_Click()
{
    // One press counts once: the button stays disabled until setShowCancel(true), so Cancelled is
    // not emitted again meanwhile.
    if (!cmdCancel->isEnabled())
        return;
    cmdCancel->setEnabled(false);
    BeenCancelled = true;
    emit Cancelled();
}

void frmProgress::keyPressEvent(QKeyEvent* event)
{
    // Esc stands for the Cancel button while it shows.
    if (event->key() == Qt::Key_Escape && mShowCancel && cmdCancel->isEnabled()) {
        cmdCancel_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmProgress::closeEvent(QCloseEvent* event)
{
    // Puts the window back in its starting state, without the button, for the next time it is
    // shown.
    setShowCancel(false);
    BeenCancelled = false;
    QWidget::closeEvent(event);
}
