// Searches over long texts read from the wire (a log section is one line of
// megabytes): eight bytes at a time, with no call per search, so short and
// long runs both cost little.
#pragma once

#include <cstdint>
#include <cstring>

namespace kzos {

namespace scan {
constexpr uint64_t kOnes16 = 0x0001000100010001ull, kHighs16 = 0x8000800080008000ull;
constexpr uint64_t kOnes8 = 0x0101010101010101ull, kHighs8 = 0x8080808080808080ull;
// Lanes of x that are zero have their top bit set in the result (none when no lane is).
constexpr uint64_t zeroLanes16(uint64_t x)
{
    return (x - kOnes16) & ~x & kHighs16;
}
constexpr uint64_t zeroLanes8(uint64_t x)
{
    return (x - kOnes8) & ~x & kHighs8;
}
} // namespace scan

// The first c in [from, end), or end.
inline const char16_t* findChar(const char16_t* from, const char16_t* end, char16_t c)
{
    const uint64_t pattern = scan::kOnes16 * c;
    while (end - from >= 4) {
        uint64_t word;
        std::memcpy(&word, from, 8);
        if (scan::zeroLanes16(word ^ pattern))
            break;
        from += 4;
    }
    while (from < end && *from != c)
        ++from;
    return from;
}

// The first CR or LF in [from, end), or end.
inline const char* findLineEnd(const char* from, const char* end)
{
    while (end - from >= 8) {
        uint64_t word;
        std::memcpy(&word, from, 8);
        if (scan::zeroLanes8(word ^ (scan::kOnes8 * '\r')) | scan::zeroLanes8(word ^ (scan::kOnes8 * '\n')))
            break;
        from += 8;
    }
    while (from < end && *from != '\r' && *from != '\n')
        ++from;
    return from;
}

} // namespace kzos
