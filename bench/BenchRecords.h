#pragma once
// Records of an in-process benchmark: a data file loaded whole, or made-up hits.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <random>
#include <span>
#include <vector>

#include "datafiles/LMDataSet.h"

namespace ae::bench {

// n hits on 16 channels, up to maxGapTicks apart, with plausible features.
inline std::vector<LMShortHit> MadeHits(std::size_t n, std::uint32_t maxGapTicks) {
    std::vector<LMShortHit> v(n);
    std::mt19937 rng(7);
    std::uint64_t t = 0;
    for (auto& h : v) {
        t += 1 + rng() % maxGapTicks;
        h.kind = kHit;
        h.time = AETime::FromTicks(t);
        h.channel = static_cast<std::uint8_t>(1 + rng() % 16);
        h.amplitude = static_cast<std::uint8_t>(40 + rng() % 60);
        h.energy = static_cast<std::uint16_t>(rng() % 2000);
        h.counts = static_cast<std::uint16_t>(rng() % 500);
        h.duration = rng() % 5000;
        h.riseTime = static_cast<std::uint16_t>(rng() % 500);
    }
    return v;
}

struct BenchRecords {
    LMDataSet dataSet;
    std::vector<LMShortHit> made;
    std::span<LMShortHit> records;
};

// "PROGRAM FILE" loads the file, "PROGRAM -n N" makes N hits. Returns 0, or the exit status
// after a message on stderr.
inline int RecordsFromArgs(int argc, char** argv, const char* program, std::uint32_t maxGapTicks,
                           BenchRecords& out) {
    if (argc == 3 && std::strcmp(argv[1], "-n") == 0) {
        out.made = MadeHits(std::strtoull(argv[2], nullptr, 10), maxGapTicks);
        out.records = out.made;
        return 0;
    }
    if (argc == 2) {
        try {
            LoadDataSet(out.dataSet, argv[1]);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        out.records = out.dataSet.Records();
        return 0;
    }
    std::fprintf(stderr, "usage: %s FILE | %s -n N\n", program, program);
    return 2;
}

}  // namespace ae::bench
