// In-place sorts over raw memory with a comparison callback.
#pragma once

#include <cstdint>

namespace modSorts {

// Above 0 when the element at a belongs after the element at b. The two
// further words are passed as 0.
using CompareFunction = int16_t (*)(const void* a, const void* b, intptr_t, intptr_t);

// Shell sort with Knuth's gaps (1, 4, 13, 40, ...) of Count elements of
// ElementSize bytes from Base; not stable. Count below 2 changes nothing.
void ShellSort(void* Base, int32_t Count, int16_t ElementSize, CompareFunction Compare);
// For 64-bit reals: -1, 0 or 1.
int16_t CompareDoubles(const void* a, const void* b, intptr_t, intptr_t);

} // namespace modSorts
