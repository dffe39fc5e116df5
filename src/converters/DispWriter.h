#pragma once
// DiSP messages written by the converters: each record is built in memory (length word,
// message ID, body) and handed to the output with one write.
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "datafiles/AETime.h"
#include "datafiles/BlockIO.h"

namespace ae {

// Converter failure carrying the text shown to the user.
class EDError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The five acquisition parameters typed by the user (dB and µs).
struct AcquisitionParams {
    long gain = 23;
    long threshold = 50;
    long pdt = 200;
    long hdt = 400;
    long hlt = 200;
};

// Message IDs of the DiSP stream written by the converters.
enum DispId : std::uint8_t {
    kDispHit = 1,
    kDispHitDef = 5,
    kDispFixed = 6,
    kDispComment = 7,
    kDispResetClock = 11,
    kDispAbort = 15,
    kDispThreshold = 22,
    kDispGain = 23,
    kDispHdt = 24,
    kDispHlt = 25,
    kDispPdt = 26,
    kDispValue27 = 27,
    kDispProdDef = 41,
    kDispHardwareSetup = 42,
    kDispTestDate = 99,
    kDispBeginSetup = 100,
    kDispEndSetup = 101,
    kDispValue102 = 102,
    kDispChannelList = 106,
    kDispResume = 128,
    kDispStop = 129,
    kDispPause = 130,
    kDispValue133 = 133,
};

// The common part of every record: 16-bit length of what follows, then the ID.
class EDRecord {
public:
    explicit EDRecord(std::uint8_t id);
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    void Write(BlockIO& out) const { out.Write(bytes_.data(), bytes_.size()); }

protected:
    void Put8(unsigned v) { bytes_.push_back(static_cast<std::uint8_t>(v)); SetLength(); }
    void Put16(unsigned v) { Put8(v & 0xFF); Put8(v >> 8 & 0xFF); }
    void PutText(const std::string& text);

private:
    void SetLength();
    std::vector<std::uint8_t> bytes_;
};

// Product definition (41): 0, version 200, the product text.
class EDProdDef : public EDRecord {
public:
    explicit EDProdDef(const std::string& text);
};

// Text record: test comment (7) or test date (99).
class EDComment : public EDRecord {
public:
    EDComment(std::uint8_t id, const std::string& text);
};

// A message with no body (100, 101, 11).
class EDIdRecord : public EDRecord {
public:
    explicit EDIdRecord(std::uint8_t id) : EDRecord(id) {}
};

// A 16-bit value (27, 102, 133).
class EDValueRecord : public EDRecord {
public:
    EDValueRecord(std::uint8_t id, std::uint16_t value) : EDRecord(id) { Put16(value); }
};

// Record 6 with its fixed body 0, 1, 1, 17.
class EDFixedRecord : public EDRecord {
public:
    EDFixedRecord();
};

// Channel list (106): 1, 32, then the channel numbers 1 to 64.
class EDChannelList : public EDRecord {
public:
    EDChannelList();
};

// Hit definition (5): the eight CHIDs of EDHit and one parametric.
class EDHitDef : public EDRecord {
public:
    EDHitDef();
};

// A time record (128 resume, 129 stop, 130 pause, 15 abort): 9 bytes.
class EDTimeRecord {
public:
    static constexpr std::size_t kSize = 9;
    EDTimeRecord(std::uint8_t id, AETime time);
    static EDTimeRecord FromSeconds(std::uint8_t id, double seconds);
    const std::array<std::uint8_t, kSize>& Bytes() const { return bytes_; }
    void Write(BlockIO& out) const { out.Write(bytes_.data(), bytes_.size()); }

private:
    std::array<std::uint8_t, kSize> bytes_{};
};

// The hit message (1): 28 bytes laid out as EDHitDef announces.
class EDHit {
public:
    static constexpr std::size_t kSize = 28;
    struct Values {
        double timeSeconds = 0;
        // The time stamp itself where the source gives it exactly; timeSeconds is then only
        // for the caller's bookkeeping.
        std::optional<AETime> time;
        double channel = 0, riseTime = 0, countsToPeak = 0, counts = 0, energy = 0,
               duration = 0, amplitude = 0, asl = 0, threshold = 0, parametric = 0;
    };
    // Every value truncated toward zero, keeping the low bits that fit its field.
    static EDHit FromValues(const Values& v);
    // The same kSize bytes written at out.
    static void Encode(const Values& v, std::uint8_t* out);
    // Copies the fields of a 32-byte Spartan 3000 hit record.
    static EDHit FromSpartan(const std::uint8_t* record);
    const std::array<std::uint8_t, kSize>& Bytes() const { return bytes_; }
    void Write(BlockIO& out) const { out.Write(bytes_.data(), bytes_.size()); }

private:
    EDHit();
    std::array<std::uint8_t, kSize> bytes_{};
};

namespace detail {

// Truncation toward zero; what does not fit an integer (NaN, infinities) gives 0.
inline std::uint64_t Truncated(double v) {
    // The conversion itself truncates toward zero; NaN fails both comparisons.
    constexpr double kLimit = 9.2e18;
    if (!(v < kLimit && v > -kLimit)) return 0;
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
}

}  // namespace detail

inline void EDHit::Encode(const Values& v, std::uint8_t* b) {
    using detail::Truncated;
    putLE16(b, kSize - 2);
    b[2] = kDispHit;
    // Times inside the 48-bit range split into words the same way as FromSeconds does.
    const double ticks = v.timeSeconds * kTicksPerSecond;
    AETime time;
    if (v.time) time = *v.time;
    else if (ticks >= 0 && ticks < 281474976710656.0) time = AETime::FromTicks(static_cast<std::uint64_t>(ticks));
    else time = AETime::FromSeconds(v.timeSeconds);
    time.ToBytes(b + 3);
    b[9] = static_cast<std::uint8_t>(Truncated(v.channel));
    putLE16(b + 10, static_cast<std::uint16_t>(Truncated(v.riseTime)));
    putLE16(b + 12, static_cast<std::uint16_t>(Truncated(v.countsToPeak)));
    putLE16(b + 14, static_cast<std::uint16_t>(Truncated(v.counts)));
    putLE16(b + 16, static_cast<std::uint16_t>(Truncated(v.energy)));
    putLE32(b + 18, static_cast<std::uint32_t>(Truncated(v.duration)));
    b[22] = static_cast<std::uint8_t>(Truncated(v.amplitude));
    b[23] = static_cast<std::uint8_t>(Truncated(v.asl));
    b[24] = static_cast<std::uint8_t>(Truncated(v.threshold));
    b[25] = 1;  // parametric number
    putLE16(b + 26, static_cast<std::uint16_t>(Truncated(v.parametric)));
}

// Spartan 3000 time-mark codes 128, 129 and 130 become a time record with the same ID;
// false for any other code.
bool SpartanTimeRecord(const std::uint8_t* record, EDTimeRecord& out);

// Throws EDError with the message of the first parameter out of range (gain, threshold,
// HDT, PDT, HLT).
void CheckAcquisitionParams(const AcquisitionParams& p);

// The five channel-setup records of one channel: 22 threshold, 23 gain, 24 HDT/2, 25 HLT/2,
// 26 PDT.
void WriteChannelSetup(BlockIO& out, unsigned channel, const AcquisitionParams& p);

// The hardware-setup message (42) for channels 1 to 64; its length is patched once the end
// of the setup (101) is written.
void WriteSetupBlock(BlockIO& out, const AcquisitionParams& p, bool withChannelList);

}  // namespace ae
