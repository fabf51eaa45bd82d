// The queue of a list player: carts played one after the other, with short
// entries standing between them.
#pragma once

#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/players/PlayerEvents.h"
#include "platform/sorrel/players/cPlayInfo.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class cHDItems;

class cListPlayer : public QObject {
    Q_OBJECT
public:
    // Entry flags: a short entry between two carts, and the second display state.
    static constexpr int32_t kShortEntry = 4;
    static constexpr int32_t kHighlighted = 2;

    struct Entry {
        std::shared_ptr<cHDItem> HDItem;
        int32_t Flags = 0;
    };

    explicit cListPlayer(int16_t PlayerIndex, QObject* parent = nullptr);

    int32_t ItemCount() const { return static_cast<int32_t>(mEntries.size()); }
    // The current entry, from 1; 0 before the list starts.
    int32_t Position() const { return mPosition; }
    bool GetItem(int32_t Index, Entry& Result) const;
    void RemoveItem(int32_t Index, bool& Result);
    int16_t PlayerIndex() const { return mPlayerIndex; }
    std::shared_ptr<cPlayInfo> LastPlayInfo() const { return mLastPlayInfo; }

    // Used by the player.
    void Load(const cHDItems& Items);
    void Clear();
    // The next cart from the current entry on (short entries skipped); nothing at the end.
    std::shared_ptr<cHDItem> CurrentCart();
    bool Advance(const std::shared_ptr<cPlayInfo>& Played);
    void Add(std::shared_ptr<cHDItem> Item, int32_t Flags) { mEntries.append({std::move(Item), Flags}); }
    void setPosition(int32_t Position) { mPosition = Position; }
    // The player cued its current entry, or started playing it.
    void ReportCued() { raise(lpeCued); }
    void ReportPlayStart() { raise(lpePlayStart); }

signals:
    void PlayerEvent(int32_t EventReference, const QString& HDReference, float sValue1, float sValue2,
                     const QString& strValue1, const QString& strValue2);

private:
    void raise(int32_t code);

    int16_t mPlayerIndex;
    QList<Entry> mEntries;
    int32_t mPosition = 0;
    std::shared_ptr<cPlayInfo> mLastPlayInfo;
};
