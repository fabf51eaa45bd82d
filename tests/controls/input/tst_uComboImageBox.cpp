// The image combo box: prefix search with completion, the first-letter
// jump, the keys it keeps from the inner combo, its list model with 1-based
// positions, selection by tag and its saved properties.
#include "controls/input/uComboImageBox.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Drives the combo box through its handlers and public methods and checks the result in two ways:
// the log keeps the order of events, and field() sums up the inner text field. Keys go either
// straight into innerKeyPress through press, or as real key events to the line edit once the box
// is shown. Most tests fill the list first, because searching and selecting work on its 1-based
// positions, where 0 means no item.
struct Combo : ::testing::Test {
    uComboImageBox box;
    QStringList log;
    void SetUp() override
    {
        QObject::connect(&box, &uComboImageBox::Change, [this] { log << "Change"; });
        QObject::connect(&box, &uComboImageBox::Click, [this] { log << "Click"; });
        // The key code is passed by reference, so a handler may change it; these only record it.
        QObject::connect(&box, &uComboImageBox::KeyDown,
                         [this](int16_t& c, int16_t&) { log << QString("KeyDown %1").arg(c); });
        QObject::connect(&box, &uComboImageBox::KeyUp,
                         [this](int16_t& c, int16_t&) { log << QString("KeyUp %1").arg(c); });
    }
    void fill(const QStringList& items)
    {
        for (const QString& t : items)
            ASSERT_TRUE(box.AddItem(t, QVariant(t)));
    }
    // Text field: text, caret, highlighted part.
    QString field() const
    {
        const ImageCombo* c = box.Inner();
        // For example "banana|1|5" means one typed character before the caret and the five
        // completed ones highlighted.
        return QString("%1|%2|%3").arg(c->Text()).arg(c->SelStart()).arg(c->SelLength());
    }
    // Returns the key as the handler leaves it: 0 when the box used it up, otherwise the code that
    // goes on to the text field.
    int16_t press(char ch)
    {
        int16_t key = int16_t(ch);
        box.innerKeyPress(key);
        return key;
    }
};

} // namespace

TEST_F(Combo, PrefixSearchCompletesAndHighlights)
{
    fill({"Apple", "banana", "Berry"});
    box.setKeySearching(true);
    // The search continues from the text before the caret, so the field starts out empty.
    box.setText("");
    const struct {
        char key;
        QString field;
        int16_t listIndex;
    } steps[] = {
        {'b', "banana|1|5", 2},
        {'e', "Berry|2|3", 3},
        {'x', "Berry|2|3", 3},
        {8, "banana|1|5", 2},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(1, s.key));
        EXPECT_EQ(press(s.key), 0); // the key never reaches the text field
        EXPECT_EQ(field(), s.field);
        EXPECT_EQ(box.ListIndex(), s.listIndex);
    }
    // Backspace with the caret at the start: the first item, all but its
    // first character highlighted.
    box.Inner()->SetSelStart(0);
    EXPECT_EQ(press(8), 0);
    EXPECT_EQ(field(), "Apple|1|4");
    // Keys outside 32..127 go on unchanged.
    EXPECT_EQ(press(13), 13);
    // Backspace on an empty list has no first item to fall back on and must leave nothing
    // selected.
    uComboImageBox empty;
    empty.setKeySearching(true);
    int16_t back = 8;
    empty.innerKeyPress(back);
    EXPECT_EQ(empty.ListIndex(), 0);
}

TEST_F(Combo, FirstLetterJumpCyclesThroughMatches)
{
    fill({"Alpha", "Beta", "Bravo"});
    // Starts on Beta, so the next b has to look beyond the current item.
    box.setListIndex(2);
    const struct {
        char key;
        int16_t result;
        QString field;
    } steps[] = {{'b', 0, "Bravo|1|4"}, {'B', 0, "Beta|1|3"}, {'z', 0, "Beta|1|3"}, {'-', '-', "Beta|1|3"}};
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(1, s.key));
        EXPECT_EQ(press(s.key), s.result);
        EXPECT_EQ(field(), s.field);
    }
    // Without key searching the text field is locked; typing only moves the selection.
    EXPECT_TRUE(box.Inner()->Locked());
    // A host that drops the key stops the search.
    QObject::connect(&box, &uComboImageBox::KeyPress, [](int16_t& k) { k = 0; });
    // Without that handler the key would jump to Alpha at position 1. The host sees the key before
    // the search does, so Beta stays selected.
    press('a');
    EXPECT_EQ(box.ListIndex(), 2);
}

TEST_F(Combo, RealKeysThroughTheTextField)
{
    fill({"Apple", "banana", "Berry"});
    box.setKeySearching(true);
    box.setText("");
    box.show();
    // Real key events need a visible window, unlike press.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QLineEdit* edit = box.Inner()->lineEdit();
    QTest::keyClick(edit, Qt::Key_B);
    QTest::keyClick(edit, Qt::Key_E);
    EXPECT_EQ(field(), "Berry|2|3");
    // The two letters logged events of their own, which would hide what Delete does.
    log.clear();
    // Delete would remove the highlighted completion; the box keeps it from the text field and
    // reports no KeyDown.
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), "Berry");
    EXPECT_TRUE(log.filter("KeyDown").isEmpty());
    log.clear();
    // Only the release is sent. It reports the selection before the key itself, and the code is 40
    // because Qt's own value for this key does not fit in 16 bits.
    QTest::keyRelease(edit, Qt::Key_Down);
    EXPECT_EQ(log, QStringList({"Click", "Change", "KeyUp 40"}));
}

TEST_F(Combo, ListModelWithOneBasedPositions)
{
    EXPECT_TRUE(box.AddItem("b", 2));
    // The last argument is the position: "a" goes in front of "b", so NewIndex is 1 and not the
    // end of the list.
    EXPECT_TRUE(box.AddItem("a", 1, {}, {}, 1));
    EXPECT_EQ(box.NewIndex(), 1);
    EXPECT_TRUE(box.AddItem("c", 3));
    EXPECT_EQ(box.NewIndex(), 3);
    // Position 9 is beyond a list of three, and a picture cannot be found without an image list.
    // Both calls add nothing, so the count stays 3.
    EXPECT_FALSE(box.AddItem("far", 9, {}, {}, 9));
    EXPECT_FALSE(box.AddItem("no picture", 9, QVariant(4)));
    EXPECT_EQ(box.ListCount(), 3);
    const struct {
        int16_t index;
        QString text;
        bool tagValid;
    } reads[] = {{0, "", false}, {1, "a", true}, {3, "c", true}, {4, "", false}};
    for (const auto& r : reads) {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(box.ItemText(r.index), r.text);
        EXPECT_EQ(box.ItemTag(r.index).isValid(), r.tagValid);
    }
    // Writing outside the range is ignored and must not touch a neighbouring item.
    box.setItemText(0, "x");
    box.setItemText(4, "x");
    EXPECT_EQ(box.ItemText(1), "a");
    log.clear();
    // A position beyond the list selects nothing.
    box.setListIndex(9);
    EXPECT_EQ(box.ListIndex(), 0);
    box.setListIndex(2);
    EXPECT_EQ(box.text(), "b");
    box.setListIndex(0);
    EXPECT_EQ(box.text(), "");
    // Three assignments gave three Change events and no Click: setting the position from code does
    // not count as a click.
    EXPECT_EQ(log, QStringList({"Change", "Change", "Change"}));
    box.RemoveItem(3);
    // Removing an item clears NewIndex, since the position it held may no longer be right.
    EXPECT_EQ(box.NewIndex(), 0);
    box.AddItem("d");
    // A tag that was left out is stored as a marker of its own, which tells it apart from an empty
    // value passed on purpose.
    EXPECT_TRUE(box.ItemTag(3).canConvert<ComboMissingArgument>());
    box.Clear();
    EXPECT_EQ(box.NewIndex(), 0);
    EXPECT_EQ(box.ListCount(), 0);
}

TEST_F(Combo, SelectionByTag)
{
    box.AddItem("one", QVariant(qint16(1)));
    box.AddItem("two", QVariant(QString("Two")));
    box.AddItem("three", QVariant(3.0));
    const struct {
        const char* name;
        QVariant data;
        bool found;
        int16_t index;
    } cases[] = {
        {"a number of another width", QVariant(qint64(3)), true, 3},
        {"a text exactly", QVariant(QString("Two")), true, 2},
        {"a text in another case", QVariant(QString("two")), false, 2},
        {"an empty object reference", QVariant::fromValue<QObject*>(nullptr), false, 2},
        {"an empty value", QVariant(), false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        EXPECT_EQ(box.SetByItemTag(c.data), c.found);
        EXPECT_EQ(box.ListIndex(), c.index);
        // A match raises a single event, a failed search none.
        EXPECT_EQ(log.size(), c.found ? 1 : 0);
    }
}

TEST_F(Combo, TooManyItemsAreRefused)
{
    // Fills the inner combo directly, past the checks in AddItem, so that the limit is met only by
    // the one call under test.
    for (int i = 0; i < uComboImageBox::kMaxItems; ++i)
        box.Inner()->Add({}, QString::number(i), {}, {});
    EXPECT_FALSE(box.AddItem("one more"));
    EXPECT_EQ(box.ListCount(), uComboImageBox::kMaxItems);
}

TEST_F(Combo, EnabledSetsTheBackColourAndSavedProperties)
{
    box.setBackColor(0x123456);
    box.setEnabled(false);
    EXPECT_EQ(box.BackColor(), 0x8000000Fu);
    // Enabling does not bring back the colour set by hand; each switch writes its own fixed
    // colour.
    box.setEnabled(true);
    EXPECT_EQ(box.BackColor(), 0x80000005u);
    // A hidden widget gets its resize event only when it is shown, so the limits below need a
    // visible box.
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // The width is raised to its minimum of 20, and the height follows the inner combo whatever
    // was asked for.
    box.resize(5, 80);
    EXPECT_EQ(box.width(), 20);
    EXPECT_EQ(box.height(), box.Inner()->sizeHint().height());
    PropertyBag bag;
    uComboImageBox fresh;
    // The bag is still empty here, so this reads the defaults.
    fresh.ReadProperties(bag);
    EXPECT_EQ(fresh.text(), "cboItems");
    EXPECT_EQ(fresh.BackColor(), 0x80000005u);
    fresh.setKeySearching(true);
    fresh.setText("hello");
    fresh.WriteProperties(bag);
    uComboImageBox loaded;
    loaded.ReadProperties(bag);
    EXPECT_TRUE(loaded.KeySearching());
    // Key searching needs a field that can be typed in, so reading it back must also unlock the
    // inner combo.
    EXPECT_FALSE(loaded.Inner()->Locked());
    EXPECT_EQ(loaded.text(), "hello");
}

TEST_F(Combo, TheImageListIsSavedAndReadBack)
{
    QImage red(8, 8, QImage::Format_ARGB32), green(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    green.fill(Qt::green);
    auto images = std::make_shared<ImageList>();
    // The first picture has a key and the second has none, so the second can only be found by its
    // position.
    images->Add(red, "local");
    images->Add(green);
    box.setImageList(images);
    PropertyBag bag;
    box.WriteProperties(bag);
    ASSERT_TRUE(bag.Contains("ImageList"));
    // Through the host's settings store, as a form saves its controls.
    QTemporaryDir dir;
    QSettings store(dir.filePath("form.ini"), QSettings::IniFormat);
    bag.SaveTo(store, "cboItems");
    store.sync();
    PropertyBag stored;
    stored.LoadFrom(store, "cboItems");
    uComboImageBox loaded;
    QStringList changed;
    // Connected before the read, because the notification is sent while the properties are being
    // read.
    QObject::connect(&loaded, &uComboImageBox::PropertyChanged, [&](const QString& n) { changed << n; });
    loaded.ReadProperties(stored);
    ASSERT_TRUE(loaded.Images());
    EXPECT_EQ(loaded.Images()->Count(), 2);
    EXPECT_EQ(loaded.Images()->Picture(QVariant("local")), red);
    // Positions in the image list are 1-based as well: 2 is the green picture.
    EXPECT_EQ(loaded.Images()->Picture(QVariant(2)), green);
    EXPECT_TRUE(changed.contains("ImageList"));
    // Its pictures serve the items of the loaded control.
    EXPECT_TRUE(loaded.AddItem("Studio", {}, QVariant("local")));
    // None saved, none read.
    uComboImageBox plain;
    PropertyBag none;
    plain.WriteProperties(none);
    // A box without a list writes no entry at all, and reading such a bag leaves the list unset
    // instead of creating an empty one.
    EXPECT_FALSE(none.Contains("ImageList"));
    plain.ReadProperties(none);
    EXPECT_FALSE(plain.Images());
}
