// The registry and INI service object.
#include "platform/gadwall/cRegistryFunctions.h"

#include "platform/os/IniFile.h"
#include "platform/os/RegistryStore.h"

namespace {

// Qt text goes to the store as UTF-8, and results come back through fromStdString, which also
// reads UTF-8, so names and texts outside ASCII survive both ways.
std::string utf8(const QString& text)
{
    return text.toStdString();
}

} // namespace

// A Root that maps to no hive gives false, and the && keeps the store from being asked at all.
bool cRegistryFunctions::KeyExists(uint32_t Root, const QString& Key)
{
    const auto hive = kzos::hiveFromRoot(Root);
    return hive && kzos::RegistryStore::global().keyExists(*hive, utf8(Key));
}

QString cRegistryFunctions::GetRegistryString(uint32_t Root, const QString& Key, const QString& Value,
                                              const QString& Default)
{
    const auto hive = kzos::hiveFromRoot(Root);
    if (!hive)
        return Default;
    const auto text = kzos::RegistryStore::global().readString(*hive, utf8(Key), utf8(Value));
    // The test is for presence, not content: a stored empty string is returned as an empty string,
    // not as Default.
    return text ? QString::fromStdString(*text) : Default;
}

int32_t cRegistryFunctions::GetRegistryLong(uint32_t Root, const QString& Key, const QString& Value,
                                            int32_t Default)
{
    const auto hive = kzos::hiveFromRoot(Root);
    if (!hive)
        return Default;
    const auto number = kzos::RegistryStore::global().readDword(*hive, utf8(Key), utf8(Value));
    // The stored number is unsigned, so 0xFFFFFFFF comes back as -1. A stored 0 counts as found
    // and does not select Default.
    return number ? static_cast<int32_t>(*number) : Default;
}

bool cRegistryFunctions::SaveRegistryString(uint32_t Root, const QString& Key, const QString& Value,
                                            const QString& Text, bool* Result)
{
    const auto hive = kzos::hiveFromRoot(Root);
    // An unknown Root counts as a failed write; nothing is sent to the store.
    const bool ok =
        hive && kzos::RegistryStore::global().writeString(*hive, utf8(Key), utf8(Value), utf8(Text));
    // Result may be null. When given, it is set on failure as well as on success.
    if (Result)
        *Result = ok;
    return ok;
}

bool cRegistryFunctions::SaveRegistryLong(uint32_t Root, const QString& Key, const QString& Value,
                                          int32_t Number, bool* Result)
{
    const auto hive = kzos::hiveFromRoot(Root);
    // The cast keeps the bit pattern, so -1 is stored as 0xFFFFFFFF and GetRegistryLong turns it
    // back into -1.
    const bool ok = hive && kzos::RegistryStore::global().writeDword(*hive, utf8(Key), utf8(Value),
                                                                     static_cast<uint32_t>(Number));
    if (Result)
        *Result = ok;
    return ok;
}

QStringList cRegistryFunctions::GetRegistrySubKeys(uint32_t Root, const QString& Key)
{
    QStringList names;
    const auto hive = kzos::hiveFromRoot(Root);
    // An unknown Root gives the same empty list as a missing key, so callers cannot tell the two
    // apart.
    if (!hive)
        return names;
    for (const std::string& name : kzos::RegistryStore::global().subKeys(*hive, utf8(Key)))
        names << QString::fromStdString(name);
    return names;
}

bool cRegistryFunctions::DeleteRegistryKey(uint32_t Root, const QString& Key)
{
    const auto hive = kzos::hiveFromRoot(Root);
    // False here also covers a Root that names no hive.
    return hive && kzos::RegistryStore::global().deleteKey(*hive, utf8(Key));
}

bool cRegistryFunctions::DeleteRegistryValue(uint32_t Root, const QString& Key, const QString& Value)
{
    const auto hive = kzos::hiveFromRoot(Root);
    return hive && kzos::RegistryStore::global().deleteValue(*hive, utf8(Key), utf8(Value));
}

QString cRegistryFunctions::GetIniString(const QString& Section, const QString& Key, const QString& Default,
                                         const QString& File)
{
    // The INI reader takes the file first, unlike this method, so keep the order when changing
    // either call.
    return kzos::ini::readString(File, Section, Key, Default);
}
