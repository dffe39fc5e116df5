// The statistics computation over 8 frames that together hold every hit once, against a bare
// loop that adds each framed hit's six parameters to six sums.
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

#include "datafiles/LMDataSet.h"
#include "evaluation/ATestStat.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<ae::LMShortHit> MadeHits(std::size_t n) {
    std::vector<ae::LMShortHit> v(n);
    std::mt19937 rng(7);
    std::uint64_t t = 0;
    for (auto& h : v) {
        t += 1 + rng() % 4000;  // up to 1 ms apart
        h.kind = ae::kHit;
        h.time = ae::AETime::FromTicks(t);
        h.channel = static_cast<std::uint8_t>(1 + rng() % 16);
        h.amplitude = static_cast<std::uint8_t>(40 + rng() % 60);
        h.energy = static_cast<std::uint16_t>(rng() % 2000);
        h.counts = static_cast<std::uint16_t>(rng() % 500);
        h.duration = rng() % 5000;
        h.riseTime = static_cast<std::uint16_t>(rng() % 500);
    }
    return v;
}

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

double Stats(std::span<const ae::LMShortHit> recs, double& tableSec, std::size_t& tableBytes) {
    const auto t0 = Clock::now();
    ae::ATestStat stat(ae::ATestSetup{}, ae::ChannelMask::All());
    ae::ComputeStatistics(stat, recs, 0xFF, false);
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
    ae::LMDataSet ds;
    std::vector<ae::LMShortHit> made;
    std::span<ae::LMShortHit> recs;
    if (argc == 3 && std::strcmp(argv[1], "-n") == 0) {
        made = MadeHits(std::strtoull(argv[2], nullptr, 10));
        recs = made;
    } else if (argc == 2) {
        try {
            ae::LoadDataSet(ds, argv[1]);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        recs = ds.Records();
    } else {
        std::fprintf(stderr, "usage: bench_stats FILE | bench_stats -n N\n");
        return 2;
    }
    MarkSlices(recs);
    std::size_t hits = 0;
    for (const auto& h : recs) hits += h.IsHit();

    double bare = 1e9, stats = 1e9, table = 0;
    std::size_t bytes = 0;
    for (int run = 0; run < 5; ++run) {
        bare = std::min(bare, Bare(recs));
        double t = 0;
        stats = std::min(stats, Stats(recs, t, bytes));
        table = t;
    }
    std::printf("hits=%zu bare=%.4fs stats=%.4fs ratio=%.1f (goal <= 25) tables=%.4fs (%zu bytes)\n", hits,
                bare, stats, stats / bare, table, bytes);
    return 0;
}
