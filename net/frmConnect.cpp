/*
 * Shows the connection settings as a compact form or a tabbed panel and exchanges them with a
 * cKivClientSettings object. ShowSettings loads the object into the controls, waits until a
 * handler sets OKPressed or CancelPressed, and writes the controls back on OK. User name,
 * password, its remember box and server exist twice, once per layout; SyncLayoutControls copies
 * the visible set to the hidden one, which must happen before mbOptionsOpen changes and before the
 * answers to Connect are read. A saved password is not displayed: the echo mode of its box tells a
 * placeholder from a new password being typed.
 */
#include "net/frmConnect.h"

#include "controls/input/uHoverButton.h"
#include "controls/render/cGraphicsRenderer.h"
#include "general/FormFrame.h"
#include "general/cCommonDialogs.h"
#include "general/cTextBoxInput.h"
#include "general/kzGeneral.h"
#include "general/uFilePathBrowse.h"
#include "net/cKivClientSettings.h"
#include "net/modCrypt.h"
#include "platform/gadwall/cFileFunctions.h"
#include "platform/gadwall/cRegistryFunctions.h"
#include "platform/os/Folders.h"
#include "platform/os/VbNumbers.h"
#include "platform/os/VbUnits.h"
#include "platform/os/WaitGuard.h"
#include "platform/os/WaitUntil.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

using kzos::px;

// Converts position and size separately from design units to pixels, so layouts below can keep the
// design's numbers.
QRect tw(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

// Stands in the password box in place of the saved password. It must not be taken for a password,
// so SaveSettings looks at the echo mode before it reads the text.
const QString kPlaceholder = QStringLiteral("[ Click here to change the saved password ]");

// A whole number of a text: its leading number, rounded; 0 for none.
int32_t wholeNumber(const QString& text)
{
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double value = kzos::roundHalfEven(kzos::Val(text));
    // Tested while still a double, because converting a value outside the 32-bit range to an
    // integer is undefined.
    if (value > 2147483647.0 || value < -2147483648.0)
        return 0;
    return static_cast<int32_t>(value);
}

// A number no port can have reads as 0, which the channel refuses.
int32_t portNumber(const QString& text)
{
    // 65535 passes; 65536, a negative number and a text without a number all end as 0.
    const int32_t value = wholeNumber(text);
    return value > 0 && value <= 65535 ? value : 0;
}

QLabel* label(QWidget* parent, const QString& name, const QString& caption, int left, int top)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    l->move(px(left), px(top));
    // The label takes the size of its caption here, and keepClearOf and fitLevelTrigger later
    // measure by that width.
    l->adjustSize();
    return l;
}

QLineEdit* textBox(QWidget* parent, const QString& name, const QRect& place, int maxLength = 0)
{
    auto* t = new QLineEdit(parent);
    t->setObjectName(name);
    t->setGeometry(place);
    // A maxLength of 0 leaves Qt's own limit in place; passing it on would make a box that accepts
    // nothing.
    if (maxLength > 0)
        t->setMaxLength(maxLength);
    return t;
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& caption, int left, int top)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    c->move(px(left), px(top));
    c->adjustSize();
    return c;
}

QComboBox* serverBox(QWidget* parent, const QString& name, const QRect& place)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    // Enter in the box must not add what was typed to the list: entries come from AddMRUServer
    // alone, which keeps the two server lists alike.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setGeometry(place);
    return c;
}

QGroupBox* frame(QWidget* parent, const QString& name, const QString& caption, const QRect& place)
{
    auto* f = new QGroupBox(caption, parent);
    f->setObjectName(name);
    f->setGeometry(place);
    return f;
}

// The captions were designed in a narrower font: one that would run into the
// box it names moves left, ending a little before the box.
void keepClearOf(QLabel* caption, const QWidget* box)
{
    // With a gap of 6 pixels, a box at 308 and a caption at 224 that is 90 wide, 224 + 90 + 6 =
    // 320 passes 308, so the caption moves to 308 - 6 - 90 = 212. A caption that already fits
    // stays where it is.
    const int gap = px(90);
    if (caption->x() + caption->width() + gap > box->x())
        caption->move(box->x() - gap - caption->width(), caption->y());
}

// Changes just the Base role, the colour behind the text of an entry field, in a copy of the
// widget's palette, so its other colours stay.
void setBackground(QWidget* w, uint32_t colour)
{
    QPalette palette = w->palette();
    palette.setColor(QPalette::Base, kzos::vbColorToQColor(colour));
    w->setPalette(palette);
}

// The banner: the product's name on its band colour.
class BannerPicture : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), kzos::vbColorToQColor(0x00D1A89F));
        QFont title(QStringLiteral("Liberation Sans"), 20, QFont::Bold);
        p.setFont(title);
        p.setPen(Qt::white);
        // Both texts are centred vertically in their own band. In a banner 1500 units high the
        // title has 240 to 900, centre 570, and the line below it 840 to 1320, centre 1080.
        p.drawText(rect().adjusted(px(300), px(240), 0, -px(600)), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Talven Kiv"));
        QFont sub(QStringLiteral("Liberation Sans"), 10);
        p.setFont(sub);
        p.drawText(rect().adjusted(px(300), px(840), 0, -px(180)), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Connect to the Remote Talven system"));
    }
};

// The strip under the banner: only the lower edge of the scheme's outer box shows.
class BannerEdge : public QWidget {
public:
    // Takes the address of the form's renderer pointer, not a copy of the pointer, so a renderer
    // set later is found at the next paint. The pointed-to member must therefore live as long as
    // this strip paints.
    explicit BannerEdge(QWidget* parent, std::shared_ptr<cGraphicsRenderer>* renderer)
        : QWidget(parent), mRenderer(renderer)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor back = palette().color(QPalette::Window);
        p.fillRect(rect(), back);
        // Without a renderer the strip is plain background. With one, the box reaches past the
        // strip on the left, top and right, and clipping leaves its lower edge.
        if (*mRenderer) {
            tyRect r{-3, -9, width() + 3, height()};
            (*mRenderer)->DrawOuterBox(&p, r, kzos::qColorToVb(back));
        }
    }

private:
    std::shared_ptr<cGraphicsRenderer>* mRenderer;
};

uHoverButton* hoverButton(QWidget* parent, const QString& name, const QString& caption, const QRect& place)
{
    auto* b = new uHoverButton(parent);
    b->setObjectName(name);
    b->setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    b->setCaption(caption);
    b->setGeometry(place);
    return b;
}

} // namespace

// Builds both layouts once; later changes only show, hide and move these controls. The order at
// the end matters: all controls must exist before fitLevelTrigger measures and widens them, and
// CloseForm then gives the dialog its first height.
frmConnect::frmConnect(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmConnect"));
    setWindowTitle(QStringLiteral("Connection Settings"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // A fixed dialog: the frame has no minimise or maximise button.
    FormFrame::WithoutMinMax(*this);
    // Closing must not delete the form, because ShowSettings still reads its flags and controls
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFont(QFont(QStringLiteral("DejaVu Sans"), 8));

    picBanner = new BannerPicture(this);
    picBanner->setObjectName(QStringLiteral("picBanner"));
    picBanner->setGeometry(tw(0, 0, 7500, 1500));
    // The address is handed over before any renderer is set; setGraphicsRenderer fills it in.
    picBannerEdge = new BannerEdge(this, &mRenderer);
    picBannerEdge->setObjectName(QStringLiteral("picBannerEdge"));
    picBannerEdge->setGeometry(tw(0, 1500, 7500, 45));

    lblUsernameClosed =
        label(this, QStringLiteral("lblUsernameClosed"), QStringLiteral("Username:"), 780, 1740);
    txtUsernameClosed = textBox(this, QStringLiteral("txtUsernameClosed"), tw(1740, 1680, 4035, 315));
    lblPasswordClosed =
        label(this, QStringLiteral("lblPasswordClosed"), QStringLiteral("Password:"), 780, 2160);
    txtPasswordClosed = textBox(this, QStringLiteral("txtPasswordClosed"), tw(1740, 2100, 4035, 315));
    chkRememberPasswordClosed = checkBox(this, QStringLiteral("chkRememberPasswordClosed"),
                                         QStringLiteral("Remember password "), 2040, 2520);
    lblServerClosed = label(this, QStringLiteral("lblServerClosed"), QStringLiteral("Server:"), 780, 2865);
    cboServerClosed = serverBox(this, QStringLiteral("cboServerClosed"), tw(1740, 2820, 4035, 315));

    tbsOptions = new QTabWidget(this);
    tbsOptions->setObjectName(QStringLiteral("tbsOptions"));
    tbsOptions->setGeometry(tw(105, 1680, 7275, 2955));
    const int frameTop = 420 - 330; // the tab row takes the top of the panel

    auto* general = new QWidget;
    fraTalvenServer = frame(general, QStringLiteral("fraTalvenServer"), QStringLiteral("Talven Connection"),
                            tw(180, frameTop, 6945, 2355));
    label(fraTalvenServer, QStringLiteral("lblUsernameOpen"), QStringLiteral("Username:"), 900, 420);
    txtUsernameOpen = textBox(fraTalvenServer, QStringLiteral("txtUsernameOpen"), tw(1860, 360, 4395, 315));
    label(fraTalvenServer, QStringLiteral("lblPasswordOpen"), QStringLiteral("Password:"), 900, 840);
    txtPasswordOpen = textBox(fraTalvenServer, QStringLiteral("txtPasswordOpen"), tw(1860, 780, 4395, 315));
    chkRememberPasswordOpen = checkBox(fraTalvenServer, QStringLiteral("chkRememberPasswordOpen"),
                                       QStringLiteral("Remember password "), 2160, 1200);
    label(fraTalvenServer, QStringLiteral("lblServerOpen"), QStringLiteral("Server:"), 900, 1545);
    cboServerOpen = serverBox(fraTalvenServer, QStringLiteral("cboServerOpen"), tw(1860, 1500, 4395, 315));
    label(fraTalvenServer, QStringLiteral("lblDataPort"), QStringLiteral("Data Port:"), 900, 1965);
    txtDataPort = textBox(fraTalvenServer, QStringLiteral("txtDataPort"), tw(1845, 1920, 735, 315), 5);
    auto* lblCmdPort =
        label(fraTalvenServer, QStringLiteral("lblCmdPort"), QStringLiteral("Command Port:"), 3360, 1980);
    txtCmdPort = textBox(fraTalvenServer, QStringLiteral("txtCmdPort"), tw(4620, 1920, 735, 315), 5);
    // Works because label() has already given the caption its final width.
    keepClearOf(lblCmdPort, txtCmdPort);
    tbsOptions->addTab(general, QStringLiteral("General "));

    auto* station = new QWidget;
    auto* fraStationDatabase = frame(station, QStringLiteral("fraStationDatabase"),
                                     QStringLiteral("Station Database"), tw(180, frameTop, 6945, 1275));
    chkRememberLastDB = checkBox(fraStationDatabase, QStringLiteral("chkRememberLastDB"),
                                 QStringLiteral("Open the last Station Database you used "), 960, 360);
    lblLastStationDB = new QLabel(fraStationDatabase);
    lblLastStationDB->setObjectName(QStringLiteral("lblLastStationDB"));
    lblLastStationDB->setFrameShape(QFrame::Panel);
    lblLastStationDB->setFrameShadow(QFrame::Sunken);
    lblLastStationDB->setGeometry(tw(1230, 705, 4995, 315));
    tbsOptions->addTab(station, QStringLiteral(" Station Database"));

    auto* local = new QWidget;
    auto* fraCache = frame(local, QStringLiteral("fraCache"), QStringLiteral("Local Cart Cache"),
                           tw(180, frameTop, 6945, 1335));
    uFilePathBrowse1 = new uFilePathBrowse(fraCache);
    uFilePathBrowse1->setObjectName(QStringLiteral("uFilePathBrowse1"));
    uFilePathBrowse1->setGeometry(tw(900, 360, 5835, 375));
    uFilePathBrowse1->setCaption(QStringLiteral("Cache Folder:"));
    uFilePathBrowse1->setOrientation(0);
    uFilePathBrowse1->setForeColour(0x80000008);
    uFilePathBrowse1->setBrowserType(2);
    auto* lblCacheQuota =
        label(fraCache, QStringLiteral("lblCacheQuota"), QStringLiteral("Max Cache Size:"), 735, 885);
    txtCacheQuota = textBox(fraCache, QStringLiteral("txtCacheQuota"), tw(2070, 840, 915, 315), 5);
    keepClearOf(lblCacheQuota, txtCacheQuota);
    label(fraCache, QStringLiteral("lblCacheQuotaMB"), QStringLiteral("MB"), 3060, 900);
    lblDiskSpacePercent = new QLabel(QStringLiteral(" 0% of drive"), fraCache);
    lblDiskSpacePercent->setObjectName(QStringLiteral("lblDiskSpacePercent"));
    lblDiskSpacePercent->setFrameShape(QFrame::Panel);
    lblDiskSpacePercent->setFrameShadow(QFrame::Sunken);
    lblDiskSpacePercent->setGeometry(tw(3810, 840, 1515, 315));
    fraMic = frame(local, QStringLiteral("fraMic"), QString(), tw(180, 1815 - 330 + 90, 6945, 975));
    // A child of the tab page and not of fraMic, though it lies over that frame's top edge like a
    // title. As a child it would be disabled along with the frame and could not be ticked again.
    chkOverrideLevelTrigger =
        checkBox(local, QStringLiteral("chkOverrideLevelTrigger"),
                 QStringLiteral("Override Level Trigger settings in the Station Database"), 300, 1815 - 330);
    // The filled background hides the piece of the frame's border that runs behind the words.
    chkOverrideLevelTrigger->setAutoFillBackground(true);
    chkVCLevelTrigger = checkBox(
        fraMic, QStringLiteral("chkVCLevelTrigger"),
        QStringLiteral("Automatically start recording when the Audio Level rises above"), 990, 420 - 120);
    txtVCTriggerLevel =
        textBox(fraMic, QStringLiteral("txtVCTriggerLevel"), tw(5820, 435 - 120, 315 + 45, 285), 2);
    // The level box starts disabled and grey to match the two unticked boxes above it; the click
    // handlers keep this in step from then on.
    cTextBoxInput::EnableTextBox(txtVCTriggerLevel, false);
    setBackground(txtVCTriggerLevel, 0x8000000F);
    lblLevelTriggerPercDesc =
        label(fraMic, QStringLiteral("lblLevelTriggerPercDesc"), QStringLiteral("%"), 6180 + 60, 495 - 120);
    lblLevelTriggerPercDesc->setEnabled(false);
    tbsOptions->addTab(local, QStringLiteral("Local Resources"));

    auto* profiles = new QWidget;
    auto* fraOpenSave = frame(profiles, QStringLiteral("fraOpenSave"), QStringLiteral("Connection Settings "),
                              tw(180, frameTop, 6945, 1275));
    label(fraOpenSave, QStringLiteral("lblOpenSave"),
          QStringLiteral("Save current settings, or open a saved connection "), 1080, 360);
    cmdSaveConnection = hoverButton(fraOpenSave, QStringLiteral("cmdSaveConnection"),
                                    QStringLiteral("Save As..."), tw(1920, 720, 1515, 375));
    cmdOpenConnection = hoverButton(fraOpenSave, QStringLiteral("cmdOpenConnection"),
                                    QStringLiteral("Open..."), tw(3540, 720, 1515, 375));
    tbsOptions->addTab(profiles, QStringLiteral("Profiles"));

    cmdConnect = hoverButton(this, QStringLiteral("cmdConnect"), QStringLiteral("Connect "),
                             tw(1860, 3300, 1215, 375));
    cmdCancel =
        hoverButton(this, QStringLiteral("cmdCancel"), QStringLiteral("Cancel "), tw(3120, 3300, 1215, 375));
    cmdHelp = hoverButton(this, QStringLiteral("cmdHelp"), QStringLiteral("Help"), tw(4380, 3300, 1215, 375));
    cmdOptions = hoverButton(this, QStringLiteral("cmdOptions"), QStringLiteral("Options >>"),
                             tw(5640, 3300, 1215, 375));
    cmdConnect->setDefault(true);
    cmdCancel->setCancel(true);

    connect(cmdConnect, &uHoverButton::Click, this, &frmConnect::cmdConnect_Click);
    connect(cmdCancel, &uHoverButton::Click, this, &frmConnect::cmdCancel_Click);
    connect(cmdOptions, &uHoverButton::Click, this, &frmConnect::cmdOptions_Click);
    connect(cmdHelp, &uHoverButton::Click, this, &frmConnect::cmdHelp_Click);
    connect(cmdOpenConnection, &uHoverButton::Click, this, &frmConnect::cmdOpenConnection_Click);
    connect(cmdSaveConnection, &uHoverButton::Click, this, &frmConnect::cmdSaveConnection_Click);
    // The signal is clicked, which setChecked does not raise. Code that sets these boxes, such as
    // LoadSettings, has to call the handlers itself.
    connect(chkOverrideLevelTrigger, &QCheckBox::clicked, this, &frmConnect::chkOverrideLevelTrigger_Click);
    connect(chkVCLevelTrigger, &QCheckBox::clicked, this, &frmConnect::chkVCLevelTrigger_Click);
    connect(chkRememberLastDB, &QCheckBox::clicked, this,
            [this] { lblLastStationDB->setEnabled(chkRememberLastDB->isChecked()); });
    // Unlike clicked, textChanged also comes when code sets a different text, so the share follows
    // a loaded quota as well as a typed one.
    connect(txtCacheQuota, &QLineEdit::textChanged, this, &frmConnect::UpdateDiskSpacePercent);

    // One filter serves all these boxes: it selects the text on entry and runs the placeholder
    // logic of the two password boxes.
    for (QLineEdit* box : {txtUsernameClosed, txtUsernameOpen, txtCmdPort, txtDataPort, txtCacheQuota,
                           txtVCTriggerLevel, txtPasswordClosed, txtPasswordOpen})
        box->installEventFilter(this);
    // Watched so that leaving the path box brings the share of the drive up to date.
    uFilePathBrowse1->txtPath->installEventFilter(this);
    for (QLineEdit* number : {txtCmdPort, txtDataPort, txtCacheQuota, txtVCTriggerLevel})
        cTextBoxInput::FilterKeys(number, 1);

    // Has to precede fitLevelTrigger, which adds to the current width.
    setFixedWidth(px(7500));
    fitLevelTrigger();
    CloseForm();
    tbsOptions->setCurrentIndex(0);
}

frmConnect::~frmConnect() = default;

// A null renderer is allowed: the strip then paints background only. The update is needed because
// the strip holds just an address and does not notice the change.
void frmConnect::setGraphicsRenderer(std::shared_ptr<cGraphicsRenderer> renderer)
{
    mRenderer = std::move(renderer);
    picBannerEdge->update();
}

QString frmConnect::HelpFile()
{
    return kzos::programFolder() + QLatin1Char('/') + kzGeneral::ProgramName() + QStringLiteral(".html");
}

QString frmConnect::SupportSite()
{
    return cRegistryFunctions::GetRegistryString(
        cRegistryFunctions::HKEY_LOCAL_MACHINE_ROOT, QStringLiteral("SOFTWARE\\Kestrane"),
        QStringLiteral("SupportSite"), QStringLiteral("https://support.kestrane.example/"));
}

// The level box and its "%" follow the end of the check box's words, which
// run wider in this font than designed; where the frame is too narrow for
// them the dialog, its banner, the tab panel and its frames widen by what is
// missing, and the compact fields and the buttons move to stay centred.
void frmConnect::fitLevelTrigger()
{
    const int gap = px(60);
    // Brought to its full text width first, since everything below measures from its right end.
    chkVCLevelTrigger->resize(chkVCLevelTrigger->sizeHint());
    const int end = chkVCLevelTrigger->x() + chkVCLevelTrigger->width() + gap + txtVCTriggerLevel->width() +
                    gap + lblLevelTriggerPercDesc->width() + px(180);
    // With an end at 480 and a frame 463 wide, 17 pixels are missing: the dialog and the panels
    // grow by 17 and the compact fields and buttons move right by 17 / 2 = 8. Enough room gives 0,
    // and nothing is widened.
    const int extra = std::max(0, end - fraMic->width());
    if (extra > 0) {
        setFixedWidth(width() + extra);
        // The search goes through all levels of children, so it also reaches the frames on the tab
        // pages. Those pages must already have been added to tbsOptions.
        for (QWidget* w : findChildren<QGroupBox*>())
            w->resize(w->width() + extra, w->height());
        for (QWidget* w : std::initializer_list<QWidget*>{picBanner, picBannerEdge, tbsOptions})
            w->resize(w->width() + extra, w->height());
        for (QWidget* w :
             std::initializer_list<QWidget*>{lblUsernameClosed, txtUsernameClosed, lblPasswordClosed,
                                             txtPasswordClosed, chkRememberPasswordClosed, lblServerClosed,
                                             cboServerClosed, cmdConnect, cmdCancel, cmdHelp, cmdOptions})
            w->move(w->x() + extra / 2, w->y());
    }
    // The level box and the percent sign are centred on the height of the check box, whichever of
    // the three is tallest.
    const int middle = chkVCLevelTrigger->y() + chkVCLevelTrigger->height() / 2;
    txtVCTriggerLevel->move(chkVCLevelTrigger->x() + chkVCLevelTrigger->width() + gap,
                            middle - txtVCTriggerLevel->height() / 2);
    lblLevelTriggerPercDesc->move(txtVCTriggerLevel->x() + txtVCTriggerLevel->width() + gap,
                                  middle - lblLevelTriggerPercDesc->height() / 2);
}

// Moves the row of buttons to a new top, keeps their left positions, and derives the dialog's
// height from the row. In design units the compact form puts the row at 2820 + 315 + 180 = 3315
// and the tabs at 1680 + 2955 + 120 = 4755.
void frmConnect::placeButtons(int top)
{
    for (uHoverButton* b : {cmdConnect, cmdCancel, cmdHelp, cmdOptions})
        b->move(b->x(), top);
    setFixedHeight(top + cmdOptions->height() + px(120));
}

void frmConnect::OpenForm()
{
    // Must run while mbOptionsOpen still names the layout being left. After the flag has changed,
    // the copy would go the other way and put old values over what the user has just typed.
    SyncLayoutControls();
    mbOptionsOpen = true;
    for (QWidget* w : std::initializer_list<QWidget*>{lblServerClosed, cboServerClosed, lblUsernameClosed,
                                                      txtUsernameClosed, lblPasswordClosed, txtPasswordClosed,
                                                      chkRememberPasswordClosed})
        w->hide();
    tbsOptions->show();
    placeButtons(tbsOptions->y() + tbsOptions->height() + px(120));
    cmdOptions->setCaption(QStringLiteral("Options <<"));
}

void frmConnect::CloseForm()
{
    // The same order as in OpenForm: the tab values are copied to the compact fields first, then
    // the flag changes.
    SyncLayoutControls();
    mbOptionsOpen = false;
    for (QWidget* w : std::initializer_list<QWidget*>{lblServerClosed, cboServerClosed, lblUsernameClosed,
                                                      txtUsernameClosed, lblPasswordClosed, txtPasswordClosed,
                                                      chkRememberPasswordClosed})
        w->show();
    tbsOptions->hide();
    placeButtons(cboServerClosed->y() + cboServerClosed->height() + px(180));
    cmdOptions->setCaption(QStringLiteral("Options >>"));
}

// Copies the doubled fields from the layout in use, as told by mbOptionsOpen, to the other. The
// echo mode of the password boxes is not copied; LoadSettings and the event filter set it on both
// boxes together, so they agree.
void frmConnect::SyncLayoutControls()
{
    const bool open = mbOptionsOpen;
    QLineEdit* userFrom = open ? txtUsernameOpen : txtUsernameClosed;
    QLineEdit* userTo = open ? txtUsernameClosed : txtUsernameOpen;
    QLineEdit* passFrom = open ? txtPasswordOpen : txtPasswordClosed;
    QLineEdit* passTo = open ? txtPasswordClosed : txtPasswordOpen;
    QCheckBox* rememberFrom = open ? chkRememberPasswordOpen : chkRememberPasswordClosed;
    QCheckBox* rememberTo = open ? chkRememberPasswordClosed : chkRememberPasswordOpen;
    QComboBox* serverFrom = open ? cboServerOpen : cboServerClosed;
    QComboBox* serverTo = open ? cboServerClosed : cboServerOpen;
    userTo->setText(userFrom->text());
    passTo->setText(passFrom->text());
    rememberTo->setChecked(rememberFrom->isChecked());
    // The lists are filled and cleared together, so an index means the same entry in both; the
    // test covers a shorter target list. An index of -1, for a typed address, passes and clears
    // the selection.
    if (serverFrom->currentIndex() < serverTo->count())
        serverTo->setCurrentIndex(serverFrom->currentIndex());
    // Comes after the index, because choosing an entry replaces the edit text. The typed text has
    // to win.
    serverTo->setEditText(serverFrom->currentText());
}

// The echo mode is the only record of this state: hidden characters mean a new password is being
// entered, readable text means the placeholder is showing.
bool frmConnect::IsPasswordTyping(const QLineEdit* box) const
{
    return box->echoMode() == QLineEdit::Password;
}

// Switches a box between entry and placeholder. Both directions replace its content, so calling
// this with Typing true also throws away a password already typed.
void frmConnect::SetPasswordEntryMode(QLineEdit* box, bool Typing)
{
    QFont font(Typing ? QStringLiteral("DejaVu Sans") : QStringLiteral("DejaVu Sans"), 8);
    font.setItalic(!Typing);
    box->setFont(font);
    if (Typing) {
        box->setEchoMode(QLineEdit::Password);
        box->setReadOnly(false);
        box->clear();
    } else {
        box->setEchoMode(QLineEdit::Normal);
        // Read-only, so that keys cannot edit the placeholder; a click is what returns the box to
        // entry.
        box->setReadOnly(true);
        box->setText(kPlaceholder);
    }
}

// Fills both layouts directly, so no SyncLayoutControls is needed afterwards. A null pointer
// leaves the controls as they are.
void frmConnect::LoadSettings(const std::shared_ptr<cKivClientSettings>& clsSettings)
{
    if (!clsSettings)
        return;
    cKivClientSettings& s = *clsSettings;
    cboServerClosed->setEditText(s.ServerAddress);
    cboServerOpen->setEditText(s.ServerAddress);
    txtUsernameClosed->setText(s.UserName);
    txtUsernameOpen->setText(s.UserName);
    txtCmdPort->setText(QString::number(s.ServerPort));
    txtDataPort->setText(QString::number(s.ServerDataPort));
    uFilePathBrowse1->setFilePath(s.CachePath);
    txtCacheQuota->setText(QString::number(s.CacheQuotaMB));
    // Called here as well because an unchanged quota text raises no textChanged, while the folder
    // may now be on another drive.
    UpdateDiskSpacePercent();

    // The setting and the box are opposites: the box is ticked when the database's level trigger
    // is not to be used.
    chkOverrideLevelTrigger->setChecked(!s.VCUseDBLevelTrigger);
    chkVCLevelTrigger->setChecked(s.VCUseLevelTrigger);
    txtVCTriggerLevel->setText(QString::number(s.VCTriggerLevel));
    // The order counts. This handler looks at the level box alone, and the override handler after
    // it has the last word: with override off and level on, the first enables the level field and
    // the second disables it again.
    chkVCLevelTrigger_Click();
    chkOverrideLevelTrigger_Click();

    chkRememberPasswordClosed->setChecked(s.RememberPassword);
    chkRememberPasswordOpen->setChecked(s.RememberPassword);
    // Clears the password in the caller's object, not just on the form, so this change remains
    // even when the dialog is cancelled.
    if (!s.RememberPassword)
        s.Password.clear();
    // Without a password the boxes open for entry; with one they show the placeholder, and the
    // stored value itself does not go into them.
    SetPasswordEntryMode(txtPasswordClosed, s.Password.isEmpty());
    SetPasswordEntryMode(txtPasswordOpen, s.Password.isEmpty());

    chkRememberLastDB->setChecked(s.RememberLastDB);
    lblLastStationDB->setText(QStringLiteral(" ") + s.LastDBDescription());
}

// Reads the doubled fields from the compact set, so after edits on the tabs SyncLayoutControls
// must have run. Nothing is checked here; cmdConnect_Click validates before the OK path gets this
// far.
void frmConnect::SaveSettings(const std::shared_ptr<cKivClientSettings>& clsSettings)
{
    if (!clsSettings)
        return;
    cKivClientSettings& s = *clsSettings;
    s.ServerAddress = cboServerClosed->currentText();
    s.UserName = txtUsernameClosed->text();
    // While the placeholder shows, Password keeps what the object already holds, so a caller that
    // wants the saved password kept must pass an object that contains it. A newly typed one is
    // stored as its MD5 hash.
    if (IsPasswordTyping(txtPasswordClosed))
        s.Password = modCrypt::MD5String(txtPasswordClosed->text());
    s.ServerPort = portNumber(txtCmdPort->text());
    s.ServerDataPort = portNumber(txtDataPort->text());
    s.CacheQuotaMB = wholeNumber(txtCacheQuota->text());
    // Limited before it is narrowed to 16 bits: 40000 would become 32767 and not wrap round to a
    // negative level.
    s.VCTriggerLevel =
        static_cast<int16_t>(std::clamp(wholeNumber(txtVCTriggerLevel->text()), -32768, 32767));
    s.CachePath = uFilePathBrowse1->FilePath();
    s.RememberPassword = chkRememberPasswordClosed->isChecked();
    s.RememberLastDB = chkRememberLastDB->isChecked();
    s.VCUseLevelTrigger = chkVCLevelTrigger->isChecked();
    // Turned round again, the mirror of the line in LoadSettings.
    s.VCUseDBLevelTrigger = !chkOverrideLevelTrigger->isChecked();
}

// Returns true only when Connect passed validation, and then the object holds the new values.
// False stands for Cancel, a dialog hidden some other way, a null object, or a dialog deleted
// during the wait.
bool frmConnect::ShowSettings(const std::shared_ptr<cKivClientSettings>& clsSettings)
{
    if (!clsSettings)
        return false;
    LoadSettings(clsSettings);
    // Both answers are reset before showing; one left from an earlier use would end the wait at
    // once.
    OKPressed = false;
    CancelPressed = false;
    // Modality is read when the window is shown, so it is set before show.
    setModal(true);
    show();
    // The dialog may be deleted while it waits (the program ending).
    const kzos::WaitGuard alive(this);
    // The test of alive must stay first: once the dialog is gone, the other terms would read
    // members of a deleted object. The visibility test ends the wait if something hides the dialog
    // without an answer.
    kzos::waitUntil([this, alive] { return !alive || OKPressed || CancelPressed || !isVisible(); }, -1);
    // Leaves before any member is touched, for the same reason.
    if (!alive)
        return false;
    setModal(false);
    // The compact fields are up to date here because cmdConnect_Click synchronises them before it
    // sets OKPressed.
    if (OKPressed)
        SaveSettings(clsSettings);
    hide();
    return OKPressed;
}

// Does not touch the level trigger controls, whose state follows their own check boxes. Cancel is
// disabled too, while Escape and the window's close button still set CancelPressed.
void frmConnect::setControlsEnabled(bool value)
{
    mbControlsEnabled = value;
    for (QLineEdit* box : {txtUsernameClosed, txtUsernameOpen, txtPasswordClosed, txtPasswordOpen, txtCmdPort,
                           txtDataPort, txtCacheQuota})
        cTextBoxInput::EnableTextBox(box, value);
    for (QComboBox* box : {cboServerClosed, cboServerOpen}) {
        box->setEnabled(value);
        setBackground(box, value ? 0x80000005 : 0x8000000F);
    }
    chkRememberPasswordClosed->setEnabled(value);
    chkRememberPasswordOpen->setEnabled(value);
    uFilePathBrowse1->setEnabled(value);
    for (uHoverButton* b : {cmdOpenConnection, cmdSaveConnection, cmdConnect, cmdCancel, cmdOptions, cmdHelp})
        b->setEnabled(value);
}

void frmConnect::AddMRUServer(const QString& strServer)
{
    // Adding the first entry to an empty box selects it and replaces the edit text, so what the
    // user has typed is kept and put back afterwards.
    const QString closed = cboServerClosed->currentText();
    const QString open = cboServerOpen->currentText();
    // Both lists get the entry at the same position, which SyncLayoutControls relies on when it
    // copies an index. Repeated addresses are not filtered out here.
    cboServerClosed->addItem(strServer);
    cboServerOpen->addItem(strServer);
    cboServerClosed->setEditText(closed);
    cboServerOpen->setEditText(open);
}

void frmConnect::ClearMRUServers()
{
    // Clearing a combo box empties its edit field too, so the typed address is saved first and
    // restored at the end.
    const QString closed = cboServerClosed->currentText();
    const QString open = cboServerOpen->currentText();
    cboServerClosed->clear();
    cboServerOpen->clear();
    cboServerClosed->setEditText(closed);
    cboServerOpen->setEditText(open);
}

// Checks server, cache folder and quota in that order and stops at the first failure, so the user
// sees one message at a time.
bool frmConnect::ValidateSettings()
{
    auto refuse = [](const QString& text) {
        kzGeneral::ShowMessage(text, kzGeneral::MessageIcon::Warning);
        return false;
    };
    // Reads the server from the visible layout, so the answer is right whether or not the two sets
    // have been synchronised.
    QComboBox* server = mbOptionsOpen ? cboServerOpen : cboServerClosed;
    if (server->currentText().trimmed().isEmpty())
        return refuse(QStringLiteral("You must enter the name of the Remote Edit Server to connect to"));
    const QString cache = uFilePathBrowse1->FilePath();
    // This check can change the disk: a folder that does not exist is created, and only a failure
    // to do so counts as invalid. A blank path is refused before either call.
    if (cache.trimmed().isEmpty() ||
        (!cFileFunctions::FolderExists(cache) && !cFileFunctions::CreateFolder(cache, true)))
        return refuse(QStringLiteral("The Temp File Path is invalid!"));
    // Compares the unrounded number: 150 is accepted, 149.6 would be refused although wholeNumber
    // makes it 150. An empty box counts as 0 and is refused.
    if (kzos::Val(txtCacheQuota->text()) < 150)
        return refuse(
            QStringLiteral("The minimum cache quota is 150MB.  This is required to allow storage of at "
                           "least 1 three item segue."));
    return true;
}

void frmConnect::UpdateDiskSpacePercent()
{
    QString folder = uFilePathBrowse1->FilePath();
    // A folder not made yet lies on the drive of its nearest existing parent.
    while (!folder.isEmpty() && !QFileInfo::exists(folder)) {
        // For D:/Cache/Kiv with neither folder made yet, the walk goes to D:/Cache and then to
        // D:/.
        const QString parent = cFileFunctions::GetParentFolder(folder);
        // A root can be its own parent; without this stop a missing drive would keep the loop
        // running for ever.
        if (parent == folder)
            break;
        folder = parent;
    }
    // Starts at 0, so an empty path, or a size that is not filled in, ends at the question mark
    // below.
    int64_t bytes = 0;
    if (!folder.isEmpty())
        cFileFunctions::GetDiskSize(folder, false, bytes);
    const double megabytes = static_cast<double>(bytes) / 1048576.0;
    // Also guards the division that follows.
    if (megabytes == 0) {
        lblDiskSpacePercent->setText(QStringLiteral("?"));
        return;
    }
    // A quota of 2000 MB on a drive of 16000 MB is 12.5 percent, which rounds to the even 12 and
    // shows "12% of drive".
    const double share = kzos::roundHalfEven(wholeNumber(txtCacheQuota->text()) / megabytes * 100.0);
    lblDiskSpacePercent->setText(QString::number(share, 'f', 0) + QStringLiteral("% of drive"));
}

// The level field needs both ticks, override and automatic start. Turning override off disables
// the second box but keeps its tick, so turning it on again restores the earlier choice.
void frmConnect::chkOverrideLevelTrigger_Click()
{
    const bool overrideOn = chkOverrideLevelTrigger->isChecked();
    fraMic->setEnabled(overrideOn);
    chkVCLevelTrigger->setEnabled(overrideOn);
    const bool level = overrideOn && chkVCLevelTrigger->isChecked();
    cTextBoxInput::EnableTextBox(txtVCTriggerLevel, level);
    setBackground(txtVCTriggerLevel, level ? 0x80000005 : 0x8000000F);
    lblLevelTriggerPercDesc->setEnabled(level);
}

void frmConnect::chkVCLevelTrigger_Click()
{
    // Override is not tested: a user can click this box only while override has it enabled. Code
    // that calls this directly must call the override handler afterwards, as LoadSettings does.
    const bool level = chkVCLevelTrigger->isChecked();
    cTextBoxInput::EnableTextBox(txtVCTriggerLevel, level);
    setBackground(txtVCTriggerLevel, level ? 0x80000005 : 0x8000000F);
    lblLevelTriggerPercDesc->setEnabled(level);
}

void frmConnect::cmdConnect_Click()
{
    // Comes before the answer is given, because SaveSettings later reads the compact fields even
    // if the user worked on the tabs.
    SyncLayoutControls();
    // When validation fails neither flag changes, so ShowSettings goes on waiting and the user can
    // correct the entry.
    if (ValidateSettings()) {
        OKPressed = true;
        CancelPressed = false;
    }
}

void frmConnect::cmdCancel_Click()
{
    // The flags are set before the signal, so a slot called directly already finds the answer in
    // place.
    CancelPressed = true;
    OKPressed = false;
    emit Cancelled();
}

void frmConnect::cmdOptions_Click()
{
    if (mbOptionsOpen)
        CloseForm();
    else
        OpenForm();
}

void frmConnect::cmdHelp_Click()
{
    const QString file = HelpFile();
    int64_t size = 0;
    // The size doubles as the test for existence: a missing or an empty help file leaves 0 and
    // leads to the message.
    cFileFunctions::GetFileSize(file, size);
    if (size > 0) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
        return;
    }
    kzGeneral::ShowMessage(
        QStringLiteral("You have not installed the Help File.  You can download it from ") + SupportSite() +
            QStringLiteral("\r\n\r\nPlace it in \"") + kzos::programFolder() + QStringLiteral("\""),
        kzGeneral::MessageIcon::Warning);
}

void frmConnect::cmdOpenConnection_Click()
{
    // The filter is a list of description and pattern, each closed by a null character, so the
    // nulls must be added as QChar and not written inside the literal.
    const QString filter =
        QStringLiteral("Kiv Configs (*.kiv)") + QChar(0) + QStringLiteral("*.kiv") + QChar(0);
    const QString path =
        cCommonDialogs::ShowOpenDialog(this, QString(), QString(), filter, QString(), QStringLiteral("kiv"),
                                       0x81000, QStringLiteral("Select a config file to open"));
    // An empty path means the user cancelled; a folder or a name that does not exist is dropped
    // just as silently.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    auto opened = std::make_shared<cKivClientSettings>();
    // The dialog's values go in before the file is read, so the file has the last word. The other
    // way round would put the old values over the opened ones.
    SaveSettings(opened);
    opened->ReadCoreSettingsFromFile(path);
    // The opened values reach only the controls. The object ShowSettings was given is not written
    // until Connect is accepted.
    LoadSettings(opened);
    tbsOptions->setCurrentIndex(0);
    kzGeneral::ShowMessage(QStringLiteral("The new settings have been opened."),
                           kzGeneral::MessageIcon::Information);
}

void frmConnect::cmdSaveConnection_Click()
{
    const QString filter =
        QStringLiteral("Kiv Configs (*.kiv)") + QChar(0) + QStringLiteral("*.kiv") + QChar(0);
    const QString path = cCommonDialogs::ShowSaveDialog(this, QString(), QString(), filter, 0x80800,
                                                        QString(), QStringLiteral("kiv"),
                                                        QStringLiteral("Save the connection settings as..."));
    if (path.isEmpty())
        return;
    // The old file is removed first so that nothing of it can remain in the new one. If that
    // fails, saving stops before anything is written.
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        kzGeneral::ShowMessage(
            QStringLiteral("The file you selected already exists but could not be deleted!  Please "
                           "try again with a different filename."),
            kzGeneral::MessageIcon::Warning);
        return;
    }
    // SaveSettings reads the compact fields, so edits made on the tabs have to be copied there
    // first.
    SyncLayoutControls();
    auto saved = std::make_shared<cKivClientSettings>();
    // The object starts from the stored profile because SaveSettings sets Password only when a new
    // one was typed; with the placeholder showing, the profile's own password stays in the object.
    saved->ReadSettings(QStringLiteral("Profile1"));
    SaveSettings(saved);
    saved->WriteCoreSettingsToFile(path);
}

void frmConnect::closeEvent(QCloseEvent* event)
{
    // True for a close that comes from the window system. The answer is set before the base class
    // handles the event, so the wait in ShowSettings ends as cancelled.
    if (event->spontaneous()) {
        CancelPressed = true;
        OKPressed = false;
        emit Cancelled();
    }
    // For a visible dialog the base class calls reject, and as that does not hide the window, the
    // event is ignored; ShowSettings does the hiding.
    QDialog::closeEvent(event);
}

void frmConnect::reject()
{
    // Escape acts as Cancel; the caller unloads the dialog.
    cmdCancel_Click();
}

// Only watches: every path goes on to the base class, so the boxes still get their clicks, keys
// and focus changes.
bool frmConnect::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    const bool password = watched == txtPasswordClosed || watched == txtPasswordOpen;
    if (event->type() == QEvent::MouseButtonPress && password) {
        // A click in either password box starts a new entry in both, so the note that something
        // was typed has to start over as well.
        mbPasswordTyped = false;
        SetPasswordEntryMode(txtPasswordClosed, true);
        SetPasswordEntryMode(txtPasswordOpen, true);
        if (watched == txtPasswordClosed)
            txtPasswordClosed->setFocus();
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (password) {
            // Only keys that type: moving on with Tab or pressing Shift keeps the saved password.
            if (!key->text().isEmpty() && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
                mbPasswordTyped = true;
        }
    } else if (event->type() == QEvent::FocusIn && box) {
        if (password) {
            // A password typed earlier is selected on return, so that new typing replaces it. The
            // zero timer waits until the focus change, and a click that caused it, are dealt with;
            // otherwise they could undo the selection.
            if (mbPasswordTyped)
                QTimer::singleShot(0, box, [box] { box->selectAll(); });
        } else {
            // Delayed for the same reason. Passing the box as context drops the call if the box is
            // deleted first.
            QTimer::singleShot(0, box, [box] { cTextBoxInput::SelectText(box); });
        }
    } else if (event->type() == QEvent::FocusOut) {
        if (password) {
            QCheckBox* remember =
                watched == txtPasswordClosed ? chkRememberPasswordClosed : chkRememberPasswordOpen;
            // Leaving without typing brings the placeholder back in both boxes, so a mere click
            // does not lose the saved password. With the remember box unticked the boxes stay
            // empty and open for entry.
            if (!mbPasswordTyped && remember->isChecked()) {
                SetPasswordEntryMode(txtPasswordClosed, false);
                SetPasswordEntryMode(txtPasswordOpen, false);
            }
        } else if (watched == uFilePathBrowse1->txtPath) {
            // Done on leaving the box and not at each key, since every update looks at the disk.
            UpdateDiskSpacePercent();
        }
    }
    return QDialog::eventFilter(watched, event);
}
