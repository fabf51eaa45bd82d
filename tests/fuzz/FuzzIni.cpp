// INI files come from the user's disk and from connection files mailed around.
#include "platform/os/IniFile.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kzos::ini::IniDocument doc;
    doc.parse(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    for (const QString& section : doc.sectionNames())
        for (const QString& key : doc.keyNames(section))
            (void)doc.value(section, key);
    // What we write must read back the same.
    const QByteArray once = doc.serialize();
    kzos::ini::IniDocument again;
    again.parse(once);
    if (again.serialize() != once)
        __builtin_trap();
    return 0;
}
