/*
 * Drives the frame and set commands as the user interface would, but with a plot that has no
 * window, scripted dialog answers and a protocol kept in memory. Drawing a frame marks the hits it
 * covers; grouping turns those marks into grouped hits and drops the frames; further commands
 * invert, clear or delete the group, or undelete the data. Each test checks the marks and counters
 * in the data set together with the lines written to the protocol. All commands share one data
 * set, so their order within a test matters.
 */
#include "selection/SelectionCommands.h"

#include <gtest/gtest.h>

#include "DispFixture.h"
#include "FramePlotFixture.h"
#include "shell/AProtocol.h"
#include "shell/LangText.h"
#include "shell/ScriptedPrompt.h"

namespace ae {
namespace {

using test::DispHit;
constexpr std::uint64_t kSec = 4'000'000;

using test::FakePlot;
using test::Messages;

class SelectionCommands : public testing::Test {
protected:
    void SetUp() override {
        SetLanguageFilePath(ProgramFolder() + kLangFileEnglish);
        // Hits at 1..10 s on channels 1 and 2 alternately, amplitude 40 + 2 × second.
        std::vector<DispHit> hits;
        // Even seconds fall on channel 1 and odd ones on channel 2; amplitudes run from 42 to 60.
        // A hit at second s is therefore record s + 1, after the two header records.
        for (unsigned s = 1; s <= 10; ++s)
            hits.push_back(DispHit{s * kSec, 1 + s % 2, 40 + 2 * s});
        test::LoadBytes(ds, dir, test::DispFile(hits));
        ASSERT_EQ(ds.hitCount, 10u);
        // The common data is given the address of ds, so the commands and the checks in the tests
        // work on the same records.
        cd.SetDataSet(&ds);
    }
    // A frame over [x0/10, x1/10] s and amplitude [100-y1, 100-y0].
    void Draw(int x0, int y0, int x1, int y1, bool shift) {
        // The rectangle is passed with its corners swapped, as if dragged backwards, so each frame
        // also tests that they are put in order. Pixel y runs downwards: y0 gives the upper
        // amplitude, 100 - y0.
        FinishFrame(cd, view, plot, TRect{x1, y1, x0, y0}, TPoint{x0, y0}, shift, prompt, protocol);
    }
    // Returns the hit's frame marks; 1 means slot 0 alone, and 0 means no frame holds the hit.
    std::uint16_t FramesOf(int second) const { return ds[static_cast<std::size_t>(second + 1)].frames; }

    test::TempDir dir;
    LMDataSet ds;
    TCommonData cd;
    SelectionView view;
    FakePlot plot;
    ScriptedPrompt prompt;
    AProtocol protocol;
};

TEST_F(SelectionCommands, NewFrameReplacesFramesWithoutShift) {
    Draw(10, 0, 30, 100, false);  // 1..3 s, every amplitude
    ASSERT_EQ(cd.FrameCount(), 1);
    const TFrame& f = *cd.frames[0];
    EXPECT_EQ(f.rect, (TRect{10, 0, 30, 100}));
    EXPECT_DOUBLE_EQ(f.yMin, 0.0);
    EXPECT_DOUBLE_EQ(f.yMax, 100.0);
    // The hits at 1, 2 and 3 s count: both ends of a range belong to the frame.
    EXPECT_EQ(ds.framedCount, 3);
    EXPECT_EQ(FramesOf(3), 1u);  // on the x maximum

    // Without shift the earlier frame goes first, which takes its marks off the hits and writes
    // the "cleaned" line ahead of the new selection.
    Draw(50, 0, 60, 100, false);
    EXPECT_EQ(cd.FrameCount(), 1);
    EXPECT_EQ(FramesOf(3), 0u);
    EXPECT_EQ(FramesOf(5), 1u);
    EXPECT_EQ(ds.framedCount, 2);
    EXPECT_EQ(Messages(protocol),
              (std::vector<std::string>{
                  "New selection:\tTime(1.00-3.00) - Amplitude(0.00-100.00); Events: No; Chans: 1-128",
                  "All existing selections cleaned...",
                  "New selection:\tTime(5.00-6.00) - Amplitude(0.00-100.00); Events: No; Chans: 1-128"}));
}

TEST_F(SelectionCommands, NewSelectionLineNamesEventsChannelsAndTimeWindow) {
    view.eventView = true;
    view.checkedChannels = ChannelMask::None();
    for (int c : {1, 2, 3, 4, 7, 9, 10, 11, 12}) view.checkedChannels.Set(c);
    view.timeWindow = {true, 2, 8};
    // Pixels 15 to 45 are 1.5 to 4.5 s, and 20 to 58 are amplitudes 80 down to 42.
    Draw(15, 20, 45, 58, true);
    EXPECT_EQ(Messages(protocol).back(),
              "New selection:\tTime(1.50-4.50) - Amplitude(42.00-80.00); Events: Yes; Chans: "
              "1-4,7,9-12; Time range filter: 2.00 - 8.00");
}

TEST_F(SelectionCommands, ChannelMaskIsFixedWhenTheFrameIsFinished) {
    view.checkedChannels = ChannelMask::None();
    view.checkedChannels.Set(1);
    Draw(0, 0, 100, 100, false);
    // Changing the view after the frame is finished must not change the frame. It keeps channel 1
    // alone, so the OR below groups the five hits at even seconds.
    view.checkedChannels = ChannelMask::All();
    EXPECT_EQ(FramesOf(3), 0u);  // channel 2
    EXPECT_EQ(FramesOf(2), 1u);  // channel 1
    EXPECT_FALSE(cd.frames[0]->channels.Has(2));
    SetsGroupFrames(cd, kGroupOr, protocol);
    EXPECT_EQ(ds.groupedCount, 5);
}

// The second frame covers the same hits, but they are already grouped, so it marks none of them.
TEST_F(SelectionCommands, GroupedHitIsNotFramedAgain) {
    Draw(10, 0, 30, 100, false);
    SetsGroupFrames(cd, kGroupOr, protocol);
    Draw(10, 0, 30, 100, false);
    EXPECT_EQ(FramesOf(2), 0u);
    EXPECT_EQ(ds.framedCount, 0);
}

TEST_F(SelectionCommands, AndGroupsOnlyHitsInEveryFrame) {
    Draw(10, 0, 50, 100, false);  // 1..5 s
    Draw(30, 0, 80, 100, true);   // 3..8 s
    EXPECT_EQ(cd.FrameCount(), 2);
    SetsGroupFrames(cd, kGroupAnd, protocol);
    EXPECT_EQ(ds.groupedCount, 3);  // 3, 4, 5 s
    EXPECT_FALSE(cd.HasFrames());
    EXPECT_EQ(ds.framedCount, 0);
    EXPECT_EQ(Messages(protocol).back(), "Existing selections (3) grouped by AND...");
}

// An answer to the dialog for a ninth frame, with the state and the protocol lines it must leave;
// a choice of -1 stands for closing the dialog.
struct NinthCase {
    const char* name;
    int choice;
    int framesAfter;
    std::int32_t groupedAfter;
    std::vector<std::string> lastLines;
};

class NinthFrame : public SelectionCommands, public testing::WithParamInterface<NinthCase> {};

TEST_P(NinthFrame, GoesThroughTheDialog) {
    const NinthCase& c = GetParam();
    // Each frame has zero width and holds the single hit at second i + 1, so the eight frames
    // share no hit. Shift keeps the earlier ones.
    for (int i = 0; i < 8; ++i) Draw(10 * i + 10, 0, 10 * i + 10, 100, true);  // one second each
    ASSERT_EQ(cd.FrameCount(), 8);
    EXPECT_TRUE(prompt.shown.empty());
    const auto linesBefore = protocol.lines.size();
    // The hit at 8 s carries the mark of the last slot, so it shows whether the old frames
    // survived or went.
    const std::uint16_t marksBefore = FramesOf(8);

    prompt.choices = {c.choice};
    Draw(95, 0, 100, 100, true);  // 9.5..10 s
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].caption, "Warning");
    EXPECT_EQ(cd.FrameCount(), c.framesAfter);
    EXPECT_EQ(ds.groupedCount, c.groupedAfter);
    const auto m = Messages(protocol);
    // Compares only the lines added since the ninth frame was drawn; the eight selections before
    // it are skipped.
    EXPECT_EQ(std::vector<std::string>(m.begin() + static_cast<long>(linesBefore), m.end()), c.lastLines);
    if (c.framesAfter == 8) {
        EXPECT_EQ(FramesOf(8), marksBefore);
        EXPECT_EQ(FramesOf(10), 0u);
    } else {
        EXPECT_EQ(FramesOf(10), 1u);  // the new frame in slot 0
        EXPECT_EQ(FramesOf(8), 0u);
    }
}

const std::string kNinthLine =
    "New selection:\tTime(9.50-10.00) - Amplitude(0.00-100.00); Events: No; Chans: 1-128";
// No hit lies in all eight frames, so AND groups 0, while OR groups 8. After grouping, the new
// frame is added without a selection line of its own.
const NinthCase kNinthCases[] = {
    {"DeleteAllExceptNew", kDeleteAllExceptNew, 1, 0, {"All existing selections cleaned...", kNinthLine}},
    {"IgnoreNew", kIgnoreNewFrame, 8, 0, {}},
    {"ClosedWithoutOk", -1, 8, 0, {}},
    {"GroupAnd", kGroupAndAddNew, 1, 0, {"Existing selections (0) grouped by AND..."}},
    {"GroupOr", kGroupOrAddNew, 1, 8, {"Existing selections (8) grouped by OR..."}},
};
INSTANTIATE_TEST_SUITE_P(Frames, NinthFrame, testing::ValuesIn(kNinthCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Walks through one session on ten hits. The number in a line is the count before the command
// acts: 4 grouped hits are inverted to 6 but reported as 4, and 2 deleted hits become 8 but are
// reported as 2. Commands that find no frames write nothing, whereas deleting an empty group still
// reports 0.
TEST_F(SelectionCommands, SetsCommandsWriteTheirLines) {
    SetsDeleteAllFrames(cd, protocol);         // no frames: nothing
    SetsGroupFrames(cd, kGroupOr, protocol);   // no frames: nothing
    EXPECT_TRUE(protocol.lines.empty());

    SetsDeleteGrouped(cd, protocol);           // nothing grouped: N = 0
    Draw(10, 0, 40, 100, false);               // 1..4 s
    SetsDeleteAllFrames(cd, protocol);
    EXPECT_EQ(ds.framedCount, 0);
    Draw(10, 0, 40, 100, false);
    SetsGroupFrames(cd, kGroupOr, protocol);
    SetsInvertGrouped(cd, protocol);           // 6 grouped, 4 not
    SetsClearGrouped(cd, protocol);
    Draw(10, 0, 20, 100, false);
    SetsGroupFrames(cd, kGroupOr, protocol);
    SetsDeleteGrouped(cd, protocol);
    SetsInvertDeleted(cd, protocol);           // 8 deleted, 2 not
    EXPECT_EQ(ds.deletedCount, 8);
    EXPECT_EQ(ds.groupedCount, 0);
    // The answer has to be queued before the command, which asks through the prompt.
    prompt.yesNo = {true};
    SetsUndeleteData(cd, prompt, protocol);
    EXPECT_EQ(ds.deletedCount, 0);

    const std::vector<std::string> expected{
        "Grouped data (0) deleted...",
        "New selection:\tTime(1.00-4.00) - Amplitude(0.00-100.00); Events: No; Chans: 1-128",
        "Existing selections cleaned...",
        "New selection:\tTime(1.00-4.00) - Amplitude(0.00-100.00); Events: No; Chans: 1-128",
        "Existing selections (4) grouped by OR...",
        "Grouped data (4) inverted...",
        "Grouped data cleaned...",
        "New selection:\tTime(1.00-2.00) - Amplitude(0.00-100.00); Events: No; Chans: 1-128",
        "Existing selections (2) grouped by OR...",
        "Grouped data (2) deleted...",
        "All Deleted data (2) inverted...",
        "Deleted data undeleted...",
    };
    EXPECT_EQ(Messages(protocol), expected);
}

// Answering no leaves the two deleted hits deleted and writes no line, but the frame over 5 to 6 s
// is gone all the same, along with its marks.
TEST_F(SelectionCommands, UndeleteAnsweredNoKeepsStatesButDropsFrames) {
    Draw(10, 0, 20, 100, false);
    SetsGroupFrames(cd, kGroupOr, protocol);
    SetsDeleteGrouped(cd, protocol);
    Draw(50, 0, 60, 100, false);
    const auto lines = protocol.lines.size();
    prompt.yesNo = {false};
    SetsUndeleteData(cd, prompt, protocol);
    EXPECT_EQ(prompt.shown.back().caption, LangText("StrWarning"));
    EXPECT_EQ(prompt.shown.back().text, LangText("StrUndelData"));
    EXPECT_EQ(protocol.lines.size(), lines);
    EXPECT_FALSE(cd.HasFrames());
    EXPECT_EQ(ds.framedCount, 0);
    EXPECT_EQ(FramesOf(5), 0u);
    EXPECT_EQ(ds.deletedCount, 2);
    EXPECT_TRUE(ds[2].IsDeleted());
}

TEST_F(SelectionCommands, EventModeFrameOnUnsortedHitsKeepsNothing) {
    std::vector<DispHit> hits{{2 * kSec, 1, 50}, {3 * kSec, 1, 50}, {kSec, 1, 50}};
    test::LoadBytes(ds, dir, test::DispFile(hits), "unsorted.dta");
    cd.SetDataSet(&ds);
    Draw(0, 0, 100, 100, false);  // event view off: fine
    EXPECT_EQ(ds.framedCount, 3);
    view.eventView = true;
    // Clears the marks of the earlier frame, so that anything found after the failure would have
    // to come from the failed one.
    RemoveAllFrames(cd);
    try {
        // The hits at 2 s and 3 s come before the one at 1 s that stops the scan, so a frame
        // applied halfway could leave them marked. The checks after the exception require that
        // neither the frame nor any mark remains.
        Draw(0, 0, 100, 100, true);
        FAIL() << "no time-order error";
    } catch (const ELMData& e) {
        EXPECT_EQ(e.time.Ticks(), kSec);
        EXPECT_EQ(TimeOrderMessage(e), LangText("StrFileNoSortedAt") + "1.00" + LangText("StrFileNoSortedAtSec"));
    }
    EXPECT_FALSE(cd.HasFrames());
    EXPECT_EQ(ds.framedCount, 0);
    for (const auto& h : ds.Records()) EXPECT_EQ(h.frames, 0u);
}

}  // namespace
}  // namespace ae
