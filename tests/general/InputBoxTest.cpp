// The text input box: outcome, length limit, password mask, close box, modeless wait.
#include "general/frmGoodInputBox.h"
#include "general/kzGeneral.h"
#include "general/modGoodInputBox.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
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

namespace {

TEST(InputBoxList, ChoicesCountedAsTheItemsCount)
{
    struct Case {
        const char* what;
        int base;
        int16_t defaultIndex;
        std::function<void(frmGoodInputBox*)> act;
        bool cancelled;
        int16_t index;
        int preselectedRow; // -1: none
    };
    auto pick = [](int row) {
        return [row](frmGoodInputBox* box) {
            box->listMultiNonSel->setCurrentRow(row);
            box->cmdOk->click();
        };
    };
    const Case cases[] = {
        {"third entry counted from 1", 1, 0, pick(2), false, 3, -1},
        {"third entry counted from 0", 0, -1, pick(2), false, 2, -1},
        {"preselected from 1, accepted with Enter", 1, 2,
         [](frmGoodInputBox* box) { QTest::keyClick(box->listMultiNonSel, Qt::Key_Return); }, false, 2, 1},
        {"preselected from 0", 0, 0, [](frmGoodInputBox* box) { box->cmdOk->click(); }, false, 0, 0},
        {"a default out of range selects nothing", 1, 9,
         [](frmGoodInputBox* box) { box->cmdCancel->click(); }, true, 0, -1},
        {"a double click accepts at once", 1, 0,
         [](frmGoodInputBox* box) {
             QListWidgetItem* item = box->listMultiNonSel->item(1);
             box->listMultiNonSel->setCurrentItem(item);
             emit box->listMultiNonSel->itemDoubleClicked(item);
         },
         false, 2, -1},
    };
    const QStringList items{QStringLiteral("one.txt"), QStringLiteral("two.txt"),
                            QStringLiteral("three.txt")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int preselected = -2;
        whenShown([&](frmGoodInputBox* box) {
            preselected =
                box->listMultiNonSel->selectedItems().isEmpty() ? -1 : box->listMultiNonSel->currentRow();
            c.act(box);
        });
        int16_t index = 77;
        EXPECT_EQ(modGoodInputBox::GoodInputBoxList(QStringLiteral("Select file to include"), items, index,
                                                    QString(), nullptr, true, c.defaultIndex, 0x8000000F,
                                                    QIcon(), c.base),
                  c.cancelled);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(preselected, c.preselectedRow);
    }
}

TEST(InputBoxList, OkWithoutAChoiceWarnsAndStaysOpen)
{
    QStringList shown;
    kzGeneral::SetMessageSink([&](const QString& text, kzGeneral::MessageIcon) { shown << text; });
    QString caption;
    bool stillOpen = false;
    bool textHidden = false;
    whenShown([&](frmGoodInputBox* box) {
        caption = box->windowTitle();
        textHidden = !box->Text1->isVisible();
        box->cmdOk->click();
        stillOpen = box->isVisible();
        box->cmdCancel->click();
    });
    int16_t index = 5;
    EXPECT_TRUE(
        modGoodInputBox::GoodInputBoxList(QStringLiteral("Pick"), {QStringLiteral("a")}, index, QString()));
    kzGeneral::SetMessageSink({});
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(textHidden);
    EXPECT_EQ(shown, QStringList{QStringLiteral("You must select an item before clicking 'OK'")});
    EXPECT_EQ(caption, kzGeneral::ProgramTitle()) << "an empty title gives the program's title";
}

} // namespace
