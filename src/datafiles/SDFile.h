#pragma once
// Spartan 3000 files: a 512-byte header, then fixed 32-byte records to the end of the file.
// Record byte 0 is the record code; code 0 ends the data.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "datafiles/AWDiskFile.h"

namespace ae {

class SDFile final : public AWDiskFile {
public:
    static constexpr std::size_t kHeaderSize = 512;
    static constexpr std::size_t kRecordSize = 32;

    // Record codes.
    static constexpr std::uint8_t kCodeEnd = 0;
    static constexpr std::uint8_t kCodeHit = 1;
    static constexpr std::uint8_t kCodeParametric = 2;
    static constexpr std::uint8_t kCodeDemandParametric = 3;
    static constexpr std::uint8_t kCodeComment = 7;
    static constexpr std::uint8_t kCodeAlarm = 16;
    static constexpr std::uint8_t kCodeResume = 128;
    static constexpr std::uint8_t kCodeStop = 129;
    static constexpr std::uint8_t kCodePause = 130;

    // Header offsets.
    static constexpr std::size_t kHdrTotalRecords = 0;
    static constexpr std::size_t kHdrFirstHitTime = 4;
    static constexpr std::size_t kHdrFirstHitNumber = 8;
    static constexpr std::size_t kHdrLastHitTime = 12;
    static constexpr std::size_t kHdrLastHitNumber = 16;
    static constexpr std::size_t kHdrDateTimeLength = 20;
    static constexpr std::size_t kHdrDateTime = 21;  // 17 bytes
    static constexpr std::size_t kHdrAutoDump = 38;
    static constexpr std::size_t kHdrContinuous = 39;
    static constexpr std::size_t kHdrVersion = 40;  // 6 bytes
    static constexpr std::size_t kHdrLabelLength = 46;
    static constexpr std::size_t kHdrLabel = 47;  // 40 bytes
    static constexpr std::size_t kHdrTimeDriven = 87;
    static constexpr std::size_t kMaxLabel = 40;

    // Header times count 16.384 ms units.
    static double HeaderTimeSeconds(std::uint32_t t) { return t * 1.6384 / 100; }
    static std::uint32_t HeaderTimeOf(AETime t) { return static_cast<std::uint32_t>(t.Ticks() >> 16); }

    // Reader: keeps a copy of the first 512 bytes (zeros past the end of a short file).
    explicit SDFile(std::FILE* stream);
    // Writer on `stream`: takes the reader's header when that header is valid or passes the
    // format test, else zeros;
    // Finish fills in the counts and times of what was appended.
    SDFile(const SDFile& reader, std::FILE* stream);

    void Finish() override;  // rewrites the header at offset 0 and flushes
    void FillShortHit(LMShortHit& out) override {
        const std::uint8_t* r = cur_;
        switch (r[0]) {
        case kCodeHit:
            // Through a local pointer, which the writes to `out` do not make the code load again.
            out.kind = kHit;
            out.status = 0;
            out.time = AETime::FromBytes(r + 1);
            out.channel = r[7];
            out.amplitude = r[24];
            out.riseTime = le16(r + 12);
            out.counts = le16(r + 16);
            out.countsToPeak = le16(r + 14);
            out.energy = le16(r + 18);
            out.duration = le32(r + 20);
            out.parametric = static_cast<float>(ParametricVolts(le16(r + 27)));
            return;
        case kCodeParametric:
        case kCodeDemandParametric:
            out.kind = kParametric;
            out.parametric = static_cast<float>(ParametricVolts(RawParametric()));
            break;
        case kCodeComment: out.kind = kComment; break;
        case kCodeResume: out.kind = kTestResume; break;
        case kCodeStop: out.kind = kTestStop; break;
        case kCodePause: out.kind = kTestPause; break;
        default: out.kind = kOther; break;
        }
        if (CodeHasTime(r[0])) out.time = RecordTime();
    }
    // Frequency (16384), not recorded by the format: counts / duration × 1000, 0 for a
    // duration of 0.
    long double GetParam(std::uint32_t code) override;
    // GetParam as a double: the same value, without long double arithmetic for the codes
    // that are whole numbers.
    double ParamValue(std::uint32_t code);
    long double GetTime() override { return SecondsOf(RecordTime()); }
    int ClassifyTime() override { return ClassifyAt(RecordTime()); }
    bool IsAtFirstRecord() override;
    void SeekFileStart() override;
    void SeekFirstRecord() override;
    void SeekRecord(int n) override;
    // Reads on as ReadNext calls would through the records that lie whole in the next
    // kRunBytes of the block buffer, calling visit() with each one current until it returns
    // false. Returns how many it read; 0 when the next record needs ReadNext. The position
    // moves once, after the last.
    static constexpr std::size_t kRunBytes = 128 * kRecordSize;
    template <class Visit>
    std::size_t ReadRun(Visit&& visit) {
        const std::uint8_t* const first = io.Peek(kRunBytes);
        if (!first) return 0;
        std::size_t n = 0;
        while (n < kRunBytes / kRecordSize) {
            cur_ = first + kRecordSize * n++;
            if (!visit()) break;
        }
        io.Take(kRecordSize * n);
        return n;
    }
    bool ReadNext() override {
        // A whole record in the block buffer is read where it lies.
        if (io.Peek(kRecordSize)) {
            cur_ = io.Take(kRecordSize);
            return true;
        }
        return ReadNextCopied();
    }
    bool ReadNextNonHit() override;
    bool ReadPrevious() override;
    void WriteCurrentTo(std::FILE* out) override;
    void Append(AWDiskFile& source) override;
    bool IsHit() override { return RecordCode() == kCodeHit; }
    bool IsTestStop() override { return RecordCode() == kCodeStop; }
    bool HasTime() override { return CodeHasTime(RecordCode()); }
    bool IsKnownRecord() override { return CodeIsKnown(RecordCode()); }
    bool IsEndOfData() override { return RecordCode() == kCodeEnd; }
    bool IsParametric() override { return CodeIsParametric(RecordCode()); }
    bool IsComment() override { return RecordCode() == kCodeComment; }
    std::string GetLabel() override;
    std::string GetVersion() override;
    std::string GetDateTime() override;
    bool IsHeaderValid() override;
    int RecordIndex() override;
    // Known records up to and including the end record (the filter's report uses this).
    int CountRecords() override;
    int CountHits() override;
    void ListRecord(std::ostream& out, std::uint32_t columns) override;
    void ListColumns(std::ostream& out, std::uint32_t columns) override;
    void DescribeHeader(std::ostream& out) override;
    bool CanBeFiltered() override;

    // Every whole record up to and including the end record, known code or not: the number
    // of records ReadNext delivers before IsEndOfData or the end of the file. The data set
    // needs one entry for each of them. Leaves the position at the end of what was counted.
    int CountWholeRecords();
    // Moves the position one record forward.
    void SkipRecord();
    // Append of a record of another Spartan 3000 file.
    void AppendFrom(const SDFile& from) {
        NoteAppendedAt(CodeHasTime(from.RecordCode()), from.RecordTime());
        if (from.RecordCode() != kCodeEnd) codedRecordsWritten += 1;
        io.Write(from.cur_, kRecordSize);
    }
    static bool CodeIsKnown(std::uint8_t code) { return code == kCodeEnd || code == kCodeComment || CodeHasTime(code); }
    static bool CodeIsParametric(std::uint8_t code) { return code == kCodeParametric || code == kCodeDemandParametric; }
    static bool CodeHasTime(std::uint8_t code) {
        switch (code) {
        case kCodeHit:
        case kCodeParametric:
        case kCodeDemandParametric:
        case kCodeAlarm:
        case kCodeResume:
        case kCodeStop:
        case kCodePause: return true;
        default: return false;
        }
    }

    // The header copy and its fields.
    const std::array<std::uint8_t, kHeaderSize>& Header() const { return header_; }
    bool HeaderTextValid() const;  // IsHeaderValid on the header copy
    std::uint32_t TotalRecords() const { return le32(&header_[kHdrTotalRecords]); }
    std::uint32_t FirstHitTime() const { return le32(&header_[kHdrFirstHitTime]); }
    std::uint32_t FirstHitNumber() const { return le32(&header_[kHdrFirstHitNumber]); }
    std::uint32_t LastHitTime() const { return le32(&header_[kHdrLastHitTime]); }
    std::uint32_t LastHitNumber() const { return le32(&header_[kHdrLastHitNumber]); }
    std::uint8_t DateTimeLength() const { return header_[kHdrDateTimeLength]; }
    bool AutoDumpFlag() const { return header_[kHdrAutoDump] != 0; }
    bool ContinuousFlag() const { return header_[kHdrContinuous] != 0; }
    bool TimeDrivenDataFlag() const { return header_[kHdrTimeDriven] != 0; }
    // The label length byte as stored (a valid header has at most 40).
    std::uint8_t LabelLength() const { return header_[kHdrLabelLength]; }

    // The current record and its fields.
    std::span<const std::uint8_t, kRecordSize> Record() const { return std::span<const std::uint8_t, kRecordSize>(cur_, kRecordSize); }
    std::uint8_t RecordCode() const { return cur_[0]; }
    AETime RecordTime() const { return AETime::FromBytes(&cur_[1]); }
    std::uint16_t RawParametric() const { return le16(&cur_[27]); }
    static double ParametricVolts(std::uint16_t raw) { return (raw - 2000.0) / 200.0; }
    // Text of a comment record: bytes 1 to 31 up to the first NUL.
    std::string CommentText() const;

private:
    // ReadNext when the buffer holds no whole record: read again, a record at a time.
    bool ReadNextCopied();
    // Moves a current record that lies in the block buffer into record_, before the buffer
    // is read again.
    void PinRecord() {
        if (cur_ == record_.data()) return;
        std::memcpy(record_.data(), cur_, kRecordSize);
        cur_ = record_.data();
    }

    std::array<std::uint8_t, kHeaderSize> header_{};
    std::array<std::uint8_t, kRecordSize> record_{};
    // The current record: in the block buffer where it was read whole, else record_.
    const std::uint8_t* cur_ = record_.data();
};

}  // namespace ae
