// The user's activity history: lines the program adds as things happen.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>

struct tyUserHistoryEntry {
    int32_t Category = 0;
    int32_t Code = 0;
    QString Title;
    QString Text;
    int32_t Value1 = 0;
    int32_t Value2 = 0;
    bool operator==(const tyUserHistoryEntry&) const = default;
};

class cUserHistory {
public:
    void AddEntry(int32_t Category, int32_t Code, const QString& Title, const QString& Text, int32_t Value1,
                  int32_t Value2)
    {
        mEntries.append({Category, Code, Title, Text, Value1, Value2});
    }
    int32_t Count() const { return static_cast<int32_t>(mEntries.size()); }
    // Index from 1.
    tyUserHistoryEntry Entry(int32_t Index) const
    {
        return Index >= 1 && Index <= mEntries.size() ? mEntries[Index - 1] : tyUserHistoryEntry{};
    }

private:
    QList<tyUserHistoryEntry> mEntries;
};
