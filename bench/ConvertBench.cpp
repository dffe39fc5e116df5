// The converters' kernels and the yardstick of the whole conversion.
//   bench_convert                          DiSP hit messages from Spartan 3000 records and from
//                                          A-Line values, written through the block writer to
//                                          /dev/null (Google Benchmark)
//   bench_convert copy SRC DST BYTES       the near-limit loop of a conversion: SRC read in
//                                          1 MiB blocks into a page-aligned buffer, the first
//                                          BYTES of it written to DST the way the converters
//                                          write (temporary file, pages handed to the disk
//                                          during the run, sync, rename, folder sync)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/AtomicFile.h"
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

bool WriteAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

int Copy(const char* src, const char* dst, unsigned long long bytes) {
    constexpr std::size_t kBlock = 1u << 20;
    const int in = ::open(src, O_RDONLY | O_CLOEXEC);
    if (in < 0) return 1;
    std::unique_ptr<char, decltype(&std::free)> buf(static_cast<char*>(std::aligned_alloc(4096, kBlock)), &std::free);
    ae::AtomicFile out(dst);
    bool ok = out.IsOpen();
    if (ok) out.StartWriteBack();
    while (ok && bytes > 0) {
        const ssize_t n = ::read(in, buf.get(), kBlock);
        if (n <= 0) break;
        const std::size_t take = static_cast<std::size_t>(n) < bytes ? static_cast<std::size_t>(n) : bytes;
        ok = WriteAll(out.Descriptor(), buf.get(), take);
        bytes -= take;
    }
    ::close(in);
    return ok && out.Commit() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "copy") == 0) {
        if (argc != 5) {
            std::fprintf(stderr, "usage: bench_convert copy SRC DST BYTES\n");
            return 2;
        }
        return Copy(argv[2], argv[3], std::strtoull(argv[4], nullptr, 10));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
