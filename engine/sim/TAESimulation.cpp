// The simulation kit's players, station log, stores and sinks, and the loop
// that steps the engine's timers.
#include "engine/sim/TAESimulation.h"

#include "engine/TAEFunctions.h"

#include "platform/os/VbNumbers.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cHDItems.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cLogItems.h"
#include "platform/sorrel/cStationSettings.h"

#include <sqlite3.h>

#include <cmath>

namespace TAESim {

namespace {

QString num(double v)
{
    // Journals read in hundredths, as the trace's times do.
    return QString::number(v, 'f', 2);
}

// The text is passed as an argument to a fixed "%s" format, so a percent sign inside it, as in an
// SQL LIKE condition, is printed and not read as a format.
void fault(const QString& What)
{
    if (KitFault())
        KitFault()(What);
    else
        qWarning("%s", qUtf8Printable(What));
}

} // namespace

std::function<void(const QString&)>& KitFault()
{
    // One handler serves the whole process. It is returned by reference, so callers install it by
    // assignment, and it stays empty until then, which is why fault tests it first.
    static std::function<void(const QString&)> handler;
    return handler;
}

kzos::tySplitDate cSimClock::Now() const
{
    // The seconds are narrowed to float only for the reading. Near midnight a float resolves about
    // 0.008 s, so steps are summed in the clock's own fields and never from readings.
    return {Day, static_cast<float>(Seconds)};
}

// The elapsed time runs on across midnight while the time of day wraps: 86399.98 plus a step of
// 0.05 gives 0.03 on the next day. The loop also copes with a step longer than a day.
void cSimClock::Advance(double Step)
{
    mElapsed += Step;
    Seconds += Step;
    while (Seconds >= 86400) {
        Seconds -= 86400;
        ++Day;
    }
}

// Gives a copy of the earliest matching line, or nothing. Matching is case-sensitive and purely by
// prefix, so "P1" also finds lines of player 10; use "P1 " with the space to mean one player.
std::optional<tySimLine> cSimJournal::Find(const QString& Prefix) const
{
    for (const auto& l : Lines) {
        if (l.Text.startsWith(Prefix))
            return l;
    }
    return std::nullopt;
}

std::vector<tySimLine> cSimJournal::FindAll(const QString& Prefix) const
{
    std::vector<tySimLine> out;
    for (const auto& l : Lines) {
        if (l.Text.startsWith(Prefix))
            out.push_back(l);
    }
    return out;
}

QStringList cSimJournal::Texts() const
{
    QStringList out;
    for (const auto& l : Lines)
        out << l.Text;
    return out;
}

// ---- Players ----

void cSimPlayer::journal(const QString& Text)
{
    mOwner.Journal().Add(QStringLiteral("P%1 ").arg(mNumber) + Text);
}

QString cSimPlayer::HDReference()
{
    return mCart ? mCart->HDReference : QString();
}

// The reference is the one noted by the last Play, not the present tag, and neither Clear nor the
// end of the item wipes it. Zero counts as none, and then the caller's variable is left as it was.
bool cSimPlayer::PlayInfoLogReference(double& LogReference)
{
    if (mPlayInfoReference == 0)
        return false;
    LogReference = mPlayInfoReference;
    return true;
}

// The log reference must be equal to the last bit, so pass on the value used for tagging and don't
// recompute it. An empty cart name matches whatever cart is held. A loaded but untagged player has
// reference 0 and so answers to a LogRef of 0.
bool cSimPlayer::HoldsItem(const QString& Cart, double LogRef)
{
    if (mState == psStopped || !mCart || mLogReference != LogRef)
        return false;
    return Cart.isEmpty() || Cart.compare(mCart->HDReference, Qt::CaseInsensitive) == 0;
}

// A null item means "cue what is already here": the list built by AddToList if there is one,
// otherwise the cart held. It fails only when there is neither. A real item replaces the cart and
// drops the log reference, so Tag has to come after Load.
bool cSimPlayer::Load(const std::shared_ptr<cHDItem>& Item, float Level)
{
    if (!Item) {
        if (!mList.empty()) {
            // The list is played as one stand-alone cart whose length is the sum of its members:
            // carts of 10, 20 and 5 s give 35 s. Its extro is that same total, so it counts as
            // running to its very end.
            auto list = std::make_shared<cHDItem>();
            float total = 0;
            for (const auto& c : mListCarts)
                total += c->Length(1);
            list->HDReference = QStringLiteral("List");
            list->Length(1) = total;
            list->Extro(1) = total;
            mCart = list;
        }
        if (!mCart)
            return false;
        journal(QStringLiteral("Cue ") + mCart->HDReference);
    } else {
        // The player keeps its own copy, so later changes to the caller's item don't alter what is
        // playing.
        mCart = std::make_shared<cHDItem>(*Item);
        mLogReference = 0;
        journal(QStringLiteral("Load %1 L%2").arg(mCart->HDReference).arg(Level));
    }
    // A negative level means "leave the level alone"; zero is a real level.
    if (Level >= 0)
        mLevel = Level;
    mState = psCued;
    mPosition = 0;
    mFading = mDead = false;
    mFadeEnd = -1;
    return true;
}

bool cSimPlayer::OpenCart(const std::shared_ptr<cHDItem>& Item, float Level)
{
    // Null has to be refused here, because Load would take it as a request to cue the present
    // content.
    if (!Item)
        return false;
    Load(Item, Level);
    // Load leaves the player cued, so the open state must be set after it.
    mState = psOpen;
    return true;
}

// While looping, the call only releases the loop: no state changes and no event is queued.
// Otherwise it starts from the cued, paused or open state. The position is not reset, so a paused
// item goes on from where it stopped.
bool cSimPlayer::Play()
{
    if (mLooping) {
        mLooping = false;
        journal(QStringLiteral("EndLoop"));
        return true;
    }
    if (!mCart || (mState != psCued && mState != psPaused && mState != psOpen))
        return false;
    mState = psPlaying;
    // The tag is copied at this moment, so an item tagged only after Play reports no reference
    // through PlayInfoLogReference.
    mPlayInfoReference = mLogReference;
    journal(QStringLiteral("Play ") + mCart->HDReference);
    mOwner.Queue(mNumber, 106);
    return true;
}

bool cSimPlayer::Pause()
{
    if (mState != psPlaying)
        return false;
    mState = psPaused;
    journal(QStringLiteral("Pause"));
    return true;
}

// Unlike an item that runs out, a cleared player queues no event and is not marked dead.
void cSimPlayer::Clear()
{
    journal(QStringLiteral("Clear"));
    mState = psStopped;
    mCart.reset();
    mLogReference = 0;
    mPosition = 0;
    mFading = mDead = false;
    mFadeEnd = -1;
}

// At is measured from the start of the item, as the position is. A fade at 170 for 3 s ends the
// item at 173, even if the cart runs to 180. The player counts as fading from this call on, not
// from At.
void cSimPlayer::FadeOut(float At, float Length, int32_t Kind)
{
    journal(QStringLiteral("FadeOut at %1 for %2 kind %3").arg(num(At), num(Length)).arg(Kind));
    mFadeEnd = static_cast<double>(At) + Length;
    mFading = true;
}

// Level points are journalled only; they change neither the player's level nor when the item ends.
void cSimPlayer::SetLevelPoint(int32_t Kind, float At, float Length, float FromLevel, float ToLevel, bool)
{
    journal(QStringLiteral("Level %1 at %2 for %3 from %4 to %5")
                .arg(Kind)
                .arg(num(At), num(Length))
                .arg(FromLevel)
                .arg(ToLevel));
}

void cSimPlayer::ClearLevelPoints()
{
    journal(QStringLiteral("ClearLevels"));
}

void cSimPlayer::AddToList(const std::shared_ptr<cHDItem>& Item, int32_t Number, const QString&, int32_t)
{
    // The two lists grow together and must stay in step: one answers ListItem, the other supplies
    // the lengths that Load adds up. The item must not be null.
    mList.push_back({Item->HDReference, 0});
    mListCarts.push_back(Item);
    journal(QStringLiteral("List %1 %2").arg(Item->HDReference).arg(Number));
}

tyTAEListItem cSimPlayer::ListItem(int32_t Index)
{
    // Positions count from 1, so the first entry is at index 0 of the vector. A position outside
    // the list gives an empty entry.
    return Index >= 1 && Index <= ListItemCount() ? mList.at(static_cast<size_t>(Index - 1))
                                                  : tyTAEListItem{};
}

void cSimPlayer::Tag(double LogReference, const QString& Key)
{
    (void)Key;
    mLogReference = LogReference;
}

void cSimPlayer::end()
{
    // The cart's name must be journalled before the cart is released. The queued event carries
    // only numbers, and its cart name is looked up at delivery, so it arrives empty unless
    // something has been loaded by then.
    journal(QStringLiteral("End ") + HDReference());
    mState = psStopped;
    mCart.reset();
    mLogReference = 0;
    mFading = false;
    mDead = true;
    mFadeEnd = -1;
    mOwner.Queue(mNumber, 18);
}

void cSimPlayer::Advance(double Step)
{
    if (mState != psPlaying || !mCart)
        return;
    // Whichever comes first ends the item: the end of a fade or the cart's length. A fade end
    // below zero means no fade. The end falls on a whole step, so with steps of 0.05 a cart of
    // 3.02 s ends at 3.05. The stopped state set by end keeps it from ending twice.
    mPosition += Step;
    if (mFadeEnd >= 0 && mPosition >= mFadeEnd)
        end();
    else if (mPosition >= mCart->Length(1))
        end();
}

cSimPlayers::cSimPlayers(int32_t Count, cSimJournal& Journal) : mJournal(Journal)
{
    for (int32_t i = 1; i <= Count; ++i)
        mPlayers.push_back(std::make_unique<cSimPlayer>(*this, i));
}

ITAEPlayer* cSimPlayers::Item(int32_t Index)
{
    // Players are numbered from 1 and stay owned by this object; a number out of range gives null.
    return Index >= 1 && Index <= Count() ? mPlayers.at(static_cast<size_t>(Index - 1)).get() : nullptr;
}

int32_t cSimPlayers::AvailableCount(int32_t)
{
    // A negative setting means every player is available; zero or more fakes that count, so a
    // scene can run short of players.
    return Available >= 0 ? Available : Count();
}

// The lowest-numbered match wins, and 0 means none, as numbering starts at 1.
int32_t cSimPlayers::FindPlayer(const QString& Cart, double LogRef)
{
    for (int32_t i = 1; i <= Count(); ++i) {
        if (Player(i).HoldsItem(Cart, LogRef))
            return i;
    }
    return 0;
}

int32_t cSimPlayers::FindLoadedPlayer(const QString& Cart, double LogRef)
{
    return FindPlayer(Cart, LogRef);
}

int32_t cSimPlayers::FindFreePlayer(int32_t State, int32_t First, int32_t Last)
{
    // The wanted range is cut to the players that exist. With 4 players, a request for 0 to 9
    // searches 1 to 4, and a range lying wholly outside gives 0.
    for (int32_t i = std::max(1, First); i <= std::min(Count(), Last); ++i) {
        if (Player(i).State() == State)
            return i;
    }
    return 0;
}

void cSimPlayers::SetPlayerLogReference(int32_t PlayerIndex, double LogReference, const QString& ItemKey)
{
    if (PlayerIndex >= 1 && PlayerIndex <= Count())
        Player(PlayerIndex).Tag(LogReference, ItemKey);
}

void cSimPlayers::Advance(double Step)
{
    for (auto& p : mPlayers)
        p->Advance(Step);
}

void cSimPlayers::DeliverEvents()
{
    // The event is copied and removed before the handler runs. The handler may queue more events,
    // or pump messages and so enter this loop again, and an event still in the queue would then be
    // delivered twice. Events added meanwhile are delivered in the same call; with no handler set
    // they are dropped.
    while (!mPending.empty()) {
        const auto [player, event] = mPending.front();
        mPending.erase(mPending.begin());
        float v1 = static_cast<float>(player);
        float v2 = 0;
        if (PlayerEvent)
            PlayerEvent(player, event, Player(player).HDReference(), v1, v2, QString(), QString());
    }
}

// ---- Station log ----

QVariant cSimStationLog::DatabaseSetting(const QString& ItemName, const QVariant& Default)
{
    return Settings.value(ItemName, Default);
}

std::shared_ptr<cLogItem> cSimStationLog::GetLogItem(double Reference, bool)
{
    const auto it = Items.find(Reference);
    return it == Items.end() ? nullptr : it->second;
}

std::shared_ptr<cLogItem> cSimStationLog::GetNextLogItem(double Reference, bool)
{
    // Finds the first item strictly after the reference, which need not itself be in the log.
    const auto it = Items.upper_bound(Reference);
    return it == Items.end() ? nullptr : it->second;
}

std::shared_ptr<cLogItem> cSimStationLog::GetHourStartLogItem(double Reference)
{
    // The small allowance keeps a reference that is exactly on the hour from rounding down into
    // the hour before. For 10:30 the search runs from 10:00 up to, but not including, 11:00, and
    // starts a shade early so that an item exactly on the hour is found.
    const double start = std::floor(Reference * 24.0 + 1e-9) / 24.0;
    for (auto it = Items.lower_bound(start - 1e-9); it != Items.end() && it->first < start + 1.0 / 24.0;
         ++it) {
        if (it->second->ItemType == itHourStart)
            return it->second;
    }
    return nullptr;
}

double cSimStationLog::GetFirstItemReference(double)
{
    return Items.empty() ? 0 : Items.begin()->first;
}

double cSimStationLog::GetLastItemReference(double)
{
    return Items.empty() ? 0 : Items.rbegin()->first;
}

kzos::tySplitDate cSimStationLog::GetHourStartSD(double Reference)
{
    const double day = std::floor(Reference);
    // A day fraction of 0.4375 is 10.5 hours, which gives hour 10 and 36000 seconds.
    const double hour = std::floor((Reference - day) * 24.0 + 1e-9);
    return {static_cast<int32_t>(day), static_cast<float>(hour * 3600.0)};
}

double cSimStationLog::GetHourFirstReferenceBySD(const kzos::tySplitDate& Hour)
{
    // The inverse of GetHourStartSD. Minutes are dropped, so 37800 seconds (10:30) gives the
    // reference of 10:00.
    return Hour.day + std::floor(Hour.seconds / 3600.0) / 24.0;
}

bool cSimStationLog::IsLogItemAudio(int32_t ItemType, bool IncludeSplitItems)
{
    switch (ItemType) {
    case itCart:
    case itLink:
    case itAdvertBreak:
    case itSong:
    case itVoiceLink:
    case itAutoHook:
    case itNewsStory:
    case itNewsAudio:
        return true;
    case itSplitCart:
    case itSplitCartGroup:
    case itSplitAdvertBreak:
        return IncludeSplitItems;
    default:
        return false;
    }
}

bool cSimStationLog::IsLogItemSweepableAudio(int32_t ItemType)
{
    return ItemType == itSong || ItemType == itCart;
}

float cSimStationLog::TimedLength(const cLogItem& Item) const
{
    // The order of these tests is the rule: a deleted or dropped item takes no time, then a set
    // fade wins over an extro override, which wins over the cart's extro. The estimate is used
    // only when the store has no such cart.
    if ((Item.ItemStatus & (stDeleted | stDropped)) != 0)
        return 0;
    if (Item.AutoFadeStart > 0)
        return Item.AutoFadeStart + Item.AutoFadeLength * (PlayLevel - DeadLevel) / 100.0f;
    if (Item.ExtroOverride > 0)
        return Item.ExtroOverride;
    const cHDItem* cart = Carts && !Item.HDReference.isEmpty() ? Carts->Find(Item.HDReference) : nullptr;
    return cart ? cart->Extro(1) : static_cast<float>(Item.EstimatedLength);
}

bool cSimStationLog::UpdateHourStartTimes(cHourTimings& Timings)
{
    ++HourTimingsAsked;
    double total = 0;
    // Adds up the items from the start reference until the first time point, which isn't counted
    // itself: 180 and 200 s before it leave 380 remaining. A time point at the very start gives 0.
    for (auto it = Items.lower_bound(Timings.StartReference); it != Items.end(); ++it) {
        if (it->second->ItemType == TimePointType) {
            Timings.NextTimePointReference = it->first;
            Timings.NextTimePointTime = it->second->ItemTimeSD();
            Timings.TimeRemaining = static_cast<float>(total);
            Timings.Updated = true;
            return true;
        }
        total += TimedLength(*it->second);
    }
    // With no time point ahead the total covers the rest of the log, and the caller's time point
    // fields keep their old values.
    Timings.TimeRemaining = static_cast<float>(total);
    Timings.Updated = true;
    return true;
}

std::shared_ptr<cHDItems> cSimStationLog::GetLogItemsWithHooks(double Reference, bool,
                                                               bool StopAtNextAutoHook, int32_t)
{
    auto hooks = std::make_shared<cHDItems>();
    // The search starts after the given item and doesn't leave its hour. Items whose cart has no
    // hook are passed over, and the hooks handed out are copies.
    for (auto it = Items.upper_bound(Reference); it != Items.end(); ++it) {
        const cLogItem& item = *it->second;
        if (item.ItemType == itHourStart || (StopAtNextAutoHook && item.ItemType == itAutoHook))
            break;
        if (const auto hook = Hooks.value(item.HDReference))
            hooks->Add(std::make_shared<cHDItem>(*hook));
    }
    // No hooks gives null, not an empty list; CreateAutoHookList accepts either.
    return hooks->Count() > 0 ? hooks : nullptr;
}

std::shared_ptr<cLogItems> cSimStationLog::GetLogItems(double From, double To, bool, int32_t Limit)
{
    auto list = std::make_shared<cLogItems>();
    for (auto it = Items.lower_bound(From); it != Items.end(); ++it) {
        // The upper bound is exclusive, unlike in GetSplitLogItems. A To or a Limit of zero or
        // less means no bound.
        if ((To > 0 && it->first >= To) || (Limit > 0 && list->Count() >= Limit))
            break;
        list->Add(it->second);
    }
    return list;
}

bool cSimStationLog::UpdateLogItem(const std::shared_ptr<cLogItem>& Item, int32_t InformationFlags)
{
    // Written for every item a timing pass changes: built in one buffer.
    QString line;
    // The fixed words take 29 characters, which leaves 19 for the three numbers before the buffer
    // has to grow.
    line.reserve(48 + Item->ItemTitle.size());
    line += QStringLiteral("Updated ");
    line += Item->ItemTitle;
    line += QStringLiteral(" status ");
    line += QString::number(Item->ItemStatus);
    line += QStringLiteral(" fade ");
    line += num(Item->AutoFadeStart);
    line += QStringLiteral(" flags ");
    line += QString::number(InformationFlags);
    // Nothing is stored here: the getters hand out the log's own items, so a change made to one of
    // them is already in the log.
    mReports.Add(line);
    return true;
}

std::shared_ptr<cLogItems> cSimStationLog::GetSplitLogItems(double From, double To)
{
    auto list = std::make_shared<cLogItems>();
    for (auto it = Items.lower_bound(From); it != Items.end() && it->first <= To; ++it) {
        const int32_t t = it->second->ItemType;
        if (t == 12 || t == 13 || t == 14)
            list->Add(it->second);
    }
    return list;
}

double cSimStationLog::GetHourLastReferenceBySD(const kzos::tySplitDate& Hour)
{
    // One hundredth of a second short of the next hour: for 10:00 it is 10:59:59.99. An inclusive
    // range up to it therefore leaves out the next hour's first item.
    return GetHourFirstReferenceBySD(Hour) + (3599.99 / 86400.0);
}

void cSimStationLog::UpdateLogItemsSplitBreakInfo(double LogDate, double BreakReference, float Shortest,
                                                  float Longest)
{
    SplitInfo << QStringLiteral("Break %1 %2 %3 %4")
                     .arg(kzos::DoubleToString(LogDate), kzos::DoubleToString(BreakReference),
                          kzos::DoubleToString(Shortest), kzos::DoubleToString(Longest));
}

void cSimStationLog::UpdateLogItemsSplitBreakInfo2(double LogDate, double BreakReference, float A, float B,
                                                   float C)
{
    SplitInfo << QStringLiteral("Break2 %1 %2 %3 %4 %5")
                     .arg(kzos::DoubleToString(LogDate), kzos::DoubleToString(BreakReference),
                          kzos::DoubleToString(A), kzos::DoubleToString(B), kzos::DoubleToString(C));
}

void cSimStationLog::UpdateLogItemsSplitGroupInfo(const kzos::tySplitDate& Hour, int32_t Group,
                                                  float Shortest, float Longest, const QString& Description)
{
    SplitInfo << QStringLiteral("Group %1 %2 %3 %4 [%5]")
                     .arg(Hour.day)
                     .arg(Group)
                     .arg(kzos::DoubleToString(Shortest), kzos::DoubleToString(Longest), Description);
}

void cSimStationLog::UpdateLogItemsSplitGroupInfo2(const kzos::tySplitDate& Hour, int32_t Group, float A,
                                                   float B, float C, const QString& Description)
{
    SplitInfo << QStringLiteral("Group2 %1 %2 %3 %4 %5 [%6]")
                     .arg(Hour.day)
                     .arg(Group)
                     .arg(kzos::DoubleToString(A), kzos::DoubleToString(B), kzos::DoubleToString(C),
                          Description);
}

// The condition and order are run against the log held as a table, as the
// station's database would run them; a text it cannot run gives nothing and
// is the kit's fault.
std::shared_ptr<cLogItems> cSimStationLog::GetLogItemsBySQL(const QString& Where, const QString& Order, bool)
{
    const QString asked = Where + QStringLiteral(" ORDER BY ") + Order;
    SqlAsked << asked;
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open(":memory:", &raw);
    // The handle is owned before the result is checked, because SQLite usually gives one even when
    // opening fails, and it must still be closed and can be asked for the error text. Statements
    // are declared after it, so they are finalized before the database closes.
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    auto failed = [&db, &asked](const char* Step) {
        fault(QStringLiteral("The kit's station log could not %1 for \"%2\": %3")
                  .arg(QLatin1String(Step), asked, QString::fromUtf8(sqlite3_errmsg(db.get()))));
        return nullptr;
    };
    if (opened != SQLITE_OK)
        return failed("open its table");
    const char* table = "CREATE TABLE Log (Reference REAL, ItemType INTEGER, ItemStatus INTEGER, "
                        "ItemFlags INTEGER, ScheduledHour INTEGER, HDReference TEXT)";
    if (sqlite3_exec(db.get(), table, nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed("make its table");
    // Text that doesn't compile leaves the statement null, so callers test the pointer and not a
    // result code.
    auto statement = [&db](const QString& Sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db.get(), Sql.toUtf8().constData(), -1, &st, nullptr);
        return std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>(st, sqlite3_finalize);
    };
    const auto insert = statement(QStringLiteral("INSERT INTO Log VALUES (?, ?, ?, ?, ?, ?)"));
    if (!insert)
        return failed("fill its table");
    // The table is filled afresh for each question, so the condition sees the items' present
    // status and flags.
    for (const auto& [reference, item] : Items) {
        sqlite3_bind_double(insert.get(), 1, reference);
        sqlite3_bind_int(insert.get(), 2, item->ItemType);
        sqlite3_bind_int(insert.get(), 3, item->ItemStatus);
        sqlite3_bind_int(insert.get(), 4, item->ItemFlags);
        sqlite3_bind_int64(insert.get(), 5, item->ScheduledHour().toLongLong());
        const QByteArray cart = item->HDReference.toUtf8();
        // SQLite is told to copy the text, as the byte array is gone at the end of this turn while
        // the binding remains.
        sqlite3_bind_text(insert.get(), 6, cart.constData(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert.get()) != SQLITE_DONE)
            return failed("fill its table");
        // A statement that has been stepped must be reset before new values can be bound to it.
        sqlite3_reset(insert.get());
    }
    const auto select = statement(QStringLiteral("SELECT Reference FROM Log WHERE ") + asked);
    if (!select)
        return failed("run the condition");
    auto list = std::make_shared<cLogItems>();
    int stepped = SQLITE_ROW;
    while ((stepped = sqlite3_step(select.get())) == SQLITE_ROW) {
        // A REAL column holds the full double, so the reference comes back unchanged and finds its
        // item by exact key.
        if (const auto item = GetLogItem(sqlite3_column_double(select.get(), 0), false))
            list->Add(item);
    }
    // A condition can compile and still fail while running. The rows gathered so far are then
    // thrown away: null means failure, an empty list means nothing matched.
    if (stepped != SQLITE_DONE)
        return failed("run the condition");
    return list;
}

double cSimStationLog::GetHourStartReference(double Reference)
{
    const auto hour = GetHourStartLogItem(Reference);
    // Zero means the hour has no hour start item.
    return hour ? hour->Reference : 0;
}

double cSimStationLog::GetInsertBeforeItemReference(double Reference)
{
    const auto before = Items.lower_bound(Reference);
    // The new reference lies halfway between the item before and the given one: between items at 0
    // and 180 s it is 90 s. With nothing before, the gap is taken as one second, which puts it
    // half a second ahead.
    const double low = before == Items.begin() ? Reference - 1.0 / 86400.0 : std::prev(before)->first;
    return (low + Reference) / 2.0;
}

bool cSimStationLog::SaveLogItem(double Reference, const std::shared_ptr<cLogItem>& Item)
{
    // The refusal comes before the item is touched, so a rejected item keeps its old reference and
    // the log is unchanged.
    if (RejectSaves) {
        mReports.Add(QStringLiteral("Rejected ") + Item->ItemTitle);
        return false;
    }
    Item->Reference = Reference;
    mReports.Add(QStringLiteral("Saved ") + kzos::DoubleToString(Reference));
    Items[Reference] = Item;
    return true;
}

bool cSimStationLog::SetLogItemPlaying(double Reference, int32_t PlayingLocation)
{
    // Only reported, as are the played and started calls below; the item's status in the log
    // doesn't change.
    mReports.Add(
        QStringLiteral("Playing %1 at %2").arg(kzos::DoubleToString(Reference)).arg(PlayingLocation));
    return true;
}

bool cSimStationLog::SetLogItemPlayed(double Reference, const kzos::tySplitDate& PlayedAt, float PlayedLength,
                                      int16_t ComputerID)
{
    (void)PlayedAt;
    mReports.Add(QStringLiteral("Played %1 length %2 by %3")
                     .arg(kzos::DoubleToString(Reference), num(PlayedLength))
                     .arg(ComputerID));
    return true;
}

bool cSimStationLog::SetLogItemStartTime(double Reference, const kzos::tySplitDate&)
{
    mReports.Add(QStringLiteral("Started ") + kzos::DoubleToString(Reference));
    return true;
}

std::shared_ptr<cHDItems> cSimCartStore::CreateAutoHookList(const std::shared_ptr<cHDItems>& Hooks,
                                                            int32_t NumberItems, const QString&,
                                                            const QString&, const QString&, int32_t, double)
{
    if (!Hooks || Hooks->Count() == 0 || NumberItems <= 0)
        return nullptr;
    // At most NumberItems hooks are joined. Hooks A of 10 s and B of 12 s give the text "1|A|2|B"
    // and a whole of 22 s, whose extro is also 22 so that it plays to its end.
    auto list = std::make_shared<cHDItems>();
    QStringList text;
    float total = 0;
    for (int32_t i = 1; i <= Hooks->Count() && i <= NumberItems; ++i) {
        const auto hook = Hooks->Item(i);
        list->Add(hook);
        text << QString::number(i) << hook->HDReference;
        total += hook->Length(1);
    }
    auto whole = std::make_shared<cHDItem>();
    whole->HDReference = QStringLiteral("HookList");
    whole->Title = QStringLiteral("Hook List");
    whole->ItemLength = total;
    whole->Length(1) = total;
    whole->AudioLength(1) = total;
    whole->Extro(1) = total;
    list->HookListText = text.join(QLatin1Char('|'));
    list->HookListItem = whole;
    return list;
}

std::shared_ptr<cHDItem> cSimCartStore::GetHDItem(const QString& HDRef, int32_t, bool)
{
    const cHDItem* cart = Find(HDRef);
    // Callers get their own copy, while Find points at the store's cart, which is valid only as
    // long as the store keeps it.
    return cart ? std::make_shared<cHDItem>(*cart) : nullptr;
}

const cHDItem* cSimCartStore::Find(const QString& HDRef) const
{
    const auto it = Carts.constFind(HDRef);
    return it == Carts.cend() ? nullptr : it->get();
}

void cSimHooks::PerformHardwareEvent(int32_t EventType, int32_t Value, const QVariant& A, const QVariant& B,
                                     const QVariant& C)
{
    mHardware.Add(QStringLiteral("%1 %2 %3 %4 %5")
                      .arg(EventType)
                      .arg(Value)
                      .arg(A.toString(), B.toString(), C.toString()));
}

QVariant cSimHooks::AddQuicklayHour(kzos::tySplitDate& NewHour, const QString& TemplateName,
                                    bool NoCurrentUser, float& StartOffset)
{
    // Every request is noted, even when no AddHour handler is set and the answer is an invalid
    // variant. Trimming removes the space left when "nouser" is absent.
    HoursAsked << QStringLiteral("%1 %2 %3 %4")
                      .arg(NewHour.day)
                      .arg(NewHour.seconds)
                      .arg(TemplateName)
                      .arg(NoCurrentUser ? QStringLiteral("nouser") : QString())
                      .trimmed();
    (void)StartOffset;
    if (!AddHour)
        return {};
    return AddHour(NewHour, TemplateName);
}

// ---- The kit ----

cTAESimulation::cTAESimulation(int32_t PlayerCount, cTAEWindowLogic* WindowLogic)
    : Players(std::make_shared<cSimPlayers>(PlayerCount, Commands)),
      Log(std::make_shared<cSimStationLog>(Reports)), Carts(std::make_shared<cSimCartStore>()),
      General(std::make_shared<cSimGeneral>()), Host(std::make_shared<cSimHost>()),
      Network(std::make_shared<cSimNetwork>(Lines)), Hooks(std::make_shared<cSimHooks>(Hardware)),
      StationSettings(std::make_shared<cStationSettings>()), Window(WindowLogic ? *WindowLogic : mOwnWindow)
{
    Log->Carts = Carts;
    HourStart = Clock.Day + 10.0 / 24.0;
    auto& s = *StationSettings;
    s.PreCueSeconds = 10;
    s.CartPlayerFirst = s.SongPlayerFirst = s.VoiceLinkPlayerFirst = s.AdvertPlayerFirst = 1;
    s.CartPlayerLast = s.SongPlayerLast = s.VoiceLinkPlayerLast = s.AdvertPlayerLast =
        static_cast<int16_t>(PlayerCount);

    // The engine's environment is one global, so it is emptied before this kit fills it and only
    // one kit can be in use at a time. Host is deliberately absent here: Wake supplies it.
    TAE_Forget();
    gTAE = tyTAEEnvironment{};
    gTAE.Log = Log;
    gTAE.Carts = Carts;
    gTAE.General = General;
    gTAE.Players = Players;
    gTAE.Network = Network;
    gTAE.Hooks = Hooks;
    gTAE.LogWindow = &LogWindow;
    gTAE.StationSettings = StationSettings;
    gTAE.AudioSettings.DefaultPlayerFirst = 1;
    gTAE.AudioSettings.DefaultPlayerLast = static_cast<int16_t>(PlayerCount);
    gTAE.Now = [this] { return Clock.Now(); };
    gTAE.Trace = [this](const QString& Message, int32_t, int32_t) { Trace.Add(Message); };
    gTAE.DebugMode = [] { return true; };
    // A nested message loop: one tick of the kit, timers and player events.
    gTAE.PumpMessages = [this] { step(0.05); };

    // This must come before Load, so that the window's timers are stepped by the kit from the
    // start. A window passed in by the caller is not loaded here; that stays with its owner.
    Window.setSimulatedTimers(true);
    QObject::connect(&Window, &cTAEWindowLogic::TimeUntilSegueChanged,
                     [this](float t) { TimeSegueChanges << num(t); });
    if (!WindowLogic)
        Window.Load();
}

cTAESimulation::~cTAESimulation()
{
    // The window is unloaded while the environment is still filled. The environment must then be
    // emptied, because its functions hold a pointer to this kit.
    Window.Unload();
    TAE_Forget();
    gTAE = tyTAEEnvironment{};
}

std::shared_ptr<cHDItem> cTAESimulation::AddCart(const QString& HDRef, float Length, float Extro,
                                                 float IntroEnd)
{
    auto cart = std::make_shared<cHDItem>();
    cart->HDReference = HDRef;
    cart->Title = QStringLiteral("Cart ") + HDRef;
    cart->ItemLength = Length;
    cart->Length(1) = Length;
    cart->AudioLength(1) = Length;
    cart->TailLength(1) = Length;
    cart->Extro(1) = Extro;
    cart->IntroEnd(1) = IntroEnd;
    // The store keeps this same object, so changing the returned cart changes later lookups. A
    // second cart with the same reference replaces the first.
    Carts->Carts[HDRef] = cart;
    return cart;
}

std::shared_ptr<cHDItem> cTAESimulation::AddHook(const QString& SongRef, const QString& HookRef, float Length)
{
    // A hook is also an ordinary cart in the store, with its extro at its full length; the song's
    // reference leads to it.
    auto hook = AddCart(HookRef, Length, Length);
    Log->Hooks[SongRef] = hook;
    return hook;
}

double cTAESimulation::Ref(double Seconds) const
{
    // References are in days: 180 s after the hour adds 180 / 86400, about 0.00208.
    return HourStart + Seconds / 86400.0;
}

std::shared_ptr<cLogItem> cTAESimulation::AddItem(int32_t ItemType, double Seconds, const QString& HDRef,
                                                  int32_t EndType)
{
    auto item = std::make_shared<cLogItem>();
    item->Reference = Ref(Seconds);
    item->ItemType = ItemType;
    item->ItemStatus = stGood;
    item->ScheduledEndType = EndType;
    item->ActualEndType = EndType;
    item->HDReference = HDRef;
    item->ItemTitle = QStringLiteral("Item ") + HDRef;
    item->ItemKey = QStringLiteral("K") + HDRef;
    item->DuckAt = -1;
    item->RestoreAt = -1;
    const auto hour = Log->GetHourStartSD(item->Reference);
    item->ScheduledDay = hour.day;
    item->ScheduledSeconds = hour.seconds;
    // The item takes a copy of the cart now, so add the cart first; one added later is not picked
    // up here.
    if (!HDRef.isEmpty())
        item->HDItem = Carts->GetHDItem(HDRef, 3, false);
    // Items are keyed by their time, so a second item at the same second replaces the first.
    Log->Items[item->Reference] = item;
    return item;
}

void cTAESimulation::AddHourStart(double Seconds)
{
    AddItem(itHourStart, Seconds);
}

void cTAESimulation::Wake(int32_t Mode, bool AutoFade)
{
    // The host is handed over before the mode is set, so it is in place when SetMode runs. Without
    // an engine only the host is set.
    gTAE.Host = Host;
    if (clsTAE)
        clsTAE->SetMode(Mode, AutoFade);
}

void cTAESimulation::step(double Step)
{
    // The order matters. The clock moves first so that everything reads the new time, then the
    // players, and their events reach the engine before its tick. The second delivery passes on
    // what the timer handlers caused within the same step.
    Clock.Advance(Step);
    Players->Advance(Step);
    Players->DeliverEvents();
    if (Window.TickEnabled())
        Window.tmrTAECheck_Timer();
    if (Window.MarkDoneEnabled()) {
        const auto armed = Window.MarkDoneArmedAt();
        // The day difference keeps the sum right over midnight: armed at 86399.5 and read at 1.0
        // the next day gives 86400 - 86398.5 = 1.5.
        const double since = (Clock.Day - armed.day) * 86400.0 + (Clock.Seconds - armed.seconds);
        if (since >= 1.5 - 1e-6) {
            // Re-armed before the handler runs, as the handler may pump messages and step the kit
            // again, which would otherwise find the timer still due.
            Window.setMarkDoneArmedAt(Clock.Now());
            Window.tmrMarkDone_Timer();
        }
    }
    Players->DeliverEvents();
}

void cTAESimulation::Run(double Seconds)
{
    // Rounding to whole steps keeps a division that lands just under a whole number from losing a
    // step. Times below half a step, such as 0.02, run nothing.
    const int steps = static_cast<int>(std::lround(Seconds / 0.05));
    for (int i = 0; i < steps; ++i)
        step(0.05);
}

void cTAESimulation::RunUntil(const std::function<bool()>& Done, double Limit)
{
    const int steps = static_cast<int>(std::lround(Limit / 0.05));
    // The condition is tested before each step, so one that already holds costs no time. Reaching
    // the limit is not reported; the caller has to test the condition again.
    for (int i = 0; i < steps && !Done(); ++i)
        step(0.05);
}

} // namespace TAESim
