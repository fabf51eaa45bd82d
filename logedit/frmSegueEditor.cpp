/*
 * Runs the pop-out window around a second segue editor. Load marks the pop-out as active on the
 * log window and makes its editor the link's current one; Unload undoes both, so the two belong in
 * pairs. A close from the frame, from Escape or after a finished link ends in closeEvent, which
 * calls Unload only when QueryUnload has agreed. Keys for the window's controls pass through the
 * application event filter to Form_KeyDown first, and the event is remembered so that
 * keyPressEvent does not handle it again.
 */
#include "logedit/frmSegueEditor.h"

#include "controls/render/cGraphicsRenderer.h"
#include "general/FormFrame.h"
#include "general/FormKeyPreview.h"
#include "general/kzGeneral.h"
#include "logedit/SegueEditorActions.h"
#include "logview/LogSegueLink.h"
#include "logview/frmLogDisplay.h"
#include "platform/os/VbUnits.h"
#include "platform/os/VirtualKeys.h"
#include "platform/os/WindowFrame.h"
#include "platform/sorrel/segue/uSegueEditor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QWheelEvent>

#include <utility>

namespace {
constexpr int32_t kLevel = 10;
// diIndent opens a nested block in the log and diOutdent closes it, so a method that returns early
// has to write its own diOutdent line.
void trace(const QString& Text, int32_t Indent = kzGeneral::diNone)
{
    kzGeneral::WriteDebugLog(Text, kLevel, Indent);
}
} // namespace

frmSegueEditor::frmSegueEditor(frmLogDisplay* LogWindow, QWidget* Owner)
    : QWidget(Owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      mLog(LogWindow)
{
    setObjectName(QStringLiteral("frmSegueEditor"));
    // The filter sits on the application object, so eventFilter also receives events of other
    // windows and has to pick out its own.
    QCoreApplication::instance()->installEventFilter(this);
    setWindowTitle(QStringLiteral("Segue Editor"));
    // Showing it leaves the focus where the presenter was working.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Resized by its edges; the frame has no minimise button, and so no
    // maximise either: openbox leaves minimise off only a tool bar or menu
    // window, and takes maximise off those with it.
    winId();
    // winId above creates the native window; without that call windowHandle() would still be null
    // here.
    kzos::setFrameWithoutMinMax(*windowHandle());
    setMinimumSize(kzos::twipsToPixels(7000), kzos::twipsToPixels(6000));
    resize(kzos::twipsToPixels(10530), kzos::twipsToPixels(6000));
    ctlSegEdit = new uSegueEditor(this);
    ctlSegEdit->setObjectName(QStringLiteral("ctlSegEdit"));
    // Escape in the editor closes the window as it does on the window itself.
    connect(ctlSegEdit, &uSegueEditor::FocusReleased, this, [this] { close(); });
    connect(ctlSegEdit, &uSegueEditor::LinkFinished, this, [this](bool) {
        // The flag is cleared before close() runs, so a waiting close is carried out once. A link
        // that finishes with no close waiting leaves the window open.
        if (std::exchange(mCloseWhenDone, false))
            close();
    });
    if (mLog && mLog->clsRenderer) {
        QPalette p = palette();
        const uint32_t c = mLog->clsRenderer->MainColour();
        // The colour holds red in its lowest byte: 0x336699 gives red 0x99, green 0x66 and blue
        // 0x33.
        p.setColor(QPalette::Window, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        setPalette(p);
        setAutoFillBackground(true);
    }
}

frmSegueEditor::~frmSegueEditor() = default;

// Can be called again on a window that exists, as OpenPopout does. Centring belongs to the first
// call, so a window the presenter has moved stays where it was; the other steps are repeated.
void frmSegueEditor::Load()
{
    trace(QStringLiteral("Start frmSegueEditor:Form_Load"), kzGeneral::diIndent);
    if (!mLoaded && mLog) {
        // Centred over the log window (no user position is kept in this client).
        FormFrame::CentreOver(*this, QRect(mLog->mapToGlobal(QPoint(0, 0)), mLog->size()));
    }
    mLoaded = true;
    if (mLog) {
        // The flag and the current editor are set before OpenEditor, so code that runs while the
        // editor opens already finds the pop-out in charge.
        mLog->setPopoutSegEditorActive(true);
        if (cLogSegueLink* link = SegueEditorActions::Link(*mLog))
            link->setCurrentEditor(ctlSegEdit);
    }
    SegueEditorActions::InitialiseSegueEditor(ctlSegEdit, true);
    // resizeEvent does not read its argument, so it can be called with null to place the editor
    // before the window shows.
    resizeEvent(nullptr);
    ctlSegEdit->OpenEditor();
    show();
    raise();
    trace(QStringLiteral("Finish frmSegueEditor:Form_Load"), kzGeneral::diOutdent);
}

// Tests in order: a link on its way to the log, a busy editor, a recording or playback to stop,
// then unsaved edits. A refusal does not undo earlier steps: playback stopped here stays stopped
// after Cancel.
bool frmSegueEditor::QueryUnload()
{
    trace(QStringLiteral("Start frmSegueEditor:Form_QueryUnload"), kzGeneral::diIndent);
    // A recorded link still on its way into the log: the window closes once it is there.
    if (ctlSegEdit->CloseWhenDone()) {
        // The LinkFinished handler made in the constructor reads this flag and calls close()
        // again.
        mCloseWhenDone = true;
        trace(QStringLiteral(
                  "Exit frmSegueEditor:Form_QueryUnload - closing once the voice link is in the log"),
              kzGeneral::diOutdent);
        return false;
    }
    if (ctlSegEdit->Busy()) {
        if (Warn)
            Warn(QString::fromLatin1(kBusyText));
        else
            kzGeneral::ShowMessage(QString::fromLatin1(kBusyText), kzGeneral::MessageIcon::Warning);
        trace(QStringLiteral("Exit frmSegueEditor:Form_QueryUnload - SegEditor Busy"), kzGeneral::diOutdent);
        return false;
    }
    if (ctlSegEdit->EditorState() == uSegueEditor::kStateCreatingLink) {
        trace(QStringLiteral("SegEditor is currently creating a new link"));
        ctlSegEdit->ChangeState(uSegueEditor::kStateLinkCancelled);
    } else if (ctlSegEdit->EditorState() == uSegueEditor::kStatePlaying) {
        trace(QStringLiteral("SegEditor is currently playing back"));
        ctlSegEdit->ChangeState(uSegueEditor::kStateIdle);
    }
    if (ctlSegEdit->SegueEdited()) {
        trace(QStringLiteral("Segue Edited - asking to save"));
        const QString text = QString::fromLatin1(kSaveQuestion);
        const int answer =
            Ask ? Ask(text)
                : QMessageBox::question(this, windowTitle(), text,
                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                        QMessageBox::Yes);
        if (answer == QMessageBox::Cancel) {
            trace(QStringLiteral(
                      "Exit frmSegueEditor:Form_QueryUnload - user cancelled when asked about saving segue"),
                  kzGeneral::diOutdent);
            return false;
        }
        if (answer == QMessageBox::Yes) {
            trace(QStringLiteral("Calling SegEdit.SaveSegue"));
            if (!ctlSegEdit->SaveSegue()) {
                trace(QStringLiteral("Exit frmSegueEditor:Form_QueryUnload - failed to save segue"),
                      kzGeneral::diOutdent);
                return false;
            }
        } else {
            // Reached by No, and by an Ask hook that returns something other than Cancel or Yes:
            // the edits are dropped.
            ctlSegEdit->setSegueEdited(false);
        }
    }
    trace(QStringLiteral("Finish frmSegueEditor:Form_QueryUnload"), kzGeneral::diOutdent);
    return true;
}

// Asks nothing, so QueryUnload has to agree first. The editor is closed while the link still names
// it as current; the link is reset after that.
void frmSegueEditor::Unload()
{
    trace(QStringLiteral("Start frmSegueEditor:Form_Unload"), kzGeneral::diIndent);
    trace(QStringLiteral("Calling SegEdit.CloseEditor"));
    ctlSegEdit->CloseEditor(true);
    trace(QStringLiteral("De-flagging SegEditor Active"));
    if (mLog) {
        if (cLogSegueLink* link = SegueEditorActions::Link(*mLog))
            link->setCurrentEditor(nullptr);
        mLog->setPopoutSegEditorActive(false);
    }
    // The window is hidden, not destroyed, so the same object serves the next Load.
    hide();
    trace(QStringLiteral("Finish frmSegueEditor:Form_Unload"), kzGeneral::diOutdent);
}

void frmSegueEditor::closeEvent(QCloseEvent* e)
{
    // Unload hides the window, so a close event for a hidden one is accepted without a second
    // question or a second Unload.
    if (!isVisible()) {
        e->accept();
        return;
    }
    if (!QueryUnload()) {
        e->ignore();
        return;
    }
    Unload();
    e->accept();
}

void frmSegueEditor::Form_KeyDown(int& KeyCode, int Shift)
{
    // The dispatcher's result replaces KeyCode. An Escape that it takes comes back as 0, matches
    // neither test below and leaves the window open.
    if (SegueEditorActions::Setup().HandleKeyCommand)
        KeyCode = SegueEditorActions::Setup().HandleKeyCommand(KeyCode, Shift);
    if (KeyCode == kzos::vk::Space) {
        ctlSegEdit->SpacePressed();
        KeyCode = 0;
    } else if (KeyCode == kzos::vk::Escape) {
        KeyCode = 0;
        close();
    }
}

bool frmSegueEditor::eventFilter(QObject* Watched, QEvent* Event)
{
    // A wheel turn anywhere over the window scrolls the log window.
    if (Event->type() == QEvent::Wheel && Watched->isWidgetType() &&
        static_cast<QWidget*>(Watched)->window() == this) {
        // A dialog opened over this window has its own window() and keeps its wheel. Here the turn
        // ends with the return below, so the editor's controls do not scroll too.
        if (mLog)
            mLog->HWndGrab1_WindowsMouseWheel(static_cast<QWheelEvent*>(Event)->angleDelta().y());
        return true;
    }
    // Key preview: a key for one of the window's controls reaches the window's handler first.
    return FormKeyPreview::Preview(*this, Watched, Event, mPreviewedKey,
                                   [this](int& KeyCode, int Shift) { Form_KeyDown(KeyCode, Shift); });
}

void frmSegueEditor::keyPressEvent(QKeyEvent* e)
{
    // A key for the window itself, or one its control left after the preview saw it.
    int code = std::exchange(mPreviewedKey, nullptr) == e ? 0 : kzos::vkFromKeyEvent(*e);
    // An event the preview has already shown to Form_KeyDown gives code 0 here and goes straight
    // to the base class; otherwise one press of Space would reach SpacePressed twice.
    if (code != 0) {
        Form_KeyDown(code, kzos::shiftMaskFromQt(e->modifiers()));
        if (code == 0)
            return;
    }
    QWidget::keyPressEvent(e);
}

void frmSegueEditor::resizeEvent(QResizeEvent*)
{
    // A margin of 120 twips on each side; a window smaller than two margins gives the editor size
    // 0 instead of a negative one.
    const int m = kzos::twipsToPixels(120);
    ctlSegEdit->setGeometry(m, m, std::max(0, width() - 2 * m), std::max(0, height() - 2 * m));
}
