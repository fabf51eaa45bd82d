// The logged-in user and the vcard text form.
#include "platform/wendlock/cUser.h"

#include "platform/gadwall/cGeneralFunctions.h"
#include "shell/kzGeneral.h"

namespace {

void put(QString& text, const char* name, const QString& value)
{
    text = cGeneralFunctions::AddParameter(text, QLatin1String(name), value, QStringLiteral("="), true,
                                           QStringLiteral(" "));
}

QString get(const QString& text, const char* name)
{
    return kzGeneral::GetParameterValueEx(text, QLatin1String(name), QStringLiteral("="), true,
                                          QStringLiteral(" "), true);
}

QString flag(bool v)
{
    return v ? QStringLiteral("1") : QStringLiteral("0");
}

bool readFlag(const QString& text, const char* name)
{
    return get(text, name).toInt() != 0;
}

} // namespace

cUser::cUser(QObject* parent) : QObject(parent) {}

void cUser::SetPermissions(const cUserPermissions& permissions)
{
    if (permissions == mPermissions)
        return;
    mPermissions = permissions;
    emit PermissionsChanged();
}

void cUser::LoadVCard(const QString& VCard)
{
    UserGUID = get(VCard, "UserGUID");
    LoginName = get(VCard, "LoginName");
    UserName = get(VCard, "UserName");
    DisplayName = get(VCard, "DisplayName");
    cUserPermissions rights;
    rights.EditLog = readFlag(VCard, "EditLog");
    rights.RemEditOnAirHour = readFlag(VCard, "RemEditOnAirHour");
    SetPermissions(rights);
}

QString cUser::VCard() const
{
    QString text;
    put(text, "UserGUID", UserGUID);
    put(text, "LoginName", LoginName);
    put(text, "UserName", UserName);
    put(text, "DisplayName", DisplayName);
    put(text, "EditLog", flag(mPermissions.EditLog));
    put(text, "RemEditOnAirHour", flag(mPermissions.RemEditOnAirHour));
    return text.mid(1);
}

bool cUser::operator==(const cUser& other) const
{
    return UserGUID == other.UserGUID && LoginName == other.LoginName && UserName == other.UserName &&
           DisplayName == other.DisplayName && mPermissions == other.mPermissions;
}
