#include "datafiles/AETime.h"

#include <cmath>

namespace ae {

AETime AETime::FromSeconds(double seconds) {
    const double a = seconds * kTicksPerSecond;
    const double hi = std::trunc(a / 4294967296.0);
    const double mid = std::trunc((a - hi * 4294967296.0) / 65536.0);
    const double lo = std::trunc(a - hi * 4294967296.0 - mid * 65536.0);
    // Out-of-range values wrap like the 16-bit words they are stored in.
    auto word = [](double v) {
        return static_cast<std::uint16_t>(static_cast<std::int64_t>(v) & 0xFFFF);
    };
    return AETime{word(lo), word(mid), word(hi)};
}

AETime TimeDifference(AETime later, AETime earlier) {
    return AETime::FromSeconds(static_cast<double>(later.Seconds() - earlier.Seconds()));
}

}  // namespace ae
