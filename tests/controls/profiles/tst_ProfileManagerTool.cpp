// The profile manager tool: shows the management dialog at once and ends
// normally when it closes, writing the switch only through the dialog's OK.
#include "tools/profiles/frmProfileManager.h"

#include "ProfileTestStore.h"
#include "controls/profiles/frmProfileManagement.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace profiletest;

TEST(ProfileManagerTool, ShowsTheManagerAndEndsNormallyWhenItCloses)
{
    clearStore();
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<frmProfileManagement*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        dialog->optAllowMultipleProfiles->click();
        dialog->cmdCancel->click();
    });
    char name[] = "Orvane";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(RunProfileManager(1, argv), 0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(readSwitch(), -1);
    EXPECT_EQ(QApplication::topLevelWidgets().count(), 0);
    clearStore();
}
