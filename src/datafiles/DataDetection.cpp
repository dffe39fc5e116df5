// Format tests on the start of a file. Each test reads through its own bounded copy of the
// first bytes and puts the stream back where it found it.
#include <array>
#include <cstdio>
#include <vector>

#include "datafiles/BlockIO.h"
#include "datafiles/DataFormats.h"
#include "datafiles/LMDataSet.h"

namespace ae {
namespace {

// The first n bytes of the stream (fewer when the file is shorter); position restored.
std::vector<std::uint8_t> Head(std::FILE* stream, std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    const long here = std::ftell(stream);
    std::size_t got = 0;
    if (std::fseek(stream, 0, SEEK_SET) == 0) got = std::fread(bytes.data(), 1, n, stream);
    // A file shorter than n sets the end-of-file flag and a failed read the error flag; later
    // users of the stream must see neither.
    std::clearerr(stream);
    std::fseek(stream, here < 0 ? 0 : here, SEEK_SET);
    bytes.resize(got);
    return bytes;
}

bool AlineSignature(std::FILE* stream, std::size_t markOffset, std::uint32_t mark) {
    const auto h = Head(stream, markOffset + 4);
    // The size is tested first because a shorter file would leave the marks outside h; for offset
    // 3844 it takes 3848 bytes.
    return h.size() == markOffset + 4 && le32(&h[12]) == 0xAA01 && le32(&h[markOffset]) == mark;
}

}  // namespace

bool IsText(const std::uint8_t* bytes, long n) {
    for (long i = 0; i < n; ++i) {
        const std::uint8_t b = bytes[i];
        const bool printable = b >= 0x20 && b <= 0x7E;
        const bool control = b >= 9 && b <= 13;
        // Zeros pass after the first byte, so zero-padded strings count as text; an n of 0 or less
        // passes too.
        const bool innerZero = b == 0 && i > 0;
        if (!printable && !control && !innerZero) return false;
    }
    return true;
}

bool IsAlineIsaFile(std::FILE* stream) { return AlineSignature(stream, 3844, 0x1313CFCF); }

bool IsAlinePciFile(std::FILE* stream) { return AlineSignature(stream, 3960, 0x1515CFCF); }

bool IsSpartan3000Header(const std::uint8_t* h, std::size_t size) {
    if (size < 512 || IsText(h, 512)) return false;
    if (!IsText(&h[20], 17) || !IsText(&h[40], 6)) return false;
    // The byte at 46 serves as a length: 10 has bytes 47 to 54 tested, 1 or 2 leaves nothing to
    // test, and the limit of 40 stays well inside the 512 bytes.
    const int n = h[46];
    return n >= 1 && n <= 40 && IsText(&h[47], n - 2);
}

bool IsSpartan3000File(std::FILE* stream) {
    const auto h = Head(stream, 512);
    return IsSpartan3000Header(h.data(), h.size());
}

bool IsDispFile(std::FILE* stream) {
    const auto start = Head(stream, 4);
    if (start.size() < 4) return false;
    const unsigned length = le16(&start[0]);
    if (length < 4 || length > 49999 || le16(&start[2]) != 41) return false;
    // The length does not count its own two bytes, so a length of 30 needs 32 bytes; the text test
    // then covers bytes 6 to 29 and leaves out the last two.
    const auto h = Head(stream, 6 + (length - 4));
    if (h.size() < 6 + (length - 4)) return false;
    return IsText(&h[6], static_cast<long>(length) - 6);
}

bool IsDataFileExtension(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    const auto dot = path.find_last_of('.');
    // A dot in a folder name is no extension: run.1/data has none.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string ext = path.substr(dot);
    // The table holds upper case, so .dta must become .DTA to match.
    for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    for (const DataFormat& format : DataFormats())
        for (const char* e : format.extensions)
            if (e && ext == e) return true;
    return false;
}

}  // namespace ae
