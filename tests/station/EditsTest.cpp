// Log edits against the peer: what each request changes in the served log,
// how the caches follow, and the edit rules that refuse with a warning and
// send nothing.
#include "StationFixture.h"

#include "engine/TAETypes.h"
#include "platform/sorrel/cLogItems.h"

#include <QDir>
#include <QFile>

#include <array>

namespace kztest {
namespace {

// Hours are numbered from 0 through the seven days of the sample, so the last one is 7 * 24 - 1 =
// 167. Hour 30 is 6 o'clock on the second day.
constexpr int kLastHour = 7 * 24 - 1;
// Hour 30 is a live hour of the sample; hour 26 runs in automation.
constexpr int kLive = 30;
constexpr int kAuto = 26;

// Gives the edit tests an open station with one live and one automation hour, and helpers to find
// entries by type and to place files in the cache folder.
class StationEdits : public StationFixture {
protected:
    void SetUp() override
    {
        StationFixture::SetUp();
        // A failed ASSERT in the base class leaves only that function, so without this check the
        // set-up would go on with a half-built station.
        if (HasFatalFailure())
            return;
        openStation();
        // The hour start carries its hour's mode.
        changeStored(hourRef(kLive), [](cLogItem& i) { i.Information(1) = TAEFunctions::tmLiveAssist; });
        changeStored(hourRef(kAuto), [](cLogItem& i) { i.Information(1) = TAEFunctions::tmAutomation; });
    }
    // A reference of the sample hour whose entry has the type.
    double entryOfType(int hour, int32_t type) const
    {
        // The first match in the order of the hour's entries wins, so tests get the same entry on
        // each run.
        for (double ref : hourEntries(hour))
            if (stored(ref)->ItemType == type)
                return ref;
        // Zero is no reference of an entry and stands for "not found"; the tests check for it
        // before they use the result.
        return 0;
    }
    void touchCacheFile(const QString& name)
    {
        const QString path = mSettings->CachePath + QStringLiteral("/127.0.0.1/") + name;
        // The name may contain a subfolder such as PeakFiles, so the folder is taken from the full
        // path and created first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    bool cacheFileExists(const QString& name) const
    {
        return QFile::exists(mSettings->CachePath + QStringLiteral("/127.0.0.1/") + name);
    }
};

TEST_F(StationEdits, FlagEditsSendTheChangedEntry)
{
    struct Case {
        const char* name;
        int32_t before;
        std::function<bool(cRemoteStationDatabase&, double)> edit;
        int32_t after;
    };
    // Locking touches its own bit and leaves the others alone. A change of type rewrites the bits
    // that go with the type: becoming a song drops flNoDrop and flNoFade, becoming a link sets
    // both, and flLocked survives either way. Unlocking an entry that is not locked still counts
    // as a successful edit and is sent.
    const std::array<Case, 5> cases{{
        {"lock", flNoDrop | flNoFade,
         [](cRemoteStationDatabase& l, double r) { return l.SetLogItemLocked(r, true); },
         flLocked | flNoDrop | flNoFade},
        {"unlock", flLocked | flNoDrop | flNoFade,
         [](cRemoteStationDatabase& l, double r) { return l.SetLogItemLocked(r, false); },
         flNoDrop | flNoFade},
        {"unlock what is not locked", flNoDrop | flNoFade,
         [](cRemoteStationDatabase& l, double r) { return l.SetLogItemLocked(r, false); },
         flNoDrop | flNoFade},
        {"to a song", flLocked | flNoDrop | flNoFade,
         [](cRemoteStationDatabase& l, double r) { return l.ChangeLogItemType(r, itSong); }, flLocked},
        {"to a link", flLocked,
         [](cRemoteStationDatabase& l, double r) { return l.ChangeLogItemType(r, itLink); },
         flLocked | flNoDrop | flNoFade},
    }};
    const double ref = at(kLive, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        changeStored(ref, [&c](cLogItem& i) { i.ItemFlags = c.before; });
        // The flags were changed behind the station's back in the peer's store. Closing the log
        // drops the cached copy, so the edit has to start from the new flags.
        mLog->CloseLog();
        clearSent();
        EXPECT_TRUE(c.edit(*mLog, ref));
        EXPECT_EQ(sent(QStringLiteral("KIVC_SENDLOGENTRY")), 1);
        EXPECT_EQ(stored(ref)->ItemFlags, c.after);
        // A single edit reads its entry without leaving it behind: after the request both caches
        // are still empty.
        EXPECT_EQ(mLog->CachedLogItems()->Count(), 0);
        EXPECT_EQ(mLog->CachedDisplayLogItems()->Count(), 0);
    }
    // Holds because the row that changes the type to a link is the last one in the table.
    EXPECT_EQ(stored(ref)->ItemType, itLink);
    // No entry starts at second 5 of this hour, so both edits find nothing to change and report
    // false.
    EXPECT_FALSE(mLog->SetLogItemLocked(at(kLive, 5), true));
    EXPECT_FALSE(mLog->ChangeLogItemType(at(kLive, 5), itSong));
}

TEST_F(StationEdits, NotesReachTheServerWithNothingElse)
{
    const double ref = at(kLive, 10);
    ASSERT_TRUE(mLog->UpdateCache(hourRef(kLive), 5, false));
    // A separate copy is edited, so the values to compare with stay independent of what the
    // station and the peer hold.
    auto edited = std::make_shared<cLogItem>(*stored(ref));
    edited->StudioNotes = QStringLiteral("Read the traffic, then the weather");
    edited->DABNotes = QStringLiteral("Traffic");
    edited->ItemFlags = flLocked; // not a notes change: must not be sent
    // Taken before the edit. The edited copy carries flLocked as a decoy, and the stored flags
    // must still equal this value afterwards.
    const int32_t flags = stored(ref)->ItemFlags;
    clearSent();
    // Only the notes of the passed item are used and the rest of the entry stays as stored, so a
    // caller with an outdated copy cannot overwrite other fields.
    EXPECT_TRUE(mLog->UpdateLogItemNotes(edited));
    EXPECT_EQ(sent(QStringLiteral("KIVC_SENDLOGENTRY")), 1);
    EXPECT_EQ(stored(ref)->StudioNotes, edited->StudioNotes);
    EXPECT_EQ(stored(ref)->DABNotes, QStringLiteral("Traffic"));
    EXPECT_EQ(stored(ref)->ItemFlags, flags);
    EXPECT_FALSE(mLog->UpdateLogItemNotes(nullptr));
}

// An automation hour has to run on by itself, so a stop is refused there while auto and segue are
// accepted. A live hour takes a stop as well.
TEST_F(StationEdits, EndingsFollowTheHourMode)
{
    struct Case {
        const char* name;
        int hour;
        int32_t before;
        std::function<bool(cRemoteStationDatabase&, double)> edit;
        bool sent;
        int32_t after;
    };
    // Returns a lambda that fits the edit column. The ending is captured by value because the
    // parameter is gone by the time the loop calls it.
    auto ending = [](int32_t e) {
        return [e](cRemoteStationDatabase& l, double r) { return l.SetLogItemEnding(r, e); };
    };
    auto toggle = [](cRemoteStationDatabase& l, double r) { return l.ToggleLogItemEndType(r); };
    // Toggling leads from stop to auto and from anything else back to stop, so a segue becomes a
    // stop and is not reached again by toggling. In an automation hour toggling is refused
    // altogether, even from stop to auto, which the direct call in the second row would allow.
    const std::array<Case, 8> cases{{
        {"stop in an automation hour", kAuto, etAuto, ending(etStop), false, etAuto},
        {"auto in an automation hour", kAuto, etStop, ending(etAuto), true, etAuto},
        {"segue in an automation hour", kAuto, etStop, ending(etSegue), true, etSegue},
        {"stop in a live hour", kLive, etAuto, ending(etStop), true, etStop},
        {"toggle stop", kLive, etStop, toggle, true, etAuto},
        {"toggle auto", kLive, etAuto, toggle, true, etStop},
        {"toggle segue", kLive, etSegue, toggle, true, etStop},
        {"no toggling in an automation hour", kAuto, etStop, toggle, false, etStop},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double ref = at(c.hour, 10);
        // Scheduled and actual ending start out equal, so the checks below show that an accepted
        // edit writes both and a refused one leaves both alone.
        changeStored(ref, [&c](cLogItem& i) {
            i.ScheduledEndType = c.before;
            i.ActualEndType = c.before;
        });
        mLog->CloseLog();
        clearSent();
        EXPECT_EQ(c.edit(*mLog, ref), c.sent);
        // A refusal is decided on the client, before any request goes out, so the count must be
        // zero and not merely the result false.
        EXPECT_EQ(sent(QStringLiteral("KIVC_SENDLOGENTRY")), c.sent ? 1 : 0);
        EXPECT_EQ(stored(ref)->ScheduledEndType, c.after);
        EXPECT_EQ(stored(ref)->ActualEndType, c.after);
    }
}

TEST_F(StationEdits, HourModeOfTheServersCurrentHourStaysAsItIs)
{
    // The server says it is 20 minutes into the live hour.
    const kzos::tySplitDate now = kzos::splitDate(at(kLive, 1200));
    QString line = chtext::addParameter(QStringLiteral("KIVS_CURRENTHOUR"), QStringLiteral("messageid"),
                                        QStringLiteral("{id}"));
    line = chtext::addParameter(
        line, QStringLiteral("params"),
        chtext::addParameter(QString(), QStringLiteral("time"), chtext::splitDateToProtocolText(now)));
    // From now on the peer answers this request with the prepared line, so the result does not
    // depend on the clock of the machine running the test.
    mPeer->faults().Replace.insert(QStringLiteral("KIVC_GETCURRENTHOUR"), {line});
    struct Case {
        int hour;
        bool changed;
    };
    // The current hour is protected, but its direct neighbours are not, which shows that exactly
    // one hour is compared rather than a span around it.
    for (const Case& c : std::array<Case, 3>{{{kLive, false}, {kLive - 1, true}, {kLive + 1, true}}}) {
        SCOPED_TRACE(c.hour);
        clearSent();
        // The reference lies 100 seconds into the hour, so the station has to reduce it to its
        // hour before comparing and sending.
        EXPECT_EQ(mLog->ChangeLogHourMode(at(c.hour, 100), TAEFunctions::tmAutomation, true), c.changed);
        // The current hour is asked from the server for each change, even when the change then
        // goes through; the client's own clock does not decide.
        EXPECT_EQ(sent(QStringLiteral("KIVC_GETCURRENTHOUR")), 1);
        EXPECT_EQ(sent(QStringLiteral("KIVC_CHANGEHOURMODE")), c.changed ? 1 : 0);
        const auto hour = mPeer->store().hourOf(QStringLiteral("Main"), hourRef(c.hour));
        ASSERT_TRUE(hour);
        // The sample's live hour keeps mode 1, while a changed hour is stored with mode 2.
        EXPECT_EQ(hour->Mode, c.changed ? 2 : 1);
    }
}

// Every row breaks a rule and must produce its own message. Since the rules are tested one after
// the other and the first hit answers, a row has to satisfy the rules that come before its own.
TEST_F(StationEdits, VoiceLinkConversionRulesRefuseWithTheirWarning)
{
    const double song = at(kLive, 10);
    // The jingle at second 2 is the entry directly before the song at second 10, so the rules
    // about the previous entry can be triggered through it.
    const double jingle = at(kLive, 2);
    struct Case {
        const char* name;
        double reference;
        // Runs just before its row is tested, not while the table is built, so the changes of one
        // row do not disturb the others. It is null where the sample already breaks the rule.
        std::function<void()> setUp;
        QString message;
    };
    const std::vector<Case> cases{
        {"being played", song, [&] { changeStored(song, [](cLogItem& i) { i.IsPlaying = true; }); },
         QStringLiteral("W:You cannot edit this item because it is being played.")},
        {"locked wins over every later rule", song,
         [&] {
             // Three rules are broken at once, the lock, the missing cart number and the status,
             // and only the lock may be reported.
             changeStored(song, [](cLogItem& i) {
                 i.ItemFlags = flLocked;
                 i.HDReference.clear();
                 i.ItemStatus = stBad;
             });
         },
         QStringLiteral("W:You cannot edit this item because it has been locked.")},
        {"no cart", entryOfType(2, itLink), nullptr,
         QStringLiteral("W:You cannot alter this item because it does not have a cart number")},
        {"un-scheduled", song, [&] { changeStored(song, [](cLogItem& i) { i.ItemStatus = stBad; }); },
         QStringLiteral("W:You cannot alter the position of un-scheduled items")},
        {"first entry of the log", hourRef(0),
         [&] { changeStored(hourRef(0), [](cLogItem& i) { i.HDReference = QStringLiteral("5"); }); },
         QStringLiteral("W:You cannot alter this item because there is nothing before it in the log")},
        {"previous without a cart", jingle, nullptr,
         QStringLiteral("W:You cannot alter this item because the previous one does not have a cart number")},
        {"previous un-scheduled", song,
         [&] { changeStored(jingle, [](cLogItem& i) { i.ItemStatus = stBad; }); },
         QStringLiteral("W:You cannot alter the position of item that follows an un-scheduled items")},
        {"last entry of the log", at(kLastHour, 3599),
         [&] {
             // The entry and the one before it both get a cart number. Otherwise the rule about
             // the entry's own cart or the one about the previous entry would answer first, and
             // the end of the log would not be reached.
             const QList<double> refs = hourEntries(kLastHour);
             for (double r : {refs[refs.size() - 2], refs.last()})
                 changeStored(r, [](cLogItem& i) { i.HDReference = QStringLiteral("5"); });
         },
         QStringLiteral("W:You cannot alter this item because there is nothing after it in the log")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.reference, 0);
        // The raw texts are kept before the row's set-up changes them, so both entries can be put
        // back exactly, including fields that this test does not know about.
        const QByteArray original = mPeer->store().item(QStringLiteral("Main"), song)->Text.toUtf8();
        const QByteArray originalJingle = mPeer->store().item(QStringLiteral("Main"), jingle)->Text.toUtf8();
        if (c.setUp)
            c.setUp();
        // Silent mode suppresses the message but not the rule: the result stays false and nothing
        // is sent in both rounds.
        for (bool silent : {false, true}) {
            mLog->setSilentMode(silent);
            mLog->CloseLog();
            mMessages.clear();
            clearSent();
            EXPECT_FALSE(mLog->ConvertLogItemToVoiceLinkItem(c.reference, nullptr));
            EXPECT_EQ(mMessages, silent ? QStringList() : QStringList{c.message});
            EXPECT_EQ(sent(QStringLiteral("KIVC_CONVERTITEMTOVOICELINK")), 0);
        }
        mLog->setSilentMode(false);
        auto restore = [this](double ref, const QByteArray& text) {
            auto row = mPeer->store().item(QStringLiteral("Main"), ref);
            row->Text = QString::fromUtf8(text);
            mPeer->store().putItem(QStringLiteral("Main"), *row);
        };
        // Song and jingle are used by several rows and must be put back after each. The entries
        // changed in hour 0 and in the last hour are used by one row each and can stay.
        restore(song, original);
        restore(jingle, originalJingle);
    }
    // Reference 0 means no entry and is refused before any of the rules apply.
    EXPECT_FALSE(mLog->ConvertLogItemToVoiceLinkItem(0, nullptr));

    // The full-item cache is filled first because the refresh checked below takes its range from
    // it.
    ASSERT_TRUE(mLog->GetLogItems(hourRef(kLive), at(kLive, 3599), false, 0));
    clearSent();
    EXPECT_TRUE(mLog->ConvertLogItemToVoiceLinkItem(song, nullptr));
    EXPECT_EQ(sent(QStringLiteral("KIVC_CONVERTITEMTOVOICELINK")), 1);
    EXPECT_EQ(stored(song)->ItemType, itVoiceLink);
    // The display cache was refreshed from the full-item cache.
    EXPECT_EQ(lastSentParam(QStringLiteral("KIVC_GETLOGSECTION"), QStringLiteral("DisplayOnly")),
              QStringLiteral("1"));
    EXPECT_EQ(mLog->CachedDisplayLogItems()->ItemByReference(song)->ItemType, itVoiceLink);
}

TEST_F(StationEdits, DeletionRulesRefuseWithTheirBoxAndSendNothing)
{
    // The voice link has to come from the sample, because the rule against soft deletion depends
    // on the type of the entry.
    const double voiceLink = entryOfType(kLive, itVoiceLink);
    ASSERT_NE(voiceLink, 0);
    struct Case {
        const char* name;
        double reference;
        int32_t flags;
        bool playing;
        bool permanently;
        QString message;
        // Marks the one message that is shown in silent mode too; the other rows stay quiet then.
        bool evenWhenSilent;
    };
    // The hour start is refused even for a permanent deletion, so that rule does not depend on the
    // kind of deletion. The voice link is neither locked nor playing, which leaves the soft
    // deletion as the sole reason to refuse it.
    const std::array<Case, 4> cases{{
        {"hour start", hourRef(kLive), 0, false, true,
         QStringLiteral("I:You cannot remove hour starts from the log"), false},
        {"being played", at(kLive, 10), 0, true, true,
         QStringLiteral("W:You cannot edit this item because it is being played."), false},
        {"locked", at(kLive, 10), flLocked, false, false,
         QStringLiteral("W:You cannot edit this item because it has been locked."), false},
        {"soft delete of a voice link", voiceLink, 0, false, false,
         QStringLiteral("I:You cannot \"soft delete\" Links"), true},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        changeStored(c.reference, [&c](cLogItem& i) {
            i.ItemFlags = c.flags;
            i.IsPlaying = c.playing;
        });
        for (bool silent : {false, true}) {
            mLog->setSilentMode(silent);
            // Drops the cached entry, so the rules judge the flags and the playing state just
            // written to the peer's store.
            mLog->CloseLog();
            mMessages.clear();
            clearSent();
            EXPECT_FALSE(mLog->DeleteRestoreLogItem(c.reference, c.permanently, false));
            EXPECT_EQ(mMessages, silent && !c.evenWhenSilent ? QStringList() : QStringList{c.message});
            EXPECT_EQ(sent(QStringLiteral("KIVC_DELETERESTOREITEM")), 0);
        }
        // Two rows use the same entry at second 10. Without this reset the playing state of one
        // row would remain on the entry after its turn and could answer in place of a later rule.
        changeStored(c.reference, [](cLogItem& i) {
            i.ItemFlags = 0;
            i.IsPlaying = false;
        });
    }
    mLog->setSilentMode(true);
    mMessages.clear();
    // Deleting a whole hour for good is refused with its warning although silent mode is on. Soft
    // deletion of an hour is a separate call.
    EXPECT_FALSE(mLog->DeleteLogHour(hourRef(kLive)));
    EXPECT_EQ(mMessages,
              QStringList{QStringLiteral("W:You cannot permanently delete hours from the Kiv client!")});
    EXPECT_EQ(sent(QStringLiteral("KIVC_DELETERESTOREHOUR")), 0);
}

TEST_F(StationEdits, SoftDeleteAndRestoreOfAnEntry)
{
    const double song = at(kLive, 10);
    EXPECT_TRUE(mLog->DeleteRestoreLogItem(song, false, false));
    // A soft delete hides the entry from the served log, so stored finds nothing, but the row
    // stays in the peer's store with its Deleted mark. That is what makes restoring possible.
    EXPECT_FALSE(stored(song));
    ASSERT_TRUE(mPeer->store().item(QStringLiteral("Main"), song));
    EXPECT_TRUE(mPeer->store().item(QStringLiteral("Main"), song)->Deleted);
    // The station must read the entry again to see its Deleted state, since that state decides
    // whether the same call deletes or restores.
    mLog->CloseLog();
    // The station still serves the soft-deleted entry, so the same request restores it.
    EXPECT_TRUE(mLog->DeleteRestoreLogItem(song, false, false));
    EXPECT_TRUE(stored(song));

    // The peer now leaves this request unanswered. The call has to report false, and the entry is
    // still there because nothing was carried out.
    mPeer->faults().Drop = {QStringLiteral("KIVC_DELETERESTOREITEM")};
    EXPECT_FALSE(mLog->DeleteRestoreLogItem(at(kLive, 2), true, false));
    EXPECT_TRUE(stored(at(kLive, 2)));
}

// The cart's audio is removed in two steps, the server's through the flag in the request and the
// local files afterwards. The rows vary the answer, the server and the cart text to show when each
// step is left out.
TEST_F(StationEdits, DeletingAVoiceLinkAsksAboutItsCartAndRemovesOnlyThatCartsFiles)
{
    auto carts = std::make_shared<FakeCartStore>();
    carts->Settings = mSettings;
    carts->addCart(5, 30, 30);
    // The edits look up carts through this global store, so replacing it decides which carts
    // exist: 5 does and 6 does not.
    gPlaySysAudio = carts;
    const double voiceLink = entryOfType(kLive, itVoiceLink);
    ASSERT_NE(voiceLink, 0);
    struct Case {
        const char* name;
        QString cartText;
        PlaySysPrompts::Answer answer;
        bool serverAnswers;
        bool asked;
        bool result;
        QString deleteVoice; // the flag sent, empty when nothing is sent
        bool filesGone;
    };
    const auto original = mPeer->store().item(QStringLiteral("Main"), voiceLink);
    ASSERT_TRUE(original);
    using A = PlaySysPrompts::Answer;
    // The question appears only for a cart that the store holds. For cart 6 and for the text that
    // is no number the prepared answer is not used, and the caller's own flag, true, is sent as 1.
    // Cancel ends the whole deletion, whereas no deletes the entry and keeps its audio.
    const std::array<Case, 6> cases{{
        {"cancel sends nothing", QStringLiteral("5"), A::Cancel, true, true, false, QString(), false},
        {"no keeps the audio", QStringLiteral("5"), A::No, true, true, true, QStringLiteral("0"), false},
        {"yes deletes the audio", QStringLiteral("5"), A::Yes, true, true, true, QStringLiteral("1"), true},
        {"yes but the server does not answer", QStringLiteral("5"), A::Yes, false, true, false,
         QStringLiteral("1"), false},
        {"a cart the store does not hold: the caller's flag", QStringLiteral("6"), A::Yes, true, false, true,
         QStringLiteral("1"), false},
        {"a cart text that is no cart number", QStringLiteral("../../5"), A::Yes, true, false, true,
         QStringLiteral("1"), false},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The files are made anew for each row because the row answered with yes removes some of
        // them. Cart 50 and cart 6 lie next to cart 5 to catch a name pattern that matches too
        // much.
        for (const char* name :
             {"tal00005.wav", "tal00005.dlf", "PeakFiles/tal00005.ppk", "tal00050.wav", "tal00006.wav"})
            touchCacheFile(QString::fromLatin1(name));
        // This file lies outside the server's folder and has to survive every row, including the
        // one whose cart text tries to climb out of it.
        const QString victim = mSettings->CachePath + QStringLiteral("/5.wav");
        QFile(victim).open(QIODevice::WriteOnly);
        // Each case deletes the voice link afresh.
        auto row = original;
        // The stored entry is a serialised text, so changing its cart number means reading it,
        // setting the field and writing it back. Putting the unmarked row into the store also
        // brings back a voice link that the previous row deleted.
        cLogItem item;
        item.Deserialise(row->Text, false);
        item.HDReference = c.cartText;
        row->Text = item.Serialise(false);
        mPeer->store().putItem(QStringLiteral("Main"), *row);
        // Cleared for each row, as otherwise the row with the silent server would make the later
        // rows fail too.
        mPeer->faults().Drop.clear();
        if (!c.serverAnswers)
            mPeer->faults().Drop.insert(QStringLiteral("KIVC_DELETERESTOREITEM"));
        mAnswer = c.answer;
        mQuestions.clear();
        mLog->CloseLog();
        clearSent();

        // The last argument is the caller's wish to delete the audio. It is true in all rows, so
        // the 0 sent after the answer no shows that the answer overrides it.
        EXPECT_EQ(mLog->DeleteRestoreLogItem(voiceLink, true, true), c.result);
        EXPECT_EQ(mQuestions,
                  c.asked ? QStringList{QStringLiteral("Do you want to delete Voice Custom Cart : 5?")}
                          : QStringList());
        EXPECT_EQ(sent(QStringLiteral("KIVC_DELETERESTOREITEM")), c.deleteVoice.isEmpty() ? 0 : 1);
        if (!c.deleteVoice.isEmpty()) {
            EXPECT_EQ(lastSentParam(QStringLiteral("KIVC_DELETERESTOREITEM"), QStringLiteral("deletevoice")),
                      c.deleteVoice);
        }
        // The local files go only after the server has confirmed. In the row without an answer the
        // flag was sent as 1, yet all three files remain.
        EXPECT_EQ(cacheFileExists(QStringLiteral("tal00005.wav")), !c.filesGone);
        EXPECT_EQ(cacheFileExists(QStringLiteral("tal00005.dlf")), !c.filesGone);
        EXPECT_EQ(cacheFileExists(QStringLiteral("PeakFiles/tal00005.ppk")), !c.filesGone);
        EXPECT_TRUE(cacheFileExists(QStringLiteral("tal00050.wav")));
        EXPECT_TRUE(QFile::exists(victim));
        // The entry is gone from the served log exactly when the call reported success, so a false
        // result also means that the entry is still there.
        EXPECT_EQ(!stored(voiceLink), c.result);
        // The cart of a deleted voice link with the caller's flag: only a valid number names files.
        EXPECT_TRUE(cacheFileExists(QStringLiteral("tal00006.wav")) || c.cartText == QStringLiteral("6"));
    }
}

TEST_F(StationEdits, DedicatedRequestsChangeTheLogAndRefreshTheCaches)
{
    const QString kSection = QStringLiteral("KIVC_GETLOGSECTION");
    ASSERT_TRUE(mLog->GetLogItems(hourRef(kLive), at(kLive, 3599), false, 0));
    // The hour's entry count before the insertion, against which the added entry is checked.
    const int count = mLog->CachedLogItems()->Count();

    auto cart = std::make_shared<cHDItem>();
    cart->HDReference = QStringLiteral("7");
    clearSent();
    EXPECT_TRUE(mLog->AddLogHDItem(at(kLive, 2), cart, itCart, false, false));
    EXPECT_EQ(lastSentParam(QStringLiteral("KIVC_ADDHDITEM"), QStringLiteral("HDReference")),
              QStringLiteral("7"));
    // The new entry comes back through one re-read of the section, not through a local insertion,
    // so the cache takes over the references the server assigned.
    EXPECT_EQ(sent(kSection), 1);
    EXPECT_EQ(hourEntries(kLive).size(), count + 1);
    // A refused cart still refreshes.
    cart->HDReference = QStringLiteral("9999");
    clearSent();
    // The sample holds no cart 9999, so the server refuses the request. The client learns this
    // only from the answer, and therefore still re-reads the section.
    EXPECT_FALSE(mLog->AddLogHDItem(at(kLive, 2), cart, itCart, false, false));
    EXPECT_EQ(sent(kSection), 1);
    clearSent();
    // A null cart and an empty reference are turned away on the client. Unlike the refusal by the
    // server, this causes neither a request nor a refresh.
    EXPECT_FALSE(mLog->AddLogHDItem(at(kLive, 2), nullptr, itCart, false, false));
    EXPECT_FALSE(mLog->AddLogLibOrHDItem(at(kLive, 2), QString(), false));
    EXPECT_EQ(sentTotal(), 0);

    // Any second within the hour will do, here 50; the peer's store shows the change at the hour's
    // own start reference.
    EXPECT_TRUE(mLog->SoftDeleteLogHour(at(kLive + 1, 50)));
    EXPECT_TRUE(mPeer->store().hourOf(QStringLiteral("Main"), hourRef(kLive + 1))->Deleted);
    // Restoring uses the same request as deleting, and harddelete stays 0, so the hour's entries
    // are not removed for good.
    EXPECT_TRUE(mLog->RestoreEntireLogHour(at(kLive + 1, 50)));
    EXPECT_FALSE(mPeer->store().hourOf(QStringLiteral("Main"), hourRef(kLive + 1))->Deleted);
    EXPECT_EQ(lastSentParam(QStringLiteral("KIVC_DELETERESTOREHOUR"), QStringLiteral("harddelete")),
              QStringLiteral("0"));
}

// After a move the refresh starts at the second entry of the full-item cache. With fewer than two
// entries there is nothing to start from, and the display section is just marked as outdated.
TEST_F(StationEdits, MoveReturnsTheNewReferenceAndRefreshesFromTheSecondCachedEntry)
{
    const QString kSection = QStringLiteral("KIVC_GETLOGSECTION");
    const double song = at(kLive, 10);
    double before = at(kLive + 1, 10);
    // One entry in the full-item cache: no refresh, and the display section
    // that showed the old order is not served again.
    ASSERT_TRUE(mLog->UpdateCache(hourRef(kLive), 8, false));
    // Reading a single entry puts exactly one into the full-item cache, which is the case without
    // a refresh.
    ASSERT_TRUE(mLog->GetLogItem(song));
    ASSERT_EQ(mLog->CachedLogItems()->Count(), 1);
    clearSent();
    const double moved = mLog->MoveLogItem(song, before);
    // The reference encodes the position, so a moved entry gets a new one and the old one no
    // longer finds anything. Callers must go on with the returned value.
    EXPECT_NE(moved, 0);
    EXPECT_TRUE(stored(moved));
    EXPECT_FALSE(stored(song));
    EXPECT_EQ(sent(kSection), 0);
    // The range is the same as before the move. Had the old section still counted as current, it
    // would have been served from the cache without a request.
    EXPECT_TRUE(mLog->UpdateCache(hourRef(kLive), 8, false));
    EXPECT_EQ(sent(kSection), 1) << "the display section is read again";
    EXPECT_EQ(mLog->CachedDisplayLogItems()->ItemByReference(song), nullptr);

    ASSERT_TRUE(mLog->GetLogItems(hourRef(kLive), at(kLive, 3599), false, 0));
    const auto full = mLog->CachedLogItems();
    // Noted before the move, because the refresh replaces the cache. Positions count from 1, so
    // Item(2) is the second entry.
    const double second = full->Item(2)->Reference;
    const int count = full->Count();
    double dest = at(kLive + 2, 10);
    clearSent();
    EXPECT_NE(mLog->MoveLogItem(at(kLive, 2), dest), 0);
    EXPECT_EQ(sent(kSection), 1);
    EXPECT_EQ(lastSentParam(kSection, QStringLiteral("startref")), chtext::doubleToString(second));
    // Starting at the second entry leaves one fewer to read: with 12 cached entries the request
    // would ask for 11.
    EXPECT_EQ(lastSentParam(kSection, QStringLiteral("numitems")), QString::number(count - 1));

    double nowhere = at(kLive, 5);
    // No entry starts at second 5 of the target hour. The move fails, and 0 takes the place of a
    // new reference.
    EXPECT_EQ(mLog->MoveLogItem(at(kLive + 3, 10), nowhere), 0);
}

TEST_F(StationEdits, MembersWithoutABodyChangeNothing)
{
    // The caches are filled beforehand so that the last checks have something that could be lost;
    // with empty caches they would prove nothing.
    ASSERT_TRUE(mLog->UpdateCache(hourRef(kLive), 5, false));
    clearSent();
    // Reset after the filling, so that only changes caused by the calls below are counted.
    mCacheChanged = 0;
    EXPECT_FALSE(mLog->AddLogHour({kSampleDay, 0}, std::make_shared<cLogItems>(), true));
    EXPECT_FALSE(mLog->SwapLogItems(at(kLive, 2), at(kLive, 10)));
    EXPECT_FALSE(mLog->EditLogItem(at(kLive, 2), stored(at(kLive, 2)), false)) << "no insert request";
    EXPECT_FALSE(mLog->GetSplitGroupInfo(1).isValid());
    EXPECT_TRUE(mLog->GetSplitGroupsInfo().isEmpty());
    EXPECT_FALSE(mLog->GetLogItemsBySQL(QStringLiteral("1=1"), QString(), false));
    EXPECT_EQ(mLog->ADOConnection(), nullptr);
    QObject engine;
    // The setters accept a real object and drop it, so the getters below still return null. Code
    // that uses them must not expect its object back.
    mLog->setTempoAudioEngine(&engine);
    mLog->setCallback(&engine);
    EXPECT_EQ(mLog->TempoAudioEngine(), nullptr);
    EXPECT_EQ(mLog->Callback(), nullptr);
    EXPECT_EQ(sentTotal(), 0);
    EXPECT_EQ(mCacheChanged, 0);
    EXPECT_EQ(mLog->CachedDisplayLogItems()->Count(), 5);

    // A log without a channel cannot save. The item must keep its reference 0 rather than take on
    // the 1 it was to be saved under.
    cRemoteStationDatabase unbound;
    auto item = std::make_shared<cLogItem>();
    EXPECT_FALSE(unbound.SaveLogItem(1, item));
    EXPECT_EQ(item->Reference, 0);
}

} // namespace
} // namespace kztest
