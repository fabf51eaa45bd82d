// The logged-in user: the vcard text form, rights and the manager.
#include "platform/wendlock/cUserManager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QString kHostile[] = {
    QString(),
    QStringLiteral(" "),
    QStringLiteral("Jo Smith"),
    QStringLiteral("a=b"),
    QStringLiteral("\"quoted\""),
    QStringLiteral("x,y"),
    QStringLiteral("100% %41"),
    QStringLiteral("line\r\nbreak"),
    QStringLiteral("Zo") + QChar(0xEB) + QChar(0x20AC),
    QStringLiteral(" EditLog=1"),
};

TEST(User, VCardReadsBackIntoAnEqualUser)
{
    for (const QString& text : kHostile) {
        SCOPED_TRACE(text.toStdString());
        cUser user;
        user.UserGUID = QStringLiteral("{1234}") + text;
        user.LoginName = text;
        user.UserName = text;
        user.DisplayName = text + QStringLiteral("!");
        user.Permissions().RemEditOnAirHour = true;
        cUser read;
        read.LoadVCard(user.VCard());
        EXPECT_TRUE(read == user);
        EXPECT_FALSE(read.Permissions().EditLog);
        EXPECT_TRUE(read.Permissions().RemoteEditOnAirHour());
    }
}

TEST(User, LoadingStartsFromAnEmptyUserAndSignalsChangedRights)
{
    cUser user;
    user.DisplayName = QStringLiteral("old");
    QSignalSpy changed(&user, &cUser::PermissionsChanged);
    user.LoadVCard(QStringLiteral("UserName=jo Unknown=5 EditLog=1"));
    EXPECT_EQ(user.UserName, QStringLiteral("jo"));
    EXPECT_TRUE(user.DisplayName.isEmpty());
    EXPECT_TRUE(user.Permissions().EditLog);
    EXPECT_EQ(changed.count(), 1);
    user.LoadVCard(QStringLiteral("UserName=jo EditLog=1"));
    EXPECT_EQ(changed.count(), 1);
}

TEST(UserManager, NewUserBecomesTheCurrentOne)
{
    cUserManager manager;
    EXPECT_EQ(manager.CurrentUser(), nullptr);
    const auto first = manager.NewUser(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager.CurrentUser(), first);
    const auto second = manager.NewUser(0);
    EXPECT_NE(second, first);
    EXPECT_EQ(manager.CurrentUser(), second);
}

} // namespace
