// cProfiles: the profile name to use, the count, the switch, descriptions,
// and the two dialogs it opens.
#include "controls/profiles/cProfiles.h"

#include "ProfileTestStore.h"
#include "controls/input/uHoverButton.h"
#include "controls/profiles/frmProfileManagement.h"
#include "controls/profiles/frmProfiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <array>

using namespace profiletest;

namespace {

// Exercises the class through which a host asks for the profile to use. GetProfileName answers at
// once or opens the chooser, depending on the stored switch and the number of profiles, and the
// tests walk through those combinations. Since the dialogs are modal and block the caller,
// whenModal queues the action that will operate them before the call is made, and its shared flag
// tells afterwards whether a dialog of the expected type really came up.
const QString kProfiles = QStringLiteral("SOFTWARE\\Kestrane\\Profiles");

struct ProfilesClassTest : ::testing::Test {
    cProfiles profiles;
    void SetUp() override { clearStore(); }
    void TearDown() override { clearStore(); }
};

// Runs act on the modal dialog of type T once it is up; reports whether it came.
template <typename T> std::shared_ptr<bool> whenModal(std::function<void(T&)> act)
{
    auto seen = std::make_shared<bool>(false);
    // The flag and the action are captured by value because the timer fires after whenModal has
    // returned. If another window or none is active, nothing is done and the flag stays false.
    QTimer::singleShot(0, [seen, act] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            *seen = true;
            act(*dialog);
        }
    });
    return seen;
}

} // namespace

TEST_F(ProfilesClassTest, SwitchOffAnswersProfile1WithoutAsking)
{
    addProfiles({"Studio", "Remote"});
    profiles.setProfileName("Studio");
    auto seen = whenModal<frmProfiles>([](frmProfiles& d) { d.cmdCancel->click(); });
    EXPECT_EQ(profiles.GetProfileName(), "Profile1");
    // No dialog ran an event loop, so the queued action is still waiting. It has to run here, or
    // the flag would be false without proving anything.
    QApplication::processEvents();
    EXPECT_FALSE(*seen);
    // Two profiles are stored, but with the switch off the count is 1.
    EXPECT_EQ(profiles.NumberProfiles(), 1);
    EXPECT_FALSE(profiles.MultipleProfilesEnabled());
}

TEST_F(ProfilesClassTest, SwitchOnWithOneOrNoProfileAnswersTheNameWithoutAsking)
{
    profiles.setMultipleProfilesEnabled(true);
    EXPECT_EQ(readSwitch(), 1);
    EXPECT_EQ(profiles.NumberProfiles(), 1);
    EXPECT_FALSE(keyExists(kProfiles + "\\Profile1"));
    profiles.setProfileName("Mine");
    EXPECT_EQ(profiles.GetProfileName(), "Mine");
    // Asking for the name read the profile list and so created Profile1, yet the answer remains
    // the name that was set.
    EXPECT_TRUE(keyExists(kProfiles + "\\Profile1"));

    clearStore();
    profiles.setMultipleProfilesEnabled(true);
    addProfiles({"Studio"});
    profiles.setProfileName("");
    EXPECT_EQ(profiles.ProfileName(), "Profile1");
    // The single stored profile is Studio, but it is not looked up: the answer is the object's own
    // name.
    EXPECT_EQ(profiles.GetProfileName(), "Profile1");
}

TEST_F(ProfilesClassTest, SwitchOnWithSeveralShowsTheChooserUnderTheGivenLocation)
{
    profiles.setMultipleProfilesEnabled(true);
    addProfiles({"Studio", "Remote", "News"});
    EXPECT_EQ(profiles.NumberProfiles(), 3);

    QString location;
    auto seen = whenModal<frmProfiles>([&location](frmProfiles& d) {
        location = d.DataLocation;
        // Buttons are numbered from 1 in store order, so 2 is Remote.
        QTest::mouseClick(d.hovProfile(2), Qt::LeftButton);
        d.cmdOK->click();
    });
    EXPECT_EQ(profiles.GetProfileName("SOFTWARE\\Kestrane\\Belfry\\Profiles"), "Remote");
    EXPECT_TRUE(*seen);
    EXPECT_EQ(location, "SOFTWARE\\Kestrane\\Belfry\\Profiles");
    // The choice is returned to the caller and not kept as the object's own name. Cancel, below,
    // returns an empty string.
    EXPECT_EQ(profiles.ProfileName(), "Profile1");

    seen = whenModal<frmProfiles>([](frmProfiles& d) { d.cmdCancel->click(); });
    EXPECT_EQ(profiles.GetProfileName(), "");
    EXPECT_TRUE(*seen);
}

TEST_F(ProfilesClassTest, ProfileNameKeepsBlanksAndEmptyBecomesProfile1)
{
    profiles.setProfileName(" Studio Two ");
    EXPECT_EQ(profiles.ProfileName(), " Studio Two ");
    profiles.setProfileName("");
    EXPECT_EQ(profiles.ProfileName(), "Profile1");
}

TEST_F(ProfilesClassTest, DescriptionFallsBackToTheNameAlone)
{
    putString(kProfiles + "\\Blank", "ProfileDescription", "   ");
    putString(kProfiles + "\\Lead", "ProfileDescription", "  Lead studio ");
    struct Case {
        const char* name;
        const char* description;
    };
    // The fallback here is the bare name, unlike DisplayDescription, which adds "Profile". A name
    // that may not become a key, such as "..", is returned in the same way.
    const std::array cases{Case{"Blank", "Blank"}, Case{"Lead", "Lead studio"}, Case{"Nobody", "Nobody"},
                           Case{"..", ".."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(profiles.GetProfileDescription(c.name), c.description);
    }
}

TEST_F(ProfilesClassTest, ManageProfilesShowsTheManagerOverTheProfilesKey)
{
    addProfiles({"Studio", "Remote"});
    QString location;
    int items = 0;
    auto seen = whenModal<frmProfileManagement>([&](frmProfileManagement& d) {
        location = d.DataLocation;
        items = d.lvwProfiles->topLevelItemCount();
        d.cmdCancel->click();
    });
    profiles.ManageProfiles();
    EXPECT_TRUE(*seen);
    EXPECT_EQ(location, kProfiles);
    EXPECT_EQ(items, 2);
    // Opening the manager and cancelling it must leave the switch unwritten.
    EXPECT_EQ(readSwitch(), -1);
}
