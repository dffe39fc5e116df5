/*
 * Checks how the program options are kept in a settings store and the text forms they use there.
 * MemorySettingsStore stands in for the real store; besides the values it logs each write, so the
 * tests can check order and omissions as well as content. The main path is WriteOptions followed
 * by ReadOptions into a fresh AOptions, with defaults filling in for missing or unreadable values.
 * The remaining tests cover the channel texts, the derived half point size, the zoom stack and
 * number parsing.
 */
#include <gtest/gtest.h>

#include "CaseNames.h"

#include "shell/AOptions.h"
#include "shell/SettingsStore.h"

namespace ae {
namespace {

const std::string kKey = kVeltisSettingsKey;

TEST(AOptionsDefaults, FirstStartWithoutKeyKeepsDefaults) {
    MemorySettingsStore empty;
    AOptions o;
    // Reading from a store without the key must leave every member at its initial value, so the
    // list below also fixes the defaults.
    o.ReadOptions(empty);
    EXPECT_EQ(o.startUpGraph, 2);
    EXPECT_EQ(o.colorScheme, 3);
    EXPECT_EQ(o.viewType, 1);
    EXPECT_EQ(o.pointSize, 2);
    EXPECT_EQ(o.halfPointSize, 2);
    EXPECT_EQ(o.lastUsedGraphNo, 1);
    EXPECT_TRUE(o.saveConfig && o.showTimeMarks && o.showParamData && o.toolBarVisible && o.chanPanVisible);
    EXPECT_FALSE(o.eventView || o.shadowHits || o.showDeleted || o.writeProtocol || o.showGrid);
    EXPECT_EQ(o.prnWidth, 100);
    EXPECT_EQ(o.prnHeight, 50);
    EXPECT_EQ(o.prnDPI, 200);
    EXPECT_EQ(o.toolBarAlign, 1);
    EXPECT_TRUE(o.checkedChan.all());
    EXPECT_TRUE(o.lastDiagramsFile.empty());
    EXPECT_TRUE(o.zoomOff && o.timeAxisFromFile && !o.timeWindowOn && o.zoomStack.empty());
    EXPECT_EQ(o.pageRows, 4);
    EXPECT_EQ(o.pageCols, 5);
}

TEST(AOptionsStore, WritesEveryValueInOrderThenSaveConfig) {
    AOptions o;
    // LastUsedGraphNo is written only when startUpGraph is 1; with the default of 2 it would be
    // absent from the expected list.
    o.startUpGraph = 1;
    o.lastUsedGraphNo = 7;
    MemorySettingsStore store;
    o.WriteOptions(store);
    std::vector<std::string> names;
    // The write log keeps the order of the calls, so this compares the sequence and not just the
    // set of names. SaveConfig has to come last.
    for (const auto& [name, value] : store.writes) names.push_back(name);
    const std::vector<std::string> expected{
        "ShowTimeMark", "ShowDeleted", "WriteReport", "ShowParamData", "StartUpGraph", "ShowGrid",
        "LastUsedGraphNo", "ColorScheme", "ProgramLanguage", "PointSize", "ViewType", "ChanPanVisible",
        "ToolBarVisible", "ToolBarAlign", "PrnHeight", "PrnWidth", "PrnDPI", "LastUsedDiagramConfig",
        "EventsView", "SecondAsShadow", "CheckedChan", "SaveConfig"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(store.ReadText(kKey, "ShowTimeMark"), "1");
    EXPECT_EQ(store.ReadText(kKey, "ShowDeleted"), "0");
    EXPECT_EQ(store.ReadText(kKey, "LastUsedGraphNo"), "7");
    EXPECT_EQ(store.ReadText(kKey, "CheckedChan"), std::string(128, '1'));
}

TEST(AOptionsStore, RoundTripKeepsEveryStoredValue) {
    // The values differ from the defaults checked above, so one that was not stored or not read
    // back would show. saveConfig keeps its default of true, without which nothing but that flag
    // would be written.
    AOptions o;
    o.eventView = o.shadowHits = o.showDeleted = o.writeProtocol = o.showGrid = true;
    o.showTimeMarks = o.showParamData = o.toolBarVisible = o.chanPanVisible = false;
    o.lastDiagramsFile = "/data/диаграммы.xml";
    o.startUpGraph = 1;
    o.lastUsedGraphNo = 3;
    o.colorScheme = 0;
    o.language = 1;
    o.SetPointSize(7);
    o.viewType = 2;
    o.toolBarAlign = 4;
    o.prnWidth = 210;
    o.prnHeight = 297;
    o.prnDPI = 600;
    o.SetChannelChecked(1, false);
    o.SetChannelChecked(128, false);
    MemorySettingsStore store;
    o.WriteOptions(store);

    AOptions back;
    back.ReadOptions(store);
    EXPECT_TRUE(back.eventView && back.shadowHits && back.showDeleted && back.writeProtocol && back.showGrid);
    EXPECT_FALSE(back.showTimeMarks || back.showParamData || back.toolBarVisible || back.chanPanVisible);
    EXPECT_EQ(back.lastDiagramsFile, o.lastDiagramsFile);
    EXPECT_EQ(back.startUpGraph, 1);
    EXPECT_EQ(back.lastUsedGraphNo, 3);
    EXPECT_EQ(back.colorScheme, 0);
    EXPECT_EQ(back.language, 1);
    EXPECT_EQ(back.pointSize, 7);
    // The half size is worked out again from the point size on reading: 7 / 2 gives 3.
    EXPECT_EQ(back.halfPointSize, 3);
    EXPECT_EQ(back.viewType, 2);
    EXPECT_EQ(back.toolBarAlign, 4);
    EXPECT_EQ(back.prnWidth, 210);
    EXPECT_EQ(back.prnHeight, 297);
    EXPECT_EQ(back.prnDPI, 600);
    EXPECT_EQ(back.checkedChan, o.checkedChan);
}

TEST(AOptionsStore, SaveConfigFalseWritesOnlySaveConfig) {
    MemorySettingsStore store;
    store.WriteText(kKey, "ColorScheme", "1");
    // Drops only the log of writes. The stored ColorScheme stays, and the last check relies on it
    // still being "1".
    store.writes.clear();
    AOptions o;
    o.saveConfig = false;
    o.colorScheme = 2;
    // With saveConfig off, the flag itself is still written, so that the choice survives, and
    // older stored values stay as they were.
    o.WriteOptions(store);
    ASSERT_EQ(store.writes.size(), 1u);
    EXPECT_EQ(store.writes[0], (std::pair<std::string, std::string>{"SaveConfig", "0"}));
    EXPECT_EQ(store.ReadText(kKey, "ColorScheme"), "1");
}

TEST(AOptionsStore, LastUsedGraphNoOnlyWithStartUpGraphOne) {
    MemorySettingsStore store;
    store.WriteText(kKey, "StartUpGraph", "2");
    store.WriteText(kKey, "LastUsedGraphNo", "9");
    AOptions o;
    // StartUpGraph is 2, so the stored 9 is passed over and the default 1 stays. The following
    // write leaves the name out too, which keeps the 9 in the store for the second read, when
    // StartUpGraph is 1.
    o.ReadOptions(store);
    EXPECT_EQ(o.lastUsedGraphNo, 1);
    store.writes.clear();
    o.WriteOptions(store);
    for (const auto& [name, value] : store.writes) EXPECT_NE(name, "LastUsedGraphNo");

    store.WriteText(kKey, "StartUpGraph", "1");
    o.ReadOptions(store);
    EXPECT_EQ(o.lastUsedGraphNo, 9);
}

TEST(AOptionsStore, UnreadableValuesGiveDefaults) {
    MemorySettingsStore store;
    for (const char* name : {"ColorScheme", "PointSize", "ShowTimeMark", "PrnDPI", "ViewType"})
        store.WriteText(kKey, name, "abc");
    // A number too large for 32 bits counts as unreadable and gives the default instead of a
    // cut-off value. Blanks around a number, as in the next line, are accepted.
    store.WriteText(kKey, "PrnWidth", "99999999999");  // beyond 32 bits
    store.WriteText(kKey, "PrnHeight", " 60 ");
    AOptions o;
    o.ReadOptions(store);
    EXPECT_EQ(o.colorScheme, 3);
    EXPECT_EQ(o.pointSize, 2);
    EXPECT_TRUE(o.showTimeMarks);
    EXPECT_EQ(o.prnDPI, 200);
    EXPECT_EQ(o.viewType, 1);
    EXPECT_EQ(o.prnWidth, 100);
    EXPECT_EQ(o.prnHeight, 60);
}

// text is the stored form, and unchecked lists in ascending order the channels it switches off.
struct ChanCase {
    std::string text;
    std::vector<int> unchecked;
};
class CheckedChanText : public testing::TestWithParam<ChanCase> {};

TEST_P(CheckedChanText, DecodesFirstCharacterAsChannel128) {
    // The character at index i stands for channel 128 - i, while bit c - 1 of the set stands for
    // channel c. For "00", indexes 0 and 1 switch off channels 128 and 127.
    const auto channels = DecodeCheckedChan(GetParam().text);
    std::vector<int> unchecked;
    for (int c = 1; c <= kChannelCount; ++c)
        if (!channels.test(static_cast<std::size_t>(c - 1))) unchecked.push_back(c);
    EXPECT_EQ(unchecked, GetParam().unchecked);
    // Only a text of 128 zeros and ones can come back unchanged: the encoder writes all channels
    // in those two characters, so shorter, longer or other texts would differ.
    if (GetParam().text.size() == 128 && GetParam().text.find_first_not_of("01") == std::string::npos) {
        EXPECT_EQ(EncodeCheckedChan(channels), GetParam().text);
    }
}

INSTANTIATE_TEST_SUITE_P(Options, CheckedChanText, testing::Values(
    ChanCase{"0" + std::string(127, '1'), {128}},
    ChanCase{std::string(127, '1') + "0", {1}},
    ChanCase{std::string(128, '0'), [] { std::vector<int> v; for (int c = 1; c <= 128; ++c) v.push_back(c); return v; }()},
    ChanCase{"00", {127, 128}},                       // a short text leaves the rest checked
    ChanCase{"", {}},
    ChanCase{std::string(128, 'x'), {}},              // anything but "0" is checked
    ChanCase{std::string(130, '0'), [] { std::vector<int> v; for (int c = 1; c <= 128; ++c) v.push_back(c); return v; }()}),
    test::NamedBy([](const ChanCase& c) {
        // The length is part of the name because the texts of 128 and 130 zeros both uncheck all
        // channels, and test names must be unique.
        std::string s = std::to_string(c.text.size()) + " chars unchecked";
        if (c.unchecked.size() == 128) return s + " all";
        if (c.unchecked.empty()) return s + " none";
        for (int ch : c.unchecked) s += " " + std::to_string(ch);
        return s;
    }));

struct ChannelsTextCase {
    std::vector<int> checked;
    std::string text;
};
class ChannelsText : public testing::TestWithParam<ChannelsTextCase> {};

TEST_P(ChannelsText, JoinsRuns) {
    AOptions o;
    // All channels are checked by default, so they are cleared before the listed ones are set.
    o.checkedChan.reset();
    for (int c : GetParam().checked) o.SetChannelChecked(c, true);
    // Neighbouring channels join into a range from two upwards, so 127 and 128 give "127-128"
    // while a lone 7 stays "7". The text is both returned and kept in channelsText.
    EXPECT_EQ(o.BuildChannelsText(), GetParam().text);
    EXPECT_EQ(o.channelsText, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Options, ChannelsText, testing::Values(
    ChannelsTextCase{{1, 2, 3, 4, 7, 9, 10, 11, 12}, "1-4,7,9-12"},
    ChannelsTextCase{{5}, "5"},
    ChannelsTextCase{[] { std::vector<int> v; for (int c = 1; c <= 128; ++c) v.push_back(c); return v; }(), "1-128"},
    ChannelsTextCase{{128}, "128"},
    ChannelsTextCase{{127, 128}, "127-128"},
    ChannelsTextCase{{1, 3, 120, 121, 122, 128}, "1,3,120-122,128"},
    ChannelsTextCase{{}, ""}),
    test::NamedBy([](const ChannelsTextCase& c) { return c.text; }));

TEST(AOptionsPointSize, HalfSizeFollowsSize) {
    // The half size is the size divided by two, rounded down, except that 1 stays 1 and 2 stays 2.
    // It therefore does not grow steadily: size 2 gives 2, but size 3 gives 1.
    const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {3, 1}, {4, 2}, {7, 3}, {10, 5}};
    AOptions o;
    for (auto [size, half] : cases) {
        o.SetPointSize(size);
        EXPECT_EQ(o.pointSize, size);
        EXPECT_EQ(o.halfPointSize, half) << size;
    }
}

TEST(AOptionsZoom, StackIsLastInFirstOutAndResetEmptiesIt) {
    AOptions o;
    // Popping an empty stack is allowed and reports false.
    EXPECT_FALSE(o.PopZoom());
    o.PushZoom({0, 10});
    o.PushZoom({3, 6});
    EXPECT_EQ(o.ZoomTop(), (ZoomRange{3, 6}));
    EXPECT_TRUE(o.PopZoom());
    EXPECT_EQ(o.ZoomTop(), (ZoomRange{0, 10}));
    // One range is still on the stack at this point, so ResetZoom has to clear both it and the
    // time window flag.
    o.timeWindowOn = true;
    o.ResetZoom();
    EXPECT_TRUE(o.ZoomEmpty());
    EXPECT_FALSE(o.timeWindowOn);
}

TEST(SettingsText, ParseInt32AcceptsOnlyWholeNumbers) {
    EXPECT_EQ(ParseInt32("42"), 42);
    EXPECT_EQ(ParseInt32(" -7 "), -7);
    // The largest 32-bit value is accepted and the next one is refused. Empty text, fractions and
    // trailing letters give no value at all, not a partly read number.
    EXPECT_EQ(ParseInt32("2147483647"), 2147483647);
    EXPECT_FALSE(ParseInt32("2147483648"));
    EXPECT_FALSE(ParseInt32(""));
    EXPECT_FALSE(ParseInt32("1.5"));
    EXPECT_FALSE(ParseInt32("12abc"));
}

}  // namespace
}  // namespace ae
