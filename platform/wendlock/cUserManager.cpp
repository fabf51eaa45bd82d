// The user manager.
#include "platform/wendlock/cUserManager.h"

std::shared_ptr<cUser> cUserManager::NewUser(int32_t)
{
    mCurrent = std::make_shared<cUser>();
    return mCurrent;
}
