// MONPAC+: events, severity, historic index and zones.
#include <gtest/gtest.h>

#include "CaseNames.h"

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "StatHits.h"
#include "evaluation/AMonpac.h"
#include "evaluation/ATestSetup.h"

namespace ae {
namespace {

using test::EnergyHit;
using test::MakeHit;

TEST(MonpacEvents, ThresholdsAreStrict) {
    ATestSetup setup;  // evaluation threshold 50, high amplitude level 65
    AMonpac m(setup);
    for (int a : {49, 50, 51, 65, 66}) m.AddHit(MakeHit({.amplitude = a, .duration = 1000}));
    EXPECT_EQ(m.events, 3u);
    EXPECT_EQ(m.highAmpCount, 1u);
    EXPECT_EQ(m.totalDuration, 3000u);
    EXPECT_EQ(m.hist.Count(), 3u);
    EXPECT_EQ(m.severity.Held(), 3u);
}

TEST(MonpacEvents, TotalDurationDoesNotWrap) {
    ATestSetup setup;
    AMonpac m(setup);
    for (int i = 0; i < 3; ++i) m.AddHit(MakeHit({.amplitude = 70, .duration = 0xFFFF0000u}));
    EXPECT_EQ(m.totalDuration, 3ull * 0xFFFF0000u);
}

TEST(Severity, MeanOfFewerHitsThanHeldAndMaximumKept) {
    ASeverity s(10);
    for (int e : {10, 20, 30, 40}) s.AddHit(EnergyHit(e));
    EXPECT_FLOAT_EQ(s.Current(), 25.0f);
    s.AddHit(EnergyHit(5));  // weaker than the mean: lowers the current severity only
    EXPECT_FLOAT_EQ(s.Current(), 21.0f);
    EXPECT_FLOAT_EQ(s.Maximum(), 25.0f);
}

TEST(Severity, ReplacesOnlyAStrictlyStrongerHit) {
    ASeverity s(10);
    for (int e = 10; e <= 100; e += 10) s.AddHit(EnergyHit(e));
    EXPECT_FLOAT_EQ(s.Current(), 55.0f);
    s.AddHit(EnergyHit(10));  // equal to the weakest held
    EXPECT_FLOAT_EQ(s.Current(), 55.0f);
    s.AddHit(EnergyHit(20));  // replaces the 10
    EXPECT_FLOAT_EQ(s.Current(), 56.0f);
    s.AddHit(EnergyHit(65535));  // replaces the 20
    EXPECT_FLOAT_EQ(s.Current(), (560.0f - 20.0f + 65535.0f) / 10.0f);
    EXPECT_EQ(s.Held(), 10u);
}

TEST(Severity, SizeZeroKeepsSeverityZero) {
    for (int size : {0, -3}) {
        ASeverity s(size);
        for (int e : {100, 200}) s.AddHit(EnergyHit(e));
        EXPECT_EQ(s.Held(), 0u);
        EXPECT_EQ(s.Current(), 0.0f);
        EXPECT_EQ(s.Maximum(), 0.0f);
    }
}

// Runs of (count, energy), fed in order.
using Runs = std::vector<std::pair<int, int>>;

struct HistCase {
    const char* name;
    std::function<void(HistRules&)> tweak;
    Runs runs;
    float current;
    float maximum;
};

void PrintTo(const HistCase& c, std::ostream* os) { *os << c.name; }
class HistRulesTest : public testing::TestWithParam<HistCase> {};

TEST_P(HistRulesTest, CurrentAndMaximumIndex) {
    const HistCase& c = GetParam();
    HistRules rules;
    if (c.tweak) c.tweak(rules);
    AHist h(rules);
    for (auto [count, energy] : c.runs)
        for (int i = 0; i < count; ++i) h.AddHit(EnergyHit(energy));
    EXPECT_NEAR(h.Current(), c.current, 1e-5f);
    EXPECT_NEAR(h.Maximum(), c.maximum, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Monpac, HistRulesTest,
    testing::Values(
        HistCase{"BelowLimit1", nullptr, {{9, 100}}, 0.0f, 0.0f},
        // From L1 to L2 - 1: the mean of all hits over itself.
        HistCase{"AllHits", nullptr, {{5, 10}, {7, 300}}, 1.0f, 1.0f},
        // 15 newest / K3: (15 × 100 / 30) / (1850 / 50).
        HistCase{"FifteenNewestOverK3", [](HistRules& r) { r.k3 = 30; }, {{35, 10}, {15, 100}},
                 50.0f / 37.0f, 50.0f / 37.0f},
        // M = 500 - ceil(500 × 0.8) = 100 newest: 50 / (9000 / 500); the largest index came
        // at n = 499 (M = 99 newest, all 50).
        HistCase{"FractionOfNewest", nullptr, {{400, 10}, {100, 50}}, 50.0f / 18.0f,
                 50.0f / (8950.0f / 499.0f)},
        // K5 newest: 40 / (18000 / 1200).
        HistCase{"K5Newest", nullptr, {{1000, 10}, {200, 40}}, 40.0f / 15.0f, 40.0f / 15.0f},
        // Mean of all 0: the index stays.
        HistCase{"ZeroEnergy", nullptr, {{20, 0}}, 0.0f, 0.0f},
        // Fewer than 15 hits under the third rule: missing entries count as 0: (5 × 30 / 15) / 30.
        HistCase{"UnfilledEntriesAreZero",
                 [](HistRules& r) { r.limit1 = 1; r.limit2 = 1; }, {{5, 30}}, 1.0f / 3.0f,
                 1.0f / 3.0f},
        // A rule needing more entries than the store holds leaves the index as it was:
        // from n = 22 on, M = n - ceil(n / 2) exceeds K5 = 10; n = 21 gave (10 × 50) / 10 / (1550 / 21).
        HistCase{"FourthRuleBeyondStore",
                 [](HistRules& r) { r.limit2 = 10; r.limit3 = 10; r.k4 = 0.5f; r.k5 = 10; },
                 {{11, 100}, {10, 50}, {5, 10}}, 50.0f / (1600.0f / 21.0f), 1.0f},
        HistCase{"SecondRuleBeyondStore",
                 [](HistRules& r) { r.limit1 = 3; r.k5 = 4; }, {{3, 10}, {1, 40}, {8, 1000}},
                 1.0f, 1.0f},
        HistCase{"ThirdRuleBeyondStore", [](HistRules& r) { r.k5 = 14; }, {{14, 10}, {30, 99}}, 1.0f,
                 1.0f},
        HistCase{"K3Zero", [](HistRules& r) { r.k3 = 0; }, {{14, 10}, {30, 99}}, 1.0f, 1.0f},
        // K4 of 1: no latest hits at all.
        HistCase{"FourthRuleMZero", [](HistRules& r) { r.k4 = 1.0f; }, {{74, 10}, {30, 99}},
                 1.0f, 1.0f},
        // A store far larger than the hits: memory follows the hits; K5 newest / K5 ~ 0.
        HistCase{"HugeK5", [](HistRules& r) { r.k5 = 2'000'000'000; }, {{1200, 10}},
                 12000.0f / 2e9f / 10.0f, 1.0f},
        HistCase{"K5Zero", [](HistRules& r) { r.k5 = 0; r.limit2 = 10; r.limit3 = 10; r.limit4 = 10; },
                 {{30, 10}}, 0.0f, 0.0f}),
    test::CaseName);

TEST(HistIndex, MaximumKeepsTimeOfItsHit) {
    // The 15 newest over K3 from the first hit: H = n / 15 while energies are equal, 1 at the
    // 15th hit; weaker hits after it lower H.
    HistRules rules;
    rules.limit1 = 1;
    rules.limit2 = 1;
    AHist h(rules);
    for (int i = 1; i <= 20; ++i) h.AddHit(EnergyHit(i <= 15 ? 100 : 1, i));
    EXPECT_FLOAT_EQ(h.Maximum(), 1.0f);
    EXPECT_EQ(h.MaximumTime(), AETime::FromTicks(15 * 4'000'000ull));
    EXPECT_LT(h.Current(), 1.0f);
}

TEST(HistIndex, UsesFullCountAndTotalBeyond32Bits) {
    // 70,000 hits of the largest energy: a 16-bit count or a 32-bit total would wrap.
    AHist h(HistRules{});
    for (int i = 0; i < 70000; ++i) h.AddHit(EnergyHit(65535));
    EXPECT_EQ(h.Count(), 70000u);
    EXPECT_EQ(h.EnergyTotal(), 70000ull * 65535ull);
    EXPECT_FLOAT_EQ(h.Current(), 1.0f);
}

struct ZoneCase {
    float hist, sev;
    int zone;
};
void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.hist << "," << c.sev; }
class ZoneRules : public testing::TestWithParam<ZoneCase> {};

TEST_P(ZoneRules, PlacesPointInZone) {
    EXPECT_EQ(ZoneOf(GetParam().hist, GetParam().sev), GetParam().zone)
        << GetParam().hist << ", " << GetParam().sev;
}

INSTANTIATE_TEST_SUITE_P(Chart, ZoneRules,
                         testing::Values(ZoneCase{1.0f, 0.0f, kZoneMinor},
                                         ZoneCase{10.0f, 25.0f, kZoneMinor},
                                         ZoneCase{11.0f, 20.0f, 4},   // minor needs X <= 10
                                         ZoneCase{2.0f, 50.0f, 0},
                                         ZoneCase{2.0f, 26.0f, 0},
                                         ZoneCase{2.0f, 71.0f, 1},
                                         ZoneCase{2.6f, 50.0f, 1},
                                         ZoneCase{2.3f, 60.0f, 1},    // below (2.0, 71)-(2.6, 50)
                                         ZoneCase{2.5f, 70.0f, 2},    // above that line
                                         ZoneCase{2.0f, 190.0f, 2},
                                         ZoneCase{10.0f, 71.0f, 2},
                                         ZoneCase{2.5f, 100.0f, 2},   // below (2.0, 150)-(3.1, 71)
                                         ZoneCase{3.0f, 100.0f, 3},   // above it
                                         ZoneCase{2.6f, 600.0f, 3},
                                         ZoneCase{10.0f, 190.0f, 3},
                                         ZoneCase{2.6f, 601.0f, 4},
                                         ZoneCase{10.0f, 191.0f, 4},
                                         ZoneCase{NAN, 10.0f, 4}),
    test::NamedBy([](const ZoneCase& c) { return "H " + test::Num(c.hist) + " S " + test::Num(c.sev); }));

TEST(ZoneNames, LettersAndMinor) {
    EXPECT_EQ(ZoneName(0), "A");
    EXPECT_EQ(ZoneName(4), "E");
    EXPECT_EQ(ZoneName(kZoneMinor), "Mnr");
    EXPECT_EQ(ZoneName(kZoneNone), "");
}

}  // namespace
}  // namespace ae
