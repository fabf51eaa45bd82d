// The cart browser against the sample station on a loopback peer: listing,
// searching, stopping, jumping to a cart and the drag text.
#include "platform/sorrel/browser/uAudioBrowser.h"

#include "StationFixture.h"
#include "general/DragTexts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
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

    QString dragged;
    browser->RunDrag = [&](const QString& text) { dragged = text; };
    browser->DragSelected();
    const auto read = DragTexts::Read(dragged);
    ASSERT_TRUE(read) << dragged.toStdString();
    EXPECT_EQ(read->kind, DragTexts::Kind::HardDiskItem);
    EXPECT_EQ(read->Reference, QStringLiteral("105"));
    EXPECT_DOUBLE_EQ(read->LogReference, 0);
}
