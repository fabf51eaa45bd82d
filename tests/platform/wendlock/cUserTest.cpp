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
        user.AudioPermissions().FadeOnStopKey = true;
        user.AudioPermissions().StopFadeTime = 1.25f;
        user.AudioPermissions().LevelTriggerMode = 2;
        user.AudioPermissions().LevelTriggerPercent = 33.3f;
        user.AudioPermissions().LastRecordedCart = 9999;
        user.Preferences().SavePreference(QStringLiteral("LogItemFont"), text, QStringLiteral("-"));
        user.Preferences().SavePreference(text + QStringLiteral("name"), text);
        cUser read;
        read.LoadVCard(user.VCard());
        EXPECT_TRUE(read == user);
        EXPECT_FALSE(read.Permissions().EditLog);
        EXPECT_TRUE(read.Permissions().RemoteEditOnAirHour());
    }
}

TEST(User, LoadingStartsFromAnEmptyUserAndSignalsWhatChanged)
{
    cUser user;
    user.DisplayName = QStringLiteral("old");
    QSignalSpy rights(&user, &cUser::PermissionsChanged);
    QSignalSpy prefs(&user, &cUser::PreferencesChanged);
    user.LoadVCard(QStringLiteral(
        "UserName=jo Unknown=5 EditLog=1 Preferences=Count%3D1%20Name1%3DLogInfoPanel%20Value1%3D1"));
    EXPECT_EQ(user.UserName, QStringLiteral("jo"));
    EXPECT_TRUE(user.DisplayName.isEmpty());
    EXPECT_TRUE(user.Permissions().EditLog);
    EXPECT_EQ(user.Preferences().LogInfoPanel(), 1);
    ASSERT_EQ(rights.count(), 1);
    EXPECT_EQ(rights.at(0).at(0).toInt(), 5);
    EXPECT_EQ(prefs.count(), 1);
    EXPECT_TRUE(prefs.at(0).at(1).toString().isEmpty());

    user.LoadVCard(user.VCard());
    EXPECT_EQ(rights.count(), 1);
    EXPECT_EQ(prefs.count(), 1);
}

TEST(UserPreferences, SavedValuesReadBackAndDefaultsRemoveThem)
{
    cUser user;
    QSignalSpy prefs(&user, &cUser::PreferencesChanged);
    cUserPreferences& p = user.Preferences();
    EXPECT_EQ(p.LogInactivityTimeout(), 60);
    EXPECT_TRUE(p.LogHighlightItemDoubleHeight());
    EXPECT_FALSE(p.LogDisplayHDRefs());

    p.SavePreference(QStringLiteral("LogInactivityTimeout"), QStringLiteral("300"), QStringLiteral("60"));
    p.SavePreference(QStringLiteral("LogDisplayHDRefs"), QStringLiteral("1"), QStringLiteral("0"));
    EXPECT_EQ(p.LogInactivityTimeout(), 300);
    EXPECT_TRUE(p.LogDisplayHDRefs());
    QString value;
    EXPECT_TRUE(p.GetPreference(QStringLiteral("loginactivitytimeout"), QStringLiteral("60"), value));
    EXPECT_EQ(value, QStringLiteral("300"));
    ASSERT_EQ(prefs.count(), 2);
    EXPECT_EQ(prefs.at(0).at(1).toString(), QStringLiteral("LogInactivityTimeout"));

    p.SavePreference(QStringLiteral("LogInactivityTimeout"), QStringLiteral("300"), QStringLiteral("60"));
    EXPECT_EQ(prefs.count(), 2); // nothing changed
    p.SavePreference(QStringLiteral("LogInactivityTimeout"), QStringLiteral("60"), QStringLiteral("60"));
    EXPECT_FALSE(p.GetPreference(QStringLiteral("LogInactivityTimeout"), QStringLiteral("x"), value));
    EXPECT_EQ(value, QStringLiteral("x"));
    p.SavePreference(QStringLiteral("LogItemSegueDisplay"), QStringLiteral("many"));
    EXPECT_EQ(p.LogItemSegueDisplay(), 0);
}

// The count of a vcard's preferences comes from the server; a count far beyond
// what the text holds must not keep the client reading.
TEST(UserPreferences, ACountBeyondTheTextReadsWhatIsThere)
{
    for (const char* count : {"2000000000", "-3", "x"}) {
        SCOPED_TRACE(count);
        cUserPreferences p;
        p.LoadFromText(QStringLiteral("Count=") + QLatin1String(count) +
                       QStringLiteral(" Name1=LogInfoPanel Value1=1"));
        EXPECT_EQ(p.LogInfoPanel(), QLatin1String(count) == QLatin1String("2000000000") ? 1 : 2);
    }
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

    manager.History().AddEntry(2, 2, QStringLiteral("Recorded Cart (Start)"), QStringLiteral("42"), 1, 0);
    ASSERT_EQ(manager.History().Count(), 1);
    EXPECT_EQ(manager.History().Entry(1).Title, QStringLiteral("Recorded Cart (Start)"));
    EXPECT_EQ(manager.History().Entry(2), tyUserHistoryEntry{});
}

} // namespace
