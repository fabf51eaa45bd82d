// The profile store's outside services.
#include "controls/profiles/ProfileServices.h"

#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/gadwall/cRegistryFunctions.h"
#include "platform/os/VbUnits.h"
#include "general/kzGeneral.h"
#include "general/modGoodInputBox.h"

namespace ProfileServices {

namespace {

constexpr uint32_t kRoot = cRegistryFunctions::HKEY_LOCAL_MACHINE_ROOT;

} // namespace

QString getString(const QString& key, const QString& name)
{
    return cRegistryFunctions::GetRegistryString(kRoot, key, name, QString());
}

int32_t getLong(const QString& key, const QString& name)
{
    return cRegistryFunctions::GetRegistryLong(kRoot, key, name, 0);
}

bool saveString(const QString& key, const QString& name, const QString& value)
{
    const bool ok = cRegistryFunctions::SaveRegistryString(kRoot, key, name, value);
    if (!ok)
        trace(QStringLiteral("Profile store: value ") + name + QStringLiteral(" not written under ") + key);
    return ok;
}

bool saveLong(const QString& key, const QString& name, int32_t value)
{
    const bool ok = cRegistryFunctions::SaveRegistryLong(kRoot, key, name, value);
    if (!ok)
        trace(QStringLiteral("Profile store: value ") + name + QStringLiteral(" not written under ") + key);
    return ok;
}

QStringList subKeys(const QString& key)
{
    return cRegistryFunctions::GetRegistrySubKeys(kRoot, key);
}

bool deleteKey(const QString& key)
{
    const bool ok = cRegistryFunctions::DeleteRegistryKey(kRoot, key);
    if (!ok)
        trace(QStringLiteral("Profile store: key not deleted: ") + key);
    return ok;
}

QString iniString(const QString& section, const QString& key, const QString& file)
{
    return cRegistryFunctions::GetIniString(section, key, QString(), file);
}

void settleTrace()
{
    kzGeneral::InitDebugMode();
}

void trace(const QString& message)
{
    kzGeneral::WriteDebugLog(message, kzGeneral::dlNormal);
}

int twipsToPixels(int twips)
{
    return kzos::twipsToPixels(twips);
}

QString alphaNumericOnly(const QString& text)
{
    return cGeneralFunctions::AlphaNumericOnly(text, 2);
}

bool askNewProfileName(QWidget* owner, QString& typed)
{
    return modGoodInputBox::GoodInputBox(QStringLiteral("What is the name for the new Profile?"),
                                         QStringLiteral("Create New Profile"), QString(), 20, typed, owner,
                                         QString(), true, static_cast<int32_t>(0x8000000F));
}

} // namespace ProfileServices
