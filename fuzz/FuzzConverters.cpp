// Arbitrary bytes as the source of both converters: a run ends with a DiSP file that loads,
// or with one error and no destination.
#include <cstdint>
#include <filesystem>

#include "FuzzSupport.h"
#include "converters/Converters.h"
#include "datafiles/LMDataSet.h"

namespace {

using namespace ae;

void Convert(ConverterKind kind, const std::string& source, unsigned workers) {
    const std::string dest = fuzz::ScratchFile("out.dta");
    std::error_code ec;
    std::filesystem::remove(dest, ec);
    try {
        if (kind == ConverterKind::ALine) ConvertALineToDisp({}, source, dest, nullptr, workers);
        else ConvertSpartanToDisp({}, source, dest, nullptr);
    } catch (const EDError&) {
        if (std::filesystem::exists(dest)) fuzz::Finding("a failed conversion left a destination");
        return;
    }
    LMDataSet ds;
    try {
        LoadDataSet(ds, dest);
    } catch (const std::exception&) {
        fuzz::Finding("a converted file does not load");
    }
    if (ds.dataType != kDataDisp) fuzz::Finding("a converted file is not a DiSP file");
    if (ds.stoppedAt) fuzz::Finding("a converted file is damaged");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const unsigned workers = size ? data[0] % 3 : 0;  // the output does not depend on it
    Convert(ConverterKind::ALine, fuzz::WriteScratch("src.ald", data, size), workers);
    Convert(ConverterKind::Spartan, fuzz::WriteScratch("src.dtt", data, size), 0);
    return 0;
}
