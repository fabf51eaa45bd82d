/*
 * Runs cLogSegueLink against an in-memory log and records what it asks of the station through its
 * hooks. Each test gives the link a log, opens the editor and only then loads a join, which is an
 * outgoing item, an incoming one and the voice link slot between them. Locks, releases and cache
 * fetches go into one list of strings, so their order across the hooks is checked as well. The
 * later tests follow a recording request to its hook and the question about unsaved changes before
 * the join is handed over.
 */
#include "logview/LogSegueLink.h"

#include "station/cRemoteStationDatabase.h"

#include <QMessageBox>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A log held in a vector, whose order is the playing order. It answers lookups by reference and
// counts the saves it accepts, without writing a saved item back.
class JoinLog : public cRemoteStationDatabase {
public:
    std::vector<std::shared_ptr<cLogItem>> items;
    // Returns a copy, so changes made to a fetched item do not reach the list. In a log of 1, 1.5
    // and 2, at(1, 1) gives 1.5; an unknown reference, or a step past the last item, gives null.
    std::shared_ptr<cLogItem> at(double ref, int offset)
    {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i]->Reference == ref && i + offset < items.size())
                return std::make_shared<cLogItem>(*items[i + offset]);
        return nullptr;
    }
    std::shared_ptr<cLogItem> GetLogItem(double ref, bool) override { return at(ref, 0); }
    std::shared_ptr<cLogItem> GetNextLogItem(double ref, bool) override { return at(ref, 1); }
    bool refuse = false;
    int saves = 0;
    // A refused save returns false before the counter is reached, so saves counts only the
    // accepted ones.
    bool SaveLogItem(double, std::shared_ptr<cLogItem>&) override { return !refuse && ++saves; }
};

std::shared_ptr<cLogItem> entry(double ref, int type, const QString& cart)
{
    auto item = std::make_shared<cLogItem>();
    item->Reference = ref;
    item->ItemType = type;
    item->HDReference = cart;
    return item;
}

using Calls = std::vector<std::string>;

TEST(LogSegueLink, LocksAndFetchesTheSlotsInOrder)
{
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<cLogItem>> log;
        QString failingCart; // its cache update fails
        // Runs once the log is set and the editor is open.
        std::function<void(cLogSegueLink&)> act;
        Calls expected;
    };
    auto show = [](cLogSegueLink& l) { l.LoadLogItem(1, false, true, nullptr); };
    // The two loads after closing must add nothing, so the expected list ends with the three
    // releases made on closing.
    auto closed = [](cLogSegueLink& l) {
        l.LoadLogItem(1, false, true, nullptr);
        l.Editor()->CloseEditor(false);
        l.LoadLogItem(1, false, true, nullptr);
        l.LoadLogItem(2, false, true, nullptr);
    };
    // Locks come in the order outgoing, incoming, link, not in log order, and the fetches follow
    // in the same order. The outgoing cart is fetched with part 4, the incoming with 1 and the
    // link with -1.
    const std::vector<Case> cases = {
        {"two songs: the empty link slot is locked as 0, two parts fetched",
         {entry(1, itCart, "100"), entry(2, itCart, "200")},
         "",
         show,
         {"lock 1", "lock 2", "lock 0", "cache 100 4", "cache 200 1"}},
        {"a voice link between them is locked and fetched whole",
         {entry(1, itCart, "100"), entry(1.5, itVoiceLink, "300"), entry(2, itCart, "200")},
         "",
         show,
         {"lock 1", "lock 2", "lock 1.5", "cache 100 4", "cache 200 1", "cache 300 -1"}},
        {"an outgoing item without a cart is not fetched",
         {entry(1, itHardware, ""), entry(2, itCart, "200")},
         "",
         show,
         {"lock 1", "lock 2", "lock 0", "cache 200 1"}},
        {"a failed fetch on loading does not stop the others",
         {entry(1, itCart, "100"), entry(2, itCart, "200")},
         "100",
         show,
         {"lock 1", "lock 2", "lock 0", "cache 100 4", "cache 200 1"}},
        {"audio asked for again stops at the first failure",
         {entry(1, itCart, "100"), entry(1.5, itVoiceLink, "300"), entry(2, itCart, "200")},
         "100",
         [](cLogSegueLink& l) {
             l.LoadLogItem(1, false, true, nullptr);
             // Emitting the editor's signal stands for its request for audio. Cart 100 fails both
             // times: loading still tries the other two, while this request ends after it.
             emit l.Editor()->AudioRequired();
         },
         {"lock 1", "lock 2", "lock 1.5", "cache 100 4", "cache 200 1", "cache 300 -1", "cache 100 4"}},
        {"clearing releases the three slots",
         {entry(1, itCart, "100"), entry(2, itCart, "200")},
         "",
         [](cLogSegueLink& l) {
             l.LoadLogItem(1, false, true, nullptr);
             l.Clear();
         },
         {"lock 1", "lock 2", "lock 0", "cache 100 4", "cache 200 1", "unlock 1", "unlock 2", "unlock 0"}},
        {"a closed editor lets the items go and loads nothing while the highlight moves",
         {entry(1, itCart, "100"), entry(2, itCart, "200"), entry(3, itCart, "300")},
         "",
         closed,
         {"lock 1", "lock 2", "lock 0", "cache 100 4", "cache 200 1", "unlock 1", "unlock 2", "unlock 0"}},
        {"the same join loaded again asks the station nothing",
         {entry(1, itCart, "100"), entry(2, itCart, "200")},
         "",
         [](cLogSegueLink& l) {
             l.LoadLogItem(1, false, true, nullptr);
             // The second argument differs from the first load, and still no hook is called.
             l.LoadLogItem(1, true, true, nullptr);
         },
         {"lock 1", "lock 2", "lock 0", "cache 100 4", "cache 200 1"}},
        {"the highlight moved onto the join's own voice link keeps the join",
         {entry(1, itCart, "100"), entry(1.5, itVoiceLink, "300"), entry(2, itCart, "200")},
         "",
         [](cLogSegueLink& l) {
             l.LoadLogItem(1, false, true, nullptr);
             l.LoadLogItem(1.5, true, true, nullptr);
         },
         {"lock 1", "lock 2", "lock 1.5", "cache 100 4", "cache 200 1", "cache 300 -1"}},
        // Each lock of the empty place (0) has its release, whatever follows.
        {"the next join lets the empty place go with the rest and takes it again",
         {entry(1, itCart, "100"), entry(2, itCart, "200"), entry(3, itCart, "300")},
         "",
         [](cLogSegueLink& l) {
             l.LoadLogItem(1, false, true, nullptr);
             // The join moves from 1, 2, 0 to 2, 3, 0. Item 2 is in both, so its lock is kept
             // without a release, but its cart is fetched again because it is now the outgoing one
             // and needs part 4.
             l.LoadLogItem(2, false, true, nullptr);
             l.Clear();
         },
         {"lock 1", "lock 2", "lock 0", "cache 100 4", "cache 200 1", "unlock 1", "unlock 0", "lock 3",
          "lock 0", "cache 200 4", "cache 300 1", "unlock 2", "unlock 3", "unlock 0"}},
        {"a link put in the empty place lets 0 go",
         {entry(1, itCart, "100"), entry(2, itCart, "200")},
         "",
         [](cLogSegueLink& l) {
             l.LoadLogItem(1, false, true, nullptr);
             // The cast holds because the loop below always sets a JoinLog.
             auto log = std::static_pointer_cast<JoinLog>(l.Editor()->PlaySysLog());
             // The link goes between the two songs, so that it is what follows item 1. The log has
             // its own copy of the vector, and the case's list stays as it was.
             log->items.insert(log->items.begin() + 1, entry(1.5, itVoiceLink, "150"));
             // Items 1 and 2 keep their locks and only the link slot changes, from 0 to 1.5. All
             // three carts are fetched again, including the two already loaded.
             l.Editor()->ReloadJoin();
             l.Editor()->CloseEditor(true);
         },
         {"lock 1", "lock 2", "lock 0", "cache 100 4", "cache 200 1", "unlock 0", "lock 1.5", "cache 100 4",
          "cache 200 1", "cache 150 -1", "unlock 1", "unlock 2", "unlock 1.5"}},
        {"an edited segue is not replaced by the highlight",
         {entry(1, itCart, "100"), entry(2, itCart, "200")},
         "",
         [](cLogSegueLink& l) {
             l.LoadLogItem(1, false, true, nullptr);
             // From here the loaded join has to stay: loading item 2 must neither release nor lock
             // anything.
             l.Editor()->setSegueEdited(true);
             l.LoadLogItem(2, false, true, nullptr);
         },
         {"lock 1", "lock 2", "lock 0", "cache 100 4", "cache 200 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the link, because the hooks hold it by reference and must not outlive
        // it. The comparison runs while the link still exists, so anything it releases on
        // destruction is not part of the expected list.
        Calls calls;
        tySegueLinkHooks hooks;
        // QString::number writes whole references without decimals, which gives "lock 1" but "lock
        // 1.5".
        hooks.LockItem = [&](double r) { calls.push_back("lock " + QString::number(r).toStdString()); };
        hooks.UnLockItem = [&](double r) { calls.push_back("unlock " + QString::number(r).toStdString()); };
        hooks.UpdateHDCache = [&](const QString& cart, int part) {
            calls.push_back(QStringLiteral("cache %1 %2").arg(cart).arg(part).toStdString());
            // Only the case's chosen cart reports failure; the call is recorded before that, so a
            // failed fetch is listed too.
            return cart != c.failingCart;
        };
        QWidget parent;
        cLogSegueLink link(&parent, hooks);
        auto log = std::make_shared<JoinLog>();
        log->items = c.log;
        link.SetPlaySysLog(log);
        link.Editor()->OpenEditor();
        c.act(link);
        EXPECT_EQ(calls, c.expected);
    }
}

TEST(LogSegueLink, ARecordingRequestReachesTheRecorder)
{
    QStringList asked;
    tySegueLinkHooks hooks;
    // The comma expression notes the cart and then returns true, which RecordVoiceLink passes on
    // as success. The lock and cache hooks stay unset, so loading has to work without them.
    hooks.StartRecording = [&](const QString& cart, int, int, int, int, QString&) {
        return asked << cart, true;
    };
    QWidget parent;
    cLogSegueLink link(&parent, hooks);
    auto log = std::make_shared<JoinLog>();
    log->items = {entry(1, itCart, "100"), entry(1.5, itVoiceLink, "300"), entry(2, itCart, "200")};
    link.SetPlaySysLog(log);
    link.Editor()->OpenEditor();
    link.LoadLogItem(1, false, true, nullptr);
    // Index -1 gives the cart in the voice link slot, here 300, and not one of the two songs.
    EXPECT_TRUE(link.Editor()->RecordVoiceLink(link.Editor()->ItemHDReference(-1)));
    EXPECT_EQ(asked, QStringList{"300"});
}

TEST(LogSegueLink, HandingOverToThePopoutAsksAboutUnsavedChanges)
{
    struct Case {
        const char* name;
        bool edited;
        // What the question callback returns. The -1 is no button and belongs to the case where no
        // question may be asked.
        int answer;
        bool refuse;
        bool handsOver;
        int saves;
        // Saving clears the edited mark. Answering No hands over with the mark still set, and a
        // refused save keeps it as well.
        bool stillEdited;
    };
    const Case cases[] = {
        {"nothing changed: no question", false, -1, false, true, 0, false},
        {"Yes saves, then hands over", true, QMessageBox::Yes, false, true, 1, false},
        {"Yes with a refused save stays", true, QMessageBox::Yes, true, false, 0, true},
        {"No hands over without saving", true, QMessageBox::No, false, true, 0, true},
        {"Cancel stays", true, QMessageBox::Cancel, false, false, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        cLogSegueLink link(&parent, {});
        auto log = std::make_shared<JoinLog>();
        log->items = {entry(1, itCart, "100"), entry(2, itCart, "200")};
        log->refuse = c.refuse;
        link.SetPlaySysLog(log);
        link.Editor()->OpenEditor();
        link.LoadLogItem(1, false, true, nullptr);
        // Set after loading, because an edited segue is not replaced by a later load.
        link.Editor()->setSegueEdited(c.edited);
        int asked = 0;
        // The callback stands in for the message box: it receives the question's text and returns
        // the chosen button. Counting its calls shows that the user is asked once for an edited
        // segue and not at all otherwise.
        EXPECT_EQ(link.PrepareHandOver([&](const QString& q) {
            ++asked;
            EXPECT_TRUE(q.contains("Pop-Out editor"));
            return c.answer;
        }),
                  c.handsOver);
        EXPECT_EQ(asked, c.edited ? 1 : 0);
        EXPECT_EQ(log->saves, c.saves);
        EXPECT_EQ(link.Editor()->SegueEdited(), c.stillEdited);
    }
}

} // namespace
