/*
 * Lets the user edit a post's text and tick its destinations in a modal dialog, then hands both
 * back through the caller's strings. ShowSocial fills the controls, runs the dialog and reads the
 * controls again once it closes; mCancelled carries the outcome from the button and close handlers
 * to it. Each change of the text goes through one slot, which enforces the length limit and shows
 * the length with the first file tag expanded. File tags are resolved in the folder that
 * SocialFolder asks the playout system for, so the constructor hides the insert button when there
 * is none.
 */
#include "shell/frmSocialMediaMessage.h"

#include "controls/input/uHoverButton.h"
#include "general/FormFrame.h"
#include "general/kzGeneral.h"
#include "general/modGoodInputBox.h"
#include "platform/os/VbUnits.h"
#include "platform/os/WindowFrame.h"
#include "platform/sorrel/IPlaySysGeneral.h"
#include "station/PlaySysGlobals.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTimer>

namespace {
using kzos::px;
// The number under which SocialFolder asks FileLocation for the folder of post files.
constexpr int kSocialPostFolder = 12;
} // namespace

// Builds the controls, wires their signals and then adapts the layout to whether a post folder
// exists. The texts and ticks are left to ShowSocial.
frmSocialMediaMessage::frmSocialMediaMessage(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSocialMediaMessage"));
    setWindowTitle(QStringLiteral("Send Social Media Message"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(px(5505), px(5160));
    // A fixed dialog: the frame has no minimise or maximise button.
    winId();
    // The winId() call before this creates the native window. Until then windowHandle() returns
    // null, and it is dereferenced here.
    kzos::setFrameWithoutMinMax(*windowHandle());
    setFont(QFont(QStringLiteral("DejaVu Sans"), 8));

    tbsItem = new QTabWidget(this);
    tbsItem->setGeometry(px(120), px(120), px(5265), px(3015));
    auto* page = new QWidget;
    tbsItem->addTab(page, QStringLiteral("Message"));
    // The vertical positions in this layout count from the top of the tab widget, but a page's own
    // coordinates begin below the tab bar. on() converts by taking off the bar's height: with a 30
    // pixel bar, a control meant for pixel 100 goes to 70 on its page. The second tab widget uses
    // the same correction.
    const int tabTop = tbsItem->tabBar()->sizeHint().height();
    auto on = [tabTop](int top) { return px(top) - tabTop; };
    txtSocialMessage = new QPlainTextEdit(page);
    txtSocialMessage->setObjectName(QStringLiteral("txtSocialMessage"));
    txtSocialMessage->setGeometry(px(60), on(420), px(4935), px(1575));
    // Lets eventFilter see the box gaining and losing focus, which moves the default button and
    // selects the text.
    txtSocialMessage->installEventFilter(this);
    lblSocialCharCountDesc = new QLabel(QStringLiteral("Character Count:"), page);
    lblSocialCharCountDesc->setGeometry(px(60), on(2040), px(1500), px(255));
    lblSocialCharCount = new QLabel(page);
    lblSocialCharCount->setObjectName(QStringLiteral("lblSocialCharCount"));
    lblSocialCharCount->setGeometry(px(1620), on(2040), px(675), px(255));
    lblSocialNote = new QLabel(QStringLiteral("(Note: Twitter allows up to 140 characters)"), page);
    lblSocialNote->setGeometry(px(60), on(2640), px(3615), px(255));
    cmdTwitterInfo = new QPushButton(page);
    cmdTwitterInfo->setObjectName(QStringLiteral("cmdTwitterInfo"));
    cmdTwitterInfo->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    cmdTwitterInfo->setToolTip(QStringLiteral("Display more information about Tweeting"));
    cmdTwitterInfo->setGeometry(px(3720), on(2040), px(315), px(855));
    cmdSocialInsertFile = new QPushButton(QStringLiteral("Insert File"), page);
    cmdSocialInsertFile->setObjectName(QStringLiteral("cmdSocialInsertFile"));
    cmdSocialInsertFile->setGeometry(px(4080), on(2040), px(915), px(855));

    tbsDestinations = new QTabWidget(this);
    tbsDestinations->setGeometry(px(120), px(3240), px(5265), px(1335));
    auto* dest = new QWidget;
    tbsDestinations->addTab(dest, QStringLiteral("Destinations"));
    chkTwitter = new uHoverButton(dest);
    chkTwitter->setObjectName(QStringLiteral("chkTwitter"));
    chkFacebook = new uHoverButton(dest);
    chkFacebook->setObjectName(QStringLiteral("chkFacebook"));
    chkTwitter->setGeometry(px(180), on(480), px(2175), px(615));
    chkFacebook->setGeometry(px(2700), on(480), px(2175), px(615));
    chkTwitter->setCaption(QStringLiteral("Twitter"));
    chkFacebook->setCaption(QStringLiteral("Facebook"));
    // A box that shows its tick, so the chosen destinations read at a glance.
    auto box = [](bool ticked) {
        QImage image(px(240), px(240), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 1.5, image.width() - 3, image.height() - 3));
        // The tick is two strokes given as fractions of the width, so it scales with the box. At
        // 16 pixels it runs from about (3.5, 8.3) down to (6.7, 11.5) and up to (12.8, 4.5).
        if (ticked) {
            const double w = image.width();
            p.setPen(QPen(QColor(0x1e, 0x7a, 0x1e), w / 7.0, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(w * 0.22, w * 0.52), QPointF(w * 0.42, w * 0.72));
            p.drawLine(QPointF(w * 0.42, w * 0.72), QPointF(w * 0.8, w * 0.28));
        }
        return StdPicture::bitmap(image);
    };
    for (uHoverButton* b : {chkTwitter, chkFacebook}) {
        b->setStyle(hcCheckbox);
        b->setTextSpacing(10);
        // The normal picture stands for unticked and the down picture for ticked, so both must be
        // set for the state to be visible.
        b->setPicture(box(false));
        b->setDownPicture(box(true));
    }

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(px(2820), px(4680), px(1155), px(375));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(px(4080), px(4680), px(1155), px(375));
    // With autoDefault off, giving Cancel the focus does not turn it into the dialog's default
    // button.
    cmdCancel->setAutoDefault(false);

    connect(cmdOK, &QPushButton::clicked, this, &frmSocialMediaMessage::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSocialMediaMessage::cmdCancel_Click);
    connect(cmdTwitterInfo, &QPushButton::clicked, this, &frmSocialMediaMessage::cmdTwitterInfo_Click);
    connect(cmdSocialInsertFile, &QPushButton::clicked, this,
            &frmSocialMediaMessage::cmdSocialInsertFile_Click);
    // Connected before ShowSocial loads any text, so the caller's message is limited and counted
    // in the same way as typed text.
    connect(txtSocialMessage, &QPlainTextEdit::textChanged, this,
            &frmSocialMediaMessage::txtSocialMessage_Change);

    // Without a folder there is nothing to insert, and never the root folder.
    if (!gPlaySysGeneral || SocialFolder().isEmpty()) {
        cmdSocialInsertFile->hide();
        // The info button takes over the right edge of the hidden one, so no gap is left. In
        // layout units its left edge becomes 4080 + 915 - 315 = 4680 instead of 3720.
        cmdTwitterInfo->move(cmdSocialInsertFile->x() + cmdSocialInsertFile->width() -
                                 cmdTwitterInfo->width(),
                             cmdTwitterInfo->y());
    }
}

// Without the playout system the result is an empty string, which callers treat the same as a
// folder that is not set. The folder is asked for again on each call, not kept.
QString frmSocialMediaMessage::SocialFolder()
{
    return gPlaySysGeneral ? gPlaySysGeneral->FileLocation(kSocialPostFolder) : QString();
}

bool frmSocialMediaMessage::IsSafeTagName(const QString& Name)
{
    // QDir::filePath returns an absolute name as it stands and ignores the folder, so separators
    // are refused, not just "..". The test for ".." matches inside a name too: "a..b" is refused.
    return !Name.isEmpty() && !Name.contains(QLatin1Char('/')) && !Name.contains(QLatin1Char('\\')) &&
           !Name.contains(QStringLiteral(".."));
}

// Expands one tag at most and returns the text unchanged when there is no folder, no complete tag
// or an unacceptable name. With a.txt holding "news", "Hi <a.txt>!" becomes "Hi news!", which
// counts as 8. Later tags are counted as typed, and tags inside the file's content are not
// expanded.
QString frmSocialMediaMessage::CountedText(const QString& Text, const QString& Folder)
{
    const qsizetype open = Text.indexOf(QLatin1Char('<'));
    if (open < 0 || Folder.isEmpty())
        return Text;
    const qsizetype close = Text.indexOf(QLatin1Char('>'), open + 1);
    if (close < 0)
        return Text;
    // In "Hi <a.txt>!" the brackets stand at 3 and 9, so 9 - 3 - 1 = 5 characters are taken from
    // position 4. An empty "<>" gives an empty name, which the next check refuses.
    const QString name = Text.mid(open + 1, close - open - 1);
    if (!IsSafeTagName(name))
        return Text;
    QFile f(QDir(Folder).filePath(name));
    // A tag that names no file (the playout system's own tags) reads as empty.
    const QString content = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    return Text.left(open) + content + Text.mid(close + 1);
}

// Blocks until the dialog closes. Both strings are input and output, and are written only after
// OK.
bool frmSocialMediaMessage::ShowSocial(QString& SocialReference, QString& SocialMessage)
{
    // Fires textChanged, so txtSocialMessage_Change cuts an overlong message and fills the count
    // before the dialog appears. For an empty message the count is blanked afterwards, so it does
    // not start as a number.
    txtSocialMessage->setPlainText(SocialMessage);
    if (SocialMessage.isEmpty())
        lblSocialCharCount->clear();
    // Matching on word parts lets one keyword tick both boxes: "TwitFace" contains "twit" and
    // "face", while "Facebook" ticks just the second.
    chkTwitter->setValue(SocialReference.contains(QStringLiteral("twit"), Qt::CaseInsensitive));
    chkFacebook->setValue(SocialReference.contains(QStringLiteral("face"), Qt::CaseInsensitive));
    // Assume cancelled until cmdOK_Click says otherwise. Escape closes a QDialog without passing
    // through cmdCancel_Click, and a reused dialog may still hold false from an earlier OK.
    mCancelled = true;
    if (const QScreen* shown = screen())
        FormFrame::CentreOver(*this, shown->availableGeometry());
    exec();
    const bool accepted = !mCancelled;
    if (accepted) {
        // cmdOK_Click refuses to close with neither box ticked, so the last branch means Facebook
        // alone.
        SocialReference = chkTwitter->Value() && chkFacebook->Value() ? QStringLiteral("TwitFace")
                          : chkTwitter->Value()                       ? QStringLiteral("Twitter")
                                                                      : QStringLiteral("Facebook");
        // Tags are returned as typed; the expansion serves the count and is not part of the
        // result.
        SocialMessage = txtSocialMessage->toPlainText().trimmed();
    }
    // Handles events still waiting, such as repaints of the area the dialog covered, before the
    // caller continues.
    QApplication::processEvents();
    return accepted;
}

// Each failed check returns before mCancelled is cleared, so the dialog stays open and a later
// close still counts as cancelled. Text of nothing but spaces or line breaks counts as empty, in
// line with the trimming in ShowSocial.
void frmSocialMediaMessage::cmdOK_Click()
{
    if (txtSocialMessage->toPlainText().trimmed().isEmpty()) {
        kzGeneral::ShowMessage(QStringLiteral("You must enter a message to post"),
                               kzGeneral::MessageIcon::Information);
        txtSocialMessage->setFocus();
        return;
    }
    if (!chkTwitter->Value() && !chkFacebook->Value()) {
        kzGeneral::ShowMessage(QStringLiteral("You must select a destination to post to "),
                               kzGeneral::MessageIcon::Information);
        chkTwitter->setFocus();
        return;
    }
    mCancelled = false;
    accept();
}

void frmSocialMediaMessage::cmdCancel_Click()
{
    mCancelled = true;
    reject();
}

// Covers closing by the window frame, which does not go through cmdCancel_Click.
void frmSocialMediaMessage::closeEvent(QCloseEvent* event)
{
    mCancelled = true;
    QDialog::closeEvent(event);
}

void frmSocialMediaMessage::txtSocialMessage_Change()
{
    // setPlainText below fires textChanged again while this slot is still running; the flag makes
    // that inner call return at once.
    if (mChanging)
        return;
    QString text = txtSocialMessage->toPlainText();
    if (text.size() > kMaxLength) {
        // The box holds at most 250 characters: what goes past is dropped.
        mChanging = true;
        // setPlainText puts the caret back at the start, so its place is saved first and limited
        // to the shortened text. With 260 characters, a caret at 255 ends at 250 and one at 40
        // stays at 40.
        const int caret = std::min(txtSocialMessage->textCursor().position(), kMaxLength);
        text.truncate(kMaxLength);
        txtSocialMessage->setPlainText(text);
        QTextCursor c = txtSocialMessage->textCursor();
        c.setPosition(caret);
        txtSocialMessage->setTextCursor(c);
        mChanging = false;
    }
    // The count is of the expanded text, so it can exceed kMaxLength, which limits what is typed.
    // A text with a file tag has that file read again at each change. QString::size counts UTF-16
    // units, so an emoji outside the basic plane counts as two.
    lblSocialCharCount->setText(QString::number(CountedText(text, SocialFolder()).size()));
}

void frmSocialMediaMessage::cmdTwitterInfo_Click()
{
    QString text = QStringLiteral("The following tags can be used here to automatically insert information "
                                  "when the Post is being created\n");
    // CountedText knows nothing of these tags and looks them up as file names; with no such file
    // they add nothing to the count.
    for (const char* line : {"<LMV_SPECIAL_NOW_H> - Inserts the Current Hour using the 12 hour clock",
                             "<LMV_SPECIAL_NOW_HH> - Inserts the Current Hour using the 24 hour clock",
                             "<LMV_SPECIAL_NEXT_H> - Inserts the Next Hour using the 12 hour clock",
                             "<LMV_SPECIAL_NEXT_HH> - Inserts the Next Hour using the 24 hour clock"})
        text += QStringLiteral("\t\n") + QString::fromLatin1(line);
    kzGeneral::ShowMessage(text, kzGeneral::MessageIcon::Information);
}

void frmSocialMediaMessage::cmdSocialInsertFile_Click()
{
    const QString folder = SocialFolder();
    if (folder.isEmpty())
        return;
    // Lists plain files without subfolders, matching IsSafeTagName, which refuses a name with a
    // separator. The order is the one the directory gives.
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Unsorted);
    if (files.isEmpty()) {
        kzGeneral::ShowMessage(QStringLiteral("There were no files found in '") + folder +
                                   QStringLiteral("'"),
                               kzGeneral::MessageIcon::Warning);
        return;
    }
    // The list choice counts from 1, so 0 means nothing chosen. The range check below guards the
    // files.at(index - 1) lookup.
    int16_t index = 0;
    if (modGoodInputBox::GoodInputBoxList(QStringLiteral("Select file to include"), files, index, QString(),
                                          this, true, -1, static_cast<int32_t>(0x8000000F)))
        return;
    if (index < 1 || index > files.size())
        return;
    // Goes in at the caret or replaces the selection. The insertion fires textChanged, so the
    // limit and the count apply to it as well.
    txtSocialMessage->textCursor().insertText(QLatin1Char('<') + files.at(index - 1) + QLatin1Char('>'));
}

bool frmSocialMediaMessage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtSocialMessage) {
        // While typing, Enter starts a new line instead of accepting.
        if (event->type() == QEvent::FocusIn) {
            cmdOK->setDefault(false);
            // Deferred to the next turn of the event loop: a mouse click that gives the focus also
            // places the caret, which would undo a selection made right now. Using the edit as
            // context drops the call if the box is destroyed first.
            QTimer::singleShot(0, txtSocialMessage, [edit = txtSocialMessage] { edit->selectAll(); });
        } else if (event->type() == QEvent::FocusOut) {
            cmdOK->setDefault(true);
        }
    }
    // The filter only watches; passing the event on leaves the box's own focus handling intact.
    return QDialog::eventFilter(watched, event);
}
