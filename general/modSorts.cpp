// In-place sorts over raw memory.
#include "general/modSorts.h"

#include <cstring>
#include <vector>

namespace modSorts {

void ShellSort(void* Base, int32_t Count, int16_t ElementSize, CompareFunction Compare)
{
    if (!Base || Count < 2 || ElementSize <= 0 || !Compare)
        return;
    auto* bytes = static_cast<unsigned char*>(Base);
    const size_t size = static_cast<size_t>(ElementSize);
    std::vector<unsigned char> scratch(size);
    auto at = [&](int64_t index) { return bytes + index * static_cast<int64_t>(size); };

    int64_t gap = 1;
    while (gap <= Count)
        gap = gap * 3 + 1;
    do {
        gap /= 3;
        for (int64_t p = gap; p < Count; ++p) {
            if (Compare(at(p - gap), at(p), 0, 0) <= 0)
                continue;
            std::memcpy(scratch.data(), at(p), size);
            std::memcpy(at(p), at(p - gap), size);
            int64_t hole = p - gap;
            while (hole - gap >= 0 && Compare(at(hole - gap), scratch.data(), 0, 0) > 0) {
                std::memcpy(at(hole), at(hole - gap), size);
                hole -= gap;
            }
            std::memcpy(at(hole), scratch.data(), size);
        }
    } while (gap > 1);
}

int16_t CompareDoubles(const void* a, const void* b, intptr_t, intptr_t)
{
    double x = 0;
    double y = 0;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace modSorts
