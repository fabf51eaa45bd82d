// A list of carts.
#pragma once

#include "platform/sorrel/cHDItem.h"

#include <QList>

#include <memory>

class cHDItems {
public:
    void Add(std::shared_ptr<cHDItem> item) { mItems.append(std::move(item)); }
    int32_t Count() const { return static_cast<int32_t>(mItems.size()); }
    // Index from 1; nothing outside 1..Count.
    std::shared_ptr<cHDItem> Item(int32_t index) const;
    void Clear() { mItems.clear(); }
    // Sum of the carts' main lengths, in seconds.
    double TotalLength() const;

    // Set by whoever builds an auto-hook list: the text and the cart that stand
    // for the whole list in a log entry.
    QString HookListText;
    std::shared_ptr<cHDItem> HookListItem;

private:
    QList<std::shared_ptr<cHDItem>> mItems;
};
