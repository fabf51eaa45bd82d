#include "logedit/LogActions.h"

#include "logedit/SegueEditorActions.h"

#include "engine/TAEFunctions.h"
#include "engine/cTAEState.h"
#include "general/kzGeneral.h"
#include "logedit/LogAddHour.h"
#include "logview/LogFunctions.h"
#include "logview/LogSegueLink.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cHDItems.h"
#include "platform/sorrel/cHourTimings.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cLogItems.h"
#include "station/CurrentItemInformation.h"
#include "station/PlaySysGlobals.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int32_t kLevel = kzGeneral::dlNormal;
constexpr int32_t kReasonRunningHour = 5;

QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString numberText(double value)
{
    return QString::number(value, 'g', 15);
}

} // namespace

namespace LogActions {

bool NeedsEditGate(int32_t Action)
{
    if (Action == laMoveItemToNext || (Action >= laChangeTypeAdvert && Action <= laCutItem) ||
        Action == laPasteItem || Action == laSwapItem ||
        (Action >= laDeleteSelection && Action <= laSoftDeleteItem))
        return true;
    return Action < laUserLogin || Action > laNextHour;
}

bool MarksActivity(int32_t Action)
{
    switch (Action) {
    case laUserLogin:
    case laNone:
    case laUserLogout:
    case laDatabaseOpened:
    case laDatabaseClosed:
    case laGo:
    case laPreCueNext:
    case laHome:
    case laJumpTop:
        return false;
    default:
        return true;
    }
}

} // namespace LogActions

void cLogActionDispatcher::trace(const QString& Text, int32_t Indent)
{
    Trace.append(Text);
    kzGeneral::WriteDebugLog(Text, kLevel, Indent);
}

tyActionResult cLogActionDispatcher::exitWith(const QString& Text)
{
    trace(Text, kzGeneral::diOutdent);
    return {false, false};
}

void cLogActionDispatcher::inform(const QString& Text)
{
    if (Inform)
        Inform(Text);
    else
        kzGeneral::ShowMessage(Text, kzGeneral::MessageIcon::Information);
}

void cLogActionDispatcher::warn(const QString& Text)
{
    if (Warn)
        Warn(Text);
    else
        kzGeneral::ShowMessage(Text, kzGeneral::MessageIcon::Warning);
}

bool cLogActionDispatcher::ask(const QString& Text)
{
    if (AskYesNo)
        return AskYesNo(Text);
    return QMessageBox::question(nullptr, QString(), Text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

bool cLogActionDispatcher::ProcessAction(frmLogDisplay& Window, int32_t Action, int32_t& Information,
                                         double Reference, bool WaitForTimer)
{
    trace(QStringLiteral("Start LogDisplay.ProcessAction %1,%2,%3,%4")
              .arg(Action)
              .arg(Information)
              .arg(numberText(Reference), boolText(WaitForTimer)),
          kzGeneral::diIndent);
    if (WaitForTimer) {
        // One slot: a second request before the timer fires replaces the first.
        DelayTag = QStringLiteral(" Action=%1 Information=%2").arg(Action).arg(Information);
        Window.tmrProcessActionDelay->start();
        trace(QStringLiteral("Finish LogDisplay.ProcessAction (Waiting for Timer)"), kzGeneral::diOutdent);
        return true;
    }
    if (Window.IsConnected && !Window.IsConnected())
        return exitWith(QStringLiteral("Exit as not connected")).Ok;
    if (LogActions::MarksActivity(Action))
        Window.UpdateUserLastActive();

    double displayRef = Window.HighlightReference;
    double editRef = Window.LogEditTempoIndexNo;
    if (Reference > 0) {
        displayRef = Reference;
        editRef = Reference;
    }

    if (LogActions::NeedsEditGate(Action)) {
        if (!gPlaySysLog)
            return exitWith(QStringLiteral("Exit as No Station Database")).Ok;
        if (!LogFunctions::CanEditLogHour(editRef, false, false))
            return exitWith(QStringLiteral("Exit as not allowed to edit LogItem")).Ok;
    }
    const QPointer<frmLogDisplay> alive(&Window);
    mReference = Reference;
    Window.ActionsRun.append(Action);
    const tyActionResult result = run(Window, Action, displayRef, editRef);
    if (!result.Ok)
        return false;
    if (!alive)
        return true;
    emit Window.ActionRun(Action);
    if (result.Redraw)
        Window.UpdateDisplay(true, false, true);
    trace(QStringLiteral("Finish LogDisplay.ProcessAction"), kzGeneral::diOutdent);
    return true;
}

void cLogActionDispatcher::DelayTimerFired(frmLogDisplay& Window)
{
    Window.tmrProcessActionDelay->stop();
    const QString tag = std::exchange(DelayTag, QString());
    if (tag.isEmpty())
        return;
    const int32_t action = kzGeneral::GetParameterValue(tag, QStringLiteral("Action")).toInt();
    int32_t information = kzGeneral::GetParameterValue(tag, QStringLiteral("Information")).toInt();
    ProcessAction(Window, action, information, 0, false);
}

void cLogActionDispatcher::ClearSelection(frmLogDisplay& Window)
{
    Window.setSelection(Window.HighlightReference, Window.HighlightReference);
    Window.setClipboardMode(0);
    if (MainTabButtonHighlit)
        MainTabButtonHighlit(ltLog, laSwapItem, false);
    Window.SetTabButtonHighlit(laSwapItem, false);
}

void cLogActionDispatcher::SetTrashItem(const std::shared_ptr<cLogItem>& Item)
{
    TrashItem = Item;
    if (TrashChanged)
        TrashChanged(TrashItem);
}

bool cLogActionDispatcher::RestoreTrashItem(frmLogDisplay& Window, double Reference)
{
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (!log || !TrashItem)
        return false;
    // Putting an item back is an edit like any other: never into the hour on air.
    if (!LogFunctions::CanEditLogHour(Reference, true, false))
        return false;
    auto copy = std::make_shared<cLogItem>(*TrashItem);
    copy->Reference = 0;
    copy->ItemStatus &= ~(stGood | stDeleted | stDropped | 8);
    if (!log->EditLogItem(Reference, copy, false))
        return false;
    SetTrashItem(nullptr);
    Window.UpdateDisplay(true, false, true);
    return true;
}

tyActionResult cLogActionDispatcher::unknown(int32_t Action)
{
    trace(QStringLiteral("Unknown action code %1: nothing done").arg(Action), kzGeneral::diNone);
    return {};
}

tyActionResult cLogActionDispatcher::run(frmLogDisplay& Window, int32_t Action, double DisplayRef,
                                         double EditRef)
{
    if (Action < laUserLogin || Action > laNextHour)
        return unknown(Action);
    if ((Action >= laChangeTypeAdvert && Action <= laChangeTypeLink) ||
        (Action >= laDeleteSelection && Action <= laSoftDeleteItem))
        return itemAction(Window, Action, EditRef);
    if (Action >= laCutItem && Action <= laSwapItem)
        return clipboardAction(Window, Action, EditRef);
    if (Action == laMoveItemToNext || (Action >= laInsertCart && Action <= laReplaceSweeper) ||
        Action == laEditItem)
        return insertAction(Window, Action, EditRef);
    if (Action >= laHourTypeLiveAssist && Action <= laDeleteHour)
        return hourAction(Window, Action, EditRef);
    if (Action == laAddHourFromFile || Action == laPrintHour || Action == laRecalculateTiming ||
        Action == laExportHour || Action == laExportHourToSession)
        return hourFileAction(Window, Action, EditRef);
    if (Action == laGoto || Action == laJump || Action == laJumpTop || Action == laJumpSelection ||
        (Action >= laItemInformation && Action <= laSendToOnAirDisplay) ||
        (Action >= laDisplayUp && Action <= laNextHour))
        return navAction(Window, Action, DisplayRef, EditRef, mReference);
    if ((Action >= laDatabaseOpened && Action <= laModeAutoFade && Action != laMoveItemToNext) ||
        Action == laUserLogin || Action == laHome || Action == laDisplayEngine ||
        Action == laDisplayItemDetails)
        return playoutAction(Window, Action, DisplayRef);
    switch (Action) {
    case laNone:          // nothing, by design
    case laDisplayScript: // the bar's Scripts button: no script view in this program
        return {};
    // Logout: the segue editor is closed first, its locks released while the station still listens.
    case laUserLogout: {
        trace(QStringLiteral("Action:User Logout"), kzGeneral::diNone);
        const QPointer<frmLogDisplay> alive(&Window);
        const bool released = SegueEditorActions::CheckCloseSegEditor(
            Window, [this](const QString& text) { trace(text, kzGeneral::diNone); });
        if (!alive)
            return {};
        // An editor that keeps its changes keeps the presenter logged in.
        if (!released)
            return exitWith(QStringLiteral("Exit by User Cancel"));
        Window.setSegueDisplayMode(1);
        // No user manager in this program: nobody is logged in after a logout.
        Window.clsCurrentUser.reset();
        if (ILogCartBrowser* browser = Window.CartBrowser())
            browser->SetCurrentUser(nullptr);
        if (cLogSegueLink* link = SegueEditorActions::Link(Window))
            link->Editor()->setCurrentUser(QString());
        Window.LoadSettings(false);
        return {};
    }
    // The segue editor's actions live with the editor.
    case laToggleSegEditor: {
        const QString exit = SegueEditorActions::ToggleSegEditor(
            Window, [this](const QString& text) { trace(text, kzGeneral::diNone); });
        return exit.isEmpty() ? tyActionResult{} : exitWith(exit);
    }
    // Adding hours (LogAddHour.cpp).
    case laAddEmptyHour:
    case laAddHourCarts:
    case laAddHourQuicklay: {
        trace(Action == laAddEmptyHour   ? QStringLiteral("Action:Add Empty Hour")
              : Action == laAddHourCarts ? QStringLiteral("Action:Add Hour Carts")
                                         : QStringLiteral("Action:Add Hour Quicklay"),
              kzGeneral::diNone);
        if (!AddHour)
            return exitWith(QStringLiteral("Exit as adding hours is not available"));
        if (Action == laAddHourQuicklay) {
            AddHour->AddHourToLogQL();
        } else {
            std::shared_ptr<cHDItems> carts;
            AddHour->AddHourToLog(carts, Action == laAddHourCarts);
        }
        if (Window.isVisible())
            Window.setFocus();
        return {};
    }
    case laClearSelection:
        trace(QStringLiteral("Action:Clear Selection"), kzGeneral::diNone);
        ClearSelection(Window);
        return {};
    case laItemPreview:
    case laHookPreview:
    case laExtroPreview:
    case laPlayHook:
    case laCueHook:
    case laCueNextHooks: {
        trace(Action == laCueNextHooks
                  ? QStringLiteral("Action:Cue Next Hooks")
                  : (Action >= laPlayHook ? QStringLiteral("Action:Item Cue/Play Hook")
                                          : QStringLiteral("Action:Item Preview/Hook/Extro Preview")),
              kzGeneral::diNone);
        if (!PlayerAction)
            return exitWith(QStringLiteral("Exit as no players"));
        static constexpr tyLogPreviewKind kinds[] = {tyLogPreviewKind::Item,    tyLogPreviewKind::Hook,
                                                     tyLogPreviewKind::Extro,   tyLogPreviewKind::PlayHook,
                                                     tyLogPreviewKind::CueHook, tyLogPreviewKind::NextHooks};
        const QString exit = PlayerAction(kinds[Action - laItemPreview], EditRef);
        return exit.isEmpty() ? tyActionResult{} : exitWith(exit);
    }
    default:
        return unknown(Action);
    }
}

tyActionResult cLogActionDispatcher::hourAction(frmLogDisplay& Window, int32_t Action, double EditRef)
{
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    switch (Action) {
    case laHourTypeLiveAssist:
    case laHourTypeAuto:
    case laHourTypeAutoFade: {
        static const char* const names[] = {"LiveAssist", "Auto", "AutoFade"};
        trace(QStringLiteral("Action:Change Hour Type (%1)")
                  .arg(QLatin1String(names[Action - laHourTypeLiveAssist])),
              kzGeneral::diNone);
        const int32_t mode =
            Action == laHourTypeLiveAssist ? TAEFunctions::tmLiveAssist : TAEFunctions::tmAutomation;
        const bool autoFade = Action == laHourTypeAutoFade;
        if (!log->ChangeLogHourMode(EditRef, mode, autoFade))
            return exitWith(QStringLiteral("Exit as failed."));
        // An hour the engine has already entered takes the new mode through the engine.
        const std::shared_ptr<TAEFunctions::cTAEState> engine = TAEFunctions::clsTAE;
        if (engine && kzos::isSplitDateLater(engine->CurrentHourStart, log->GetHourStartSD(EditRef))) {
            changeMode(EditRef, mode, autoFade, kReasonRunningHour);
            return {};
        }
        return {true, true};
    }
    case laSoftDeleteHour:
    case laRestoreHour: {
        trace(Action == laSoftDeleteHour ? QStringLiteral("Action:Soft Delete Hour")
                                         : QStringLiteral("Action:Restore Hour"),
              kzGeneral::diNone);
        ClearSelection(Window);
        const bool ok =
            Action == laSoftDeleteHour ? log->SoftDeleteLogHour(EditRef) : log->RestoreEntireLogHour(EditRef);
        if (!ok)
            return exitWith(QStringLiteral("Exit as failed."));
        return {true, true};
    }
    case laHourStartUpdateTiming: {
        trace(QStringLiteral("Action:Hour Start - Update Timing"), kzGeneral::diNone);
        cHourTimings timings;
        timings.StartReference = log->GetHourStartReference(EditRef);
        timings.UpdateTimes = true;
        timings.HasOnAirControl = true;
        timings.StartTime = log->GetHourStartSD(EditRef);
        // The station recomputes the times itself (or not): the answer is not looked at.
        log->UpdateHourStartTimes(QVariant::fromValue(timings));
        Window.UpdateDisplay(true, true, true);
        return {};
    }
    case laDeleteHour: {
        trace(QStringLiteral("Action:Delete Hour"), kzGeneral::diNone);
        const QString questions[] = {
            QStringLiteral("Are you sure you want to delete this entire Hour?"),
            QStringLiteral(
                "Are you REALLY sure you want to delete this entire Hour?\n\nThis will permanently "
                "remove the hour from the Log and it will have to be resent from the Scheduling "
                "application"),
            QStringLiteral("OK, Last check - Are you really, really, sure you want to delete this entire "
                           "Hour?\n\nNo, honestly, are you?"),
        };
        for (int i = 0; i < 3; ++i)
            if (!ask(questions[i]))
                return exitWith(QStringLiteral("Exit as User Cancelled (%1/3)").arg(i + 1));
        ClearSelection(Window);
        if (!log->DeleteLogHour(EditRef))
            return exitWith(QStringLiteral("Exit as failed."));
        return {true, true};
    }
    default:
        return {};
    }
}

tyActionResult cLogActionDispatcher::itemAction(frmLogDisplay& Window, int32_t Action, double EditRef)
{
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (!log)
        return exitWith(QStringLiteral("Exit as No Station Database"));
    switch (Action) {
    case laChangeTypeAdvert:
    case laChangeTypeCart:
    case laChangeTypeNews:
    case laChangeTypeSong:
    case laChangeTypeLink: {
        static const int32_t types[] = {itAdvertBreak, itCart, itNewsAudio, itSong, itLink};
        const int32_t type = types[Action - laChangeTypeAdvert];
        trace(QStringLiteral("Action:Change Type Advert/Cart/News/Song/Link"), kzGeneral::diNone);
        trace(QStringLiteral("New Type %1").arg(type), kzGeneral::diNone);
        if (!log->ChangeLogItemType(EditRef, type))
            return exitWith(QStringLiteral("Exit as failed."));
        return {true, true};
    }
    case laDeleteSelection: {
        trace(QStringLiteral("Action:Delete Selection"), kzGeneral::diNone);
        const double first = Window.SelectionStart();
        const double last = Window.SelectionEnd();
        if (first <= 0)
            return {};
        const auto items = log->GetLogItems(std::min(first, last), std::max(first, last), true, 0);
        if (!items || items->Count() == 0)
            return exitWith(QStringLiteral("Exit as couldn't retrieve selected items."));
        for (int32_t i = 1; i <= items->Count(); ++i) {
            const int32_t type = items->Item(i)->ItemType;
            if (type == itHourStart || type == itHourEnd) {
                warn(QStringLiteral("You cannot delete Hour Start or End Markers"));
                return exitWith(QStringLiteral("Exit as attempted to delete Hour Start/End Marker"));
            }
        }
        // A cut range is checked whole before anything goes.
        if (Window.ClipboardMode() == 1)
            for (int32_t i = 1; i <= items->Count(); ++i)
                if (!LogFunctions::CanEditLogHour(items->Item(i)->Reference, false, false))
                    return exitWith(QStringLiteral("Exit as attempted to delete a locked/playing item"));
        for (int32_t i = 1; i <= items->Count(); ++i)
            log->DeleteRestoreLogItem(items->Item(i)->Reference, true, false);
        ClearSelection(Window);
        return {true, true};
    }
    case laToggleDroppable:
    case laToggleFadeable: {
        trace(Action == laToggleDroppable ? QStringLiteral("Action:Toggle Item Droppable")
                                          : QStringLiteral("Action:Toggle Item Fadeable"),
              kzGeneral::diNone);
        std::shared_ptr<cLogItem> item = log->GetLogItem(EditRef, true);
        if (!item)
            return exitWith(QStringLiteral("Exit as cannot find LogItem"));
        item = std::make_shared<cLogItem>(*item);
        if (Action == laToggleDroppable) {
            item->ItemFlags ^= flNoDrop;
            if (item->ItemStatus & stDropped)
                item->ItemStatus &= ~stDropped;
        } else {
            item->ItemFlags ^= flNoFade;
        }
        if (!log->SaveLogItem(0, item))
            return exitWith(QStringLiteral("Exit as failed."));
        LogFunctions::SendCurrentLogItemInformation(false, true);
        return {true, true};
    }
    case laSetLocked: {
        bool checked = false;
        if (LockedChecked) {
            checked = LockedChecked();
        } else if (const auto item = log->GetLogItem(EditRef, false)) {
            checked = (item->ItemFlags & flLocked) != 0;
        }
        const bool lock = !checked;
        trace(QStringLiteral("Action:Set Item Locked ") + boolText(lock), kzGeneral::diNone);
        if (!log->SetLogItemLocked(EditRef, lock))
            return exitWith(QStringLiteral("Exit as failed."));
        Window.UpdateDisplay(true, false, true);
        LogFunctions::SendCurrentLogItemInformation(false, true);
        return {};
    }
    case laEndingContinue:
    case laEndingStop:
    case laEndingSweep: {
        static const char* const names[] = {"Continue", "Stop", "Sweep"};
        static const int32_t endings[] = {etAuto, etStop, etSegue};
        trace(QStringLiteral("Action:Set Item Ending (%1)")
                  .arg(QLatin1String(names[Action - laEndingContinue])),
              kzGeneral::diNone);
        if (!log->SetLogItemEnding(EditRef, endings[Action - laEndingContinue]))
            return exitWith(QStringLiteral("Exit as failed."));
        LogFunctions::SendCurrentLogItemInformation(false, true);
        return {true, true};
    }
    case laToggleEnding:
    case laToggleCurrentEnding: {
        trace(Action == laToggleEnding ? QStringLiteral("Action:Toggle Item Ending")
                                       : QStringLiteral("Action:Toggle Current Item Ending"),
              kzGeneral::diNone);
        // laToggleCurrentEnding works on the engine's current event whatever is highlighted.
        const double ref = Action == laToggleEnding ? EditRef : TAEFunctions::TAE_Events[0].Index;
        if (!log->ToggleLogItemEndType(ref))
            return exitWith(QStringLiteral("Exit as failed."));
        LogFunctions::SendCurrentLogItemInformation(false, true);
        return {true, true};
    }
    case laConvertToVoiceLink:
        trace(QStringLiteral("Action:Convert Item To VoiceLink"), kzGeneral::diNone);
        if (!log->ConvertLogItemToVoiceLinkItem(EditRef, Window.clsCurrentUser))
            return exitWith(QStringLiteral("Exit as failed."));
        ClearSelection(Window);
        LogFunctions::SendCurrentLogItemInformation(true, true);
        return {true, true};
    case laUnschedule: {
        trace(QStringLiteral("Action:Unschedule Log Item"), kzGeneral::diNone);
        // A copy: the cache changes only from the station's answer.
        const auto found = log->GetLogItem(EditRef, false);
        if (!found)
            return {};
        auto item = std::make_shared<cLogItem>(*found);
        if (!LogFunctions::UnscheduleLogItem(item, false) || !log->SaveLogItem(item->Reference, item))
            return {};
        ClearSelection(Window);
        LogFunctions::SendCurrentLogItemInformation(true, true);
        Window.UpdateDisplay(true, true, true);
        return {true, true};
    }
    case laDeleteItem:
    case laRestoreItem:
    case laSoftDeleteItem: {
        static const char* const names[] = {"Delete Item", "Restore Item", "Soft Delete Item"};
        trace(QStringLiteral("Action:") + QLatin1String(names[Action - laDeleteItem]), kzGeneral::diNone);
        std::shared_ptr<cLogItem> item;
        if (Action == laDeleteItem)
            if (const auto found = log->GetLogItem(EditRef, false))
                item = std::make_shared<cLogItem>(*found);
        if (!log->DeleteRestoreLogItem(EditRef, Action == laDeleteItem, false))
            return exitWith(QStringLiteral("Exit as failed to Delete/Restore"));
        if (item && !item->HDReference.isEmpty() && ReleasePreviewPlayer)
            ReleasePreviewPlayer(item->HDReference, item->Reference);
        ClearSelection(Window);
        SetTrashItem(item);
        LogFunctions::SendCurrentLogItemInformation(true, true);
        return {true, true};
    }
    default:
        return {};
    }
}
