// The drawn panel: painting, the follow check of its colours against the
// renderer, the mouse table of its four styles and its saved properties.
#include "controls/render/uPanel.h"

#include "controls/render/ControlSupport.h"
#include "controls/render/GraphicFunctions.h"
#include "controls/render/cGraphicsRenderer.h"
#include "general/LocalisationFN.h"
#include "platform/os/VbNumbers.h"
#include "platform/os/WaitGuard.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <cmath>

using brenlow::toQColor;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

int textWidth(const QFontMetrics& fm, const QString& text)
{
    int w = 0;
    for (const QString& line : text.split(kCrLf))
        w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

} // namespace

uPanel::uPanel(QWidget* parent) : QWidget(parent)
{
    mInitialising = true;
    LocalisationFN::InitLocale(true);
    bindRenderer(GraphicFunctions::AcquireDefaultRenderer());
    mInitialising = false;
    resize(3195 / brenlow::kTwipsPerPixel, 540 / brenlow::kTwipsPerPixel);
    InitProperties();
}

uPanel::~uPanel()
{
    mRenderer->StopListening(this);
    mRenderer.reset();
    GraphicFunctions::ReleaseDefaultRenderer();
}

void uPanel::InitProperties()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(12);
    f.setBold(true);
    QWidget::setFont(f);
    mUseMaskColour = false;
    mMaskColour = 0;
    mTextColour = mRenderer->TextColour();
    mInnerTextColour = mRenderer->InnerTextColour();
    mPressedInnerColour = mRenderer->InnerColour();
    mUnPressedInnerColour = mRenderer->MainColour();
    mBoxType = grbtNormal;
    followCheck();
    mDisplayPressedBevel = true;
    mDisplayUnPressedBevel = true;
    setOLEDropMode(odmManual);
    mBackColour = mRenderer->MainColour();
}

void uPanel::ReadProperties(const PropertyBag& bag)
{
    // The font a loaded panel starts with is a plain new one (the placed
    // font is for new instances only); it is also the write default.
    QWidget::setFont(bag.ReadProperty(QStringLiteral("Font"), QFont()).value<QFont>());
    mPicture = StdPicture::fromVariant(bag.ReadProperty(QStringLiteral("Picture")));
    mUseMaskColour = bag.ReadProperty(QStringLiteral("UseMaskColour"), false).toBool();
    mMaskColour = bag.ReadProperty(QStringLiteral("MaskColour"), 0u).toUInt();
    mCaption = bag.ReadProperty(QStringLiteral("Caption"), QString()).toString();
    mTextColour = bag.ReadProperty(QStringLiteral("TextColour"), mRenderer->TextColour()).toUInt();
    mInnerTextColour =
        bag.ReadProperty(QStringLiteral("InnerTextColour"), mRenderer->InnerTextColour()).toUInt();
    mPressedInnerColour =
        bag.ReadProperty(QStringLiteral("PressedInnerColour"), mRenderer->InnerColour()).toUInt();
    mUnPressedInnerColour =
        bag.ReadProperty(QStringLiteral("UnPressedInnerColour"), mRenderer->MainColour()).toUInt();
    mBoxType = enGraRenBoxType(bag.ReadProperty(QStringLiteral("BoxType"), 0).toInt());
    followCheck();
    mStyle = enPanel3Style(bag.ReadProperty(QStringLiteral("Style"), 0).toInt());
    mValue = bag.ReadProperty(QStringLiteral("Value"), 0).toInt();
    mDisplayPressedBevel = bag.ReadProperty(QStringLiteral("DisplayPressedBevel"), true).toBool();
    mDisplayUnPressedBevel = bag.ReadProperty(QStringLiteral("DisplayUnPressedBevel"), true).toBool();
    setOLEDropMode(OLEDropModeConstants(bag.ReadProperty(QStringLiteral("OleDropMode"), 1).toInt()));
    setEnabled(bag.ReadProperty(QStringLiteral("Enabled"), true).toBool());
    mBackColour = mRenderer->MainColour();
    update();
}

void uPanel::WriteProperties(PropertyBag& bag) const
{
    const std::pair<QString, std::pair<QVariant, QVariant>> entries[] = {
        {QStringLiteral("UseMaskColour"), {mUseMaskColour, false}},
        {QStringLiteral("MaskColour"), {mMaskColour, 0u}},
        {QStringLiteral("Font"), {font(), QFont()}},
        {QStringLiteral("Picture"), {mPicture.toVariant(), QVariant()}},
        {QStringLiteral("Caption"), {mCaption, QString()}},
        {QStringLiteral("TextColour"), {mTextColour, mRenderer->TextColour()}},
        {QStringLiteral("InnerTextColour"), {mInnerTextColour, mRenderer->InnerTextColour()}},
        {QStringLiteral("PressedInnerColour"), {mPressedInnerColour, mRenderer->InnerColour()}},
        {QStringLiteral("UnPressedInnerColour"), {mUnPressedInnerColour, mRenderer->MainColour()}},
        {QStringLiteral("UseDefaultColours"), {mUseDefaultColours, true}},
        {QStringLiteral("BoxType"), {int(mBoxType), 0}},
        {QStringLiteral("Style"), {int(mStyle), 0}},
        {QStringLiteral("Value"), {mValue, 0}},
        {QStringLiteral("DisplayPressedBevel"), {mDisplayPressedBevel, true}},
        {QStringLiteral("DisplayUnPressedBevel"), {mDisplayUnPressedBevel, true}},
        {QStringLiteral("OleDropMode"), {int(mOLEDropMode), 1}},
        {QStringLiteral("Enabled"), {isEnabled(), true}},
    };
    // A key that cannot be written is skipped; the others still go.
    for (const auto& [key, values] : entries)
        bag.WriteProperty(key, values.first, values.second);
}

void uPanel::bindRenderer(const std::shared_ptr<cGraphicsRenderer>& renderer)
{
    if (!renderer)
        return;
    if (mRenderer)
        mRenderer->StopListening(this);
    mRenderer = renderer;
    mRenderer->ListenFactorsChanged(this, [this] { onFactorsChanged(); });
}

void uPanel::setGraphicsRenderer(const std::shared_ptr<cGraphicsRenderer>& renderer)
{
    if (!renderer)
        return;
    bindRenderer(renderer);
    takeSchemeColours();
    followCheck();
    if (!mInitialising)
        repaintNow();
}

void uPanel::takeSchemeColours()
{
    auto kindColour = [this](int kind, OleColour current) {
        switch (kind) {
        case 1:
            return mRenderer->MainColour();
        case 2:
            return mRenderer->InnerColour();
        case 3:
            return mRenderer->LightColour();
        default:
            return current;
        }
    };
    mPressedInnerColour = kindColour(mPressedColourKind, mPressedInnerColour);
    mUnPressedInnerColour = kindColour(mUnPressedColourKind, mUnPressedInnerColour);
    if (mTextColourFollows)
        mTextColour = mRenderer->TextColour();
    if (mInnerTextColourFollows)
        mInnerTextColour = mRenderer->InnerTextColour();
}

void uPanel::onFactorsChanged()
{
    takeSchemeColours();
    repaintNow();
}

void uPanel::followCheck()
{
    mTextColourFollows = mTextColour == mRenderer->TextColour();
    mInnerTextColourFollows = mInnerTextColour == mRenderer->InnerTextColour();
    auto kindOf = [this](OleColour c) {
        if (c == mRenderer->InnerColour())
            return 2;
        if (c == mRenderer->MainColour())
            return 1;
        if (c == mRenderer->LightColour())
            return 3;
        return 0;
    };
    mPressedColourKind = kindOf(mPressedInnerColour);
    mUnPressedColourKind = kindOf(mUnPressedInnerColour);
    if (mTextColourFollows && mInnerTextColourFollows && mPressedColourKind == 2 && mUnPressedColourKind == 1)
        mUseDefaultColours = true;
    const OleColour back = mValue == 1 ? mPressedInnerColour : mUnPressedInnerColour;
    if (back != mBackColour)
        mBackColour = back;
}

void uPanel::repaintNow()
{
    brenlow::repaintNow(this);
}

void uPanel::UpdateDisplay()
{
    repaintNow();
}

void uPanel::setFont(const QFont& font)
{
    QWidget::setFont(font);
    repaintNow();
    brenlow::notifyChanged(this, "Font");
}

void uPanel::setCaption(const QString& value)
{
    QString v = value;
    v.replace(kCrLf, QStringLiteral("\n")).replace(u'\r', u'\n').replace(QStringLiteral("\n"), kCrLf);
    mCaption = v;
    repaintNow();
    brenlow::notifyChanged(this, "Caption");
}

#define KZ_PANEL_COLOUR_SETTER(Name, member)                                                                 \
    void uPanel::set##Name(OleColour value)                                                                  \
    {                                                                                                        \
        member = value;                                                                                      \
        followCheck();                                                                                       \
        repaintNow();                                                                                        \
        brenlow::notifyChanged(this, #Name);                                                                 \
    }
KZ_PANEL_COLOUR_SETTER(TextColour, mTextColour)
KZ_PANEL_COLOUR_SETTER(InnerTextColour, mInnerTextColour)
KZ_PANEL_COLOUR_SETTER(PressedInnerColour, mPressedInnerColour)
KZ_PANEL_COLOUR_SETTER(UnPressedInnerColour, mUnPressedInnerColour)
#undef KZ_PANEL_COLOUR_SETTER

void uPanel::setStyle(enPanel3Style value)
{
    mStyle = value;
    repaintNow();
    brenlow::notifyChanged(this, "Style");
}

void uPanel::raiseValueEvent()
{
    if (mValue == 1)
        raiseSimple(&uPanel::PressedDown, "uPanel.PressedDown");
    else
        raiseSimple(&uPanel::ReleasedUp, "uPanel.ReleasedUp");
}

void uPanel::setValue(int32_t value)
{
    switch (mStyle) {
    case p3sPanel:
        mValue = value;
        raiseValueEvent();
        repaintNow();
        break;
    case p3sButton:
        break;
    case p3sCheckBox:
        if (value != mValue) {
            mValue = value;
            raiseValueEvent();
            repaintNow();
            raiseSimple(&uPanel::Click, "uPanel.Click");
        }
        break;
    case p3sOption:
        if (value != mValue) {
            mValue = value;
            raiseValueEvent();
            optionSelection();
        }
        break;
    }
    brenlow::notifyChanged(this, "Value");
}

void uPanel::optionSelection()
{
    repaintNow();
    if (mValue != 1)
        return;
    if (QWidget* form = brenlow::formOf(this)) {
        for (uPanel* other : form->findChildren<uPanel*>()) {
            if (other != this && other->mStyle == p3sOption && other->mValue == 1)
                other->setValue(0);
        }
    }
    raiseSimple(&uPanel::Click, "uPanel.Click");
}

void uPanel::setDisplayPressedBevel(bool value)
{
    if (value == mDisplayPressedBevel)
        return;
    mDisplayPressedBevel = value;
    if (mValue == 1)
        repaintNow();
    brenlow::notifyChanged(this, "DisplayPressedBevel");
}

void uPanel::setDisplayUnPressedBevel(bool value)
{
    if (value == mDisplayUnPressedBevel)
        return;
    mDisplayUnPressedBevel = value;
    if (mValue == 0)
        repaintNow();
    brenlow::notifyChanged(this, "DisplayUnPressedBevel");
}

void uPanel::setEnabled(bool value)
{
    QWidget::setEnabled(value);
    brenlow::notifyChanged(this, "Enabled");
    repaintNow();
}

void uPanel::setPicture(const StdPicture& value)
{
    mPicture = value;
    brenlow::notifyChanged(this, "Picture");
    repaintNow();
}

void uPanel::Press()
{
    const int32_t oldValue = mValue;
    const enPanel3Style oldStyle = mStyle;
    mStyle = p3sPanel;
    setValue(1);
    raiseSimple(&uPanel::Click, "uPanel.Click");
    if (oldValue != 1)
        setValue(0);
    if (oldStyle != p3sPanel)
        mStyle = oldStyle;
}

void uPanel::setMousePointer(Qt::CursorShape value)
{
    mMousePointer = value;
    brenlow::applyMousePointer(this, value, mMouseIcon);
}

void uPanel::setMouseIcon(const StdPicture& value)
{
    mMouseIcon = value;
    if (mMousePointer == Qt::BitmapCursor)
        brenlow::applyMousePointer(this, mMousePointer, mMouseIcon);
}

void uPanel::OLEDrag()
{
    const kzos::WaitGuard alive(this);
    auto* data = new brenlow::OleDataObject;
    int32_t allowed = 1;
    brenlow::raiseSafely("uPanel.OLEStartDrag", [&] { emit OLEStartDrag(data, allowed); });
    if (!alive) {
        delete data;
        return;
    }
    if ((allowed & 7) == 0 || data->formats().isEmpty()) {
        // The host gave nothing to drag: the drag ends before it began.
        delete data;
        int32_t effect = 0;
        brenlow::raiseSafely("uPanel.OLECompleteDrag", [&] { emit OLECompleteDrag(effect); });
        return;
    }
    data->SetDataWanted = [this, alive, data](int16_t format) {
        if (alive)
            brenlow::raiseSafely("uPanel.OLESetData", [&] { emit OLESetData(data, format); });
    };
    QDrag drag(this);
    drag.setMimeData(data);
    connect(&drag, &QDrag::actionChanged, this, [this, &drag](Qt::DropAction action) {
        int32_t effect = brenlow::oleEffects(action);
        bool defaultCursors = true;
        brenlow::raiseSafely("uPanel.OLEGiveFeedback", [&] { emit OLEGiveFeedback(effect, defaultCursors); });
        // A host that keeps the default cursors off shows the panel's own pointer.
        if (!defaultCursors && !mMouseIcon.isEmpty())
            drag.setDragCursor(QPixmap::fromImage(mMouseIcon.Image), action);
    });
    const Qt::DropAction done = brenlow::dragRunner()(drag, brenlow::dropActions(allowed));
    if (!alive)
        return;
    int32_t effect = brenlow::oleEffects(done);
    brenlow::raiseSafely("uPanel.OLECompleteDrag", [&] { emit OLECompleteDrag(effect); });
}

void uPanel::setOLEDropMode(OLEDropModeConstants value)
{
    mOLEDropMode = value;
    setAcceptDrops(value == odmManual);
}

void uPanel::setBoxType(enGraRenBoxType value)
{
    mBoxType = value;
    repaintNow();
}

void uPanel::setUseMaskColour(bool value)
{
    mUseMaskColour = value;
    repaintNow();
    brenlow::notifyChanged(this, "UseMaskColour");
}

void uPanel::setMaskColour(OleColour value)
{
    mMaskColour = value;
    repaintNow();
    brenlow::notifyChanged(this, "MaskColour");
}

QString uPanel::WrappedCaption() const
{
    const QFontMetrics fm(font());
    const int w = width();
    if (!(w - 8 < textWidth(fm, mCaption) && mCaption.contains(u' ')))
        return mCaption;
    const QStringList words = mCaption.split(u' ');
    QString text = words.first();
    for (qsizetype i = 1; i < words.size(); ++i) {
        if (w - 8 < textWidth(fm, text + words[i]))
            text = brenlow::trimBlanks(text) + kCrLf + words[i];
        else
            text = brenlow::trimBlanks(text) + u' ' + words[i];
    }
    return text;
}

void uPanel::paintBackground(QPainter& p, int w, int h)
{
    const tyRect r{0, 0, w, h};
    const bool pressed = mValue == 1;
    const bool bevel = pressed ? mDisplayPressedBevel : mDisplayUnPressedBevel;
    const OleColour fill = pressed ? mPressedInnerColour : mUnPressedInnerColour;
    if (!bevel) {
        p.fillRect(0, 0, w, h, toQColor(fill));
        return;
    }
    if (mBoxType == grbtNormal) {
        if (pressed)
            mRenderer->DrawLargeInnerBox(&p, r, fill);
        else
            mRenderer->DrawLargeOuterBox(&p, r, fill);
    } else if (mBoxType == grbtCurvedSmall) {
        if (pressed)
            mRenderer->DrawSmallInnerBox(&p, r, fill);
        else
            mRenderer->DrawCurvedOuterBox(&p, r, fill);
    }
}

void uPanel::paintPicture(QPainter& p)
{
    if (mPicture.isEmpty())
        return;
    const int pw = mPicture.Width(), ph = mPicture.Height();
    const int d = (mStyle != p3sPanel && mValue == 1) ? 2 : 0;
    const int x = int(kzos::roundHalfEven((width() - pw) / 2.0 + d));
    const int y = mCaption.isEmpty() ? int(kzos::roundHalfEven((height() - ph) / 2.0 + d)) : 6 + d;
    if (mPicture.Type == StdPicture::Bitmap && mUseMaskColour)
        p.drawImage(QPoint(x, y), brenlow::maskedImage(mPicture.Image, mMaskColour));
    else
        p.drawImage(QRect(x, y, pw, ph), mPicture.Image);
}

void uPanel::paintCaption(QPainter& p)
{
    if (mCaption.isEmpty())
        return;
    OleColour colour;
    if (isEnabled())
        colour = mValue == 1 ? mInnerTextColour : mTextColour;
    else
        colour = mValue == 1 ? mRenderer->MainColour() : mRenderer->InnerColour();
    p.setFont(font());
    p.setPen(toQColor(colour));
    const QFontMetrics fm(font());
    const QStringList lines = WrappedCaption().split(kCrLf);
    const int blockHeight = int(lines.size()) * fm.height();
    int y = mPicture.isEmpty() ? (height() - blockHeight) / 2 : height() - 6 - blockHeight;
    for (const QString& line : lines) {
        const int x = (width() - fm.horizontalAdvance(line)) / 2;
        p.drawText(x, y + fm.ascent(), line);
        y += fm.height();
    }
}

void uPanel::paintEvent(QPaintEvent*)
{
    const int w = width(), h = height();
    if (w <= 0 || h <= 0)
        return;
    QImage face(w, h, QImage::Format_RGB32);
    face.fill(toQColor(mBackColour));
    {
        QPainter fp(&face);
        paintBackground(fp, w, h);
        paintPicture(fp);
    }
    QPainter p(this);
    p.drawImage(0, 0, face);
    paintCaption(p);
}

void uPanel::resizeEvent(QResizeEvent*)
{
    update();
    raiseSimple(&uPanel::Resize, "uPanel.Resize");
}

void uPanel::raiseSimple(void (uPanel::*signal)(), const char* name)
{
    brenlow::raiseSafely(name, [&] { (this->*signal)(); });
}

void uPanel::raiseMouse(void (uPanel::*signal)(int16_t&, int16_t&, float&, float&), const char* name,
                        QMouseEvent* event, Qt::MouseButtons buttons)
{
    int16_t button = brenlow::vbButtons(buttons);
    int16_t shift = brenlow::vbShift(event->modifiers());
    float x = float(event->position().x());
    float y = float(event->position().y());
    brenlow::raiseSafely(name, [&] { (this->*signal)(button, shift, x, y); });
}

void uPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        mLeftPressed = true;
    if (mStyle == p3sButton) {
        mValue = 1;
        raiseSimple(&uPanel::PressedDown, "uPanel.PressedDown");
        repaintNow();
    }
    raiseMouse(&uPanel::MouseDown, "uPanel.MouseDown", event, event->button());
}

void uPanel::mouseMoveEvent(QMouseEvent* event)
{
    raiseMouse(&uPanel::MouseMove, "uPanel.MouseMove", event, event->buttons());
}

void uPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (mStyle == p3sButton) {
        mValue = 0;
        raiseSimple(&uPanel::ReleasedUp, "uPanel.ReleasedUp");
        repaintNow();
    }
    raiseMouse(&uPanel::MouseUp, "uPanel.MouseUp", event, event->button());
    const bool click =
        event->button() == Qt::LeftButton && mLeftPressed && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        mLeftPressed = false;
    if (!click)
        return;
    switch (mStyle) {
    case p3sPanel:
    case p3sButton:
        raiseSimple(&uPanel::Click, "uPanel.Click");
        break;
    case p3sCheckBox:
        mValue = mValue == 1 ? 0 : 1;
        raiseValueEvent();
        repaintNow();
        raiseSimple(&uPanel::Click, "uPanel.Click");
        break;
    case p3sOption:
        if (mValue == 0) {
            mValue = 1;
            raiseSimple(&uPanel::PressedDown, "uPanel.PressedDown");
        }
        optionSelection();
        break;
    }
}

void uPanel::mouseDoubleClickEvent(QMouseEvent*)
{
    // The second press of a double click is no press of its own, so the
    // release that follows raises no Click.
    mLeftPressed = false;
    raiseSimple(&uPanel::DblClick, "uPanel.DblClick");
}

void uPanel::raiseDrag(QDropEvent* event, int16_t state, bool drop)
{
    brenlow::DragArgs a = brenlow::dragArgs(event, mScaleUnits);
    if (drop)
        brenlow::raiseSafely("uPanel.OLEDragDrop",
                             [&] { emit OLEDragDrop(a.data, a.effect, a.button, a.shift, a.x, a.y); });
    else
        brenlow::raiseSafely("uPanel.OLEDragOver",
                             [&] { emit OLEDragOver(a.data, a.effect, a.button, a.shift, a.x, a.y, state); });
    if (a.effect == 0) {
        event->ignore();
    } else {
        event->setDropAction(Qt::DropAction(a.effect & event->possibleActions())
                                 ? Qt::DropAction(a.effect & 7)
                                 : event->proposedAction());
        event->accept();
    }
}

void uPanel::dragEnterEvent(QDragEnterEvent* event)
{
    raiseDrag(event, 0, false);
    // Stay a drop target for the moves that follow whatever the host said.
    event->accept();
}

void uPanel::dragMoveEvent(QDragMoveEvent* event)
{
    raiseDrag(event, 2, false);
}

void uPanel::dragLeaveEvent(QDragLeaveEvent*)
{
    brenlow::raiseDragLeave(this, "uPanel.OLEDragOver");
}

void uPanel::dropEvent(QDropEvent* event)
{
    raiseDrag(event, 0, true);
}
