#pragma once
// Pages of plots: each page a grid of cells holding plots; the page control is a view of the
// analysis document and holds the pages and the operations on every plot at once.
#include <QTabWidget>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "analysis/AAnalysisDoc.h"
#include "diagrams/DiagramFile.h"
#include "plots/TLMGraph.h"
#include "plots/TPlotContext.h"

namespace ae {

class TLMPageControl;
class TLMTabSheet;

// The paint box filling a page.
class TPageSurface : public QWidget {
    Q_OBJECT
public:
    explicit TPageSurface(TLMTabSheet& sheet);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    TLMTabSheet& sheet_;
};

class TLMTabSheet : public QWidget {
    Q_OBJECT
public:
    TLMTabSheet(TLMPageControl& owner, TPlotContext& ctx, int slotCount);
    ~TLMTabSheet() override;

    TPageSurface* surface = nullptr;
    std::vector<TLMGraph*> plotList;  // one slot per cell of the grid; owned (children of surface)

    // Builds a plot from a diagram in the first empty slot; null when skipped (the cells do
    // not fit the grid, an unknown kind, no slot left). EPlotConfig from the channel list.
    TLMGraph* AddDiagram(const DiagramDesc& d);
    std::vector<TLMGraph*> Plots() const;
    // Recomputes the cells from a surface of the given size and lays out every plot.
    void LayoutPlots(int width, int height);
    // Paints the page into `target` (the surface, or an image): background, then every plot.
    // A plot failing on records out of time order stops the page and returns the message.
    std::string PaintPage(QPainter& target, int width, int height);
    // Lays the plots out for a page of the given size and touches their images, so that a
    // paint of that size soon after (once a file is loaded) finds them ready.
    void PrepareImages(int width, int height);
    // Each plot's FollowLoad, each on a thread of the pool; returns when the load has ended
    // and every plot has taken its records.
    void FollowLoad(const LoadWatch& watch);
    // The page drawn into an image of the given size, as the surface would show it.
    QImage Render(int width, int height, std::string* error = nullptr);
    // The same into `page`, whose size is the page's (an image made beforehand).
    void RenderInto(QImage& page, std::string* error = nullptr);
    TLMPageControl& Owner() const { return owner_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    TLMPageControl& owner_;
    TPlotContext& ctx_;
};

// "VLT-WIN.XML" in `folder` when one is set (with its separator); otherwise the user's own copy
// where the program folder is not writable, else the shipped one.
std::string DefaultDiagramPath(const std::string& folder);

class TLMPageControl : public QTabWidget, public AAnalysisView {
    Q_OBJECT
public:
    // Shows `doc`, which must outlive the page control.
    TLMPageControl(QWidget* parent, AAnalysisDoc& doc);
    ~TLMPageControl() override;

    std::string systemName = "Plot system";

    AAnalysisDoc& Document() const { return doc_; }
    void BuildStartupSystem();
    // The start-up system built before the data set arrives (while a file loads): the next
    // data set keeps these pages and only sets their time axes, where otherwise it has the
    // pages built again.
    void BuildStartupSystemBeforeData();
    void BuildSystemFromFile(const std::string& path);
    // Opens the file through the document; the pages are rebuilt either way (unless built
    // before the data).
    bool OpenDataFile(const std::string& path);

    // AAnalysisView
    void DataSetChanged() override;
    void RedrawAll() override;
    void SetTimeRangeAll(std::int32_t from, std::int32_t to) override;
    // The time axes of every plot back to their start range (the document switches the time
    // window off).
    void ResetTimeAxes() override;

    std::vector<TLMTabSheet*> Pages() const;
    TPlotContext& Context() { return ctx_; }
    // Folder of "VLT-WIN.XML"; the program folder unless set.
    std::string programFolder;

    // Shows a time-order message once per failed page paint.
    void ReportPaintError(const std::string& text);

private:
    void DestroyPages();
    void BuildBuiltIn();
    // Loads a diagram system file into pages; messages for every failure.
    void LoadSystemFile(const std::string& path);
    void BuildPages(const DiagramSystemDesc& sys, bool stopOnError);
    void AfterBuild();
    void Warn(const std::string& text);

    AAnalysisDoc& doc_;
    TPlotContext ctx_;
    bool builtBeforeData_ = false;
};

}  // namespace ae
