#include "shell/frmAudioBrowser.h"

#include "net/cRemoteConnection.h"
#include "platform/os/VbUnits.h"
#include "platform/os/VirtualKeys.h"
#include "platform/os/WindowFrame.h"
#include "platform/sorrel/browser/uAudioBrowser.h"
#include "shell/AudioPlayer_FN.h"
#include "shell/RemoteVoiceFN.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using kzos::px;

struct tyLimits {
    int minWidth, minHeight, maxWidth, maxHeight;
};

// Size limits of the browser's display modes 1 to 3, in twips.
constexpr tyLimits kModeLimits[] = {
    {10950, 9000, 10950, 9000},
    {5610, 7060, 90000, 7060},
    {5610, 2000, 90000, 90000},
};

} // namespace

frmAudioBrowser::frmAudioBrowser(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("frmAudioBrowser"));
    setWindowTitle(QStringLiteral("Audio Browser"));
    // Sized by its display mode: no maximise button, nor minimise, on its frame.
    winId();
    kzos::setFrameWithoutMinMax(*windowHandle());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kzos::vbColorToQColor(0xFFC0C0));
    setPalette(palette);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ctlBrowser = new uAudioBrowser(this);
    ctlBrowser->setObjectName(QStringLiteral("ctlBrowser"));
    ctlBrowser->MiniBrowserMode = true;
    layout->addWidget(ctlBrowser);
    connect(ctlBrowser, &uAudioBrowser::DisplayModeChanged, this,
            &frmAudioBrowser::ctlBrowser_DisplayModeChanged);
    connect(ctlBrowser, &uAudioBrowser::ItemChosen, this,
            [this](const QString&) { ctlBrowser_ItemChosen(); });
    connect(ctlBrowser, &uAudioBrowser::LoadPlayerRequested, this,
            &frmAudioBrowser::ctlBrowser_LoadPlayerRequested);

    // Form_Load.
    resize(px(kModeLimits[2].minWidth), px(5535));
    ctlBrowser->setDisplayMode(2);
    ctlBrowser_DisplayModeChanged(2);
    ctlBrowser->setPlaySysAudio(gPlaySysAudio);
    ctlBrowser->Initialise();
}

frmAudioBrowser::~frmAudioBrowser()
{
    // The program unloads it: the browser lets go of the store and the user.
    if (ctlBrowser->Busy())
        ctlBrowser->StopActivity();
    ctlBrowser->SaveSettings(QStringLiteral("Belfry3"), QStringLiteral("AudioBrowser"));
    ctlBrowser->Shutdown();
    ctlBrowser->setPlaySysAudio(nullptr);
    ctlBrowser->setCurrentUser(nullptr);
}

void frmAudioBrowser::setDescription(const QString& NewValue)
{
    mDescription = NewValue;
    setWindowTitle(NewValue.isEmpty() ? QStringLiteral("Audio Browser") : NewValue);
}

QString frmAudioBrowser::HDReference() const
{
    return ctlBrowser->HDReference();
}

void frmAudioBrowser::setHDReference(const QString& NewValue)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ctlBrowser->setHDReference(NewValue);
    QApplication::restoreOverrideCursor();
}

void frmAudioBrowser::ctlBrowser_DisplayModeChanged(int Mode)
{
    if (Mode >= 1 && Mode <= 3) {
        const tyLimits& l = kModeLimits[Mode - 1];
        setMinimumSize(px(l.minWidth), px(l.minHeight));
        setMaximumSize(px(l.maxWidth), px(l.maxHeight));
    }
    resize(std::clamp(width(), minimumWidth(), maximumWidth()),
           std::clamp(height(), minimumHeight(), maximumHeight()));
}

void frmAudioBrowser::ctlBrowser_ItemChosen()
{
    Cancelled = false;
    hide();
}

void frmAudioBrowser::ctlBrowser_LoadPlayerRequested(const QString& HDReference)
{
    AudioPlayer_FN::LoadHDItem(HDReference);
}

void frmAudioBrowser::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (ctlBrowser->DisplayMode() != 3)
        ctlBrowser->WindowActivated();
    Cancelled = false;
}

void frmAudioBrowser::Form_KeyDown(int& KeyCode, int Shift)
{
    bool takeDigits = false, hotKey = false;
    KeyCode = RemoteVoiceFN::HandleKeyCommand(KeyCode, Shift, ctlBrowser->HDReference(), takeDigits, hotKey);
    if (KeyCode == kzos::vk::Escape) {
        Cancelled = true;
        hide();
        KeyCode = 0;
    }
}

void frmAudioBrowser::keyPressEvent(QKeyEvent* event)
{
    int code = kzos::vkFromKeyEvent(*event);
    if (code != 0) {
        Form_KeyDown(code, kzos::shiftMaskFromQt(event->modifiers()));
        if (code == 0)
            return;
    }
    QWidget::keyPressEvent(event);
}

void frmAudioBrowser::closeEvent(QCloseEvent* event)
{
    // The user's close only hides it; the main window deletes it at the end.
    if (ctlBrowser->Busy())
        ctlBrowser->StopActivity();
    Cancelled = true;
    hide();
    event->ignore();
}
