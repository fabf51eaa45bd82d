// The log window's actions that follow the connection (login, database opened
// and closed), drive the playout engine and on-air control (GO, pause,
// pre-cue, modes), and show the window's browsers, the engine window and the
// raw entry editor.
#include "logedit/LogActions.h"

#include "controls/input/uHoverButton.h"
#include "dialogs/frmLogItemDetails.h"
#include "engine/TAEEnvironment.h"
#include "engine/TAEFunctions.h"
#include "engine/cTAEWindowLogic.h"
#include "engine/ui/frmTempoAudioEngine.h"
#include "general/kzGeneral.h"
#include "logedit/SegueEditorActions.h"
#include "logedit/uDashboard.h"
#include "logview/LogDashboard.h"
#include "logview/LogFunctions.h"
#include "logview/LogSegueLink.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/PlayerStates.h"
#include "platform/sorrel/browser/uAudioBrowser.h"
#include "platform/sorrel/cStationSettings.h"
#include "platform/wendlock/cUser.h"
#include "station/PlaySysGlobals.h"
#include "station/cOnAirControl.h"
#include "station/frmHalyardServer.h"

#include <QPainter>
#include <QPointer>

namespace {

// These reasons go to the engine with each mode change and tell the toggle action from the
// separate mode buttons.
constexpr int32_t kReasonPlayoutToggle = 2;
constexpr int32_t kReasonModeButtons = 3;

// A cleared picture box: its back colour and nothing drawn on it.
void clearPicture(cLogPicture* Picture)
{
    // A window without this picture passes null, and there is then nothing to clear.
    if (!Picture)
        return;
    // The colour is stored with red in the lowest byte, then green, then blue, so 0x0000FF is pure
    // red. QColor takes the three parts in that same order.
    Picture->Image().fill(QColor(Picture->BackColor & 0xFF, (Picture->BackColor >> 8) & 0xFF,
                                 (Picture->BackColor >> 16) & 0xFF));
    // Filling the image does not paint the widget, so a repaint is asked for.
    Picture->update();
}

} // namespace

// Gives null when the window has no face or when its widget is of another class, so callers have
// to test the answer.
uDashboard* cLogActionDispatcher::dashboard(frmLogDisplay& Window) const
{
    // The dashboard the window shows as its face (pause and on-air buttons, the row playing now).
    ILogDashboard* face = Window.Dashboard();
    return face ? qobject_cast<uDashboard*>(face->Widget()) : nullptr;
}

// The one way from these actions to the engine's mode change. False comes back when there is no
// engine window as well as when the engine refuses. What the engine leaves in forceTakeOver is
// dropped.
bool cLogActionDispatcher::changeMode(double TempoIndexNo, int32_t NewMode, bool AutoFade, int32_t Reason)
{
    TAEFunctions::cTAEWindowLogic* engine = TAEFunctions::frmTAE;
    if (!engine)
        return false;
    bool forceTakeOver = false;
    return engine->ChangeMode(TempoIndexNo, NewMode, AutoFade, Reason, true, forceTakeOver);
}

// The log may be null here, and only the cases that need it test for it. Login, database closing
// and GO therefore work without an open database.
tyActionResult cLogActionDispatcher::playoutAction(frmLogDisplay& Window, int32_t Action, double DisplayRef)
{
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    // Several calls below may end with the window destroyed. The cases that go on using it
    // afterwards ask this pointer first.
    const QPointer<frmLogDisplay> alive(&Window);
    switch (Action) {
    case laUserLogin: {
        trace(QStringLiteral("Action:User Login"), kzGeneral::diNone);
        // The window's user is replaced even by null, when no hook is set or nobody is logged in.
        // In that case the case ends before any settings are loaded.
        Window.clsCurrentUser = LogFunctions::CurrentUser ? LogFunctions::CurrentUser() : nullptr;
        const std::shared_ptr<cUser> user = Window.clsCurrentUser;
        if (!user)
            return {};
        // A unique connection keeps a second login by the same user object from connecting again,
        // which would run the handler twice for each change.
        QObject::connect(user.get(), &cUser::PreferencesChanged, &Window,
                         &frmLogDisplay::clsCurrentUser_PreferencesChanged, Qt::UniqueConnection);
        if (ILogCartBrowser* browser = Window.CartBrowser())
            browser->SetCurrentUser(user);
        if (cLogSegueLink* link = SegueEditorActions::Link(Window))
            link->Editor()->setCurrentUser(user->LoginName);
        // The two handlers are called by hand because a login does not have to raise a change
        // signal of its own. The loading flag is up only around these calls and is lowered before
        // LoadSettings runs.
        Window.setLoadingUserSettings(true);
        Window.clsCurrentUser_PermissionsChanged(5, QString());
        Window.clsCurrentUser_PreferencesChanged(5, QString());
        Window.setLoadingUserSettings(false);
        Window.LoadSettings(true);
        return {};
    }
    case laDatabaseOpened: {
        trace(QStringLiteral("Action:Database Opened"), kzGeneral::diNone);
        clearPicture(Window.picLog);
        clearPicture(Window.picLogHourType);
        if (uDashboard* dash = dashboard(Window))
            dash->ResetFace(); // the rows in the inner colour, "Standby" shown
        Window.LoadSettings(false);
        // Loading the settings may have closed the window, so nothing of it is touched before this
        // test.
        if (!alive)
            return {};
        // This call may close the window too, which is why alive is asked once more before the
        // browser is fetched.
        Window.JumpToNow(false);
        // The carts are the open database's: the panel's browser lists them anew.
        if (uAudioBrowser* b = alive ? Window.ctlBrowser() : nullptr)
            b->setSearchText(b->SearchText());
        return {};
    }
    case laDatabaseClosed: {
        trace(QStringLiteral("Action:Database Closed"), kzGeneral::diNone);
        clearPicture(Window.picLog);
        if (uDashboard* dash = dashboard(Window)) {
            // ResetFace brings up the Standby label, so the label has to be hidden after it and
            // not before.
            dash->ResetFace();
            dash->lblDashStandby->hide();
        }
        Window.LoadSettings(true);
        return {};
    }
    case laGo:
        trace(QStringLiteral("Action:GO!"), kzGeneral::diNone);
        // The argument tells the engine that the GO came from the log panel.
        TAEFunctions::TAE_Go_Pressed(TAEFunctions::gsLogPanel);
        return {};
    case laTogglePause: {
        trace(QStringLiteral("Action:Toggle Log Playback Pause/Resume"), kzGeneral::diNone);
        uDashboard* dash = dashboard(Window);
        // The number is read once, so the lookup and the later start request concern the same
        // player even if the engine moves on. A value of 0 or less means there is no current
        // player.
        const int16_t current = TAEFunctions::TAE_CurrentPlayer;
        TAEFunctions::ITAEPlayer* player =
            current > 0 && TAEFunctions::gTAE.Players ? TAEFunctions::gTAE.Players->Item(current) : nullptr;
        // With nothing on the dashboard's first row, or no player, there is nothing to pause, and
        // the pause button is put back to its raised state.
        if (!dash || !dash->DashLogItem(1) || !player) {
            if (dash)
                dash->hovDashPause->setValue(false);
            return {};
        }
        // Only a player that is playing gets paused. Any other state leads to a start, where Play
        // is called directly only if the engine did not take the request itself.
        if (player->State() == psPlaying) {
            player->Pause();
            dash->hovDashPause->setValue(true);
            return {};
        }
        // The engine takes a start of the item due next over as a GO.
        if (!TAEFunctions::TAE_Player_Start_Pressed(current, TAEFunctions::pcPlay))
            player->Play();
        return {};
    }
    case laPreCueNext:
        trace(QStringLiteral("Action:Pre-Cue Next Item"), kzGeneral::diNone);
        TAEFunctions::TAE_PreCue_Next_Item(false);
        return {};
    case laDisplayCartBrowser: {
        trace(QStringLiteral("Action:Display Cart Browser"), kzGeneral::diNone);
        // The new state is worked out once and then given to the window and the tab button, so the
        // two cannot disagree.
        const bool visible = !Window.CartBrowserVisible;
        Window.CartBrowserVisible = visible;
        if (MainTabButtonHighlit)
            MainTabButtonHighlit(ltLog, laDisplayCartBrowser, visible);
        // The panel is made visible before the browser is told that it is shown; hiding sends no
        // such notice.
        Window.setCartBrowserVisible(visible);
        if (visible)
            if (uAudioBrowser* b = Window.ctlBrowser())
                b->BrowserShown();
        return {};
    }
    case laShowAudioBrowser:
        // The table gives this code no trace of its own.
        if (ShowAudioBrowser)
            ShowAudioBrowser();
        return {};
    case laTogglePlayoutMode: {
        trace(QStringLiteral("Action:Toggle Playout Mode"), kzGeneral::diNone);
        if (!log)
            return exitWith(QStringLiteral("Exit as No Station Database"));
        // The local pointer keeps the engine state alive for the rest of the case.
        const std::shared_ptr<TAEFunctions::cTAEState> engine = TAEFunctions::clsTAE;
        if (!engine)
            return exitWith(QStringLiteral("Exit as No TAE"));
        // Any working mode goes to standby, while standby and -1 go on to query log. Two presses
        // from automation therefore end in query log and not back in automation.
        if (engine->Mode != TAEFunctions::tmStandby && engine->Mode != -1) {
            changeMode(DisplayRef, TAEFunctions::tmStandby, false, kReasonPlayoutToggle);
            return {};
        }
        // The jump comes before the mode change, and is left out when the settings are missing or
        // the option is off.
        if (const auto settings = log->Settings(); settings && settings->JumpToNowOnQueryLog)
            Window.JumpToNow(true);
        // The order of the tests matters: alive is asked before the mode change and again after
        // it, since either the jump or the change may close the window. DisplayRef becomes the
        // highlight only if there was none.
        if (alive && changeMode(DisplayRef, TAEFunctions::tmQueryLog, false, kReasonPlayoutToggle) && alive &&
            Window.HighlightReference == 0 && DisplayRef != 0)
            Window.HighlightReference = DisplayRef;
        return {};
    }
    case laToggleOnAir: {
        trace(QStringLiteral("Action:Toggle On-Air Status"), kzGeneral::diNone);
        if (!log)
            return {};
        uDashboard* dash = dashboard(Window);
        // The button's own click runs this action only while its tag reads 0.
        if (dash)
            dash->setOnAirTag(QStringLiteral("1"));
        const std::shared_ptr<cOnAirControl> control = log->OnAirControl();
        // pressed is the state the button ends in. A successful release gives false and a failed
        // one keeps it down; a request leaves it down only if control was granted.
        bool pressed = false;
        if (control && control->ControlRequested)
            pressed = !frmHalyardServer::Instance().ReleaseOnAirControl();
        else
            pressed = frmHalyardServer::Instance().RequestOnAirControl(QVariant()).toBool();
        // The tag goes back to 0 only after the value is set, so a click raised by setting the
        // button cannot start the action again.
        if (dash) {
            dash->setOnAirValue(pressed);
            dash->setOnAirTag(QStringLiteral("0"));
        }
        return {};
    }
    case laModeQueryLog:
    case laModeStandby:
    case laModeLiveAssist:
    case laModeAuto:
    case laModeAutoFade: {
        // Both tables are indexed by the distance from laModeQueryLog, so the five action codes
        // must stay consecutive and in this order. A new mode needs an entry in each table.
        static const char* const names[] = {"QueryLog", "Standby", "LiveAssist", "Auto", "AutoFade"};
        static const int32_t modes[] = {TAEFunctions::tmQueryLog, TAEFunctions::tmStandby,
                                        TAEFunctions::tmLiveAssist, TAEFunctions::tmAutomation,
                                        TAEFunctions::tmAutomation};
        trace(
            QStringLiteral("Action:Change Log Mode (%1)").arg(QLatin1String(names[Action - laModeQueryLog])),
            kzGeneral::diNone);
        // Auto and AutoFade ask for the same engine mode and differ only in the fade flag.
        changeMode(DisplayRef, modes[Action - laModeQueryLog], Action == laModeAutoFade, kReasonModeButtons);
        return {};
    }
    case laHome:
        trace(QStringLiteral("Action:Home"), kzGeneral::diNone);
        Window.JumpToNow(false);
        return {};
    case laDisplayEngine:
        trace(QStringLiteral("Action:Display TAE Engine"), kzGeneral::diNone);
        // The engine window is given the log window's top left corner in screen coordinates.
        TAEWindowHost::DisplayEngine(Window.mapToGlobal(QPoint(0, 0)));
        return {};
    case laDisplayItemDetails:
        trace(QStringLiteral("Action:Display Log Item Details"), kzGeneral::diNone);
        if (!log)
            return exitWith(QStringLiteral("Exit as No Station Database"));
        // The window shows the highlighted entry itself; the redraw refreshes it.
        if (frmLogItemDetails* details = Window.LogItemDetails()) {
            details->show();
            details->raise();
            Window.UpdateDisplay(true, false, false);
        }
        return {};
    // A code without a case here is handed to unknown, not passed over with a default result.
    default:
        return unknown(Action);
    }
}
