// The action performer and the preparer: the player actions for carts, hook
// lists and fades, and the event, GO-list and item actions.
#include "engine/TAEFunctions.h"
#include "engine/TAESplit.h"
#include "engine/cTAEWindowLogic.h"

#include "platform/os/VbNumbers.h"
#include "platform/sorrel/PlayerStates.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"

namespace TAEFunctions {

using namespace detail;

namespace {

QString num(double v)
{
    return kzos::DoubleToString(v);
}

std::shared_ptr<cHDItem> getCart(const QString& Cart)
{
    return gTAE.Carts ? gTAE.Carts->GetHDItem(Cart, 3, false) : nullptr;
}

int32_t playerCount()
{
    return gTAE.Players ? gTAE.Players->Count() : 0;
}

// The player a cart or hook-list action works on: P is set, the level and
// the range chosen. Returns false when the cart text is empty.
struct PlayerChoice {
    int32_t P = 0;
    int32_t C = 0;
    float Level = 0;
    int16_t First = 0;
    int16_t Last = 0;
};

void chooseLevelAndRange(bool AutoHook, int32_t ItemType, PlayerChoice& c)
{
    const auto& a = gTAE.AudioSettings;
    if (c.P & 256) {
        c.Level = a.AltPlayLevel;
        c.P &= 255;
    } else {
        c.Level = a.PlayLevel;
    }
    c.First = a.DefaultPlayerFirst;
    c.Last = a.DefaultPlayerLast;
    if (c.P != 0)
        return;
    if (!AutoHook) {
        playerRange(ItemType, c.First, c.Last);
    } else if (a.HookPlayer > 0) {
        if (ITAEPlayer* hook = player(a.HookPlayer); hook && hook->State() == psStopped) {
            c.First = a.HookPlayer;
            c.Last = a.HookPlayer;
        }
    }
}

void findPlayer(const QString& Cart, double LogRef, PlayerChoice& c)
{
    if (c.P != 0 || !gTAE.Players)
        return;
    c.P = gTAE.Players->FindPlayer(Cart, LogRef);
    if (c.P == 0)
        c.P = gTAE.Players->FindFreePlayer(18, c.First, c.Last);
    if (c.P == 0)
        c.P = gTAE.Players->FindFreePlayer(11, c.First, c.Last);
}

void tag(int32_t p, const tyTAEAction& a)
{
    if (gTAE.Players)
        gTAE.Players->SetPlayerLogReference(p, a.LogRef, a.Text4);
}

// The duck/restore, fade-in and early-fade points of a loaded cart. A
// prepared cart ducks from its own level, a performed one from the play level.
void setLevelPoints(ITAEPlayer* pl, const tyTAEAction& a, float Level, float DuckFrom, bool ClearBeforeFadeIn)
{
    const auto& s = gTAE.AudioSettings;
    if (a.Param(5) >= 0) {
        if (a.Param(5) == 0)
            pl->SetLevelPoint(lpDuck, 0, 0, DuckFrom, s.DuckLevel, true);
        else
            pl->SetLevelPoint(lpDuck, CSng(a.Param(5) - 0.5), 0.5f, DuckFrom, s.DuckLevel, true);
        pl->SetLevelPoint(lpRestore, CSng(a.Param(6) - 0.5), 0.5f, s.DuckLevel, DuckFrom, true);
    }
    if (a.Param(7) > 0 || a.Param(8) > 0) {
        if (ClearBeforeFadeIn)
            pl->ClearLevelPoints();
        pl->SetLevelPoint(lpFadeIn, CSng(a.Param(7)), CSng(a.Param(8)), 0, Level, true);
    }
    if (a.Param(9) > 0 || a.Param(10) > 0)
        pl->SetLevelPoint(lpEarlyFade, CSng(a.Param(9)), CSng(a.Param(10)), Level, 0, true);
}

// Fills a list player from a hook-list text "n|cart|n|cart": pairs with no
// positive number or an unknown cart are passed over; a trailing number
// without its cart ends the list.
void buildHookList(ITAEPlayer* pl, const QString& Text)
{
    pl->ListRedraw(false);
    pl->ClearList();
    const QStringList parts = Text.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const double number = kzos::roundHalfEven(kzos::Val(parts.at(i)));
        if (!(number > 0))
            continue;
        const auto cart = getCart(parts.at(i + 1));
        if (!cart)
            continue;
        pl->AddToList(cart, static_cast<int32_t>(number), QString(), 0);
    }
    pl->ListRedraw(true);
}

void markHookedItems(ITAEPlayer* pl, double LogRef)
{
    auto item = gTAE.Log->GetNextLogItem(LogRef, false);
    while (item && item->ItemType != itAutoHook && item->ItemType != itHourEnd &&
           item->ItemType != itHourStart) {
        if (gTAE.Log->IsLogItemAudio(item->ItemType, false)) {
            for (int i = 1; i <= pl->ListItemCount(); ++i) {
                const tyTAEListItem li = pl->ListItem(i);
                if ((li.Flags & 2) && li.HDReference.compare(item->HDReference, Qt::CaseInsensitive) == 0) {
                    item->ItemFlags |= flNoDrop;
                    gTAE.Log->SaveLogItem(item->Reference, item);
                    break;
                }
            }
        }
        item = gTAE.Log->GetNextLogItem(item->Reference, false);
    }
}

bool performCart(int32_t ItemType, const tyTAEAction& a)
{
    PlayerChoice c;
    c.P = CInt(a.Param(1));
    c.C = CInt(a.Param(2));
    trace([&] { return QStringLiteral("TAEPerform:CartAction:%1,%2,%3").arg(c.P).arg(c.C).arg(a.Cart); }, 10,
          0);
    chooseLevelAndRange(false, ItemType, c);
    if (a.Cart.isEmpty())
        return false;
    findPlayer(a.Cart, a.LogRef, c);
    if (c.P < 1 || c.P > playerCount())
        return true;
    ITAEPlayer* pl = player(c.P);
    const float playLevel = gTAE.AudioSettings.PlayLevel;
    bool loaded = false;
    switch (c.C) {
    case pcPlay:
        loaded = pl->HoldsItem(a.Cart, a.LogRef) || pl->Load(getCart(a.Cart), c.Level);
        if (loaded) {
            tag(c.P, a);
            gForceDisplayUpdate = true;
            setLevelPoints(pl, a, c.Level, playLevel, true);
            pl->Play();
        }
        break;
    case pcPause:
        if (pl->Pause()) {
            tag(c.P, a);
            gForceDisplayUpdate = true;
            setLevelPoints(pl, a, c.Level, playLevel, false);
        }
        break;
    case pcCue:
        loaded = pl->HoldsItem(a.Cart, a.LogRef) ? pl->Load(nullptr, -1) : pl->Load(getCart(a.Cart), c.Level);
        if (loaded) {
            tag(c.P, a);
            gForceDisplayUpdate = true;
            setLevelPoints(pl, a, c.Level, playLevel, true);
        }
        break;
    case pcOpen:
        if (pl->OpenCart(getCart(a.Cart), c.Level)) {
            tag(c.P, a);
            gForceDisplayUpdate = true;
            setLevelPoints(pl, a, c.Level, playLevel, true);
        }
        break;
    case pcClose:
        pl->Clear();
        break;
    default:
        break;
    }
    return false;
}

void renameToHookList(ITAEPlayer* pl)
{
    if (auto cart = pl->HDItem())
        cart->HDReference = QStringLiteral("HookList");
}

bool performAutoHook(int32_t ItemType, const tyTAEAction& a)
{
    PlayerChoice c;
    c.P = CInt(a.Param(1));
    c.C = CInt(a.Param(2));
    trace([&] { return QStringLiteral("TAEPerform:AutoHook:%1,%2,%3").arg(c.P).arg(c.C).arg(a.Cart); }, 10,
          0);
    chooseLevelAndRange(true, ItemType, c);
    if (a.Cart.isEmpty())
        return false;
    findPlayer(QString(), a.LogRef, c);
    if (c.P < 1 || c.P > playerCount())
        return true;
    ITAEPlayer* pl = player(c.P);
    switch (c.C) {
    case pcPlay: {
        bool loaded = pl->HoldsItem(QString(), a.LogRef);
        if (!loaded) {
            buildHookList(pl, a.Cart);
            loaded = pl->Load(nullptr, -1);
            if (loaded)
                renameToHookList(pl);
        }
        if (loaded) {
            tag(c.P, a);
            gForceDisplayUpdate = true;
            if (pl->Play() && hasOnAirControl())
                markHookedItems(pl, a.LogRef);
        }
        break;
    }
    case pcPause:
        if (pl->Pause())
            tag(c.P, a);
        break;
    case pcCue: {
        bool loaded;
        if (pl->HoldsItem(a.Cart, a.LogRef)) {
            loaded = pl->Load(nullptr, -1);
        } else {
            buildHookList(pl, a.Cart);
            loaded = pl->Load(nullptr, -1);
        }
        if (loaded) {
            renameToHookList(pl);
            tag(c.P, a);
            gForceDisplayUpdate = true;
        }
        break;
    }
    case pcClose:
        pl->Clear();
        break;
    default:
        break;
    }
    return false;
}

void performFade(const tyTAEAction& a)
{
    int32_t p = CInt(a.Param(1));
    const float length = CSng(a.Param(4));
    const float start = CSng(a.Param(2));
    if (p == 0 && gTAE.Players)
        p = gTAE.Players->FindPlayer(a.Cart, a.LogRef);
    ITAEPlayer* pl = player(p);
    if (!pl || !pl->HoldsItem(a.Cart, a.LogRef))
        return;
    tyTAEEvent& current = TAE_Events[0];
    // The event holds its own copy of the cart, so the cache keeps its extro.
    if (current.HDItem && a.LogRef == current.Index)
        current.HDItem->Extro(1) = current.HDItem->TailLength(1) - length;
    if (pl->State() == psPlaying) {
        if (a.Code == taTempoGoFadeCart) {
            const float at = CSng(pl->Position() -
                                  (1.0 - gTAE.AudioSettings.DeadLevel / 100.0) * static_cast<double>(length));
            pl->FadeOut(at, length, 3);
        } else {
            pl->FadeOut(start == 0 ? pl->Position() : start, length, a.Code == taEarlyFadeCart ? 4 : 3);
        }
    } else {
        pl->Clear();
    }
}

void moveGoNext()
{
    const int16_t count = TAE_GoCount[1];
    for (int16_t i = 1; i <= count && i <= kGoSlots; ++i) {
        if (TAE_GoList[1](i).Test.Code == 0)
            continue;
        // Taken out of GO-Next only once GO-Current holds it: a full list
        // keeps the entry where it was instead of losing it.
        if (!TAE_Add_Go_Entry(0, TAE_GoList[1](i), 0))
            TAE_GoList[1](i) = TAE_EmptyEntry;
    }
}

void makeNextActive(const tyTAEAction& a)
{
    trace([&] { return QStringLiteral("TAEPerform:MakeNextActive ") + num(TAE_Events[1].Index); }, 10, 0);
    tyTAEEvent& current = TAE_Events[0];
    TAE_Queue_Mark_Played(a.Param(1), current.StartTime, secondsSince(current.StartTime), 0);
    if (a.Param(4) != 0) {
        current = TAE_Events[1];
        current.StartTime = now();
        if (clsTAE)
            clsTAE->CurrentReference = current.Index;
        TAE_Events[1] = tyTAEEvent{};
    }
    if (a.Param(2) != 0)
        moveGoNext();
    TAE_PreCuedItem.reset();
    TAE_PreCuedSweeper.reset();
    TAE_Enable_Entries(a.LogRef);
    if (clsTAE)
        clsTAE->PreCueReference = TAE_Next_PreCueable_Reference(a.LogRef);
    if (hasOnAirControl())
        gTAE.Log->SetLogItemStartTime(a.LogRef, now());
    TAE_UpdateLogTimes(false);
    if (ITAELogWindow* w = gTAE.LogWindow) {
        if (w->FollowTAE() && !w->SegueEditorActive()) {
            w->setLastHighlightReference(-1);
            w->setHighlightReference(a.LogRef);
        }
        w->SendCurrentLogItemInformation(true, true);
    }
    if (frmTAE && frmTAE->IsVisible())
        frmTAE->RefreshView();
}

void lastHighlight()
{
    if (gTAE.LogWindow)
        gTAE.LogWindow->setLastHighlightReference(-1);
}

} // namespace

bool TAE_Perform_Action(int32_t ItemType, const tyTAEAction& Action)
{
    const tyTAEAction& a = Action;
    tyTAEEvent& current = TAE_Events[0];
    switch (a.Code) {
    case taCartAction:
        return performCart(ItemType, a);
    case taAutoHook:
        return performAutoHook(ItemType, a);
    case taAutoFadeCart:
    case taForceFadeCart:
    case taTempoGoFadeCart:
    case taEarlyFadeCart:
        performFade(a);
        return false;
    case taFlagABTimeReached:
        trace(QStringLiteral("TAEPerform:AbTimeReached"));
        current.TimeReached = true;
        return false;
    case taMarkAudioPlaying:
        trace(QStringLiteral("TAEPerform:AudioPlaying"));
        current.AudioPlaying = true;
        return false;
    case taFlagHardwareDone:
        trace(QStringLiteral("TAEPerform:HardwareDone"));
        current.HardwareSet = true;
        return false;
    case taFlagCommandDone:
        trace(QStringLiteral("TAEPerform:CommandDone"));
        current.CommandDone = true;
        return false;
    case taSetCurrentDone:
        trace(QStringLiteral("TAEPerform:CurrentDone"));
        if (a.LogRef == current.Index)
            current.ItemDone = true;
        return false;
    case taTriggerGo:
        trace(QStringLiteral("TAEPerform:PerformGo"));
        TAE_Go_Pressed(gsTAEGoEvent);
        return false;
    case taCopyGoNext:
        trace(QStringLiteral("TAEPerform:MoveGoNext"));
        moveGoNext();
        return false;
    case taMakeNextActive:
        makeNextActive(a);
        return false;
    case taCueNextItem: {
        trace(QStringLiteral("TAEPerform:CueNextItem"));
        const bool result = TAE_Cue_Next_Item() != 0;
        lastHighlight();
        return result;
    }
    case taMarkItemPlayed:
        trace([&] { return QStringLiteral("TAEPerform:MarkItemPlayed-") + num(a.LogRef); });
        TAE_Queue_Mark_Played(a.LogRef, now(), -1.0f, 0);
        lastHighlight();
        return false;
    case taEnableItems:
        TAE_Enable_Entries(a.LogRef);
        return false;
    case taPreCueNextItem:
        trace(QStringLiteral("TAEPerform:PreCueNextItem"));
        return TAE_PreCue_Next_Item(false) != 0;
    case taPerformCommand:
    case taSetClearHardware:
    case taPerformSocialPost:
    case taHourStart:
    case taHideStatusBar:
    case taDisplayDebugMessage:
        return performStationAction(a);
    case taStartSplAd:
    case taSetSplAdDone:
    case taDumpAdBreak:
    case taStartSplGroup:
    case taSetSplGroupDone:
    case taDumpCartGroup:
    case taStartSplCart:
    case taSetSplCartDone:
    case taKillSplitOutput:
        return performSplitAction(a);
    default:
        return false;
    }
}

bool TAE_Prepare_Action(int32_t ItemType, const tyTAEAction& Action)
{
    const tyTAEAction& a = Action;
    switch (a.Code) {
    case taCartAction: {
        PlayerChoice c;
        c.P = CInt(a.Param(1));
        c.C = CInt(a.Param(2));
        chooseLevelAndRange(false, ItemType, c);
        if (a.Cart.isEmpty())
            return false;
        findPlayer(a.Cart, a.LogRef, c);
        if (c.P < 1 || c.P > playerCount() || c.C == pcClose)
            return false;
        ITAEPlayer* pl = player(c.P);
        if (!pl->Load(getCart(a.Cart), c.Level))
            return false;
        tag(c.P, a);
        setLevelPoints(pl, a, c.Level, c.Level, true);
        gForceDisplayUpdate = true;
        return false;
    }
    case taAutoHook: {
        PlayerChoice c;
        c.P = CInt(a.Param(1));
        c.C = CInt(a.Param(2));
        chooseLevelAndRange(true, ItemType, c);
        if (a.Cart.isEmpty())
            return false;
        findPlayer(QString(), a.LogRef, c);
        if (c.P < 1 || c.P > playerCount() || c.C == pcClose)
            return false;
        ITAEPlayer* pl = player(c.P);
        if (!pl->IsEmpty())
            pl->Clear();
        if (pl->State() == psCued)
            return false;
        buildHookList(pl, a.Cart);
        if (pl->Load(nullptr, c.Level)) {
            renameToHookList(pl);
            tag(c.P, a);
            gForceDisplayUpdate = true;
        }
        return false;
    }
    case taStartSplAd:
        if (a.Param(1) > 0) {
            if ((controlFlags() & 6) == 6)
                sendToNetwork(QStringLiteral("LOG CUE ") + isoDateTime(a.Param(1), a.Param(2)));
            else
                sendToNetwork(QStringLiteral("AD_CUE ") + num(a.Param(1)) + QLatin1Char(' ') +
                              num(a.Param(2)));
        }
        return false;
    case taStartSplGroup:
        if (a.Param(3) > 0)
            sendToNetwork(
                ((controlFlags() & 6) == 6 ? QStringLiteral("CG CUE ") : QStringLiteral("CART_GROUP_CUE ")) +
                num(a.Param(3)));
        return false;
    case taStartSplCart:
        if (!a.Cart.isEmpty())
            sendToNetwork(
                ((controlFlags() & 6) == 6 ? QStringLiteral("CART CUE ") : QStringLiteral("CART_CUE ")) +
                a.Cart);
        return false;
    default:
        return false;
    }
}

} // namespace TAEFunctions
