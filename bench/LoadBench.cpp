// Loading a data file against a near-limit reference loop: 1 MiB blocks read into a
// page-aligned buffer, each record's fixed layout decoded inline into one anonymous mapping
// whose pages a helper thread makes present ahead of the writes, as the project's loader does.
//   bench_load load FILE            LoadDataSet; prints seconds, records and peak memory
//   bench_load ref-disp FILE N      reference for DiSP messages (N records)
//   bench_load ref-spartan FILE N   reference for Spartan 3000 records (N records)
//   bench_load warm MIB             touches MIB of memory and ends: run before a timed run
// On a virtual machine the host backs a page of the guest at its first touch after the guest
// gave it back, at up to ten times the cost of clearing it (416 MB took 0.05 to 0.7 s here);
// the pages a process has just freed are backed, and the next process takes them first.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/Platform.h"
#include "datafiles/BlockIO.h"
#include "datafiles/LMDataSet.h"

namespace {

using Clock = std::chrono::steady_clock;

long PeakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Processor seconds (user and system) of the process so far: what the other users of the
// machine disturb least.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

// The store of a near-limit loader: one anonymous mapping sized once, huge pages advised;
// pages stay untouched until written or made present ahead of the writes (ae::PagesAhead).
struct Store {
    ae::LMShortHit* at = nullptr;
    std::size_t bytes = 0;
    explicit Store(std::size_t n) : bytes(std::max<std::size_t>(n, 1) * sizeof(ae::LMShortHit)) {
        void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) std::abort();
        madvise(m, bytes, MADV_HUGEPAGE);
        at = static_cast<ae::LMShortHit*>(m);
    }
    ~Store() { munmap(at, bytes); }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
};

constexpr std::size_t kBlock = 1u << 20;
// Room before the page-aligned block for the tail of a message cut by a block end.
constexpr std::size_t kCarry = 64u << 10;

struct Blocks {
    int fd = -1;
    std::uint8_t* base = nullptr;  // kCarry + kBlock bytes, page-aligned
    explicit Blocks(const char* path) : fd(open(path, O_RDONLY)) {
        base = static_cast<std::uint8_t*>(std::aligned_alloc(4096, kCarry + kBlock));
    }
    ~Blocks() {
        if (fd >= 0) close(fd);
        std::free(base);
    }
    Blocks(const Blocks&) = delete;
    Blocks& operator=(const Blocks&) = delete;
    // One 1 MiB read into the aligned block (short only at the end of the file).
    std::size_t Read(std::uint8_t* to) {
        std::size_t got = 0;
        while (got < kBlock) {
            const ssize_t r = read(fd, to + got, kBlock - got);
            if (r <= 0) break;
            got += static_cast<std::size_t>(r);
        }
        return got;
    }
};

std::size_t CountHits(const ae::LMShortHit* out, std::size_t n) {
    std::size_t hits = 0;
    for (std::size_t k = 0; k < n; ++k) hits += out[k].kind == ae::kHit;
    return hits;
}

std::size_t RefDisp(const char* path, std::size_t n) {
    Blocks in(path);
    if (in.fd < 0 || !in.base) return 0;
    Store store(n);
    ae::PagesAhead ahead(store.at, store.bytes, ae::kStorePagesAhead);
    ae::LMShortHit* out = store.at;
    std::uint8_t* const block = in.base + kCarry;
    const std::uint8_t* p = block;
    const std::uint8_t* end = block;
    std::size_t i = 0;
    bool eof = false;
    while (i < n) {
        if (end - p < 2 || end - p < 2 + ae::le16(p)) {
            if (eof) break;
            // Keep the cut message just before the block, then read the next block.
            const std::size_t left = static_cast<std::size_t>(end - p);
            if (left > kCarry) break;
            std::memmove(block - left, p, left);
            ahead.Reached(i * sizeof(ae::LMShortHit));
            const std::size_t got = in.Read(block);
            eof = got < kBlock;
            p = block - left;
            end = block + got;
            continue;
        }
        const unsigned len = ae::le16(p);
        const std::uint8_t* m = p + 2;
        ae::LMShortHit& r = out[i++];
        r.kind = ae::kOther;
        if (m[0] == 1 && len >= 19) {
            r.kind = ae::kHit;
            r.time = ae::AETime::FromBytes(m + 1);
            r.channel = m[7];
            r.riseTime = ae::le16(m + 8);
            r.countsToPeak = ae::le16(m + 10);
            r.counts = ae::le16(m + 12);
            r.energy = ae::le16(m + 14);
            r.duration = ae::le32(m + 16);
            r.amplitude = m[20];
        } else if ((m[0] == 2 || m[0] == 3) && len >= 10) {
            r.kind = ae::kParametric;
            r.time = ae::AETime::FromBytes(m + 1);
            r.parametric = ae::le16(m + 8);
        }
        p += 2 + len;
    }
    return CountHits(out, i);
}

std::size_t RefSpartan(const char* path, std::size_t n) {
    Blocks in(path);
    if (in.fd < 0 || !in.base) return 0;
    Store store(n);
    ae::PagesAhead ahead(store.at, store.bytes, ae::kStorePagesAhead);
    ae::LMShortHit* out = store.at;
    std::uint8_t* const block = in.base + kCarry;
    // The 512-byte header, then whole 32-byte records in every 1 MiB block.
    if (lseek(in.fd, 512, SEEK_SET) != 512) return 0;
    std::size_t i = 0, got;
    while (i < n && (got = in.Read(block)) >= 32) {
        ahead.Reached(i * sizeof(ae::LMShortHit));
        for (std::size_t at = 0; at + 32 <= got && i < n; at += 32) {
            const std::uint8_t* p = block + at;
            ae::LMShortHit& r = out[i++];
            r.kind = p[0] == 1 ? ae::kHit : ae::kOther;
            r.time = ae::AETime::FromBytes(p + 1);
            r.channel = p[7];
            r.riseTime = ae::le16(p + 12);
            r.countsToPeak = ae::le16(p + 14);
            r.counts = ae::le16(p + 16);
            r.energy = ae::le16(p + 18);
            r.duration = ae::le32(p + 20);
            r.amplitude = p[24];
            r.parametric = (ae::le16(p + 27) - 2000) / 200.0f;
        }
    }
    return CountHits(out, i);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_load load|ref-disp|ref-spartan FILE [N] | warm MIB\n");
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "warm") {
        const Store store(std::strtoull(argv[2], nullptr, 10) * (std::size_t{1} << 20) / sizeof(ae::LMShortHit));
        auto* bytes = reinterpret_cast<volatile unsigned char*>(store.at);
        for (std::size_t i = 0; i < store.bytes; i += 4096) bytes[i] = 1;
        return 0;
    }
    const char* path = argv[2];
    const std::size_t n = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 0;
    const auto t0 = Clock::now();
    const double c0 = CpuSeconds();
    std::size_t records = 0, hits = 0;
    if (mode == "load") {
        ae::LMDataSet ds;
        ae::LoadDataSet(ds, path);
        records = ds.RecordCount();
        hits = ds.hitCount;
    } else if (mode == "ref-disp") {
        hits = RefDisp(path, n);
        records = n;
    } else if (mode == "ref-spartan") {
        hits = RefSpartan(path, n);
        records = n;
    } else {
        return 2;
    }
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = CpuSeconds() - c0;
    std::printf("%s seconds=%.4f cpu=%.4f records=%zu hits=%zu peak_kib=%ld\n", mode.c_str(), s, cpu, records,
                hits, PeakKiB());
    return 0;
}
