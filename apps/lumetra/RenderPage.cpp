// The painting half of lumetra render: the pages built from the built-in configuration or a
// diagram system file, the loaded data file with the view and frames of the command line, one
// page painted at the chosen size and written as PNG, its plots' axes listed.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "CliSelection.h"
#include "PngImage.h"
#include "RenderJob.h"
#include "analysis/AAnalysisDoc.h"
#include "base/AtomicFile.h"
#include "base/ThreadCrew.h"
#include "datafiles/LMDataSet.h"
#include "evaluation/ATestStat.h"
#include "evaluation/ui/ZipChart.h"
#include "plots/TLMPageControl.h"
#include "selection/EventScan.h"
#include "selection/TCommonData.h"
#include "shell/AOptions.h"
#include "shell/AProtocol.h"
#include "shell/LangText.h"
#include "shell/ScriptedPrompt.h"

namespace ae::cli {
namespace {

// Each frame of the command line is drawn on the page's first plot of its two parameters.
void OwnFrames(TCommonData& common, const TLMTabSheet& sheet) {
    for (int slot = 0; slot < kFrameSlots; ++slot) {
        TFrame* f = common.frames[slot];
        if (!f || f->owner) continue;
        for (const TLMGraph* g : sheet.Plots()) {
            if (g->FrameXParam() == f->xParam && g->FrameYParam() == f->yParam) {
                f->owner = g;
                break;
            }
        }
    }
}

// One line per plot: TITLE<TAB>x CODE FROM TO<TAB>y CODE FROM TO.
void PrintAxes(const TLMTabSheet& sheet, std::ostream& out) {
    for (const TLMGraph* g : sheet.Plots()) {
        out << g->title << "\tx " << g->xParam << ' ' << g->xMin << ' ' << g->xMax << "\ty " << g->yParam << ' '
            << g->yMin << ' ' << g->yMax << '\n';
    }
}

// Widgets need an application object; a command line without a display draws off-screen. The
// one made here lasts for the command.
std::unique_ptr<QApplication> EnsureApplication() {
    if (QCoreApplication::instance()) return nullptr;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "lumetra";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

// Qt's notes about the off-screen session (no runtime folder, no display) are not the
// command's output; only critical messages pass.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
}

std::string PngOf(const QImage& img) {
    std::string png = EncodePng(img);
    if (png.empty()) throw CliError("The image cannot be encoded as PNG");
    return png;
}

std::string WriteError(const std::string& path) { return "The image cannot be written to " + path; }

void WriteImageFile(const std::string& png, const std::string& path) {
    if (!WriteFileAtomically(path, png)) throw CliError(WriteError(path));
}

void WritePng(const QImage& img, const std::string& path) { WriteImageFile(PngOf(img), path); }

// The statistics window's ZIP chart for the document's frames, channels, event view and setup;
// without frames only the axes and zone lines.
QImage ZipChartImage(const AAnalysisDoc& doc, int width, int height, int scheme) {
    const std::uint8_t frames = doc.Selection().ExistingFramesMask();
    ATestStat stat(doc.Setup(), doc.View().checkedChannels);
    const bool computed = doc.HasRecords() && frames != 0;
    if (computed) {
        try {
            ComputeStatistics(stat, doc.DataSet().Records(), frames, doc.View().eventView);
        } catch (const ELMData& e) {
            throw CliError(TimeOrderMessage(e));
        }
        std::ostringstream monpac;  // writing the MONPAC+ table evaluates the zones
        stat.WriteMonpacTable(monpac);
    }
    QImage img(width, height, QImage::Format_RGB32);
    QPainter p(&img);
    PaintZipChart(p, img.size(), scheme, computed ? &stat : nullptr);
    return img;
}

void PaintRender(RenderJob& job) {
    const RenderArgs& a = job.args;
    Context& ctx = job.ctx;
    ScriptedPrompt prompt;
    AAnalysisDoc doc(prompt);
    doc.Setup() = std::move(job.setup);
    AOptions& options = doc.Options();
    options.colorScheme = a.scheme;
    options.viewType = a.view;
    options.eventView = a.events;
    options.shadowHits = a.shadows;
    options.showTimeMarks = a.timeMarks == "on";
    options.showGrid = a.grid;
    options.showDeleted = a.showDeleted;
    if (a.pointSize != 0) options.SetPointSize(a.pointSize);
    options.startUpGraph = a.diagrams.empty() ? 0 : 2;
    options.lastDiagramsFile = a.diagrams;

    // The application, its fonts and the pages are set up while the file loads.
    const QtMessageHandler previous = qInstallMessageHandler(QuietQtMessages);
    struct Restore {
        QtMessageHandler h;
        ~Restore() { qInstallMessageHandler(h); }
    } restore{previous};
    const std::unique_ptr<QApplication> app = EnsureApplication();  // outlives the pages below
    SetPerfLogEcho(false);
    TLMPageControl pages(nullptr, doc);
    LoadPlotFont();
    // The pages, built while the file loads, are kept when it has loaded. The load's messages
    // come before theirs, as with pages built after it.
    pages.BuildStartupSystemBeforeData();
    const auto pageNotes = static_cast<std::ptrdiff_t>(prompt.shown.size());
    const bool painted = !a.png.empty() || a.axes;
    const auto sheets = pages.Pages();
    TLMTabSheet* const shown = a.page >= 1 && a.page <= static_cast<int>(sheets.size())
                                   ? sheets[static_cast<std::size_t>(a.page - 1)]
                                   : nullptr;
    // Threads to draw the painted page's plots with beside this one (a page of up to six),
    // their fonts loaded while the file loads (ended before the application). No more than the
    // page needs: each one started takes from the load's share of the machine.
    constexpr std::size_t kPlotThreads = 5;
    const std::size_t plots = painted && shown ? shown->Plots().size() : 0;
    ThreadCrew crew(static_cast<unsigned>(std::clamp<std::size_t>(plots, 1, kPlotThreads + 1) - 1), LoadPlotFont);
    pages.Context().textThreads = &crew;
    // The plots' passes follow the load where nothing done after it changes what they draw:
    // no selection from the arguments, no event scan, no deleted hits shown; time axes from
    // the file are set from its end meanwhile (a guess: where the loaded file gives other
    // axes, the plots run their passes as without).
    const bool selection = !a.frames.empty() || !a.channels.empty() || a.events || a.showDeleted;
    const bool followable = painted && shown && job.watch && !selection;
    std::optional<double> guessedMaxTime;
    if (followable && options.timeAxisFromFile) guessedMaxTime = GuessMaxTime(a.file);
    const bool follow = followable && (guessedMaxTime || !options.timeAxisFromFile);
    if (guessedMaxTime) {
        const ZoomRange r = AAnalysisDoc::TimeRangeOfAxisEnd(TimeAxisEnd(*guessedMaxTime));
        pages.SetTimeRangeAll(r.from, r.to);
    }
    // The page image and the images of its plots, made and their memory touched meanwhile.
    QImage page;
    const bool loaded = doc.Open(a.file, [&](LMDataSet& ds) {
        if (painted) {
            page = QImage(job.width, job.height, QImage::Format_RGB32);
            page.fill(0);
            if (shown) shown->PrepareImages(job.width, job.height);
            if (follow) shown->FollowLoad(*job.watch);
        }
        job.takeLoaded(ds);
    });
    std::rotate(prompt.shown.begin(), prompt.shown.begin() + pageNotes, prompt.shown.end());
    if (!prompt.shown.empty()) throw CliError(prompt.shown.front().text);
    if (!loaded) throw CliError(LangText("StrFileLoadErr"));
    WarnIfStoppedEarly(doc.DataSet(), ctx.err);
    ApplySelectionArgs(doc, {a.frames, a.channels, a.events, a.shadows});
    if (!a.zip.empty()) WritePng(ZipChartImage(doc, job.width, job.height, a.scheme), a.zip);
    if (!painted) return;
    if (!shown)
        throw CliError("--page " + std::to_string(a.page) + ": the diagram system has " +
                       std::to_string(sheets.size()) + " page(s)");
    TLMTabSheet& sheet = *shown;
    OwnFrames(doc.Selection(), sheet);
    std::string error;
    if (page.isNull()) throw CliError("There is not enough memory for a page of " + a.size + " pixels");
    sheet.RenderInto(page, &error);
    if (!error.empty()) throw CliError(error);
    if (a.axes) PrintAxes(sheet, ctx.out);
    if (a.png.empty()) return;
    std::string png = PngOf(page);
    // Written (and made durable) on a thread of its own: in a run inside another program while
    // the pages, the data set and the application end.
    job.writing = std::jthread([&job, png = std::move(png)] {
        bool written = false;
        try {
            written = WriteFileAtomically(job.args.png, png);
        } catch (...) {  // memory exhaustion
        }
        if (!written) job.writeError = WriteError(job.args.png);
    });
    // The program's own run ends once the image is durable: the system takes back the pages,
    // the data set, the threads and Qt at once, sooner than their teardown would. Right after a
    // thread has ended, the system here frees the memory once the process has ended rather
    // than before (0.4 ms to the end instead of 8).
    if (ctx.ownProcess) {
        job.writing.join();
        if (job.writeError.empty()) EndProcess(ctx);
    }
}

// Linked into a program, or run when the module is loaded.
const struct Registration {
    Registration() { RegisterRenderPainter({AE_RENDER_VERSION, &PaintRender}); }
} registration;

}  // namespace
}  // namespace ae::cli
