// The station log's caches against the peer: when a refresh asks the server,
// how sections and saved entries replace or empty the caches, the refresh
// after an edit, and the 30-second memo of an hour's information.
#include "StationFixture.h"

#include "engine/TAETypes.h"
#include "platform/sorrel/cLogItems.h"

#include <array>

namespace kztest {
namespace {

const QString kSection = QStringLiteral("KIVC_GETLOGSECTION");

class StationCache : public StationFixture {
protected:
    void SetUp() override
    {
        StationFixture::SetUp();
        if (!HasFatalFailure())
            openStation();
    }
};

TEST_F(StationCache, UpdateCacheWithoutItemsAsksNothing)
{
    const double r = hourRef(30);
    EXPECT_FALSE(mLog->UpdateCache(r, 0, false));
    EXPECT_FALSE(mLog->UpdateCache(r, -5, true));
    EXPECT_EQ(sentTotal(), 0);
    EXPECT_EQ(mCacheChanged, 0);
}

TEST_F(StationCache, UpdateCacheAsksOnlyWhenTheDisplayCacheDoesNotCover)
{
    struct Case {
        const char* name;
        bool otherStart;
        int numItems;
        bool force;
        int requests;
    };
    const std::array<Case, 5> cases{{
        {"same start, same count", false, 20, false, 0},
        {"same start, fewer items", false, 12, false, 0},
        {"one item more", false, 21, false, 1},
        {"another start", true, 12, false, 1},
        {"forced", false, 12, true, 1},
    }};
    const double r = hourRef(30);
    const double r2 = at(30, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(mLog->UpdateCache(r, 20, true));
        ASSERT_EQ(mLog->CachedDisplayLogItems()->Count(), 20);
        clearSent();
        mCacheChanged = 0;
        EXPECT_TRUE(mLog->UpdateCache(c.otherStart ? r2 : r, c.numItems, c.force));
        EXPECT_EQ(sent(kSection), c.requests);
        EXPECT_EQ(sentTotal(), c.requests);
        // A refresh that asks also hears its own section arrive.
        EXPECT_EQ(mCacheChanged, c.requests == 0 ? 1 : 2);
        const auto cache = mLog->CachedDisplayLogItems();
        ASSERT_GE(cache->Count(), c.numItems);
        EXPECT_EQ(cache->Item(1)->Reference, c.otherStart ? r2 : r);
    }
    EXPECT_EQ(lastSentParam(kSection, QStringLiteral("DisplayOnly")), QStringLiteral("1"));
    EXPECT_EQ(lastSentParam(kSection, QStringLiteral("numitems")), QStringLiteral("12"));
}

TEST_F(StationCache, RefreshedEntriesNameTheirCartsCacheFile)
{
    ASSERT_TRUE(mLog->UpdateCache(hourRef(30), 6, false));
    const auto cache = mLog->CachedDisplayLogItems();
    int withCart = 0;
    for (int i = 1; i <= cache->Count(); ++i) {
        const auto item = cache->Item(i);
        if (!item->HDItem)
            continue;
        ++withCart;
        EXPECT_EQ(item->HDItem->AudioFileName,
                  mSettings->CachePath + QStringLiteral("/127.0.0.1/tal%1.wav")
                                             .arg(item->HDReference.toInt(), 5, 10, QLatin1Char('0')));
    }
    EXPECT_GE(withCart, 2);
}

TEST_F(StationCache, UnansweredRefreshLeavesAnEmptyCacheAndAsksWhetherTheLogIsEmpty)
{
    struct Case {
        const char* name;
        bool dropEmptiness;
        bool logIsEmpty;
    };
    const std::array<Case, 2> cases{{
        {"server says the log holds entries", false, false},
        {"emptiness unanswered too", true, true},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(mLog->UpdateCache(hourRef(2), 5, true));
        mPeer->faults().Drop = {kSection};
        if (c.dropEmptiness)
            mPeer->faults().Drop.insert(QStringLiteral("KIVC_ISLOGEMPTY"));
        clearSent();
        mCacheChanged = 0;
        EXPECT_FALSE(mLog->UpdateCache(hourRef(3), 5, false));
        ASSERT_TRUE(mLog->CachedDisplayLogItems());
        EXPECT_EQ(mLog->CachedDisplayLogItems()->Count(), 0);
        EXPECT_EQ(mLog->IsLogEmpty(), c.logIsEmpty);
        EXPECT_EQ(sent(kSection), 1);
        EXPECT_EQ(sent(QStringLiteral("KIVC_ISLOGEMPTY")), 1);
        EXPECT_EQ(mCacheChanged, 1);
        mPeer->faults().Drop.clear();
    }
}

TEST_F(StationCache, RefreshAnsweredWithNoEntriesIsASectionAndTheLogIsNotEmpty)
{
    const double pastTheEnd = kSampleDay + 8;
    EXPECT_TRUE(mLog->UpdateCache(pastTheEnd, 5, false));
    EXPECT_EQ(mLog->CachedDisplayLogItems()->Count(), 0);
    EXPECT_FALSE(mLog->IsLogEmpty());
    EXPECT_EQ(sent(QStringLiteral("KIVC_ISLOGEMPTY")), 0);
}

TEST_F(StationCache, SectionEventReplacesOnlyItsOwnCacheAndDropsAbsentEntries)
{
    ASSERT_TRUE(mLog->UpdateCache(hourRef(30), 4, false));
    const auto display = mLog->CachedDisplayLogItems();
    auto section = std::make_shared<cLogItems>();
    auto entry = std::make_shared<cLogItem>();
    entry->Reference = at(30, 1);
    section->Add(entry);
    section->Add(nullptr);
    mCacheChanged = 0;
    emit mChannel->LogSection(section, false);
    EXPECT_EQ(mCacheChanged, 1);
    ASSERT_EQ(mLog->CachedLogItems()->Count(), 1);
    EXPECT_EQ(mLog->CachedLogItems()->Item(1), entry);
    EXPECT_EQ(mLog->CachedDisplayLogItems(), display);
    EXPECT_EQ(display->Count(), 4);
}

TEST_F(StationCache, EverySentEntryEmptiesBothCachesWhateverTheAnswer)
{
    struct Case {
        const char* name;
        bool inTheLog;
        bool drop;
        bool accepted;
    };
    const std::array<Case, 3> cases{{
        {"accepted", true, false, true},
        {"refused", false, false, false},
        {"unanswered", true, true, false},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(mLog->UpdateCache(hourRef(30), 6, true));
        ASSERT_TRUE(mLog->GetLogItems(hourRef(30), at(30, 3599), false, 0));
        ASSERT_GT(mLog->CachedLogItems()->Count(), 0);
        if (c.drop)
            mPeer->faults().Drop = {QStringLiteral("KIVC_SENDLOGENTRY")};
        auto item = std::make_shared<cLogItem>(*mLog->CachedLogItems()->Item(3));
        item->ItemTitle = QStringLiteral("Changed");
        mCacheChanged = 0;
        EXPECT_EQ(mLog->SaveLogItem(c.inTheLog ? 0 : kSampleDay - 100, item), c.accepted);
        EXPECT_EQ(mLog->CachedLogItems()->Count(), 0);
        EXPECT_EQ(mLog->CachedDisplayLogItems()->Count(), 0);
        EXPECT_EQ(mCacheChanged, 1);
        mPeer->faults().Drop.clear();
    }
}

TEST_F(StationCache, AnEditRefreshesTheDisplayCacheFromTheFullItemCache)
{
    const auto full = mLog->GetLogItems(at(30, 2), at(30, 3599), false, 0);
    ASSERT_TRUE(full);
    const int count = mLog->CachedLogItems()->Count();
    ASSERT_GT(count, 3);
    clearSent();
    // The new entry goes in front of the second one, inside the cached section.
    EXPECT_TRUE(mLog->AddLogLibOrHDItem(full->Item(2)->Reference, QStringLiteral("5"), false));
    EXPECT_EQ(sent(kSection), 1);
    EXPECT_EQ(lastSentParam(kSection, QStringLiteral("startref")), chtext::doubleToString(at(30, 2)));
    EXPECT_EQ(lastSentParam(kSection, QStringLiteral("numitems")), QString::number(count));
    EXPECT_EQ(lastSentParam(kSection, QStringLiteral("DisplayOnly")), QStringLiteral("1"));
    const auto display = mLog->CachedDisplayLogItems();
    ASSERT_EQ(display->Count(), count);
    EXPECT_EQ(display->Item(1)->Reference, at(30, 2));
    EXPECT_EQ(display->Item(2)->HDReference, QStringLiteral("5"));

    // After CloseLog the full-item cache is empty: nothing to refresh from.
    EXPECT_EQ(mLog->CloseLog(), 0);
    clearSent();
    EXPECT_TRUE(mLog->AddLogLibOrHDItem(at(30, 2), QStringLiteral("6"), false));
    EXPECT_EQ(sent(kSection), 0);
}

TEST_F(StationCache, CloseClearAndOpenTouchOnlyWhatTheyOwn)
{
    ASSERT_TRUE(mLog->UpdateCache(hourRef(30), 4, false));
    ASSERT_TRUE(mLog->GetLogItems(hourRef(30), at(30, 3599), false, 0));
    int cleared = 0;
    PlaySysPrompts::ClearHDCache = [&cleared] { ++cleared; };
    EXPECT_FALSE(mLog->ClearCache().isValid());
    PlaySysPrompts::ClearHDCache = nullptr;
    EXPECT_EQ(cleared, 1);
    EXPECT_GT(mLog->CachedLogItems()->Count(), 0);
    EXPECT_EQ(mLog->CachedDisplayLogItems()->Count(), 4);

    mCacheChanged = 0;
    EXPECT_EQ(mLog->CloseLog(), 0);
    EXPECT_EQ(mLog->CachedLogItems()->Count(), 0);
    EXPECT_EQ(mLog->CachedDisplayLogItems()->Count(), 4);
    EXPECT_EQ(mCacheChanged, 1);

    clearSent();
    EXPECT_EQ(mLog->OpenLog(QString(), QString(), QString(), 0), 0);
    EXPECT_EQ(sent(QStringLiteral("KIVC_GETDBLIST")), 1);
    cRemoteStationDatabase unbound;
    EXPECT_EQ(unbound.OpenLog(QString(), QString(), QString(), 0), -1);
}

TEST_F(StationCache, HourInformationIsMemorisedForThirtySeconds)
{
    const QString kHourInfo = QStringLiteral("KIVC_GETLOGHOURINFO");
    struct Case {
        const char* name;
        double gapSeconds;
        bool saveBetween;
        bool otherReferenceOfTheHour;
        int requests;
    };
    const std::array<Case, 4> cases{{
        {"10 seconds apart", 10, false, false, 1},
        {"31 seconds apart", 31, false, false, 2},
        {"an entry saved between", 10, true, false, 2},
        {"another reference of the hour", 10, false, true, 2},
    }};
    double now = kSampleDay + 2.5;
    mLog->Now = [&now] { return now; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mLog->CloseLog();
        clearSent();
        double ref = at(7, 10);
        int32_t length = 0, mode = 0;
        bool autoFade = true;
        QString name;
        ASSERT_TRUE(mLog->GetHourInfo(ref, length, mode, autoFade, name));
        EXPECT_EQ(mode, 1);
        EXPECT_FALSE(autoFade);
        EXPECT_EQ(name, QStringLiteral("Breakfast"));
        if (c.saveBetween) {
            auto item = stored(at(7, 1));
            ASSERT_TRUE(mLog->SaveLogItem(0, item));
        }
        now += c.gapSeconds / 86400.0;
        double again = c.otherReferenceOfTheHour ? at(7, 20) : ref;
        mode = 0;
        name.clear();
        ASSERT_TRUE(mLog->GetHourInfo(again, length, mode, autoFade, name));
        EXPECT_EQ(mode, 1);
        EXPECT_EQ(name, QStringLiteral("Breakfast"));
        EXPECT_EQ(sent(kHourInfo), c.requests);
        now += 60 / 86400.0;
    }
    double zero = 0;
    int32_t length = 0, mode = 0;
    bool autoFade = false;
    QString name;
    clearSent();
    EXPECT_FALSE(mLog->GetHourInfo(zero, length, mode, autoFade, name));
    EXPECT_EQ(sentTotal(), 0);
}

TEST_F(StationCache, HourInformationOfACachedHourStartNeedsNoRequest)
{
    struct Case {
        int32_t flags;
        bool autoFade;
    };
    const std::array<Case, 3> cases{{{flAutoFade, true}, {flAutoFade | flLocked, true}, {flLocked, false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        changeStored(hourRef(30), [&c](cLogItem& item) {
            item.ItemFlags = c.flags;
            item.Information(1) = TAEFunctions::tmAutomation;
            item.EstimatedLength = 3540;
        });
        ASSERT_TRUE(mLog->UpdateCache(hourRef(30), 3, true));
        clearSent();
        double ref = at(30, 400);
        int32_t length = 0, mode = 0;
        bool autoFade = !c.autoFade;
        QString name;
        ASSERT_TRUE(mLog->GetHourInfo(ref, length, mode, autoFade, name));
        EXPECT_EQ(autoFade, c.autoFade);
        EXPECT_EQ(mode, 2);
        EXPECT_EQ(length, 3540);
        EXPECT_EQ(name, QStringLiteral("Breakfast"));
        EXPECT_EQ(sentTotal(), 0);
    }
}

TEST_F(StationCache, ReleasingTheLogDuringAWaitLeavesTheRunningMemberSafe)
{
    std::weak_ptr<cRemoteStationDatabase> watch = mLog;
    QObject::connect(mLog.get(), &cRemoteStationDatabase::LogItemsCacheChanged, [this] {
        gPlaySysLog.reset();
        mLog.reset();
    });
    auto* log = watch.lock().get();
    // The only owners go in the section handler, in the middle of the request.
    EXPECT_TRUE(log->UpdateCache(hourRef(30), 5, false));
    EXPECT_TRUE(watch.expired());
}

} // namespace
} // namespace kztest
