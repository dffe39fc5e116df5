#include "selection/DataListing.h"

#include <gtest/gtest.h>

#include "DispFixture.h"
#include "selection/TCommonData.h"

namespace ae {
namespace {

using test::DispHit;
using test::Us;
constexpr std::uint64_t kSec = 4'000'000;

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

TEST_F(DataListing, DeletedHitsAreNeverListed) {
    opt.everyHit = true;
    const auto listed = List();
    ASSERT_EQ(listed.size(), 6u);
    for (const auto& l : listed) EXPECT_NE(l.record, 7u);
}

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

}  // namespace
}  // namespace ae
