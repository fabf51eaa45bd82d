// The three popup menus the log window shows from the engine window: every
// entry with its parent, caption, the log action code it raises, and whether
// it starts hidden. A code of -1 raises nothing (separators, submenus, the
// top-level menus and the one entry without an action).
#pragma once

#include <cstdint>

namespace TAEMenus {

struct tyMenuEntry {
    const char* Parent; // nullptr for the three top-level menus
    const char* Name;
    const char* Caption; // "-" a separator
    int32_t Code;
    bool Hidden;
    bool Submenu;
};

extern const tyMenuEntry kEntries[];
extern const int kEntryCount;

} // namespace TAEMenus
