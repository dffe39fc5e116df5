#pragma once
// Synthetic AE test data: a pressure-vessel test with a stepped pressure ramp and holds,
// bursts seen by several channels, parametric readings and test messages, written in any of
// the four data-file formats. Same options, same bytes.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ae {

enum class SynthFormat { kDisp, kSpartan, kAlinePci, kAlineIsa };

// "disp", "spartan", "aline-pci", "aline-isa".
std::optional<SynthFormat> ParseSynthFormat(std::string_view name);
const char* SynthFormatName(SynthFormat format);

struct SynthOptions {
    SynthFormat format = SynthFormat::kDisp;
    std::int64_t hits = 1000;    // hit records; the other records come in proportion
    int channels = 8;            // 1 … SynthMaxChannels(format)
    std::uint64_t seed = 1;
};

// Channels a format can address: 32 for A-Line ISA (its calibration table), else 128.
int SynthMaxChannels(SynthFormat format);
inline constexpr std::int64_t kSynthMaxHits = 1'000'000'000;

// What a written file holds, counted as the format's reader sees it.
struct SynthSummary {
    std::int64_t records = 0;      // every record or message, setup and end records included
    std::int64_t hits = 0;
    std::int64_t parametrics = 0;  // parametric records (not the values carried by hits)
    std::int64_t timeMarks = 0;    // records of kind TimeMark (DiSP ID 211, A-Line PCI type 6)
    std::int64_t comments = 0;     // records of kind Comment
    double lastTime = 0;           // seconds of the latest time-bearing record
};

// A bad option or a file that cannot be written; the text is ready for the user.
class ESynthError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the file through a temporary file beside `path`, renamed over it at the end; a
// failure removes the temporary file and leaves `path` as it was.
SynthSummary WriteSynthFile(const SynthOptions& options, const std::string& path);

}  // namespace ae
