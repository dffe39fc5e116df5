// Arbitrary bytes as a diagram system file: the reader returns a description within the
// grid limits or throws one of its two errors.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "diagrams/DiagramFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ae;
    try {
        const DiagramSystemDesc sys = ParseDiagramSystem(std::string(reinterpret_cast<const char*>(data), size));
        if (sys.columns < 1 || sys.columns > 7 || sys.rows < 1 || sys.rows > 7) fuzz::Finding("grid out of limits");
    } catch (const EDiagramFormat&) {
    } catch (const EDiagramLoad&) {
    }
    return 0;
}
