// Private to the model classes: their fields to and from attribute values,
// built and read by the same helpers as the wire.
#pragma once

#include "general/kzGeneral.h"
#include "platform/os/OleDate.h"
#include "platform/sorrel/tyIndexed.h"

#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>

namespace kzsorrel {

// One attribute, escaped, appended as " name=value".
void putValue(QString& text, const QString& name, const QString& value);
// The escaped form of a value, as it stands after "name=".
QString escape(const QString& value);
QString unescape(const QString& value);
QString unescape(QStringView value);

QString toText(const QString& v);
QString toText(bool v);
QString toText(int16_t v);
QString toText(int32_t v);
QString toText(float v);
QString toText(double v);
QString toText(const kzos::tySplitDate& v);
QString toText(const QList<int32_t>& v);

// Each leaves the field as it was when the text is empty or not of its type.
void fromText(const QString& s, QString& v);
void fromText(const QString& s, bool& v);
void fromText(const QString& s, int16_t& v);
void fromText(const QString& s, int32_t& v);
void fromText(const QString& s, float& v);
void fromText(const QString& s, double& v);
void fromText(const QString& s, kzos::tySplitDate& v);
void fromText(const QString& s, QList<int32_t>& v);

template <class T> void putField(QString& text, const QString& name, const T& v)
{
    putValue(text, name, toText(v));
}

// Indexed fields go one attribute an index: Artist1, Artist2, ...
template <class T, int N> void putField(QString& text, const QString& name, const tyIndexed<T, N>& v)
{
    for (int i = 1; i <= N; ++i)
        putField(text, name + QString::number(i), v(i));
}

// A number straight from its escaped text: numbers hold no escapes, so most
// need no copy. Leaves v as it was when the text is not of its type.
bool numberFromView(QStringView escaped, int64_t& v);
bool numberFromView(QStringView escaped, double& v);
bool numberFromView(QStringView escaped, float& v);

template <class T> void fieldFromView(QStringView escaped, T& v)
{
    if constexpr (std::is_same_v<T, bool>) {
        int64_t n = 0;
        if (numberFromView(escaped, n))
            v = n != 0;
    } else if constexpr (std::is_integral_v<T>) {
        int64_t n = 0;
        if (numberFromView(escaped, n) && n >= std::numeric_limits<T>::min() &&
            n <= std::numeric_limits<T>::max())
            v = static_cast<T>(n);
    } else if constexpr (std::is_floating_point_v<T>) {
        numberFromView(escaped, v);
    } else if constexpr (std::is_same_v<T, kzos::tySplitDate>) {
        // "day;seconds", as toText writes it; an escaped text goes the long way.
        if (escaped.contains(QLatin1Char('%'))) {
            fromText(unescape(escaped), v);
            return;
        }
        const qsizetype semi = escaped.indexOf(QLatin1Char(';'));
        int64_t day = 0;
        float seconds = 0;
        if (semi >= 0 && numberFromView(escaped.first(semi), day) &&
            numberFromView(escaped.sliced(semi + 1), seconds) && day >= std::numeric_limits<int32_t>::min() &&
            day <= std::numeric_limits<int32_t>::max())
            v = kzos::tySplitDate{static_cast<int32_t>(day), seconds};
    } else {
        fromText(unescape(escaped), v);
    }
}

// Names compare without regard to case; they are ASCII nearly always, so that
// case is settled here and anything else goes to Qt's full folding.
inline bool sameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        if (x >= 128 || y >= 128)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y)
            return false;
    }
    return true;
}

// The fields a model class reads from its text form, by name. A text is split
// into its entries once and each entry goes to its field: unknown names are
// skipped, the first entry of a name counts (as with GetParameterValueEx).
template <class Obj> class tyFieldTable {
public:
    // Setter gets the value as it stands in the text, still escaped.
    using Setter = std::function<void(Obj&, QStringView)>;

    void add(const QString& name, Setter set)
    {
        const int id = static_cast<int>(mSetters.size());
        mNames.append(name);
        mSetters.append(std::move(set));
        mBuckets[hashOf(name) % kBuckets].append(id);
    }
    template <class T> void field(const QString& name, T Obj::*member)
    {
        add(name, [member](Obj& o, QStringView s) { fieldFromView(s, o.*member); });
    }
    template <class T, int N> void field(const QString& name, tyIndexed<T, N> Obj::*member)
    {
        for (int i = 1; i <= N; ++i)
            add(name + QString::number(i),
                [member, i](Obj& o, QStringView s) { fieldFromView(s, (o.*member)(i)); });
    }

    // Entries the table does not name go to other, when given.
    void read(QStringView text, Obj& obj,
              const std::function<void(const kzGeneral::tyAttributeView&)>& other = {}) const
    {
        QVarLengthArray<bool, 256> seen(mSetters.size());
        std::fill(seen.begin(), seen.end(), false);
        for (const kzGeneral::tyAttributeView& a : kzGeneral::SplitAttributes(text)) {
            const int id = find(a.Name);
            if (id < 0) {
                if (other)
                    other(a);
                continue;
            }
            if (seen[id])
                continue;
            seen[id] = true;
            mSetters[id](obj, a.Value);
        }
    }

private:
    static constexpr size_t kBuckets = 257;

    // Without regard to case, and without a copy of the name.
    static size_t hashOf(QStringView name)
    {
        size_t h = 14695981039346656037ull;
        for (const QChar c : name) {
            char16_t u = c.unicode();
            if (u >= 'A' && u <= 'Z')
                u += 'a' - 'A';
            else if (u >= 128)
                u = c.toCaseFolded().unicode();
            h = (h ^ u) * 1099511628211ull;
        }
        return h;
    }
    int find(QStringView name) const
    {
        for (const int id : mBuckets[hashOf(name) % kBuckets])
            if (sameName(name, mNames[id]))
                return id;
        return -1;
    }

    QList<QString> mNames;
    QList<Setter> mSetters;
    std::array<QList<int>, kBuckets> mBuckets;
};

inline bool sameField(const kzos::tySplitDate& a, const kzos::tySplitDate& b)
{
    return a.day == b.day && a.seconds == b.seconds;
}

template <class T> bool sameField(const T& a, const T& b)
{
    return a == b;
}

// Owned objects compare by value: both absent, or both present and equal.
template <class T> bool sameField(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b)
{
    return a == b || (a && b && *a == *b);
}

// Only fields away from their creation value are written: reading starts from
// a new object, so the text stays short and still reads back whole.
template <class T> void putChanged(QString& text, const QString& name, const T& v, const T& def)
{
    if (!sameField(v, def))
        putField(text, name, v);
}

template <class T, int N>
void putChanged(QString& text, const QString& name, const tyIndexed<T, N>& v, const tyIndexed<T, N>& def)
{
    for (int i = 1; i <= N; ++i)
        if (!sameField(v(i), def(i)))
            putField(text, name + QString::number(i), v(i));
}

} // namespace kzsorrel
