// The station databases of a database-list reply.
#include "platform/sorrel/cDatabaseList.h"

std::shared_ptr<cDatabaseInfo> cDatabaseList::Item(int32_t Index) const
{
    if (Index < 1 || Index > mItems.size())
        return nullptr;
    return mItems[Index - 1];
}

std::shared_ptr<cDatabaseInfo> cDatabaseList::FindByName(const QString& Name) const
{
    for (const auto& info : mItems)
        if (info && info->Name.compare(Name, Qt::CaseInsensitive) == 0)
            return info;
    return nullptr;
}
