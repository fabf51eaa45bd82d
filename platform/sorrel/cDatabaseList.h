// The station databases of a database-list reply.
#pragma once

#include "platform/sorrel/cDatabaseInfo.h"

#include <QList>

#include <memory>

class cDatabaseList {
public:
    void Add(std::shared_ptr<cDatabaseInfo> info) { mItems.append(std::move(info)); }
    int32_t Count() const { return static_cast<int32_t>(mItems.size()); }
    // Index from 1; nothing outside 1..Count.
    std::shared_ptr<cDatabaseInfo> Item(int32_t Index) const;
    // By name, without regard to case; nothing when absent.
    std::shared_ptr<cDatabaseInfo> Item(const QString& Name) const { return FindByName(Name); }
    std::shared_ptr<cDatabaseInfo> FindByName(const QString& Name) const;

private:
    QList<std::shared_ptr<cDatabaseInfo>> mItems;
};
