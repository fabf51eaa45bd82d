// The database chooser, driven as a user would.
#include "platform/sorrel/cListChooser.h"

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

cDatabaseList databases()
{
    cDatabaseList list;
    for (const char* name : {"Main", "Backup", "Archive"}) {
        auto info = std::make_shared<cDatabaseInfo>();
        info->Name = QLatin1String(name);
        list.Add(info);
    }
    return list;
}

// Acts on the chooser once it is shown.
void whenShown(std::function<void(QDialog*, QListWidget*)> act)
{
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(dialog, dialog->findChild<QListWidget*>(QStringLiteral("lstItems")));
    });
}

TEST(ListChooser, ReturnsTheChosenName)
{
    whenShown([](QDialog* dialog, QListWidget* list) {
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(list->currentRow(), 1); // the default position
        list->setCurrentRow(2);
        dialog->accept();
    });
    EXPECT_EQ(cListChooser().ChooseItem(22, QString(), QString(), 0, databases(), 2),
              QStringLiteral("Archive"));
}

TEST(ListChooser, CancelGivesTheEmptyText)
{
    whenShown([](QDialog* dialog, QListWidget*) { dialog->reject(); });
    EXPECT_TRUE(cListChooser().ChooseItem(22, QString(), QString(), 0, databases(), 0).isEmpty());
    EXPECT_TRUE(cListChooser().ChooseItem(22, QString(), QString(), 0, cDatabaseList(), 0).isEmpty());
}

} // namespace
