// Arbitrary bytes as the source of a filter run, with the treatment and options taken from
// the first byte: a run ends with a destination of the source's format, or with one error
// and the source untouched.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "FuzzSupport.h"
#include "datafiles/AWDiskFile.h"
#include "datafiles/LMDataSet.h"
#include "filter/AFilter.h"
#include "filter/FilterRun.h"
#include "shell/ScriptedPrompt.h"

namespace {

using namespace ae;

// The format the run detects (Spartan 3000, DiSP family, A-Line PCI in this order).
int FilterFormat(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    // The first match wins, so the order of the tests decides for a file that more than one of
    // them accepts. A file of none of these formats gives -1, the same as one that cannot be
    // opened.
    const int type = IsSpartan3000File(f) ? kDataSpartan3000 : IsDispFile(f) ? kDataDisp : IsAlinePciFile(f) ? kDataAlinePci : -1;
    std::fclose(f);
    return type;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Without an option byte, data[0] would be read out of bounds and size - 1 would wrap around.
    if (size < 1) return 0;
    const std::uint8_t options = data[0];
    const std::string src = fuzz::WriteScratch("src.dat", data + 1, size - 1);
    const std::string dst = fuzz::ScratchFile("dst.dat");
    std::error_code ec;
    // A destination left by the previous input would make the existence checks below report a
    // failure that this run did not cause.
    std::filesystem::remove(dst, ec);

    FilterForm form;
    form.source = src;
    form.destination = dst;
    // The remainder uses the whole byte, so it varies together with the single bits below: 37
    // gives treatment 1, filterType 1, both delete flags 0 and the expression "A&B".
    form.SetTreatment(options % 3);
    form.filterType = options >> 2 & 1;
    form.deleteParametric = options >> 3 & 1;
    form.deleteTR = options >> 4 & 1;
    form.mpt = "200";
    form.lock = "1000";
    form.forward = "2000";
    form.back = "1000";
    form.minMax[0] = {{"Amplitude", "40", "80"}};
    form.minMax[1] = {{"Counts", "2", "1000"}};
    form.equation = {{"Duration", ">", "2", "Counts", "10"}};
    form.expressions[0] = options >> 5 & 1 ? "A&B" : "A|D";

    ScriptedPrompt prompt;
    FilterRunOptions run;
    run.workFolder = fuzz::Scratch().string();
    run.report.makeReport = false;
    const std::vector<std::uint8_t> before(data + 1, data + size);
    // Only these two error types count as an orderly refusal; any other exception leaves the
    // function and stops the fuzzer.
    try {
        AFilter filter(form);
        RunFilter(filter, run, prompt, nullptr);
    } catch (const EFilter&) {
        if (std::filesystem::exists(dst)) fuzz::Finding("a failed run left a destination");
        return 0;
    } catch (const ELMData&) {
        if (std::filesystem::exists(dst)) fuzz::Finding("a failed run left a destination");
        return 0;
    }
    std::FILE* f = std::fopen(src.c_str(), "rb");
    // One byte of room beyond the original length lets a source that has grown show up as a
    // difference.
    std::vector<std::uint8_t> after(before.size() + 1);
    const std::size_t n = f ? std::fread(after.data(), 1, after.size(), f) : 0;
    if (f) std::fclose(f);
    after.resize(n);
    if (after != before) fuzz::Finding("a run changed its source");
    const int type = FilterFormat(src);
    // Tested before the comparison, because two unrecognised files would both give -1 and pass as
    // equal.
    if (type < 0) fuzz::Finding("a run went through on a file of no filtered format");
    if (FilterFormat(dst) != type) fuzz::Finding("a filtered file is not of its source's format");
    LMDataSet ds;
    try {
        LoadDataSet(ds, dst);
    } catch (const std::exception&) {
        fuzz::Finding("a filtered file does not load");
    }
    return 0;
}
