#pragma once
// The arithmetic of line graphs and histograms: the x axis cut into bins, the y values of the
// hits in a bin combined by the bin sum type, then accumulated along x by the cumulation type.
#include <algorithm>
#include <cmath>
#include <cstdint>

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
    std::int64_t bin = static_cast<std::int64_t>(std::floor((x - origin) * scale));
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

// Bins per unit of x for `bins` bins over [min, max], per decade on a log axis.
long double HistogramBinScale(std::uint32_t bins, std::uint32_t min, std::uint32_t max, bool logAxis);

// One curve's bins after the pass: averages taken, then accumulated from the low end
// (min-max) or the high end (max-min). Returns the largest value, 0 when the curve is not drawn.
double FinishBins(TBin* row, std::uint32_t count, int sumType, int cumType);

// y max after a redraw from the peak bin value: two significant digits rounded up on a linear
// axis, the next decade on a log one; a peak of 0 keeps `current`.
std::uint32_t RescaledYMax(double peak, std::uint32_t current, bool logAxis);

}  // namespace ae
