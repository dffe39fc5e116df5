/*
 * Reads A-Line PCI files, turns raw hits into physical features and writes selected records to a
 * new file. A reader parses the header and builds the channel calibration from it; a writer is
 * made from a reader, copies its header and starts behind the room that header will need. Append
 * then adds records, and Finish goes back to fill in the header, because the record count is known
 * by then. The current record is reached through cur_, which PinRecord redirects to the object's
 * own buffer before the position changes.
 */
#include "datafiles/ALNPCIDFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <ostream>

namespace ae {

namespace {

// A file is laid out as test parameters, fixed hardware description, block table, configuration
// data and records; this is where the table begins.
constexpr std::uint64_t kHeaderFixedEnd = ALNPCITestParam::kSize + ALNPCIHrdwDescr::kFixedSize;
constexpr std::size_t kBlockEntrySize = 12;

// Offsets in a channel record.
constexpr std::size_t kChIndex = 0, kChGain = 92, kChDAdc = 96, kChFreq1 = 360,
                      kChDevType = 1112;

const ALNPCIChannelCalibration kNoCalibration{};

// Rise time and duration scale of the extension word's time-scale code (bits 10-12): code 2
// doubles, 4 halves, 6 quarters (truncating), any other leaves them; as shifts up and down.
constexpr std::uint8_t kScaleUp[8] = {0, 0, 1, 0, 0, 0, 0, 0};
constexpr std::uint8_t kScaleDown[8] = {0, 0, 0, 0, 1, 0, 2, 0};

// Truncation toward zero into a field, keeping the low bits that fit.
template <typename T>
T TruncTo(double v) {
    // 9.2e18 lies just below 2^63, beyond which the conversion to a 64-bit integer is undefined.
    // Inside the limit 300.7 becomes 300, and in an 8-bit field 44.
    if (!std::isfinite(v) || std::fabs(v) >= 9.2e18) return 0;
    return static_cast<T>(static_cast<std::int64_t>(v));
}

// False for NaN and infinity as well, so a value that passes can go into a logarithm.
bool Positive(double v) { return std::isfinite(v) && v > 0; }

}  // namespace

std::string ALNPCITestParam::ObjectName() const {
    const auto* begin = reinterpret_cast<const char*>(&bytes[kObjectNameOffset]);
    const std::size_t room = kSize - kObjectNameOffset;
    // The length is bounded by the end of the block, so a name without a terminating zero stops
    // there.
    return std::string(begin, strnlen(begin, room));
}

ALNPCIDFile::ALNPCIDFile(std::FILE* stream) : AWDiskFile(stream) {
    ReadHeader();
    // Needs the channel records that ReadHeader has collected.
    BuildCalibration();
    io.Seek(firstRecord_);
}

// Makes a writer. The first record's offset is computed from the copied table and data, not taken
// from the reader, whose own offset is the file size if its header was incomplete. The expression
// uses head_, so head_ must be declared before firstRecord_ in the class.
ALNPCIDFile::ALNPCIDFile(const ALNPCIDFile& reader, std::FILE* stream)
    : AWDiskFile(stream),
      head_(reader.head_),
      headerComplete_(reader.headerComplete_),
      startTime_(reader.startTime_),
      firstRecord_(kHeaderFixedEnd + kBlockEntrySize * head_.hrdw.blocks.size() +
                   head_.hrdw.configData.size()) {
    // Leaves a gap at the front that Finish fills with exactly this many bytes.
    io.Seek(firstRecord_);
}

void ALNPCIDFile::ReadHeader() {
    io.Seek(0);
    const std::uint64_t fileSize = io.FileSize();
    firstRecord_ = fileSize;  // no records unless the whole header is there

    const std::uint8_t* p = io.Take(ALNPCITestParam::kSize);
    if (!p) return;
    std::memcpy(head_.testParam.bytes.data(), p, ALNPCITestParam::kSize);
    // Stored before the remaining checks, so a file cut off further on still has its start time.
    startTime_ = head_.testParam.StartTime();

    p = io.Take(ALNPCIHrdwDescr::kFixedSize);
    if (!p) return;
    ALNPCIHrdwDescr& h = head_.hrdw;
    h.signature = le32(p);
    h.versionMajor = le32(p + 4);
    h.versionMinor = le32(p + 8);
    h.infoSize = le32(p + 12);
    std::memcpy(h.reserved.data(), p + 16, h.reserved.size());
    h.blockCount = le32(p + 96);
    h.configSize = le32(p + 100);

    // Both counts must fit what is left of the file before anything is taken.
    const std::uint64_t tableSize = kBlockEntrySize * std::uint64_t{h.blockCount};
    // Added in 64 bits, so large counts cannot wrap around and pass the test.
    if (tableSize + h.configSize > io.Remaining()) return;

    p = io.Take(static_cast<std::size_t>(tableSize));
    if (!p && tableSize) return;
    h.blocks.resize(h.blockCount);
    for (std::size_t i = 0; i < h.blocks.size(); ++i) {
        const std::uint8_t* e = p + kBlockEntrySize * i;
        h.blocks[i] = {le32(e), le32(e + 4), le32(e + 8)};
    }
    p = io.Take(h.configSize);
    if (!p && h.configSize) {
        // The table is dropped again, so that it does not stand without the data its offsets refer
        // to.
        h.blocks.clear();
        return;
    }
    h.configData.assign(p, p + h.configSize);
    firstRecord_ = kHeaderFixedEnd + tableSize + h.configSize;
    // The header counts as complete even if no channel block is found below; the channels then
    // have no calibration.
    headerComplete_ = true;

    // Channel records: the whole records of the first block of type 1 that lie inside the
    // configuration data.
    const auto block = std::find_if(h.blocks.begin(), h.blocks.end(), [](const auto& b) {
        return b.type == ALNPCIHead::kChannelBlockType;
    });
    // Also protects the subtraction below, which is unsigned and would wrap for an offset beyond
    // the data.
    if (block == h.blocks.end() || block->offset > h.configData.size()) return;
    const std::size_t room = h.configData.size() - block->offset;
    // The block's stated size is cut to the bytes present, and the division drops a partial record
    // at the end.
    const std::size_t count =
        std::min<std::size_t>(block->size, room) / ALNPCIHead::kChannelRecordSize;
    head_.channelRecords.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(head_.channelRecords[i].data(),
                    h.configData.data() + block->offset + i * ALNPCIHead::kChannelRecordSize,
                    ALNPCIHead::kChannelRecordSize);
    }
}

// Fills the slots from the channel records. If an index occurs twice the later record wins; one
// outside the table is skipped.
void ALNPCIDFile::BuildCalibration() {
    for (const auto& rec : head_.channelRecords) {
        const std::uint32_t index = le32(&rec[kChIndex]);
        if (index >= kChannels) continue;
        ALNPCIChannelCalibration& c = calibration_[index];
        c.present = true;
        c.gain = static_cast<std::int32_t>(le32(&rec[kChGain]));
        c.dADC = std::bit_cast<float>(le32(&rec[kChDAdc]));
        c.dIN = 1000.0;
        c.freq1 = le16(&rec[kChFreq1]);
        c.devType = le16(&rec[kChDevType]);
        // Refers the converter step to the input: a gain of 40 dB divides it by 100, so a d_ADC of
        // 1 gives 0.01, or -40 dB. The 0 dB stored for a step that is not positive is no real
        // value; HitFeatures tests kuV before using it.
        c.kuV = c.dADC / std::pow(10.0, c.gain / 20.0);
        c.kuVdB = c.kuV > 0 ? 20.0 * std::log10(c.kuV) : 0.0;
    }
}

const ALNPCIChannelCalibration& ALNPCIDFile::Calibration(std::uint32_t channelIndex) const {
    return channelIndex < kChannels ? calibration_[channelIndex] : kNoCalibration;
}

namespace {

constexpr double kAmplitudeFactor = 20.0, kEnergyFactor = 10.0;
// The 16-bit amplitude field plus one extension bit: 65536 + 65535 = 131071.
constexpr std::uint32_t kMaxAmplitudeRaw = 0x1FFFF;  // 17 bits in new-form hits

// Amplitude of a converter value: raw · 1000 · d_ADC / d_IN in µV, in dB less the gain.
double AmplitudeMicrovolts(double raw, const ALNPCIChannelCalibration& cal) {
    // dIN is 1000 for a channel with a record, so the result there is simply raw times d_ADC.
    return raw * 1000.0 * cal.dADC / cal.dIN;
}

double AmplitudeOffset(const ALNPCIChannelCalibration& cal) { return -static_cast<double>(cal.gain); }

}  // namespace

std::unique_ptr<ALNPCIDecibelLevels> ALNPCIDFile::MakeAmplitudeLevels(const ALNPCIChannelCalibration& cal) {
    // Only the exponents of the converter's values need levels.
    const int low = std::max(std::ilogb(AmplitudeMicrovolts(1, cal)), -1000) - 1;
    const int high = std::min(std::ilogb(AmplitudeMicrovolts(kMaxAmplitudeRaw, cal)), 1000) + 1;
    return std::make_unique<ALNPCIDecibelLevels>(kAmplitudeFactor, AmplitudeOffset(cal), low, high);
}

std::unique_ptr<ALNPCIDecibelLevels> ALNPCIDFile::MakeEnergyLevels(const ALNPCIChannelCalibration& cal) {
    return std::make_unique<ALNPCIDecibelLevels>(kEnergyFactor, cal.kuVdB);
}

// AmplitudeOf and HitFeatures build missing tables on first use, changing the cache although they
// are const. After this call they find them ready for all channels with a calibration record.
void ALNPCIDFile::PrepareLevels() {
    for (std::size_t i = 0; i < kChannels; ++i) {
        const ALNPCIChannelCalibration& cal = calibration_[i];
        if (!cal.present) continue;
        if (!amplitudeLevels_[i]) amplitudeLevels_[i] = MakeAmplitudeLevels(cal);
        if (!energyLevels_[i]) energyLevels_[i] = MakeEnergyLevels(cal);
    }
}

double ALNPCIDFile::AmplitudeOf(double raw, std::uint32_t channelIndex) const {
    const ALNPCIChannelCalibration& cal = Calibration(channelIndex);
    const double amp = AmplitudeMicrovolts(raw, cal);
    // Tested before the table is fetched, so a channel whose d_ADC is 0 gives 0 dB and does not
    // get one.
    if (raw == 0 || !Positive(amp)) return 0.0;
    // The cache has no slot for such an index, so the logarithm is taken directly.
    if (channelIndex >= kChannels) {
        return ALNPCIDecibelLevels::Direct(amp, kAmplitudeFactor, AmplitudeOffset(cal));
    }
    auto& levels = amplitudeLevels_[channelIndex];
    if (!levels) levels = MakeAmplitudeLevels(cal);
    return levels->Truncated(amp);
}

// Prepares whole-decibel lookup without a logarithm per value. levels_ holds the value at which
// each decibel step begins; slots_ maps the leading bits of a double to the last step starting at
// or below it, as the place to begin comparing.
ALNPCIDecibelLevels::ALNPCIDecibelLevels(double factor, double offset, int lowExponent, int highExponent)
    : factor_(factor), offset_(offset), firstSlot_(0) {
    // A far-off offset would blur the boundaries; every value then takes the logarithm.
    if (!(std::fabs(offset) <= kMaxOffset) || !(factor > 0 && factor <= kMaxFactor)) return;
    lowExponent = std::clamp(lowExponent, -1021, 1023);
    highExponent = std::clamp(highExponent, lowExponent, 1023);
    // The biased exponent followed by the two top mantissa bits, which makes four slots per power
    // of two. Exponent 0 gives 1023 * 4 = 4092.
    firstSlot_ = static_cast<std::uint64_t>(lowExponent + 1023) << 2;
    // Levels from below the lowest to above the highest exponent's values.
    const double dbPerOctave = factor * std::log10(2.0);
    // An octave is about 6.02 dB at factor 20 and 3.01 dB at factor 10. The extra levels at both
    // ends keep a neighbour on either side of any value in the range.
    const int lowLevel = static_cast<int>(std::floor(lowExponent * dbPerOctave + offset)) - 2;
    const int highLevel = static_cast<int>(std::ceil((highExponent + 1) * dbPerOctave + offset)) + 4;
    // Relative half-width of the band around a boundary, wide against the rounding of a double at
    // about 1e-16.
    constexpr double kNear = 1e-12;
    levels_.resize(static_cast<std::size_t>(highLevel - lowLevel + 1));
    for (std::size_t i = 0; i < levels_.size(); ++i) {
        // The stored result follows truncation: from 2 to 3 dB it is 2, but from -3 to -2 dB it is
        // -2, which is the level plus one.
        const int level = lowLevel + static_cast<int>(i);
        const double at = std::pow(10.0, (level - offset) / factor);
        // Strictly inside: toward zero is the lower level for positive values, else the upper.
        levels_[i] = {at, at * (1 + kNear), at * (1 - kNear), static_cast<double>(level + (level < 0 ? 1 : 0))};
    }
    slots_.resize(static_cast<std::size_t>(highExponent - lowExponent + 1) * 4);
    std::size_t i = 0;
    for (std::size_t s = 0; s < slots_.size(); ++s) {
        // Shifting back by 50 restores the slot's smallest value: 4092 gives 1.0 and 4093 gives
        // 1.25. These starts ascend, so i moves on from slot to slot and is not reset.
        const double start = std::bit_cast<double>((firstSlot_ + s) << 50);
        while (i + 1 < levels_.size() && levels_[i + 1].at <= start) ++i;
        slots_[s] = static_cast<std::uint16_t>(i);
    }
}

// Decodes a hit in one of two forms: a nonzero extension word carries high bits and a time scale,
// zero means plain fields with a 48-bit energy. The amplitude is truncated to whole dB in both,
// the energy on request.
ALNPCIHitFeatures ALNPCIDFile::HitFeatures(const ALNPCIRawHit& r, bool truncatedEnergy) const {
    const ALNPCIChannelCalibration& cal = Calibration(r.channel);
    const std::uint16_t x = r.extension;
    ALNPCIHitFeatures f;
    double a = 0;  // amplitude in converter units
    double e = 0;  // energy in converter units
    bool energyDefined = true;
    if (x != 0) {
        // Example: a rise time of 100 with 1 in bits 4 to 6 is 65636, and scale code 4 halves it
        // to 32818.
        const unsigned code = (x >> 10) & 7, up = kScaleUp[code], down = kScaleDown[code];
        f.riseTime = ((std::uint32_t{(x >> 4) & 7u} << 16 | r.riseTime) << up) >> down;
        f.duration = ((std::uint32_t{x & 7u} << 16 | r.duration) << up) >> down;
        f.counts = ((x >> 7) & 1u) * 65536u + r.counts;
        a = ((x >> 3) & 1) * 65536.0 + r.amplitude;
        // 27-bit mantissa and 5-bit exponent in the middle and high energy words.
        const std::uint64_t v = std::uint64_t{r.energyHigh} << 16 | r.energyMid;
        // A v of 101 has mantissa 3 and exponent 5 and gives 3 * 32 = 96. The largest result needs
        // 58 bits, which the 64-bit type holds.
        e = static_cast<double>((v >> 5) << (v & 31));
    } else {
        f.riseTime = r.riseTime;
        f.duration = r.duration;
        f.counts = r.counts;
        a = r.amplitude;
        const double e48 = r.energyLow + r.energyMid * 65536.0 + r.energyHigh * 4294967296.0;
        if (cal.devType <= 2) {
            // Old boards record the energy per count.
            energyDefined = r.counts != 0;
            // Energy 1000, duration 50 and 10 counts give 1000 * 50 / 10 / 2 = 2500. Zero counts
            // would divide by zero, so the energy is then undefined.
            if (energyDefined) e = e48 * r.duration / r.counts / 2.0;
        } else {
            e = e48 * 2.0;
        }
    }

    f.amplitude = AmplitudeOf(a, r.channel);

    const double eRatio = e * 1000.0 / cal.freq1;
    // The quotient above may be infinite or NaN for a frequency of 0; it is used only when these
    // tests pass.
    if (energyDefined && cal.freq1 != 0 && Positive(eRatio) && Positive(cal.kuV)) {
        if (!truncatedEnergy) {
            f.energy = ALNPCIDecibelLevels::Value(eRatio, kEnergyFactor, cal.kuVdB);
        } else if (r.channel < kChannels) {
            auto& levels = energyLevels_[r.channel];
            if (!levels) levels = MakeEnergyLevels(cal);
            f.energy = levels->Truncated(eRatio);
        } else {
            f.energy = ALNPCIDecibelLevels::Direct(eRatio, kEnergyFactor, cal.kuVdB);
        }
    } else {
        // An energy that cannot be computed reads as 1, the value FillShortHit also gives to
        // results of 0 dB or less.
        f.energy = 1.0;
    }
    return f;
}

long double ALNPCIDFile::GetTime() { return TimeOf(RawHit()); }

long double ALNPCIDFile::GetParam(std::uint32_t code) {
    if (code == kParTime) return GetTime();
    if (!IsHitRecord()) return 0;
    // Answered before HitFeatures, as the channel needs no decoding. Channels count from 1 here
    // and from 0 in the record.
    if (code == kParChannel) return RawHit().channel + 1;
    const ALNPCIHitFeatures f = HitFeatures();
    switch (code) {
        case kParRiseTime: return f.riseTime;
        case kParCounts: return f.counts;
        case kParEnergy: return std::trunc(f.energy);
        case kParDuration: return f.duration;
        case kParAmplitude: return f.amplitude;
        case kParFrequency: return FrequencyOf(f.counts, f.duration);
        default: return 0;
    }
}

void ALNPCIDFile::FillShortHit(LMShortHit& out) {
    if (IsHitRecord()) {
        const ALNPCIHitFeatures f = HitFeatures();
        out.kind = kHit;
        out.status = 0;
        out.time = TimeStampOf(RawHit());
        out.channel = static_cast<std::uint8_t>(RawHit().channel + 1);
        out.countsToPeak = 0;
        // Rise time and counts can exceed 16 bits with an extension word, and the short hit takes
        // their low 16; the duration is passed on unreduced.
        out.riseTime = static_cast<std::uint16_t>(f.riseTime);
        out.duration = f.duration;
        out.counts = static_cast<std::uint16_t>(f.counts);
        out.amplitude = TruncTo<std::uint8_t>(f.amplitude);
        out.energy = f.energy <= 0 ? 1 : TruncTo<std::uint16_t>(f.energy);
    } else if (type_ == kParametricMessage) {
        out.kind = kParametric;
    } else if (type_ == kTimeMarkRecord) {
        out.kind = kTimeMark;
        out.time = TimeStampOf(RawHit());
    } else {
        out.kind = kOther;
    }
}

int ALNPCIDFile::ClassifyTime() {
    return ClassifyAt(TimeStampOf(RawHit()));
}

void ALNPCIDFile::SeekFileStart() {
    PinRecord();
    io.Seek(0);
}

void ALNPCIDFile::SeekFirstRecord() {
    PinRecord();
    io.Seek(firstRecord_);
}

// Copies the current record into data_, so it stays valid whatever happens to the memory cur_
// pointed to. Does nothing if it is already there.
void ALNPCIDFile::PinRecord() {
    if (cur_ == data_.data()) return;
    CopyZeroPadded(data_.data(), cur_, length_, dirty_);
    cur_ = data_.data();
}

bool ALNPCIDFile::ReadNextCopied() {
    // A record that cannot be read whole leaves the position at its start, and the current
    // record as it was.
    PinRecord();
    const std::uint64_t start = io.Tell();
    const std::uint8_t* p = io.Take(4);
    if (!p) return io.Seek(start), false;
    const std::uint16_t type = le16(p);
    const std::uint16_t length = le16(p + 2);
    // An oversized length is treated like the end of the records, before any of the data is taken.
    if (length > kMaxRecordData) return io.Seek(start), false;
    p = io.Take(length);
    // A record without data is valid, so a null pointer matters only for a nonzero length.
    if (!p && length) return io.Seek(start), false;
    type_ = type;
    length_ = length;
    CopyZeroPadded(data_.data(), p, length, dirty_);
    cur_ = data_.data();
    return true;
}

// Copies the source's current record with its raw bytes unchanged, so no feature is recalculated.
// The source must have a record read.
void ALNPCIDFile::Append(AWDiskFile& source) {
    ALNPCIDFile* src = &SameClass<ALNPCIDFile>(source);
    NoteAppended(source, AETime::FromSeconds(src->GetTime()));
    io.WriteLE16(src->type_);
    io.WriteLE16(src->length_);
    io.Write(src->cur_, src->length_);
}

// The last call on a writer: it ends with the position at the first record, where a further Append
// would overwrite. The count goes into a copy of the test block, leaving head_ as read.
void ALNPCIDFile::Finish() {
    ALNPCITestParam block = head_.testParam;
    putLE32(&block.bytes[ALNPCITestParam::kRecordCountOffset],
            static_cast<std::uint32_t>(recordsWritten));
    const ALNPCIHrdwDescr& h = head_.hrdw;
    io.Seek(0);
    io.Write(block.bytes.data(), block.bytes.size());
    io.WriteLE32(h.signature);
    io.WriteLE32(h.versionMajor);
    io.WriteLE32(h.versionMinor);
    io.WriteLE32(h.infoSize);
    io.Write(h.reserved.data(), h.reserved.size());
    // B and C as the copied table and data stand, so the records follow them.
    io.WriteLE32(static_cast<std::uint32_t>(h.blocks.size()));
    io.WriteLE32(static_cast<std::uint32_t>(h.configData.size()));
    for (const ALNPCIConfigBlock& b : h.blocks) {
        io.WriteLE32(b.type);
        io.WriteLE32(b.offset);
        io.WriteLE32(b.size);
    }
    if (!h.configData.empty()) io.Write(h.configData.data(), h.configData.size());
    io.Flush();
}

std::string ALNPCIDFile::GetLabel() { return head_.testParam.ObjectName(); }

// Uses the local time zone of the machine. The text ends in a newline, as in "Thu Jan  1 00:00:00
// 1970", and ListColumns relies on that for its line break.
std::string ALNPCIDFile::GetDateTime() {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = startTime_;
    std::tm tm{};
    // The weekday and month index the tables below, so they are checked along with the call
    // itself.
    if (!localtime_r(&t, &tm) || tm.tm_wday < 0 || tm.tm_wday > 6 || tm.tm_mon < 0 ||
        tm.tm_mon > 11) {
        return {};
    }
    // The C library's ctime text, in English whatever the locale.
    char text[64];
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kDays[tm.tm_wday],
                  kMonths[tm.tm_mon], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  tm.tm_year + 1900);
    return text;
}


void ALNPCIDFile::ListRecord(std::ostream& out, std::uint32_t columns) {
    out << std::setw(2) << type_;
    if (HasTime() && (columns & kParTime)) {
        // Seven decimals show the quarter-microsecond tick of 0.00000025 s to within a rounding.
        out << std::fixed << std::setprecision(7) << std::setw(14) << GetTime();
    }
    if (IsHitRecord()) {
        struct Column { std::uint32_t code; int width; };
        // The columns come out in the order of this table, whatever the bits of the mask.
        static constexpr Column kColumns[] = {{kParChannel, 4}, {kParRiseTime, 6},
                                              {kParCounts, 6},  {kParDuration, 7},
                                              {kParEnergy, 6},  {kParAmplitude, 4}};
        out << std::setprecision(0);
        for (const Column& c : kColumns) {
            if (columns & c.code) out << std::setw(c.width) << GetParam(c.code);
        }
        // Kept out of the table because it is printed with one decimal, the others with none.
        if (columns & kParFrequency) {
            out << std::setprecision(1) << std::setw(7) << GetParam(kParFrequency);
        }
    }
    out << '\n';
}

// Prints the header and calibration; the column mask has no effect.
void ALNPCIDFile::ListColumns(std::ostream& out, std::uint32_t) {
    const ALNPCIHrdwDescr& h = head_.hrdw;
    out << "Object name: " << GetLabel() << '\n'
        << "Start time: " << GetDateTime()
        << "Hardware version: " << h.versionMajor << '.' << h.versionMinor << '\n'
        << "Configuration blocks: " << h.blocks.size() << ", " << h.configData.size()
        << " bytes\n";
    for (const ALNPCIConfigBlock& b : h.blocks) {
        out << "  type " << b.type << ", offset " << b.offset << ", size " << b.size << '\n';
    }
    // Counts the records found, which may exceed the lines below, since duplicates and indexes out
    // of range add none.
    out << "Channels: " << head_.channelRecords.size() << '\n';
    for (std::size_t i = 0; i < kChannels; ++i) {
        const ALNPCIChannelCalibration& c = calibration_[i];
        if (!c.present) continue;
        // The index is 0-based, so channel 0 here is channel 1 in ListRecord.
        out << "  " << std::setw(3) << i << "  Gain " << c.gain << " dB, d_ADC " << c.dADC
            << " uV, Freq1 " << c.freq1 << ", DevType " << c.devType << '\n';
    }
}

}  // namespace ae
