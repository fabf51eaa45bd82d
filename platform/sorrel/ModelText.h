// Private to the model classes: their fields to and from attribute values,
// built and read by the same helpers as the wire.
#pragma once

#include "general/kzGeneral.h"
#include "platform/os/OleDate.h"
#include "platform/sorrel/tyIndexed.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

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

// The fields a model class reads from its text form, by name. A text is split
// into its entries once and each entry goes to its field: unknown names are
// skipped, the first entry of a name counts (as with GetParameterValueEx).
template <class Obj> class tyFieldTable {
public:
    using Setter = std::function<void(Obj&, const QString&)>;

    // Setter gets the unescaped value.
    void add(const QString& name, Setter set)
    {
        mIndex.insert(name.toLower(), static_cast<int>(mSetters.size()));
        mSetters.append(std::move(set));
    }
    template <class T> void field(const QString& name, T Obj::*member)
    {
        add(name, [member](Obj& o, const QString& s) { fromText(s, o.*member); });
    }
    template <class T, int N> void field(const QString& name, tyIndexed<T, N> Obj::*member)
    {
        for (int i = 1; i <= N; ++i)
            add(name + QString::number(i),
                [member, i](Obj& o, const QString& s) { fromText(s, (o.*member)(i)); });
    }

    // Entries the table does not name go to other, when given (still escaped).
    void read(const QString& text, Obj& obj,
              const std::function<void(const kzGeneral::tyAttributeView&)>& other = {}) const
    {
        QVarLengthArray<bool, 256> seen(mSetters.size());
        std::fill(seen.begin(), seen.end(), false);
        for (const kzGeneral::tyAttributeView& a : kzGeneral::SplitAttributes(text)) {
            const auto it = mIndex.constFind(a.Name.toString().toLower());
            if (it == mIndex.cend()) {
                if (other)
                    other(a);
                continue;
            }
            if (seen[*it])
                continue;
            seen[*it] = true;
            mSetters[*it](obj, unescape(a.Value));
        }
    }

private:
    QHash<QString, int> mIndex; // by lower-case name
    QList<Setter> mSetters;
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
