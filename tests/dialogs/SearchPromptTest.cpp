// The search prompt driven as a user would: choose, type, OK, Cancel, Esc.
#include "dialogs/frmSearchForItems.h"

#include "general/kzGeneral.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

TEST(SearchPrompt, ChoicesAndRefusals)
{
    QStringList messages;
    kzGeneral::SetMessageSink([&](const QString& text, kzGeneral::MessageIcon) { messages << text; });
    struct Case {
        const char* name;
        QString initial;
        bool showAll;
        std::function<void(frmSearchForItems&)> user;
        bool result;
        QString returned;
        int warnings;
    } cases[] = {
        {"all items, whatever the box holds", QStringLiteral("ivy"), false,
         [](frmSearchForItems& d) {
             QTest::mouseClick(d.optAllItems, Qt::LeftButton);
             d.cmdOK_Click();
         },
         true, QString(), 0},
        {"the text as typed, blanks kept", QString(), false,
         [](frmSearchForItems& d) {
             QTest::keyClicks(d.txtSearch, QStringLiteral(" Ivy "));
             QTest::keyClick(d.txtSearch, Qt::Key_Return);
         },
         true, QStringLiteral(" Ivy "), 0},
        {"blanks only are refused, then Cancel", QStringLiteral("   "), false,
         [](frmSearchForItems& d) {
             d.cmdOK_Click();
             EXPECT_TRUE(d.isVisible());
             d.cmdCancel_Click();
         },
         false, QString(), 1},
        {"Esc cancels", QStringLiteral("x"), false,
         [](frmSearchForItems& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false, QString(), 0},
        {"the close box cancels", QStringLiteral("x"), false, [](frmSearchForItems& d) { d.close(); }, false,
         QString(), 0},
        {"show all greys the box", QStringLiteral("x"), true,
         [](frmSearchForItems& d) {
             EXPECT_FALSE(d.txtSearch->isEnabled());
             EXPECT_EQ(d.focusWidget(), d.optAllItems);
             d.cmdOK_Click();
         },
         true, QString(), 0},
    };
    frmSearchForItems dialog;
    for (const Case& c : cases) {
        messages.clear();
        QTimer::singleShot(0, &dialog, [&] { c.user(dialog); });
        QString text = QStringLiteral("stale");
        EXPECT_EQ(dialog.GetSearchString(c.initial, c.showAll, text), c.result) << c.name;
        EXPECT_EQ(text, c.returned) << c.name;
        EXPECT_EQ(messages.size(), c.warnings) << c.name;
        EXPECT_FALSE(dialog.isVisible()) << c.name;
    }
    kzGeneral::SetMessageSink(nullptr);
}
