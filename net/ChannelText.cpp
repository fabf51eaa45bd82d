// The protocol's texts through the general library's readers and builders.
#include "net/ChannelText.h"

#include "shell/kzGeneral.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <cmath>
#include <limits>

namespace chtext {

QString readAttribute(const QString& text, const QString& name, bool unescape)
{
    return kzGeneral::GetParameterValueEx(text, name, QStringLiteral("="), unescape, QStringLiteral(" "),
                                          true);
}

double valueOf(const QString& text)
{
    static const QRegularExpression kLeading(
        QStringLiteral("^\\s*([-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?)"));
    const QRegularExpressionMatch m = kLeading.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

int32_t wholeOf(const QString& text)
{
    const double v = std::nearbyint(valueOf(text));
    if (!(v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()))
        return 0;
    return static_cast<int32_t>(v);
}

QString formatISODateTime(const kzos::tySplitDate& date)
{
    return kzGeneral::FormatISODateTime(date);
}

kzos::tySplitDate isoTextToSplitDate(const QString& text)
{
    const QDateTime dt = QDateTime::fromString(text.trimmed().left(19), Qt::ISODate);
    if (!dt.isValid())
        return {};
    return kzos::splitDate(dt);
}

kzos::tySplitDate protocolTextToSplitDate(const QString& text)
{
    return isoTextToSplitDate(text);
}

QString splitDateToProtocolText(const kzos::tySplitDate& date)
{
    return formatISODateTime(date);
}

} // namespace chtext
