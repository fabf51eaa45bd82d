// Log entries and log sections: text forms that read back into equal objects.
#include "platform/sorrel/cLogItems.h"

#include "Hostile.h"

#include <gtest/gtest.h>

namespace {

// Builds log entries with carts nested in them, writes them as text and checks that reading the
// text gives equal objects. cart() and entry() spread one given text over many string fields, so a
// single hostile value is tried at several nesting levels at once. Carts read back are new
// objects, so equality has to compare their contents and not their pointers. Later tests cover
// partial or unreadable text, then sections, which join entries with commas and count positions
// from 1.
std::shared_ptr<cHDItem> cart(const QString& text)
{
    auto c = std::make_shared<cHDItem>();
    c->HDReference = QStringLiteral("42");
    c->Title = text;
    c->Artist(2) = text;
    c->Description(1) = text;
    c->Notes = text;
    c->AudioFileName = text;
    c->Length(1) = 183.25f;
    // 180.1 has no exact binary form, so a text with too few digits would read back as another
    // float.
    c->Extro(1) = 180.1f;
    c->IntroEndHardware(1) = {3, 7};
    c->PartText(4) = text;
    c->AudioFormat = std::make_shared<cAudioFormat>();
    c->AudioFormat->FormatType = 16;
    c->AudioFormat->WMAProfileFile = text;
    return c;
}

// An entry with every kind of field away from its creation value.
std::shared_ptr<cLogItem> entry(const QString& text, double reference = 46000.125)
{
    auto e = std::make_shared<cLogItem>();
    e->Reference = reference;
    e->ItemType = itSong;
    // The top bit makes this negative, -32765 as a signed number, so the sign has to survive the
    // text form.
    e->ItemFlags = static_cast<int32_t>(0xFFFF8003);
    e->ItemStatus = stGood;
    e->ScheduledEndType = etSegue;
    e->ActualEndType = etAuto;
    e->HDReference = QStringLiteral("42");
    e->ItemTitle = text;
    e->ArtistName(1) = text;
    // The suffix makes this name differ from ArtistName(1), so mixed-up indexes cannot pass as
    // equal.
    e->ArtistName(3) = text + QStringLiteral("3");
    e->ArtistNumber(2) = -17;
    e->CommandText = text;
    e->StudioNotes = text;
    e->WebNotes = text;
    e->DABNotes = text;
    e->ExtraText = text;
    e->ItemKey = text;
    e->Information(1) = 2.0f;
    e->Information(4) = -0.1f;
    e->InformationString(2) = text;
    e->EstimatedLength = 3599;
    e->EditedLength = 1.0f / 3.0f;
    e->EstimatedStartDateTime = {46000, 3723.5f};
    e->ItemDate = 46001;
    // Less than a second before midnight: rounding to whole seconds would give 86400, which is
    // already the next day.
    e->ItemTime = 86399.99f;
    e->IsPlaying = true;
    e->Ticked = true;
    e->SegueTime = 177.7f;
    // The added 1e-9 is well above the spacing of doubles at this size, so it is really stored,
    // and the text needs about 14 digits to keep it.
    e->SweeperReference = 46000.1 + 1e-9;
    e->SweeperHDReference = text;
    e->VCReference = 0.1;
    e->VCHDReference = QStringLiteral("7");
    e->EngineAction = 290;
    e->HardwareEndTestState(2) = 1;
    e->HDItem = cart(text);
    // A different text from the one in HDItem, so swapping the two carts would be noticed.
    e->VCHDItem = cart(text + QStringLiteral("vc"));
    return e;
}

TEST(LogItem, TextFormReadsBackIntoAnEqualEntry)
{
    for (const QString& text : hostileTexts()) {
        SCOPED_TRACE(text.toStdString());
        const auto original = entry(text);
        const QString serial = original->Serialise(true);
        EXPECT_TRUE(serial.startsWith(QLatin1String("ref=")));
        // A comma separates entries in a section, so none may appear raw inside an entry, whatever
        // its fields hold.
        EXPECT_FALSE(serial.contains(QLatin1Char(',')) || serial.contains(QLatin1Char('\n')) ||
                     serial.contains(QLatin1Char('\r')));

        cLogItem read;
        bool result = false;
        EXPECT_TRUE(read.Deserialise(serial, true, result));
        EXPECT_TRUE(result);
        EXPECT_EQ(read, *original);
        // This text lies deepest, inside the format inside the cart. It is compared directly, so
        // the check does not rest on the equality operator reaching that far.
        EXPECT_EQ(read.HDItem->AudioFormat->WMAProfileFile, text);
    }
}

TEST(LogItem, StoredFormLeavesTheCartsOut)
{
    const auto original = entry(QStringLiteral("x"));
    cLogItem read;
    // The reader is told to accept carts, so their absence can only come from the text.
    read.Deserialise(original->Serialise(false), true);
    EXPECT_EQ(read.HDItem, nullptr);
    EXPECT_EQ(read.VCHDItem, nullptr);
    // Borrowing the original's carts removes the one expected difference; every other compared
    // field must already match.
    read.HDItem = original->HDItem;
    read.VCHDItem = original->VCHDItem;
    EXPECT_EQ(read, *original);

    // Reading without carts drops them even when the text has them.
    cLogItem noCarts;
    noCarts.Deserialise(original->Serialise(true), false);
    EXPECT_EQ(noCarts.HDItem, nullptr);
}

TEST(LogItem, NewCartsAndNewEntriesKeepATextOfTheirOwn)
{
    // Fields at their creation value are left out of the text; a new cart
    // must still come back as a cart.
    cLogItem e;
    e.HDItem = std::make_shared<cHDItem>();
    cLogItem read;
    ASSERT_TRUE(read.Deserialise(e.Serialise(true), true));
    ASSERT_NE(read.HDItem, nullptr);
    EXPECT_EQ(read, e);
    // The reference is written even at its creation value, because a text without it is not
    // accepted as an entry.
    EXPECT_EQ(cLogItem().Serialise(), QStringLiteral("ref=0"));
}

TEST(LogItem, ReadingStartsFromANewEntryAndIgnoresUnknownAttributes)
{
    // Starts from a filled entry, so any field the text does not name would keep its old value if
    // reading failed to reset it.
    cLogItem read = *entry(QStringLiteral("old"));
    bool result = false;
    read.Deserialise(QStringLiteral("ref=2.5 FutureField=%20x ItemTitle=New%20title"), true, result);
    EXPECT_TRUE(result);
    cLogItem expected;
    expected.Reference = 2.5;
    expected.ItemTitle = QStringLiteral("New title");
    EXPECT_EQ(read, expected);
}

TEST(LogItem, NamesMatchWithoutCaseAndTheFirstOfANameCounts)
{
    cLogItem read;
    bool result = false;
    // A first value that is no number leaves the field new; the second is not taken instead.
    read.Deserialise(QStringLiteral("REF=3 itemtitle=First ItemTitle=Second ArtistName2=B ItemType=x "
                                    "ItemType=4 HDITEM=HDReference%3D12 ref=9"),
                     true, result);
    EXPECT_TRUE(result);
    // REF=3 wins over the later ref=9, and the unreadable ItemType=x still blocks ItemType=4. The
    // cart's %3D decodes to an equals sign, which gives its attribute list HDReference=12.
    cLogItem expected;
    expected.Reference = 3;
    expected.ItemTitle = QStringLiteral("First");
    expected.ArtistName(2) = QStringLiteral("B");
    expected.HDItem = std::make_shared<cHDItem>();
    expected.HDItem->HDReference = QStringLiteral("12");
    EXPECT_EQ(read, expected);
}

TEST(LogItem, DatesReadOnlyFromAWholeDayAndSeconds)
{
    // Holds the creation values that a rejected date must leave in place. Both halves are needed,
    // and a day such as 99999999999 is rejected because it does not fit int32_t.
    const kzos::tySplitDate kNew;
    const struct {
        const char* text;
        int32_t day;
        float seconds;
    } cases[] = {
        {"46000;3723.5", 46000, 3723.5f},
        {"46000%3B5", 46000, 5.0f},
        {"46000", kNew.day, kNew.seconds},
        {"46000;", kNew.day, kNew.seconds},
        {"x;1", kNew.day, kNew.seconds},
        {"99999999999;1", kNew.day, kNew.seconds},
        // Longer than any number written here, still a number.
        {"0000000000000000000000000000000000000000000000000000000000000000000046000;5", 46000, 5.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        cLogItem read;
        read.Deserialise(QStringLiteral("ref=1 EstimatedStartDateTime=") + QLatin1String(c.text));
        EXPECT_EQ(read.EstimatedStartDateTime.day, c.day);
        EXPECT_EQ(read.EstimatedStartDateTime.seconds, c.seconds);
    }
}

TEST(LogItem, TextWithoutARefIsNotAnEntry)
{
    // The last text begins with the letters ref but names another attribute, so the name must
    // match as a whole.
    for (const char* text : {"", "ItemType=7", "reference=1 ItemType=7"}) {
        SCOPED_TRACE(text);
        cLogItem read;
        // Starts as true, so the test fails unless reading actually clears it.
        bool result = true;
        EXPECT_FALSE(read.Deserialise(QLatin1String(text), true, result));
        EXPECT_FALSE(result);
    }
}

TEST(LogItem, DerivedDatesAndTexts)
{
    cLogItem e;
    // The fraction is the time of day: 0.75 * 86400 = 64800 seconds.
    e.Reference = 46000.75; // 18:00
    EXPECT_EQ(e.ReferenceDate(), 46000.0);
    EXPECT_EQ(e.ReferenceTime(), 64800.0f);
    EXPECT_EQ(e.ItemTimeSD().day, 46000);
    e.ScheduledDay = 46000;
    // 7:59 still belongs to hour 07, since the hour is cut off and not rounded. Day 46000 is 9
    // December 2025, which gives 2025120907.
    e.ScheduledSeconds = 7 * 3600 + 59 * 60;
    EXPECT_EQ(e.ScheduledHour(), QStringLiteral("2025120907"));
    e.ItemType = itHourStart;
    EXPECT_EQ(e.ItemTypeDescription(2), QStringLiteral("Hour Start"));
    EXPECT_EQ(e.DescriptionText(0), QStringLiteral("Hour Start"));
    e.ItemTitle = QStringLiteral(" Breakfast ");
    e.ArtistName(1) = QStringLiteral("Jo");
    EXPECT_EQ(e.DescriptionText(0), QStringLiteral("Hour Start")) << "the kind, whatever the title";
    EXPECT_EQ(e.DescriptionText(2), QStringLiteral("Breakfast - Jo"));
}

TEST(LogItems, SectionTextReadsBackEntryByEntry)
{
    const QList<QString> texts = hostileTexts();
    cLogItems section;
    for (int i = 0; i < texts.size(); ++i)
        section.Add(entry(texts[i], 46000 + i / 100.0));
    const QString serial = section.Serialise(true);
    // Attributes inside an entry are separated by spaces, so a section without any shows that each
    // entry was escaped again as a whole.
    EXPECT_FALSE(serial.contains(QLatin1Char(' ')));

    cLogItems read;
    // Reading returns the number of entries taken in, so a lost or split entry shows here before
    // the contents are compared.
    EXPECT_EQ(read.Deserialise(serial, true), section.Count());
    for (int i = 1; i <= section.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(*read.Item(i), *section.Item(i));
    }
}

TEST(LogItems, PiecesThatAreNotEntriesArePassedOver)
{
    cLogItems read;
    const QString one = entry(QStringLiteral("a"), 1.5)->Serialise();
    // Passed over are the empty pieces, the junk, and the last piece, which decodes to ItemType=7
    // and has no ref.
    read.Deserialise(QStringLiteral(",junk,") + one + QStringLiteral(",,ItemType%3D7"), true);
    ASSERT_EQ(read.Count(), 1);
    EXPECT_EQ(read.Item(1)->Reference, 1.5);
}

TEST(LogItems, LookupsByPositionAndReference)
{
    cLogItems list;
    for (double ref : {10.0, 20.0, 30.0})
        list.Add(entry(QString(), ref));
    // 20 is at position 2, so 15 is inserted there and pushes 20 to position 3.
    list.Insert(entry(QString(), 15.0), list.IndexOfReference(20.0));
    // A position past the end appends, so 99 becomes item 5.
    list.Insert(entry(QString(), 99.0), 100);

    const double order[] = {10, 15, 20, 30, 99};
    ASSERT_EQ(list.Count(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.Item(i + 1)->Reference, order[i]);
        EXPECT_EQ(list.IndexOfReference(order[i]), i + 1);
        EXPECT_EQ(list.ItemByReference(order[i]), list.Item(i + 1));
    }
    // Zero means not found. It can never be a real position, and Item(0) gives null, so passing a
    // failed lookup on to Item yields null as well.
    EXPECT_EQ(list.IndexOfReference(25.0), 0);
    EXPECT_EQ(list.ItemByReference(25.0), nullptr);
    EXPECT_EQ(list.Item(0), nullptr);
    EXPECT_EQ(list.Item(6), nullptr);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
