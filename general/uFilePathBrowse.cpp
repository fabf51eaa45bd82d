#include "general/uFilePathBrowse.h"

#include "platform/gadwall/cFileFunctions.h"
#include "platform/os/VbUnits.h"
#include "general/cCommonDialogs.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace {
using kzos::px;
int tw(int pixels)
{
    return kzos::pixelsToTwips(pixels);
}
} // namespace

uFilePathBrowse::uFilePathBrowse(QWidget* parent) : QWidget(parent)
{
    lblCaption = new QLabel(this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    txtPath = new QLineEdit(this);
    txtPath->setObjectName(QStringLiteral("txtPath"));
    cmdBrowse = new QToolButton(this);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    cmdBrowse->setText(QStringLiteral("..."));
    cmdBrowse->setToolTip(QStringLiteral("Browse"));
    lblCaption->setGeometry(px(60), px(60), px(4155), px(255));
    txtPath->setGeometry(px(60), px(420), px(3315), px(315));
    cmdBrowse->setGeometry(px(3420), px(420), px(345), px(330));
    resize(px(4800), px(1365));
    connect(txtPath, &QLineEdit::textChanged, this, [this] { emit Changed(); });
    connect(cmdBrowse, &QToolButton::clicked, this, &uFilePathBrowse::Browse);
    txtPath->installEventFilter(this);
    setCaption(QStringLiteral("Please enter a filename"));
    applyColours();
    Layout();
}

void uFilePathBrowse::setOrientation(int32_t value)
{
    mOrientation = value;
    Layout();
    emit PropertyChanged(QStringLiteral("Orientation"));
}

void uFilePathBrowse::setBrowserType(int32_t value)
{
    mBrowserType = value;
    Layout();
    emit PropertyChanged(QStringLiteral("BrowserType"));
}

QString uFilePathBrowse::Caption() const
{
    return lblCaption->text();
}

void uFilePathBrowse::setCaption(const QString& value)
{
    lblCaption->setText(value);
    fitCaption();
    emit PropertyChanged(QStringLiteral("Caption"));
}

QString uFilePathBrowse::FilePath() const
{
    return txtPath->text();
}

void uFilePathBrowse::setFilePath(const QString& value)
{
    txtPath->setText(value);
    emit Changed();
}

void uFilePathBrowse::setEnabled(bool value)
{
    QWidget::setEnabled(value);
    lblCaption->setEnabled(value);
    txtPath->setEnabled(value);
    cmdBrowse->setEnabled(value);
    QPalette palette = txtPath->palette();
    palette.setColor(QPalette::Base, kzos::vbColorToQColor(value ? 0x80000005 : 0x8000000F));
    palette.setColor(QPalette::Text, kzos::vbColorToQColor(value ? 0x80000008 : 0x80000010));
    txtPath->setPalette(palette);
    emit PropertyChanged(QStringLiteral("Enabled"));
}

void uFilePathBrowse::setBackColour(uint32_t value)
{
    mBackColour = value;
    applyColours();
    emit PropertyChanged(QStringLiteral("BackColour"));
}

void uFilePathBrowse::setForeColour(uint32_t value)
{
    mForeColour = value;
    applyColours();
    emit PropertyChanged(QStringLiteral("ForeColour"));
}

void uFilePathBrowse::applyColours()
{
    const QColor back = kzos::vbColorToQColor(mBackColour);
    const QColor fore = kzos::vbColorToQColor(mForeColour);
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(lblCaption)}) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, back);
        palette.setColor(QPalette::WindowText, fore);
        w->setPalette(palette);
        w->setAutoFillBackground(true);
    }
    QPalette button = cmdBrowse->palette();
    button.setColor(QPalette::Button, back);
    cmdBrowse->setPalette(button);
}

void uFilePathBrowse::fitCaption()
{
    if (lblCaption->text().isEmpty()) {
        lblCaption->resize(0, lblCaption->height());
        return;
    }
    const QFontMetrics metrics(lblCaption->font());
    lblCaption->resize(metrics.horizontalAdvance(lblCaption->text()) + 2, metrics.height());
}

void uFilePathBrowse::Layout()
{
    fitCaption();
    const int width = tw(this->width());
    const int buttonWidth = tw(cmdBrowse->width());
    const int labelHeight = tw(lblCaption->height());
    const int labelWidth = tw(lblCaption->width());
    int boxLeft = 0;
    int boxTop = 0;
    int boxWidth = 0;
    if (mOrientation == 1) {
        lblCaption->move(0, 0);
        boxTop = labelHeight + 30;
        boxWidth = width - buttonWidth - 30;
    } else {
        lblCaption->move(0, px(45));
        boxLeft = labelWidth + (lblCaption->text().isEmpty() ? 0 : 120);
        boxWidth = width - buttonWidth - boxLeft - 60;
    }
    txtPath->setGeometry(px(boxLeft), px(boxTop), std::max(0, px(boxWidth)), txtPath->height());
    cmdBrowse->move(px(boxLeft + boxWidth + 30), px(boxTop));
}

void uFilePathBrowse::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

bool uFilePathBrowse::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtPath && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, txtPath, [box = txtPath] { box->selectAll(); });
    return QWidget::eventFilter(watched, event);
}

void uFilePathBrowse::Browse()
{
    QString chosen;
    if (mBrowserType == 0 || mBrowserType == 1) {
        QString initDir = cFileFunctions::GetParentFolder(FilePath());
        QString initFile = FilePath();
        int32_t flags = 0x80000;
        QString filter = QStringLiteral("All Files (*.*)") + QChar(0) + QStringLiteral("*.*") + QChar(0);
        QString defExt;
        QString title = mBrowserType == 0 ? QStringLiteral("Select a file to open...")
                                          : QStringLiteral("Select a file to save...");
        emit GetFileBrowserInfo(initDir, initFile, flags, filter, defExt, title);
        flags &= ~0x200; // always one file
        chosen = mBrowserType == 0 ? cCommonDialogs::ShowOpenDialog(window(), QString(), initDir, filter,
                                                                    initFile, defExt, flags, title)
                                   : cCommonDialogs::ShowSaveDialog(window(), QString(), initDir, filter,
                                                                    flags, initFile, defExt, title);
    } else if (mBrowserType == 2) {
        QString initDir = FilePath();
        QString title = QStringLiteral("Select a folder...");
        bool newStyle = true;
        emit GetFolderBrowserInfo(initDir, title, newStyle);
        chosen = cCommonDialogs::ShowFolderDialog(window(), title, initDir, newStyle);
    } else {
        return;
    }
    if (!chosen.isEmpty())
        setFilePath(chosen);
}

void uFilePathBrowse::ReadProperties(const PropertyBag& bag)
{
    setOrientation(bag.ReadProperty(QStringLiteral("Orientation"), 1).toInt());
    setBrowserType(bag.ReadProperty(QStringLiteral("BrowserType"), 0).toInt());
    setCaption(bag.ReadProperty(QStringLiteral("Caption"), QString()).toString());
    setEnabled(bag.ReadProperty(QStringLiteral("Enabled"), true).toBool());
    setBackColour(bag.ReadProperty(QStringLiteral("BackColour"), 0x8000000Fu).toUInt());
    setForeColour(bag.ReadProperty(QStringLiteral("ForeColour"), 0x80000012u).toUInt());
}

void uFilePathBrowse::WriteProperties(PropertyBag& bag) const
{
    bag.WriteProperty(QStringLiteral("Orientation"), mOrientation, 1);
    bag.WriteProperty(QStringLiteral("BrowserType"), mBrowserType, 0);
    bag.WriteProperty(QStringLiteral("Caption"), Caption(), QString());
    bag.WriteProperty(QStringLiteral("Enabled"), isEnabled(), true);
    bag.WriteProperty(QStringLiteral("BackColour"), mBackColour, 0x8000000Fu);
    bag.WriteProperty(QStringLiteral("ForeColour"), mForeColour, 0x80000012u);
}
