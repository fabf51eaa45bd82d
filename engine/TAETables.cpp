// The engine's module state, its lifecycle, the active table, the GO lists
// and the mark-played queue.
#include "engine/TAEFunctions.h"
#include "engine/cTAEWindowLogic.h"

#include "general/kzGeneral.h"
#include "platform/gadwall/cDateTimeFunctions.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/VbNumbers.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"

#include <cmath>

namespace TAEFunctions {

// Holds the engine's shared tables and events, with the routines that fill, clear and reset them.
// Entries sit in fixed arrays numbered from 1, where a Test.Code of 0 marks a free slot; clearing
// blanks a slot in place and shifts nothing, so the other slot numbers stay good. TAE_Add_Entry
// and TAE_Add_Go_Entry check the test and share addTo, while TAE_Remove_Entry and
// TAE_Remove_Go_Entry also clear the entries named in RemoveInfo. TAE_Initialise makes clsTAE and
// the blank templates before TAE_Reset copies them into the tables.
tyTAEEnvironment gTAE;
bool gForceDisplayUpdate = false;
bool gCreateAdvertRecLogs = false;

std::shared_ptr<cTAEState> clsTAE;
tyArray1<tyTAEEntry, kActiveSlots> TAE_Active;
// The highest slot filled so far, not the number of live entries: clearing an entry leaves it
// unchanged, so loops up to it must skip free slots.
int16_t TAE_ActiveCount = 0;
tyArray1<tyTAEEntry, kGoSlots> TAE_GoList[2];
int16_t TAE_GoCount[2] = {0, 0};
tyArray1<tyTAEEntry, kGoSlots> TAE_GoWork[2];
tyTAEEvent TAE_Events[2];
std::shared_ptr<cLogItem> TAE_PreCuedItem;
std::shared_ptr<cLogItem> TAE_PreCuedSweeper;
tyArray1<tyTAEMarkPlayed, kMarkPlayedSlots> TAE_MarkPlayedQueue;
// True while TAE_Add_Entry works on the active table; each way out of that function has to set it
// back.
bool TAE_TableBusy = false;
int16_t TAE_CurrentPlayer = 0;
tyTAEEntry TAE_EmptyEntry;
tyTAEAction TAE_EmptyAction;
tyTAEAction TAE_NoAction;
tyTAERemoveInfo TAE_EmptyRemoveInfo;
cTAEWindowLogic* frmTAE = nullptr;

namespace detail {

kzos::tySplitDate now()
{
    return gTAE.Now ? gTAE.Now() : cDateTimeFunctions::NowSplitDate();
}

bool tracing(int32_t Level)
{
    // An installed Trace hook receives messages of every level; the debug level filters only when
    // there is no hook.
    return gTAE.Trace || kzGeneral::DebugLevelKept(Level);
}

void trace(const QString& Message, int32_t Level, int32_t Indent)
{
    if (gTAE.Trace)
        gTAE.Trace(Message, Level, Indent);
    else
        kzGeneral::WriteDebugLog(Message, Level, Indent);
}

void traceStart(QAnyStringView Name)
{
    trace([&] { return QStringLiteral("Start TAEFunctions:") + Name.toString(); }, 10, 1);
}

void traceFinish(QAnyStringView Name, QAnyStringView Tail)
{
    trace([&] { return QStringLiteral("Finish TAEFunctions:") + Name.toString() + Tail.toString(); }, 10, 2);
}

void traceExit(QAnyStringView Name, QAnyStringView Reason)
{
    trace(
        [&] {
            return QStringLiteral("Exit TAEFunctions:") + Name.toString() + QStringLiteral(" - ") +
                   Reason.toString();
        },
        10, 2);
}

ITAEPlayer* player(int32_t P)
{
    // Players are numbered from 1, and a number out of range or a missing player set gives null,
    // so callers must test the result.
    return gTAE.Players && P >= 1 && P <= gTAE.Players->Count() ? gTAE.Players->Item(P) : nullptr;
}

void sendToNetwork(const QString& Line)
{
    if (gTAE.Network)
        gTAE.Network->SendMessageToNetwork(Line, true, false);
}

bool hasOnAirControl()
{
    if (!gTAE.Log)
        return false;
    const auto control = gTAE.Log->OnAirControl();
    return control && control->HasOnAirControl();
}

int32_t controlFlags()
{
    if (!gTAE.Log)
        return 0;
    const auto control = gTAE.Log->OnAirControl();
    return control ? control->ControlFlags() : 0;
}

bool isAudio(int32_t ItemType, bool IncludeSplitItems)
{
    return gTAE.Log && gTAE.Log->IsLogItemAudio(ItemType, IncludeSplitItems);
}

float secondsSince(const kzos::tySplitDate& Since)
{
    const auto n = now();
    // The day difference carries the count over midnight: from 86390 on one day to 5 on the next
    // is 86400 + 5 - 86390 = 15 seconds.
    return CSng((static_cast<double>(n.day) - Since.day) * kzos::kSecondsPerDay +
                (static_cast<double>(n.seconds) - Since.seconds));
}

kzos::tySplitDate addSeconds(const kzos::tySplitDate& Date, double Seconds)
{
    double total = static_cast<double>(Date.seconds) + Seconds;
    // Rounding down makes negative steps work as well: 10 seconds plus -20 is -10, which gives -1
    // day and 86390 seconds.
    const double days = std::floor(total / kzos::kSecondsPerDay);
    total -= days * kzos::kSecondsPerDay;
    return {Date.day + static_cast<int32_t>(days), static_cast<float>(total)};
}

QString testCart(const QString& Cart)
{
    return Cart.contains(QLatin1Char('|')) ? QString() : Cart;
}

void refreshWindow()
{
    if (frmTAE && frmTAE->IsVisible())
        frmTAE->RefreshView();
}

bool isPlayerTest(int32_t Code)
{
    // These tests need a player or a cart to look at. A code left out of this list passes
    // TAE_Test_Is_Valid without either.
    switch (Code) {
    case ttCartState:
    case ttCartFading:
    case ttCartFade:
    case ttRelTime:
    case ttCartDead:
    case ttCartDying:
    case ttIntroStart:
    case ttIntroEnd:
    case ttExtro:
    case ttCueNext:
        return true;
    default:
        return false;
    }
}

QString vbBool(bool Value)
{
    return Value ? QStringLiteral("True") : QStringLiteral("False");
}

void playerRange(int32_t ItemType, int16_t& First, int16_t& Last)
{
    // The defaults go in first, so both results are set even without station settings or for an
    // item type that has no range of its own.
    First = gTAE.AudioSettings.DefaultPlayerFirst;
    Last = gTAE.AudioSettings.DefaultPlayerLast;
    const auto& s = gTAE.StationSettings;
    if (!s)
        return;
    switch (ItemType) {
    case itCart:
    case itLink:
    case itNewsStory:
    case itNewsAudio:
        First = s->CartPlayerFirst;
        Last = s->CartPlayerLast;
        break;
    case itAdvertBreak:
        First = s->AdvertPlayerFirst;
        Last = s->AdvertPlayerLast;
        break;
    case itSong:
        First = s->SongPlayerFirst;
        Last = s->SongPlayerLast;
        break;
    case itVoiceLink:
        First = s->VoiceLinkPlayerFirst;
        Last = s->VoiceLinkPlayerLast;
        break;
    default:
        break;
    }
}

QString isoDateTime(double Day, double Seconds)
{
    return kzGeneral::FormatISODateTime({CLng(Day), CSng(Seconds)});
}

} // namespace detail

using namespace detail;

// ---- Lifecycle ----

void TAE_Initialise()
{
    clsTAE = std::make_shared<cTAEState>();
    // The log gets the same state object that the engine keeps, so both see one state. Without a
    // log the set-up still goes on.
    if (gTAE.Log)
        gTAE.Log->setTempoAudioEngine(clsTAE);
    else
        trace(QStringLiteral("Exit TAEFunctions:TAE_Initialise - no Station Database"), 5, 0);
    // The templates must be ready before TAE_Reset, which copies TAE_EmptyEntry into the slots.
    TAE_EmptyAction = tyTAEAction{};
    TAE_NoAction = TAE_EmptyAction;
    TAE_NoAction.Code = taNoAction;
    TAE_EmptyRemoveInfo = tyTAERemoveInfo{};
    TAE_EmptyEntry = tyTAEEntry{};
    TAE_Reset();
}

void TAE_Reset()
{
    // Blanks the slots but leaves the counts alone, as addTo reuses free slots below them. The
    // mark-played queue is not cleared here, so waiting reports stay in it.
    for (int i = 1; i <= kActiveSlots; ++i)
        TAE_Active(i) = TAE_EmptyEntry;
    for (int i = 1; i <= kGoSlots; ++i) {
        TAE_GoList[0](i) = TAE_EmptyEntry;
        TAE_GoList[1](i) = TAE_EmptyEntry;
    }
    TAE_Clear_Events();
    if (clsTAE) {
        clsTAE->SetMode(tmStandby, false);
        clsTAE->CurrentHourStart = {0, 0};
        clsTAE->ShowName.clear();
        clsTAE->ShowTitle.clear();
        clsTAE->CurrentReference = 0;
        clsTAE->PreCueReference = 0;
    }
    TAE_CurrentPlayer = 0;
    if (frmTAE)
        frmTAE->RefreshView();
}

namespace {

void unloadLoaded(const QString& Cart, double LogRef)
{
    if (!gTAE.Players)
        return;
    const int32_t p = gTAE.Players->FindLoadedPlayer(Cart, LogRef);
    if (p != 0) {
        if (ITAEPlayer* player = gTAE.Players->Item(p))
            player->Clear();
    }
}

void notPlaying(double Reference)
{
    // The log is told only by the system that has on-air control; hasOnAirControl also proves that
    // gTAE.Log is set before it is used here.
    if (hasOnAirControl() && Reference > 0)
        gTAE.Log->SetLogItemPlaying(Reference, 0);
}

} // namespace

void TAE_Clear_Events()
{
    for (int e = 0; e < 2; ++e) {
        tyTAEEvent& ev = TAE_Events[e];
        notPlaying(ev.Index);
        if (ev.Action.Code == taCartAction)
            unloadLoaded(ev.Action.Cart, ev.Action.LogRef);
        else if (ev.Action.Code == taAutoHook)
            unloadLoaded(QString(), ev.Action.LogRef);
        // Only the second event sends a dump line for a split start; the first event, the current
        // one, is blanked without it.
        if (e == 1) {
            if (ev.Action.Code == taStartSplAd)
                sendToNetwork(QStringLiteral("LOG DUMP ") +
                              isoDateTime(kzos::roundHalfEven(ev.Action.Param(1)), ev.Action.Param(2)));
            else if (ev.Action.Code == taStartSplGroup)
                sendToNetwork(QStringLiteral("CG DUMP ") + kzos::DoubleToString(ev.Action.Param(3)));
        }
        // Blanked last, because the unload and the dump lines above read the event's action.
        ev = tyTAEEvent{};
    }
    // The loop holds the addresses of the two globals, so the reset at its end empties the globals
    // themselves and not copies.
    for (auto* item : {&TAE_PreCuedItem, &TAE_PreCuedSweeper}) {
        const auto& it = *item;
        if (it && it->Reference > 0) {
            if (!it->HDReference.isEmpty())
                unloadLoaded(item == &TAE_PreCuedItem ? QString() : it->HDReference, it->Reference);
            if (it->ItemType == itSplitAdvertBreak)
                sendToNetwork(QStringLiteral("LOG DUMP ") + isoDateTime(it->ItemDate, it->ItemTime));
            else if (it->ItemType == itSplitCartGroup)
                sendToNetwork(QStringLiteral("CG DUMP ") +
                              kzos::DoubleToString(static_cast<double>(CSng(it->Information(1)))));
            notPlaying(it->Reference);
        }
        item->reset();
    }
    if (clsTAE) {
        clsTAE->NextTimePointTime = {0, 0};
        clsTAE->NextTimePointReference = 0;
    }
}

void TAE_Terminate()
{
    if (!clsTAE)
        return;
    // A fresh state replaces the old one rather than null, so the log keeps an object to read. The
    // tables and events are not touched.
    clsTAE = std::make_shared<cTAEState>();
    if (gTAE.Log)
        gTAE.Log->setTempoAudioEngine(clsTAE);
}

void TAE_Forget()
{
    // Drops everything without side effects outside the module: unlike TAE_Clear_Events it clears
    // no player, sends no network line and reports nothing to the log. It also zeroes the counts
    // and blanks TAE_GoWork, which TAE_Reset does not do.
    clsTAE.reset();
    for (int i = 1; i <= kActiveSlots; ++i)
        TAE_Active(i) = tyTAEEntry{};
    for (int l = 0; l < 2; ++l) {
        for (int i = 1; i <= kGoSlots; ++i) {
            TAE_GoList[l](i) = tyTAEEntry{};
            TAE_GoWork[l](i) = tyTAEEntry{};
        }
        TAE_GoCount[l] = 0;
    }
    TAE_ActiveCount = 0;
    TAE_Events[0] = tyTAEEvent{};
    TAE_Events[1] = tyTAEEvent{};
    TAE_PreCuedItem.reset();
    TAE_PreCuedSweeper.reset();
    for (int i = 1; i <= kMarkPlayedSlots; ++i)
        TAE_MarkPlayedQueue(i) = tyTAEMarkPlayed{};
    TAE_TableBusy = false;
    TAE_CurrentPlayer = 0;
    gForceDisplayUpdate = false;
    gCreateAdvertRecLogs = false;
}

// ---- Tables ----

bool TAE_Test_Is_Valid(const tyTAEAction& Test)
{
    if (!isPlayerTest(Test.Code))
        return true;
    // Only the low byte is the player number: 258 means player 2, and 256 means 0, which is valid
    // only with a cart.
    const int32_t p = CLng(Test.Param(1)) & 0xFF;
    const int32_t count = gTAE.Players ? gTAE.Players->Count() : 0;
    if (p > count)
        return false;
    return p > 0 || !Test.Cart.isEmpty();
}

namespace {

// The shared add of the active table and the GO lists: the first free slot
// from StartIndex, else the slot after the count, else once more from slot 1.
bool addTo(tyTAEEntry* table, int16_t& count, int limit, const tyTAEEntry& Entry, int16_t StartIndex,
           const char* tableName)
{
    // Returns false when the entry was stored and true when it was lost. A start beyond the count
    // is taken as it stands: with a count of 3 and a start of 5, slot 5 is filled, the count
    // becomes 5 and slot 4 stays free for a later add.
    for (;;) {
        int i = StartIndex < 1 ? 1 : StartIndex;
        while (i <= count) {
            if (table[i - 1].Test.Code == 0) {
                table[i - 1] = Entry;
                return false;
            }
            ++i;
        }
        if (i <= limit) {
            table[i - 1] = Entry;
            count = static_cast<int16_t>(i);
            return false;
        }
        // Setting the start to 1 allows just one more pass; if that fails too, the code falls
        // through to the trace and ends.
        if (StartIndex > 1) {
            StartIndex = 1;
            continue;
        }
        // A lost entry can be a lost start or a lost played report: say so.
        trace(
            [&] {
                return QStringLiteral("TAEFunctions:%1 full - entry %2 group %3 dropped")
                    .arg(QLatin1String(tableName), kzos::DoubleToString(Entry.Index))
                    .arg(Entry.Group);
            },
            5, 0);
        return true;
    }
}

} // namespace

bool TAE_Add_Entry(const tyTAEEntry& Entry, int16_t StartIndex)
{
    TAE_TableBusy = true;
    // A refused test returns true, the same answer as a full table, but leaves no trace message.
    if (!TAE_Test_Is_Valid(Entry.Test)) {
        TAE_TableBusy = false;
        return true;
    }
    const bool result =
        addTo(TAE_Active.v.data(), TAE_ActiveCount, kActiveSlots, Entry, StartIndex, "Active");
    refreshWindow();
    TAE_TableBusy = false;
    return result;
}

bool TAE_Add_Go_Entry(int16_t List, const tyTAEEntry& Entry, int16_t StartIndex)
{
    if (List < 0 || List > 1)
        return true;
    if (!TAE_Test_Is_Valid(Entry.Test))
        return true;
    const bool result = addTo(TAE_GoList[List].v.data(), TAE_GoCount[List], kGoSlots, Entry, StartIndex,
                              List == 0 ? "Go-Current" : "Go-Next");
    refreshWindow();
    return result;
}

void TAE_Clear_Active_Entry(int16_t Index)
{
    if (Index < 1 || Index > kActiveSlots)
        return;
    TAE_Active(Index) = TAE_EmptyEntry;
    refreshWindow();
}

void TAE_Remove_Entry(int16_t Index)
{
    if (Index < 1 || Index > kActiveSlots)
        return;
    // A copy is needed because clearing the slot also wipes the RemoveInfo that the loops below
    // read. Removal goes one level deep: the entries found are cleared, but their own RemoveInfo
    // is not followed.
    const tyTAEEntry entry = TAE_Active(Index);
    TAE_Clear_Active_Entry(Index);
    for (int j = 1; j <= 4; ++j) {
        if (entry.RemoveInfo(j).Index != 0)
            TAE_Remove_By_Info(entry.RemoveInfo(j).Index, entry.RemoveInfo(j).Group);
    }
    for (int j = 1; j <= 4; ++j) {
        if (entry.RemoveInfo(j).Index != 0) {
            TAE_Remove_Go_By_Info(0, entry.RemoveInfo(j).Index, entry.RemoveInfo(j).Group);
            TAE_Remove_Go_By_Info(1, entry.RemoveInfo(j).Index, entry.RemoveInfo(j).Group);
        }
    }
}

void TAE_Remove_By_Info(double Index, int32_t Group)
{
    // The count is read once, which is enough because clearing never moves or adds entries.
    const int16_t count = std::min<int16_t>(TAE_ActiveCount, kActiveSlots);
    for (int16_t i = 1; i <= count; ++i) {
        const tyTAEEntry& e = TAE_Active(i);
        if (e.Test.Code != 0 && e.Index == Index && TAE_Groups_Match(e.Group, Group))
            TAE_Clear_Active_Entry(i);
    }
}

void TAE_Clear_Go_Entry(int16_t List, int16_t Index)
{
    if (List < 0 || List > 1 || Index < 1 || Index > kGoSlots)
        return;
    TAE_GoList[List](Index) = TAE_EmptyEntry;
    // The work copy in the same slot goes too, so a removed entry does not live on there.
    TAE_GoWork[List](Index) = TAE_EmptyEntry;
    refreshWindow();
}

void TAE_Remove_Go_Entry(int16_t List, int16_t Index)
{
    if (List < 0 || List > 1 || Index < 1 || Index > kGoSlots)
        return;
    const tyTAEEntry entry = TAE_GoList[List](Index);
    TAE_Clear_Go_Entry(List, Index);
    for (int j = 1; j <= 4; ++j) {
        if (entry.RemoveInfo(j).Index != 0)
            TAE_Remove_By_Info(entry.RemoveInfo(j).Index, entry.RemoveInfo(j).Group);
    }
    // Only the entry's own list is searched, whereas TAE_Remove_Entry searches both GO lists.
    for (int j = 1; j <= 4; ++j) {
        if (entry.RemoveInfo(j).Index != 0)
            TAE_Remove_Go_By_Info(List, entry.RemoveInfo(j).Index, entry.RemoveInfo(j).Group);
    }
}

void TAE_Remove_Go_By_Info(int16_t List, double Index, int32_t Group)
{
    if (List < 0 || List > 1)
        return;
    for (int16_t i = 1; i <= kGoSlots; ++i) {
        const tyTAEEntry& e = TAE_GoList[List](i);
        if (e.Test.Code != 0 && e.Index == Index && TAE_Groups_Match(e.Group, Group))
            TAE_Clear_Go_Entry(List, i);
    }
}

void TAE_Enable_Entries(double Index)
{
    // Wakes each disabled entry with this Index, such as the set that TAE_Cue_Sweeper_Cart adds
    // under the sweeper's reference.
    auto enable = [Index](tyTAEEntry& e) {
        if (e.Index == Index && e.Test.Code != 0 && e.Disabled)
            e.Disabled = false;
    };
    for (int i = 1; i <= std::min<int>(TAE_ActiveCount, kActiveSlots); ++i)
        enable(TAE_Active(i));
    for (int l = 0; l < 2; ++l) {
        for (int i = 1; i <= std::min<int>(TAE_GoCount[l], kGoSlots); ++i)
            enable(TAE_GoList[l](i));
    }
}

bool TAE_Queue_Mark_Played(double Index, const kzos::tySplitDate& PlayedAt, float PlayedLength, int32_t Extra)
{
    // Index 0 marks a free queue slot, so zero and negative references must be kept out; the
    // negated test turns away NaN as well.
    if (!(Index > 0))
        return false;
    for (int i = 1; i <= kMarkPlayedSlots; ++i) {
        tyTAEMarkPlayed& m = TAE_MarkPlayedQueue(i);
        // The first free slot is used with no check for duplicates, so queueing a reference twice
        // takes two slots. Here true means stored, the opposite of TAE_Add_Entry.
        if (m.Index == 0) {
            m.Index = Index;
            m.PlayedAt = PlayedAt;
            m.PlayedLength = PlayedLength;
            m.Extra = Extra;
            if (frmTAE)
                frmTAE->RestartMarkDone();
            return true;
        }
    }
    trace(
        [&] {
            return QStringLiteral("TAEFunctions:TAE_Queue_Mark_Played full - played report of %1 dropped")
                .arg(kzos::DoubleToString(Index));
        },
        5, 0);
    return false;
}

} // namespace TAEFunctions
