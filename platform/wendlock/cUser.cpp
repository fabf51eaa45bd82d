// The logged-in user and the vcard text form.
#include "platform/wendlock/cUser.h"

#include "general/kzGeneral.h"
#include "platform/gadwall/cGeneralFunctions.h"

#include <limits>

namespace {

void put(QString& text, const char* name, const QString& value)
{
    text = cGeneralFunctions::AddParameter(text, QLatin1String(name), value, QStringLiteral("="), true,
                                           QStringLiteral(" "));
}

void put(QString& text, const char* name, bool value)
{
    put(text, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void put(QString& text, const char* name, int32_t value)
{
    put(text, name, QString::number(value));
}

void put(QString& text, const char* name, float value)
{
    put(text, name, cGeneralFunctions::DoubleToString(value));
}

using Entries = QList<kzGeneral::tyAttribute>;

QString get(const Entries& text, const char* name)
{
    return kzGeneral::AttributeValue(text, QString::fromLatin1(name));
}

bool getFlag(const Entries& text, const char* name)
{
    return get(text, name).toInt() != 0;
}

int32_t getNumber(const Entries& text, const char* name)
{
    return get(text, name).toInt();
}

float getSingle(const Entries& text, const char* name)
{
    float v = 0;
    cGeneralFunctions::StringToSingle(get(text, name), v);
    return v;
}

} // namespace

cUser::cUser(QObject* parent) : QObject(parent)
{
    mPreferences.Changed = [this](const QString& name) { emit PreferencesChanged(kAllApplications, name); };
}

void cUser::SetPermissions(const cUserPermissions& permissions, const cUserAudioPermissions& audioPermissions)
{
    if (permissions == mPermissions && audioPermissions == mAudioPermissions)
        return;
    mPermissions = permissions;
    mAudioPermissions = audioPermissions;
    emit PermissionsChanged(kAllApplications, QString());
}

void cUser::LoadVCard(const QString& VCard)
{
    const Entries entries = kzGeneral::ReadAttributes(VCard);
    UserGUID = get(entries, "UserGUID");
    LoginName = get(entries, "LoginName");
    UserName = get(entries, "UserName");
    DisplayName = get(entries, "DisplayName");
    cUserPermissions rights;
    rights.EditLog = getFlag(entries, "EditLog");
    rights.RemEditOnAirHour = getFlag(entries, "RemEditOnAirHour");
    cUserAudioPermissions audio;
    audio.FadeOnStopButton = getFlag(entries, "FadeOnStopButton");
    audio.FadeOnStopKey = getFlag(entries, "FadeOnStopKey");
    audio.StopFadeTime = getSingle(entries, "StopFadeTime");
    audio.LevelTriggerMode = getNumber(entries, "LevelTriggerMode");
    audio.LevelTriggerPercent = getSingle(entries, "LevelTriggerPercent");
    audio.LastRecordedCart = getNumber(entries, "LastRecordedCart");
    SetPermissions(rights, audio);
    if (mPreferences.LoadFromText(get(entries, "Preferences")))
        emit PreferencesChanged(kAllApplications, QString());
}

QString cUser::VCard() const
{
    QString text;
    put(text, "UserGUID", UserGUID);
    put(text, "LoginName", LoginName);
    put(text, "UserName", UserName);
    put(text, "DisplayName", DisplayName);
    put(text, "EditLog", mPermissions.EditLog);
    put(text, "RemEditOnAirHour", mPermissions.RemEditOnAirHour);
    put(text, "FadeOnStopButton", mAudioPermissions.FadeOnStopButton);
    put(text, "FadeOnStopKey", mAudioPermissions.FadeOnStopKey);
    put(text, "StopFadeTime", mAudioPermissions.StopFadeTime);
    put(text, "LevelTriggerMode", mAudioPermissions.LevelTriggerMode);
    put(text, "LevelTriggerPercent", mAudioPermissions.LevelTriggerPercent);
    put(text, "LastRecordedCart", mAudioPermissions.LastRecordedCart);
    put(text, "Preferences", mPreferences.SaveToText());
    return text.mid(1);
}

bool cUser::operator==(const cUser& other) const
{
    return UserGUID == other.UserGUID && LoginName == other.LoginName && UserName == other.UserName &&
           DisplayName == other.DisplayName && mPermissions == other.mPermissions &&
           mAudioPermissions == other.mAudioPermissions && mPreferences == other.mPreferences;
}
