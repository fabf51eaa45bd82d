/*
 * Shows a web page or a local note in one shared window, with optional editing, printing and
 * saving of a copy. ShowPage fetches that window and calls Navigate; when the page view reports
 * the document complete, its path or address is kept for the later save commands. The enabled
 * state of cmdEditSave doubles as the mark for unsaved changes: an edit sets it, a save clears it
 * and closeEvent asks about it. Edits are written only inside the notes folder. Closing deletes
 * the window, and the next call to Instance makes a new one.
 */
#include "shell/frmQuickWebBrowser.h"

#include "general/FormFrame.h"
#include "general/QuickWebLinks.h"
#include "general/kzGeneral.h"
#include "platform/gadwall/cFileFunctions.h"
#include "platform/gadwall/uWebBrowser.h"
#include "platform/os/Cp1252.h"
#include "platform/os/VbUnits.h"
#include "platform/os/VirtualKeys.h"
#include "shell/RemoteVoiceFN.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QUrl>

#include <algorithm>

namespace {

using kzos::px;

const char* const kNothingInDocument = "There is nothing in this document";

// The pictures of the image list, drawn here so they look the same on every desktop.
QIcon drawIcon(const QString& key)
{
    // The size matches the tool bars' 16 by 16 icon size. A key without a picture leaves the icon
    // fully transparent.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    if (key == QLatin1String("save")) {
        p.setBrush(QColor(60, 90, 160));
        p.drawRect(2, 2, 12, 12);
        p.setBrush(Qt::white);
        p.drawRect(4, 2, 8, 5);
        p.fillRect(5, 10, 6, 4, QColor(200, 200, 200));
    } else if (key == QLatin1String("edit")) {
        p.setBrush(QColor(230, 180, 40));
        QPolygon pencil({QPoint(3, 13), QPoint(4, 10), QPoint(11, 3), QPoint(13, 5), QPoint(6, 12)});
        p.drawPolygon(pencil);
        p.drawLine(3, 13, 6, 12);
    } else if (key == QLatin1String("print")) {
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 8, 5);
        p.setBrush(QColor(120, 120, 120));
        p.drawRect(1, 6, 14, 6);
        p.setBrush(Qt::white);
        p.drawRect(4, 10, 8, 5);
    } else if (key == QLatin1String("email")) {
        p.setBrush(QColor(250, 250, 235));
        p.drawRect(1, 3, 14, 10);
        p.drawLine(1, 3, 8, 9);
        p.drawLine(15, 3, 8, 9);
    }
    return QIcon(pm);
}

// HTML as the file's bytes: 1252 where it can, character references elsewhere.
QByteArray htmlBytes(const QString& html)
{
    // Goes through the text one QChar at a time: an e with acute accent becomes the single byte
    // E9, while a capital omega, which 1252 lacks, becomes &#937; and still reads correctly in a
    // browser.
    QByteArray out;
    for (const QChar c : html) {
        if (kzos::fitsCp1252(QString(c)))
            out.append(kzos::toCp1252Char(c));
        else
            out.append("&#" + QByteArray::number(c.unicode()) + ';');
    }
    return out;
}

} // namespace

// The window deletes itself on closing, and QPointer then turns null by itself, so no dangling
// pointer is left for Instance or IsLoaded.
QPointer<frmQuickWebBrowser> frmQuickWebBrowser::sInstance;

// Answers with 6 for yes, 7 for no and 2 for cancel, the numbers closeEvent tests. A replacement
// has to return the same ones. Dismissing the box with Esc counts as cancel.
std::function<int()> frmQuickWebBrowser::AskSaveChanges = [] {
    QMessageBox box(QMessageBox::Question, kzGeneral::ProgramTitle(),
                    QStringLiteral("Do you want to save your changes?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, sInstance.data());
    const int answer = box.exec();
    return answer == QMessageBox::Yes ? 6 : answer == QMessageBox::No ? 7 : 2;
};

// Returns an empty string when cancelled. Save mode makes the dialog ask before an existing file
// is replaced, which toolPrint_ButtonClick relies on when it removes that file. A name typed
// without an extension gets one, so "page" becomes "page.htm".
std::function<QString(const QString&)> frmQuickWebBrowser::SaveCopyDialog = [](const QString& proposed) {
    QFileDialog dialog(sInstance.data(), QString(), proposed, QStringLiteral("HTML Files (*.htm)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("htm"));
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
};

frmQuickWebBrowser* frmQuickWebBrowser::Instance()
{
    if (!sInstance)
        sInstance = new frmQuickWebBrowser;
    return sInstance;
}

bool frmQuickWebBrowser::IsLoaded()
{
    // A window that has accepted its close but is not yet deleted still has a pointer here, so
    // mLoaded is tested as well.
    return sInstance && sInstance->mLoaded;
}

void frmQuickWebBrowser::ShowPage(const QString& Caption, const QString& URL, QWidget* Owner)
{
    // A window that is already visible is reused where it stands; only one that is not yet showing
    // gets centred.
    frmQuickWebBrowser* w = Instance();
    if (!w->isVisible()) {
        // Centred on its owner (the screen without one); it is never the owner's
        // child, so the page view's native window is never made again.
        const QRect area = Owner ? Owner->window()->frameGeometry()
                                 : (w->screen() ? w->screen()->availableGeometry() : QRect());
        if (area.isValid())
            FormFrame::CentreOver(*w, area);
    }
    w->show();
    w->raise();
    w->Navigate(Caption, URL, QString());
}

frmQuickWebBrowser::frmQuickWebBrowser(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("frmQuickWebBrowser"));
    setWindowTitle(QStringLiteral("Kestrane Quick Web Browser"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    resize(px(12225), px(9060));
    setMinimumSize(px(5000), px(5000));
    setMaximumSize(px(90000), px(90000));
    setAutoFillBackground(true);

    CoolBar1 = new QFrame(this);
    CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
    CoolBar1->setFrameShape(QFrame::StyledPanel);
    // Positions here and below are the designed ones; resizeEvent stretches the bar and the view,
    // and layoutBands places the caption.
    CoolBar1->setGeometry(px(60), px(60), px(12150), px(390));
    lblBand1 = new QLabel(CoolBar1);
    lblBand1->setObjectName(QStringLiteral("lblBand1"));
    QFont bold = font();
    bold.setBold(true);
    lblBand1->setFont(bold);
    band2 = new QWidget(CoolBar1);
    band2->setObjectName(QStringLiteral("band2"));

    toolPrint = new QToolBar(CoolBar1);
    toolPrint->setObjectName(QStringLiteral("toolPrint"));
    toolPrint->setIconSize(QSize(16, 16));
    toolPrint->setGeometry(px(60), px(30), px(495), px(330));
    cmdPrintSave = toolPrint->addAction(drawIcon(QStringLiteral("save")), QString());
    cmdPrintSave->setToolTip(QStringLiteral("Save"));
    cmdEmail = toolPrint->addAction(drawIcon(QStringLiteral("email")), QString());
    cmdEmail->setToolTip(QStringLiteral("Email document"));
    cmdPrint = toolPrint->addAction(drawIcon(QStringLiteral("print")), QString());
    cmdPrint->setToolTip(QStringLiteral("Print"));

    toolButtons = new QToolBar(CoolBar1);
    toolButtons->setObjectName(QStringLiteral("toolButtons"));
    toolButtons->setIconSize(QSize(16, 16));
    toolButtons->setGeometry(px(11280), px(30), px(800), px(330));
    cmdEditSave = toolButtons->addAction(drawIcon(QStringLiteral("save")), QString());
    cmdEditSave->setToolTip(QStringLiteral("Save the edited page"));
    cmdEditSave->setEnabled(false); // the closing question relies on it starting disabled
    cmdEdit = toolButtons->addAction(drawIcon(QStringLiteral("edit")), QString());
    cmdEdit->setToolTip(QStringLiteral("Edit the page"));
    // Being checkable, the action has already flipped its state when it triggers, so
    // toolButtons_ButtonClick reads the newly wanted mode from it.
    cmdEdit->setCheckable(true);

    // The designed widths fit the pictures without a handle; wider where the style needs it.
    for (QToolBar* bar : {toolPrint, toolButtons}) {
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->resize(std::max(bar->width(), bar->sizeHint().width()), bar->height());
    }

    wbBrowser = new uWebBrowser(this);
    wbBrowser->setObjectName(QStringLiteral("wbBrowser"));
    wbBrowser->setGeometry(px(60), px(480), px(12135), px(8535));
    // Without its page engine the view says why in its place; the window still opens.
    if (QWidget* view = wbBrowser->view())
        view->installEventFilter(this);
    // Local files are shown from the notes folder only; a page from there
    // may open other notes, nothing else on the disk.
    wbBrowser->LocalFolder = [] { return QuickWebLinks::NotesFolder(); };
    // Uses the same test as saving, so the files a page may open and the files this window may
    // write are the same set.
    wbBrowser->PageMayOpenFile = [this](const QString& file) { return mayWrite(file); };
    connect(wbBrowser, &uWebBrowser::FileRefused, this, [](const QString& path, const QString& why) {
        kzGeneral::WriteDebugLog(QStringLiteral("Web window: not shown: ") + path + QStringLiteral(" (") +
                                     why + QLatin1Char(')'),
                                 kzGeneral::dlNormal);
    });
    connect(wbBrowser, &uWebBrowser::NavigationRefused, this, [](const QUrl& url) {
        kzGeneral::WriteDebugLog(QStringLiteral("Web window: a page may not open ") + url.toString(),
                                 kzGeneral::dlNormal);
        // A file is refused quietly; a form the presenter sent is not left without a word.
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            kzGeneral::ShowMessage(QStringLiteral("The form was not sent to %1: a page of the notes folder "
                                                  "sends nothing to a web address.")
                                       .arg(url.toString()),
                                   kzGeneral::MessageIcon::Warning);
    });

    // The actions go through the key-based handlers, so a click and a direct call with the same
    // key do the same thing.
    connect(cmdEditSave, &QAction::triggered, this,
            [this] { toolButtons_ButtonClick(QStringLiteral("save")); });
    connect(cmdEdit, &QAction::triggered, this, [this] { toolButtons_ButtonClick(QStringLiteral("edit")); });
    connect(cmdPrintSave, &QAction::triggered, this,
            [this] { toolPrint_ButtonClick(QStringLiteral("save")); });
    connect(cmdEmail, &QAction::triggered, this, [this] { toolPrint_ButtonClick(QStringLiteral("email")); });
    connect(cmdPrint, &QAction::triggered, this, [this] { toolPrint_ButtonClick(QStringLiteral("print")); });
    connect(wbBrowser, &uWebBrowser::BeforeNavigate, this, [this] { setCursor(Qt::WaitCursor); });
    // For a local file both members get its plain path. For a web page mCurrentDocument gets the
    // address and sSourceFilename becomes empty, which tells the copy command that there is no
    // file to copy.
    connect(wbBrowser, &uWebBrowser::DocumentComplete, this, [this](uWebBrowser*, const QUrl& url) {
        unsetCursor();
        wbBrowser->setPageLoaded(true);
        mCurrentDocument = url.isLocalFile() ? url.toLocalFile() : url.toString();
        sSourceFilename = url.isLocalFile() ? url.toLocalFile() : QString();
    });
    // Changes reported while the page is not editable are ignored, so they cannot bring up the
    // question on closing.
    connect(wbBrowser, &uWebBrowser::DocumentChanged, this, [this] {
        if (mEditable)
            cmdEditSave->setEnabled(true);
    });

    // Loading.
    setEditable(false);
    // From here on the setters act on the bars. The setEditable(false) above ran before this and
    // so only stored its flag.
    mLoaded = true;
    mEmailable = false;
    mPrintable = false;
    toolPrint->resize(std::max(px(495), toolPrint->sizeHint().width()), toolPrint->height());
    toolPrint->hide();
    // Changing window flags hides a visible window, so this is done before the first show.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    wbBrowser->Reset();
    layoutBands();
}

frmQuickWebBrowser::~frmQuickWebBrowser() = default;

// Does nothing once the window has begun to close. The caption and the empty-file check come
// before the view is told to load, so that a note without content already has its placeholder text
// when it is read.
void frmQuickWebBrowser::Navigate(const QString& Caption, const QString& URL, const QString& PostHeaders)
{
    if (!mLoaded)
        return;
    lblBand1->setText(Caption);
    band2->resize(toolButtons->width() + px(90), band2->height());
    // The form data is sent as 1252 bytes; with an empty PostHeaders, as from ShowPage, the post
    // data is empty too.
    const QByteArray postData = kzos::toCp1252(PostHeaders);
    const QString headers = QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n");
    const bool local = QuickWebLinks::IsLocal(URL);
    if (local) {
        const QString path = QuickWebLinks::LocalPath(URL);
        // Starts at 0, so a lookup that leaves it untouched counts as an empty file.
        int64_t size = 0;
        cFileFunctions::GetFileSize(path, size);
        // The view needs something to show and to edit; the file gets it only
        // where the program may write.
        if (size <= 0 && mayWrite(path))
            QuickWebLinks::WriteInsideFolder(path, QuickWebLinks::NotesFolder(), kNothingInDocument);
    }
    wbBrowser->Navigate(URL, 0, QString(), postData, headers);
    // Web pages cannot be edited. For a local page the folder is not checked here but when saving,
    // in saveEdited.
    cmdEdit->setEnabled(local);
    layoutBands();
}

// Turning editing off also drops the mark for unsaved changes, so closing afterwards does not ask
// about them. Save first if the edits matter.
void frmQuickWebBrowser::setEditable(bool Value)
{
    mEditable = Value;
    if (!mLoaded)
        return;
    band2->setVisible(mEmailable || mEditable);
    toolButtons->setVisible(mEditable);
    if (!mEditable)
        cmdEditSave->setEnabled(false);
}

// The print bar is shared: it stays visible while either emailing or printing is on. The caption
// is not moved here; it makes room for the bar at the next layoutBands, such as the one in
// Navigate.
void frmQuickWebBrowser::setEmailable(bool Value)
{
    mEmailable = Value;
    if (!mLoaded)
        return;
    band2->setVisible(mEditable || mEmailable);
    toolPrint->setVisible(mPrintable || mEmailable);
    if (!mEmailable) {
        cmdEmail->setEnabled(false);
        cmdPrintSave->setEnabled(false);
    }
}

// Widens the print bar to at least 975 units before the layout runs, because layoutBands starts
// the caption at the bar's right edge and would otherwise use the old width.
void frmQuickWebBrowser::setPrintable(bool Value)
{
    mPrintable = Value;
    if (!mLoaded)
        return;
    band2->setVisible(mEditable || mEmailable || mPrintable);
    toolPrint->setVisible(mEmailable || mPrintable);
    cmdPrint->setVisible(mPrintable);
    toolPrint->resize(std::max(px(975), toolPrint->sizeHint().width()), toolPrint->height());
    layoutBands();
}

void frmQuickWebBrowser::setBackColour(const QColor& Colour)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Colour);
    setPalette(pal);
}

// The one rule for what this window may touch: it decides on placeholder text, on saving edits and
// on links from a page to other files.
bool frmQuickWebBrowser::mayWrite(const QString& Path) const
{
    return QuickWebLinks::IsInsideFolder(Path, QuickWebLinks::NotesFolder());
}

void frmQuickWebBrowser::toolButtons_ButtonClick(const QString& Key)
{
    // Keys are compared without regard to case here, unlike in toolPrint_ButtonClick, where they
    // have to match exactly.
    const QString key = Key.toLower();
    if (key == QLatin1String("edit"))
        wbBrowser->setEditMode(cmdEdit->isChecked());
    else if (key == QLatin1String("save"))
        saveEdited();
}

// Writes the edited page back to the file it was loaded from, as text or HTML by its extension. A
// refused path or a failed write shows an error and returns early, so the save button stays
// enabled and the changes still count as unsaved.
void frmQuickWebBrowser::saveEdited()
{
    const QString address = mCurrentDocument;
    const QString ext = cFileFunctions::GetFileExtension(address).toLower();
    if (ext == QLatin1String("txt") || ext == QLatin1String("html") || ext == QLatin1String("htm")) {
        // DocumentComplete stores a local file as a plain path, which QUrl does not take for a
        // local file, so it is used as it stands; only a file: address needs converting.
        const QString path = QUrl(address).isLocalFile() ? QUrl(address).toLocalFile() : address;
        if (!mayWrite(path)) {
            kzGeneral::ShowErrorMessage(QStringLiteral("saving the file to ") + address,
                                        QStringLiteral("Only files in the notes folder can be saved."));
            return;
        }
        QByteArray bytes;
        if (ext == QLatin1String("txt")) {
            QString text = wbBrowser->DocumentText();
            // Drops one final line feed before adding the line end, so "abc" followed by a line
            // feed is stored as "abc" with one CR LF and repeated saves do not pile up blank
            // lines.
            if (text.endsWith(QLatin1Char('\n')))
                text.chop(1);
            bytes = kzos::toCp1252(text + QStringLiteral("\r\n"));
        } else {
            // Only HTML can carry character references, so this branch goes through htmlBytes,
            // while plain text is converted to 1252 directly.
            bytes = htmlBytes(wbBrowser->BodyInnerHtml() + QStringLiteral("\r\n"));
        }
        // Checked again as it is written: a link put in its place meanwhile is not followed.
        QString why;
        if (!QuickWebLinks::WriteInsideFolder(path, QuickWebLinks::NotesFolder(), bytes, &why)) {
            kzGeneral::ShowErrorMessage(QStringLiteral("saving the file to ") + address, why);
            return;
        }
    }
    cmdEditSave->setEnabled(false);
}

void frmQuickWebBrowser::toolPrint_ButtonClick(const QString& Key)
{
    if (Key == QLatin1String("print")) {
        wbBrowser->PrintDocument(true);
    } else if (Key == QLatin1String("save")) {
        // An empty name means cancelled, or no dialog set. The last chosen name is kept and
        // proposed the next time.
        const QString name = SaveCopyDialog ? SaveCopyDialog(sSaveFilename) : QString();
        if (name.isEmpty())
            return;
        sSaveFilename = name;
        // Has to come before the removal below: when the chosen name is the source itself,
        // removing it would destroy the only file there is to copy. QFileInfo compares the
        // locations, not just the spelling.
        if (sSourceFilename.isEmpty() || QFileInfo(sSourceFilename) == QFileInfo(name))
            return;
        QFile::remove(name); // the dialog asked before overwriting
        // QFile::copy does not overwrite, which is why the old file is removed first. It copies
        // what is on disk, so edits not yet saved are not in the copy.
        QFile::copy(sSourceFilename, name);
    }
}

// Returns true when the key has been dealt with and must go no further. Both the event filter and
// keyPressEvent use it, so keys act alike whether the page or the window has the focus.
bool frmQuickWebBrowser::handleKey(QKeyEvent* event)
{
    int key = kzos::vkFromKeyEvent(*event);
    if (key == 0)
        return false;
    // While the page is being edited, digits are left to the typing.
    bool takeDigits = !wbBrowser->EditMode();
    bool hotKey = false;
    key = RemoteVoiceFN::HandleKeyCommand(key, kzos::shiftMaskFromQt(event->modifiers()), QString(),
                                          takeDigits, hotKey);
    // Tests the key that came back from HandleKeyCommand, not the one pressed: 27 is Esc and
    // closes the window, 0 means nothing is left to handle. Esc counts as handled even if the user
    // then cancels the closing question.
    if (key == 27) {
        close();
        return true;
    }
    return key == 0;
}

bool frmQuickWebBrowser::eventFilter(QObject* watched, QEvent* event)
{
    // The view's input goes to a child the engine makes; the window sees keys first.
    if (event->type() == QEvent::ChildAdded && watched == wbBrowser->view()) {
        // The child may still be under construction when this event arrives, so only its being a
        // widget is checked before the filter is put on it.
        if (QObject* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
            child->installEventFilter(this);
    } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Qt can send ShortcutOverride ahead of the KeyPress for the same key; acting on the
        // KeyPress alone keeps a command from running twice.
        if (event->type() == QEvent::KeyPress && handleKey(key))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmQuickWebBrowser::keyPressEvent(QKeyEvent* event)
{
    if (handleKey(event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

// Gives the caption the space between the print bar and the edit buttons. Reads the current place
// and size of both bars, so it has to run after they are moved, resized, shown or hidden.
void frmQuickWebBrowser::layoutBands()
{
    const int h = CoolBar1->height();
    int left = px(60);
    // isHidden is used because isVisible is false for every child until the window itself shows,
    // and the constructor already calls this.
    if (!toolPrint->isHidden()) {
        toolPrint->move(left, (h - toolPrint->height()) / 2);
        left += toolPrint->width() + px(60);
    }
    const int band2Left = toolButtons->x() - px(45);
    // Starts 45 units left of the edit buttons and is 90 wider, which leaves 45 on either side.
    // With the buttons at 11280 the band starts at 11235, and without a print bar the caption gets
    // 11235 - 60 - 60 = 11115 units.
    band2->setGeometry(band2Left, 0, toolButtons->width() + px(90), h);
    // In a narrow window the space can run out; the limit keeps the width from going negative.
    lblBand1->setGeometry(left, 0, std::max(0, band2Left - left - px(60)), h);
    // The band lies in the same place as the edit buttons and is their sibling, so it has to stay
    // beneath them to leave them visible and clickable.
    band2->lower();
}

void frmQuickWebBrowser::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (isMinimized())
        return;
    const int coolLeft = CoolBar1->x();
    // Twice the left offset keeps the right margin equal to the left one; the view below does the
    // same, and uses that margin at the bottom too.
    CoolBar1->resize(width() - 2 * coolLeft, CoolBar1->height());
    // Keeps the buttons 120 units from the right edge. This comes before layoutBands, which
    // measures from their position.
    toolButtons->move(CoolBar1->width() - px(120) - toolButtons->width(), toolButtons->y());
    const int viewLeft = wbBrowser->x();
    wbBrowser->resize(width() - 2 * viewLeft, height() - wbBrowser->y() - viewLeft);
    layoutBands();
}

// Cancelling keeps the window open and loaded, with its changes still marked. With no question set
// the answer is 7, so changes are dropped without asking.
void frmQuickWebBrowser::closeEvent(QCloseEvent* event)
{
    if (cmdEditSave->isEnabled()) {
        const int answer = AskSaveChanges ? AskSaveChanges() : 7;
        if (answer == 2) {
            event->ignore();
            return;
        }
        if (answer == 6)
            toolButtons_ButtonClick(QStringLiteral("save"));
    }
    // From here Navigate returns at once and the setters only store their flags, as the window is
    // about to be deleted.
    mLoaded = false;
    wbBrowser->Reset();
    event->accept();
}
