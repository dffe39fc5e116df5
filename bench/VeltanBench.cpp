// The analysis program's window on a large file, off-screen:
//   bench_veltan open FILE FOLDER         one start: window, open, first page painted; prints
//                                         seconds= (the script compares whole runs with
//                                         `lumetra info`)
//   bench_veltan repaint FILE FOLDER XML  a page of six plots (page 2 of XML) redrawn and
//                                         painted in the window, in turns with one point-plot
//                                         pass over the same hits; medians of 9 turns
// FOLDER holds the language files and the test setup (the program's build folder). FILE needs
// a data-file extension, as on the program's command line.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TVltMain.h"
#include "plots/TLMPageControl.h"
#include "plots/TLMPointGraph.h"
#include "shell/AProtocol.h"
#include "shell/ScriptedPrompt.h"
#include "shell/SettingsStore.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Window {
    ae::MemorySettingsStore store;
    ae::ScriptedPrompt prompt;
    std::unique_ptr<ae::TVltMain> main;

    Window(const char* file, const char* folder, const char* diagrams) {
        if (diagrams) {
            // As the plots benchmark draws: colours by channel, one-pixel points.
            store.WriteText(ae::kVeltisSettingsKey, "ViewType", "0");
            store.WriteText(ae::kVeltisSettingsKey, "PointSize", "1");
            store.WriteText(ae::kVeltisSettingsKey, "StartUpGraph", "2");
            store.WriteText(ae::kVeltisSettingsKey, "LastUsedDiagramConfig", diagrams);
        }
        ae::VltStart s;
        s.settings = &store;
        s.prompt = &prompt;
        s.programFolder = folder;
        s.arguments = {QString::fromLocal8Bit(file)};
        main = std::make_unique<ae::TVltMain>(s);
        main->resize(1780, 960);
    }
    ae::TPageSurface* Surface() const {
        auto* sheet = static_cast<ae::TLMTabSheet*>(main->PageControl()->currentWidget());
        return sheet->surface;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "open" && argc == 4) || (mode == "repaint" && argc == 5))) {
        std::fprintf(stderr, "usage: bench_veltan open FILE FOLDER | repaint FILE FOLDER DIAGRAMS.xml\n");
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ae::TVltApplication app(argc, argv);
    ae::SetPerfLogEcho(false);

    if (mode == "open") {
        const auto t0 = Clock::now();
        Window w(argv[2], argv[3], nullptr);
        w.main->show();
        w.Surface()->repaint();
        const double s = Seconds(t0);
        if (!w.prompt.shown.empty() || !w.main->Document().HasRecords()) {
            std::fprintf(stderr, "not opened: %s\n", w.prompt.shown.empty() ? argv[2] : w.prompt.shown.front().text.c_str());
            return 1;
        }
        std::printf("seconds=%.4f hits=%u\n", s, w.main->Document().DataSet().hitCount);
        return 0;
    }

    Window w(argv[2], argv[3], argv[4]);
    w.main->show();
    ae::TLMPageControl* pages = w.main->PageControl();
    if (pages->count() < 2 || !w.prompt.shown.empty() || !w.main->Document().HasRecords()) {
        std::fprintf(stderr, "not opened, or the diagrams have no second page\n");
        return 1;
    }
    pages->setCurrentIndex(1);
    QCoreApplication::processEvents();
    ae::TPageSurface* surface = w.Surface();
    ae::AAnalysisDoc& doc = w.main->Document();

    // One point-plot pass over the same hits on 1600 × 400, as the plots benchmark takes it.
    ae::TPlotContext ctx = ae::ContextOf(doc);
    ae::TCommonData& common = doc.Selection();
    std::vector<ae::TLMGraph*> list(1, nullptr);
    QWidget host;
    auto* point = new ae::TLMPointGraph(&host, ctx, &list, 0);
    const auto end = static_cast<std::uint32_t>(doc.DataSet().timeAxisEnd);
    std::vector<double> page, pass;
    for (int turn = 0; turn < 9; ++turn) {
        auto t0 = Clock::now();
        doc.NotifyRedraw();
        surface->repaint();
        page.push_back(Seconds(t0) * 1000.0);

        const auto saved = std::tuple(common.pageWidth, common.pageHeight, common.cellWidth, common.cellHeight);
        common.pageWidth = 1600, common.pageHeight = 400, common.cellWidth = 1600, common.cellHeight = 400;
        point->SetScaleFactor(1.0);
        ae::DiagramDesc d;
        d.title = "bench";
        d.xPar = ae::kParTime, d.xMin = 0, d.xMax = end;
        d.yPar = ae::kParAmplitude, d.yMin = 0, d.yMax = 100;
        point->Configure(d);
        point->Layout();
        point->SetPassThreads(1);
        t0 = Clock::now();
        point->DrawMainPass(point->image);
        pass.push_back(Seconds(t0) * 1000.0);
        std::tie(common.pageWidth, common.pageHeight, common.cellWidth, common.cellHeight) = saved;
    }
    const double p = Median(page), one = Median(pass);
    std::printf("window page of %zu plots (%dx%d): %8.1f ms   one point pass %8.1f ms   ratio %.2f (goal <= 2)\n",
                static_cast<ae::TLMTabSheet*>(pages->currentWidget())->Plots().size(), surface->width(),
                surface->height(), p, one, p / one);
    return 0;
}
