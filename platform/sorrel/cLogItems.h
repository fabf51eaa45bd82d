// A list of log entries; its text form is one list of escaped entry texts
// separated by commas, as a log section carries them.
#pragma once

#include "platform/sorrel/cLogItem.h"

#include <QList>

#include <memory>

class cLogItems {
public:
    void Add(std::shared_ptr<cLogItem> item) { mItems.append(std::move(item)); }
    // Inserts before the entry at Index (from 1); past the end appends.
    void Insert(std::shared_ptr<cLogItem> item, int32_t Index);
    void Remove(int32_t Index);
    void Clear() { mItems.clear(); }
    int32_t Count() const { return static_cast<int32_t>(mItems.size()); }
    // Index from 1; nothing outside 1..Count.
    std::shared_ptr<cLogItem> Item(int32_t Index) const;
    std::shared_ptr<cLogItem> ItemByReference(double Reference) const;
    // Position from 1 of the entry with that reference, 0 when absent.
    int16_t IndexOfReference(double Reference) const;

    QString Serialise(bool IncludeCarts = false) const;
    // Replaces the list by the entries of Text; pieces that are not entries
    // (not beginning with "ref") are passed over. Returns the number read.
    int32_t Deserialise(const QString& Text, bool ReadCarts = true);

private:
    QList<std::shared_ptr<cLogItem>> mItems;
};
