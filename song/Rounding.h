#pragma once
// Rounding shared by the tempo conversions and the song measures: to the
// nearest integer, halves to the even neighbour. Integer forms work on exact
// quotients so that a half is recognised as a half, never as 0.4999...

#include <cmath>
#include <cstdint>
#include <limits>

namespace velmora {

// base + n / d rounded, halves to even, saturated at the 32-bit maximum.
// d must not be 0.
inline uint32_t AddRoundedQuotient(uint64_t base, uint64_t n, uint64_t d) {
    uint64_t q = base + n / d;
    const uint64_t twiceRest = 2 * (n % d);
    if (twiceRest > d || (twiceRest == d && (q & 1u))) ++q;
    constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(q < kMax ? q : kMax);
}

// x rounded, halves to even, clamped to 0..2^32-1 (NaN gives 0).
inline uint32_t RoundToU32(double x) {
    if (!(x > 0.0)) return 0;
    if (x >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
    // nearbyint rounds halves to even in the default rounding mode.
    return static_cast<uint32_t>(std::nearbyint(x));
}

}  // namespace velmora
