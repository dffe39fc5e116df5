#pragma once
// The arithmetic of line graphs and histograms: the x axis cut into bins, the y values of the
// hits in a bin combined by the bin sum type, then accumulated along x by the cumulation type.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ae {

enum BinSumType : int { kSumIgnore = 0, kSumAve = 1, kSumMax = 2, kSumMin = 3, kSumSum = 4 };
enum CumType : int { kCumIgnore = 0, kCumNone = 1, kCumMinMax = 2, kCumMaxMin = 3 };

inline constexpr std::uint32_t kMaxAxisValue = 4294967294u;
// A histogram with no bin count set has this many bins.
inline constexpr std::uint32_t kDefaultHistogramBins = 100;

struct TBin {
    float value = 0;
    float hits = 0;
};

// log10 with 0 taken as 1, as the axes read a log minimum of 0.
inline double AxisLog10(double v) { return std::log10(v == 0 ? 1.0 : v); }

// Bin of x (already on the axis scale) for an axis starting at `origin` with `scale` bins per
// unit: values past the end fall into the last bin, values before the start into none (-1).
inline std::int64_t BinIndex(double x, double origin, double scale, std::int64_t last) {
    const double v = (x - origin) * scale;
    std::int64_t bin;
    // floor without the library call (no rounding instruction in the base instruction set):
    // exact for every |v| below 2^63, where a double past 2^53 is a whole number already.
    if (v > -9.2e18 && v < 9.2e18) [[likely]] {
        bin = static_cast<std::int64_t>(v);
        bin -= static_cast<double>(bin) > v;
    } else {
        bin = static_cast<std::int64_t>(std::floor(v));
    }
    if (bin >= last) bin = last;
    return bin < 0 ? -1 : bin;
}

// One hit's y value into its bin by the sum type.
template <int kSum>
inline void AddToBin(TBin& b, float v) {
    if constexpr (kSum == kSumAve || kSum == kSumSum) b.value += v;
    else if constexpr (kSum == kSumMax) b.value = std::max(b.value, v);
    else if constexpr (kSum == kSumMin) b.value = std::min(b.value, v);
    b.hits += 1;
}

// Bins of one pass split by record range, each range binned on its own from zeroed bins, laid
// together into `out` (zeroed, `count` bins; every part holds `count` bins). True when the result
// is exactly the one of a single pass in record order: always for "Max", "Min" and "Ignore"
// up to 2^24 hits a bin; for "Sum" and "Ave" only over whole, non-negative values (`whole`)
// whose sum stays within 2^24, where single-precision sums are exact in any order. On false
// `out` holds no usable result.
bool MergeBinParts(TBin* out, const std::vector<const TBin*>& parts, std::size_t count, int sumType, bool whole);

// Bins per unit of x for `bins` bins over [min, max], per decade on a log axis.
long double HistogramBinScale(std::uint32_t bins, std::uint32_t min, std::uint32_t max, bool logAxis);

// One curve's bins after the pass: averages taken, then accumulated from the low end
// (min-max) or the high end (max-min). Returns the largest value, 0 when the curve is not drawn.
double FinishBins(TBin* row, std::uint32_t count, int sumType, int cumType);

// y max after a redraw from the peak bin value: two significant digits rounded up on a linear
// axis, the next decade on a log one; a peak of 0 keeps `current`.
std::uint32_t RescaledYMax(double peak, std::uint32_t current, bool logAxis);

}  // namespace ae
