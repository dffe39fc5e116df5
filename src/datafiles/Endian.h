/*
 * Turns little-endian byte sequences into integers and back through two templates, which the named
 * 16-bit and 32-bit functions wrap for code that handles file records. The machine's byte order is
 * settled at compile time.
 */
#pragma once
// Little-endian fields in byte buffers; one load or store on a little-endian machine.
#include <bit>
#include <cstdint>
#include <cstring>

namespace ae {

template <typename T>
inline T LoadLE(const std::uint8_t* p) {
    T v;
    if constexpr (std::endian::native == std::endian::little) {
        // memcpy keeps loads from odd addresses valid, which a pointer cast would not.
        std::memcpy(&v, p, sizeof v);
    } else {
        v = 0;
        // Bytes 01 AA 00 00 give 0xAA01 as a 32-bit value, the first byte being the lowest.
        for (std::size_t i = 0; i < sizeof v; ++i) v = static_cast<T>(v | T{p[i]} << (8 * i));
    }
    return v;
}

template <typename T>
inline void StoreLE(std::uint8_t* p, T v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, sizeof v);
    } else {
        for (std::size_t i = 0; i < sizeof v; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

inline std::uint16_t le16(const std::uint8_t* p) { return LoadLE<std::uint16_t>(p); }
inline std::uint32_t le32(const std::uint8_t* p) { return LoadLE<std::uint32_t>(p); }
inline void putLE16(std::uint8_t* p, std::uint16_t v) { StoreLE(p, v); }
inline void putLE32(std::uint8_t* p, std::uint32_t v) { StoreLE(p, v); }

}  // namespace ae
