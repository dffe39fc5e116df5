#pragma once
// A-Line PCI (A-Line 32D) files: a 3960-byte test-parameter block, a hardware description
// with its configuration block table and data (channel records among them), then records of
// a 2-byte type, a 2-byte length L (at most 104) and L data bytes. Hit values are raw
// converter readings, turned into dB through the per-channel calibration of the header.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "datafiles/AWDiskFile.h"

namespace ae {

// One entry of the configuration block table; offset counts from the configuration data.
struct ALNPCIConfigBlock {
    std::uint32_t type = 0;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// The 3960-byte test-parameter block; bytes the system does not use are carried unchanged.
struct ALNPCITestParam {
    static constexpr std::size_t kSize = 3960;
    static constexpr std::size_t kFileTypeOffset = 12;
    static constexpr std::size_t kObjectNameOffset = 104;
    static constexpr std::size_t kStartTimeOffset = 1896;
    static constexpr std::size_t kRecordCountOffset = 3916;

    std::array<std::uint8_t, kSize> bytes{};

    std::uint32_t FileType() const { return le32(&bytes[kFileTypeOffset]); }
    std::string ObjectName() const;  // NUL-terminated text, bounded by the block
    std::int32_t StartTime() const {  // seconds of the C library's epoch
        return static_cast<std::int32_t>(le32(&bytes[kStartTimeOffset]));
    }
    std::uint32_t RecordCount() const { return le32(&bytes[kRecordCountOffset]); }
};

// The hardware description: a 104-byte fixed part, then the block table and the data.
struct ALNPCIHrdwDescr {
    static constexpr std::size_t kFixedSize = 104;
    static constexpr std::uint32_t kSignature = 0x1515CFCF;

    std::uint32_t signature = 0;
    std::uint32_t versionMajor = 0;
    std::uint32_t versionMinor = 0;
    std::uint32_t infoSize = 0;
    std::array<std::uint8_t, 80> reserved{};
    std::uint32_t blockCount = 0;   // B
    std::uint32_t configSize = 0;   // C
    std::vector<ALNPCIConfigBlock> blocks;    // B entries
    std::vector<std::uint8_t> configData;     // C bytes
};

// Header of the file; the channel records are copies of the 1168-byte records of the
// configuration block of type 1.
struct ALNPCIHead {
    static constexpr std::uint32_t kChannelBlockType = 1;
    static constexpr std::size_t kChannelRecordSize = 1168;

    ALNPCITestParam testParam;
    ALNPCIHrdwDescr hrdw;
    std::vector<std::array<std::uint8_t, kChannelRecordSize>> channelRecords;
};

// Calibration of one channel, from its channel record; K_uV = d_ADC / 10^(Gain / 20).
struct ALNPCIChannelCalibration {
    bool present = false;     // a channel record with this index was found
    std::int32_t gain = 0;    // dB
    float dADC = 0;           // converter step, µV
    double dIN = 1000.0;
    std::uint16_t freq1 = 0;
    std::uint16_t devType = 0;
    double kuV = 0;
    double kuVdB = 0;         // 20·log10(K_uV), worked out once per channel
};

// The words of a time-bearing record or hit as the file holds them (data offsets 0 to 29).
struct ALNPCIRawHit {
    std::int32_t seconds = 0;
    std::uint32_t microseconds = 0;
    std::uint16_t channel = 0;       // 0-based
    std::uint16_t amplitude = 0;     // converter units
    std::uint16_t duration = 0;
    std::uint16_t extension = 0;     // 0 in old-form hits
    std::uint16_t riseTime = 0;
    std::uint16_t counts = 0;
    std::uint16_t energyLow = 0;     // data offset 24
    std::uint16_t energyMid = 0;     // 26
    std::uint16_t energyHigh = 0;    // 28
};

// A hit in the common units, before it is fitted into LMShortHit.
struct ALNPCIHitFeatures {
    std::uint32_t riseTime = 0;   // µs, time-scale factor applied
    std::uint32_t duration = 0;   // µs, time-scale factor applied
    std::uint32_t counts = 0;     // 17 bits in new-form hits
    double amplitude = 0;         // dB, truncated; 0 when the conversion is undefined
    double energy = 1;            // dB before truncation, no lower limit; 1 when undefined
};

// Whole-decibel energies 10·log10(ratio) + kuVdB of one channel, truncated toward zero, found
// by comparing the ratio with the ratios of whole decibels; a ratio within a relative 1e-12 of
// such a boundary takes the logarithm, so every result is that of Direct.
class ALNPCIEnergyLevels {
public:
    explicit ALNPCIEnergyLevels(double kuVdB);
    static double Energy(double ratio, double kuVdB) { return 10.0 * std::log10(ratio) + kuVdB; }
    static double Direct(double ratio, double kuVdB) { return std::trunc(Energy(ratio, kuVdB)); }
    // ratio positive and finite.
    double Truncated(double ratio) const;

private:
    static constexpr int kLowExponent = -80, kHighExponent = 160;  // binary exponents covered
    double kuVdB_;
    int lowLevel_ = 0;                      // decibels of levels_[0]
    std::vector<std::int16_t> firstLevel_;  // per binary exponent: index of a level at or below
    std::vector<double> levels_;            // ratio of each whole decibel, ascending
};

class ALNPCIDFile final : public AWDiskFile {
public:
    static constexpr std::uint32_t kFileType = 0xAA01;
    static constexpr std::uint16_t kMaxRecordData = 104;
    static constexpr std::size_t kChannels = 128;
    // Record types.
    static constexpr std::uint16_t kOldHit = 0;
    static constexpr std::uint16_t kSystemMessage = 1;
    static constexpr std::uint16_t kOldNoise = 2;
    static constexpr std::uint16_t kParametricMessage = 3;
    static constexpr std::uint16_t kNoise = 4;
    static constexpr std::uint16_t kNewHit = 5;
    static constexpr std::uint16_t kTimeMarkRecord = 6;
    static constexpr std::uint16_t kNoTimeRecord = 7;

    // Reader: reads the header, builds the calibration table and stands at the first record.
    // A header whose counts do not fit the file is kept as far as it was read and yields no
    // records.
    explicit ALNPCIDFile(std::FILE* stream);
    // Writer: takes the reader's header and start time; no calibration. Positioned at the
    // first record.
    ALNPCIDFile(const ALNPCIDFile& reader, std::FILE* stream);

    void Finish() override;
    void FillShortHit(LMShortHit& out) override;
    long double GetParam(std::uint32_t code) override;
    long double GetTime() override;
    int ClassifyTime() override;
    void SeekFileStart() override;
    void SeekFirstRecord() override;
    bool ReadNext() override;
    void Append(AWDiskFile& source) override;
    bool IsHit() override { return type_ == kNewHit; }
    bool HasTime() override { return type_ != kNoTimeRecord; }
    bool IsKnownRecord() override { return true; }
    bool IsEndOfData() override { return false; }
    bool IsParametric() override { return type_ == kParametricMessage; }
    bool IsComment() override { return type_ == kNoTimeRecord; }
    std::string GetLabel() override;
    std::string GetDateTime() override;  // ctime text of the start time, with its line feed
    int CountRecords() override;
    int CountHits() override;
    void ListRecord(std::ostream& out, std::uint32_t columns) override;
    void ListColumns(std::ostream& out, std::uint32_t columns) override;  // configuration
    bool CanBeFiltered() override { return true; }
    bool IsALine() override { return true; }

    // Header, calibration and the current record, for the converters.
    const ALNPCIHead& Head() const { return head_; }
    bool HeaderComplete() const { return headerComplete_; }
    std::int32_t StartTime() const { return startTime_; }
    std::uint64_t FirstRecordOffset() const { return firstRecord_; }
    // The calibration of a 0-based channel index; an empty entry outside 0 to 127.
    const ALNPCIChannelCalibration& Calibration(std::uint32_t channelIndex) const;
    std::uint16_t RecordType() const { return type_; }
    std::span<const std::uint8_t> RecordData() const { return {data_.data(), length_}; }
    ALNPCIRawHit RawHit() const;
    // Features of the current record read as a hit (types 0 and 5).
    ALNPCIHitFeatures HitFeatures() const { return HitFeatures(RawHit()); }
    // Features of a decoded hit; with truncatedEnergy the energy comes truncated toward zero
    // (the same value as std::trunc of the full energy) and mostly without a logarithm.
    ALNPCIHitFeatures HitFeatures(const ALNPCIRawHit& r, bool truncatedEnergy = false) const;
    // Seconds from the start time of a decoded record, as GetTime gives them.
    long double TimeOf(const ALNPCIRawHit& r) const {
        return static_cast<long double>(std::int64_t{r.seconds} - startTime_) +
               r.microseconds / 1000000.0L;
    }

private:
    // Amplitudes in dB of raw values below 65536 for one channel, worked out once the channel
    // has had enough hits to repay the table (kUnset: compute on use).
    struct AmplitudeTable {
        static constexpr std::int16_t kUnset = INT16_MIN;
        std::uint32_t uses = 0;
        std::vector<std::int16_t> db;
    };

    void ReadHeader();
    void BuildCalibration();
    double AmplitudeOf(double raw, std::uint32_t channelIndex) const;
    bool IsHitRecord() const { return type_ == kOldHit || type_ == kNewHit; }

    ALNPCIHead head_;
    bool headerComplete_ = false;
    std::int32_t startTime_ = 0;
    std::uint64_t firstRecord_ = 0;
    std::array<ALNPCIChannelCalibration, kChannels> calibration_{};
    std::uint16_t type_ = kNoTimeRecord;  // nothing read yet
    std::uint16_t length_ = 0;
    std::array<std::uint8_t, kMaxRecordData> data_{};
    std::uint16_t dirty_ = 0;  // bytes of data_ that may be non-zero
    mutable std::array<AmplitudeTable, kChannels> amplitudeTables_{};
    mutable std::array<std::unique_ptr<ALNPCIEnergyLevels>, kChannels> energyLevels_{};
};

}  // namespace ae
