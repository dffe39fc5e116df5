// lumetra render FILE --png OUT | --axes: the pages built from the built-in configuration or a
// diagram system file, the data file loaded with the view and frames of the command line, one
// page painted at the chosen size and written as PNG, its plots' axes listed.
#include <CLI/CLI.hpp>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CliSelection.h"
#include "Lumetra.h"
#include "PngImage.h"
#include "analysis/AAnalysisDoc.h"
#include "datafiles/LMDataSet.h"
#include "evaluation/ATestStat.h"
#include "evaluation/ui/ZipChart.h"
#include "plots/TLMPageControl.h"
#include "selection/EventScan.h"
#include "selection/TCommonData.h"
#include "shell/AOptions.h"
#include "base/AtomicFile.h"
#include "shell/LangText.h"
#include "shell/ScriptedPrompt.h"

namespace ae::cli {
namespace {

struct RenderArgs {
    std::string file;
    std::string png;
    std::string zip;
    std::string diagrams;
    std::string setup;
    std::string size = "1600x900";
    int page = 1;
    int scheme = 3;
    int view = 1;
    bool events = false;
    bool shadows = false;
    bool axes = false;
    std::string timeMarks = "on";
    bool grid = false;
    int pointSize = 0;  // 0: the options' default
    bool showDeleted = false;
    std::vector<std::string> frames;
    std::string channels;
};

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

// The fonts of the plot texts found and loaded (the first text drawn pays for it).
void WarmUpFonts() {
    QImage probe(64, 16, QImage::Format_RGB32);
    QPainter p(&probe);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSizeF(8);
    p.setFont(f);
    p.drawText(0, 12, QStringLiteral("0123456789 AE Hits"));
}

void ParseSize(const std::string& text, int& w, int& h) {
    const auto x = text.find_first_of("xX");
    auto number = [&](const std::string& s) {
        if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return -1;
        return std::stoi(s);
    };
    w = x == std::string::npos ? -1 : number(text.substr(0, x));
    h = x == std::string::npos ? -1 : number(text.substr(x + 1));
    if (w < 16 || h < 16 || w > 16000 || h > 16000)
        throw CliError("--size must be WIDTHxHEIGHT, each 16..16000 pixels: '" + text + "'");
}

void WritePng(const QImage& img, const std::string& path) {
    const std::string png = EncodePng(img);
    if (png.empty()) throw CliError("The image cannot be encoded as PNG");
    if (!WriteFileAtomically(path, png)) throw CliError("The image cannot be written to " + path);
}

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

void RunRender(const RenderArgs& a, Context& ctx) {
    int width = 0, height = 0;
    ParseSize(a.size, width, height);
    std::error_code ec;
    if (!a.diagrams.empty() && !std::filesystem::is_regular_file(a.diagrams, ec))
        throw CliError(LangFormat("StrDiagramsFileMissing", a.diagrams));

    if (a.png.empty() && !a.axes && a.zip.empty()) throw CliError("render needs --png OUT, --axes or --zip OUT");

    ScriptedPrompt prompt;
    AAnalysisDoc doc(prompt);
    doc.Setup() = LoadSetupForCommand(a.setup, ctx.err);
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

    // The data file loads on its own thread while the application, its fonts and the pages
    // are set up here (the thread is joined on every way out).
    LMDataSet loading;
    std::exception_ptr loadError;
    std::jthread loader([&] {
        try {
            LoadDataSet(loading, a.file);
        } catch (...) {
            loadError = std::current_exception();
        }
    });

    const QtMessageHandler previous = qInstallMessageHandler(QuietQtMessages);
    struct Restore {
        QtMessageHandler h;
        ~Restore() { qInstallMessageHandler(h); }
    } restore{previous};
    const std::unique_ptr<QApplication> app = EnsureApplication();  // outlives the pages below
    SetPerfLogEcho(false);
    TLMPageControl pages(nullptr, doc);
    WarmUpFonts();
    // The page image, made and its memory touched while the file loads.
    QImage page;
    const bool loaded = doc.Open(a.file, [&](LMDataSet& ds) {
        if (!a.png.empty() || a.axes) {
            page = QImage(width, height, QImage::Format_RGB32);
            page.fill(0);
        }
        loader.join();
        if (loadError) std::rethrow_exception(loadError);
        ds = std::move(loading);
    });
    if (!prompt.shown.empty()) throw CliError(prompt.shown.front().text);
    if (!loaded) throw CliError(LangText("StrFileLoadErr"));
    WarnIfStoppedEarly(doc.DataSet(), ctx.err);
    ApplySelectionArgs(doc, {a.frames, a.channels, a.events, a.shadows});
    if (!a.zip.empty()) WritePng(ZipChartImage(doc, width, height, a.scheme), a.zip);
    if (a.png.empty() && !a.axes) return;
    const auto sheets = pages.Pages();
    if (a.page < 1 || a.page > static_cast<int>(sheets.size()))
        throw CliError("--page " + std::to_string(a.page) + ": the diagram system has " +
                       std::to_string(sheets.size()) + " page(s)");
    TLMTabSheet& sheet = *sheets[static_cast<std::size_t>(a.page - 1)];
    OwnFrames(doc.Selection(), sheet);
    std::string error;
    if (page.isNull()) throw CliError("There is not enough memory for a page of " + a.size + " pixels");
    sheet.RenderInto(page, &error);
    if (!error.empty()) throw CliError(error);
    if (a.axes) PrintAxes(sheet, ctx.out);
    if (a.png.empty()) return;
    WritePng(page, a.png);
}

const CommandRegistration reg{70, [](CLI::App& app, Context& ctx) {
    auto a = std::make_shared<RenderArgs>();
    CLI::App* c = app.add_subcommand("render", "Paints one page of plots of a data file into a PNG image, lists its axes");
    c->add_option("FILE", a->file, "data file")->required();
    c->add_option("--png", a->png, "output PNG");
    c->add_option("--zip", a->zip, "output PNG of the ZIP chart of the frames (as the statistics window shows it)");
    c->add_flag("--axes", a->axes, "list each plot's axes: TITLE, x CODE FROM TO, y CODE FROM TO");
    c->add_option("--diagrams", a->diagrams, "diagram system file (the built-in configuration without it)");
    c->add_option("--page", a->page, "page number, 1 is the first")->capture_default_str();
    c->add_option("--size", a->size, "image size WIDTHxHEIGHT")->capture_default_str();
    c->add_option("--scheme", a->scheme, "colour scheme 0-3")->check(CLI::Range(0, 3))->capture_default_str();
    c->add_option("--view", a->view, "view type 0 channels, 1 amount, 2 dependences")
        ->check(CLI::Range(0, 2))
        ->capture_default_str();
    c->add_flag("--events", a->events, "event view: first hits only");
    c->add_flag("--shadows", a->shadows, "with event view: second hits in the shadow colour");
    c->add_option("--setup", a->setup, "test setup INI (event times, parametric conversion, holds)");
    c->add_option("--frame", a->frames, "frame XPAR:XMIN:XMAX,YPAR:YMIN:YMAX (up to 8), drawn and applied");
    c->add_option("--channels", a->channels, "channels of the frames, e.g. 1-4,7,9-12 (all without it)")
            ->check(CheckChannelList);
    c->add_option("--time-marks", a->timeMarks, "time marks drawn")
        ->check(CLI::IsMember({"on", "off"}))
        ->capture_default_str();
    c->add_flag("--grid", a->grid, "grid lines");
    c->add_option("--point-size", a->pointSize, "point size 1-10")->check(CLI::Range(1, 10));
    c->add_flag("--show-deleted", a->showDeleted, "deleted hits drawn too");
    c->callback([&ctx, a] { RunRender(*a, ctx); });
}};

}  // namespace
}  // namespace ae::cli
