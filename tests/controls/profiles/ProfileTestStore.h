// Helpers of the profile tests: a clean profile store and direct looks at the
// machine hive behind it.
#pragma once

#include "platform/os/RegistryStore.h"

#include <QString>
#include <QStringList>

namespace profiletest {

inline std::string s(const QString& text)
{
    return text.toStdString();
}

// Removes everything the tests may have stored under the maker's key.
inline void clearStore()
{
    kzos::RegistryStore::global().deleteKey(kzos::Hive::Machine, "SOFTWARE\\Kestrane");
}

inline void putString(const QString& key, const QString& name, const QString& value)
{
    kzos::RegistryStore::global().writeString(kzos::Hive::Machine, s(key), s(name), s(value));
}

inline void putDword(const QString& key, const QString& name, uint32_t value)
{
    kzos::RegistryStore::global().writeDword(kzos::Hive::Machine, s(key), s(name), value);
}

inline bool keyExists(const QString& key)
{
    return kzos::RegistryStore::global().keyExists(kzos::Hive::Machine, s(key));
}

inline QString readString(const QString& key, const QString& name)
{
    auto value = kzos::RegistryStore::global().readString(kzos::Hive::Machine, s(key), s(name));
    return value ? QString::fromStdString(*value) : QString();
}

inline int readSwitch()
{
    auto value = kzos::RegistryStore::global().readDword(kzos::Hive::Machine, "SOFTWARE\\Kestrane\\Profiles",
                                                         "EnableMultipleProfiles");
    return value ? int(*value) : -1;
}

// Creates profiles with descriptions, in order.
inline void addProfiles(const QStringList& names)
{
    for (const QString& name : names)
        putString("SOFTWARE\\Kestrane\\Profiles\\" + name, "ProfileDescription", name + " desc");
}

inline QStringList numbered(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << QStringLiteral("P%1").arg(i);
    return names;
}

} // namespace profiletest
