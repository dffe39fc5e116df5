#include "evaluation/AMonpac.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "evaluation/ATestSetup.h"

namespace ae {

int ZoneOf(float x, float y) {
    // On or below the straight line through p and q.
    const auto below = [x, y](float px, float py, float qx, float qy) {
        return y + (x - px) * (py - qy) / (qx - px) <= py;
    };
    if (x <= 10.0f && y <= 25.0f) return kZoneMinor;
    if (x <= 2.0f && y <= 50.0f) return 0;
    if ((x <= 2.0f && y <= 71.0f) || (x <= 2.6f && y <= 50.0f)) return 1;
    if (x <= 2.6f && y <= 71.0f && below(2.0f, 71.0f, 2.6f, 50.0f)) return 1;
    if ((x <= 2.0f && y <= 190.0f) || (x <= 10.0f && y <= 71.0f)) return 2;
    if (x <= 3.1f && y <= 150.0f && below(2.0f, 150.0f, 3.1f, 71.0f)) return 2;
    if ((x <= 2.6f && y <= 600.0f) || (x <= 10.0f && y <= 190.0f)) return 3;
    return 4;
}

std::string ZoneName(int zone) {
    if (zone == kZoneMinor) return "Mnr";
    if (zone >= 0 && zone < kZoneMinor) return std::string(1, static_cast<char>('A' + zone));
    return "";
}

ASeverity::ASeverity(std::int32_t size) : capacity_(size > 0 ? static_cast<std::uint32_t>(size) : 0) {
    heap_.reserve(std::min<std::uint32_t>(capacity_, 4096));
}

void ASeverity::AddHit(const LMShortHit& hit) {
    if (capacity_ == 0) return;
    const std::uint16_t e = hit.energy;
    if (heap_.size() < capacity_) {
        heap_.push_back(e);
        std::push_heap(heap_.begin(), heap_.end(), std::greater<>{});
        sum_ += e;
    } else if (e > heap_.front()) {
        // The new hit replaces the weakest one held.
        sum_ = sum_ - heap_.front() + e;
        std::pop_heap(heap_.begin(), heap_.end(), std::greater<>{});
        heap_.back() = e;
        std::push_heap(heap_.begin(), heap_.end(), std::greater<>{});
    } else {
        return;
    }
    current_ = static_cast<float>(static_cast<double>(sum_) / static_cast<double>(heap_.size()));
    if (current_ > maximum_) maximum_ = current_;
}

HistRules HistRules::From(const ATestSetup& setup) {
    return HistRules{setup.hstLimit1, setup.hstLimit2, setup.hstLimit3, setup.hstLimit4,
                     setup.hstK3,     setup.hstK4,     setup.hstK5};
}

AHist::AHist(const HistRules& rules)
    : rules_(rules), capacity_(static_cast<std::size_t>(std::max(rules.k5, 0)) + 1) {
    running_.assign(std::min<std::size_t>(capacity_, 64), 0);
}

std::uint64_t AHist::NewestSum(std::uint64_t m) const {
    // Fewer entries than m: all of them (the missing ones count as 0). Otherwise m <= K5 and
    // the running sum m entries back is still in the ring.
    if (m >= n_) return running_[head_];
    const std::size_t size = running_.size();
    const std::size_t back = head_ >= m ? head_ - static_cast<std::size_t>(m)
                                        : head_ + size - static_cast<std::size_t>(m);
    return running_[head_] - running_[back];
}

void AHist::AddHit(const LMShortHit& hit) {
    const std::uint64_t e = hit.energy;
    std::size_t next = head_ + 1;
    if (next == running_.size()) {
        if (running_.size() < capacity_)
            running_.resize(std::min(capacity_, running_.size() * 2), 0);
        else
            next = 0;  // overwrites the running sum K5 + 1 entries back, no longer needed
    }
    running_[next] = running_[head_] + e;
    head_ = next;
    ++n_;
    total_ += e;

    const auto n = static_cast<std::int64_t>(n_);
    const std::int64_t k5 = rules_.k5;
    const double meanAll = static_cast<double>(total_) / static_cast<double>(n_);

    // Mean energy of the latest hits, by the first rule that applies. A rule that would need
    // more entries than the store holds, or that divides by zero, leaves the index unchanged.
    double meanLatest = 0.0;
    if (n < rules_.limit1) {
        meanLatest = 0.0;  // not applicable yet: H becomes 0
    } else if (n < rules_.limit2) {
        if (n > k5) return;
        meanLatest = static_cast<double>(NewestSum(n_)) / static_cast<double>(n);
    } else if (n < rules_.limit3) {
        // Always the 15 newest entries, whatever K3 is.
        if (k5 < 15 || rules_.k3 <= 0) return;
        meanLatest = static_cast<double>(NewestSum(15)) / static_cast<double>(rules_.k3);
    } else if (n < rules_.limit4) {
        const float nk = static_cast<float>(n) * rules_.k4;
        const double mReal = static_cast<double>(n) - static_cast<double>(std::ceil(nk));
        if (!(mReal >= 1.0) || mReal > static_cast<double>(k5)) return;
        const auto m = static_cast<std::uint64_t>(mReal);
        meanLatest = static_cast<double>(NewestSum(m)) / static_cast<double>(m);
    } else {
        if (k5 <= 0) return;
        meanLatest = static_cast<double>(NewestSum(static_cast<std::uint64_t>(k5))) /
                     static_cast<double>(k5);
    }
    if (meanAll == 0.0) return;
    current_ = static_cast<float>(meanLatest) / static_cast<float>(meanAll);
    if (current_ > maximum_) {
        maximum_ = current_;
        maximumTime_ = hit.time;
    }
}

AMonpac::AMonpac(const ATestSetup& setup)
    : severity(setup.sevHits),
      hist(HistRules::From(setup)),
      evalThreshold_(setup.evalThreshold),
      hiAmpLevel_(setup.hiAmpLevel) {}

void AMonpac::AddHit(const LMShortHit& hit) {
    const std::int32_t a = hit.amplitude;
    if (a <= evalThreshold_) return;
    ++events;
    totalDuration += hit.duration;
    if (a > hiAmpLevel_) ++highAmpCount;
    severity.AddHit(hit);
    hist.AddHit(hit);
}

int AMonpac::Zone() {
    zone = ZoneOf(hist.Maximum(), severity.Maximum());
    return zone;
}

}  // namespace ae
