#pragma once
// Test fixtures built byte by byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "TempDir.h"

namespace ae::test {

struct Bytes {
    std::vector<std::uint8_t> v;

    Bytes& u8(unsigned x) { v.push_back(static_cast<std::uint8_t>(x)); return *this; }
    Bytes& le16(unsigned x) { return u8(x & 0xFF).u8(x >> 8 & 0xFF); }
    Bytes& le32(std::uint32_t x) { return le16(x & 0xFFFF).le16(x >> 16); }
    Bytes& aeTime(std::uint64_t ticks) {
        return le16(ticks & 0xFFFF).le16(ticks >> 16 & 0xFFFF).le16(ticks >> 32 & 0xFFFF);
    }
    Bytes& text(const std::string& s) { v.insert(v.end(), s.begin(), s.end()); return *this; }
    Bytes& zeros(std::size_t n) { v.insert(v.end(), n, 0); return *this; }
    Bytes& append(const Bytes& b) { v.insert(v.end(), b.v.begin(), b.v.end()); return *this; }
    std::size_t size() const { return v.size(); }
};

// Calls check(cut, whole, n) for every prefix `cut` of `full` (n bytes long), with `whole` the
// number of records whose end offsets in `ends` lie inside it.
template <class Check>
void ForEachCut(const Bytes& full, const std::vector<std::size_t>& ends, Check&& check) {
    for (std::size_t n = 0; n <= full.size(); ++n) {
        Bytes cut;
        cut.v.assign(full.v.begin(), full.v.begin() + static_cast<std::ptrdiff_t>(n));
        int whole = 0;
        for (std::size_t e : ends) whole += n >= e ? 1 : 0;
        check(cut, whole, n);
    }
}

inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An in-memory stream over bytes (fmemopen copy, so the test owns nothing else).
class MemFile {
public:
    explicit MemFile(const std::vector<std::uint8_t>& bytes) : data_(bytes) {
        if (data_.empty()) data_.push_back(0), empty_ = true;
        f_ = fmemopen(data_.data(), empty_ ? 0 : data_.size(), "rb");
    }
    ~MemFile() { if (f_) std::fclose(f_); }
    MemFile(const MemFile&) = delete;
    MemFile& operator=(const MemFile&) = delete;
    std::FILE* get() const { return f_; }

private:
    std::vector<std::uint8_t> data_;
    bool empty_ = false;
    std::FILE* f_ = nullptr;
};

}  // namespace ae::test
