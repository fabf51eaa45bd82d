// The social post dialog: destinations in and out, the refusals, the count
// with the first file tag expanded, and inserting a file tag.
#include "ShellTestSupport.h"

#include "controls/input/uHoverButton.h"
#include "general/frmGoodInputBox.h"
#include "shell/frmSocialMediaMessage.h"
#include "station/PlaySysGlobals.h"
#include "station/cRemotePlaySys.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SocialPost : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        playSys = std::make_shared<cRemotePlaySys>();
        playSys->setFileLocation(12, dir.path());
        gPlaySysGeneral = playSys;
        QFile f(QDir(dir.path()).filePath(QStringLiteral("weather.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Sunny, 21C"); // 10 characters
    }
    void TearDown() override { gPlaySysGeneral.reset(); }
    // Runs Act on the dialog once it is up.
    void whenUp(std::function<void(frmSocialMediaMessage*)> act)
    {
        watcher = std::make_unique<shelltest::Whenever>([act] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<frmSocialMediaMessage*>(w); d && d->isVisible()) {
                    act(d);
                    return true;
                }
            return false;
        });
    }
    QTemporaryDir dir;
    std::shared_ptr<cRemotePlaySys> playSys;
    std::unique_ptr<shelltest::Whenever> watcher;
    shelltest::Messages messages;
};

TEST_F(SocialPost, DestinationsAndTextInAndOut)
{
    struct Case {
        const char* what;
        QString reference;
        bool twitter, facebook;
        std::function<void(frmSocialMediaMessage*)> act;
        bool accepted;
        QString outReference, outMessage;
    };
    auto ok = [](frmSocialMediaMessage* d) { d->cmdOK->click(); };
    const Case cases[] = {
        {"both", QStringLiteral("TwitFace"), true, true, ok, true, QStringLiteral("TwitFace"),
         QStringLiteral("hello there")},
        {"capitals tick only Facebook", QStringLiteral("FACEBOOK"), false, true, ok, true,
         QStringLiteral("Facebook"), QStringLiteral("hello there")},
        {"untick Facebook leaves Twitter", QStringLiteral("twitface"), true, true,
         [](frmSocialMediaMessage* d) {
             d->chkFacebook->setValue(false);
             d->cmdOK->click();
         },
         true, QStringLiteral("Twitter"), QStringLiteral("hello there")},
        {"the close box cancels", QStringLiteral("Twitter"), true, false,
         [](frmSocialMediaMessage* d) { d->close(); }, false, QStringLiteral("Twitter"),
         QStringLiteral("  hello there  ")},
        {"Esc cancels", QStringLiteral("Twitter"), true, false,
         [](frmSocialMediaMessage* d) { QTest::keyClick(d, Qt::Key_Escape); }, false,
         QStringLiteral("Twitter"), QStringLiteral("  hello there  ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool twitter = false, facebook = false;
        whenUp([&](frmSocialMediaMessage* d) {
            twitter = d->chkTwitter->Value();
            facebook = d->chkFacebook->Value();
            c.act(d);
        });
        frmSocialMediaMessage dialog;
        QString reference = c.reference;
        QString message = QStringLiteral("  hello there  ");
        EXPECT_EQ(dialog.ShowSocial(reference, message), c.accepted);
        EXPECT_EQ(twitter, c.twitter);
        EXPECT_EQ(facebook, c.facebook);
        EXPECT_EQ(reference, c.outReference);
        EXPECT_EQ(message, c.outMessage);
    }
}

TEST_F(SocialPost, RefusalsKeepTheDialogOpen)
{
    QStringList order;
    whenUp([&](frmSocialMediaMessage* d) {
        d->txtSocialMessage->setPlainText(QStringLiteral("   "));
        d->cmdOK->click();
        order << (d->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
        d->txtSocialMessage->setPlainText(QStringLiteral("a post"));
        d->cmdOK->click(); // no destination
        order << (d->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
        d->cmdCancel->click();
    });
    frmSocialMediaMessage dialog;
    QString reference;
    QString message;
    EXPECT_FALSE(dialog.ShowSocial(reference, message));
    EXPECT_EQ(order, (QStringList{QStringLiteral("open"), QStringLiteral("open")}));
    EXPECT_EQ(messages.texts, (QStringList{QStringLiteral("You must enter a message to post"),
                                           QStringLiteral("You must select a destination to post to ")}));
    EXPECT_TRUE(message.isEmpty());
}

TEST_F(SocialPost, CountExpandsOnlyTheFirstSafeFileTag)
{
    const struct {
        const char* text;
        int count;
    } cases[] = {
        {"Now <weather.txt>!", 4 + 10 + 1}, {"<weather.txt> and <weather.txt>", 10 + 5 + 13},
        {"<LMV_SPECIAL_NOW_H> news", 5}, // names no file: the tag counts as nothing
        {"a <../weather.txt> b", 20},    // outside the folder: counted as typed
        {"a <sub/weather.txt> b", 21},      {"no closing <weather.txt", 23},
    };
    frmSocialMediaMessage dialog;
    for (const auto& c : cases) {
        dialog.txtSocialMessage->setPlainText(QString::fromLatin1(c.text));
        EXPECT_EQ(dialog.lblSocialCharCount->text(), QString::number(c.count)) << c.text;
        EXPECT_EQ(dialog.txtSocialMessage->toPlainText(), QString::fromLatin1(c.text))
            << "the text itself stays";
    }
    dialog.txtSocialMessage->setPlainText(QString(300, QLatin1Char('x')));
    EXPECT_EQ(dialog.txtSocialMessage->toPlainText().size(), frmSocialMediaMessage::kMaxLength);
}

TEST_F(SocialPost, InsertFilePutsATagAtTheCaretAndNeedsAFolder)
{
    auto chooser = std::make_unique<shelltest::Whenever>([] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<frmGoodInputBox*>(w); box && box->isVisible()) {
                box->listMultiNonSel->setCurrentRow(0);
                box->cmdOk->click();
                return true;
            }
        return false;
    });
    frmSocialMediaMessage dialog;
    dialog.show();
    EXPECT_TRUE(dialog.cmdSocialInsertFile->isVisible());
    dialog.txtSocialMessage->setPlainText(QStringLiteral("Today: "));
    dialog.txtSocialMessage->moveCursor(QTextCursor::End);
    dialog.cmdSocialInsertFile->click();
    EXPECT_EQ(dialog.txtSocialMessage->toPlainText(), QStringLiteral("Today: <weather.txt>"));

    QFile::remove(QDir(dir.path()).filePath(QStringLiteral("weather.txt")));
    dialog.cmdSocialInsertFile->click();
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("There were no files found in '") + dir.path() +
                                          QStringLiteral("'")});

    playSys->setFileLocation(12, QString());
    frmSocialMediaMessage noFolder;
    noFolder.show();
    EXPECT_FALSE(noFolder.cmdSocialInsertFile->isVisible()) << "no folder: never the root folder";
    EXPECT_EQ(noFolder.cmdTwitterInfo->geometry().right(), dialog.cmdSocialInsertFile->geometry().right());
}

TEST_F(SocialPost, TagsHelpListsTheFourTags)
{
    frmSocialMediaMessage dialog;
    dialog.cmdTwitterInfo->click();
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts.first().count(QStringLiteral("\t\n<LMV_SPECIAL_")), 4);
}

} // namespace
