// Drawing passes on a whole data file, each against a bare loop over the same hits in the
// same run (medians of runs taken in turns):
//   * the main pass of a point plot on one thread (amplitude vs time, 1600 × 400, colours by
//     channel) against a loop that maps the hits to pixels and stores them through row pointers;
//   * the binning pass of a line graph over time against a bare binning loop;
//   * a repaint of a page of six plots against one point-plot pass.
//   bench_plots FILE DIAGRAMS.xml
#include <QApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "evaluation/ATestSetup.h"
#include "plots/TLMLineGraph.h"
#include "plots/TLMPageControl.h"
#include "plots/TLMPointGraph.h"
#include "selection/TCommonData.h"
#include "shell/AOptions.h"
#include "shell/AProtocol.h"
#include "shell/ScriptedPrompt.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double Seconds(const std::function<void()>& pass) {
    const auto t0 = Clock::now();
    pass();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Median of five runs, in milliseconds.
double MedianMs(const std::function<void()>& pass) {
    std::vector<double> v;
    for (int run = 0; run < 5; ++run) v.push_back(Seconds(pass));
    return Median(v) * 1000.0;
}

// Medians of seven runs of each, taken in turns so that both see the same load of the machine.
std::pair<double, double> MedianPair(const std::function<void()>& a, const std::function<void()>& b) {
    std::vector<double> va, vb;
    for (int run = 0; run < 7; ++run) {
        va.push_back(Seconds(a));
        vb.push_back(Seconds(b));
    }
    return {Median(va) * 1000.0, Median(vb) * 1000.0};
}

volatile std::uint64_t sink;

// The 48-bit time in one load (the record's next bytes masked off), converted as a signed
// number: no sign fix-up as for an unsigned one.
inline double TimeSeconds(const ae::LMShortHit& hit) {
    std::uint64_t raw;
    std::memcpy(&raw, &hit.time, sizeof raw);
    return static_cast<double>(static_cast<std::int64_t>(raw & 0xFFFFFFFFFFFFu)) / ae::kTicksPerSecond;
}

// Amplitude vs time into 32-bit rows, colour by channel. One-pixel points need no memo: the
// last hit on a pixel leaves its colour either way, and a plain store touches one cache line
// where the memo touches two (the memo loop measured 1.3x slower). kMemo: the same through
// the memo, as points of several pixels need it.
template <bool kMemo>
void PointLoop(const ae::LMDataSet& ds, const ae::TLMGraph& g, QImage& img, std::vector<std::uint32_t>& memo,
               const std::uint32_t* colours) {
    const int w = img.width(), h = img.height();
    if constexpr (kMemo) memo.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0xFFFFFFFFu);
    std::vector<QRgb*> rows(static_cast<std::size_t>(h));
    for (int r = 0; r < h; ++r) rows[static_cast<std::size_t>(r)] = reinterpret_cast<QRgb*>(img.scanLine(r));
    const double x0 = g.xMin, x1 = g.xMax, y0 = g.yMin, y1 = g.yMax, xs = g.xScale, ys = g.yScale;
    const int left = g.area.left, bottom = g.area.bottom;
    for (const ae::LMShortHit& hit : ds.Records()) {
        if (hit.kind != ae::kHit) continue;
        const double x = TimeSeconds(hit);
        const double y = hit.amplitude;
        if (!(x0 <= x && x <= x1 && y0 <= y && y <= y1)) continue;
        const int col = left + static_cast<int>((x - x0) * xs);
        const int row = bottom - static_cast<int>((y - y0) * ys);
        if (static_cast<unsigned>(col) >= static_cast<unsigned>(w) || static_cast<unsigned>(row) >= static_cast<unsigned>(h))
            continue;
        const std::uint32_t c = colours[hit.channel];
        if constexpr (kMemo) {
            std::uint32_t& m = memo[static_cast<std::size_t>(row) * static_cast<std::size_t>(w) + static_cast<std::size_t>(col)];
            if (m == c) continue;
            m = c;
        }
        rows[static_cast<std::size_t>(row)][col] = 0xFF000000u | c;
    }
}

// Hit counts per pixel column of time, one curve per channel: value and number of hits per bin.
void BareBinLoop(const ae::LMDataSet& ds, double x0, double x1, double scale, std::uint32_t bins,
                 std::vector<ae::TBin>& out) {
    out.assign(static_cast<std::size_t>(bins) * 128, ae::TBin{});
    const std::int64_t last = static_cast<std::int64_t>(bins) - 1;
    for (const ae::LMShortHit& hit : ds.Records()) {
        if (hit.kind != ae::kHit || hit.channel < 1 || hit.channel > 128) continue;
        const double x = TimeSeconds(hit);
        if (!(x0 <= x && x <= x1)) continue;
        std::int64_t b = ae::BinIndex(x, x0, scale, last);  // floor without the library call
        ae::TBin& bin = out[static_cast<std::size_t>(hit.channel - 1) * bins + static_cast<std::size_t>(b)];
        bin.value += 1.0f;
        bin.hits += 1.0f;
    }
    sink = static_cast<std::uint64_t>(out[0].value);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_plots FILE DIAGRAMS.xml\n");
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ae::SetPerfLogEcho(false);

    ae::ScriptedPrompt prompt;
    ae::AAnalysisDoc doc(prompt);
    ae::AOptions& options = doc.Options();
    options.viewType = 0;  // colours by channel
    options.pointSize = 1;
    options.startUpGraph = 2;
    options.lastDiagramsFile = argv[2];
    doc.Setup().showHolds = false;
    ae::TCommonData& common = doc.Selection();
    ae::TLMPageControl pages(nullptr, doc);
    const auto t0 = Clock::now();
    if (!pages.OpenDataFile(argv[1]) || !prompt.shown.empty()) {
        std::fprintf(stderr, "cannot open %s: %s\n", argv[1], prompt.shown.empty() ? "" : prompt.shown[0].text.c_str());
        return 1;
    }
    const ae::LMDataSet& ds = doc.DataSet();
    std::printf("loaded %u records, %u hits in %.0f ms\n", ds.RecordCount(), ds.hitCount,
                std::chrono::duration<double>(Clock::now() - t0).count() * 1000.0);
    const auto end = static_cast<std::uint32_t>(ds.timeAxisEnd);

    // One plot alone on a 1600 × 400 page.
    ae::TPlotContext& ctx = pages.Context();
    ctx.gridCols = 1;
    ctx.gridRows = 1;
    common.pageWidth = 1600, common.pageHeight = 400, common.cellWidth = 1600, common.cellHeight = 400;
    std::vector<ae::TLMGraph*> list(1, nullptr);
    QWidget host;
    auto* point = new ae::TLMPointGraph(&host, ctx, &list, 0);
    point->SetScaleFactor(1.0);
    ae::DiagramDesc pointDesc;
    pointDesc.title = "bench";
    pointDesc.xPar = ae::kParTime, pointDesc.xMin = 0, pointDesc.xMax = end;
    pointDesc.yPar = ae::kParAmplitude, pointDesc.yMin = 0, pointDesc.yMax = 100;
    point->Configure(pointDesc);
    point->Layout();
    std::uint32_t colours[256];
    for (int c = 0; c < 256; ++c) colours[c] = ae::ChannelColor(c);
    std::vector<std::uint32_t> memo;
    QImage ref(point->image.size(), QImage::Format_RGB32);
    // The plot's own pass on one thread, as the loops run.
    point->SetPassThreads(1);
    const auto [pass, bare] = MedianPair([&] { point->DrawMainPass(point->image); },
                                       [&] { PointLoop<false>(ds, *point, ref, memo, colours); });
    const auto [memoPass, bareAgain] = MedianPair([&] { PointLoop<true>(ds, *point, ref, memo, colours); },
                                                  [&] { PointLoop<false>(ds, *point, ref, memo, colours); });
    std::printf("point plot main pass:    %8.1f ms   bare loop %8.1f ms   ratio %.2f (goal <= 1.5)\n", pass, bare,
                pass / bare);
    std::printf("    bare loop with memo  %8.1f ms   without   %8.1f ms   ratio %.2f\n", memoPass, bareAgain,
                memoPass / bareAgain);

    auto* line = new ae::TLMLineGraph(&host, ctx, &list, 0);
    line->SetScaleFactor(1.0);
    ae::DiagramDesc lineDesc = pointDesc;
    lineDesc.yPar = ae::kParCount;
    lineDesc.xBinNum = 400, lineDesc.yBinNum = 400;
    lineDesc.yBinSumType = ae::kSumSum, lineDesc.xBinSumType = 0;
    lineDesc.yCumType = ae::kCumMinMax, lineDesc.xCumType = 0;
    line->Configure(lineDesc);
    line->Layout();
    line->SetPassThreads(1);
    std::vector<ae::TBin> bins;
    const auto [binPass, bareBins] = MedianPair(
        [&] {
            line->yMax = 100;
            line->ComputeBins();
        },
        [&] { BareBinLoop(ds, line->xMin, line->xMax, line->xScale, line->BinCount(), bins); });
    const double lineAll = MedianMs([&] {
        line->yMax = 100;
        line->Redraw();
    });
    std::printf("line graph binning pass: %8.1f ms   bare loop %8.1f ms   ratio %.2f (goal <= 1.5)\n", binPass,
                bareBins, binPass / bareBins);
    std::printf("line graph whole redraw: %8.1f ms (binning, 128 curves, axes)\n", lineAll);

    // The second page of the diagrams: six plots on 1600 × 800.
    const auto sheets = pages.Pages();
    ae::TLMTabSheet* sheet = sheets.size() > 1 ? sheets[1] : sheets[0];
    ctx.gridCols = 3;
    ctx.gridRows = 2;
    const auto [page, onePass] = MedianPair(
        [&] {
            common.redrawAll = true;
            std::string error;
            const QImage img = sheet->Render(1600, 800, &error);
            sink = static_cast<std::uint64_t>(img.width());
        },
        [&] { point->DrawMainPass(point->image); });
    for (ae::TLMGraph* g : sheet->Plots()) {
        const double one = MedianMs([&] { g->Redraw(); });
        std::printf("    %-45s %6.1f ms\n", g->title.c_str(), one);
    }
    std::printf("page of %zu plots:        %8.1f ms   one point pass %8.1f ms   ratio %.2f (goal <= 2)\n",
                sheet->Plots().size(), page, onePass, page / onePass);
    return 0;
}
