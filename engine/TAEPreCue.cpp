// Pre-cueing the item after the next one, and keeping it right while the
// log is edited.
#include "engine/TAECueRules.h"
#include "engine/TAEFunctions.h"
#include "engine/cTAEWindowLogic.h"

#include "platform/os/VbNumbers.h"
#include "platform/sorrel/PlayerStates.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"

namespace TAEFunctions {

using namespace detail;

namespace {

// The walk from the pre-cue reference to the first item that the pre-cue's
// narrower kind rules give an action.
std::shared_ptr<cLogItem> preCueWalk(double From, std::shared_ptr<cLogItem>& Sweeper)
{
    using namespace cueRules;
    // The walk starts with the item at From itself and steps on by each item's own Reference,
    // ending when the log has nothing more to give.
    for (auto item = gTAE.Log->GetLogItem(From, true); item;
         item = gTAE.Log->GetNextLogItem(item->Reference, true)) {
        // A skipped item leaves Sweeper alone; it is cleared only when the next candidate is
        // tried.
        if (!takesPart(*item, false) || !preCueableType(item->ItemType))
            continue;
        // Cleared for each candidate, so a sweeper found for an item that came to no action is not
        // paired with a later item.
        Sweeper.reset();
        // The rules hand back the item to cue, so the action is read from cue, not from item, and
        // cue is what the caller gets.
        auto cue = applyKindRules(item, true, Sweeper);
        if (cue->EngineAction != 0)
            return cue;
    }
    return nullptr;
}

// Compares cart names without regard to case or outer blanks, so "ab12 " equals "AB12". Two blank
// names also count as the same.
bool sameCart(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Empties the player that holds Item, found by cart name together with log reference. An item that
// is in no player is left as it is.
void unloadItem(const std::shared_ptr<cLogItem>& Item)
{
    // TAE_PreCue_AutoHook renames the loaded list to this word, so the search below has to use it
    // too. The change is made on the shared item and stays there.
    if (Item->ItemType == itAutoHook)
        Item->HDReference = QStringLiteral("HookList");
    if (!gTAE.Players)
        return;
    const int32_t p = gTAE.Players->FindPlayer(Item->HDReference, Item->Reference);
    if (p > 0) {
        if (ITAEPlayer* pl = player(p))
            pl->Clear();
    }
}

} // namespace

// Finds the item, loads or announces it according to its action, and records it for
// TAE_Check_Correct_Item_PreCued. Returns -1 when no player is available and 1 when the item or
// its sweeper was refused with nothing loaded; finding nothing to cue gives 0.
int32_t TAE_PreCue_Next_Item(bool UpdateDisplay)
{
    const QString name = QStringLiteral("TAE_PreCue_Next_Item");
    traceStart(name);
    if (!gTAE.Log) {
        traceExit(name, QStringLiteral("no Station Database"));
        return 0;
    }
    if (!clsTAE) {
        traceExit(name, QStringLiteral("no TAE"));
        return 0;
    }
    if (clsTAE->Mode == tmStandby) {
        traceExit(name, QStringLiteral("TAE in Standby"));
        return 0;
    }
    if (!(clsTAE->NextReference > 0)) {
        traceExit(name, QStringLiteral("No CueAfterReference"));
        return 0;
    }
    if (!gTAE.Players || gTAE.Players->AvailableCount(11) < 1) {
        traceExit(name, QStringLiteral("No Available Players"));
        return -1;
    }
    // Forgotten before the search, so a failed attempt leaves no stale record. With both empty,
    // the later check reports that nothing is precued yet.
    TAE_PreCuedItem.reset();
    TAE_PreCuedSweeper.reset();
    std::shared_ptr<cLogItem> item;
    std::shared_ptr<cLogItem> sweeper;
    // The first pass searches the log as it stands. If that finds nothing, one more hour is added
    // and the search runs once more; a second miss, or an hour that can't be added, ends it.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // Worked out again on the second pass, because the added hour can supply a reference where
        // there was none. The stored value is also what the later check compares against.
        clsTAE->PreCueReference = TAE_Next_PreCueable_Reference(clsTAE->NextReference);
        if (clsTAE->PreCueReference > 0)
            item = preCueWalk(clsTAE->PreCueReference, sweeper);
        if (item)
            break;
        if (attempt == 2 || !TAE_Add_Next_Log_Hour(true))
            break;
        if (gTAE.LogWindow)
            gTAE.LogWindow->UpdateDisplay(true, true, true);
    }
    if (!item) {
        traceFinish(name);
        return 0;
    }
    int32_t result = 0;
    switch (item->EngineAction) {
    case taCartAction: {
        // Starts at 1 so that an item without a sweeper passes the test for 0 below.
        int32_t sweeperPlayer = 1;
        // The sweeper goes first: if it finds no player, the item itself is not loaded and the
        // caller gets 1.
        if (sweeper)
            sweeperPlayer = TAE_PreCue_Next_Cart(sweeper);
        if (sweeperPlayer == 0) {
            result = 1;
            break;
        }
        const int32_t p = TAE_PreCue_Next_Cart(item);
        if (p > 0) {
            // Both are recorded together, and only once the item itself is in a player, so the
            // later check compares a complete pair.
            TAE_PreCuedSweeper = sweeper;
            TAE_PreCuedItem = item;
        } else if (p == 0) {
            result = 1;
        }
        break;
    }
    case taAutoHook:
        // Failure is 0 here; a player number, new or already held, means success.
        if (TAE_PreCue_AutoHook(item) != 0)
            TAE_PreCuedItem = item;
        else
            result = 1;
        break;
    case taStartSplAd:
    case taStartSplCart:
    case taStartSplGroup: {
        // These numbers are the Kind argument of TAE_PreCue_Split_Item: 0 for an advert break, 1
        // for a cart, 2 for a group.
        const int32_t kind = item->EngineAction == taStartSplAd     ? 0
                             : item->EngineAction == taStartSplCart ? 1
                                                                    : 2;
        // The test is the reverse of the two cases above: this call returns 0 for success and -1
        // for failure.
        if (TAE_PreCue_Split_Item(item, kind) == 0)
            TAE_PreCuedItem = item;
        else
            result = 1;
        break;
    }
    default:
        break;
    }
    if (UpdateDisplay) {
        if (frmTAE && frmTAE->IsVisible())
            frmTAE->RefreshView();
        if (gTAE.LogWindow && gTAE.LogWindow->IsVisible())
            gTAE.LogWindow->UpdateDisplay(true, true, true);
    }
    // Sent whether or not UpdateDisplay was asked for, and even if the window is hidden.
    if (gTAE.LogWindow)
        gTAE.LogWindow->SendCurrentLogItemInformation(true, true);
    traceFinish(name);
    return result;
}

// Loads one cart, and its voice link if it has one. Returns a player number above 0, 0 when there
// is no player to use, or -1 when the player refused the cart.
int32_t TAE_PreCue_Next_Cart(const std::shared_ptr<cLogItem>& LogItem)
{
    const QString name = QStringLiteral("TAE_PreCue_Next_Cart");
    traceStart(name);
    if (!LogItem) {
        traceExit(name, QStringLiteral("no NextItem"));
        return 0;
    }
    const cLogItem& it = *LogItem;
    // The near-end notice asks the host; without one there is nothing to ask.
    if (gTAE.Host) {
        // This is the type of the item in the current slot, not of the one about to be cued.
        const int32_t currentType = TAE_Events[0].ItemType;
        const bool a = gTAE.StationSettings && gTAE.StationSettings->NearEndAlert(currentType, 2);
        const bool b = gTAE.Host->CanBeDisplayedApproachingEnd(currentType);
        if (gTAE.Network)
            gTAE.Network->SendMessageToNetwork(QStringLiteral("CURRENTITEM_NEAREND"), a, b);
    }
    trace(
        [&] {
            return QStringLiteral("NextItem: ") + kzos::DoubleToString(it.Reference) + QStringLiteral(", ") +
                   it.ItemTitle;
        },
        10, 0);
    if (!gTAE.Players)
        return 0;
    int16_t first = 0;
    int16_t last = 0;
    playerRange(it.ItemType, first, last);
    // An item that is already loaded keeps its player, so calling again for the same item neither
    // reloads it nor takes a second player.
    const int32_t held = gTAE.Players->FindPlayer(it.HDReference, it.Reference);
    if (held > 0) {
        trace(
            [&] {
                return QStringLiteral("Exit TAEFunctions:TAE_PreCue_Next_Cart already in Player %1")
                    .arg(held);
            },
            10, 2);
        return held;
    }
    // State 18 is tried first across the players allowed for this item type; state 11 is the
    // fallback, with the extra test below.
    int32_t p = gTAE.Players->FindFreePlayer(18, first, last);
    if (p == 0) {
        p = gTAE.Players->FindFreePlayer(11, first, last);
        // A cued player that holds a log item belongs to that item.
        if (p != 0 && (!player(p) || player(p)->LogReference() != 0))
            p = 0;
    }
    ITAEPlayer* pl = player(p);
    if (!pl)
        return 0;
    const auto& audio = gTAE.AudioSettings;
    const float level = it.UseAltLevel ? audio.AltPlayLevel : audio.PlayLevel;
    if (!pl->Load(it.HDItem, level))
        return -1;
    // Set only after a successful load. FindPlayer matches on this reference later, both for the
    // test above and when unloadItem looks for the player to empty.
    gTAE.Players->SetPlayerLogReference(p, it.Reference, it.ItemKey);
    if (it.FadeInOnLoad) {
        // Old points go first, so the fade from 0 up to the play level is the only one left on
        // this player.
        pl->ClearLevelPoints();
        pl->SetLevelPoint(lpFadeIn, it.FadeInAt, it.FadeInLength, 0, level, true);
    }
    gForceDisplayUpdate = true;
    if (it.VCReference != 0) {
        // first and last are reused here and now hold the range for voice links, no longer the one
        // for the item.
        playerRange(itVoiceLink, first, last);
        const int32_t vcHeld = gTAE.Players->FindPlayer(it.VCHDReference, it.VCReference);
        if (vcHeld > 0) {
            traceExit(name, QStringLiteral("Voice Link already in player %1").arg(vcHeld));
            // Gives the voice link's player instead of the item's. TAE_PreCue_Next_Item only looks
            // at the sign, so it still reads this as success.
            return vcHeld;
        }
        int32_t v = gTAE.Players->FindFreePlayer(18, first, last);
        if (v == 0)
            v = gTAE.Players->FindFreePlayer(11, first, last);
        // The voice link uses the alternative level whatever UseAltLevel says. If it finds no
        // player or won't load, the item stays cued and p is still returned.
        if (ITAEPlayer* vp = player(v); vp && vp->Load(it.VCHDItem, audio.AltPlayLevel)) {
            if (it.VCFadeInAt > 0 || it.VCFadeInLength > 0) {
                vp->ClearLevelPoints();
                vp->SetLevelPoint(lpFadeIn, it.VCFadeInAt, it.VCFadeInLength, 0, audio.AltPlayLevel, true);
            }
            // Added without clearing, so a fade-in set just above survives next to this fade down
            // to 0.
            if (it.VCEarlyFadeAt > 0 || it.VCEarlyFadeLength > 0)
                vp->SetLevelPoint(lpEarlyFade, it.VCEarlyFadeAt, it.VCEarlyFadeLength, audio.AltPlayLevel, 0,
                                  true);
            gTAE.Players->SetPlayerLogReference(v, it.VCReference, QString());
        }
    }
    traceFinish(name);
    return p;
}

// Fills a player's list from the pairs in HDReference and loads that list as one item. Returns the
// player number, or 0 for every kind of failure.
int32_t TAE_PreCue_AutoHook(const std::shared_ptr<cLogItem>& LogItem)
{
    if (!LogItem || LogItem->HDReference.isEmpty() || !gTAE.Players)
        return 0;
    const QString name = QStringLiteral("TAE_PreCue_AutoHook");
    traceStart(name);
    const cLogItem& it = *LogItem;
    const auto& audio = gTAE.AudioSettings;
    int16_t first = audio.DefaultPlayerFirst;
    int16_t last = audio.DefaultPlayerLast;
    // A configured hook player is used alone, but only while it is stopped; otherwise the default
    // range stands.
    if (audio.HookPlayer > 0) {
        if (ITAEPlayer* hook = player(audio.HookPlayer); hook && hook->State() == psStopped)
            first = last = audio.HookPlayer;
    }
    const int32_t held = gTAE.Players->FindPlayer(QString(), it.Reference);
    if (held > 0) {
        traceExit(name, QStringLiteral("Already precued"));
        return held;
    }
    int32_t p = gTAE.Players->FindFreePlayer(18, first, last);
    if (p == 0)
        p = gTAE.Players->FindFreePlayer(11, first, last);
    ITAEPlayer* pl = player(p);
    if (!pl)
        return 0;
    const float level = it.UseAltLevel ? audio.AltPlayLevel : audio.PlayLevel;
    if (!pl->IsEmpty())
        pl->Clear();
    // Tested after the clear: a player that is still cued is left alone and the call fails.
    if (pl->State() == psCued)
        return 0;
    // Redrawing is off while the list is rebuilt and comes back on once, after the last entry.
    pl->ListRedraw(false);
    pl->ClearList();
    const QStringList parts = it.HDReference.split(QLatin1Char('|'));
    // The text is number, cart, number, cart: "3|A|5|B" adds A with 3 and then B with 5. A last
    // part without a partner is ignored.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const double number = kzos::Val(parts.at(i));
        if (!(number > 0))
            continue;
        auto cart = gTAE.Carts ? gTAE.Carts->GetHDItem(parts.at(i + 1), 3, false) : nullptr;
        // Halves round to the even number, so 2.5 is added as 2 and 3.5 as 4.
        if (cart)
            pl->AddToList(cart, static_cast<int32_t>(kzos::roundHalfEven(number)), QString(), 0);
    }
    pl->ListRedraw(true);
    // No cart is passed, because what is to be played is the list just built.
    if (!pl->Load(nullptr, level))
        return 0;
    if (auto cart = pl->HDItem())
        cart->HDReference = QStringLiteral("HookList");
    gTAE.Players->SetPlayerLogReference(p, it.Reference, it.ItemKey);
    gForceDisplayUpdate = true;
    traceFinish(name);
    return p;
}

// Compares what was pre-cued with what the log now holds, unloads what no longer fits and cues
// again. True means a mismatch was found and a new pre-cue was tried, not that it succeeded.
bool TAE_Check_Correct_Item_PreCued(bool UpdateDisplay, bool SendInformation)
{
    const QString name = QStringLiteral("TAE_Check_Correct_Item_PreCued");
    trace(
        [&] {
            return QStringLiteral("Start TAEFunctions:TAE_Check_Correct_Item_PreCued UpdateDisplay:") +
                   vbBool(UpdateDisplay);
        },
        10, 1);
    if (!gTAE.Log) {
        traceExit(name, QStringLiteral("no Station Database"));
        return false;
    }
    if (!clsTAE) {
        traceExit(name, QStringLiteral("no TAE"));
        return false;
    }
    if (clsTAE->Mode == tmStandby) {
        traceExit(name, QStringLiteral("TAE in Standby"));
        return false;
    }
    // Lowered before the comparison, so an edit marked while the check runs is not wiped out at
    // its end.
    gTAE.Log->setDatabaseSetting(QStringLiteral("OnAirLogEdited"), false);
    // Starts from the current item, or from the next one when nothing is current.
    const double from =
        TAE_Events[0].Index > 0 ? TAE_Events[0].Index : (TAE_Events[1].Index > 0 ? TAE_Events[1].Index : 0);
    if (from == 0) {
        traceExit(name, QStringLiteral("nothing in Current or Next"));
        return false;
    }
    double c = TAE_Next_PreCueable_Reference(from);
    if (c == 0) {
        traceExit(name, QStringLiteral("no NextPrecueableItem"));
        return false;
    }
    trace([&] { return QStringLiteral("NextPrecueableItem=") + kzos::DoubleToString(c); }, 10, 0);
    bool changed = false;
    if (c != clsTAE->PreCueReference) {
        clsTAE->PreCueReference = c;
        changed = true;
    }
    if (!TAE_PreCuedItem && !TAE_PreCuedSweeper) {
        if ((SendInformation || changed) && gTAE.LogWindow)
            gTAE.LogWindow->SendCurrentLogItemInformation(true, true);
        traceExit(name, QStringLiteral("nothing is precued yet"));
        return false;
    }
    // Read afresh from the log, to be held against the copy kept when the item was cued.
    auto n = gTAE.Log->GetLogItem(clsTAE->PreCueReference, true);
    if (!n) {
        traceExit(name, QStringLiteral("couldn't read NextCueableItem From Log"));
        return false;
    }
    bool wrong = false;
    if (TAE_PreCuedSweeper && TAE_PreCuedSweeper->Reference > 0) {
        const auto& sw = TAE_PreCuedSweeper;
        // The log entry must still be a segue item with the same reference and cart.
        const bool right = sw->Reference == c && isAudio(sw->ItemType, false) &&
                           isAudio(n->ItemType, false) && n->ScheduledEndType == etSegue &&
                           sameCart(sw->HDReference, n->HDReference);
        if (right) {
            // With the sweeper confirmed, c and n move on to the item behind it: a sweeper at 12
            // with its item at 13 is checked at 12 first, then at 13.
            c = TAE_Next_PreCueable_Reference(sw->Reference);
            if (c == 0) {
                traceExit(name, QStringLiteral("no Next PreCueableSweeper"));
                return false;
            }
            n = gTAE.Log->GetLogItem(c, true);
            if (!n) {
                traceExit(name, QStringLiteral("couldn't read NextSweeperPreCueableItem From Log"));
                return false;
            }
        } else {
            // c stays where it is. If the item itself now stands there, it keeps its player and
            // the new pre-cue finds it already loaded.
            wrong = true;
            if (isAudio(sw->ItemType, false))
                unloadItem(sw);
        }
    }
    if (!TAE_PreCuedItem) {
        wrong = true;
    } else {
        const auto& pi = TAE_PreCuedItem;
        // Both sides must be audio, so a pre-cued split item fails this test and is cued again at
        // each check.
        const bool right = pi->Reference > 0 && pi->Reference == c && isAudio(pi->ItemType, false) &&
                           isAudio(n->ItemType, false) && sameCart(pi->HDReference, n->HDReference) &&
                           pi->ScheduledEndType != etSegue && n->ScheduledEndType != etSegue;
        if (!right) {
            wrong = true;
            if (isAudio(pi->ItemType, false)) {
                unloadItem(pi);
                // The voice link sits in a player of its own, which unloadItem does not touch.
                if (!pi->VCHDReference.isEmpty() && gTAE.Players) {
                    const int32_t p = gTAE.Players->FindPlayer(pi->VCHDReference, pi->VCReference);
                    if (ITAEPlayer* pl = player(p))
                        pl->Clear();
                }
            } else if (pi->ItemType == itSplitCartGroup) {
                sendToNetwork(QStringLiteral("CG DUMP ") + kzos::DoubleToString(pi->Information(1)));
            }
        }
    }
    if (wrong) {
        trace(QStringLiteral("Need to precue something"), 10, 0);
        if (TAE_PreCue_Next_Item(UpdateDisplay) == 0)
            trace(QStringLiteral("TAE_PreCue_Next_Item Succeeded"), 10, 0);
        traceFinish(name);
        return true;
    }
    traceFinish(name, QStringLiteral(" - Nothing to remove"));
    return false;
}

} // namespace TAEFunctions
