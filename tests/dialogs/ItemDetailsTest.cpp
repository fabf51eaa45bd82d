/*
 * Opens frmItemDetails over fake station globals and reads back its labels, icons, notes and
 * grids. gPlaySysAudio answers cart lookups, while gPlaySysLog offers the database, the music
 * library and the rule set. Both have to be in place before a window is created, because the
 * window decides on its history side during construction. DisplayInformation then takes an item or
 * cart number, its type and a date. The tests go from a cart without a database, through carts
 * with a log, to items found in a library.
 */
#include "dialogs/FlexGrid.h"
#include "dialogs/frmItemDetails.h"

#include "LayoutChecks.h"
#include "StationDbFixture.h"

#include "platform/ado/Connection.h"
#include "platform/os/VbUnits.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "station/PlaySysGlobals.h"
#include "station/cRemotePlaySys.h"
#include "station/cRemoteStationDatabase.h"

#include <QLabel>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

class Carts : public cRemotePlaySys {
public:
    std::shared_ptr<cHDItem> cart;
    // A number other than that of the one cart gives null, which is how a cart that does not exist
    // looks to the window.
    std::shared_ptr<cHDItem> GetHDItem(const QString& HDRef, int32_t, bool) override
    {
        return cart && HDRef == cart->HDReference ? cart : nullptr;
    }
};

// A station log that offers its database, its music library and a rule set.
class DatabaseLog : public cRemoteStationDatabase {
public:
    std::shared_ptr<ADODB::Connection> db;
    std::unique_ptr<cMusicLibrary> library;
    QString ruleSet;
    std::shared_ptr<ADODB::Connection> ADOConnection() override { return db; }
    // Hands out a bare pointer while the unique_ptr keeps ownership, so the log has to outlive
    // whatever uses the library.
    QObject* Library() override { return library.get(); }
    // Answers just the name of the rule set, and that only once a test has filled it in; other
    // settings get the caller's default.
    QVariant DatabaseSetting(const QString& ItemName, const QVariant& Default) override
    {
        return ItemName == QLatin1String("Schedule.DefaultGlobalRules") && !ruleSet.isEmpty() ? ruleSet
                                                                                              : Default;
    }
};

class ItemDetails : public ::testing::Test {
protected:
    // Leaves gPlaySysLog unset, so a window made after this has no database until a test assigns a
    // log. The spaces around the title check the trimming, and the path that leads nowhere brings
    // up the length problem icon.
    void SetUp() override
    {
        audio = std::make_shared<Carts>();
        audio->cart = std::make_shared<cHDItem>();
        audio->cart->HDReference = QStringLiteral("42");
        audio->cart->Title = QStringLiteral("  Morning Jingle ");
        audio->cart->Artist(1) = QStringLiteral("Station Voices");
        audio->cart->Length(1) = 12.5f;
        audio->cart->AudioLength(1) = 12.5f;
        audio->cart->AudioFileName = QStringLiteral("/nonexistent/tal00042.wav");
        gPlaySysAudio = audio;
    }
    // The globals outlive a single test, and a log left behind would give the next test's window a
    // database.
    void TearDown() override
    {
        gPlaySysAudio.reset();
        gPlaySysLog.reset();
    }
    std::shared_ptr<Carts> audio;
};

TEST_F(ItemDetails, ACartWithoutADatabaseShowsTheNarrowWindow)
{
    // Two kinds of notes give two buttons stacked downwards, 555 apart: 600 and 1155. With both
    // present, the DAB notes are the ones on show.
    audio->cart->DABNotes = QStringLiteral("Jingle");
    audio->cart->WebNotes = QStringLiteral("Our jingle");
    auto* w = new frmItemDetails;
    w->DisplayInformation(QStringLiteral("42"), itCart, 0);
    EXPECT_FALSE(w->HistoryEnabled());
    EXPECT_EQ(w->width(), kzos::twipsToPixels(7185));
    EXPECT_EQ(w->labelText(QStringLiteral("lblHDTitle")), QStringLiteral("Morning Jingle"));
    EXPECT_EQ(w->labelText(QStringLiteral("lblHDReference")), QStringLiteral("42"));
    EXPECT_TRUE(w->isShown(QStringLiteral("imgHDLengthProblem"))); // the file is not in the cache
    EXPECT_TRUE(w->isShown(QStringLiteral("imgHear")));
    EXPECT_TRUE(w->isShown(QStringLiteral("imgHDTitleInternet")));
    EXPECT_FALSE(w->isShown(QStringLiteral("pnlPictures")));
    EXPECT_FALSE(w->isShown(QStringLiteral("optNotes")));
    EXPECT_EQ(w->notesButtonTop(QStringLiteral("optDABNotes")), 600);
    EXPECT_EQ(w->notesButtonTop(QStringLiteral("optInternetNotes")), 600 + 555);
    ASSERT_NE(w->visibleNotes(), nullptr);
    EXPECT_EQ(w->visibleNotes()->toPlainText(), QStringLiteral("Jingle"));
    delete w;

    // The number 42 would find a cart, but not under this type, so the title and the notes stay
    // empty.
    frmItemDetails nothing;
    nothing.DisplayInformation(QStringLiteral("42"), itSocialPost, 0);
    EXPECT_TRUE(nothing.labelText(QStringLiteral("lblHDTitle")).isEmpty());
    EXPECT_EQ(nothing.visibleNotes(), nullptr);
    EXPECT_FALSE(nothing.isShown(QStringLiteral("optNotes")));
    // Text that is no number finds no cart, and the window still comes up with its intro time at
    // zero.
    frmItemDetails notANumber;
    notANumber.DisplayInformation(QStringLiteral("abc"), itCart, 0);
    EXPECT_EQ(notANumber.labelText(QStringLiteral("lblHDIntroStart")), QStringLiteral("00:00:00"));
}

TEST_F(ItemDetails, LibraryArtistsAreSplitOnce)
{
    struct Case {
        const char* artists;
        const char* first;
        const char* second;
        const char* third;
    };
    // The separators are not applied together: once a comma is found it is the one that splits,
    // which keeps the slash in AC/DC. Without a comma, the slash or the bar does it. There are
    // three artist labels, so the fourth name, D, is not shown.
    const Case cases[] = {
        {"A, B, C, D", "A", "B", "C"},
        {"Duo One/Duo Two", "Duo One", "Duo Two", ""},
        {"AC/DC, Guest", "AC/DC", "Guest", ""},
        {"X|Y", "X", "Y", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.artists);
        frmItemDetails w;
        cLibraryItem item;
        item.Artists = QString::fromUtf8(c.artists);
        item.ItemType = itSong;
        w.ShowLibraryItem(item);
        EXPECT_EQ(w.labelText(QStringLiteral("lblDBArtist1")), QString::fromUtf8(c.first));
        EXPECT_EQ(w.labelText(QStringLiteral("lblDBArtist2")), QString::fromUtf8(c.second));
        EXPECT_EQ(w.labelText(QStringLiteral("lblDBArtist3")), QString::fromUtf8(c.third));
        EXPECT_TRUE(w.labelText(QStringLiteral("lblDBYear")).isEmpty());
    }
}

TEST_F(ItemDetails, WithADatabaseTheCartsHistoryAndWarningsShow)
{
    kztest::StationDbFixture fixture;
    const double item = kztest::oleAt(2026, 3, 18, 14, 20);
    for (int d : {-9, -2, 3})
        fixture.insert(QStringLiteral("Log"), {{QStringLiteral("Reference"), item + d},
                                               {QStringLiteral("EstimatedStartDateTime"), item + d},
                                               {QStringLiteral("ItemType"), itCart},
                                               {QStringLiteral("HDReference"), QStringLiteral("42")},
                                               {QStringLiteral("ScheduledHour"), 2026030000 + 14},
                                               {QStringLiteral("TalSchedulerReference"), 10 + d}});
    auto log = std::make_shared<DatabaseLog>();
    log->db = fixture.open(true);
    gPlaySysLog = log;
    frmItemDetails w;
    // Already true before DisplayInformation has run: a log with a database, set ahead of the
    // constructor, is enough.
    EXPECT_TRUE(w.HistoryEnabled());
    EXPECT_EQ(w.width(), kzos::twipsToPixels(14085));
    EXPECT_EQ(w.grdHistory->TextMatrix(0, 0), QStringLiteral("Date:"));
    // Column 11 is hour 10, with its digits on two lines; hour 5 in column 6 has an empty second
    // line.
    EXPECT_EQ(w.grdHistory->TextMatrix(0, 11), QStringLiteral("1\r\n0"));
    EXPECT_EQ(w.grdHistory->TextMatrix(0, 6), QStringLiteral("5\r\n"));
    w.DisplayInformation(QStringLiteral("42"), itCart, item);
    // The plays span 13 days, from 9 before the item to 3 after, so more than 20 rows show that
    // the grid reaches past them. The warning names the nearest earlier play, 2 days before, not
    // the one 9 days before.
    EXPECT_GT(w.grdHistory->Rows(), 20);
    EXPECT_TRUE(w.grdNewItemWarnings->TextMatrix(2, 0).endsWith(QStringLiteral("(-2d)")));
    EXPECT_EQ(w.grdNewItemWarnings->TextMatrix(2, 4), QStringLiteral("(n/a)"));
}

// The window as the presenter reads it with long values: every value clear
// of the captions and icons beside it, whole (a long cart number stops before
// "Ending:") or, past any room, cut with its whole text in the tooltip; and
// the caption under the history grid whole.
TEST_F(ItemDetails, LongValuesStayClearOfTheCaptionsBesideThem)
{
    kztest::StationDbFixture fixture;
    auto log = std::make_shared<DatabaseLog>();
    log->db = fixture.open(true);
    gPlaySysLog = log;
    audio->cart->HDReference = QStringLiteral("12345678");
    audio->cart->Title =
        QStringLiteral("A Morning Jingle With A Title Far Longer Than The Panel Was Drawn For");
    audio->cart->Description(1) =
        QStringLiteral("Top of the hour, twelve seconds, ends cold on the station name");
    // 35999.5 seconds are 9:59:59.5, half a second short of ten hours, and so give a long text in
    // the time labels.
    audio->cart->Length(1) = 35999.5f;
    audio->cart->ExtroStart(1) = 35990.25f;
    frmItemDetails w;
    w.DisplayInformation(audio->cart->HDReference, itCart, 0);
    w.show();
    // These four must fit uncut, so the label's own text has to equal the full value that
    // labelText returns. The loop after this one lets other values be shortened, provided the
    // tooltip carries the whole.
    for (const char* whole : {"lblHDReference", "lblHDEnding", "lblHDLength", "lblHDExtro"})
        EXPECT_EQ(w.findChild<QLabel*>(QLatin1String(whole))->text(), w.labelText(QLatin1String(whole)))
            << whole;
    EXPECT_EQ(w.labelText(QStringLiteral("lblHDReference")), audio->cart->HDReference);
    for (QLabel* value : w.findChildren<QLabel*>()) {
        if (!value->objectName().startsWith(QLatin1String("lbl")) || value->text().isEmpty())
            continue;
        SCOPED_TRACE(value->objectName().toStdString());
        EXPECT_TRUE(kztest::textFits(value));
        const QString whole = w.labelText(value->objectName());
        if (value->text() != whole)
            EXPECT_EQ(value->toolTip(), whole);
        EXPECT_TRUE(kztest::insideWindow(value, 0, value->parentWidget()));
        // Direct children of one parent share its coordinates, so their positions can be compared.
        // Labels that are hidden, or have neither text nor picture, cover nothing and are passed
        // over.
        for (QLabel* other : value->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            if (other != value && !other->isHidden() &&
                (!other->text().isEmpty() || !other->pixmap().isNull()))
                EXPECT_TRUE(kztest::apart(value, other, 2));
        }
    }
    // The caption is looked up by its opening words. If they change, the assertion stops the test
    // before the null pointer is used.
    QLabel* hint = nullptr;
    for (QLabel* l : w.findChildren<QLabel*>())
        if (l->text().startsWith(QLatin1String("A number shows count")))
            hint = l;
    ASSERT_TRUE(hint);
    EXPECT_TRUE(kztest::textFits(hint));
    EXPECT_TRUE(kztest::insideWindow(hint, 0, hint->parentWidget()));
    EXPECT_TRUE(kztest::apart(hint, w.grdHistory));
}

// A library with one song and one link, both on cart 42, each played in the log.
class ItemDetailsLibrary : public ItemDetails {
protected:
    // The base part comes first and puts the cart in place. The log is published last, once its
    // tables are filled and the library has been built on the same connection.
    void SetUp() override
    {
        ItemDetails::SetUp();
        fixture.addSampleSong();
        // The link shares cart 42 with the sample song, which gives a search by cart two
        // candidates.
        fixture.insert(QStringLiteral("Links"), {{QStringLiteral("ItemNumber"), 8},
                                                 {QStringLiteral("Title"), QStringLiteral("Weather Bed")},
                                                 {QStringLiteral("HDReference"), QStringLiteral("42")}});
        for (int d : {-3, -1})
            fixture.addSongPlay(5, 50, item + d, 20 + d);
        fixture.insert(QStringLiteral("Log"), {{QStringLiteral("Reference"), item - 2},
                                               {QStringLiteral("EstimatedStartDateTime"), item - 2},
                                               {QStringLiteral("ItemType"), itLink},
                                               {QStringLiteral("ItemNumber"), 8},
                                               {QStringLiteral("ScheduledHour"), 2026031614}});
        log = std::make_shared<DatabaseLog>();
        log->db = fixture.open(true);
        log->library = std::make_unique<cMusicLibrary>(log->db);
        gPlaySysLog = log;
    }
    kztest::StationDbFixture fixture;
    const double item = kztest::oleAt(2026, 3, 18, 14, 20);
    std::shared_ptr<DatabaseLog> log;
};

} // namespace

TEST_F(ItemDetailsLibrary, SongsLinksAndTheirCartsAreFoundInTheLibrary)
{
    struct Case {
        const char* what;
        const char* reference;
        int32_t type;
        const char* title;
        const char* kind;
        const char* artist;
        const char* year;
    };
    // For cart 42 the song is shown and not the link. Numbers 5 and 8 are looked up within their
    // own item type.
    const Case cases[] = {
        {"a song by its number", "5", itSong, "Slow River", "song", "Marla Keane", "2019"},
        {"a link by its number", "8", itLink, "Weather Bed", "link", "", ""},
        {"a cart, through the song on it", "42", itCart, "Slow River", "song", "Marla Keane", "2019"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmItemDetails w;
        w.DisplayInformation(QString::fromLatin1(c.reference), c.type, item);
        EXPECT_EQ(w.labelText(QStringLiteral("lblDBTitle")), QString::fromLatin1(c.title));
        EXPECT_EQ(w.labelText(QStringLiteral("lblDBArtist1")), QString::fromLatin1(c.artist));
        EXPECT_EQ(w.labelText(QStringLiteral("lblDBYear")), QString::fromLatin1(c.year));
        EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("imgType"))->toolTip(), QString::fromLatin1(c.kind));
        // The cart the library names fills the cart panel.
        EXPECT_EQ(w.labelText(QStringLiteral("lblHDTitle")), QStringLiteral("Morning Jingle"));
        // The item's own plays fill the history: a row a day around the item.
        EXPECT_GT(w.grdHistory->Rows(), 1);
        // The row count says little, as days without plays get rows too. One filled cell among the
        // hour columns 1 to 24 shows that plays were found.
        bool played = false;
        for (int r = 1; r < w.grdHistory->Rows(); ++r)
            for (int col = 1; col <= 24; ++col)
                played = played || !w.grdHistory->TextMatrix(r, col).trimmed().isEmpty();
        EXPECT_TRUE(played);
    }
    frmItemDetails song;
    song.DisplayInformation(QStringLiteral("5"), itSong, item);
    ASSERT_NE(song.visibleNotes(), nullptr);
    EXPECT_EQ(song.visibleNotes()->toPlainText(), QStringLiteral("Fade early")) << "the library's notes";
    EXPECT_EQ(song.labelText(QStringLiteral("lblDBArtist2")), QStringLiteral("The Reeds"));
    // The play one day before is chosen over the one three days before. It is given in hours,
    // whereas the two-day gap in the cart test was given in days. In the failure text each line
    // feed (10) becomes a bar (124), so the cell prints on one line.
    EXPECT_TRUE(song.grdNewItemWarnings->TextMatrix(2, 0).endsWith(QStringLiteral("(-24h)")))
        << song.grdNewItemWarnings->TextMatrix(2, 0).replace(QChar(10), QChar(124)).toStdString()
        << ": the song's own last play";

    // An unknown item leaves the cart panel empty too, although the audio side has a cart: with no
    // library entry there is no cart number to follow.
    frmItemDetails missing;
    missing.DisplayInformation(QStringLiteral("99"), itSong, item);
    EXPECT_TRUE(missing.labelText(QStringLiteral("lblDBTitle")).isEmpty());
    EXPECT_TRUE(missing.labelText(QStringLiteral("lblHDTitle")).isEmpty());
}

TEST_F(ItemDetailsLibrary, RulesThatCannotBeReadAreSaidInTheWindow)
{
    // Without a configured set the log would return the caller's default, so naming one is what
    // ties the window to rules under this name.
    log->ruleSet = QStringLiteral("Standard");
    {
        frmItemDetails w;
        w.DisplayInformation(QStringLiteral("5"), itSong, item);
        EXPECT_TRUE(w.lblRulesProblem->isHidden()) << w.lblRulesProblem->text().toStdString();
    }
    // Dropping the table makes the same read fail for the second window. A negative result would
    // mean that the drop itself failed and the checks below had nothing to show. The message must
    // name the table, which tells a failed read from a set without rules.
    ASSERT_GE(log->db->runOwnStatement(QStringLiteral("DROP TABLE GlobalRulesInfo"), {}), 0);
    frmItemDetails w;
    w.DisplayInformation(QStringLiteral("5"), itSong, item);
    EXPECT_FALSE(w.lblRulesProblem->isHidden());
    EXPECT_TRUE(w.lblRulesProblem->text().contains(QStringLiteral("could not be read")))
        << w.lblRulesProblem->text().toStdString();
    EXPECT_TRUE(w.lblRulesProblem->text().contains(QStringLiteral("GlobalRulesInfo")))
        << w.lblRulesProblem->text().toStdString();
}
