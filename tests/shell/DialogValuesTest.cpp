// What the zoom and copy dialogs read and check.
#include <gtest/gtest.h>

#include <limits>

#include "shell/DialogValues.h"

namespace ae {
namespace {

struct ZoomCase {
    const char* name;
    const char* from;
    const char* to;
    // 0 blames the minimum field and 1 the maximum; the reversed pair 10 and 2 counts as a fault
    // of the minimum.
    int badField;  // -1 accepted
    ZoomRange range;
};

class ZoomNumbers : public testing::TestWithParam<ZoomCase> {};

// The expected range is compared only for accepted rows, so rejected rows can leave it as {}. A
// rejected input must carry a message instead.
TEST_P(ZoomNumbers, AreBothCheckedBeforeAnythingChanges) {
    const auto& c = GetParam();
    const ZoomInput in = ParseZoomInput(c.from, c.to);
    EXPECT_EQ(in.ok, c.badField < 0);
    EXPECT_EQ(in.badField, c.badField);
    if (in.ok) EXPECT_EQ(in.range, c.range);
    else EXPECT_FALSE(in.message.empty());
}

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Equal times are widened to one second: 100 and 100 give 100 to 101. At the largest 32-bit value
// the end cannot grow, so the start moves down instead, to kMax - 1.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, ZoomNumbers,
    testing::Values(ZoomCase{"Range", "2", "10", -1, {2, 10}},
                    ZoomCase{"EqualTimesGiveOneSecond", "100", "100", -1, {100, 101}},
                    ZoomCase{"EqualAtTheLargestTime", "2147483647", "2147483647", -1, {kMax - 1, kMax}},
                    ZoomCase{"BlanksAround", " 3 ", "4\t", -1, {3, 4}},
                    ZoomCase{"MinimumNotANumber", "abc", "10", 0, {}},
                    ZoomCase{"MaximumNotANumber", "5", "1.5", 1, {}},
                    ZoomCase{"EmptyMinimum", "", "5", 0, {}},
                    ZoomCase{"EmptyMaximum", "5", "", 1, {}},
                    ZoomCase{"NegativeMinimum", "-1", "5", 0, {}},
                    ZoomCase{"NegativeMaximum", "5", "-3", 1, {}},
                    ZoomCase{"TooLarge", "1", "99999999999", 1, {}},
                    ZoomCase{"MinimumAboveMaximum", "10", "2", 0, {}}),
    [](const testing::TestParamInfo<ZoomCase>& i) { return std::string(i.param.name); });

TEST(ZoomNumbers, ApplySwitchesTheTimeWindowOnAndPushes) {
    AOptions o;
    // The range pushed first stays on the stack, so the size of 2 expected below shows that
    // ApplyZoomRange adds an entry and does not replace the top one.
    o.PushZoom({0, 50});
    ApplyZoomRange(o, {5, 9});
    EXPECT_TRUE(o.timeWindowOn);
    EXPECT_EQ(o.timeFrom, 5);
    EXPECT_EQ(o.timeTo, 9);
    ASSERT_EQ(o.zoomStack.size(), 2u);
    EXPECT_EQ(o.ZoomTop(), (ZoomRange{5, 9}));
}

// 100 mm at 200 dpi is 100 * 200 / 25 = 800. The divisor is 25 and not the exact 25.4, which would
// give about 787.
TEST(CopySize, ImageSideIsMillimetresTimesDpiOver25) {
    EXPECT_EQ(ClipboardPixels(100, 200), 800);
    EXPECT_EQ(ClipboardPixels(50, 200), 400);
    EXPECT_EQ(ClipboardPixels(30, 100), 120);
    EXPECT_EQ(ClipboardPixels(300, 300), 3600);
}

TEST(CopySize, DpiItems) {
    // Items 0, 1 and 2 stand for 100, 200 and 300 dpi. A dpi outside the list, such as 150,
    // selects item 1, and item -1 reads as 200, so both directions share one default.
    for (auto [dpi, item] : {std::pair{100, 0}, {200, 1}, {300, 2}, {150, 1}, {0, 1}, {600, 1}})
        EXPECT_EQ(DpiItem(dpi), item) << dpi;
    for (auto [item, dpi] : {std::pair{0, 100}, {1, 200}, {2, 300}, {-1, 200}})
        EXPECT_EQ(DpiOfItem(item), dpi) << item;
}

}  // namespace
}  // namespace ae
