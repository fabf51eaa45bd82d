// The split panel: its redraw, which also reports the panes to the host, the
// drag of its separator and its saved properties, kept in pixels.
#include "controls/render/uSplitPanel.h"

#include "controls/render/ControlSupport.h"
#include "controls/render/GraphicFunctions.h"
#include "controls/render/cGraphicsRenderer.h"
#include "general/LocalisationFN.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/VbNumbers.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kTpp = brenlow::kTwipsPerPixel;

int32_t roundEven(double v)
{
    return int32_t(kzos::roundHalfEven(v));
}

int32_t fromTwips(int32_t twips)
{
    return roundEven(double(twips) / kTpp);
}

tyPOSITION toPosition(const tyRect& r)
{
    return {r.Left * kTpp, r.Top * kTpp, (r.Right - r.Left) * kTpp, (r.Bottom - r.Top) * kTpp};
}

} // namespace

uSplitPanel::uSplitPanel(QWidget* parent) : QWidget(parent)
{
    LocalisationFN::InitLocale(true);
    bindRenderer(GraphicFunctions::AcquireDefaultRenderer());
    mSeparator = new QWidget(this);
    mSeparator->setObjectName(QStringLiteral("imgSeparator"));
    mSeparator->installEventFilter(this);
    resize(4800 / kTpp, 3600 / kTpp);
    InitProperties();
}

uSplitPanel::~uSplitPanel()
{
    mRenderer->StopListening(this);
    mRenderer.reset();
    GraphicFunctions::ReleaseDefaultRenderer();
}

void uSplitPanel::bindRenderer(const std::shared_ptr<cGraphicsRenderer>& renderer)
{
    if (mRenderer)
        mRenderer->StopListening(this);
    mRenderer = renderer;
    mRenderer->ListenFactorsChanged(this, [this] { repaintNow(); });
}

void uSplitPanel::setGraphicsRenderer(const std::shared_ptr<cGraphicsRenderer>& renderer)
{
    if (!renderer)
        return;
    bindRenderer(renderer);
    repaintNow();
}

void uSplitPanel::repaintNow()
{
    brenlow::repaintNow(this);
}

void uSplitPanel::UpdateDisplay()
{
    repaintNow();
}

void uSplitPanel::InitProperties()
{
    mMinLeft = 60;
    mMinRight = 60;
    mSeparatorWidth = 8;
    setVerticalSepMoveable(true);
    mPosition = 120;
}

void uSplitPanel::ReadProperties(const PropertyBag& bag)
{
    mMinLeft = bag.ReadProperty(QStringLiteral("MinLeftWidth"), 60).toInt();
    mMinRight = bag.ReadProperty(QStringLiteral("MinRightWidth"), 60).toInt();
    mSeparatorWidth = int16_t(bag.ReadProperty(QStringLiteral("SeparatorWidth"), 8).toInt());
    setVerticalSepMoveable(bag.ReadProperty(QStringLiteral("VerticalSepMoveable"), true).toBool());
    mPosition = roundEven(cGeneralFunctions::MaxDouble(
        bag.ReadProperty(QStringLiteral("SeparatorPosition"), 120).toDouble(), 4));
    repaintNow();
}

void uSplitPanel::WriteProperties(PropertyBag& bag) const
{
    bag.WriteProperty(QStringLiteral("MinLeftWidth"), mMinLeft, 60);
    bag.WriteProperty(QStringLiteral("MinRightWidth"), mMinRight, 60);
    bag.WriteProperty(QStringLiteral("SeparatorWidth"), int(mSeparatorWidth), 8);
    bag.WriteProperty(QStringLiteral("VerticalSepMoveable"), mMoveable, true);
    bag.WriteProperty(QStringLiteral("SeparatorPosition"), mPosition, 120);
}

int32_t uSplitPanel::MinLeftWidth() const
{
    return mMinLeft * kTpp;
}

void uSplitPanel::setMinLeftWidth(int32_t twips)
{
    mMinLeft = fromTwips(twips);
    repaintNow();
    brenlow::notifyChanged(this, "MinLeftWidth");
}

int32_t uSplitPanel::MinRightWidth() const
{
    return mMinRight * kTpp;
}

void uSplitPanel::setMinRightWidth(int32_t twips)
{
    mMinRight = fromTwips(twips);
    repaintNow();
    brenlow::notifyChanged(this, "MinRightWidth");
}

tyPOSITION uSplitPanel::LeftPanel() const
{
    return toPosition(mLeftPane);
}

tyPOSITION uSplitPanel::RightPanel() const
{
    return toPosition(mRightPane);
}

int32_t uSplitPanel::SeparatorPosition() const
{
    return mPosition * kTpp;
}

// On a control too narrow for both minimums the left one wins: the left
// pane keeps its width and the right pane is the one squeezed.
int32_t uSplitPanel::clampPosition(double value) const
{
    return roundEven(cGeneralFunctions::ClampDouble(value, mMinLeft, width() - mMinRight));
}

void uSplitPanel::setSeparatorPosition(int32_t twips)
{
    mPosition = clampPosition(fromTwips(twips));
    repaintNow();
    brenlow::notifyChanged(this, "SeparatorPosition");
}

int32_t uSplitPanel::SeparatorWidth() const
{
    return mSeparatorWidth * kTpp;
}

void uSplitPanel::setSeparatorWidth(int32_t twips)
{
    const int32_t w = std::clamp<int32_t>(fromTwips(twips), 4, std::max(4, width()));
    mSeparatorWidth = int16_t(std::min<int32_t>(w, INT16_MAX));
    repaintNow();
    brenlow::notifyChanged(this, "SeparatorWidth");
}

void uSplitPanel::setVerticalSepMoveable(bool value)
{
    mMoveable = value;
    if (value)
        mSeparator->setCursor(Qt::SizeHorCursor);
    else
        mSeparator->unsetCursor();
    brenlow::notifyChanged(this, "VerticalSepMoveable");
}

void uSplitPanel::paintEvent(QPaintEvent*)
{
    const int w = width(), h = height();
    const double half = mSeparatorWidth / 2.0;
    QPainter p(this);
    mRenderer->DrawOuterBox(&p, tyRect{0, 0, w, h}, mRenderer->MainColour());
    mSeparator->setGeometry(roundEven(mPosition - half), 0, mSeparatorWidth, h);
    mLeftPane = {4, 4, roundEven(mPosition - half), h - 6};
    mRenderer->DrawInnerBox(&p, mLeftPane, mRenderer->InnerColour());
    mRightPane = {roundEven(half + mPosition), 4, w - 6, h - 6};
    mRenderer->DrawInnerBox(&p, mRightPane, mRenderer->InnerColour());
    p.end();
    brenlow::raiseSafely("uSplitPanel.VerticalSeparatorMoved", [this] { emit VerticalSeparatorMoved(); });
}

void uSplitPanel::resizeEvent(QResizeEvent*)
{
    repaintNow();
}

bool uSplitPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != mSeparator)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton && mMoveable) {
            mGrab = roundEven(e->position().x());
            mDragging = true;
            repaintNow();
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (mMoveable && e->buttons() == Qt::LeftButton && mDragging) {
            const int32_t delta = roundEven(e->position().x() - mGrab);
            const int32_t next = clampPosition(double(mPosition) + delta);
            if (next != mPosition) {
                mPosition = next;
                repaintNow();
            }
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        mDragging = false;
        return true;
    default:
        return false;
    }
}
