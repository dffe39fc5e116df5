/*
 * Keeps one plot's picture in an off-screen image and repaints the widget from it, so that data
 * passes run only when the plot is dirty or the page redraws everything. A redraw goes through
 * PrepareRedraw, DrawImage and FinishRedraw. The first lays out the area and scales that the
 * drawing steps read, the last writes back the event count and clears the dirty flag.
 * RedrawPlotsTogether runs the middle step of several plots on several threads, while Redraw does
 * one plot alone. Mouse input goes through a rubber band shared by the plots and ends in a time
 * zoom or in a frame for the document.
 */
#include "plots/TLMGraph.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "diagrams/Binning.h"
#include "base/ParallelRuns.h"
#include "base/SweepGroup.h"
#include "evaluation/ATestSetup.h"
#include "selection/TCommonData.h"
#include "shell/AOptions.h"
#include "shell/AProtocol.h"
#include "shell/DialogValues.h"
#include "shell/LangText.h"
#include "shell/UserPrompt.h"

namespace ae {
namespace {

// Threads of one plot's data pass at most: more gain little over the memory bandwidth.
constexpr unsigned kMaxPassThreads = 8;

QColor Rgb(std::uint32_t c) { return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | c)); }

// Decades 10^0 .. 10^E of a log axis.
int Decades(std::uint32_t max) { return TruncPixel(std::log10(max == 0 ? 1.0 : static_cast<double>(max))); }

// Frame outline covering columns l..r-1 and rows t..b-1.
void FrameRect(QPainter& p, int l, int t, int r, int b) {
    // The right and bottom edges are exclusive, so (0, 0, w, h) puts its last lines on column w-1
    // and row h-1, still inside an image of that size. Empty or swapped edges draw nothing, which
    // DrawFrames relies on.
    if (r <= l || b <= t) return;
    p.drawLine(l, t, r - 1, t);
    p.drawLine(l, b - 1, r - 1, b - 1);
    p.drawLine(l, t, l, b - 1);
    p.drawLine(r - 1, t, r - 1, b - 1);
}

std::string Whole(std::uint64_t v) { return std::to_string(v); }

}  // namespace

// The limits are tested before the cast because converting a double outside the range of int is
// undefined. An axis whose ends are equal has an infinite scale: its start value then gives 0
// times infinity, a NaN, and lands on pixel 0, while other values stop at plus or minus 1e9. That
// leaves room to add an area offset without overflow.
int TruncPixel(double v) {
    if (std::isnan(v)) return 0;
    if (v > 1e9) return 1'000'000'000;
    if (v < -1e9) return -1'000'000'000;
    return static_cast<int>(v);
}

// The band is built at the first call and shared from then on, so a press on one plot can replace
// a band left active on another.
TRubberBand& RubberBand() {
    static TRubberBand band;
    return band;
}

TLMGraph::TLMGraph(QWidget* owner, TPlotContext& ctx, std::vector<TLMGraph*>* list, int idx)
    : QWidget(owner), plotList(list), index(idx), ctx_(ctx) {
    // Logical dots per inch relative to 96, so 144 gives 1.5. ScaledPx multiplies the margins and
    // text gaps by it.
    scale_ = logicalDpiX() > 0 ? logicalDpiX() / 96.0 : 1.0;
    setMouseTracking(true);
    // Qt need not erase the widget before a paint, because paintEvent covers it with the image.
    setAttribute(Qt::WA_OpaquePaintEvent);
    xName = AxisTitleOf(static_cast<std::uint32_t>(xParam));
    yName = AxisTitleOf(static_cast<std::uint32_t>(yParam));
}

TLMGraph::~TLMGraph() {
    TRubberBand& band = RubberBand();
    // MouseDown and paintEvent use the plot pointer held in the band, so it must not outlive the
    // plot.
    if (band.plot == this) band = TRubberBand{};
    if (ctx_.common) ctx_.common->frames.ForgetOwner(this);
}

// The border pixels themselves count as outside, so the status text is cleared on the axis lines.
bool TLMGraph::IsInPlotArea(int x, int y) const {
    return area.left < x && x < area.right && area.top < y && y < area.bottom;
}

// The list is collected in a local set and stored only after the last token, so a bad token cannot
// leave half a list behind. "3, 7;12" gives channels 3, 7 and 12; "3, x" throws and clears what
// was set before. Text with separators only gives an empty set and hasSpecialChannels false.
void TLMGraph::SetSpecialChannels(const std::string& text) {
    ChannelMask set;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == ',' || text[i] == ';') {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != ',' && text[j] != ';') ++j;
        const std::string token = text.substr(i, j - i);
        // At most three characters and digits only: signs are refused, and atoi cannot overflow.
        // The token has at least one character, since separators were skipped above.
        const bool digits = token.size() <= 3 &&
                            std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
        const int n = digits ? std::atoi(token.c_str()) : 0;
        if (!digits || n < 1 || n > kMaxChannel) {
            specialChannels = ChannelMask{};
            hasSpecialChannels = false;
            throw EPlotConfig("'" + token + "' is not a channel number 1..128");
        }
        set.Set(n);
        i = j;
    }
    specialChannels = set;
    hasSpecialChannels = !set.Empty();
}

// Only the axis limits are taken over here. The scales depend on the pixel area as well and follow
// in Layout, which each redraw runs before it draws.
void TLMGraph::Configure(const DiagramDesc& d) {
    cell = TRect{d.pl, d.pt, d.pr, d.pb};
    title = d.title;
    noColor = d.noColor;
    xParam = d.xPar;
    yParam = d.yPar;
    xLog = d.xLog;
    yLog = d.yLog;
    // The cfg copies keep the configured range, so that RestoreTimeRange can undo a zoom, which
    // changes xMin and xMax only.
    xMin = cfgXMin = xLog && d.xMin == 0 ? 1 : d.xMin;
    xMax = cfgXMax = d.xMax;
    yMin = cfgYMin = yLog && d.yMin == 0 ? 1 : d.yMin;
    yMax = cfgYMax = d.yMax;
    xName = AxisTitleOf(static_cast<std::uint32_t>(xParam));
    yName = AxisTitleOf(static_cast<std::uint32_t>(yParam));
    specialChannels = ChannelMask{};
    hasSpecialChannels = false;
    if (!d.specialChannels.empty()) SetSpecialChannels(d.specialChannels);
    dirty = true;
}

// Gives pixels per unit, or pixels per decade on a log axis: 400 pixels over 0..100 make 4 per
// unit, over 1..10000 on a log axis 100 per decade. It must run again after each change of area,
// limits or log flags, because the pixel mappings use the stored result. Widening to double before
// subtracting keeps the unsigned limits from wrapping.
void TLMGraph::ComputeScales() {
    const double w = area.right - area.left;
    const double h = area.bottom - area.top;
    xScale = xLog ? w / (AxisLog10(xMax) - AxisLog10(xMin)) : w / (static_cast<double>(xMax) - xMin);
    yScale = yLog ? h / (AxisLog10(yMax) - AxisLog10(yMin)) : h / (static_cast<double>(yMax) - yMin);
}

void TLMGraph::Layout() {
    const TCommonData& cd = *ctx_.common;
    const int left = cell.left * cd.cellWidth;
    const int top = cell.top * cd.cellHeight;
    int width = (cell.right - cell.left) * cd.cellWidth;
    // A plot ending within gridCols pixels of the page's right edge is stretched to it, which
    // takes up the pixels lost when the page is divided into whole cells. With 10 columns of 100
    // pixels on a page of 1003, a plot ending at 1000 gets the last 3 as well. One reaching beyond
    // the page is cut there.
    if (left + width + ctx_.gridCols > cd.pageWidth) width = cd.pageWidth - left;
    const int height = (cell.bottom - cell.top) * cd.cellHeight;
    // Without a usable size the former geometry, image and area stay. A plot that never had a size
    // keeps a null image, which PrepareRedraw tests for.
    if (width <= 0 || height <= 0) return;
    setGeometry(left, top, width, height);
    const QSize size(width, height);
    if (image.size() != size) {
        image = QImage(size, QImage::Format_RGB32);
        // Fonts given in points take their pixel size from the image's dots per metre, so this
        // makes the texts follow the screen scale. At scale 1 it is 96 / 0.0254, truncated to
        // 3779.
        const int dpm = TruncPixel(scale_ * 96.0 / 0.0254);
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
    }
    area.left = ScaledPx(55);
    area.top = ScaledPx(25);
    area.right = width - ScaledPx(20);
    area.bottom = height - ScaledPx(35);
    // At least 10 pixels each way keep the scales positive when the margins use up a small plot;
    // the mappings from pixels back to values divide by them.
    if (area.left + 10 >= area.right) area.right = area.left + 10;
    if (area.top + 10 >= area.bottom) area.bottom = area.top + 10;
    ComputeScales();
    // The picture belongs to the old size, so a change forces a redraw even where no data or axis
    // changed.
    if (imageSize_ != size) {
        imageSize_ = size;
        dirty = true;
    }
}

double TLMGraph::X0() const { return xLog ? AxisLog10(xMin) : static_cast<double>(xMin); }
double TLMGraph::Y0() const { return yLog ? AxisLog10(yMin) : static_cast<double>(yMin); }

// With the area starting at 55 and 4 pixels per unit from 0, the value 25 lands on 55 + 100 = 155.
// Values beyond the axis give pixels beyond the area, so callers limit the value or the column
// themselves.
int TLMGraph::XToPixel(double v) const {
    const double x = xLog ? AxisLog10(v) : v;
    return area.left + TruncPixel((x - X0()) * xScale);
}

// Measured upwards from the bottom edge, since image rows grow downwards: a larger value gives a
// smaller row.
int TLMGraph::YToPixel(double v) const {
    const double y = yLog ? AxisLog10(v) : v;
    return area.bottom - TruncPixel((y - Y0()) * yScale);
}

// The inverse of XToPixel up to its truncation. On a log axis from 1 with 100 pixels per decade, a
// pixel 250 right of the edge gives 10^2.5, about 316.
long double TLMGraph::XFromPixel(int px) const {
    const long double v = static_cast<long double>(px - area.left) / xScale;
    return xLog ? std::pow(10.0L, v + static_cast<long double>(AxisLog10(xMin))) : v + xMin;
}

long double TLMGraph::YFromPixel(int py) const {
    const long double v = static_cast<long double>(area.bottom - py) / yScale;
    return yLog ? std::pow(10.0L, v + static_cast<long double>(AxisLog10(yMin))) : v + yMin;
}

// An amplitude axis gets one division per 10 units, other axes get 5. A range of 100 gives 10
// divisions; a range of 5 gives 0, raised to 1 because callers divide by the result. Signed 64-bit
// arithmetic keeps swapped limits negative, and these also end at 1.
int TLMGraph::XDivisions() const {
    const std::int64_t range = static_cast<std::int64_t>(xMax) - xMin;
    const std::int64_t n = xParam == kParAmplitude ? range / 10 : 5;
    return static_cast<int>(std::clamp<std::int64_t>(n, 1, 100000));
}

int TLMGraph::YDivisions() const {
    const std::int64_t range = static_cast<std::int64_t>(yMax) - yMin;
    // Unlike the x axis, an amplitude range above 100 falls back to 5 divisions.
    const std::int64_t n = yParam == kParAmplitude && range <= 100 ? range / 10 : 5;
    return static_cast<int>(std::clamp<std::int64_t>(n, 1, 100000));
}

long double TLMGraph::XBinScale() const { return xScale; }

// The override set while the clipboard image is drawn comes first and is not held to the range of
// user schemes. A stored option outside that range counts as scheme 0.
int TLMGraph::ColorScheme() const {
    if (schemeOverride_ >= 0) return schemeOverride_;
    const int s = ctx_.options ? ctx_.options->colorScheme : 0;
    return s >= 0 && s < kUserSchemeCount ? s : 0;
}

QColor TLMGraph::Color(ColorRole role) const { return Rgb(SchemeColor(ColorScheme(), role)); }

LMDataSet* TLMGraph::Data() const {
    LMDataSet* ds = ctx_.common ? ctx_.common->dataSet : nullptr;
    return ds && ds->IsLoaded() && ds->RecordCount() > 0 ? ds : nullptr;
}

namespace {

QFont PlotFont() {
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSizeF(8);
    return f;
}

}  // namespace

void LoadPlotFont() {
    QImage probe(64, 16, QImage::Format_RGB32);
    QPainter p(&probe);
    // Setting the font loads nothing by itself; Qt looks up the font when text is measured or
    // drawn, hence the text on an image that is then dropped.
    p.setFont(PlotFont());
    p.drawText(0, 12, QStringLiteral("0123456789 AE Hits"));
}

void TLMGraph::SetFont(QPainter& p) const { p.setFont(PlotFont()); }

// The box is filled with the painter's current brush, so the caller must have set the background
// colour as brush. The fill hides grid lines under the text. Each box is also recorded in
// labelBoxes, which DrawLabels empties when it starts.
void TLMGraph::TextOut(QPainter& p, int x, int y, const std::string& text) {
    const QString s = QString::fromStdString(text);
    const QFontMetrics fm = p.fontMetrics();
    const QRect r(x, y, fm.horizontalAdvance(s), fm.height());
    p.fillRect(r, p.brush());
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, s);
    labelBoxes.push_back(r);
}

int TLMGraph::TextWidth(QPainter& p, const std::string& text) const {
    return p.fontMetrics().horizontalAdvance(QString::fromStdString(text));
}

int TLMGraph::TextHeight(QPainter& p) const { return p.fontMetrics().height(); }

// Lines are drawn only towards a neighbour, at the bottom and the right. The allowance of gridRows
// or gridCols pixels treats a plot that ends just short of the page edge as the last one. The
// position comes from placed_, stored in PrepareRedraw, so that a drawing thread need not ask the
// widget.
void TLMGraph::DrawSeparators(QImage& img, QPainter& p) {
    const TCommonData& cd = *ctx_.common;
    p.setPen(QPen(Color(kClrBorder), 1));
    const int w = img.width(), h = img.height();
    if (placed_.y() + h + ctx_.gridRows < cd.pageHeight) p.drawLine(0, h - 1, w, h - 1);
    if (placed_.x() + w + ctx_.gridCols < cd.pageWidth) p.drawLine(w - 1, 0, w - 1, h);
}

void TLMGraph::DrawGrid(QImage&, QPainter& p) {
    if (!ctx_.options || !ctx_.options->showGrid) return;
    p.save();
    p.setPen(QPen(Rgb(kGridColor), 1, Qt::DotLine));
    const int l = area.left, t = area.top, r = area.right, b = area.bottom;
    if (yLog) {
        // Only decades inside the axis get a line, as the ends lie on the frame: a maximum of
        // 10000 has 4 decades and gives lines at 10, 100 and 1000.
        for (int i = 1; i <= Decades(yMax) - 1; ++i) {
            const int y = YToPixel(std::pow(10.0, i));
            p.drawLine(l, y, r, y);
        }
    } else {
        const int n = YDivisions();
        for (int i = 1; i < n; ++i) {
            const int y = t + i * (b - t) / n;
            p.drawLine(l, y, r, y);
        }
    }
    if (xLog) {
        for (int i = 1; i <= Decades(xMax) - 1; ++i) {
            const int x = XToPixel(std::pow(10.0, i));
            p.drawLine(x, t, x, b);
        }
    } else {
        const int n = XDivisions();
        for (int i = 1; i < n; ++i) {
            const int x = r - i * (r - l) / n;
            p.drawLine(x, t, x, b);
        }
    }
    p.restore();
}

void TLMGraph::DrawLabels(QImage& img, QPainter& p) {
    labelBoxes.clear();
    SetFont(p);
    p.setPen(Color(kClrText));
    p.setBrush(Color(kClrBackground));
    const int h = TextHeight(p);
    const int l = area.left, t = area.top, r = area.right, b = area.bottom;

    // Centred in the margin above the data area, but at least 2 pixels from the top of the image
    // when the font is taller than the margin.
    const int y0 = std::max(2, (t - h) / 2);
    TextOut(p, ScaledPx(10), y0, yName);
    // The plot title, right-aligned, is cut short (…) where it would run into the y axis title.
    const int room = img.width() - ScaledPx(10) - (ScaledPx(10) + TextWidth(p, yName) + ScaledPx(10));
    std::string shown = title;
    if (TextWidth(p, title) > room)
        shown = room <= 0 ? std::string()
                          : p.fontMetrics().elidedText(QString::fromStdString(title), Qt::ElideRight, room).toStdString();
    TextOut(p, img.width() - TextWidth(p, shown) - ScaledPx(10), y0, shown);

    // The text ends a fixed gap left of the data area, whatever its width, and is centred on the
    // row.
    auto yLabel = [&](int y, const std::string& text) {
        TextOut(p, l - TextWidth(p, text) - ScaledPx(8), y - h / 2, text);
    };
    yLabel(b, Whole(yMin));

    if (kind == kPointPlot) {
        yLabel(t, Whole(yMax));
        // Labels are tried from the top down, and prev holds the row of the last one placed. A
        // label is dropped when it would touch that one or the minimum at the bottom. With a text
        // height of 13 at scale 1, rows must lie at least 15 pixels apart.
        int prev = t;
        auto tryLabel = [&](int y, const std::string& text) {
            if (y - prev >= h + ScaledPx(2) && y <= b - ScaledPx(2) - h) {
                yLabel(y, text);
                prev = y;
            }
        };
        if (yLog) {
            // The decades count down so that the rows grow, the order tryLabel needs.
            for (int k = Decades(yMax) - 1; k >= 1; --k)
                tryLabel(b - TruncPixel((k - AxisLog10(yMin)) * yScale),
                         Whole(static_cast<std::uint64_t>(std::pow(10.0, k))));
        } else {
            const int n = YDivisions();
            for (int i = 1; i < n; ++i) {
                const int y = TruncPixel(t + static_cast<double>(i) * (b - t) / n);
                // Rows run from the top, so the value falls as i grows: for 0..100 in 10
                // divisions, i = 3 gives 100 * 7 / 10 = 70. The product is taken in 64 bits, as a
                // wide range times the division would not fit 32.
                const std::uint64_t v = yMin + (static_cast<std::uint64_t>(yMax - yMin) * (n - i)) / n;
                tryLabel(y, Whole(v));
            }
        }
    }

    // x labels
    const int ly = b + ScaledPx(7);
    const std::string minText = Whole(xMin);
    const int minW = TextWidth(p, minText);
    // The minimum is centred under the left edge but kept off the image border; the maximum is
    // treated likewise on the right. Both are placed before the labels between them, which must
    // fit into the space left.
    const int minX = std::max(ScaledPx(10), l - minW / 2);
    TextOut(p, minX, ly, minText);
    const std::string maxText = Whole(xMax);
    const int maxW = TextWidth(p, maxText);
    int maxX = r - maxW / 2;
    if (maxX > img.width() - maxW - ScaledPx(10)) maxX = img.width() - maxW - ScaledPx(10);
    TextOut(p, maxX, ly, maxText);
    int prevRight = minX + minW;
    // Works from left to right: a label is placed only if it keeps a gap both to the last one
    // placed and to the maximum, otherwise it is skipped and the next is tried.
    auto tryX = [&](int centre, const std::string& text) {
        const int w = TextWidth(p, text);
        const int x = centre - w / 2;
        if (x >= prevRight + ScaledPx(10) && x + w <= maxX - ScaledPx(10)) {
            TextOut(p, x, ly, text);
            prevRight = x + w;
        }
    };
    if (xLog) {
        for (int k = 1; k <= Decades(xMax) - 1; ++k)
            tryX(l + TruncPixel((k - AxisLog10(xMin)) * xScale), Whole(static_cast<std::uint64_t>(std::pow(10.0, k))));
    } else {
        const int n = XDivisions();
        for (int i = 1; i < n; ++i)
            tryX(TruncPixel(l + static_cast<double>(i) * (r - l) / n),
                 Whole(xMin + (static_cast<std::uint64_t>(xMax - xMin) * i) / n));
    }
    const int tw = TextWidth(p, xName);
    TextOut(p, l + (r - l) / 2 - tw / 2, b + ScaledPx(7) + ScaledPx(-1) + h, xName);
}

void TLMGraph::DrawTicks(QImage&, QPainter& p) {
    p.setPen(QPen(Color(kClrAxes), 1));
    const int l = area.left, t = area.top, r = area.right, b = area.bottom;
    // The frame lies 3 pixels outside the data area, so it does not cover points drawn on the
    // area's border. The ticks start on this frame and point outwards.
    FrameRect(p, l - 3, t - 3, r + 3, b + 3);
    const int x0 = l - 3, yb = b + 3;
    auto yTick = [&](int y, int len) { p.drawLine(x0, y, x0 - len + 1, y); };
    auto xTick = [&](int x, int len) { p.drawLine(x, yb, x, yb + len - 1); };
    if (yLog) {
        const int e = Decades(yMax);
        for (int i = 0; i <= e; ++i) yTick(YToPixel(std::pow(10.0, i)), 5);
        // Short ticks stand at 2 and 5 times each decade below the last: a maximum of 1000 gives
        // 2, 5, 20, 50, 200 and 500.
        for (int i = 0; i < e; ++i) {
            yTick(YToPixel(2 * std::pow(10.0, i)), 3);
            yTick(YToPixel(5 * std::pow(10.0, i)), 3);
        }
    } else {
        const int n = YDivisions();
        for (int i = 0; i <= n; ++i) yTick(t + i * (b - t) / n, 5);
        // Short ticks stand half a division after each long one.
        for (int i = 0; i < n; ++i) yTick(t + i * (b - t) / n + (b - t) / (2 * n), 3);
    }
    if (xLog) {
        const int e = Decades(xMax);
        for (int i = 0; i <= e; ++i) xTick(XToPixel(std::pow(10.0, i)), 5);
        for (int i = 0; i < e; ++i) {
            xTick(XToPixel(2 * std::pow(10.0, i)), 3);
            xTick(XToPixel(5 * std::pow(10.0, i)), 3);
        }
    } else {
        const int n = XDivisions();
        const double step = static_cast<double>(r - l) / n;
        for (int i = 0; i <= n; ++i) xTick(TruncPixel(r - i * step), 5);
        for (int i = 0; i < n; ++i) xTick(TruncPixel(r - step / 2 - i * step), 3);
    }
}

namespace {

// A pixel Qt writes for a line: its row and colour.
struct LinePixel {
    int row;
    QRgb colour;
};

// The pixels Qt draws for the dotted line from (0, bottom) to (0, top) in an image of `height`
// rows, found by drawing it over black and over white. A dotted line is the same in every
// column, so the marks of a test copy these pixels in place of drawing thousands of lines.
std::vector<LinePixel> DottedColumn(const QPen& pen, int height, int bottom, int top, QImage::Format format) {
    // One column is enough, since the caller copies the result to whatever column a mark falls on.
    QImage black(1, height, format), white(1, height, format);
    black.fill(Qt::black);
    white.fill(Qt::white);
    for (QImage* img : {&black, &white}) {
        QPainter p(img);
        p.setPen(pen);
        p.drawLine(0, bottom, 0, top);
    }
    const QRgb b = QColor(Qt::black).rgb(), w = QColor(Qt::white).rgb();
    std::vector<LinePixel> drawn;
    for (int y = 0; y < height; ++y) {
        // A pen pixel of the background's own colour cannot be seen, so two backgrounds are
        // compared. A black pen leaves the black image unchanged and is found on the white one.
        const QRgb overBlack = black.pixel(0, y), overWhite = white.pixel(0, y);
        if (overBlack != b) drawn.push_back({y, overBlack});
        else if (overWhite != w) drawn.push_back({y, overWhite});
    }
    return drawn;
}

}  // namespace

void TLMGraph::DrawTimeMarks(QImage& img, QPainter& p) {
    const LMDataSet* ds = Data();
    if (!ctx_.options || !ctx_.options->showTimeMarks || xParam != kParTime || !ds || ds->timeMarkCount == 0)
        return;
    const QPen pen(Color(kClrTimeMarks), 1, Qt::DotLine);
    // Only an image of 32-bit pixels takes the copied column; any other gets the lines drawn.
    const bool copy = (img.format() == QImage::Format_RGB32 || img.format() == QImage::Format_ARGB32) &&
                      p.compositionMode() == QPainter::CompositionMode_SourceOver && !p.hasClipping() &&
                      p.worldTransform().isIdentity() && !p.testRenderHint(QPainter::Antialiasing);
    std::vector<LinePixel> column;
    std::vector<QRgb*> rows;
    if (copy) {
        column = DottedColumn(pen, img.height(), area.bottom, area.top, img.format());
        // The row pointers are fetched once and written through directly, past the painter. This
        // holds only while p paints on img itself and, as tested above, has no clipping, transform
        // or blending mode that would change the pixels.
        for (const LinePixel& d : column) rows.push_back(reinterpret_cast<QRgb*>(img.scanLine(d.row)));
    }
    p.save();
    p.setPen(pen);
    // A start value that no mark can have: XToPixel stays near plus or minus 1e9 at the furthest,
    // well above the lowest int.
    int drawnAt = std::numeric_limits<int>::min();
    for (const AETime& m : ds->timeMarks) {
        const double t = static_cast<double>(m.Ticks()) / kTicksPerSecond;
        if (t < xMin || t > xMax) continue;
        const int x = XToPixel(t);
        if (x == drawnAt) continue;  // the same column as the mark before adds nothing
        drawnAt = x;
        if (!copy) {
            p.drawLine(x, area.bottom, x, area.top);
        } else if (x >= 0 && x < img.width()) {
            // The column was checked against the image width just before, because these writes are
            // not clipped as the painter's lines would be.
            for (std::size_t i = 0; i < column.size(); ++i) rows[i][x] = column[i].colour;
        }
    }
    p.restore();
}

void TLMGraph::DrawHolds(QImage&, QPainter& p) {
    const ATestSetup* s = ctx_.setup;
    if (!s || !s->showHolds || xParam != kParTime || s->holds.empty()) return;
    p.save();
    p.setPen(QPen(Color(kClrHolds), 1, Qt::DotLine));
    // Start and end are tested one by one, so a hold reaching out of the visible range still shows
    // the end that lies inside.
    auto line = [&](double t) {
        if (t < xMin || t > xMax) return;
        const int x = XToPixel(t);
        p.drawLine(x, area.bottom, x, area.top);
    };
    for (const AHold& h : s->holds) {
        line(h.start);
        // Added as double, so a late start with a long hold cannot overflow an integer.
        line(static_cast<double>(h.start) + h.length);
    }
    p.restore();
}

// The base draws no data; plot kinds override this. It is called only when Data() finds records,
// and an override that counts events calls StartEventCount so that the count is handed on
// afterwards.
void TLMGraph::DrawData(QImage&, QPainter&) {}

void TLMGraph::DrawFrames(QImage&, QPainter& p) {
    if (!ctx_.common) return;
    const int view = ctx_.options ? ctx_.options->viewType : 0;
    for (int slot = 0; slot < kFrameSlots; ++slot) {
        const TFrame* f = ctx_.common->frames[slot];
        if (!f || f->owner != this) continue;
        // The frame is cut to the visible axes. One lying outside them can yield swapped edges,
        // for which FrameRect draws nothing.
        const double x1 = std::max<double>(xMin, f->xMin), x2 = std::min<double>(xMax, f->xMax);
        const double y1 = std::max<double>(yMin, f->yMin), y2 = std::min<double>(yMax, f->yMax);
        QColor c = Color(kClrBackground);
        if (view == 0) c = Color(kClrSelection);
        else if (view == 2) c = Rgb(FramePaletteColor(slot));
        p.setPen(QPen(c, 1));
        // The upper value y2 gives the top row. The added 1 makes up for FrameRect's exclusive
        // right and bottom edges, so the frame includes the pixels of its own limits.
        FrameRect(p, XToPixel(x1), YToPixel(y2), XToPixel(x2) + 1, YToPixel(y1) + 1);
    }
}

void TLMGraph::Redraw() {
    if (!PrepareRedraw()) return;
    SetPassThreads(ParallelWidth(kMaxPassThreads));
    try {
        DrawImage();
    } catch (...) {
        // The events counted before the failure still reach the data set. The dirty flag stays
        // set, so whoever catches the error decides whether the plot is tried again.
        ApplyEventCount();
        throw;
    }
    FinishRedraw();
}

// The flags of the last pass are reset here, so SetNothingSelected has an effect only when called
// after this step. Without an image dirty is cleared, as there is nothing to draw until a layout
// gives the plot a size.
bool TLMGraph::PrepareRedraw() {
    Layout();
    placed_ = pos();
    passCounted_ = false;
    nothingSelected_ = false;
    if (image.isNull()) {
        dirty = false;
        return false;
    }
    return true;
}

// The order decides what covers what: texts hide the grid, data goes over both, and frames, ticks,
// time marks and holds stay visible on top of the data.
void TLMGraph::DrawImage() {
    QPainter p(&image);
    const QColor bg = Color(kClrBackground);
    p.fillRect(image.rect(), bg);
    p.setBrush(bg);
    DrawSeparators(image, p);
    DrawGrid(image, p);
    DrawLabels(image, p);
    if (Data()) DrawData(image, p);
    DrawFrames(image, p);
    DrawTicks(image, p);
    DrawTimeMarks(image, p);
    DrawHolds(image, p);
}

unsigned TLMGraph::Splits(std::size_t records, bool light) const {
    // The floor of 1 avoids a division by zero. With 1000 records as the least per range and 8
    // threads, 2500 records give 2 ranges, 100 give 1, and 50000 are held to 8.
    const std::size_t least = std::max<std::size_t>(ctx_.minRangeRecords, 1);
    return static_cast<unsigned>(std::clamp<std::size_t>(records / least, 1, light ? lightRanges_ : passThreads_));
}

void TLMGraph::ApplyEventCount() {
    if (!passCounted_) return;
    // Cleared before the write, so a second call for the same pass changes nothing. Plots that did
    // not count leave the data set's counter alone.
    passCounted_ = false;
    if (ctx_.common && ctx_.common->dataSet) ctx_.common->dataSet->eventCount = passEvents_;
}

void TLMGraph::FinishRedraw() {
    ApplyEventCount();
    dirty = false;
}

namespace {

// True when every hit of the data set is at or after the hit before it in the file: then no
// event scan over any of them can find time going backwards.
bool HitsInTimeOrder(const LMDataSet& ds) {
    const auto recs = ds.Records();
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    // Rounded up so that the last, shorter piece is included: 2500000 records make 3 pieces of at
    // most 1048576. An empty data set makes none and counts as ordered.
    const std::size_t pieces = (recs.size() + kPiece - 1) / kPiece;
    // Per piece: in order inside, and the times of its first and last hit.
    struct Piece {
        bool ordered = true, any = false;
        std::uint64_t first = 0, last = 0;
    };
    std::vector<Piece> out(pieces);
    RunInParallel(pieces, [&](std::size_t i) {
        Piece& p = out[i];
        const std::size_t end = std::min(recs.size(), (i + 1) * kPiece);
        std::uint64_t prev = 0;
        bool ordered = true, any = false;
        for (std::size_t r = i * kPiece; r < end; ++r) {
            if (recs[r].kind != kHit) continue;
            const std::uint64_t t = recs[r].time.Ticks();
            if (!any) p.first = t;
            // The first hit of a piece has nothing before it here; its time is compared with the
            // earlier pieces afterwards. Equal times count as in order.
            ordered &= !any || t >= prev;
            any = true;
            prev = t;
        }
        p.ordered = ordered, p.any = any, p.last = prev;
    });
    bool any = false;
    std::uint64_t prev = 0;
    for (const Piece& p : out) {
        // Pieces are joined in file order, each against the last hit of the nearest earlier piece
        // that had hits. If one ends at tick 500 and the next with hits begins at 400, the order
        // is broken even though both are ordered inside.
        if (!p.ordered || (any && p.any && p.first < prev)) return false;
        if (p.any) prev = p.last, any = true;
    }
    return true;
}

// True when no hit that is not deleted is framed or grouped: the selection passes of the
// point plots then draw nothing, and the page tells them once.
bool NothingSelected(const LMDataSet& ds) {
    const auto recs = ds.Records();
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    const std::size_t pieces = (recs.size() + kPiece - 1) / kPiece;
    // Pieces only ever set this to true, so the order in which threads finish does not matter.
    std::atomic<bool> any{false};
    RunInParallel(pieces, [&](std::size_t i) {
        const std::size_t end = std::min(recs.size(), (i + 1) * kPiece);
        bool found = false;
        for (std::size_t r = i * kPiece; r < end; ++r) {
            const LMShortHit& h = recs[r];
            found |= h.kind == kHit && !h.IsDeleted() && (h.IsGrouped() || (h.frames & 0xFFu) != 0);
        }
        if (found) any = true;
    });
    return !any;
}

}  // namespace

bool RedrawPlotsTogether(const std::vector<TLMGraph*>& plots) {
    std::vector<TLMGraph*> todo;
    for (TLMGraph* g : plots)
        if (g && g->NeedsRedraw()) todo.push_back(g);
    // The refusals come before any plot is prepared, so the caller can still redraw the plots one
    // by one. The context of the first plot stands for all of them, which requires plots of one
    // page.
    if (todo.size() < 2) return false;
    const TPlotContext& ctx = todo.front()->Context();
    const LMDataSet* ds = ctx.common ? ctx.common->dataSet : nullptr;
    if (ctx.options && ctx.options->eventView && ds && ds->IsLoaded() && !HitsInTimeOrder(*ds)) return false;
    std::vector<TLMGraph*> ready;
    for (TLMGraph* g : todo)
        if (g->PrepareRedraw()) ready.push_back(g);
    // Every plot splits its passes over the cores: the plots take unequal times, and the
    // threads of those that end early go to the others. Light passes take the cores together
    // in one sweep, split three times finer than the cores.
    for (TLMGraph* g : ready)
        g->SetPassThreads(ParallelWidth(kMaxPassThreads), 3 * ParallelWidth(kMaxPassThreads * ready.size()));
    // Only the views of channels and dependences draw the selection over the hits.
    const int view = ctx.options ? ctx.options->viewType : 1;
    const bool selectionPass = (view == 0 || view == 2) &&
                               std::any_of(ready.begin(), ready.end(), [](const TLMGraph* g) { return g->kind == kPointPlot; });
    // Must follow PrepareRedraw, which clears this flag again.
    if (selectionPass && ds && ds->IsLoaded() && NothingSelected(*ds))
        for (TLMGraph* g : ready) g->SetNothingSelected(true);
    // The plots paint their texts: threads of their own. When each plot's first pass is light,
    // the passes are swept together (on the pool), a chunk of records at a time for every plot
    // while it is in the core's cache; otherwise each runs alone.
    RunSweepingTogether(ready.size(), ctx.sweepChunkRecords, [&](std::size_t i) { ready[i]->DrawImage(); },
                        ctx.textThreads);
    // Runs in list order after all images are done, so the event count left in the data set is
    // that of the last counting plot, as when they are redrawn one after another.
    for (TLMGraph* g : ready) g->FinishRedraw();
    return true;
}

void RedrawPlots(const std::vector<TLMGraph*>& plots, TLMGraph** failed) {
    if (RedrawPlotsTogether(plots)) return;
    for (TLMGraph* g : plots) {
        if (!g || !g->NeedsRedraw()) continue;
        try {
            g->Redraw();
        } catch (...) {
            if (failed) *failed = g;
            throw;
        }
    }
}

// FinishRedraw clears only the plot's own flag. While the page-wide redrawAll is set, the plot
// goes on asking for a redraw.
bool TLMGraph::NeedsRedraw() const { return dirty || (ctx_.common && ctx_.common->redrawAll); }

bool TLMGraph::RedrawIfNeeded() {
    if (!NeedsRedraw()) return false;
    Redraw();
    return true;
}

void TLMGraph::Paint() {
    RedrawIfNeeded();
    update();
}

// Nothing is drawn here. The redraw waits for paintEvent, so several changes in a row cost one
// data pass.
void TLMGraph::MarkDirty() {
    dirty = true;
    update();
}

// Changes the visible range and the scale but not the picture; the caller marks the plot dirty.
// Plots without time on the x axis ignore it, so it can be called for a whole page.
void TLMGraph::SetTimeRange(std::int32_t from, std::int32_t to) {
    if (xParam != kParTime) return;
    xMin = static_cast<std::uint32_t>(from);
    xMax = static_cast<std::uint32_t>(to);
    ComputeScales();
}

void TLMGraph::SetTimeRangeAndRedraw(std::int32_t from, std::int32_t to) {
    if (xParam != kParTime) return;
    SetTimeRange(from, to);
    MarkDirty();
}

void TLMGraph::RestoreTimeRange() {
    if (xParam != kParTime) return;
    xMin = cfgXMin;
    xMax = cfgXMax;
    ComputeScales();
}

void TLMGraph::paintEvent(QPaintEvent*) {
    try {
        bool redrawn = false;
        // The other plots of the page marked dirty with this one are about to paint as well:
        // they are drawn together (the page's own paint does so for a redraw of all).
        if (NeedsRedraw() && plotList && !(ctx_.common && ctx_.common->redrawAll))
            redrawn = RedrawPlotsTogether(*plotList) && !dirty;
        // Covers a plot that was not drawn together with others, for instance because it is the
        // only dirty one. After a joint redraw the flag is clear and this does nothing.
        redrawn |= RedrawIfNeeded();
        // Counters such as the event count belong to the pass just drawn.
        if (redrawn && ctx_.pagePainted) ctx_.pagePainted();
    } catch (const ELMData&) {
        dirty = false;  // the page reports the time order; the image stays as far as drawn
    }
    QPainter p(this);
    p.drawImage(0, 0, image);
    const TRubberBand& band = RubberBand();
    // The band is drawn on the widget and not into the image, so dragging needs only a repaint and
    // no data pass.
    if (band.active && band.plot == this) {
        const TRect r = band.rect;
        // Inverts the pixels beneath, so the band shows on light and dark colours alike.
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        FrameRect(p, r.left, r.top, r.right, r.bottom);
    }
}

void TLMGraph::mousePressEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    MouseDown(e->button(), e->modifiers(), pt.x(), pt.y());
}

void TLMGraph::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    MouseMove(e->modifiers(), pt.x(), pt.y());
}

void TLMGraph::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    MouseUp(e->button(), e->modifiers(), pt.x(), pt.y());
}

void TLMGraph::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y) {
    const bool ctrl = mods & Qt::ControlModifier;
    if (button == Qt::LeftButton) {
        const bool zoomMode = ctx_.options && !ctx_.options->zoomOff;
        // Point plots take a drag in either mode, since it can end in a frame. Other kinds take it
        // only for zooming, which needs a time axis and either zoom mode or Ctrl.
        const bool start = kind == kPointPlot || (xParam == kParTime && (zoomMode || ctrl));
        if (!start) return;
        TRubberBand& band = RubberBand();
        // A band still active on another plot is taken over; the repaint removes its outline
        // there.
        if (band.active && band.plot) band.plot->update();
        band.plot = this;
        band.anchor = {x, y};
        band.rect = {x, y, x, y};
        band.active = true;
        update();
    } else if (button == Qt::RightButton && ctrl) {
        CopyToClipboard();
    }
}

void TLMGraph::MouseMove(Qt::KeyboardModifiers, int x, int y) {
    if (ctx_.showStatus) {
        if (IsInPlotArea(x, y)) {
            char buf[512];
            std::snprintf(buf, sizeof buf, " %s = %.2f, %s = %.2f", xName.c_str(),
                          static_cast<double>(XFromPixel(x)), yName.c_str(), static_cast<double>(YFromPixel(y)));
            ctx_.showStatus(buf);
        } else {
            ctx_.showStatus(std::string());
        }
    }
    TRubberBand& band = RubberBand();
    if (!band.active || band.plot != this) return;
    // Built anew from the anchor at each move, so the drag may cross the anchor in any direction.
    // Clamping to the data area then keeps the values worked out on release within the visible
    // axes, even when the pointer has left the plot.
    TRect r = TRect{band.anchor.x, band.anchor.y, x, y}.Normalized();
    r.left = std::clamp(r.left, area.left, area.right);
    r.right = std::clamp(r.right, area.left, area.right);
    r.top = std::clamp(r.top, area.top, area.bottom);
    r.bottom = std::clamp(r.bottom, area.top, area.bottom);
    band.rect = r;
    update();
}

void TLMGraph::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers mods, int, int) {
    TRubberBand& band = RubberBand();
    if (!band.active || band.plot != this) return;
    // Only the active flag is cleared; the rectangle and anchor remain readable for the rest of
    // the release.
    band.active = false;
    update();
    const TRect r = band.rect;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool zoomMode = ctx_.options && !ctx_.options->zoomOff;
    // A click without a drag has equal left and right edges, so it is passed on as a frame and not
    // taken as a zoom.
    if ((zoomMode || ctrl) && xParam == kParTime && r.left != r.right) {
        std::int32_t from = TruncPixel(static_cast<double>(XFromPixel(r.left)));
        std::int32_t to = TruncPixel(static_cast<double>(XFromPixel(r.right)));
        // The ends are whole seconds, so a narrow drag from 12.3 to 12.8 gives 12 and 12 and is
        // widened to 12..13. Equal limits would make the axis scale infinite.
        if (from == to) to = from + 1;
        // With Alt only this plot takes the new range, and the document just records it. Otherwise
        // the document gets the zoom to carry out, and without a document the plot zooms itself.
        if (mods & Qt::AltModifier) {
            SetTimeRangeAndRedraw(from, to);
            if (ctx_.doc) ctx_.doc->PushZoom(from, to);
        } else if (ctx_.doc) {
            ctx_.doc->ZoomTime(from, to);
        } else {
            SetTimeRange(from, to);
            MarkDirty();
        }
        return;
    }
    if (ctx_.doc) ctx_.doc->FinishFrame(*this, r, band.anchor, (mods & Qt::ShiftModifier) != 0);
}

// The drawing steps read area, scales and scheme from the plot, so these are exchanged for the
// clipboard's and put back afterwards, also when the data pass throws. The axis limits stay, so
// the copy shows the zoomed range. Separators and grid are left out.
QImage TLMGraph::RenderClipboardImage() {
    const TRect savedArea = area;
    const double sx = xScale, sy = yScale;
    const int savedScheme = schemeOverride_;
    schemeOverride_ = kClipboardScheme;
    const AOptions* o = ctx_.options;
    const int dpi = o ? o->prnDPI : 200;
    // Without options the size is 100 by 50 mm at 200 dpi. The limit of 8000 pixels each way
    // bounds the memory of the image.
    const int w = std::clamp(ClipboardPixels(o ? o->prnWidth : 100, dpi), 1, 8000);
    const int h = std::clamp(ClipboardPixels(o ? o->prnHeight : 50, dpi), 1, 8000);
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Color(kClrBackground));
    {
        QPainter p(&img);
        p.setPen(QPen(Color(kClrBorder), 1));
        FrameRect(p, 0, 0, w, h);
        p.setBrush(Color(kClrBackground));
        area = TRect{50, 25, w - 20, h - 25};
        // The scales must follow the new area before anything is drawn, or points and ticks would
        // keep the screen's spacing.
        ComputeScales();
        DrawTicks(img, p);
        DrawLabels(img, p);
        try {
            // Dropped first, so that ApplyEventCount passes on only a count made by this drawing.
            passCounted_ = false;
            if (Data()) DrawData(img, p);
            ApplyEventCount();
        } catch (...) {
            ApplyEventCount();
            schemeOverride_ = savedScheme;
            area = savedArea;
            xScale = sx, yScale = sy;
            throw;
        }
        DrawFrames(img, p);
        DrawTimeMarks(img, p);
        DrawHolds(img, p);
    }
    schemeOverride_ = savedScheme;
    area = savedArea;
    xScale = sx, yScale = sy;
    return img;
}

void TLMGraph::CopyToClipboard() {
    // The dialog comes first because the rendering reads size and resolution from the same
    // options. A refusal leaves the clipboard as it was.
    if (ctx_.options && ctx_.askCopySize && !ctx_.askCopySize(*ctx_.options, title)) return;
    QImage img;
    try {
        img = RenderClipboardImage();
    } catch (const ELMData& e) {
        // Records out of time order end the copy with a message, before anything is put on the
        // clipboard.
        if (ctx_.prompt) ctx_.prompt->Message(LangText("StrError"), TimeOrderMessage(e), PromptIcon::Warning);
        return;
    }
    // A handler in the context takes the image in place of the system clipboard.
    if (ctx_.putClipboard) ctx_.putClipboard(img);
    else if (QGuiApplication::clipboard()) QGuiApplication::clipboard()->setImage(img);
}

}  // namespace ae
