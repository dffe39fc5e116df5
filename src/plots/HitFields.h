#pragma once
// Hit parameters read straight from their fields for the passes over the whole data set.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "datafiles/LMShortHit.h"

#if defined(__GNUC__)
#define AE_FIELD_READ [[gnu::always_inline]] inline
#else
#define AE_FIELD_READ inline
#endif

namespace ae {

enum FieldKind : int { kFieldWhole = 0, kFieldSeconds = 1, kFieldParametric = 2 };

// A hit parameter read straight from its field, as HitValue gives it (the parametric value
// also with the test setup's conversion), without the choice of the field per hit: the time in
// seconds, a whole number (eight bytes read at the field and masked; `add` gives the hit count
// its 1), or the parametric value.
struct FieldAxis {
    int kind = kFieldWhole;
    std::size_t offset = 0;
    std::uint64_t mask = 0;
    double add = 0;
    bool convert = false;  // (v / divV + shiftV) / divP + shiftP
    double divV = 1, shiftV = 0, divP = 1, shiftP = 0;
    bool operator==(const FieldAxis&) const = default;

    // The masked field: the ticks of a time.
    AE_FIELD_READ std::uint64_t Raw(const LMShortHit& h) const {
        std::uint64_t raw;
        std::memcpy(&raw, reinterpret_cast<const unsigned char*>(&h) + offset, sizeof raw);
        return raw & mask;
    }
    // The time in seconds of `ticks`, as Read gives it.
    AE_FIELD_READ double Seconds(std::uint64_t ticks) const {
        return static_cast<double>(static_cast<std::int64_t>(ticks)) / kTicksPerSecond + add;
    }

    template <int kKind>
    AE_FIELD_READ double Read(const LMShortHit& h) const {
        if constexpr (kKind == kFieldParametric) {
            const double v = h.parametric;
            return convert ? (v / divV + shiftV) / divP + shiftP : v;
        } else {
            double v = static_cast<double>(static_cast<std::int64_t>(Raw(h)));  // below 2^48
            if constexpr (kKind == kFieldSeconds) v /= kTicksPerSecond;
            return v + add;
        }
    }
};

// Keys of a time axis by runs of ticks. `keyOf(ticks)` (the axis' bin or column of a time, or
// a key below and one past the axis) must not decrease as the ticks grow; hits mostly come in
// time order, so the ticks where the key changes are found once per key by bisection and the
// hits before them take the key without the arithmetic. Hits far out of time order would
// bisect at every hit: past a budget each takes its own key.
class TickRuns {
public:
    // Ticks [from, to) have the key `key`; an empty run holds no ticks.
    struct Run {
        std::uint64_t from = 0, to = 0;
        std::int64_t key = 0;
        AE_FIELD_READ bool Has(std::uint64_t ticks) const { return ticks - from < to - from; }
    };
    explicit TickRuns(std::uint64_t lastTicks) : last_(lastTicks) {}
    // The run of `ticks` at the `seen`-th record of the pass (a run of its own past the budget).
    template <class KeyOf>
    Run Find(std::uint64_t ticks, std::size_t seen, const KeyOf& keyOf) {
        Run r;
        r.key = keyOf(ticks);
        if (runs_ * 64 >= seen + 4096) return r;
        ++runs_;
        std::uint64_t same = ticks, other = last_ + 1;
        while (other - same > 1) {
            const std::uint64_t mid = same + (other - same) / 2;
            (keyOf(mid) == r.key ? same : other) = mid;
        }
        r.from = ticks, r.to = other;
        return r;
    }

private:
    std::uint64_t last_;
    std::size_t runs_ = 0;
};

// The field of a parameter code; false for the frequency (computed). `conversion` holds the
// four factors of the parametric conversion, or is null for none.
inline bool FieldAxisOf(std::uint32_t code, FieldAxis& a, const double* conversion = nullptr) {
    if constexpr (std::endian::native != std::endian::little) return false;
    static const LMShortHit probe{};
    const auto at = [](const void* field) {
        return static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(field) -
                                        reinterpret_cast<const unsigned char*>(&probe));
    };
    a = FieldAxis{};
    switch (code) {
        case kParCount: a.add = 1; return true;
        case kParTime: a.offset = at(&probe.time), a.mask = 0xFFFFFFFFFFFFu, a.kind = kFieldSeconds; break;
        case kParChannel: a.offset = at(&probe.channel), a.mask = 0xFFu; break;
        case kParAmplitude: a.offset = at(&probe.amplitude), a.mask = 0xFFu; break;
        case kParRiseTime: a.offset = at(&probe.riseTime), a.mask = 0xFFFFu; break;
        case kParCounts: a.offset = at(&probe.counts), a.mask = 0xFFFFu; break;
        case kParEnergy: a.offset = at(&probe.energy), a.mask = 0xFFFFu; break;
        case kParDuration: a.offset = at(&probe.duration), a.mask = 0xFFFFFFFFu; break;
        case kParParametric:
            a.kind = kFieldParametric;
            if (conversion) {
                a.convert = true;
                a.divV = conversion[0], a.shiftV = conversion[1], a.divP = conversion[2], a.shiftP = conversion[3];
            }
            return true;
        case kParFrequency: return false;
        default: return true;  // a code without a value: 0
    }
    static_assert(sizeof(AETime) == 6 && sizeof(probe.duration) == 4);
    return a.offset + sizeof(std::uint64_t) <= sizeof(LMShortHit);
}

}  // namespace ae
