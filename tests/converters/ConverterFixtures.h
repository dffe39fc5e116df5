#pragma once
// Source files of the two converters built byte by byte, and a plain reader of the DiSP
// messages they write.
#include <cstring>
#include <string>
#include <vector>

#include "TestBytes.h"

namespace ae::test {

inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.v[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b.v[at] = static_cast<std::uint8_t>(v);
    b.v[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// A-Line PCI header with one channel record (index 0 … 127 share it through `indexes`):
// gain 0 dB, d_ADC 1 µV, Freq1 1000, DevType 0, so amplitude = 20·log10(raw) and
// energy = 10·log10(E).
inline Bytes ALineHeader(const std::string& objectName, std::int32_t startTime,
                         const std::vector<std::uint32_t>& indexes = {0, 5}) {
    Bytes b;
    b.zeros(3960);
    Put32(b, 12, 0xAA01);
    std::memcpy(&b.v[104], objectName.data(), objectName.size());
    Put32(b, 1896, static_cast<std::uint32_t>(startTime));
    const auto config = static_cast<std::uint32_t>(1168 * indexes.size());
    b.le32(0x1515CFCF).le32(1).le32(0).le32(0).zeros(80).le32(1).le32(config);
    b.le32(1).le32(0).le32(config);  // block table: channel records at offset 0
    for (std::uint32_t index : indexes) {
        const std::size_t at = b.size();
        b.zeros(1168);
        Put32(b, at, index);
        float dAdc = 1.0f;
        std::uint32_t bits = 0;
        std::memcpy(&bits, &dAdc, 4);
        Put32(b, at + 96, bits);
        Put16(b, at + 360, 1000);
    }
    return b;
}

struct ALineHitFields {
    std::int32_t seconds;
    std::uint32_t micros;
    std::uint16_t channel, amplitude, duration, extension, rise, counts, e24, e26, e28;
};

// A record with the 30 data bytes of a time-bearing record.
inline Bytes ALineRecord(std::uint16_t type, const ALineHitFields& h) {
    return Bytes{}.le16(type).le16(30).le32(static_cast<std::uint32_t>(h.seconds)).le32(h.micros)
        .le16(h.channel).le16(h.amplitude).le16(h.duration).le16(h.extension).le16(h.rise)
        .le16(0).le16(h.counts).le16(0).le16(h.e24).le16(h.e26).le16(h.e28);
}

// Spartan 3000 header: record count, date text (17 bytes at 21), label.
inline Bytes SpartanHeader(std::uint32_t count, const std::string& date, const std::string& label) {
    Bytes b;
    b.zeros(512);
    Put32(b, 0, count);
    b.v[20] = 10;  // the length byte, tested as text by the format test
    std::memcpy(&b.v[21], date.data(), std::min<std::size_t>(date.size(), 17));
    std::memcpy(&b.v[40], "3.10A ", 6);
    b.v[46] = static_cast<std::uint8_t>(label.size());
    std::memcpy(&b.v[47], label.data(), label.size());
    return b;
}

// A 32-byte Spartan record of the given code whose other bytes count up from `seed`.
inline Bytes SpartanRecord(std::uint8_t code, std::uint8_t seed) {
    Bytes b;
    b.u8(code);
    for (int i = 1; i < 32; ++i) b.u8(static_cast<std::uint8_t>(seed + i));
    return b;
}

struct DispMessage {
    int id;
    std::vector<std::uint8_t> body;  // after the ID
};

// Splits a DiSP file into its messages (test-side parser, independent of the reader).
inline std::vector<DispMessage> DispMessages(const std::vector<std::uint8_t>& f) {
    std::vector<DispMessage> out;
    for (std::size_t c = 0; c + 3 <= f.size();) {
        const std::size_t len = f[c] | f[c + 1] << 8;
        if (len == 0 || c + 2 + len > f.size()) break;
        out.push_back({f[c + 2], std::vector<std::uint8_t>(f.begin() + static_cast<std::ptrdiff_t>(c + 3),
                                                           f.begin() + static_cast<std::ptrdiff_t>(c + 2 + len))});
        c += 2 + len;
    }
    return out;
}

inline std::vector<int> Ids(const std::vector<DispMessage>& m) {
    std::vector<int> ids;
    for (const auto& x : m) ids.push_back(x.id);
    return ids;
}

inline std::uint64_t TicksOf(const DispMessage& m) {
    std::uint64_t t = 0;
    for (int i = 5; i >= 0; --i) t = t << 8 | m.body.at(static_cast<std::size_t>(i));
    return t;
}

inline std::string TextOf(const DispMessage& m) { return std::string(m.body.begin(), m.body.end()); }

}  // namespace ae::test
