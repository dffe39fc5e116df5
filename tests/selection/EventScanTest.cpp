#include "selection/EventScan.h"

#include <gtest/gtest.h>

#include <vector>

namespace ae {
namespace {

constexpr std::uint64_t kSec = 4'000'000;  // ticks
constexpr std::uint64_t Us(std::uint64_t us) { return us * 4; }

struct ScanCase {
    const char* name;
    std::uint32_t mptUs, lockoutUs;
    std::vector<std::uint64_t> ticks;
    std::vector<EventClass> classes;
    std::vector<std::uint64_t> delays;  // ticks since the event's first hit
};

class EventScanClasses : public testing::TestWithParam<ScanCase> {};

TEST_P(EventScanClasses, ClassifiesInFileOrder) {
    const ScanCase& c = GetParam();
    EventScan scan(c.mptUs, c.lockoutUs);
    for (std::size_t i = 0; i < c.ticks.size(); ++i) {
        EXPECT_EQ(scan.Next(AETime::FromTicks(c.ticks[i])), c.classes[i]) << "hit " << i;
        if (!c.delays.empty()) {
            EXPECT_EQ(scan.DelayTicks(), c.delays[i]) << "hit " << i;
        }
    }
}

const ScanCase kScanCases[] = {
    {"Example", 100, 1000,
     {kSec / 2, kSec / 2 + Us(100), kSec / 2 + Us(500), kSec / 2 + Us(1001)},
     {kFirstHit, kSecondHit, kLockedOutHit, kFirstHit},
     {kSec / 2, Us(100), Us(500), Us(1001)}},
    // Both bounds inclusive to the tick; lockout measured from the first hit, not the last.
    {"ExactBounds", 100, 1000,
     {kSec, kSec + Us(100), kSec + Us(100) + 1, kSec + Us(1000), kSec + Us(1000) + 1},
     {kFirstHit, kSecondHit, kLockedOutHit, kLockedOutHit, kFirstHit},
     {}},
    // The first-hit time starts at 0: early hits belong to an event without a first hit.
    {"BeforeMptOfTimeZero", 5000, 20000,
     {0, Us(5000), Us(5000) + 1, Us(20000), Us(20000) + 1},
     {kSecondHit, kSecondHit, kLockedOutHit, kLockedOutHit, kFirstHit},
     {}},
    {"ZeroTimes", 0, 0,
     {0, 10, 10, 11, 11},
     {kSecondHit, kFirstHit, kSecondHit, kFirstHit, kSecondHit},
     {}},
    {"LockoutNotAboveMptNeverLocksOut", 1000, 500,
     {kSec, kSec + Us(700), kSec + Us(1000), kSec + Us(1000) + 1},
     {kFirstHit, kSecondHit, kSecondHit, kFirstHit},
     {}},
    // Earlier than the previous hit but not earlier than the event's first hit: not an error.
    {"BackwardsWithinEvent", 100, 1000,
     {kSec, kSec + Us(90), kSec + Us(50)},
     {kFirstHit, kSecondHit, kSecondHit},
     {}},
};
INSTANTIATE_TEST_SUITE_P(Events, EventScanClasses, testing::ValuesIn(kScanCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(EventScan, HitBeforeFirstHitStopsWithItsTime) {
    EventScan scan(100, 1000);
    ASSERT_EQ(scan.NextTicks(2 * kSec), kFirstHit);
    try {
        scan.NextTicks(2 * kSec - 1);
        FAIL() << "no time-order error";
    } catch (const ELMData& e) {
        EXPECT_EQ(e.code, 2001);
        EXPECT_EQ(e.time.Ticks(), 2 * kSec - 1);
    }
}

TEST(EventScan, ResetStartsFromTimeZeroWithNewWindow) {
    EventScan scan(100, 1000);
    scan.NextTicks(10 * kSec);
    scan.Reset(0, 0);
    EXPECT_EQ(scan.NextTicks(kSec), kFirstHit);
    EXPECT_EQ(scan.FirstHitTime().Ticks(), kSec);
    EXPECT_EQ(scan.Window().mptTicks, 0u);
}

TEST(EventScan, WindowIsWholeTicksOfMicroseconds) {
    const auto w = EventWindow::FromMicroseconds(4'000'000'000u, 1);
    EXPECT_EQ(w.mptTicks, 16'000'000'000ull);  // no 32-bit overflow
    EXPECT_EQ(w.lockoutTicks, 4u);
}

TEST(EventScan, DelayInWholeMicrosecondsIsTruncated) {
    EventScan scan(100, 1000);
    scan.NextTicks(kSec);
    scan.NextTicks(kSec + 7);  // 1.75 µs
    EXPECT_EQ(scan.DelayMicroseconds(), 1u);
}

}  // namespace
}  // namespace ae

namespace ae {
namespace {

TEST(EventScan, OpensIfSkipsRecordsNotCounted) {
    EventScan scan(100, 1000);
    EXPECT_TRUE(scan.OpensIf(true, 4'000'000));
    EXPECT_FALSE(scan.OpensIf(false, 1));            // earlier, but not counted: no error
    EXPECT_FALSE(scan.OpensIf(false, 9'000'000));    // would open, but not counted
    EXPECT_EQ(scan.FirstHitTime().Ticks(), 4'000'000u);
    EXPECT_FALSE(scan.OpensIf(true, 4'000'400));     // second hit
    EXPECT_EQ(scan.DelayTicks(), 400u);
    EXPECT_TRUE(scan.OpensIf(true, 4'004'001));
    EXPECT_THROW(scan.OpensIf(true, 4'004'000), ELMData);
}

}  // namespace
}  // namespace ae
