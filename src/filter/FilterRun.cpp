#include "filter/FilterRun.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <type_traits>


#include "base/AtomicFile.h"
#include "base/Platform.h"
#include "datafiles/ALNPCIDFile.h"
#include "datafiles/AWDiskFile.h"
#include "datafiles/DataFormats.h"
#include "datafiles/LDFile.h"
#include "datafiles/LMDataSet.h"
#include "datafiles/SDFile.h"
#include "filter/AFilter.h"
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

// Records of the source as CountRecords counts them, taken from the filter pass itself where
// the format allows: a DiSP file counts every message, also those after the end message; a
// Spartan 3000 file its known records up to the end record.
struct RecordCounter {
    std::int64_t n = 0;
    template <class File>
    void Seen(File&) { ++n; }
    void Seen(SDFile& in) { n += in.IsKnownRecord() ? 1 : 0; }
    template <class File>
    void Rest(File&) {}
    void Rest(LDFile& in) { n += in.SkipRemainingMessages(); }
};
// Whole ticks of the current record's time: TicksOf(GetTime()), read from the record itself
// where the format has its time in ticks.
std::uint64_t TimeTicks(const LDFile& in) { return in.MessageTime().Ticks(); }
std::uint64_t TimeTicks(const SDFile& in) { return in.RecordTime().Ticks(); }
std::uint64_t TimeTicks(AWDiskFile& in) { return TicksOf(in.GetTime()); }

void Append(LDFile& out, const LDFile& in) { out.AppendFrom(in); }
void Append(SDFile& out, const SDFile& in) { out.AppendFrom(in); }
void Append(AWDiskFile& out, AWDiskFile& in) { out.Append(in); }

template <class File>
constexpr bool kCountsInPass = std::is_same_v<File, LDFile> || std::is_same_v<File, SDFile>;

// The passes of a run over one reader class; File is a final format class (calls bind
// directly) or AWDiskFile. Progress runs over the bytes of the source, once per pass.
template <class File>
void FilterPasses(File& in, File& out, AFilter& filter, const RunStepHook& hook, Progress* progress,
                  FilterRunResult& result) {
    auto step = [&hook](RunStep s) {
        if (hook) hook(s);
    };
    RecordCounter counter;
    if constexpr (!kCountsInPass<File>) counter.n = in.CountRecords();
    step(RunStep::kCounted);
    in.SeekFirstRecord();
    out.SeekFirstRecord();

    const int passes = filter.treatment == kTreatInterference ? 2 : 1;
    const std::uint64_t size = std::max<std::uint64_t>(in.StreamSize(), 1);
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
        for (bool more = in.ReadNext(); more; more = in.ReadNext()) {
            if (hook) hook(RunStep::kRecord);
            if constexpr (kCountsInPass<File>) {
                if (count) counter.Seen(in);
            }
            if (progress && ++done % kProgressStep == 0)
                progress->Report(std::min(passBase + in.Position(), total), total);
            if (in.IsHit()) {
                if (hitDecision() && write) Append(out, in);
            } else if (write && keepNonHit()) {
                Append(out, in);
            }
            if (in.IsEndOfData()) {
                end = true;
                break;
            }
        }
        if constexpr (kCountsInPass<File>) {
            if (count) counter.Rest(in);
        }
        passBase += size;
        return end;
    };

    if (filter.treatment == kTreatEvents) {
        in.SetTimeWindows(AETime::FromTicks(std::uint64_t{filter.mpt} * kTicksPerMicrosecond),
                          AETime::FromTicks(std::uint64_t{filter.lock} * kTicksPerMicrosecond));
        bool verdict = false;
        result.endFlag = pass([&] {
            switch (in.ClassifyTime()) {
                case 0: return verdict = filter.PassesHit(in);
                case 1: return verdict;
                default: return false;
            }
        }, true, true);
    } else if (filter.treatment == kTreatInterference) {
        in.SetTimeWindows(AETime::FromTicks(kTicksPerMicrosecond), AETime::FromTicks(kTicksPerMicrosecond));
        const std::uint64_t backTicks = std::uint64_t{filter.back} * kTicksPerMicrosecond;
        const std::uint64_t length = backTicks + std::uint64_t{filter.forward} * kTicksPerMicrosecond;
        StartList starts;
        pass([&] {
            in.ClassifyTime();
            if (filter.ExpressionTrue(in)) {
                const std::uint64_t t = TimeTicks(in);
                starts.Push(AETime::FromTicks(t > backTicks ? t - backTicks : 0));
            }
            return false;
        }, false, true);
        step(RunStep::kSecondPass);
        in.SeekFirstRecord();
        out.SeekFirstRecord();
        std::size_t j = 0;
        const bool included = filter.excluded == 0;
        result.endFlag = pass([&] {
            const std::uint64_t t = TimeTicks(in);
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
        result.endFlag = pass([&] { return filter.PassesHit(in); }, true, true);
    }
    result.sourceRecords = counter.n;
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
    auto* ldIn = dynamic_cast<LDFile*>(reader.get());
    auto* ldOut = dynamic_cast<LDFile*>(writer.get());
    auto* sdIn = dynamic_cast<SDFile*>(reader.get());
    auto* sdOut = dynamic_cast<SDFile*>(writer.get());
    if (ldIn && ldOut) {
        FilterPasses(*ldIn, *ldOut, filter, hook, progress, result);
    } else if (sdIn && sdOut) {
        FilterPasses(*sdIn, *sdOut, filter, hook, progress, result);
    } else {
        FilterPasses(*reader, *writer, filter, hook, progress, result);
    }
    writer->Finish();
    result.written = writer->recordsWritten;
    step(RunStep::kFinished);
    const bool flushed = writer->FlushWrites();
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
