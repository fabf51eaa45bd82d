/*
 * Shows the studio, web and DAB texts of one log entry in a modal window and writes edited ones
 * back. DisplayLogItemNotes builds the window, Fill loads the boxes and records what each shows,
 * and SaveNotes compares the boxes with those records to decide which fields of the entry to
 * replace before handing it to the log. The boxes' change signals reach SetNotesChanged, which
 * enables the save button; filling_ silences them while Fill runs. Escape and the close box go
 * through ConfirmSave when edits are pending. Layout is worked out in twips and converted by px.
 */
#include "dialogs/frmLogItemNotes.h"

#include "controls/input/uHoverButton.h"
#include "controls/render/uPanel.h"
#include "general/FormFrame.h"
#include "general/QuickWebLinks.h"
#include "general/kzGeneralUi.h"
#include "platform/gadwall/cFileFunctions.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/gadwall/cRtfText.h"
#include "platform/os/VbUnits.h"
#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/IPlaySysGeneral.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cLogItem.h"
#include "station/PlaySysGlobals.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>

#include <cmath>

namespace {

// Applied twice: as the edit box's own maximum length and as the cut Fill makes before showing a
// stored or cart text.
constexpr int kDabLimit = 128;
// A linked text file larger than this is not shown in the box.
constexpr qint64 kLinkedFileLimit = 1 << 20;

using kzos::px;

QString pointerText(const QString& notes)
{
    return QStringLiteral("Click the 'i' icon for '") + cFileFunctions::GetFileTitle(notes) + u'\'';
}

// The folder linked note files may be read from; none configured, none read.
QString notesFolder()
{
    if (!gPlaySysGeneral)
        return {};
    const QString folder = gPlaySysGeneral->FileLocation(3);
    if (folder.isEmpty())
        return {};
    // The canonical form resolves links and ".." so that the inside-the-folder test compares real
    // locations. Qt returns an empty string when the folder does not exist.
    return QFileInfo(folder).canonicalFilePath();
}

} // namespace

frmLogItemNotes::frmLogItemNotes(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Log Item Notes"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Resized by its edges; the frame has no minimise or maximise button.
    FormFrame::WithoutMinMax(*this);
    setMinimumSize(px(10000), px(9000));
    resize(px(10000), px(9000));

    pnlStudioNotes_ = new uPanel(this);
    pnlStudioNotes_->setValue(1);
    pnlWebNotes_ = new uPanel(this);
    pnlWebNotes_->setValue(1);
    QFont caption(QStringLiteral("Arial"));
    caption.setPointSizeF(9.75);
    caption.setBold(true);
    auto makeCaption = [&](QWidget* parent, const QString& text) {
        auto* l = new QLabel(text, parent);
        l->setFont(caption);
        l->setStyleSheet(QStringLiteral("color: white; background: transparent"));
        return l;
    };
    lblStudio_ = makeCaption(pnlStudioNotes_, QStringLiteral("Studio Notes:"));
    lblWeb_ = makeCaption(pnlWebNotes_, QStringLiteral("Web Notes:"));
    lblDab_ = makeCaption(pnlWebNotes_, QStringLiteral("DAB Notes:"));
    txtStudioNotes = new QPlainTextEdit(pnlStudioNotes_);
    txtWebNotes = new QPlainTextEdit(pnlWebNotes_);
    for (QPlainTextEdit* box : {txtStudioNotes, txtWebNotes}) {
        box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    txtDABNotes = new QLineEdit(pnlWebNotes_);
    txtDABNotes->setMaxLength(kDabLimit);
    hovSave = new uHoverButton(this);
    hovSave->setCaption(QStringLiteral("Save Notes"));
    hovSave->setXPThemed(true);

    connect(txtStudioNotes, &QPlainTextEdit::textChanged, this, [this] { SetNotesChanged(true); });
    connect(txtWebNotes, &QPlainTextEdit::textChanged, this, [this] { SetNotesChanged(true); });
    connect(txtDABNotes, &QLineEdit::textChanged, this, [this] { SetNotesChanged(true); });
    connect(hovSave, &uHoverButton::Click, this, [this] { SaveNotes(); });
    // Starts with nothing to save, so the button is disabled until a box changes.
    SetNotesChanged(false);
    layOut();
}

frmLogItemNotes::~frmLogItemNotes() = default;

QString frmLogItemNotes::StudioNotesDisplayText(const QString& Notes)
{
    const bool file = Notes.startsWith(QLatin1String("file://"), Qt::CaseInsensitive);
    const bool web = Notes.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
    // Matches text ending in a dot and exactly three other characters: "news.txt" does, "Back at
    // 10.30" does not. Static, so the pattern is built once.
    static const QRegularExpression nameWithExtension(QStringLiteral("^.*\\.[^.]{3}$"),
                                                      QRegularExpression::DotMatchesEverythingOption);
    // Text with a line break is never taken for a file name, whatever its ending.
    const bool oneLineName =
        !Notes.contains(u'\r') && !Notes.contains(u'\n') && nameWithExtension.match(Notes).hasMatch();
    // Rich text shows as its words, which the presenter edits: typed into the
    // codes they would fall outside the document, and a script's title would
    // be the codes.
    if (!file && !web && !oneLineName)
        return cRtfText::PlainTextOf(Notes);
    if (web)
        return pointerText(Notes);
    QString path = Notes;
    const QString folder = notesFolder();
    // A bare name is looked up in the notes folder; one that already holds a slash of either kind
    // is used as a path.
    if (!file && !path.contains(u'\\') && !path.contains(u'/'))
        path = folder + u'/' + path;
    if (path.startsWith(QLatin1String("file://")))
        path.remove(0, 7);
    path.replace(u'\\', u'/');
    // Only files inside the notes folder are read, and only small ones.
    if (!QFileInfo(path).isFile() || !QuickWebLinks::IsInsideFolder(path, folder))
        return Notes;
    // Other kinds, such as "photo.jpg", are not read into the box; the presenter gets the pointer
    // text instead.
    static const QStringList textKinds = {"txt", "rtf", "log", "inf", "ini"};
    if (!textKinds.contains(cFileFunctions::GetFileExtension(path).toLower()))
        return pointerText(Notes);
    // The limit is 1,048,576 bytes; a file of exactly that size is still shown.
    if (QFileInfo(path).size() > kLinkedFileLimit)
        return pointerText(Notes);
    return cFileFunctions::ReadTextFile(path);
}

QVariant frmLogItemNotes::DisplayLogItemNotes(const std::shared_ptr<cLogItem>& LogItem,
                                              const QFont* LogDisplayFont, bool AllowEdits, bool EditExisting,
                                              QWidget* LogWindow)
{
    // Both are dereferenced further on, so the check has to come before the window is built.
    if (!LogItem || !LogDisplayFont)
        return {};
    frmLogItemNotes window(LogWindow ? LogWindow->window() : nullptr);
    window.Fill(LogItem, *LogDisplayFont, AllowEdits, EditExisting);
    // Centred over the log window, without one over the screen.
    const QRect over = LogWindow         ? QRect(LogWindow->mapToGlobal(QPoint(0, 0)), LogWindow->size())
                       : window.screen() ? window.screen()->availableGeometry()
                                         : QRect();
    if (over.isValid())
        FormFrame::CentreOver(window, over);
    // Blocks until the window is hidden: hiding a QDialog ends its exec loop, which is how the
    // Escape and close handlers finish it.
    window.exec();
    // Stays true once one save has succeeded, even if later edits were then discarded.
    return window.Saved();
}

// LogItem must not be null. The entry is kept by shared pointer, and SaveNotes writes into that
// same object.
void frmLogItemNotes::Fill(const std::shared_ptr<cLogItem>& LogItem, const QFont& LogDisplayFont,
                           bool AllowEdits, bool EditExisting)
{
    item_ = LogItem;
    editExisting_ = EditExisting;
    saved_ = false;
    // The setPlainText and setText calls below emit textChanged; without this flag loading would
    // count as an edit.
    filling_ = true;
    const bool hasCart = !item_->HDReference.isEmpty() && gPlaySysAudio;
    // An entry without notes of its own shows its cart's notes, when it has a cart and the audio
    // service is there. Kinds 1, 2 and 4 fetch the studio, DAB and web text.
    auto orCart = [&](const QString& own, int kind) {
        return own.isEmpty() && hasCart ? gPlaySysAudio->GetHDItemNotes(item_->HDReference, kind) : own;
    };
    const QString pressed = QStringLiteral("background: %1; color: %2; border: none")
                                .arg(kzos::vbColorToQColor(pnlStudioNotes_->PressedInnerColour()).name(),
                                     kzos::vbColorToQColor(pnlStudioNotes_->InnerTextColour()).name());
    for (QWidget* box : {static_cast<QWidget*>(txtStudioNotes), static_cast<QWidget*>(txtWebNotes),
                         static_cast<QWidget*>(txtDABNotes)}) {
        box->setFont(LogDisplayFont);
        box->setStyleSheet(AllowEdits ? QString() : pressed);
    }
    txtStudioNotes->setReadOnly(!AllowEdits);
    txtWebNotes->setReadOnly(!AllowEdits);
    txtDABNotes->setReadOnly(!AllowEdits);
    txtStudioNotes->setPlainText(StudioNotesDisplayText(orCart(item_->StudioNotes, 1)));
    txtDABNotes->setText(orCart(item_->DABNotes, 2).left(kDabLimit));
    txtWebNotes->setPlainText(orCart(item_->WebNotes, 4));
    // Read back from the boxes, not taken from the entry, because the editor turns CR LF into a
    // plain LF. Compared with the raw text, an untouched note would look edited. It also means a
    // DAB text cut to 128 characters does not overwrite the longer stored one.
    shownStudio_ = txtStudioNotes->toPlainText();
    shownWeb_ = txtWebNotes->toPlainText();
    shownDab_ = txtDABNotes->text();
    filling_ = false;
    // Has to follow the reset of filling_, as SetNotesChanged returns early while that is set.
    SetNotesChanged(false);
}

void frmLogItemNotes::SetNotesChanged(bool changed)
{
    if (filling_)
        return;
    changed_ = changed;
    // The studio box answers for all three, since Fill gives them the same read-only state.
    hovSave->setEnabled(changed && !txtStudioNotes->isReadOnly());
}

bool frmLogItemNotes::SaveNotes()
{
    if (!item_ || !gPlaySysLog)
        return false;
    const QString studio = txtStudioNotes->toPlainText();
    const bool studioEdited = studio != shownStudio_;
    // A script, or a link without a cart, takes its title from the studio text, so an edit there
    // renames the entry. An untouched box leaves the title alone.
    if (studioEdited &&
        (item_->ItemType == itScript || (item_->ItemType == itLink && item_->HDReference.isEmpty()))) {
        QString text = studio;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        // Keeps the title source to 253 characters at most: a 300 character text becomes its first
        // 250 plus three dots. 254 characters pass uncut.
        if (text.size() > 254)
            text = text.left(250) + QStringLiteral("...");
        int32_t next = 0;
        item_->ItemTitle = cGeneralFunctions::GetNextToken(text, 1, QStringLiteral("\n"), next, true, true);
    }
    // Only what the presenter edited replaces what is stored: a box showing a
    // linked file's text or the cart's notes leaves the entry's own notes alone.
    if (studioEdited)
        item_->StudioNotes = studio;
    if (txtWebNotes->toPlainText() != shownWeb_)
        item_->WebNotes = txtWebNotes->toPlainText();
    if (txtDABNotes->text() != shownDab_)
        item_->DABNotes = txtDABNotes->text();
    // editExisting_ chooses between storing just the notes and storing the entry under its
    // reference.
    const bool stored = editExisting_ ? gPlaySysLog->UpdateLogItemNotes(item_)
                                      : gPlaySysLog->EditLogItem(item_->Reference, item_, false);
    // On failure the recorded texts and changed_ stay as they were, so the edits still count as
    // unsaved and the save can be repeated.
    if (!stored)
        return false;
    // The saved texts become the new baseline, so a second save writes only boxes edited since.
    shownStudio_ = studio;
    shownWeb_ = txtWebNotes->toPlainText();
    shownDab_ = txtDABNotes->text();
    saved_ = true;
    SetNotesChanged(false);
    return true;
}

// Returns whether the window may close: No gives true, Cancel gives false, and Yes gives the
// outcome of the save, so a failed save keeps the window open.
bool frmLogItemNotes::ConfirmSave()
{
    const int answer =
        askSave ? askSave()
                : QMessageBox::question(this, windowTitle(),
                                        QStringLiteral("Do you want to save the changes to the Notes?"),
                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes)
        return SaveNotes();
    return answer == QMessageBox::No;
}

void frmLogItemNotes::keyPressEvent(QKeyEvent* event)
{
    // Handled here because QDialog's own Escape rejects the dialog at once, without asking about
    // unsaved notes.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (!changed_ || ConfirmSave())
            hide();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmLogItemNotes::closeEvent(QCloseEvent* event)
{
    // The event is refused in both cases; hide does the closing, once there is nothing to save or
    // the question has been answered.
    event->ignore();
    if (!changed_ || ConfirmSave())
        hide();
}

void frmLogItemNotes::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layOut();
}

// Works from the bottom up: the button's top edge is fixed first, the studio panel takes two
// thirds of that height and the web panel the rest. At 9000 twips high, a is 8565, the studio
// panel 5710, webTop 5950 and the web panel 2555.
void frmLogItemNotes::layOut()
{
    const int w = kzos::pixelsToTwips(width());
    const int h = kzos::pixelsToTwips(height());
    const int saveHeight = 315;
    const int a = h - 120 - saveHeight;
    hovSave->setGeometry(px(120), px(a), px(w - 240), px(saveHeight));
    const int studioHeight = int(std::lround(2.0 * a / 3.0));
    pnlStudioNotes_->setGeometry(px(120), px(120), px(w - 240), px(studioHeight));
    const int webTop = 120 + studioHeight + 120;
    pnlWebNotes_->setGeometry(px(120), px(webTop), px(w - 240), px(a - 60 - webTop));

    const int pw = w - 240;
    lblStudio_->move(px(180), px(120));
    // The floor of 300 twips keeps the height positive if the panel is too low for its caption and
    // margins.
    txtStudioNotes->setGeometry(px(180), px(540), px(pw - 360), px(std::max(300, studioHeight - 120 - 540)));
    const int webHeight = a - 60 - webTop;
    const int dabHeight = 375;
    // The DAB box is placed from the panel's bottom edge, and the web box gets what is left above
    // it. With a 2555 panel dabTop is 2000 and the web box is 860 high.
    const int dabTop = webHeight - 180 - dabHeight;
    txtDABNotes->setGeometry(px(180), px(dabTop), px(pw - 360), px(dabHeight));
    lblDab_->move(px(180), px(dabTop - 420));
    lblWeb_->move(px(180), px(120));
    txtWebNotes->setGeometry(px(180), px(540), px(pw - 360), px(std::max(300, dabTop - 420 - 180 - 540)));
}
