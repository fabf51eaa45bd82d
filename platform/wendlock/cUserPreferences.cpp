// Named per-user values and their text form.
#include "platform/wendlock/cUserPreferences.h"

#include "general/kzGeneral.h"
#include "platform/gadwall/cGeneralFunctions.h"

#include <QHash>

#include <algorithm>

namespace {

void put(QString& text, const QString& name, const QString& value)
{
    text = cGeneralFunctions::AddParameter(text, name, value, QStringLiteral("="), true, QStringLiteral(" "));
}

// The first value of each name, by lower-case name: a server's text may hold
// many pairs, and each is looked up once.
QHash<QString, QString> entriesOf(const QString& text)
{
    QHash<QString, QString> entries;
    for (const kzGeneral::tyAttributeView& a : kzGeneral::SplitAttributes(text)) {
        const QString name = a.Name.toString().toLower();
        if (!entries.contains(name))
            entries.insert(name, cGeneralFunctions::UnescapeText(a.Value));
    }
    return entries;
}

} // namespace

qsizetype cUserPreferences::find(const QString& name) const
{
    for (qsizetype i = 0; i < mValues.size(); ++i)
        if (mValues[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool cUserPreferences::GetPreference(const QString& Name, const QString& Default, QString& Value) const
{
    const qsizetype at = find(Name);
    Value = at >= 0 ? mValues[at].second : Default;
    return at >= 0;
}

QString cUserPreferences::GetPreference(const QString& Name, const QString& Default) const
{
    QString value;
    GetPreference(Name, Default, value);
    return value;
}

void cUserPreferences::SavePreference(const QString& Name, const QString& Value, const QString& Default)
{
    const qsizetype at = find(Name);
    const QString before = at >= 0 ? mValues[at].second : Default;
    if (Value == Default) {
        if (at >= 0)
            mValues.removeAt(at);
    } else if (at >= 0) {
        mValues[at].second = Value;
    } else {
        mValues.append({Name, Value});
    }
    if (before != Value && Changed)
        Changed(Name);
}

bool cUserPreferences::flag(const QString& name, bool def) const
{
    const qsizetype at = find(name);
    return at >= 0 ? mValues[at].second.trimmed().toInt() != 0 : def;
}

int32_t cUserPreferences::number(const QString& name, int32_t def) const
{
    const qsizetype at = find(name);
    bool ok = false;
    const int32_t v = at >= 0 ? mValues[at].second.trimmed().toInt(&ok) : def;
    return at >= 0 && !ok ? def : v;
}

// Names may hold anything, so each preference goes as a numbered pair.
QString cUserPreferences::SaveToText() const
{
    QString text;
    put(text, QStringLiteral("Count"), QString::number(mValues.size()));
    for (qsizetype i = 0; i < mValues.size(); ++i) {
        put(text, QStringLiteral("Name%1").arg(i + 1), mValues[i].first);
        put(text, QStringLiteral("Value%1").arg(i + 1), mValues[i].second);
    }
    return text.mid(1);
}

bool cUserPreferences::LoadFromText(const QString& Text)
{
    QList<QPair<QString, QString>> values;
    // The count comes from the server: every pair needs at least " NameN=" in
    // the text, so a larger count cannot be true and is not followed.
    const QHash<QString, QString> entries = entriesOf(Text);
    const int count = std::min<qsizetype>(entries.value(QStringLiteral("count")).toInt(), Text.size() / 7);
    for (int i = 1; i <= count; ++i) {
        const QString name = entries.value(QStringLiteral("name%1").arg(i));
        if (!name.isEmpty())
            values.append({name, entries.value(QStringLiteral("value%1").arg(i))});
    }
    if (values == mValues)
        return false;
    mValues = values;
    return true;
}
