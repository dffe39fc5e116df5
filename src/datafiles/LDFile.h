#pragma once
// DiSP-family files (LOCAN AT, SPARTAN AT, Spartan 2000, DiSP, MISTRAS): no file header, a
// sequence of messages, each a 16-bit length L and then L bytes (message ID and data). Hit
// features follow the layout of the latest hit definition (ID 5 inside a hardware setup, ID 42).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <span>

#include "datafiles/AWDiskFile.h"

namespace ae {

class LDFile final : public AWDiskFile {
public:
    static constexpr std::size_t kMaxMessage = 50000;  // a longer message ends the file
    static constexpr int kMaxChids = 17;                // CHIDs kept from one hit definition
    static constexpr int kChidCount = 21;               // CHIDs 1 … 21 are known
    // Bytes a message needs to be read in place: ID, time, channel and a parametric value.
    static constexpr std::size_t kDirectBytes = 10;

    // Message IDs the readers act on.
    static constexpr std::uint8_t kIdHit = 1;
    static constexpr std::uint8_t kIdParametric = 2;
    static constexpr std::uint8_t kIdDemandParametric = 3;
    static constexpr std::uint8_t kIdHitDefinition = 5;
    static constexpr std::uint8_t kIdComment = 7;
    static constexpr std::uint8_t kIdTestAbort = 15;
    static constexpr std::uint8_t kIdProductDefinition = 41;
    static constexpr std::uint8_t kIdHardwareSetup = 42;
    static constexpr std::uint8_t kIdResume = 128;
    static constexpr std::uint8_t kIdStop = 129;
    static constexpr std::uint8_t kIdPause = 130;
    static constexpr std::uint8_t kIdWaveform = 173;
    static constexpr std::uint8_t kIdTimeMark = 211;

    // Width of a CHID's feature in a hit message; 0 for CHID 0, 15 and above 21.
    static int ChidWidth(int chid);
    // "RiseTime", "Counts to Peak" … and "Rise", "CntPk" …; empty for an unknown CHID.
    static const char* ChidName(int chid);
    static const char* ChidShortName(int chid);
    // The hit definitions embedded in a hardware setup message (ID first, `length` bytes):
    // from offset 4 a 16-bit size, then the message; one that would run past the setup ends
    // the walk. f(definition, size) for each, in order.
    template <class F>
    static void ForEachHitDefinition(const std::uint8_t* setup, std::size_t length, F&& f) {
        for (std::size_t c = 4; c + 2 <= length;) {
            const std::size_t size = le16(setup + c);
            c += 2;
            if (size > length - c) break;
            if (size > 0 && setup[c] == kIdHitDefinition) f(setup + c, size);
            c += size;
        }
    }

    // Reader and writer alike (the format has no header); reads nothing.
    explicit LDFile(std::FILE* stream);

    void Finish() override;  // hands every appended byte to the stream
    void FillShortHit(LMShortHit& out) override {
        if (MessageId() == kIdHit) {
            layout_.Fill(cur_, out);
        } else {
            FillNonHit(cur_, length_, out);
        }
    }
    // Frequency (16384) is the recorded average frequency (CHID 13) when the definition has
    // it, else counts / duration × 1000, and 0 for a duration of 0.
    long double GetParam(std::uint32_t code) override;
    // GetParam as a double: the same value, without long double arithmetic for the codes
    // that are whole numbers.
    double ParamValue(std::uint32_t code);
    long double GetTime() override { return SecondsOf(MessageTime()); }
    int ClassifyTime() override { return ClassifyAt(MessageTime()); }
    bool IsAtFirstRecord() override;
    void SeekFileStart() override;
    void SeekFirstRecord() override;  // also forgets the hit definition: a pass starts afresh
    bool ReadNextRaw() override;
    // Where the fields of LMShortHit sit in a hit message under the current definition: at
    // the last CHID of each kind, read in that CHID's width; a mask of 0 gives 0 where the
    // definition has none.
    struct HitLayout {
        struct Slot {
            std::uint16_t offset = 0;
            std::uint32_t mask = 0;
            bool operator==(const Slot&) const = default;
        };
        enum : std::size_t { kRise, kCountsToPeak, kCounts, kEnergy, kDuration, kAmplitude, kParametric, kSlots };
        std::array<Slot, kSlots> slots{};  // the parametric is the first of the hit

        // The features of a hit straight from its bytes: the values a decode gives. Every
        // byte is read before the first field is written.
        void Fill(const std::uint8_t* m, LMShortHit& out) const {
            const Slot* s = slots.data();
            const AETime time = AETime::FromBytes(m + 1);
            const std::uint8_t channel = m[7];
            const std::uint32_t rise = le16(m + s[kRise].offset) & s[kRise].mask,
                                countsToPeak = le16(m + s[kCountsToPeak].offset) & s[kCountsToPeak].mask,
                                counts = le16(m + s[kCounts].offset) & s[kCounts].mask,
                                energy = le16(m + s[kEnergy].offset) & s[kEnergy].mask,
                                duration = le32(m + s[kDuration].offset) & s[kDuration].mask,
                                amplitude = m[s[kAmplitude].offset] & s[kAmplitude].mask,
                                parametric = le16(m + s[kParametric].offset) & s[kParametric].mask;
            out.kind = kHit;
            out.status = 0;
            out.time = time;
            out.channel = channel;
            out.amplitude = static_cast<std::uint8_t>(amplitude);
            out.riseTime = static_cast<std::uint16_t>(rise);
            out.counts = static_cast<std::uint16_t>(counts);
            out.countsToPeak = static_cast<std::uint16_t>(countsToPeak);
            out.energy = static_cast<std::uint16_t>(energy);
            out.duration = duration;
            out.parametric = static_cast<float>(parametric);
        }
    };
    const HitLayout& Layout() const { return layout_; }
    // FillShortHit of a message other than a hit: the ID and the `length` bytes from it.
    static void FillNonHit(const std::uint8_t* m, std::size_t length, LMShortHit& out);

    // Reads on as ReadNext calls would while the messages lie whole in the next kRunBytes of
    // the block buffer and are read in place (no hardware setup, none too short), calling
    // visit(message, length) with each (the ID and the bytes from it) until it returns false;
    // the definition stays that of Layout(). Returns how many it read; 0 when the next
    // message needs ReadNext. The position and the current message move once, after the last.
    static constexpr std::size_t kRunBytes = 4096;
    template <class Visit>
    std::size_t ReadRun(Visit&& visit) {
        const std::uint8_t* const first = io.Peek(kRunBytes);
        if (!first) return 0;
        const std::uint8_t* p = first;
        const std::uint8_t* const end = first + kRunBytes;
        const std::uint8_t* last = nullptr;
        const std::uint8_t* lastHit = nullptr;
        std::size_t n = 0;
        while (end - p >= 3) {
            const std::size_t length = le16(p);
            const std::uint8_t id = p[2];
            if (length < InPlaceMin(id) || length + 2 > static_cast<std::size_t>(end - p) || id == kIdHardwareSetup)
                break;
            last = p + 2;
            if (id == kIdHit) lastHit = last;
            p += 2 + length;
            ++n;
            if (!visit(last, static_cast<std::uint16_t>(length))) break;
        }
        if (n == 0) return 0;
        // Only the last hit of the run is ever asked for its features: a later hit replaces
        // every feature an earlier one set.
        if (lastHit) {
            pending_ = lastHit;
        } else {
            DecodePending();
        }
        cur_ = last;
        length_ = static_cast<std::uint16_t>(le16(last - 2));
        io.Take(static_cast<std::size_t>(p - first));
        return n;
    }
    bool ReadNext() override {
        // Fast path: a whole message in the block buffer that holds every byte a reader
        // looks at is read where it lies.
        if (const std::uint8_t* head = io.Peek(3)) {
            const std::uint16_t length = le16(head);
            if (length >= InPlaceMin(head[2]) && length <= kMaxMessage && io.Peek(2u + length)) {
                // Taking it leaves the buffer as it is. A pending hit that the next hit
                // replaces in full need not be decoded.
                const std::uint8_t* msg = io.Take(2u + length) + 2;
                if (pending_ && msg[0] != kIdHit) DecodePending();
                pending_ = nullptr;
                cur_ = msg;
                length_ = length;
                return TookMessage();
            }
        }
        return ReadNextCopied();
    }
    void Append(AWDiskFile& source) override;
    bool IsHit() override { return MessageId() == kIdHit; }
    bool IsTestStop() override { return MessageId() == kIdStop; }
    bool HasTime() override { return IdHasTime(MessageId()); }
    bool IsKnownRecord() override { return true; }
    bool IsEndOfData() override { return MessageId() == kIdTestAbort; }
    bool IsParametric() override {
        return MessageId() == kIdParametric || MessageId() == kIdDemandParametric;
    }
    bool IsComment() override { return MessageId() == kIdComment; }
    bool IsWaveform() override { return MessageId() == kIdWaveform; }
    int CountRecords() override;
    void ListRecord(std::ostream& out, std::uint32_t columns) override;
    bool CanBeFiltered() override;

    // Append of a message of another DiSP file.
    void AppendFrom(const LDFile& from) {
        NoteAppendedAt(IdHasTime(from.MessageId()), from.MessageTime());
        io.WriteLE16(from.length_);
        io.Write(from.cur_, from.length_);
    }
    // Moves past every message left and returns how many there were (CountRecords counts
    // these after the messages already read).
    int SkipRemainingMessages();
    static bool IdHasTime(std::uint8_t id) {
        return id == kIdHit || id == kIdResume || id == kIdStop || id == kIdPause;
    }

    // The current message: L, the ID and the L bytes from the ID on.
    std::uint16_t Length() const { return length_; }
    std::uint8_t MessageId() const { return cur_[0]; }
    std::span<const std::uint8_t> Message() const { return {cur_, length_}; }
    // The AETime at message bytes 1–6, whatever the ID (zeros past the message).
    AETime MessageTime() const { return AETime::FromBytes(cur_ + 1); }

    // The current hit definition and the features of the latest decoded hit.
    int ChidCountOfDefinition() const { return chidCount_; }
    std::span<const std::uint8_t> Chids() const { return {chids_.data(), chidCount_}; }
    int ParametricCountOfDefinition() const { return parametricCount_; }
    bool DefinitionHasChid(int chid) const;
    std::uint32_t Feature(int chid) const;  // 0 for an unknown CHID
    std::uint8_t HitParametricNumber() const {
        DecodePending();
        return parametricNumber_;
    }
    std::uint16_t HitParametricValue() const {
        DecodePending();
        return parametricValue_;
    }

private:
    // Where a feature sits in a hit message: the value is the 4 bytes that end with it,
    // shifted down past the bytes before it, so no byte after the feature is read. A shift of
    // 32 gives 0 (a feature that the definition does not name).
    struct Field {
        std::uint16_t start = 0;
        std::uint8_t shift = 32;
        static Field Of(std::size_t offset, int width) {
            return {static_cast<std::uint16_t>(offset + static_cast<std::size_t>(width) - 4),
                    static_cast<std::uint8_t>(32 - 8 * width)};
        }
        std::uint32_t From(const std::uint8_t* msg) const {
            return static_cast<std::uint32_t>(std::uint64_t{le32(msg + start)} >> shift);
        }
    };
    static std::size_t SlotOfChid(int chid);  // HitLayout::kSlots for a CHID that no field of LMShortHit holds

    // Shortest message of an ID that is read in place: a hit holds the bytes of its planned
    // features, any other message its time, channel and parametric value.
    std::size_t InPlaceMin(std::uint8_t id) const { return id == kIdHit ? inPlaceMin_ : kDirectBytes; }
    // ReadNext of a message that is short, runs past the buffer or is the last one.
    bool ReadNextCopied();
    // What reading a message sets up: the pending hit, the definition of a hardware setup.
    bool TookMessage() {
        if (MessageId() == kIdHit) {
            pending_ = cur_;
        } else if (MessageId() == kIdHardwareSetup) {
            ReadHardwareSetup();
        }
        return true;
    }
    // Makes the next message current and returns it; null (nothing delivered) at the end, on
    // a short read or on a length above kMaxMessage, which ends the file.
    const std::uint8_t* TakeMessage();
    // Moves a current message that lies in the block buffer into message_, before the
    // buffer is read again for anything else.
    void PinMessage();
    bool SkipMessage();
    const std::uint8_t* TakeBody(std::uint16_t& length);  // null when no whole message is left
    void ForgetMessage();
    void ForgetDefinition();
    void ReadHardwareSetup();
    void ReadDefinition(const std::uint8_t* def, std::size_t size);
    void DecodeHit(const std::uint8_t* msg) const;
    // A hit is decoded when its features are first asked for, or before its bytes go.
    void DecodePending() const {
        if (pending_) {
            DecodeHit(pending_);
            pending_ = nullptr;
        }
    }
    // Whether the next message is a whole hit in the buffer, which the next ReadNext reads.
    bool NextIsWholeHit() const;
    static bool IsTimeMark(const std::uint8_t* m, std::size_t length) { return m[0] == kIdTimeMark && length <= 7; }
    bool IsTimeMark() const { return IsTimeMark(cur_, length_); }

    std::uint16_t length_ = 0;
    std::uint16_t padded_ = 0;  // bytes of message_ that may be non-zero
    // The current message: in the block buffer when it holds every byte a reader looks at
    // (the ID, time, channel, parametric and the planned features), else message_.
    const std::uint8_t* cur_ = nullptr;
    std::uint16_t chidCount_ = 0;
    // Decoding plan of the definition: where each feature sits in a hit message.
    struct Decode {
        std::uint8_t chid;
        Field field;
    };
    std::array<Decode, kMaxChids> plan_{};
    std::size_t planCount_ = 0;
    std::uint16_t parametricOffset_ = 8;
    std::size_t planEnd_ = 0;  // bytes a hit message needs for a decode without padding
    std::size_t inPlaceMin_ = kDirectBytes;  // shortest hit read in place
    HitLayout layout_;
    // The features below are decoded on demand from the current hit (pending_).
    mutable const std::uint8_t* pending_ = nullptr;
    mutable bool clearFeatures_ = false;  // a new definition: clear the features at the next hit
    std::uint16_t parametricCount_ = 0;
    std::array<std::uint8_t, kMaxChids> chids_{};
    mutable std::array<std::uint32_t, kChidCount + 1> features_{};  // by CHID; [0] unused
    mutable std::uint8_t parametricNumber_ = 0;
    mutable std::uint16_t parametricValue_ = 0;
    // Bytes past the message read as 0, as a decoded hit longer than its message needs.
    std::array<std::uint8_t, kMaxMessage> message_{};
};

// A hit layout whose features sit where the commonest definitions put them: rise time, counts
// to peak, counts, energy, duration and amplitude first, in that order. It fills as the layout
// `of` does, with those fields read at fixed places and the parametric where `of` has it.
struct CommonHitLayout {
    static constexpr LDFile::HitLayout kPlaces{{{{8, ~0u}, {10, ~0u}, {12, ~0u}, {14, ~0u}, {16, ~0u}, {20, ~0u}, {}}}};
    LDFile::HitLayout::Slot parametric;

    static bool Fits(const LDFile::HitLayout& of) {
        return std::equal(kPlaces.slots.begin(), kPlaces.slots.begin() + LDFile::HitLayout::kParametric, of.slots.begin());
    }
    explicit CommonHitLayout(const LDFile::HitLayout& of) : parametric(of.slots[LDFile::HitLayout::kParametric]) {}
    void Fill(const std::uint8_t* m, LMShortHit& out) const {
        LDFile::HitLayout layout = kPlaces;
        layout.slots[LDFile::HitLayout::kParametric] = parametric;
        layout.Fill(m, out);
    }
};

}  // namespace ae
