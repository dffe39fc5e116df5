#pragma once
// A-Line PCI (A-Line 32D) files: a 3960-byte test-parameter block, a hardware description
// with its configuration block table and data (channel records among them), then records of
// a 2-byte type, a 2-byte length L (at most 104) and L data bytes. Hit values are raw
// converter readings, turned into dB through the per-channel calibration of the header.
#include <array>
#include <bit>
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

// Decibel values factor·log10(x) + offset truncated toward zero, found without a logarithm:
// x is placed among the x of each whole decibel through its exponent and two leading mantissa
// bits; an x within a relative 1e-12 of such a boundary takes the logarithm, so every result
// is that of Direct. Exponents outside [lowExponent, highExponent] take the logarithm too.
// factor at most 20: a quarter of an octave then spans less than two decibels.
class ALNPCIDecibelLevels {
public:
    static constexpr double kMaxFactor = 20.0;
    static constexpr double kMaxOffset = 8192.0;  // dB; beyond it every value takes the logarithm
    ALNPCIDecibelLevels(double factor, double offset, int lowExponent = -80, int highExponent = 160);
    static double Value(double x, double factor, double offset) { return factor * std::log10(x) + offset; }
    static double Direct(double x, double factor, double offset) { return std::trunc(Value(x, factor, offset)); }
    // x positive and finite.
    double Truncated(double x) const {
        const std::uint64_t slot = (std::bit_cast<std::uint64_t>(x) >> 50) - firstSlot_;
        if (slot >= slots_.size()) return Direct(x, factor_, offset_);
        std::size_t i = slots_[slot];
        // At most two boundaries lie inside a slot; the comparisons are summed, not branched on.
        const Level* l = levels_.data() + i;
        i += static_cast<std::size_t>(l[1].at <= x) + static_cast<std::size_t>(l[2].at <= x);
        // levels_[i].at <= x < levels_[i + 1].at: strictly inside, the level's own result.
        if (x <= levels_[i].nearAbove || x >= levels_[i + 1].nearBelow) return Direct(x, factor_, offset_);
        return levels_[i].result;
    }

private:
    struct Level {
        double at;         // x of this whole decibel
        double nearAbove;  // x up to here is too near the boundary
        double nearBelow;  // x from here on is too near the boundary
        double result;     // truncated value of x from here up to the next level
    };
    double factor_;
    double offset_;
    std::uint64_t firstSlot_;        // slot of 2^lowExponent
    std::vector<std::uint16_t> slots_;  // per slot: index of the last level at or below its start
    std::vector<Level> levels_;       // ascending
};

class ALNPCIDFile final : public AWDiskFile {
public:
    static constexpr std::uint32_t kFileType = 0xAA01;
    static constexpr std::uint16_t kMaxRecordData = 104;
    static constexpr std::size_t kChannels = 128;
    static constexpr std::uint16_t kHitBytes = 30;  // data bytes that hold every hit word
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
    bool ReadNext() override {
        // Fast path: a whole record that holds every hit word, read where it lies in the buffer.
        if (const std::uint8_t* head = io.Peek(4)) {
            const std::uint16_t length = le16(head + 2);
            if (length >= kHitBytes && length <= kMaxRecordData && io.Peek(4u + length)) {
                type_ = le16(head);
                length_ = length;
                cur_ = io.Take(4u + length) + 4;
                return true;
            }
        }
        return ReadNextCopied();
    }
    void Append(AWDiskFile& source) override;
    bool IsHit() override { return type_ == kNewHit; }
    bool HasTime() override { return type_ != kNoTimeRecord; }
    bool IsKnownRecord() override { return true; }
    bool IsEndOfData() override { return false; }
    bool IsParametric() override { return type_ == kParametricMessage; }
    bool IsComment() override { return type_ == kNoTimeRecord; }
    std::string GetLabel() override;
    std::string GetDateTime() override;  // ctime text of the start time, with its line feed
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
    std::span<const std::uint8_t> RecordData() const { return {cur_, length_}; }
    ALNPCIRawHit RawHit() const { return DecodeHit(cur_); }
    // The current record's first kHitBytes data bytes, zeros past the record.
    const std::uint8_t* HitBytes() const { return cur_; }
    // The hit words of kHitBytes record data bytes.
    static ALNPCIRawHit DecodeHit(const std::uint8_t* d) {
        ALNPCIRawHit r;
        r.seconds = static_cast<std::int32_t>(le32(d));
        r.microseconds = le32(d + 4);
        r.channel = le16(d + 8);
        r.amplitude = le16(d + 10);
        r.duration = le16(d + 12);
        r.extension = le16(d + 14);
        r.riseTime = le16(d + 16);
        r.counts = le16(d + 20);
        r.energyLow = le16(d + 24);
        r.energyMid = le16(d + 26);
        r.energyHigh = le16(d + 28);
        return r;
    }
    // Features of the current record read as a hit (types 0 and 5).
    ALNPCIHitFeatures HitFeatures() const { return HitFeatures(RawHit()); }
    // Features of a decoded hit; with truncatedEnergy the energy comes truncated toward zero
    // (the same value as std::trunc of the full energy) and mostly without a logarithm.
    ALNPCIHitFeatures HitFeatures(const ALNPCIRawHit& r, bool truncatedEnergy = false) const;
    // Builds the decibel levels of every calibrated channel now; HitFeatures then changes
    // nothing and may run on several threads at once.
    void PrepareLevels();
    // Seconds from the start time of a decoded record, as GetTime gives them.
    long double TimeOf(const ALNPCIRawHit& r) const {
        return static_cast<long double>(std::int64_t{r.seconds} - startTime_) +
               r.microseconds / 1000000.0L;
    }
    // The same time as a time stamp, its ticks formed exactly from the whole seconds and
    // microseconds (4 ticks a microsecond).
    AETime TimeStampOf(const ALNPCIRawHit& r) const {
        const std::int64_t ticks = (std::int64_t{r.seconds} - startTime_) * 4000000 +
                                   std::int64_t{r.microseconds} * 4;
        return AETime::FromTickValue(static_cast<double>(ticks));
    }

private:
    void ReadHeader();
    // Moves a current record that lies in the block buffer into data_, before the buffer is
    // read again for anything else.
    void PinRecord();
    // ReadNext for a short record or one that runs past the buffer: copied into data_.
    bool ReadNextCopied();
    void BuildCalibration();
    double AmplitudeOf(double raw, std::uint32_t channelIndex) const;
    static std::unique_ptr<ALNPCIDecibelLevels> MakeAmplitudeLevels(const ALNPCIChannelCalibration& cal);
    static std::unique_ptr<ALNPCIDecibelLevels> MakeEnergyLevels(const ALNPCIChannelCalibration& cal);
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
    // The current record's data: in the block buffer when it holds every hit word, else data_.
    const std::uint8_t* cur_ = data_.data();
    // Per channel, built on first use: amplitude dB of the converter value and energy dB.
    mutable std::array<std::unique_ptr<ALNPCIDecibelLevels>, kChannels> amplitudeLevels_{};
    mutable std::array<std::unique_ptr<ALNPCIDecibelLevels>, kChannels> energyLevels_{};
};

}  // namespace ae
