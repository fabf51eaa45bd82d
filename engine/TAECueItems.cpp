// Cue routines of the items that are not local carts: absolute times,
// hardware lines, commands, social posts, split items and hour starts, and
// the actions that hand their work to the station.
#include "engine/TAEFunctions.h"
#include "engine/TAESplit.h"
#include "engine/cTAEWindowLogic.h"

#include "general/enStatusReference.h"
#include "general/kzGeneral.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/VbNumbers.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"

namespace TAEFunctions {

using namespace detail;

namespace {

// Builds the action that turns the Next Event into the current one. Param(1) carries the index of
// the event being replaced, or 0 when chained() reports no current item to follow, so it has to be
// built while TAE_Events[0] still holds that item.
tyTAEAction makeActive(double Reference)
{
    tyTAEAction a;
    a.Code = taMakeNextActive;
    a.Param(1) = chained() ? TAE_Events[0].Index : 0;
    a.Param(2) = -1;
    a.Param(4) = -1;
    a.LogRef = Reference;
    return a;
}

// The play entry waits for the current item's end test when there is one,
// else for GO.
void addPlay(tyTAEEntry& Play, bool Prepare)
{
    // Play is changed in place. The current item's whole RemoveInfo list is copied first and slot
    // 1 is then overwritten with that item's own index and group; in the other order the copy
    // would wipe slot 1. Preparation runs last before queuing, because the entry handed on must
    // already hold the prepared actions.
    const tyTAEEvent& current = TAE_Events[0];
    if (chained()) {
        Play.Test = current.EndTest;
        Play.RemoveInfo = current.RemoveInfo;
        Play.RemoveInfo(1) = {current.Index, current.Group};
    }
    if (Prepare) {
        for (int j = 1; j <= 4; ++j)
            TAE_Prepare_Action(Play.ItemType, Play.Actions(j));
    }
    if (chained())
        TAE_Add_Entry(Play, 0);
    else
        TAE_Add_Go_Entry(0, Play, 0);
}

// The Next Event's fields every item cue writes.
tyTAEEvent& nextEvent(const cLogItem& Item)
{
    // Fills slot 1 of TAE_Events in place and returns a reference to it. EndTest, Action,
    // RemoveInfo and StopAtEnd are not touched here and keep the values of whatever item was cued
    // before, so the caller has to write the ones it depends on.
    tyTAEEvent& next = TAE_Events[1];
    next.Index = Item.Reference;
    next.Group = tgEndItem;
    next.ItemType = Item.ItemType;
    next.SegueIndex = 0;
    next.SegueCart.clear();
    next.SegueTime = 0;
    next.IsSweeper = false;
    next.FadeEntrySet = false;
    next.HDItem = nullptr;
    next.ItemLabel = 0;
    return next;
}

// Zeroes the index of all four slots but leaves the groups of slots 1 to 3 as they were. Slot 4 is
// then given the item's own reference with tgAllButKillFade, so it must be written after the loop.
void resetRemoveInfo(tyTAEEvent& Next, double Reference)
{
    for (int j = 1; j <= 4; ++j)
        Next.RemoveInfo(j).Index = 0;
    Next.RemoveInfo(4) = {Reference, tgAllButKillFade};
}

// Writes the remaining Next Event fields for items that become current and later end.
// EstimatedLength comes from the caller: 0 for an absolute time, ExtroOverride for commands,
// social posts and waited-for splits. StopAtEnd is only ever raised here; for other end types it
// stays as it was.
void itemTail(tyTAEEvent& Next, const cLogItem& Item, float EstimatedLength)
{
    for (int i = 1; i <= 2; ++i) {
        Next.HardwareEndTestNumber(i) = CInt(Item.HardwareEndTestNumber(i));
        Next.HardwareEndTestState(i) = CInt(Item.HardwareEndTestState(i));
    }
    Next.EarlyDeath = 0;
    Next.StartTime = {0, 0};
    Next.EstimatedLength = EstimatedLength;
    if (Item.ActualEndType == etStop)
        Next.StopAtEnd = true;
}

// Turns an action into a clock test, with the day in Param(3) and the seconds since midnight in
// Param(4). A lead time can push the seconds below zero, so one day is borrowed: an item at second
// 1 with a lead of 2 gives -1, which becomes second 86399 of the day before. Only one day is
// borrowed, and values of 86400 or more pass unchanged.
void setAbTime(tyTAEAction& Test, double Day, double Seconds, double Reference)
{
    if (Seconds < 0) {
        Day -= 1;
        Seconds += 86400;
    }
    Test.Code = ttAbTime;
    Test.Param(3) = Day;
    Test.Param(4) = Seconds;
    Test.LogRef = Reference;
}

} // namespace

// Queues an item that waits for a date and time. One entry makes it active, one flags the time as
// reached, and two earlier ones pre-cue and cue the following item. GO gets the same cue and flag
// actions, so the wait can also be ended by hand. A null item returns 0 with nothing queued.
int32_t TAE_Cue_Ab_Time(const std::shared_ptr<cLogItem>& LogItem)
{
    if (!LogItem)
        return 0;
    traceStart(QStringLiteral("TAE_Cue_Ab_Time"));
    const cLogItem& it = *LogItem;
    const double ref = it.Reference;
    const tyTAEEvent& current = TAE_Events[0];
    const bool isChained = chained();

    tyTAEEntry e = itemEntry(it, tgPerform, tgPerform);
    e.Actions(1) = makeActive(ref);
    if (isChained) {
        e.Test = current.EndTest;
        e.RemoveInfo = current.RemoveInfo;
        e.RemoveInfo(4) = {current.Index, current.Group};
    }
    TAE_Add_Entry(e, 0);

    // The same record goes on as the entry that flags the time reached.
    e.Group = tgEndItem;
    // From here e is reused, not rebuilt: the action keeps the parameters and LogRef set by
    // makeActive, and only its code changes. When chained, RemoveInfo slots 2 to 4 also stay as
    // filled for the first entry.
    e.Disabled = true;
    setAbTime(e.Test, it.ItemDate, it.ItemTime, ref);
    e.Actions(1).Code = taFlagABTimeReached;
    if (!isChained)
        e.Actions(2).Code = taHideStatusBar;
    e.RemoveInfo(1) = {ref, tgEndItem};
    TAE_Add_Entry(e, 0);

    tyTAEEntry go = itemEntry(it, tgCueNext, tgCueNext | tgPreCueNext);
    go.Actions(1).Code = taCueNextItem;
    TAE_Add_Go_Entry(1, go, 0);
    tyTAEEntry flag = itemEntry(it, tgEndItem, tgEndItem);
    flag.Actions(1).Code = taFlagABTimeReached;
    TAE_Add_Go_Entry(1, flag, 0);

    // A positive PreCueOverride wins over the station's PreCueSeconds, and without settings the
    // lead is 0. For an item at 3600 with PreCueSeconds 10 and no override, pre-cue is due at 3590
    // and cue at 3598. With an override of 5 both are due at 3595, since the cue entry below uses
    // the same override and falls back to 2 seconds.
    const float preCueLead =
        it.PreCueOverride > 0
            ? it.PreCueOverride
            : static_cast<float>(gTAE.StationSettings ? gTAE.StationSettings->PreCueSeconds : 0);
    tyTAEEntry preCue = itemEntry(it, tgPreCueNext, tgPreCueNext);
    preCue.Disabled = true;
    setAbTime(preCue.Test, it.ItemDate, it.ItemTime - preCueLead, ref);
    preCue.Actions(1).Code = taPreCueNextItem;
    TAE_Add_Entry(preCue, 0);

    tyTAEEntry cue = itemEntry(it, tgCueNext, tgCueNext | tgPreCueNext);
    cue.Disabled = true;
    setAbTime(cue.Test, it.ItemDate, it.ItemTime - (it.PreCueOverride > 0 ? it.PreCueOverride : 2.0f), ref);
    cue.Actions(1).Code = taCueNextItem;
    TAE_Add_Entry(cue, 0);

    if (clsTAE)
        clsTAE->NextReference = ref;
    tyTAEEvent& next = nextEvent(it);
    // The event ends on ttABTR and not on a clock test of its own. The date and time travel in
    // Action instead, in Param(3) and Param(4), the same slots setAbTime uses.
    next.EndTest = TAE_NoAction;
    next.EndTest.Code = ttABTR;
    next.EndTest.LogRef = ref;
    next.Action.Code = taWaitForAbTime;
    next.Action.Param(3) = it.ItemDate;
    next.Action.Param(4) = it.ItemTime;
    next.Action.LogRef = ref;
    resetRemoveInfo(next, ref);
    itemTail(next, it, 0);
    traceFinish(QStringLiteral("TAE_Cue_Ab_Time"));
    return 0;
}

// Queues a hardware line to fire at the current item's end. It does not become the Next Event:
// TAE_Events[1] is left alone, the line is marked played by the first action of its own entry, and
// only NextReference moves on to it.
int32_t TAE_Cue_Hardware_Event(const std::shared_ptr<cLogItem>& LogItem)
{
    if (!LogItem)
        return 0;
    traceStart(QStringLiteral("TAE_Cue_Hardware_Event"));
    const cLogItem& it = *LogItem;
    const tyTAEEvent& current = TAE_Events[0];
    tyTAEEntry e = itemEntry(it, tgPerform, current.Group);
    e.Actions(1).Code = taMarkItemPlayed;
    e.Actions(1).LogRef = it.Reference;
    e.Actions(2).Code = taSetClearHardware;
    e.Actions(2).Param(1) = it.Information(1);
    e.Actions(2).Param(2) = it.Information(2);
    e.Actions(3).Code = taFlagHardwareDone;
    if (current.EndTest.Code == 0) {
        // Nothing is current: an empty test would mark a free slot and the
        // line would be lost, so it waits for GO instead.
        e.Test = TAE_NoAction;
        TAE_Add_Go_Entry(0, e, 0);
    } else {
        e.Test = current.EndTest;
        TAE_Add_Entry(e, 0);
    }
    if (clsTAE)
        clsTAE->NextReference = it.Reference;
    traceFinish(QStringLiteral("TAE_Cue_Hardware_Event"));
    return 0;
}

namespace {

// Shared body for commands and social posts. The play entry makes the item active, pre-cues the
// following item and then performs the work, in that action order. The item ends on a done test,
// and the entry that cues the following item waits on a copy of the same test. GO carries an
// action that sets the done state directly.
int32_t cueCommandOrSocial(const std::shared_ptr<cLogItem>& LogItem, bool Social)
{
    if (!LogItem)
        return 0;
    const char* name = Social ? "TAE_Cue_Social_Event" : "TAE_Cue_Command_Event";
    traceStart(QLatin1String(name));
    const cLogItem& it = *LogItem;
    const double ref = it.Reference;

    tyTAEEntry play = itemEntry(it, tgPerform, tgPerform);
    play.Actions(1) = makeActive(ref);
    play.Actions(2).Code = taPreCueNextItem;
    tyTAEAction& perform = play.Actions(3);
    perform.Code = Social ? taPerformSocialPost : taPerformCommand;
    perform.ItemReference = it.CommandText.trimmed();
    perform.LogRef = ref;
    if (Social) {
        perform.Text1 = it.InformationString(1).trimmed();
    } else {
        perform.Text4 = it.ItemKey.trimmed();
        // A nonzero Information(1) adds the done flag to the play entry itself, so the command
        // counts as done as soon as it has been issued. The copy keeps the command text, key and
        // LogRef, and only the code is replaced. With 0 nothing in this entry flags it done.
        if (it.Information(1) != 0) {
            play.Actions(4) = perform;
            play.Actions(4).Code = taFlagCommandDone;
        }
    }
    addPlay(play, true);

    tyTAEEntry go = itemEntry(it, tgEndItem, tgEndItem);
    go.Actions(1).Code = Social ? taSetCurrentDone : taFlagCommandDone;
    go.Actions(1).LogRef = ref;
    TAE_Add_Go_Entry(1, go, 0);

    tyTAEAction endTest = TAE_NoAction;
    endTest.Code = Social ? ttItemDone : ttCommandDone;
    endTest.ItemReference = it.CommandText;
    endTest.Text4 = it.ItemKey;
    endTest.LogRef = ref;
    if (Social)
        endTest.Text1 = it.InformationString(1);
    tyTAEEntry cue = itemEntry(it, tgCueNext, tgCueNext | tgPreCueNext);
    cue.Disabled = true;
    cue.Test = endTest;
    cue.Actions(1).Code = taCueNextItem;
    TAE_Add_Entry(cue, 0);

    if (clsTAE)
        clsTAE->NextReference = ref;
    tyTAEEvent& next = nextEvent(it);
    next.EndTest = endTest;
    // Only the event's copy of the test loses the text; the cue entry was queued above with it,
    // and next.Action gets it again for social posts.
    next.EndTest.Text1.clear();
    next.Action = TAE_NoAction;
    next.Action.Code = perform.Code;
    next.Action.ItemReference = it.CommandText;
    next.Action.Text4 = it.ItemKey;
    next.Action.LogRef = ref;
    if (Social)
        next.Action.Text1 = it.InformationString(1);
    next.HDItem = it.HDItem;
    resetRemoveInfo(next, ref);
    itemTail(next, it, it.ExtroOverride);
    traceFinish(QLatin1String(name));
    return 0;
}

// The action and test codes that differ between the kinds of split item. The defaults are what an
// unknown kind receives.
struct SplitCodes {
    int32_t Start = 0, Done = 0, EndTest = ttNoTest, Dump = 0;
};

// Kind 0 is an ad break, 1 a cart and 2 a cart group. For a group the dump action also depends on
// the split dialect. Any other kind is not rejected: it gets codes of 0 and ttNoTest, and the
// caller still queues its entries.
SplitCodes splitCodes(int32_t Kind)
{
    switch (Kind) {
    case 0:
        return {taStartSplAd, taSetSplAdDone, ttSplAdEnd, taDumpAdBreak};
    case 1:
        return {taStartSplCart, taSetSplCartDone, ttSplCartEnd, taKillSplitOutput};
    case 2:
        return {taStartSplGroup, taSetSplGroupDone, ttSplGrpEnd,
                split::dialect1() ? taDumpCartGroup : taKillSplitOutput};
    default:
        return {};
    }
}

} // namespace

int32_t TAE_Cue_Command_Event(const std::shared_ptr<cLogItem>& LogItem)
{
    return cueCommandOrSocial(LogItem, false);
}

int32_t TAE_Cue_Social_Event(const std::shared_ptr<cLogItem>& LogItem)
{
    return cueCommandOrSocial(LogItem, true);
}

// Queues the start of a split item in one of two ways. With SplitWaitForEnd the item becomes the
// Next Event and holds the log until its end test is met. Without it, or without station settings,
// the item is only started and marked played, and the log moves on at once.
int32_t TAE_Cue_Split_Item(const std::shared_ptr<cLogItem>& LogItem, int32_t Kind)
{
    if (!LogItem)
        return 0;
    traceStart(QStringLiteral("TAE_Cue_Split_Item"));
    const cLogItem& it = *LogItem;
    const double ref = it.Reference;
    const auto& s = gTAE.StationSettings;
    const bool wait = s && s->SplitWaitForEnd;
    const SplitCodes codes = splitCodes(Kind);

    tyTAEEntry play = itemEntry(it, tgPerform, tgPerform);
    tyTAEAction& startAction = play.Actions(1);
    startAction.Code = codes.Start;
    startAction.Param(1) = it.ItemDate;
    startAction.Param(2) = it.ItemTime;
    startAction.Param(3) = it.Information(1);
    startAction.Cart = it.HDReference;
    if (wait) {
        play.Actions(2) = makeActive(ref);
    } else {
        play.Actions(2).Code = taMarkItemPlayed;
        play.Actions(2).LogRef = ref;
    }
    play.Actions(4).Code = taMarkAudioPlaying;
    // startAction refers into play, and addPlay passes that same action to TAE_Prepare_Action. The
    // copy keeps the values as set here for the Next Event below.
    const tyTAEAction startCopy = startAction;
    addPlay(play, true);

    if (wait) {
        tyTAEEntry cue = itemEntry(it, tgCueNext, tgCueNext | tgPreCueNext);
        cue.Actions(1).Code = taCueNextItem;
        TAE_Add_Go_Entry(1, cue, 0);
        tyTAEEntry done = itemEntry(it, tgEndItem, tgEndItem);
        done.Actions(1).Code = codes.Done;
        done.Actions(1).LogRef = ref;
        TAE_Add_Go_Entry(1, done, 0);
        // s needs no null check here, because wait can only be true when settings exist.
        if (s->SplitDumpOnGo) {
            tyTAEEntry dump = itemEntry(it, tgKill, tgKill);
            tyTAEAction& d = dump.Actions(1);
            d.Code = splitCodes(Kind).Dump;
            d.LogRef = ref;
            // Each kind is identified by the same value its start action used: a break by date and
            // time, a cart by its reference, a group by Information(1) in Param(3).
            if (Kind == 0) {
                d.Param(1) = it.ItemDate;
                d.Param(2) = it.ItemTime;
            } else if (Kind == 1) {
                d.Cart = it.HDReference;
            } else if (Kind == 2) {
                d.Param(3) = it.Information(1);
            }
            TAE_Add_Go_Entry(1, dump, 0);
        }
        tyTAEEntry preCue = itemEntry(it, tgPreCueNext, tgPreCueNext);
        preCue.Disabled = true;
        preCue.Actions(1).Code = taPreCueNextItem;
        TAE_Add_Entry(preCue, 0);
        if (clsTAE)
            clsTAE->NextReference = ref;
        tyTAEEvent& next = nextEvent(it);
        next.EndTest = TAE_NoAction;
        next.EndTest.Code = codes.EndTest;
        next.EndTest.LogRef = ref;
        next.Action.Code = startCopy.Code;
        next.Action.Param(1) = startCopy.Param(1);
        next.Action.Param(2) = startCopy.Param(2);
        next.Action.Param(3) = startCopy.Param(3);
        next.Action.Cart = startCopy.Cart;
        resetRemoveInfo(next, ref);
        itemTail(next, it, it.ExtroOverride);
    } else {
        if (clsTAE)
            clsTAE->NextReference = ref;
        tyTAEEntry cue = itemEntry(it, tgCueNext, tgCueNext | tgPreCueNext);
        cue.Actions(1).Code = taCueNextItem;
        TAE_Add_Entry(cue, 0);
        // itemTail is not called on this path, so the stop is put straight on TAE_Events[1], whose
        // other fields stay as they were.
        if (it.ActualEndType == etStop)
            TAE_Events[1].StopAtEnd = true;
    }
    traceFinish(QStringLiteral("TAE_Cue_Split_Item"));
    return 0;
}

// Queues an hour start, which changes mode and show and is marked played in the same entry. The
// Next Event gets an empty end test that carries only the LogRef, since the item has no running
// time to wait for.
int32_t TAE_Cue_Hour_Start(const std::shared_ptr<cLogItem>& LogItem)
{
    if (!LogItem)
        return 0;
    traceStart(QStringLiteral("TAE_Cue_Hour_Start"));
    const cLogItem& it = *LogItem;
    const double ref = it.Reference;
    tyTAEEntry play = itemEntry(it, tgPerform, tgPerform);
    tyTAEAction& hour = play.Actions(1);
    hour.Code = taHourStart;
    hour.LogRef = ref;
    hour.Param(1) = it.Information(1);
    hour.Param(2) = it.ItemFlags;
    // Show and title share one string because the action has a single ItemReference. Command text
    // Morning with title News gives Show="Morning" Title="News", which performStationAction splits
    // again by those two names, so both sides must change together.
    hour.ItemReference = QStringLiteral("Show=\"") + cGeneralFunctions::EscapeText(it.CommandText) +
                         QStringLiteral("\" Title=\"") + cGeneralFunctions::EscapeText(it.ItemTitle) +
                         QLatin1Char('"');
    hour.Text4 = it.ItemKey;
    hour.OnFirstPass = true;
    play.Actions(2).Code = taMarkItemPlayed;
    play.Actions(2).LogRef = ref;
    addPlay(play, false);

    if (clsTAE)
        clsTAE->NextReference = ref;
    tyTAEEvent& next = nextEvent(it);
    next.EndTest = TAE_NoAction;
    next.EndTest.LogRef = ref;
    next.Action.Code = taHourStart;
    // Cleared explicitly, because itemTail is not used here and a value from an earlier item would
    // otherwise remain.
    next.StopAtEnd = false;
    if (hasOnAirControl() && gTAE.Log) {
        trace(QStringLiteral("Have On-Air Control so Removing Play Markers"), 5, 0);
        gTAE.Log->RemoveLogItemsPlayMarkers(ref, false);
    }
    traceFinish(QStringLiteral("TAE_Cue_Hour_Start"));
    return 0;
}

// ---- Actions that hand work to the station ----

bool performStationAction(const tyTAEAction& a)
{
    switch (a.Code) {
    case taPerformCommand:
        trace(QStringLiteral("TAEPerform:PerformCommand"));
        // The command is sent as pending under a key built from "TAE:" and the log reference,
        // which ties the request to its log line. The done flag is not set here.
        if (gTAE.Network)
            gTAE.Network->PerformCommandPending(
                a.ItemReference, QStringLiteral("TAE:") + cGeneralFunctions::DoubleToString(a.LogRef));
        return false;
    case taSetClearHardware:
        trace(QStringLiteral("TAEPerform:PerformHardware"));
        if (gTAE.Hooks)
            gTAE.Hooks->PerformHardwareLine(a.Param(1), a.Param(2));
        return false;
    case taPerformSocialPost:
        trace(QStringLiteral("TAEPerform:PerformSocial"));
        if (gTAE.Network)
            gTAE.Network->SendSocialMessage(a.ItemReference, a.Text1);
        // Set even when there is no network, so a post that could not be sent does not hold up the
        // log.
        TAE_Events[0].ItemDone = true;
        return false;
    case taHourStart: {
        trace(QStringLiteral("TAEPerform:HourStart"));
        // Both bits must be set: flags of 6 or 7 pass, while 2 or 4 alone do not.
        if ((controlFlags() & 6) == 6)
            TAE_SplitLengthsWanted = 1;
        if (clsTAE && gTAE.Log)
            clsTAE->CurrentHourStart = gTAE.Log->GetHourStartSD(a.LogRef);
        // The text was written escaped; the reader that unescapes keeps a
        // show name free of escapes.
        const QString show = kzGeneral::GetParameterValueEx(a.ItemReference, QStringLiteral("Show"));
        QString title = kzGeneral::GetParameterValueEx(a.ItemReference, QStringLiteral("Title"));
        // An hour start without a title shows the show name in its place.
        if (title.isEmpty())
            title = show;
        if (clsTAE) {
            clsTAE->ShowName = show;
            clsTAE->ShowTitle = title;
        }
        const int32_t mode = CLng(a.Param(1));
        // Param(2) holds the item's flags, and any bit above the lowest 15 asks for the auto fade:
        // 0x8000 gives true, 0x7FFF gives false.
        const bool autoFade = (CLng(a.Param(2)) & ~0x7FFF) != 0;
        if (frmTAE) {
            // ChangeMode is given local variables for the index and the take flag, and their
            // values are not read afterwards. The show name and title are stored before this call,
            // so they are already current while the mode changes.
            double index = a.LogRef;
            bool take = false;
            frmTAE->ChangeMode(index, mode, autoFade, 4, true, take);
        }
        if (gTAE.Hooks)
            gTAE.Hooks->NotifyShowChange(show, title);
        if (gTAE.Network)
            gTAE.Network->SendLogMode(0);
        return false;
    }
    case taHideStatusBar:
        trace(QStringLiteral("TAEPerform:HideStatusMessage"));
        if (frmTAE)
            frmTAE->RaiseClearStatusMessage(srCartAudio);
        return false;
    case taDisplayDebugMessage:
        trace(QStringLiteral("TAEPerform:Message"));
        if (gTAE.ShowMessage)
            gTAE.ShowMessage(QStringLiteral("TAE Test Message"),
                             QStringLiteral("TAE - Test Message.\nTAE_Perform_Action Reports : ") +
                                 kzos::DoubleToString(a.Param(1)).trimmed());
        return false;
    default:
        return false;
    }
}

} // namespace TAEFunctions
