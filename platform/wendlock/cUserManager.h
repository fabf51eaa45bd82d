// Makes the user object of a login and keeps the logged-in user and the history.
#pragma once

#include "platform/wendlock/cUser.h"
#include "platform/wendlock/cUserHistory.h"

#include <cstdint>
#include <memory>

class cUserManager {
public:
    // A new, empty user that becomes the current one; Flags is reserved.
    std::shared_ptr<cUser> NewUser(int32_t Flags = 0);
    // The logged-in user, or nothing.
    std::shared_ptr<cUser> CurrentUser() const { return mCurrent; }
    void SetCurrentUser(std::shared_ptr<cUser> user) { mCurrent = std::move(user); }
    cUserHistory& History() { return mHistory; }

private:
    std::shared_ptr<cUser> mCurrent;
    cUserHistory mHistory;
};
