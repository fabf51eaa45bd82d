// The notes panel of the log window: the highlighted entry's notes, scrolled
// slowly so a long text can be read hands-free, and the clicks that edit them.
#include "logview/frmLogDisplay.h"

#include "controls/render/uPanel.h"
#include "logview/LogFunctions.h"
#include "platform/os/VbUnits.h"
#include "platform/os/WaitGuard.h"
#include "station/PlaySysGlobals.h"
#include "station/frmHalyardServer.h"

#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

namespace {

// A small pencil over a note: the notes-edit picture.
QPixmap notesEditPicture(const QSize& size)
{
    QPixmap pm(size);
    pm.fill(QColor(0xA0, 0xA8, 0xD1));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const int h = size.height();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRect(3, 2, h + 2, h - 5));
    for (int y = 5; y < h - 4; y += 3)
        p.drawLine(5, y, h + 2, y);
    p.setPen(QPen(QColor(0x80, 0x40, 0x00), 2));
    p.drawLine(h + 8, h - 4, h + 16, 3);
    p.setFont(QFont(QStringLiteral("Arial"), 7));
    p.setPen(Qt::black);
    p.drawText(QRect(h + 18, 0, size.width() - h - 18, h), Qt::AlignVCenter, QStringLiteral("Edit"));
    return pm;
}

} // namespace

void frmLogDisplay::buildNotesPanel()
{
    tmrScrollInformation = new QTimer(picInformation);
    tmrScrollInformation->setObjectName(QStringLiteral("tmrScrollInformation"));
    tmrScrollInformation->setInterval(2000);
    connect(tmrScrollInformation, &QTimer::timeout, this, &frmLogDisplay::tmrScrollInformation_Timer);
    picLogNotesEdit = new QLabel(pnlLogItemInformation);
    picLogNotesEdit->setObjectName(QStringLiteral("picLogNotesEdit"));
    const QSize size(kzos::twipsToPixels(480), kzos::twipsToPixels(240));
    picLogNotesEdit->setPixmap(notesEditPicture(size));
    picLogNotesEdit->resize(size);
    picLogNotesEdit->setCursor(Qt::WhatsThisCursor);
    picLogNotesEdit->setToolTip(QStringLiteral("Edit the notes"));
    picLogNotesEdit->installEventFilter(this);
    imgInformationPic->installEventFilter(this);
    rtfLogNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void frmLogDisplay::ShowNotes()
{
    const QString notes = mstrLogNotes;
    // A redraw that brings the same notes again leaves them where they are.
    if (notes == mShownNotes && !notes.isNull() && tmrScrollInformation->isActive())
        return;
    mShownNotes = notes;
    rtfLogNotes->setPlainText(QString());
    tmrScrollInformation->stop();
    frmHalyardServer::Instance().SendLogScriptToRemotes(mstrLogNotes, 0);
    QString shown = notes.isEmpty() ? QStringLiteral("(No notes for this item)") : notes;
    // A text holding a NUL is not shown at all.
    if (shown.contains(QChar(0)))
        return;
    // Rich-text notes reach here already read into their text (the notes pass).
    rtfLogNotes->setPlainText(shown);
    if (!rtfLogNotes->toPlainText().trimmed().isEmpty()) {
        tmrScrollInformation->setInterval(2000);
        tmrScrollInformation->start();
    }
}

void frmLogDisplay::tmrScrollInformation_Timer()
{
    QScrollBar* bar = rtfLogNotes->verticalScrollBar();
    const int newPos = bar->value() >= bar->maximum() ? bar->minimum() : bar->value() + 1;
    bar->setValue(newPos);
    tmrScrollInformation->setInterval(100);
}

void frmLogDisplay::imgInformationPic_Click()
{
    tmrScrollInformation->stop();
    QTextCursor c = rtfLogNotes->textCursor();
    c.setPosition(0);
    rtfLogNotes->setTextCursor(c);
    if (!gPlaySysLog)
        return;
    const kzos::WaitGuard alive(this);
    if (LogFunctions::EditScriptItem(HighlightReference, true) && alive)
        UpdateDisplay(true, false, true);
}
