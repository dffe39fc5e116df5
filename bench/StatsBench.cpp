// The statistics computation over 8 frames that together hold every hit once, against a bare
// loop that adds each framed hit's six parameters to six sums; also the computation kept on
// one thread.
//   bench_stats FILE     the hits of a data file (frames: 8 equal time slices)
//   bench_stats -n N     N hits made in memory
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BenchRecords.h"
#include "datafiles/LMDataSet.h"
#include "evaluation/ATestStat.h"

namespace {

using Clock = std::chrono::steady_clock;

// Frame slot of each hit: 8 equal slices of the time range.
void MarkSlices(std::span<ae::LMShortHit> recs) {
    std::uint64_t last = 1;
    for (const auto& h : recs)
        if (h.IsHit()) last = std::max(last, h.time.Ticks());
    for (auto& h : recs)
        if (h.IsHit()) h.frames = static_cast<std::uint16_t>(1u << std::min<std::uint64_t>(h.time.Ticks() * 8 / (last + 1), 7));
}

volatile std::uint64_t sink;

double Bare(std::span<const ae::LMShortHit> recs) {
    const auto t0 = Clock::now();
    std::uint64_t s[6] = {};
    for (const auto& h : recs) {
        if (!h.IsHit() || h.IsDeleted() || h.frames == 0) continue;
        s[0] += h.amplitude;
        s[1] += h.energy;
        s[2] += h.counts;
        s[3] += h.duration;
        s[4] += h.riseTime;
        s[5] += ae::StatFrequency(h);
    }
    const double sec = std::chrono::duration<double>(Clock::now() - t0).count();
    sink = s[0] + s[1] + s[2] + s[3] + s[4] + s[5];
    return sec;
}

double Stats(std::span<const ae::LMShortHit> recs, unsigned threads, double& tableSec, std::size_t& tableBytes) {
    const auto t0 = Clock::now();
    ae::ATestStat stat(ae::ATestSetup{}, ae::ChannelMask::All());
    ae::ComputeStatistics(stat, recs, 0xFF, false, threads);
    const double sec = std::chrono::duration<double>(Clock::now() - t0).count();
    const auto t1 = Clock::now();
    std::ostringstream out;
    stat.WriteAmplitudeTable(out);
    stat.WriteStatisticTable(out);
    stat.WriteLocDynTable(out);
    stat.WriteHoldsTable(out);
    stat.WriteMonpacTable(out);
    tableSec = std::chrono::duration<double>(Clock::now() - t1).count();
    tableBytes = out.str().size();
    return sec;
}

}  // namespace

int main(int argc, char** argv) {
    ae::bench::BenchRecords input;
    if (const int status = ae::bench::RecordsFromArgs(argc, argv, "bench_stats", 4000, input)) return status;
    const std::span<ae::LMShortHit> recs = input.records;
    MarkSlices(recs);
    std::size_t hits = 0;
    for (const auto& h : recs) hits += h.IsHit();

    // Medians of five interleaved runs of each: the bare loop, the computation as the
    // programs run it (threads as many as pay) and on one thread.
    std::vector<double> bares, statss, serials, tables;
    std::size_t bytes = 0, serialBytes = 0;
    for (int run = 0; run < 5; ++run) {
        bares.push_back(Bare(recs));
        double t = 0;
        statss.push_back(Stats(recs, 0, t, bytes));
        tables.push_back(t);
        serials.push_back(Stats(recs, 1, t, serialBytes));
    }
    const auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double bare = median(bares), stats = median(statss), serial = median(serials), table = median(tables);
    std::printf("hits=%zu bare=%.4fs stats=%.4fs ratio=%.1f (goal <= 25) one-thread=%.4fs ratio=%.1f "
                "tables=%.4fs (%zu bytes)\n",
                hits, bare, stats, stats / bare, serial, serial / bare, table, bytes);
    return 0;
}
