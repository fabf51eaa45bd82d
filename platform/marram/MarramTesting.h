// Hooks for the tests of the conversion's callers: a conversion that stalls.
#pragma once

namespace marramtest {
// While held, every conversion's worker stops before its next block.
void HoldConversions(bool Held);
} // namespace marramtest
