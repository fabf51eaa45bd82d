// A list of log entries and the log-section text form.
#include "platform/sorrel/cLogItems.h"

#include "platform/sorrel/ModelText.h"

#include <algorithm>

void cLogItems::Insert(std::shared_ptr<cLogItem> item, int32_t Index)
{
    const qsizetype at = std::clamp<qsizetype>(Index - 1, 0, mItems.size());
    mItems.insert(at, std::move(item));
}

void cLogItems::Remove(int32_t Index)
{
    if (Index >= 1 && Index <= mItems.size())
        mItems.removeAt(Index - 1);
}

std::shared_ptr<cLogItem> cLogItems::Item(int32_t Index) const
{
    if (Index < 1 || Index > mItems.size())
        return nullptr;
    return mItems[Index - 1];
}

std::shared_ptr<cLogItem> cLogItems::ItemByReference(double Reference) const
{
    const int16_t at = IndexOfReference(Reference);
    return at > 0 ? mItems[at - 1] : nullptr;
}

int16_t cLogItems::IndexOfReference(double Reference) const
{
    // Positions are 16-bit: an hour never holds more entries than that.
    const qsizetype n = std::min<qsizetype>(mItems.size(), INT16_MAX);
    for (qsizetype i = 0; i < n; ++i)
        if (mItems[i] && mItems[i]->Reference == Reference)
            return static_cast<int16_t>(i + 1);
    return 0;
}

QString cLogItems::Serialise(bool IncludeCarts) const
{
    QStringList pieces;
    for (const auto& item : mItems)
        if (item)
            pieces << kzsorrel::escape(item->Serialise(IncludeCarts));
    return pieces.join(QLatin1Char(','));
}

int32_t cLogItems::Deserialise(const QString& Text, bool ReadCarts)
{
    mItems.clear();
    for (const QStringView piece : QStringView(Text).tokenize(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString entry = kzsorrel::unescape(piece);
        if (!entry.startsWith(QLatin1String("ref")))
            continue;
        auto item = std::make_shared<cLogItem>();
        if (item->Deserialise(entry, ReadCarts))
            mItems.append(item);
    }
    return Count();
}
