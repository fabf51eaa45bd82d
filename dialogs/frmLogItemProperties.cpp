/*
 * Edits the settings of several kinds of log item in one dialog made of five frames, one of which
 * is shown at a time. Each Show method fills its frame, calls PreparePage to reveal it and size
 * the window around it, then blocks in showAndWait. When that returns true, the method copies the
 * fields back into the caller's arguments. cmdOK_Click lets the page go only after checkPage,
 * which picks its tests by mPage, so PreparePage must have run first. The constructor measures
 * texts in the current font and widens fields and frames before a page is shown.
 */
#include "dialogs/frmLogItemProperties.h"

#include "general/FormFrame.h"
#include "general/cTextBoxInput.h"
#include "general/kzGeneral.h"
#include "platform/gadwall/cDateTimeFunctions.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/VbNumbers.h"
#include "platform/os/VbUnits.h"
#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/IPlaySysGeneral.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cLogItem.h"
#include "station/PlaySysGlobals.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <cmath>

// Shared by all instances. It is given the current cart and replaces it when it returns true. Set
// it before building a dialog, because the constructor hides the Browse buttons when it is empty.
std::function<bool(QString&)> frmLogItemProperties::BrowseCart;
// Called with true before the split group list is filled and with false after the dialog is done.
std::function<void(bool)> frmLogItemProperties::InhibitSplitGroupUpdate;

namespace {

constexpr int kHardwareLines = 299;
// Both the length of the list and the upper bound for a group number; rows and numbers are tied
// together by it.
constexpr int kSplitGroups = 400;

// This text and the two after it take turns in one label, so the constructor measures all three to
// find the height it needs.
const QString kAbsoluteText = QStringLiteral(
    "If the hour is an 'AutoFade' Hour then Talven will 'Run To This Time,' if not then Talven "
    "will wait at this point until the time below:");
const QString kResetText =
    QStringLiteral("This will 'reset' the Start Times of the following Log item to the specified time");
const QString kAdvertText = QStringLiteral(
    "Please enter the 'Reference' or 'Scheduled' time for the Advert Break (must be the same as "
    "the time in your Advert Scheduling program):");

using kzos::px;

// Rounds a half to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
int32_t wholeNumber(double value)
{
    return static_cast<int32_t>(kzos::roundHalfEven(value));
}

// Hidden explicitly, so it stays out of sight when the dialog is shown until PreparePage reveals
// it.
QWidget* frame(QWidget* parent, int widthTwips, int heightTwips)
{
    auto* f = new QWidget(parent);
    f->setFixedSize(px(widthTwips), px(heightTwips));
    f->hide();
    return f;
}

// Callers pass x as 0 for a caption in the left column; fitLabelColumn recognises the column by
// that.
QLabel* label(QWidget* parent, const QString& text, int x, int y)
{
    auto* l = new QLabel(text, parent);
    l->move(px(x), px(y) + 2);
    return l;
}

// A maxLength of 0 leaves Qt's default limit in place.
QLineEdit* box(QWidget* parent, int x, int y, int width, int maxLength = 0)
{
    auto* b = new QLineEdit(parent);
    b->setGeometry(px(x), px(y), px(width), px(315));
    if (maxLength > 0)
        b->setMaxLength(maxLength);
    return b;
}

QComboBox* dropList(QWidget* parent, int x, int y, int width)
{
    auto* c = new QComboBox(parent);
    c->setGeometry(px(x), px(y), px(width), px(315));
    return c;
}

// The frames are laid out in twips for the original's small dialog font; a
// larger system font must not clip a caption, so labels take their own width,
// the fields move right of the widest label, and the frame grows to hold it all.
void fitLabelColumn(QWidget* frame, int fieldX)
{
    int widest = 0;
    for (auto* l : frame->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        l->adjustSize();
        // Only captions at the left edge count. One further right, such as "(Including Current)",
        // moves along with the fields.
        if (l->x() == 0)
            widest = std::max(widest, l->width());
    }
    // Six pixels are kept between caption and field. With the widest caption 130 pixels and fieldX
    // at 116, everything from fieldX rightwards moves 20; if the captions already fit, nothing
    // moves.
    const int shift = std::max(0, widest + 6 - px(fieldX));
    if (shift > 0)
        for (auto* w : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->x() >= px(fieldX))
                w->move(w->x() + shift, w->y());
}

void fitFrame(QWidget* frame)
{
    // Grows the frame but never shrinks it. QRect's right and bottom are the last pixels inside,
    // hence the 1 added to each. Call it after the children have their final places.
    const QRect content = frame->childrenRect();
    frame->setFixedSize(std::max(frame->width(), content.right() + 1),
                        std::max(frame->height(), content.bottom() + 1));
}

} // namespace

namespace LogItemProperties {

// An unknown mode gives an empty string here, whereas HardwareStateText answers "Unknown".
QString HardwareActionText(int32_t Mode)
{
    switch (Mode) {
    case hlmDeActivate:
        return QStringLiteral("De-Activate");
    case hlmActivate:
        return QStringLiteral("Activate");
    case hlmFlash:
        return QStringLiteral("Flash");
    case hlmPulse:
        return QStringLiteral("Pulse");
    default:
        return {};
    }
}

QString HardwareStateText(int32_t Mode)
{
    switch (Mode) {
    case hlmDeActivate:
        return QStringLiteral("Clear");
    case hlmActivate:
        return QStringLiteral("Set");
    case hlmFlash:
        return QStringLiteral("Flash");
    case hlmPulse:
        return QStringLiteral("Pulse");
    default:
        return QStringLiteral("Unknown");
    }
}

QString AutoHookSelectionText(int32_t Selection)
{
    switch (Selection) {
    case ahsNext:
        return QStringLiteral("Next X items");
    case ahsNextReversed:
        return QStringLiteral("Next X items (Reversed)");
    case ahsRandom:
        return QStringLiteral("Random X items");
    default:
        return {};
    }
}

// Reads HH:MM:SS.hh by position, two digits at 0, 3, 6 and 9; the separators themselves are not
// checked. "01:02:03.50" gives 3600 + 120 + 3 + 0.5 = 3723.5. Seconds is written only on success,
// so callers keep their old value otherwise.
bool ParseMaskedTime(const QString& Text, double& Seconds)
{
    if (Text.size() < 11)
        return false;
    const int starts[] = {0, 3, 6, 9};
    const int limits[] = {23, 59, 59, 99};
    int parts[4] = {};
    for (int i = 0; i < 4; ++i) {
        const QString part = Text.mid(starts[i], 2);
        // An underscore marks a place of the input mask left blank. The size is tested before the
        // characters are indexed.
        if (part.contains(u'_') || part.size() != 2 || !part[0].isDigit() || !part[1].isDigit())
            return false;
        parts[i] = part.toInt();
        // The limits make 23:59:59.99 the latest time accepted.
        if (parts[i] > limits[i])
            return false;
    }
    Seconds = parts[0] * 3600.0 + parts[1] * 60.0 + parts[2] + parts[3] / 100.0;
    return true;
}

} // namespace LogItemProperties

frmLogItemProperties::frmLogItemProperties(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLogItemProperties"));
    setWindowTitle(QStringLiteral("Log Item Properties"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // A fixed dialog: the frame has no minimise or maximise button.
    FormFrame::WithoutMinMax(*this);
    setAutoFillBackground(true);
    QFont small = font();
    small.setPointSizeF(8.25);
    setFont(small);

    tbsItem = new QTabWidget(this);
    tbsItem->setObjectName(QStringLiteral("tbsItem"));
    tbsItem->move(px(120), px(120));
    // The tab widget holds this one page for good. The five frames share it, and PreparePage sets
    // the tab's caption.
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    tbsItem->addTab(page, QString());

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setFixedSize(px(1155), px(375));
    // Enter presses OK, while Cancel is kept from becoming the default button.
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setFixedSize(px(1155), px(375));
    cmdCancel->setAutoDefault(false);
    connect(cmdOK, &QPushButton::clicked, this, &frmLogItemProperties::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogItemProperties::cmdCancel_Click);

    // Auto-hook.
    fraAutoHook = frame(page, 3915, 2475);
    label(fraAutoHook, QStringLiteral("Max Number Items:"), 0, 0);
    txtAHNumberItems = box(fraAutoHook, 1740, 0, 615, 2);
    txtAHNumberItems->setText(QStringLiteral("1"));
    label(fraAutoHook, QStringLiteral("Item Selection:"), 0, 360);
    comboAHItemSelection = dropList(fraAutoHook, 1740, 360, 2115);
    label(fraAutoHook, QStringLiteral("Number of Hours:"), 0, 720);
    txtAHNumberHours = box(fraAutoHook, 1740, 720, 615, 2);
    label(fraAutoHook, QStringLiteral("(Including Current)"), 2460, 720);
    const QString cartLabels[] = {
        QStringLiteral("Start Cart Number:"), QStringLiteral("Separator Cart Number:"),
        QStringLiteral("End Cart Number:"), QStringLiteral("Alternate Cart Number:")};
    // Pointers to the members, so that one loop can create caption, box and button of each row by
    // index. The three arrays must stay in the same order.
    QLineEdit** cartBoxes[] = {&txtAHStartHDRef, &txtAHSeparatorHDRef, &txtAHEndHDRef, &txtAHAlternateHDRef};
    QPushButton** browseButtons[] = {&cmdAHStartHDRef, &cmdAHSeparatorHDRef, &cmdAHEndHDRef,
                                     &cmdAHAlternateHDRef};
    for (int i = 0; i < 4; ++i) {
        // Rows fall at 1080, 1440, 1800 and 2160 twips; the last, 315 high, ends at 2475, which is
        // the height the frame was given.
        const int y = 1080 + i * 360;
        label(fraAutoHook, cartLabels[i], 0, y);
        *cartBoxes[i] = box(fraAutoHook, 1740, y, 615);
        auto* browse = new QPushButton(QStringLiteral("Browse"), fraAutoHook);
        browse->setGeometry(px(2400), px(y), px(735), px(315));
        browse->setAutoDefault(false);
        *browseButtons[i] = browse;
        // Copied to a local for the lambda to capture by value, since cartBoxes is gone by the
        // time a button is clicked.
        QLineEdit* target = *cartBoxes[i];
        connect(browse, &QPushButton::clicked, this, [this, target] { this->browse(target); });
    }
    // The event filter selects a box's whole content when it gains focus, so typing replaces the
    // old value.
    for (QLineEdit* b : {txtAHNumberItems, txtAHNumberHours, txtAHStartHDRef, txtAHSeparatorHDRef,
                         txtAHEndHDRef, txtAHAlternateHDRef}) {
        b->installEventFilter(this);
        cTextBoxInput::FilterKeys(b, 1);
    }

    // Command.
    fraCommandProperties = frame(page, 3255, 675);
    comboCommands = dropList(fraCommandProperties, 0, 0, 3255);
    chkCommandASync =
        new QCheckBox(QStringLiteral("Do not wait for the command to finish"), fraCommandProperties);
    // Puts the tick box to the right of its caption.
    chkCommandASync->setLayoutDirection(Qt::RightToLeft);
    chkCommandASync->setGeometry(0, px(420), px(3255), px(255));

    // Times.
    fraAbsoluteTime = frame(page, 3435, 1155);
    lblDesc = new QLabel(fraAbsoluteTime);
    lblDesc->setGeometry(0, 0, px(3435), px(675));
    lblDesc->setWordWrap(true);
    lblDesc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mtxtTime = box(fraAbsoluteTime, 1200, 780, 975);
    // In a Qt mask "0" allows a digit without requiring one, so a half-filled time can be left in
    // the box; ParseMaskedTime is what rejects it.
    mtxtTime->setInputMask(QStringLiteral("00:00:00.00;_"));
    mtxtTime->installEventFilter(this);

    // Hardware.
    fraHardware = frame(page, 5235, 315);
    comboHWAction = dropList(fraHardware, 0, 0, 1275);
    lblHWLineDesc = label(fraHardware, QStringLiteral("hardware line"), 1320, 30);
    comboHardware = dropList(fraHardware, 2340, 0, 2895);

    // Split cart groups.
    fraSplitCartGroup = frame(page, 3495, 3735);
    listSplitGroups = new QListWidget(fraSplitCartGroup);
    listSplitGroups->setGeometry(0, 0, px(3495), px(3735));
    // A double click goes through the same check as the OK button.
    connect(listSplitGroups, &QListWidget::itemDoubleClicked, this, [this] { cmdOK_Click(); });

    // Room for the texts in this font.
    const QFontMetrics metrics(small);
    // Added only to measure the width the list needs, then cleared again; the real entries follow
    // further down.
    comboAHItemSelection->addItem(LogItemProperties::AutoHookSelectionText(ahsNextReversed));
    comboAHItemSelection->resize(
        std::max(comboAHItemSelection->width(), comboAHItemSelection->sizeHint().width()),
        comboAHItemSelection->height());
    comboAHItemSelection->clear();
    mtxtTime->resize(
        std::max(mtxtTime->width(), metrics.horizontalAdvance(QStringLiteral("00:00:00.00")) + 16),
        mtxtTime->height());
    // Takes the tallest of the three texts, so the label and the time box below it keep their
    // places whichever page is shown.
    int descHeight = lblDesc->height();
    for (const QString& text : {kAbsoluteText, kResetText, kAdvertText}) {
        lblDesc->setText(text);
        descHeight = std::max(descHeight, lblDesc->heightForWidth(lblDesc->width()));
    }
    lblDesc->setFixedHeight(descHeight);
    mtxtTime->move(mtxtTime->x(), std::max(mtxtTime->y(), lblDesc->y() + lblDesc->height() + 6));
    chkCommandASync->resize(std::max(chkCommandASync->width(), chkCommandASync->sizeHint().width()),
                            chkCommandASync->height());
    fitLabelColumn(fraAutoHook, 1740);
    for (const QString& mode : {QStringLiteral("De-Activate"), QStringLiteral("Activate")})
        comboHWAction->addItem(mode);
    comboHWAction->resize(std::max(comboHWAction->width(), comboHWAction->sizeHint().width()),
                          comboHWAction->height());
    comboHWAction->clear();
    lblHWLineDesc->adjustSize();
    // Action list, caption and line list are pushed right in turn, each by the final width of the
    // one before it, so these steps must stay in order.
    lblHWLineDesc->move(std::max(lblHWLineDesc->x(), comboHWAction->x() + comboHWAction->width() + 6),
                        lblHWLineDesc->y());
    comboHardware->move(std::max(comboHardware->x(), lblHWLineDesc->x() + lblHWLineDesc->width() + 6), 0);
    // Comes after the resizing and moving above, because fitFrame measures the children where they
    // now stand.
    for (QWidget* f : {fraAutoHook, fraCommandProperties, fraAbsoluteTime, fraHardware, fraSplitCartGroup})
        fitFrame(f);

    // Loading.
    for (int32_t selection : {int32_t(ahsNext), int32_t(ahsNextReversed), int32_t(ahsRandom)})
        comboAHItemSelection->addItem(LogItemProperties::AutoHookSelectionText(selection), selection);
    comboAHItemSelection->setCurrentIndex(0);
    if (const auto audio = gPlaySysAudio) {
        // The length of the last cart reference sets how many characters these boxes take: "12345"
        // allows five. An empty answer sets no limit.
        const int digits = static_cast<int>(audio->GetLastHDReference(QString()).trimmed().size());
        if (digits > 0)
            for (QLineEdit* b : {txtAHStartHDRef, txtAHSeparatorHDRef, txtAHEndHDRef})
                b->setMaxLength(digits);
    }
    if (!gPlaySysAudio || !BrowseCart) {
        // Nothing to browse with: the boxes take the buttons' room.
        for (int i = 0; i < 4; ++i) {
            QPushButton* b = *browseButtons[i];
            QLineEdit* cart = *cartBoxes[i];
            b->hide();
            // Stretches the box to the button's right edge: from 1740 to 2400 + 735 = 3135 twips,
            // so 1395 wide. A shift by fitLabelColumn moves both ends alike.
            cart->resize(b->x() + b->width() - cart->x(), cart->height());
        }
    }
}

QString frmLogItemProperties::PageCaption() const
{
    return mPage ? tbsItem->tabText(0) : QString();
}

void frmLogItemProperties::message(const QString& Text, bool Information)
{
    // When a handler is set it takes the place of the message box, and nothing blocks here.
    if (Message) {
        Message(Text, Information);
        return;
    }
    QMessageBox box(Information ? QMessageBox::Information : QMessageBox::Warning, kzGeneral::ProgramTitle(),
                    Text, QMessageBox::Ok, this);
    box.exec();
}

// Common to all the Show methods. Fill the fields first, then call this, then showAndWait.
void frmLogItemProperties::PreparePage(QWidget* Frame, const QString& Caption, int32_t DialogBackColour)
{
    // Clears the answer of an earlier use; cmdCancel_Click sets it and showAndWait reads it.
    mCancelled = false;
    if (!Frame)
        return;
    mPage = Frame;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kzos::vbColorToQColor(static_cast<uint32_t>(DialogBackColour)));
    setPalette(pal);
    // The page fills its own background, so it is given the colour as well as the dialog.
    tbsItem->widget(0)->setPalette(pal);
    tbsItem->setTabText(0, Caption);
    for (QWidget* f : {fraAutoHook, fraCommandProperties, fraAbsoluteTime, fraHardware, fraSplitCartGroup})
        f->setVisible(f == Frame);
    Frame->move(px(120), px(120));
    const int tabBar = tbsItem->tabBar()->sizeHint().height();
    tbsItem->resize(Frame->x() + Frame->width() + px(120) + 4,
                    tabBar + Frame->y() + Frame->height() + px(120));
    // Everything is placed from the tab widget's right edge inwards. With a frame 229 pixels wide
    // and 15 twips to the pixel, the tab widget is 249 and the window 265; Cancel then starts at
    // 180 and OK at 95.
    const int inner = tbsItem->x() + tbsItem->width() + px(120);
    cmdCancel->move(inner - px(120) - cmdCancel->width(), tbsItem->y() + tbsItem->height() + px(90));
    cmdOK->move(cmdCancel->x() - px(120) - cmdOK->width(), cmdCancel->y());
    // The size is fixed anew for each page, so the window always fits the frame on show.
    setFixedSize(inner, cmdOK->y() + cmdOK->height() + px(90));
}

// RunModal, when set, stands in for exec and may drive the dialog without showing it.
bool frmLogItemProperties::showAndWait()
{
    if (RunModal)
        RunModal(*this);
    else
        exec();
    const bool ok = !mCancelled;
    hide();
    // Lets pending events, such as repainting what the dialog covered, run before the caller goes
    // on.
    QApplication::processEvents();
    return ok;
}

bool frmLogItemProperties::ShowAutoHook(int16_t& NumberItems, int32_t& ItemSelection, int16_t& NumberHours,
                                        QString& StartHDReference, QString& SeparatorHDReference,
                                        QString& EndHDReference, QString& AlternateHDReference,
                                        int32_t DialogBackColour)
{
    // Brought into the range checkPage accepts: 0 becomes 1 and 150 becomes 99.
    txtAHNumberItems->setText(QString::number(cGeneralFunctions::ClampLong(NumberItems, 1, 99)));
    const int found = comboAHItemSelection->findData(ItemSelection);
    // A selection the list does not know falls back to the first entry.
    comboAHItemSelection->setCurrentIndex(found >= 0 ? found : 0);
    txtAHNumberHours->setText(QString::number(NumberHours));
    txtAHStartHDRef->setText(StartHDReference.trimmed());
    txtAHSeparatorHDRef->setText(SeparatorHDReference.trimmed());
    txtAHEndHDRef->setText(EndHDReference.trimmed());
    txtAHAlternateHDRef->setText(AlternateHDReference.trimmed());
    PreparePage(fraAutoHook, QStringLiteral("Auto-Hook"), DialogBackColour);
    if (!showAndWait())
        return false;
    NumberItems = static_cast<int16_t>(wholeNumber(kzos::Val(txtAHNumberItems->text())));
    ItemSelection = comboAHItemSelection->currentData().toInt();
    NumberHours =
        static_cast<int16_t>(cGeneralFunctions::MaxLong(1, wholeNumber(kzos::Val(txtAHNumberHours->text()))));
    StartHDReference = txtAHStartHDRef->text().trimmed();
    SeparatorHDReference = txtAHSeparatorHDRef->text().trimmed();
    EndHDReference = txtAHEndHDRef->text().trimmed();
    AlternateHDReference = txtAHAlternateHDRef->text().trimmed();
    return true;
}

bool frmLogItemProperties::ShowCommand(QString& CommandName, bool& AsyncMode, int32_t DialogBackColour)
{
    const auto general = gPlaySysGeneral;
    // Without the service there is no list to offer, so the dialog is not shown and the arguments
    // stay untouched.
    if (!general)
        return false;
    comboCommands->clear();
    const QStringList commands = general->GetCommands();
    // An empty list leaves the combo empty, and checkPage then refuses OK because no command is
    // chosen.
    if (!commands.isEmpty()) {
        // Entry 0 of the server's list is not a command.
        const QString wanted = CommandName.trimmed().toLower();
        for (int i = 1; i < commands.size(); ++i) {
            comboCommands->addItem(commands[i]);
            // Compared without regard to case or outer spaces. If nothing matches, the first
            // command ends up selected.
            if (commands[i].trimmed().toLower() == wanted)
                comboCommands->setCurrentIndex(comboCommands->count() - 1);
        }
        chkCommandASync->setChecked(AsyncMode);
        if (comboCommands->count() > 0 && comboCommands->currentIndex() < 0)
            comboCommands->setCurrentIndex(0);
    }
    PreparePage(fraCommandProperties, QStringLiteral("Command"), DialogBackColour);
    if (!showAndWait())
        return false;
    CommandName = comboCommands->currentText().trimmed();
    AsyncMode = chkCommandASync->isChecked();
    return true;
}

bool frmLogItemProperties::ShowTime(const int32_t& ItemType, float& sTime, int32_t DialogBackColour)
{
    // Other item types are refused before anything is shown or changed.
    if (ItemType != itAbsoluteTime && ItemType != itResetTime)
        return false;
    // Clamped in the caller's variable before the page is shown, so the value lies within one day,
    // up to 23:59:59.99, whatever the answer.
    sTime = static_cast<float>(cGeneralFunctions::ClampDouble(sTime, 0, 86399.99));
    mtxtTime->setText(cDateTimeFunctions::FormatSeconds(sTime, 1));
    if (ItemType == itAbsoluteTime) {
        lblDesc->setText(kAbsoluteText);
        PreparePage(fraAbsoluteTime, QStringLiteral("Absolute Time"), DialogBackColour);
    } else {
        lblDesc->setText(kResetText);
        PreparePage(fraAbsoluteTime, QStringLiteral("Reset Time"), DialogBackColour);
    }
    if (!showAndWait())
        return false;
    double seconds = 0;
    // displayText keeps the mask's underscores for blank places, which the parser relies on to
    // spot them.
    if (LogItemProperties::ParseMaskedTime(mtxtTime->displayText(), seconds))
        sTime = static_cast<float>(seconds);
    return true;
}

// Uses the same frame and time box as ShowTime, which is why the label's text is set anew each
// time.
bool frmLogItemProperties::ShowAdvertBreak(float& sTime, int32_t DialogBackColour)
{
    sTime = static_cast<float>(cGeneralFunctions::ClampDouble(sTime, 0, 86399.99));
    mtxtTime->setText(cDateTimeFunctions::FormatSeconds(sTime, 1));
    lblDesc->setText(kAdvertText);
    PreparePage(fraAbsoluteTime, QStringLiteral("Advert Break"), DialogBackColour);
    if (!showAndWait())
        return false;
    double seconds = 0;
    if (LogItemProperties::ParseMaskedTime(mtxtTime->displayText(), seconds))
        sTime = static_cast<float>(seconds);
    return true;
}

bool frmLogItemProperties::ShowHardware(int16_t& HardwareLine, int32_t& HardwareMode,
                                        int32_t DialogBackColour)
{
    comboHWAction->clear();
    for (int32_t mode : {int32_t(hlmActivate), int32_t(hlmDeActivate), int32_t(hlmFlash), int32_t(hlmPulse)})
        comboHWAction->addItem(LogItemProperties::HardwareActionText(mode), mode);
    // An unknown mode gives -1, leaving nothing selected; checkPage then asks for an action before
    // OK works.
    comboHWAction->setCurrentIndex(comboHWAction->findData(HardwareMode));
    comboHardware->clear();
    // The lines carry no names in this client.
    for (int line = 1; line <= kHardwareLines; ++line)
        comboHardware->addItem(QStringLiteral("%1 : ").arg(line), line);
    const int index = comboHardware->findData(static_cast<int>(HardwareLine));
    comboHardware->setCurrentIndex(index >= 0 ? index : 1);
    PreparePage(fraHardware, QStringLiteral("Set Hardware"), DialogBackColour);
    if (!showAndWait())
        return false;
    int32_t next = 0;
    // The line number is read back from the text up to the first blank, so "12 : " gives 12.
    // Changing the entries' format means changing this and checkPage too.
    HardwareLine = static_cast<int16_t>(
        wholeNumber(kzos::Val(cGeneralFunctions::GetNextToken(comboHardware->currentText(), 1, " ", next))));
    HardwareMode = comboHWAction->currentData().toInt();
    return true;
}

bool frmLogItemProperties::ShowSplitCartGroup(int32_t& GroupNumber, int32_t DialogBackColour)
{
    // Paired with the call passing false near the end, which is reached after OK and Cancel alike.
    // Don't return in between.
    if (InhibitSplitGroupUpdate)
        InhibitSplitGroupUpdate(true);
    GroupNumber = wholeNumber(cGeneralFunctions::ClampDouble(GroupNumber, 1, kSplitGroups));
    listSplitGroups->clear();
    for (int n = 1; n <= kSplitGroups; ++n) {
        // Each number gets a line first, and known groups then overwrite theirs. Row is number
        // minus 1, so the list must remain unsorted; the number is also kept as item data for
        // reading back.
        auto* line = new QListWidgetItem(QStringLiteral("%1 - <Unknown>").arg(n), listSplitGroups);
        line->setData(Qt::UserRole, n);
    }
    listSplitGroups->setCurrentRow(GroupNumber - 1);
    if (const auto log = gPlaySysLog) {
        for (const QVariant& record : log->GetSplitGroupsInfo()) {
            const QVariantList fields = record.toList();
            // Fields 0, 1 and 3 are read, so a shorter record is skipped.
            if (fields.size() < 4)
                continue;
            const int number = fields[0].toInt();
            // A group the list has no line for is left out.
            if (number < 1 || number > kSplitGroups)
                continue;
            const double length = fields[3].toDouble();
            // Lengths of an hour or more use a different format from shorter ones.
            const QString lengthText =
                cDateTimeFunctions::FormatSeconds(length, length >= 3600 ? 2 : 3).trimmed();
            // The last arg call fills name and length in one pass, so a group name that contains
            // "%3" is left as it is.
            listSplitGroups->item(number - 1)
                ->setText(QStringLiteral("%1 - %2   (%3)").arg(number).arg(fields[1].toString(), lengthText));
        }
    }
    PreparePage(fraSplitCartGroup, QStringLiteral("Split Cart Group"), DialogBackColour);
    const bool ok = showAndWait();
    if (ok && listSplitGroups->currentItem())
        GroupNumber = listSplitGroups->currentItem()->data(Qt::UserRole).toInt();
    if (InhibitSplitGroupUpdate)
        InhibitSplitGroupUpdate(false);
    QApplication::processEvents();
    return ok;
}

// Tests the page in mPage and tells the user what is missing; false keeps the dialog open. The
// Show methods count on these tests when they convert the fields.
bool frmLogItemProperties::checkPage()
{
    if (mPage == fraAutoHook) {
        const double items = kzos::Val(txtAHNumberItems->text());
        // An empty box reads as 0 and is refused along with it.
        if (!(items > 0 && items < 100)) {
            message(QStringLiteral("You must enter a maximum number of items to 'hook' from 1 to 99"), false);
            return false;
        }
        if (!(kzos::Val(txtAHNumberHours->text()) > 0)) {
            message(QStringLiteral("You must enter how many hours to include in the Auto-Hook"), false);
            return false;
        }
    } else if (mPage == fraCommandProperties) {
        if (comboCommands->currentText().trimmed().isEmpty()) {
            message(QStringLiteral("You must choose a Command"), true);
            comboCommands->setFocus();
            return false;
        }
    } else if (mPage == fraAbsoluteTime) {
        double seconds = 0;
        if (!LogItemProperties::ParseMaskedTime(mtxtTime->displayText(), seconds)) {
            message(QStringLiteral("You have not entered a valid time"), false);
            return false;
        }
    } else if (mPage == fraHardware) {
        // A mode that is none of the four leaves nothing to return.
        if (comboHWAction->currentIndex() < 0) {
            message(QStringLiteral("You must select a Hardware Action"), false);
            comboHWAction->setFocus();
            return false;
        }
        int32_t next = 0;
        const QString number = cGeneralFunctions::GetNextToken(comboHardware->currentText(), 1, " ", next);
        if (comboHardware->currentIndex() < 0 || kzos::Val(number) < 0) {
            message(QStringLiteral("You must select a valid Hardware Line"), false);
            return false;
        }
    } else if (mPage == fraSplitCartGroup) {
        // Both tests are needed: a list item can remain the current one after it has been
        // deselected.
        if (!listSplitGroups->currentItem() || !listSplitGroups->currentItem()->isSelected()) {
            message(QStringLiteral("You must choose a Split Cart Group"), false);
            listSplitGroups->setFocus();
            return false;
        }
    }
    return true;
}

void frmLogItemProperties::cmdOK_Click()
{
    if (!checkPage())
        return;
    mCancelled = false;
    // accept hides the dialog and ends exec. When the dialog is driven without being shown, only
    // the result code is set.
    if (isVisible())
        accept();
    else
        setResult(QDialog::Accepted);
}

void frmLogItemProperties::cmdCancel_Click()
{
    mCancelled = true;
    if (isVisible())
        reject();
    else
        setResult(QDialog::Rejected);
}

void frmLogItemProperties::closeEvent(QCloseEvent* event)
{
    // The close box is Cancel.
    event->ignore();
    // The event was refused because this call does the closing itself, through reject, and records
    // the cancel as well.
    cmdCancel_Click();
}

bool frmLogItemProperties::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // Delayed to the next turn of the event loop: a mouse click gives focus first and then
        // places the cursor, which would undo a selection made right away. The event itself is
        // passed on.
        if (auto* b = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, b, &QLineEdit::selectAll);
    }
    return QDialog::eventFilter(watched, event);
}

void frmLogItemProperties::browse(QLineEdit* Box)
{
    const auto audio = gPlaySysAudio;
    if (!audio || !BrowseCart)
        return;
    // Blocks input to the dialog while the cart browser is open, and is undone whether or not a
    // cart was chosen.
    setEnabled(false);
    // The browser starts from the box's cart if that is a valid reference, otherwise from none.
    // The box changes only when BrowseCart returns true.
    QString cart = audio->IsHDReferenceValid(Box->text()) ? Box->text() : QString();
    if (BrowseCart(cart))
        Box->setText(cart);
    setEnabled(true);
}
