// The hover button: saved properties and setters, the face drawn off screen,
// and the mouse, key and focus steps that drive its look.
#include "controls/input/uHoverButton.h"

#include "controls/render/ControlSupport.h"
#include "platform/os/VbNumbers.h"
#include "platform/os/VirtualKeys.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionButton>

#include <cmath>

using brenlow::toQColor;
using brenlow::TranslateColour;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr OleColour kButtonShadow = 0x80000010;
constexpr OleColour kSystemHighlight = 0x8000000D;

int roundEven(double v)
{
    return int(kzos::roundHalfEven(v));
}

} // namespace

struct uHoverButton::Layout {
    QPoint picture;
    QPoint caption;
    QSize block;
};

uHoverButton::uHoverButton(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSizeF(8.25);
    QWidget::setFont(f);
    resize(100, 30);
    InitProperties();
}

uHoverButton::~uHoverButton() = default;

void uHoverButton::InitProperties()
{
    mCaption = QStringLiteral("uHoverButton");
    mBorderStyle = hcsThinBorder;
    mBorderPopup = true;
    mShowBorders = true;
    mShowFocusRect = false;
    mHighlightText = false;
    mBorderWidth = 1;
    mAlignPictureH = mAlignTextH = hcaCentre;
    mAlignPictureV = mAlignTextV = hcaMiddle;
    mOrientation = hcoVertical;
    mMargin = 5;
    mTextSpacing = 3;
    mStyle = hcButton;
    mMoveContentsOnDown = true;
    mAlphaTransparency = 255;
    mUseMaskColour = false;
    mMaskColour = 0;
    mPicture = mHovPicture = mDownPicture = mBGPicture = StdPicture();
    mBorderFillColour = 0x0000FF;
    mBorderDownFillColour = 0x0586FF;
    mBorderFillTransparency = 128;
    mBorderColour = 0x0000FF;
    mDownTextColour = 0x80000012;
    mHighlightTextColour = 0;
    setXPThemed(true);
}

void uHoverButton::ReadProperties(const PropertyBag& bag)
{
    auto u = [&](const char* key, OleColour def) {
        return bag.ReadProperty(QLatin1String(key), def).toUInt();
    };
    auto i = [&](const char* key, int def) { return bag.ReadProperty(QLatin1String(key), def).toInt(); };
    auto b = [&](const char* key, bool def) { return bag.ReadProperty(QLatin1String(key), def).toBool(); };
    auto pic = [&](const char* key) { return StdPicture::fromVariant(bag.ReadProperty(QLatin1String(key))); };

    mLoading = true;
    setCaption(bag.ReadProperty(QStringLiteral("Caption"), QStringLiteral("uHoverButton")).toString());
    int32_t border = i("BorderStyle", 1);
    if (!setBorderStyle(border)) {
        int32_t thin = hcsThinBorder;
        setBorderStyle(thin);
    }
    mShowBorders = b("ShowBorders", true);
    setBorderPopup(b("Popup", true));
    mShowFocusRect = b("ShowFocusRect", true);
    setHighlightText(b("HighlightText", false));
    setAlignPictureH(hcHAlign(i("AlignPicH", 3)));
    setAlignTextH(hcHAlign(i("AlignTextH", 3)));
    setAlignPictureV(hcVAlign(i("AlignPicV", 3)));
    setAlignTextV(hcVAlign(i("AlignTextV", 3)));
    setOrientation(hcOrientation(i("Orientation", 1)));
    setMargin(i("Margin", 5));
    setTextSpacing(i("TextSpacing", 3));
    mUseMaskColour = b("UseMaskColour", false);
    mMaskColour = u("MaskColour", 0);
    mHovPicture = pic("HovPicture");
    mPicture = pic("Picture");
    mDownPicture = pic("DownPicture");
    mBGPicture = pic("BGPicture");
    setBackColour(u("BackColour", 0x8000000F));
    setForeColour(u("ForeColour", 0x80000012));
    setHighlightTextColour(u("HighlightTextColour", kSystemHighlight));
    setEnabled(b("Enabled", true));
    setOLEDropMode(OLEDropModeConstants(i("OleDropMode", 0)));
    setFont(bag.ReadProperty(QStringLiteral("Font"), font()).value<QFont>());
    setStyle(hcStyle(i("Style", 0)));
    setMoveContentsOnDown(b("MoveContentsOnDown", true));
    setXPThemed(b("XPThemed", true));
    setAlphaTransparency(uint8_t(i("TransparentCtl", 255)));
    setBorderFillColour(u("BorderFillColour", 0x0000FF));
    setBorderDownFillColour(u("BorderDownFillColour", 0x0586FF));
    setBorderFillTransparency(uint8_t(i("BorderFillTransparency", 128)));
    setBorderColour(u("BorderColour", 0x0000FF));
    setDownTextColour(u("DownTextColour", 0x80000012));
    // Theme data is there for every button on a system that has themes.
    mhTheme = true;
    mLoading = false;
    repaintFace();
}

void uHoverButton::WriteProperties(PropertyBag& bag) const
{
    const std::pair<const char*, std::pair<QVariant, QVariant>> entries[] = {
        {"Caption", {mCaption, QStringLiteral("uHoverButton")}},
        {"BorderStyle", {mBorderStyle, 1}},
        {"Popup", {mBorderPopup, true}},
        {"ShowBorders", {mShowBorders, true}},
        {"ShowFocusRect", {mShowFocusRect, true}},
        {"HighlightText", {mHighlightText, false}},
        {"AlignPicH", {int(mAlignPictureH), 3}},
        {"AlignTextH", {int(mAlignTextH), 3}},
        {"AlignPicV", {int(mAlignPictureV), 3}},
        {"AlignTextV", {int(mAlignTextV), 3}},
        {"Orientation", {int(mOrientation), 1}},
        {"Margin", {mMargin, 5}},
        {"TextSpacing", {mTextSpacing, 3}},
        {"UseMaskColour", {mUseMaskColour, false}},
        {"MaskColour", {mMaskColour, 0u}},
        {"Picture", {mPicture.toVariant(), QVariant()}},
        {"HovPicture", {mHovPicture.toVariant(), QVariant()}},
        {"DownPicture", {mDownPicture.toVariant(), QVariant()}},
        {"BGPicture", {mBGPicture.toVariant(), QVariant()}},
        {"BackColour", {mBackColour, 0x8000000Fu}},
        {"ForeColour", {mForeColour, 0x80000012u}},
        {"HighlightTextColour", {mHighlightTextColour, kSystemHighlight}},
        {"Enabled", {isEnabled(), true}},
        {"OleDropMode", {int(mOLEDropMode), 0}},
        {"Font", {font(), QVariant()}},
        {"Style", {int(mStyle), 0}},
        {"MoveContentsOnDown", {mMoveContentsOnDown, true}},
        {"XPThemed", {mXPThemed, true}},
        {"TransparentCtl", {int(mAlphaTransparency), 255}},
        {"BorderFillColour", {mBorderFillColour, 0x0000FFu}},
        {"BorderDownFillColour", {mBorderDownFillColour, 0x0586FFu}},
        {"BorderFillTransparency", {int(mBorderFillTransparency), 128}},
        {"BorderColour", {mBorderColour, 0x0000FFu}},
        {"DownTextColour", {mDownTextColour, 0x80000012u}},
    };
    for (const auto& [key, values] : entries)
        bag.WriteProperty(QLatin1String(key), values.first, values.second);
}

void uHoverButton::notify(const char* name)
{
    brenlow::notifyChanged(this, name);
}

void uHoverButton::repaintFace()
{
    if (mLoading)
        return;
    brenlow::repaintNow(this);
}

#define KZ_REPAINT_SETTER(Name, Type, member)                                                                \
    void uHoverButton::set##Name(Type value)                                                                 \
    {                                                                                                        \
        member = value;                                                                                      \
        repaintFace();                                                                                       \
    }
#define KZ_NOTIFY_SETTER(Name, Type, member, key)                                                            \
    void uHoverButton::set##Name(Type value)                                                                 \
    {                                                                                                        \
        member = value;                                                                                      \
        notify(key);                                                                                         \
        repaintFace();                                                                                       \
    }
KZ_REPAINT_SETTER(AlignTextH, hcHAlign, mAlignTextH)
KZ_REPAINT_SETTER(AlignTextV, hcVAlign, mAlignTextV)
KZ_REPAINT_SETTER(AlignPictureH, hcHAlign, mAlignPictureH)
KZ_REPAINT_SETTER(AlignPictureV, hcVAlign, mAlignPictureV)
KZ_REPAINT_SETTER(Orientation, hcOrientation, mOrientation)
KZ_REPAINT_SETTER(Margin, int32_t, mMargin)
KZ_REPAINT_SETTER(TextSpacing, int32_t, mTextSpacing)
KZ_REPAINT_SETTER(BorderPopup, bool, mBorderPopup)
KZ_REPAINT_SETTER(ShowBorders, bool, mShowBorders)
KZ_REPAINT_SETTER(ShowFocusRect, bool, mShowFocusRect)
KZ_NOTIFY_SETTER(BorderFillColour, OleColour, mBorderFillColour, "BorderFillColour")
KZ_NOTIFY_SETTER(BorderDownFillColour, OleColour, mBorderDownFillColour, "BorderDownFillColour")
KZ_NOTIFY_SETTER(BorderFillTransparency, uint8_t, mBorderFillTransparency, "BorderFillTransparency")
KZ_NOTIFY_SETTER(BorderColour, OleColour, mBorderColour, "BorderColour")
KZ_NOTIFY_SETTER(UseMaskColour, bool, mUseMaskColour, "UseMaskColour")
KZ_NOTIFY_SETTER(MaskColour, OleColour, mMaskColour, "MaskColour")
KZ_NOTIFY_SETTER(ForeColour, OleColour, mForeColour, "ForeColour")
KZ_NOTIFY_SETTER(HighlightTextColour, OleColour, mHighlightTextColour, "HighlightTextColour")
KZ_NOTIFY_SETTER(Picture, const StdPicture&, mPicture, "Picture")
KZ_NOTIFY_SETTER(HovPicture, const StdPicture&, mHovPicture, "HovPicture")
KZ_NOTIFY_SETTER(DownPicture, const StdPicture&, mDownPicture, "DownPicture")
KZ_NOTIFY_SETTER(BGPicture, const StdPicture&, mBGPicture, "BGPicture")
KZ_NOTIFY_SETTER(AlphaTransparency, uint8_t, mAlphaTransparency, "TransparentCtl")
#undef KZ_REPAINT_SETTER
#undef KZ_NOTIFY_SETTER

void uHoverButton::setFont(const QFont& font)
{
    QWidget::setFont(font);
    mButtonFocused = ButtonHasFocus();
    repaintFace();
    notify("Font");
}

bool uHoverButton::setBorderStyle(int32_t& value)
{
    if (value == mBorderStyle)
        return true;
    // Only 0 to 3 have a border width; anything else is refused before it is stored.
    static constexpr int32_t kWidths[] = {0, 1, 2, 0};
    if (value < 0 || value > 3)
        return false;
    mBorderStyle = value;
    mBorderWidth = kWidths[value];
    notify("BorderStyle");
    repaintFace();
    return true;
}

void uHoverButton::setCaption(const QString& value)
{
    if (value == mCaption)
        return;
    mCaption = value;
    const qsizetype amp = value.indexOf(u'&');
    if (amp >= 0) {
        mAccessKeys = amp + 1 < value.size() ? value.mid(amp + 1, 1).toLower() : QString();
        updateShortcuts();
    }
    notify("Caption");
    repaintFace();
}

void uHoverButton::setXPThemed(bool value)
{
    mXPThemed = value;
    if (value)
        mhTheme = true; // opened once, kept until the button goes
    notify("XPThemed");
    repaintFace();
}

void uHoverButton::setDownTextColour(OleColour value)
{
    mDownTextColour = value;
    notify("DownTextColour");
}

void uHoverButton::setEnabled(bool value)
{
    QWidget::setEnabled(value);
    repaintFace();
}

void uHoverButton::setBackColour(OleColour value)
{
    mBackColour = value;
    repaintFace();
}

void uHoverButton::setValue(bool value)
{
    mValue = value;
    if (mStyle == hcOption && value)
        ClearOtherOptions();
    repaintFace();
}

void uHoverButton::setOLEDropMode(OLEDropModeConstants value)
{
    mOLEDropMode = value;
    setAcceptDrops(value == odmManual);
}

void uHoverButton::Refresh()
{
    mButtonFocused = ButtonHasFocus();
    repaintFace();
}

void uHoverButton::setDefault(bool value)
{
    mDefault = value;
    updateShortcuts();
    repaintFace();
}

void uHoverButton::setCancel(bool value)
{
    mCancel = value;
    updateShortcuts();
}

void uHoverButton::updateShortcuts()
{
    delete mAccessShortcut;
    mAccessShortcut = nullptr;
    if (!mAccessKeys.isEmpty()) {
        mAccessShortcut = new QShortcut(QKeySequence(QStringLiteral("Alt+") + mAccessKeys.toUpper()), this);
        mAccessShortcut->setContext(Qt::WindowShortcut);
        connect(mAccessShortcut, &QShortcut::activated, this, [this] { onAccessKey(0); });
    }
    auto keyShortcut = [this](QShortcut*& slot, bool wanted, Qt::Key key, int code) {
        delete slot;
        slot = nullptr;
        if (!wanted)
            return;
        slot = new QShortcut(QKeySequence(key), this);
        slot->setContext(Qt::WindowShortcut);
        connect(slot, &QShortcut::activated, this, [this, code] { onAccessKey(code); });
    };
    keyShortcut(mDefaultShortcut, mDefault, Qt::Key_Return, 13);
    keyShortcut(mDefaultShortcut2, mDefault, Qt::Key_Enter, 13);
    keyShortcut(mCancelShortcut, mCancel, Qt::Key_Escape, 27);
}

void uHoverButton::onAccessKey(int keyCode)
{
    if (!isEnabled() || !isVisible())
        return;
    raiseSimple(&uHoverButton::Click, "uHoverButton.Click");
    if (keyCode == 13 || keyCode == 27) {
        int16_t ascii = int16_t(keyCode);
        brenlow::raiseSafely("uHoverButton.KeyPress", [&] { emit KeyPress(ascii); });
    }
}

void uHoverButton::ClearOtherOptions()
{
    QWidget* form = brenlow::formOf(this);
    if (!form)
        return;
    for (uHoverButton* other : form->findChildren<uHoverButton*>())
        if (other != this && other->mStyle == hcOption)
            other->setValue(false);
}

bool uHoverButton::ButtonHasFocus() const
{
    QWidget* form = brenlow::formOf(const_cast<uHoverButton*>(this));
    QWidget* active = QApplication::focusWidget();
    if (!form || !active || !form->isAncestorOf(active))
        return false;
    return qobject_cast<uHoverButton*>(active) || active->inherits("QAbstractButton");
}

void uHoverButton::refreshButtonsOfForm()
{
    if (QWidget* form = brenlow::formOf(this))
        for (uHoverButton* b : form->findChildren<uHoverButton*>())
            b->Refresh();
}

// ---- drawing --------------------------------------------------------------

int uHoverButton::BorderKind(hcState look) const
{
    int kind;
    if (mBorderPopup && (look == hcNormal || mLeftDuringEvent))
        kind = 4;
    else if (look == hcNormal || look == hcHover)
        kind = 1;
    else
        kind = 2;
    if (!isEnabled())
        kind += 8;
    return kind;
}

int uHoverButton::ThemeStateId(int kind) const
{
    const bool defaulted = mShowFocusRect && (mHasFocus || (mDefault && !mButtonFocused));
    if (kind & 8)
        return 4;
    switch (kind) {
    case 1:
        return mBorderPopup ? 2 : defaulted ? 5 : 1;
    case 2:
        return 3;
    default:
        return defaulted ? 5 : 1;
    }
}

void uHoverButton::FillFlatBorder(QPainter& p, const QRect& rect, OleColour fill, OleColour outline)
{
    if (mBorderFillTransparency == 255) {
        p.fillRect(rect, toQColor(fill));
    } else {
        // Any partial transparency blends at half strength.
        p.save();
        p.setOpacity(128.0 / 255.0);
        p.fillRect(rect, toQColor(fill));
        p.restore();
    }
    p.setPen(QPen(toQColor(outline), 1));
    p.setBrush(Qt::NoBrush);
    const int r = rect.right() + 1, b = rect.bottom() + 1;
    const QPoint pts[] = {{0, 0}, {r - 1, 0}, {r - 1, b - 1}, {0, b - 1}, {0, 0}};
    p.drawPolyline(pts, 5);
}

void uHoverButton::DrawBorders(QPainter& p, QRect rect)
{
    const hcState look = mStyle == hcButton ? mState : (mValue ? hcdown : mState);
    const int kind = BorderKind(look);
    if (themedInEffect()) {
        QStyleOptionButton opt;
        opt.initFrom(this);
        opt.rect = rect;
        opt.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_HasFocus);
        opt.state |= QStyle::State_Raised;
        switch (ThemeStateId(kind)) {
        case 2:
            opt.state |= QStyle::State_MouseOver;
            break;
        case 3:
            opt.state |= QStyle::State_Sunken;
            opt.state &= ~QStyle::State_Raised;
            break;
        case 4:
            opt.state &= ~QStyle::State_Enabled;
            break;
        case 5:
            opt.features |= QStyleOptionButton::DefaultButton;
            break;
        default:
            break;
        }
        p.save();
        p.setClipRect(rect);
        style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, this);
        p.restore();
        return;
    }
    const QColor hilight = toQColor(TranslateColour(0x80000014));
    const QColor shadow = toQColor(TranslateColour(0x80000010));
    const QColor dark = toQColor(TranslateColour(0x80000015));
    auto edge = [&p](const QRect& r, const QColor& topLeft, const QColor& bottomRight, bool top, bool left,
                     bool bottom, bool right) {
        if (bottom)
            p.fillRect(r.left(), r.bottom(), r.width(), 1, bottomRight);
        if (right)
            p.fillRect(r.right(), r.top(), 1, r.height(), bottomRight);
        if (top)
            p.fillRect(r.left(), r.top(), r.width() - (right ? 1 : 0), 1, topLeft);
        if (left)
            p.fillRect(r.left(), r.top(), 1, r.height() - (bottom ? 1 : 0), topLeft);
    };
    const int base = kind & ~8;
    if (base == 1) {
        if (mBorderStyle == hcsThinBorder) {
            edge(rect, hilight, shadow, true, true, true, true);
        } else if (mBorderStyle == hcsThickBorder) {
            edge(rect, hilight, dark, false, false, true, true);
            edge(rect.adjusted(0, 0, -1, -1), hilight, shadow, false, false, true, true);
            edge(rect.adjusted(0, 0, -1, -1), hilight, shadow, true, true, false, false);
        } else if (mBorderStyle == hcsFlatBorder) {
            FillFlatBorder(p, rect, mBorderFillColour, mBorderColour);
        }
    } else if (base == 2) {
        if (mBorderStyle == hcsThinBorder || mBorderStyle == hcsThickBorder)
            edge(rect, shadow, hilight, true, true, true, true);
        else if (mBorderStyle == hcsFlatBorder)
            FillFlatBorder(p, rect, mBorderDownFillColour, mBorderColour);
    }
    if (mShowFocusRect && (mHasFocus || (mDefault && !mButtonFocused))) {
        const QRect focus = rect.adjusted(2, 2, -2, -2);
        p.save();
        p.setPen(QPen(toQColor(TranslateColour(mForeColour)), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(focus.adjusted(0, 0, -1, -1));
        p.restore();
    }
}

void uHoverButton::drawTranslucency(QPainter& p, int w, int h)
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    QImage behind(w, h, QImage::Format_ARGB32_Premultiplied);
    behind.fill(Qt::transparent);
    // The parent's own drawing only; its children (this button among them) stay out.
    parent->render(&behind, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
    p.save();
    p.setOpacity((255 - mAlphaTransparency) / 255.0);
    p.drawImage(QRect(0, 0, w, h), behind);
    p.restore();
}

int uHoverButton::NextBreak(int Start, const QString& Text, const QString& BreakCharacters) const
{
    if (Text.isEmpty())
        return 0;
    int best = 0;
    for (QChar c : BreakCharacters) {
        const qsizetype at = Start >= 1 ? Text.indexOf(c, Start - 1) : Text.indexOf(c);
        if (at >= 0 && (best == 0 || at + 1 < best))
            best = int(at + 1);
    }
    if (best == Text.size())
        return 0;
    return best;
}

QString uHoverButton::WrapCaption(const QString& TextIn, int MaxWidth, const QString& BreakCharacters) const
{
    if (MaxWidth <= 0)
        return TextIn;
    const QFontMetrics fm(font());
    QString Text = TextIn;
    // Positions count from 1, as the break search gives them.
    int lastBreak = 1, start = 1;
    int p = NextBreak(1, Text, BreakCharacters);
    while (p != -1) {
        const QString segment = p > 0 ? Text.mid(start - 1, p - start) : Text.mid(start - 1);
        if (fm.horizontalAdvance(segment) > MaxWidth) {
            if (NextBreak(lastBreak, Text, BreakCharacters) == p || lastBreak == 1)
                lastBreak = p;
            if (lastBreak > 0) {
                Text.insert(lastBreak, kCrLf);
                if (p != 0) {
                    p = lastBreak + 2;
                    start = p + 1;
                }
            }
        }
        if (p > 0) {
            lastBreak = p;
            p = NextBreak(p + 1, Text, BreakCharacters);
        } else {
            p = -1;
        }
    }
    return Text;
}

QSize uHoverButton::MeasureText(const QFontMetrics& fm, const QString& Text) const
{
    int w = 0, h = 0;
    for (const QString& line : Text.split(kCrLf)) {
        w = std::max(w, fm.horizontalAdvance(line));
        h += fm.height();
    }
    return {w, h};
}

uHoverButton::Layout uHoverButton::LayoutContents(const QFontMetrics& fm)
{
    const StdPicture& pic = (!mDownPicture.isEmpty() && mState == hcdown)   ? mDownPicture
                            : (!mHovPicture.isEmpty() && mState == hcHover) ? mHovPicture
                                                                            : mPicture;
    int W = width(), H = height();
    QMargins margins;
    if (themedInEffect()) {
        const int m = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        margins = QMargins(m, m, m, m);
        W -= margins.left() + margins.right();
        H -= margins.top() + margins.bottom();
    }
    const int B = mBorderWidth + mMargin;
    const bool hasPicture = !pic.isEmpty();
    int limit = W - 2 * B;
    if (hasPicture && mOrientation == hcoHorizontal)
        limit -= pic.Width() + mTextSpacing;
    Layout l;
    const int pw = pic.Width(), ph = pic.Height();
    if (hasPicture) {
        l.picture.setY(mAlignPictureV == hcaTop      ? B
                       : mAlignPictureV == hcaBottom ? H - ph - B
                                                     : (H - ph) / 2);
        l.picture.setX(mAlignPictureH == hcaLeft    ? B
                       : mAlignPictureH == hcaRight ? W - pw - B
                                                    : (W - pw) / 2);
    }
    mWrappedCaption = WrapCaption(mCaption, limit, QStringLiteral(" -"));
    l.block = MeasureText(fm, mWrappedCaption);
    const int bw = l.block.width(), bh = l.block.height();
    l.caption.setY(mAlignTextV == hcaTop      ? B
                   : mAlignTextV == hcaBottom ? H - bh - B
                                              : roundEven((H - bh) / 2.0));
    l.caption.setX(mAlignTextH == hcaLeft    ? B
                   : mAlignTextH == hcaRight ? W - bw - B
                                             : roundEven((W - bw) / 2.0));
    if (hasPicture && mOrientation == hcoHorizontal && int(mAlignTextH) == int(mAlignPictureH)) {
        if (mAlignTextH == hcaLeft) {
            l.caption.rx() = pw + l.caption.x() + mTextSpacing;
        } else if (mAlignTextH == hcaRight) {
            l.picture.rx() = l.picture.x() - (bw + mTextSpacing);
        } else {
            l.picture.rx() = roundEven((W - pw - mTextSpacing - bw) / 2.0);
            l.caption.rx() = l.picture.x() + pw + mTextSpacing;
        }
    } else if (hasPicture && mOrientation == hcoVertical && int(mAlignTextV) == int(mAlignPictureV)) {
        if (mAlignTextV == hcaTop) {
            l.caption.ry() = ph + l.caption.y() + mTextSpacing;
        } else if (mAlignTextV == hcaBottom) {
            l.picture.ry() = l.picture.y() - (bh + mTextSpacing);
        } else {
            l.picture.ry() = roundEven((H - ph - mTextSpacing - bh) / 2.0);
            l.caption.ry() = l.picture.y() + ph + mTextSpacing;
        }
    }
    if (themedInEffect()) {
        const QPoint shift(roundEven(margins.left() / 2.0), roundEven(margins.top() / 2.0));
        l.picture += shift;
        l.caption += shift;
    }
    if (mMoveContentsOnDown && mBorderStyle != hcsFlatBorder &&
        (mState == hcdown || (mStyle != hcButton && mValue))) {
        l.picture += QPoint(1, 1);
        l.caption += QPoint(1, 1);
    }
    return l;
}

void uHoverButton::DrawPicture(QPainter& p, QPoint position)
{
    const StdPicture& pic = (!mDownPicture.isEmpty() && (mState == hcdown || mValue)) ? mDownPicture
                            : (!mHovPicture.isEmpty() && mState == hcHover)           ? mHovPicture
                                                                                      : mPicture;
    if (pic.isEmpty())
        return;
    QImage img = pic.Image;
    if (pic.Type == StdPicture::Bitmap && mUseMaskColour)
        img = brenlow::maskedImage(img, mMaskColour);
    if (!isEnabled()) {
        QStyleOption opt;
        opt.initFrom(this);
        img = style()->generatedIconPixmap(QIcon::Disabled, QPixmap::fromImage(img), &opt).toImage();
    }
    p.drawImage(QRect(position, pic.Image.size()), img);
}

void uHoverButton::DrawCaptionText(QPainter& p, QPoint position, QSize block)
{
    OleColour colour;
    if (!isEnabled())
        colour = kButtonShadow;
    else if (mHighlightText && mState != hcNormal)
        colour = mHighlightTextColour;
    else if (mState == hcdown)
        colour = mDownTextColour;
    else
        colour = mForeColour;
    p.setFont(font());
    p.setPen(toQColor(TranslateColour(colour)));
    const QFontMetrics fm(font());
    int y = position.y();
    for (const QString& line : mWrappedCaption.split(kCrLf)) {
        const int lw = fm.horizontalAdvance(line);
        if (!line.isEmpty()) {
            int x = position.x();
            if (block.width() > 0 && mAlignTextH == hcaCentre)
                x = position.x() + roundEven((block.width() - lw) / 2.0);
            else if (block.width() > 0 && mAlignTextH == hcaRight)
                x = position.x() + block.width() - lw;
            p.drawText(QRect(x, y, lw + fm.maxWidth(), fm.height()),
                       Qt::TextShowMnemonic | Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
        }
        y += fm.height();
    }
}

void uHoverButton::paintFace(QPainter& p, int w, int h)
{
    int32_t orgX = 0, orgY = 0;
    brenlow::raiseSafely("uHoverButton.GetPictureOrg", [&] { emit GetPictureOrg(orgX, orgY); });
    if (mState == hcdown && mBorderStyle != hcsFlatBorder) {
        ++orgX;
        ++orgY;
    }
    if (mBGPicture.isEmpty() || mBGPicture.Type != StdPicture::Bitmap) {
        if (mBGPicture.isEmpty())
            p.fillRect(0, 0, w, h, toQColor(TranslateColour(mBackColour)));
    } else {
        QBrush brush(mBGPicture.Image);
        brush.setTransform(QTransform::fromTranslate(orgX, orgY));
        p.fillRect(0, 0, w, h, brush);
    }
    if (mShowBorders)
        DrawBorders(p, QRect(0, 0, w, h));
    if (mAlphaTransparency != 255)
        drawTranslucency(p, w, h);
    const Layout l = LayoutContents(QFontMetrics(font()));
    DrawPicture(p, l.picture);
    DrawCaptionText(p, l.caption, l.block);
}

QImage uHoverButton::RenderFace()
{
    QImage face(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    face.fill(Qt::black);
    QPainter p(&face);
    paintFace(p, width(), height());
    return face;
}

void uHoverButton::paintEvent(QPaintEvent*)
{
    if (mLoading || width() <= 0 || height() <= 0)
        return;
    const QImage face = RenderFace();
    QPainter p(this);
    p.drawImage(0, 0, face);
}

// ---- mouse, keys, focus -----------------------------------------------------

void uHoverButton::raiseSimple(void (uHoverButton::*signal)(), const char* name)
{
    brenlow::raiseSafely(name, [&] { (this->*signal)(); });
}

void uHoverButton::onLeave()
{
    // One leave for each tracking request, as the system gives it.
    if (!mTracking)
        return;
    mTracking = false;
    if (mInEvent) {
        mLeftDuringEvent = true;
        return;
    }
    mPressedHere = false;
    mState = hcNormal;
    repaintFace();
    raiseSimple(&uHoverButton::MouseLeave, "uHoverButton.MouseLeave");
}

void uHoverButton::leaveEvent(QEvent*)
{
    onLeave();
}

void uHoverButton::mousePressEvent(QMouseEvent* event)
{
    int16_t button = brenlow::vbButtons(event->button());
    int16_t shift = brenlow::vbShift(event->modifiers());
    float x = float(event->position().x() * brenlow::kTwipsPerPixel);
    float y = float(event->position().y() * brenlow::kTwipsPerPixel);
    if (button == 1)
        mPressedHere = true;
    mTracking = true;
    if (mStyle != hcPanel) {
        mState = hcdown;
        repaintFace();
    }
    mInEvent = true;
    brenlow::raiseSafely("uHoverButton.MouseDown", [&] { emit MouseDown(button, shift, x, y); });
    mInEvent = false;
    if (mStyle != hcPanel)
        mState = mLeftDuringEvent ? hcNormal : hcdown;
    mLeftDuringEvent = false;
    repaintFace();
}

void uHoverButton::mouseMoveEvent(QMouseEvent* event)
{
    // While a button is held Qt keeps sending moves from outside; the button
    // takes the first one as its leave and ignores the rest until it is back.
    const bool inside = rect().contains(event->position().toPoint());
    if (!inside) {
        if (!mOutside && event->buttons() != Qt::NoButton) {
            mOutside = true;
            onLeave();
        }
        return;
    }
    mOutside = false;
    int16_t button = brenlow::vbButtons(event->buttons());
    int16_t shift = brenlow::vbShift(event->modifiers());
    float x = float(event->position().x() * brenlow::kTwipsPerPixel);
    float y = float(event->position().y() * brenlow::kTwipsPerPixel);
    mTracking = true;
    if (mStyle != hcPanel) {
        if (button == 0 && mState != hcHover) {
            mState = hcHover;
            repaintFace();
        } else if (button != 0 && mState != hcdown) {
            mState = hcdown;
            repaintFace();
        }
    }
    mInEvent = true;
    brenlow::raiseSafely("uHoverButton.MouseMove", [&] { emit MouseMove(button, shift, x, y); });
    mInEvent = false;
    if (mStyle != hcPanel)
        mState = mLeftDuringEvent ? hcNormal : button != 0 ? hcdown : hcHover;
    mLeftDuringEvent = false;
    repaintFace();
}

void uHoverButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (mOutside || !rect().contains(event->position().toPoint())) {
        // Released away from the button: it saw the leave and nothing else.
        mOutside = false;
        if (mTracking)
            onLeave();
        return;
    }
    int16_t button = brenlow::vbButtons(event->button());
    int16_t shift = brenlow::vbShift(event->modifiers());
    float x = float(event->position().x() * brenlow::kTwipsPerPixel);
    float y = float(event->position().y() * brenlow::kTwipsPerPixel);
    if (mStyle == hcCheckbox)
        setValue(!mValue);
    else if (mStyle == hcOption)
        setValue(true);
    mInEvent = true;
    if (button == 1 && mPressedHere) {
        mPressedHere = false;
        raiseSimple(&uHoverButton::Click, "uHoverButton.Click");
    }
    brenlow::raiseSafely("uHoverButton.MouseUp", [&] { emit MouseUp(button, shift, x, y); });
    mInEvent = false;
    if (mStyle != hcPanel)
        mState = mLeftDuringEvent ? hcNormal : hcHover;
    mLeftDuringEvent = false;
    repaintFace();
}

void uHoverButton::mouseDoubleClickEvent(QMouseEvent*)
{
    // The second press of a double click sets no press, so its release raises no Click.
    mPressedHere = false;
    raiseSimple(&uHoverButton::DblClick, "uHoverButton.DblClick");
}

bool uHoverButton::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        // Space and Enter on the focused button are its own keys, not the
        // form's default button.
        auto* ke = static_cast<QKeyEvent*>(e);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter || ke->key() == Qt::Key_Space) {
            e->accept();
            return true;
        }
    }
    return QWidget::event(e);
}

void uHoverButton::keyPressEvent(QKeyEvent* event)
{
    int16_t code = int16_t(kzos::vkFromKeyEvent(*event));
    int16_t shift = brenlow::vbShift(event->modifiers());
    brenlow::raiseSafely("uHoverButton.KeyDown", [&] { emit KeyDown(code, shift); });
    const QString text = event->text();
    if (!text.isEmpty() && text[0].unicode() < 256) {
        int16_t ascii = int16_t(text[0].unicode());
        brenlow::raiseSafely("uHoverButton.KeyPress", [&] { emit KeyPress(ascii); });
    }
}

void uHoverButton::keyReleaseEvent(QKeyEvent* event)
{
    int16_t code = int16_t(kzos::vkFromKeyEvent(*event));
    int16_t shift = brenlow::vbShift(event->modifiers());
    brenlow::raiseSafely("uHoverButton.KeyUp", [&] { emit KeyUp(code, shift); });
}

void uHoverButton::focusInEvent(QFocusEvent*)
{
    mHasFocus = true;
    mButtonFocused = ButtonHasFocus();
    repaintFace();
    refreshButtonsOfForm();
}

void uHoverButton::focusOutEvent(QFocusEvent*)
{
    mHasFocus = false;
    mButtonFocused = ButtonHasFocus();
    repaintFace();
    refreshButtonsOfForm();
}

void uHoverButton::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
    event->accept();
}

void uHoverButton::dragMoveEvent(QDragMoveEvent* event)
{
    brenlow::DragArgs a = brenlow::dragArgs(event, mScaleUnits);
    int16_t state = event->type() == QEvent::DragEnter ? 0 : 2;
    brenlow::raiseSafely("uHoverButton.OLEDragOver",
                         [&] { emit OLEDragOver(a.data, a.effect, a.button, a.shift, a.x, a.y, state); });
    if (a.effect == 0)
        event->ignore();
    else
        event->acceptProposedAction();
}

void uHoverButton::dragLeaveEvent(QDragLeaveEvent*)
{
    brenlow::raiseDragLeave(this, "uHoverButton.OLEDragOver");
}

void uHoverButton::dropEvent(QDropEvent* event)
{
    brenlow::DragArgs a = brenlow::dragArgs(event, mScaleUnits);
    brenlow::raiseSafely("uHoverButton.OLEDragDrop",
                         [&] { emit OLEDragDrop(a.data, a.effect, a.button, a.shift, a.x, a.y); });
    if (a.effect == 0)
        event->ignore();
    else
        event->acceptProposedAction();
}
