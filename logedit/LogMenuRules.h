// The states the log edit popup menu takes for one item: which entries show,
// which are enabled, checked, and the two captions that change.
#pragma once

#include <QHash>
#include <QString>

#include <functional>

class cLogItem;

struct tyMenuState {
    bool Visible = true;
    bool Enabled = true;
    bool Checked = false;
    QString Caption;        // empty: the caption the entry was made with
    bool Checkable = false; // the entry shows a check box, ticked or not
};

struct tyLogMenuContext {
    std::function<bool(int32_t ItemType, bool IncludeSplitItems)> IsLogItemAudio;
    std::function<bool(int32_t ItemType)> ItemTypeDropFadeAllowed;
    bool CartItemsAllowed = true;
    bool SongItemsAllowed = true;
    bool LinkItemsAllowed = true;
    bool HasPlaySysAudio = false;
};

namespace LogMenuRules {
// The entries of the item menu the rules set, by menu item name.
QHash<QString, tyMenuState> ItemMenu(const cLogItem& Item, const tyLogMenuContext& Context);
// The entries of the hour-start menu the rules set, from the hour-start item.
// A mode other than 0, 1 or 2 leaves the three mode check marks out (they
// keep the last popup's). Without a configured export program the session
// export is disabled.
QHash<QString, tyMenuState> HourStartMenu(const cLogItem& HourStart, bool ExportToolConfigured);
} // namespace LogMenuRules
