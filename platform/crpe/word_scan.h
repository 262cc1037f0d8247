// A word at a time: the fast paths of the data file's reader and of the writers look at eight
// bytes, or four UTF-16 units, at once.
#pragma once

#include <cstdint>
#include <cstring>

namespace crpe {

// Eight bytes from `p`, aligned or not.
[[gnu::always_inline]] inline uint64_t loadWord(const void *p)
{
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// A word's lanes are its bytes (uint8_t) or its UTF-16 units (char16_t): the lowest bit of
// each, and the highest.
template <class Lane>
inline constexpr uint64_t kLaneOnes = ~uint64_t(0) / ((uint64_t(1) << (8 * sizeof(Lane))) - 1);
template <class Lane>
inline constexpr uint64_t kLaneHighs = kLaneOnes<Lane> << (8 * sizeof(Lane) - 1);

// The lanes of `x` that are 0, each as its highest bit: exact up to the first of them (a
// borrow may mark lanes past it), which is all a scan reads.
template <class Lane> [[gnu::always_inline]] inline uint64_t zeroLanes(uint64_t x)
{
    return (x - kLaneOnes<Lane>)&~x & kLaneHighs<Lane>;
}

// The lanes of `w` equal to `c`, the same way.
template <class Lane> [[gnu::always_inline]] inline uint64_t lanesEqual(uint64_t w, Lane c)
{
    return zeroLanes<Lane>(w ^ (kLaneOnes<Lane> * c));
}

// The number of the first lane marked in `hits` (not 0).
template <class Lane> [[gnu::always_inline]] inline int firstLane(uint64_t hits)
{
    return __builtin_ctzll(hits) / int(8 * sizeof(Lane));
}

} // namespace crpe
