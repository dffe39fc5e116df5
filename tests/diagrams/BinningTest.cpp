// Binning of line graphs and histograms: bin index, bins per unit, the sums and cumulations
// after a pass, and the y max rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagrams/Binning.h"

namespace ae {
namespace {

// Checks the numeric steps of binning with small inputs worked out by hand. A value becomes a bin
// index through a scale in bins per unit, rows of bins from separate record ranges can be merged,
// and a finishing step averages, accumulates and returns the peak from which the y axis maximum is
// rounded. Merging belongs before finishing, because it adds raw sums and hits, not averages. The
// table-driven suites pair a struct of inputs and expected results with one test body.
TEST(Binning, IndexClampsTheEndAndDropsTheStart) {
    // 10 bins over 0..100: 10 units per bin.
    const double scale = 0.1;
    EXPECT_EQ(BinIndex(0, 0, scale, 9), 0);
    EXPECT_EQ(BinIndex(9.99, 0, scale, 9), 0);
    EXPECT_EQ(BinIndex(10, 0, scale, 9), 1);
    EXPECT_EQ(BinIndex(100, 0, scale, 9), 9);    // the axis end falls into the last bin
    EXPECT_EQ(BinIndex(5000, 0, scale, 9), 9);
    // (19.5 - 20) * 0.1 is -0.05, which a plain cast to int would turn into bin 0, so values below
    // the start need a check of their own.
    EXPECT_EQ(BinIndex(19.5, 20, scale, 9), -1);  // below the axis start
    EXPECT_EQ(BinIndex(25, 20, scale, 9), 0);
}

TEST(Binning, HistogramScaleIsBinsPerUnitOrPerDecade) {
    EXPECT_DOUBLE_EQ(static_cast<double>(HistogramBinScale(100, 0, 1000, false)), 0.1);
    EXPECT_DOUBLE_EQ(static_cast<double>(HistogramBinScale(40, 20, 60, false)), 1.0);
    // log10(1000) - log10(1) is 3 decades, and 30 bins over them make 10 per decade.
    EXPECT_DOUBLE_EQ(static_cast<double>(HistogramBinScale(30, 1, 1000, true)), 10.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(HistogramBinScale(30, 0, 1000, true)), 10.0);  // a log minimum of 0 is 1
}

// Bins of record ranges laid together: exact where single-precision sums are exact in any
// order, refused where a single pass would have rounded.
struct MergeCase {
    const char* name;
    int sumType;
    // Tells MergeBinParts that the values are whole numbers. Sums depend on it: 0.5 + 0.25 is
    // refused without it, although 0.75 itself is exact.
    bool whole;
    std::vector<TBin> a, b;
    bool exact;
    std::vector<TBin> expected;
};

class MergeRow : public testing::TestWithParam<MergeCase> {};

TEST_P(MergeRow, AddsUpAsOnePass) {
    const MergeCase& c = GetParam();
    std::vector<TBin> out(c.a.size());
    ASSERT_EQ(MergeBinParts(out.data(), {c.a.data(), c.b.data()}, out.size(), c.sumType, c.whole), c.exact);
    // Refused rows leave expected empty, so the loop below must not index it.
    if (!c.exact) return;
    for (std::size_t j = 0; j < out.size(); ++j) {
        EXPECT_EQ(out[j].value, c.expected[j].value) << j;
        EXPECT_EQ(out[j].hits, c.expected[j].hits) << j;
    }
}

// 2 to the 24th. A float holds whole numbers exactly up to here but not 16777217, which is what
// k24 - 1 + 2 and k24 + 1 in the refused rows come to.
constexpr float k24 = 16777216.0f;

// Hits are added whatever the sum type, so they meet the same limit even where the value is only a
// maximum. For averages, 10 over 2 hits and 20 over 2 hits stay 30 over 4, and the division is
// left to FinishBins.
INSTANTIATE_TEST_SUITE_P(Binning, MergeRow, testing::Values(
    MergeCase{"SumOfWholeValues", kSumSum, true, {{3, 2}, {0, 0}}, {{4, 1}, {7, 3}}, true, {{7, 3}, {7, 3}}},
    MergeCase{"AveAddsBeforeDividing", kSumAve, true, {{10, 2}}, {{20, 2}}, true, {{30, 4}}},
    MergeCase{"SumPast2To24Refused", kSumSum, true, {{k24 - 1, 2}}, {{2, 1}}, false, {}},
    MergeCase{"SumOfFractionsRefused", kSumSum, false, {{0.5f, 1}}, {{0.25f, 1}}, false, {}},
    MergeCase{"MaxOfFractions", kSumMax, false, {{0.5f, 1}, {0, 0}}, {{0.25f, 1}, {2.5f, 4}}, true, {{0.5f, 2}, {2.5f, 4}}},
    MergeCase{"MinStaysAtZero", kSumMin, true, {{0, 3}}, {{0, 5}}, true, {{0, 8}}},
    MergeCase{"IgnoreCountsOnly", kSumIgnore, true, {{0, 3}}, {{0, 5}}, true, {{0, 8}}},
    MergeCase{"HitsPast2To24Refused", kSumMax, true, {{1, k24}}, {{1, 1}}, false, {}}),
    [](const testing::TestParamInfo<MergeCase>& i) { return std::string(i.param.name); });

struct FinishCase {
    const char* name;
    int sumType, cumType;
    std::vector<float> expected;
    // The largest bin after accumulation, or 0 for kCumIgnore, where the bins still keep their
    // values.
    double peak;
};

class FinishRow : public testing::TestWithParam<FinishCase> {};

// Three bins holding (value, hits): (6, 2), (0, 0), (9, 3).
TEST_P(FinishRow, AveragesThenAccumulates) {
    std::vector<TBin> row{{6, 2}, {0, 0}, {9, 3}};
    // Averaging gives 3, 0, 3, with the empty bin left at 0 and not divided by its 0 hits.
    // Accumulating that from the right gives 6, 3, 3 and a peak of 6.
    EXPECT_DOUBLE_EQ(FinishBins(row.data(), 3, GetParam().sumType, GetParam().cumType), GetParam().peak);
    std::vector<float> values;
    for (const TBin& b : row) values.push_back(b.value);
    EXPECT_EQ(values, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Curve, FinishRow,
    testing::Values(FinishCase{"SumNone", kSumSum, kCumNone, {6, 0, 9}, 9},
                    FinishCase{"AveNone", kSumAve, kCumNone, {3, 0, 3}, 3},
                    FinishCase{"SumMinMax", kSumSum, kCumMinMax, {6, 6, 15}, 15},
                    FinishCase{"SumMaxMin", kSumSum, kCumMaxMin, {15, 9, 9}, 15},
                    FinishCase{"AveMaxMin", kSumAve, kCumMaxMin, {6, 3, 3}, 6},
                    FinishCase{"NotDrawn", kSumSum, kCumIgnore, {6, 0, 9}, 0}),
    [](const testing::TestParamInfo<FinishCase>& i) { return std::string(i.param.name); });

// A null row is allowed when the count is 0, so the peak must not be taken from a first bin.
TEST(Binning, EmptyRowHasNoPeak) {
    for (int cum : {kCumNone, kCumMinMax, kCumMaxMin}) EXPECT_EQ(FinishBins(nullptr, 0, kSumAve, cum), 0.0);
}

struct YMaxCase {
    double peak;
    // In the rows below it only shows in the result when the peak is 0.
    std::uint32_t current;
    bool log;
    std::uint32_t expected;
};

class YMaxRule : public testing::TestWithParam<YMaxCase> {};

TEST_P(YMaxRule, RaisesToTwoSignificantDigits) {
    EXPECT_EQ(RescaledYMax(GetParam().peak, GetParam().current, GetParam().log), GetParam().expected);
}

// The result can also lie below the current maximum, as 37 does against 100. On a linear axis 1234
// is 12.34 hundreds and goes up to 13 hundreds; on a log axis 251 goes up to the next power of
// ten, while 1000 already is one and stays.
INSTANTIATE_TEST_SUITE_P(LineGraph, YMaxRule,
                         testing::Values(YMaxCase{37, 100, false, 37}, YMaxCase{251, 100, false, 260},
                                         YMaxCase{1234, 100, false, 1300},
                                         YMaxCase{101, 100, false, 110},  // not 111 from 1.1 × 100
                                         YMaxCase{1001, 100, false, 1100}, YMaxCase{3.7, 100, false, 4},
                                         YMaxCase{0, 250, false, 250},  // a peak of 0 keeps y max
                                         YMaxCase{0.5, 100, false, 10},  // 1 becomes 10
                                         YMaxCase{1e12, 100, false, kMaxAxisValue},
                                         YMaxCase{251, 100, true, 1000}, YMaxCase{1000, 100, true, 1000}),
                         [](const testing::TestParamInfo<YMaxCase>& i) {
                             // Test names may hold only letters, digits and underscores. to_string
                             // gives 3.700000, which becomes 3.7 and then 3_7; 37.000000 loses its
                             // zeros and then the point. Stripping stops at the point, so 1000
                             // keeps its own zeros.
                             std::string peak = std::to_string(i.param.peak);
                             peak.erase(peak.find_last_not_of('0') + 1);
                             if (peak.back() == '.') peak.pop_back();
                             for (char& c : peak) c = c == '.' ? '_' : c;
                             return (i.param.log ? "Log" : "Linear") + peak;
                         });

}  // namespace
}  // namespace ae
