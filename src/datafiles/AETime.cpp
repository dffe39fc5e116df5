/*
 * Turns seconds and tick counts into the three 16-bit words of a time stamp, with both FromSeconds
 * overloads and TimeDifference ending in FromTickValue.
 */
#include "datafiles/AETime.h"

#include <cmath>

namespace ae {

AETime AETime::FromSeconds(double seconds) { return FromTickValue(seconds * kTicksPerSecond); }

AETime AETime::FromSeconds(long double seconds) {
    return FromTickValue(static_cast<double>(seconds * static_cast<long double>(kTicksPerSecond)));
}

AETime AETime::FromTickValue(double a) {
    const double hi = std::trunc(a / 4294967296.0);
    const double mid = std::trunc((a - hi * 4294967296.0) / 65536.0);
    const double lo = std::trunc(a - hi * 4294967296.0 - mid * 65536.0);
    auto word = [](double v) {
        // Passing through a signed 64-bit integer lets a negative part wrap: -1 is stored as
        // 0xFFFF.
        return static_cast<std::uint16_t>(static_cast<std::int64_t>(v) & 0xFFFF);
    };
    return AETime{word(lo), word(mid), word(hi)};
}

AETime TimeDifference(AETime later, AETime earlier) {
    return AETime::FromSeconds(later.Seconds() - earlier.Seconds());
}

}  // namespace ae
