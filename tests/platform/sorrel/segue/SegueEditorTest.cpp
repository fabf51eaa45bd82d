/*
 * Drives a real segue editor widget against an in-memory log and small generated peak files, then
 * checks its state, signals, saved items, playback plan and pixels. SegueRig joins the parts: its
 * setUp writes the files, fills the log, gives both to the editor with a playback that just
 * records, and turns signals into a list of names. Tests then call the editor or send it mouse and
 * key input. A log item has to be changed before the open that is to see it. Times are seconds on
 * a line that starts with the outgoing item; slot 1 is the outgoing item, -1 the voice link and 2
 * the incoming item.
 */
#include "platform/sorrel/segue/uSegueEditor.h"

#include "station/cRemoteStationDatabase.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// A log of a few items in order; saves are recorded and may be refused.
class SegueLog : public cRemoteStationDatabase {
public:
    // Position in this vector is the log order: neighbours are found by index, not by comparing
    // Reference values.
    std::vector<std::shared_ptr<cLogItem>> items;
    // Copies made at the moment of each accepted save, in call order, so later edits to an item do
    // not change what was recorded.
    std::vector<cLogItem> saved;
    // Makes SaveLogItem return before it records or writes, so a test can show that the log stayed
    // as it was.
    bool refuse = false;

    // Finds the item with this reference and returns the one offset places from it, or null for an
    // unknown reference or a step past either end. It returns a copy, so edits to the result reach
    // the log through SaveLogItem alone.
    std::shared_ptr<cLogItem> find(double ref, int offset)
    {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i]->Reference == ref) {
                // One bounds check serves both ends: for the first item an offset of -1 wraps the
                // unsigned index to a huge value, which fails the test against size() just as
                // stepping past the last item does.
                const size_t at = i + offset;
                return at < items.size() ? std::make_shared<cLogItem>(*items[at]) : nullptr;
            }
        return nullptr;
    }
    std::shared_ptr<cLogItem> GetLogItem(double ref, bool) override { return find(ref, 0); }
    std::shared_ptr<cLogItem> GetNextLogItem(double ref, bool) override { return find(ref, 1); }
    std::shared_ptr<cLogItem> GetPreviousLogItem(double ref, bool) override { return find(ref, -1); }
    bool SaveLogItem(double ref, std::shared_ptr<cLogItem>& item) override
    {
        if (refuse)
            return false;
        // Recorded before the reference is looked up, so a save for a reference the log does not
        // hold is recorded and reported as done too.
        saved.push_back(*item);
        // Overwrites the item's contents rather than its pointer, so pointers a test already holds
        // into the log see the saved values.
        for (auto& i : items)
            if (i->Reference == ref)
                *i = *item;
        return true;
    }
};

// Fields not set here keep the values cLogItem is created with; the save tests count on SegueTime
// starting at 0.
std::shared_ptr<cLogItem> logItem(double ref, int type, const QString& cart, const QString& title)
{
    auto item = std::make_shared<cLogItem>();
    item->Reference = ref;
    item->ItemType = type;
    item->HDReference = cart;
    item->ItemTitle = title;
    return item;
}

// 1000 frames a second, 10 frames a peak, mono; Loud holds [first, last) frames at full swing.
void writePeaks(const QString& file, double seconds, std::pair<int, int> loud, int16_t quiet)
{
    // The struct goes to disk byte for byte, so it starts from {} to keep unset fields from
    // holding stray values.
    tyPeakFileHeader h{};
    memcpy(h.Magic, "KZPK", 4);
    h.Version = cPeakFile::kVersion;
    h.SampleRate = 1000;
    h.Channels = 1;
    h.FramesPerPeak = 10;
    h.TotalFrames = static_cast<uint64_t>(seconds * 1000);
    // Ten seconds give 10000 frames and so 1000 peaks; frames left over after the last full ten
    // get no peak.
    h.PeakCount = h.TotalFrames / 10;
    std::vector<int16_t> mm;
    for (uint64_t i = 0; i < h.PeakCount; ++i) {
        // A peak is judged by its first frame: {4000, 4100} makes peaks 400 to 409 loud, and {0,
        // 0} is an empty range that makes none loud.
        const bool isLoud = static_cast<int>(i * 10) >= loud.first && static_cast<int>(i * 10) < loud.second;
        // Each peak is a minimum followed by a maximum, so the file holds two 16-bit values per
        // peak.
        mm.push_back(isLoud ? -30000 : static_cast<int16_t>(-quiet));
        mm.push_back(isLoud ? 30000 : quiet);
    }
    QFile f(file);
    // A failed ASSERT returns from this helper alone, and for that return the helper has to be
    // void. The file is flushed and closed when f goes out of scope.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(&h), sizeof h);
    f.write(reinterpret_cast<const char*>(mm.data()), static_cast<qint64>(mm.size() * sizeof(int16_t)));
}

// Kept apart from the test fixture so that table tests can build a fresh rig for each case, while
// the other tests inherit one through SegueEditor.
struct SegueRig {
    void setUp()
    {
        ASSERT_TRUE(dir.isValid());
        // Outgoing 10 s with a burst at 4.0-4.1 s, link 3 s, incoming 8 s.
        writePeaks(dir.filePath("100.ppk"), 10, {4000, 4100}, 0);
        // These two are level all through, at 8000 and 16000. The outgoing file above is silent
        // outside its burst, so the waveform test can look away from the centre line and find
        // nothing but the burst there.
        writePeaks(dir.filePath("200.ppk"), 8, {0, 0}, 8000);
        writePeaks(dir.filePath("300.ppk"), 3, {0, 0}, 16000);
        // The third item has no cart. It exists so that a show on item 2 still has an incoming
        // item to pair with.
        log->items = {logItem(1, itCart, "100", "Outgoing Song"), logItem(2, itCart, "200", "Incoming Song"),
                      logItem(3, itCart, "", "After")};
        editor.setPlaySysLog(log);
        // The cart number is the file name. An item without a cart asks for ".ppk", which setUp
        // does not write.
        editor.setPeakFileSource([this](const QString& cart) { return dir.filePath(cart + ".ppk"); });
        // The comma expression stores the plan first and then returns true, which tells the editor
        // that playback has started.
        editor.setPlayback([this](const std::vector<tySegueCue>& plan) { return played = plan, true; },
                           [this] { ++stops; });
        // A width of 400 gives 40 columns a second once a test sets a 10 s view; the column and
        // drag numbers further down depend on it.
        editor.resize(400, 30 + 2 * 80);
        // Connected last, so signals raised while the rig is being set up do not land in events.
        record();
    }
    // Inserts the link at index 1, between the outgoing and incoming items, because neighbours go
    // by position. Call it before open.
    void withLink()
    {
        log->items.insert(log->items.begin() + 1, logItem(1.5, itVoiceLink, "300", "Voice Link"));
    }
    void record()
    {
        // Builds a slot without parameters. Qt lets a slot take fewer arguments than its signal,
        // so the same slot fits signals of differing signatures.
        auto add = [this](const char* name) { return [this, name] { events.push_back(name); }; };
        connect(&editor, &uSegueEditor::EditorShown, add("EditorShown"));
        connect(&editor, &uSegueEditor::EditorHidden, add("EditorHidden"));
        connect(&editor, &uSegueEditor::ItemsLoaded, add("ItemsLoaded"));
        connect(&editor, &uSegueEditor::AudioRequired, add("AudioRequired"));
        connect(&editor, &uSegueEditor::ItemsReleased, add("ItemsReleased"));
        connect(&editor, &uSegueEditor::ItemsClosed, add("ItemsClosed"));
        connect(&editor, &uSegueEditor::PopoutRequested, add("PopoutRequested"));
        connect(&editor, &uSegueEditor::SaveFailed, add("SaveFailed"));
        // The slot number becomes part of the name, so a saved voice link shows up as
        // "SegueItemSaved-1".
        connect(&editor, &uSegueEditor::SegueItemSaved, [this](int slot, std::shared_ptr<cLogItem>, int) {
            events.push_back("SegueItemSaved" + std::to_string(slot));
        });
        // The timing flag is folded into the name so that an expected list can tell the two kinds
        // of change apart.
        connect(&editor, &uSegueEditor::LogItemChanged, [this](double, bool timing) {
            events.push_back(timing ? "LogItemChanged(timing)" : "LogItemChanged");
        });
        // The answer goes back through the bool reference. That works because sender and receiver
        // share a thread, so the slot runs inside the emit and result is set before the editor
        // reads it.
        connect(&editor, &uSegueEditor::RecordRequested,
                [this](const QString& cart, int, int, int, int, bool& result) {
                    events.push_back("RecordRequested " + cart.toStdString());
                    result = acceptRecording;
                });
    }
    // The editor is both sender and context object, so the connections end with it.
    void connect(uSegueEditor* e, auto signal, auto slot) { QObject::connect(e, signal, e, slot); }
    // The last argument allows editing; the read-only case calls ShowSegue itself with false
    // there.
    bool open(double ref = 1) { return editor.ShowSegue(ref, true, true); }
    // Presses at fromX, moves by dx in a single step and releases, all at height y. The row that y
    // falls in decides what is dragged: the incoming row moves the segue point, the outgoing row
    // the fade start.
    void drag(int fromX, int y, int dx)
    {
        QTest::mousePress(&editor, Qt::LeftButton, {}, QPoint(fromX, y));
        // Built by hand so that the move carries the left button as held: a move event names no
        // button of its own and lists the pressed ones separately. sendEvent delivers it before
        // the release is sent.
        QMouseEvent move(QEvent::MouseMove, QPointF(fromX + dx, y),
                         editor.mapToGlobal(QPointF(fromX + dx, y)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&editor, &move);
        QTest::mouseRelease(&editor, Qt::LeftButton, {}, QPoint(fromX + dx, y));
    }

    QTemporaryDir dir;
    std::shared_ptr<SegueLog> log = std::make_shared<SegueLog>();
    uSegueEditor editor;
    // Signal names in the order they were raised. The contract test clears it between a case's
    // preparation and its call.
    std::vector<std::string> events;
    // The last plan handed to playback. It stays empty until playback is started, so it also tells
    // whether a play request got through.
    std::vector<tySegueCue> played;
    int stops = 0;
    // The owner's answer to RecordRequested; false stands for an owner that will not record.
    bool acceptRecording = true;
};

// A song-like envelope for the pictures: a pulse on a slow swell, faded at its end.
void writeMusic(const QString& file, double seconds, int pulse)
{
    tyPeakFileHeader h{};
    memcpy(h.Magic, "KZPK", 4);
    h.Version = cPeakFile::kVersion;
    h.SampleRate = 1000;
    h.Channels = 1;
    h.FramesPerPeak = 10;
    h.TotalFrames = static_cast<uint64_t>(seconds * 1000);
    h.PeakCount = h.TotalFrames / 10;
    std::vector<int16_t> mm;
    for (uint64_t i = 0; i < h.PeakCount; ++i) {
        // Ten frames a peak at 1000 frames a second make 100 peaks a second.
        const double t = i / 100.0;
        // Holds 1 until two seconds before the end and then falls in a straight line: one second
        // before the end it is 0.5.
        const double end = std::min(1.0, (seconds - t) / 2.0);
        // The swell runs from 0.15 to 0.75, and the first 6 of each pulse peaks add 0.25, so the
        // sum stays at or below 1 and the scaled values fit 16 bits. A pulse of 50 gives two beats
        // a second.
        const double a = (0.45 + 0.3 * std::sin(t * 0.9) + ((i % pulse) < 6 ? 0.25 : 0)) * end;
        mm.push_back(static_cast<int16_t>(-a * 30000));
        mm.push_back(static_cast<int16_t>(a * 29000));
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(&h), sizeof h);
    f.write(reinterpret_cast<const char*>(mm.data()), static_cast<qint64>(mm.size() * sizeof(int16_t)));
}

class SegueEditor : public ::testing::Test, public SegueRig {
protected:
    void SetUp() override { setUp(); }
};

using Events = std::vector<std::string>;

TEST_F(SegueEditor, MembersAndEventsFollowTheirContract)
{
    // One row of the contract table. The loop below runs before, clears the events, then runs call
    // and check and compares the events last.
    struct Case {
        const char* name;
        std::function<void(SegueRig&)> before; // run with events not yet counted
        std::function<void(SegueRig&)> call;
        // Runs ahead of the event comparison, so signals raised in here count as well: the
        // recording case cancels the link in its check and expects no further event.
        std::function<void(uSegueEditor&, SegueLog&)> check;
        // The exact names in order; an empty list means that none of the recorded signals may be
        // raised.
        Events expected;
    };
    const std::vector<Case> cases = {
        {"show opens on the join",
         [](auto&) {},
         [](auto& t) { EXPECT_TRUE(t.open()); },
         [](auto& e, auto&) {
             EXPECT_TRUE(e.HasItems());
             EXPECT_TRUE(e.EditorOpen());
             EXPECT_EQ(e.ItemReference(1), 1);
             EXPECT_EQ(e.ItemReference(2), 2);
             // An empty slot reads as reference 0, which no item of the rig uses.
             EXPECT_EQ(e.ItemReference(-1), 0);
             EXPECT_EQ(e.ItemHDReference(2), "200");
             EXPECT_EQ(e.ItemLockReference(-1), 0);
             EXPECT_DOUBLE_EQ(e.SeguePoint(), 10); // no segue set: the end of the audio
         },
         {"ItemsLoaded", "EditorShown"}},
        {"show takes a following voice link as the middle slot",
         [](auto& t) { t.withLink(); },
         [](auto& t) { t.open(); },
         [](auto& e, auto&) {
             EXPECT_EQ(e.ItemReference(-1), 1.5);
             EXPECT_EQ(e.ItemReference(2), 2);
             // With no segue set the link starts at the outgoing item's end, 10 s, and the
             // incoming item follows when the 3 s link is over: 10 + 3 = 13.
             EXPECT_DOUBLE_EQ(e.SlotStart(2), 13);
         },
         {"ItemsLoaded", "EditorShown"}},
        {"show on a voice link takes the join around it",
         [](auto& t) { t.withLink(); },
         [](auto& t) { EXPECT_TRUE(t.open(1.5)); },
         [](auto& e, auto&) {
             // The show was asked for 1.5, yet slot 1 is the item before it: a voice link fills
             // the middle slot and is not taken as the outgoing item.
             EXPECT_EQ(e.ItemReference(1), 1);
             EXPECT_EQ(e.ItemReference(-1), 1.5);
             EXPECT_EQ(e.ItemReference(2), 2);
         },
         {"ItemsLoaded", "EditorShown"}},
        {"show on an unknown item loads nothing",
         [](auto&) {},
         [](auto& t) { EXPECT_FALSE(t.open(99)); },
         [](auto& e, auto&) { EXPECT_FALSE(e.HasItems()); },
         {}},
        // The owner keeps the places both joins share and lets the others go.
        {"a second show takes the new items in one step",
         [](auto& t) { t.open(); },
         [](auto& t) { t.open(2); },
         [](auto& e, auto&) { EXPECT_EQ(e.ItemReference(1), 2); },
         {"ItemsLoaded"}},
        {"a show of nothing releases the items",
         [](auto& t) { t.open(); },
         [](auto& t) { EXPECT_FALSE(t.open(99)); },
         [](auto& e, auto&) { EXPECT_FALSE(e.HasItems()); },
         {"ItemsReleased"}},
        {"save writes the segue and fade into the outgoing item",
         [](auto& t) {
             t.open();
             t.editor.setSeguePoint(7.5);
             t.editor.setEarlyFade(6, 2);
             // Marked as edited by hand, so the check can see that a successful save takes the
             // mark away.
             t.editor.setSegueEdited(true);
         },
         [](auto& t) { EXPECT_TRUE(t.editor.SaveSegue()); },
         [](auto& e, auto& log) {
             EXPECT_FALSE(e.SegueEdited());
             ASSERT_EQ(log.saved.size(), 1u);
             EXPECT_EQ(log.saved[0].Reference, 1);
             EXPECT_FLOAT_EQ(log.saved[0].SegueTime, 7.5);
             EXPECT_FLOAT_EQ(log.saved[0].EarlyFadeStart, 6);
             EXPECT_FLOAT_EQ(log.saved[0].EarlyFadeLength, 2);
         },
         {"SegueItemSaved1", "LogItemChanged(timing)"}},
        {"save with a voice link also writes where the incoming item starts",
         [](auto& t) {
             t.withLink();
             t.open();
             // Counted from the start of the link, not from the start of the time line.
             t.editor.setLinkSeguePoint(2.5);
         },
         [](auto& t) { EXPECT_TRUE(t.editor.SaveSegue()); },
         [](auto&, auto& log) {
             // The outgoing item is saved first and the link second. The start of the incoming
             // item is stored as the link's SegueTime, so the incoming item is not written, and
             // one LogItemChanged covers both saves.
             ASSERT_EQ(log.saved.size(), 2u);
             EXPECT_EQ(log.saved[1].Reference, 1.5);
             EXPECT_FLOAT_EQ(log.saved[1].SegueTime, 2.5);
         },
         {"SegueItemSaved1", "SegueItemSaved-1", "LogItemChanged(timing)"}},
        {"a refused save keeps the changes and says so",
         [](auto& t) {
             t.open();
             t.editor.setSeguePoint(5);
             t.editor.setSegueEdited(true);
             // Set after the open; it affects saving alone, so the items load as usual.
             t.log->refuse = true;
         },
         [](auto& t) { EXPECT_FALSE(t.editor.SaveSegue()); },
         [](auto& e, auto& log) {
             EXPECT_TRUE(e.SegueEdited());
             EXPECT_DOUBLE_EQ(e.SeguePoint(), 5);
             EXPECT_FALSE(e.LastError().isEmpty());
             EXPECT_FALSE(e.Busy());
             // The log still holds 0 because the editor worked on a copy and the refused save
             // returned before writing.
             EXPECT_EQ(log.items[0]->SegueTime, 0);
         },
         {"SaveFailed"}},
        {"save without items fails",
         [](auto&) {},
         [](auto& t) { EXPECT_FALSE(t.editor.SaveSegue()); },
         [](auto&, auto& log) { EXPECT_TRUE(log.saved.empty()); },
         {"SaveFailed"}},
        {"close with release ends the items",
         [](auto& t) { t.open(); },
         [](auto& t) { t.editor.CloseEditor(true); },
         [](auto& e, auto&) {
             // Closing with release raises ItemsClosed ahead of EditorHidden, while Clear and a
             // show that finds nothing raise ItemsReleased. An owner can tell the two endings
             // apart.
             EXPECT_FALSE(e.HasItems());
             EXPECT_FALSE(e.EditorOpen());
         },
         {"ItemsClosed", "EditorHidden"}},
        {"close without release keeps the items",
         [](auto& t) { t.open(); },
         [](auto& t) { t.editor.CloseEditor(false); },
         [](auto& e, auto&) { EXPECT_TRUE(e.HasItems()); },
         {"EditorHidden"}},
        {"clear releases",
         [](auto& t) { t.open(); },
         [](auto& t) { t.editor.Clear(); },
         [](auto& e, auto&) { EXPECT_FALSE(e.EditorActive()); },
         {"ItemsReleased"}},
        {"play starts the transition, a second press stops it",
         [](auto& t) { t.open(); },
         [](auto& t) {
             t.editor.TogglePlay();
             // Checked between the two presses, because the state is idle again after the second
             // one and the final check could not tell whether playback had ever begun.
             EXPECT_EQ(t.editor.EditorState(), uSegueEditor::kStatePlaying);
             t.editor.TogglePlay();
         },
         [](auto& e, auto&) { EXPECT_EQ(e.EditorState(), uSegueEditor::kStateIdle); },
         {}},
        {"a voice link recording is asked for",
         [](auto& t) {
             t.withLink();
             t.open();
         },
         [](auto& t) { EXPECT_TRUE(t.editor.RecordVoiceLink("300")); },
         [](auto& e, auto&) {
             // An accepted recording leaves the editor in this state until a state change ends it;
             // cancelling leads back to idle.
             EXPECT_EQ(e.EditorState(), uSegueEditor::kStateCreatingLink);
             e.ChangeState(uSegueEditor::kStateLinkCancelled);
             EXPECT_EQ(e.EditorState(), uSegueEditor::kStateIdle);
         },
         {"RecordRequested 300"}},
        {"a new link the log would refuse is refused before anything is recorded",
         [](auto& t) {
             // The outgoing item is a hardware item without a cart. RecordLink has to stop on that
             // before it raises RecordRequested, so SaveFailed is the one event expected.
             t.log->items = {logItem(1, itHardware, "", "Studio B on"),
                             logItem(2, itCart, "200", "Incoming Song")};
             t.open();
         },
         [](auto& t) { EXPECT_FALSE(t.editor.RecordLink()); },
         [](auto& e, auto&) {
             EXPECT_EQ(e.LastError(),
                       "You cannot alter this item because the previous one does not have a cart number");
             EXPECT_EQ(e.EditorState(), uSegueEditor::kStateIdle);
         },
         {"SaveFailed"}},
        {"a refused recording leaves the editor idle",
         [](auto& t) {
             t.open();
             // The request is still raised, since the owner has to be asked, but its false answer
             // makes RecordVoiceLink fail. No SaveFailed follows.
             t.acceptRecording = false;
         },
         [](auto& t) { EXPECT_FALSE(t.editor.RecordVoiceLink("300")); },
         [](auto& e, auto&) { EXPECT_EQ(e.EditorState(), uSegueEditor::kStateIdle); },
         {"RecordRequested 300"}},
        {"a read-only segue cannot be recorded into or saved",
         [](auto& t) {
             double ref = 1;
             t.editor.ShowSegue(ref, true, false);
         },
         [](auto& t) {
             // Both calls are refused, yet one SaveFailed is expected for the pair and no
             // RecordRequested: the recording is turned down before the owner is asked.
             EXPECT_FALSE(t.editor.RecordVoiceLink("300"));
             EXPECT_FALSE(t.editor.SaveSegue());
         },
         [](auto&, auto& log) { EXPECT_TRUE(log.saved.empty()); },
         {"SaveFailed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, so log edits, flags and editor state do not carry over to the
        // next.
        SegueRig t;
        t.setUp();
        c.before(t);
        // Drops what the preparation raised, such as the ItemsLoaded and EditorShown of an open.
        t.events.clear();
        c.call(t);
        c.check(t.editor, *t.log);
        EXPECT_EQ(t.events, c.expected);
    }
}

// Play is offered only where pressing it plays the join: every item of it has
// a cart, and no voice link is being recorded or is on its way.
TEST_F(SegueEditor, PlayIsOfferedOnlyWhereTheJoinCanBeHeard)
{
    struct Case {
        const char* name;
        std::function<void(SegueRig&)> before; // before the editor opens on item 1
        // Runs once the editor is open, for the states that are reached by calls rather than by
        // the contents of the log.
        std::function<void(SegueRig&)> after;
        bool offered;
    };
    const std::vector<Case> cases = {
        {"two songs", [](auto&) {}, [](auto&) {}, true},
        {"an hour's end has no cart",
         [](auto& t) { t.log->items[0] = logItem(1, itHourStart, "", "End of hour"); }, [](auto&) {}, false},
        {"a voice link not recorded yet",
         [](auto& t) {
             // The empty cart is what makes this link count as not recorded.
             t.log->items.insert(t.log->items.begin() + 1, logItem(1.5, itVoiceLink, "", "Link"));
         },
         [](auto&) {}, false},
        {"a voice link being recorded", [](auto&) {},
         [](auto& t) { ASSERT_TRUE(t.editor.RecordVoiceLink("300")); }, false},
        {"a recorded link on its way", [](auto&) {},
         [](auto& t) {
             // The upload is announced after an accepted recording, so the editor passes through
             // the recording state first.
             ASSERT_TRUE(t.editor.RecordVoiceLink("300"));
             ASSERT_TRUE(t.editor.LinkUploading("300"));
         },
         false},
        {"closed", [](auto&) {}, [](auto& t) { t.editor.CloseEditor(true); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SegueRig t;
        t.setUp();
        c.before(t);
        t.open();
        c.after(t);
        // Found by object name, so renaming the button in the editor fails the next line instead
        // of passing unnoticed.
        auto* play = t.editor.findChild<QPushButton*>(QStringLiteral("cmdPlay"));
        ASSERT_NE(play, nullptr);
        EXPECT_EQ(play->isEnabled(), c.offered);
        // The key (Space) and the button share the rule.
        t.editor.TogglePlay();
        // TogglePlay is called without going through the button, so this shows that the method
        // itself refuses where the button is disabled.
        EXPECT_EQ(!t.played.empty(), c.offered);
    }
}

// In the log window's strip (narrow and short) the status line still has room
// beside the buttons; where there is height it goes under them; in the log
// window's column under a dashboard the buttons take as many rows as they need.
TEST_F(SegueEditor, TheStatusLineKeepsRoomInANarrowShortStrip)
{
    struct Case {
        QSize size;
        bool below; // the status line under the buttons
    } cases[] = {{{420, 67}, false},
                 {{500, 180}, true},
                 {{900, 67}, false},
                 // The log window's column under a dashboard: two rows of buttons.
                 {{211, 185}, true},
                 {{300, 185}, true}};
    editor.show(); // a hidden widget lays itself out only when shown
    open();
    // Takes the first label found among the editor's children, so the status line has to stay
    // ahead of other labels. value(0) gives null for an empty list, which the next line catches.
    auto* status = editor.findChildren<QLabel*>().value(0);
    ASSERT_NE(status, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width());
        editor.resize(c.size);
        const QRect line = status->geometry();
        EXPECT_TRUE(editor.rect().contains(line));
        int right = 0;
        // Each button is compared with those before it, which covers each pair once. findChildren
        // does not look at visibility, so a hidden button is held to the same rules.
        QList<QRect> taken;
        for (auto* b : editor.findChildren<QPushButton*>()) {
            EXPECT_TRUE(editor.rect().contains(b->geometry())) << b->objectName().toStdString();
            for (const QRect& other : taken)
                EXPECT_FALSE(other.intersects(b->geometry())) << b->objectName().toStdString();
            taken.append(b->geometry());
            // A button narrower than its text would have its label cut.
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()))
                << b->objectName().toStdString();
            right = std::max(right, b->geometry().right());
            if (c.below) {
                EXPECT_GT(line.top(), b->geometry().bottom());
            }
        }
        if (!c.below) {
            EXPECT_GT(line.left(), right);
            // Beside the buttons the line may be cut, but at least half of a plain segue reading
            // has to fit.
            EXPECT_GE(line.width(),
                      status->fontMetrics().horizontalAdvance(QStringLiteral("Segue 0:00.0")) / 2);
        }
        EXPECT_EQ(status->toolTip(), status->text()) << "the whole text where it is cut";
    }
    // What the editor is doing is what a cut line still shows.
    ASSERT_TRUE(editor.RecordVoiceLink("300"));
    ASSERT_TRUE(editor.LinkUploading("300"));
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Uploading the voice link into cart 300")))
        << status->text().toStdString();
}

TEST_F(SegueEditor, ClosedAndOpenedAgainItShowsNoOldMessage)
{
    editor.show();
    ASSERT_TRUE(open());
    log->refuse = true;
    EXPECT_FALSE(editor.SaveSegue());
    auto* status = editor.findChildren<QLabel*>().value(0);
    ASSERT_NE(status, nullptr);
    const QString refused = QStringLiteral("The segue could not be saved");
    // Makes sure the message was really shown; without this the check after reopening could pass
    // for the wrong reason.
    ASSERT_TRUE(status->text().contains(refused)) << status->text().toStdString();
    editor.CloseEditor(true);
    log->refuse = false;
    ASSERT_TRUE(open());
    EXPECT_FALSE(status->text().contains(refused)) << status->text().toStdString();
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Segue "))) << status->text().toStdString();
}

// The pop-out window's buttons stand in a column: a voice link not recorded
// yet, whose extent starts before the view, is drawn beside them, not across.
TEST_F(SegueEditor, NothingOfTheRowsCrossesTheButtonColumn)
{
    auto link = logItem(1.5, itVoiceLink, "", "Voice Link");
    // With no cart there is no audio to measure, so the link is given a length here. It runs from
    // the default segue point at 10 s to 40 s, and the view of 15 to 25 s set below lies wholly
    // inside it.
    link->ScheduledLength = 30;
    log->items.insert(log->items.begin() + 1, link);
    editor.setVerticalButtons(true);
    editor.resize(700, 300);
    editor.show();
    open();
    editor.setView(15, 10);
    const QRect row = editor.WaveRect(-1);
    // The rows have to start right of the button column, otherwise the columns sampled below would
    // fall outside the picture.
    ASSERT_GT(row.left(), 0);
    const QImage image = editor.grab().toImage();
    // The reference colour comes from the far left edge of the column, so no colour value is fixed
    // in the test.
    const QColor background = image.pixelColor(1, row.top() + 2);
    // Beside the buttons and between them, the column is the editor's background all the way down.
    for (const int x : {0, 2, row.left() - 4, row.left() - 1})
        for (int y = row.top(); y <= row.bottom(); ++y)
            ASSERT_EQ(image.pixelColor(x, y), background) << x << "," << y;
    // The link's extent shows in its own row.
    bool drawn = false;
    // Compares the centre of the row with a point near its top over the first 40 columns; one
    // differing column is enough to show that the link was drawn.
    for (int x = row.left(); x < row.left() + 40; ++x)
        drawn |= image.pixelColor(x, row.center().y()) != image.pixelColor(x, row.top() + 2);
    EXPECT_TRUE(drawn);
}

TEST_F(SegueEditor, TheTransitionPlanOverlapsAtTheSeguePoint)
{
    withLink();
    open();
    editor.setSeguePoint(8);
    editor.setLinkSeguePoint(2);
    editor.setEarlyFade(7, 2);
    const auto plan = editor.TransitionPlan();
    ASSERT_EQ(plan.size(), 3u);
    // The outgoing item from 3 s before the join, the link at the join, the next item 2 s into the link.
    EXPECT_EQ(plan[0].HDReference, "100");
    // The plan's zero is 8 - 3 = 5 s on the time line. The fade at 7 s is therefore 2 s into the
    // plan, the link at 8 s is at 3, and the next item, 2 s into the link, is at 5.
    EXPECT_DOUBLE_EQ(plan[0].FromSeconds, 5);
    EXPECT_DOUBLE_EQ(plan[0].FadeAt, 2);
    EXPECT_DOUBLE_EQ(plan[0].FadeLength, 2);
    EXPECT_EQ(plan[1].Slot, -1);
    EXPECT_DOUBLE_EQ(plan[1].AtSeconds, 3);
    EXPECT_EQ(plan[2].HDReference, "200");
    EXPECT_DOUBLE_EQ(plan[2].AtSeconds, 5);
}

TEST_F(SegueEditor, TheWaveformIsDrawnFromThePeakFileInItsColumns)
{
    open();
    editor.setView(0, 10); // 40 columns a second
    const QImage image = editor.grab().toImage();
    const QRect row = editor.WaveRect(1);
    const int burst = editor.ColumnAt(4.0);
    // 4 s at 40 columns a second. This pins the scale that the checks below rely on.
    EXPECT_EQ(burst, 160);
    auto drawnAt = [&](int x) {
        // Well away from the centre line: only a loud peak reaches here.
        const QColor c = image.pixelColor(x, row.top() + row.height() / 4 + 2);
        // Accepts a range of blues rather than one exact shade.
        return c.blue() > 200 && c.red() < 150;
    };
    for (int x = burst; x < editor.ColumnAt(4.1); ++x)
        EXPECT_TRUE(drawnAt(x)) << x;
    // Just before the burst, just after it and two places far away, so a burst that is smeared or
    // shifted by a few columns fails.
    for (int x : {burst - 2, editor.ColumnAt(4.1) + 1, 20, 300})
        EXPECT_FALSE(drawnAt(x)) << x;
    // The seconds' ticks lie under the waveform (4 s is in the burst, above)
    // and show, lighter than what they cross, in a row and below the rows.
    for (const int y : {row.top() + row.height() / 4 + 2, editor.height() - 1}) {
        // The tick is compared with a point three columns to its right at the same height, so the
        // test depends on contrast and not on a theme colour.
        const QColor tick = image.pixelColor(editor.ColumnAt(2.0), y);
        const QColor beside = image.pixelColor(editor.ColumnAt(2.0) + 3, y);
        EXPECT_GT(tick.lightness(), beside.lightness() + 15) << y;
    }
    // A click in a column means the time of that column.
    for (double t : {0.0, 4.0, 4.05, 9.99}) {
        // ColumnAt rounds down: 9.99 s is 399.6 columns in and falls in column 399, which spans
        // 9.975 to 10 s. The small allowance covers floating-point error.
        const int x = editor.ColumnAt(t);
        EXPECT_LE(editor.SecondsAt(x), t + 1e-9);
        EXPECT_GT(editor.SecondsAt(x + 1), t);
    }
}

TEST_F(SegueEditor, APlayheadFollowsTheTransitionWhileItPlays)
{
    double heard = -1; // seconds into the plan, as the players report them
    // Replaces the playback from setUp with one that also reports a position. heard is captured by
    // reference, so assigning to it moves the reported position.
    editor.setPlayback([](const std::vector<tySegueCue>&) { return true; }, [] {},
                       [&heard] { return heard; });
    open();
    editor.setView(0, 10); // 40 columns a second
    editor.setSeguePoint(6);
    // Looks in the incoming item's row. That item starts at 6 s, so at 3.5 s and 5 s nothing of it
    // is there and a white pixel can be the playhead.
    const int y = editor.WaveRect(2).top() + 3;
    // Grabs a new picture on each call, because an earlier one would not show later movement.
    const auto white = [&](double seconds) {
        const QImage image = editor.grab().toImage();
        return image.pixelColor(editor.ColumnAt(seconds), y) == QColor(255, 255, 255);
    };
    EXPECT_LT(editor.PlayheadSeconds(), 0) << "nothing plays";
    heard = 0.5;
    editor.TogglePlay();
    ASSERT_EQ(editor.EditorState(), uSegueEditor::kStatePlaying);
    // The plan starts 3 s before the segue point: 0.5 s into it is 3.5 s on the time line.
    EXPECT_DOUBLE_EQ(editor.PlayheadSeconds(), 3.5);
    EXPECT_TRUE(white(3.5));
    heard = 2;
    // The editor picks up the new position while the event loop runs, so the test waits for it: 6
    // - 3 + 2 = 5, which a double holds exactly.
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.PlayheadSeconds() == 5; }));
    EXPECT_TRUE(white(5));
    // The old line has to be painted over when the playhead moves on.
    EXPECT_FALSE(white(3.5));
    editor.TogglePlay();
    EXPECT_LT(editor.PlayheadSeconds(), 0);
    EXPECT_FALSE(white(5)) << "gone once the playback stopped";
}

TEST_F(SegueEditor, DraggingMovesTheSeguePointWithinTheOutgoingItem)
{
    struct Case {
        double from;
        int dx;
        // The start plus dx / 40, held between 0 and 10: 5 with 400 columns would be 15 and stops
        // at 10, and 0 with -1 stays at 0.
        double expected;
    };
    // 400 columns over 10 s: 40 columns a second; the outgoing item is 10 s long.
    const Case cases[] = {{5, 40, 6}, {5, -80, 3}, {5, 400, 10}, {5, -400, 0}, {0, -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        open();
        // Set again after each open so that the scale of 40 columns a second holds in each pass.
        editor.setView(0, 10);
        editor.setSeguePoint(c.from);
        const QRect in = editor.WaveRect(2);
        // Grabbed one column beside the line, yet the result has to be exact: the distance counts
        // from the press, not from where the pointer ends up.
        drag(editor.ColumnAt(c.from) + 1, in.center().y(), c.dx);
        EXPECT_NEAR(editor.SeguePoint(), c.expected, 1e-6);
        // A drag that leaves the value where it was, such as pushing left at 0, must not mark the
        // segue as edited.
        EXPECT_EQ(editor.SegueEdited(), c.expected != c.from);
        // Drops the items and their edits, so the next pass opens with the edited mark cleared.
        editor.Clear();
    }
}

TEST_F(SegueEditor, KeysAndFadeDragsKeepTheFadeInsideTheItem)
{
    open();
    editor.setView(0, 10);
    editor.setEarlyFade(9, 5);
    EXPECT_DOUBLE_EQ(editor.EarlyFadeLength(), 1); // cut at the item's end
    editor.setEarlyFade(-3, 1);
    EXPECT_DOUBLE_EQ(editor.EarlyFadeStart(), 0);
    editor.setEarlyFade(4, 1);
    // Pressed at 2.5 s, well away from the fade at 4 s: a drag in the outgoing row moves the fade
    // start by the distance, 80 / 40 = 2 s, wherever it begins.
    drag(100, editor.WaveRect(1).center().y(), 80); // fade start +2 s
    EXPECT_NEAR(editor.EarlyFadeStart(), 6, 1e-6);
    editor.setSeguePoint(5);
    // The step back and the larger shifted step forward add up to +0.9 s, which fits steps of 0.1
    // s and 1 s.
    QTest::keyClick(&editor, Qt::Key_Left);
    QTest::keyClick(&editor, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_NEAR(editor.SeguePoint(), 5.9, 1e-6);
}

// Renders the editor into picture files for people to look at. The test itself checks just that
// each picture could be saved.
TEST_F(SegueEditor, Gallery)
{
    // Saving an image does not create folders, so the path is made first; mkpath also succeeds
    // when it already exists.
    QDir().mkpath(KZ_SCREENS_DIR);
    auto shot = [](QWidget& w, const char* name) {
        EXPECT_TRUE(w.grab().save(QStringLiteral(KZ_SCREENS_DIR "/%1.png").arg(name)));
    };
    // Replaces the peak files from setUp under the same names, before the first open reads them.
    writeMusic(dir.filePath("100.ppk"), 10, 50);
    writeMusic(dir.filePath("200.ppk"), 12, 43);
    writeMusic(dir.filePath("300.ppk"), 3, 17);
    editor.resize(720, 230);
    open();
    editor.setSeguePoint(8);
    editor.setEarlyFade(6.5, 2.5);
    shot(editor, "60-segue-two-items");
    drag(editor.ColumnAt(8) + 1, editor.WaveRect(2).center().y(), -60);
    shot(editor, "61-segue-point-dragged");
    // Lets go of the two items first, so that the next open loads the join with the link added.
    editor.Clear();
    withLink();
    editor.resize(720, 300);
    open();
    shot(editor, "62-segue-three-items");
}

} // namespace
