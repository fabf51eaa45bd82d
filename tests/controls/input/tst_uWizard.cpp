// The wizard and its page records: page changes with the host's cancel and
// redirect, the buttons' states and roles per page, the skip flag in the
// registry store, adding, finding and clearing pages, and saved properties.
#include "controls/input/uHoverButton.h"
#include "controls/input/uWizard.h"
#include "platform/os/RegistryStore.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTest>

namespace {

// Runs a wizard control on a plain form and checks how its page records steer buttons, frames,
// signals and saved values. The fixture builds a new wizard for each test and turns its three
// signals into text lines in a log, so that the order and arguments of a page change can be
// compared as strings. Host pages enter through addPage, and the tests then move with StartWizard,
// the move methods or DisplayPage. Earlier moves write to the same log, so a test clears it just
// before the step it examines. The key below holds the skip flag.
const char* const kSkipKey = "SOFTWARE\\Kestrane\\WizardTest";

// The form comes first because wiz is built with its address; as a child of the form, wiz is
// deleted by the form and must not be deleted here.
struct Wizard : ::testing::Test {
    QWidget form;
    uWizard* wiz = new uWizard(&form);
    QStringList log;
    // Holds the host records in the order they were added, so pages[0] is the record at wizard
    // position 1; position 0 belongs to the built-in first page.
    std::vector<WizardPagePtr> pages;
    void SetUp() override
    {
        // Deleted before the test as well as after it, since a flag left by an interrupted run
        // would make StartWizard pass over the first page.
        kzos::RegistryStore::global().deleteKey(kzos::Hive::Machine, kSkipKey);
        form.resize(700, 500);
        // A null page is written as -1. The cancel argument is unnamed and untouched, so this
        // listener records a move without influencing it.
        QObject::connect(wiz, &uWizard::PageChanging,
                         [this](WizardPagePtr& cur, WizardPagePtr& next, int32_t& dir, bool&) {
                             log << QString("Changing %1>%2 %3")
                                        .arg(cur ? cur->PageReference : -1)
                                        .arg(next ? next->PageReference : -1)
                                        .arg(dir);
                         });
        QObject::connect(wiz, &uWizard::PageChanged, [this](WizardPagePtr& cur, int32_t& dir) {
            log << QString("Changed %1 %2").arg(cur->PageReference).arg(dir);
        });
        QObject::connect(wiz, &uWizard::Finished, [this](bool& early) {
            log << QString("Finished %1").arg(early ? "early" : "done");
        });
    }
    void TearDown() override { kzos::RegistryStore::global().deleteKey(kzos::Hive::Machine, kSkipKey); }
    WizardPagePtr addPage(int reference, int w = 300, int h = 200)
    {
        // The frame is a child of the form and not of the wizard, so the form owns it and its
        // position is in form coordinates. The wizard keeps the same shared record, which lets a
        // test change a page after adding it.
        auto frame = new QWidget(&form);
        frame->resize(w, h);
        auto page = std::make_shared<cWizardPage>();
        page->PageFrame = frame;
        page->PageReference = reference;
        page->Headline = QString("Page %1").arg(reference);
        EXPECT_TRUE(wiz->AddPage(page));
        pages.push_back(page);
        return page;
    }
};

} // namespace

TEST(WizardPage, NewRecordAndCopy)
{
    cWizardPage page;
    EXPECT_EQ(page.BackCaption, "< &Back");
    EXPECT_EQ(page.NextCaption, "&Next >");
    EXPECT_EQ(page.CancelCaption, "&Cancel");
    EXPECT_TRUE(page.NextDefault && page.CancelCancel && !page.BackDefault && !page.BackCancel);
    EXPECT_EQ(page.WizardPosition(), -1);
    QWidget frame;
    page.PageFrame = &frame;
    // Turned off in the source so that the true values in the copy prove that Copy does not carry
    // these three flags over, while caption, user data and frame are carried.
    page.BackVisible = page.NextVisible = page.CancelVisible = false;
    page.UserData = "x";
    page.NextCaption = "Go";
    const WizardPagePtr copy = page.Copy();
    EXPECT_TRUE(copy->BackVisible && copy->NextVisible && copy->CancelVisible);
    EXPECT_EQ(copy->UserData, "x");
    EXPECT_EQ(copy->NextCaption, "Go");
    EXPECT_EQ(copy->PageFrame, &frame);
    QWidget other;
    // A later change to the source must not reach the copy, which holds its own frame pointer.
    page.PageFrame = &other;
    EXPECT_EQ(copy->PageFrame, &frame);
}

TEST_F(Wizard, WithoutHostPagesNextGoesToTheFinishPage)
{
    EXPECT_EQ(wiz->CurrentPosition(), 0);
    log.clear();
    wiz->MoveNextPage();
    EXPECT_EQ(wiz->CurrentPage(), wiz->GetLastPage());
    EXPECT_FALSE(wiz->BackButton()->isEnabled());
    EXPECT_FALSE(wiz->CancelButton()->isEnabled());
    EXPECT_EQ(wiz->NextButton()->Caption(), "&Finish");
    // On the finish page a further step changes no page: it raises Finished with early false, and
    // the log gains no second Changing line.
    wiz->MoveNextPage();
    // The built-in pages carry the references 0 and 65535; the last number is the direction, where
    // Forward is 0.
    EXPECT_EQ(log, QStringList({"Changing 0>65535 0", "Changed 65535 0", "Finished done"}));
    EXPECT_EQ(wiz->CurrentPage(), wiz->GetLastPage());
    wiz->StartWizard();
    EXPECT_EQ(wiz->width(), 0);
    // Without host frames the page area is 0 by 0. What remains is 57 above that area, the offset
    // at which frames are placed, and 38 more, 95 in all.
    EXPECT_EQ(wiz->height(), 57 + 38);
}

TEST_F(Wizard, NavigationThroughHostPages)
{
    addPage(1, 300, 150);
    auto second = addPage(2, 250, 220);
    // Set after the page was added but before it is displayed; the record is applied to the
    // buttons when its page comes up.
    second->NextEnabled = false;
    second->BackDefault = true;
    second->NextDefault = false;
    wiz->StartWizard();
    // Width and height are the largest found over all host frames, each taken separately: 300
    // comes from page 1 and 220 from page 2, giving 300 by 315.
    EXPECT_EQ(wiz->size(), QSize(300, 57 + 220 + 38));
    EXPECT_EQ(wiz->GetLastPage()->WizardPosition(), 3);
    wiz->MoveNextPage();
    // The form is not shown in this test, so isVisible would be false throughout; isVisibleTo
    // tells whether the widget would appear along with its ancestor.
    EXPECT_TRUE(wiz->HeadlineBand()->isVisibleTo(wiz));
    EXPECT_EQ(wiz->CurrentHeadlineText(), "Page 1");
    EXPECT_TRUE(pages[0]->PageFrame->isVisibleTo(&form));
    EXPECT_EQ(pages[0]->PageFrame->pos(), wiz->pos() + QPoint(0, 57));
    wiz->MoveNextPage();
    EXPECT_FALSE(pages[0]->PageFrame->isVisibleTo(&form));
    // A page that is left is hidden and also moved 667 to the left of the wizard.
    EXPECT_EQ(pages[0]->PageFrame->x(), wiz->x() - 667);
    EXPECT_FALSE(wiz->NextButton()->isEnabled());
    // The last role given wins: Back is default, Next lost it.
    EXPECT_TRUE(wiz->BackButton()->Default());
    EXPECT_FALSE(wiz->NextButton()->Default());
    EXPECT_TRUE(wiz->CancelButton()->Cancel());
    // The move methods do not look at the buttons.
    wiz->MoveNextPage();
    EXPECT_EQ(wiz->CurrentPage(), wiz->GetLastPage());
    EXPECT_FALSE(wiz->HeadlineBand()->isVisibleTo(wiz));
    // From position 3 these two steps lead through 2 to 1, and two more are then tried from there,
    // although only one page lies before it.
    wiz->MoveBackPage();
    wiz->MoveBackPage();
    EXPECT_TRUE(wiz->NextButton()->isEnabled()); // page 1's record says so again
    wiz->MoveBackPage();
    wiz->MoveBackPage(); // nowhere to go
    EXPECT_EQ(wiz->CurrentPosition(), 0);
    log.clear();
    // Cancel on a page before the last ends in Finished with early true, and no page change is
    // announced first.
    emit wiz->CancelButton()->Click();
    EXPECT_EQ(log, QStringList({"Finished early"}));
}

TEST_F(Wizard, PageChangingCanCancelOrRedirect)
{
    auto one = addPage(1);
    auto two = addPage(2);
    cWizardPage stranger;
    // A valid record that was never given to AddPage, so the wizard must not accept it as a
    // target.
    auto outsider = stranger.Copy();
    enum Handler { None, Cancel, Redirect, Outsider, Empty, Reverse, Throw };
    Handler mode = None;
    // Connected after the fixture's listener and therefore called after it: the log shows the
    // arguments as they were before this handler changed them.
    QObject::connect(wiz, &uWizard::PageChanging,
                     [&](WizardPagePtr&, WizardPagePtr& next, int32_t& dir, bool& c) {
                         switch (mode) {
                         case Cancel:
                             c = true;
                             break;
                         case Redirect:
                             next = two;
                             break;
                         case Outsider:
                             next = outsider;
                             break;
                         case Empty:
                             next.reset();
                             break;
                         case Reverse:
                             dir = Backward;
                             break;
                         case Throw:
                             throw std::runtime_error("host fault");
                         default:
                             break;
                         }
                     });
    // Cancel, Outsider and Empty leave the wizard at position 0. Redirect asks for position 1 and
    // lands on 2. Throw asks for the finish page at 3 and gets there, so a fault in a host's
    // handler does not stop the move.
    const struct {
        Handler handler;
        bool displayed;
        int position;
    } cases[] = {
        {Cancel, false, 0}, {Outsider, false, 0}, {Empty, false, 0}, {Redirect, true, 2}, {Throw, true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.handler));
        mode = None;
        // Each round starts from the first page with the handler idle. DisplayPage takes page and
        // direction by reference, because a handler may replace them, and so needs named
        // variables.
        WizardPagePtr first = wiz->GetFirstPage();
        int32_t dir = Forward;
        wiz->DisplayPage(first, dir);
        mode = c.handler;
        log.clear();
        WizardPagePtr target = c.handler == Throw ? wiz->GetLastPage() : one;
        dir = Forward;
        EXPECT_EQ(wiz->DisplayPage(target, dir), c.displayed);
        EXPECT_EQ(wiz->CurrentPosition(), c.position);
        // The filter looks for a substring, and "Changing" does not contain "Changed", so only
        // completed moves are counted.
        EXPECT_EQ(log.filter("Changed").size(), c.displayed ? 1 : 0);
    }
    // The focus check below needs a window that is really on the screen; the cases above did not.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    mode = Reverse;
    log.clear();
    WizardPagePtr target = one;
    int32_t dir = Forward;
    ASSERT_TRUE(wiz->DisplayPage(target, dir));
    // The handler's direction comes back in the caller's variable, is passed on to PageChanged as
    // 1, and puts the focus on Back.
    EXPECT_EQ(dir, Backward);
    EXPECT_EQ(log.last(), "Changed 1 1");
    EXPECT_TRUE(wiz->BackButton()->hasFocus());
}

TEST_F(Wizard, AddFindAndClear)
{
    WizardPagePtr none;
    EXPECT_FALSE(wiz->AddPage(none));
    auto noFrame = std::make_shared<cWizardPage>();
    EXPECT_FALSE(wiz->AddPage(noFrame));
    auto one = addPage(1);
    EXPECT_FALSE(wiz->AddPage(one));
    // Shares its reference with the finish page. It stands at position 2 and the finish page at 3,
    // and FindPage returns the host's page; after ClearPages the same search gives the finish
    // page.
    auto twin = addPage(65535);
    EXPECT_EQ(wiz->FindPage(0, ""), wiz->GetFirstPage());
    EXPECT_EQ(wiz->FindPage(65535, ""), twin);
    EXPECT_EQ(wiz->FindPage(1, "X"), nullptr);
    wiz->ClearPages();
    EXPECT_EQ(wiz->PageCount(), 2);
    // The two built-in pages survive clearing, and the last one is renumbered from 3 to 1.
    EXPECT_EQ(wiz->GetLastPage()->WizardPosition(), 1);
    EXPECT_EQ(wiz->FindPage(65535, ""), wiz->GetLastPage());
    // A record that was cleared away is still refused, so a host that wants the page again must
    // add a copy.
    EXPECT_FALSE(wiz->AddPage(one));
    auto again = one->Copy();
    EXPECT_TRUE(wiz->AddPage(again));
    EXPECT_EQ(again->WizardPosition(), 1);
}

TEST_F(Wizard, SkipFlagLivesInTheMachineHive)
{
    addPage(1);
    wiz->setSkipIntroRegKey(kSkipKey);
    wiz->StartWizard();
    EXPECT_FALSE(wiz->SkipIntroBox()->isChecked());
    EXPECT_EQ(wiz->CurrentPosition(), 0);
    wiz->SkipIntroBox()->click();
    // The click stores the flag at once. The fallback of 9 keeps a missing value apart from a
    // stored 0 or 1.
    EXPECT_EQ(kzos::RegistryStore::global().readDword(kzos::Hive::Machine, kSkipKey, "SkipIntro").value_or(9),
              1u);
    uWizard later(&form);
    auto page = addPage(7);
    // addPage has already given the record to the first wizard, so the second one receives a copy.
    WizardPagePtr copy = page->Copy();
    later.AddPage(copy);
    later.setSkipIntroRegKey(kSkipKey);
    // The key must be set before this call, which reads the flag and starts on the first host
    // page; the first page can still be reached by going back.
    later.StartWizard();
    EXPECT_EQ(later.CurrentPage(), copy);
    later.MoveBackPage();
    EXPECT_EQ(later.CurrentPosition(), 0);
    later.SkipIntroBox()->click();
    EXPECT_EQ(kzos::RegistryStore::global().readDword(kzos::Hive::Machine, kSkipKey, "SkipIntro").value_or(9),
              0u);
}

TEST_F(Wizard, HeadlinesAndSavedProperties)
{
    QStringList changed;
    QObject::connect(wiz, &uWizard::PropertyChanged, [&](const QString& n) { changed << n; });
    wiz->setWelcomeHeadline("Hello");
    EXPECT_EQ(wiz->IntroductionCaption(), "Hello");
    // Writing to the record bypasses the setter: the property reads the new text, but the caption
    // on display stays and no PropertyChanged is raised.
    wiz->GetFirstPage()->Headline = "Direct";
    EXPECT_EQ(wiz->WelcomeHeadline(), "Direct");
    EXPECT_EQ(wiz->IntroductionCaption(), "Hello");
    wiz->setHelpVisible(true);
    // setHelpVisible raises no PropertyChanged either, so the list holds the one headline change.
    EXPECT_EQ(changed, QStringList({"WelcomeHeadline"}));

    PropertyBag bag;
    wiz->WriteProperties(bag);
    // The new-instance sub-headline differs from its saved default; the
    // built-in banners are saved as pictures, the built-in icon is not.
    EXPECT_EQ(bag.ReadProperty("WelcomeSubHeadline").toString(), "An Introduction to Kestrane Wizarding");
    EXPECT_TRUE(bag.Contains("StartSideBanner"));
    EXPECT_FALSE(bag.Contains("BannerIcon"));
    EXPECT_FALSE(bag.Contains("FinishHeadline"));
    EXPECT_TRUE(bag.ReadProperty("HelpVisible").toBool());
    // An empty banner is left out of the bag, and loading a bag without that entry brings the
    // built-in picture back.
    wiz->setStartSideBanner({});
    PropertyBag second;
    wiz->WriteProperties(second);
    EXPECT_FALSE(second.Contains("StartSideBanner"));
    uWizard loaded;
    loaded.ReadProperties(second);
    EXPECT_EQ(loaded.WelcomeHeadline(), "Direct");
    EXPECT_EQ(loaded.StartSideBanner(), uWizard::BuiltInStartBanner());
    EXPECT_TRUE(loaded.HelpVisible());
}
