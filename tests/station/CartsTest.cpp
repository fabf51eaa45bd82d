// The cart store of the playout-system object: cart numbers and ranges,
// stepping through carts, cache file names (also for hostile cart texts and
// server addresses), deletion of cached files, the carts the server holds,
// and the general interface.
#include "StationFixture.h"

#include "audio/MultimediaAPI.h"
#include "net/modCrypt.h"
#include "peer/SampleStation.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cHDItems.h"
#include "platform/sorrel/cLogItems.h"

#include <QDir>
#include <QFile>

#include <array>
#include <functional>
#include <vector>

namespace kztest {
namespace {

using StationCarts = StationFixture;

// The first half runs before openStation, so the limit is the 9999 that a new playout-system
// object starts with. The second half connects and repeats the check at the limit the peer hands
// over.
TEST_F(StationCarts, CartNumbersAreValidUpToTheLastCartOfTheStation)
{
    struct Case {
        const char* text;
        bool valid;
    };
    // The text counts by its leading number: "12abc" passes as cart 12, while "abc" and the empty
    // text are refused like 0. Valid carts run from 1 to the last cart inclusive, so 9999 passes
    // and 10000 does not.
    const std::array<Case, 8> cases{{
        {"0", false},
        {"", false},
        {"abc", false},
        {"10000", false},
        {"-3", false},
        {"1", true},
        {"9999", true},
        {"12abc", true},
    }};
    // The table's edge rows, 9999 and 10000, only make sense with this limit, so a different start
    // value ends the test here instead of producing misleading row failures.
    ASSERT_EQ(gLastHDReference, QStringLiteral("9999"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mPlaySys->IsHDReferenceValid(QString::fromLatin1(c.text)), c.valid);
    }

    // The server announces its own last cart at connection.
    mPeer->store().setSetting(QStringLiteral("lasthdref"), QStringLiteral("500"));
    // The setting has to be in the peer's store before this call, because the limit is taken over
    // while connecting.
    openStation();
    EXPECT_EQ(gLastHDReference, QStringLiteral("500"));
    EXPECT_TRUE(mPlaySys->IsHDReferenceValid(QStringLiteral("500")));
    EXPECT_FALSE(mPlaySys->IsHDReferenceValid(QStringLiteral("501")));
    // The requested last cart is capped by the station's limit: no text gives 500, 9000 is cut to
    // 500, and 50 lies below the limit and stays 50.
    EXPECT_EQ(mPlaySys->GetLastHDReference(QString()), QStringLiteral("500"));
    EXPECT_EQ(mPlaySys->GetLastHDReference(QStringLiteral("9000")), QStringLiteral("500"));
    EXPECT_EQ(mPlaySys->GetLastHDReference(QStringLiteral("50")), QStringLiteral("50"));

    // A new playout-system object starts again from 9999.
    cRemotePlaySys another;
    // The limit is a global, not a member, so merely constructing another object puts back 9999
    // after the connected station had set it to 500.
    EXPECT_EQ(gLastHDReference, QStringLiteral("9999"));
}

TEST_F(StationCarts, RangesPositionsAndFirstNumbers)
{
    // QVariant lets calls that return bool, int, float and text share one table. Each call is
    // stored as a lambda and runs in the loop below, under the trace of its own row.
    struct Case {
        const char* name;
        std::function<QVariant()> call;
        QVariant expected;
    };
    auto s = [](const char* t) { return QString::fromLatin1(t); };
    cRemotePlaySys& p = *mPlaySys;
    // Counting includes both ends: 1 to 100 is 100 - 1 + 1 = 100. The backwards range 10 to 5
    // gives 5 - 10 + 1 = -4 and is reported as 4. The position is the share of that count, so cart
    // 1 of 100 is already at 1 percent, not 0. The range 10 to 9 has a width of 9 - 10 + 1 = 0 and
    // must yield 0 rather than divide by it. Rounding half up would turn 2.5 into 3; half to even
    // gives 2.
    const std::vector<Case> cases{
        {"50 not in 1 to 20", [&] { return p.IsHDReferenceInRange(s("50"), s("1"), s("20")); }, false},
        {"5 in 1 to 20", [&] { return p.IsHDReferenceInRange(s("5"), s("1"), s("20")); }, true},
        {"range start not a cart", [&] { return p.IsHDReferenceInRange(s("5"), s("0"), s("20")); }, false},
        {"range end not tested", [&] { return p.IsHDReferenceInRange(s("5"), s("1"), s("20000")); }, true},
        {"100 carts", [&] { return p.GetNumberHDItemsInRange(s("1"), s("100")); }, 100},
        {"backwards range", [&] { return p.GetNumberHDItemsInRange(s("10"), s("5")); }, 4},
        {"no range start", [&] { return p.GetNumberHDItemsInRange(s(""), s("5")); }, 0},
        {"first of a range", [&] { return p.GetHDPercentagePositionInRange(s("1"), s("1"), s("100")); },
         1.0f},
        {"last of a range", [&] { return p.GetHDPercentagePositionInRange(s("100"), s("1"), s("100")); },
         100.0f},
        {"no range start", [&] { return p.GetHDPercentagePositionInRange(s("5"), s(""), s("100")); }, 0.0f},
        {"range of no width", [&] { return p.GetHDPercentagePositionInRange(s("5"), s("10"), s("9")); },
         0.0f},
        {"first of 0", [&] { return p.GetFirstHDReference(s("0")); }, s("1")},
        {"first of -3", [&] { return p.GetFirstHDReference(s("-3")); }, s("1")},
        {"first of 250", [&] { return p.GetFirstHDReference(s("250")); }, s("250")},
        {"first rounds halves to even", [&] { return p.GetFirstHDReference(s("2.5")); }, s("2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.expected);
    }
}

// The gap at 7 is deliberate: cart 8 exists but lies behind it, so a list that skipped missing
// carts would find three entries instead of two.
TEST_F(StationCarts, CartListsStopAtTheFirstMissingCart)
{
    auto carts = std::make_shared<FakeCartStore>();
    carts->addCart(5, 30, 30);
    carts->addCart(6, 40, 0);
    carts->addCart(8, 50, 50);
    const auto list = carts->GetHDItems(QStringLiteral("5"), 4, 2, false);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Count(), 2);
    // List positions count from 1, so Item(2) is the second cart found.
    EXPECT_EQ(list->Item(2)->HDReference, QStringLiteral("6"));
    // The store is asked one cart at a time. The request for 7 finds nothing and ends the walk,
    // which is why 8 does not appear here.
    EXPECT_EQ(carts->Asked, (QStringList{QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")}));
    // When the very first cart is missing the result is a null pointer, not an empty list, so
    // callers must test it before use.
    EXPECT_FALSE(carts->GetHDItems(QStringLiteral("7"), 4, 2, false));
}

// The flag of IsHDItemInUse works in both directions. Going in, true demands a cart that has
// audio; coming out, it tells whether the cart found has any.
TEST_F(StationCarts, CartInUseAndItsAudio)
{
    auto carts = std::make_shared<FakeCartStore>();
    carts->addCart(5, 30, 30);
    carts->addCart(6, 40, 0);
    carts->addCart(7, -1, 0);
    struct Case {
        const char* cart;
        bool hasAudioIn;
        bool result;
        bool hasAudioOut;
    };
    // In the rows with a false result the flag comes back as it was passed, as with cart 4 for
    // both values. Cart 6 asked for with audio therefore returns false and still leaves true
    // behind, so the flag may be read only after a true result. Cart 7 was added with -1 and does
    // not count as in use, although it was added to the store.
    const std::array<Case, 7> cases{{
        {"4", true, false, true},
        {"4", false, false, false},
        {"5", true, true, true},
        {"6", true, false, true},
        {"5", false, true, true},
        {"6", false, true, false},
        {"7", false, false, false},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cart) + (c.hasAudioIn ? " asking for audio" : ""));
        // The call writes to its second argument, so it gets a local copy; the table itself is
        // const.
        bool hasAudio = c.hasAudioIn;
        EXPECT_EQ(carts->IsHDItemInUse(QString::fromLatin1(c.cart), hasAudio), c.result);
        EXPECT_EQ(hasAudio, c.hasAudioOut);
    }
}

// The server address serves as the folder name below the cache path, and the cart number as the
// file name, so both texts are checked before they become part of a path.
TEST_F(StationCarts, CacheFileNamesOnlyForCartNumbersAndUsableServers)
{
    const QString folder = mSettings->CachePath + QStringLiteral("/127.0.0.1");
    EXPECT_EQ(mPlaySys->GetBasePath(), folder);
    EXPECT_EQ(mPlaySys->SingleLocation(), folder);
    EXPECT_EQ(mPlaySys->UniqueLocations(), folder);
    // Asking for paths and names must not create the folder; that is left to the code that writes
    // files.
    EXPECT_FALSE(QDir(folder).exists());

    struct Case {
        const char* cart;
        int32_t format;
        QString expected; // under the server folder; empty: no name at all
    };
    // The number is padded to five digits, so 42 becomes tal00042. Formats 0 and -1 both fall back
    // to the default, which is wav here, and format 1 has no extension but keeps the dot. The
    // check is stricter than IsHDReferenceValid, which accepts "12abc": here "12/../../x" gives no
    // name despite its leading 12.
    const std::array<Case, 11> cases{{
        {"7", affWMA, QStringLiteral("tal00007.wma")},
        {"7", 1, QStringLiteral("tal00007.")},
        {"42", 0, QStringLiteral("tal00042.wav")},
        {"42", -1, QStringLiteral("tal00042.wav")},
        {"9999", affMP3, QStringLiteral("tal09999.mp3")},
        {"0", 0, QString()},
        {"10000", 0, QString()},
        {"", 0, QString()},
        {"HookList", 0, QString()},
        {"../../etc/passwd", 0, QString()},
        {"12/../../x", 0, QString()},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cart);
        const QString name = mPlaySys->GetHDAudioFileName(QString::fromLatin1(c.cart), c.format);
        // A refused cart yields an entirely empty name, not the bare folder, so a caller can
        // detect it with isEmpty.
        EXPECT_EQ(name, c.expected.isEmpty() ? QString() : folder + QLatin1Char('/') + c.expected);
    }
    // The default format comes from a replaceable callback that is consulted when the name is
    // built, so format 0 now gives ogg where the table above got wav.
    mPlaySys->DefaultAudioFormatType = [] { return int32_t{affOGG}; };
    EXPECT_EQ(mPlaySys->GetHDAudioFileName(QStringLiteral("3"), 0), folder + QStringLiteral("/tal00003.ogg"));

    // Without a usable folder name there is no base path, and without a base path even the valid
    // cart 7 gets no file name.
    for (const char* address : {"../evil", "a/b", "..", ""}) {
        SCOPED_TRACE(address);
        mSettings->ServerAddress = QString::fromLatin1(address);
        EXPECT_EQ(mPlaySys->GetBasePath(), QString());
        EXPECT_EQ(mPlaySys->GetHDAudioFileName(QStringLiteral("7"), 0), QString());
    }
    EXPECT_FALSE(QDir(mSettings->CachePath + QStringLiteral("/../evil")).exists());
}

TEST_F(StationCarts, DeletingACartRemovesItsCachedFilesEvenWithoutAConnection)
{
    const QString folder = mSettings->CachePath + QStringLiteral("/127.0.0.1/");
    // Creating PeakFiles also creates the server folder above it, which the files opened below
    // need.
    QDir().mkpath(folder + QStringLiteral("PeakFiles"));
    // The first four files belong to cart 7. The others are near misses: tal00070 is cart 70,
    // tal000071 begins with the same eight characters as tal00007, and ../7.wav lies one level up,
    // in the cache path itself.
    const QStringList names{QStringLiteral("tal00007.wav"), QStringLiteral("tal00007.dlf"),
                            QStringLiteral("tal00007.mp3"), QStringLiteral("PeakFiles/tal00007.ppk"),
                            QStringLiteral("tal00070.wav"), QStringLiteral("tal000071.wav"),
                            QStringLiteral("../7.wav")};
    for (const QString& name : names)
        QFile(folder + name).open(QIODevice::WriteOnly);
    // "../7" is no cart number, so nothing may be removed, not even the file one level up that the
    // text would point at.
    EXPECT_FALSE(mPlaySys->DeleteHDItem(QStringLiteral("../7"), 0));
    for (const QString& name : names)
        EXPECT_TRUE(QFile::exists(folder + name)) << name.toStdString();

    // The result reports the deletion on the server, which cannot succeed without a connection.
    // The cached files are removed all the same, so false does not mean that nothing happened.
    EXPECT_FALSE(mPlaySys->DeleteHDItem(QStringLiteral("7"), 0));
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // The dot in the pattern matters: "tal00007" alone would also match tal000071.wav, which
        // has to survive.
        EXPECT_EQ(QFile::exists(folder + name), !name.contains(QStringLiteral("tal00007.")));
    }
    // A missing folder is no error.
    mSettings->ServerAddress = QStringLiteral("10.0.0.9");
    EXPECT_FALSE(mPlaySys->DeleteHDItem(QStringLiteral("7"), 0));
}

// The sample holds carts 1 to 16, 101 to 106 and 201 to 203.
TEST_F(StationCarts, CartNumbersTheServerNames)
{
    openStation();
    struct Case {
        const char* name;
        std::function<QString()> call;
        const char* expected;
    };
    auto s = [](const char* t) { return QString::fromLatin1(t); };
    cRemotePlaySys& p = *mPlaySys;
    // The first-empty and first-used searches include the cart they start from, so 101 is its own
    // first used cart. Next and previous exclude it: 106 leads over the gap to 201. Running off
    // either end of the stock gives an empty text, as for 204 and for the cart before 1.
    const std::vector<Case> cases{
        {"first empty from 1", [&] { return p.GetFirstEmptyHDReference(s("1"), s("9999")); }, "17"},
        {"first empty among adverts", [&] { return p.GetFirstEmptyHDReference(s("103"), s("")); }, "107"},
        {"first empty after the jingles", [&] { return p.GetFirstEmptyHDReference(s("201"), s("")); }, "204"},
        {"first used in a gap", [&] { return p.GetFirstUsedHDReference(s("150"), s("")); }, "201"},
        {"first used is the cart itself", [&] { return p.GetFirstUsedHDReference(s("101"), s("")); }, "101"},
        {"first used after the last", [&] { return p.GetFirstUsedHDReference(s("204"), s("")); }, ""},
        {"next over a gap", [&] { return p.GetNextHDReference(s("106")); }, "201"},
        {"next of the last", [&] { return p.GetNextHDReference(s("203")); }, ""},
        {"previous over a gap", [&] { return p.GetPreviousHDReference(s("201")); }, "106"},
        {"previous of the first", [&] { return p.GetPreviousHDReference(s("1")); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), QString::fromLatin1(c.expected));
    }
    // This reads the last request sent, so it depends on the table ending with the rows for the
    // previous cart.
    EXPECT_EQ(lastSentParam(QStringLiteral("KIVC_GETHDREFERENCE"), QStringLiteral("action")),
              QStringLiteral("previous"));

    // The station log asks for a free cart of a kind.
    EXPECT_EQ(mLog->FindNextEmptyHDByItemType(itVoiceLink, 0, true), QStringLiteral("17"));
    EXPECT_EQ(lastSentParam(QStringLiteral("KIVC_FINDNEXTEMPTYHDBYITEMTYPE"), QStringLiteral("ItemType")),
              QStringLiteral("9"));

    // Without a channel nothing is asked.
    cRemotePlaySys alone;
    clearSent();
    EXPECT_EQ(alone.GetNextHDReference(s("106")), QString());
    EXPECT_EQ(sentTotal(), 0);
}

TEST_F(StationCarts, CartsTheirNotesSavingAndDeletingOnTheServer)
{
    openStation();
    // The note is written straight into the peer's store, so that reading it through the station
    // proves the way from the server to the client.
    auto row = mPeer->store().cart(QStringLiteral("Main"), 102);
    ASSERT_TRUE(row);
    row->Notes = QStringLiteral("Read the phone number twice");
    mPeer->store().putCart(QStringLiteral("Main"), *row);

    const auto advert = mPlaySys->GetHDItem(QStringLiteral("102"), 2, false);
    ASSERT_TRUE(advert);
    EXPECT_EQ(advert->HDReference, QStringLiteral("102"));
    EXPECT_EQ(advert->Title, QStringLiteral("Advert 2"));
    EXPECT_EQ(lastSentParam(QStringLiteral("KIVC_GETAUDIO"), QStringLiteral("prepareaudio")),
              QStringLiteral("0"));
    // The audio file name is the local cache path for the cart, the same one that
    // GetHDAudioFileName builds for the default format.
    EXPECT_EQ(advert->AudioFileName, mPlaySys->GetHDAudioFileName(QStringLiteral("102"), -1));
    EXPECT_FALSE(mPlaySys->GetHDItem(QStringLiteral("150"), 2, false));
    bool hasAudio = false;
    // With false going in, the cart alone is asked about and audio is not demanded.
    EXPECT_TRUE(mPlaySys->IsHDItemInUse(QStringLiteral("102"), hasAudio));

    EXPECT_EQ(mPlaySys->GetHDItemNotes(QStringLiteral("102"), 1),
              QStringLiteral("Read the phone number twice"));
    // A cart without notes and an empty cart number both give an empty text. The difference lies
    // in the traffic: the empty number is turned away before anything is sent.
    EXPECT_EQ(mPlaySys->GetHDItemNotes(QStringLiteral("101"), 1), QString());
    clearSent();
    EXPECT_EQ(mPlaySys->GetHDItemNotes(QString(), 1), QString());
    EXPECT_EQ(sentTotal(), 0);

    // Saving registers the description only; no audio goes over the data channel.
    auto cart = std::make_shared<cHDItem>();
    cart->HDReference = QStringLiteral("300");
    cart->Title = QStringLiteral("Evening link");
    // Zero stands for success here, unlike the bool results of the neighbouring calls.
    EXPECT_EQ(mPlaySys->SaveHDItem(QStringLiteral("300"), cart, 2, false, true, false), 0);
    EXPECT_EQ(lastSentParam(QStringLiteral("KIVC_NEWAUDIO"), QStringLiteral("writecartchunk")),
              QStringLiteral("1"));
    const auto saved = mPlaySys->GetHDItem(QStringLiteral("300"), 2, false);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->Title, QStringLiteral("Evening link"));

    // Deleting removes the server's cart as well as the cached files.
    const QString cached = mPlaySys->GetHDAudioFileName(QStringLiteral("103"), -1);
    ASSERT_FALSE(cached.isEmpty());
    QFile(cached).open(QIODevice::WriteOnly);
    // With a connection the result is the server's answer: true for the cart it held, and false
    // for the repeated request below.
    EXPECT_TRUE(mPlaySys->DeleteHDItem(QStringLiteral("103"), 0));
    EXPECT_FALSE(mPeer->store().cart(QStringLiteral("Main"), 103));
    EXPECT_FALSE(QFile::exists(cached));
    EXPECT_FALSE(mPlaySys->GetHDItem(QStringLiteral("103"), 2, false));
    EXPECT_FALSE(mPlaySys->DeleteHDItem(QStringLiteral("103"), 0)) << "already gone";
}

// A free cart the station hands out is held for the login it was handed to, and
// every save is filed under the number it was saved into.
TEST_F(StationCarts, AFreeCartIsHeldForItsLoginAndASaveFiledUnderItsNumber)
{
    openStation();
    const QString db = QStringLiteral("Main");
    // Reads back what the server has on file by deserialising the stored text. A number without a
    // row gives a default cart, so an empty title alone does not tell a missing cart from one that
    // is merely reserved.
    auto filed = [&](int number) {
        cHDItem cart;
        if (const auto row = mPeer->store().cart(db, number))
            cart.Deserialise(row->HDItem);
        return cart;
    };
    // Reserved for this login: its save goes into that cart.
    const QString free = mLog->FindNextEmptyHDByItemType(itVoiceLink, 0, true);
    ASSERT_EQ(free, QStringLiteral("17"));
    auto mine = std::make_shared<cHDItem>();
    mine->HDReference = free;
    mine->Title = QStringLiteral("Mine");
    // The reservation must not block its own login: the save lands in 17, and the next check
    // confirms that 18 was not taken instead.
    EXPECT_EQ(mPlaySys->SaveHDItem(free, mine, 2, false, true, false), 0);
    EXPECT_EQ(filed(17).Title, QStringLiteral("Mine"));
    EXPECT_FALSE(mPeer->store().cart(db, 18)) << "the save did not move on";

    // Another login's free cart is not this one's: the save moves to the next
    // free cart, and the text of the retried save names that cart.
    cNetClientCmdChannel other;
    // A second channel with its own login is needed, since a reservation is tied to the login and
    // not to the machine or the settings, which are the same here.
    other.setSettings(mSettings);
    ASSERT_TRUE(other.Connect(QStringLiteral("127.0.0.1"), mPeer->commandPort()));
    ASSERT_EQ(other.Login(QString::fromLatin1(peer::kSampleBlankUser), modCrypt::MD5String(QString())),
              lsLoggedIn);
    ASSERT_TRUE(other.SelectDatabase(db));
    // Cart 17 holds the saved link by now, so the other login is given 18. From here on 18 is
    // taken for mChannel, although nothing has been saved into it.
    ASSERT_EQ(other.FindNextEmptyHDByItemType(itVoiceLink, 0, true), QStringLiteral("18"));
    auto also = std::make_shared<cHDItem>();
    also->HDReference = QStringLiteral("18");
    also->Title = QStringLiteral("Also mine");
    QString ref = QStringLiteral("18");
    // The cart number is passed by reference and comes back changed: 18 is refused, 19 is the next
    // free cart, and the call still returns true. Callers must go on with the returned number.
    EXPECT_TRUE(mChannel->SaveAudio(ref, also, 2, false, false));
    EXPECT_EQ(ref, QStringLiteral("19"));
    cHDItem sent;
    // The last request is the retried one. Its item text must name 19, or the cart would be filed
    // under 19 while describing itself as 18.
    sent.Deserialise(lastSentParam(QStringLiteral("KIVC_NEWAUDIO"), QStringLiteral("HDItem.Serialisation")));
    EXPECT_EQ(sent.HDReference, QStringLiteral("19"));
    EXPECT_EQ(filed(19).HDReference, QStringLiteral("19"));
    EXPECT_EQ(filed(19).Title, QStringLiteral("Also mine"));
    EXPECT_EQ(filed(18).Title, QString()) << "the other login's cart stays as it was handed out";

    // A text naming another number is filed under the one saved into.
    auto odd = std::make_shared<cHDItem>();
    odd->HDReference = QStringLiteral("5");
    odd->Title = QStringLiteral("Odd");
    // Remembered before the save, so that the last check can show that cart 5, the number named in
    // the item, was not overwritten.
    const QString songTitle = filed(5).Title;
    EXPECT_EQ(mPlaySys->SaveHDItem(QStringLiteral("300"), odd, 2, false, true, false), 0);
    EXPECT_EQ(filed(300).HDReference, QStringLiteral("300"));
    EXPECT_EQ(filed(300).Title, QStringLiteral("Odd"));
    EXPECT_EQ(filed(5).Title, songTitle);
}

TEST_F(StationCarts, GeneralInterfaceMakesIndependentLogsOnTheOneChannel)
{
    EXPECT_EQ(mPlaySys->HumanName(), QStringLiteral("Talven v4"));
    EXPECT_EQ(mPlaySys->ShortName(), QStringLiteral("Talvenv4"));
    EXPECT_EQ(mPlaySys->Audio(), mPlaySys->Audio());
    // The audio interface is the playout-system object itself seen through another base, not a
    // separate helper, so both share one state.
    EXPECT_EQ(mPlaySys->Audio().get(), static_cast<IPlaySysAudio*>(mPlaySys.get()));
    EXPECT_EQ(mPlaySys->Audio()->GetBasePath(), mSettings->CachePath + QStringLiteral("/127.0.0.1"));
    EXPECT_EQ(mPlaySys->Audio()->Flags(), 4259);
    EXPECT_EQ(mPlaySys->Audio()->LocationCaption(), QStringLiteral("Audio Cache Folder"));
    EXPECT_TRUE(mPlaySys->Initialise(nullptr, 0xFFFF));
    EXPECT_FALSE(mPlaySys->PlayLog());
    EXPECT_TRUE(mPlaySys->GetCommands().isEmpty());
    EXPECT_EQ(mPlaySys->GetCommand(QStringLiteral("x")), tyPlaySysCommand{});

    // GetNewLog returns a general log interface; the cast is needed to reach the channel and the
    // caches of the concrete class.
    const auto a = std::dynamic_pointer_cast<cRemoteStationDatabase>(mPlaySys->GetNewLog());
    const auto b = std::dynamic_pointer_cast<cRemoteStationDatabase>(mPlaySys->GetNewLog());
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->clsCmdChannel(), mChannel.get());
    EXPECT_EQ(b->clsCmdChannel(), mChannel.get());
    ASSERT_TRUE(a->DatabaseInfo());
    // Each log starts with a default database info of its own. Equal content in different objects
    // means that a change through one log does not show in the other.
    EXPECT_EQ(*a->DatabaseInfo(), cDatabaseInfo());
    EXPECT_NE(a->DatabaseInfo(), b->DatabaseInfo());

    // Both logs hear the shared channel's sections.
    openStation();
    // Only a asks for the section, yet b's cache ends up with the same count, because both listen
    // on the one channel. The logs were made before the connection and still take part.
    ASSERT_TRUE(a->GetLogItems(hourRef(3), at(3, 3599), false, 0));
    EXPECT_EQ(b->CachedLogItems()->Count(), a->CachedLogItems()->Count());
}

} // namespace
} // namespace kztest
