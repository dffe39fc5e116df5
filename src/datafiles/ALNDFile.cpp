/*
 * Reads an older A-Line file record by record. The constructor takes the header and finds the
 * first record; ReadNext then copies a record into record_, where the getters decode it at fixed
 * offsets. Setup records change the calibration as they are passed, so a hit's dB value depends on
 * what was read before it, and records have to be read in order from the first one.
 */
#include "datafiles/ALNDFile.h"

#include <cmath>
#include <cstring>

namespace ae {

namespace {

// 96 + 3748 + 96 + 8 = 3948; the last 8 bytes are the block count and the configuration size.
constexpr std::uint64_t kTableStart =
    ALNHead::kFirstPartSize + ALNHead::kTestParamSize + ALNHead::kConfigHeaderSize + 8;
constexpr std::size_t kBlockEntrySize = 12;

// Offsets from the start of a record.
constexpr std::size_t kSeconds = 4, kMicros = 8, kAmplitude = 14, kEnergy = 16,
                      kDuration = 20, kRise = 24, kCounts = 28;
// These count from the record start too, so 12 is the first body byte: the sub-kind in a setup
// record, the channel in a hit.
constexpr std::size_t kSetupKind = 12, kSetupChannel = 16, kSetupGainCode = 18,
                      kSetupMode = 23;

const ALNChannelCalibration kDefaultCalibration = [] {
    ALNChannelCalibration c;
    c.Update();
    return c;
}();

}  // namespace

// With the defaults b is 5 and the gain part is 20 log10(1221 / 100 / 5) = 7.75 dB; code 35 adds
// 13.125, giving an offset of about 20.88 dB. Call it after changing mode or gainCode, as
// AmplitudeDb reads the stored offset.
void ALNChannelCalibration::Update() {
    const double b = mode == 1 ? c3 : mode == 2 ? c3 / 10000.0 : 0.0;
    defined = b != 0;
    gainPart = defined ? 20.0 * std::log10(fullScale * 1000.0 / divisor / c2 / b) : 0.0;
    codePart = gainCode * 0.375;
    offset = gainPart + codePart;
}

ALNDFile::ALNDFile(std::FILE* stream) : AWDiskFile(stream) {
    ReadHeader();
    ResetCalibration();
    io.Seek(firstRecord_);
}

// The largest size returned must not exceed kMaxBody, which sizes record_.
std::size_t ALNDFile::BodySize(std::uint32_t type) {
    switch (type) {
        case 0: case 2: return 32;
        case 4: case 5: return 36;
        default: return 16;
    }
}

void ALNDFile::ReadHeader() {
    io.Seek(0);
    firstRecord_ = io.FileSize();  // no records unless the whole header is there

    const std::uint8_t* p = io.Take(kTableStart);
    if (!p) return;
    std::memcpy(head_.firstPart.data(), p, ALNHead::kFirstPartSize);
    p += ALNHead::kFirstPartSize;
    std::memcpy(head_.testParam.data(), p, ALNHead::kTestParamSize);
    p += ALNHead::kTestParamSize;
    std::memcpy(head_.configHeader.data(), p, ALNHead::kConfigHeaderSize);
    p += ALNHead::kConfigHeaderSize;
    head_.blockCount = le32(p);
    head_.configSize = le32(p + 4);
    // The constant counts from the start of the file, so 96 is taken off: byte 1800 of testParam.
    const std::size_t startAt = ALNHead::kStartTimeOffset - ALNHead::kFirstPartSize;
    startTime_ = static_cast<std::int32_t>(le32(&head_.testParam[startAt]));

    // The table and the configuration data must fit what is left of the file.
    const std::uint64_t tableSize = kBlockEntrySize * std::uint64_t{head_.blockCount};
    // The sum is formed in 64 bits and cannot wrap, and a count too large for the file stops here,
    // before memory is reserved for it.
    if (tableSize + head_.configSize > io.Remaining()) return;
    p = io.Take(static_cast<std::size_t>(tableSize));
    // A null pointer is a failure only if bytes were asked for; an empty table is valid.
    if (!p && tableSize) return;
    head_.blocks.resize(head_.blockCount);
    for (std::size_t i = 0; i < head_.blocks.size(); ++i) {
        const std::uint8_t* e = p + kBlockEntrySize * i;
        head_.blocks[i] = {le32(e), le32(e + 4), le32(e + 8)};
    }
    // The configuration data is not read, just stepped over.
    firstRecord_ = kTableStart + tableSize + head_.configSize;
    headerComplete_ = true;
}

void ALNDFile::ResetCalibration() { calibration_.fill(kDefaultCalibration); }

const ALNChannelCalibration& ALNDFile::Calibration(std::uint32_t channelIndex) const {
    return channelIndex < kChannels ? calibration_[channelIndex] : kDefaultCalibration;
}

void ALNDFile::ApplyChannelSetup() {
    // Other sub-kinds and channel indexes above 31 leave the table as it is.
    if (le32(&record_[kSetupKind]) != kSetupGain) return;
    const std::uint8_t index = record_[kSetupChannel];
    if (index >= kChannels) return;
    ALNChannelCalibration& c = calibration_[index];
    c.gainCode = le16(&record_[kSetupGainCode]);
    c.mode = record_[kSetupMode];
    c.Update();
}

void ALNDFile::SeekFileStart() { io.Seek(0); }

void ALNDFile::SeekFirstRecord() {
    io.Seek(firstRecord_);
    ResetCalibration();
}

bool ALNDFile::ReadNext() {
    // A record that cannot be read whole leaves the position at its start.
    const std::uint64_t start = io.Tell();
    const std::uint8_t* p = io.Take(kRecordHead);
    if (!p) return io.Seek(start), false;
    const std::uint32_t type = le32(p);
    const std::size_t body = BodySize(type);
    std::array<std::uint8_t, kRecordHead> head;
    // Kept aside because p moves on to the body. record_ is untouched until both parts are there,
    // so a failed read leaves the previous record in place.
    std::memcpy(head.data(), p, kRecordHead);
    p = io.Take(body);
    if (!p) return io.Seek(start), false;
    // Clears what a longer record left behind: a 16-byte body fills only part of the 36 bytes.
    record_.fill(0);
    std::memcpy(record_.data(), head.data(), kRecordHead);
    std::memcpy(record_.data() + kRecordHead, p, body);
    type_ = type;
    if (type_ == kChannelSetup) ApplyChannelSetup();
    return true;
}

AETime ALNDFile::TimeStamp() const {
    const auto seconds = static_cast<std::int32_t>(le32(&record_[kSeconds]));
    // For example, 2 s after the start plus 500000 µs gives 8000000 + 2000000 = 10000000 ticks.
    const std::int64_t ticks = (std::int64_t{seconds} - startTime_) * 4000000 +
                               std::int64_t{le32(&record_[kMicros])} * 4;
    return AETime::FromTickValue(static_cast<double>(ticks));
}

long double ALNDFile::GetTime() {
    const auto seconds = static_cast<std::int32_t>(le32(&record_[kSeconds]));
    return static_cast<long double>(std::int64_t{seconds} - startTime_) +
           le32(&record_[kMicros]) / 1000000.0L;
}

double ALNDFile::AmplitudeDb() const {
    const std::uint16_t raw = le16(&record_[kAmplitude]);
    const ALNChannelCalibration& c = Calibration(ChannelIndex());
    // Raw 0 must be caught before the logarithm. With the default calibration raw 1000 gives 60 +
    // 20.88, returned as 80.
    if (raw == 0 || !c.defined) return 0;
    return std::trunc(20.0 * std::log10(static_cast<double>(raw)) + c.offset);
}

long double ALNDFile::GetParam(std::uint32_t code) {
    if (code == kParTime) return GetTime();
    if (!IsHit()) return 0;
    const double counts = le16(&record_[kCounts]);
    const double duration = le32(&record_[kDuration]);
    switch (code) {
        case kParChannel: return ChannelIndex() + 1;
        case kParRiseTime: return le16(&record_[kRise]);
        case kParCounts: return counts;
        case kParEnergy: return le16(&record_[kEnergy]);
        case kParDuration: return duration;
        case kParAmplitude: return AmplitudeDb();
        case kParFrequency: return FrequencyOf(counts, duration);
        default: return 0;
    }
}

void ALNDFile::FillShortHit(LMShortHit& out) {
    if (IsHit()) {
        out.kind = kHit;
        out.status = 0;
        out.time = TimeStamp();
        out.channel = static_cast<std::uint8_t>(ChannelIndex() + 1);
        // The offset is at most about 24.6 k dB; the field keeps the low bits.
        out.amplitude = static_cast<std::uint8_t>(static_cast<std::int64_t>(AmplitudeDb()));
        out.riseTime = le16(&record_[kRise]);
        out.counts = le16(&record_[kCounts]);
        out.energy = le16(&record_[kEnergy]);
        out.duration = le32(&record_[kDuration]);
        out.countsToPeak = 0;
    } else if (type_ == kParametricRecord) {
        // For records other than hits just the kind is set; the other fields keep what the caller
        // had in them.
        out.kind = kParametric;
    } else {
        out.kind = kOther;
    }
}


}  // namespace ae
