// Screenshots of the two profile dialogs, for a look at their layout.
#include "controls/profiles/frmProfileManagement.h"
#include "controls/profiles/frmProfiles.h"

#include "ProfileTestStore.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QRadioButton>
#include <QTreeWidget>

using namespace profiletest;

// Fills the store with seven profiles, shows the chooser and then the manager, and saves three
// pictures in a screens folder beside the binaries. The checks cover just the saving; the look of
// the pictures is left to the reader. Events are processed before each grab so that pending layout
// and painting are done.
TEST(ProfileScreens, ChooserAndManagerAreSavedAsPictures)
{
    clearStore();
    const QString folder = kztest::binaryDir() + "/screens";
    QDir().mkpath(folder);
    // Studio1 gets a database connection and Remote a network path, so that the pictures include
    // more than one kind of location.
    putString("SOFTWARE\\Kestrane\\Profiles\\Studio1", "ProfileDescription", "Studio One");
    putString("SOFTWARE\\Kestrane\\Profiles\\Studio1\\FileLocations", "SQLServerConnection",
              "Data Source=db");
    putString("SOFTWARE\\Kestrane\\Profiles\\Remote", "ProfileDescription", "Remote voice tracking");
    putString("SOFTWARE\\Kestrane\\Profiles\\Remote", "AudioLocation1", "\\\\nas\\audio");
    addProfiles({"News", "Sport", "Weekend", "Night", "Backup"});

    frmProfiles chooser;
    chooser.LoadButtons();
    chooser.show();
    QApplication::processEvents();
    EXPECT_TRUE(chooser.grab().save(folder + "/profiles-chooser-7.png"));
    chooser.hide();

    // Must be written before UpdateDisplay, which takes the state of the options and the list from
    // the store.
    putDword("SOFTWARE\\Kestrane\\Profiles", "EnableMultipleProfiles", 1);
    frmProfileManagement manager;
    manager.UpdateDisplay();
    manager.show();
    QApplication::processEvents();
    // Item rectangles are in viewport coordinates while the handler expects those of the list,
    // hence the mapping.
    const QRect second = manager.lvwProfiles->visualItemRect(manager.lvwProfiles->topLevelItem(1));
    manager.lvwProfiles_MouseDown(
        manager.lvwProfiles->viewport()->mapTo(manager.lvwProfiles, second.center()));
    QApplication::processEvents();
    EXPECT_TRUE(manager.grab().save(folder + "/profiles-manager.png"));

    manager.optSingleProfiles->click();
    QApplication::processEvents();
    EXPECT_TRUE(manager.grab().save(folder + "/profiles-manager-single.png"));
    clearStore();
}
