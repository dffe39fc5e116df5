// The diagram editor's model: the file it writes, its reading defaults and lists, the conflict
// test of the page picture, the handles of a plot rectangle and the drag clamps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestBytes.h"
#include "diagrams/TDiagramParams.h"

namespace ae {
namespace {

// Tests the diagram editor's model from the file down to the mouse. Diagram descriptions are
// turned into editor parameters and back, written as XML and read again, with whole trees compared
// so that a lost field shows up. Reading is done with two sets of defaults, the editor's and the
// pages', which fill absent elements differently. The later suites cover the page picture: cell
// rectangles that conflict, the handle under a pixel, drags clamped to the grid, and the scaling
// between cells and pixels. Rectangles are given as left, top, right, bottom, with right and
// bottom exclusive.
std::string ReadText(const std::string& path) {
    // Binary mode keeps line ends as they are, which the byte-for-byte comparisons with written
    // documents need.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The editor's tree: pages of named plots with their parameters.
struct EditorPlot {
    // Kept beside the parameters because FromEditor does not pass it on; in a written file the
    // Name attribute comes from the title. A tree therefore survives a round trip only if name and
    // title agree.
    std::string name;
    TDiagramParams params;
    // Compares the members in order, which lets EXPECT_EQ check a whole tree at once. It needs
    // TDiagramParams to be comparable too.
    bool operator==(const EditorPlot&) const = default;
};
struct EditorPage {
    std::string name;
    std::vector<EditorPlot> plots;
    bool operator==(const EditorPage&) const = default;
};
struct EditorSystem {
    std::string name;
    int columns = 0, rows = 0;
    std::vector<EditorPage> pages;
    bool operator==(const EditorSystem&) const = default;
};

// Reduces a parsed system to what the editor works with. Settings that ParamsOfDiagram does not
// carry over drop out here and take no part in the comparisons.
EditorSystem AsEditor(const DiagramSystemDesc& s) {
    EditorSystem e{s.name, s.columns, s.rows, {}};
    for (const DiagramPageDesc& p : s.pages) {
        EditorPage page{p.name, {}};
        for (const DiagramDesc& d : p.diagrams) page.plots.push_back({d.name, ParamsOfDiagram(d)});
        e.pages.push_back(page);
    }
    return e;
}

// The way back from AsEditor, going through DiagramOfParams for each plot, so the two together
// exercise both conversions.
DiagramSystemDesc FromEditor(const EditorSystem& e) {
    DiagramSystemDesc s;
    s.name = e.name, s.columns = e.columns, s.rows = e.rows;
    for (const EditorPage& p : e.pages) {
        DiagramPageDesc page;
        page.name = p.name;
        for (const EditorPlot& plot : p.plots) page.diagrams.push_back(DiagramOfParams(plot.params));
        s.pages.push_back(page);
    }
    return s;
}

TEST(DiagramWriter, WritesTheEditorDocument) {
    DiagramSystemDesc s;
    // In the attribute the less-than sign, the ampersand and the quotes are escaped, while the
    // greater-than sign is written as it is.
    s.name = "Vessel <A> & \"B\"";
    s.columns = 3, s.rows = 2;
    DiagramPageDesc empty;
    empty.name = "Empty";
    DiagramPageDesc page;
    page.name = "Время";
    TDiagramParams p;
    p.plotType = 3;  // Point-Line Plot
    // Left, top, right and bottom cell edges, written as pl, pt, pr and pb in that order.
    p.cells = {1, 0, 3, 2};
    p.title = "Counts";
    p.noColor = true;
    // These are positions in the axis list, not file codes: item 6 is written as 32 and item 10 as
    // 32768.
    p.xAxis = 6, p.yAxis = 10;
    // 4294967295 is the largest unsigned 32-bit value and must not come out as -1.
    p.xMin = 5, p.xMax = 4294967295u, p.yMin = 0, p.yMax = 70;
    p.yLog = true;
    p.channels = "1,2 3";
    p.bins = 300, p.cumulation = 3, p.binSumType = 1;
    page.diagrams.push_back(DiagramOfParams(p));
    s.pages = {empty, page};
    // The whole text is compared, so element order, indentation and the final line break are part
    // of the format. The single bin count goes to XBinNum, and cumulation and sum type go to the Y
    // elements; their X counterparts and YBinNum are not written.
    EXPECT_EQ(WriteDiagramSystem(s), R"(<?xml version="1.0" encoding="UTF-8"?>
<AE_Lumetra_Veltis Version="4.0">
  <DiagramSystem Name="Vessel &lt;A> &amp; &quot;B&quot;" PlotNumX="3" PlotNumY="2">
    <Page Name="Empty"></Page>
    <Page Name="Время">
      <Diagram Name="Counts">
        <grType>3</grType>
        <pl>1</pl>
        <pt>0</pt>
        <pr>3</pr>
        <pb>2</pb>
        <title>Counts</title>
        <NoColor>1</NoColor>
        <xPar>32</xPar>
        <yPar>32768</yPar>
        <xMin>5</xMin>
        <xMax>4294967295</xMax>
        <yMin>0</yMin>
        <yMax>70</yMax>
        <xLog>0</xLog>
        <yLog>1</yLog>
        <specialChannelsList>1,2 3</specialChannelsList>
        <XBinNum>300</XBinNum>
        <YCumType>3</YCumType>
        <YBinSumType>1</YBinSumType>
      </Diagram>
    </Page>
  </DiagramSystem>
</AE_Lumetra_Veltis>
)");
}

TEST(DiagramWriter, DemoSystemSurvivesAWriteAndARead) {
    const std::string demo = std::string(AE_SAMPLES_DIR) + "/demo_diagrams.xml";
    const DiagramSystemDesc read = ReadEditorSystemFile(demo);
    const EditorSystem editor = AsEditor(read);
    // Without pages the comparisons below would pass without testing anything.
    ASSERT_FALSE(editor.pages.empty());
    const std::string written = WriteDiagramSystem(FromEditor(editor));
    // Parsed with the editor's defaults, since the pages' defaults would fill any absent element
    // with other values.
    EXPECT_EQ(AsEditor(ParseDiagramSystem(written, EditorReadingDefaults())), editor);
    // The demo system is itself an editor file.
    EXPECT_EQ(written, ReadText(demo));
    // The pages read the written file as they read the demo.
    const DiagramSystemDesc pages = ParseDiagramSystem(written), demoPages = ReadDiagramSystemFile(demo);
    ASSERT_EQ(pages.pages.size(), demoPages.pages.size());
    for (std::size_t i = 0; i < pages.pages.size(); ++i)
        for (std::size_t j = 0; j < pages.pages[i].diagrams.size(); ++j) {
            const DiagramDesc &a = pages.pages[i].diagrams[j], &b = demoPages.pages[i].diagrams[j];
            // std::tie bundles references to the fields, so one comparison covers them all and a
            // failure prints both sets.
            EXPECT_EQ(std::tie(a.grType, a.pl, a.pt, a.pr, a.pb, a.xPar, a.yPar, a.xMin, a.xMax, a.yMin, a.yMax),
                      std::tie(b.grType, b.pl, b.pt, b.pr, b.pb, b.xPar, b.yPar, b.xMin, b.xMax, b.yMin, b.yMax));
            EXPECT_EQ(std::tie(a.xBinNum, a.yCumType, a.yBinSumType), std::tie(b.xBinNum, b.yCumType, b.yBinSumType));
        }
}

TEST(DiagramWriter, SaveReplacesTheFileOrLeavesItAlone) {
    test::TempDir dir;
    DiagramSystemDesc s;
    s.pages.resize(1);
    const std::string path = dir.File("d.xml");
    // The first save creates the file; the second, to the same path, has to replace it.
    ASSERT_TRUE(SaveDiagramSystemFile(path, s));
    EXPECT_EQ(ReadText(path), WriteDiagramSystem(s));
    s.name = "Second";
    ASSERT_TRUE(SaveDiagramSystemFile(path, s));
    EXPECT_EQ(ReadEditorSystemFile(path).name, "Second");

    EXPECT_FALSE(SaveDiagramSystemFile(dir.File("missing/d.xml"), s));
    // A directory already holds the target name, so this save fails although its parent folder
    // exists and can be written to, unlike the one above.
    std::filesystem::create_directory(dir.File("folder.xml"));
    EXPECT_FALSE(SaveDiagramSystemFile(dir.File("folder.xml"), s));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    // The two entries are d.xml and folder.xml; the iterator does not descend into folders.
    EXPECT_EQ(files, 2u);  // no temporary file left behind
}

TEST(EditorReading, DefaultsAreALineGraphOfHitsAndUnknownCodesAreHits) {
    const std::string xml = R"(<AE_Lumetra_Veltis><DiagramSystem><Page>
        <Diagram Name="n"><title>t</title></Diagram>
        <Diagram><xPar>4</xPar><yPar>16384</yPar><title>Other</title></Diagram>
      </Page></DiagramSystem></AE_Lumetra_Veltis>)";
    // The same text is read twice, so differences between the two results come from the defaults
    // alone.
    const DiagramSystemDesc editor = ParseDiagramSystem(xml, EditorReadingDefaults());
    const DiagramSystemDesc pages = ParseDiagramSystem(xml);
    const TDiagramParams a = ParamsOfDiagram(editor.pages[0].diagrams[0]);
    EXPECT_EQ(a.plotType, 1);
    EXPECT_EQ(a.xAxis, 1);  // Time
    EXPECT_EQ(a.yAxis, 0);  // Hits
    EXPECT_EQ(a.cumulation, 3);
    EXPECT_EQ(a.binSumType, 4);
    EXPECT_EQ(a.bins, 100);
    EXPECT_EQ(editor.pages[0].diagrams[0].name, "n");
    EXPECT_EQ(pages.pages[0].diagrams[0].grType, 0);  // the pages default to a point plot of amplitude
    EXPECT_EQ(pages.pages[0].diagrams[0].yPar, 256);

    const DiagramDesc& b = editor.pages[0].diagrams[1];
    EXPECT_EQ(b.name, "Other");  // a plot without Name is named by its title
    const TDiagramParams bp = ParamsOfDiagram(b);
    EXPECT_EQ(bp.xAxis, 0);  // sequence number is not on the axis list
    // The std::string makes this a comparison of text, not of pointers. Code 16384 is on the list,
    // unlike the 4 given for x.
    EXPECT_EQ(kAxisItems[static_cast<std::size_t>(bp.yAxis)].name, std::string("Frequency"));
    // Code 4 was replaced by item 0 on reading, so writing the plot back gives 0 and the original
    // code is gone.
    EXPECT_EQ(DiagramOfParams(bp).xPar, 0);
}

// Going from item to code and back must return the same item, which also means that no two items
// share a code.
TEST(EditorLists, AxisCodesMapBothWays) {
    for (std::size_t i = 0; i < kAxisItems.size(); ++i) {
        EXPECT_EQ(AxisItemOfCode(kAxisItems[i].code), static_cast<int>(i));
        EXPECT_EQ(AxisCodeOfItem(static_cast<int>(i)), kAxisItems[i].code);
    }
    EXPECT_EQ(AxisCodeOfItem(-1), 0);
    // Item 10 is the last one, so 11 is just past the end; like -1 it gives code 0, the code of
    // Hits.
    EXPECT_EQ(AxisCodeOfItem(11), 0);
}

struct ConflictCase {
    const char* name;
    TCellRect cells;
    std::vector<TCellRect> others;
    bool conflict;
};

class Conflicts : public testing::TestWithParam<ConflictCase> {};

TEST_P(Conflicts, OnA3By2Grid) {
    EXPECT_EQ(CellsConflict(GetParam().cells, GetParam().others, 3, 2), GetParam().conflict);
}

// Since right and bottom are exclusive, plots may share an edge: columns 0 to 1 and 1 to 3 do not
// conflict. {0, 0, 2, 2} and {1, 1, 3, 2} do, because both cover the cell in column 1, row 1. A
// rectangle without width or height is a conflict even with no other plots.
INSTANTIATE_TEST_SUITE_P(
    PagePicture, Conflicts,
    testing::Values(ConflictCase{"WholeGrid", {0, 0, 3, 2}, {}, false},
                    ConflictCase{"LeftOutside", {-1, 0, 1, 1}, {}, true},
                    ConflictCase{"TopOutside", {0, -1, 1, 1}, {}, true},
                    ConflictCase{"PastRight", {2, 0, 4, 1}, {}, true},
                    ConflictCase{"PastBottom", {0, 1, 1, 3}, {}, true},
                    ConflictCase{"NoWidth", {1, 0, 1, 1}, {}, true},
                    ConflictCase{"NoHeight", {0, 1, 1, 1}, {}, true},
                    ConflictCase{"Overlap", {0, 0, 2, 2}, {{1, 1, 3, 2}}, true},
                    ConflictCase{"SideBySide", {0, 0, 1, 2}, {{1, 0, 3, 2}}, false},
                    ConflictCase{"AboveAndBelow", {0, 0, 3, 1}, {{0, 1, 3, 2}}, false},
                    ConflictCase{"SameColumnsOtherRow", {0, 0, 2, 1}, {{2, 0, 3, 1}, {0, 1, 2, 2}}, false}),
    [](const testing::TestParamInfo<ConflictCase>& i) { return std::string(i.param.name); });

struct HandleCase {
    const char* name;
    int x, y;
    TDragHandle handle;
};

class Handles : public testing::TestWithParam<HandleCase> {};

// A plot rectangle from (100, 50) to (200, 150).
TEST_P(Handles, SixPixelsAroundTheEdges) {
    EXPECT_EQ(HandleAt(TPixelRect{100, 50, 200, 150}, GetParam().x, GetParam().y), GetParam().handle);
}

// The margin of 6 pixels is inclusive: x = 94 and 106 still hit the left edge at 100, while 93 and
// 107 are 7 away. Corners go before edges, since (94, 44) is near both the left and the top line.
// An edge ends with the rectangle plus its margin, so (100, 157) hits nothing although it lies on
// the left line.
INSTANTIATE_TEST_SUITE_P(
    PagePicture, Handles,
    testing::Values(HandleCase{"Inside", 150, 100, TDragHandle::Move},
                    HandleCase{"InsideNearCorner", 107, 57, TDragHandle::Move},
                    HandleCase{"TopLeft", 94, 44, TDragHandle::TopLeft},
                    HandleCase{"TopRight", 206, 56, TDragHandle::TopRight},
                    HandleCase{"BottomLeft", 100, 150, TDragHandle::BottomLeft},
                    HandleCase{"BottomRight", 195, 145, TDragHandle::BottomRight},
                    HandleCase{"Left", 106, 100, TDragHandle::Left},
                    HandleCase{"Right", 200, 100, TDragHandle::Right},
                    HandleCase{"Top", 150, 44, TDragHandle::Top},
                    HandleCase{"Bottom", 150, 156, TDragHandle::Bottom},
                    HandleCase{"OutsideLeft", 93, 100, TDragHandle::None},
                    HandleCase{"OutsideBelow", 150, 157, TDragHandle::None},
                    HandleCase{"BeyondTheEdgeLine", 150, 200, TDragHandle::None},
                    HandleCase{"LeftLineExtended", 100, 157, TDragHandle::None}),
    [](const testing::TestParamInfo<HandleCase>& i) { return std::string(i.param.name); });

struct DragCase {
    const char* name;
    TDragHandle handle;
    TCellRect start;
    // The movement in whole cells, not pixels.
    int dx, dy;
    TCellRect expected;
};

class Drags : public testing::TestWithParam<DragCase> {};

// On a 4 × 3 grid.
TEST_P(Drags, StayInsideTheGrid) {
    const DragCase& c = GetParam();
    EXPECT_EQ(DragCells(c.handle, c.start, c.dx, c.dy, 4, 3), c.expected);
}

// Moving keeps the size, so a plot 2 cells wide on 4 columns stops at left 2, and one 6 wide stays
// at 0. Resizing moves just the edges the handle names: Right ignores dy, and BottomLeft changes
// left and bottom. A moved edge stops at the grid border or one cell short of the opposite edge,
// as when Left with right at 3 stops at 2.
INSTANTIATE_TEST_SUITE_P(
    PagePicture, Drags,
    testing::Values(DragCase{"Move", TDragHandle::Move, {0, 0, 2, 1}, 1, 1, {1, 1, 3, 2}},
                    DragCase{"MoveStopsAtRight", TDragHandle::Move, {0, 0, 2, 1}, 5, 0, {2, 0, 4, 1}},
                    DragCase{"MoveStopsAtTop", TDragHandle::Move, {1, 1, 2, 3}, -1, -4, {0, 0, 1, 2}},
                    DragCase{"MoveWiderThanGrid", TDragHandle::Move, {0, 0, 6, 1}, 1, 0, {0, 0, 6, 1}},
                    DragCase{"LeftGrows", TDragHandle::Left, {2, 0, 3, 1}, -1, 0, {1, 0, 3, 1}},
                    DragCase{"LeftKeepsOneCell", TDragHandle::Left, {0, 0, 3, 1}, 5, 0, {2, 0, 3, 1}},
                    DragCase{"LeftStopsAtZero", TDragHandle::Left, {1, 0, 3, 1}, -3, 0, {0, 0, 3, 1}},
                    DragCase{"RightStopsAtGrid", TDragHandle::Right, {1, 0, 2, 1}, 9, 9, {1, 0, 4, 1}},
                    DragCase{"RightKeepsOneCell", TDragHandle::Right, {1, 0, 3, 1}, -5, 0, {1, 0, 2, 1}},
                    DragCase{"TopKeepsOneCell", TDragHandle::Top, {0, 0, 1, 2}, 0, 3, {0, 1, 1, 2}},
                    DragCase{"BottomStopsAtGrid", TDragHandle::Bottom, {0, 0, 1, 1}, 0, 7, {0, 0, 1, 3}},
                    DragCase{"TopLeft", TDragHandle::TopLeft, {2, 1, 3, 2}, -1, -1, {1, 0, 3, 2}},
                    DragCase{"BottomRight", TDragHandle::BottomRight, {0, 0, 1, 1}, 2, 1, {0, 0, 3, 2}},
                    DragCase{"TopRight", TDragHandle::TopRight, {1, 1, 2, 3}, 1, -1, {1, 0, 3, 3}},
                    DragCase{"BottomLeft", TDragHandle::BottomLeft, {1, 0, 2, 1}, -1, 1, {0, 0, 2, 2}},
                    DragCase{"NoHandle", TDragHandle::None, {1, 0, 2, 1}, 1, 1, {1, 0, 2, 1}}),
    [](const testing::TestParamInfo<DragCase>& i) { return std::string(i.param.name); });

TEST(PagePicture, CellsScaleToThePictureAndTheSelectedPlotStaysVisible) {
    // Three columns over 300 pixels and two rows over 200 make cells of 100 by 100. The extra
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(CellsToPixels({1, 1, 3, 2}, 3, 2, 300, 200), (TPixelRect{100, 100, 300, 200}));
    // 299 * 3 / 300 is 2.99 and rounds down to 2, so the last pixel still belongs to the last
    // column.
    EXPECT_EQ(CellAt(299, 3, 300), 2);
    EXPECT_EQ(CellAt(99, 3, 300), 0);
    // Clipped to the grid; an empty rectangle still shows 12 pixels, inside the picture.
    EXPECT_EQ(SelectedPlotPixels({-1, 0, 5, 1}, 3, 2, 300, 200), (TPixelRect{0, 0, 300, 100}));
    EXPECT_EQ(SelectedPlotPixels({1, 1, 1, 1}, 3, 2, 300, 200), (TPixelRect{100, 100, 112, 112}));
    // The empty rectangle starts at (300, 200), the far corner of the picture, so its 12 pixels
    // are laid back from there and not beyond the border.
    EXPECT_EQ(SelectedPlotPixels({3, 2, 3, 2}, 3, 2, 300, 200), (TPixelRect{288, 188, 300, 200}));
}

}  // namespace
}  // namespace ae
