#pragma once
// Local/Dynamic classification of one channel (how the counts of successive hits grow against
// the time since the channel's first hit) and the hit counts of the pressure holds.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "datafiles/LMShortHit.h"

namespace ae {

class ATestSetup;

class ALocDyn {
public:
    explicit ALocDyn(double exponent);
    void AddHit(const LMShortHit& hit);
    // "1".."4" by the maximum W/V against the class limits; "-" without hits.
    std::string Class(std::int32_t limit1, std::int32_t limit2, std::int32_t limit3) const;

    std::uint32_t hitCount = 0;
    double firstTime = 0;       // t1, seconds
    double prevElapsed = 0;     // seconds since t1 of the previous hit
    double elapsed = 0;         // seconds since t1 of the current hit
    double maxWVTime = 0;       // seconds
    double prevCounts = 0;
    double counts = 0;
    double w = 0;
    double maxW = 0;
    double sumW = 0;
    double v = 0;
    double wv = 0;
    double maxWV = 0;
    double sumWV = 0;

private:
    double Power(double x) const;

    double exponent_;
    int intExponent_ = -1;  // the exponent when it is a small whole number, else -1
};

// Significant hits of a channel inside each pressure hold (start + delay, start + length),
// both bounds exclusive.
// The windows are worked out once per setup and shared by every channel; a channel's counters
// exist only once a hit is counted, so a setup of many holds costs nothing per idle channel.
class AHoldsStat {
public:
    struct Window {
        double from, to;
    };
    using Windows = std::vector<Window>;
    static std::shared_ptr<const Windows> HoldWindows(const ATestSetup& setup);

    explicit AHoldsStat(const ATestSetup& setup);
    AHoldsStat(std::shared_ptr<const Windows> windows, std::int32_t evalThreshold);
    void AddHit(const LMShortHit& hit);

    std::size_t HoldCount() const { return windows_->size(); }
    std::uint32_t Count(std::size_t hold) const { return counters.empty() ? 0 : counters[hold]; }

    std::vector<std::uint32_t> counters;  // one per hold, in the setup's order; empty before a count

private:
    std::shared_ptr<const Windows> windows_;
    std::int32_t evalThreshold_;
};

// Hit time in seconds.
inline double HitSeconds(const LMShortHit& hit) {
    return static_cast<double>(hit.time.Ticks()) / kTicksPerSecond;
}

}  // namespace ae
