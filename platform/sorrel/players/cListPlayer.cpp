#include "platform/sorrel/players/cListPlayer.h"

#include "platform/sorrel/cHDItems.h"
#include "platform/sorrel/players/PlayerEvents.h"

cListPlayer::cListPlayer(int16_t PlayerIndex, QObject* parent) : QObject(parent), mPlayerIndex(PlayerIndex) {}

bool cListPlayer::GetItem(int32_t Index, Entry& Result) const
{
    if (Index < 1 || Index > ItemCount())
        return false;
    Result = mEntries.at(Index - 1);
    return true;
}

void cListPlayer::RemoveItem(int32_t Index, bool& Result)
{
    Result = Index >= 1 && Index <= ItemCount();
    if (!Result)
        return;
    mEntries.removeAt(Index - 1);
    if (Index < mPosition)
        --mPosition;
    raise(lpeListChanged);
}

void cListPlayer::Load(const cHDItems& Items)
{
    mEntries.clear();
    for (int32_t i = 1; i <= Items.Count(); ++i)
        if (auto item = Items.Item(i))
            mEntries.append({item, 0});
    mPosition = mEntries.isEmpty() ? 0 : 1;
    raise(lpeShow);
}

void cListPlayer::Clear()
{
    const bool had = !mEntries.isEmpty();
    mEntries.clear();
    mPosition = 0;
    if (had)
        raise(lpeHide);
}

std::shared_ptr<cHDItem> cListPlayer::CurrentCart()
{
    while (mPosition >= 1 && mPosition <= ItemCount()) {
        const Entry& e = mEntries.at(mPosition - 1);
        if (!(e.Flags & kShortEntry) && e.HDItem)
            return e.HDItem;
        ++mPosition;
    }
    return nullptr;
}

bool cListPlayer::Advance(const std::shared_ptr<cPlayInfo>& Played)
{
    mLastPlayInfo = Played;
    ++mPosition;
    if (CurrentCart()) {
        raise(lpeItemChanged);
        return true;
    }
    raise(lpeHide);
    return false;
}

void cListPlayer::raise(int32_t code)
{
    emit PlayerEvent(code, QString(), 0, 0, QString(), QString());
}
