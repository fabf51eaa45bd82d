// Helpers the library's controls share: colour conversion, the form an
// option group belongs to, and raising events so that a fault in a host's
// handler never reaches the control's own drawing or mouse code.
#pragma once

#include "controls/render/GraphicTypes.h"
#include "controls/render/StdPicture.h"
#include "platform/os/VbUnits.h"

#include <QColor>
#include <QImage>
#include <QMimeData>
#include <QRect>
#include <QRgb>
#include <QSet>
#include <QString>
#include <QVariant>

#include <exception>
#include <functional>

class QDrag;
class QDropEvent;
class QWidget;

namespace brenlow {

inline constexpr int kTwipsPerPixel = kzos::kTwipsPerPixel;

inline QRgb toQRgb(OleColour c)
{
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
// Plain RGB: the controls resolve system colours themselves where they take them.
inline QColor toQColor(OleColour c)
{
    return kzos::vbColorToQColor(c & 0xFFFFFF);
}
inline OleColour fromQRgb(QRgb p)
{
    return OleColour(qRed(p)) | (OleColour(qGreen(p)) << 8) | (OleColour(qBlue(p)) << 16);
}
inline QRect toQRect(const tyRect& r)
{
    return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

// VB's Trim: blanks only, line breaks stay.
QString trimBlanks(const QString& s);

// A copy of an image in which every pixel of the mask colour is transparent.
QImage maskedImage(const QImage& src, OleColour mask);

// The button mask of the mouse events (1 left, 2 right, 4 middle) and the
// shift mask (1 Shift, 2 Ctrl, 4 Alt).
int16_t vbButtons(Qt::MouseButtons buttons);
int16_t vbShift(Qt::KeyboardModifiers modifiers);

// What the drag events hand the host: the data, the effects offered, the
// buttons and shift keys, and the position in the control's scale units.
struct DragArgs {
    const QMimeData* data;
    int32_t effect;
    int16_t button;
    int16_t shift;
    float x;
    float y;
};
DragArgs dragArgs(const QDropEvent* event, const QString& scaleUnits);

// An OLE colour to the RGB value to draw with: system colours resolve
// through the application palette.
OleColour TranslateColour(OleColour colour);

// Draws a shown widget at once; a hidden one only marks itself for drawing.
void repaintNow(QWidget* widget);

// The form (top-level window, or a control marked as a container of its own)
// whose controls form one option group.
QWidget* formOf(QWidget* widget);

// Traces a fault raised by a host's handler; the raising member goes on.
void traceHandlerFault(const char* where, const char* what);

template <class F> void raiseSafely(const char* where, F&& raise)
{
    try {
        raise();
    } catch (const std::exception& e) {
        traceHandlerFault(where, e.what());
    } catch (...) {
        traceHandlerFault(where, "unknown exception");
    }
}

// Raises a control's PropertyChanged the same safe way.
template <class Control> void notifyChanged(Control* control, const char* name)
{
    raiseSafely("PropertyChanged", [&] { emit control->PropertyChanged(QLatin1String(name)); });
}

// A control's mouse pointer: a Qt cursor shape, 0 the default; the custom
// shape (Qt::BitmapCursor) shows the control's mouse icon. A shape that is
// none of these is ignored.
void applyMousePointer(QWidget* control, int shape, const StdPicture& icon);

// The data of a drag a control starts. The host fills it in the control's
// OLEStartDrag by clipboard format (1 text, 2 and 8 a picture, 15 files,
// -16639 rich text, any other number a format of its own); a format named
// without a value is promised, and asked of the host (OLESetData) only when a
// drop target wants it.
class OleDataObject : public QMimeData {
    Q_OBJECT
public:
    static constexpr int16_t kText = 1;
    static constexpr int16_t kBitmap = 2;
    static constexpr int16_t kDIB = 8;
    static constexpr int16_t kFiles = 15;
    static constexpr int16_t kRTF = -16639;

    void SetData(const QVariant& Value, int16_t Format);
    QVariant GetData(int16_t Format) const;
    bool GetFormat(int16_t Format) const;
    void Clear();
    // Called for a promised format that a target asks for.
    std::function<void(int16_t Format)> SetDataWanted;

    static QString mimeType(int16_t Format);
    QStringList formats() const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QSet<QString> mPromised;
};

// The OLE drop effects (1 copy, 2 move, 4 link) and Qt's drop actions.
int32_t oleEffects(Qt::DropActions actions);
Qt::DropActions dropActions(int32_t effects);

// How a drag a control starts is carried out: by the platform's drag and
// drop (QDrag::exec), which a test can stand in for. The result is the action
// the target took, Qt::IgnoreAction when there was none.
using DragRunner = std::function<Qt::DropAction(QDrag& Drag, Qt::DropActions Allowed)>;
DragRunner& dragRunner();

// Raises a control's OLEDragOver for a drag leaving it: no data, no
// position, state 1.
template <class Control> void raiseDragLeave(Control* control, const char* where)
{
    int32_t effect = 0;
    int16_t button = 0, shift = 0, state = 1;
    float x = 0, y = 0;
    raiseSafely(where, [&] { emit control->OLEDragOver(nullptr, effect, button, shift, x, y, state); });
}

} // namespace brenlow
