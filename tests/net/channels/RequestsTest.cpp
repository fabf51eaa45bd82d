// Every log and log edit request against the peer: the line the peer
// received (keyword, attribute names in order, values) and what the client
// read from the reply.
#include "PeerFixture.h"

#include "engine/TAETypes.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cLogItems.h"

using namespace kztest;
using chtext::doubleToString;

namespace {

// Drives the log requests of a channel and checks them from both ends: the line that reached the
// peer, read back with lastSent, and the value the client made of the reply, compared with the
// peer's store. LogRequests covers reading and LogEditRequests, with the same set-up, covers
// changes. Where requests share a pattern they sit in a table whose lambdas run in order in one
// loop. Peer faults replace or drop replies to reach cases the sample station does not give. Log
// references count in days, so kHour, 1/24, is the length of one hour.
constexpr double kHour = 1.0 / 24.0;

} // namespace

class LogRequests : public PeerFixture {
protected:
    // The base SetUp makes the peer and channel that openStation needs. Clearing the received
    // lines last removes those of the login, so a check that nothing was sent means nothing since
    // here.
    void SetUp() override
    {
        PeerFixture::SetUp();
        openStation();
        mPeer->clearReceived();
    }
    QString D(double v) const { return doubleToString(v); }
    peer::StationStore& store() { return mPeer->store(); }
    const QString kMain = QStringLiteral("Main");
};

TEST_F(LogRequests, LogSectionBetweenTwoReferences)
{
    const double h = mDay;
    auto items = mChannel->GetLogSection(h, h + kHour, 50, true);
    const SentLine sent = lastSent(QStringLiteral("KIVC_GETLOGSECTION"));
    EXPECT_EQ(sent.names(), (QStringList{"numitems", "startref", "endref", "DisplayOnly"}));
    EXPECT_EQ(sent.value(QStringLiteral("numitems")), QStringLiteral("50"));
    EXPECT_EQ(sent.value(QStringLiteral("startref")), D(h));
    EXPECT_EQ(sent.value(QStringLiteral("endref")), D(h + kHour));
    EXPECT_EQ(sent.value(QStringLiteral("DisplayOnly")), QStringLiteral("1"));
    ASSERT_TRUE(items);
    const auto rows = store().items(kMain, h, h + kHour, 50);
    ASSERT_EQ(items->Count(), rows.size());
    // Item() counts from 1 and rows from 0, hence the i + 1.
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(items->Item(i + 1)->Reference, rows[i].Reference);
    EXPECT_EQ(mEvents.filter(QStringLiteral("LogSection:")),
              (QStringList{QStringLiteral("LogSection:%1:1").arg(rows.size())}));
    // A song arrives with its cart, named after the local cache.
    std::shared_ptr<cLogItem> song;
    for (int i = 1; i <= items->Count(); ++i)
        if (items->Item(i)->ItemType == itSong && !song)
            song = items->Item(i);
    ASSERT_TRUE(song && song->HDItem);
    EXPECT_FALSE(song->HDItem->Title.isEmpty());
    // The path comes from the GetHDAudioFileName handler of the fixture: reference 101 would give
    // /cache/tal101.wav.
    EXPECT_EQ(song->HDItem->AudioFileName, QStringLiteral("/cache/tal%1.wav").arg(song->HDReference));
}

// Zero stands for an open end and for no count, and both still travel as attributes rather than
// being left out.
TEST_F(LogRequests, LogSectionWithOpenEndAndNoCountStillSendsBoth)
{
    const double last = mDay + 6 + 23 * kHour;
    auto items = mChannel->GetLogSection(last, 0, 0, false);
    const SentLine sent = lastSent(QStringLiteral("KIVC_GETLOGSECTION"));
    EXPECT_EQ(sent.value(QStringLiteral("numitems")), QStringLiteral("0"));
    EXPECT_EQ(sent.value(QStringLiteral("endref")), D(0));
    EXPECT_EQ(sent.value(QStringLiteral("DisplayOnly")), QStringLiteral("0"));
    ASSERT_TRUE(items);
    EXPECT_EQ(items->Count(), store().items(kMain, last, 0, 0).size());
}

// With IsStationLogOpen answering false both requests come back null and no LogSection event is
// raised. itemOfType still works, since it reads the peer's store and not the channel.
TEST_F(LogRequests, LogSectionIgnoredWhileNoStationLogIsOpen)
{
    mStationLogOpen = false;
    EXPECT_FALSE(mChannel->GetLogSection(mDay, mDay + kHour, 10, true));
    EXPECT_FALSE(mChannel->GetLogItem(itemOfType(itSong), false));
    EXPECT_TRUE(mEvents.filter(QStringLiteral("LogSection:")).isEmpty());
}

// Each case asks for one item relative to the same song and names the reference that should come
// back. The expected items are read from the store before the first request.
TEST_F(LogRequests, OneItemRequests)
{
    const double song = itemOfType(itSong, 1);
    const auto next = store().nextAfter(kMain, song);
    const auto prev = store().previousBefore(kMain, song);
    const auto hourStart = store().hourStartOf(kMain, song);
    const auto last = store().lastItem(kMain);
    // Checked before the table below, which dereferences these results while it is being built.
    ASSERT_TRUE(next && prev && hourStart && last);
    struct Case {
        const char* name;
        std::function<std::shared_ptr<cLogItem>()> call;
        QStringList names;
        QString op;
        double expected;
    };
    // The requests do not share one attribute list: just the plain item request carries
    // DisplayOnly, and the hour start request calls its number count where the others say
    // numitems. For first, startref is itself the first item from there on, so the song comes
    // back; last gives the end of the log, however early the song is.
    const Case cases[] = {
        {"item",
         [&] { return mChannel->GetLogItem(song, false); },
         {"numitems", "startref", "DisplayOnly", "op"},
         "item",
         song},
        {"first",
         [&] { return mChannel->GetFirstLogItem(song); },
         {"numitems", "startref", "op"},
         "first",
         song},
        {"last",
         [&] { return mChannel->GetLastLogItem(song); },
         {"numitems", "startref", "op"},
         "last",
         last->Reference},
        {"hour start",
         [&] { return mChannel->GetHourStartLogItem(song); },
         {"count", "startref", "op"},
         "hourstart",
         hourStart->Reference},
        {"next",
         [&] { return mChannel->GetNextLogItem(song); },
         {"numitems", "startref", "op"},
         "next",
         next->Reference},
        {"previous",
         [&] { return mChannel->GetPreviousLogItem(song); },
         {"numitems", "startref", "op"},
         "prev",
         prev->Reference},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto item = c.call();
        const SentLine sent = lastSent(QStringLiteral("KIVC_GETLOGSECTION"));
        EXPECT_EQ(sent.names(), c.names);
        EXPECT_EQ(sent.value(c.names[0]), QStringLiteral("1"));
        EXPECT_EQ(sent.value(QStringLiteral("startref")), D(song));
        EXPECT_EQ(sent.value(QStringLiteral("op")), c.op);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->Reference, c.expected);
    }
    // No item there: an empty section, and nothing for the one-item request.
    EXPECT_FALSE(mChannel->GetLogItem(song + 1e-7, true));
    EXPECT_EQ(lastSent(QStringLiteral("KIVC_GETLOGSECTION")).value(QStringLiteral("DisplayOnly")),
              QStringLiteral("1"));
}

TEST_F(LogRequests, IsLogEmptySendsNoParams)
{
    EXPECT_FALSE(mChannel->IsLogEmpty());
    const SentLine sent = lastSent(QStringLiteral("KIVC_ISLOGEMPTY"));
    EXPECT_EQ(sent.Keyword, QStringLiteral("KIVC_ISLOGEMPTY"));
    EXPECT_FALSE(sent.MsgID.isEmpty());
    EXPECT_FALSE(sent.HasParams);
    // The sample log has items, so its own answer is false. Replacing the reply with one that
    // holds value=1 exercises the other result without emptying the log.
    mPeer->faults().Replace[QStringLiteral("KIVC_ISLOGEMPTY")] = {
        QStringLiteral("KIVS_LOGISEMPTY messageid={id} params=%20value%3D1")};
    EXPECT_TRUE(mChannel->IsLogEmpty());
}

TEST_F(LogRequests, ItemNotes)
{
    const double link = itemOfType(itLink);
    ASSERT_NE(link, 0);
    EXPECT_EQ(mChannel->GetLogItemNotes(link, 1), QStringLiteral("Read the travel news"));
    const SentLine sent = lastSent(QStringLiteral("KIVC_GETLOGITEMNOTES"));
    EXPECT_EQ(sent.names(), (QStringList{"reference", "type"}));
    EXPECT_EQ(sent.value(QStringLiteral("reference")), D(link));
    EXPECT_EQ(sent.value(QStringLiteral("type")), QStringLiteral("1"));
    mPeer->clearReceived();
    // Reference 0 is answered with an empty string on the client's side, and the check below shows
    // that no line left for it.
    EXPECT_EQ(mChannel->GetLogItemNotes(0, 1), QString());
    EXPECT_TRUE(mPeer->receivedLines().isEmpty());

    // Notes saved with the entry are the ones asked for next.
    auto item = mChannel->GetLogItem(link, false);
    ASSERT_TRUE(item);
    item->StudioNotes = QStringLiteral("Traffic first");
    ASSERT_TRUE(mChannel->SendLogItem(item));
    EXPECT_EQ(mChannel->GetLogItemNotes(link, 1), QStringLiteral("Traffic first"));
}

TEST_F(LogRequests, LogReferences)
{
    const double song = itemOfType(itSong, 2);
    const double hour1 = mDay + kHour;
    const auto firstBreak = store().firstOfType(kMain, itAdvertBreak, false);
    const auto last = store().lastItem(kMain);
    const auto firstOfHour1 = store().firstFrom(kMain, hour1);
    ASSERT_TRUE(firstBreak && last && firstOfHour1);
    struct Case {
        const char* name;
        std::function<double()> call;
        QStringList names;
        QStringList values;
        double expected;
    };
    const QString isoHour1 = chtext::formatISODateTime(kzos::splitDate(hour1));
    // The SQL clauses reach the peer unchanged, including the one it refuses; the refusal shows in
    // the 0 that comes back. ItemType = 4 must find the same item as firstOfType with
    // itAdvertBreak.
    const Case cases[] = {
        {"first",
         [&] { return mChannel->GetLogFirstReference(song); },
         {"reference", "op"},
         {D(song), "first"},
         song},
        {"last",
         [&] { return mChannel->GetLogLastReference(song); },
         {"reference", "op"},
         {D(song), "last"},
         last->Reference},
        {"by sql",
         [&] { return mChannel->GetLogFirstReferenceBySQL("ItemType = 4", "Reference"); },
         {"op", "SQLWhere", "SQLOrder"},
         {"firstbysql", "ItemType = 4", "Reference"},
         firstBreak->Reference},
        {"by sql, refused form",
         [&] { return mChannel->GetLogFirstReferenceBySQL("1=1; DROP TABLE items", ""); },
         {"op", "SQLWhere", "SQLOrder"},
         {"firstbysql", "1=1; DROP TABLE items", ""},
         0},
        {"by estimated date",
         [&] { return mChannel->GetLogFirstReferenceByEstSD(kzos::splitDate(hour1)); },
         {"op", "EstDateXML"},
         {"firstbyestdate", isoHour1},
         firstOfHour1->Reference},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.expected);
        const SentLine sent = lastSent(QStringLiteral("KIVC_GETLOGREFERENCE"));
        EXPECT_EQ(sent.names(), c.names);
        for (int i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(sent.value(c.names[i]), c.values[i]) << c.names[i].toStdString();
    }
    // Runs after the refused SQL: the count and a read of the log from far before its start must
    // still agree, so the items are still there.
    EXPECT_EQ(store().itemCount(kMain), store().items(kMain, -1e9, 0, 0).size());
}

TEST_F(LogRequests, HourInfoFillsItsOutputsAndLeavesTheReference)
{
    double ref = itemOfType(itSong);
    const double before = ref;
    // Starting values that differ from the expected ones, so each output must have been written:
    // 3600 seconds, which is 60 * 60, mode 2 and autofade on.
    float length = -1;
    int32_t mode = -1;
    bool autoFade = false;
    QString show;
    EXPECT_TRUE(mChannel->GetHourInfo(ref, length, mode, autoFade, show));
    EXPECT_EQ(ref, before);
    EXPECT_EQ(length, 3600.0f);
    EXPECT_EQ(mode, 2);
    EXPECT_TRUE(autoFade);
    EXPECT_EQ(show, QStringLiteral("Overnight Automation"));
    EXPECT_EQ(lastSent(QStringLiteral("KIVC_GETLOGHOURINFO")).names(), QStringList{"reference"});

    // A dropped request gets no answer, so the call ends by the idle limit; 200 ms keeps that wait
    // short.
    mChannel->setRequestIdleLimit(std::chrono::milliseconds(200));
    mPeer->faults().Drop.insert(QStringLiteral("KIVC_GETLOGHOURINFO"));
    // Set back to -1 because the first call filled them; an unanswered request must leave them
    // alone.
    length = -1;
    mode = -1;
    EXPECT_FALSE(mChannel->GetHourInfo(ref, length, mode, autoFade, show));
    EXPECT_EQ(length, -1.0f);
    EXPECT_EQ(mode, -1);
}

TEST_F(LogRequests, ReferenceByOffset)
{
    const auto rows = store().items(kMain, mDay, mDay + kHour, 0);
    ASSERT_GE(rows.size(), 6);
    // Starts true so that the false after the first call must have been written by it.
    bool end = true;
    // Three back from row 5 is row 2, well inside the log. The next call goes five back from row
    // 1, which would be row -4, so it stops at row 0, the first item, and sets end.
    auto ref = mChannel->GetLogItemReferenceByOffset(rows[5].Reference, -3, end);
    const SentLine sent = lastSent(QStringLiteral("KIVC_GETLOGREFOFFSET"));
    EXPECT_EQ(sent.names(), (QStringList{"reference", "offset"}));
    EXPECT_EQ(sent.value(QStringLiteral("offset")), QStringLiteral("-3"));
    ASSERT_TRUE(ref);
    EXPECT_EQ(*ref, rows[2].Reference);
    EXPECT_FALSE(end);
    ref = mChannel->GetLogItemReferenceByOffset(rows[1].Reference, -5, end);
    ASSERT_TRUE(ref);
    EXPECT_EQ(*ref, rows[0].Reference);
    EXPECT_TRUE(end);

    mChannel->setRequestIdleLimit(std::chrono::milliseconds(200));
    mPeer->faults().Drop.insert(QStringLiteral("KIVC_GETLOGREFOFFSET"));
    end = false;
    EXPECT_FALSE(mChannel->GetLogItemReferenceByOffset(rows[1].Reference, 1, end));
    EXPECT_FALSE(end);
}

class LogEditRequests : public LogRequests {};

// LogItemSaved tells that a save was attempted, not that it succeeded: it comes once for an
// accepted, a refused and an unanswered entry. Without a connection nothing is sent and no event
// follows, so that case stands last, after Disconnect.
TEST_F(LogEditRequests, SendLogItemSavesAndAlwaysRaisesLogItemSaved)
{
    const double song = itemOfType(itSong);
    auto item = mChannel->GetLogItem(song, false);
    ASSERT_TRUE(item);
    // Quotes, commas and '=' could be taken for syntax, so this title shows that the entry
    // survives serialising, sending and storing.
    item->ItemTitle = QStringLiteral("Retitled, with \"quotes\" = and commas");
    mEvents.clear();
    EXPECT_TRUE(mChannel->SendLogItem(item));
    const SentLine sent = lastSent(QStringLiteral("KIVC_SENDLOGENTRY"));
    EXPECT_EQ(sent.names(), QStringList{"logitem"});
    EXPECT_EQ(sent.value(QStringLiteral("logitem")), item->Serialise(false));
    EXPECT_EQ(mEvents.filter(QStringLiteral("LogItemSaved")).size(), 1);
    cLogItem stored;
    ASSERT_TRUE(stored.Deserialise(store().item(kMain, song)->Text, false));
    EXPECT_EQ(stored.ItemTitle, item->ItemTitle);

    // Refused: no hour for the reference.
    auto stray = std::make_shared<cLogItem>(*item);
    // 1.5 is noon of OLE day 1, decades before the sample log, so no hour holds it.
    stray->Reference = 1.5;
    mEvents.clear();
    EXPECT_FALSE(mChannel->SendLogItem(stray));
    EXPECT_EQ(mEvents.filter(QStringLiteral("LogItemSaved")).size(), 1);

    // Unanswered: False, and still the event.
    mChannel->setRequestIdleLimit(std::chrono::milliseconds(200));
    mPeer->faults().Drop.insert(QStringLiteral("KIVC_SENDLOGENTRY"));
    mEvents.clear();
    EXPECT_FALSE(mChannel->SendLogItem(item));
    EXPECT_EQ(mEvents.filter(QStringLiteral("LogItemSaved")).size(), 1);

    // Nothing sent: no event.
    mChannel->Disconnect();
    mEvents.clear();
    EXPECT_FALSE(mChannel->SendLogItem(item));
    EXPECT_TRUE(mEvents.filter(QStringLiteral("LogItemSaved")).isEmpty());
}

// The cases run in table order on one store and build on each other: restore follows delete for
// the same song and the same hour, and the replacement comes after the cart was put in front.
// Moving a case changes what the later ones find.
TEST_F(LogEditRequests, ChangesOfTheLog)
{
    const double song = itemOfType(itSong, 3);
    const double songB = itemOfType(itSong, 4);
    const double advertBreak = itemOfType(itAdvertBreak, 3);
    struct Case {
        const char* name;
        std::function<bool()> call;
        QString keyword;
        QStringList names;
        QStringList values;
        std::function<bool()> check; // what the store shows afterwards
    };
    // Each check reads the store directly, so it does not rest on the client's own view. Deletions
    // here are soft: the item or hour is still found and has Deleted set.
    const Case cases[] = {
        {"delete item",
         [&] { return mChannel->DeleteRestoreItem(song, false, true); },
         "KIVC_DELETERESTOREITEM",
         {"reference", "deletepermanent", "deletevoice"},
         {D(song), "0", "1"},
         [&] { return store().item(kMain, song)->Deleted; }},
        {"restore item",
         [&] { return mChannel->DeleteRestoreItem(song, false, false); },
         "KIVC_DELETERESTOREITEM",
         {"reference", "deletepermanent", "deletevoice"},
         {D(song), "0", "0"},
         [&] { return !store().item(kMain, song)->Deleted; }},
        {"convert to voice link",
         [&] { return mChannel->ConvertToVoiceLinkItem(song); },
         "KIVC_CONVERTITEMTOVOICELINK",
         {"reference"},
         {D(song)},
         [&] { return store().item(kMain, song)->Type == itVoiceLink; }},
        {"change hour mode",
         [&] { return mChannel->ChangeHourMode(song, 2, true); },
         "KIVC_CHANGEHOURMODE",
         {"reference", "playoutmode", "autofade"},
         {D(song), "2", "1"},
         [&] {
             auto h = store().hourOf(kMain, song);
             return h && h->Mode == TAEFunctions::tmAutomation && h->AutoFade;
         }},
        {"add cart as sweeper",
         [&] { return mChannel->AddHDItemToLog(advertBreak, "101", true, false); },
         "KIVC_ADDHDITEM",
         {"reference", "HDReference", "replaceentry", "sweeper"},
         {D(advertBreak), "101", "0", "1"},
         [&] {
             // The sweeper does not become an entry: it is stored as a field of the advert break
             // itself.
             cLogItem i;
             i.Deserialise(store().item(kMain, advertBreak)->Text, false);
             return i.SweeperHDReference == QLatin1String("101");
         }},
        {"add cart in front",
         [&] { return mChannel->AddHDOrLibItemToLog(songB, "5", false); },
         "KIVC_ADDHDORLIBITEM",
         {"reference", "HDReference", "replaceentry"},
         {D(songB), "5", "0"},
         [&] {
             // Without replacing, the cart is found in the entry just before songB, and songB is
             // still there to search from.
             cLogItem i;
             i.Deserialise(store().previousBefore(kMain, songB)->Text, false);
             return i.HDReference == QLatin1String("5");
         }},
        {"replace with cart",
         [&] { return mChannel->AddHDOrLibItemToLog(songB, "6", true); },
         "KIVC_ADDHDORLIBITEM",
         {"reference", "HDReference", "replaceentry"},
         {D(songB), "6", "1"},
         [&] {
             // Replacing keeps the reference: the entry at songB now holds cart 6.
             cLogItem i;
             i.Deserialise(store().item(kMain, songB)->Text, false);
             return i.HDReference == QLatin1String("6");
         }},
        {"delete hour",
         [&] { return mChannel->DeleteRestoreHour(song, true, false); },
         "KIVC_DELETERESTOREHOUR",
         {"reference", "deletehour", "harddelete"},
         {D(song), "1", "0"},
         [&] { return store().hourOf(kMain, song)->Deleted && store().item(kMain, song)->Deleted; }},
        {"restore hour",
         [&] { return mChannel->DeleteRestoreHour(song, false, false); },
         "KIVC_DELETERESTOREHOUR",
         {"reference", "deletehour", "harddelete"},
         {D(song), "0", "0"},
         [&] { return !store().hourOf(kMain, song)->Deleted; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.call());
        const SentLine sent = lastSent(c.keyword);
        EXPECT_EQ(sent.names(), c.names);
        for (int i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(sent.value(c.names[i]), c.values[i]) << c.names[i].toStdString();
        EXPECT_TRUE(c.check());
    }
}

TEST_F(LogEditRequests, RefusalsAndEmptyCartsGiveFalse)
{
    const double song = itemOfType(itSong, 5);
    EXPECT_FALSE(mChannel->AddHDItemToLog(song, "9999", false, false));  // no such cart
    EXPECT_FALSE(mChannel->ConvertToVoiceLinkItem(song + 1e-7));         // no such item
    EXPECT_FALSE(mChannel->DeleteRestoreItem(song + 1e-7, true, false)); // answered, but not deleted
    EXPECT_FALSE(mChannel->ChangeHourMode(1.0, 1, false));
    // An empty cart reference does not reach the peer, which the cleared list of received lines
    // shows; the calls above fail on a cart, items or an hour the station does not have.
    mPeer->clearReceived();
    EXPECT_FALSE(mChannel->AddHDItemToLog(song, QString(), false, false));
    EXPECT_FALSE(mChannel->AddHDOrLibItemToLog(song, QString(), true));
    EXPECT_TRUE(mPeer->receivedLines().isEmpty());
}

TEST_F(LogEditRequests, MoveItemGivesItsNewReference)
{
    const auto rows = store().items(kMain, mDay + 2 * kHour, mDay + 3 * kHour, 0);
    ASSERT_GE(rows.size(), 6);
    const double source = rows[5].Reference;
    const double dest = rows[3].Reference;
    // Moving row 5 to row 3 puts the item in front of the destination, so its new reference falls
    // between rows 2 and 3. Nothing is left at the old reference, and a caller must go on with the
    // returned one.
    const double moved = mChannel->MoveLogItem(source, dest);
    const SentLine sent = lastSent(QStringLiteral("KIVC_MOVELOGITEM"));
    EXPECT_EQ(sent.names(), (QStringList{"sourceref", "destref"}));
    EXPECT_EQ(sent.value(QStringLiteral("sourceref")), D(source));
    EXPECT_EQ(sent.value(QStringLiteral("destref")), D(dest));
    EXPECT_GT(moved, rows[2].Reference);
    EXPECT_LT(moved, dest);
    EXPECT_TRUE(store().item(kMain, moved));
    EXPECT_FALSE(store().item(kMain, source));
    EXPECT_EQ(mChannel->MoveLogItem(source, dest), 0); // gone from there
}

// LockItem returning true says nothing about what the peer made of the line. The owner in the
// store is the proof, and waitFor runs the event loop until it shows.
TEST_F(LogEditRequests, LocksAreSentWithoutWaiting)
{
    const double song = itemOfType(itSong, 6);
    mChannel->setRequestIdleLimit(std::chrono::milliseconds(60000));
    EXPECT_TRUE(mChannel->LockItem(song));
    ASSERT_TRUE(waitFor([&] { return !store().lockOwner(kMain, song).isEmpty(); }));
    const SentLine lock = lastSent(QStringLiteral("KIVC_LOCKITEM"));
    EXPECT_EQ(lock.names(), (QStringList{"reference", "lock"}));
    EXPECT_EQ(lock.value(QStringLiteral("lock")), QStringLiteral("1"));
    EXPECT_TRUE(mChannel->UnLockItem(song));
    ASSERT_TRUE(waitFor([&] { return store().lockOwner(kMain, song).isEmpty(); }));
    EXPECT_EQ(lastSent(QStringLiteral("KIVC_LOCKITEM")).value(QStringLiteral("lock")), QStringLiteral("0"));
    mChannel->Disconnect();
    EXPECT_FALSE(mChannel->LockItem(song));
}

// Connect still returns true here although the peer does not accept the client. Each guarded
// request then gives its empty result: null, 0 or false.
TEST_F(LogEditRequests, RequestsRefusedAtOnceWhileNotAccepted)
{
    mChannel->Disconnect();
    mPeer->faults().RefuseConnection = peer::PeerFaults::Refusal::ConnectFail;
    ASSERT_TRUE(mChannel->Connect(QStringLiteral("127.0.0.1"), mPeer->commandPort()));
    mPeer->clearReceived();
    const double song = itemOfType(itSong);
    EXPECT_FALSE(mChannel->GetLogSection(mDay, mDay + kHour, 5, true));
    EXPECT_FALSE(mChannel->GetLogItem(song, true));
    EXPECT_EQ(mChannel->GetLogFirstReference(song), 0);
    EXPECT_FALSE(mChannel->DeleteRestoreItem(song, false, false));
    EXPECT_EQ(mChannel->MoveLogItem(song, song), 0);
    EXPECT_TRUE(mPeer->receivedLines().isEmpty());
    // Locks have no such guard: they go out while the connection stands.
    EXPECT_TRUE(mChannel->LockItem(song));
    ASSERT_TRUE(waitFor([this] { return !mPeer->receivedLines().isEmpty(); }));
}

// The request works as a switch: the first call marks the entry deleted, the second clears the
// mark. In between, the section, the single item and the next item must all still give the entry.
TEST_F(LogEditRequests, ASoftDeletedEntryIsStillServedWithItsStatusUntilRestored)
{
    const double song = itemOfType(itSong, 2);
    const double hour = mDay + 2 * kHour;
    // Fetches the section anew at each call and looks the song up by reference; a null section or
    // an absent song gives null.
    auto inSection = [&]() -> std::shared_ptr<cLogItem> {
        auto items = mChannel->GetLogSection(hour, hour + kHour, 0, true);
        for (int i = 1; items && i <= items->Count(); ++i)
            if (items->Item(i)->Reference == song)
                return items->Item(i);
        return nullptr;
    };
    ASSERT_TRUE(mChannel->DeleteRestoreItem(song, false, false));
    auto shown = inSection();
    ASSERT_TRUE(shown) << "a soft-deleted entry stays in the log";
    // ItemStatus is tested as a set of flags, so the deleted bit is isolated before comparing.
    EXPECT_EQ(shown->ItemStatus & stDeleted, stDeleted);
    auto one = mChannel->GetLogItem(song, false);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->ItemStatus & stDeleted, stDeleted);
    // Starting about 9 ms before the song makes it the next item; a step that passed over deleted
    // entries would give a later reference.
    auto next = mChannel->GetNextLogItem(song - 1e-7);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->Reference, song);

    ASSERT_TRUE(mChannel->DeleteRestoreItem(song, false, false)); // the same request restores
    shown = inSection();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->ItemStatus & stDeleted, 0);
    EXPECT_FALSE(store().item(kMain, song)->Deleted);
}
