#include "shell/frmSplash.h"

#include "platform/os/VbUnits.h"
#include "general/kzGeneral.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace {
QPointer<frmSplash> gInstance;
int px(int twips)
{
    return kzos::twipsToPixels(twips);
}
} // namespace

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

void frmSplash::Unload()
{
    if (gInstance) {
        gInstance->close();
        delete gInstance.data();
    }
}

frmSplash::frmSplash() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(px(7650), px(5175));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setFont(QFont(QStringLiteral("DejaVu Sans"), 8));

    auto* band = new QLabel(this);
    band->setGeometry(0, 0, px(4995), px(615));
    band->setStyleSheet(QStringLiteral("background: black; color: white;"));
    band->setFont(QFont(QStringLiteral("DejaVu Sans"), 18, QFont::Bold));
    band->setText(QStringLiteral("  Kestrane"));
    lblProductName = new QLabel(kzGeneral::ProgramTitle(), this);
    lblProductName->setGeometry(px(300), px(3420), px(4800), px(630));
    lblProductName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblProductName->setFont(QFont(QStringLiteral("DejaVu Sans"), 22, QFont::Bold));
    lblStatus = new QLabel(QStringLiteral("Loading"), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setGeometry(px(4620 - 1500), px(900), px(2895 + 1500), px(255));
    lblStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (const QScreen* screen = this->screen())
        move(screen->geometry().center() - rect().center());
}

void frmSplash::setFloating(bool value)
{
    mFloating = value;
    setWindowFlag(Qt::WindowStaysOnTopHint, value);
}

void frmSplash::SetCurrentAction(const QString& Action)
{
    lblStatus->setText(Action);
    lblStatus->repaint();
}

void frmSplash::setNumberIcons(int16_t value)
{
    if (value < 0)
        value = 0;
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
        const bool shown = i < value;
        imgIcon[i]->setGeometry(px(300 + i * 1200), px(4200), px(480), px(480));
        lblIconDescription[i]->setGeometry(px(120 + i * 1200), px(4700), px(915), px(435));
        imgIcon[i]->setVisible(shown);
        lblIconDescription[i]->setVisible(shown);
    }
    mNumberIcons = value;
}

QPixmap frmSplash::iconPicture(const QString& key)
{
    QPixmap picture(px(480), px(480));
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const bool done = key.endsWith(QStringLiteral("on"));
    p.setBrush(done ? QColor(0x3c, 0xa0, 0x3c) : QColor(0xb0, 0xb0, 0xb0));
    p.setPen(Qt::NoPen);
    p.drawEllipse(picture.rect().adjusted(2, 2, -2, -2));
    return picture;
}

void frmSplash::SetIconInfo(int16_t IconIndex, const QString& IconReference, const QString& IconDescription)
{
    if (IconIndex < 1 || IconIndex > mNumberIcons)
        return;
    static const QStringList kKeys{QStringLiteral("local"),        QStringLiteral("localon"),
                                   QStringLiteral("playout"),      QStringLiteral("playouton"),
                                   QStringLiteral("security"),     QStringLiteral("securityon"),
                                   QStringLiteral("validate"),     QStringLiteral("validateon"),
                                   QStringLiteral("opendatabase"), QStringLiteral("opendatabaseon")};
    if (kKeys.contains(IconReference)) {
        imgIcon[IconIndex - 1]->setPixmap(iconPicture(IconReference));
        IconKeys[IconIndex - 1] = IconReference;
        imgIcon[IconIndex - 1]->repaint();
    }
    lblIconDescription[IconIndex - 1]->setText(IconDescription);
    mLastIconChangedIndex = IconIndex;
}
