// Frame application, grouping and the event scan on a whole data set, each against a bare
// loop over the same records in the same run.
//   bench_selection FILE     the records of a data file
//   bench_selection -n N     N hits made in memory
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <span>
#include <vector>

#include "BenchRecords.h"
#include "datafiles/LMDataSet.h"
#include "selection/EventScan.h"
#include "selection/TCommonData.h"

namespace {

using Clock = std::chrono::steady_clock;
using ae::LMShortHit;

volatile std::uint64_t sink;

// Median of five runs; the records' selection bits are reset before each.
double MedianOf(std::span<LMShortHit> recs, const std::function<void()>& pass) {
    std::vector<double> v;
    for (int run = 0; run < 5; ++run) {
        for (auto& h : recs) h.frames = 0, h.status = 0;
        const auto t0 = Clock::now();
        pass();
        v.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Reads kind and status of every record and writes a bit into the hits that carry none.
void BareMark(std::span<LMShortHit> recs) {
    std::uint64_t n = 0;
    for (auto& h : recs) {
        if (h.kind != ae::kHit || h.status != 0) continue;
        h.frames = static_cast<std::uint16_t>(h.frames | (h.amplitude & 1));
        n += h.frames;
    }
    sink = n;
}

// An amplitude histogram of the hits that are not deleted, with or without the event scan.
void Histogram(std::span<const LMShortHit> recs, bool events) {
    std::uint64_t bins[256] = {};
    ae::EventScan scan(5000, 20000);
    for (const auto& h : recs) {
        if (h.kind != ae::kHit || (h.status & ae::kStatusDeleted) != 0) continue;
        bins[h.amplitude] += events ? scan.Next(h) == ae::kFirstHit : 1;
    }
    std::uint64_t s = 0;
    for (auto b : bins) s += b;
    sink = s;
}

}  // namespace

int main(int argc, char** argv) {
    ae::bench::BenchRecords input;
    if (const int status = ae::bench::RecordsFromArgs(argc, argv, "bench_selection", 40000, input)) return status;
    const std::span<ae::LMShortHit> recs = input.records;
    std::size_t hits = 0;
    double tEnd = 0;
    for (const auto& h : recs) {
        hits += h.IsHit();
        if (h.IsHit())
            tEnd = std::max(tEnd, static_cast<double>(h.time.Ticks()) / ae::kTicksPerSecond);
    }

    ae::TFrame frame;  // the middle half of the time range, amplitude 50..80 dB
    frame.xParam = ae::kParTime;
    frame.yParam = ae::kParAmplitude;
    frame.xMin = tEnd / 4;
    frame.xMax = tEnd * 3 / 4;
    frame.yMin = 50;
    frame.yMax = 80;
    ae::SelectionCounters c;

    const double bare = MedianOf(recs, [&] { BareMark(recs); });
    const double apply = MedianOf(recs, [&] { ae::ApplyFrame(recs, c, 0, frame, false); });
    const double applyEvents = MedianOf(recs, [&] {
        ae::ApplyFrame(recs, c, 0, frame, true, {}, ae::EventWindow::FromMicroseconds(5000, 20000));
    });
    const double group = MedianOf(recs, [&] {
        for (std::size_t i = 0; i < recs.size(); i += 3) recs[i].frames = 1;
        ae::GroupHits(recs, c, 1, ae::kGroupOr);
    });
    const double groupPrep = MedianOf(recs, [&] {
        for (std::size_t i = 0; i < recs.size(); i += 3) recs[i].frames = 1;
    });
    const double plain = MedianOf(recs, [&] { Histogram(recs, false); });
    const double scanned = MedianOf(recs, [&] { Histogram(recs, true); });

    std::printf("records=%zu hits=%zu\n", recs.size(), hits);
    std::printf("bare loop            %.4fs\n", bare);
    std::printf("apply frame          %.4fs  ratio %.2f (goal <= 2)\n", apply, apply / bare);
    std::printf("apply frame, events  %.4fs  ratio %.2f, to apply frame %.2f (goal <= 1.5)\n",
                applyEvents, applyEvents / bare, applyEvents / apply);
    std::printf("group OR             %.4fs  ratio %.2f (goal <= 2)\n", group - groupPrep,
                (group - groupPrep) / bare);
    std::printf("histogram            %.4fs\n", plain);
    std::printf("histogram + events   %.4fs  ratio %.2f (goal <= 1.5)\n", scanned, scanned / plain);
    return 0;
}
