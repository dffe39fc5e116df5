// Spartan 3000 → DiSP: a 512-byte header, then 32-byte records whose hit and time-mark
// fields are copied byte for byte (both formats count time in 0.25 µs ticks).
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "converters/ConverterOutput.h"
#include "converters/Converters.h"
#include "datafiles/LMDataSet.h"
#include "shell/LangText.h"

namespace ae {

namespace {

constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kRecordSize = 32;
constexpr std::uint8_t kSpartanHit = 0x01;
constexpr std::size_t kBatch = 4096;  // records converted per block

// Header text of at most n bytes from offset, ending early at a zero byte.
std::string HeaderText(const std::array<std::uint8_t, kHeaderSize>& h, std::size_t offset,
                       std::size_t n) {
    const auto* first = h.data() + offset;
    const auto* last = std::find(first, first + n, std::uint8_t{0});
    return std::string(first, last);
}

}  // namespace

void ConvertSpartanToDisp(const AcquisitionParams& params, const std::string& source,
                          const std::string& dest, Progress* progress) {
    CheckAcquisitionParams(params);
    ValidateConverterPaths(ConverterKind::Spartan, source, dest);
    conv::SourceStream in(source);
    // The Spartan 3000 format test decides, as for the reader of the data files.
    if (!IsSpartan3000File(in.get())) throw EDError(LangText("SrcNotSpartan"));
    conv::DestinationFile out(dest);
    BlockIO reader(in.get());
    BlockIO& w = out.Writer();

    // A short file reads as a header padded with zeros.
    std::array<std::uint8_t, kHeaderSize> header{};
    const auto headerBytes =
        static_cast<std::size_t>(std::min<std::uint64_t>(kHeaderSize, reader.Remaining()));
    reader.Read(header.data(), headerBytes);

    EDProdDef(kSpartanProductText).Write(w);
    EDComment(kDispComment, HeaderText(header, 47, header[46])).Write(w);
    EDComment(kDispTestDate, HeaderText(header, 21, 17)).Write(w);
    WriteSetupBlock(w, params, false);
    EDIdRecord(kDispResetClock).Write(w);

    conv::ProgressSteps steps(progress, le32(header.data()));
    if (headerBytes == kHeaderSize) {
        // Records are taken and converted a batch at a time; a trailing partial record ends
        // the data.
        std::vector<std::uint8_t> batch(kBatch * EDHit::kSize);
        for (;;) {
            const auto n = static_cast<std::size_t>(
                std::min<std::uint64_t>(kBatch, reader.Remaining() / kRecordSize));
            const std::uint8_t* recs = n ? reader.Take(n * kRecordSize) : nullptr;
            if (!recs) break;
            std::uint8_t* o = batch.data();
            for (const std::uint8_t* rec = recs; rec != recs + n * kRecordSize; rec += kRecordSize) {
                if (rec[0] == kSpartanHit) {
                    const EDHit hit = EDHit::FromSpartan(rec);
                    std::memcpy(o, hit.Bytes().data(), EDHit::kSize);
                    o += EDHit::kSize;
                } else if (EDTimeRecord mark(0, {}); SpartanTimeRecord(rec, mark)) {
                    std::memcpy(o, mark.Bytes().data(), EDTimeRecord::kSize);
                    o += EDTimeRecord::kSize;
                }
            }
            w.Write(batch.data(), static_cast<std::size_t>(o - batch.data()));
            steps.Advance(n);
        }
    }
    out.Commit();
    steps.Finish();
}

}  // namespace ae
