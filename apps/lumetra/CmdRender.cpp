// lumetra render FILE --png OUT | --axes: the arguments checked and the data file loading on
// a thread of its own while the painter (RenderPage.cpp, a module of its own in the program)
// is loaded with Qt and sets up the pages.
#include <CLI/CLI.hpp>

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "CliSelection.h"
#include "Lumetra.h"
#include "RenderJob.h"
#include "base/Platform.h"
#include "datafiles/LMDataSet.h"
#include "datafiles/LoadWatch.h"
#include "shell/LangText.h"

namespace ae::cli {

namespace {

RenderPainter& Painter() {
    static RenderPainter painter;
    return painter;
}

// The painter linked into this program, or else the module beside the program or in the
// library folder of its installation.
const RenderPainter& FindPainter() {
    if (Painter().paint) return Painter();
    constexpr const char* kModule = "lumetra-render.so";
    const std::string folder = ProgramFolder();
    const std::string installed = std::string(AE_RENDER_MODULE_DIR) + "/" + kModule;
    std::error_code ec;
    std::string path = folder + kModule;
    if (!std::filesystem::exists(path, ec))
        path = std::filesystem::path(installed.front() == '/' ? installed : folder + installed).lexically_normal();
    std::string why;  // names the path
    if (!LoadModule(path, why)) throw CliError("The page painter cannot be loaded: " + why);
    if (!Painter().paint) throw CliError("The page painter " + path + " is not a lumetra module");
    return Painter();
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

void RunRender(const RenderArgs& a, Context& ctx) {
    RenderJob job{a, ctx};
    ParseSize(a.size, job.width, job.height);
    std::error_code ec;
    if (!a.diagrams.empty() && !std::filesystem::is_regular_file(a.diagrams, ec))
        throw CliError(LangFormat("StrDiagramsFileMissing", a.diagrams));

    if (a.png.empty() && !a.axes && a.zip.empty()) throw CliError("render needs --png OUT, --axes or --zip OUT");
    job.setup = LoadSetupForCommand(a.setup, ctx.err);

    // The data file loads on its own thread from here on (joined on every way out). It keeps
    // the processor this thread runs on, where the system puts it; this thread, which sets up
    // the painter meanwhile, moves off it until the load is taken.
    LMDataSet loading;
    std::exception_ptr loadError;
    LoadWatch watch;
    job.watch = &watch;
    std::jthread loader([&] {
        try {
            LoadDataSet(loading, a.file, &watch);
        } catch (...) {
            loadError = std::current_exception();
        }
    });
    std::optional<ProcessorAvoided> away(std::in_place, CurrentProcessor());
    job.takeLoaded = [&](LMDataSet& ds) {
        loader.join();
        away.reset();
        if (loadError) std::rethrow_exception(loadError);
        ds = std::move(loading);
    };
    const RenderPainter& painter = FindPainter();
    if (std::string(painter.version) != AE_RENDER_VERSION)
        throw CliError(std::string("The page painter is of version ") + painter.version + ", the program of " +
                       AE_RENDER_VERSION);
    painter.paint(job);
    if (job.writing.joinable()) job.writing.join();
    if (!job.writeError.empty()) throw CliError(job.writeError);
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

void RegisterRenderPainter(const RenderPainter& painter) { Painter() = painter; }

}  // namespace ae::cli
