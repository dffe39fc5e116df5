/*
 * Checks which hits a listing shows and how each line is written. The fixture loads seven hits,
 * marks one deleted and sets an event window; the tests then change the options or frame some
 * hits, and collect what ForEachListedHit passes to its callback. Framing leaves its marks in the
 * data set, so it has to come before the listing. Two further tests stand apart from the fixture:
 * one compares the full CSV with the CSV of hits on a large file, the other compares the number
 * formatter with std::to_chars.
 */
#include "selection/DataListing.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "DispFixture.h"
#include "selection/TCommonData.h"

namespace ae {
namespace {

using test::DispHit;
using test::Us;
constexpr std::uint64_t kSec = 4'000'000;

// A copy of the compared parts of a ListedHit plus its colour. The defaulted equality lets a test
// compare a whole listing with one EXPECT_EQ.
struct Listed {
    std::size_t record;
    EventClass cls;
    std::uint64_t delayUs;
    LineColour colour;
    bool operator==(const Listed&) const = default;
};

class DataListing : public testing::Test {
protected:
    void SetUp() override {
        // Records 0 and 1 are the product definition and the setup.
        test::LoadBytes(ds, dir, test::DispFile({
            {kSec, 1, 50},             // 2: first
            {kSec + Us(100), 2, 90},   // 3: second
            {kSec + Us(500), 3, 50},   // 4: locked out
            {3 * kSec, 1, 90},         // 5: first
            {3 * kSec + Us(50), 2, 50},  // 6: second
            {4 * kSec, 4, 60},         // 7: first, deleted below
            {4 * kSec + Us(10), 4, 60},  // 8: opens an event of its own once 7 is deleted
        }));
        // The status is set in memory after loading, so the file itself still holds the hit.
        ds[7].status = kStatusDeleted;
        opt.eventWindow = EventWindow::FromMicroseconds(100, 1000);
    }
    std::vector<Listed> List() const {
        std::vector<Listed> out;
        ForEachListedHit(ds, opt, [&](const ListedHit& h) {
            out.push_back({h.record, h.eventClass, h.delayUs, ListingColour(h, opt)});
        });
        return out;
    }
    // Marks the hits in 0 to 10 s and the given amplitude range through slot 0. The final false
    // turns event mode off for the framing, so second and locked-out hits get marked as well.
    void FrameAmplitude(double lo, double hi) {
        TFrame f;
        f.xParam = kParTime;
        f.xMin = 0;
        f.xMax = 10;
        f.yParam = kParAmplitude;
        f.yMin = lo;
        f.yMax = hi;
        ApplyFrame(ds, 0, f, false);
    }

    test::TempDir dir;
    LMDataSet ds;
    ListingOptions opt;
};

TEST_F(DataListing, NothingFramedListsNothing) {
    EXPECT_TRUE(List().empty());
    EXPECT_EQ(ListingHeader(opt),
              "   Num   Time (sec.) Chn  Rise Count  Durat  Ener Amp   Freq     Prm");
}

// Seven hits less the deleted one leave six, even when every hit is asked for.
TEST_F(DataListing, DeletedHitsAreNeverListed) {
    opt.everyHit = true;
    const auto listed = List();
    ASSERT_EQ(listed.size(), 6u);
    for (const auto& l : listed) EXPECT_NE(l.record, 7u);
}

// Record 4 is framed but locked out, and record 5 is not framed, yet it still opens the event that
// makes 6 a second hit. A first hit's delay counts from the previous event's first hit, or from
// time 0: record 8 gives 4'000'010 - 3'000'000 = 1'000'010 µs. Had the deleted record 7 been
// scanned, 8 would be a second hit with a delay of 10.
TEST_F(DataListing, EventModeListsFramedSecondHitsWithoutTheirFirstHit) {
    FrameAmplitude(40, 60);  // not event mode: records 2, 4, 6, 8
    opt.eventMode = true;
    opt.shadows = true;
    EXPECT_EQ(List(), (std::vector<Listed>{{2, kFirstHit, 1'000'000, LineColour::Red},
                                           {6, kSecondHit, 50, LineColour::Blue},
                                           {8, kFirstHit, 1'000'010, LineColour::Red}}));
    opt.shadows = false;
    EXPECT_EQ(List().size(), 2u);
}

TEST_F(DataListing, LineLimitStopsTheListing) {
    opt.everyHit = true;
    opt.maxLines = 2;
    const auto listed = List();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].record, 3u);
    EXPECT_EQ(listed[1].colour, LineColour::Black);
}

// The callback numbers the lines itself: lines.size() + 1 is worked out before the new line is
// added, so the first is 1. Record 3 is the second line, 100 µs after its first hit.
TEST_F(DataListing, LineShowsEngineeringUnitsAndDelay) {
    opt.everyHit = true;
    opt.eventMode = true;
    opt.shadows = true;
    opt.parametric = ParametricScale{2.0, 1.0, 1.0, 0.5};  // (0 / 2 + 1) / 1 + 0.5
    std::vector<std::string> lines;
    ForEachListedHit(ds, opt, [&](const ListedHit& h) {
        lines.push_back(ListingLine(h, lines.size() + 1, opt));
    });
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1],
              "     2     1.0001000   2    10     5    100     7  90   50.0    0.00    1.50   100");
}

// Enough records for the CSV to be formatted in chunks on several cores: every record once, in
// file order, the same lines as the one-by-one listing of the hits.
TEST(DataListingCsv, ManyRecordsStayInFileOrder) {
    test::TempDir dir;
    std::vector<DispHit> hits;
    // Times rise by 37 ticks, and the other fields repeat with different periods, so a misplaced
    // block of lines would change the text.
    for (std::uint64_t i = 0; i < 70000; ++i)
        hits.push_back({kSec + i * 37, static_cast<unsigned>(1 + i % 16), static_cast<unsigned>(40 + i % 60),
                        static_cast<unsigned>(i % 1000), static_cast<unsigned>(i % 777)});
    LMDataSet ds;
    test::LoadBytes(ds, dir, test::DispFile(hits));
    std::ostringstream all, listed;
    WriteCsv(ds, all);
    ListingOptions opt;
    opt.everyHit = true;
    WriteListedCsv(ds, opt, listed);
    std::istringstream in(all.str());
    std::string line, hitLines;
    std::getline(in, line);
    EXPECT_EQ(line, kCsvHeader);
    std::size_t records = 0;
    while (std::getline(in, line)) {
        // The record number is checked against an independent count, so a missing, repeated or
        // swapped row fails at once.
        ASSERT_EQ(line.substr(0, line.find(',')), std::to_string(records)) << line;
        ++records;
        // The hit rows of the full CSV, joined in order, must equal the output of WriteListedCsv
        // after the header.
        if (line.find(",Hit,") != std::string::npos) hitLines += line + '\n';
    }
    EXPECT_EQ(records, ds.RecordCount());
    EXPECT_EQ(std::string(kCsvHeader) + '\n' + hitLines, listed.str());
}

// The fast fixed-notation formatter against the library's exact one, ties and rounding edges
// included, then a sweep of the values the listings print: times in ticks, frequencies from
// counts and durations, parametric readings.
TEST(ToCharsFixed, SameTextAsToChars) {
    // Both functions return the end of the text and add no terminating zero, so the strings are
    // built from pointer pairs. The buffers must hold the longest case: -1e300 with 9 decimals
    // takes 1 + 301 + 1 + 9 = 312 characters.
    const auto expect = [](double v, int decimals) {
        char want[kFixedRoom], got[kFixedRoom];
        const std::string a(want, std::to_chars(want, want + sizeof want, v, std::chars_format::fixed, decimals).ptr);
        const std::string b(got, ToCharsFixed(got, v, decimals));
        EXPECT_EQ(b, a) << "value " << v << " decimals " << decimals;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // 0.125 is exact in binary and a true tie at two decimals, giving 0.12, while 0.15 is stored
    // slightly below its decimal value and gives 0.1 at one decimal.
    for (double v : {0.0, -0.0, 0.5, 1.5, 2.5, 0.25, 0.125, 0.375, 0.05, 0.15, 0.35, 1e-9, -1e-9,
                     0.9999999999, 9.95, 99.95, -2.675, 1234.5, 65535000.0, 1e14, 1e15, 1e300, -1e300,
                     inf, -inf, std::nan(""), 5e-324, 2.5e-7, 7.5e-7, 0.00000015})
        for (int decimals : {0, 1, 2, 3, 7, 8, 9}) expect(v, decimals);
    std::mt19937_64 rng(11);
    for (int i = 0; i < 200000; ++i) {
        // The shift of 16 to 55 leaves 48 down to 9 bits, so short and long times both occur. The
        // fixed seed makes a failure repeatable.
        const std::uint64_t ticks = rng() >> (16 + rng() % 40);
        expect(static_cast<double>(ticks) / kTicksPerSecond, 7);
        expect(static_cast<double>(AETime::FromTicks(ticks).Seconds()), 7);
        const auto counts = static_cast<std::uint16_t>(rng());
        const auto duration = static_cast<std::uint32_t>(rng() >> (32 + rng() % 32));
        expect(FrequencyOf(counts, duration), 1);
        // Adding 1 keeps the divisor between 1 and 1000, so it is never zero.
        const float parametric = static_cast<float>(static_cast<std::int64_t>(rng() % 200001) - 100000) / (1 + rng() % 1000);
        expect(parametric, 2);
        expect(parametric, 3);
        expect(ParametricScale{3.7, -1.25, 0.013, 7.5}(parametric), 2);
    }
}

}  // namespace
}  // namespace ae
