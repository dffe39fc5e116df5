#pragma once
// Bounded block buffer over a C stream that the caller owns. A reader takes whole records
// out of 1 MiB blocks; a writer gathers bytes and hands them to the stream a block at a time.
// The buffer starts on a page and reads start at page offsets of the file, so that the
// kernel copies whole aligned pages.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "datafiles/Endian.h"

namespace ae {

class BlockIO {
public:
    static constexpr std::size_t kBlockSize = 1u << 20;
    static constexpr std::size_t kPageSize = 4096;

    explicit BlockIO(std::FILE* file, std::size_t blockSize = kBlockSize);
    ~BlockIO();  // hands pending written bytes to the stream
    BlockIO(const BlockIO&) = delete;
    BlockIO& operator=(const BlockIO&) = delete;

    // Reading. Take returns n contiguous bytes at the position and moves past them, or
    // nullptr when fewer remain (the position then moves to the end of what was there).
    const std::uint8_t* Take(std::size_t n) {
        // Fast path: the bytes are in the buffer already.
        if (!writing_ && pos_ >= bufStart_ && pos_ + n <= bufStart_ + bufLen_) {
            const std::uint8_t* p = buf_.get() + (pos_ - bufStart_);
            pos_ += n;
            return p;
        }
        return TakeSlow(n);
    }
    // The n bytes at the position when the buffer holds them already, else nullptr; the
    // position stays.
    const std::uint8_t* Peek(std::size_t n) const {
        if (!writing_ && pos_ >= bufStart_ && pos_ + n <= bufStart_ + bufLen_) return buf_.get() + (pos_ - bufStart_);
        return nullptr;
    }
    bool Read(void* dst, std::size_t n);
    // Bytes left between the position and the end of the stream.
    std::uint64_t Remaining();

    // Writing.
    void Write(const void* src, std::size_t n) {
        // Fast path: a writer's block has room for the bytes.
        if (writing_ && bufLen_ + n <= capacity_ && n < capacity_) {
            std::memcpy(buf_.get() + bufLen_, src, n);
            bufLen_ += n;
            pos_ += n;
            return;
        }
        WriteSlow(src, n);
    }
    void WriteU8(std::uint8_t v) { Write(&v, 1); }
    void WriteLE16(std::uint16_t v);
    void WriteLE32(std::uint32_t v);
    // Hands buffered bytes to the stream; false when the stream reports an error.
    bool Flush();

    void Seek(std::uint64_t pos);
    std::uint64_t Tell() const { return pos_; }
    std::uint64_t FileSize();
    std::FILE* Stream() const { return file_; }

private:
    const std::uint8_t* TakeSlow(std::size_t n);
    void WriteSlow(const void* src, std::size_t n);
    bool Fill(std::size_t need);
    void Reserve(std::size_t bytes);

    struct PageFree {
        void operator()(std::uint8_t* p) const;
    };

    std::FILE* file_;
    std::size_t blockSize_;
    std::unique_ptr<std::uint8_t[], PageFree> buf_;
    std::size_t capacity_ = 0;
    std::uint64_t bufStart_ = 0;   // file offset of buf_[0] (reading)
    std::size_t bufLen_ = 0;       // valid bytes in buf_ (reading) or pending bytes (writing)
    std::uint64_t pos_ = 0;        // logical position
    bool writing_ = false;
    std::int64_t size_ = -1;       // cached stream size while reading
};

// Copies a record of length bytes into a fixed buffer whose bytes past the record read as
// zero; padded counts the bytes of the buffer that may be non-zero.
inline void CopyZeroPadded(std::uint8_t* buffer, const std::uint8_t* record, std::uint16_t length,
                           std::uint16_t& padded) {
    if (length) std::memcpy(buffer, record, length);
    if (padded > length) std::memset(buffer + length, 0, padded - length);
    padded = length;
}

}  // namespace ae
