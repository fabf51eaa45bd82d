// The engine window's timers, player and on-air control handlers and mode request.
#include "engine/cTAEWindowLogic.h"

#include "engine/TAEFunctions.h"
#include "engine/TAESplit.h"

#include "platform/gadwall/cDateTimeFunctions.h"
#include "platform/os/VbNumbers.h"
#include "platform/sorrel/PlayerStates.h"
#include "platform/sorrel/cLogItem.h"

#include <algorithm>
#include <exception>

namespace TAEFunctions {

using namespace detail;

// Drives the engine from two timers and from the events of the players and the on-air control. The
// fast tick runs the engine's pass, turns hardware inputs into GO presses and refreshes the
// remaining time; the slower timer reports played items to the log. Load connects the window to
// the shared engine state and Unload must undo that, since the player hook holds a pointer to this
// object. Handlers run their work through guarded, so a fault is traced instead of escaping into
// Qt.
cTAEWindowLogic::cTAEWindowLogic(QObject* parent) : QObject(parent)
{
    // Only the intervals are set here; setTick and RestartMarkDone start the timers.
    tmrTAECheck.setInterval(50);
    tmrMarkDone.setInterval(1500);
    connect(&tmrTAECheck, &QTimer::timeout, this, &cTAEWindowLogic::tmrTAECheck_Timer);
    connect(&tmrMarkDone, &QTimer::timeout, this, &cTAEWindowLogic::tmrMarkDone_Timer);
}

// A loaded window has to be unloaded before it goes, or the player hook would call into a
// destroyed object.
cTAEWindowLogic::~cTAEWindowLogic()
{
    if (mLoaded)
        Unload();
}

// Runs Work and traces any std::exception instead of passing it on. Code placed after the call
// therefore still runs.
template <class F> void cTAEWindowLogic::guarded(const char* Where, F&& Work)
{
    try {
        Work();
    } catch (const std::exception& e) {
        // The fault may have struck while the tables were marked busy. Left set, the flag would
        // make every later tick return at once.
        TAE_TableBusy = false;
        trace(QStringLiteral("TempoAudioEngine:%1 failed - %2")
                  .arg(QLatin1String(Where), QString::fromUtf8(e.what())),
              5, 3);
    }
}

// Loading twice is harmless and returns true. It is refused while another window is loaded,
// because the engine state and the player hook are shared.
bool cTAEWindowLogic::Load()
{
    if (mLoaded)
        return true;
    if (frmTAE && frmTAE != this && frmTAE->Loaded()) {
        trace(QStringLiteral("TempoAudioEngine:Load refused - another engine window is loaded"), 5, 0);
        return false;
    }
    mLoaded = true;
    frmTAE = this;
    TAE_Initialise();
    if (gTAE.Players) {
        // Captures this object, so Unload has to clear the hook before the window is destroyed.
        gTAE.Players->PlayerEvent = [this](int32_t player, int32_t event, const QString& hd, float& v1,
                                           float& v2, const QString& s1, const QString& s2) {
            clsTAEPlayers_PlayerEvent(player, event, hd, v1, v2, s1, s2);
        };
    }
    const auto control = gTAE.Log ? gTAE.Log->OnAirControl() : nullptr;
    if (!control)
        return true;
    // Control may have been settled before this window loaded, so the matching handler is called
    // by hand to bring the engine into line.
    if (control->HasOnAirControl())
        evOnAirControl_OnAirControlGranted();
    else
        evOnAirControl_OnAirControlEnded();
    return true;
}

// The timers and the player hook go first, so that neither a tick nor a player event reaches the
// engine while it is being terminated.
void cTAEWindowLogic::Unload()
{
    if (!mLoaded)
        return;
    setTick(false);
    tmrMarkDone.stop();
    mMarkDoneEnabled = false;
    if (gTAE.Players)
        gTAE.Players->PlayerEvent = nullptr;
    TAE_Terminate();
    if (frmTAE == this)
        frmTAE = nullptr;
    mLoaded = false;
}

// Returns false on every path and leaves the mode and the reference as they were.
bool cTAEWindowLogic::ChangeMode(double& TempoIndexNo, int32_t NewMode, bool AutoFade, int32_t Reason,
                                 bool PromptStartAfterCurrent, bool& ForceTakeOnAirControl)
{
    (void)Reason, (void)PromptStartAfterCurrent, (void)ForceTakeOnAirControl;
    if (!gTAE.Host || !gTAE.General)
        return false;
    // Also puts off the tick's next look for log edits by 10 seconds.
    LastOnAirEditCheck = now();
    trace(
        [&] {
            return QStringLiteral("TempoAudioEngine ChangeMode Started %1, %2, %3")
                .arg(kzos::DoubleToString(TempoIndexNo))
                .arg(NewMode)
                .arg(vbBool(AutoFade));
        },
        5, 1);
    if (gTAE.General->FileLocation(1).isEmpty()) {
        trace(QStringLiteral("No DataLocation"), 5, 2);
        return false;
    }
    // A client without the full playout system never changes mode.
    return false;
}

void cTAEWindowLogic::RaiseStatusMessage(const QVariant& Message)
{
    emit DisplayStatusMessage(Message);
}

void cTAEWindowLogic::RaiseClearStatusMessage(int32_t Reference)
{
    emit ClearStatusMessage(Reference);
}

void cTAEWindowLogic::raiseUpdate(bool Force, bool Dash)
{
    emit UpdateDisplay(Force, Dash);
}

// In simulation the wish is only recorded and the timer stays still.
void cTAEWindowLogic::setTick(bool Enabled)
{
    mTickEnabled = Enabled;
    if (mSimulated)
        return;
    if (Enabled)
        tmrTAECheck.start();
    else
        tmrTAECheck.stop();
}

// Starting a running QTimer begins its interval anew, so the 1.5 seconds count from the latest
// call.
void cTAEWindowLogic::RestartMarkDone()
{
    mMarkDoneEnabled = true;
    mMarkDoneArmedAt = now();
    if (!mSimulated)
        tmrMarkDone.start();
}

void cTAEWindowLogic::tmrTAECheck_Timer()
{
    // A tick can pump messages through TAE_UpdateLogTimes, and the timer may fire again in there;
    // such a nested tick is dropped.
    if (TAE_TableBusy || TAECheckTimerActive)
        return;
    TAECheckTimerActive = true;
    guarded("Tick", [this] { tick(); });
    // Reached after a failed tick too, since guarded swallows the exception; otherwise no further
    // tick would run.
    TAECheckTimerActive = false;
}

void cTAEWindowLogic::tick()
{
    if (!clsTAE)
        return;
    // Kept so that a change of current item made by the pass below can be told apart from a
    // smaller update.
    const double currentBefore = clsTAE->CurrentReference;
    bool redraw = false;

    // The edit flag is read from the database, so it is polled every 10 seconds and not on each 50
    // ms tick.
    if (hasOnAirControl() && secondsSince(LastOnAirEditCheck) > 10) {
        LastOnAirEditCheck = now();
        if (gTAE.Log->DatabaseSetting(QStringLiteral("OnAirLogEdited"), false).toBool()) {
            TAE_UpdateLogTimes(false);
            TAE_Check_Correct_Item_PreCued(false, true);
            redraw = true;
        }
    }

    // The pass stands first in the condition so that it runs on every tick, even when a redraw is
    // already being forced.
    if (TAE_Check_Pass() || gForceDisplayUpdate) {
        if (clsTAE->CurrentReference == currentBefore) {
            bool force = gForceDisplayUpdate;
            bool dash = gForceDisplayUpdate;
            emit UpdateDisplay(force, dash);
        } else {
            raiseUpdate(true, true);
        }
        // The display has just been updated, so the redraw owed for a log edit is dropped.
        redraw = false;
        gForceDisplayUpdate = false;
    }

    // The current item's hardware end inputs press GO when one comes into
    // its wanted state, once: a held input would otherwise press it on
    // every tick, and so run through every item after it that ends on the
    // same input, in either of its places. Letting it go makes the next
    // press count.
    const tyTAEEvent current = TAE_Events[0];
    std::array<tyHeldInput, 2> holding{};
    bool pressed = false;
    for (int i = 1; i <= 2; ++i) {
        const tyHeldInput input{current.HardwareEndTestNumber(i), current.HardwareEndTestState(i)};
        if (input.Line == 0)
            continue;
        // Without hooks the line reads as 0.
        const int32_t state = (gTAE.Hooks ? gTAE.Hooks->GetHardwareLineState(input.Line) : 0) & 0xFFFF;
        // Wanted 1 matches any nonzero state and 0 matches a zero state; with other values the
        // input never matches.
        if (!((state != 0 && input.Wanted == 1) || (state == 0 && input.Wanted == 0)))
            continue;
        // Recorded even when it presses nothing. If both inputs come in on one tick, the second
        // counts as held and must be let go before it can press GO.
        holding[i - 1] = input;
        if (std::find(mHardwareHeld.begin(), mHardwareHeld.end(), input) != mHardwareHeld.end())
            continue;
        // One GO a tick: the next tick looks at the item the GO made current.
        if (!pressed) {
            pressed = true;
            TAE_Go_Pressed(gsHardwareTest);
        }
    }
    // Replaced as a whole, so an input that has left its wanted state drops out and can press
    // again.
    mHardwareHeld = holding;

    const float before = clsTAE->CurrentTimeRemaining;
    TAE_Update_Current_Time_Remaining();
    const float after = clsTAE->CurrentTimeRemaining;
    // Listeners hear of the time only when it changes, not on every tick.
    if (after != before) {
        emit TimeUntilSegueChanged(after);
        if (IsVisible() && WindowMaximised && WindowMaximised() && SetSegueLabel)
            SetSegueLabel(kzos::DoubleToString(after));
    }
    if (redraw)
        raiseUpdate(true, true);
}

// Reports each queued item to the log and, for advert breaks, to the reconciliation file. If a
// report throws, the rest of the round is skipped but the timer keeps running, so the slots still
// filled are tried 1.5 seconds later.
void cTAEWindowLogic::tmrMarkDone_Timer()
{
    guarded("MarkDone", [this] {
        bool handled = false;
        for (int i = 1; i <= kMarkPlayedSlots; ++i) {
            tyTAEMarkPlayed& m = TAE_MarkPlayedQueue(i);
            if (!(m.Index > 0))
                continue;
            handled = true;
            // Copied because the slot is released before the copy is used, and may be filled again
            // meanwhile.
            const tyTAEMarkPlayed item = m;
            // Freed first: a report is attempted once, even when it fails.
            m.Index = 0;
            // Without on-air control the entry is discarded, not kept for later.
            if (!hasOnAirControl())
                continue;
            trace(
                [&] {
                    return QStringLiteral("TempoAudioEngine:MarkDone: ") + kzos::DoubleToString(item.Index);
                },
                10, 0);
            const int16_t computer = gTAE.General ? CInt(gTAE.General->ComputerID()) : 0;
            gTAE.Log->SetLogItemPlayed(item.Index, item.PlayedAt, item.PlayedLength, computer);
            if (!gCreateAdvertRecLogs)
                continue;
            trace(QStringLiteral(
                      "TempoAudioEngine:MarkDone: Retrieve Log object to Create Advert Reconciliation "
                      "entry"),
                  10, 0);
            const auto logItem = gTAE.Log->GetLogItem(item.Index, false);
            if (!logItem || logItem->ItemType != itAdvertBreak)
                continue;
            trace(
                [&] {
                    return QStringLiteral("TempoAudioEngine:MarkDone: Add to Reconciliation File ") +
                           logItem->ItemTitle + QStringLiteral(", ") +
                           cDateTimeFunctions::FormatSplitDate(item.PlayedAt, 2);
                },
                10, 0);
            gTAE.Log->AddAdvertToReconciliationFile(item.PlayedAt, item.PlayedLength,
                                                    kzos::DoubleToString(kzos::Val(logItem->HDReference)),
                                                    logItem->ItemTitle, logItem->ItemKey, true, item.Extra);
        }
        if (handled)
            raiseUpdate(true, false);
        // Looked at afresh because items may have been queued while the reports were made; the
        // timer stops only once every slot is free.
        bool left = false;
        for (int i = 1; i <= kMarkPlayedSlots; ++i)
            left = left || TAE_MarkPlayedQueue(i).Index > 0;
        if (!left) {
            mMarkDoneEnabled = false;
            tmrMarkDone.stop();
        }
    });
}

// Events are ignored in Standby and for player numbers below 1. sValue2 carries the answer to a
// start request back to the player.
void cTAEWindowLogic::clsTAEPlayers_PlayerEvent(int32_t PlayerReference, int32_t EventReference,
                                                const QString& HDReference, float& sValue1, float& sValue2,
                                                const QString& strValue1, const QString& strValue2)
{
    (void)HDReference, (void)strValue1, (void)strValue2;
    if (!clsTAE || clsTAE->Mode == tmStandby || PlayerReference <= 0)
        return;
    guarded("PlayerEvent", [&] {
        if (EventReference == pevStopped && gTAE.Players) {
            if (ITAEPlayer* player = gTAE.Players->Item(PlayerReference)) {
                double logRef = 0;
                tyTAEEvent& current = TAE_Events[0];
                // A player that stops may belong to another item, so the flag is cleared only if
                // its log reference is that of the current event.
                if (player->PlayInfoLogReference(logRef) && current.Index > 0 && current.Index == logRef &&
                    current.AudioPlaying) {
                    current.AudioPlaying = false;
                    raiseUpdate(true, true);
                }
            }
        }
        switch (EventReference) {
        case pevStopped:
        case pevExtro:
        case pevEngineTickA:
        case pevEngineTickB:
        case pevTimeUpdate:
            // These events bring the next tick forward. Stopping and starting the timer makes the
            // following one come a full interval later; during a running tick the event adds
            // nothing.
            if (!TAECheckTimerActive) {
                setTick(false);
                tmrTAECheck_Timer();
                setTick(true);
            }
            break;
        case pevStartRequest:
            // -1 is written only when the engine takes the start. During a tick the request is not
            // tried and sValue2 keeps its value.
            if (!TAECheckTimerActive && TAE_Player_Start_Pressed(CInt(sValue1), pcPlay))
                sValue2 = -1;
            break;
        default:
            break;
        }
    });
}

namespace {

// The current event's reference, else that of the next one, else 0 when neither is in use.
double workingReference()
{
    if (TAE_Events[0].Index > 0)
        return TAE_Events[0].Index;
    return TAE_Events[1].Index > 0 ? TAE_Events[1].Index : 0;
}

} // namespace

void cTAEWindowLogic::evOnAirControl_OnAirControlGranted()
{
    guarded("OnAirControlGranted", [this] {
        if (clsTAE && clsTAE->Mode != tmStandby) {
            double reference = workingReference();
            // In any mode but Standby the log is told what is playing, with reference 0 when no
            // event is in use.
            if (gTAE.Log)
                gTAE.Log->SetLogItemPlaying(reference, gTAE.General ? gTAE.General->ComputerID() : 0);
            if (clsTAE->Mode == tmAutomation && !clsTAE->AutoFade && reference > 0 && gTAE.Log) {
                const auto hour = gTAE.Log->GetHourStartLogItem(reference);
                const bool autoFade = hour && hour->HourAutoFade();
                bool force = false;
                ChangeMode(reference, tmAutomation, autoFade, 8, true, force);
            }
            if (controlFlags() & 2) {
                // Set before the update, which reads it to decide whether to ask for split
                // lengths. That call can wait several seconds for the replies.
                TAE_SplitLengthsWanted = 1;
                TAE_UpdateLogTimes(false);
            }
        }
        TAE_Check_Correct_Item_PreCued(true, false);
        if (gTAE.Host) {
            // Only ever switched on here; losing control switches it off again.
            if (gTAE.Host->CreateAdvertRecLogs())
                gCreateAdvertRecLogs = true;
            trace(QStringLiteral("Setting Last OnAir Mode"), 5, 0);
            gTAE.Host->setHasControl(true);
        }
    });
}

// Counterpart of the granted handler. The item check is made here only outside Standby, whereas
// gaining control makes it in every mode.
void cTAEWindowLogic::evOnAirControl_OnAirControlEnded()
{
    guarded("OnAirControlEnded", [this] {
        if (clsTAE && clsTAE->Mode != tmStandby) {
            if (clsTAE->Mode == tmAutomation && clsTAE->AutoFade) {
                double reference = workingReference();
                bool force = false;
                ChangeMode(reference, tmAutomation, true, 8, true, force);
            }
            TAE_Check_Correct_Item_PreCued(true, false);
            // A split item running with nothing behind it gets its successor cued now.
            const int32_t code = TAE_Events[0].Action.Code;
            if ((code == taStartSplAd || code == taStartSplGroup || code == taStartSplCart) &&
                TAE_Events[1].Index == 0)
                TAE_Cue_Next_Item();
        }
        if (gTAE.Host) {
            trace(QStringLiteral("Setting Last OnAir Mode"), 5, 0);
            gTAE.Host->setHasControl(false);
        }
        // From here on played advert breaks are no longer added to the reconciliation file.
        gCreateAdvertRecLogs = false;
    });
}

// A message that cannot be handled is traced by guarded and goes no further.
void cTAEWindowLogic::evOnAirControl_OnAirControlMessage(const QString& MessageText)
{
    guarded("OnAirControlMessage", [&] { TAE_Split_Message(MessageText); });
}

} // namespace TAEFunctions
