#include "datafiles/LMDataSet.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <sstream>
#include <type_traits>
#include <utility>

#include "base/AtomicFile.h"
#include "base/Platform.h"
#include "datafiles/ALNDFile.h"
#include "datafiles/ALNPCIDFile.h"
#include "datafiles/DataFormats.h"
#include "datafiles/LDFile.h"
#include "datafiles/LoadWatch.h"
#include "datafiles/SDFile.h"
#include "base/RegularFile.h"

namespace ae {
namespace {

// Closes a stream when it goes out of scope.
struct StreamCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using Stream = std::unique_ptr<std::FILE, StreamCloser>;

// The file as a stream; a path that names no readable regular file raises the message
// that tells the user why.
Stream OpenForReading(const std::string& path) {
    OpenProblem problem = OpenProblem::None;
    Stream s(OpenRegularFile(path, problem));
    switch (problem) {
    case OpenProblem::None: break;
    case OpenProblem::NoAccess:
        throw EDataFileText(EDataFileText::kNoReadAccess, path, "The data file cannot be read (no read permission)");
    case OpenProblem::NotRegular:
        throw EDataFileText(EDataFileText::kNotRegular, path, "Not a data file but a folder, pipe or device");
    default: throw EDataFileText("Data file doesn't exist");
    }
    return s;
}

// Opens the file and its reader, as loading and describing do.
struct OpenedFile {
    Stream stream;
    std::int32_t dataType = -1;
    std::unique_ptr<AWDiskFile> reader;
};

OpenedFile OpenDataFile(const std::string& fileName) {
    OpenedFile f;
    f.stream = OpenForReading(fileName);
    const auto type = DetectDataType(f.stream.get());
    if (!type) throw EDataFileText("Unknown data type..");
    f.dataType = *type;
    f.reader = MakeReader(*type, f.stream.get());
    if (!f.reader) throw EDataFileText("Unknown data type..");
    // An A-Line PCI header cut short (or with counts beyond the file) leaves no place where
    // records could start: the file is damaged, not empty.
    if (auto* pci = dynamic_cast<ALNPCIDFile*>(f.reader.get()); pci && !pci->HeaderComplete()) {
        throw EDataFileText(EDataFileText::kHeaderDamaged, fileName, "The data file is damaged: its header is incomplete");
    }
    return f;
}

EDataSaveFailed NotSavable(const LMDataSet& dataSet) {
    return EDataSaveFailed(EDataSaveFailed::kNotSavable, dataSet.fileName,
                           "Data files of this type cannot be saved");
}

}  // namespace

RecordStore::~RecordStore() { Free(); }

RecordStore::RecordStore(RecordStore&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      bytes_(std::exchange(other.bytes_, 0)) {}

RecordStore& RecordStore::operator=(RecordStore&& other) noexcept {
    if (this != &other) {
        Free();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

void RecordStore::Allocate(std::size_t count, bool construct) {
    Free();
    if (count == 0) return;
    if (count > SIZE_MAX / sizeof(LMShortHit)) throw std::bad_alloc();
    // Large data sets live in their own mapping, in huge pages where the system offers them.
    const std::size_t bytes = count * sizeof(LMShortHit);
    void* p = ReserveMemory(bytes);
    if (!p) throw std::bad_alloc();
    data_ = static_cast<LMShortHit*>(p);
    size_ = count;
    bytes_ = bytes;
    if (construct) {
        for (std::size_t i = 0; i < count; ++i) new (data_ + i) LMShortHit();
    }
}

bool RecordStore::Reserve(std::size_t capacity) {
    Free();
    if (capacity == 0) return true;
    if (capacity > SIZE_MAX / sizeof(LMShortHit)) return false;
    const std::size_t bytes = capacity * sizeof(LMShortHit);
    void* p = ReserveSparseMemory(bytes);
    if (!p) return false;
    data_ = static_cast<LMShortHit*>(p);
    size_ = capacity;
    bytes_ = bytes;
    return true;
}

void RecordStore::Trim(std::size_t count) {
    if (count >= size_) return;
    if (count == 0) return Free();
    bytes_ = ShrinkMemory(data_, bytes_, count * sizeof(LMShortHit));
    size_ = count;
}

void RecordStore::Free() {
    ReleaseMemory(data_, bytes_);
    data_ = nullptr;
    size_ = 0;
    bytes_ = 0;
}

LMDataSet::LMDataSet(LMDataSet&& other) noexcept { *this = std::move(other); }

LMDataSet& LMDataSet::operator=(LMDataSet&& other) noexcept {
    if (this == &other) return *this;
    dataType = other.dataType;
    fileName = std::move(other.fileName);
    recordCount_ = other.recordCount_;
    hitCount = other.hitCount;
    eventCount = other.eventCount;
    framedCount = other.framedCount;
    groupedCount = other.groupedCount;
    deletedCount = other.deletedCount;
    timeMarkCount = other.timeMarkCount;
    maxTime = other.maxTime;
    timeAxisEnd = other.timeAxisEnd;
    timeMarks = std::move(other.timeMarks);
    stoppedAt = other.stoppedAt;
    fileSize = other.fileSize;
    store_ = std::move(other.store_);
    other.Clear();
    return *this;
}

void LMDataSet::RemoveDeleted() {
    LMShortHit* r = store_.data();
    std::uint32_t kept = 0;
    std::uint32_t hits = 0;
    std::int32_t framed = 0, grouped = 0;
    for (std::uint32_t i = 0; i < recordCount_; ++i) {
        if (r[i].IsDeleted()) continue;
        r[kept] = r[i];
        hits += r[kept].kind == kHit;
        framed += r[kept].frames != 0;
        grouped += r[kept].IsGrouped();
        ++kept;
    }
    // The entries past `kept` stay mapped and are no longer part of the data set.
    recordCount_ = kept;
    hitCount = hits;
    framedCount = framed;
    groupedCount = grouped;
    deletedCount = 0;
}

void LMDataSet::Clear() {
    dataType = -1;
    fileName.clear();
    recordCount_ = hitCount = timeMarkCount = 0;
    eventCount = framedCount = groupedCount = deletedCount = 0;
    maxTime = timeAxisEnd = 0;
    stoppedAt.reset();
    fileSize = 0;
    timeMarks.clear();
    timeMarks.shrink_to_fit();
    store_.Free();
}

double TimeAxisEnd(double maxTime) {
    if (!(maxTime > 0)) return 1.0;
    // trunc((t / p + 0.1) × 10) / 10 × p with p = 10^e, worked in whole tenths of p so that
    // the end comes out as the decimal number it stands for (230, not 229.99999999999997).
    auto e = static_cast<int>(std::trunc(std::log10(maxTime)));
    if (e >= 0 && maxTime >= std::pow(10.0, e + 1)) ++e;  // log10 a hair short of a power of 10
    if (e > 0 && maxTime < std::pow(10.0, e)) --e;
    const double tenthsUnit = std::pow(10.0, std::abs(e - 1));  // exact for the e of real files
    const double tenths = e >= 1 ? maxTime / tenthsUnit : maxTime * tenthsUnit;
    const double k = std::trunc(tenths) + 1;
    return e >= 1 ? k * tenthsUnit : k / tenthsUnit;
}

namespace {

// What the loader needs to know of a reader class: the smallest record, where the records
// start, and whether the records after the one that ends the data get (Empty) entries (a
// DiSP file counts every message as a record). A record count above kMaxEntries is refused.
constexpr std::uint64_t kMaxEntries = 0xFFFFFFFFu;

template <class File>
struct LoadRules {
    static constexpr std::uint64_t kSmallestRecord = 0;  // unknown: the records are counted first
    static constexpr bool kEntriesAfterEnd = false;
    static std::uint64_t FirstRecord(const File&) { return 0; }
};
template <>
struct LoadRules<LDFile> {
    static constexpr std::uint64_t kSmallestRecord = 2;  // a length of 0
    static constexpr bool kEntriesAfterEnd = true;
    static std::uint64_t FirstRecord(const LDFile&) { return 0; }
};
template <>
struct LoadRules<SDFile> {
    static constexpr std::uint64_t kSmallestRecord = SDFile::kRecordSize;
    static constexpr bool kEntriesAfterEnd = false;
    static std::uint64_t FirstRecord(const SDFile&) { return SDFile::kHeaderSize; }
};
template <>
struct LoadRules<ALNPCIDFile> {
    static constexpr std::uint64_t kSmallestRecord = 4;  // type and a length of 0
    static constexpr bool kEntriesAfterEnd = false;
    static std::uint64_t FirstRecord(const ALNPCIDFile& f) { return f.FirstRecordOffset(); }
};
template <>
struct LoadRules<ALNDFile> {
    static constexpr std::uint64_t kSmallestRecord = ALNDFile::kRecordHead + 16;  // the shortest body
    static constexpr bool kEntriesAfterEnd = false;
    static std::uint64_t FirstRecord(const ALNDFile& f) { return f.FirstRecordOffset(); }
};

// A DiSP reader's FillShortHit sets the kind of every record and leaves only fields whose
// default is 0: an entry of the store's zero bytes need not be constructed first.
template <class File>
constexpr bool kFillsOverZero = std::is_same_v<File, LDFile>;

// The largest time of the records that carry one, in seconds as GetTime gives them. DiSP and
// Spartan 3000 times are tick counts whose seconds never fall as the ticks grow, so the
// largest count is converted once.
class LargestTime {
public:
    void Note(LDFile& r) { Note(LDFile::IdHasTime(r.MessageId()), r.MessageTime()); }
    void Note(bool hasTime, AETime t) { ticks_ = std::max(ticks_, hasTime ? t.Ticks() : 0); }
    void Note(SDFile& r) { Note(SDFile::CodeHasTime(r.RecordCode()), r.RecordTime()); }
    template <class File>
    void Note(File& r) {
        if (r.HasTime()) seconds_ = std::max(seconds_, static_cast<double>(r.GetTime()));
    }
    double Seconds() const {
        return std::max(seconds_, static_cast<double>(AETime::FromTicks(ticks_).Seconds()));
    }

private:
    std::uint64_t ticks_ = 0;
    double seconds_ = 0;
};

struct LoadedRecords {
    std::size_t entries = 0;
    std::uint32_t hits = 0;
    double maxTime = 0;
    std::uint64_t readTo = 0;  // end of the last whole record read
};

// One pass over the records of a reader class, from the first record: each record read up
// to the one that ends the data fills the next entry.
template <class File>
LoadedRecords LoadPass(File& reader, LMShortHit* records, std::size_t capacity, std::vector<AETime>& timeMarks,
                       LoadWatch* watch, PagesAhead& ahead) {
    LoadedRecords got;
    LargestTime largest;
    std::size_t filled = 0;
    std::uint32_t hits = 0;
    std::uint64_t readTo = reader.Position();
    bool end = false;
    // The current record fills the next entry; false once it ends the data.
    const auto fill = [&] {
        // The reader's state is read before the entry is written.
        largest.Note(reader);
        end = reader.IsEndOfData();
        LMShortHit& r = kFillsOverZero<File> ? records[filled++] : *new (records + filled++) LMShortHit();
        reader.FillShortHit(r);
        hits += r.kind == kHit;
        if (r.kind == kTimeMark) timeMarks.push_back(r.time);
        return !end;
    };
    // The entries filled so far, to the store's page helper and the followers.
    const auto tellFilled = [&] {
        ahead.Reached(filled * sizeof(LMShortHit));
        if (watch) watch->Filled(filled);
    };
    while (!end && filled < capacity) {
        // Runs of records that lie whole in the block buffer.
        if constexpr (std::is_same_v<File, LDFile>) {
            // The entries straight from the messages, the hit layout in locals for the run;
            // under the commonest definition its places are constants.
            const auto runWith = [&](const auto& layout) {
                return reader.ReadRun([&](const std::uint8_t* m, std::uint16_t length) {
                    LMShortHit& r = records[filled++];
                    if (m[0] == LDFile::kIdHit) {
                        layout.Fill(m, r);
                        ++hits;
                        largest.Note(true, r.time);
                    } else {
                        LDFile::FillNonHit(m, length, r);
                        largest.Note(LDFile::IdHasTime(m[0]), AETime::FromBytes(m + 1));
                        if (r.kind == kTimeMark) timeMarks.push_back(r.time);
                        if (m[0] == LDFile::kIdTestAbort) end = true;
                    }
                    return !end && filled < capacity;
                });
            };
            const LDFile::HitLayout layout = reader.Layout();
            if (CommonHitLayout::Fits(layout) ? runWith(CommonHitLayout(layout)) : runWith(layout)) {
                readTo = reader.Position();
                tellFilled();
                continue;
            }
        } else if constexpr (requires { reader.ReadRun(fill); }) {
            if (reader.ReadRun([&] { return fill() && filled < capacity; })) {
                readTo = reader.Position();
                tellFilled();
                continue;
            }
        }
        if (!reader.ReadNext()) break;
        readTo = reader.Position();
        fill();
        if (filled % 4096 == 0) tellFilled();
    }
    // Records after the end of the data are not loaded but are saved; reading stops for
    // good at the first one that cannot be read whole.
    while (reader.ReadNext()) {
        readTo = reader.Position();
        if (LoadRules<File>::kEntriesAfterEnd && filled < capacity) new (records + filled++) LMShortHit();
    }
    got.entries = filled;
    got.hits = hits;
    got.maxTime = largest.Seconds();
    got.readTo = readTo;
    return got;
}

// The store sized from the file: at most one entry for each smallest record that fits the
// bytes after the header (pages no entry reaches take no memory), then cut to the entries
// filled. Where the bound is unknown or finds no room, the records are counted first.
template <class File>
LoadedRecords LoadRecords(File& reader, std::int32_t dataType, RecordStore& store, std::vector<AETime>& timeMarks,
                          LoadWatch* watch) {
    using Rules = LoadRules<File>;
    bool sized = false;
    if constexpr (Rules::kSmallestRecord > 0) {
        const std::uint64_t size = reader.StreamSize(), first = Rules::FirstRecord(reader);
        const std::uint64_t bound = size > first ? (size - first) / Rules::kSmallestRecord : 0;
        sized = store.Reserve(static_cast<std::size_t>(std::min(bound, kMaxEntries + 1)));
    }
    if (!sized) {
        const std::int64_t count = DataSetRecordCount(reader, dataType);
        if (count < 0 || static_cast<std::uint64_t>(count) > kMaxEntries) throw std::bad_alloc();
        store.Allocate(static_cast<std::size_t>(count), false);
    }
    reader.SeekFirstRecord();
    if (watch) watch->Start(store.data());
    LoadedRecords got;
    {
        PagesAhead ahead(store.data(), store.size() * sizeof(LMShortHit), kStorePagesAhead);
        got = LoadPass(reader, store.data(), store.size(), timeMarks, watch, ahead);
    }
    if (got.entries > kMaxEntries) throw std::bad_alloc();
    store.Trim(got.entries);
    return got;
}

LoadedRecords LoadAnyRecords(AWDiskFile& reader, std::int32_t dataType, RecordStore& store,
                             std::vector<AETime>& timeMarks, LoadWatch* watch) {
    if (auto* f = dynamic_cast<LDFile*>(&reader)) return LoadRecords(*f, dataType, store, timeMarks, watch);
    if (auto* f = dynamic_cast<SDFile*>(&reader)) return LoadRecords(*f, dataType, store, timeMarks, watch);
    if (auto* f = dynamic_cast<ALNPCIDFile*>(&reader)) return LoadRecords(*f, dataType, store, timeMarks, watch);
    if (auto* f = dynamic_cast<ALNDFile*>(&reader)) return LoadRecords(*f, dataType, store, timeMarks, watch);
    return LoadRecords(reader, dataType, store, timeMarks, watch);
}

}  // namespace

void LoadDataSet(LMDataSet& dataSet, const std::string& fileName, LoadWatch* watch) {
    dataSet.Clear();
    // The followers end with the load, however it ends; the store is freed once none reads it.
    const auto fail = [&] {
        if (watch) watch->End(false);
        dataSet.Clear();
    };
    OpenedFile f;
    try {
        f = OpenDataFile(fileName);
    } catch (...) {
        fail();
        throw;
    }
    try {
        AWDiskFile& reader = *f.reader;
        dataSet.dataType = f.dataType;
        dataSet.fileName = fileName;
        const LoadedRecords got = LoadAnyRecords(reader, f.dataType, dataSet.store_, dataSet.timeMarks, watch);
        dataSet.recordCount_ = static_cast<std::uint32_t>(got.entries);
        dataSet.fileSize = reader.StreamSize();
        if (got.readTo < dataSet.fileSize) dataSet.stoppedAt = got.readTo;
        dataSet.hitCount = got.hits;
        dataSet.timeMarkCount = static_cast<std::uint32_t>(dataSet.timeMarks.size());
        dataSet.maxTime = got.maxTime;
        dataSet.timeAxisEnd = TimeAxisEnd(got.maxTime);
        if (watch) watch->End(true, got.entries);
    } catch (const std::bad_alloc&) {
        fail();
        throw EDataLoadFailed("not enough memory for the records of " + fileName);
    } catch (const ELMData&) {
        fail();
        throw EDataLoadFailed("error while reading the records of " + fileName);
    } catch (const std::exception& e) {
        fail();
        throw EDataLoadFailed(e.what());
    } catch (...) {
        fail();
        throw EDataLoadFailed("error while reading the records of " + fileName);
    }
}

std::optional<double> GuessMaxTime(const std::string& fileName) {
    try {
        OpenedFile f = OpenDataFile(fileName);
        if (!dynamic_cast<LDFile*>(f.reader.get())) return std::nullopt;
        std::FILE* s = f.stream.get();
        constexpr long kTail = 64 << 10;
        if (std::fseek(s, 0, SEEK_END) != 0) return std::nullopt;
        const long size = std::ftell(s);
        const long start = std::max(0L, size - kTail);
        if (size <= 0 || std::fseek(s, start, SEEK_SET) != 0) return std::nullopt;
        std::vector<std::uint8_t> tail(static_cast<std::size_t>(size - start));
        if (std::fread(tail.data(), 1, tail.size(), s) != tail.size()) return std::nullopt;
        // whole[i]: whole messages from offset i end exactly at the end of the file.
        const std::size_t n = tail.size();
        std::vector<std::uint8_t> whole(n + 1, 0);
        whole[n] = 1;
        for (std::size_t i = n - 1; i-- > 0;) {  // from the last offset with room for a length
            const std::size_t length = le16(tail.data() + i);
            if (length >= 1 && length <= LDFile::kMaxMessage && length <= n - i - 2) whole[i] = whole[i + 2 + length];
        }
        // The whole file from its start; of its end, from the first offset that has them.
        std::size_t at = 0;
        while (start > 0 && at < n && !whole[at]) ++at;
        if (at == n || !whole[at]) return std::nullopt;
        std::vector<std::size_t> chain;  // offsets of the messages (their IDs)
        for (std::size_t i = at; i < n; i += 2 + le16(tail.data() + i)) chain.push_back(i + 2);
        // A chain that starts at a wrong offset runs into the right one within a few messages:
        // only its second half counts (all of it from the file's start).
        std::uint64_t ticks = 0;
        for (std::size_t k = start == 0 ? 0 : chain.size() / 2; k < chain.size(); ++k) {
            const std::uint8_t* m = tail.data() + chain[k];
            const std::size_t length = le16(m - 2);
            if (m[0] == LDFile::kIdTestAbort) break;  // the end of the data: what follows is not loaded
            if (LDFile::IdHasTime(m[0]) && length >= 7) ticks = std::max(ticks, AETime::FromBytes(m + 1).Ticks());
        }
        return static_cast<double>(AETime::FromTicks(ticks).Seconds());
    } catch (...) {
        return std::nullopt;
    }
}

bool IsLoadedFile(const LMDataSet& dataSet, const std::string& destName) {
    std::error_code ec;
    return !dataSet.fileName.empty() && std::filesystem::exists(destName, ec) &&
           std::filesystem::equivalent(dataSet.fileName, destName, ec) && !ec;
}

void SaveDataSet(LMDataSet& dataSet, const std::string& destName) {
    OpenProblem problem = OpenProblem::None;
    Stream source(OpenRegularFile(dataSet.fileName, problem));
    if (!source) throw EDataSaveFailed(EDataSaveFailed::kOpenFailed, dataSet.fileName, "Cannot open the data file");
    // The format the data set was loaded as: a file may pass the tests of several formats,
    // and A-Line ISA files cannot be saved. The file must still pass its own test.
    const std::int32_t type = dataSet.dataType;
    const DataFormat* format = FindDataFormat(type);
    if (!format || !format->savable || !format->signature(source.get())) throw NotSavable(dataSet);
    auto reader = MakeReader(type, source.get());
    if (!reader) throw NotSavable(dataSet);
    // Written beside the destination and renamed at the end: a failed save leaves the
    // destination as it was, and saving onto the loaded file reads it whole first.
    AtomicFile out(destName);
    if (out.status() == AtomicFile::Status::kNotWritable)
        throw EDataSaveFailed(EDataSaveFailed::kReadOnly, destName, "The file is read-only");
    if (!out.IsOpen()) throw EDataSaveFailed(EDataSaveFailed::kWriteFailed, destName, "Cannot create the file");
    auto writer = MakeWriter(*reader, type, out.Stream());
    if (!writer) throw NotSavable(dataSet);

    reader->SeekFirstRecord();
    writer->SeekFirstRecord();
    const LMShortHit* records = dataSet.Records().data();
    for (std::uint64_t b = 0; reader->ReadNext(); ++b) {
        if (b < dataSet.RecordCount() && records[b].IsDeleted()) continue;
        writer->Append(*reader);
    }
    writer->Finish();
    const bool flushed = writer->FlushWrites();
    writer.reset();
    reader.reset();
    if (!flushed || !out.Commit()) throw EDataSaveFailed(EDataSaveFailed::kWriteFailed, destName, "Error writing the file");
    // When the loaded file's name now leads to what was written (the same file under any
    // spelling, not a link beside it), the data set follows the file.
    std::error_code ec;
    if (std::filesystem::equivalent(dataSet.fileName, destName, ec) && !ec) {
        dataSet.RemoveDeleted();
        // The file now holds what was loaded and nothing after it.
        dataSet.stoppedAt.reset();
        dataSet.fileSize = std::filesystem::file_size(destName, ec);
    }
}

std::string DescribeDataFile(const std::string& fileName) {
    OpenedFile f = OpenDataFile(fileName);
    std::ostringstream text;
    text << "Data type: " << DataTypeName(f.dataType) << '\n';
    f.reader->DescribeHeader(text);
    std::string s = text.str();
    if (s.size() > 2047) s.resize(2047);  // the information text holds at most 2 KiB
    return s;
}

}  // namespace ae
