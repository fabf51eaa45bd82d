/*
 * Builds and updates the single window shown during start-up. Instance creates it on demand, the
 * constructor fills in logo, names and versions, and the first showing starts the fade of the
 * product name. Start-up code then reports progress through SetCurrentAction and SetIconInfo,
 * after setNumberIcons has made room for the icons. Two file-level variables hold the shared
 * state: the instance pointer, and a flag that outlives the window so that a second one does not
 * fade again. Updates are repainted directly, without waiting for the event loop.
 */
#include "shell/frmSplash.h"

#include "general/kzGeneral.h"
#include "platform/gadwall/cDateTimeFunctions.h"
#include "platform/gadwall/cFileFunctions.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/VbUnits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSysInfo>
#include <QTimer>

#include <cmath>

namespace {
// A QPointer becomes null when the window is deleted, so IsLoaded turns false and Instance builds
// a new one without further bookkeeping.
QPointer<frmSplash> gInstance;
// Kept for the run: a reloaded window does not fade again.
bool gFaded = false;

using kzos::px;

// Layout units for px(), not pixels. The logo ends at 1440 + 2670 = 4110, and setNumberIcons
// measures the window's height from that edge.
constexpr int kLogoTop = 1440;
constexpr int kLogoWidth = 6000;
constexpr int kLogoHeight = 2670;
constexpr int kIconSize = 480;
constexpr int kCaptionHeight = 435;

// Changes the text colour in the label's own palette. RunFade reads its starting colour back from
// the same role, so the two must stay in step.
void setTextColour(QLabel* label, const QColor& c)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, c);
    label->setPalette(p);
}

// Draws the logo used when FindLogo finds no file or the file cannot be loaded.
QPixmap builtInLogo()
{
    QPixmap pm(px(kLogoWidth), px(kLogoHeight));
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const int h = pm.height();
    for (int i = 0; i < 6; ++i) {
        // Six arcs around one centre: each is moved in by 14 pixels and made 28 smaller than the
        // one before. Green falls by 12 a step, from 168 to 108, which shifts the colour towards
        // red. drawArc takes sixteenths of a degree, so the arcs start at 30 degrees and span 120.
        p.setPen(QPen(QColor(0xe8, 0xa8 - i * 12, 0x30), 4));
        p.drawArc(QRect(pm.width() - h + i * 14, h / 6 + i * 14, h - i * 28, h - i * 28), 30 * 16, 120 * 16);
    }
    return pm;
}
} // namespace

// May be replaced or left empty; RunFade checks before calling it.
std::function<void(double)> frmSplash::Pause = [](double seconds) { cDateTimeFunctions::Pause(seconds); };

frmSplash& frmSplash::Instance()
{
    if (!gInstance)
        gInstance = new frmSplash;
    return *gInstance;
}

bool frmSplash::IsLoaded()
{
    return !gInstance.isNull();
}

// Does nothing when there is no window, so it can be called repeatedly.
void frmSplash::Unload()
{
    if (gInstance) {
        gInstance->setNumberIcons(0);
        gInstance->setLastIconChangedIndex(0);
        gInstance->close();
        // close() merely hides the window because the constructor turns WA_DeleteOnClose off, so
        // the pointer is still valid here. Deleting the window sets gInstance to null.
        delete gInstance.data();
    }
}

// The first existing file wins, and the program's own folder goes before its parent. For folder
// /opt/app/bin and name "demo" the order is bin/demo.bmp, bin/tools.bmp, bin/logo.bmp, then
// tools.bmp and logo.bmp in /opt/app. Returns an empty string when none exists.
QString frmSplash::FindLogo(const QString& ProgramFolder, const QString& ProgramName)
{
    // Treats the last path part as a file name to get the parent, so ProgramFolder must come
    // without a trailing slash; with one, the result would be the folder itself.
    const QString parent = QFileInfo(ProgramFolder).dir().absolutePath();
    const QStringList candidates{QDir(ProgramFolder).filePath(ProgramName + QStringLiteral(".bmp")),
                                 QDir(ProgramFolder).filePath(QStringLiteral("tools.bmp")),
                                 QDir(ProgramFolder).filePath(QStringLiteral("logo.bmp")),
                                 QDir(parent).filePath(QStringLiteral("tools.bmp")),
                                 QDir(parent).filePath(QStringLiteral("logo.bmp"))};
    for (const QString& file : candidates)
        if (cFileFunctions::FileExists(file))
            return file;
    return QString();
}

// "linux 6.1, extra" gives "linux 6.1"; a text without a comma is returned whole.
QString frmSplash::ServicePackText(const QString& Text)
{
    const qsizetype comma = Text.indexOf(QLatin1Char(','));
    return comma < 0 ? Text : Text.left(comma);
}

// First creates the labels, then fills and positions them, since several positions depend on the
// size of the logo or of a text. It is private, so windows are made through Instance.
frmSplash::frmSplash() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    // Keeps deletion in Unload, which still uses the pointer after close().
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Only the width is fixed here; the height comes from setNumberIcons at the end.
    setFixedWidth(px(7650));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    const QString family = QStringLiteral("DejaVu Sans");
    setFont(QFont(family, 8));
    LogoFilename = FindLogo(QCoreApplication::applicationDirPath(), kzGeneral::ProgramName());

    picCompany = new QLabel(this);
    picCompany->setGeometry(0, 0, px(4995), px(615));
    picCompany->setStyleSheet(QStringLiteral("background: black;"));
    lblCompany = new QLabel(picCompany);
    lblCompany->setObjectName(QStringLiteral("lblCompany"));
    lblCompany->setFont(QFont(family, 18, QFont::Bold));
    setTextColour(lblCompany, Qt::white);
    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setGeometry(px(840), px(kLogoTop), px(kLogoWidth), px(kLogoHeight));
    imgLogo->setPixmap(builtInLogo());
    lblProductName = new QLabel(this);
    lblProductName->setObjectName(QStringLiteral("lblProductName"));
    lblProductName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblProductName->setFont(QFont(family, 26, QFont::Bold));
    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setFont(QFont(family, 15, QFont::Bold));
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblVersion->setGeometry(px(4500), px(120), px(3030), px(375));
    lblCopyright = new QLabel(this);
    lblCopyright->setObjectName(QStringLiteral("lblCopyright"));
    lblCopyright->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblCopyright->setGeometry(px(3500), px(600), px(4045), px(255));
    lblStatus = new QLabel(QStringLiteral("Loading"), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setGeometry(px(3120), px(900), px(4395), px(255));
    lblStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblPlatform = new QLabel(QStringLiteral("Platform"), this);
    lblPlatform->setObjectName(QStringLiteral("lblPlatform"));
    lblPlatform->setFont(QFont(family, 12, QFont::Bold));
    lblPlatform->move(px(60), px(660));
    lblPlatformSP = new QLabel(this);
    lblPlatformSP->setObjectName(QStringLiteral("lblPlatformSP"));
    lblPlatformSP->setFont(QFont(family, 9, QFont::Bold));
    lblPlatformSP->move(px(45), px(960));

    // Load, in its order.
    if (!LogoFilename.isEmpty()) {
        // A file that exists but is no readable picture gives a null pixmap, and the built-in logo
        // set earlier stays.
        QPixmap custom(LogoFilename);
        if (!custom.isNull())
            imgLogo->setPixmap(custom.scaled(imgLogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    // Puts two thirds of the spare width to the left of the logo, replacing the x set above: (7650
    // - 6000) * 2 / 3 = 1100 in layout units. The product name is placed from this position, so
    // the move must come first.
    imgLogo->move((width() - imgLogo->width()) * 2 / 3, imgLogo->y());
    const int nameHeight = px(630);
    lblProductName->setGeometry(px(120), imgLogo->y() + imgLogo->height() - nameHeight,
                                imgLogo->x() + imgLogo->width() - px(1755) - px(120), nameHeight);
    // White on the white window keeps the name unseen until RunFade darkens it. Once the fade has
    // run, the name starts in the grey the fade ends on, 0x2b being 43.
    if (!gFaded)
        setTextColour(lblProductName, Qt::white);
    else
        setTextColour(lblProductName, QColor(0x2b, 0x2b, 0x2b));
    lblProductName->setText(QStringLiteral("Kiv"));
    QStringList version = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
    while (version.size() < 3)
        version.append(QStringLiteral("0"));
    lblVersion->setText(QStringLiteral("Version ") + version.mid(0, 3).join(QLatin1Char('.')));
    lblCompany->setText(QCoreApplication::organizationName() + QLatin1Char(' '));
    // The label must have its text before it is measured, and the black band is then sized from
    // that width, so a longer name widens the band.
    lblCompany->adjustSize();
    lblCompany->move(px(660), px(60));
    picCompany->setFixedWidth(lblCompany->x() + lblCompany->width() + px(120));
    lblCopyright->setText(QStringLiteral("Copyright (c) ") + QCoreApplication::organizationName());
    // No Windows version table here: the system's own name and its kernel.
    lblPlatform->setText(QSysInfo::prettyProductName());
    lblPlatform->adjustSize();
    lblPlatformSP->setText(
        ServicePackText(QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion()));
    lblPlatformSP->adjustSize();
    // Sets the window's height from the logo, so it runs after the logo is placed and before the
    // window is centred.
    setNumberIcons(0);

    if (const QScreen* screen = this->screen())
        move(screen->geometry().center() - rect().center());
}

void frmSplash::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // RunFade loops with pauses, so it is deferred until the show event has been dealt with. Later
    // showings also get here, but RunFade then returns at once.
    QTimer::singleShot(0, this, [this] { RunFade(); });
}

// Darkens the red, green and blue parts by 5 a pass until none is above the target. From white
// that is 43 passes: 42 lead from 255 to 45, and the last is held at 43 instead of 40. One further
// round finds nothing to change and ends the loop. Parts already at or below the target are left
// alone.
int frmSplash::RunFade()
{
    if (gFaded)
        return 0;
    const QColor start = lblProductName->palette().color(QPalette::WindowText);
    int16_t red = static_cast<int16_t>(start.red());
    int16_t green = static_cast<int16_t>(start.green());
    int16_t blue = static_cast<int16_t>(start.blue());
    int passes = 0;
    constexpr int16_t kTarget = 43; // &H2B2B2B
    for (;;) {
        bool changed = false;
        for (int16_t* part : {&red, &green, &blue}) {
            if (*part > kTarget) {
                *part = std::max<int16_t>(kTarget, static_cast<int16_t>(*part - 5));
                changed = true;
            }
        }
        if (changed) {
            setTextColour(lblProductName, QColor(red, green, blue));
            // Painted at once; update() would only queue the change while this loop is running.
            lblProductName->repaint();
            ++passes;
        }
        if (Pause)
            Pause(0.01);
        if (!changed)
            break;
    }
    gFaded = true;
    return passes;
}

// Qt hides a window when its flags change, so a visible splash must be shown again after the value
// is switched.
void frmSplash::setFloating(bool value)
{
    mFloating = value;
    setWindowFlag(Qt::WindowStaysOnTopHint, value);
}

void frmSplash::SetCurrentAction(const QString& Action)
{
    lblStatus->setText(Action);
    // Start-up work may keep the event loop from running, so the new text is painted now.
    lblStatus->repaint();
}

// Resizes the window and lays out the icon row. Labels are kept for reuse: a larger count adds
// some, a smaller one hides the surplus. Negative counts are taken as 0, which clears the row and
// shortens the window.
void frmSplash::setNumberIcons(int16_t value)
{
    if (value < 0)
        value = 0;
    const int logoBottom = imgLogo->y() + imgLogo->height();
    if (value == 0) {
        for (int i = 0; i < imgIcon.size(); ++i) {
            imgIcon[i]->clear();
            imgIcon[i]->hide();
            lblIconDescription[i]->clear();
            IconKeys[i].clear();
        }
        setFixedHeight(logoBottom + px(1000));
        mNumberIcons = 0;
        return;
    }
    setFixedHeight(logoBottom + px(1720));
    // The width less a margin is shared out equally. For a window of 510 pixels, a margin of 8 and
    // 5 icons, 502 / 5 = 100.4 gives cells of 100. The zero case has returned above, so the
    // division is sound.
    const int cell = static_cast<int>(std::lround((width() - px(120)) / double(value)));
    // The three lists grow together, so one index is valid in each of them.
    while (imgIcon.size() < value) {
        auto* icon = new QLabel(this);
        auto* caption = new QLabel(this);
        caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        caption->setWordWrap(true);
        imgIcon.append(icon);
        lblIconDescription.append(caption);
        IconKeys.append(QString());
    }
    for (int i = 0; i < imgIcon.size(); ++i) {
        if (i >= value) {
            imgIcon[i]->clear();
            IconKeys[i].clear();
            imgIcon[i]->hide();
            lblIconDescription[i]->hide();
            continue;
        }
        // Centres the icon in its cell. With cells of 100, icons of 32 and px(60) equal to 4, the
        // first starts at 34 + 4 = 38 and the second at 138.
        const int iconLeft = (cell - px(kIconSize)) / 2 + cell * i + px(60);
        imgIcon[i]->setGeometry(iconLeft, height() - px(90) - px(kIconSize) - px(kCaptionHeight),
                                px(kIconSize), px(kIconSize));
        const int captionWidth = cell - px(60);
        // Centres the caption under its icon, although it is wider: in the same example it is 96
        // wide and starts at 38 + (32 - 96) / 2 = 6.
        lblIconDescription[i]->setGeometry(iconLeft + (px(kIconSize) - captionWidth) / 2,
                                           height() - px(90) - px(kCaptionHeight), captionWidth,
                                           px(kCaptionHeight));
        // Labels added to a window already on screen stay hidden until shown explicitly.
        imgIcon[i]->show();
        lblIconDescription[i]->show();
    }
    mNumberIcons = value;
}

QPixmap frmSplash::iconPicture(const QString& key)
{
    QPixmap picture(px(kIconSize), px(kIconSize));
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The suffix decides the state: "local" gives a grey disc, "localon" a green one with a tick.
    // A new key for an unfinished stage must therefore not end in "on".
    const bool done = key.endsWith(QStringLiteral("on"));
    p.setBrush(done ? QColor(0x3c, 0xa0, 0x3c) : QColor(0xb0, 0xb0, 0xb0));
    p.setPen(Qt::NoPen);
    p.drawEllipse(picture.rect().adjusted(2, 2, -2, -2));
    if (done) {
        p.setPen(QPen(Qt::white, picture.width() / 10.0, Qt::SolidLine, Qt::RoundCap));
        const double w = picture.width();
        p.drawLine(QPointF(w * 0.28, w * 0.52), QPointF(w * 0.44, w * 0.68));
        p.drawLine(QPointF(w * 0.44, w * 0.68), QPointF(w * 0.72, w * 0.34));
    }
    return picture;
}

void frmSplash::SetIconInfo(int16_t IconIndex, const QString& IconReference, const QString& IconDescription)
{
    // Indexes count from 1 and the lists from 0. Call setNumberIcons first: while the count is 0,
    // each index is ignored.
    if (IconIndex < 1 || IconIndex > mNumberIcons)
        return;
    static const QStringList kKeys{QStringLiteral("local"),        QStringLiteral("localon"),
                                   QStringLiteral("playout"),      QStringLiteral("playouton"),
                                   QStringLiteral("security"),     QStringLiteral("securityon"),
                                   QStringLiteral("validate"),     QStringLiteral("validateon"),
                                   QStringLiteral("opendatabase"), QStringLiteral("opendatabaseon")};
    // An unknown reference leaves the picture and its key as they were, but the caption and the
    // last changed index are still updated.
    if (kKeys.contains(IconReference)) {
        imgIcon[IconIndex - 1]->setPixmap(iconPicture(IconReference));
        IconKeys[IconIndex - 1] = IconReference;
        imgIcon[IconIndex - 1]->repaint();
    }
    lblIconDescription[IconIndex - 1]->setText(IconDescription);
    mLastIconChangedIndex = IconIndex;
}
