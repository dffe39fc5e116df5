// Arbitrary bytes as a data file: detection, loading and the information text must end
// cleanly, whatever the bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "datafiles/LMDataSet.h"

namespace {

// One in-memory file reused for every input.
int MemoryFile() {
    static const int fd = memfd_create("ae-fuzz", 0);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = MemoryFile();
    if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
    if (size && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        (void)ae::DetectDataType(f);
        std::fclose(f);
    }
    try {
        ae::LMDataSet ds;
        ae::LoadDataSet(ds, path);
        std::uint32_t hits = 0;
        for (const ae::LMShortHit& r : ds.Records()) hits += r.kind == ae::kHit;
        if (hits != ds.hitCount) __builtin_trap();
    } catch (const ae::EDataFileText&) {
    } catch (const ae::EDataLoadFailed&) {
    }
    try {
        (void)ae::DescribeDataFile(path);
    } catch (const ae::EDataFileText&) {
    }
    return 0;
}
