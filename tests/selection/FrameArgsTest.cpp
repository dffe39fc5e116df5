/*
 * Checks the text forms of frames and channel lists as a user types them. ParseFrameArg turns two
 * axis ranges into a TFrame, ParseChannelList and FormatChannelList convert between text and a
 * channel mask, and bad text is reported by throwing EFrameArg. AddFrameArgs builds on the parsing
 * and puts a whole list of frames into a TCommonData, with the channels taken from the view.
 */
#include "selection/FrameArgs.h"

#include <gtest/gtest.h>

#include "CaseNames.h"

#include "selection/TCommonData.h"

namespace ae {
namespace {

struct FrameText {
    const char* text;
    std::uint32_t x, y;
    double xMin, xMax, yMin, yMax;
};

class ParsesFrames : public testing::TestWithParam<FrameText> {};

TEST_P(ParsesFrames, ByCodeOrAxisName) {
    const FrameText& c = GetParam();
    const TFrame f = ParseFrameArg(c.text);
    EXPECT_EQ(f.xParam, c.x);
    EXPECT_EQ(f.yParam, c.y);
    EXPECT_DOUBLE_EQ(f.xMin, c.xMin);
    EXPECT_DOUBLE_EQ(f.xMax, c.xMax);
    EXPECT_DOUBLE_EQ(f.yMin, c.yMin);
    EXPECT_DOUBLE_EQ(f.yMax, c.yMax);
    // The text carries no channels, so a parsed frame starts with all of them; AddFrameArgs
    // narrows them later.
    EXPECT_EQ(f.channels, ChannelMask::All());
}

// Names match without regard to case, and spaces around the parts are ignored. A range such as 3:3
// is valid and selects a single value.
INSTANTIATE_TEST_SUITE_P(FrameArgs, ParsesFrames, testing::Values(
    FrameText{"1:0.5:1.25,256:40:60", kParTime, kParAmplitude, 0.5, 1.25, 40, 60},
    FrameText{"Time:0:10,Amplitude:45:100", kParTime, kParAmplitude, 0, 10, 45, 100},
    FrameText{"rise time:-1:1e3, frequency : 0 : 300", kParRiseTime, kParFrequency, -1, 1000, 0, 300},
    FrameText{"Counts:3:3,Parametric 1:0:5", kParCounts, kParParametric, 3, 3, 0, 5},
    FrameText{"128:0:9,64:1:2", kParDuration, kParEnergy, 0, 9, 1, 2}),
    test::NamedBy([](const FrameText& c) { return c.text; }));

class RejectsFrames : public testing::TestWithParam<const char*> {};

TEST_P(RejectsFrames, WithAClearMessage) {
    try {
        ParseFrameArg(GetParam());
        // Reached only when nothing was thrown; without it, accepted bad text would pass the test.
        FAIL() << GetParam();
    } catch (const EFrameArg& e) {
        EXPECT_NE(std::string(e.what()), "");
    }
}

// Apart from wrong names and counts of parts, these cover text left after a number (1x), a minimum
// above the maximum, and nan or inf, which parse as numbers but cannot bound a range.
INSTANTIATE_TEST_SUITE_P(FrameArgs, RejectsFrames, testing::Values(
    "", "1:0:1", "1:0:1,256:0", "1:0:1,256:0:1,2:0:1", "Tyme:0:1,256:0:1", "3:0:1,256:0:1",
    "1:a:1,256:0:1", "1:0:1x,256:0:1", "1:2:1,256:0:1", "1:0:1,256:nan:1", "1:0:inf,256:0:1"),
    test::PrintedName);

TEST(FrameArgs, MessageNamesTheBadPart) {
    try {
        ParseFrameArg("Time:0:1,Amplitde:0:1");
        FAIL();
    } catch (const EFrameArg& e) {
        EXPECT_NE(std::string(e.what()).find("Amplitde"), std::string::npos) << e.what();
    }
}

struct ChannelText {
    const char* text;
    std::vector<int> channels;
};

class ParsesChannels : public testing::TestWithParam<ChannelText> {};

TEST_P(ParsesChannels, AndFormatsThemBack) {
    const ChannelMask m = ParseChannelList(GetParam().text);
    std::vector<int> got;
    // The loop goes past both ends of 1..128, so a stray channel 0 or 129 would show up too.
    for (int c = 0; c <= 130; ++c)
        if (m.Has(c)) got.push_back(c);
    EXPECT_EQ(got, GetParam().channels);
}

INSTANTIATE_TEST_SUITE_P(FrameArgs, ParsesChannels, testing::Values(
    ChannelText{"1-4,7,9-12", {1, 2, 3, 4, 7, 9, 10, 11, 12}},
    ChannelText{" 128 , 1 ", {1, 128}},
    ChannelText{"5-5", {5}}),
    test::NamedBy([](const ChannelText& c) { return c.text; }));

TEST(FrameArgs, RejectsBadChannelLists) {
    // The last entry is larger than a 64-bit integer can hold; it must be refused and not wrapped
    // into a valid channel. An empty item, as in 1,,2, is an error as well.
    for (const char* t : {"", "0", "129", "1-", "-3", "4-2", "1,,2", "a", "1-2-3", "1;2", "99999999999999999999"})
        EXPECT_THROW(ParseChannelList(t), EFrameArg) << t;
}

TEST(FrameArgs, FormatsRanges) {
    ChannelMask m;
    for (int c : {1, 2, 3, 4, 7, 9, 10, 11, 12, 128}) m.Set(c);
    EXPECT_EQ(FormatChannelList(m), "1-4,7,9-12,128");
    EXPECT_EQ(FormatChannelList(ChannelMask::All()), "1-128");
    EXPECT_EQ(FormatChannelList(ChannelMask::None()), "");
}

// Adding is all or nothing: the valid first frame of the second call must not stay behind when the
// next one fails. Eight frames fit exactly, and each gets the view's checked channels.
TEST(FrameArgs, AddFrameArgsRefusesANinthFrameAndAddsNone) {
    TCommonData cd;
    SelectionView view;
    const std::vector<std::string> nine(9, "1:0:1,256:0:100");
    EXPECT_THROW(AddFrameArgs(cd, view, nine), EFrameArg);
    EXPECT_EQ(cd.FrameCount(), 0);
    // One bad frame among good ones adds none either.
    EXPECT_THROW(AddFrameArgs(cd, view, {"1:0:1,256:0:100", "1:0:1"}), EFrameArg);
    EXPECT_EQ(cd.FrameCount(), 0);
    view.checkedChannels = ParseChannelList("3");
    AddFrameArgs(cd, view, std::vector<std::string>(8, "1:0:1,256:0:100"));
    EXPECT_EQ(cd.FrameCount(), 8);
    EXPECT_EQ(cd.frames[7]->channels, ParseChannelList("3"));
}

}  // namespace
}  // namespace ae
