/*
 * Builds the binary DiSP messages in memory, low byte first, and hands each finished block to
 * BlockIO in one write. Variable-size records grow through EDRecord, which keeps the length word
 * current; time marks and hits use fixed arrays with constant lengths. The setup block nests
 * complete records inside an outer message. CheckAcquisitionParams has to pass before setup is
 * written, because the setup code narrows the parameters without testing them.
 */
#include "converters/DispWriter.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace ae {

namespace {

// Texts longer than a 16-bit length allows are cut.
constexpr std::size_t kMaxText = 0xFFFF - 8;

// The order matches the eight fields EDHit::Encode stores from byte 10 on, rise time to threshold.
// Changing one without the other makes the announced layout wrong.
constexpr std::uint8_t kHitChids[] = {1, 2, 3, 4, 5, 6, 8, 10};

}  // namespace

// Two placeholder bytes for the length, then the ID; a record without a body therefore has length
// 1.
EDRecord::EDRecord(std::uint8_t id) : bytes_{0, 0, id} { SetLength(); }

// The length word does not count its own two bytes: a 16-bit value record takes 5 bytes and stores
// 3. Refreshing it after every append keeps Bytes() valid at any moment.
void EDRecord::SetLength() {
    putLE16(bytes_.data(), static_cast<std::uint16_t>(bytes_.size() - 2));
}

// Appends the bare characters, with no terminator or separate count, so a reader finds the end
// from the record length. The cut leaves room for the ID and the three bytes EDProdDef puts before
// its text.
void EDRecord::PutText(const std::string& text) {
    const std::size_t n = std::min(text.size(), kMaxText);
    bytes_.insert(bytes_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    SetLength();
}

EDProdDef::EDProdDef(const std::string& text) : EDRecord(kDispProdDef) {
    Put8(0);
    Put16(200);
    PutText(text);
}

EDComment::EDComment(std::uint8_t id, const std::string& text) : EDRecord(id) { PutText(text); }

EDFixedRecord::EDFixedRecord() : EDRecord(kDispFixed) {
    for (unsigned b : {0u, 1u, 1u, 17u}) Put8(b);
}

EDChannelList::EDChannelList() : EDRecord(kDispChannelList) {
    Put8(1);
    Put8(32);
    for (unsigned ch = 1; ch <= 64; ++ch) Put8(ch);
}

EDHitDef::EDHitDef() : EDRecord(kDispHitDef) {
    // Entries are one byte each, so sizeof equals their number, 8.
    Put8(sizeof kHitChids);
    for (std::uint8_t chid : kHitChids) Put8(chid);
    Put8(1);  // one parametric
    Put8(1);  // parametric number 1
}

// The length is 7: the ID plus six time bytes, which fill bytes 3 to 8.
EDTimeRecord::EDTimeRecord(std::uint8_t id, AETime time) {
    putLE16(bytes_.data(), kSize - 2);
    bytes_[2] = id;
    time.ToBytes(bytes_.data() + 3);
}

EDTimeRecord EDTimeRecord::FromSeconds(std::uint8_t id, double seconds) {
    return EDTimeRecord(id, AETime::FromSeconds(seconds));
}

EDHit::EDHit() {
    putLE16(bytes_.data(), kSize - 2);
    bytes_[2] = kDispHit;
    bytes_[25] = 1;  // parametric number
}

EDHit EDHit::FromValues(const Values& v) {
    EDHit h;
    Encode(v, h.bytes_.data());
    return h;
}

// The source has no counterpart for the parametric number, so byte 25 keeps the 1 set by the
// constructor and the copy resumes at byte 26. The caller must supply at least 29 readable bytes.
EDHit EDHit::FromSpartan(const std::uint8_t* record) {
    EDHit h;
    std::uint8_t* b = h.bytes_.data();
    std::memcpy(b + 3, record + 1, 7);     // time and channel
    std::memcpy(b + 10, record + 12, 15);  // rise time … threshold: same widths and order
    b[26] = record[27];                    // raw parametric value
    b[27] = record[28];
    return h;
}

// On false, out is left untouched, so the caller must not write it.
bool SpartanTimeRecord(const std::uint8_t* record, EDTimeRecord& out) {
    const std::uint8_t code = record[0];
    if (code != kDispResume && code != kDispStop && code != kDispPause) return false;
    out = EDTimeRecord(code, AETime::FromBytes(record + 1));
    return true;
}

void CheckAcquisitionParams(const AcquisitionParams& p) {
    struct Check {
        long value, low, high;
        const char* message;
    };
    // Both bounds are inclusive, and the table order decides which message appears when several
    // values are wrong. The upper limits also keep the values within their fields: a gain of 300
    // would be stored as 44 in its single byte.
    const Check checks[] = {
        {p.gain, 1, 99, "Gain must be between 1 and 99"},
        {p.threshold, 10, 99, "Threshold must be between 10 and 99"},
        {p.hdt, 20, 65534, "HDT must be between 20 and 65534"},
        {p.pdt, 10, 65534, "PDT must be between 10 and 65534"},
        {p.hlt, 20, 65534, "HLT must be between 20 and 65534"},
    };
    for (const Check& c : checks) {
        if (c.value < c.low || c.value > c.high) throw EDError(c.message);
    }
}

namespace {

// The channel-setup records in the order the DiSP hardware setup lists them.
void AppendChannelSetup(std::vector<std::uint8_t>& out, unsigned channel,
                        const AcquisitionParams& p) {
    auto add = [&out](const std::vector<std::uint8_t>& rec) {
        out.insert(out.end(), rec.begin(), rec.end());
    };
    // Length 3 covers the ID, channel and value byte; the word form below needs 4.
    auto byteRec = [channel](std::uint8_t id, long value) {
        return std::vector<std::uint8_t>{3, 0, id, static_cast<std::uint8_t>(channel),
                                         static_cast<std::uint8_t>(value)};
    };
    auto wordRec = [channel](std::uint8_t id, long value) {
        const auto v = static_cast<std::uint16_t>(value);
        return std::vector<std::uint8_t>{4,  0, id, static_cast<std::uint8_t>(channel),
                                         static_cast<std::uint8_t>(v),
                                         static_cast<std::uint8_t>(v >> 8)};
    };
    add(byteRec(kDispThreshold, p.threshold));
    add(byteRec(kDispGain, p.gain));
    // An HDT of 400 µs is stored as 200, and an odd value loses its last microsecond. PDT below is
    // stored undivided.
    add(wordRec(kDispHdt, p.hdt / 2));  // the hardware counts these in 2 µs steps
    add(wordRec(kDispHlt, p.hlt / 2));
    add(wordRec(kDispPdt, p.pdt));
}

}  // namespace

void WriteChannelSetup(BlockIO& out, unsigned channel, const AcquisitionParams& p) {
    std::vector<std::uint8_t> bytes;
    AppendChannelSetup(bytes, channel, p);
    out.Write(bytes.data(), bytes.size());
}

// Nested records keep their own length words, and the outer length spans them all. Without the
// channel list the block has 1840 bytes, 1792 of them from 64 channels of 28 bytes, so the outer
// length is 1838.
void WriteSetupBlock(BlockIO& out, const AcquisitionParams& p, bool withChannelList) {
    // Head: length (patched below), ID 42, 0, version 200.
    std::vector<std::uint8_t> block{0, 0, kDispHardwareSetup, 0, 200, 0};
    auto add = [&block](const EDRecord& rec) {
        block.insert(block.end(), rec.Bytes().begin(), rec.Bytes().end());
    };
    add(EDIdRecord(kDispBeginSetup));
    add(EDValueRecord(kDispValue27, 1000));
    add(EDValueRecord(kDispValue102, 1000));
    add(EDValueRecord(kDispValue133, 0));
    add(EDHitDef());
    add(EDFixedRecord());
    if (withChannelList) add(EDChannelList());
    for (unsigned ch = 1; ch <= 64; ++ch) AppendChannelSetup(block, ch, p);
    add(EDIdRecord(kDispEndSetup));
    // Must follow the last append; a record added after this would fall outside the outer length.
    putLE16(block.data(), static_cast<std::uint16_t>(block.size() - 2));
    out.Write(block.data(), block.size());
}

}  // namespace ae
