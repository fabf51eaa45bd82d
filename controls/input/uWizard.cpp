// The wizard: its page list, the display of a page with the host's say in
// PageChanging, navigation, the layout of its bands and its saved properties.
#include "controls/input/uWizard.h"

#include "controls/input/uHoverButton.h"
#include "controls/render/ControlSupport.h"
#include "platform/gadwall/cRegistryFunctions.h"
#include "platform/os/VbNumbers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int32_t kHiddenOffset = 10000;
constexpr int kMaxPages = 32768; // positions are 16-bit
const QString kSkipValue = QStringLiteral("SkipIntro");
const QString kFinishSubDefault = QStringLiteral("You have completed the Kestrane Wizard");

int px(double twips)
{
    return int(kzos::roundHalfEven(twips / brenlow::kTwipsPerPixel));
}

QFont tahoma(double points, bool bold = false)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QWidget* line(QWidget* parent, QColor colour)
{
    auto* w = new QWidget(parent);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    return w;
}

QLabel* label(QWidget* parent, QRect twips, double points = 8.25, bool bold = false, bool wrap = false)
{
    auto* l = new QLabel(parent);
    l->setGeometry(px(twips.x()), px(twips.y()), px(twips.width()), px(twips.height()));
    l->setFont(tahoma(points, bold));
    l->setWordWrap(wrap);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

uHoverButton* button(QWidget* parent, QRect twips, const QString& caption, bool noMargin)
{
    auto* b = new uHoverButton(parent);
    b->setGeometry(px(twips.x()), px(twips.y()), px(twips.width()), px(twips.height()));
    int32_t style = hcsThickBorder;
    b->setBorderStyle(style);
    b->setBorderPopup(false);
    b->setTextSpacing(0);
    b->setHighlightTextColour(0);
    if (noMargin)
        b->setMargin(0);
    b->setCaption(caption);
    return b;
}

void setPicture(QLabel* l, const StdPicture& pic)
{
    if (pic.isEmpty())
        l->clear();
    else
        l->setPixmap(QPixmap::fromImage(pic.Image));
}

// The banner of the welcome and finish pages: a deep gradient with soft
// arcs, and a mark near the top (a star to begin, a tick to end).
QImage drawBanner(bool finish)
{
    QImage img(132, 297, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 132, 297);
    g.setColorAt(0, finish ? QColor(20, 90, 60) : QColor(24, 60, 140));
    g.setColorAt(1, finish ? QColor(120, 200, 150) : QColor(110, 170, 230));
    p.fillRect(img.rect(), g);
    p.setPen(QPen(QColor(255, 255, 255, 50), 10));
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(-20, 330), 90 + i * 45, 90 + i * 45);
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (finish) {
        p.drawPolyline(QPolygonF({QPointF(38, 66), QPointF(58, 86), QPointF(96, 40)}));
    } else {
        QPainterPath star;
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 ? 12 : 30, a = M_PI / 2 + i * M_PI / 5;
            const QPointF pt(66 + r * std::cos(a), 62 - r * std::sin(a));
            i ? star.lineTo(pt) : star.moveTo(pt);
        }
        star.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(star);
    }
    return img;
}

QImage drawPageIcon()
{
    QImage img(45, 45, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(18, 16), 26);
    g.setColorAt(0, QColor(140, 190, 250));
    g.setColorAt(1, QColor(24, 70, 160));
    p.setBrush(g);
    p.setPen(QPen(QColor(16, 40, 100), 1.5));
    p.drawEllipse(QRectF(3, 3, 39, 39));
    // A wand with a spark: the wizard's mark.
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 32), QPointF(28, 18));
    p.setPen(QPen(QColor(255, 230, 120), 2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 4; ++i) {
        const double a = i * M_PI / 4;
        p.drawLine(QPointF(31 - 5 * std::cos(a), 14 - 5 * std::sin(a)),
                   QPointF(31 + 5 * std::cos(a), 14 + 5 * std::sin(a)));
    }
    return img;
}

} // namespace

StdPicture uWizard::BuiltInPageIcon()
{
    static const StdPicture pic = StdPicture::icon(drawPageIcon());
    return pic;
}

StdPicture uWizard::BuiltInStartBanner()
{
    static const StdPicture pic = StdPicture::bitmap(drawBanner(false));
    return pic;
}

StdPicture uWizard::BuiltInFinishBanner()
{
    static const StdPicture pic = StdPicture::bitmap(drawBanner(true));
    return pic;
}

QWidget* uWizard::makePageFrame(QLabel*& banner, QLabel*& caption, QLabel*& text, int textLeft)
{
    auto* frame = new QWidget(this);
    frame->setGeometry(0, 0, px(7155), px(4455));
    frame->setAutoFillBackground(true);
    banner = label(frame, QRect(0, 0, 1980, 4455));
    banner->setScaledContents(true);
    caption = label(frame, QRect(textLeft, 120, 4635, 405), 14.25, false, true);
    text = label(frame, QRect(textLeft, textLeft == 2100 ? 600 : 660, 4725, textLeft == 2100 ? 3210 : 3690),
                 8.25, false, true);
    return frame;
}

uWizard::uWizard(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Text));
    setPalette(pal);
    setFont(tahoma(8.25));

    mHeadline = new QWidget(this);
    mHeadline->setAutoFillBackground(true);
    mCurrentHeadline = label(mHeadline, QRect(540, 120, 5715, 255), 8.25, true);
    mCurrentSubHeadline = label(mHeadline, QRect(780, 390, 5415, 255));
    mPageIcon = label(mHeadline, QRect(6390, 90, 675, 675));
    mPageIcon->setScaledContents(true);
    setPicture(mPageIcon, BuiltInPageIcon());
    line(mHeadline, QColor(128, 128, 128))->setObjectName(QStringLiteral("lineTopDark"));
    line(mHeadline, Qt::white)->setObjectName(QStringLiteral("lineTopLite"));

    mNav = new QWidget(this);
    mNav->setAutoFillBackground(true);
    mHelp = button(mNav, QRect(120, 120, 1200, 375), QStringLiteral("Help"), true);
    mHelp->hide();
    mBack = button(mNav, QRect(3300, 120, 1200, 375), QStringLiteral("< &Back"), true);
    mNext = button(mNav, QRect(4560, 120, 1200, 375), QStringLiteral("&Next >"), false);
    mCancel = button(mNav, QRect(5880, 120, 1195, 375), QStringLiteral("&Cancel"), false);
    line(mNav, QColor(128, 128, 128))->setObjectName(QStringLiteral("LineBottomDark"));
    line(mNav, Qt::white)->setObjectName(QStringLiteral("lineBottomLite"));

    mFirstFrame = makePageFrame(mStartImage, mCapIntroduction, mIntroduction, 2100);
    mSkipIntro =
        new QCheckBox(QStringLiteral("&Skip this page the next time the Wizard is started"), mFirstFrame);
    mSkipIntro->setGeometry(px(2100), px(4080), px(4470), px(255));
    mLastFrame = makePageFrame(mFinishImage, mFinishedCap, mFinishedDesc, 2280);
    // The finish page takes no input; disabled outright its banner would grey.
    mLastFrame->setAttribute(Qt::WA_TransparentForMouseEvents);
    mLastFrame->setFocusPolicy(Qt::NoFocus);

    connect(mNext, &uHoverButton::Click, this, [this] { MoveNextPage(); });
    connect(mBack, &uHoverButton::Click, this, [this] { MoveBackPage(); });
    connect(mCancel, &uHoverButton::Click, this, [this] { finished(true); });
    connect(mHelp, &uHoverButton::Click, this,
            [this] { brenlow::raiseSafely("uWizard.HelpClicked", [this] { emit HelpClicked(); }); });
    connect(mSkipIntro, &QCheckBox::clicked, this, [this](bool ticked) {
        if (!mSkipIntroRegKey.isEmpty())
            cRegistryFunctions::SaveRegistryLong(cRegistryFunctions::HKEY_LOCAL_MACHINE_ROOT,
                                                 mSkipIntroRegKey, kSkipValue, ticked ? 1 : 0);
    });

    auto welcome = std::make_shared<cWizardPage>();
    welcome->PageFrame = mFirstFrame;
    welcome->BackEnabled = false;
    welcome->mWizardPosition = 0;
    auto finish = std::make_shared<cWizardPage>();
    finish->PageReference = 65535;
    finish->PageFrame = mLastFrame;
    finish->BackEnabled = false;
    finish->NextCaption = QStringLiteral("&Finish");
    finish->CancelEnabled = false;
    finish->mWizardPosition = 1;
    mPages = {welcome, finish};
    for (QWidget* f : {mFirstFrame, mLastFrame})
        hideFrame(f);

    resize(px(7155), px(5025));
    layoutChildren();
    setStartSideBanner(BuiltInStartBanner());
    setFinishSideBanner(BuiltInFinishBanner());
    InitProperties();
}

uWizard::~uWizard()
{
    ClearPages();
    mCurrentPage.reset();
    mPages.clear();
}

void uWizard::InitProperties()
{
    setWelcomeHeadline(QStringLiteral("Introduction"));
    setWelcomeSubHeadline(QStringLiteral("An Introduction to Kestrane Wizarding"));
    setFinishHeadline(QStringLiteral("Finished"));
    setFinishSubHeadline(kFinishSubDefault);
    mDefaultPageIcon = BuiltInPageIcon();
    displayAt(0, Forward);
    setHelpVisible(false);
}

void uWizard::ReadProperties(const PropertyBag& bag)
{
    auto text = [&](const char* key, const QString& def) {
        return bag.ReadProperty(QLatin1String(key), def).toString();
    };
    auto picture = [&](const char* key, const StdPicture& def) {
        const QVariant v = bag.ReadProperty(QLatin1String(key));
        return v.isValid() ? StdPicture::fromVariant(v) : def;
    };
    setWelcomeHeadline(text("WelcomeHeadline", QStringLiteral("Introduction")));
    setWelcomeSubHeadline(text("WelcomeSubHeadline", QString()));
    setFinishHeadline(text("FinishHeadline", QStringLiteral("Finished")));
    setFinishSubHeadline(text("FinishSubHeadline", kFinishSubDefault));
    setStartSideBanner(picture("StartSideBanner", BuiltInStartBanner()));
    setFinishSideBanner(picture("FinishSideBanner", BuiltInFinishBanner()));
    mDefaultPageIcon = picture("BannerIcon", BuiltInPageIcon());
    setHelpVisible(bag.ReadProperty(QStringLiteral("HelpVisible"), false).toBool());
    displayAt(0, Forward);
}

void uWizard::WriteProperties(PropertyBag& bag) const
{
    bag.WriteProperty(QStringLiteral("WelcomeHeadline"), WelcomeHeadline(), QStringLiteral("Introduction"));
    bag.WriteProperty(QStringLiteral("WelcomeSubHeadline"), WelcomeSubHeadline(), QString());
    bag.WriteProperty(QStringLiteral("FinishHeadline"), FinishHeadline(), QStringLiteral("Finished"));
    bag.WriteProperty(QStringLiteral("FinishSubHeadline"), FinishSubHeadline(), kFinishSubDefault);
    bag.WriteProperty(QStringLiteral("BannerIcon"), mDefaultPageIcon.toVariant(),
                      BuiltInPageIcon().toVariant());
    bag.WriteProperty(QStringLiteral("StartSideBanner"), mStartBanner.toVariant(), QVariant());
    bag.WriteProperty(QStringLiteral("FinishSideBanner"), mFinishBanner.toVariant(), QVariant());
    bag.WriteProperty(QStringLiteral("HelpVisible"), mHelpVisible, false);
}

// ---- pages ----

QPoint uWizard::frameBase(const QWidget* frame) const
{
    return frame->parentWidget() == this ? QPoint(0, 0) : pos();
}

void uWizard::hideFrame(QWidget* frame)
{
    if (!frame)
        return;
    frame->move(frameBase(frame).x() - px(kHiddenOffset), frame->y());
    frame->setVisible(false);
}

void uWizard::showFrame(QWidget* frame)
{
    if (!frame)
        return;
    frame->move(frameBase(frame).x(), frame->y());
    frame->setVisible(true);
    frame->raise();
}

bool uWizard::AddPage(WizardPagePtr& page)
{
    if (!page || !page->PageFrame || page->mWizardPosition != -1 || mPages.size() >= size_t(kMaxPages))
        return false;
    QWidget* frame = page->PageFrame;
    const QPoint base = frameBase(frame);
    frame->move(base.x() - px(kHiddenOffset), base.y() + px(855));
    frame->setVisible(false);
    const int32_t at = int32_t(mPages.size()) - 1;
    mPages.insert(mPages.begin() + at, page);
    page->mWizardPosition = at;
    mPages.back()->mWizardPosition = at + 1;
    return true;
}

WizardPagePtr uWizard::FindPage(int32_t PageReference, const QString& UserData) const
{
    for (const WizardPagePtr& p : mPages)
        if (p->PageReference == PageReference && p->UserData == UserData)
            return p;
    return nullptr;
}

void uWizard::giveRole(uHoverButton* b, bool cancelRole, bool value)
{
    // A window has one default and one cancel button: giving the role takes
    // it from whichever of ours held it.
    if (value)
        for (uHoverButton* other : {mBack, mNext, mCancel, mHelp})
            if (other != b && (cancelRole ? other->Cancel() : other->Default()))
                cancelRole ? other->setCancel(false) : other->setDefault(false);
    cancelRole ? b->setCancel(value) : b->setDefault(value);
}

void uWizard::applyButton(uHoverButton* b, bool cancelRole, const QString& caption, bool defaultRole,
                          bool enabled, bool visible)
{
    giveRole(b, true, cancelRole);
    b->setCaption(caption);
    giveRole(b, false, defaultRole);
    b->setEnabled(enabled);
    b->setVisible(visible);
}

bool uWizard::DisplayPage(WizardPagePtr& page, int32_t& Direction)
{
    if (!page)
        return false;
    bool cancel = false;
    brenlow::raiseSafely("uWizard.PageChanging",
                         [&] { emit PageChanging(mCurrentPage, page, Direction, cancel); });
    if (!page || cancel)
        return false;
    const int32_t at = page->mWizardPosition;
    if (at < 0 || size_t(at) >= mPages.size() || mPages[size_t(at)] != page)
        return false;
    if (size_t(mPosition) < mPages.size())
        hideFrame(mPages[size_t(mPosition)]->PageFrame);
    mPosition = int16_t(at);
    mCurrentPage = page;
    const WizardPagePtr shown = page;
    showFrame(shown->PageFrame);
    mHeadline->setVisible(at != 0 && size_t(at) != mPages.size() - 1);
    mHeadline->raise();
    applyButton(mCancel, shown->CancelCancel, shown->CancelCaption, shown->CancelDefault,
                shown->CancelEnabled, shown->CancelVisible);
    applyButton(mBack, shown->BackCancel, shown->BackCaption, shown->BackDefault, shown->BackEnabled,
                shown->BackVisible);
    applyButton(mNext, shown->NextCancel, shown->NextCaption, shown->NextDefault, shown->NextEnabled,
                shown->NextVisible);
    mCurrentHeadline->setText(shown->Headline);
    mCurrentSubHeadline->setText(shown->SubHeadline);
    setPicture(mPageIcon, !shown->PageIcon.isEmpty() ? shown->PageIcon : mDefaultPageIcon);
    if (isVisible()) {
        auto usable = [](uHoverButton* b) { return b->isEnabled() && b->isVisibleTo(b->parentWidget()); };
        if (Direction != Forward) {
            if (usable(mBack))
                mBack->setFocus();
        } else if (usable(mNext)) {
            mNext->setFocus();
        } else if (usable(mCancel)) {
            mCancel->setFocus();
        }
    }
    brenlow::raiseSafely("uWizard.PageChanged", [&] { emit PageChanged(mCurrentPage, Direction); });
    return true;
}

void uWizard::displayAt(int32_t index, int32_t direction)
{
    WizardPagePtr page = mPages[size_t(index)];
    DisplayPage(page, direction);
}

void uWizard::finished(bool cancelledEarly)
{
    brenlow::raiseSafely("uWizard.Finished", [&] { emit Finished(cancelledEarly); });
}

void uWizard::MoveNextPage()
{
    if (size_t(mPosition) + 1 >= mPages.size()) {
        finished(false);
        return;
    }
    displayAt(mPosition + 1, Forward);
}

void uWizard::MoveBackPage()
{
    if (mPosition <= 0)
        return;
    displayAt(mPosition - 1, Backward);
}

void uWizard::StartWizard()
{
    int maxW = 0, maxH = 0;
    for (size_t i = 1; i + 1 < mPages.size(); ++i)
        if (QWidget* f = mPages[i]->PageFrame) {
            maxW = std::max(maxW, f->width());
            maxH = std::max(maxH, f->height());
        }
    resize(maxW, px(855) + maxH + px(570));
    layoutChildren();
    if (!mSkipIntroRegKey.isEmpty()) {
        mSkipIntro->setVisible(true);
        const int32_t stored = cRegistryFunctions::GetRegistryLong(
            cRegistryFunctions::HKEY_LOCAL_MACHINE_ROOT, mSkipIntroRegKey, kSkipValue, 0);
        // Any stored value but 1 leaves the box clear, as the box has no third state here.
        mSkipIntro->setChecked(stored == 1);
        displayAt(mSkipIntro->isChecked() ? 1 : 0, Forward);
    } else {
        mSkipIntro->setVisible(false);
        displayAt(0, Forward);
    }
}

void uWizard::ClearPages()
{
    while (mPages.size() > 2) {
        const size_t at = mPages.size() - 2;
        mPages.erase(mPages.begin() + long(at));
        mPages.back()->mWizardPosition = int32_t(mPages.size()) - 1;
    }
    mPosition = 0;
}

// ---- properties ----

void uWizard::setWelcomeHeadline(const QString& value)
{
    mPages.front()->Headline = value;
    mCapIntroduction->setText(value);
    brenlow::notifyChanged(this, "WelcomeHeadline");
}

void uWizard::setWelcomeSubHeadline(const QString& value)
{
    mPages.front()->SubHeadline = value;
    mIntroduction->setText(value);
    brenlow::notifyChanged(this, "WelcomeSubHeadline");
}

void uWizard::setFinishHeadline(const QString& value)
{
    mPages.back()->Headline = value;
    mFinishedCap->setText(value);
    brenlow::notifyChanged(this, "FinishHeadline");
}

void uWizard::setFinishSubHeadline(const QString& value)
{
    mPages.back()->SubHeadline = value;
    mFinishedDesc->setText(value);
    brenlow::notifyChanged(this, "FinishSubHeadline");
}

void uWizard::setHelpVisible(bool value)
{
    mHelpVisible = value;
    mHelp->setVisible(value);
}

bool uWizard::CancelEnabled() const
{
    return mCancel->isEnabled();
}

void uWizard::setCancelEnabled(bool value)
{
    mCancel->setEnabled(value);
}

bool uWizard::NextEnabled() const
{
    return mNext->isEnabled();
}

void uWizard::setNextEnabled(bool value)
{
    mNext->setEnabled(value);
}

bool uWizard::BackEnabled() const
{
    return mBack->isEnabled();
}

void uWizard::setBackEnabled(bool value)
{
    mBack->setEnabled(value);
}

void uWizard::setStartSideBanner(const StdPicture& value)
{
    mStartBanner = value;
    setPicture(mStartImage, value);
}

void uWizard::setFinishSideBanner(const StdPicture& value)
{
    mFinishBanner = value;
    setPicture(mFinishImage, value);
}

QString uWizard::CurrentHeadlineText() const
{
    return mCurrentHeadline->text();
}

QString uWizard::CurrentSubHeadlineText() const
{
    return mCurrentSubHeadline->text();
}

QString uWizard::IntroductionCaption() const
{
    return mCapIntroduction->text();
}

// ---- layout ----

void uWizard::layoutChildren()
{
    const int w = width(), h = height();
    const int headH = px(855), navH = px(570), gap = px(108);
    mHeadline->setGeometry(0, 0, w, headH);
    mNav->setGeometry(0, std::max(0, h - navH), w, navH);
    mCancel->move(w - mCancel->width() - gap, mCancel->y());
    mNext->move(mCancel->x() - mNext->width() - gap, mNext->y());
    mBack->move(mNext->x() - mBack->width(), mBack->y());
    mHelp->move(gap, mHelp->y());
    for (auto* child : mHeadline->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->objectName() == QLatin1String("lineTopDark"))
            child->setGeometry(0, px(825), w, 1);
        else if (child->objectName() == QLatin1String("lineTopLite"))
            child->setGeometry(0, px(840), w, 1);
    }
    for (auto* child : mNav->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->objectName() == QLatin1String("LineBottomDark"))
            child->setGeometry(0, 0, w, 1);
        else if (child->objectName() == QLatin1String("lineBottomLite"))
            child->setGeometry(0, 1, w, 1);
    }
    mPageIcon->move(w - mPageIcon->width() - mPageIcon->y(), mPageIcon->y());
    // Below the fixed margins a width would turn negative: it stops at 0.
    for (QLabel* l : {mCurrentHeadline, mCurrentSubHeadline})
        l->resize(std::max(0, mPageIcon->x() - l->x() - px(60)), l->height());
    const int frameH = mNav->y();
    for (QWidget* f : {mFirstFrame, mLastFrame})
        f->resize(w, frameH);
    mStartImage->resize(mStartImage->width(), frameH);
    mFinishImage->resize(mFinishImage->width(), frameH);
    mSkipIntro->move(mSkipIntro->x(), frameH - px(375));
    for (QLabel* l : {mCapIntroduction, mIntroduction, mFinishedCap, mFinishedDesc})
        l->resize(std::max(0, w - l->x() - px(120)), l->height());
}

void uWizard::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}
