// Hooks for the tests of the general module: the process-wide trace state back
// to its start.
#pragma once

namespace kzGeneral::testhooks {
// Indent level 0, registry not yet read, no folder failure reported.
void resetTraceState();
int indentLevel();
} // namespace kzGeneral::testhooks
