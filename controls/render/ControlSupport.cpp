// Shared helpers of the drawn controls.
#include "controls/render/ControlSupport.h"

#include "general/kzGeneral.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/VirtualKeys.h"

#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QPixmap>
#include <QWidget>
#include <QtDebug>

namespace brenlow {

// Converts between Qt's values and the OLE and VB conventions the controls use: colours, button
// and shift masks, pointers and drag effects. The drag data object maps clipboard format numbers
// to MIME types and keeps a set of types promised without a value. A promise shows up in
// formats(), so hasFormat sees it, and the first read reaches retrieveData, which asks the host
// through SetDataWanted and then returns what the host stored. The remaining helpers find a
// control's form, repaint it and log handler faults.
QString trimBlanks(const QString& s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == u' ')
        ++a;
    // The test b > a stops an all-blank string from running past its start: three blanks leave a =
    // b = 3 and give an empty result.
    while (b > a && s[b - 1] == u' ')
        --b;
    return s.mid(a, b - a);
}

QImage maskedImage(const QImage& src, OleColour mask)
{
    QImage img = src.convertToFormat(QImage::Format_ARGB32);
    // The top byte is dropped on both sides, so alpha plays no part in the match. Mask 0x0000FF,
    // red in the low byte, becomes the key 0xFF0000.
    const QRgb key = toQRgb(mask) & 0xFFFFFF;
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key)
                line[x] = 0;
    }
    return img;
}

int16_t vbButtons(Qt::MouseButtons buttons)
{
    int16_t mask = 0;
    if (buttons & Qt::LeftButton)
        mask |= 1;
    if (buttons & Qt::RightButton)
        mask |= 2;
    if (buttons & Qt::MiddleButton)
        mask |= 4;
    return mask;
}

int16_t vbShift(Qt::KeyboardModifiers modifiers)
{
    return int16_t(kzos::shiftMaskFromQt(modifiers));
}

DragArgs dragArgs(const QDropEvent* event, const QString& scaleUnits)
{
    // Qt reports pixels; only the unit name "twip", in any letter case, multiplies them by
    // kTwipsPerPixel. Any other unit passes pixels through.
    const double scale = scaleUnits.toLower() == QLatin1String("twip") ? kTwipsPerPixel : 1.0;
    return DragArgs{event->mimeData(),
                    int32_t(event->proposedAction()) & 7,
                    vbButtons(event->buttons()),
                    vbShift(event->modifiers()),
                    float(event->position().x() * scale),
                    float(event->position().y() * scale)};
}

void applyMousePointer(QWidget* control, int shape, const StdPicture& icon)
{
    if (!control)
        return;
    // BitmapCursor lies above LastCursor, so the range test below would ignore it; it has to be
    // tested first.
    if (shape == Qt::BitmapCursor) {
        if (icon.isEmpty())
            control->unsetCursor();
        else
            control->setCursor(QCursor(QPixmap::fromImage(icon.Image)));
    } else if (shape == Qt::ArrowCursor) {
        // ArrowCursor is 0, the default: unsetting lets the control inherit its parent's pointer,
        // where setting an arrow would override it.
        control->unsetCursor();
    } else if (shape > 0 && shape <= Qt::LastCursor) {
        control->setCursor(Qt::CursorShape(shape));
    }
}

QString OleDataObject::mimeType(int16_t Format)
{
    switch (Format) {
    case kText:
        return QStringLiteral("text/plain");
    case kBitmap:
    case kDIB:
        return QStringLiteral("application/x-qt-image");
    case kFiles:
        return QStringLiteral("text/uri-list");
    case kRTF:
        return QStringLiteral("text/rtf");
    default:
        return QStringLiteral("application/x-ole-format-%1").arg(Format);
    }
}

void OleDataObject::SetData(const QVariant& Value, int16_t Format)
{
    const QString type = mimeType(Format);
    if (!Value.isValid()) {
        // hasFormat also counts stored data, so naming a format that already has a value keeps
        // that value and makes no promise.
        if (!hasFormat(type))
            mPromised.insert(type);
        return;
    }
    // A real value ends the promise; otherwise the next read would ask the host again for data
    // already here.
    mPromised.remove(type);
    switch (Format) {
    case kText:
        setText(Value.toString());
        break;
    case kBitmap:
    // Both picture formats share one MIME type, so a value set under 2 can be read under 8, and
    // the later one set wins.
    case kDIB:
        setImageData(Value);
        break;
    case kFiles: {
        QList<QUrl> urls;
        for (const QString& file : Value.toStringList())
            urls << QUrl::fromLocalFile(file);
        setUrls(urls);
        break;
    }
    default:
        setData(type, Value.toByteArray());
    }
}

QVariant OleDataObject::GetData(int16_t Format) const
{
    const QString type = mimeType(Format);
    // A promised format passes this test, and the read below then goes through retrieveData, so
    // this call may run the host's callback.
    if (!hasFormat(type))
        return {};
    switch (Format) {
    case kText:
        return text();
    case kBitmap:
    case kDIB:
        return imageData();
    case kFiles: {
        QStringList files;
        for (const QUrl& url : urls())
            files << url.toLocalFile();
        return files;
    }
    default:
        return data(type);
    }
}

bool OleDataObject::GetFormat(int16_t Format) const
{
    return hasFormat(mimeType(Format));
}

void OleDataObject::Clear()
{
    mPromised.clear();
    clear();
}

QStringList OleDataObject::formats() const
{
    // The base list holds stored types only. Adding the promised ones is what lets a drop target
    // see a format before its data exists.
    QStringList all = QMimeData::formats();
    for (const QString& type : mPromised)
        if (!all.contains(type))
            all << type;
    return all;
}

QVariant OleDataObject::retrieveData(const QString& mimeType, QMetaType type) const
{
    // Without a callback the promise stays in place and the base class answers with nothing.
    if (mPromised.contains(mimeType) && SetDataWanted) {
        auto* self = const_cast<OleDataObject*>(this);
        // The promise is removed before the host is called, so a read of the same format from
        // inside the callback cannot ask again. If the host then stores nothing, the format is
        // gone.
        self->mPromised.remove(mimeType);
        // The first match wins: a picture promised as 8 is asked for as 2, because kBitmap comes
        // before kDIB and has the same type.
        for (int16_t format : {kText, kBitmap, kDIB, kFiles, kRTF})
            if (OleDataObject::mimeType(format) == mimeType) {
                SetDataWanted(format);
                return QMimeData::retrieveData(mimeType, type);
            }
        // Reverses the default case of mimeType: "application/x-ole-format-20" asks the host for
        // format 20.
        const QString prefix = QStringLiteral("application/x-ole-format-");
        if (mimeType.startsWith(prefix))
            SetDataWanted(int16_t(mimeType.mid(prefix.size()).toInt()));
    }
    return QMimeData::retrieveData(mimeType, type);
}

int32_t oleEffects(Qt::DropActions actions)
{
    return (actions & Qt::CopyAction ? 1 : 0) | (actions & Qt::MoveAction ? 2 : 0) |
           (actions & Qt::LinkAction ? 4 : 0);
}

Qt::DropActions dropActions(int32_t effects)
{
    Qt::DropActions actions;
    if (effects & 1)
        actions |= Qt::CopyAction;
    if (effects & 2)
        actions |= Qt::MoveAction;
    if (effects & 4)
        actions |= Qt::LinkAction;
    return actions;
}

DragRunner& dragRunner()
{
    // Built on the first call and shared by the whole process; assigning through the returned
    // reference changes how later drags run.
    static DragRunner runner = [](QDrag& drag, Qt::DropActions allowed) { return drag.exec(allowed); };
    return runner;
}

OleColour TranslateColour(OleColour colour)
{
    // The cast keeps the bit pattern, so the high bit that marks a system colour survives the
    // call; the mask then leaves a plain RGB value.
    return OleColour(cGeneralFunctions::TranslateColour(int32_t(colour))) & 0xFFFFFF;
}

void repaintNow(QWidget* widget)
{
    if (widget->isVisible())
        widget->repaint();
    else
        widget->update();
}

QWidget* formOf(QWidget* widget)
{
    // The search starts at the parent, so a container marked kzForm belongs to the form around it,
    // not to itself. With no marked ancestor it ends at the topmost one; a null or parentless
    // widget gives null.
    QWidget* w = widget ? widget->parentWidget() : nullptr;
    while (w && !w->isWindow() && !w->property("kzForm").toBool() && w->parentWidget())
        w = w->parentWidget();
    return w;
}

void traceHandlerFault(const char* where, const char* what)
{
    // Both texts go in with one arg call, so a "%1" inside the fault message is not taken for a
    // placeholder.
    kzGeneral::WriteDebugLog(QStringLiteral("Brenlow: a handler of %1 failed: %2")
                                 .arg(QLatin1String(where), QString::fromLocal8Bit(what)));
}

} // namespace brenlow
