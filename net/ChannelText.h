// The attribute, number and date texts of the command protocol, as both the
// channel and the station peer write and read them. Thin forwarders to the
// general library, so the two sides agree by construction.
#pragma once

#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/OleDate.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>

namespace chtext {

// Appends " name=value" with the value escaped.
inline QString addParameter(const QString& text, const QString& name, const QString& value)
{
    return cGeneralFunctions::AddParameter(text, name, value, QStringLiteral("="), true, QStringLiteral(" "));
}

// Appends " name=value" unescaped, quoted when it holds a blank, "=" or a quote;
// for the attributes the other side reads raw.
inline QString addRawParameter(const QString& text, const QString& name, const QString& value)
{
    return cGeneralFunctions::AddParameter(text, name, value, QStringLiteral("="), false,
                                           QStringLiteral(" "));
}

// The value of the first attribute called name ("" when absent), unescaped unless raw.
QString readAttribute(const QString& text, const QString& name, bool unescape = true);

// The value of name inside text replaced, unescaped as a file path is.
inline QString replaceParameter(const QString& text, const QString& name, const QString& value)
{
    return cGeneralFunctions::ReplaceParameter(text, name, value, QStringLiteral("="), false);
}

// The leading number of a text (0 when it starts with none).
double valueOf(const QString& text);
// The leading number rounded half to even into 32 bits.
int32_t wholeOf(const QString& text);

inline QString doubleToString(double value)
{
    return cGeneralFunctions::DoubleToString(value);
}

inline double stringToDouble(const QString& text)
{
    double result = 0;
    cGeneralFunctions::StringToDouble(text, result);
    return result;
}

inline float stringToSingle(const QString& text)
{
    float result = 0;
    cGeneralFunctions::StringToSingle(text, result);
    return result;
}

// A reply's date-time text as a split date (zero when unreadable), and the text the server writes.
kzos::tySplitDate protocolTextToSplitDate(const QString& text);
QString splitDateToProtocolText(const kzos::tySplitDate& date);
// "yyyy-mm-ddThh:mm:ss", and back.
QString formatISODateTime(const kzos::tySplitDate& date);
kzos::tySplitDate isoTextToSplitDate(const QString& text);

} // namespace chtext
