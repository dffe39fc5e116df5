// Arbitrary bytes as a data file: whatever loads is saved, with and without deleted hits, and
// must load again as the same format with the records that were kept.
#include <cstdint>
#include <filesystem>

#include "FuzzSupport.h"
#include "datafiles/LMDataSet.h"

namespace {

using namespace ae;

bool Load(LMDataSet& ds, const std::string& path) {
    try {
        LoadDataSet(ds, path);
        return true;
    } catch (const EDataFileText&) {
    } catch (const EDataLoadFailed&) {
    }
    return false;
}

void SaveAndReload(LMDataSet& ds, std::uint32_t expectHits) {
    const std::string out = fuzz::ScratchFile("out.dat");
    SaveDataSet(ds, out);
    LMDataSet back;
    if (!Load(back, out)) fuzz::Finding("a saved file does not load");
    if (back.dataType != ds.dataType) fuzz::Finding("a saved file loads as another format");
    // Only a file read to its end is saved whole.
    if (!ds.stoppedAt && back.hitCount != expectHits) fuzz::Finding("a saved file holds other hits");
    if (back.stoppedAt && !ds.stoppedAt) fuzz::Finding("a saved file stops early where its source did not");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string src = fuzz::WriteScratch("src.dat", data, size);
    LMDataSet ds;
    if (!Load(ds, src) || ds.dataType == kDataAlineIsa) return 0;  // A-Line ISA is read only
    try {
        SaveAndReload(ds, ds.hitCount);
        // Every second hit deleted.
        std::uint32_t kept = 0, n = 0;
        for (LMShortHit& r : ds.Records()) {
            if (r.kind != kHit) continue;
            if (n++ % 2) r.status |= kStatusDeleted;
            else ++kept;
        }
        SaveAndReload(ds, kept);
    } catch (const EDataSaveFailed&) {
        fuzz::Finding("a loaded file cannot be saved");
    }
    return 0;
}
