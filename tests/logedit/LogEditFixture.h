// The sample station on a loopback peer, its clock ten minutes into hour 10
// (on air; hour 11 is free to edit), a user who may edit the log, and the
// log window the edit tests drive.
#pragma once

#include "StationFixture.h"
#include "logview/LogFunctions.h"
#include "logview/frmLogDisplay.h"
#include "platform/os/OleDate.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/wendlock/cUser.h"

#include <gtest/gtest.h>

#include <memory>

class LogEditFixture : public kztest::StationFixture {
protected:
    void SetUp() override
    {
        StationFixture::SetUp();
        openStation();
    }
    // After any settings the test loads: the clock and the editing user.
    void setUpClockAndUser()
    {
        LogFunctions::SetStationClockOffset((at(10, 600) - kzos::oleNow()) * kzos::kSecondsPerDay);
        mUser = std::make_shared<cUser>();
        cUserPermissions rights;
        rights.EditLog = true;
        mUser->SetPermissions(rights, {});
        LogFunctions::CurrentUser = [this] { return mUser; };
    }
    void TearDown() override
    {
        window.reset();
        LogFunctions::CurrentUser = nullptr;
        LogFunctions::SetStationClockOffset(0);
        StationFixture::TearDown();
    }
    // The n-th stored entry of the hour with that type (0 the first).
    double entryOfType(int hour, int type, int n = 0) const
    {
        for (double ref : hourEntries(hour))
            if (stored(ref)->ItemType == type && n-- == 0)
                return ref;
        ADD_FAILURE() << "no entry of type " << type << " in hour " << hour;
        return 0;
    }

    std::shared_ptr<cUser> mUser;
    std::unique_ptr<frmLogDisplay> window;
};
