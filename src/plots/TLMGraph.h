#pragma once
// The plot base: a control on a page of plots that draws into its own off-screen image. It
// owns the axes and their mapping between values and pixels, the repaint sequence (separators,
// grid, labels, data, frames, ticks, time marks, holds), the colour schemes, the rubber band
// with zooming and frame finishing, and the copy to the clipboard. The kinds draw the data.
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "diagrams/DiagramFile.h"
#include "diagrams/PlotColors.h"
#include "plots/TPlotContext.h"
#include "selection/TFrame.h"

class QPainter;

namespace ae {

class LMDataSet;
class LoadWatch;

enum PlotKind : int { kPointPlot = 0, kLineGraph = 1, kHistogram = 2 };

// A channel list that is not numbers 1..128 separated by spaces, commas or semicolons.
class EPlotConfig : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whole pixels from a real value: truncated toward zero, kept far inside int.
int TruncPixel(double v);

class TLMGraph : public QWidget, public TFramePlot {
    Q_OBJECT
public:
    TLMGraph(QWidget* owner, TPlotContext& ctx, std::vector<TLMGraph*>* plotList, int index);
    ~TLMGraph() override;

    QImage image;
    std::vector<TLMGraph*>* plotList = nullptr;
    int kind = kPointPlot;
    TRect cell{};  // LX, LY, RX, RY in cells; RX, RY exclusive
    int index = 0;
    std::string title;
    TRect area{};  // the data area in image pixels
    bool noColor = false;
    std::string xName, yName;
    std::int32_t xParam = kParTime;
    std::int32_t yParam = kParAmplitude;
    bool xLog = false, yLog = false;
    ChannelMask specialChannels{};
    bool hasSpecialChannels = false;
    std::uint32_t xMin = 0, xMax = 100, yMin = 0, yMax = 100;
    std::uint32_t cfgXMin = 0, cfgXMax = 100, cfgYMin = 0, cfgYMax = 100;
    double xScale = 1, yScale = 1;
    bool dirty = true;
    std::vector<QRect> labelBoxes;  // texts placed by the last DrawLabels

    virtual bool IsInPlotArea(int x, int y) const;
    virtual void ReservedOp(int, int) {}
    // Throws EPlotConfig; the set is left empty then.
    virtual void SetSpecialChannels(const std::string& text);
    virtual void DrawSeparators(QImage& img, QPainter& p);
    virtual void DrawTicks(QImage& img, QPainter& p);
    virtual void DrawTimeMarks(QImage& img, QPainter& p);
    virtual void DrawHolds(QImage& img, QPainter& p);
    virtual void DrawGrid(QImage& img, QPainter& p);
    virtual void DrawLabels(QImage& img, QPainter& p);
    virtual void DrawData(QImage& img, QPainter& p);
    virtual long double XFromPixel(int px) const;
    virtual long double YFromPixel(int py) const;
    virtual void SetTimeRangeAndRedraw(std::int32_t from, std::int32_t to);
    virtual long double XBinScale() const;
    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y);
    virtual void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y);
    virtual void MouseMove(Qt::KeyboardModifiers mods, int x, int y);
    // Cells, title, channel list, axes and colour of the description; a log axis starts at 1
    // at the least. Throws EPlotConfig for a bad channel list.
    virtual void Configure(const DiagramDesc& d);
    virtual void Layout();
    // Redraws the image when dirty (or when the page redraws all) and asks for a repaint.
    virtual void Paint();
    virtual void MarkDirty();
    virtual void SetTimeRange(std::int32_t from, std::int32_t to);
    virtual void RestoreTimeRange();
    // Works out the data pass of the plot over the records of a load while they come in, on
    // the plot's present layout, axes and view state (the document's data set is not read);
    // the next drawing takes the result where what the pass reads is the same, else runs its
    // pass. False when this plot's pass cannot follow a load, or the load failed.
    virtual bool FollowLoad(const LoadWatch&) { return false; }

    // Steps of Paint without the copy to the screen: true when the image was redrawn.
    // Errors of the data passes (records out of time order) propagate.
    bool RedrawIfNeeded();
    void Redraw();
    bool NeedsRedraw() const;
    // Redraw in three steps, so that the plots of a page can draw on several threads: the
    // layout on the window thread (false when there is no image to draw into); the image,
    // which reads the data set and the view state and writes only this plot; then, on the
    // window thread again, the counter the data passes leave in the data set.
    bool PrepareRedraw();
    void DrawImage();
    void FinishRedraw();
    // Threads a data pass of this plot may take (the page shares the cores among its plots),
    // and ranges a light pass (one that reads hits faster than memory gives them) splits into
    // at most, to share a sweep of the page's plots: more ranges than threads keep the
    // threads of a sweep busy to its end.
    void SetPassThreads(unsigned n, unsigned lightRanges = 0) {
        passThreads_ = n < 1 ? 1 : n;
        lightRanges_ = std::max(passThreads_, lightRanges);
    }
    // Set for one redraw by the page when no hit of the data set is framed or grouped.
    void SetNothingSelected(bool on) { nothingSelected_ = on; }

    // Value to pixel on the current axes (a log axis takes log10, 0 as 1).
    int XToPixel(double v) const;
    int YToPixel(double v) const;
    int XDivisions() const;
    int YDivisions() const;
    // Pixels per inch / 96.
    double ScaleFactor() const { return scale_; }
    void SetScaleFactor(double s) { scale_ = s; }
    int ColorScheme() const;
    QColor Color(ColorRole role) const;
    // The copy to the clipboard at PrnWidth × PrnHeight mm and PrnDPI (asks the copy dialog).
    void CopyToClipboard();
    // The clipboard image itself, without the dialog.
    QImage RenderClipboardImage();

    // TFramePlot
    std::uint32_t FrameXParam() const override { return static_cast<std::uint32_t>(xParam); }
    std::uint32_t FrameYParam() const override { return static_cast<std::uint32_t>(yParam); }
    std::string FrameXName() const override { return xName; }
    std::string FrameYName() const override { return yName; }
    double FrameXValueAt(std::int32_t px) const override { return static_cast<double>(XFromPixel(px)); }
    double FrameYValueAt(std::int32_t py) const override { return static_cast<double>(YFromPixel(py)); }

    TPlotContext& Context() const { return ctx_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

    // The data set when a data file with records is loaded, else null.
    LMDataSet* Data() const;
    void ComputeScales();
    void DrawFrames(QImage& img, QPainter& p);
    void SetFont(QPainter& p) const;
    // Text at (x, y) as its top-left corner, on the background brush.
    void TextOut(QPainter& p, int x, int y, const std::string& text);
    int TextWidth(QPainter& p, const std::string& text) const;
    int TextHeight(QPainter& p) const;
    // Log-adjusted minima.
    double X0() const;
    double Y0() const;
    int ScaledPx(double v) const { return TruncPixel(v * scale_); }

    // The event count of the last data pass, for the data set's counter.
    void StartEventCount() {
        passCounted_ = true;
        passEvents_ = 0;
    }
    void ApplyEventCount();
    // Ranges a pass over `records` records splits into.
    unsigned Splits(std::size_t records, bool light = false) const;

    TPlotContext& ctx_;
    double scale_ = 1.0;
    unsigned passThreads_ = 1, lightRanges_ = 1;
    bool nothingSelected_ = false;
    bool passCounted_ = false;
    std::int32_t passEvents_ = 0;
    QPoint placed_{};  // the control's place on the page at the last layout
    int schemeOverride_ = -1;  // the clipboard scheme while copying
    QSize imageSize_{};
};

// Redraws the plots of one page that need it (null slots are skipped). The result is that of
// redrawing them one by one in order; with more than one, the images are drawn on several
// threads when no data pass can fail. A data pass failing on records out of time order
// leaves the plots after it as they were and throws; `failed` then names the plot.
void RedrawPlots(const std::vector<TLMGraph*>& plots, TLMGraph** failed = nullptr);
// The same when they can be drawn on several threads (more than one to redraw, and no data
// pass can fail); false, with nothing done, otherwise.
bool RedrawPlotsTogether(const std::vector<TLMGraph*>& plots);
// The font of the plot texts found and loaded for the calling thread (the first text a thread
// draws pays for it): the set-up of the threads kept to draw plots (TPlotContext::textThreads).
void LoadPlotFont();

// The program's one rubber band.
struct TRubberBand {
    TLMGraph* plot = nullptr;
    TPoint anchor{};
    TRect rect{};
    bool active = false;
};
TRubberBand& RubberBand();

}  // namespace ae
