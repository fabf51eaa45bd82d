// The registry and INI service object over the platform's registry store and
// INI engine. Roots are the handle numbers the callers pass (&H80000001 the
// current user, &H80000002 the local machine); key and value names compare
// without regard to case.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

class cRegistryFunctions {
public:
    static constexpr uint32_t HKEY_CURRENT_USER_ROOT = 0x80000001u;
    static constexpr uint32_t HKEY_LOCAL_MACHINE_ROOT = 0x80000002u;

    static bool KeyExists(uint32_t Root, const QString& Key);
    // Default when the key or value is missing or of another type.
    static QString GetRegistryString(uint32_t Root, const QString& Key, const QString& Value,
                                     const QString& Default = QString());
    static int32_t GetRegistryLong(uint32_t Root, const QString& Key, const QString& Value,
                                   int32_t Default = 0);
    // Missing keys on the path are created. Result (and the return value) is
    // false when the store could not be written.
    static bool SaveRegistryString(uint32_t Root, const QString& Key, const QString& Value,
                                   const QString& Text, bool* Result = nullptr);
    static bool SaveRegistryLong(uint32_t Root, const QString& Key, const QString& Value, int32_t Number,
                                 bool* Result = nullptr);
    // Names of the direct sub-keys, in the store's order; empty when the key
    // is missing. A list, so a name holding "|" stays whole.
    static QStringList GetRegistrySubKeys(uint32_t Root, const QString& Key);
    // The key with everything below it; a missing key is no error.
    static bool DeleteRegistryKey(uint32_t Root, const QString& Key);
    static bool DeleteRegistryValue(uint32_t Root, const QString& Key, const QString& Value);

    // Default when the file, section or key is missing.
    static QString GetIniString(const QString& Section, const QString& Key, const QString& Default,
                                const QString& File);
};
