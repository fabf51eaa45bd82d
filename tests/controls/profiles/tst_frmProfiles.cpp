// The profile chooser: its rows of five, the arrow keys, the answers of OK,
// Cancel and the close box, and when it is shown at all.
#include "controls/profiles/frmProfiles.h"

#include "ProfileTestStore.h"
#include "controls/input/uHoverButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <array>

using namespace profiletest;

namespace {

// Drives the profile chooser with simulated clicks and keys and checks its layout, its selection
// and the answer it returns. A test fills the profile store first, because the chooser makes one
// button per stored profile, numbered from 1. The layout and arrow tests build the buttons through
// load() and skip the modal wait. The answer tests queue an action with whenShown() and then call
// GetProfileName(), which waits until that action ends the dialog. The store outlives a single
// chooser, so the fixture empties it before and after each test.
constexpr int kW = 1335 / 15; // button size in pixels
constexpr int kH = 1275 / 15;
constexpr int kGap = 60 / 15;

struct ChooserTest : ::testing::Test {
    std::unique_ptr<frmProfiles> chooser;

    void SetUp() override { clearStore(); }
    void TearDown() override
    {
        chooser.reset();
        clearStore();
    }

    // Gets a chooser with its buttons built but no modal wait, so the test body can go on and
    // inspect it. The profiles have to be in the store before LoadButtons() runs.
    void load(int count, const QString& answer = QString())
    {
        addProfiles(numbered(count));
        chooser = std::make_unique<frmProfiles>();
        if (!answer.isEmpty()) {
            // The answer a caller's default gives, without the modal wait.
            chooser->GetProfileName(QString());
        }
        chooser->LoadButtons();
    }

    // Sends the key to the selected button, not to the dialog, so the button's own key handling is
    // part of the test. The selected position must belong to an existing button, since
    // hovProfile() gives null past the last one.
    void key(int qtKey)
    {
        QWidget* target = chooser->hovProfile(chooser->SelectedPosition());
        QTest::keyClick(target, static_cast<Qt::Key>(qtKey));
    }

    // Answers the chooser while its modal wait runs.
    void whenShown(std::function<void(frmProfiles&)> act)
    {
        // A zero timer fires only when an event loop runs, here the one inside GetProfileName(),
        // so the action must be queued before that call. The lambda reads chooser when it fires,
        // so the member must hold the dialog under test by then.
        QTimer::singleShot(0, [this, act] {
            ASSERT_TRUE(chooser->isVisible());
            act(*chooser);
        });
    }
};

} // namespace

TEST_F(ChooserTest, ButtonsFillRowsOfFiveAndSizeThePictureBox)
{
    struct Case {
        int count;
        int rows;
        int columns;
    };
    // The counts cover a part row, a full row, and a second and third row begun. Seven profiles
    // need 5 columns and 2 rows: 5 * 89 + 4 * 4 + 12 = 473 pixels wide and 2 * 85 + 4 + 12 = 186
    // high.
    const std::array cases{Case{2, 1, 2}, Case{5, 1, 5}, Case{7, 2, 5}, Case{12, 3, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        clearStore();
        load(c.count);
        ASSERT_EQ(chooser->ProfileCount(), c.count);
        EXPECT_EQ(chooser->picProfiles->width(), c.columns * kW + (c.columns - 1) * kGap + 3 * kGap);
        EXPECT_EQ(chooser->picProfiles->height(), c.rows * kH + (c.rows - 1) * kGap + 3 * kGap);
        for (int p = 1; p <= c.count; ++p) {
            // Positions count from 1, so 1 is taken off before dividing. Button 7 gets column 1
            // and row 1, which puts it at (4 + 93, 4 + 89) = (97, 93).
            const int column = (p - 1) % 5;
            const int row = (p - 1) / 5;
            EXPECT_EQ(chooser->hovProfile(p)->pos(),
                      QPoint(kGap + column * (kW + kGap), kGap + row * (kH + kGap)))
                << "button " << p;
            EXPECT_EQ(chooser->hovProfile(p)->Style(), hcOption);
        }
        EXPECT_EQ(chooser->hovProfile(c.count + 1), nullptr);
        EXPECT_EQ(chooser->cmdCancel->x() + chooser->cmdCancel->width(), chooser->width() - 10);
        EXPECT_EQ(chooser->cmdOK->x() + chooser->cmdOK->width(), chooser->cmdCancel->x() - kGap);
        EXPECT_EQ(chooser->cmdOK->y(), chooser->picProfiles->y() + chooser->picProfiles->height() + 8);
        EXPECT_EQ(chooser->height(), chooser->cmdOK->y() + chooser->cmdOK->height() + 8);
    }
}

TEST_F(ChooserTest, ReloadingWithFewerProfilesRemovesTheExtraButtons)
{
    load(7);
    chooser->show();
    // Selects a button that the reload will remove, so the selection has to fall back to button 1.
    QTest::mouseClick(chooser->hovProfile(7), Qt::LeftButton);
    clearStore();
    addProfiles(numbered(2));
    chooser->LoadButtons();
    EXPECT_EQ(chooser->ProfileCount(), 2);
    EXPECT_EQ(chooser->hovProfile(3), nullptr);
    // Counts the real child widgets. Buttons that were only hidden, or queued for later deletion,
    // would still be found here.
    EXPECT_EQ(chooser->findChildren<uHoverButton*>().size(), 2);
    EXPECT_EQ(chooser->SelectedPosition(), 1);
    EXPECT_EQ(chooser->picProfiles->width(), 2 * kW + 4 * kGap);
    // The remaining buttons still take the keys.
    QTest::keyClick(chooser->hovProfile(1), Qt::Key_Right);
    EXPECT_EQ(chooser->SelectedPosition(), 2);
}

TEST_F(ChooserTest, TwelveProfilesGiveTheDocumentedPictureBox)
{
    load(12);
    // Multiplying by 15 turns pixels back into twips: 473 * 15 = 7095 = 5 * 1335 + 420. This holds
    // exactly because 1335, 1275 and 60 all divide by 15.
    EXPECT_EQ(chooser->picProfiles->width() * 15, 5 * 1335 + 420);
    EXPECT_EQ(chooser->picProfiles->height() * 15, 3 * 1275 + 300);
    EXPECT_EQ(chooser->hovProfile(12)->Caption(), "P12 desc");
    EXPECT_EQ(chooser->hovProfile(12)->toolTip(), "Profile Name: P12");
}

TEST_F(ChooserTest, ArrowKeysMoveWithinTheRowsOfSevenProfiles)
{
    struct Case {
        int from;
        int key;
        int to;
    };
    // Up and Down move by 5, Left and Right by 1, and a move without a target in reach leaves the
    // selection alone. Down from 3 would need button 8, and Right from 5 stays put although button
    // 6 exists, because rows do not wrap. Home is a key the chooser does not act on.
    const std::array cases{
        Case{3, Qt::Key_Down, 3},  Case{2, Qt::Key_Down, 7},  Case{7, Qt::Key_Right, 7},
        Case{6, Qt::Key_Left, 6},  Case{7, Qt::Key_Up, 2},    Case{4, Qt::Key_Up, 4},
        Case{5, Qt::Key_Right, 5}, Case{4, Qt::Key_Right, 5}, Case{2, Qt::Key_Left, 1},
        Case{1, Qt::Key_Left, 1},  Case{6, Qt::Key_Right, 7}, Case{3, Qt::Key_Home, 3},
    };
    load(7);
    chooser->show();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " key " << c.key);
        // Reach the start by clicks, as the user would.
        QTest::mouseClick(chooser->hovProfile(c.from), Qt::LeftButton);
        ASSERT_EQ(chooser->SelectedPosition(), c.from);
        key(c.key);
        EXPECT_EQ(chooser->SelectedPosition(), c.to);
        EXPECT_EQ(chooser->Answer(), QStringLiteral("P%1").arg(c.to));
        EXPECT_TRUE(chooser->hovProfile(c.to)->Value());
    }
    // From the dialog itself the keys act the same, once a key.
    QTest::mouseClick(chooser->hovProfile(2), Qt::LeftButton);
    QTest::keyClick(chooser.get(), Qt::Key_Down);
    EXPECT_EQ(chooser->SelectedPosition(), 7);
}

TEST_F(ChooserTest, AKeyThatAButtonKeptDoesNotSwallowTheNextKeyOfTheDialog)
{
    // Key events are often made at the same address; a button that keeps an
    // Up or Down must not leave the dialog thinking the next key is that one.
    load(7);
    chooser->show();
    QTest::mouseClick(chooser->hovProfile(2), Qt::LeftButton);
    QWidget* const targets[] = {chooser->hovProfile(2), chooser.get()};
    QTest::keyClick(targets[0], Qt::Key_Down);
    ASSERT_EQ(chooser->SelectedPosition(), 7);
    // The second key goes to the dialog itself and must move 7 back to 2; if it were taken for the
    // Down already handled, the selection would stay at 7.
    QTest::keyClick(targets[1], Qt::Key_Up);
    EXPECT_EQ(chooser->SelectedPosition(), 2);
}

TEST_F(ChooserTest, OneProfileAnswersTheDefaultWithoutShowing)
{
    addProfiles({"Studio"});
    // The answer is the caller's default, even a null one, and not the name of the only stored
    // profile.
    for (const QString& def : {QString("Profile1"), QString()}) {
        frmProfiles once;
        bool shown = false;
        // Serves both outcomes: if a modal wait did start, this runs inside it, records that the
        // dialog was visible and hides it so the test can end.
        QTimer::singleShot(0, [&] {
            shown = once.isVisible();
            once.hide();
        });
        EXPECT_EQ(once.GetProfileName(def), def);
        // GetProfileName() returned without running an event loop, so the timer is still pending.
        // It has to fire here, while the locals it captured by reference are alive.
        QApplication::processEvents();
        EXPECT_FALSE(shown);
    }
}

TEST_F(ChooserTest, OkCancelAndCloseGiveTheirAnswers)
{
    addProfiles({"Studio", "Remote", "News"});
    struct Case {
        const char* name;
        QString def;
        std::function<void(frmProfiles&)> act;
        QString answer;
    };
    // OK returns the default unchanged until the user picks a button, even when the default
    // matches no profile. Positions follow the order in the list above, so Remote is 2 and News is
    // 3.
    const std::array<Case, 6> cases{{
        {"ok keeps an unknown default", "Nowhere", [](frmProfiles& d) { d.cmdOK->click(); }, "Nowhere"},
        {"click then ok", "Nowhere",
         [](frmProfiles& d) {
             QTest::mouseClick(d.hovProfile(2), Qt::LeftButton);
             d.cmdOK->click();
         },
         "Remote"},
        {"default preselected", "News",
         [](frmProfiles& d) {
             EXPECT_EQ(d.SelectedPosition(), 3);
             QTest::keyClick(d.hovProfile(3), Qt::Key_Return);
         },
         "News"},
        {"capitals differ: fallback to button 1", "news",
         [](frmProfiles& d) {
             // Names are matched with regard to case, so "news" selects button 1 as a fallback,
             // yet OK still answers "news" and not "Studio".
             EXPECT_EQ(d.SelectedPosition(), 1);
             d.cmdOK->click();
         },
         "news"},
        {"cancel", "News", [](frmProfiles& d) { d.cmdCancel->click(); }, ""},
        {"close box", "News", [](frmProfiles& d) { d.close(); }, ""},
    }};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new chooser for each case keeps the selection and answer of the previous case out of
        // this one.
        chooser = std::make_unique<frmProfiles>();
        whenShown(c.act);
        EXPECT_EQ(chooser->GetProfileName(c.def), c.answer);
        EXPECT_FALSE(chooser->isVisible());
    }
}

TEST_F(ChooserTest, EscapeAndDoubleClickOnAButton)
{
    addProfiles({"A", "B"});
    chooser = std::make_unique<frmProfiles>();
    // Escape on a button counts as Cancel: the answer is empty, not the default "A".
    whenShown([](frmProfiles& d) { QTest::keyClick(d.hovProfile(1), Qt::Key_Escape); });
    EXPECT_EQ(chooser->GetProfileName("A"), "");

    chooser = std::make_unique<frmProfiles>();
    whenShown([](frmProfiles& d) {
        // The click moves the selection from A to B, and the double click then accepts it without
        // OK.
        QTest::mouseClick(d.hovProfile(2), Qt::LeftButton);
        QTest::mouseDClick(d.hovProfile(2), Qt::LeftButton);
    });
    EXPECT_EQ(chooser->GetProfileName("A"), "B");
}

TEST_F(ChooserTest, EmptyStoreGetsTheDefaultProfile)
{
    chooser = std::make_unique<frmProfiles>();
    // No action is queued, because the one profile created here leaves nothing to choose and the
    // call must return by itself.
    EXPECT_EQ(chooser->GetProfileName("Profile1"), "Profile1");
    EXPECT_EQ(chooser->ProfileCount(), 1);
    EXPECT_EQ(chooser->hovProfile(1)->Caption(), "Standard Profile");
    // Reads the store directly, to show that the profile was saved and not just given a button.
    EXPECT_EQ(readString("SOFTWARE\\Kestrane\\Profiles\\Profile1", "ProfileDescription"), "Standard Profile");
}
