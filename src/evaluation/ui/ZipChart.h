#pragma once
// The ZIP chart: every channel of every set on the intensity plane of historic index (x, log
// 1..10) against severity (y, log 10..1000), in its zone colour with its set's marker, over the
// five zone boundary lines, with a legend of the eight sets. The geometry is plain functions;
// PaintZipChart draws on any painter (the window's page, an off-screen image).
#include <QPolygon>
#include <QRect>
#include <cstdint>
#include <vector>

class QPainter;

namespace ae {

class ATestStat;

// The plot rectangle of a chart area W × H: left W/3 − 0.2 W, right W/3 + 0.2 W, top H/2 − 0.4 H,
// bottom H/2 + 0.35 H, each truncated (W/3 and H/2 whole-number divisions).
struct ZipRect {
    int left, top, right, bottom;
};
ZipRect ZipPlotRect(int width, int height);

// Pixel of a historic index (clamped to 1..10) and of a severity (clamped to 10..1000).
int ZipX(const ZipRect& r, double hist);
int ZipY(const ZipRect& r, double sev);

// Zone colours (0xRRGGBB): A green, B blue, C purple, D yellow, E red, minor aqua, white for a
// zone that was not evaluated.
std::uint32_t ZipZoneColor(int zone);

// One point of the chart: a channel of a set.
struct ZipPoint {
    int slot;     // frame slot 0..7
    int channel;  // 1..128
    double hist;  // maximum historic index
    double sev;   // maximum severity
    int zone;
};
// Every channel that has a statistic, set by set in slot order; a channel with fewer than 10
// MONPAC+ events is placed at (1, 10) as minor activity. Zones are those the MONPAC+ table
// evaluated: write that table first.
std::vector<ZipPoint> ZipPoints(const ATestStat& stat);

// The outline of the marker of a set slot around box: 0 rectangle, 1 ellipse, 2 diamond,
// 3 hexagon, 4..7 triangles pointing up, left, right and down.
QPolygon ZipMarker(int slot, const QRect& box);

// The whole chart on an area of `size`, in colour scheme `scheme`; axes, ticks, labels, zone
// lines and legend always, the points only with a statistic (null: none computed).
void PaintZipChart(QPainter& p, QSize size, int scheme, const ATestStat* stat);

}  // namespace ae
