/*
 * Keeps one page-aligned buffer in front of a C stream and serves reads or writes from it, one
 * mode at a time. pos_ is the logical position; the stream's own position often differs from it,
 * so a change of mode flushes or seeks before it goes on. Reads load the buffer through Fill,
 * writes collect in it until Flush, and bufLen_ counts valid bytes in the one mode and pending
 * bytes in the other.
 */
#include "datafiles/BlockIO.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/Platform.h"

namespace ae {

BlockIO::BlockIO(std::FILE* file, std::size_t blockSize) : file_(file), blockSize_(blockSize) {
    if (file_) {
        const long p = std::ftell(file_);
        pos_ = p > 0 ? static_cast<std::uint64_t>(p) : 0;
        bufStart_ = pos_;
    }
}

BlockIO::~BlockIO() { Flush(); }

std::uint64_t BlockIO::FileSize() {
    if (!file_) return 0;
    // While writing, the size is measured anew on each call, with pending bytes flushed first so
    // that they count; a reader uses the cached value.
    if (writing_ || size_ < 0) {
        if (writing_) Flush();
        std::fflush(file_);
        if (const auto size = RegularFileSize(file_)) {
            size_ = static_cast<std::int64_t>(*size);
        } else {
            // Memory streams and the like: measure by seeking, then go back.
            const long here = std::ftell(file_);
            std::fseek(file_, 0, SEEK_END);
            const long end = std::ftell(file_);
            std::fseek(file_, here < 0 ? 0 : here, SEEK_SET);
            size_ = end < 0 ? 0 : end;
        }
    }
    return static_cast<std::uint64_t>(size_);
}

std::uint64_t BlockIO::Remaining() {
    const std::uint64_t size = FileSize();
    return pos_ < size ? size - pos_ : 0;
}

void BlockIO::PageFree::operator()(std::uint8_t* p) const {
    ::operator delete[](p, std::align_val_t(kPageSize));
}

// A page-aligned buffer of at least `bytes`; the old contents are not kept.
void BlockIO::Reserve(std::size_t bytes) {
    if (capacity_ >= bytes) return;
    buf_.reset();
    buf_.reset(static_cast<std::uint8_t*>(::operator new[](bytes, std::align_val_t(kPageSize))));
    capacity_ = bytes;
}

bool BlockIO::Fill(std::size_t need) {
    // Read from the page the position lies in: the bytes of a record cut by the last block
    // are read again instead of moved, and the read lands page to page.
    const std::uint64_t start = pos_ & ~static_cast<std::uint64_t>(kPageSize - 1);
    // With pos_ 5000 the read starts at 4096, so lead is 904 and a need of 100 takes at least 1004
    // bytes.
    const std::size_t lead = static_cast<std::size_t>(pos_ - start);
    const std::uint64_t size = FileSize();
    const std::uint64_t rest = size > start ? size - start : 0;
    Reserve(std::max(lead + need, static_cast<std::size_t>(std::min<std::uint64_t>(blockSize_, rest))));
    bufStart_ = start;
    bufLen_ = 0;
    if (std::fseek(file_, static_cast<long>(start), SEEK_SET) != 0) return false;
    bufLen_ = std::fread(buf_.get(), 1, capacity_, file_);
    return bufLen_ >= lead + need;
}

const std::uint8_t* BlockIO::TakeSlow(std::size_t n) {
    if (!file_) return nullptr;
    if (writing_) Flush(), writing_ = false, bufLen_ = 0;
    if (!(pos_ >= bufStart_ && pos_ + n <= bufStart_ + bufLen_) && !Fill(n)) {
        // In a 10-byte file at position 4, a request for 20 bytes moves pos_ to 10; the max keeps
        // a position already past the end from moving back.
        if (pos_ >= bufStart_) pos_ = std::max(pos_, bufStart_ + bufLen_);
        return nullptr;
    }
    const std::uint8_t* p = buf_.get() + (pos_ - bufStart_);
    pos_ += n;
    return p;
}

bool BlockIO::Read(void* dst, std::size_t n) {
    const std::uint8_t* p = Take(n);
    if (!p) return false;
    std::memcpy(dst, p, n);
    return true;
}

void BlockIO::WriteSlow(const void* src, std::size_t n) {
    if (!file_) return;
    if (!writing_) {
        writing_ = true;
        bufLen_ = 0;
        size_ = -1;
        // Block reads can leave the stream far past pos_, and without this seek the first bytes
        // would land there.
        std::fseek(file_, static_cast<long>(pos_), SEEK_SET);
    }
    Reserve(blockSize_);
    const auto* s = static_cast<const std::uint8_t*>(src);
    // Pending bytes go out before a large write that bypasses the buffer, which keeps the file in
    // order.
    if (bufLen_ + n > capacity_) Flush();
    if (n >= capacity_) {
        std::fwrite(s, 1, n, file_);
    } else {
        std::memcpy(buf_.get() + bufLen_, s, n);
        bufLen_ += n;
    }
    pos_ += n;
}

void BlockIO::WriteLE16(std::uint16_t v) {
    std::uint8_t b[2];
    putLE16(b, v);
    Write(b, 2);
}

void BlockIO::WriteLE32(std::uint32_t v) {
    std::uint8_t b[4];
    putLE32(b, v);
    Write(b, 4);
}

bool BlockIO::Flush() {
    if (!file_) return false;
    if (writing_ && bufLen_) {
        // Pending bytes start at pos_ − bufLen_; the stream stands there already.
        std::fwrite(buf_.get(), 1, bufLen_, file_);
        bufLen_ = 0;
    }
    if (writing_) std::fflush(file_);
    return std::ferror(file_) == 0;
}

void BlockIO::Seek(std::uint64_t pos) {
    if (!file_) return;
    // Pending bytes belong at the old position, so they go out before the stream moves; a reader
    // only changes pos_ and lets the next Take find or load the bytes.
    if (writing_) {
        Flush();
        std::fseek(file_, static_cast<long>(pos), SEEK_SET);
    }
    pos_ = pos;
}

}  // namespace ae
