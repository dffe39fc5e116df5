#include "datafiles/LDFile.h"

#include <algorithm>
#include <cstring>
#include <ostream>

namespace ae {

namespace {

struct ChidInfo {
    int width;
    const char* name;
    const char* shortName;
};

// Indexed by CHID; CHID 0 is not a feature.
constexpr std::array<ChidInfo, LDFile::kChidCount + 1> kChids{{
    {0, "", ""},
    {2, "RiseTime", "Rise"},
    {2, "Counts to Peak", "CntPk"},
    {2, "Counts", "Cnts"},
    {2, "Energy", "Ener"},
    {4, "Duration", "Durat"},
    {1, "Amplitude", "Amp"},
    {1, "RMS", "RMS"},
    {1, "ASL", "ASL"},
    {1, "Gain", "Gn"},
    {1, "Threshold", "TH"},
    {1, "Pre-Amp Current", "PrAm"},
    {4, "LostHits", "LstHts"},
    {2, "AverFreq", "A-Frq"},
    {2, "Reserved5", "R5"},
    {0, "Reserved6", "R6"},
    {4, "Reserved7", "R7"},
    {2, "RMS", "RMS"},
    {2, "ReverbFreq", "R-Frq"},
    {2, "InitFreq", "I-Frq"},
    {4, "SignalStrength", "SigStr"},
    {4, "AbsolutEnergy", "AbsEn"},
}};

constexpr int kChidRise = 1, kChidCountsToPeak = 2, kChidCounts = 3, kChidEnergy = 4,
              kChidDuration = 5, kChidAmplitude = 6, kChidRms = 7, kChidGain = 9,
              kChidThreshold = 10, kChidAverFreq = 13;

bool KnownChid(int chid) { return chid >= 1 && chid <= LDFile::kChidCount; }

// Largest offset a hit decode can touch: 8 bytes of ID, time and channel, the features of up
// to 255 four-byte CHIDs, then the parametric number and value.
constexpr std::size_t kMaxHitBytes = 8 + 4 * 255 + 3;
static_assert(kMaxHitBytes + 3 <= LDFile::kMaxMessage);

}  // namespace

int LDFile::ChidWidth(int chid) { return KnownChid(chid) ? kChids[chid].width : 0; }
const char* LDFile::ChidName(int chid) { return KnownChid(chid) ? kChids[chid].name : ""; }
const char* LDFile::ChidShortName(int chid) {
    return KnownChid(chid) ? kChids[chid].shortName : "";
}

LDFile::LDFile(std::FILE* stream) : AWDiskFile(stream) { cur_ = message_.data(); }

void LDFile::Finish() { io.Flush(); }

bool LDFile::DefinitionHasChid(int chid) const {
    return std::find(chids_.begin(), chids_.begin() + chidCount_, chid) !=
           chids_.begin() + chidCount_;
}

std::uint32_t LDFile::Feature(int chid) const {
    DecodePending();
    return KnownChid(chid) ? features_[chid] : 0;
}

// --- reading ---------------------------------------------------------------------------------

const std::uint8_t* LDFile::TakeBody(std::uint16_t& length) {
    const std::uint8_t* head = io.Take(2);
    if (!head) return nullptr;
    length = le16(head);
    if (length > kMaxMessage) {
        io.Seek(io.FileSize());  // nothing after an impossible length is trusted
        return nullptr;
    }
    return io.Take(length);
}

bool LDFile::SkipMessage() {
    DecodePending();
    PinMessage();
    std::uint16_t length = 0;
    return TakeBody(length) != nullptr;
}

const std::uint8_t* LDFile::TakeMessage() {
    std::uint16_t length = 0;
    const std::uint8_t* body = TakeBody(length);
    if (!body) {
        ForgetMessage();
        return nullptr;
    }
    length_ = length;
    if (length >= 1 && length >= InPlaceMin(body[0])) {
        cur_ = body;
    } else {
        // A short message reads zeros past its end.
        CopyZeroPadded(message_.data(), body, length, padded_);
        cur_ = message_.data();
    }
    return body;
}

void LDFile::PinMessage() {
    DecodePending();
    if (cur_ == message_.data()) return;
    CopyZeroPadded(message_.data(), cur_, length_, padded_);
    cur_ = message_.data();
}

void LDFile::ForgetMessage() {
    std::memset(message_.data(), 0, std::max<std::size_t>(padded_, 1));
    padded_ = 0;
    length_ = 0;
    cur_ = message_.data();
}

void LDFile::ForgetDefinition() {
    pending_ = nullptr;
    chidCount_ = 0;
    planCount_ = 0;
    parametricOffset_ = 8;
    planEnd_ = 0;
    inPlaceMin_ = kDirectBytes;
    layout_ = {};
    clearFeatures_ = false;
    parametricCount_ = 0;
    chids_.fill(0);
    features_.fill(0);
    parametricNumber_ = 0;
    parametricValue_ = 0;
}

bool LDFile::ReadNextRaw() {
    DecodePending();
    return TakeMessage() != nullptr;
}

bool LDFile::NextIsWholeHit() const {
    const std::uint8_t* p = io.Peek(3);
    if (!p) return false;
    const std::size_t length = le16(p);
    return length >= 1 && length <= kMaxMessage && p[2] == kIdHit && io.Peek(2 + length) != nullptr;
}

bool LDFile::ReadNextCopied() {
    if (pending_ && !NextIsWholeHit()) DecodePending();
    pending_ = nullptr;
    // A hit that holds every planned byte decodes straight from the block buffer; a shorter
    // one from the zero-padded copy.
    if (!TakeMessage()) return false;
    return TookMessage();
}

void LDFile::ReadHardwareSetup() {
    ForEachHitDefinition(cur_, length_, [this](const std::uint8_t* def, std::size_t size) { ReadDefinition(def, size); });
}

// ID, n, n CHIDs, the number of parametrics, the parametric numbers. Bytes the definition
// does not hold read as 0. CHIDs beyond kMaxChids are not decoded, but their bytes are
// skipped so that the parametric is still found.
void LDFile::ReadDefinition(const std::uint8_t* def, std::size_t size) {
    auto at = [&](std::size_t i) -> std::uint8_t { return i < size ? def[i] : 0; };
    const std::size_t announced = at(1);
    chidCount_ = static_cast<std::uint16_t>(std::min<std::size_t>(announced, kMaxChids));
    chids_.fill(0);
    planCount_ = 0;
    planEnd_ = 0;
    layout_ = {};
    std::size_t off = 8;  // after ID, time and channel
    for (std::size_t i = 0; i < announced; ++i) {
        const std::uint8_t chid = at(2 + i);
        const int width = ChidWidth(chid);
        if (i < chidCount_) {
            chids_[i] = chid;
            // A later CHID of the same kind takes the place of an earlier one.
            if (const std::size_t slot = SlotOfChid(chid); slot < HitLayout::kSlots) {
                layout_.slots[slot] = {static_cast<std::uint16_t>(off), 0xFFFFFFFFu};
            }
            if (width > 0) {
                plan_[planCount_++] = {chid, Field::Of(off, width)};
                planEnd_ = std::max<std::size_t>(planEnd_, off + static_cast<std::size_t>(width));
            }
        }
        off += static_cast<std::size_t>(width);
    }
    parametricOffset_ = static_cast<std::uint16_t>(off);
    parametricCount_ = at(announced + 2);
    if (parametricCount_ != 0) planEnd_ = std::max(planEnd_, off + 3);
    inPlaceMin_ = std::max(planEnd_, kDirectBytes);
    if (parametricCount_ != 0) layout_.slots[HitLayout::kParametric] = {static_cast<std::uint16_t>(off + 1), 0xFFFFu};
    clearFeatures_ = true;
}

std::size_t LDFile::SlotOfChid(int chid) {
    switch (chid) {
    case kChidRise: return HitLayout::kRise;
    case kChidCountsToPeak: return HitLayout::kCountsToPeak;
    case kChidCounts: return HitLayout::kCounts;
    case kChidEnergy: return HitLayout::kEnergy;
    case kChidDuration: return HitLayout::kDuration;
    case kChidAmplitude: return HitLayout::kAmplitude;
    default: return HitLayout::kSlots;
    }
}

void LDFile::DecodeHit(const std::uint8_t* msg) const {
    // Features the definition does not name stay 0 until the next definition.
    if (clearFeatures_) {
        features_.fill(0);
        clearFeatures_ = false;
    }
    // msg holds planEnd_ bytes: the message itself, or message_, which is zero past length_
    // and fits kMaxHitBytes + 3, so a hit shorter than its definition reads zeros.
    for (std::size_t i = 0; i < planCount_; ++i) {
        const Decode& d = plan_[i];
        features_[d.chid] = d.field.From(msg);
    }
    if (parametricCount_ != 0) {
        parametricNumber_ = msg[parametricOffset_];
        parametricValue_ = le16(msg + parametricOffset_ + 1u);
    } else {
        parametricNumber_ = 0;
        parametricValue_ = 0;
    }
}

// --- the current message ---------------------------------------------------------------------

void LDFile::FillNonHit(const std::uint8_t* m, std::size_t length, LMShortHit& out) {
    const AETime time = AETime::FromBytes(m + 1);
    switch (m[0]) {
    case kIdParametric:
    case kIdDemandParametric:
        out.kind = kParametric;
        out.time = time;
        out.parametric = static_cast<float>(le16(m + 8));
        break;
    case kIdComment: out.kind = kComment; break;
    case kIdResume: out.kind = kTestResume; out.time = time; break;
    case kIdStop: out.kind = kTestStop; out.time = time; break;
    case kIdPause: out.kind = kTestPause; out.time = time; break;
    case kIdTimeMark:
        out.kind = IsTimeMark(m, length) ? kTimeMark : kOther;
        out.time = time;
        break;
    default: out.kind = kOther; break;
    }
}

long double LDFile::GetParam(std::uint32_t code) {
    if (code == kParTime) return SecondsOf(MessageTime());
    return ParamValue(code);
}

double LDFile::ParamValue(std::uint32_t code) {
    if (code != kParTime && code != kParChannel) DecodePending();
    switch (code) {
    case kParTime: return static_cast<double>(SecondsOf(MessageTime()));
    case kParChannel: return cur_[7];
    case kParRiseTime: return features_[kChidRise];
    case kParCountsToPeak: return features_[kChidCountsToPeak];
    case kParCounts: return features_[kChidCounts];
    case kParEnergy: return features_[kChidEnergy];
    case kParDuration: return features_[kChidDuration];
    case kParAmplitude: return features_[kChidAmplitude];
    case kParRMS: return features_[kChidRms];
    case kParGain: return features_[kChidGain];
    case kParThreshold: return features_[kChidThreshold];
    case kParFrequency:
        // Recorded as the average frequency, else derived from counts and duration.
        if (DefinitionHasChid(kChidAverFreq)) return features_[kChidAverFreq];
        return FrequencyOf(features_[kChidCounts], features_[kChidDuration]);
    case kParParametric:
        // A parametric sample carries its own value; a hit its decoded first parametric.
        if (IsParametric()) return le16(cur_ + 8);
        return parametricValue_;
    default: return 0;
    }
}

bool LDFile::IsAtFirstRecord() { return io.Tell() == 0; }

void LDFile::SeekFileStart() {
    PinMessage();
    io.Seek(0);
    ForgetDefinition();
}

void LDFile::SeekFirstRecord() { SeekFileStart(); }

bool LDFile::CanBeFiltered() { return true; }

// --- whole file ------------------------------------------------------------------------------

int LDFile::SkipRemainingMessages() {
    int n = 0;
    while (SkipMessage()) ++n;
    return n;
}

int LDFile::CountRecords() {
    SeekFirstRecord();
    return SkipRemainingMessages();
}

// One line: the message ID, then the chosen parameters in the order of their codes.
void LDFile::ListRecord(std::ostream& out, std::uint32_t columns) {
    out << static_cast<unsigned>(MessageId());
    for (std::uint32_t code = kParTime; code <= kParFrequency; code <<= 1) {
        if (columns & code) out << '\t' << static_cast<double>(GetParam(code));
    }
    out << '\n';
}

// --- writing ---------------------------------------------------------------------------------

void LDFile::Append(AWDiskFile& source) {
    AppendFrom(SameClass<LDFile>(source));
}

}  // namespace ae
