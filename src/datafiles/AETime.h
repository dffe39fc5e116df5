#pragma once
// The AE time stamp: a 48-bit unsigned count of 0.25 µs ticks, stored as 6 bytes
// little-endian (a 32-bit low part and a 16-bit high part, or three words lo, mid, hi).
#include <compare>
#include <cstdint>

#include "datafiles/Endian.h"

namespace ae {

inline constexpr double kSecondsPerTick = 2.5e-7;
inline constexpr double kTicksPerSecond = 4000000.0;
inline constexpr std::uint64_t kTicksPerMicrosecond = 4;
inline constexpr std::uint64_t kMaxTicks = 0xFFFF'FFFF'FFFFull;

struct AETime {
    std::uint16_t lo = 0;
    std::uint16_t mid = 0;
    std::uint16_t hi = 0;

    static constexpr AETime FromTicks(std::uint64_t t) {
        return AETime{static_cast<std::uint16_t>(t), static_cast<std::uint16_t>(t >> 16),
                      static_cast<std::uint16_t>(t >> 32)};
    }
    // a = x × 4e6 rounded to double; the three words are truncated toward zero.
    static AETime FromSeconds(double seconds);
    // The same with the product formed in extended precision before the rounding, so that
    // seconds that stand for a whole number of ticks give exactly that number.
    static AETime FromSeconds(long double seconds);
    // The words of a tick count a (whole or not), each truncated toward zero; out-of-range
    // values wrap like the 16-bit words they are stored in.
    static AETime FromTickValue(double a);
    // Reads the 6 little-endian bytes at p.
    static constexpr AETime FromBytes(const std::uint8_t* p) {
        return AETime{static_cast<std::uint16_t>(p[0] | p[1] << 8),
                      static_cast<std::uint16_t>(p[2] | p[3] << 8),
                      static_cast<std::uint16_t>(p[4] | p[5] << 8)};
    }
    void ToBytes(std::uint8_t* p) const {
        putLE16(p, lo);
        putLE16(p + 2, mid);
        putLE16(p + 4, hi);
    }

    constexpr std::uint64_t Ticks() const {
        return std::uint64_t{lo} | std::uint64_t{mid} << 16 | std::uint64_t{hi} << 32;
    }
    constexpr bool IsZero() const { return (lo | mid | hi) == 0; }
    long double Seconds() const {
        return (lo + mid * 65536.0L + hi * 4294967296.0L) * 2.5e-7L;
    }

    friend constexpr bool operator==(AETime a, AETime b) {
        return a.lo == b.lo && a.mid == b.mid && a.hi == b.hi;
    }
    friend constexpr std::strong_ordering operator<=>(AETime a, AETime b) {
        return a.Ticks() <=> b.Ticks();
    }
};
static_assert(sizeof(AETime) == 6);

// The difference of two times is formed in seconds and converted back.
AETime TimeDifference(AETime later, AETime earlier);

}  // namespace ae
