#include "shell/KeyCommands.h"

#include "dialogs/frmJumpToCart.h"
#include "general/kzGeneral.h"
#include "logview/frmLogDisplay.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/VbNumbers.h"
#include "platform/os/VirtualKeys.h"
#include "platform/sorrel/cHDItem.h"
#include "shell/AudioPlayer_FN.h"
#include "shell/RemoteVoiceFN.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace vk = kzos::vk;

namespace KeyCommands {

std::function<int(int, int, const std::shared_ptr<cHDItem>&)> PlayersHandleKey;
tyTargets Targets;

namespace {

constexpr int kShift = kzos::kShiftMask, kCtrl = kzos::kCtrlMask, kAlt = kzos::kAltMask;

frmLogDisplay* logWindow()
{
    return Targets.LogWindow;
}

bool inside(const QWidget* w, const QWidget* outer)
{
    return w && outer && (w == outer || outer->isAncestorOf(w));
}

// The log window is the active form when the focus is in it.
bool logWindowActive()
{
    return inside(QApplication::focusWidget(), logWindow());
}

void logAction(int32_t Action)
{
    if (frmLogDisplay* w = logWindow())
        w->ProcessAction(Action, -1, 0, false);
}

QString hex(int v)
{
    return QString::number(v, 16).toUpper();
}

void traceKey(int KeyCode, int Shift, const QString& HDRef, bool TakeDigitKeys, bool HotKeyFlag)
{
    QString t = QStringLiteral("Key:") + (KeyCode >= 32 ? QString(QChar(KeyCode)) : QStringLiteral("?")) +
                QStringLiteral(" &H") + hex(KeyCode);
    if (Shift != 0) {
        t += QStringLiteral(" (+&H") + hex(Shift) + QStringLiteral("):");
        if (Shift & kShift)
            t += QLatin1Char('S');
        if (Shift & kCtrl)
            t += QLatin1Char('C');
        if (Shift & kAlt)
            t += QLatin1Char('A');
    }
    if (!HDRef.isEmpty())
        t += QStringLiteral(" HDRef:") + HDRef;
    t += QStringLiteral(",CIC=") + (TakeDigitKeys ? QLatin1Char('Y') : QLatin1Char('N'));
    if (HotKeyFlag)
        t += QStringLiteral(",HkH");
    if (const QWidget* form = QApplication::activeWindow(); form && !form->objectName().isEmpty())
        t += QStringLiteral(" AF=") + form->objectName();
    if (const QWidget* control = QApplication::focusWidget(); control && !control->objectName().isEmpty())
        t += QStringLiteral(" AF=") + control->objectName();
    kzGeneral::WriteDebugLog(t, kzGeneral::dlDetailed, kzGeneral::diNone);
}

bool isDigitKey(int k)
{
    return (k >= vk::Key0 && k <= vk::Key0 + 9) || (k >= vk::Numpad0 && k <= vk::Numpad0 + 9);
}

// The table of program-wide keys: true when the key is taken.
bool keyTable(int Key, int Shift, const QString& HDRef, bool TakeDigitKeys)
{
    const bool ctrlAlone = Shift == kCtrl, ctrlShift = Shift == (kCtrl | kShift);
    const bool withCtrl = (Shift & kCtrl) != 0;
    if (isDigitKey(Key)) {
        if (Shift == (kCtrl | kAlt)) {
            if (Key >= vk::Key0 + 1 && Key <= vk::Key0 + 4 && Targets.SetActiveTab)
                Targets.SetActiveTab(Key - vk::Key0, true);
            return true;
        }
        return TakeDigitKeys;
    }
    switch (Key) {
    case vk::Pause:
        logAction(laTogglePlayoutMode);
        return true;
    case vk::Insert: {
        if (!withCtrl)
            return false;
        QString cart = (Shift & kShift) ? QString() : HDRef;
        AudioPlayer_FN::QuickRecord(cart, QString(), 0, false);
        return true;
    }
    case vk::Home:
        if (!ctrlAlone)
            return false;
        logAction(laHome);
        return true;
    case vk::Back:
        if (!ctrlAlone)
            return false;
        logAction(laToggleCurrentEnding);
        return true;
    case vk::Up:
    case vk::Down:
    case vk::Left:
    case vk::Right: {
        if (RemoteVoiceFN::gModalPopupActive)
            return false;
        const bool vertical = Key == vk::Up || Key == vk::Down;
        if (ctrlAlone) {
            if (vertical)
                logAction(Key == vk::Up ? laDisplayUp : laDisplayDown);
            return true;
        }
        if (ctrlShift)
            return true;
        if (logWindowActive() && vertical) {
            logAction(Key == vk::Up ? laDisplayUp : laDisplayDown);
            return true;
        }
        return false;
    }
    case vk::Prior:
    case vk::Next:
        if (RemoteVoiceFN::gModalPopupActive)
            return false;
        if (ctrlShift) {
            logAction(Key == vk::Prior ? laPreviousHour : laNextHour);
            return true;
        }
        if (ctrlAlone) {
            logAction(Key == vk::Prior ? laDisplayPageUp : laDisplayPageDown);
            return true;
        }
        return false;
    case vk::Space:
        // The segue editor's play toggle, wherever the editor is shown.
        if (frmLogDisplay* w = logWindow())
            if (ILogSegueEditor* editor = w->SegueEditor())
                editor->SpaceKeyAction();
        return true;
    case 'F':
    case 'J':
        return ctrlAlone;
    case 'L':
    case 'U':
        return withCtrl;
    case 'Q':
        if (Shift == (kCtrl | kShift | kAlt)) {
            logAction(laItemPreview);
            return true;
        }
        if (Shift & kAlt) {
            logAction(laDisplayEngine);
            return true;
        }
        return ctrlShift || ctrlAlone;
    case 'S':
        if (!ctrlAlone)
            return false;
        logAction(laToggleSegEditor);
        return true;
    default:
        return false;
    }
}

// The windows whose keys the filter hands on, with the digit rule each asks for.
struct tyFilteredWindow {
    const char* name;
    bool takeDigitKeys;
};
// The pop-out segue editor, the quick web browser, the log window, the players
// strip and the audio browser ask the dispatcher from their own key handlers.
constexpr tyFilteredWindow kFilteredWindows[] = {
    {"frmTempoAudioEngine", true}, {"frmListPlayerList", true}, {"frmItemDetails", true},
    {"frmLogItemNotes", false},    {"frmJumpToCart", false},
};

bool isTextInput(const QWidget* w)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(w))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(w))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return !plain->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w);
}

} // namespace

bool cKeyFilter::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() != QEvent::KeyPress || !Watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(Watched);
    // Each key reaches the filter once, for the widget that has the focus, or
    // for the window itself when none of its controls takes the focus (the
    // Jump to Cart pad).
    const QWidget* focus = QApplication::focusWidget();
    if (widget != focus && (focus || !widget->isWindow()))
        return false;
    const QWidget* top = widget->window();
    const tyFilteredWindow* found = nullptr;
    for (const tyFilteredWindow& w : kFilteredWindows)
        if (top->objectName() == QLatin1String(w.name) || top->inherits(w.name))
            found = &w;
    if (!found)
        return false;
    auto* key = static_cast<QKeyEvent*>(Event);
    const int code = kzos::vkFromKeyEvent(*key);
    if (code == 0)
        return false;
    QString cart;
    if (const auto* pad = qobject_cast<const frmJumpToCart*>(top))
        cart = QString::number(static_cast<int64_t>(kzos::Val(pad->Display())));
    bool takeDigits = found->takeDigitKeys, hotKey = false;
    const int left = RemoteVoiceFN::HandleKeyCommand(code, kzos::shiftMaskFromQt(key->modifiers()), cart,
                                                     takeDigits, hotKey);
    // A key that types a character into a text box still types it.
    const bool types = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                       !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    return left == 0 && !(types && isTextInput(widget));
}

void InstallApplicationFilter(QApplication& App)
{
    static cKeyFilter* filter = nullptr;
    if (!filter)
        filter = new cKeyFilter(&App);
    App.installEventFilter(filter);
}

} // namespace KeyCommands

namespace RemoteVoiceFN {

int HandleKeyCommand(int KeyCode, int Shift, const QString& HDRef, bool& TakeDigitKeys, bool& HotKeyFlag)
{
    if (cGeneralFunctions::DebugMode() == 10)
        KeyCommands::traceKey(KeyCode, Shift, HDRef, TakeDigitKeys, HotKeyFlag);
    if (!AudioPlayer_FN::gPlayers)
        return KeyCode;
    int key = KeyCode;
    if (key >= vk::F1 && key <= vk::F1 + 15) {
        // Alt with a cart offered loads it into that player the one way every
        // load goes, its audio brought down first; after the key, since the
        // window that offered the cart may close meanwhile.
        const auto player = static_cast<int16_t>(key - vk::F1 + 1);
        if ((Shift & (kzos::kShiftMask | kzos::kCtrlMask | kzos::kAltMask)) == kzos::kAltMask &&
            kzos::Val(HDRef) > 0 && player <= AudioPlayer_FN::gPlayers->Count()) {
            AudioPlayer_FN::LoadHDItemLater(HDRef, player);
            return 0;
        }
        key = KeyCommands::PlayersHandleKey ? KeyCommands::PlayersHandleKey(key, Shift, nullptr)
                                            : AudioPlayer_FN::gPlayers->HandleKey(key, Shift, nullptr);
    }
    if (key == 0)
        return 0;
    return KeyCommands::keyTable(key, Shift, HDRef, TakeDigitKeys) ? 0 : KeyCode;
}

} // namespace RemoteVoiceFN
