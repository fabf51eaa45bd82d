// The cart browser against the sample station on a loopback peer: listing,
// searching, stopping, jumping to a cart, the drag text and the right-click menu.
#include "platform/sorrel/browser/uAudioBrowser.h"

#include "StationFixture.h"
#include "general/DragTexts.h"
#include "tests/support/Drags.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class AudioBrowser : public kztest::StationFixture {
protected:
    void SetUp() override
    {
        StationFixture::SetUp();
        openStation();
        browser = std::make_unique<uAudioBrowser>();
        browser->resize(400, 300);
    }
    void TearDown() override
    {
        browser.reset();
        StationFixture::TearDown();
    }
    // Runs the window's loop until the search ends (or a generous deadline).
    void settle()
    {
        QElapsedTimer t;
        t.start();
        while (browser->SearchRunning() && t.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(browser->SearchRunning());
    }
    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < browser->List()->topLevelItemCount(); ++i)
            out << browser->List()->topLevelItem(i)->text(0);
        return out;
    }
    std::unique_ptr<uAudioBrowser> browser;
};

} // namespace

TEST_F(AudioBrowser, ListsAndSearchesTheStationsCarts)
{
    QSignalSpy started(browser.get(), &uAudioBrowser::SearchStarted);
    QSignalSpy finished(browser.get(), &uAudioBrowser::SearchFinished);
    browser->setPlaySysAudio(mPlaySys->Audio());
    EXPECT_FALSE(browser->SearchRunning()) << "nothing is listed before Initialise";
    browser->Initialise();
    EXPECT_FALSE(browser->SearchRunning()) << "nor while the browser is hidden";
    clearSent();
    browser->show();
    EXPECT_TRUE(browser->SearchRunning());
    settle();
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_GT(sent(QStringLiteral("KIVC_GETHDREFERENCE")), 0);
    const QStringList all = listed();
    ASSERT_EQ(all.size(), 16 + 6 + 3);
    EXPECT_EQ(all.first(), QStringLiteral("1"));
    EXPECT_EQ(all.last(), QStringLiteral("203"));
    const QTreeWidgetItem* first = browser->List()->topLevelItem(0);
    EXPECT_EQ(first->text(1), QStringLiteral("Morning Light"));
    EXPECT_EQ(first->text(2), QStringLiteral("The Harbour Lights"));
    EXPECT_FALSE(first->text(3).isEmpty());
    EXPECT_EQ(first->text(4), QStringLiteral("Audio"));

    struct Case {
        const char* text;
        QStringList carts;
    } cases[] = {
        {"ivy lane", {"2", "6", "13"}},
        {"Advert 3", {"103"}},
        {"0201", {"201"}},
        {"no such thing", {}},
    };
    for (const Case& c : cases) {
        browser->setSearchText(QString::fromLatin1(c.text));
        settle();
        EXPECT_EQ(listed(), c.carts) << c.text;
    }
}

TEST_F(AudioBrowser, StopJumpAndDrag)
{
    browser->show();
    browser->setPlaySysAudio(mPlaySys->Audio());
    browser->Initialise();
    // Stopped at once: what was listed stays, the search is over.
    browser->StopSearch();
    EXPECT_FALSE(browser->SearchRunning());
    const int partial = browser->List()->topLevelItemCount();
    EXPECT_LT(partial, 25);
    QApplication::processEvents();
    EXPECT_EQ(browser->List()->topLevelItemCount(), partial);

    // A cart not listed yet is fetched and selected.
    browser->setHDReference(QStringLiteral("0105"));
    EXPECT_EQ(browser->HDReference(), QStringLiteral("105"));
    browser->setHDReference(QStringLiteral("12abc"));
    EXPECT_EQ(browser->HDReference(), QStringLiteral("105")) << "a malformed number changes nothing";

    // The drag carries a cart of no log entry (no target takes it here).
    kztest::DropLanding landing(nullptr, QPoint());
    browser->DragSelected();
    ASSERT_EQ(landing.Texts.size(), 1);
    const auto read = DragTexts::Read(landing.Texts.first());
    ASSERT_TRUE(read) << landing.Texts.first().toStdString();
    EXPECT_EQ(read->kind, DragTexts::Kind::HardDiskItem);
    EXPECT_EQ(read->Reference, QStringLiteral("105"));
    EXPECT_DOUBLE_EQ(read->LogReference, 0);
    EXPECT_FALSE(landing.Texts.first().contains(QStringLiteral("LogReference")));
}

// The right-click menu of a listed cart asks for it in a player; a click
// beside the rows offers nothing.
TEST_F(AudioBrowser, RightClickLoadsTheCartIntoAPlayer)
{
    browser->show();
    browser->setPlaySysAudio(mPlaySys->Audio());
    browser->Initialise();
    browser->setSearchText(QStringLiteral("ivy lane"));
    settle();
    ASSERT_EQ(listed(), (QStringList{"2", "6", "13"}));
    QSignalSpy load(browser.get(), &uAudioBrowser::LoadPlayerRequested);
    QTreeWidgetItem* second = browser->List()->topLevelItem(1);
    const QPoint at = browser->List()->visualItemRect(second).center();
    int popped = 0;
    QTimer choose;
    QObject::connect(&choose, &QTimer::timeout, [&] {
        if (QApplication::activePopupWidget() != browser->mnuCart)
            return;
        ++popped;
        QAction* entry = browser->mnuCart->findChild<QAction*>(QStringLiteral("mnuCartLoadPlayer"));
        ASSERT_TRUE(entry);
        browser->mnuCart->setActiveAction(entry);
        QTest::keyClick(browser->mnuCart, Qt::Key_Return);
    });
    choose.start(10);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, browser->List()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(browser->List()->viewport(), &click);
    EXPECT_EQ(popped, 1);
    ASSERT_EQ(load.count(), 1);
    EXPECT_EQ(load.at(0).at(0).toString(), second->text(0));
    EXPECT_EQ(browser->HDReference(), second->text(0)) << "the cart clicked is the one selected";

    const QPoint below(at.x(), browser->List()->viewport()->height() - 2);
    ASSERT_EQ(browser->List()->itemAt(below), nullptr);
    QContextMenuEvent beside(QContextMenuEvent::Mouse, below,
                             browser->List()->viewport()->mapToGlobal(below));
    QApplication::sendEvent(browser->List()->viewport(), &beside);
    EXPECT_EQ(popped, 1);
    EXPECT_EQ(load.count(), 1);
}

// The browser deleted while it waits on the station, in each of the first
// waits of a search and in the wait for a cart fetched on its own: it stops
// there, touching nothing of itself, and asks the station nothing more.
TEST_F(AudioBrowser, DeletedWhileItWaitsItStopsThere)
{
    const struct {
        const char* name;
        std::function<void()> prepare, run;
        int waits;
    } cases[] = {
        {"a search", [] {},
         [&] {
             browser->show();
             browser->Initialise();
         },
         3},
        {"a cart fetched on its own",
         [&] {
             browser->show();
             browser->Initialise();
             browser->StopSearch();
         },
         [&] { browser->setHDReference(QStringLiteral("0105")); }, 1},
    };
    for (const auto& c : cases) {
        for (int n = 1; n <= c.waits; ++n) {
            browser = std::make_unique<uAudioBrowser>();
            browser->setPlaySysAudio(mPlaySys->Audio());
            c.prepare();
            int asked = 0, after = 0;
            const QMetaObject::Connection deleting =
                QObject::connect(mPeer.get(), &peer::StationPeer::lineReceived, [&] {
                    if (!browser)
                        ++after;
                    else if (++asked == n)
                        browser.reset();
                });
            c.run();
            QElapsedTimer t;
            t.start();
            while (browser && t.elapsed() < 20000)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            QApplication::processEvents();
            QObject::disconnect(deleting);
            EXPECT_FALSE(browser) << c.name << ": deleted in wait " << n;
            EXPECT_EQ(after, 0) << c.name << ", deleted in wait " << n;
        }
    }
}
