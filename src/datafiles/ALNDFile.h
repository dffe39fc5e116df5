#pragma once
// A-Line ISA files (the older A-Line board), read only: a header like the A-Line PCI one,
// then records of a 32-bit type, seconds and microseconds and a type-dependent body. Hit
// amplitudes are raw converter values, turned into dB through a calibration table that the
// channel-setup records of the file update.
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "datafiles/AWDiskFile.h"

namespace ae {

// The header parts, carried as read.
struct ALNHead {
    static constexpr std::size_t kFirstPartSize = 96;
    static constexpr std::size_t kTestParamSize = 3748;
    static constexpr std::size_t kConfigHeaderSize = 96;
    static constexpr std::size_t kStartTimeOffset = 1896;  // in the file
    static constexpr std::uint32_t kConfigSignature = 0x1313CFCF;

    std::array<std::uint8_t, kFirstPartSize> firstPart{};
    std::array<std::uint8_t, kTestParamSize> testParam{};
    std::array<std::uint8_t, kConfigHeaderSize> configHeader{};
    std::uint32_t blockCount = 0;   // B
    std::uint32_t configSize = 0;   // C
    struct Block {
        std::uint32_t type = 0, offset = 0, size = 0;
    };
    std::vector<Block> blocks;
};

// Calibration of one channel. The amplitude offset is
// 20 log10(fullScale × 1000 / divisor / c2 / b) + gainCode × 0.375, b = c3 in mode 1 and
// c3 / 10000 in mode 2; other modes have no offset and give 0 dB.
struct ALNChannelCalibration {
    std::uint8_t mode = 1;
    std::uint16_t gainCode = 35;
    double c1 = 5, c2 = 100, c3 = 5;
    double fullScale = 1221;
    double divisor = 1000;
    double gainPart = 0;
    double codePart = 0;
    double offset = 0;
    bool defined = true;  // mode 1 or 2

    void Update();  // recomputes the parts of the offset
};

class ALNDFile final : public AWDiskFile {
public:
    static constexpr std::size_t kChannels = 32;
    static constexpr std::size_t kRecordHead = 12;  // type, seconds, microseconds
    static constexpr std::size_t kMaxBody = 36;
    // Record types.
    static constexpr std::uint32_t kHitRecord = 0;
    static constexpr std::uint32_t kChannelSetup = 1;
    static constexpr std::uint32_t kParametricRecord = 3;
    static constexpr std::uint32_t kLongHitRecord = 4;
    static constexpr std::uint32_t kSetupGain = 2;  // channel-setup sub-kind

    // Reads the header and stands at the first record. A header whose counts do not fit the
    // file yields no records.
    explicit ALNDFile(std::FILE* stream);

    void FillShortHit(LMShortHit& out) override;
    long double GetParam(std::uint32_t code) override;
    long double GetTime() override;
    // GetTime as a time stamp, its ticks formed exactly from the whole seconds and microseconds.
    AETime TimeStamp() const;
    bool IsAtFirstRecord() override { return io.Tell() == firstRecord_; }
    void SeekFileStart() override;
    void SeekFirstRecord() override;  // also restores the default calibration
    bool ReadNext() override;
    bool IsHit() override { return type_ == kHitRecord || type_ == kLongHitRecord; }
    bool HasTime() override { return true; }
    bool IsEndOfData() override { return false; }
    bool IsParametric() override { return type_ == kParametricRecord; }
    bool IsComment() override { return false; }
    bool IsALine() override { return true; }

    // Body size of a record type.
    static std::size_t BodySize(std::uint32_t type);

    const ALNHead& Head() const { return head_; }
    bool HeaderComplete() const { return headerComplete_; }
    std::int32_t StartTime() const { return startTime_; }
    std::uint64_t FirstRecordOffset() const { return firstRecord_; }
    std::uint32_t RecordType() const { return type_; }
    // The calibration of a 0-based channel index; the default entry outside 0 to 31.
    const ALNChannelCalibration& Calibration(std::uint32_t channelIndex) const;
    // Amplitude in dB of the current hit, truncated; 0 for raw 0 or an undefined mode.
    double AmplitudeDb() const;

private:
    void ReadHeader();
    void ResetCalibration();
    void ApplyChannelSetup();
    std::uint8_t ChannelIndex() const { return record_[12]; }

    ALNHead head_;
    bool headerComplete_ = false;
    std::int32_t startTime_ = 0;
    std::uint64_t firstRecord_ = 0;
    std::array<ALNChannelCalibration, kChannels> calibration_{};
    std::uint32_t type_ = 0xFFFFFFFFu;  // nothing read yet
    std::array<std::uint8_t, kRecordHead + kMaxBody> record_{};
};

}  // namespace ae
