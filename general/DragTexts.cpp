#include "general/DragTexts.h"

#include "platform/gadwall/cGeneralFunctions.h"

#include <QHash>

#include <cmath>

namespace DragTexts {

namespace {

QString add(const QString& text, const QString& name, const QString& value)
{
    return cGeneralFunctions::AddAttribute(text, name, value, QStringLiteral("="), false,
                                           QStringLiteral(" "));
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
}

// name=value pairs after the kind; a quoted value runs to the next quote. A
// malformed pair fails the whole text. The first pair of a name holds.
std::optional<QHash<QString, QString>> pairs(const QString& text, qsizetype at)
{
    QHash<QString, QString> out;
    const qsizetype n = text.size();
    while (true) {
        while (at < n && isBlank(text.at(at)))
            ++at;
        if (at >= n)
            return out;
        const qsizetype eq = text.indexOf(QLatin1Char('='), at);
        if (eq <= at)
            return std::nullopt;
        const QString name = text.mid(at, eq - at);
        for (QChar c : name)
            if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
                return std::nullopt;
        at = eq + 1;
        QString value;
        if (at < n && text.at(at) == QLatin1Char('"')) {
            const qsizetype close = text.indexOf(QLatin1Char('"'), at + 1);
            if (close < 0)
                return std::nullopt;
            value = text.mid(at + 1, close - at - 1);
            at = close + 1;
            if (at < n && !isBlank(text.at(at)))
                return std::nullopt;
        } else {
            const qsizetype start = at;
            while (at < n && !isBlank(text.at(at)))
                ++at;
            value = text.mid(start, at - start);
            if (value.contains(QLatin1Char('"')))
                return std::nullopt;
        }
        const QString key = name.toLower();
        if (!out.contains(key))
            out.insert(key, value);
    }
}

// A whole decimal number, or nothing.
std::optional<double> number(const QString& text)
{
    if (text.isEmpty())
        return 0.0;
    double v = 0;
    if (!cGeneralFunctions::StringToDouble(text, v) || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<int32_t> whole(const QString& text)
{
    const auto v = number(text);
    if (!v || *v != std::floor(*v) || std::abs(*v) > 2147483647.0)
        return std::nullopt;
    return static_cast<int32_t>(*v);
}

// The kind the first word names (compared exactly); End is set past the word.
std::optional<Kind> kindWord(const QString& Text, qsizetype& End)
{
    qsizetype at = 0;
    while (at < Text.size() && isBlank(Text.at(at)))
        ++at;
    End = at;
    while (End < Text.size() && !isBlank(Text.at(End)))
        ++End;
    const QString kind = Text.mid(at, End - at);
    if (kind == QLatin1String("!KZLogEntry"))
        return Kind::LogEntry;
    if (kind == QLatin1String("!KZHardDiskItem"))
        return Kind::HardDiskItem;
    if (kind == QLatin1String("!KZTLItem"))
        return Kind::TLItem;
    return std::nullopt;
}

} // namespace

QString CanonicalCart(const QString& Text)
{
    if (Text.isEmpty() || Text.size() > 4)
        return {};
    for (QChar c : Text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
    const int n = Text.toInt();
    return n >= 1 && n <= 9999 ? QString::number(n) : QString();
}

QString CartText(const QString& CartReference, const QString& StationDatabase, double LogReference)
{
    QString t = QStringLiteral(" !KZHardDiskItem");
    t = add(t, QStringLiteral("Reference"), CartReference);
    if (!StationDatabase.isEmpty())
        t = add(t, QStringLiteral("StationDatabase"), StationDatabase);
    if (LogReference > 0)
        t = add(t, QStringLiteral("LogReference"), cGeneralFunctions::DoubleToString(LogReference));
    return t;
}

QString LogEntryText(int32_t ItemType, const QString& StationDatabase, double LogReference)
{
    QString t = QStringLiteral(" !KZLogEntry");
    t = add(t, QStringLiteral("Type"), QString::number(ItemType));
    t = add(t, QStringLiteral("StationDatabase"), StationDatabase);
    return add(t, QStringLiteral("LogReference"), cGeneralFunctions::DoubleToString(LogReference));
}

std::optional<Kind> KindOf(const QString& Text)
{
    qsizetype end = 0;
    return kindWord(Text, end);
}

std::optional<DragText> Read(const QString& Text)
{
    qsizetype end = 0;
    const std::optional<Kind> kind = kindWord(Text, end);
    if (!kind)
        return std::nullopt;
    DragText d;
    d.kind = *kind;
    const auto p = pairs(Text, end);
    if (!p)
        return std::nullopt;
    auto get = [&](const char* name) { return p->value(QString::fromLatin1(name).toLower()); };
    const auto logRef = number(get("LogReference"));
    const auto type = whole(get("Type"));
    const auto split = whole(get("SplitCartGroupReference"));
    const auto lib = whole(get("LibraryReference"));
    const auto itemType = whole(get("ItemType"));
    if (!logRef || *logRef < 0 || !type || !split || !lib || !itemType)
        return std::nullopt;
    d.LogReference = *logRef;
    d.Type = *type;
    d.SplitCartGroupReference = *split;
    d.LibraryReference = *lib;
    d.ItemType = *itemType;
    d.StationDatabase = get("StationDatabase");
    const QString ref = get("Reference");
    if (d.kind == Kind::HardDiskItem) {
        if (ref.compare(QLatin1String("HookList"), Qt::CaseInsensitive) == 0) {
            d.Reference = QStringLiteral("HookList");
        } else if (!ref.isEmpty()) {
            d.Reference = CanonicalCart(ref);
            if (d.Reference.isEmpty())
                return std::nullopt;
        } else if (d.SplitCartGroupReference <= 0 && d.LibraryReference <= 0) {
            return std::nullopt;
        }
    } else if (d.kind == Kind::TLItem) {
        const auto n = number(ref);
        if (!n)
            return std::nullopt;
        d.Reference = ref;
    } else if (d.LogReference <= 0) {
        return std::nullopt;
    }
    return d;
}

int DropEffect(const DragText& Text, const QString& OurDatabase, int Shift)
{
    if (Text.LogReference <= 0)
        return 1;
    if (Text.StationDatabase.toLower() == OurDatabase.toLower())
        return 2;
    return (Shift & 2) ? 1 : 2;
}

} // namespace DragTexts
