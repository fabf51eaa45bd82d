// The tab strip: tabs assembled from cells of the re-tinted tab pictures,
// captions drawn across or along the tabs, and the band hit test.
#include "controls/render/uTabStrip.h"

#include "controls/render/ControlSupport.h"
#include "controls/render/GraphicFunctions.h"
#include "controls/render/cGraphicsRenderer.h"
#include "controls/render/frmGraphicsHolder.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/VbNumbers.h"
#include "general/LocalisationFN.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMinWidthPx = 360 / brenlow::kTwipsPerPixel;
// 1000 twips, to the nearest pixel.
const int kMinHeightPx = int(kzos::roundHalfEven(1000.0 / brenlow::kTwipsPerPixel));

struct Parts {
    int tab, tabDepth, fill, fillDepth, edge;
};
// First column (vertical pictures) or row (horizontal ones) and depth of each part.
Parts partsFor(enGraRenTabType type, bool nearSide)
{
    if (type == grttWide)
        return nearSide ? Parts{0, 39, 39, 3, 40} : Parts{60, 39, 58, 2, 50};
    return nearSide ? Parts{0, 24, 24, 3, 25} : Parts{44, 24, 42, 2, 34};
}

int roundEven(double v)
{
    return int(kzos::roundHalfEven(v));
}

} // namespace

uTabStrip::uTabStrip(QWidget* parent) : QWidget(parent)
{
    mInitialising = true;
    LocalisationFN::InitLocale(true);
    setGraphicsRenderer(GraphicFunctions::AcquireDefaultRenderer());
    mTabCaptions = {QStringLiteral("Caption 1")};
    mFont = QFont();
    mInitialising = false;
    setAcceptDrops(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    InitProperties();
}

uTabStrip::~uTabStrip()
{
    mRenderer->StopListening(this);
    mRenderer.reset();
    GraphicFunctions::ReleaseDefaultRenderer();
}

void uTabStrip::InitProperties()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(12);
    f.setBold(true);
    mFont = f;
    mDisplayOppositeEdge = true;
    mTabOrientation = tsoLeft;
    mTextColour = mRenderer->TextColour();
    mTextColourFollows = true;
    mTabType = grttNormal;
    mBandWidth = 20;
    mTabs = 3;
    mTabCaptions = {QStringLiteral("Caption 1"), QString(), QString()};
    mSelectedTab = 1;
    resize(90, std::max(height(), kMinHeightPx));
    onFactorsChanged();
}

void uTabStrip::ReadProperties(const PropertyBag& bag)
{
    // A loaded strip starts from a plain new font, the write default too.
    mFont = bag.ReadProperty(QStringLiteral("Font"), QFont()).value<QFont>();
    // A stored count outside 1..100 would leave nothing to paint or divide by.
    mTabs = int16_t(std::clamp(bag.ReadProperty(QStringLiteral("Tabs"), 3).toInt(), 1, 100));
    mTabCaptions.resize(mTabs);
    for (int i = 1; i <= mTabs; ++i)
        mTabCaptions[i - 1] = bag.ReadProperty(QStringLiteral("Caption%1").arg(i), QString()).toString();
    mSelectedTab =
        int16_t(std::clamp(bag.ReadProperty(QStringLiteral("SelectedTab"), 1).toInt(), 1, int(mTabs)));
    mTabSize = bag.ReadProperty(QStringLiteral("TabSize"), 0).toInt();
    mTabType = enGraRenTabType(bag.ReadProperty(QStringLiteral("TabType"), 1).toInt());
    mBandWidth = mTabType == grttNormal ? 20 : 36;
    mTabOrientation = enTabStripOrientation(bag.ReadProperty(QStringLiteral("TabOrientation"), 2).toInt());
    mDisplayOppositeEdge = bag.ReadProperty(QStringLiteral("DisplayOppositeEdge"), true).toBool();
    mTextColour = bag.ReadProperty(QStringLiteral("TextColour"), mRenderer->TextColour()).toUInt();
    mTextColourFollows = mTextColour == mRenderer->TextColour();
    onFactorsChanged();
}

void uTabStrip::WriteProperties(PropertyBag& bag) const
{
    bag.WriteProperty(QStringLiteral("Font"), mFont, QFont());
    bag.WriteProperty(QStringLiteral("TextColour"), mTextColour, mRenderer->TextColour());
    bag.WriteProperty(QStringLiteral("Tabs"), int(mTabs), 3);
    for (int i = 1; i <= mTabs; ++i)
        bag.WriteProperty(QStringLiteral("Caption%1").arg(i), mTabCaptions.value(i - 1), QString());
    bag.WriteProperty(QStringLiteral("SelectedTab"), int(mSelectedTab), 1);
    bag.WriteProperty(QStringLiteral("TabSize"), mTabSize, 0);
    bag.WriteProperty(QStringLiteral("TabType"), int(mTabType), 1);
    bag.WriteProperty(QStringLiteral("TabOrientation"), int(mTabOrientation), 2);
    bag.WriteProperty(QStringLiteral("DisplayOppositeEdge"), mDisplayOppositeEdge, true);
}

void uTabStrip::onFactorsChanged()
{
    mBackColour = mRenderer->LightColour();
    if (mTextColourFollows)
        mTextColour = mRenderer->TextColour();
    repaintNow();
}

void uTabStrip::setGraphicsRenderer(const std::shared_ptr<cGraphicsRenderer>& renderer)
{
    if (!renderer)
        return;
    if (mRenderer)
        mRenderer->StopListening(this);
    mRenderer = renderer;
    mRenderer->ListenFactorsChanged(this, [this] { onFactorsChanged(); });
    if (!mInitialising)
        onFactorsChanged();
}

void uTabStrip::repaintNow()
{
    brenlow::repaintNow(this);
}

void uTabStrip::UpdateDisplay()
{
    repaintNow();
}

void uTabStrip::setFont(const QFont& font)
{
    mFont = font;
    repaintNow();
    brenlow::notifyChanged(this, "Font");
}

void uTabStrip::setTextColour(OleColour value)
{
    mTextColour = value;
    mTextColourFollows = value == mRenderer->TextColour();
    repaintNow();
    brenlow::notifyChanged(this, "TextColour");
}

void uTabStrip::setTabs(int16_t value)
{
    mTabs = int16_t(cGeneralFunctions::ClampLong(value, 1, 100));
    mSelectedTab = int16_t(cGeneralFunctions::ClampLong(mSelectedTab, 1, mTabs));
    mTabCaptions.resize(mTabs);
    repaintNow();
    brenlow::notifyChanged(this, "Tabs");
}

QString uTabStrip::TabCaption(int16_t Index) const
{
    if (Index < 1 || Index > mTabs)
        return {};
    return mTabCaptions.value(Index - 1);
}

void uTabStrip::setTabCaption(int16_t Index, const QString& value)
{
    if (Index < 1 || Index > mTabs)
        return;
    mTabCaptions[Index - 1] = value;
    repaintNow();
    brenlow::notifyChanged(this, "TabCaption");
}

void uTabStrip::setCaption(const QString& value)
{
    if (mSelectedTab >= 1 && mSelectedTab <= mTabs)
        mTabCaptions[mSelectedTab - 1] = value;
    repaintNow();
    brenlow::notifyChanged(this, "Caption");
}

void uTabStrip::setSelectedTab(int16_t value)
{
    const int16_t tab = int16_t(cGeneralFunctions::ClampLong(value, 1, mTabs));
    if (tab == mSelectedTab)
        return;
    int16_t previous = mSelectedTab;
    mSelectedTab = tab;
    repaintNow();
    brenlow::notifyChanged(this, "SelectedTab");
    brenlow::raiseSafely("uTabStrip.Click", [&] { emit Click(previous); });
}

void uTabStrip::setTabSize(int32_t value)
{
    mTabSize = cGeneralFunctions::ClampLong(value, 0, 10000);
    repaintNow();
    brenlow::notifyChanged(this, "TabSize");
}

void uTabStrip::setTabOrientation(enTabStripOrientation value)
{
    mTabOrientation = value;
    repaintNow();
    brenlow::notifyChanged(this, "TabOrientation");
}

void uTabStrip::setDisplayOppositeEdge(bool value)
{
    mDisplayOppositeEdge = value;
    repaintNow();
    brenlow::notifyChanged(this, "DisplayOppositeEdge");
}

void uTabStrip::setTabType(enGraRenTabType value)
{
    mTabType = value;
    mBandWidth = value == grttNormal ? 20 : 36;
    repaintNow();
    brenlow::notifyChanged(this, "TabType");
}

void uTabStrip::computeTabLength()
{
    const bool vertical = mTabOrientation == tsoLeft || mTabOrientation == tsoRight;
    const int length = vertical ? height() : width();
    mTabLength = mTabSize != 0 ? mTabSize : roundEven(double(length) / std::max<int>(1, mTabs));
}

void uTabStrip::drawTab(QPainter& p, const QImage& art, int index, int start, int n)
{
    const bool vertical = mTabOrientation == tsoLeft || mTabOrientation == tsoRight;
    const bool nearSide = mTabOrientation == tsoLeft || mTabOrientation == tsoTop;
    const Parts parts = partsFor(mTabType, nearSide);
    const bool selected = index == mSelectedTab;
    const bool first = index == 1, last = index == mTabs;
    const int startBand = selected ? (first ? 0 : 27) : (first ? 109 : 54);
    const int middleBand = selected ? (first ? 9 : 36) : 64;
    const int endBand = selected ? (last ? 100 : 18) : (last ? 118 : 72);
    const int depth = vertical ? width() : height();

    // (along, length) on the strip from (band row, 9) of the picture, and
    // (across, size) from (part column, part depth).
    auto blit = [&](int along, int alongLen, int band, int across, int acrossLen, int partStart,
                    int partDepth) {
        if (alongLen <= 0 || acrossLen <= 0)
            return;
        if (vertical)
            p.drawImage(QRect(across, along, acrossLen, alongLen), art, QRect(partStart, band, partDepth, 9));
        else
            p.drawImage(QRect(along, across, alongLen, acrossLen), art, QRect(band, partStart, 9, partDepth));
    };
    struct SliceSpan {
        int along, len, band;
    };
    SliceSpan slices[3] = {
        {start, 9, startBand}, {start + 9, n - 18, middleBand}, {start + n - 9, 9, endBand}};
    for (int s = 0; s < 3; ++s) {
        const SliceSpan& sl = slices[s];
        if (s == 1 && n <= 18)
            continue;
        if (nearSide) {
            const int e =
                roundEven(mDisplayOppositeEdge ? cGeneralFunctions::MaxDouble(0, depth - 9) : depth);
            blit(sl.along, sl.len, sl.band, 0, parts.tabDepth, parts.tab, parts.tabDepth);
            if (e > parts.tabDepth)
                blit(sl.along, sl.len, sl.band, parts.tabDepth, e - parts.tabDepth, parts.fill,
                     parts.fillDepth);
            if (mDisplayOppositeEdge)
                blit(sl.along, sl.len, sl.band, e, 9, parts.edge, 9);
        } else {
            const int pos = depth - parts.tabDepth;
            const int fillFrom = mDisplayOppositeEdge ? 9 : 0;
            if (mDisplayOppositeEdge)
                blit(sl.along, sl.len, sl.band, 0, 9, parts.edge, 9);
            if (pos - fillFrom > 0)
                blit(sl.along, sl.len, sl.band, fillFrom, pos - fillFrom, parts.fill, parts.fillDepth);
            blit(sl.along, sl.len, sl.band, pos, parts.tabDepth, parts.tab, parts.tabDepth);
        }
    }
}

void uTabStrip::drawCaptions(QPainter& p)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(std::max(1, roundEven(20.0 * mFont.pointSizeF() / brenlow::kTwipsPerPixel)));
    f.setWeight(mFont.weight());
    f.setItalic(mFont.italic());
    f.setUnderline(mFont.underline());
    f.setStrikeOut(mFont.strikeOut());
    p.setFont(f);
    p.setPen(brenlow::toQColor(mTextColour));
    const QFontMetrics fm(f);
    const int o = mTabType == grttNormal ? 2 : 10;
    const int W = width(), H = height();
    const bool vertical = mTabOrientation == tsoLeft || mTabOrientation == tsoRight;
    const int length = vertical ? H : W;
    for (int i = 1; i <= mTabs; ++i) {
        const QString caption = mTabCaptions.value(i - 1);
        if (caption.isEmpty())
            continue;
        const int s = (i - 1) * mTabLength;
        const int n = mTabSize > 0 ? mTabSize : (i == mTabs ? length - s : mTabLength);
        const int tw = fm.horizontalAdvance(caption), th = fm.height();
        p.save();
        switch (mTabOrientation) {
        case tsoLeft:
            p.translate(o, s + n - roundEven((n - tw) / 2.0));
            p.rotate(-90);
            break;
        case tsoRight:
            p.translate(W - o, s + roundEven((n - tw) / 2.0));
            p.rotate(90);
            break;
        case tsoTop:
            p.translate(s + roundEven((n - tw) / 2.0), o);
            break;
        case tsoBottom:
            p.translate(s + roundEven((n - tw) / 2.0), H - 5 - o - th);
            break;
        default:
            p.restore();
            return;
        }
        p.drawText(QRect(0, 0, tw + 1, th), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
        p.restore();
    }
}

void uTabStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), brenlow::toQColor(mBackColour));
    if (mTabs < 1)
        return;
    computeTabLength();
    if (mTabOrientation < tsoLeft || mTabOrientation > tsoBottom)
        return;
    const bool vertical = mTabOrientation == tsoLeft || mTabOrientation == tsoRight;
    const frmGraphicsHolder* holder = mRenderer->GraphicsHolder();
    const QImage& art = holder->picRenderTabs[(mTabType == grttWide ? 2 : 0) + (vertical ? 0 : 1)];
    const int length = vertical ? height() : width();
    for (int i = 1; i <= mTabs; ++i) {
        const int s = (i - 1) * mTabLength;
        const int n = mTabSize > 0 ? mTabSize : (i == mTabs ? length - s : mTabLength);
        drawTab(p, art, i, s, n);
    }
    drawCaptions(p);
}

void uTabStrip::resizeEvent(QResizeEvent*)
{
    if (width() < kMinWidthPx) {
        resize(kMinWidthPx, height());
        return;
    }
    if (height() < kMinHeightPx) {
        resize(width(), kMinHeightPx);
        return;
    }
    repaintNow();
    brenlow::raiseSafely("uTabStrip.Resize", [&] { emit Resize(); });
}

void uTabStrip::hitTest(const QPointF& pos)
{
    const int W = width(), H = height();
    bool inBand = false;
    switch (mTabOrientation) {
    case tsoLeft:
        inBand = pos.x() <= mBandWidth;
        break;
    case tsoRight:
        inBand = pos.x() >= W - mBandWidth;
        break;
    case tsoTop:
        inBand = pos.y() <= mBandWidth;
        break;
    case tsoBottom:
        inBand = pos.y() >= H - mBandWidth;
        break;
    default:
        break;
    }
    if (!inBand)
        return;
    // A click can come before the first paint; the tab length is then taken
    // from the present size rather than divided by as 0.
    if (mTabLength <= 0)
        computeTabLength();
    if (mTabLength <= 0)
        return;
    const bool vertical = mTabOrientation == tsoLeft || mTabOrientation == tsoRight;
    const int along = roundEven(vertical ? pos.y() : pos.x());
    const int tab = along / mTabLength + 1;
    setSelectedTab(int16_t(std::clamp(tab, -32768, 32767)));
}

void uTabStrip::raiseMouse(void (uTabStrip::*signal)(int16_t&, int16_t&, float&, float&), const char* name,
                           QMouseEvent* event, Qt::MouseButtons buttons)
{
    int16_t button = brenlow::vbButtons(buttons);
    int16_t shift = brenlow::vbShift(event->modifiers());
    float x = float(event->position().x());
    float y = float(event->position().y());
    brenlow::raiseSafely(name, [&] { (this->*signal)(button, shift, x, y); });
}

void uTabStrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::NoButton)
        raiseMouse(&uTabStrip::MouseDown, "uTabStrip.MouseDown", event, event->button());
    hitTest(event->position());
}

void uTabStrip::mouseReleaseEvent(QMouseEvent* event)
{
    raiseMouse(&uTabStrip::MouseUp, "uTabStrip.MouseUp", event, event->button());
}

void uTabStrip::mouseDoubleClickEvent(QMouseEvent*)
{
    brenlow::raiseSafely("uTabStrip.DblClick", [&] { emit DblClick(); });
}

void uTabStrip::dragEnterEvent(QDragEnterEvent* event)
{
    event->accept();
    hitTest(event->position());
}

void uTabStrip::dragMoveEvent(QDragMoveEvent* event)
{
    event->accept();
    hitTest(event->position());
}
