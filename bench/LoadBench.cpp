// Loading a data file against a reference loop that reads the file in 1 MiB blocks and
// decodes each record's fixed layout into a presized array.
//   bench_load load FILE            LoadDataSet; prints seconds, records and peak memory
//   bench_load ref-disp FILE N      reference for DiSP messages (N records)
//   bench_load ref-spartan FILE N   reference for Spartan 3000 records (N records)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "datafiles/BlockIO.h"
#include "datafiles/LMDataSet.h"

namespace {

using Clock = std::chrono::steady_clock;

long PeakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Presized, untouched until written: like the loader's record store.
ae::LMShortHit* Presized(std::size_t n) {
    return static_cast<ae::LMShortHit*>(std::calloc(n ? n : 1, sizeof(ae::LMShortHit)));
}

std::size_t RefDisp(const char* path, std::size_t n) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    ae::LMShortHit* out = Presized(n);
    std::vector<std::uint8_t> buf(1u << 20);
    std::size_t have = 0, at = 0, i = 0;
    for (;;) {
        if (have - at < 50002) {
            std::memmove(buf.data(), buf.data() + at, have - at);
            have -= at;
            at = 0;
            const std::size_t got = std::fread(buf.data() + have, 1, buf.size() - have, f);
            have += got;
            if (have < 2) break;
        }
        const std::uint8_t* p = buf.data() + at;
        const unsigned len = ae::le16(p);
        if (at + 2 + len > have || i >= n) break;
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
        at += 2 + len;
    }
    std::fclose(f);
    std::size_t hits = 0;
    for (std::size_t k = 0; k < i; ++k) hits += out[k].kind == ae::kHit;
    std::free(out);
    return hits;
}

std::size_t RefSpartan(const char* path, std::size_t n) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    ae::LMShortHit* out = Presized(n);
    std::vector<std::uint8_t> buf(1u << 20);
    std::fseek(f, 512, SEEK_SET);
    std::size_t i = 0, got;
    while (i < n && (got = std::fread(buf.data(), 1, buf.size(), f)) >= 32) {
        for (std::size_t at = 0; at + 32 <= got && i < n; at += 32) {
            const std::uint8_t* p = buf.data() + at;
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
    std::fclose(f);
    std::size_t hits = 0;
    for (std::size_t k = 0; k < i; ++k) hits += out[k].kind == ae::kHit;
    std::free(out);
    return hits;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_load load|ref-disp|ref-spartan FILE [N]\n");
        return 2;
    }
    const std::string mode = argv[1];
    const char* path = argv[2];
    const std::size_t n = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 0;
    const auto t0 = Clock::now();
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
    std::printf("%s seconds=%.4f records=%zu hits=%zu peak_kib=%ld\n", mode.c_str(), s, records,
                hits, PeakKiB());
    return 0;
}
