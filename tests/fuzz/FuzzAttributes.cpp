// Attribute lists arrive from the server on every reply line.
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/Cp1252.h"
#include "general/kzGeneral.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // First line: the key to look up; the rest: the list.
    const qsizetype nl = bytes.indexOf('\n');
    const QString key = kzos::fromCp1252(nl < 0 ? QByteArray() : bytes.left(nl));
    const QString text = kzos::fromCp1252(nl < 0 ? bytes : bytes.mid(nl + 1));
    (void)kzGeneral::GetParameterValue(text, key);
    (void)kzGeneral::GetParameterValueEx(text, key);
    (void)kzGeneral::GetParameterValueEx(text, key, QStringLiteral(">"), false, QString(), false);
    (void)cGeneralFunctions::UnescapeText(text);
    (void)kzGeneral::AttributeValue(kzGeneral::ReadAttributes(text), key);
    // Any value we build must be found again, unchanged.
    if (!key.isEmpty() && !key.contains(QLatin1Char(' ')) && !key.contains(QLatin1Char('='))) {
        const QString list = cGeneralFunctions::AddParameter(QString(), key, text);
        if (kzGeneral::GetParameterValueEx(list, key) != text ||
            kzGeneral::AttributeValue(kzGeneral::ReadAttributes(list), key) != text)
            __builtin_trap();
    }
    return 0;
}
