// Field values of the model classes as attribute values.
#include "platform/sorrel/ModelText.h"

#include "general/kzGeneral.h"
#include "platform/gadwall/cGeneralFunctions.h"

#include <charconv>
#include <limits>

namespace kzsorrel {

namespace {

// The whole text as a number of type T, in the C locale.
template <class T> bool parseNumber(QStringView s, T& out)
{
    if (s.isEmpty())
        return false;
    // Short texts (every number written here) go through a buffer on the stack.
    char small[64];
    QByteArray large;
    const char* begin = small;
    if (s.size() < qsizetype(sizeof small)) {
        for (qsizetype i = 0; i < s.size(); ++i) {
            const char16_t c = s[i].unicode();
            small[i] = c < 128 ? static_cast<char>(c) : '?';
        }
    } else {
        large = s.toLatin1();
        begin = large.constData();
    }
    const char* end = begin + s.size();
    T v{};
    const auto r = std::from_chars(begin, end, v);
    if (r.ec != std::errc() || r.ptr != end)
        return false;
    out = v;
    return true;
}

template <class T> void fromInteger(const QString& s, T& v)
{
    int64_t wide = 0;
    if (parseNumber(s, wide) && wide >= std::numeric_limits<T>::min() &&
        wide <= std::numeric_limits<T>::max())
        v = static_cast<T>(wide);
}

template <class T> QString shortest(T v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, r.ptr - buf);
}

} // namespace

void putValue(QString& text, const QString& name, const QString& value)
{
    text = cGeneralFunctions::AddParameter(text, name, value, QStringLiteral("="), true, QStringLiteral(" "));
}

QString escape(const QString& value)
{
    return cGeneralFunctions::EscapeText(value);
}

QString unescape(const QString& value)
{
    return cGeneralFunctions::UnescapeText(value);
}

// A text with escapes is unescaped first.
template <class T> bool viewNumber(QStringView escaped, T& v)
{
    if (escaped.contains(QLatin1Char('%')))
        return parseNumber(QStringView(unescape(escaped)), v);
    return parseNumber(escaped, v);
}

bool numberFromView(QStringView escaped, int64_t& v)
{
    return viewNumber(escaped, v);
}
bool numberFromView(QStringView escaped, double& v)
{
    return viewNumber(escaped, v);
}
bool numberFromView(QStringView escaped, float& v)
{
    return viewNumber(escaped, v);
}

QString unescape(QStringView value)
{
    return cGeneralFunctions::UnescapeText(value);
}

QString toText(const QString& v)
{
    return v;
}
QString toText(bool v)
{
    return v ? QStringLiteral("1") : QStringLiteral("0");
}
QString toText(int16_t v)
{
    return QString::number(v);
}
QString toText(int32_t v)
{
    return QString::number(v);
}
QString toText(float v)
{
    return shortest(v);
}
QString toText(double v)
{
    return shortest(v);
}
QString toText(const kzos::tySplitDate& v)
{
    return QString::number(v.day) + QLatin1Char(';') + shortest(v.seconds);
}
QString toText(const QList<int32_t>& v)
{
    QStringList parts;
    for (int32_t n : v)
        parts << QString::number(n);
    return parts.join(QLatin1Char(';'));
}

void fromText(const QString& s, QString& v)
{
    v = s;
}
void fromText(const QString& s, bool& v)
{
    int64_t n = 0;
    if (parseNumber(s, n))
        v = n != 0;
}
void fromText(const QString& s, int16_t& v)
{
    fromInteger(s, v);
}
void fromText(const QString& s, int32_t& v)
{
    fromInteger(s, v);
}
void fromText(const QString& s, float& v)
{
    parseNumber(s, v);
}
void fromText(const QString& s, double& v)
{
    parseNumber(s, v);
}
void fromText(const QString& s, kzos::tySplitDate& v)
{
    const qsizetype semi = s.indexOf(QLatin1Char(';'));
    if (semi < 0)
        return;
    kzos::tySplitDate d;
    if (parseNumber(s.left(semi), d.day) && parseNumber(s.mid(semi + 1), d.seconds))
        v = d;
}
void fromText(const QString& s, QList<int32_t>& v)
{
    if (s.isEmpty())
        return;
    QList<int32_t> list;
    for (const QString& part : s.split(QLatin1Char(';'))) {
        int32_t n = 0;
        if (!parseNumber(part, n))
            return;
        list << n;
    }
    v = list;
}

} // namespace kzsorrel
