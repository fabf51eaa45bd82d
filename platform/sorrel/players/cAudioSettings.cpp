#include "platform/sorrel/players/cAudioSettings.h"

#include "platform/gadwall/cRegistryFunctions.h"

#include <algorithm>

namespace {
constexpr uint32_t kMachine = cRegistryFunctions::HKEY_LOCAL_MACHINE_ROOT;

QString playerKey(int16_t p, const char* name)
{
    return QStringLiteral("Player%1").arg(p) + QLatin1String(name);
}
} // namespace

QString cAudioSettings::PlayerCaption(int16_t Player) const
{
    const QString c = mCaptions.value(Player);
    return c.isEmpty() ? QStringLiteral("Player %1").arg(Player) : c;
}

int16_t cAudioSettings::ShownPlayerCount(bool IncludeShown) const
{
    int16_t n = 0;
    for (int16_t p = 1; p <= NumberPlayers; ++p)
        if (PlayerAlwaysShown(p) || (IncludeShown && PlayerShown(p)))
            ++n;
    return n;
}

void cAudioSettings::ApplyBuiltInDefaults()
{
    DefaultsOptionA = 0;
    NumberPlayers = std::max<int16_t>(3, NumberPlayers);
    // Every kernel gets the same default: the sound server's default output.
    Windows6AudioMode = true;
    for (int16_t p = 1; p <= NumberPlayers; ++p)
        setPlayerDevice(p, kDefaultDevice);
    DefaultsOptionB = 0;
}

QString cAudioSettings::ProfileKey(const QString& ProfileName)
{
    return QStringLiteral("Software\\Kestrane\\AudioSettings\\Profiles\\") + ProfileName;
}

bool cAudioSettings::LoadProfile(const QString& ProfileName, int32_t, int32_t)
{
    mProfileName = ProfileName;
    const QString key = ProfileKey(ProfileName);
    if (!cRegistryFunctions::KeyExists(kMachine, key))
        return false;
    auto getLong = [&](const QString& name, int32_t fallback) {
        return cRegistryFunctions::GetRegistryLong(kMachine, key, name, fallback);
    };
    auto getText = [&](const QString& name) {
        return cRegistryFunctions::GetRegistryString(kMachine, key, name, QString());
    };
    NumberPlayers = static_cast<int16_t>(std::clamp(getLong(QStringLiteral("NumberPlayers"), 0), 0, 32));
    PlayerVolume = static_cast<int16_t>(std::clamp(getLong(QStringLiteral("PlayerVolume"), 100), 0, 100));
    PreviewPlayer = static_cast<int16_t>(std::clamp(getLong(QStringLiteral("PreviewPlayer"), 0), 0, 32));
    HookPlayer = static_cast<int16_t>(std::clamp(getLong(QStringLiteral("HookPlayer"), 0), 0, 32));
    PreviewDeviceName = getText(QStringLiteral("PreviewDeviceName"));
    RecordDeviceName = getText(QStringLiteral("RecordDeviceName"));
    for (int16_t p = 1; p <= NumberPlayers; ++p) {
        mDevices[p] = getLong(playerKey(p, "Device"), 0);
        mDeviceNames[p] = getText(playerKey(p, "DeviceName"));
        mColours[p] = getLong(playerKey(p, "Colour"), -1);
        mCaptions[p] = getText(playerKey(p, "Caption"));
        mOnDemand[p] = getLong(playerKey(p, "OnDemand"), 0) != 0;
    }
    return true;
}

bool cAudioSettings::SaveProfile() const
{
    const QString key = ProfileKey(mProfileName.isEmpty() ? QStringLiteral("Wrenfield") : mProfileName);
    bool ok = true;
    auto putLong = [&](const QString& name, int32_t value) {
        ok = cRegistryFunctions::SaveRegistryLong(kMachine, key, name, value) && ok;
    };
    auto putText = [&](const QString& name, const QString& value) {
        ok = cRegistryFunctions::SaveRegistryString(kMachine, key, name, value) && ok;
    };
    putLong(QStringLiteral("NumberPlayers"), NumberPlayers);
    putLong(QStringLiteral("PlayerVolume"), PlayerVolume);
    putLong(QStringLiteral("PreviewPlayer"), PreviewPlayer);
    putLong(QStringLiteral("HookPlayer"), HookPlayer);
    putText(QStringLiteral("PreviewDeviceName"), PreviewDeviceName);
    putText(QStringLiteral("RecordDeviceName"), RecordDeviceName);
    for (int16_t p = 1; p <= NumberPlayers; ++p) {
        putLong(playerKey(p, "Device"), PlayerDevice(p));
        putText(playerKey(p, "DeviceName"), PlayerDeviceName(p));
        putLong(playerKey(p, "Colour"), PlayerColour(p));
        putText(playerKey(p, "Caption"), mCaptions.value(p));
        putLong(playerKey(p, "OnDemand"), PlayerAlwaysShown(p) ? 0 : 1);
    }
    return ok;
}
