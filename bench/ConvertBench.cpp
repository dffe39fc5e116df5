// DiSP hit messages from Spartan 3000 records and from A-Line values, written through the
// block writer to /dev/null.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>

#include "converters/DispWriter.h"

namespace {

void BM_SpartanHit(benchmark::State& state) {
    std::FILE* sink = std::fopen("/dev/null", "wb");
    ae::BlockIO out(sink);
    std::array<std::uint8_t, 32> rec{};
    rec[0] = 1;
    for (auto _ : state) {
        ++rec[1];
        ae::EDHit::FromSpartan(rec.data()).Write(out);
    }
    out.Flush();
    std::fclose(sink);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpartanHit);

void BM_ALineHit(benchmark::State& state) {
    std::FILE* sink = std::fopen("/dev/null", "wb");
    ae::BlockIO out(sink);
    ae::EDHit::Values v;
    v.channel = 3;
    v.riseTime = 120;
    v.counts = 33;
    v.energy = 30.4;
    v.duration = 1500;
    v.amplitude = 60.1;
    v.threshold = 50;
    for (auto _ : state) {
        v.timeSeconds += 0.001;
        ae::EDHit::FromValues(v).Write(out);
    }
    out.Flush();
    std::fclose(sink);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ALineHit);

}  // namespace

BENCHMARK_MAIN();
