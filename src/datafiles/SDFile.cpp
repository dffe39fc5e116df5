/*
 * Reads, lists and writes data files made of one header followed by records of equal size. The
 * constructor for reading keeps a copy of the header; records are then read one at a time, and the
 * parameter and listing methods decode whichever record is current. Seeking, stepping back and
 * counting share that one stream position, so a count moves it. A writer starts from the reader's
 * header, takes the records through Append, and has its totals and times filled in by Finish,
 * which must come last.
 */
#include "datafiles/SDFile.h"

#include <algorithm>
#include <cstring>
#include <locale>
#include <ostream>
#include <sstream>

#include "datafiles/LMDataSet.h"

namespace ae {

namespace {

constexpr std::uint64_t kFirstRecord = SDFile::kHeaderSize;

// A fixed text field up to its first NUL.
std::string FieldText(const std::uint8_t* p, std::size_t n) {
    // Without a NUL the search ends at p + n, so a completely filled field needs no terminator.
    const auto* end = std::find(p, p + n, std::uint8_t{0});
    return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p));
}

const char* YesNo(bool flag) { return flag ? "Yes" : "No"; }

}  // namespace

SDFile::SDFile(std::FILE* stream) : AWDiskFile(stream) {
    io.Seek(0);
    // A file shorter than the header still gives the bytes it has, since no more than what remains
    // is asked for.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kHeaderSize, io.Remaining()));
    if (n > 0) {
        if (const std::uint8_t* p = io.Take(n)) std::memcpy(header_.data(), p, n);
    }
}

SDFile::SDFile(const SDFile& reader, std::FILE* stream) : AWDiskFile(stream) {
    // A header that the format test recognises is kept as well, so that the written file
    // opens again as Spartan 3000.
    if (reader.HeaderTextValid() || IsSpartan3000Header(reader.header_.data(), kHeaderSize)) header_ = reader.header_;
    // The header's place is left free for Finish, which knows the totals only after the last
    // record.
    io.Seek(kFirstRecord);
}

// --- header ----------------------------------------------------------------------------------

bool SDFile::HeaderTextValid() const {
    // The length byte can hold up to 255, so it is checked against kMaxLabel before the label is
    // tested; the order keeps IsText inside the label field.
    const std::size_t n = header_[kHdrLabelLength];
    // The date text is tested with its length byte in front of it.
    return IsText(&header_[kHdrDateTimeLength], 18) && IsText(&header_[kHdrVersion], 6) &&
           n <= kMaxLabel && IsText(&header_[kHdrLabel], static_cast<long>(n));
}

bool SDFile::IsHeaderValid() { return HeaderTextValid(); }

std::string SDFile::GetLabel() {
    // Where HeaderTextValid rejects a length that is too large, this cuts it, so a damaged header
    // can still be described.
    const std::size_t n = std::min<std::size_t>(header_[kHdrLabelLength], kMaxLabel);
    return FieldText(&header_[kHdrLabel], n);
}
std::string SDFile::GetVersion() { return FieldText(&header_[kHdrVersion], 6); }
std::string SDFile::GetDateTime() { return FieldText(&header_[kHdrDateTime], 17); }

bool SDFile::CanBeFiltered() { return !ContinuousFlag(); }

void SDFile::DescribeHeader(std::ostream& out) {
    std::ostringstream s;
    // A stream of its own with the classic locale always writes a decimal point, 12.5 s as "12.500
    // sec", and leaves the format of out unchanged.
    s.imbue(std::locale::classic());
    s.setf(std::ios::fixed);
    s.precision(3);
    s << "Test Label\t\t: " << GetLabel() << '\n'
      << "Test Time and Date\t: " << GetDateTime() << '\n'
      << "Program Version\t\t: " << GetVersion() << '\n'
      << "Total number of record\t: " << TotalRecords() << '\n'
      << "First hit number\t\t: " << FirstHitNumber() << '\n'
      << "Last hit number\t\t: " << LastHitNumber() << '\n'
      << "First Hit Time\t\t: " << HeaderTimeSeconds(FirstHitTime()) << " sec\n"
      << "Last Hit Time\t\t: " << HeaderTimeSeconds(LastHitTime()) << " sec\n"
      << "TimeDrivenDataFlag\t: " << YesNo(TimeDrivenDataFlag()) << '\n'
      << "ContiniousFlag\t\t: " << YesNo(ContinuousFlag()) << '\n'
      << "AutoDumpFlag\t\t: " << YesNo(AutoDumpFlag()) << '\n'
      << '\n';
    out << s.str();
}

// --- position and reading --------------------------------------------------------------------

bool SDFile::IsAtFirstRecord() { return io.Tell() == kFirstRecord; }
void SDFile::SeekFileStart() { io.Seek(0); }
void SDFile::SeekFirstRecord() { io.Seek(kFirstRecord); }
void SDFile::SeekRecord(int n) {
    // A negative n goes to the first record.
    io.Seek(kFirstRecord + kRecordSize * static_cast<std::uint64_t>(std::max(n, 0)));
}
void SDFile::SkipRecord() { io.Seek(io.Tell() + kRecordSize); }

int SDFile::RecordIndex() {
    // Index of the record that would be read next: 0 at the first record, 1 once it has been read.
    // Signed arithmetic keeps a position inside the header from turning into a huge index.
    return static_cast<int>((static_cast<std::int64_t>(io.Tell()) - static_cast<std::int64_t>(kFirstRecord)) /
                            static_cast<std::int64_t>(kRecordSize));
}

bool SDFile::ReadNextCopied() {
    // The current record stays when no whole record is left.
    PinRecord();
    const std::uint8_t* p = io.Take(kRecordSize);
    if (!p) return false;
    std::memcpy(record_.data(), p, kRecordSize);
    return true;
}

bool SDFile::ReadNextNonHit() {
    while (ReadNext()) {
        if (RecordCode() != kCodeHit) return true;
    }
    return false;
}

bool SDFile::ReadPrevious() {
    const std::uint64_t pos = io.Tell();
    // The current record is the one before the position; the first has none before it.
    if (pos < kFirstRecord + 2 * kRecordSize) return false;
    // The position lies just past the current record, so going back two sizes reaches the start of
    // the one before. With record 2 current the position is at record 3; this seeks to record 1,
    // and reading it leaves the position at record 2.
    io.Seek(pos - 2 * kRecordSize);
    return ReadNext();
}

// Walks the file with ReadNext from the first record, so both the current record and the position
// change; seek again before reading on.
int SDFile::CountRecords() {
    SeekFirstRecord();
    int n = 0;
    while (ReadNext()) {
        if (IsKnownRecord()) ++n;
        // Tested after counting, so the record that ends the data is counted if its code is known,
        // and nothing behind it is.
        if (IsEndOfData()) break;
    }
    return n;
}

int SDFile::CountHits() {
    SeekFirstRecord();
    int n = 0;
    while (ReadNext()) {
        if (IsHit()) ++n;
        if (IsEndOfData()) break;
    }
    return n;
}

// Counts records of whatever code, the end record included, looking only at the first byte of
// each. A piece at the end shorter than a record is not counted. The position is left where the
// count stopped.
int SDFile::CountWholeRecords() {
    PinRecord();
    SeekFirstRecord();
    int n = 0;
    while (const std::uint8_t* p = io.Take(kRecordSize)) {
        ++n;
        if (p[0] == kCodeEnd) break;
    }
    return n;
}

// --- the current record ----------------------------------------------------------------------


std::string SDFile::CommentText() const { return FieldText(&cur_[1], kRecordSize - 1); }

long double SDFile::GetParam(std::uint32_t code) {
    if (code == kParTime) return SecondsOf(RecordTime());
    // The raw value is offset by 2000 with 200 steps to the unit: 2000 gives 0 and 2500 gives 2.5.
    if (code == kParParametric) return (RawParametric() - 2000.0L) / 200.0L;
    return ParamValue(code);
}

// Each value sits at a fixed byte offset in the current record, so a record must have been read
// first. Unknown codes and combinations of bits give 0.
double SDFile::ParamValue(std::uint32_t code) {
    switch (code) {
    case kParTime: return static_cast<double>(SecondsOf(RecordTime()));
    case kParChannel: return cur_[7];
    case kParSequence: return le32(&cur_[8]);
    case kParRiseTime: return le16(&cur_[12]);
    case kParCountsToPeak: return le16(&cur_[14]);
    case kParCounts: return le16(&cur_[16]);
    case kParEnergy: return le16(&cur_[18]);
    case kParDuration: return le32(&cur_[20]);
    case kParAmplitude: return cur_[24];
    case kParDP: return cur_[29];
    case kParRMS: return cur_[25];
    case kParParametric: return static_cast<double>((RawParametric() - 2000.0L) / 200.0L);
    case kParGain: return cur_[30];
    case kParThreshold: return cur_[26];
    case kParFrequency: return FrequencyOf(le16(&cur_[16]), le32(&cur_[20]));
    default: return 0;
    }
}

// --- listing ---------------------------------------------------------------------------------

void SDFile::ListColumns(std::ostream& out, std::uint32_t columns) {
    out << "Code";
    // Column titles are the numeric codes themselves: time and channel together give "Code", 1 and
    // 2. kParCount is 0, has no bit and so is never listed.
    for (std::uint32_t code = kParTime; code <= kParFrequency; code <<= 1) {
        if (columns & code) out << '\t' << code;
    }
    out << '\n';
}

void SDFile::ListRecord(std::ostream& out, std::uint32_t columns) {
    out << static_cast<unsigned>(RecordCode());
    // The same walk over the bits as in ListColumns keeps the values under their titles.
    for (std::uint32_t code = kParTime; code <= kParFrequency; code <<= 1) {
        if (columns & code) out << '\t' << static_cast<double>(GetParam(code));
    }
    out << '\n';
}

// --- writing ---------------------------------------------------------------------------------

void SDFile::WriteCurrentTo(std::FILE* out) {
    if (out) std::fwrite(cur_, 1, kRecordSize, out);
}

void SDFile::Append(AWDiskFile& source) {
    AppendFrom(SameClass<SDFile>(source));
}

// Replaces the totals, hit numbers and times copied from the reader with those of the records
// written here, since deleted records may have been left out. After 250 coded records the total
// and the last hit number are 250 and the first is 1.
void SDFile::Finish() {
    const auto written = static_cast<std::uint32_t>(codedRecordsWritten);
    putLE32(&header_[kHdrTotalRecords], written);
    putLE32(&header_[kHdrLastHitNumber], written);
    putLE32(&header_[kHdrFirstHitNumber], 1);
    putLE32(&header_[kHdrFirstHitTime], HeaderTimeOf(firstTime));
    putLE32(&header_[kHdrLastHitTime], HeaderTimeOf(lastTime));
    // Writing the header moves the position, so the end of the records is noted first and returned
    // to afterwards, never to a place inside the header.
    const std::uint64_t end = io.Tell();
    io.Seek(0);
    io.Write(header_.data(), kHeaderSize);
    io.Seek(std::max<std::uint64_t>(end, kHeaderSize));
    io.Flush();
}

}  // namespace ae
