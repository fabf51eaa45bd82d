// A list of carts.
#include "platform/sorrel/cHDItems.h"

std::shared_ptr<cHDItem> cHDItems::Item(int32_t index) const
{
    if (index < 1 || index > mItems.size())
        return nullptr;
    return mItems[index - 1];
}

double cHDItems::TotalLength() const
{
    double total = 0;
    for (const auto& item : mItems)
        if (item)
            total += item->Length(1);
    return total;
}
