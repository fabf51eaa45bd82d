#include "shell/cAudioSettings.h"

#include "platform/gadwall/cRegistryFunctions.h"
#include "shell/frmAudioSettings.h"

namespace {
constexpr uint32_t kMachine = cRegistryFunctions::HKEY_LOCAL_MACHINE_ROOT;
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
    NumberPlayers = static_cast<int16_t>(std::clamp(
        cRegistryFunctions::GetRegistryLong(kMachine, key, QStringLiteral("NumberPlayers"), 0), 0, 32));
    for (int16_t p = 1; p <= NumberPlayers; ++p) {
        const QString player = QStringLiteral("Player%1").arg(p);
        mDevices[p] =
            cRegistryFunctions::GetRegistryLong(kMachine, key, player + QStringLiteral("Device"), 0);
        mDeviceNames[p] = cRegistryFunctions::GetRegistryString(
            kMachine, key, player + QStringLiteral("DeviceName"), QString());
    }
    return true;
}

bool cAudioSettings::SaveProfile() const
{
    const QString key = ProfileKey(mProfileName.isEmpty() ? QStringLiteral("Wrenfield") : mProfileName);
    bool ok =
        cRegistryFunctions::SaveRegistryLong(kMachine, key, QStringLiteral("NumberPlayers"), NumberPlayers);
    for (int16_t p = 1; p <= NumberPlayers; ++p) {
        const QString player = QStringLiteral("Player%1").arg(p);
        ok = cRegistryFunctions::SaveRegistryLong(kMachine, key, player + QStringLiteral("Device"),
                                                  PlayerDevice(p)) &&
             ok;
        ok = cRegistryFunctions::SaveRegistryString(kMachine, key, player + QStringLiteral("DeviceName"),
                                                    PlayerDeviceName(p)) &&
             ok;
    }
    return ok;
}

bool cAudioSettings::EditSettings(int32_t&, QWidget* Owner)
{
    frmAudioSettings dialog(Owner);
    dialog.LoadSettings(*this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.SaveSettings(*this);
    SaveProfile();
    return true;
}
