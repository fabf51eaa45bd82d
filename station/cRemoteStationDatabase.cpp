// The remote station log: caches, queries and edit requests over the command
// channel. Every request pumps the event loop while it waits, and the channel's
// handlers replace or empty the caches meanwhile; so each member reads a cache
// before its own request and uses only the request's answer after it.
#include "station/cRemoteStationDatabase.h"

#include "engine/TAETypes.h"
#include "general/kzGeneral.h"
#include "net/cKivClientSettings.h"
#include "net/cNetClientCmdChannel.h"
#include "platform/os/VbNumbers.h"
#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cLogItems.h"
#include "platform/sorrel/cStationSettings.h"
#include "station/CacheFiles.h"
#include "station/PlaySysGlobals.h"
#include "station/cLocalPlaySys.h"
#include "station/cOnAirControl.h"

#include <algorithm>
#include <cmath>

namespace {

// How long an hour's information from the server is trusted.
constexpr double kHourInfoMemoSeconds = 30.0;

bool isLocked(const cLogItem& item)
{
    return (item.ItemFlags & flLocked) != 0;
}

} // namespace

// Both section caches start as empty objects rather than null, so the first lookups simply find
// nothing and go to the server. Now starts as the system clock and can be replaced by another
// callable; GetHourInfo falls back to the system clock when it is empty.
cRemoteStationDatabase::cRemoteStationDatabase(QObject* parent)
    : QObject(parent), Now(&kzos::oleNow), mclsLocalLog(cLocalPlaySys().GetNewLog()),
      mCachedDisplayLogItems(std::make_shared<cLogItems>()), mCachedLogItems(std::make_shared<cLogItems>())
{
}

cRemoteStationDatabase::~cRemoteStationDatabase() = default;

void cRemoteStationDatabase::setCmdChannel(cNetClientCmdChannel* Channel)
{
    // The null signal and slot act as wildcards, so everything the old channel had connected to
    // this object is cut. Without this a replaced channel could still write its sections into the
    // caches.
    if (mCmdChannel)
        disconnect(mCmdChannel, nullptr, this, nullptr);
    mCmdChannel = Channel;
    if (!Channel)
        return;
    // A direct connection runs the handler inside the channel's emit, so the cache is already
    // replaced when the emit returns. A queued one would deliver the section at some later turn of
    // the event loop, possibly over a newer answer.
    connect(Channel, &cNetClientCmdChannel::LogSection, this,
            &cRemoteStationDatabase::clsCmdChannel_LogSection, Qt::DirectConnection);
    connect(Channel, &cNetClientCmdChannel::LogItemSaved, this,
            &cRemoteStationDatabase::clsCmdChannel_LogItemSaved, Qt::DirectConnection);
}

std::shared_ptr<cRemoteStationDatabase> cRemoteStationDatabase::keepAlive()
{
    // The members that wait on the channel hold this pointer in a local. Events handled during the
    // wait may release the last other owner, and the local keeps the object alive until the member
    // returns. It is null when no shared_ptr owns the object, and then protects nothing.
    return weak_from_this().lock();
}

bool cRemoteStationDatabase::silent() const
{
    return mclsLocalLog->SilentMode();
}

void cRemoteStationDatabase::warn(const QString& Text, bool Information, bool EvenWhenSilent) const
{
    // Silent mode drops the message, but the caller still refuses the edit. EvenWhenSilent is for
    // refusals that have to be seen regardless.
    if (silent() && !EvenWhenSilent)
        return;
    kzGeneral::ShowMessage(Text, Information ? kzGeneral::MessageIcon::Information
                                             : kzGeneral::MessageIcon::Warning);
}

// ---- Sections from the server ----

void cRemoteStationDatabase::clsCmdChannel_LogSection(const std::shared_ptr<cLogItems>& clsLogSection,
                                                      bool DisplayOnly)
{
    // The entries go into a new container, so the cache does not share the sender's list and
    // anyone holding the previous cache object keeps it unchanged. Null entries are skipped, and a
    // null section leaves an empty cache. Positions count from 1.
    auto section = std::make_shared<cLogItems>();
    if (clsLogSection)
        for (int32_t i = 1; i <= clsLogSection->Count(); ++i)
            if (auto item = clsLogSection->Item(i))
                section->Add(item);
    if (DisplayOnly) {
        mCachedDisplayLogItems = section;
        // The number of entries asked for is not known here, so a section arriving this way cannot
        // prove that the log ends with it.
        mbDisplaySectionShort = false;
    } else {
        mCachedLogItems = section;
        // Fresh whole entries have arrived, so CachedItemIndex may answer from this cache again.
        mbCachedLogItemsStale = false;
    }
    emit LogItemsCacheChanged();
}

void cRemoteStationDatabase::clsCmdChannel_LogItemSaved(const std::shared_ptr<cLogItem>& LogItem)
{
    if (!LogItem)
        return;
    // The caches are emptied in place, not replaced, so a holder of the same object sees it empty
    // too. Later lookups miss and ask the server, which has the saved entry.
    if (mCachedDisplayLogItems)
        mCachedDisplayLogItems->Clear();
    if (mCachedLogItems)
        mCachedLogItems->Clear();
    // An emptied section must not pass for one that reaches the end of the log, or UpdateCache
    // would skip the request that refills it.
    mbDisplaySectionShort = false;
    emit LogItemsCacheChanged();
}

// ---- Caches ----

bool cRemoteStationDatabase::UpdateCache(double Reference, int32_t NumItems, bool ForceUpdate)
{
    // A request for no entries fails at once, without touching the cache or raising the change
    // signal.
    if (NumItems <= 0)
        return false;
    const auto self = keepAlive();
    bool result = true;
    // A section that came back short for this start already reaches the end
    // of the log: asking again, for any number of entries, brings the same.
    const bool endKnown = mbDisplaySectionShort && mdDisplaySectionReference == Reference;
    // With 20 entries cached from Reference, a call for 15 is met from the cache and a call for 30
    // asks the server. If those 20 were the answer to a call for 30, the end is known and even a
    // call for 50 sends nothing. ForceUpdate overrides all of this.
    const bool needed =
        ForceUpdate || (!endKnown && (!mCachedDisplayLogItems || mCachedDisplayLogItems->Count() < NumItems ||
                                      !mCachedDisplayLogItems->Item(1) ||
                                      mCachedDisplayLogItems->Item(1)->Reference != Reference));
    if (needed) {
        std::shared_ptr<cLogItems> section;
        if (auto* c = channel())
            section = c->GetLogSection(Reference, 0, NumItems, true);
        // A failed request empties the display cache instead of leaving the old entries on show.
        // The channel is fetched again because it may have gone during the wait; having none
        // counts as an empty log.
        if (!section) {
            mCachedDisplayLogItems = std::make_shared<cLogItems>();
            auto* c = channel();
            mbLogIsEmpty = c ? c->IsLogEmpty() : true;
            result = false;
        } else {
            // The answer itself is stored, whatever the channel's handlers put in the cache during
            // the wait.
            mCachedDisplayLogItems = section;
            mbLogIsEmpty = false;
            // The same section is what a display read of this start and size asks for.
            mdDisplayStartReference = Reference;
            mdDisplayEndReference = 0;
            miDisplayNumItems = static_cast<int16_t>(NumItems);
            mdDisplaySectionReference = Reference;
            // Fewer entries than asked for means the log ended: 30 wanted and 20 received sets the
            // flag, exactly 30 received does not.
            mbDisplaySectionShort = section->Count() < NumItems;
            // The local copy of the shared pointer keeps the audio object alive for the whole
            // loop, even if the global is replaced.
            const std::shared_ptr<IPlaySysAudio> audio = gPlaySysAudio;
            for (int32_t i = 1; i <= section->Count(); ++i) {
                const auto item = section->Item(i);
                // The file name is looked up from the entry's HDReference through the audio object
                // here, and overwrites the one that came with the section.
                if (item && item->HDItem && audio)
                    item->HDItem->AudioFileName = audio->GetHDAudioFileName(item->HDReference, -1);
            }
        }
    }
    // Listeners are told on a cache hit and on a failure as well, so the signal does not prove
    // that the entries differ.
    emit LogItemsCacheChanged();
    return result;
}

void cRemoteStationDatabase::RefreshCachedSection()
{
    // The edit's outcome stays the one read.
    const cNetClientCmdChannel::KeepOutcome keep(channel());
    // The full-item cache supplies the start and size of the display refresh: 20 entries starting
    // at R lead to a request for 20 from R. The local pointer keeps that section reachable if a
    // handler replaces the member. With nothing to take a start from, the display section is
    // dropped and the next display read has to fetch.
    const auto full = mCachedLogItems;
    if (!full || full->Count() < 1 || !full->Item(1)) {
        dropDisplaySection();
        return;
    }
    // The entries held whole are the edited ones' old state: reads ask the
    // server again until a section comes back.
    mbCachedLogItemsStale = true;
    UpdateCache(full->Item(1)->Reference, full->Count(), true);
}

void cRemoteStationDatabase::dropDisplaySection()
{
    // A new object: whoever still holds the old section keeps what it read.
    mCachedDisplayLogItems = std::make_shared<cLogItems>();
    // Otherwise the new empty section would count as one that reaches the end of the log.
    mbDisplaySectionShort = false;
    emit LogItemsCacheChanged();
}

std::shared_ptr<cLogItem> cRemoteStationDatabase::FindCachedLogItem(double Reference) const
{
    if (mCachedLogItems)
        return mCachedLogItems->ItemByReference(Reference);
    if (mCachedDisplayLogItems)
        return mCachedDisplayLogItems->ItemByReference(Reference);
    return nullptr;
}

int16_t cRemoteStationDatabase::CachedItemIndex(double Reference) const
{
    // Zero means not found, since positions start at 1. A stale cache also gives 0, which sends
    // callers to the server without a separate check for staleness.
    return mCachedLogItems && !mbCachedLogItemsStale ? mCachedLogItems->IndexOfReference(Reference) : 0;
}

int16_t cRemoteStationDatabase::CachedDisplayItemIndex(double Reference) const
{
    // The display cache has no stale flag; after an edit RefreshCachedSection refills or drops it
    // instead.
    return mCachedDisplayLogItems ? mCachedDisplayLogItems->IndexOfReference(Reference) : 0;
}

QVariant cRemoteStationDatabase::ClearCache()
{
    // This runs the hook for the HD cache if one is set and returns an empty value. The two log
    // section caches are not touched.
    if (PlaySysPrompts::ClearHDCache)
        PlaySysPrompts::ClearHDCache();
    return QVariant();
}

int32_t cRemoteStationDatabase::OpenLog(const QString&, const QString&, const QString&, int32_t)
{
    const auto self = keepAlive();
    auto* c = channel();
    // The arguments are ignored, as the log belongs to the server. The result is -1 without a
    // channel and otherwise 0, whatever the database request brings back.
    if (!c)
        return -1;
    c->GetAvailableDatabases();
    return 0;
}

int32_t cRemoteStationDatabase::CloseLog()
{
    // The full-item cache is emptied in place and listeners are told; the channel stays connected.
    if (mCachedLogItems)
        mCachedLogItems->Clear();
    emit LogItemsCacheChanged();
    return 0;
}

// ---- Local log ----

std::shared_ptr<IPlaySysAudio> cRemoteStationDatabase::PlayoutSysAudio()
{
    // From here to GetAdvertLogFileName the members hand over to the local log object, so they
    // need no channel and still answer while none is set.
    return mclsLocalLog->PlayoutSysAudio();
}
void cRemoteStationDatabase::setPlayoutSysAudio(std::shared_ptr<IPlaySysAudio> Value)
{
    mclsLocalLog->setPlayoutSysAudio(std::move(Value));
}
int32_t cRemoteStationDatabase::Flags()
{
    return mclsLocalLog->Flags();
}
std::shared_ptr<cStationSettings> cRemoteStationDatabase::Settings()
{
    return mclsLocalLog->Settings();
}
QVariant cRemoteStationDatabase::DatabaseSetting(const QString& ItemName, const QVariant& Default)
{
    return mclsLocalLog->DatabaseSetting(ItemName, Default);
}
void cRemoteStationDatabase::setDatabaseSetting(const QString& ItemName, const QVariant& Default,
                                                const QVariant& Value)
{
    mclsLocalLog->setDatabaseSetting(ItemName, Default, Value);
}
double cRemoteStationDatabase::GetHourFirstReferenceBySD(const kzos::tySplitDate& sdEvent)
{
    // The hour boundary members turn a date or reference into hour limits through the local log.
    // GetHourInfo, GetInsertBeforeItemReference and ChangeLogHourMode depend on these to find the
    // hour an entry belongs to.
    return mclsLocalLog->GetHourFirstReferenceBySD(sdEvent);
}
double cRemoteStationDatabase::GetHourFirstReference(int32_t ItemDate, int32_t ItemTime)
{
    return mclsLocalLog->GetHourFirstReference(ItemDate, ItemTime);
}
double cRemoteStationDatabase::GetHourLastReferenceBySD(const kzos::tySplitDate& sdEvent)
{
    return mclsLocalLog->GetHourLastReferenceBySD(sdEvent);
}
double cRemoteStationDatabase::GetHourLastReference(int32_t ItemDate, int32_t ItemTime)
{
    return mclsLocalLog->GetHourLastReference(ItemDate, ItemTime);
}
kzos::tySplitDate cRemoteStationDatabase::GetHourStartSD(double Reference)
{
    return mclsLocalLog->GetHourStartSD(Reference);
}
double cRemoteStationDatabase::GetHourStartReference(double Reference)
{
    return mclsLocalLog->GetHourStartReference(Reference);
}
double cRemoteStationDatabase::GetHourEndReference(double Reference)
{
    return mclsLocalLog->GetHourEndReference(Reference);
}
int32_t cRemoteStationDatabase::GetDateFromReference(double Reference)
{
    return mclsLocalLog->GetDateFromReference(Reference);
}
std::shared_ptr<cOnAirControl> cRemoteStationDatabase::OnAirControl()
{
    return mclsLocalLog->OnAirControl();
}
int32_t cRemoteStationDatabase::GetLogItemColour(int32_t ItemType)
{
    return mclsLocalLog->GetLogItemColour(ItemType);
}
bool cRemoteStationDatabase::IsLogItemAudio(int32_t ItemType, bool IncludeSplitItems)
{
    return mclsLocalLog->IsLogItemAudio(ItemType, IncludeSplitItems);
}
bool cRemoteStationDatabase::IsLogItemSweepableAudio(int32_t ItemType)
{
    return mclsLocalLog->IsLogItemSweepableAudio(ItemType);
}
bool cRemoteStationDatabase::SilentMode()
{
    return mclsLocalLog->SilentMode();
}
void cRemoteStationDatabase::setSilentMode(bool Value)
{
    // The flag lives in the local log, where warn() reads it through silent(), so setting it here
    // also mutes the refusals of the edit members below.
    mclsLocalLog->setSilentMode(Value);
}
std::shared_ptr<cLogItem> cRemoteStationDatabase::GetLogItemFromHDItem(const std::shared_ptr<cHDItem>& hdItem,
                                                                       int32_t ItemType, bool Sweeper)
{
    return mclsLocalLog->GetLogItemFromHDItem(hdItem, ItemType, Sweeper);
}
QString cRemoteStationDatabase::GetMusicLogFileName(double LogDate, int32_t FileType)
{
    return mclsLocalLog->GetMusicLogFileName(LogDate, FileType);
}
QString cRemoteStationDatabase::GetAdvertLogFileName(double LogDate, int32_t FileType)
{
    return mclsLocalLog->GetAdvertLogFileName(LogDate, FileType);
}

// ---- Queries ----

std::shared_ptr<cLogItem> cRemoteStationDatabase::GetLogItem(double Reference, bool)
{
    // Only the full-item cache may answer here; the display cache belongs to GetLogItemDisplay. A
    // hit returns the cached object itself, so a caller that wants to change it must copy it
    // first, as copyOfLogItem does.
    if (const int16_t p = CachedItemIndex(Reference); p > 0)
        return mCachedLogItems->Item(p);
    const auto self = keepAlive();
    auto* c = channel();
    return c ? c->GetLogItem(Reference, false) : nullptr;
}

std::shared_ptr<cLogItem> cRemoteStationDatabase::GetLogItemDisplay(double Reference, bool)
{
    // A hit comes from the display cache, and a miss asks the channel with the display flag set,
    // where GetLogItem passes false.
    if (const int16_t p = CachedDisplayItemIndex(Reference); p > 0)
        return mCachedDisplayLogItems->Item(p);
    const auto self = keepAlive();
    auto* c = channel();
    return c ? c->GetLogItem(Reference, true) : nullptr;
}

std::shared_ptr<cLogItem> cRemoteStationDatabase::GetFirstLogItem(double Reference, bool)
{
    // An entry standing exactly at Reference is its own first entry, so the cache can answer; for
    // any other value the nearest one may lie outside the cached section, and the server decides.
    // GetLastLogItem works the same way.
    if (const int16_t p = CachedItemIndex(Reference); p > 0)
        return mCachedLogItems->Item(p);
    const auto self = keepAlive();
    auto* c = channel();
    return c ? c->GetFirstLogItem(Reference) : nullptr;
}

std::shared_ptr<cLogItem> cRemoteStationDatabase::GetLastLogItem(double Reference, bool)
{
    if (const int16_t p = CachedItemIndex(Reference); p > 0)
        return mCachedLogItems->Item(p);
    const auto self = keepAlive();
    auto* c = channel();
    return c ? c->GetLastLogItem(Reference) : nullptr;
}

std::shared_ptr<cLogItem> cRemoteStationDatabase::GetNextLogItem(double Reference, bool)
{
    // The last cached entry does not know its successor, because the log may go on past the
    // section. In a cache of 20, position 19 gives entry 20, while position 20 asks the server.
    if (const int16_t p = CachedItemIndex(Reference); p > 0 && p < mCachedLogItems->Count())
        return mCachedLogItems->Item(p + 1);
    const auto self = keepAlive();
    auto* c = channel();
    return c ? c->GetNextLogItem(Reference) : nullptr;
}

std::shared_ptr<cLogItem> cRemoteStationDatabase::GetPreviousLogItem(double Reference, bool)
{
    // The mirror case: position 1 has no cached predecessor although the log may hold one, so it
    // goes to the server.
    if (const int16_t p = CachedItemIndex(Reference); p >= 2)
        return mCachedLogItems->Item(p - 1);
    const auto self = keepAlive();
    auto* c = channel();
    return c ? c->GetPreviousLogItem(Reference) : nullptr;
}

std::shared_ptr<cLogItem> cRemoteStationDatabase::GetHourStartLogItem(double Reference)
{
    // The cache is searched by the reference of the hour's start, which the local log works out.
    // The server receives the original Reference and finds the hour itself.
    if (auto cached = FindCachedLogItem(mclsLocalLog->GetHourStartReference(Reference)))
        return cached;
    const auto self = keepAlive();
    auto* c = channel();
    return c ? c->GetHourStartLogItem(Reference) : nullptr;
}

double cRemoteStationDatabase::GetFirstItemReference(double Reference)
{
    // A cached entry at this reference proves that it exists, so the reference is its own answer.
    // Without a channel the result is 0.
    if (CachedItemIndex(Reference) > 0)
        return Reference;
    const auto self = keepAlive();
    auto* c = channel();
    return c ? c->GetLogFirstReference(Reference) : 0;
}

double cRemoteStationDatabase::GetLastItemReference(double Reference)
{
    if (CachedItemIndex(Reference) > 0)
        return Reference;
    const auto self = keepAlive();
    auto* c = channel();
    return c ? c->GetLogLastReference(Reference) : 0;
}

double cRemoteStationDatabase::GetFirstItemReferenceBySQL(const QString& SQLWhere, const QString& SQLOrder)
{
    // The caches are indexed by reference only, so a query by SQL text or by estimated date always
    // goes to the server.
    const auto self = keepAlive();
    auto* c = channel();
    return c ? c->GetLogFirstReferenceBySQL(SQLWhere, SQLOrder) : 0;
}

double cRemoteStationDatabase::GetFirstItemReferenceByEstimatedSD(const kzos::tySplitDate& sdEstDate)
{
    const auto self = keepAlive();
    auto* c = channel();
    return c ? c->GetLogFirstReferenceByEstSD(sdEstDate) : 0;
}

double cRemoteStationDatabase::GetItemReferenceByOffset(double Reference, int32_t Offset,
                                                        bool& ReturnEndReached)
{
    if (const int16_t p = CachedDisplayItemIndex(Reference); p != 0) {
        // The sum is made in 64 bits so that an extreme Offset cannot overflow. From position 3 an
        // offset of -2 gives entry 1, while -3 gives 0, which is outside the cache and falls
        // through to the server. A cache hit leaves ReturnEndReached as the caller set it.
        const int64_t at = static_cast<int64_t>(p) + Offset;
        if (at >= 1 && at <= mCachedDisplayLogItems->Count())
            if (auto item = mCachedDisplayLogItems->Item(static_cast<int32_t>(at)))
                return item->Reference;
    }
    const auto self = keepAlive();
    auto* c = channel();
    if (!c)
        return 0;
    // The channel works on a local flag, which is copied back only with a real answer, so a failed
    // request leaves the caller's flag unchanged.
    bool endReached = ReturnEndReached;
    const std::optional<double> answer = c->GetLogItemReferenceByOffset(Reference, Offset, endReached);
    if (!answer)
        return 0;
    ReturnEndReached = endReached;
    return *answer;
}

QString cRemoteStationDatabase::GetLogItemNotes(double Reference, int32_t NotesType)
{
    const auto self = keepAlive();
    auto* c = channel();
    return c ? c->GetLogItemNotes(Reference, NotesType) : QString();
}

bool cRemoteStationDatabase::GetHourInfo(double& Reference, int32_t& EstLength, int32_t& HourMode,
                                         bool& AutoFade, QString& ShowName)
{
    if (Reference == 0)
        return false;
    // The hour's length, mode, fade and name sit on its start entry, so the display cache can
    // answer for a reference anywhere in that hour. The mode is held as a float and rounded; a
    // value that cannot be rounded gives 0.
    const double hs = mclsLocalLog->GetHourStartReference(Reference);
    if (mCachedDisplayLogItems)
        if (const auto start = mCachedDisplayLogItems->ItemByReference(hs)) {
            EstLength = start->EstimatedLength;
            HourMode = kzos::roundToInt32(start->Information(1)).value_or(0);
            AutoFade = start->HourAutoFade();
            ShowName = start->ItemTitle;
            return true;
        }
    const double now = Now ? Now() : kzos::oleNow();
    // The memo answers only for exactly the same Reference, not for another one in the same hour,
    // and 0 marks it as empty. Dates count in days, hence the factor: an answer stored at 12:00:00
    // still serves at 12:00:20, and at 12:00:40 the server is asked again.
    if (mdHourInfoReference != 0 && Reference == mdHourInfoReference &&
        (now - kzos::joinSplitDate(msdHourInfoTime)) * kzos::kSecondsPerDay < kHourInfoMemoSeconds) {
        EstLength = mlHourInfoEstLength;
        HourMode = mlHourInfoHourMode;
        AutoFade = mbHourInfoAutoFade;
        ShowName = mstrHourInfoShowName;
        return true;
    }
    const auto self = keepAlive();
    auto* c = channel();
    if (!c)
        return false;
    // The answer goes into locals first, so a failed request changes neither the caller's values
    // nor the memo.
    float length = 0;
    int32_t mode = 0;
    bool autoFade = false;
    QString name;
    if (!c->GetHourInfo(Reference, length, mode, autoFade, name))
        return false;
    EstLength = kzos::roundToInt32(length).value_or(0);
    HourMode = mode;
    AutoFade = autoFade;
    ShowName = name;
    mdHourInfoReference = Reference;
    mlHourInfoEstLength = EstLength;
    mlHourInfoHourMode = HourMode;
    mbHourInfoAutoFade = AutoFade;
    mstrHourInfoShowName = ShowName;
    // The clock is read again after the answer, so time spent waiting does not use up the memo's
    // 30 seconds.
    msdHourInfoTime = kzos::splitDate(Now ? Now() : kzos::oleNow());
    return true;
}

double cRemoteStationDatabase::GetInsertBeforeItemReference(double Reference)
{
    if (Reference <= 0)
        return 0;
    const auto self = keepAlive();
    double hs = GetHourStartReference(Reference);
    // Inserting before an hour's start entry means adding to the end of the hour before it. The
    // hour is therefore taken again from the previous entry, which may lie several hours back if
    // the log has a gap.
    if (Reference == hs) {
        const auto previous = GetPreviousLogItem(hs);
        if (!previous)
            return 0;
        hs = GetHourStartReference(previous->Reference);
    }
    const double hourEnd = hs + LogHours::kHourSpan;
    // The target hour must have a start entry in the log; without one there is no place to insert
    // and the result is 0.
    if (!GetLogItem(hs))
        return 0;
    // The limits keep the new entry in the chosen hour. After a step back over a gap, Reference
    // lies beyond hourEnd and is pulled down to it.
    const double r = std::clamp(Reference, hs, hourEnd);
    std::shared_ptr<cLogItem> q;
    if (const auto at = GetLogItem(r))
        q = GetPreviousLogItem(at->Reference);
    else
        q = GetPreviousLogItem(r);
    // With nothing before the insertion point there is no lower bound to interpolate from.
    if (!q)
        return 0;
    // The new reference lies a third of the way from the previous entry to the insertion point, so
    // it sorts between them and leaves room on both sides. With q at 100 and r at 103 the result
    // is 101.
    return q->Reference + (r - q->Reference) * (1.0 / 3.0);
}

std::shared_ptr<cLogItems> cRemoteStationDatabase::GetLogItemsDisplay(double StartReference,
                                                                      double EndReference, bool,
                                                                      int32_t MaxNumberItems)
{
    // The same three arguments as the last successful display read mean the cache already holds
    // that section, so nothing is asked.
    if (mCachedDisplayLogItems && StartReference == mdDisplayStartReference &&
        EndReference == mdDisplayEndReference && MaxNumberItems == miDisplayNumItems)
        return mCachedDisplayLogItems;
    // The display cache from this start holds enough entries, or all there are.
    if (mCachedDisplayLogItems && EndReference == 0 && StartReference == mdDisplaySectionReference &&
        (mbDisplaySectionShort ||
         (mCachedDisplayLogItems->Count() >= MaxNumberItems && mCachedDisplayLogItems->Item(1) &&
          mCachedDisplayLogItems->Item(1)->Reference == StartReference)))
        return mCachedDisplayLogItems;
    const auto self = keepAlive();
    auto* c = channel();
    if (!c)
        return nullptr;
    auto section = c->GetLogSection(StartReference, EndReference, MaxNumberItems, true);
    if (!section)
        return nullptr;
    // The arguments are remembered only after a section has arrived; a failed request must not
    // make the next identical call look answered. The section is returned directly, and the
    // display cache itself is filled by the channel's LogSection signal.
    mdDisplayStartReference = StartReference;
    mdDisplayEndReference = EndReference;
    miDisplayNumItems = static_cast<int16_t>(MaxNumberItems);
    return section;
}

std::shared_ptr<cLogItems> cRemoteStationDatabase::GetLogItems(double StartReference, double EndReference,
                                                               bool, int32_t MaxNumberItems)
{
    const auto self = keepAlive();
    auto* c = channel();
    // Whole entries are always asked for afresh, without looking in the cache. When such a section
    // arrives through LogSection, it replaces the full-item cache and ends its stale state.
    return c ? c->GetLogSection(StartReference, EndReference, MaxNumberItems, false) : nullptr;
}

// ---- Edits ----

std::shared_ptr<cLogItem> cRemoteStationDatabase::copyOfLogItem(double Reference)
{
    const auto item = GetLogItem(Reference);
    // GetLogItem may return the cached object itself. Editing a copy keeps the cache at the
    // server's state if the send fails.
    return item ? std::make_shared<cLogItem>(*item) : nullptr;
}

bool cRemoteStationDatabase::sendChangedCopy(double Reference, const std::function<void(cLogItem&)>& change)
{
    const auto self = keepAlive();
    auto entry = copyOfLogItem(Reference);
    if (!entry)
        return false;
    change(*entry);
    // Reading the entry may have waited on the server, and the channel may have changed meanwhile,
    // so it is fetched only now. Without one the changed copy is discarded and the result is
    // false.
    auto* c = channel();
    return c && c->SendLogItem(entry);
}

bool cRemoteStationDatabase::UpdateLogItemNotes(const std::shared_ptr<cLogItem>& clsLogItem)
{
    if (!clsLogItem)
        return false;
    // The stored entry with the new notes (and a script's title from them), so
    // nothing else the caller's copy holds reaches the server.
    const cLogItem notes = *clsLogItem;
    // The caller's notes were copied by value because its entry can change while the stored one is
    // being fetched. Capturing that copy by reference is fine, as the function runs before
    // sendChangedCopy returns.
    return sendChangedCopy(notes.Reference, [&notes](cLogItem& item) {
        item.StudioNotes = notes.StudioNotes;
        item.WebNotes = notes.WebNotes;
        item.DABNotes = notes.DABNotes;
        item.ItemTitle = notes.ItemTitle;
    });
}

bool cRemoteStationDatabase::SaveLogItem(double Reference, std::shared_ptr<cLogItem>& clsLogItem)
{
    const auto self = keepAlive();
    auto* c = channel();
    if (!c || !clsLogItem)
        return false;
    // A nonzero Reference is written into the caller's own entry, which is then sent as it stands;
    // 0 keeps the reference the entry already has.
    if (Reference != 0)
        clsLogItem->Reference = Reference;
    // The saved entry may be an hour start, whose length, mode and name the memo repeats, so the
    // memo is emptied before the send.
    mdHourInfoReference = 0;
    return c->SendLogItem(clsLogItem);
}

bool cRemoteStationDatabase::ChangeLogItemType(double Reference, int32_t ItemType)
{
    return sendChangedCopy(Reference, [ItemType](cLogItem& item) {
        item.ItemType = ItemType;
        // Songs may be dropped and faded; everything else keeps its place and its length.
        if (ItemType == itSong)
            item.ItemFlags &= ~(flNoDrop | flNoFade);
        else
            item.ItemFlags |= flNoDrop | flNoFade;
    });
}

bool cRemoteStationDatabase::SetLogItemLocked(double Reference, bool bLock)
{
    // Only the lock bit changes; the other flags go back as the stored entry has them.
    return sendChangedCopy(Reference, [bLock](cLogItem& item) {
        if (bLock)
            item.ItemFlags |= flLocked;
        else
            item.ItemFlags &= ~flLocked;
    });
}

bool cRemoteStationDatabase::SetLogItemEnding(double Reference, int32_t NewEnding)
{
    const auto self = keepAlive();
    // The steps of sendChangedCopy are written out here because the hour has to be checked between
    // reading the entry and sending it.
    auto entry = copyOfLogItem(Reference);
    if (!entry)
        return false;
    const auto hourStart = GetHourStartLogItem(Reference);
    if (!hourStart)
        return false;
    // Automation hours run on by themselves: only auto and segue endings there.
    if (hourStart->Information(1) == static_cast<float>(TAEFunctions::tmAutomation) && NewEnding == etStop)
        return false;
    // Both endings are set together, so the entry does not go on showing its earlier actual ending
    // beside the new scheduled one.
    entry->ScheduledEndType = NewEnding;
    entry->ActualEndType = NewEnding;
    auto* c = channel();
    return c && c->SendLogItem(entry);
}

bool cRemoteStationDatabase::ToggleLogItemEndType(double Reference)
{
    const auto self = keepAlive();
    const auto entry = GetLogItem(Reference);
    if (!entry)
        return false;
    // The ending is read before the next request, since the entry may be a shared cached object
    // and the wait could change it.
    const int32_t ending = entry->ScheduledEndType;
    const auto hourStart = GetHourStartLogItem(Reference);
    // In automation hours the toggle is refused in both directions, whereas SetLogItemEnding
    // refuses only a stop there.
    if (!hourStart || hourStart->Information(1) == static_cast<float>(TAEFunctions::tmAutomation))
        return false;
    // Stop becomes auto; any other ending, segue included, becomes stop.
    return SetLogItemEnding(Reference, ending == etStop ? etAuto : etStop);
}

bool cRemoteStationDatabase::AddLogHDItem(double Reference, const std::shared_ptr<cHDItem>& hdItem, int32_t,
                                          bool Sweeper, bool ReplaceEntry)
{
    const auto self = keepAlive();
    auto* c = channel();
    if (!c || !hdItem)
        return false;
    // The outcome is kept in a local because the refresh makes a request of its own. The refresh
    // runs even if the server refused, so the display shows what the log now holds.
    const bool ok = c->AddHDItemToLog(Reference, hdItem->HDReference, Sweeper, ReplaceEntry);
    RefreshCachedSection();
    return ok;
}

bool cRemoteStationDatabase::AddLogLibOrHDItem(double Reference, const QString& HDReference,
                                               bool ReplaceEntry)
{
    const auto self = keepAlive();
    auto* c = channel();
    // This variant takes the reference as text and passes it on unresolved; an empty one is
    // refused before anything is sent.
    if (!c || HDReference.isEmpty())
        return false;
    const bool ok = c->AddHDOrLibItemToLog(Reference, HDReference, ReplaceEntry);
    RefreshCachedSection();
    return ok;
}

bool cRemoteStationDatabase::ChangeLogHourMode(double Reference, int32_t PlayoutMode, bool AutoFade)
{
    const auto self = keepAlive();
    auto* c = channel();
    if (!c)
        return false;
    const kzos::tySplitDate sd = GetHourStartSD(Reference);
    // The hour the server plays now keeps its mode. The server may answer with
    // the present moment rather than its hour's start, so both are taken to
    // their hour; no answer (a zero date) matches no hour.
    const kzos::tySplitDate now = c->GetCurrentHour();
    // If the server answers 14:20, that becomes the 14:00 hour, and a change for any reference in
    // that hour is refused, while one for 15:00 goes on.
    if (now.day != 0 || now.seconds != 0) {
        const kzos::tySplitDate current = GetHourStartSD(kzos::joinSplitDate(now));
        if (sd.day == current.day && sd.seconds == current.seconds)
            return false;
    }
    // Asking for the current hour waited on the server, so the channel has to be fetched again
    // before the change is sent.
    c = channel();
    if (!c || !c->ChangeHourMode(Reference, PlayoutMode, AutoFade))
        return false;
    RefreshCachedSection();
    return true;
}

bool cRemoteStationDatabase::ConvertLogItemToVoiceLinkItem(double Reference, const std::shared_ptr<cUser>&)
{
    if (Reference <= 0)
        return false;
    const auto self = keepAlive();
    const auto entry = GetLogItem(Reference);
    if (!entry)
        return false;
    // The entry's own conditions come first because they need no further request; the neighbours
    // are looked up only for an entry that could be converted. The checks with a message tell the
    // user why, while an entry that is not found just gives false.
    if (entry->IsPlaying) {
        warn(QStringLiteral("You cannot edit this item because it is being played."));
        return false;
    }
    if (isLocked(*entry)) {
        warn(QStringLiteral("You cannot edit this item because it has been locked."));
        return false;
    }
    if (entry->HDReference.isEmpty()) {
        warn(QStringLiteral("You cannot alter this item because it does not have a cart number"));
        return false;
    }
    if (entry->ItemStatus == stBad) {
        warn(QStringLiteral("You cannot alter the position of un-scheduled items"));
        return false;
    }
    // The entry before must exist, have a cart number and not be marked bad. The one after,
    // checked below, only has to exist.
    const auto previous = GetPreviousLogItem(entry->Reference);
    if (!previous) {
        warn(QStringLiteral("You cannot alter this item because there is nothing before it in the log"));
        return false;
    }
    if (previous->HDReference.isEmpty()) {
        warn(QStringLiteral(
            "You cannot alter this item because the previous one does not have a cart number"));
        return false;
    }
    if (previous->ItemStatus == stBad) {
        warn(QStringLiteral("You cannot alter the position of item that follows an un-scheduled items"));
        return false;
    }
    if (!GetNextLogItem(entry->Reference)) {
        warn(QStringLiteral("You cannot alter this item because there is nothing after it in the log"));
        return false;
    }
    // The neighbour lookups may have waited on the server, so the channel is taken only now, right
    // before the edit.
    auto* c = channel();
    if (!c || !c->ConvertToVoiceLinkItem(Reference))
        return false;
    RefreshCachedSection();
    return true;
}

bool cRemoteStationDatabase::DeleteRestoreLogItem(double Reference, bool DeletePermanently,
                                                  bool DeleteVoiceLinkAudio)
{
    const auto self = keepAlive();
    const auto entry = GetLogItem(Reference);
    if (!entry)
        return false;
    // Hour starts are refused first, whatever their state: the lookups of hour mode, length and
    // name above depend on them.
    if (entry->ItemType == itHourStart) {
        warn(QStringLiteral("You cannot remove hour starts from the log"), true);
        return false;
    }
    if (entry->IsPlaying) {
        warn(QStringLiteral("You cannot edit this item because it is being played."));
        return false;
    }
    if (isLocked(*entry)) {
        warn(QStringLiteral("You cannot edit this item because it has been locked."));
        return false;
    }
    const bool voiceLink = entry->ItemType == itVoiceLink;
    // A link can only be removed for good. This refusal is shown even in silent mode.
    if (voiceLink && !DeletePermanently) {
        warn(QStringLiteral("You cannot \"soft delete\" Links"), true, true);
        return false;
    }
    // The cart of a voice link, only as a whole number the cache can name.
    QString cartNumber;
    if (voiceLink) {
        // A text such as 12.5, 0 or 10000 fails the test and leaves cartNumber empty, which skips
        // both the question and the removal of cached files. A leading zero disappears: 0123
        // becomes 123.
        const double value = kzos::Val(entry->HDReference);
        if (value >= 1 && value <= 9999 && value == std::floor(value))
            cartNumber = QString::number(static_cast<int32_t>(value));
    }
    if (!cartNumber.isEmpty())
        if (const std::shared_ptr<IPlaySysAudio> audio = gPlaySysAudio) {
            if (const auto cart = audio->GetHDItem(cartNumber, 3, false)) {
                // Once the cart is found, the user's answer replaces what the caller asked for:
                // Yes deletes the audio, No keeps it. If no cart is found, the caller's choice
                // stands.
                DeleteVoiceLinkAudio = false;
                switch (PlaySysPrompts::askYesNoCancel(
                    QStringLiteral("Do you want to delete Voice Custom Cart : ") + cart->HDReference +
                    QStringLiteral("?"))) {
                case PlaySysPrompts::Answer::Cancel:
                    // Nothing has been sent yet, so cancelling leaves the log and the audio as
                    // they were.
                    return false;
                case PlaySysPrompts::Answer::Yes:
                    DeleteVoiceLinkAudio = true;
                    break;
                case PlaySysPrompts::Answer::No:
                    break;
                }
            }
        }
    // The length and other details remembered for an hour may change with its entries, so the memo
    // is emptied before the request.
    mdHourInfoReference = 0;
    auto* c = channel();
    if (!c || !c->DeleteRestoreItem(entry->Reference, DeletePermanently, DeleteVoiceLinkAudio))
        return false;
    // The cached files go only after the server has accepted the deletion. The channel is fetched
    // again because that request waited, and without one the files stay.
    c = channel();
    if (DeleteVoiceLinkAudio && !cartNumber.isEmpty() && c)
        if (const auto settings = c->Settings()) {
            CacheFiles::RemoveMatching(settings->GetHDRefBaseFilename(cartNumber));
            CacheFiles::RemoveMatching(settings->GetHDRefPeakBaseFilename(cartNumber));
        }
    // An entry deleted for good leaves the full-item cache, in a new object:
    // whoever holds the old one keeps what it read.
    if (DeletePermanently && mCachedLogItems && mCachedLogItems->IndexOfReference(entry->Reference) > 0) {
        // This has to come before the refresh, which takes its start and size from this cache.
        // With the first of 20 entries deleted, the display is then asked for 19 from the old
        // second entry, not from a reference that no longer exists.
        auto kept = std::make_shared<cLogItems>();
        for (int32_t i = 1; i <= mCachedLogItems->Count(); ++i)
            if (auto item = mCachedLogItems->Item(i); item && item->Reference != entry->Reference)
                kept->Add(item);
        mCachedLogItems = kept;
    }
    RefreshCachedSection();
    return true;
}

bool cRemoteStationDatabase::DeleteLogHour(double)
{
    // Deleting a whole hour for good is refused without asking the server, and the user is told
    // even in silent mode. SoftDeleteLogHour and RestoreEntireLogHour are the hour edits that are
    // sent.
    warn(QStringLiteral("You cannot permanently delete hours from the Kiv client!"), false, true);
    return false;
}

bool cRemoteStationDatabase::SoftDeleteLogHour(double Reference)
{
    const auto self = keepAlive();
    auto* c = channel();
    // The second argument chooses the direction: true here to delete, false in
    // RestoreEntireLogHour to bring the hour back. The display is refreshed only if the server
    // accepted.
    if (!c || !c->DeleteRestoreHour(Reference, true, false))
        return false;
    RefreshCachedSection();
    return true;
}

bool cRemoteStationDatabase::RestoreEntireLogHour(double Reference)
{
    const auto self = keepAlive();
    auto* c = channel();
    if (!c || !c->DeleteRestoreHour(Reference, false, false))
        return false;
    RefreshCachedSection();
    return true;
}

double cRemoteStationDatabase::MoveLogItem(double SourceReference, double& DestInsertBeforeReference)
{
    const auto self = keepAlive();
    auto* c = channel();
    double moved = 0;
    if (c)
        moved = c->MoveLogItem(SourceReference, DestInsertBeforeReference);
    // The guard keeps the outcome of the move readable while the refresh below makes its own
    // request.
    const cNetClientCmdChannel::KeepOutcome keep(c);
    const auto full = mCachedLogItems;
    // The refresh starts at the second cached entry: a full-item cache of 20 asks for 19 from
    // there. With fewer than two entries there is no such start, and the display section is
    // dropped.
    if (full && full->Count() >= 2 && full->Item(2))
        UpdateCache(full->Item(2)->Reference, full->Count() - 1, true);
    else
        dropDisplaySection();
    // The result is what the server answered, or 0 without a channel; the refresh does not alter
    // it.
    return moved;
}

QString cRemoteStationDatabase::FindNextEmptyHDByItemType(int32_t ItemType, int32_t ItemLocation,
                                                          bool ReserveHDItem)
{
    const auto self = keepAlive();
    auto* c = channel();
    // Without a channel the result is an empty string, so callers need to check for one before
    // using it as a cart number.
    return c ? c->FindNextEmptyHDByItemType(ItemType, ItemLocation, ReserveHDItem) : QString();
}
