/*
 * Works out running per-channel figures one hit at a time. ALocDyn divides the growth of counts
 * between successive hits (W) by a growth figure of elapsed time (V) and keeps the maximum, which
 * Class sorts into four classes. AHoldsStat counts the hits above the threshold inside time
 * windows made once from the setup. ALocDyn takes its origin from the first hit it gets, so the
 * order of hits matters.
 */
#include "evaluation/ALocDyn.h"

#include <cmath>

#include "evaluation/ATestSetup.h"

namespace ae {

ALocDyn::ALocDyn(double exponent) : exponent_(exponent) {
    // The range test comes before the cast, so the value fits an int; 4.5 or a NaN leaves -1 and
    // goes to std::pow.
    if (exponent >= 0 && exponent <= 16 && exponent == std::floor(exponent))
        intExponent_ = static_cast<int>(exponent);
}

// x ^ exponent; whole exponents (the usual 4) by repeated squaring, a library power per hit
// being the dearest step of the statistics.
double ALocDyn::Power(double x) const {
    if (intExponent_ < 0) return std::pow(x, exponent_);
    double r = 1.0;
    // For 4 (binary 100) x is squared twice before the single set bit multiplies it into r.
    for (int e = intExponent_; e > 0; e >>= 1) {
        if (e & 1) r *= x;
        x *= x;
    }
    return r;
}

void ALocDyn::AddHit(const LMShortHit& hit) {
    const double t = HitSeconds(hit);
    // The first hit only sets the origin; W and V start with the second.
    if (hitCount == 0) {
        firstTime = t;
        prevElapsed = 0;
        prevCounts = hit.counts;
    } else {
        counts = hit.counts;
        // Zero previous counts divide as 1: 0 followed by 30 gives W = 30.
        w = counts / (prevCounts == 0 ? 1.0 : prevCounts);
        sumW += w;
        prevCounts = counts;
        if (w > maxW) maxW = w;

        elapsed = t - firstTime;
        // A hit at the first-hit time has no growth rate (0 / 0): it counts in W only.
        if (elapsed != 0) {
            // With exponent 4, a hit 2 s after the first whose predecessor came at 1 s gives 1.5^4
            // - 1 = 4.0625. The second hit of a channel always has the full step, 2^4 - 1 = 15.
            v = Power((elapsed - prevElapsed) / elapsed + 1.0) - 1.0;
            // Two hits at the same time give no step and V = 0, which would divide by zero below.
            if (v == 0) v = 1;
            prevElapsed = elapsed;
            wv = w / v;
            sumWV += wv;
            if (wv > maxWV) {
                maxWV = wv;
                maxWVTime = t;
            }
        }
    }
    ++hitCount;
}

std::string ALocDyn::Class(std::int32_t limit1, std::int32_t limit2, std::int32_t limit3) const {
    if (hitCount == 0) return "-";
    // Limits are inclusive and must ascend: with 10, 100 and 1000 a maximum of 100 is class 2.
    if (maxWV <= limit1) return "1";
    if (maxWV <= limit2) return "2";
    if (maxWV <= limit3) return "3";
    return "4";  // also a maximum that is not a number
}

std::shared_ptr<const AHoldsStat::Windows> AHoldsStat::HoldWindows(const ATestSetup& setup) {
    auto w = std::make_shared<Windows>();
    w->reserve(setup.holds.size());
    for (const AHold& h : setup.holds)
        w->push_back({static_cast<double>(h.start) + static_cast<double>(h.delay),
                      static_cast<double>(h.start) + static_cast<double>(h.length)});
    return w;
}

AHoldsStat::AHoldsStat(const ATestSetup& setup) : AHoldsStat(HoldWindows(setup), setup.evalThreshold) {}

AHoldsStat::AHoldsStat(std::shared_ptr<const Windows> windows, std::int32_t evalThreshold)
    : windows_(std::move(windows)), evalThreshold_(evalThreshold) {}

void AHoldsStat::AddHit(const LMShortHit& hit) {
    const Windows& w = *windows_;
    if (w.empty() || static_cast<std::int32_t>(hit.amplitude) <= evalThreshold_) return;
    const double t = HitSeconds(hit);
    for (std::size_t i = 0; i < w.size(); ++i) {
        // The loop goes on after a match, so a hit inside overlapping holds counts in each of
        // them.
        if (w[i].from < t && t < w[i].to) {
            if (counters.empty()) counters.assign(w.size(), 0);
            ++counters[i];
        }
    }
}

}  // namespace ae
