// The statistics engine: hits fed by frames, sets and channels; distributions, ranges and the
// five tables.
#include <gtest/gtest.h>

#include "CaseNames.h"

#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "StatHits.h"
#include "datafiles/AWDiskFile.h"
#include "evaluation/ATestStat.h"

namespace ae {
namespace {

using test::HitSpec;
using test::MakeHit;

ChannelMask Channels(std::initializer_list<int> list) {
    ChannelMask m;
    for (int c : list) m.Set(c);
    return m;
}

struct AmpCase {
    int amplitude;
    std::vector<std::uint32_t> counters;
};
void PrintTo(const AmpCase& c, std::ostream* os) { *os << c.amplitude << " dB"; }
class AmplitudeDistribution : public testing::TestWithParam<AmpCase> {};

// The seven counters belong to the thresholds 50, 55, 60, 65, 70, 80 and 90, and a hit adds one to
// each threshold it exceeds: 61 counts for 50, 55 and 60, while 60 itself stops at 55.
TEST_P(AmplitudeDistribution, StrictlyAboveEachThreshold) {
    ATestSetup setup;
    AChanStat ch(1, 0, setup);
    ch.AddHit(MakeHit({.amplitude = GetParam().amplitude}));
    const std::vector<std::uint32_t> got(ch.ampDistr.begin(), ch.ampDistr.end());
    EXPECT_EQ(got, GetParam().counters);
}

INSTANTIATE_TEST_SUITE_P(Thresholds, AmplitudeDistribution,
                         testing::Values(AmpCase{50, {0, 0, 0, 0, 0, 0, 0}},
                                         AmpCase{51, {1, 0, 0, 0, 0, 0, 0}},
                                         AmpCase{60, {1, 1, 0, 0, 0, 0, 0}},
                                         AmpCase{61, {1, 1, 1, 0, 0, 0, 0}},
                                         AmpCase{90, {1, 1, 1, 1, 1, 1, 0}},
                                         AmpCase{91, {1, 1, 1, 1, 1, 1, 1}},
                                         AmpCase{255, {1, 1, 1, 1, 1, 1, 1}}),
    test::PrintedName);

struct MinCase {
    std::vector<std::uint32_t> values;
    std::uint32_t min, max;
    std::uint64_t total;
};
void PrintTo(const MinCase& c, std::ostream* os) {
    for (auto v : c.values) *os << v << " ";
}
class RangeAccumulator : public testing::TestWithParam<MinCase> {};

// A minimum of 0 stands for no nonzero value yet, so zeros are passed over for min: 0, 0, 5, 3, 9
// gives 3, 9 and a total of 17.
TEST_P(RangeAccumulator, MinimumIsSmallestNonZeroValue) {
    RangeAcc r;
    for (auto v : GetParam().values) r.Add(v);
    EXPECT_EQ(r.min, GetParam().min);
    EXPECT_EQ(r.max, GetParam().max);
    EXPECT_EQ(r.total, GetParam().total);
}

INSTANTIATE_TEST_SUITE_P(Values, RangeAccumulator,
                         testing::Values(MinCase{{}, 0, 0, 0}, MinCase{{0, 0}, 0, 0, 0},
                                         MinCase{{0, 0, 5, 3, 9}, 3, 9, 17},
                                         // a 0 between values neither stays nor lets 9 in
                                         MinCase{{5, 0, 9}, 5, 9, 14}),
    test::NamedBy([](const MinCase& c) {
        std::string s = c.values.empty() ? "no values" : "values";
        for (auto v : c.values) s += " " + std::to_string(v);
        return s;
    }));

TEST(RangeTotals, DoNotWrap) {
    ATestSetup setup;
    AChanStat ch(1, 0, setup);
    // Three times 4026531840 is 12079595520, past the 32-bit limit of 4294967295, so the duration
    // total needs a wider type than a single duration.
    for (int i = 0; i < 3; ++i) ch.AddHit(MakeHit({.energy = 65535, .duration = 0xF0000000u}));
    EXPECT_EQ(ch.ranges[kRangeDuration].total, 3ull * 0xF0000000u);
    EXPECT_EQ(ch.ranges[kRangeEnergy].total, 3ull * 65535u);
}

// The result is counts times 1000 over duration with the fraction cut: 7000 / 3 gives 2333. A
// duration of 0 would divide by zero, so it counts as 1; the largest counts then give 65535000,
// which still fits 32 bits.
TEST(StatFrequencyTest, DurationZeroTakenAsOne) {
    EXPECT_EQ(StatFrequency(MakeHit({.counts = 7, .duration = 0})), 7000u);
    EXPECT_EQ(StatFrequency(MakeHit({.counts = 7, .duration = 3})), 2333u);
    EXPECT_EQ(StatFrequency(MakeHit({.counts = 65535, .duration = 0})), 65535000u);
}

// Hit count of one channel of one set after the computation.
std::uint32_t HitsOf(const ATestStat& st, int slot, int channel) {
    // A missing set or channel gives the largest 32-bit value, so it cannot pass for a channel
    // that exists with 0 hits.
    const AChanStat* c = st.Chan(slot, channel);
    return c ? c->hitCount : 0xFFFFFFFFu;
}

TEST(Computation, FramesSetsChannelsAndDeletedHits) {
    std::vector<LMShortHit> recs = {
        MakeHit({.seconds = 1, .channel = 1, .frames = 0b01}),
        MakeHit({.seconds = 2, .channel = 1, .frames = 0b11}),  // in both sets
        MakeHit({.seconds = 3, .channel = 2, .frames = 0b10}),
        MakeHit({.seconds = 4, .channel = 3, .frames = 0b01}),  // channel not enabled
        MakeHit({.seconds = 5, .channel = 1, .frames = 0b00}),  // not framed
        MakeHit({.seconds = 6, .channel = 0, .frames = 0b01}),  // no such channel
        MakeHit({.seconds = 7, .channel = 1, .frames = 0b01}),
    };
    // Marks the hit at 7 s, and has to come before the parametric record is appended, as back()
    // would then be that record.
    recs.back().status = kStatusDeleted;
    LMShortHit param = MakeHit({.seconds = 8, .channel = 1, .frames = 0b01});
    param.kind = kParametric;
    recs.push_back(param);

    ATestStat st(ATestSetup{}, Channels({1, 2}));
    ComputeStatistics(st, recs, 0b11, false);
    // Channel 1 keeps the hits at 1 s and 2 s in set 0: the one at 7 s is deleted and the record
    // at 8 s is not a hit.
    EXPECT_EQ(HitsOf(st, 0, 1), 2u);
    EXPECT_EQ(HitsOf(st, 1, 1), 1u);
    EXPECT_EQ(HitsOf(st, 0, 2), 0u);
    EXPECT_EQ(HitsOf(st, 1, 2), 1u);
    EXPECT_EQ(st.Chan(0, 3), nullptr);
    EXPECT_EQ(st.Set(2), nullptr);
}

// No set is created when either the frames or the records are missing, yet the table still writes
// its header.
TEST(Computation, NothingWithoutFramesOrRecords) {
    const std::vector<LMShortHit> recs = {MakeHit({.frames = 1})};
    ATestStat a(ATestSetup{}, ChannelMask::All());
    ComputeStatistics(a, recs, 0, false);
    EXPECT_EQ(a.Set(0), nullptr);
    ATestStat b(ATestSetup{}, ChannelMask::All());
    ComputeStatistics(b, {}, 1, false);
    EXPECT_EQ(b.Set(0), nullptr);
    std::ostringstream out;
    b.WriteAmplitudeTable(out);
    EXPECT_EQ(out.str(), "Chan\tTotal\t>50\t>55\t>60\t>65\t>70\t>80\t>90\n");
}

// Counted in microseconds from the hit at 0.5 s, 100 is a second hit, 500 and 1000 are locked out
// and 1010 starts anew. One first hit remains on each channel, against 2 and 3 framed hits with
// the event view off.
TEST(Computation, EventViewCountsFirstHitsOfFramedHitsOnly) {
    ATestSetup setup;
    setup.mpt = 100;
    setup.lockout = 1000;
    // The unframed hit 50 µs before would make the hit at 0.5 s a second hit if it were
    // scanned.
    const std::vector<LMShortHit> recs = {
        MakeHit({.seconds = 0.49995, .channel = 1, .frames = 0}),
        MakeHit({.seconds = 0.5, .channel = 1}),
        MakeHit({.seconds = 0.5001, .channel = 2}),   // second hit (exactly MPT)
        MakeHit({.seconds = 0.5005, .channel = 1}),   // locked out
        MakeHit({.seconds = 0.501, .channel = 2}),    // locked out (exactly lockout)
        MakeHit({.seconds = 0.50101, .channel = 2}),  // first hit
    };
    ATestStat st(setup, ChannelMask::All());
    ComputeStatistics(st, recs, 1, true);
    EXPECT_EQ(HitsOf(st, 0, 1), 1u);
    EXPECT_EQ(HitsOf(st, 0, 2), 1u);

    ATestStat all(setup, ChannelMask::All());
    ComputeStatistics(all, recs, 1, false);
    EXPECT_EQ(HitsOf(all, 0, 1), 2u);
    EXPECT_EQ(HitsOf(all, 0, 2), 3u);
}

TEST(Computation, EventViewStopsOnHitsOutOfOrder) {
    const std::vector<LMShortHit> recs = {MakeHit({.seconds = 2}), MakeHit({.seconds = 1})};
    ATestStat st(ATestSetup{}, ChannelMask::All());
    // Caught by hand because the fields matter too: the error carries the time of the hit that
    // goes backwards, 1 s or 4000000 ticks, not that of the hit before it.
    try {
        ComputeStatistics(st, recs, 1, true);
        FAIL() << "no time-order error";
    } catch (const ELMData& e) {
        EXPECT_EQ(e.code, ELMData::kTimeBackwards);
        EXPECT_EQ(e.time, AETime::FromTicks(4'000'000));
    }
}

// Shared out among threads by channel, every figure of every table is the one a single pass
// gives: each channel sees its hits in file order, floating sums included.
TEST(Computation, SameTablesOnAnyNumberOfThreads) {
    ATestSetup setup;
    setup.mpt = 200;
    setup.lockout = 800;
    setup.ldExponent = 3.5;
    setup.holds = {{"H1", 1.5f, 10.0f, 200.0f, 5.0f}, {"H2", 3.0f, 150.0f, 300.0f, 20.0f}};
    // A fixed seed and the left-to-right evaluation of a braced list give the same records on each
    // run; moving an rng() call below changes the data.
    std::mt19937 rng(11);
    std::vector<LMShortHit> recs;
    double t = 0;
    for (int i = 0; i < 40'000; ++i) {
        // The step is 0 to 19.99 ms and never negative, as the event view stops on hits out of
        // time order. The 40,000 hits span about 400 s, enough to reach into both holds.
        t += (rng() % 2000) * 1e-5;
        // Channel 5 carries half the hits, so the shares are uneven.
        LMShortHit h = MakeHit({.seconds = t, .channel = rng() % 2 ? 5 : 1 + int(rng() % 12),
                                .amplitude = 40 + int(rng() % 60), .energy = int(rng() % 3000),
                                .counts = int(rng() % 400), .duration = std::uint32_t(rng() % 4000),
                                .riseTime = int(rng() % 300), .frames = std::uint16_t(rng() % 8)});
        if (rng() % 50 == 0) h.status = kStatusDeleted;
        recs.push_back(h);
    }
    const auto tables = [&](bool events, unsigned threads) {
        ATestStat st(setup, Channels({1, 2, 3, 5, 7, 8, 9, 10, 11}));
        ComputeStatistics(st, recs, 0b111, events, threads);
        std::ostringstream out;
        st.WriteAmplitudeTable(out);
        st.WriteStatisticTable(out);
        st.WriteMonpacTable(out);
        st.WriteLocDynTable(out);
        st.WriteHoldsTable(out);
        return out.str();
    };
    for (const bool events : {false, true}) {
        const std::string one = tables(events, 1);
        for (const unsigned threads : {2u, 3u, 8u, 0u}) {
            SCOPED_TRACE(testing::Message() << "events " << events << ", threads " << threads);
            EXPECT_EQ(tables(events, threads), one);
        }
    }
}

// A small test: channel 1 rises in energy over ten significant hits in set 1, its last hit is
// also in set 2; channel 2 has a weak and a strong hit in set 2 with duration 0; channel 3 is
// enabled but silent; channel 4 is framed but not enabled.
class Tables : public testing::Test {
protected:
    void SetUp() override {
        // With its delay of 5 s, H1 covers 5 to 100 s; H2 covers 25 to 35 s.
        setup.holds = {{"H1", 10.0f, 0.0f, 100.0f, 5.0f}, {"H2", 2.5f, 25.0f, 10.0f, 0.0f}};
        std::vector<LMShortHit> recs;
        for (int i = 1; i <= 10; ++i)
            recs.push_back(MakeHit({.seconds = double(i), .channel = 1, .amplitude = i % 2 ? 60 : 70,
                                    .energy = 10 * i, .counts = 10, .duration = 100, .riseTime = 5,
                                    .frames = std::uint16_t(i == 10 ? 0b11 : 0b01)}));
        recs.push_back(MakeHit({.seconds = 12, .channel = 4, .amplitude = 80, .frames = 0b01}));
        recs.push_back(MakeHit({.seconds = 20, .channel = 2, .amplitude = 45, .energy = 0, .counts = 0,
                                .duration = 0, .riseTime = 0, .frames = 0b10}));
        recs.push_back(MakeHit({.seconds = 30, .channel = 2, .amplitude = 80, .energy = 7, .counts = 4,
                                .duration = 0, .riseTime = 2, .frames = 0b10}));
        stat = std::make_unique<ATestStat>(setup, Channels({1, 2, 3}));
        ComputeStatistics(*stat, recs, 0b11, false);
    }
    ATestSetup setup;
    std::unique_ptr<ATestStat> stat;
};

// Zero counters print as a dash. Total takes in hits below the lowest threshold, so channel 2 in
// set 2 shows 2 hits but only 1 above 50.
TEST_F(Tables, AmplitudeDistribution) {
    std::ostringstream out;
    stat->WriteAmplitudeTable(out);
    EXPECT_EQ(out.str(), R"(Chan	Total	>50	>55	>60	>65	>70	>80	>90
Set 1
1	10	10	10	5	5	-	-	-
2	-	-	-	-	-	-	-	-
3	-	-	-	-	-	-	-	-
Set 2
1	1	1	1	1	1	-	-	-
2	2	1	1	1	1	1	-	-
3	-	-	-	-	-	-	-	-
)");
}

TEST_F(Tables, StatisticDistribution) {
    std::ostringstream out;
    stat->WriteStatisticTable(out);
    EXPECT_EQ(out.str(), R"(Chan	Min	Max	Total	Average
Set 1
Amplitude
1	60	70	650	65.0
2	-	-	-	-
3	-	-	-	-
Energy
1	10	100	550	55.0
2	-	-	-	-
3	-	-	-	-
Counts
1	10	10	100	10.0
2	-	-	-	-
3	-	-	-	-
Duration
1	100	100	1000	100.0
2	-	-	-	-
3	-	-	-	-
RiseTime
1	5	5	50	5.0
2	-	-	-	-
3	-	-	-	-
Frequency
1	100	100	1000	100.0
2	-	-	-	-
3	-	-	-	-
Set 2
Amplitude
1	70	70	70	70.0
2	45	80	125	62.5
3	-	-	-	-
Energy
1	100	100	100	100.0
2	7	7	7	3.5
3	-	-	-	-
Counts
1	10	10	10	10.0
2	4	4	4	2.0
3	-	-	-	-
Duration
1	100	100	100	100.0
2	-	-	-	0.0
3	-	-	-	-
RiseTime
1	5	5	5	5.0
2	2	2	2	1.0
3	-	-	-	-
Frequency
1	100	100	100	100.0
2	4000	4000	4000	2000.0
3	-	-	-	-
)");
}

// Averages divide by all hits although the first adds no term, so nine W of 1 over ten hits give
// 0.9. The largest W/V in set 1 comes nine seconds after the first hit: V = (10 / 9) ^ 4 - 1,
// about 0.524, and 1 / 0.524 is 1.9. Channel 2 has W = 4 / 1 and W/V = 4 / 15.
TEST_F(Tables, LocalDynamic) {
    std::ostringstream out;
    stat->WriteLocDynTable(out);
    EXPECT_EQ(out.str(), R"(Chan	Events	1stHitTm	MaxW	AveW	MaxW/V	MaxW/VTm	AveW/V	Cls
Set 1
1	10	1.0	1.0	0.9	1.9	10.0	0.9	1
2	-	-	-	-	-	-	-	-
3	-	-	-	-	-	-	-	-
Set 2
1	1	10.0	0.0	0.0	0.0	0.0	0.0	1
2	2	20.0	4.0	2.0	0.3	30.0	0.1	1
3	-	-	-	-	-	-	-	-
U/C - Under construction
)");
}

// The start of a hold is exclusive, so of ten hits only those at 6 to 10 s count for H1. In set 2
// the hit at 30 s counts in both overlapping holds, and the one at 20 s is below the threshold.
TEST_F(Tables, PressureHolds) {
    std::ostringstream out;
    stat->WriteHoldsTable(out);
    EXPECT_EQ(out.str(), R"(Chan	10.00	2.50
Set 1
1	5	-
2	-	-
3	-	-
Set 2
1	1	-
2	1	1
3	-	-
U/C - Under construction
)");
}

TEST_F(Tables, Monpac) {
    std::ostringstream out;
    stat->WriteMonpacTable(out);
    EXPECT_EQ(out.str(), R"(Chan	Events	A>65	TotDur	CorrDur	Sev.	Hist.	HistTm	ZIP
Set 1
1	10	5	1000	U/C	55.0	1.00	10.00	B
2	-	-	-	U/C	-	-	-	-
3	-	-	-	U/C	-	-	-	-
Set 2
1	1	1	100	U/C	N/A	N/A	N/A	N/A
2	1	1	-	U/C	N/A	N/A	N/A	N/A
3	-	-	-	U/C	-	-	-	-
N/A - < 10 events, Intensity analysis non applicable
Mnr - Minor activity
U/C - Under construction
)");
    EXPECT_EQ(stat->Chan(0, 1)->monpac.zone, 1);
    EXPECT_EQ(stat->Chan(1, 1)->monpac.zone, kZoneNone);
}

// Without holds a row is the channel number alone, with no tab after it, even for a channel with
// hits.
TEST(TablesNoHolds, HeaderHasOnlyChan) {
    const std::vector<LMShortHit> recs = {MakeHit({.channel = 2})};
    ATestStat st(ATestSetup{}, Channels({2}));
    ComputeStatistics(st, recs, 1, false);
    std::ostringstream out;
    st.WriteHoldsTable(out);
    EXPECT_EQ(out.str(), "Chan\nSet 1\n2\nU/C - Under construction\n");
}

}  // namespace
}  // namespace ae
