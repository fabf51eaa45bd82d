// The text input box: outcome, length limit, password mask, close box, modeless wait.
#include "general/frmGoodInputBox.h"
#include "general/modGoodInputBox.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

namespace {

// Acts on the input box once it is visible.
void whenShown(std::function<void(frmGoodInputBox*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<frmGoodInputBox*>(w); box && box->isVisible()) {
                timer->stop();
                timer->deleteLater();
                action(box);
                return;
            }
        }
    });
    timer->start();
}

TEST(InputBox, OutcomeTable)
{
    struct Case {
        const char* what;
        QString defaultText;
        int maxLength;
        QString password;
        bool modal;
        std::function<void(frmGoodInputBox*)> act;
        bool cancelled;
        QString result;
    };
    auto type = [](const char* keys) {
        return [keys](frmGoodInputBox* box) {
            box->Text1->clear();
            QTest::keyClicks(box->Text1, QString::fromLatin1(keys));
        };
    };
    const Case cases[] = {
        {"OK returns the text", QStringLiteral("10"), 2, QString(), true,
         [](frmGoodInputBox* box) { box->cmdOk->click(); }, false, QStringLiteral("10")},
        {"at most MaxLength characters", QStringLiteral("10"), 2, QString(), true,
         [type](frmGoodInputBox* box) {
             type("12345")(box);
             QTest::keyClick(box->Text1, Qt::Key_Return);
         },
         false, QStringLiteral("12")},
        {"no limit with 0", QString(), 0, QString(), true,
         [type](frmGoodInputBox* box) {
             type("a rather long answer of many words")(box);
             box->cmdOk->click();
         },
         false, QStringLiteral("a rather long answer of many words")},
        {"Esc cancels", QStringLiteral("x"), 0, QString(), true,
         [](frmGoodInputBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, true, QString()},
        {"close box cancels after typing", QString(), 0, QString(), true,
         [type](frmGoodInputBox* box) {
             type("typed")(box);
             box->close();
         },
         true, QString()},
        {"modeless waits until hidden", QString(), 0, QString(), false,
         [type](frmGoodInputBox* box) {
             type("later")(box);
             box->cmdOk->click();
         },
         false, QStringLiteral("later")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        whenShown(c.act);
        QString result = QStringLiteral("unchanged");
        EXPECT_EQ(modGoodInputBox::GoodInputBox(QStringLiteral("Prompt"), QStringLiteral("Title"),
                                                c.defaultText, c.maxLength, result, nullptr, c.password,
                                                c.modal),
                  c.cancelled);
        EXPECT_EQ(result, c.result);
    }
}

TEST(InputBox, PasswordMaskAndCaptions)
{
    QString shown;
    QString caption;
    QString prompt;
    bool onTop = false;
    whenShown([&](frmGoodInputBox* box) {
        box->Text1->clear();
        QTest::keyClicks(box->Text1, QStringLiteral("abc"));
        shown = box->Text1->displayText();
        caption = box->windowTitle();
        prompt = box->lblCaption->text();
        onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        box->cmdOk->click();
    });
    QString result;
    EXPECT_FALSE(modGoodInputBox::GoodInputBox(QStringLiteral("  What is the name for the new Profile?  "),
                                               QStringLiteral("  Create New Profile "), QString(), 20, result,
                                               nullptr, QStringLiteral("*#")));
    EXPECT_EQ(result, QStringLiteral("abc"));
    EXPECT_EQ(shown, QStringLiteral("***"));
    EXPECT_EQ(caption, QStringLiteral("Create New Profile"));
    EXPECT_EQ(prompt, QStringLiteral("What is the name for the new Profile?"));
    EXPECT_TRUE(onTop);

    // An empty title gives an empty caption; the owner is shown again afterwards.
    QWidget owner;
    whenShown([&](frmGoodInputBox* box) {
        caption = box->windowTitle();
        box->cmdCancel->click();
    });
    EXPECT_TRUE(modGoodInputBox::GoodInputBox(QStringLiteral("p"), QString(), QString(), 0, result, &owner));
    EXPECT_EQ(caption, QString());
    EXPECT_TRUE(owner.isVisible());
    // Every call unloads its window.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<frmGoodInputBox*>(w), nullptr);
}

} // namespace
