/*
 * Turns raw bins into drawable curves and picks axis scales for them. Partial passes are added up
 * by MergeBinParts, FinishBins then averages and accumulates a row in place, and the peak it
 * returns is the input RescaledYMax expects. Averaging works on summed values, so merging must
 * come before finishing.
 */
#include "diagrams/Binning.h"

#include <algorithm>

namespace ae {

// On a log axis 100 bins over 1..1000 span three decades, giving about 33.3 bins per decade.
long double HistogramBinScale(std::uint32_t bins, std::uint32_t min, std::uint32_t max, bool logAxis) {
    const long double n = bins;
    if (logAxis) return n / (std::log10(static_cast<long double>(max == 0 ? 1 : max)) -
                             std::log10(static_cast<long double>(min == 0 ? 1 : min)));
    return n / (static_cast<long double>(max) - min);
}

bool MergeBinParts(TBin* out, const std::vector<const TBin*>& parts, std::size_t count, int sumType, bool whole) {
    // Single-precision whole numbers are exact up to 2^24; a count of hits a bin above it
    // sticks there in a single pass.
    constexpr double kExact = 16777216.0;
    const bool adds = sumType == kSumAve || sumType == kSumSum;
    if (adds && !whole) return false;
    for (std::size_t j = 0; j < count; ++j) {
        // Starting at 0 matches the zeroed bins of a single pass, so "Min" never rises above 0.
        // Doubles let the limit test see totals a float would round.
        double value = 0, hits = 0;
        for (const TBin* part : parts) {
            const TBin& b = part[j];
            hits += b.hits;
            if (adds) value += b.value;
            else if (sumType == kSumMax) value = std::max(value, static_cast<double>(b.value));
            else if (sumType == kSumMin) value = std::min(value, static_cast<double>(b.value));
        }
        if (hits > kExact || (adds && value > kExact)) return false;
        out[j].value = static_cast<float>(value);
        out[j].hits = static_cast<float>(hits);
    }
    return true;
}

double FinishBins(TBin* row, std::uint32_t count, int sumType, int cumType) {
    if (sumType == kSumAve)
        for (std::uint32_t j = 0; j < count; ++j)
            row[j].value = row[j].hits != 0 ? row[j].value / row[j].hits : 0.0f;
    // Also keeps count - 1 below from wrapping.
    if (count == 0) return 0;
    // Values 1, 2, 3 become 1, 3, 6 from the low end, or 6, 5, 3 from the high end.
    if (cumType == kCumMinMax)
        for (std::uint32_t j = 1; j < count; ++j) row[j].value += row[j - 1].value;
    else if (cumType == kCumMaxMin)
        for (std::uint32_t j = count - 1; j-- > 0;) row[j].value += row[j + 1].value;
    double peak = 0;
    if (cumType != kCumIgnore)
        for (std::uint32_t j = 0; j < count; ++j) peak = std::max(peak, static_cast<double>(row[j].value));
    return peak;
}

std::uint32_t RescaledYMax(double s, std::uint32_t current, bool logAxis) {
    s = std::min(s, static_cast<double>(kMaxAxisValue));
    if (s <= 0) s = current;
    if (s <= 0) return 10;
    double y;
    if (logAxis) {
        y = std::pow(10.0, std::ceil(std::log10(s)));
    } else {
        const double b = std::pow(10.0, std::trunc(std::log10(s)));
        // Two significant digits, rounded up: whole tenths of the leading decade times b
        // (b / 10 is exact for b >= 10, so 101 gives 110, not 111).
        const double tenths = std::ceil(10.0 * s / b);
        y = b >= 10 ? tenths * (b / 10) : std::ceil(tenths / 10 * b);
    }
    // Capped before the cast, since a log peak of 4e9 rounds up to 1e10, beyond 32 bits.
    y = std::min(y, static_cast<double>(kMaxAxisValue));
    auto v = static_cast<std::uint32_t>(y);
    if (v <= 1) v = 10;
    return v;
}

}  // namespace ae
