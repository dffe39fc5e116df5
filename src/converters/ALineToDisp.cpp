// A-Line PCI → DiSP: a synthetic DiSP header from the typed acquisition parameters, one DiSP
// hit per A-Line hit, then closing time marks after the last hit.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "converters/ConverterOutput.h"
#include "converters/Converters.h"
#include "datafiles/ALNPCIDFile.h"
#include "datafiles/LMDataSet.h"
#include "shell/LangText.h"

namespace ae {

namespace {

constexpr double kResumeSeconds = 0.00001;
constexpr std::size_t kBatch = 4096;  // hits written per block

}  // namespace

void ConvertALineToDisp(const AcquisitionParams& params, const std::string& source,
                        const std::string& dest, Progress* progress) {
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
    EDHit::Values v;
    v.threshold = static_cast<double>(params.threshold);
    // Hits are gathered and handed to the writer a batch at a time.
    std::vector<std::uint8_t> batch(kBatch * EDHit::kSize);
    std::size_t used = 0;
    while (reader->ReadNext()) {
        steps.Advance(4 + reader->RecordData().size());
        if (!reader->IsHit()) continue;
        // One decoding and feature computation per hit; the values are those GetParam gives,
        // with the energy already truncated as the hit field takes it.
        const ALNPCIRawHit r = reader->RawHit();
        const ALNPCIHitFeatures f = reader->HitFeatures(r, true);
        v.timeSeconds = static_cast<double>(reader->TimeOf(r));
        v.channel = r.channel + 1;
        v.riseTime = f.riseTime;
        v.counts = f.counts;
        v.energy = f.energy;
        v.duration = f.duration;
        v.amplitude = f.amplitude;
        EDHit::Encode(v, batch.data() + used);
        used += EDHit::kSize;
        if (used == batch.size()) w.Write(batch.data(), used), used = 0;
        lastHit = v.timeSeconds;
    }
    w.Write(batch.data(), used);
    EDTimeRecord::FromSeconds(kDispPause, lastHit + 10).Write(w);
    EDTimeRecord::FromSeconds(kDispStop, lastHit + 11).Write(w);
    EDTimeRecord::FromSeconds(kDispAbort, lastHit + 11).Write(w);
    reader.reset();
    out.Commit();
    steps.Finish();
}

}  // namespace ae
