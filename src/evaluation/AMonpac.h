#pragma once
// MONPAC+ evaluation of one channel: the hits above the evaluation threshold, those above the
// high amplitude level, their total duration, the severity (mean energy of the strongest
// hits), the historic index (mean energy of the latest hits against the mean of all hits)
// and the intensity zone placed from the two maxima.
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/AETime.h"
#include "datafiles/LMShortHit.h"

namespace ae {

class ATestSetup;

// Zone codes 0..4 are shown as "A".."E"; 5 is minor activity; -1 not evaluated.
inline constexpr int kZoneNone = -1;
inline constexpr int kZoneMinor = 5;
// Fewer events than this leave a channel without intensity analysis.
inline constexpr std::uint32_t kMonpacMinEvents = 10;

// The zone of a point of the intensity plane (historic index, severity); bounds inclusive.
int ZoneOf(float hist, float sev);
// "Mnr", "A".."E", or "" for a zone that was not evaluated.
std::string ZoneName(int zone);

// Mean energy of the S strongest hits so far. The held energies form a min-heap (the weakest
// at the front) with a running sum, so one hit costs O(log S).
class ASeverity {
public:
    explicit ASeverity(std::int32_t size);  // S; 0 or less holds nothing, severity stays 0
    void AddHit(const LMShortHit& hit);

    std::uint32_t Held() const { return static_cast<std::uint32_t>(heap_.size()); }
    float Current() const { return current_; }
    float Maximum() const { return maximum_; }

private:
    std::vector<std::uint16_t> heap_;
    std::uint32_t capacity_ = 0;
    std::uint64_t sum_ = 0;
    float current_ = 0.0f;
    float maximum_ = 0.0f;
};

// Historic index rules, read from the test setup.
struct HistRules {
    std::int32_t limit1 = 10, limit2 = 15, limit3 = 75, limit4 = 1000;
    std::int32_t k3 = 15;
    float k4 = 0.8f;
    std::int32_t k5 = 200;
    static HistRules From(const ATestSetup& setup);
};

// Historic index of one channel. The recent-energy store of K5 entries is kept as a ring of
// running sums (K5 + 1 of them), so the sum of the M newest entries is one subtraction. The
// ring grows with the hits up to its full size: a large K5 from a setup file costs memory
// only for hits that arrive.
// The hit count and the energy total are 64-bit: wrapped figures would be wrong on long
// tests.
class AHist {
public:
    explicit AHist(const HistRules& rules);
    void AddHit(const LMShortHit& hit);

    std::uint64_t Count() const { return n_; }
    std::uint64_t EnergyTotal() const { return total_; }
    float Current() const { return current_; }
    float Maximum() const { return maximum_; }
    AETime MaximumTime() const { return maximumTime_; }
    // Sum of the m newest entries of the store (m <= K5); entries not yet filled count as 0.
    std::uint64_t NewestSum(std::uint64_t m) const;

private:
    HistRules rules_;
    std::uint64_t n_ = 0;
    std::uint64_t total_ = 0;
    std::vector<std::uint64_t> running_;  // running_[k % size] = sum of the first k entries
    std::size_t head_ = 0;                 // n % size once the ring is full, else n
    std::size_t capacity_ = 1;             // K5 + 1
    float current_ = 0.0f;
    float maximum_ = 0.0f;
    AETime maximumTime_{};
};

class AMonpac {
public:
    explicit AMonpac(const ATestSetup& setup);
    void AddHit(const LMShortHit& hit);
    // Places the channel by its maximum historic index and severity and keeps the zone.
    int Zone();

    std::uint32_t events = 0;
    std::uint64_t totalDuration = 0;  // 64-bit like the other totals
    std::uint32_t highAmpCount = 0;
    ASeverity severity;
    AHist hist;
    int zone = kZoneNone;

private:
    std::int32_t evalThreshold_;
    std::int32_t hiAmpLevel_;
};

}  // namespace ae
