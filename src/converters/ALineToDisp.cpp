// A-Line PCI → DiSP: a synthetic DiSP header from the typed acquisition parameters, one DiSP
// hit per A-Line hit, then closing time marks after the last hit.
#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "converters/ConverterOutput.h"
#include "converters/Converters.h"
#include "datafiles/ALNPCIDFile.h"
#include "datafiles/LMDataSet.h"
#include "shell/LangText.h"

namespace ae {

namespace {

constexpr double kResumeSeconds = 0.00001;
constexpr std::size_t kChunkHits = 8192;
constexpr unsigned kMaxWorkers = 4;
constexpr std::uint64_t kThreadedFrom = 8u << 20;  // source bytes; smaller files use one thread

// Hits of one chunk as read (the record bytes that hold the hit words), then their DiSP
// messages.
struct Chunk {
    using HitBytes = std::array<std::uint8_t, ALNPCIDFile::kHitBytes>;
    std::vector<HitBytes> hits;
    std::vector<std::uint8_t> out;
    double lastTime = 0;  // of the chunk's last hit
    bool done = true;     // encoded; guarded by the encoder's mutex while workers run
};

// Encodes chunks on worker threads, or on the calling thread without workers, and hands them
// to the writer in the order they were filled. At most two chunks per worker are out at once.
class ChunkEncoder {
public:
    using Work = std::function<void(Chunk&)>;

    ChunkEncoder(unsigned workers, Work encode, Work write)
        : encode_(std::move(encode)), write_(std::move(write)), ring_(std::max(1u, 2 * workers)) {
        for (Chunk& c : ring_) {
            c.hits.reserve(kChunkHits);
            c.out.resize(kChunkHits * EDHit::kSize);
        }
        for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { Run(); });
    }
    ~ChunkEncoder() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        work_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    ChunkEncoder(const ChunkEncoder&) = delete;
    ChunkEncoder& operator=(const ChunkEncoder&) = delete;

    // The chunk to fill next, empty; the oldest chunk is written first when all are out.
    Chunk& Free() {
        if (submitted_ - written_ == ring_.size()) WriteOldest();
        Chunk& c = ring_[submitted_ % ring_.size()];
        c.hits.clear();
        return c;
    }
    // The chunk that Free gave is filled.
    void Submit() {
        Chunk& c = ring_[submitted_++ % ring_.size()];
        if (threads_.empty()) return encode_(c);
        {
            std::lock_guard lock(mutex_);
            c.done = false;
            queue_.push_back(&c);
        }
        work_.notify_one();
    }
    // Writes every chunk still out, in order.
    void Drain() {
        while (written_ < submitted_) WriteOldest();
    }

private:
    void WriteOldest() {
        Chunk& c = ring_[written_ % ring_.size()];
        {
            std::unique_lock lock(mutex_);
            done_.wait(lock, [&c] { return c.done; });
        }
        write_(c);
        ++written_;
    }
    void Run() {
        for (;;) {
            Chunk* c = nullptr;
            {
                std::unique_lock lock(mutex_);
                work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                if (stop_) return;
                c = queue_.front();
                queue_.pop_front();
            }
            encode_(*c);
            {
                std::lock_guard lock(mutex_);
                c->done = true;
            }
            done_.notify_one();
        }
    }

    Work encode_;
    Work write_;
    std::vector<Chunk> ring_;
    std::size_t submitted_ = 0;
    std::size_t written_ = 0;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::deque<Chunk*> queue_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// The DiSP hits of a chunk; the values are those GetParam gives, with the energy already
// truncated as the hit field takes it.
void EncodeChunk(const ALNPCIDFile& reader, double threshold, Chunk& c) {
    EDHit::Values v;
    v.threshold = threshold;
    std::uint8_t* out = c.out.data();
    for (const Chunk::HitBytes& bytes : c.hits) {
        const ALNPCIRawHit r = ALNPCIDFile::DecodeHit(bytes.data());
        const ALNPCIHitFeatures f = reader.HitFeatures(r, true);
        v.timeSeconds = static_cast<double>(reader.TimeOf(r));
        v.time = reader.TimeStampOf(r);
        v.channel = r.channel + 1;
        v.riseTime = f.riseTime;
        v.counts = f.counts;
        v.energy = f.energy;
        v.duration = f.duration;
        v.amplitude = f.amplitude;
        EDHit::Encode(v, out);
        out += EDHit::kSize;
    }
    c.lastTime = v.timeSeconds;
}

unsigned DefaultWorkers(std::uint64_t sourceBytes) {
    if (sourceBytes < kThreadedFrom) return 0;
    const unsigned cores = std::thread::hardware_concurrency();
    return std::min(kMaxWorkers, cores > 1 ? cores - 1 : 0);
}

}  // namespace

void ConvertALineToDisp(const AcquisitionParams& params, const std::string& source,
                        const std::string& dest, Progress* progress) {
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(source, ec);
    ConvertALineToDisp(params, source, dest, progress, DefaultWorkers(ec ? 0 : size));
}

void ConvertALineToDisp(const AcquisitionParams& params, const std::string& source,
                        const std::string& dest, Progress* progress, unsigned workers) {
    CheckAcquisitionParams(params);
    ValidateConverterPaths(ConverterKind::ALine, source, dest);
    conv::SourceStream in(source);
    // The A-Line PCI signature (file type and hardware-description mark) decides.
    if (!IsAlinePciFile(in.get())) throw EDError(LangText("SrcNotALinePCI"));

    std::unique_ptr<ALNPCIDFile> reader;
    try {
        reader = std::make_unique<ALNPCIDFile>(in.get());
    } catch (const std::exception& e) {
        throw EDError(e.what());
    }
    // A header cut short holds no records: converting it would report an empty success.
    if (!reader->HeaderComplete()) throw EDError(LangText("SrcALineDamaged"));
    conv::DestinationFile out(dest);
    BlockIO& w = out.Writer();

    EDProdDef(kALineProductText).Write(w);
    EDComment(kDispComment, reader->GetLabel()).Write(w);
    EDComment(kDispTestDate, reader->GetDateTime()).Write(w);
    WriteSetupBlock(w, params, true);
    EDIdRecord(kDispResetClock).Write(w);
    EDTimeRecord::FromSeconds(kDispResume, kResumeSeconds).Write(w);

    // Progress counts the record bytes read, so the source is read only once.
    reader->SeekFirstRecord();
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(source, ec);
    const std::uint64_t first = reader->FirstRecordOffset();
    conv::ProgressSteps steps(progress, !ec && size > first ? size - first : 0);
    double lastHit = 0;
    {
        // The reader decodes each hit in order; the features are worked out on the workers.
        reader->PrepareLevels();
        const double threshold = static_cast<double>(params.threshold);
        ChunkEncoder encoder(
            workers, [&](Chunk& c) { EncodeChunk(*reader, threshold, c); },
            [&](Chunk& c) {
                w.Write(c.out.data(), c.hits.size() * EDHit::kSize);
                if (!c.hits.empty()) lastHit = c.lastTime;
            });
        Chunk* chunk = &encoder.Free();
        while (reader->ReadNext()) {
            steps.Advance(4 + reader->RecordData().size());
            if (!reader->IsHit()) continue;
            std::memcpy(chunk->hits.emplace_back().data(), reader->HitBytes(), ALNPCIDFile::kHitBytes);
            if (chunk->hits.size() == kChunkHits) {
                encoder.Submit();
                chunk = &encoder.Free();
            }
        }
        encoder.Submit();
        encoder.Drain();
    }
    EDTimeRecord::FromSeconds(kDispPause, lastHit + 10).Write(w);
    EDTimeRecord::FromSeconds(kDispStop, lastHit + 11).Write(w);
    EDTimeRecord::FromSeconds(kDispAbort, lastHit + 11).Write(w);
    reader.reset();
    out.Commit();
    steps.Finish();
}

}  // namespace ae
