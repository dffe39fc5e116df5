/*
 * Builds tab pages of plots from a diagram system, which is a file or the built-in set, and paints
 * them to the screen or into images. A build destroys the old pages, sets the grid size in the
 * shared plot context, fills each page's slots and then applies the data's time range. Resizing
 * runs from sheet to surface to plots. Painting runs from the surface back to its sheet, which
 * redraws the plots and hands a time-order error up to the page control. All pages share one
 * context, so cell sizes are set again before each use.
 */
#include "plots/TLMPageControl.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <filesystem>
#include <utility>

#include "base/ParallelRuns.h"
#include "plots/TLMLineGraph.h"
#include "plots/TLMPointGraph.h"
#include "selection/EventScan.h"
#include "selection/TCommonData.h"
#include "shell/AOptions.h"
#include "shell/AProtocol.h"
#include "shell/LangText.h"
#include "shell/UserPrompt.h"

namespace ae {
namespace {

// The error_code overload turns a failed lookup into false instead of an exception. A directory or
// an empty path also gives false.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

TPageSurface::TPageSurface(TLMTabSheet& sheet) : QWidget(&sheet), sheet_(sheet) {
    // Qt then skips erasing the background before a paint, so PaintPage has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPageSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const std::string error = sheet_.PaintPage(p, width(), height());
    if (!error.empty()) sheet_.Owner().ReportPaintError(error);
    if (sheet_.Owner().Context().pagePainted) sheet_.Owner().Context().pagePainted();
}

void TPageSurface::resizeEvent(QResizeEvent* e) {
    sheet_.LayoutPlots(e->size().width(), e->size().height());
}

TLMTabSheet::TLMTabSheet(TLMPageControl& owner, TPlotContext& ctx, int slotCount)
    : QWidget(nullptr), owner_(owner), ctx_(ctx) {
    surface = new TPageSurface(*this);
    // A null entry is a free slot. A negative count becomes 0, as the cast would otherwise turn it
    // into a huge size.
    plotList.assign(static_cast<std::size_t>(std::max(slotCount, 0)), nullptr);
}

TLMTabSheet::~TLMTabSheet() = default;  // the plots are children of the surface

// No layout manager sizes the surface. This resize triggers the surface's own resizeEvent, which
// lays out the plots.
void TLMTabSheet::resizeEvent(QResizeEvent* e) { surface->resize(e->size()); }

TLMGraph* TLMTabSheet::AddDiagram(const DiagramDesc& d) {
    const int cols = ctx_.gridCols, rows = ctx_.gridRows;
    // Cells outside the grid on either side are skipped before any arithmetic on them.
    const auto inGrid = [](int v, int n) { return v >= 0 && v <= n; };
    // Both ends are inclusive: with 3 columns, 0 to 3 pass, while -1 or 4 skips the diagram.
    if (!(inGrid(d.pl, cols) && inGrid(d.pr, cols) && inGrid(d.pt, rows) && inGrid(d.pb, rows))) return nullptr;
    if (d.grType < 0 || d.grType > 2) return nullptr;
    std::size_t slot = 0;
    while (slot < plotList.size() && plotList[slot]) ++slot;
    if (slot == plotList.size()) return nullptr;
    const int idx = static_cast<int>(slot);
    TLMGraph* g = nullptr;
    if (d.grType == kPointPlot) g = new TLMPointGraph(surface, ctx_, &plotList, idx);
    else if (d.grType == kLineGraph) g = new TLMLineGraph(surface, ctx_, &plotList, idx);
    else g = new TLMHistgrGraph(surface, ctx_, &plotList, idx);
    try {
        // The plot is already a child of the surface but in no slot yet. If Configure throws, it
        // must be deleted here or it would stay on the page outside plotList. The slot stays free.
        g->Configure(d);
    } catch (...) {
        delete g;
        throw;
    }
    plotList[slot] = g;
    // Qt keeps a child added to an already visible parent hidden until it is shown explicitly.
    g->show();
    return g;
}

std::vector<TLMGraph*> TLMTabSheet::Plots() const {
    std::vector<TLMGraph*> v;
    for (TLMGraph* g : plotList)
        if (g) v.push_back(g);
    return v;
}

void TLMTabSheet::LayoutPlots(int width, int height) {
    TCommonData& cd = *ctx_.common;
    cd.pageWidth = width;
    cd.pageHeight = height;
    // Integer division drops the remainder: a width of 1000 over 3 columns gives cells of 333 and
    // leaves one pixel over. The lower bound of 1 prevents division by zero.
    cd.cellWidth = width / std::max(ctx_.gridCols, 1);
    cd.cellHeight = height / std::max(ctx_.gridRows, 1);
    for (TLMGraph* g : plotList)
        if (g) g->Layout();
}

std::string TLMTabSheet::PaintPage(QPainter& target, int width, int height) {
    TCommonData& cd = *ctx_.common;
    // Another page may have been laid out or painted since, leaving its own sizes in the shared
    // data.
    cd.pageWidth = width;
    cd.pageHeight = height;
    cd.cellWidth = width / std::max(ctx_.gridCols, 1);
    cd.cellHeight = height / std::max(ctx_.gridRows, 1);
    const int scheme = ctx_.options ? ctx_.options->colorScheme : 0;
    target.fillRect(QRect(0, 0, width, height), QColor::fromRgb(0xFF000000u | SchemeColor(scheme, kClrBackground)));
    const bool intoImage = target.device() != surface;
    std::string error;
    TLMGraph* failed = nullptr;
    try {
        RedrawPlots(plotList, &failed);
    } catch (const ELMData& e) {
        error = TimeOrderMessage(e);
        // Clears the mark on the plots after the failed one too, so none stays marked for
        // redrawing because of this error.
        for (TLMGraph* g : plotList)
            if (g) g->dirty = false;
    }
    // On the surface the plots are child controls that copy their images themselves.
    if (intoImage) {
        for (TLMGraph* g : plotList) {
            if (!g) continue;
            // Copies only the plots before the failed one: if slot 1 of 0, 1 and 2 fails, only
            // slot 0 reaches the image. Without a failure the pointer stays null and never
            // matches.
            if (g == failed) break;
            if (!g->image.isNull()) target.drawImage(g->geometry().topLeft(), g->image);
        }
    }
    cd.redrawAll = false;
    return error;
}

void TLMTabSheet::PrepareImages(int width, int height) {
    LayoutPlots(width, height);
    // Writing every pixel makes the system supply the memory now rather than during the first
    // paint. The previous picture is lost.
    for (TLMGraph* g : plotList)
        if (g && !g->image.isNull()) g->image.fill(0);
}

void TLMTabSheet::FollowLoad(const LoadWatch& watch) {
    const std::vector<TLMGraph*> plots = Plots();
    // Asks for as many threads as plots because each call lasts as long as the load. With fewer, a
    // plot could start only after another had finished.
    RunInParallel(plots.size(), [&](std::size_t i) {
        try {
            plots[i]->FollowLoad(watch);
        } catch (...) {  // memory exhaustion: the drawing runs the pass itself
        }
    }, static_cast<unsigned>(plots.size()));
}

QImage TLMTabSheet::Render(int width, int height, std::string* error) {
    // A zero size would give a null image, which QPainter cannot paint on, so the page is at least
    // 1 by 1.
    QImage page(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    RenderInto(page, error);
    return page;
}

void TLMTabSheet::RenderInto(QImage& page, std::string* error) {
    QPainter p(&page);
    const std::string e = PaintPage(p, page.width(), page.height());
    // Written on success as well, which clears any message left from an earlier call.
    if (error) *error = e;
}

TLMPageControl::TLMPageControl(QWidget* parent, AAnalysisDoc& doc)
    : QTabWidget(parent), doc_(doc), ctx_(ContextOf(doc)) {
    doc_.AddView(*this);
}

TLMPageControl::~TLMPageControl() {
    // Unregisters first, so that the document no longer calls a view whose pages are going away.
    doc_.RemoveView(*this);
    hide();  // no tab layout for every removed page
    // Must happen here: the base class would delete leftover pages only after ctx_, which they
    // refer to, is gone.
    DestroyPages();
}

std::vector<TLMTabSheet*> TLMPageControl::Pages() const {
    std::vector<TLMTabSheet*> v;
    for (int i = 0; i < count(); ++i)
        if (auto* s = qobject_cast<TLMTabSheet*>(widget(i))) v.push_back(s);
    return v;
}

// From the last page on, so that no removal moves the current page or the tabs after it.
void TLMPageControl::DestroyPages() {
    for (int i = count() - 1; i >= 0; --i) {
        QWidget* w = widget(i);
        removeTab(i);
        // removeTab only detaches the page and does not delete it.
        delete w;
    }
}

void TLMPageControl::Warn(const std::string& text) {
    ctx_.prompt->Message(LangText("StrWarning"), text, PromptIcon::Information);
}

void TLMPageControl::BuildPages(const DiagramSystemDesc& sys, bool stopOnError) {
    systemName = sys.name;
    // Set before any sheet is made, since AddDiagram checks cells against this grid. A system with
    // 0 columns and 2 rows becomes 1 by 2, with 2 slots per page.
    ctx_.gridCols = std::max(sys.columns, 1);
    ctx_.gridRows = std::max(sys.rows, 1);
    const int slotCount = ctx_.gridCols * ctx_.gridRows;
    for (const DiagramPageDesc& pd : sys.pages) {
        auto* sheet = new TLMTabSheet(*this, ctx_, slotCount);
        addTab(sheet, QString::fromStdString(pd.name));
        for (const DiagramDesc& d : pd.diagrams) {
            try {
                // A null result is ignored, so a diagram that does not fit is skipped without a
                // message. Only EPlotConfig leads to a warning.
                sheet->AddDiagram(d);
            } catch (const EPlotConfig& e) {
                Warn(LangFormat("MSG_Error_loading_XML", e.what()));
                // Pages built so far stay, including this one with the plots it already has.
                if (stopOnError) return;
            }
        }
        sheet->surface->resize(sheet->size());
    }
}

void TLMPageControl::BuildBuiltIn() {
    ctx_.options->diagramsFile.clear();
    BuildPages(BuiltInDiagramSystem(), true);
}

void TLMPageControl::LoadSystemFile(const std::string& path) {
    DiagramSystemDesc sys;
    try {
        // Read completely before any page is made, so an unreadable file creates no pages.
        sys = ReadDiagramSystemFile(path);
    } catch (const EDiagramFormat&) {
        Warn(LangText("MSG_Invalid_XML_format"));
        return;
    } catch (const EDiagramLoad& e) {
        Warn(LangFormat("MSG_Error_loading_XML", e.what()));
        return;
    }
    BuildPages(sys, true);
}

void TLMPageControl::AfterBuild() {
    if (doc_.DataSet().IsLoaded() && ctx_.options->timeAxisFromFile) {
        const ZoomRange r = doc_.DataTimeRange();
        SetTimeRangeAll(r.from, r.to);
    }
    // Also covers a page whose build stopped early, before BuildPages reached its resize.
    for (TLMTabSheet* s : Pages()) s->surface->setGeometry(s->rect());
}

std::string DefaultDiagramPath(const std::string& folder) {
    if (!folder.empty()) return folder + kDefaultDiagramFile;
    // The user's own copy where the program folder is not writable, else the shipped one.
    const std::string own = WritableFolder() + kDefaultDiagramFile;
    return FileExists(own) ? own : ShippedFilePath(kDefaultDiagramFile);
}

void TLMPageControl::BuildStartupSystem() {
    AOptions& o = *ctx_.options;
    o.ResetZoom();
    // Hidden while the pages are destroyed and built: a visible tab bar lays out every tab
    // again on each insertion.
    hide();
    DestroyPages();
    std::string folder = programFolder;
    // DefaultDiagramPath appends the file name directly, so the folder has to end in a separator.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    // The default or the last used diagram system file, else the built-in configuration.
    auto fromFile = [&](const std::string& path, const char* missingKey) {
        if (FileExists(path)) {
            o.diagramsFile = path;
            LoadSystemFile(path);
        } else {
            Warn(LangFormat(missingKey, path));
            BuildBuiltIn();
        }
    };
    // 1 takes the default file and 2 the last used one. Any other value, or 2 with no file
    // remembered, takes the built-in set without a warning. A named file that is missing warns
    // first.
    if (o.startUpGraph == 1) fromFile(DefaultDiagramPath(folder), "StrMainPlotSetNotExist");
    // No diagram file used yet (a first start) is not a missing file.
    else if (o.startUpGraph == 2 && !o.lastDiagramsFile.empty()) fromFile(o.lastDiagramsFile, "StrLastUsedSetNotExist");
    else BuildBuiltIn();
    show();
    AfterBuild();
}

void TLMPageControl::BuildSystemFromFile(const std::string& path) {
    ctx_.options->ResetZoom();
    hide();
    DestroyPages();
    if (FileExists(path)) {
        ctx_.options->diagramsFile = path;
        LoadSystemFile(path);
    } else {
        Warn(LangFormat("StrErrorTemporaryPlotSet", path));
        BuildBuiltIn();
    }
    show();
    AfterBuild();
}

bool TLMPageControl::OpenDataFile(const std::string& path) { return doc_.Open(path); }

void TLMPageControl::BuildStartupSystemBeforeData() {
    BuildStartupSystem();
    builtBeforeData_ = true;
}

void TLMPageControl::DataSetChanged() {
    // The flag works once: the first data set after an early build keeps the pages, and the next
    // one rebuilds them.
    if (std::exchange(builtBeforeData_, false)) AfterBuild();
    else BuildStartupSystem();
}

void TLMPageControl::RedrawAll() {
    for (TLMTabSheet* s : Pages())
        for (TLMGraph* g : s->Plots()) g->MarkDirty();
}

void TLMPageControl::SetTimeRangeAll(std::int32_t from, std::int32_t to) {
    for (TLMTabSheet* s : Pages())
        for (TLMGraph* g : s->Plots()) g->SetTimeRange(from, to);
}

void TLMPageControl::ResetTimeAxes() {
    // With nothing loaded the plots keep their configured ranges.
    if (ctx_.options->timeAxisFromFile && doc_.DataSet().IsLoaded()) {
        const ZoomRange r = doc_.DataTimeRange();
        SetTimeRangeAll(r.from, r.to);
    } else {
        for (TLMTabSheet* s : Pages())
            for (TLMGraph* g : s->Plots()) g->RestoreTimeRange();
    }
}

void TLMPageControl::ReportPaintError(const std::string& text) {
    // Waits for the event loop, since a message box opened inside paintEvent would run a nested
    // loop in mid-paint. With this as context, Qt drops the call if the control is destroyed
    // first; the text is captured by value because the caller's string is gone by then.
    QTimer::singleShot(0, this, [this, text] {
        ctx_.prompt->Message(LangText("StrError"), text, PromptIcon::Warning);
    });
}

}  // namespace ae
