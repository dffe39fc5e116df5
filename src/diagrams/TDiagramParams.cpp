/*
 * Converts between the plain structs of the diagram file and the editor's plot parameters, and
 * does the integer geometry of the page picture. Reading passes from ReadEditorSystemFile to
 * ParamsOfDiagram, and DiagramOfParams is the way back; an axis is a list index in the editor and
 * a parameter code in the file. For a drag, HandleAt names the handle that DragCells takes, and
 * CellsConflict can test the rectangle that results. The functions share no state and work on
 * their arguments alone.
 */
#include "diagrams/TDiagramParams.h"

#include <algorithm>
#include <cstdlib>

namespace ae {
namespace {

// Clamp that keeps the lower bound when the bounds cross (a plot wider than the grid).
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

// An unknown code does not survive a round trip: 5 is read as item 0 and would be written back as
// code 0.
int AxisItemOfCode(std::int32_t code) {
    for (std::size_t i = 0; i < kAxisItems.size(); ++i)
        if (kAxisItems[i].code == code) return static_cast<int>(i);
    return 0;
}

std::int32_t AxisCodeOfItem(int item) {
    if (item < 0 || item >= static_cast<int>(kAxisItems.size())) item = 0;
    return kAxisItems[static_cast<std::size_t>(item)].code;
}

// The other fields keep the initial values of DiagramDesc, so for those elements the editor and a
// caller using the default argument read the same.
DiagramDesc EditorReadingDefaults() {
    DiagramDesc d;
    d.grType = 1;
    d.yPar = 0;
    return d;
}

DiagramSystemDesc ReadEditorSystemFile(const std::string& path) {
    return ReadDiagramSystemFile(path, EditorReadingDefaults());
}

// One bin count serves the plot and comes from xBinNum; yBinNum, xCumType, xBinSumType and the
// element's name are dropped here. The plot type is copied unchecked.
TDiagramParams ParamsOfDiagram(const DiagramDesc& d) {
    TDiagramParams p;
    p.plotType = d.grType;
    p.cells = TCellRect{d.pl, d.pt, d.pr, d.pb};
    p.title = d.title;
    p.noColor = d.noColor;
    p.xAxis = AxisItemOfCode(d.xPar);
    p.yAxis = AxisItemOfCode(d.yPar);
    p.xMin = d.xMin, p.xMax = d.xMax, p.yMin = d.yMin, p.yMax = d.yMax;
    p.xLog = d.xLog, p.yLog = d.yLog;
    p.channels = d.specialChannels;
    p.bins = d.xBinNum;
    p.cumulation = d.yCumType;
    p.binSumType = d.yBinSumType;
    return p;
}

// Fields not set here keep the DiagramDesc defaults, whatever the file held: yBinNum 100, xCumType
// 3, xBinSumType 4.
DiagramDesc DiagramOfParams(const TDiagramParams& p) {
    DiagramDesc d;
    d.name = p.title;
    d.grType = p.plotType;
    d.pl = p.cells.lx, d.pt = p.cells.ly, d.pr = p.cells.rx, d.pb = p.cells.ry;
    d.title = p.title;
    d.noColor = p.noColor;
    d.xPar = AxisCodeOfItem(p.xAxis);
    d.yPar = AxisCodeOfItem(p.yAxis);
    d.xMin = p.xMin, d.xMax = p.xMax, d.yMin = p.yMin, d.yMax = p.yMax;
    d.xLog = p.xLog, d.yLog = p.yLog;
    d.specialChannels = p.channels;
    d.xBinNum = p.bins;
    d.yCumType = p.cumulation;
    d.yBinSumType = p.binSumType;
    return d;
}

bool CellsConflict(const TCellRect& c, const std::vector<TCellRect>& others, int columns, int rows) {
    if (c.lx < 0 || c.ly < 0 || c.rx > columns || c.ry > rows || c.lx >= c.rx || c.ly >= c.ry) return true;
    // Far edges are exclusive, so plots in columns 0..1 and 1..2 only touch: 1 < 1 is false. The
    // plot's own rectangle must not be among the others, or it conflicts with itself.
    return std::any_of(others.begin(), others.end(), [&](const TCellRect& o) {
        return c.lx < o.rx && o.lx < c.rx && c.ly < o.ry && o.ly < c.ry;
    });
}

TPixelRect CellsToPixels(const TCellRect& c, int columns, int rows, int width, int height) {
    if (columns <= 0 || rows <= 0) return {};
    // Multiplying before dividing keeps neighbours flush: three columns on 100 pixels have their
    // edges at 0, 33, 66 and 100, and a shared edge gets the same pixel from both sides.
    return TPixelRect{c.lx * width / columns, c.ly * height / rows, c.rx * width / columns, c.ry * height / rows};
}

TPixelRect SelectedPlotPixels(const TCellRect& c, int columns, int rows, int width, int height) {
    const TCellRect clipped{Clamp(c.lx, 0, columns), Clamp(c.ly, 0, rows), Clamp(c.rx, 0, columns),
                            Clamp(c.ry, 0, rows)};
    TPixelRect r = CellsToPixels(clipped, columns, rows, width, height);
    // A plot wholly outside the grid is clipped to no width. It grows to the right first, then is
    // pushed back from the picture's edge: left 200 in a picture 200 wide becomes 188..200.
    if (r.right - r.left <= 0) {
        r.right = std::min(r.left + kMinPlotPixels, width);
        r.left = std::max(0, r.right - kMinPlotPixels);
    }
    if (r.bottom - r.top <= 0) {
        r.bottom = std::min(r.top + kMinPlotPixels, height);
        r.top = std::max(0, r.bottom - kMinPlotPixels);
    }
    return r;
}

TDragHandle HandleAt(const TPixelRect& r, int x, int y, int tol) {
    const bool alongX = r.left - tol <= x && x <= r.right + tol;
    const bool alongY = r.top - tol <= y && y <= r.bottom + tol;
    // On a narrow plot both edges can be within the tolerance; left wins over right and top over
    // bottom. With edges at 100 and 105, x = 103 takes the left one.
    const bool left = alongY && std::abs(x - r.left) <= tol;
    const bool right = alongY && !left && std::abs(x - r.right) <= tol;
    const bool top = alongX && std::abs(y - r.top) <= tol;
    const bool bottom = alongX && !top && std::abs(y - r.bottom) <= tol;
    // Corners come first, since a point on a corner is also on two edges and would otherwise be
    // taken as one of them.
    if (top && left) return TDragHandle::TopLeft;
    if (top && right) return TDragHandle::TopRight;
    if (bottom && left) return TDragHandle::BottomLeft;
    if (bottom && right) return TDragHandle::BottomRight;
    if (left) return TDragHandle::Left;
    if (right) return TDragHandle::Right;
    if (top) return TDragHandle::Top;
    if (bottom) return TDragHandle::Bottom;
    if (r.left <= x && x <= r.right && r.top <= y && y <= r.bottom) return TDragHandle::Move;
    return TDragHandle::None;
}

// Not clamped: the pixel at size gives the cell number `cells`, one past the last. Pixel 250 of
// 400 with 4 cells is cell 2.
int CellAt(int pixel, int cells, int size) { return size > 0 ? pixel * cells / size : 0; }

TCellRect DragCells(TDragHandle h, const TCellRect& s, int dx, int dy, int columns, int rows) {
    // Offsets apply to the start rectangle, so dx and dy are totals since the start, not steps
    // from the last position.
    TCellRect r = s;
    if (h == TDragHandle::Move) {
        // Only the near corner is clamped and the size is added back, so a move never resizes. A
        // plot 2 wide in 4 columns stops at 2..4; one wider than the grid stays at 0.
        r.lx = Clamp(s.lx + dx, 0, columns - (s.rx - s.lx));
        r.ly = Clamp(s.ly + dy, 0, rows - (s.ry - s.ly));
        r.rx = r.lx + (s.rx - s.lx);
        r.ry = r.ly + (s.ry - s.ly);
        return r;
    }
    const bool left = h == TDragHandle::Left || h == TDragHandle::TopLeft || h == TDragHandle::BottomLeft;
    const bool right = h == TDragHandle::Right || h == TDragHandle::TopRight || h == TDragHandle::BottomRight;
    const bool top = h == TDragHandle::Top || h == TDragHandle::TopLeft || h == TDragHandle::TopRight;
    const bool bottom = h == TDragHandle::Bottom || h == TDragHandle::BottomLeft || h == TDragHandle::BottomRight;
    // The opposite edge stays put and the dragged one stops a cell short of it: 1..3 with its left
    // edge dragged by 5 becomes 2..3.
    if (left) r.lx = Clamp(s.lx + dx, 0, s.rx - 1);
    if (right) r.rx = Clamp(s.rx + dx, s.lx + 1, columns);
    if (top) r.ly = Clamp(s.ly + dy, 0, s.ry - 1);
    if (bottom) r.ry = Clamp(s.ry + dy, s.ly + 1, rows);
    return r;
}

}  // namespace ae
