/*
 * Checks the selection passes over hit records: framing, grouping, deleting, inverting and
 * undeleting. The tests build records by hand, run an operation on them together with a
 * SelectionCounters, then compare the frame bits and status of the records with the counters,
 * since the two have to stay in step. ApplyFrame is tested both hit by hit and in event mode,
 * where the first hit of an event decides for the whole event. A randomized test at the end
 * compares ApplyFrame with TFrame::Contains and the time window. Smaller tests cover frame slots,
 * parameter lookup and the status bar texts.
 */
#include "selection/TCommonData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <random>
#include <vector>

namespace ae {
namespace {

// Ticks in one second, so a tick is 0.25 µs: 100 µs is 400 ticks and 1000 µs is 4000 ticks. The
// event tests below space their hits by these numbers.
constexpr std::uint64_t kSec = 4'000'000;

// Fields that are not passed in keep the defaults of LMShortHit. Channel and amplitude are
// narrowed to 8 bits, so values above 255 would wrap; 129 still fits, which the out-of-range
// channel case needs.
LMShortHit Hit(std::uint64_t ticks, unsigned channel, unsigned amplitude, std::uint32_t status = 0) {
    LMShortHit h;
    h.kind = kHit;
    h.time = AETime::FromTicks(ticks);
    h.channel = static_cast<std::uint8_t>(channel);
    h.amplitude = static_cast<std::uint8_t>(amplitude);
    h.status = status;
    return h;
}

LMShortHit Record(RecordKind kind, std::uint64_t ticks) {
    LMShortHit r;
    r.kind = kind;
    r.time = AETime::FromTicks(ticks);
    return r;
}

// Time 1..3 s, amplitude 40..60 dB.
TFrame TimeAmpFrame(double t0 = 1, double t1 = 3, double a0 = 40, double a1 = 60) {
    TFrame f;
    f.xParam = kParTime;
    f.yParam = kParAmplitude;
    f.xMin = t0;
    f.xMax = t1;
    f.yMin = a0;
    f.yMax = a1;
    return f;
}

// The trailing members have defaults, so most rows stop after the expected result. A default
// TimeWindow is switched off, and the default mask lets all channels through.
struct FrameCase {
    const char* name;
    LMShortHit hit;
    bool inside;
    TimeWindow window{};
    ChannelMask channels = ChannelMask::All();
};

class ApplyFrameCases : public testing::TestWithParam<FrameCase> {};

TEST_P(ApplyFrameCases, MarksOnlyFrameableHitsInside) {
    const FrameCase& c = GetParam();
    std::vector<LMShortHit> recs{c.hit};
    SelectionCounters counters;
    TFrame f = TimeAmpFrame();
    f.channels = c.channels;
    ApplyFrame(recs, counters, 3, f, false, c.window);
    // Slot 3 is stored as bit 3, so a marked hit has frames equal to 8. The counter moves by one
    // for the single record.
    EXPECT_EQ(recs[0].frames, c.inside ? 1u << 3 : 0u);
    EXPECT_EQ(counters.framedCount, c.inside ? 1 : 0);
}

// Relies on a default-constructed mask holding no channel, so that Set leaves exactly one.
ChannelMask Only(int ch) {
    ChannelMask m;
    m.Set(ch);
    return m;
}

// Each rejecting row breaks one condition and keeps the others satisfied, so a failure points at a
// single rule. Frame bounds and the window end are inclusive: 3 s is inside, while one tick more
// is outside. Channels run from 1 to 128, and a hit that is already grouped or deleted is not
// framed.
const FrameCase kFrameCases[] = {
    {"Inside", Hit(2 * kSec, 1, 50), true},
    {"OnXMaximum", Hit(3 * kSec, 1, 50), true},
    {"OnXMinimum", Hit(kSec, 1, 50), true},
    {"JustAboveXMaximum", Hit(3 * kSec + 1, 1, 50), false},
    {"OnYBounds", Hit(2 * kSec, 1, 60), true},
    {"AboveY", Hit(2 * kSec, 1, 61), false},
    {"Grouped", Hit(2 * kSec, 1, 50, kStatusGrouped), false},
    {"Deleted", Hit(2 * kSec, 1, 50, kStatusDeleted), false},
    {"NotAHit", Record(kParametric, 2 * kSec), false},
    {"ChannelZero", Hit(2 * kSec, 0, 50), false},
    {"ChannelAbove128", Hit(2 * kSec, 129, 50), false},
    {"Channel128", Hit(2 * kSec, 128, 50), true},
    {"ChannelNotInMask", Hit(2 * kSec, 5, 50), false, {}, Only(4)},
    {"ChannelInMask", Hit(2 * kSec, 4, 50), true, {}, Only(4)},
    {"BeforeTimeWindow", Hit(2 * kSec, 1, 50), false, {true, 2.5, 10}},
    {"AfterTimeWindow", Hit(2 * kSec + 1, 1, 50), false, {true, 0, 2}},
    {"OnTimeWindowEnd", Hit(2 * kSec, 1, 50), true, {true, 0, 2}},
};
// The row name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Frames, ApplyFrameCases, testing::ValuesIn(kFrameCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ApplyFrame, EventModeMarksWholeEventsOfFirstHitsInside) {
    // MPT 100 µs, lockout 1000 µs.
    const EventWindow w = EventWindow::FromMicroseconds(100, 1000);
    // Times must not go backwards in event mode. With a window of 400 ticks and a lockout of 4000,
    // the hit 200 ticks after 2 s belongs to the event, and the one 2000 ticks after it is past
    // the window but still locked out. Both lie outside the frame with amplitude 90 and are marked
    // only because the first hit is inside.
    std::vector<LMShortHit> recs{
        Hit(0, 1, 50),                       // second hit of the event at time 0: never marked
        Hit(2 * kSec, 1, 50),                // first, inside
        Hit(2 * kSec + 200, 2, 90),          // second, outside: marked with its event
        Hit(2 * kSec + 2000, 3, 90),         // locked out, outside: marked
        Record(kTimeMark, 2 * kSec + 2100),  // not a hit
        Hit(5 * kSec, 1, 90),                // first, outside
        Hit(5 * kSec + 100, 1, 50),          // second, inside: not marked
        Hit(6 * kSec, 1, 50, kStatusDeleted),  // deleted: not fed to the scan
        Hit(6 * kSec + 200, 1, 50),          // first hit (the deleted one opened nothing)
    };
    SelectionCounters c;
    ApplyFrame(recs, c, 0, TimeAmpFrame(0, 10), true, {}, w);
    // Slot 0 gives bit value 1. Records 1, 2, 3 and 8 are marked, which is the framedCount of 4
    // below.
    const std::vector<unsigned> expected{0, 1, 1, 1, 0, 0, 0, 0, 1};
    for (std::size_t i = 0; i < recs.size(); ++i) EXPECT_EQ(recs[i].frames, expected[i]) << i;
    EXPECT_EQ(c.framedCount, 4);
}

TEST(ApplyFrame, EventModeFirstHitOutsideTimeWindowLeavesEventUntaken) {
    // The second hit comes 4 ticks, or 1 µs, later and so belongs to the same event. The frame
    // covers 0 to 10 s, so only the time window from 3 to 9 s keeps the pair unmarked.
    std::vector<LMShortHit> recs{Hit(2 * kSec, 1, 50), Hit(2 * kSec + 4, 1, 50)};
    SelectionCounters c;
    ApplyFrame(recs, c, 0, TimeAmpFrame(0, 10), true, {true, 3, 9}, EventWindow::FromMicroseconds(100, 1000));
    EXPECT_EQ(recs[0].frames | recs[1].frames, 0u);
}

TEST(ApplyFrame, EventModeOutOfOrderThrowsWithTime) {
    // The second hit is one second earlier than the first. The exception has to carry the time of
    // the hit that went backwards, not that of its predecessor.
    std::vector<LMShortHit> recs{Hit(2 * kSec, 1, 50), Hit(kSec, 1, 50)};
    SelectionCounters c;
    try {
        ApplyFrame(recs, c, 0, TimeAmpFrame(0, 10), true, {}, EventWindow::FromMicroseconds(100, 1000));
        FAIL();
    } catch (const ELMData& e) {
        EXPECT_EQ(e.code, ELMData::kTimeBackwards);
        EXPECT_EQ(e.time.Ticks(), kSec);
    }
}

// Selection state to put on a hit directly: frames is a bit set with one bit per slot, status
// holds the grouped or deleted flag.
struct Marked {
    std::uint16_t frames;
    std::uint32_t status;
};

// Hit i is placed at i seconds, so the times ascend. The marks bypass ApplyFrame, so callers have
// to supply counters that match them.
std::vector<LMShortHit> HitsMarked(const std::vector<Marked>& m) {
    std::vector<LMShortHit> recs;
    for (std::size_t i = 0; i < m.size(); ++i) {
        recs.push_back(Hit(i * kSec, 1, 50, m[i].status));
        recs.back().frames = m[i].frames;
    }
    return recs;
}

TEST(GroupHits, AndNeedsEveryExistingFrameOrNeedsAny) {
    // Frames in slots 0 and 1 (e.g. on two plots).
    const std::vector<Marked> marks{{0b11, 0}, {0b01, 0}, {0b10, 0}, {0, 0}, {0, kStatusGrouped},
                                    {0, kStatusDeleted}};
    auto andRecs = HitsMarked(marks);
    // The counters are framed, grouped and deleted, in that order. They match the marks: hits 0 to
    // 2 are framed, hit 4 is grouped and hit 5 is deleted.
    SelectionCounters c{3, 1, 1};
    // The result is the total grouped afterwards, including hits grouped before. AND takes hit 0,
    // which has both bits, and hit 4 stays grouped, giving 2. Grouping also uses up the frames, so
    // the bits and framedCount drop to zero.
    EXPECT_EQ(GroupHits(andRecs, c, 0b11, kGroupAnd), 2);
    const std::vector<std::uint32_t> andStatus{kStatusGrouped, 0, 0, 0, kStatusGrouped, kStatusDeleted};
    for (std::size_t i = 0; i < andRecs.size(); ++i) {
        EXPECT_EQ(andRecs[i].status, andStatus[i]) << i;
        EXPECT_EQ(andRecs[i].frames, 0u) << i;
    }
    EXPECT_EQ(c.framedCount, 0);
    EXPECT_EQ(c.groupedCount, 2);

    // Starts again from the original marks, because the AND pass cleared the frame bits. OR takes
    // hits 0, 1 and 2 and keeps hit 4, giving 4.
    auto orRecs = HitsMarked(marks);
    EXPECT_EQ(GroupHits(orRecs, c, 0b11, kGroupOr), 4);
    EXPECT_EQ(orRecs[3].status, 0u);
    EXPECT_EQ(orRecs[5].status, kStatusDeleted);
}

TEST(GroupHits, NoFramesGroupNothing) {
    // With an empty mask, a plain test of (frames & mask) == mask would be true for every hit, so
    // AND needs this case handled separately from OR.
    for (GroupMode mode : {kGroupAnd, kGroupOr}) {
        auto recs = HitsMarked({{0, 0}, {0, 0}});
        SelectionCounters c;
        EXPECT_EQ(GroupHits(recs, c, 0, mode), 0) << mode;
        EXPECT_EQ(recs[0].status | recs[1].status, 0u);
    }
}

TEST(SelectionOps, DeleteUndeleteAndInversionCounts) {
    // not selected, grouped, grouped, deleted, plus a non-hit record
    auto recs = HitsMarked({{0, 0}, {0, kStatusGrouped}, {0, kStatusGrouped}, {0, kStatusDeleted}});
    recs.push_back(Record(kComment, 0));
    SelectionCounters c{0, 2, 1};

    EXPECT_EQ(DeleteGrouped(recs, c), 2);
    EXPECT_EQ(c.groupedCount, 0);
    EXPECT_EQ(c.deletedCount, 3);
    // The deleted flag replaces the grouped flag instead of joining it, so a hit is counted in one
    // of the two states at a time.
    EXPECT_EQ(recs[1].status, kStatusDeleted);

    // A delete with nothing grouped deletes nothing.
    EXPECT_EQ(DeleteGrouped(recs, c), 0);

    // Deleted hits are exactly the ones that were not, and nothing is grouped.
    recs[0].status = kStatusGrouped;
    // Record 0 was changed by hand, so the counter is moved along with it. The frame bit set next
    // is there to show that the inversion also clears frames.
    c.groupedCount = 1;
    recs[0].frames = 1;
    // Hit 0 becomes deleted and hits 1 to 3 come back. The result 3 is the number of hits brought
    // back, while deletedCount ends at 1.
    EXPECT_EQ(InvertDeleted(recs, c), 3);
    const std::vector<std::uint32_t> afterInvDel{kStatusDeleted, 0, 0, 0, 0};
    for (std::size_t i = 0; i < recs.size(); ++i) EXPECT_EQ(recs[i].status, afterInvDel[i]) << i;
    EXPECT_EQ(recs[0].frames, 0u);
    EXPECT_EQ(c.deletedCount, 1);
    EXPECT_EQ(c.groupedCount, 0);

    // Inverting grouped leaves deleted hits alone and counts them as not grouped.
    EXPECT_EQ(InvertGrouped(recs, c), 1);
    EXPECT_EQ(c.groupedCount, 3);
    EXPECT_EQ(recs[0].status, kStatusDeleted);
    EXPECT_EQ(recs[4].status, 0u);  // the comment carries no selection

    UndeleteAll(recs, c);
    EXPECT_EQ(recs[0].status, 0u);
    EXPECT_EQ(c.deletedCount, 0);

    ClearGrouped(recs, c);
    for (const auto& r : recs) EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(c.groupedCount, 0);
}

TEST(SelectionOps, UndeleteFramedRestoresOnlyFramedDeletedHits) {
    auto recs = HitsMarked({{1, kStatusDeleted}, {0, kStatusDeleted}, {1, 0}});
    // Hits 0 and 2 are framed, hits 0 and 1 are deleted. Only hit 0 is both, so it alone is
    // restored and loses its frame, taking both counters from 2 to 1.
    SelectionCounters c{2, 0, 2};
    UndeleteFramed(recs, c);
    EXPECT_EQ(recs[0].status, 0u);
    EXPECT_EQ(recs[0].frames, 0u);
    EXPECT_EQ(recs[1].status, kStatusDeleted);
    EXPECT_EQ(c.deletedCount, 1);
    EXPECT_EQ(c.framedCount, 1);
}

TEST(SelectionOps, EmptyRecordsCountZero) {
    std::vector<LMShortHit> none;
    SelectionCounters c;
    // No record means no first hit to open an event, so event mode has to cope with an empty
    // vector as well.
    ApplyFrame(none, c, 0, TimeAmpFrame(), true);
    EXPECT_EQ(GroupHits(none, c, 1, kGroupOr), 0);
    EXPECT_EQ(DeleteGrouped(none, c), 0);
    EXPECT_EQ(InvertGrouped(none, c), 0);
    EXPECT_EQ(InvertDeleted(none, c), 0);
}

TEST(HitValue, MatchesRecordParameters) {
    // The stored values all differ from each other, so a parameter code that reads the wrong one
    // of these fields shows up as a mismatch.
    LMShortHit h = Hit(6 * kSec, 7, 55);
    h.riseTime = 12;
    h.counts = 30;
    h.energy = 9;
    h.duration = 600;
    h.parametric = 2.5f;
    // Code 0 and every single bit up to 32768 are tried, so the two lookups must also agree on
    // codes that name no stored field.
    for (std::uint32_t code : {0u, 1u, 2u, 4u, 8u, 16u, 32u, 64u, 128u, 256u, 512u, 1024u, 2048u,
                               4096u, 8192u, 16384u, 32768u})
        EXPECT_DOUBLE_EQ(HitValue(h, code), h.Param(code)) << code;
}

TEST(FrameArray, EightSlotsWithoutGaps) {
    TFrameArray a;
    for (int i = 0; i < kFrameSlots; ++i) {
        // Add takes the lowest free slot and writes its number into the stored frame. When all
        // eight are taken it returns null, and the caller has to deal with that.
        TFrame* f = a.Add(TimeAmpFrame());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->slot, i);
    }
    EXPECT_EQ(a.Add(TimeAmpFrame()), nullptr);
    EXPECT_EQ(a.Mask(), 0xFF);
    // Clear returns how many frames it removed, hence 8 and then 0 on the second call.
    EXPECT_EQ(a.Clear(), 8);
    EXPECT_EQ(a.Mask(), 0);
    EXPECT_EQ(a.Clear(), 0);
}

TEST(StatusBar, FiveTexts) {
    LMDataSet ds;
    ds.hitCount = 1234;
    ds.eventCount = 7;
    ds.framedCount = 0;
    ds.groupedCount = 12;
    ds.deletedCount = 3;
    const StatusTexts on = StatusBarTexts(ds, true);
    // The number is left-aligned and padded to nine characters after the five-character label, so
    // 1234 is followed by five spaces. With events switched off, a fixed dash text without that
    // padding is shown instead.
    EXPECT_EQ(on.hits, "HITS:1234     ");
    EXPECT_EQ(on.events, "EVNT:7        ");
    EXPECT_EQ(on.framed, "FRMD:0        ");
    EXPECT_EQ(on.grouped, "GRPD:12       ");
    EXPECT_EQ(on.deleted, "DLTD:3        ");
    EXPECT_EQ(StatusBarTexts(ds, false).events, "EVNT: - ");
}

}  // namespace
}  // namespace ae

namespace ae {
namespace {

// The pass compares whole ticks and whole feature values; it must mark exactly the hits that
// the frame's own double comparison (TFrame::Contains) and the time window call inside.
TEST(ApplyFrame, SameHitsAsTheValueComparison) {
    // A fixed seed lets a failing round be repeated.
    std::mt19937 rng(11);
    std::vector<LMShortHit> recs;
    for (int i = 0; i < 4000; ++i) {
        // Channels cover 0 to 130, so some fall outside the valid 1 to 128. Status stays 0, which
        // means that only the frame and the time window can reject a hit.
        LMShortHit h = Hit(rng() % (20 * kSec), rng() % 131, 30 + rng() % 70);
        if (i % 7 == 0) h.time = AETime::FromTicks((rng() % 20) * kSec / 10);  // on tenths of seconds
        h.riseTime = static_cast<std::uint16_t>(rng() % 50);
        h.counts = static_cast<std::uint16_t>(rng() % 40);
        h.energy = static_cast<std::uint16_t>(rng() % 40);
        h.duration = rng() % 400;
        // Quarters are exact in a float, so equality with a bound does not depend on rounding.
        h.parametric = static_cast<float>(rng() % 100) / 4;
        recs.push_back(h);
    }
    const std::uint32_t codes[] = {kParTime, kParChannel, kParRiseTime, kParCounts, kParEnergy,
                                   kParDuration, kParAmplitude, kParParametric, kParFrequency, kParCount};
    // Draws a bound that is never negative. The records must already be filled, because a time
    // bound is often copied from one of them; such a bound tests that converting seconds back to
    // ticks keeps the hit on its edge.
    auto bound = [&](std::uint32_t code) {
        if (code == kParTime && rng() % 2 == 0)  // exactly a hit's time in seconds
            return HitValue(recs[rng() % recs.size()], kParTime);
        const double scale = code == kParTime ? 20.0 : code == kParFrequency ? 1000.0 : 100.0;
        const double v = (rng() % 1000) / 1000.0 * scale;
        return rng() % 3 == 0 ? std::round(v * 10) / 10 : v;  // often exactly on a hit's value
    };
    for (int round = 0; round < 300; ++round) {
        TFrame f;
        f.xParam = codes[rng() % std::size(codes)];
        f.yParam = codes[rng() % std::size(codes)];
        f.xMin = bound(f.xParam);
        // The width is never negative, so the maximum cannot fall below the minimum. Dividing by 1
        // to 4 varies how narrow the frame gets.
        f.xMax = f.xMin + bound(f.xParam) / (1 + rng() % 4);
        // A minimum of -1 lets hits whose value is zero in from below.
        f.yMin = rng() % 5 == 0 ? -1.0 : bound(f.yParam);
        f.yMax = f.yMin + bound(f.yParam);
        if (round % 4 == 0) f.channels = ChannelMask::None(), f.channels.Set(static_cast<int>(rng() % 130));
        TimeWindow w{round % 3 == 0, static_cast<double>(rng() % 10), static_cast<double>(10 + rng() % 10)};
        // The check below compares the whole frames field, so a mark left from the round before
        // would be taken for one of this round.
        for (auto& h : recs) h.frames = 0;
        SelectionCounters c;
        // Event mode must stay off here: the random times are not in order, and event mode throws
        // when time runs backwards.
        ApplyFrame(recs, c, 2, f, false, w);
        std::int32_t expected = 0;
        for (const auto& h : recs) {
            // The reference answer, worked out hit by hit from the plain double comparison. Slot 2
            // gives the bit value 4.
            const bool in = !w.Excludes(h) && f.Contains(h);
            ASSERT_EQ(h.frames, in ? 4u : 0u) << "round " << round << " x " << f.xParam << " [" << f.xMin
                                              << ", " << f.xMax << "] y " << f.yParam << " [" << f.yMin << ", "
                                              << f.yMax << "] t " << h.time.Ticks();
            expected += in;
        }
        EXPECT_EQ(c.framedCount, expected);
    }
}

}  // namespace
}  // namespace ae
