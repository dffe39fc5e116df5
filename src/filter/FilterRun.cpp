#include "filter/FilterRun.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "base/AtomicFile.h"
#include "base/Platform.h"
#include "datafiles/ALNPCIDFile.h"
#include "datafiles/AWDiskFile.h"
#include "datafiles/DataFormats.h"
#include "datafiles/LDFile.h"
#include "datafiles/LMDataSet.h"
#include "datafiles/SDFile.h"
#include "filter/AFilter.h"
#include "filter/CompiledFilter.h"
#include "shell/LangText.h"
#include "shell/UserPrompt.h"

namespace ae {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const char* key) { throw EFilter(LangText(key)); }

constexpr std::uint64_t kProgressStep = 1u << 14;

// Interval starts of the interference treatment, 6 bytes each, in fixed chunks so that
// growing never copies or doubles the list.
class StartList {
public:
    void Push(AETime t) {
        if (size_ % kChunk == 0) chunks_.push_back(std::make_unique<AETime[]>(kChunk));
        chunks_.back()[size_ % kChunk] = t;
        ++size_;
    }
    std::size_t size() const { return size_; }
    std::uint64_t operator[](std::size_t i) const { return chunks_[i / kChunk][i % kChunk].Ticks(); }

private:
    static constexpr std::size_t kChunk = 1u << 16;
    std::vector<std::unique_ptr<AETime[]>> chunks_;
    std::size_t size_ = 0;
};

// Closes the source when the run ends, however it ends.
struct SourceFile {
    std::FILE* f = nullptr;
    ~SourceFile() {
        if (f) std::fclose(f);
    }
};

// Whole ticks of a record time; the file's times are whole ticks, so rounding undoes the
// conversion to seconds exactly.
std::uint64_t TicksOf(long double seconds) {
    const double t = static_cast<double>(seconds * 4000000.0L);
    return t <= 0 ? 0 : static_cast<std::uint64_t>(t + 0.5);
}

bool SamePath(const fs::path& a, const fs::path& b, const std::string& ta, const std::string& tb) {
    if (ta == tb) return true;
    std::error_code ec;
    return fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

// Event classification of hit times against the first hit of the current event.
struct EventClock {
    AETime mpt{}, lock{}, start{};
    int Classify(std::uint64_t t) { return AWDiskFile::ClassifyAgainst(AETime::FromTicks(t), start, mpt, lock); }
};

// The source through the data-file interface: any format class.
class InterfaceSource {
public:
    InterfaceSource(AWDiskFile& in, AWDiskFile& out, AFilter& filter) : in_(in), out_(out), filter_(filter) {}
    std::int64_t CountUpFront() { return in_.CountRecords(); }
    void Count(std::int64_t&) {}
    void CountRest(std::int64_t&) {}
    void Restart() {
        in_.SeekFirstRecord();
        out_.SeekFirstRecord();
    }
    void SetTimeWindows(std::uint64_t mpt, std::uint64_t lock) {
        in_.SetTimeWindows(AETime::FromTicks(mpt), AETime::FromTicks(lock));
    }
    bool Next() { return in_.ReadNext(); }
    bool IsHit() { return in_.IsHit(); }
    bool IsParametric() { return in_.IsParametric(); }
    bool IsWaveform() { return in_.IsWaveform(); }
    bool IsKnownRecord() { return in_.IsKnownRecord(); }
    bool IsEndOfData() { return in_.IsEndOfData(); }
    int ClassifyTime() { return in_.ClassifyTime(); }
    std::uint64_t Ticks() { return TicksOf(in_.GetTime()); }
    bool ExpressionTrue() { return filter_.ExpressionTrue(in_); }
    bool PassesHit() { return filter_.PassesHit(in_); }
    void Append() { out_.Append(in_); }
    std::uint64_t Position() const { return in_.Position(); }
    std::uint64_t Size() { return in_.StreamSize(); }

private:
    AWDiskFile& in_;
    AWDiskFile& out_;
    AFilter& filter_;
};

// Writer bookkeeping of the appended records, handed to the writer object before Finish.
struct AppendTotals {
    std::int32_t records = 0;
    std::int32_t coded = 0;
    AETime first{}, last{}, latest{};
    void Note(bool hasTime, AETime t) {
        if (hasTime) {
            latest = t;
            if (first.IsZero()) first = last = t;
            if (t > last) last = t;
        }
        ++records;
    }
    void HandTo(AWDiskFile& writer) const {
        writer.recordsWritten = records;
        writer.codedRecordsWritten = coded;
        writer.firstTime = first;
        writer.lastTime = last;
        writer.appendTime = latest;
    }
};

// The source records straight from a page-aligned block buffer, the hits tested by the
// compiled filter on the record bytes, and the kept records through a block buffer of their
// own into the destination. Format gives the record framing and kinds.
template <class Format>
class BlockSource {
public:
    BlockSource(std::FILE* in, std::FILE* out, const AFilter& filter)
        : in_(in), out_(out), test_(filter) {
        Restart();
    }
    std::int64_t CountUpFront() { return 0; }
    void Count(std::int64_t& n) { n += format_.Counts(view_) ? 1 : 0; }
    void CountRest(std::int64_t& n) { n += format_.CountRest(in_); }
    void Restart() {
        in_.Seek(Format::kFirstRecord);
        out_.Seek(Format::kFirstRecord);
        format_.Restart();
        Compile();
    }
    void SetTimeWindows(std::uint64_t mpt, std::uint64_t lock) {
        clock_.mpt = AETime::FromTicks(mpt);
        clock_.lock = AETime::FromTicks(lock);
    }
    bool Next() {
        if (!format_.Take(in_, bytes_, size_)) return false;
        view_ = format_.View(bytes_, size_, need_);
        if (format_.NewLayout(view_, bytes_, size_)) Compile();
        return true;
    }
    bool IsHit() const { return Format::IsHit(view_); }
    bool IsParametric() const { return Format::IsParametric(view_); }
    bool IsWaveform() const { return Format::IsWaveform(view_); }
    bool IsKnownRecord() const { return Format::IsKnownRecord(view_); }
    bool IsEndOfData() const { return Format::IsEndOfData(view_); }
    int ClassifyTime() { return clock_.Classify(Ticks()); }
    std::uint64_t Ticks() const { return AETime::FromBytes(view_ + 1).Ticks(); }
    bool ExpressionTrue() const { return test_.ExpressionTrue(view_); }
    bool PassesHit() const { return test_.PassesHit(view_); }
    void Append() {
        if constexpr (Format::kHeaderTotals) {
            totals_.Note(Format::HasTime(view_), AETime::FromBytes(view_ + 1));
            totals_.coded += Format::IsCoded(view_) ? 1 : 0;
        } else {
            ++totals_.records;
        }
        out_.Write(bytes_, size_);
    }
    std::uint64_t Position() const { return in_.Tell(); }
    std::uint64_t Size() { return in_.FileSize(); }
    // Hands every written byte to the stream and the totals to the writer object.
    bool Finish(AWDiskFile& writer) {
        totals_.HandTo(writer);
        return out_.Flush();
    }

private:
    void Compile() {
        test_.Compile(format_.Layout());
        need_ = std::max(Format::kDirectBytes, test_.Need());
    }

    BlockIO in_;
    BlockIO out_;
    Format format_;
    CompiledFilter test_;
    EventClock clock_;
    AppendTotals totals_;
    const std::uint8_t* bytes_ = nullptr;  // the record as stored
    std::size_t size_ = 0;
    const std::uint8_t* view_ = nullptr;   // the record from its first byte, need_ bytes readable
    std::size_t need_ = 0;
};

// Spartan 3000: fixed 32-byte records after the header; every field lies inside the record.
struct SpartanFormat {
    static constexpr std::uint64_t kFirstRecord = SDFile::kHeaderSize;
    static constexpr std::size_t kDirectBytes = SDFile::kRecordSize;
    static constexpr bool kHeaderTotals = true;  // the header counts records and holds times
    static constexpr std::size_t kRun = 512 * SDFile::kRecordSize;
    RecordLayout layout = RecordLayout::Spartan();
    const std::uint8_t* next = nullptr;  // records taken from the buffer and not yet read
    const std::uint8_t* end = nullptr;

    void Restart() { next = end = nullptr; }
    const RecordLayout& Layout() const { return layout; }
    // Runs of records while the block buffer holds them, single records across its end.
    bool Take(BlockIO& in, const std::uint8_t*& bytes, std::size_t& size) {
        size = SDFile::kRecordSize;
        if (next == end) {
            if (!in.Peek(kRun)) {
                bytes = in.Take(SDFile::kRecordSize);
                return bytes != nullptr;
            }
            next = in.Take(kRun);
            end = next + kRun;
        }
        bytes = next;
        next += SDFile::kRecordSize;
        return true;
    }
    const std::uint8_t* View(const std::uint8_t* bytes, std::size_t, std::size_t) { return bytes; }
    bool NewLayout(const std::uint8_t*, const std::uint8_t*, std::size_t) { return false; }
    static bool Counts(const std::uint8_t* r) { return IsKnownRecord(r); }
    static std::int64_t CountRest(BlockIO&) { return 0; }

    static bool IsHit(const std::uint8_t* r) { return r[0] == SDFile::kCodeHit; }
    static bool IsParametric(const std::uint8_t* r) { return SDFile::CodeIsParametric(r[0]); }
    static bool IsWaveform(const std::uint8_t*) { return false; }
    static bool HasTime(const std::uint8_t* r) { return SDFile::CodeHasTime(r[0]); }
    static bool IsKnownRecord(const std::uint8_t* r) { return SDFile::CodeIsKnown(r[0]); }
    static bool IsEndOfData(const std::uint8_t* r) { return r[0] == SDFile::kCodeEnd; }
    static bool IsCoded(const std::uint8_t* r) { return r[0] != SDFile::kCodeEnd; }
};

// DiSP family: a 16-bit length, then the message; a message shorter than the bytes a test
// reads is read from a copy that is zero past its end. A hardware setup brings the layout of
// the hits that follow.
struct DispFormat {
    static constexpr std::uint64_t kFirstRecord = 0;
    static constexpr std::size_t kDirectBytes = LDFile::kDirectBytes;
    static constexpr bool kHeaderTotals = false;  // no header: only the written count matters
    // The farthest byte a compiled read of a hit can reach: ID, time, channel, 255 four-byte
    // features, then the parametric number and value.
    static constexpr std::size_t kMaxReadBytes = 8 + 4 * 255 + 3;
    RecordLayout layout = RecordLayout::Disp();
    std::array<std::uint8_t, kMaxReadBytes> padded{};
    std::uint16_t paddedLength = 0;

    void Restart() { layout = RecordLayout::Disp(); }
    const RecordLayout& Layout() const { return layout; }
    // The next whole message, its length bytes included; false at the end of the file, on a
    // short read and after a length above the limit, which ends the file.
    static bool Take(BlockIO& in, const std::uint8_t*& bytes, std::size_t& size) {
        if (const std::uint8_t* head = in.Peek(2)) {
            const std::size_t length = le16(head);
            if (length <= LDFile::kMaxMessage && in.Peek(2 + length)) {
                size = 2 + length;
                bytes = in.Take(size);
                return true;
            }
        }
        const std::uint8_t* head = in.Take(2);
        if (!head) return false;
        const std::size_t length = le16(head);
        if (length > LDFile::kMaxMessage) {
            in.Seek(in.FileSize());
            return false;
        }
        in.Seek(in.Tell() - 2);
        size = 2 + length;
        bytes = in.Take(size);
        return bytes != nullptr;
    }
    const std::uint8_t* View(const std::uint8_t* bytes, std::size_t size, std::size_t need) {
        const std::size_t length = size - 2;
        if (length >= need) return bytes + 2;
        CopyZeroPadded(padded.data(), bytes + 2, static_cast<std::uint16_t>(length), paddedLength);
        return padded.data();
    }
    // The last hit definition embedded in a hardware setup gives the layout of the hits after it.
    bool NewLayout(const std::uint8_t* view, const std::uint8_t* bytes, std::size_t size) {
        if (view[0] != LDFile::kIdHardwareSetup) return false;
        bool changed = false;
        LDFile::ForEachHitDefinition(bytes + 2, size - 2, [&](const std::uint8_t* def, std::size_t n) {
            layout = RecordLayout::DispDefinition(def, n);
            changed = true;
        });
        return changed;
    }
    static bool Counts(const std::uint8_t*) { return true; }
    // Messages after the end of the data still count as records of the file.
    static std::int64_t CountRest(BlockIO& in) {
        std::int64_t n = 0;
        const std::uint8_t* bytes;
        std::size_t size;
        while (Take(in, bytes, size)) ++n;
        return n;
    }

    static bool IsHit(const std::uint8_t* m) { return m[0] == LDFile::kIdHit; }
    static bool IsParametric(const std::uint8_t* m) {
        return m[0] == LDFile::kIdParametric || m[0] == LDFile::kIdDemandParametric;
    }
    static bool IsWaveform(const std::uint8_t* m) { return m[0] == LDFile::kIdWaveform; }
    static bool IsKnownRecord(const std::uint8_t*) { return true; }
    static bool IsEndOfData(const std::uint8_t* m) { return m[0] == LDFile::kIdTestAbort; }
};

// The passes of a run over one source. Progress runs over the bytes of the source, once per
// pass.
template <class Source>
void FilterPasses(Source& in, const AFilter& filter, const RunStepHook& hook, Progress* progress,
                  FilterRunResult& result) {
    auto step = [&hook](RunStep s) {
        if (hook) hook(s);
    };
    std::int64_t records = in.CountUpFront();
    step(RunStep::kCounted);
    in.Restart();

    const int passes = filter.treatment == kTreatInterference ? 2 : 1;
    const std::uint64_t size = std::max<std::uint64_t>(in.Size(), 1);
    const std::uint64_t total = size * static_cast<std::uint64_t>(passes);
    std::uint64_t done = 0;
    std::uint64_t passBase = 0;
    if (progress) progress->Report(0, total);

    auto keepNonHit = [&filter, &in] {
        if (in.IsParametric()) return !filter.deleteParametric;
        if (in.IsWaveform()) return !filter.deleteTR;
        return in.IsKnownRecord();
    };
    // One pass over the records; hitDecision says whether a hit is written. The first pass
    // counts the records.
    auto pass = [&](auto&& hitDecision, bool write, bool count) {
        bool end = false;
        while (in.Next()) {
            if (hook) hook(RunStep::kRecord);
            if (count) in.Count(records);
            if (progress && ++done % kProgressStep == 0)
                progress->Report(std::min(passBase + in.Position(), total), total);
            if (in.IsHit()) {
                if (hitDecision() && write) in.Append();
            } else if (write && keepNonHit()) {
                in.Append();
            }
            if (in.IsEndOfData()) {
                end = true;
                break;
            }
        }
        if (count) in.CountRest(records);
        passBase += size;
        return end;
    };

    if (filter.treatment == kTreatEvents) {
        in.SetTimeWindows(std::uint64_t{filter.mpt} * kTicksPerMicrosecond,
                          std::uint64_t{filter.lock} * kTicksPerMicrosecond);
        bool verdict = false;
        result.endFlag = pass([&] {
            switch (in.ClassifyTime()) {
                case 0: return verdict = in.PassesHit();
                case 1: return verdict;
                default: return false;
            }
        }, true, true);
    } else if (filter.treatment == kTreatInterference) {
        in.SetTimeWindows(kTicksPerMicrosecond, kTicksPerMicrosecond);
        const std::uint64_t backTicks = std::uint64_t{filter.back} * kTicksPerMicrosecond;
        const std::uint64_t length = backTicks + std::uint64_t{filter.forward} * kTicksPerMicrosecond;
        StartList starts;
        pass([&] {
            in.ClassifyTime();
            if (in.ExpressionTrue()) {
                const std::uint64_t t = in.Ticks();
                starts.Push(AETime::FromTicks(t > backTicks ? t - backTicks : 0));
            }
            return false;
        }, false, true);
        step(RunStep::kSecondPass);
        in.Restart();
        std::size_t j = 0;
        const bool included = filter.excluded == 0;
        result.endFlag = pass([&] {
            const std::uint64_t t = in.Ticks();
            bool inside = false;
            for (std::size_t i = j; i < starts.size(); ++i) {
                const std::uint64_t s = starts[i];
                if (s > t) break;
                if (s + length >= t) {
                    inside = true;
                    break;
                }
                if (i + 1 < starts.size()) j = i + 1;
            }
            return inside == included;
        }, true, false);
    } else {
        result.endFlag = pass([&] { return in.PassesHit(); }, true, true);
    }
    result.sourceRecords = records;
    if (progress) progress->Report(total, total);
}

}  // namespace

std::string DataErrorText(const ELMData& e) {
    if (e.code == ELMData::kTimeBackwards) return LangText("StrFileNoSorted");
    return LangFormat("MSG_LMDATA_ERROR", std::to_string(e.code));
}

FilterRunResult RunFilter(AFilter& filter, const FilterRunOptions& options, UserPrompt& prompt,
                          Progress* progress) {
    const auto& hook = options.hook;
    auto step = [&hook](RunStep s) {
        if (hook) hook(s);
    };
    const fs::path work = options.workFolder.empty() ? fs::current_path() : fs::path(options.workFolder);
    auto resolve = [&work](const std::string& p) { return fs::path(p).is_absolute() ? fs::path(p) : work / p; };

    std::string sourceText = filter.source;
    if (sourceText.empty()) Fail("ERR_NO_SOURCE_FILE");
    fs::path source = resolve(sourceText);
    std::error_code ec;
    if (!fs::exists(source, ec)) Fail("ERR_SOURCE_FILE_NOT_EXIST");
    // A pipe would block the run, and a folder or a device is no data file.
    if (!fs::is_regular_file(source, ec)) throw EFilter(LangFormat("StrDataFileNotRegular", source.string()));
    std::string destText = filter.destination.empty() ? sourceText : filter.destination;
    const fs::path dest = resolve(destText);

    // In place: the result is written beside the source (followed through symbolic links)
    // and renamed over it only after the source got its ".BAK" name as well, so the source's
    // name holds the original or the complete result at every moment.
    const bool inPlace = SamePath(source, dest, sourceText, destText);
    fs::path target = dest;
    fs::path bak;
    if (inPlace) {
        // In place, the backup and the result are both written beside the source.
        const fs::path folder = source.has_parent_path() ? source.parent_path() : fs::path(".");
        if (!IsWritableFolder(folder)) Fail("ERR_FOLDER_READ_ONLY");
        if (!prompt.AskYesNoWarning(LangText("TITLE_ATTEN"), LangText("MSG_EQUAL_FILES"))) Fail("ERR_STOP_BY_USER");
        const bool linked = fs::is_symlink(source, ec);
        target = linked ? fs::canonical(source, ec) : source;
        if (ec) Fail("ERR_FILE_OPEN");
        bak = target;
        bak.replace_extension(".BAK");
        // A source that is itself its ".BAK" copy would be deleted here.
        if (bak == target || (fs::exists(bak, ec) && fs::equivalent(bak, target, ec))) Fail("ERR_INTERNAL_ERROR");
        sourceText = linked ? bak.string() : fs::path(sourceText).replace_extension(".BAK").string();
    }

    SourceFile src;
    src.f = std::fopen(source.string().c_str(), "rb");
    if (!src.f) Fail("ERR_FILE_OPEN");
    AtomicFile file(target.string());
    if (file.status() == AtomicFile::Status::kNotWritable) Fail("ERR_DEST_READ_ONLY");
    if (!file.IsOpen()) Fail("ERR_FILE_OPEN");
    file.StartWriteBack();
    step(RunStep::kOpened);

    const std::optional<std::int32_t> type = DetectDataType(src.f, kFilterOrder);
    std::unique_ptr<AWDiskFile> reader = type ? MakeReader(*type, src.f) : nullptr;
    std::unique_ptr<AWDiskFile> writer = reader ? MakeWriter(*reader, *type, file.Stream()) : nullptr;
    if (!reader || !writer)
        Fail(DetectDataType(src.f, kLoadOrder) ? "ERR_FILE_TYPE_CANT_BE_FILTER" : "ERR_FILE_TYPE_UNKNOWN");
    // An A-Line PCI header cut short has no place where records start: damaged, not empty.
    if (auto* pci = dynamic_cast<ALNPCIDFile*>(reader.get()); pci && !pci->HeaderComplete())
        throw EFilter(LangFormat("StrDataFileHeaderDamaged", source.string()));
    step(RunStep::kDetected);
    if (!reader->CanBeFiltered()) Fail("ERR_FILE_CANT_BE_FILTER");

    FilterRunResult result;
    bool flushed = true;
    if (dynamic_cast<LDFile*>(reader.get())) {
        BlockSource<DispFormat> in(src.f, file.Stream(), filter);
        FilterPasses(in, filter, hook, progress, result);
        flushed = in.Finish(*writer);
    } else if (dynamic_cast<SDFile*>(reader.get())) {
        BlockSource<SpartanFormat> in(src.f, file.Stream(), filter);
        FilterPasses(in, filter, hook, progress, result);
        flushed = in.Finish(*writer);
    } else {
        InterfaceSource in(*reader, *writer, filter);
        FilterPasses(in, filter, hook, progress, result);
    }
    writer->Finish();
    result.written = writer->recordsWritten;
    step(RunStep::kFinished);
    flushed = writer->FlushWrites() && flushed;
    writer.reset();
    reader.reset();
    if (!flushed || std::fflush(file.Stream()) != 0 || std::ferror(file.Stream()) != 0)
        Fail("MSG_FILE_WRITE_ERROR");
    step(RunStep::kClosed);
    if (inPlace && !LinkOrCopyFile(target.string(), bak.string())) Fail("ERR_INTERNAL_ERROR");
    if (!file.Commit()) Fail("MSG_FILE_WRITE_ERROR");

    result.sourcePath = sourceText;
    result.destPath = destText;
    result.summary = SummaryLines(result.endFlag, result.sourceRecords, result.written);
    prompt.Message(LangText("TITLE_INFO"), JoinLines(result.summary, "\n"), PromptIcon::Information);
    if (options.report.makeReport) {
        const std::string date = options.date.empty() ? ShortDateText() : options.date;
        const std::string report = ReportPath(options.report, work.string(), options.programFolder);
        if (!AppendReport(report, ReportText(filter, date, result.sourcePath, result.destPath, result.summary)))
            prompt.Message(LangText("TITLE_ATTEN"), LangFormat("MSG_REPORT_WRITE_ERROR", report), PromptIcon::Warning);
    }
    return result;
}

}  // namespace ae
