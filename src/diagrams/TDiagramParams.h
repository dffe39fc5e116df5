#pragma once
// The diagram editor's model: the nodes of the system tree and the parameters of a plot, the
// lists the editor offers (plot types, axes, bin sum and cumulation types), and the geometry of
// the page picture: the conflict test, the handles of a plot rectangle and the drag clamps.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "diagrams/DiagramFile.h"

namespace ae {

enum TNodeKind : std::int32_t { kNodeSystem = 0, kNodePage = 1, kNodePlot = 2 };

// Plot type list of the editor; the index is the grType written (3 is kept by the editor
// only, the pages skip it).
inline constexpr std::array<const char*, 4> kPlotTypeItems{"Point Plot", "Line Graph", "Histogram",
                                                           "Point-Line Plot"};
inline constexpr int kPointPlotItem = 0;
inline constexpr std::array<const char*, 5> kBinSumItems{"Ignore", "Ave", "Max", "Min", "Sum"};
inline constexpr std::array<const char*, 4> kCumulationItems{"Ignore", "None", "Min-Max", "Max-Min"};

struct TAxisItem {
    const char* name;
    std::int32_t code;  // the parameter code written to the file
};
// "Cumulative" is a code the plots do not know: its values are 0.
inline constexpr std::array<TAxisItem, 11> kAxisItems{{{"Hits", 0},
                                                       {"Time", 1},
                                                       {"Channel", 2},
                                                       {"Amplitude", 256},
                                                       {"Duration", 128},
                                                       {"Rise Time", 8},
                                                       {"Counts", 32},
                                                       {"Energy", 64},
                                                       {"Frequency", 16384},
                                                       {"Parametric", 2048},
                                                       {"Cumulative", 32768}}};

// Item of a parameter code; an unknown code is item 0 ("Hits").
int AxisItemOfCode(std::int32_t code);
// Code of an axis item; an index outside the list gives the code of "Hits".
std::int32_t AxisCodeOfItem(int item);

// Bins of a plot in the editor.
inline constexpr int kMinBins = 100, kMaxBins = 2000, kBinStep = 100;
// Grid of a diagram system and cell coordinates of a plot position.
inline constexpr int kMaxGridCells = 7;

// A plot's cell rectangle; RX and RY are exclusive.
struct TCellRect {
    std::int32_t lx = 0, ly = 0, rx = 1, ry = 1;
    bool operator==(const TCellRect&) const = default;
};

// The parameters of one plot node, with the defaults of a new plot.
struct TDiagramParams {
    std::int32_t plotType = 1;
    TCellRect cells{};
    std::string title = "AE Hits vs Time";
    bool noColor = false;
    std::int32_t xAxis = 1;  // items of kAxisItems
    std::int32_t yAxis = 0;
    // Ranges as the pages keep them: the whole unsigned 32-bit range.
    std::uint32_t xMin = 0, xMax = 100, yMin = 0, yMax = 100;
    bool xLog = false, yLog = false;
    std::string channels;
    std::int32_t bins = 100;        // XBinNum
    std::int32_t cumulation = 2;    // YCumType, "Min-Max"
    std::int32_t binSumType = 4;    // YBinSumType, "Sum"
    bool operator==(const TDiagramParams&) const = default;
};

// The data of a tree node; params only for plots.
struct TNodeData {
    std::int32_t kind = kNodeSystem;
    std::string name;
    std::unique_ptr<TDiagramParams> params;
};

// What the editor reads for elements a "Diagram" lacks: a line graph of hits, unlike the pages.
DiagramDesc EditorReadingDefaults();
DiagramSystemDesc ReadEditorSystemFile(const std::string& path);

TDiagramParams ParamsOfDiagram(const DiagramDesc& d);
// The "Diagram" element of a plot: named by the title; YBinNum, XCumType and XBinSumType are
// not the editor's and are not written.
DiagramDesc DiagramOfParams(const TDiagramParams& p);

// The plot's rectangle lies outside the grid, is empty, or overlaps one of the other plots of
// its page (open cell ranges intersecting on both axes).
bool CellsConflict(const TCellRect& cells, const std::vector<TCellRect>& others, int columns, int rows);

// Pixel rectangle of the page picture; right and bottom are the far edges.
struct TPixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const TPixelRect&) const = default;
};
// Cells scaled to a picture of width × height.
TPixelRect CellsToPixels(const TCellRect& cells, int columns, int rows, int width, int height);
// The selected plot as drawn: clipped to the grid, at least kMinPlotPixels wide and high but
// not beyond the picture.
inline constexpr int kMinPlotPixels = 12;
TPixelRect SelectedPlotPixels(const TCellRect& cells, int columns, int rows, int width, int height);

enum class TDragHandle { None, Move, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };
inline constexpr int kHandleTolerance = 6;
// The handle of r under (x, y): corners and edges within the tolerance, then the inside.
TDragHandle HandleAt(const TPixelRect& r, int x, int y, int tolerance = kHandleTolerance);
// Cell of a picture pixel along one axis: x × cells / size.
int CellAt(int pixel, int cells, int size);
// The rectangle after a drag of (dx, dy) cells with a handle, kept inside the grid and at
// least one cell wide and high for the edges.
TCellRect DragCells(TDragHandle handle, const TCellRect& start, int dx, int dy, int columns, int rows);

}  // namespace ae
