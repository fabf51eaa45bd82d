// Private to the model classes: their fields to and from attribute values,
// built and read by the same helpers as the wire.
#pragma once

#include "platform/os/OleDate.h"
#include "platform/sorrel/tyIndexed.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

namespace kzsorrel {

// One attribute, escaped, appended as " name=value".
void putValue(QString& text, const QString& name, const QString& value);
// The unescaped value of the first attribute called name; empty when absent.
QString getValue(const QString& text, const QString& name);
// The escaped form of a value, as it stands after "name=".
QString escape(const QString& value);
QString unescape(const QString& value);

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

template <class T> void getField(const QString& text, const QString& name, T& v)
{
    fromText(getValue(text, name), v);
}

// Indexed fields go one attribute an index: Artist1, Artist2, ...
template <class T, int N> void putField(QString& text, const QString& name, const tyIndexed<T, N>& v)
{
    for (int i = 1; i <= N; ++i)
        putField(text, name + QString::number(i), v(i));
}

template <class T, int N> void getField(const QString& text, const QString& name, tyIndexed<T, N>& v)
{
    for (int i = 1; i <= N; ++i)
        getField(text, name + QString::number(i), v(i));
}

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
