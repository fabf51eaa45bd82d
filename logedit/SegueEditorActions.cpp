/*
 * Joins the log window, its local segue editor and the pop-out window. State shared between calls
 * sits in three function-local statics: the setup hooks, the preview players and a guarded pointer
 * to the pop-out window. Opening the pop-out first makes the local editor let its items go, then
 * loads the window and shows the highlighted join; closing it for a logout goes through the
 * window's QueryUnload before its Unload. Toggling to the pop-out and logging out both ask about
 * unsaved edits first. SegueItemSaved then carries the times of a saved item into the engine's
 * events.
 */
#include "logedit/SegueEditorActions.h"

#include "engine/TAEFunctions.h"
#include "general/kzGeneral.h"
#include "logedit/frmSegueEditor.h"
#include "logview/LogFunctions.h"
#include "logview/LogSegueLink.h"
#include "logview/frmLogDisplay.h"
#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/peak/cPeakFile.h"
#include "platform/sorrel/players/cPlayers.h"
#include "platform/sorrel/segue/cSegueTransition.h"
#include "platform/wendlock/cUser.h"
#include "station/PlaySysGlobals.h"
#include "station/cPlayoutHost.h"

#include <QMessageBox>
#include <QPointer>

namespace SegueEditorActions {

namespace {

constexpr double kCueLead = 2; // cue times move to this long before the segue point

// A null pointer means that the players are not made yet or were released; PreviewPlayers and
// ReleasePreviewPlayers both work on this one static.
std::unique_ptr<cPlayers>& previewPlayers()
{
    static std::unique_ptr<cPlayers> players;
    return players;
}

// The QPointer turns null by itself when Qt destroys the window, for example together with its
// owner, so callers test it before use.
QPointer<frmSegueEditor>& popout()
{
    static QPointer<frmSegueEditor> window;
    return window;
}

// The Setup hook answers when it is set, otherwise a message box with Yes as its default button.
// Both give QMessageBox button values, which the callers compare with Cancel, Yes and No.
int ask(const QString& Text)
{
    if (Setup().Ask)
        return Setup().Ask(Text);
    return QMessageBox::question(nullptr, QString(), Text,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
}

// The cart lookup handed to the transition player. It gives null without an audio store, without a
// reference or when the cart is not found.
std::shared_ptr<cHDItem> cartOf(const QString& HDReference)
{
    const auto audio = gPlaySysAudio;
    if (!audio || HDReference.isEmpty())
        return nullptr;
    auto item = audio->GetHDItem(HDReference, 3, true);
    if (!item)
        return nullptr;
    // Works on a copy, so that filling in the audio file name leaves the object returned by
    // GetHDItem as it was.
    item = std::make_shared<cHDItem>(*item);
    item->AudioFileName = audio->GetHDAudioFileName(HDReference, -1);
    return item;
}

} // namespace

tySetup& Setup()
{
    static tySetup setup;
    return setup;
}

cLogSegueLink* Link(frmLogDisplay& Window)
{
    // The cast gives null both for an empty editor slot and for an editor of another class, so
    // callers need a single test.
    return dynamic_cast<cLogSegueLink*>(Window.SegueEditor());
}

cPlayers* PreviewPlayers()
{
    auto& players = previewPlayers();
    if (players)
        return players.get();
    const auto global = Setup().AudioSettings ? Setup().AudioSettings() : nullptr;
    if (!global || !gPlaySysAudio)
        return nullptr; // a later call makes them
    // A copy: later changes of the program's settings do not reach the previews.
    auto settings = std::make_shared<cAudioSettings>(*global);
    // Set before the loop, which takes its upper bound from this field: players 1, 2 and 3 get the
    // preview device.
    settings->NumberPlayers = 3;
    for (int16_t i = 1; i <= settings->NumberPlayers; ++i) {
        settings->setPlayerDeviceName(i, global->PreviewDeviceName);
    }
    players = std::make_unique<cPlayers>();
    players->setPlayerCount(3);
    players->setAudioSettings(settings);
    players->Initialise();
    return players.get();
}

// Terminate runs before the object is destroyed. A second call finds null and does nothing, and a
// later PreviewPlayers call makes a new set.
void ReleasePreviewPlayers()
{
    if (auto& players = previewPlayers()) {
        players->Terminate();
        players.reset();
    }
}

// Can run again on the same editor, as it does at each Load of the pop-out window: the setters
// overwrite, and the child lookup below keeps the transition player from being made twice.
void InitialiseSegueEditor(uSegueEditor* Editor, bool IsPopout)
{
    if (!Editor)
        return;
    if (const auto user = LogFunctions::CurrentUser ? LogFunctions::CurrentUser() : nullptr)
        Editor->setCurrentUser(user->LoginName);
    Editor->setPlaySysLog(gPlaySysLog);
    Editor->setPlaySysAudio(gPlaySysAudio);
    // Reads the global audio store when called instead of capturing it, so a store replaced later
    // is used. An empty result means that no audio file is known for the cart.
    Editor->setPeakFileSource([](const QString& cart) {
        const auto audio = gPlaySysAudio;
        const QString file = audio ? audio->GetHDAudioFileName(cart, -1) : QString();
        return file.isEmpty() ? QString() : cPeakFile::PeakFileName(file);
    });
    // One transition player for each editor, on the shared preview players.
    auto* transition = Editor->findChild<cSegueTransition*>(QString(), Qt::FindDirectChildrenOnly);
    if (!transition) {
        // The players are passed as a callback, not as a pointer: they can be made late, and a
        // stored pointer would dangle after ReleasePreviewPlayers. The connections belong in this
        // branch as well, since repeating them would show each failure box twice.
        transition = new cSegueTransition([] { return PreviewPlayers(); }, cartOf, Editor);
        QObject::connect(transition, &cSegueTransition::Finished, Editor, &uSegueEditor::PlaybackEnded);
        // The status line is too narrow for a failure the presenter must read: say it in a box too.
        QObject::connect(Editor, &uSegueEditor::SaveFailed, Editor, [](const QString& message) {
            kzGeneral::ShowMessage(message, kzGeneral::MessageIcon::Warning);
        });
    }
    Editor->setPlayback(
        [transition, Editor](const std::vector<tySegueCue>& plan) {
            if (transition->Play(plan))
                return true;
            // A refused plan is reported through the editor's own SaveFailed signal and so reaches
            // the message box connected above.
            emit Editor->SaveFailed(transition->LastError());
            return false;
        },
        [transition] { transition->Stop(); }, [transition] { return transition->PlanTime(); });
    Editor->setVerticalButtons(IsPopout);
}

frmSegueEditor* Popout()
{
    return popout();
}

bool OpenPopout(frmLogDisplay& Window)
{
    // The local editor lets its items go: the pop-out window locks them again.
    if (cLogSegueLink* link = Link(Window))
        if (link->CurrentEditor() == link->Editor() && link->Editor()->HasItems())
            link->Editor()->Clear();
    // A reference to the static pointer, so a window made here is the one that Popout returns
    // later.
    auto& window = popout();
    if (!window)
        window = new frmSegueEditor(&Window, Setup().Owner ? Setup().Owner() : Window.window());
    window->Load();
    const double ref = Window.HighlightReference;
    double at = ref;
    window->ctlSegEdit->ShowSegue(at, true, LogFunctions::CanEditLogHour(ref, false, true));
    return true;
}

void PopoutRequested(frmLogDisplay& Window)
{
    cLogSegueLink* link = Link(Window);
    if (!link || !link->PrepareHandOver(ask))
        return;
    OpenPopout(Window);
}

// Returns a line for a refusal or a cancel. An exception while opening the pop-out goes to the
// debug log and gives the same empty string as success.
QString ToggleSegEditor(frmLogDisplay& Window, const std::function<void(const QString&)>& Trace)
{
    Trace(QStringLiteral("Action:Toggle Seg Editor"));
    cLogSegueLink* link = Link(Window);
    if (!link)
        return QStringLiteral("Exit as no Segue Editor");
    // Only a playout host can ask for the local editor here; without one the
    // button always opens (or reloads) the pop-out window.
    const bool popoutOnly = !gPlayoutHost;
    if (popoutOnly || Window.PopoutSegEditorActive()) {
        // Whichever editor the link names as current, local or pop-out: its unsaved changes are
        // the ones the prompt is about.
        uSegueEditor* current = link->CurrentEditor();
        if (current->Busy())
            return QStringLiteral("Popout SegEdit is Busy");
        if (current->SegueEdited()) {
            Trace(QStringLiteral("Prompt User to save existing SegEdit"));
            const int answer =
                ask(QStringLiteral("The changes to segue must be saved before you can open the "
                                   "Popout Editor - do you want to save these changes?"));
            if (answer == QMessageBox::Cancel)
                return QStringLiteral("Exit by User Cancel");
            // Yes goes on only after a successful save; No falls through and opens the pop-out
            // without saving.
            if (answer == QMessageBox::Yes && !current->SaveSegue())
                return QStringLiteral("Exit as changes couldn't be saved");
        }
        Trace(QStringLiteral("Opening Popout Seg Editor"));
        // If the log window is destroyed while the pop-out opens, the reference Window dangles, so
        // the display update below is made only while this pointer holds.
        const QPointer<frmLogDisplay> alive(&Window);
        try {
            OpenPopout(Window);
        } catch (const std::exception& e) {
            kzGeneral::WriteDebugLog(QStringLiteral("failed to open Popout SegEditor ") +
                                         QString::fromUtf8(e.what()),
                                     kzGeneral::dlDetailed);
            return QString();
        }
        if (alive)
            Window.UpdateDisplay(true, false, true);
        return QString();
    }
    // Reached with a playout host and no active pop-out: the button then switches the local editor
    // open or shut.
    uSegueEditor* local = link->Editor();
    if (local->Busy())
        return QStringLiteral("SegEdit is Busy");
    if (local->EditorOpen()) {
        Trace(QStringLiteral("Close Seg Editor"));
        local->CloseEditor(false);
    } else {
        Trace(QStringLiteral("Open Seg Editor"));
        local->OpenEditor();
    }
    return QString();
}

bool CheckCloseSegEditor(frmLogDisplay& Window, const std::function<void(const QString&)>& Trace)
{
    Trace(QStringLiteral("Action:Check/Close SegEditor"));
    cLogSegueLink* link = Link(Window);
    if (!link)
        return true;
    uSegueEditor* local = link->Editor();
    if (Window.PopoutSegEditorActive()) {
        // The pop-out window asks its own questions and gives the segue back as it closes.
        if (frmSegueEditor* window = Popout()) {
            Trace(QStringLiteral("Close Popout Seg Editor"));
            // Unload has no question of its own, so it runs only once QueryUnload has agreed.
            if (!window->QueryUnload()) {
                Trace(QStringLiteral("Popout Seg Editor kept open"));
                return false;
            }
            window->Unload();
        }
        // Handed back, the local editor would read its join again and lock it: it lets go too.
        const QPointer<uSegueEditor> alive(local);
        if (alive && (local->EditorOpen() || local->HasItems())) {
            Trace(QStringLiteral("Close Seg Editor"));
            local->CloseEditor(true);
        }
        return true;
    }
    if (local->Busy()) {
        Trace(QStringLiteral("SegEdit is Busy"));
        return false;
    }
    // A closed editor can still hold items and is then closed once more to let them go; one
    // without items needs nothing.
    if (!local->EditorOpen()) {
        if (local->HasItems())
            local->CloseEditor(true);
        return true;
    }
    // The recording is cancelled before the edited flag is read, so the question below concerns
    // the state after the cancel.
    if (local->EditorState() == uSegueEditor::kStateCreatingLink)
        local->ChangeState(uSegueEditor::kStateLinkCancelled);
    // Logging out must not throw the presenter's changes away unasked.
    if (local->SegueEdited()) {
        Trace(QStringLiteral("Segue Edited - asking to save"));
        const int answer = ask(QString::fromLatin1(frmSegueEditor::kSaveQuestion));
        if (answer == QMessageBox::Cancel) {
            Trace(QStringLiteral("Seg Editor kept open by User Cancel"));
            return false;
        }
        if (answer == QMessageBox::Yes && !local->SaveSegue()) {
            Trace(QStringLiteral("Seg Editor kept open as changes couldn't be saved"));
            return false;
        }
        // No drops the edits: the flag is cleared before CloseEditor runs.
        if (answer == QMessageBox::No)
            local->setSegueEdited(false);
    }
    Trace(QStringLiteral("Close Seg Editor"));
    local->CloseEditor(true);
    return true;
}

void SegueItemSaved(int ItemIndex, const std::shared_ptr<cLogItem>& LogItem)
{
    if (!LogItem)
        return;
    const double ref = LogItem->Reference;
    std::shared_ptr<cHDItem> cart = LogItem->HDItem;
    // Fetches the cart when a branch first needs it and keeps it for the later ones. After false
    // the cart pointer is null and must not be used.
    auto ensureCart = [&] {
        if (!cart && !LogItem->HDReference.isEmpty() && gPlaySysAudio)
            cart = gPlaySysAudio->GetHDItem(LogItem->HDReference, 3, true);
        return cart != nullptr;
    };
    if (ItemIndex == 1)
        TAEFunctions::TAE_Set_Event_StopAtEnd(ref, etAuto);
    // The loop does not stop at the first match, as several events may carry the reference. The
    // segue time wins over the cart: with a SegueTime of 180.5 the parameter becomes 180.5, with 0
    // it becomes Extro(1).
    for (auto& event : TAEFunctions::TAE_Events) {
        if (event.Index != ref || event.EndTest.Code != TAEFunctions::ttCartDead)
            continue;
        if (LogItem->SegueTime > 0)
            event.EndTest.Param(4) = LogItem->SegueTime;
        else if (ensureCart())
            event.EndTest.Param(4) = cart->Extro(1);
        // Neither a segue nor a cart: the test keeps its time.
    }
    // One value above 0 is enough: a start of 0 with a length of 3 passes both on.
    if ((LogItem->EarlyFadeStart > 0 || LogItem->EarlyFadeLength > 0) && ensureCart())
        TAEFunctions::TAE_Update_Fade_Entry(TAEFunctions::taEarlyFadeCart, ref, cart, LogItem->EarlyFadeStart,
                                            LogItem->EarlyFadeLength);
    // A segue time of 200 moves the cue times to 198. Without one, Extro(1) takes its place, but
    // only when the item itself carries a cart, not for a cart found just now by its reference.
    if (LogItem->SegueTime > 0)
        TAEFunctions::TAE_Shift_Cue_Times(ref, static_cast<float>(LogItem->SegueTime - kCueLead));
    else if (LogItem->HDItem && ensureCart())
        TAEFunctions::TAE_Shift_Cue_Times(ref, static_cast<float>(cart->Extro(1) - kCueLead));
}

} // namespace SegueEditorActions
