// Local/Dynamic figures and classes, and pressure-hold counts.
#include <gtest/gtest.h>

#include "CaseNames.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "StatHits.h"
#include "evaluation/ALocDyn.h"
#include "evaluation/ATestSetup.h"
#include "evaluation/ATestStat.h"

namespace ae {
namespace {

using test::MakeHit;

LMShortHit CountsAt(double seconds, int counts) {
    return MakeHit({.seconds = seconds, .counts = counts});
}

// W is a hit's counts over those of the hit before it. The expected V values fit (1 + step /
// elapsed) ^ exponent - 1, where step is the time since the previous hit and elapsed the time
// since the first: at 12 s that is (1 + 1 / 2) ^ 4 - 1 = 4.0625. The first hit only sets the
// start, so three hits add two terms to sumW: 1 + 2 = 3.
TEST(LocDyn, GrowthAgainstElapsedTime) {
    ALocDyn ld(4.0);
    ld.AddHit(CountsAt(10, 20));
    EXPECT_EQ(ld.hitCount, 1u);
    EXPECT_DOUBLE_EQ(ld.firstTime, 10.0);

    // Same counts, previous elapsed 0: W = 1, V = 2^4 - 1.
    ld.AddHit(CountsAt(11, 20));
    EXPECT_DOUBLE_EQ(ld.w, 1.0);
    EXPECT_DOUBLE_EQ(ld.v, 15.0);
    EXPECT_DOUBLE_EQ(ld.wv, 1.0 / 15.0);

    // Elapsed twice the previous: V = 1.5^4 - 1; counts doubled: W = 2.
    ld.AddHit(CountsAt(12, 40));
    EXPECT_DOUBLE_EQ(ld.w, 2.0);
    EXPECT_DOUBLE_EQ(ld.v, 4.0625);
    EXPECT_DOUBLE_EQ(ld.maxW, 2.0);
    EXPECT_DOUBLE_EQ(ld.sumW, 3.0);
    EXPECT_DOUBLE_EQ(ld.maxWV, 2.0 / 4.0625);
    EXPECT_DOUBLE_EQ(ld.maxWVTime, 12.0);
    EXPECT_DOUBLE_EQ(ld.sumWV, 1.0 / 15.0 + 2.0 / 4.0625);

    // Half the counts: W/V falls, its maximum and time stay.
    ld.AddHit(CountsAt(13, 20));
    EXPECT_DOUBLE_EQ(ld.w, 0.5);
    EXPECT_DOUBLE_EQ(ld.maxW, 2.0);
    EXPECT_DOUBLE_EQ(ld.maxWVTime, 12.0);
    EXPECT_EQ(ld.hitCount, 4u);
}

// A previous count of 0 is taken as 1 when dividing, so W is 7 / 1.
TEST(LocDyn, FirstHitWithoutCountsDividesByOne) {
    ALocDyn ld(4.0);
    ld.AddHit(CountsAt(1, 0));
    ld.AddHit(CountsAt(2, 7));
    EXPECT_DOUBLE_EQ(ld.w, 7.0);
}

TEST(LocDyn, ExponentFromSetupAndVZeroTakenAsOne) {
    ALocDyn ld(0.0);  // V = 1 - 1 = 0, taken as 1
    ld.AddHit(CountsAt(1, 5));
    ld.AddHit(CountsAt(2, 10));
    EXPECT_DOUBLE_EQ(ld.v, 1.0);
    EXPECT_DOUBLE_EQ(ld.wv, 2.0);
}

// The second hit adds 30 / 10 = 3 to sumW but nothing to sumWV. Were 0 / 0 let in, sumWV would
// stay NaN from then on, since NaN plus a number is NaN. The hit still counts in hitCount.
TEST(LocDyn, HitAtFirstHitTimeCountsInWOnly) {
    ALocDyn ld(4.0);
    ld.AddHit(CountsAt(5, 10));
    ld.AddHit(CountsAt(5, 30));  // elapsed 0: V would be 0 / 0
    EXPECT_DOUBLE_EQ(ld.w, 3.0);
    EXPECT_DOUBLE_EQ(ld.sumW, 3.0);
    EXPECT_DOUBLE_EQ(ld.v, 0.0);
    EXPECT_DOUBLE_EQ(ld.sumWV, 0.0);
    EXPECT_DOUBLE_EQ(ld.maxWV, 0.0);
    ld.AddHit(CountsAt(6, 30));
    EXPECT_DOUBLE_EQ(ld.v, 15.0);
    EXPECT_DOUBLE_EQ(ld.sumWV, 1.0 / 15.0);
    EXPECT_FALSE(std::isnan(ld.sumWV));
    EXPECT_EQ(ld.hitCount, 3u);
}

struct ClassCase {
    double maxWV;
    std::uint32_t hits;
    const char* cls;
};
void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.maxWV << " of " << c.hits << " hits"; }
class LocDynClass : public testing::TestWithParam<ClassCase> {};

// hitCount and maxWV are set by hand, without feeding hits. Each limit belongs to the lower class,
// so 10 gives class 1 and 10.01 class 2. NaN fails each comparison with a limit and ends in class
// 4. With no hits the result is a dash, although a maxWV of 0 would fit class 1.
TEST_P(LocDynClass, ByLimits) {
    ALocDyn ld(4.0);
    ld.hitCount = GetParam().hits;
    ld.maxWV = GetParam().maxWV;
    EXPECT_EQ(ld.Class(10, 100, 1000), GetParam().cls);
}

INSTANTIATE_TEST_SUITE_P(Limits, LocDynClass,
                         testing::Values(ClassCase{0.0, 1, "1"}, ClassCase{10.0, 1, "1"},
                                         ClassCase{10.01, 1, "2"}, ClassCase{100.0, 2, "2"},
                                         ClassCase{1000.0, 2, "3"}, ClassCase{1000.5, 2, "4"},
                                         ClassCase{std::numeric_limits<double>::quiet_NaN(), 2, "4"},
                                         ClassCase{0.0, 0, "-"}),
    test::PrintedName);

struct HoldCase {
    double seconds;
    int amplitude;
    std::vector<std::uint32_t> counters;
};
void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.seconds << " s " << c.amplitude << " dB"; }
class HoldsBounds : public testing::TestWithParam<HoldCase> {};

TEST_P(HoldsBounds, CountsSignificantHitsInsideHolds) {
    ATestSetup setup;  // evaluation threshold 50
    // The numbers after the label are pressure, start, length and delay. A hold counts strictly
    // between start + delay and start + length, so P1 leaves out both 12 and 30. For P3 both ends
    // are 55, so even a hit at 55 s is not counted. The times used are exact in binary, so no
    // rounding blurs the bounds.
    setup.holds = {{"P1", 10.0f, 10.0f, 20.0f, 2.0f},     // inside 12 .. 30
                   {"P2", 20.0f, 0.0f, 100.0f, 0.0f},     // inside 0 .. 100, overlaps P1
                   {"P3", 30.0f, 50.0f, 5.0f, 5.0f}};     // delay = length: never inside
    AHoldsStat holds(setup);
    holds.AddHit(MakeHit({.seconds = GetParam().seconds, .amplitude = GetParam().amplitude}));
    // Stops here when the counts differ, as the loop indexes both lists.
    ASSERT_EQ(holds.HoldCount(), GetParam().counters.size());
    for (std::size_t i = 0; i < holds.HoldCount(); ++i) EXPECT_EQ(holds.Count(i), GetParam().counters[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Holds, HoldsBounds,
                         testing::Values(HoldCase{12.0, 60, {0, 1, 0}},     // at start + delay
                                         HoldCase{12.25, 60, {1, 1, 0}},
                                         HoldCase{29.75, 51, {1, 1, 0}},
                                         HoldCase{30.0, 60, {0, 1, 0}},     // at start + length
                                         HoldCase{20.0, 50, {0, 0, 0}},     // at the threshold
                                         HoldCase{0.0, 60, {0, 0, 0}},
                                         HoldCase{55.0, 99, {0, 1, 0}},
                                         HoldCase{100.0, 99, {0, 0, 0}}),
    test::PrintedName);

// A setup of many holds: only a channel with a counted hit holds counters, and the table still
// shows every hold of every channel.
TEST(Holds, CountersOnlyForChannelsWithCountedHits) {
    ATestSetup setup;
    // Hold i covers the second from i to i + 1, so the hit at 10.5 s lands in hold 10 alone.
    for (int i = 0; i < 5000; ++i) setup.holds.push_back({"h", 1.0f, static_cast<float>(i), 1.0f, 0.0f});
    ATestStat stat(setup, ChannelMask::All());
    const std::vector<LMShortHit> records{MakeHit({.seconds = 10.5, .channel = 3, .amplitude = 70, .frames = 0xFF}),
                                          MakeHit({.seconds = 11.5, .channel = 4, .amplitude = 40, .frames = 0xFF})};
    ComputeStatistics(stat, records, 0xFF, false);
    for (int set = 0; set < kFrameSlots; ++set) {
        for (int c = 1; c <= kMaxChannel; ++c) {
            const AChanStat* ch = stat.Chan(set, c);
            ASSERT_NE(ch, nullptr);
            EXPECT_EQ(ch->holds.counters.empty(), c != 3) << set << ' ' << c;  // channel 4 is below the threshold
        }
    }
    EXPECT_EQ(stat.Chan(0, 3)->holds.Count(10), 1u);
    EXPECT_EQ(stat.Chan(0, 3)->holds.Count(11), 0u);
    std::ostringstream table;
    stat.WriteHoldsTable(table);
    std::string row4;
    std::istringstream lines(table.str());
    // The tab after the 4 would keep a row for channel 40 out. The last match is kept, which is
    // channel 4 of the last set. One tab stands before each hold cell, so 5000 tabs mean 5000
    // cells even though this channel has no counters.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("4\t", 0) == 0) row4 = line;
    EXPECT_EQ(std::count(row4.begin(), row4.end(), '\t'), 5000);
}

TEST(Holds, NoHoldsNoCounters) {
    ATestSetup setup;
    AHoldsStat holds(setup);
    holds.AddHit(MakeHit({.seconds = 1, .amplitude = 90}));
    EXPECT_TRUE(holds.counters.empty());
}

}  // namespace
}  // namespace ae
