// Log queries against the peer: entries and neighbours across hour boundaries
// and at the ends of the log, what the caches answer without a request, hour
// starts, references by offset, the insert-before reference and sections.
#include "StationFixture.h"

#include "platform/sorrel/cLogItems.h"

#include <array>

namespace kztest {
namespace {

constexpr double kSecond = 1.0 / 86400.0;
constexpr int kLastHour = 7 * 24 - 1;

class StationQueries : public StationFixture {
protected:
    void SetUp() override
    {
        StationFixture::SetUp();
        if (!HasFatalFailure())
            openStation();
    }
    // Keeps only the hour start of the hour, then adds entries at the seconds given.
    void reshapeHour(int hour, std::initializer_list<int> seconds, bool keepHourStart = true)
    {
        for (double ref : hourEntries(hour))
            if (!keepHourStart || ref != hourRef(hour))
                removeStored(ref);
        for (int s : seconds) {
            cLogItem item;
            item.Reference = at(hour, s);
            item.ItemType = itCart;
            item.HDReference = QStringLiteral("3");
            mPeer->store().putItem(QStringLiteral("Main"), {item.Reference, hourRef(hour), 2,
                                                            item.Serialise(false), QString(), false});
        }
    }
};

TEST_F(StationQueries, NeighboursAcrossHourBoundariesAndTheEndsOfTheLog)
{
    using Query = std::shared_ptr<cLogItem> (cRemoteStationDatabase::*)(double, bool);
    struct Case {
        const char* name;
        Query query;
        double reference;
        double expected; // 0: no entry
    };
    const std::array<Case, 8> cases{{
        {"next after the end of an hour is the next hour start", &cRemoteStationDatabase::GetNextLogItem,
         at(5, 3599), hourRef(6)},
        {"previous of an hour start is the last entry before it", &cRemoteStationDatabase::GetPreviousLogItem,
         hourRef(6), at(5, 3599)},
        {"nothing before the first entry", &cRemoteStationDatabase::GetPreviousLogItem, hourRef(0), 0},
        {"nothing after the last entry", &cRemoteStationDatabase::GetNextLogItem, at(kLastHour, 3599), 0},
        {"an entry by its reference", &cRemoteStationDatabase::GetLogItem, at(12, 2), at(12, 2)},
        {"no entry at a reference between entries", &cRemoteStationDatabase::GetLogItem, at(12, 5), 0},
        {"first entry from a reference between entries", &cRemoteStationDatabase::GetFirstLogItem, at(12, 5),
         at(12, 10)},
        {"last entry of the log", &cRemoteStationDatabase::GetLastLogItem, at(3, 0), at(kLastHour, 3599)},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearSent();
        const auto item = ((*mLog).*c.query)(c.reference, false);
        EXPECT_EQ(sent(QStringLiteral("KIVC_GETLOGSECTION")), 1);
        if (c.expected == 0) {
            EXPECT_FALSE(item);
        } else {
            ASSERT_TRUE(item);
            EXPECT_EQ(item->Reference, c.expected);
        }
    }
}

TEST_F(StationQueries, FullItemCacheAnswersInsideItselfAndAsksAtItsEdges)
{
    ASSERT_TRUE(mLog->GetLogItems(hourRef(30), at(30, 3599), false, 0));
    const auto cache = mLog->CachedLogItems();
    const int n = cache->Count();
    ASSERT_GT(n, 5);
    const double first = cache->Item(1)->Reference;
    const double middle = cache->Item(3)->Reference;
    const double last = cache->Item(n)->Reference;
    struct Case {
        const char* name;
        std::function<std::shared_ptr<cLogItem>()> query;
        std::shared_ptr<cLogItem> fromCache; // the very entry, or nothing when the server is asked
        double expected;
    };
    const std::vector<Case> cases{
        {"next inside", [&] { return mLog->GetNextLogItem(middle); }, cache->Item(4), 0},
        {"previous inside", [&] { return mLog->GetPreviousLogItem(middle); }, cache->Item(2), 0},
        {"first of a cached reference", [&] { return mLog->GetFirstLogItem(middle); }, cache->Item(3), 0},
        {"last of a cached reference", [&] { return mLog->GetLastLogItem(middle); }, cache->Item(3), 0},
        {"entry of a cached reference", [&] { return mLog->GetLogItem(last); }, cache->Item(n), 0},
        {"hour start of a cached hour", [&] { return mLog->GetHourStartLogItem(at(30, 700)); },
         cache->Item(1), 0},
        {"next of the last cached entry", [&] { return mLog->GetNextLogItem(last); }, nullptr, hourRef(31)},
        {"previous of the first cached entry", [&] { return mLog->GetPreviousLogItem(first); }, nullptr,
         at(29, 3599)},
        {"an uncached entry", [&] { return mLog->GetLogItem(at(31, 1)); }, nullptr, at(31, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearSent();
        const auto item = c.query();
        ASSERT_TRUE(item);
        if (c.fromCache) {
            EXPECT_EQ(item, c.fromCache);
            EXPECT_EQ(sentTotal(), 0);
        } else {
            EXPECT_EQ(item->Reference, c.expected);
            EXPECT_EQ(sentTotal(), 1);
        }
    }
    // Every answer of the server replaced the full-item cache with its one entry.
    EXPECT_EQ(mLog->CachedLogItems()->Count(), 1);
    ASSERT_TRUE(mLog->GetLogItems(hourRef(30), at(30, 3599), false, 0));
    clearSent();
    EXPECT_EQ(mLog->GetFirstItemReference(middle), middle);
    EXPECT_EQ(mLog->GetLastItemReference(middle), middle);
    EXPECT_EQ(sentTotal(), 0);
    EXPECT_EQ(mLog->GetFirstItemReference(at(31, 5)), at(31, 10));
    EXPECT_EQ(mLog->GetLastItemReference(at(31, 5)), at(kLastHour, 3599));
    EXPECT_EQ(sent(QStringLiteral("KIVC_GETLOGREFERENCE")), 2);
}

TEST_F(StationQueries, HourStartFromTheServer)
{
    const auto start = mLog->GetHourStartLogItem(at(30, 1500));
    ASSERT_TRUE(start);
    EXPECT_EQ(start->Reference, hourRef(30));
    EXPECT_EQ(start->ItemType, itHourStart);
    EXPECT_EQ(lastSentParam(QStringLiteral("KIVC_GETLOGSECTION"), QStringLiteral("op")),
              QStringLiteral("hourstart"));
}

TEST_F(StationQueries, ReferenceByOffsetFromTheDisplayCacheOrTheServer)
{
    ASSERT_TRUE(mLog->UpdateCache(hourRef(30), 10, false));
    const auto display = mLog->CachedDisplayLogItems();
    ASSERT_EQ(display->Count(), 10);
    const double fifth = display->Item(5)->Reference;
    for (int offset = -4; offset <= 5; ++offset) {
        SCOPED_TRACE(offset);
        clearSent();
        bool end = true;
        EXPECT_EQ(mLog->GetItemReferenceByOffset(fifth, offset, end), display->Item(5 + offset)->Reference);
        EXPECT_TRUE(end);
        EXPECT_EQ(sentTotal(), 0);
    }
    QList<double> log;
    for (int h = 29; h <= 31; ++h)
        log += hourEntries(h);
    const qsizetype fifthInLog = log.indexOf(fifth);
    for (int offset : {-5, 6}) {
        SCOPED_TRACE(offset);
        clearSent();
        bool end = true;
        EXPECT_EQ(mLog->GetItemReferenceByOffset(fifth, offset, end), log[fifthInLog + offset]);
        EXPECT_FALSE(end);
        EXPECT_EQ(sent(QStringLiteral("KIVC_GETLOGREFOFFSET")), 1);
    }
    bool end = false;
    EXPECT_EQ(mLog->GetItemReferenceByOffset(at(kLastHour, 3599), 3, end), at(kLastHour, 3599));
    EXPECT_TRUE(end);

    mPeer->faults().Drop = {QStringLiteral("KIVC_GETLOGREFOFFSET")};
    bool untouched = true;
    EXPECT_EQ(mLog->GetItemReferenceByOffset(at(3, 1), 2, untouched), 0);
    EXPECT_TRUE(untouched);
}

TEST_F(StationQueries, InsertBeforeReference)
{
    // Hour 40: the hour start, entries at 300, 900 and 3300 s. Hour 44: only its
    // hour start. Hour 50: no entries at all. Hour 30: the sample's full hour.
    reshapeHour(40, {300, 900, 3300});
    reshapeHour(44, {});
    reshapeHour(50, {}, false);
    struct Case {
        const char* name;
        double reference;
        double expected;
    };
    const std::array<Case, 6> cases{{
        {"a third of the way from the entry before", at(40, 900), at(40, 0) + 500 * kSecond},
        {"before the next hour start: near the end of this hour", hourRef(41),
         hourRef(40) + (3300 + (3599.99 - 3300) / 3) * kSecond},
        {"inside an hour holding only its start", at(44, 900), hourRef(44) + 300 * kSecond},
        {"an hour without its start", at(50, 900), 0},
        {"a full hour", at(30, 10), at(30, 2) + (8.0 / 3) * kSecond},
        {"no reference", 0, 0},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mLog->CloseLog();
        EXPECT_NEAR(mLog->GetInsertBeforeItemReference(c.reference), c.expected, 1e-9);
    }
}

TEST_F(StationQueries, DisplaySectionIsAskedOncePerArguments)
{
    const QString kSection = QStringLiteral("KIVC_GETLOGSECTION");
    const auto a = mLog->GetLogItemsDisplay(hourRef(30), at(30, 3599), true, 8);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Count(), 8);
    const auto b = mLog->GetLogItemsDisplay(hourRef(30), at(30, 3599), true, 8);
    EXPECT_EQ(sent(kSection), 1);
    EXPECT_EQ(b, mLog->CachedDisplayLogItems());
    ASSERT_TRUE(mLog->GetLogItemsDisplay(hourRef(30), at(30, 3599), true, 9));
    EXPECT_EQ(sent(kSection), 2);

    mPeer->faults().Drop = {kSection};
    EXPECT_FALSE(mLog->GetLogItemsDisplay(hourRef(31), 0, true, 5));
    mPeer->faults().Drop.clear();
    // The memo still holds the last answered arguments.
    clearSent();
    mLog->GetLogItemsDisplay(hourRef(30), at(30, 3599), true, 9);
    EXPECT_EQ(sentTotal(), 0);
}

TEST_F(StationQueries, SectionsReferencesAndNotesFromTheServer)
{
    const auto section = mLog->GetLogItems(hourRef(12), at(12, 3599), false, 0);
    ASSERT_TRUE(section);
    EXPECT_EQ(section->Count(), hourEntries(12).size());
    EXPECT_EQ(mLog->CachedLogItems()->Count(), section->Count());
    EXPECT_EQ(lastSentParam(QStringLiteral("KIVC_GETLOGSECTION"), QStringLiteral("DisplayOnly")),
              QStringLiteral("0"));

    EXPECT_EQ(
        mLog->GetFirstItemReferenceBySQL(QStringLiteral("ItemType = 98"), QStringLiteral("Reference DESC")),
        hourRef(kLastHour));
    EXPECT_EQ(lastSentParam(QStringLiteral("KIVC_GETLOGREFERENCE"), QStringLiteral("SQLWhere")),
              QStringLiteral("ItemType = 98"));
    // A form the server does not know gives no reference.
    EXPECT_EQ(mLog->GetFirstItemReferenceBySQL(QStringLiteral("1=1; DROP TABLE items"), QString()), 0);
    EXPECT_EQ(mLog->GetFirstItemReferenceByEstimatedSD({kSampleDay + 1, 3 * 3600.0f + 5}), at(27, 10));

    double link = 0;
    for (double ref : hourEntries(2))
        if (stored(ref)->ItemType == itLink)
            link = ref;
    ASSERT_NE(link, 0);
    EXPECT_EQ(mLog->GetLogItemNotes(link, 0), QStringLiteral("Read the travel news"));
    mPeer->faults().Drop = {QStringLiteral("KIVC_GETLOGITEMNOTES")};
    EXPECT_EQ(mLog->GetLogItemNotes(link, 0), QString());
}

} // namespace
} // namespace kztest
