// The analysis document: zoom stack and scrolling, view switches, channels, the Sets commands,
// open and save with their protocol lines, the status-bar counters.
#include "analysis/AAnalysisDoc.h"

#include <gtest/gtest.h>

#include "DispFixture.h"
#include "FramePlotFixture.h"
#include "TestBytes.h"
#include "selection/TFrame.h"
#include "shell/LangText.h"
#include "shell/ScriptedPrompt.h"

namespace ae {
namespace {

using test::DispHit;
// Clock ticks in one second: four to a microsecond, so the hit at 4 s carries 16'000'000.
constexpr std::uint64_t kSec = 4'000'000;

// What the document told its view, in order.
struct Recorder : AAnalysisView {
    // One entry for each callback, a range with its two numbers, so that a single comparison
    // checks the calls, their arguments and their order.
    std::vector<std::string> calls;
    void DataSetChanged() override { calls.push_back("data"); }
    void RedrawAll() override { calls.push_back("redraw"); }
    void SetTimeRangeAll(std::int32_t from, std::int32_t to) override {
        calls.push_back("range " + std::to_string(from) + " " + std::to_string(to));
    }
    void ResetTimeAxes() override { calls.push_back("reset"); }
    void RefreshStatus() override { calls.push_back("status"); }
};

using test::FakePlot;
using test::Messages;

class Doc : public testing::Test {
protected:
    void SetUp() override {
        // LangText, which the tests use for the expected captions, reads its texts from this file.
        SetLanguageFilePath(ProgramFolder() + kLangFileEnglish);
        doc.AddView(view);
    }
    // Hits at 1..10 s on channels 1 and 2 alternately, amplitude 40 + 2 × second.
    std::string WriteHits(const std::string& name = "hits.dta") {
        std::vector<DispHit> hits;
        // Even seconds go to channel 1 and odd ones to channel 2: s = 4 gives channel 1 with
        // amplitude 48, s = 7 gives channel 2 with 54. The amplitudes run from 42 to 60, inside
        // the 0..100 of every frame drawn here.
        for (unsigned s = 1; s <= 10; ++s) hits.push_back(DispHit{s * kSec, 1 + s % 2, 40 + 2 * s});
        const std::string path = dir.File(name);
        test::WriteFile(path, test::DispFile(hits).v);
        return path;
    }
    void OpenHits() {
        ASSERT_TRUE(doc.Open(WriteHits()));
        // Drops the calls made by the open, so that a test's list begins with its own first
        // command.
        view.calls.clear();
    }
    // A frame over [x0/10, x1/10] s and every amplitude.
    void Frame(int x0, int x1, bool shift = false) { doc.FinishFrame(plot, TRect{x0, 0, x1, 100}, {x0, 0}, shift); }

    test::TempDir dir;
    ScriptedPrompt prompt;
    AAnalysisDoc doc{prompt};
    Recorder view;
    FakePlot plot;
};

struct ScrollCase {
    const char* name;
    ZoomRange top;
    bool right;
    ZoomRange expected;
};

TEST_F(Doc, ScrollMovesByAThirdOfTheZoomedRange) {
    // The step is a third of the width in whole seconds, and at least one. 12..20 is 8 wide, 8 / 3
    // gives 2, so left leads to 10..18; 7..9 is 2 wide, 2 / 3 gives 0, raised to 1, so left leads
    // to 6..8. At the left end the range stays at 0 with its full width instead of shrinking.
    const ScrollCase cases[] = {
        {"left from 2..10 stops at 0", {2, 10}, false, {0, 8}},
        {"right from 5..6 moves by one second", {5, 6}, true, {6, 7}},
        {"right from 0..9 moves by three", {0, 9}, true, {3, 12}},
        {"left from 7..9 moves by one", {7, 9}, false, {6, 8}},
        {"left from 0..8 keeps the width at 0", {0, 8}, false, {0, 8}},
        {"left from 12..20 moves by two", {12, 20}, false, {10, 18}},
    };
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty stack; ranges left by the case before would spoil the
        // size checked below.
        doc.Options().ResetZoom();
        doc.ZoomTime(c.top.from, c.top.to);
        view.calls.clear();
        const auto got = c.right ? doc.ScrollRight() : doc.ScrollLeft();
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, c.expected);
        const AOptions& o = doc.Options();
        // One entry is the zoom, the other the scroll. A scroll is pushed as a range of its own,
        // even when 0..8 stays where it is, so UnZoom leads back to the range before it.
        ASSERT_EQ(o.zoomStack.size(), 2u);
        EXPECT_EQ(o.ZoomTop(), c.expected);
        EXPECT_TRUE(o.timeWindowOn);
        EXPECT_EQ(o.timeFrom, c.expected.from);
        EXPECT_EQ(o.timeTo, c.expected.to);
        EXPECT_EQ(view.calls, (std::vector<std::string>{
                                  "range " + std::to_string(c.expected.from) + " " + std::to_string(c.expected.to),
                                  "redraw"}));
    }
}

TEST_F(Doc, ScrollAndUnZoomOnAnEmptyStackDoNothing) {
    // A mark in the options: a command that wrote a range in spite of the empty stack would
    // overwrite it.
    doc.Options().timeFrom = 3;
    EXPECT_FALSE(doc.ScrollLeft());
    EXPECT_FALSE(doc.ScrollRight());
    EXPECT_FALSE(doc.UnZoom());
    EXPECT_TRUE(view.calls.empty());
    EXPECT_TRUE(doc.Options().ZoomEmpty());
    EXPECT_FALSE(doc.Options().timeWindowOn);
    EXPECT_EQ(doc.Options().timeFrom, 3);
}

TEST_F(Doc, UnZoomGoesBackThroughTheStackToTheStartRange) {
    doc.ZoomTime(2, 10);
    doc.ZoomTime(4, 6);
    view.calls.clear();
    ASSERT_TRUE(doc.UnZoom());
    EXPECT_EQ(view.calls, (std::vector<std::string>{"range 2 10", "redraw"}));
    EXPECT_TRUE(doc.Options().timeWindowOn);
    EXPECT_EQ(doc.Options().timeFrom, 2);
    EXPECT_EQ(doc.Options().timeTo, 10);

    view.calls.clear();
    // This takes the last range off the stack. With none below it the time window goes off and the
    // axes are reset instead of being given a range. The result is still true, as it tells that
    // something was undone, not that a zoom remains.
    ASSERT_TRUE(doc.UnZoom());
    EXPECT_EQ(view.calls, (std::vector<std::string>{"reset", "redraw"}));
    EXPECT_FALSE(doc.Options().timeWindowOn);
    EXPECT_TRUE(doc.Options().ZoomEmpty());
}

TEST_F(Doc, RefreshToStartNeedsRecordsAndKeepsTheZoomStack) {
    doc.ZoomTime(2, 10);
    view.calls.clear();
    // Without records the command is refused as a whole: the window stays on and the view hears
    // nothing.
    EXPECT_FALSE(doc.RefreshToStart());
    EXPECT_TRUE(view.calls.empty());
    EXPECT_TRUE(doc.Options().timeWindowOn);

    OpenHits();
    doc.ZoomTime(2, 10);  // the open rebuilds nothing here: no page control
    view.calls.clear();
    EXPECT_TRUE(doc.RefreshToStart());
    EXPECT_EQ(view.calls, (std::vector<std::string>{"reset", "redraw"}));
    EXPECT_FALSE(doc.Options().timeWindowOn);
    // Here lies the difference from undoing the last zoom, which ends in the same two calls: the
    // window is off, but the stack still holds its ranges.
    EXPECT_FALSE(doc.Options().ZoomEmpty());
    // The hits lie at 1..10 s; the range begins at 0, not at the first hit, and ends one second
    // past the last.
    EXPECT_EQ(doc.DataTimeRange(), (ZoomRange{0, 11}));
}

TEST_F(Doc, ViewIsBuiltFromTheOptionsAndTheTestSetup) {
    AOptions& o = doc.Options();
    o.eventView = true;
    o.shadowHits = true;
    o.showDeleted = true;
    o.timeWindowOn = true;
    o.timeFrom = 2;
    o.timeTo = 8;
    // The mask is emptied first, so that the view's channels can equal exactly the two checked
    // next.
    o.checkedChan.reset();
    o.SetChannelChecked(3, true);
    o.SetChannelChecked(128, true);
    doc.Setup().mpt = 100;
    doc.Setup().lockout = 300;
    const SelectionView v = doc.View();
    EXPECT_TRUE(v.eventView);
    EXPECT_TRUE(v.shadowHits);
    EXPECT_TRUE(v.showDeleted);
    EXPECT_TRUE(v.timeWindow.on);
    EXPECT_EQ(v.timeWindow.from, 2);
    EXPECT_EQ(v.timeWindow.to, 8);
    ChannelMask expected;
    expected.Set(3);
    expected.Set(128);
    EXPECT_EQ(v.checkedChannels, expected);
    // The setup's microseconds become clock ticks at four to one: 100 gives 400 and 300 gives
    // 1200.
    EXPECT_EQ(v.eventWindow.mptTicks, 400u);
    EXPECT_EQ(v.eventWindow.lockoutTicks, 1200u);
}

// Frames take the channels and the time window of the options as they are when finished.
TEST_F(Doc, FramesReadTheOneViewState) {
    OpenHits();
    // The 1 is a bit pattern, not a channel number: bit 0 stands for channel 1, so a 2 here would
    // choose channel 2 alone.
    doc.RefreshChannels(std::bitset<kChannelCount>{1});  // channel 1 only
    EXPECT_EQ(doc.Options().channelsText, "1");
    doc.SetTimeWindow(3, 6);
    view.calls.clear();
    Frame(0, 100);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"redraw", "status"}));
    // The frame itself covers all ten hits. Channel 1 leaves those at 2, 4, 6, 8 and 10 s, and the
    // window leaves 4 and 6, so its upper end counts as inside.
    EXPECT_EQ(doc.DataSet().framedCount, 2);  // channel 1 within 3..6 s: the hits at 4 s and 6 s
    // The line gives the frame as drawn, 0.00-10.00, and beside it the channels and the filter
    // that narrowed what it caught.
    EXPECT_EQ(Messages(doc.Protocol()).back(),
              "New selection:\tTime(0.00-10.00) - Amplitude(0.00-100.00); Events: No; Chans: 1; "
              "Time range filter: 3.00 - 6.00");
}

TEST_F(Doc, EventViewToggleRemovesTheFrames) {
    OpenHits();
    Frame(0, 100);
    ASSERT_EQ(doc.DataSet().framedCount, 10);
    view.calls.clear();
    doc.ToggleEventView();
    EXPECT_TRUE(doc.Options().eventView);
    // The frames and the marks they put on the records must go together, or the framed count would
    // speak of frames that no longer exist.
    EXPECT_FALSE(doc.Selection().HasFrames());
    EXPECT_EQ(doc.DataSet().framedCount, 0);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"redraw", "status"}));
    EXPECT_EQ(Messages(doc.Protocol()).size(), 2u);  // "Data loaded", the frame; none for the toggle
    // Searching backwards from position 0 can match only at the start, so this tests the label and
    // leaves the count after it open.
    EXPECT_EQ(doc.StatusBar().events.rfind("EVNT:", 0), 0u);

    // Shadow hits redraw only while event view is on.
    view.calls.clear();
    doc.ToggleShadowHits();
    EXPECT_EQ(view.calls.size(), 2u);
    doc.ToggleEventView();
    view.calls.clear();
    doc.ToggleShadowHits();
    EXPECT_TRUE(view.calls.empty());
    // With event view off there are no events to count, and a dash takes the number's place.
    EXPECT_EQ(doc.StatusBar().events, "EVNT: - ");
}

TEST_F(Doc, SwitchesRedrawEveryPlot) {
    doc.SetViewType(kViewDependences);
    doc.ToggleShowDeleted();
    doc.ToggleShowTimeMarks();
    doc.SetupChanged();
    // One redraw for each of the four commands and nothing else. The zoom mode is switched after
    // this comparison, so its calls are not part of it.
    EXPECT_EQ(view.calls, std::vector<std::string>(4, "redraw"));
    EXPECT_EQ(doc.Options().viewType, kViewDependences);
    // The two switches start from opposite states, deleted hits hidden and time marks shown, hence
    // one true and one false after a single toggle each.
    EXPECT_TRUE(doc.Options().showDeleted);
    EXPECT_FALSE(doc.Options().showTimeMarks);
    EXPECT_FALSE(doc.ZoomMode());
    doc.ToggleZoomMode();
    EXPECT_TRUE(doc.ZoomMode());
}

TEST_F(Doc, AllClearsTheBoxesFirstAndChecksThemNext) {
    // The result is the state the boxes are to take: false clears them, true checks them, in turn.
    EXPECT_FALSE(doc.AllChannelsToggle());
    EXPECT_TRUE(doc.AllChannelsToggle());
    EXPECT_FALSE(doc.AllChannelsToggle());
    // The plots follow only with Refresh.
    EXPECT_TRUE(doc.Options().checkedChan.all());
    EXPECT_TRUE(view.calls.empty());
    // An empty set is taken literally, as no channel at all, and not as a missing filter.
    doc.RefreshChannels({});
    EXPECT_TRUE(doc.View().checkedChannels.Empty());
    EXPECT_EQ(view.calls, (std::vector<std::string>{"redraw"}));
}

TEST_F(Doc, SetsCommandsWriteTheirLinesAndCounters) {
    OpenHits();
    Frame(0, 35);               // 1..3 s
    // Shift adds this frame to the first instead of replacing it. The two cover 0..3.5 s and
    // 2.5..5.5 s, so only the hit at 3 s lies in both.
    Frame(25, 55, true);        // 3..5 s
    doc.AddToGroupedAnd();      // 3 s
    EXPECT_EQ(doc.DataSet().groupedCount, 1);
    EXPECT_FALSE(doc.Selection().HasFrames());
    // The counts that follow trace one hit through the commands: 1 grouped of 10 inverts to 9,
    // those 9 are deleted, and inverting the deleted ones leaves just the hit at 3 s deleted.
    doc.InvertGrouped();
    EXPECT_EQ(doc.DataSet().groupedCount, 9);
    doc.DeleteGrouped();
    EXPECT_EQ(doc.DataSet().deletedCount, 9);
    doc.InvertDeleted();
    EXPECT_EQ(doc.DataSet().deletedCount, 1);
    // Undeleting asks first; this is the scripted answer, yes.
    prompt.yesNo = {true};
    doc.UndeleteData();
    EXPECT_EQ(doc.DataSet().deletedCount, 0);
    doc.ClearGrouped();
    EXPECT_EQ(doc.DataSet().groupedCount, 0);
    Frame(0, 100);
    doc.DeleteAllFrames();
    EXPECT_FALSE(doc.Selection().HasFrames());
    const auto m = Messages(doc.Protocol());
    const std::vector<std::string> tail(m.end() - 8, m.end());
    // The 1 in the first line counts the hits common to the frames, not the frames, of which there
    // were two. The inversion lines give the count before the command: 1 where 9 result, 9 where 1
    // results. The entry taken from m itself is the last frame's line, which only holds its place
    // in the order.
    EXPECT_EQ(tail, (std::vector<std::string>{"Existing selections (1) grouped by AND...",
                                              "Grouped data (1) inverted...", "Grouped data (9) deleted...",
                                              "All Deleted data (9) inverted...", "Deleted data undeleted...",
                                              "Grouped data cleaned...", m[m.size() - 2],
                                              "Existing selections cleaned..."}));
    const StatusTexts s = doc.StatusBar();
    // Label and number are padded to 14 characters together, so 10 is followed by seven spaces and
    // 0 by eight.
    EXPECT_EQ(s.hits, "HITS:10       ");
    EXPECT_EQ(s.deleted, "DLTD:0        ");
}

TEST_F(Doc, OpenAddsTheProtocolLineAndReportsFailures) {
    const std::string path = WriteHits();
    ASSERT_TRUE(doc.Open(path));
    EXPECT_EQ(view.calls, (std::vector<std::string>{"data", "status"}));
    EXPECT_EQ(Messages(doc.Protocol()), (std::vector<std::string>{"Data loaded\t" + path}));
    // The selection refers to the document's own data set, so a change to either shows in the
    // other.
    EXPECT_EQ(doc.Selection().dataSet, &doc.DataSet());
    EXPECT_TRUE(doc.HasRecords());

    const std::string text = dir.File("text.dta");
    test::WriteFile(text, std::vector<std::uint8_t>(600, 'x'));
    // The text file must come last: the message left in the prompt after the loop is compared with
    // the one for an unknown type.
    for (const std::string& bad : {dir.File("missing.dta"), text}) {
        SCOPED_TRACE(bad);
        prompt.shown.clear();
        view.calls.clear();
        EXPECT_FALSE(doc.Open(bad));
        ASSERT_EQ(prompt.shown.size(), 1u);
        EXPECT_EQ(prompt.shown[0].caption, LangText("StrWarning"));
        EXPECT_EQ(prompt.shown[0].icon, PromptIcon::Warning);
        // A failed open also gives up the data loaded before, so the view has to be told just as
        // after a good one. Only the protocol stays as it was, with its single line.
        EXPECT_EQ(view.calls, (std::vector<std::string>{"data", "status"}));
        EXPECT_FALSE(doc.DataSet().IsLoaded());
        EXPECT_EQ(doc.Protocol().lines.size(), 1u);
    }
    EXPECT_EQ(prompt.shown[0].text, "Unknown data type..");
}

TEST_F(Doc, SaveWritesTheProtocolLineOnlyOnSuccess) {
    EXPECT_FALSE(doc.Save(dir.File("out.dta")));  // nothing loaded
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].caption, LangText("StrError"));
    EXPECT_TRUE(doc.Protocol().lines.empty());

    OpenHits();
    const std::string out = dir.File("out.dta");
    ASSERT_TRUE(doc.Save(out));
    EXPECT_EQ(Messages(doc.Protocol()).back(), "Data saved\t" + out);
    // The list was cleared by OpenHits after the refused save, so these calls belong to the
    // successful save alone.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"redraw", "status"}));
}

// Saving onto the loaded file leaves the data set in step with it: a second save keeps every
// record the user did not delete.
TEST_F(Doc, SaveOntoTheLoadedFileTwiceKeepsEveryRecordNotDeleted) {
    const std::string path = WriteHits();
    ASSERT_TRUE(doc.Open(path));
    const std::uint32_t records = doc.DataSet().RecordCount();
    Frame(0, 35);  // 1..3 s
    doc.AddToGroupedOr();
    doc.DeleteGrouped();
    ASSERT_EQ(doc.DataSet().deletedCount, 3);
    // As text this path differs from the one opened, so comparing strings would miss that the
    // loaded file itself is being replaced.
    ASSERT_TRUE(doc.Save(dir.path().string() + "/./hits.dta"));  // the same file, spelt otherwise
    // Not every record is a hit, so the total is compared with the count before the save, while
    // the hits alone go from 10 to 7.
    EXPECT_EQ(doc.DataSet().RecordCount(), records - 3);
    EXPECT_EQ(doc.DataSet().hitCount, 7u);
    EXPECT_EQ(doc.DataSet().deletedCount, 0);
    EXPECT_EQ(doc.DataSet().groupedCount, 0);

    ASSERT_TRUE(doc.Save(dir.File("again.dta")));
    LMDataSet again;
    LoadDataSet(again, dir.File("again.dta"));
    ASSERT_EQ(again.hitCount, 7u);
    EXPECT_EQ(again.RecordCount(), records - 3);
    // Equal bytes show that the data set in memory, after the first save, matches the file that
    // save wrote.
    EXPECT_EQ(test::ReadFile(dir.File("again.dta")), test::ReadFile(path));
    std::vector<std::uint64_t> times;
    for (const LMShortHit& r : again.Records())
        if (r.IsHit()) times.push_back(r.time.Ticks() / kSec);
    EXPECT_EQ(times, (std::vector<std::uint64_t>{4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(Doc, ViewsRemovedAreNotToldAnyMore) {
    Recorder other;
    doc.AddView(other);
    doc.AddView(other);  // once only
    doc.NotifyRedraw();
    doc.RemoveView(other);
    doc.NotifyRedraw();
    // One redraw proves two things: the second AddView did not register the view again, and a
    // single RemoveView was enough to silence it.
    EXPECT_EQ(other.calls, (std::vector<std::string>{"redraw"}));
    EXPECT_EQ(view.calls.size(), 2u);
}

}  // namespace
}  // namespace ae
