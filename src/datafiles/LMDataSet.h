#pragma once
// One whole data file in memory, and the operations that open, save and describe data files.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "datafiles/AWDiskFile.h"
#include "datafiles/LMShortHit.h"

namespace ae {

enum DataType : std::int32_t {
    kDataSpartan3000 = 0,
    kDataDisp = 1,
    kDataAmsy = 2,
    kDataAlineIsa = 3,
    kDataAlinePci = 4,
};
// "Spartan 3000", "Locan AT/Spartan AT/Spartan 2000/Disp/Mistras" … or "Unknown File Type".
const char* DataTypeName(std::int32_t dataType);

// A load or information error whose text is shown to the user as it stands
// ("Data file doesn't exist", "Unknown data type.."), or, when `key` is set, the message of
// that key in the language files ("%s" stands for `path`); what() is then an English fallback.
class EDataFileText : public std::runtime_error {
public:
    static constexpr const char* kNoReadAccess = "StrDataFileNoAccess";
    static constexpr const char* kNotRegular = "StrDataFileNotRegular";
    static constexpr const char* kHeaderDamaged = "StrDataFileHeaderDamaged";
    using std::runtime_error::runtime_error;
    EDataFileText(const char* messageKey, const std::string& file, const std::string& english)
        : std::runtime_error(english + ": " + file), key(messageKey), path(file) {}
    const char* key = nullptr;
    std::string path;
};
// Reading the records failed part-way (memory exhaustion, a reader error): the data set is
// cleared and the caller shows the "StrFileLoadErr" text. what() holds the cause.
class EDataLoadFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A save could not open its files, met an unsavable format or could not write. `key` names
// the message in the language files ("%s" stands for `path`); what() is an English fallback.
class EDataSaveFailed : public std::runtime_error {
public:
    static constexpr const char* kOpenFailed = "StrDataSaveOpenErr";
    static constexpr const char* kNotSavable = "StrDataSaveTypeErr";
    static constexpr const char* kWriteFailed = "StrDataSaveWriteErr";
    static constexpr const char* kReadOnly = "StrDataSaveReadOnly";
    EDataSaveFailed(const char* messageKey, const std::string& file, const std::string& english)
        : std::runtime_error(english + ": " + file), key(messageKey), path(file) {}
    const char* key;
    std::string path;
};

// How far ahead of the loader the store's pages are made present (PagesAhead): a few
// milliseconds of loading, and the most the store takes beyond the entries filled.
inline constexpr std::size_t kStorePagesAhead = 16u << 20;

// Record array sized once, from the record count or from an upper bound of it that Trim
// then cuts down to the entries filled; never grown.
class RecordStore {
public:
    RecordStore() = default;
    ~RecordStore();
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;
    RecordStore(RecordStore&& other) noexcept;
    RecordStore& operator=(RecordStore&& other) noexcept;
    // Freshly constructed (Empty) entries; throws std::bad_alloc when memory is short.
    // With construct false the entries are zero bytes and the caller constructs each one
    // before use (the loader does it as it fills them: one pass over fresh memory).
    void Allocate(std::size_t count, bool construct = true);
    // Room for up to `capacity` entries, zero bytes, of which only those written take memory;
    // false (nothing reserved) when there is no such room.
    bool Reserve(std::size_t capacity);
    // Keeps the first `count` entries and gives the memory past them back.
    void Trim(std::size_t count);
    void Free();
    LMShortHit* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    LMShortHit* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t bytes_ = 0;
};

class LoadWatch;

// The records and counters of one loaded file. Movable; a data set moved from is cleared.
class LMDataSet {
public:
    LMDataSet() { Clear(); }
    LMDataSet(const LMDataSet&) = delete;
    LMDataSet& operator=(const LMDataSet&) = delete;
    LMDataSet(LMDataSet&& other) noexcept;
    LMDataSet& operator=(LMDataSet&& other) noexcept;
    void Clear();

    std::span<LMShortHit> Records() { return {store_.data(), recordCount_}; }
    std::span<const LMShortHit> Records() const { return {store_.data(), recordCount_}; }
    // Entries of Records(): the records counted in the file.
    std::uint32_t RecordCount() const { return recordCount_; }
    LMShortHit& operator[](std::size_t i) { return store_.data()[i]; }
    const LMShortHit& operator[](std::size_t i) const { return store_.data()[i]; }
    bool IsLoaded() const { return !fileName.empty(); }

    std::int32_t dataType = -1;
    std::string fileName;
    std::uint32_t hitCount = 0;
    std::int32_t eventCount = 0;
    std::int32_t framedCount = 0;
    std::int32_t groupedCount = 0;
    std::int32_t deletedCount = 0;
    std::uint32_t timeMarkCount = 0;
    double maxTime = 0;
    double timeAxisEnd = 0;
    std::vector<AETime> timeMarks;
    // Byte offset at which reading stopped while bytes of the file were left unread (a
    // damaged length or count, a record cut short); empty when the file was read to its end.
    // A save copies only what lies before it.
    std::optional<std::uint64_t> stoppedAt;
    std::uint64_t fileSize = 0;

private:
    friend void LoadDataSet(LMDataSet& dataSet, const std::string& fileName, LoadWatch* watch);
    friend void SaveDataSet(LMDataSet& dataSet, const std::string& destName);
    // Drops the deleted entries, as a save leaves them out of the file, and recounts.
    void RemoveDeleted();

    std::uint32_t recordCount_ = 0;
    RecordStore store_;
};

// Format tests in the order A-Line ISA, A-Line PCI, Spartan 3000, DiSP family; each restores
// the stream position. Empty when no format matches.
std::optional<std::int32_t> DetectDataType(std::FILE* stream);
bool IsText(const std::uint8_t* bytes, long n);
bool IsAlineIsaFile(std::FILE* stream);
bool IsAlinePciFile(std::FILE* stream);
bool IsSpartan3000File(std::FILE* stream);
// The Spartan 3000 test on the first `size` bytes of a file.
bool IsSpartan3000Header(const std::uint8_t* bytes, std::size_t size);
bool IsDispFile(std::FILE* stream);

// The reader (or writer) class of a format on an open stream; null for a type without a class.
std::unique_ptr<AWDiskFile> MakeReader(std::int32_t dataType, std::FILE* stream);
// A writer of the same class as `reader` on `stream` (Spartan 3000 and A-Line PCI take the
// reader's header); null for A-Line ISA.
std::unique_ptr<AWDiskFile> MakeWriter(AWDiskFile& reader, std::int32_t dataType, std::FILE* stream);

// With a watch, other threads may follow the records as they are filled (LoadWatch.h).
void LoadDataSet(LMDataSet& dataSet, const std::string& fileName, LoadWatch* watch = nullptr);
// Writes the loaded file without its deleted records, in the format it was loaded as. When
// the destination is the loaded file itself (under any name), the data set then drops its
// deleted entries so that it stays in step with the file.
void SaveDataSet(LMDataSet& dataSet, const std::string& destName);
// True when destName is the loaded file itself (under any spelling, or a link to it).
bool IsLoadedFile(const LMDataSet& dataSet, const std::string& destName);
std::string DescribeDataFile(const std::string& fileName);
bool IsDataFileExtension(const std::string& path);

// The maxTime a DiSP-family file will likely load with, from the messages at its end (read
// without loading it); none for other formats or where no run of whole messages ends the
// file. Only a guess: a file whose times fall back, or whose data ends early, loads with
// another.
std::optional<double> GuessMaxTime(const std::string& fileName);
// timeAxisEnd from maxTime (two significant digits, rounded up); 1 s when maxTime ≤ 0.
double TimeAxisEnd(double maxTime);

}  // namespace ae
