#pragma once
// Small DiSP-family files built byte by byte: a product definition, a hardware setup whose
// hit definition carries rise time, counts to peak, counts, energy, duration, amplitude and
// one parametric, then the records.
#include <cstdint>
#include <string>
#include <vector>

#include "TestBytes.h"
#include "datafiles/LMDataSet.h"

namespace ae::test {

struct DispHit {
    std::uint64_t ticks = 0;
    unsigned channel = 1;
    unsigned amplitude = 50;
    unsigned rise = 10;
    unsigned counts = 5;
    unsigned energy = 7;
    std::uint32_t duration = 100;
    unsigned countsToPeak = 2;
    unsigned parametric = 0;
};

inline Bytes DispHeader() {
    Bytes b;
    const std::string product = "DiSP test 1.0";
    b.le16(static_cast<unsigned>(1 + 1 + 2 + product.size())).u8(41).u8(0).le16(1).text(product);
    Bytes def;  // ID 5: 6 CHIDs, one parametric (number 1)
    def.u8(5).u8(6).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(1).u8(1);
    Bytes setup;
    setup.u8(42).u8(0).le16(1).le16(static_cast<unsigned>(def.size())).append(def);
    b.le16(static_cast<unsigned>(setup.size())).append(setup);
    return b;
}

inline Bytes& DispHitMessage(Bytes& b, const DispHit& h) {
    // ID, time, channel, 13 feature bytes, 3 parametric bytes
    b.le16(24).u8(1).aeTime(h.ticks).u8(h.channel);
    b.le16(h.rise).le16(h.countsToPeak).le16(h.counts).le16(h.energy).le32(h.duration).u8(h.amplitude);
    b.u8(1).le16(h.parametric);
    return b;
}

inline Bytes& DispParametric(Bytes& b, std::uint64_t ticks, unsigned value) {
    return b.le16(10).u8(2).aeTime(ticks).u8(1).le16(value);
}

inline Bytes& DispTimeMark(Bytes& b, std::uint64_t ticks) { return b.le16(7).u8(211).aeTime(ticks); }

inline Bytes DispFile(const std::vector<DispHit>& hits) {
    Bytes b = DispHeader();
    for (const auto& h : hits) DispHitMessage(b, h);
    return b;
}

inline constexpr std::uint64_t kTicksPerUs = 4;
inline constexpr std::uint64_t Us(std::uint64_t us) { return us * kTicksPerUs; }

// Writes bytes to a file in dir and loads it.
inline void LoadBytes(LMDataSet& ds, const TempDir& dir, const Bytes& bytes,
                      const std::string& name = "fixture.dta") {
    const std::string path = dir.File(name);
    WriteFile(path, bytes.v);
    LoadDataSet(ds, path);
}

}  // namespace ae::test
