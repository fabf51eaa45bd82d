// The protocol's texts through the general library's readers and builders.
#include "net/ChannelText.h"

#include "platform/gadwall/cDateTimeFunctions.h"
#include "platform/os/VbNumbers.h"
#include "general/kzGeneral.h"

namespace chtext {

QString readAttribute(const QString& text, const QString& name, bool unescape)
{
    return kzGeneral::GetParameterValueEx(text, name, QStringLiteral("="), unescape, QStringLiteral(" "),
                                          true);
}

double valueOf(const QString& text)
{
    return kzos::Val(text);
}

int32_t wholeOf(const QString& text)
{
    return kzos::roundToInt32(kzos::Val(text)).value_or(0);
}

QString formatISODateTime(const kzos::tySplitDate& date)
{
    return kzGeneral::FormatISODateTime(date);
}

kzos::tySplitDate isoTextToSplitDate(const QString& text)
{
    return cDateTimeFunctions::TextToSplitDate(text);
}

kzos::tySplitDate protocolTextToSplitDate(const QString& text)
{
    return cDateTimeFunctions::ProtocolTextToSplitDate(text);
}

QString splitDateToProtocolText(const kzos::tySplitDate& date)
{
    return formatISODateTime(date);
}

} // namespace chtext
