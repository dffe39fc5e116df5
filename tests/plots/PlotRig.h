#pragma once
// Plots on their own: an analysis document with a small DiSP data set built byte by byte, the
// rig standing in for the page control as its view. One cell of 200 × 150 pixels by default;
// with scale factor 1 the data area is columns 55..180 and rows 25..115.
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "DispFixture.h"
#include "TestBytes.h"
#include "evaluation/ATestSetup.h"
#include "plots/TLMGraph.h"
#include "plots/TLMLineGraph.h"
#include "plots/TLMPointGraph.h"
#include "plots/TPlotContext.h"
#include "selection/TCommonData.h"
#include "shell/AOptions.h"
#include "shell/AProtocol.h"
#include "shell/LangText.h"
#include "shell/ScriptedPrompt.h"

namespace ae::test {

// Plot tests read the English texts and keep the timing lines off stderr.
inline void UseEnglishQuietly() {
    SetLanguageFile(kLangFileEnglish);
    SetPerfLogEcho(false);
}

inline constexpr int kLeft = 55, kTop = 25, kRight = 180, kBottom = 115;

struct PlotRig : AAnalysisView {
    ScriptedPrompt prompt;
    AAnalysisDoc doc{prompt};
    AOptions& options = doc.Options();
    ATestSetup& setup = doc.Setup();
    TCommonData& common = doc.Selection();
    AProtocol& protocol = doc.Protocol();
    LMDataSet& ds = doc.DataSet();
    TPlotContext ctx = ContextOf(doc);
    TempDir dir;
    std::vector<TLMGraph*> list;
    std::vector<TLMGraph*> made;  // every plot of Make, for the document's time ranges
    int timeRangeCalls = 0;
    QWidget host;  // owns the plots; destroyed before everything they use

    explicit PlotRig(int width = 200, int height = 150, int cols = 1, int rows = 1) {
        doc.AddView(*this);
        ctx.gridCols = cols;
        ctx.gridRows = rows;
        common.pageWidth = width;
        common.pageHeight = height;
        common.cellWidth = width / cols;
        common.cellHeight = height / rows;
        options.colorScheme = 3;  // white on black
        options.viewType = 1;
        options.pointSize = 1;
        options.showGrid = false;
        options.showTimeMarks = false;
        setup.showHolds = false;
        list.assign(static_cast<std::size_t>(cols * rows), nullptr);
    }

    ~PlotRig() override { doc.RemoveView(*this); }
    void SetTimeRangeAll(std::int32_t from, std::int32_t to) override {
        ++timeRangeCalls;
        for (TLMGraph* g : made) g->SetTimeRange(from, to);
    }
    void RedrawAll() override {
        for (TLMGraph* g : made) g->MarkDirty();
    }

    void Load(const std::vector<DispHit>& hits) { LoadBytes(ds, dir, DispFile(hits)); }
    void Load(const Bytes& bytes) { LoadBytes(ds, dir, bytes); }

    template <class G>
    G* Make(std::int32_t xPar, std::uint32_t xMin, std::uint32_t xMax, std::int32_t yPar, std::uint32_t yMin,
            std::uint32_t yMax, bool xLog = false, bool yLog = false, TRect cell = {0, 0, 1, 1}) {
        auto* g = new G(&host, ctx, &list, 0);
        g->SetScaleFactor(1.0);
        DiagramDesc d;
        d.pl = cell.left, d.pt = cell.top, d.pr = cell.right, d.pb = cell.bottom;
        d.xPar = xPar, d.xMin = xMin, d.xMax = xMax, d.xLog = xLog;
        d.yPar = yPar, d.yMin = yMin, d.yMax = yMax, d.yLog = yLog;
        g->Configure(d);
        g->Layout();
        made.push_back(g);
        return g;
    }
    // Counts on x (0..125) and energy on y (0..90): one pixel per unit; a hit of counts c and
    // energy e lands on (55 + c, 115 - e).
    TLMPointGraph* CountsEnergy() { return Make<TLMPointGraph>(kParCounts, 0, 125, kParEnergy, 0, 90); }
};

inline QRgb Px(const TLMGraph* g, int x, int y) { return g->image.pixel(x, y) & 0xFFFFFFu; }

// Pixels of one colour inside the data area.
inline int CountInArea(const TLMGraph* g, QRgb colour) {
    int n = 0;
    for (int y = kTop; y <= kBottom; ++y)
        for (int x = kLeft; x <= kRight; ++x) n += Px(g, x, y) == colour;
    return n;
}

// The i-th hit record of the data set (the file's setup records come first).
inline LMShortHit& HitRecord(LMDataSet& ds, int i) {
    for (LMShortHit& r : ds.Records())
        if (r.kind == kHit && i-- == 0) return r;
    throw std::out_of_range("no such hit");
}

inline DispHit At(unsigned counts, unsigned energy, unsigned channel = 1, std::uint64_t ticks = 0) {
    DispHit h;
    h.counts = counts;
    h.energy = energy;
    h.channel = channel;
    h.ticks = ticks;
    return h;
}

// Hits of channels 1..3 on and next to every `edge` ticks (the width of a bin or column) up to
// 140 of them, and 6000 more spread over 0..110 s with amplitudes 0..99; in time order or
// shuffled.
inline std::vector<DispHit> HitsAtTimeEdges(double edge, bool shuffled) {
    std::vector<DispHit> hits;
    for (int k = 0; k <= 140; ++k)
        for (int d = -2; d <= 2; ++d) {
            const auto at = static_cast<std::int64_t>(k * edge) + d;
            if (at >= 0) hits.push_back(At(1, 1, 1 + static_cast<unsigned>(k % 3), static_cast<std::uint64_t>(at)));
        }
    std::uint64_t seed = 99;
    for (int i = 0; i < 6000; ++i) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        hits.push_back(At(1, 1, 1 + static_cast<unsigned>(i % 3), (seed >> 20) % (110 * 4000000u)));
        hits.back().amplitude = static_cast<std::uint8_t>((seed >> 8) % 100);
    }
    if (!shuffled) std::sort(hits.begin(), hits.end(), [](const DispHit& a, const DispHit& b) { return a.ticks < b.ticks; });
    return hits;
}

}  // namespace ae::test
