/*
 * Builds hit records from a HitSpec whose defaults describe an ordinary hit in the first set, so a
 * test names only the fields it cares about.
 */
#pragma once
// Hit records for the statistics tests, built field by field.
#include <cstdint>

#include "datafiles/AETime.h"
#include "datafiles/LMShortHit.h"

namespace ae::test {

struct HitSpec {
    double seconds = 0;
    int channel = 1;
    int amplitude = 60;
    int energy = 10;
    int counts = 10;
    std::uint32_t duration = 100;
    int riseTime = 5;
    std::uint16_t frames = 1;
};

inline LMShortHit MakeHit(const HitSpec& s) {
    LMShortHit h;
    h.kind = kHit;
    // Adding 0.5 before the cast rounds to the nearest tick; a product just below a whole number
    // would otherwise lose one. Seconds must not be negative.
    h.time = AETime::FromTicks(static_cast<std::uint64_t>(s.seconds * kTicksPerSecond + 0.5));
    h.channel = static_cast<std::uint8_t>(s.channel);
    h.amplitude = static_cast<std::uint8_t>(s.amplitude);
    h.energy = static_cast<std::uint16_t>(s.energy);
    h.counts = static_cast<std::uint16_t>(s.counts);
    h.duration = s.duration;
    h.riseTime = static_cast<std::uint16_t>(s.riseTime);
    h.frames = s.frames;
    return h;
}

inline LMShortHit EnergyHit(int energy, double seconds = 1.0) {
    return MakeHit({.seconds = seconds, .amplitude = 60, .energy = energy});
}

}  // namespace ae::test
