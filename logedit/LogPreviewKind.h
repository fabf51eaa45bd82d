// What the log window's preview and hook actions ask of the players: the
// dispatcher names the kind, the program's players carry it out.
#pragma once

#include <cstdint>

enum class tyLogPreviewKind : int32_t {
    Item,      // the item from its start, in the preview player
    Hook,      // its hook, in the preview player
    Extro,     // its end, from a little before the extro marker
    PlayHook,  // its hook played in the hook player
    CueHook,   // its hook cued in the hook player
    NextHooks, // the hooks of the hour's following items, as one list
};
