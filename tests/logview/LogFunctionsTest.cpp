// The one edit-permission check, on the station's clock, and the editing entry.
#include "logview/LogFunctions.h"

#include "StationFixture.h"
#include "platform/os/OleDate.h"
#include "platform/wendlock/cUser.h"
#include "station/cOnAirControl.h"

#include <QVariant>

#include <gtest/gtest.h>

using LogFunctions::CanEditLogHour;

namespace {

class EditPermission : public kztest::StationFixture {
protected:
    void SetUp() override
    {
        StationFixture::SetUp();
        // The station's clock stands ten minutes into sample hour 10.
        LogFunctions::SetStationClockOffset((at(10, 600) - kzos::oleNow()) * kzos::kSecondsPerDay);
        // The hook looks at mUser on each call, so logging in or resetting the user in the middle
        // of a test takes effect at once.
        LogFunctions::CurrentUser = [this] { return mUser; };
    }
    // Both settings outlive the fixture, and the user hook holds a pointer to it, so they are
    // cleared while the object still exists.
    void TearDown() override
    {
        LogFunctions::CurrentUser = nullptr;
        LogFunctions::SetStationClockOffset(0);
        StationFixture::TearDown();
    }
    // The general right to edit is given in both cases, so a difference in outcome can come only
    // from the on-air right.
    void loginWith(bool onAirRight)
    {
        mUser = std::make_shared<cUser>();
        cUserPermissions rights;
        rights.EditLog = true;
        rights.RemEditOnAirHour = onAirRight;
        mUser->SetPermissions(rights, {});
    }
    std::shared_ptr<cUser> mUser;
};

const QString kNoRight =
    QStringLiteral("W:You do not have the correct permissions to remote edit the 'Current' hour!");
const QString kNotOnAir =
    QStringLiteral("W:You cannot edit items in the 'Current' hour because you are not 'On-Air'");

} // namespace

TEST_F(EditPermission, CasesOfTheRule)
{
    struct Case {
        const char* name;
        int user; // 0 nobody, 1 without the on-air right, 2 with it
        int hour;
        bool silent;
        bool onAirControl;
        bool allowed;
        QString message;
    } cases[] = {
        {"hour before, no right", 1, 9, false, false, true, {}},
        {"hour after, no right", 1, 11, false, false, true, {}},
        {"hour on air, no right", 1, 10, false, false, false, kNoRight},
        {"hour on air, no right, silent: no box and still refused", 1, 10, true, false, false, {}},
        {"hour on air with the right", 2, 10, false, false, true, {}},
        {"hour on air with the right, silent", 2, 10, true, false, true, {}},
        {"nobody logged in, not on air", 0, 10, false, false, false, kNotOnAir},
        {"nobody logged in, on-air control held", 0, 10, false, true, true, {}},
        {"nobody logged in, other hour", 0, 12, false, false, true, {}},
    };
    for (const Case& c : cases) {
        mUser.reset();
        if (c.user)
            loginWith(c.user == 2);
        // Set in every case, so that control held in one does not carry over into the next.
        mLog->OnAirControl()->ControlFlags = c.onAirControl ? 1 : 0;
        mMessages.clear();
        // The entry is five minutes into its hour while the clock is ten minutes into hour 10. It
        // is refused although its time has passed, because the rule goes by the hour and not the
        // minute.
        EXPECT_EQ(CanEditLogHour(at(c.hour, 300), false, c.silent), c.allowed) << c.name;
        EXPECT_EQ(mMessages, c.message.isEmpty() ? QStringList{} : QStringList{c.message}) << c.name;
    }
    mUser.reset();
    // Nobody is logged in and no control is held, the state in which an entry of the current hour
    // would be refused.
    EXPECT_TRUE(CanEditLogHour(0, false, false)) << "reference 0 is free";
}

TEST_F(EditPermission, TheHourOnAirIsTheStationsNotTheComputers)
{
    loginWith(false);
    // Both times are in days, so the difference is turned into seconds: a station two hours ahead
    // gives 7200. The clock now reads 12:01, so hour 12 is closed and hour 10, closed under the
    // fixture's clock, is open.
    LogFunctions::SetStationClockOffset((at(12, 60) - kzos::oleNow()) * kzos::kSecondsPerDay);
    EXPECT_FALSE(CanEditLogHour(at(12, 900), false, true));
    EXPECT_TRUE(CanEditLogHour(at(10, 900), false, true));
}

TEST_F(EditPermission, EditingEntryOpensNoDialogYet)
{
    openStation();
    loginWith(false);
    const QList<double> entries = hourEntries(12);
    double script = 0;
    double song = 0;
    for (double ref : entries) {
        const auto item = stored(ref);
        if (item->ItemType == itScript)
            script = ref;
        if (item->ItemType == itSong && song == 0)
            song = ref;
    }
    // 0 means no such entry was found. It has to stop the test here, since reference 0 is a case
    // of its own that also returns false.
    ASSERT_GT(script, 0);
    ASSERT_GT(song, 0);
    mMessages.clear();
    // A song opens the details window, which is not available yet; nothing is edited.
    EXPECT_FALSE(LogFunctions::EditLogItemAtReference(song));
    ASSERT_EQ(mMessages.size(), 1);
    EXPECT_TRUE(mMessages.at(0).contains(QStringLiteral("not available"))) << mMessages.at(0).toStdString();
    // A script in another hour than the one on air passes the check and opens the notes window.
    mMessages.clear();
    int notesWindows = 0;
    // Counts the calls in place of opening a window and answers false, which the editing call then
    // passes on as nothing changed.
    LogFunctions::ShowNotesWindow = [&](const std::shared_ptr<cLogItem>&, const QFont&, bool, bool) {
        ++notesWindows;
        return QVariant(false);
    };
    EXPECT_FALSE(LogFunctions::EditLogItemAtReference(script));
    // Dropped at once, because the lambda refers to the local counter.
    LogFunctions::ShowNotesWindow = nullptr;
    EXPECT_EQ(notesWindows, 1);
    EXPECT_EQ(mMessages.size(), 0);
    EXPECT_FALSE(LogFunctions::EditLogItemAtReference(0));
    int32_t index = 0;
    EXPECT_FALSE(LogFunctions::SuggestLink(song, index, true));
    EXPECT_FALSE(LogFunctions::SuggestSong(song, index, false));
}
