/*
 * Lets a log entry be deleted by dropping it on the window's trash button and put back by clicking
 * the button. AcceptsText judges a drag by its text; a drop then goes to DropText, which deletes
 * the entry and keeps a serialised copy, and a click goes to Restore, which saves that copy back.
 * mKept is the whole state: it holds one entry at most, empty text means an empty trash, and the
 * next delete replaces it.
 */
#include "logedit/LogTrash.h"

#include "controls/input/uHoverButton.h"
#include "controls/render/StdPicture.h"
#include "engine/TAEFunctions.h"
#include "general/DragTexts.h"
#include "logview/LogFunctions.h"
#include "logview/frmLogDisplay.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cLogItem.h"
#include "station/CurrentItemInformation.h"
#include "station/PlaySysGlobals.h"

#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

constexpr int32_t kEffectNone = 0;
constexpr int32_t kEffectMove = 2;

// A bin, empty or with crumpled paper above its rim.
QImage trashPicture(bool full)
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    // Drawn first so that the bin covers the lower part of the paper.
    if (full) {
        p.setBrush(QColor(250, 250, 235));
        p.drawEllipse(QRectF(8, 3, 10, 8));
        p.drawEllipse(QRectF(14, 2, 10, 9));
    }
    p.setBrush(full ? QColor(150, 160, 175) : QColor(200, 205, 215));
    QPainterPath bin;
    bin.moveTo(7, 10);
    bin.lineTo(25, 10);
    bin.lineTo(22.5, 30);
    bin.lineTo(9.5, 30);
    bin.closeSubpath();
    p.drawPath(bin);
    p.drawRect(QRectF(5, 8, 22, 3));
    for (double x : {12.5, 16.0, 19.5})
        p.drawLine(QPointF(x, 14), QPointF(x, 27));
    return image;
}

} // namespace

// The trash is a child of the window and is destroyed with it, so DropText and Restore may not
// touch members once the window is gone.
cLogTrash::cLogTrash(frmLogDisplay& Window) : QObject(&Window), mWindow(Window)
{
    uHoverButton* button = Window.hovTrash;
    button->setStyle(hcCheckbox);
    button->setOLEDropMode(odmManual);
    button->setCaption(QString());
    connect(button, &uHoverButton::OLEDragOver, this,
            [](const QMimeData* data, int32_t& effect, int16_t&, int16_t&, float&, float&, int16_t& state) {
                if (state == 1)
                    return;
                effect = data && data->hasText() && AcceptsText(data->text()) ? kEffectMove : kEffectNone;
            });
    connect(button, &uHoverButton::OLEDragDrop, this,
            [this](const QMimeData* data, int32_t& effect, int16_t&, int16_t&, float&, float&) {
                // Preset so that each refusal below reports no effect. The text is judged again
                // here, not taken over from the drag-over.
                effect = kEffectNone;
                if (!data || !data->hasText() || !AcceptsText(data->text()))
                    return;
                effect = kEffectMove;
                DropText(data->text());
            });
    connect(button, &uHoverButton::MouseUp, this, [this](int16_t&, int16_t&, float&, float&) { Restore(); });
    SetTrashEmpty();
}

void cLogTrash::showState()
{
    uHoverButton* button = mWindow.hovTrash;
    // Value, picture and tip all derive from mKept, so this has to run after each change to it.
    const bool full = !mKept.isEmpty();
    button->setValue(full);
    button->setPicture(StdPicture::bitmap(trashPicture(full)));
    button->setToolTip(full ? QStringLiteral("Trash: click to put the deleted item back")
                            : QStringLiteral("Trash: drop an item here to delete it"));
}

void cLogTrash::SetTrashEmpty()
{
    mKept.clear();
    showState();
}

void cLogTrash::SetTrashItem(const std::shared_ptr<cLogItem>& LogItem)
{
    // A null item or a voice link also discards what the trash held before, leaving nothing to
    // restore.
    if (!LogItem || LogItem->ItemType == itVoiceLink) {
        SetTrashEmpty();
        return;
    }
    mKept = LogItem->Serialise(false);
    showState();
}

bool cLogTrash::AcceptsText(const QString& Text)
{
    const std::optional<DragTexts::DragText> drag = DragTexts::Read(Text);
    if (!drag || drag->LogReference == 0)
        return false;
    if (drag->kind == DragTexts::Kind::HardDiskItem) {
        bool numeric = false;
        // A reference of 1234 passes, while 0, -3 and abc are refused. The conversion sets numeric
        // before it is read.
        if (!(drag->Reference.toDouble(&numeric) > 0) || !numeric)
            return false;
    } else if (drag->kind != DragTexts::Kind::LogEntry) {
        return false;
    }
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    const auto info = log ? log->DatabaseInfo() : nullptr;
    // The drag must come from the database that is open here, as its reference is looked up in
    // this log. Letter case is ignored, and without a log or database info nothing is accepted.
    return info && drag->StationDatabase.toLower() == info->DatabaseID().toLower();
}

bool cLogTrash::DropText(const QString& Text)
{
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    const std::optional<DragTexts::DragText> drag = DragTexts::Read(Text);
    if (!log || !drag)
        return false;
    // The entry the drag source noted when the drag began; the text's own
    // reference only serves the test (and a drag from outside this window).
    const double reference = gDragLogReference != 0 ? gDragLogReference : drag->LogReference;
    if (!LogFunctions::CanEditLogHour(reference, true, false))
        return false;
    // The copy is taken before the delete, so that no change the delete makes to the item reaches
    // what the trash keeps.
    std::shared_ptr<cLogItem> item = log->GetLogItem(reference, false);
    if (item)
        item = std::make_shared<cLogItem>(*item);
    if (!log->DeleteRestoreLogItem(reference, true, false))
        return false;
    const QPointer<frmLogDisplay> window(&mWindow);
    TAEFunctions::TAE_UpdateLogTimes(false);
    TAEFunctions::TAE_Check_Correct_Item_PreCued(true, true);
    // The deletion has already succeeded, so the answer is true even though the window, and this
    // object with it, is gone.
    if (!window)
        return true;
    mWindow.UpdateDisplay(true, true, true);
    LogFunctions::SendCurrentLogItemInformation(true, true);
    if (window)
        SetTrashItem(item);
    return true;
}

bool cLogTrash::Restore()
{
    if (mKept.isEmpty()) {
        mWindow.hovTrash->setValue(false);
        return false;
    }
    // The button toggles itself on a click; the trash stays full.
    showState();
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (!log)
        return false;
    auto item = std::make_shared<cLogItem>();
    // Text that cannot be read back, or an item without a reference, ends here with mKept
    // unchanged.
    if (!item->Deserialise(mKept, false) || item->Reference == 0)
        return false;
    const double reference = item->Reference;
    // Putting an entry back is an edit like any other: never into the hour on air.
    if (!LogFunctions::CanEditLogHour(reference, true, false))
        return false;
    if (!log->SaveLogItem(reference, item))
        return false;
    // Runs after the save, so that the times are worked out with the entry back in the log. mKept
    // is not cleared, so a second click saves the same entry again.
    log->ItemEditedUpdateTimes(reference);
    const QPointer<frmLogDisplay> window(&mWindow);
    TAEFunctions::TAE_UpdateLogTimes(true);
    // The entry is back in the log whether or not its times moved: the list shows it.
    if (window)
        mWindow.UpdateDisplay(true, true, true);
    TAEFunctions::TAE_Check_Correct_Item_PreCued(true, true);
    return true;
}
