// Arbitrary bytes as a test setup INI file: whatever loads is saved and loaded again, and the
// second save writes the same text as the first (no hold, no value lost on the way).
#include <cstdint>

#include "FuzzSupport.h"
#include "evaluation/ATestSetup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ae;
    const std::string path = fuzz::WriteScratch("in.ini", data, size);
    ATestSetup setup;
    if (!setup.Load(path, nullptr)) return 0;
    const std::string first = fuzz::ScratchFile("first.ini"), second = fuzz::ScratchFile("second.ini");
    std::remove(first.c_str());
    std::remove(second.c_str());
    if (!setup.Save(first, '.')) fuzz::Finding("a loaded setup cannot be saved");
    ATestSetup back;
    if (!back.Load(first, nullptr)) fuzz::Finding("a saved setup does not load");
    if (back.holds.size() != setup.holds.size()) fuzz::Finding("a hold was lost by save and load");
    if (!back.Save(second, '.')) fuzz::Finding("a reloaded setup cannot be saved");
    if (fuzz::ReadText(first) != fuzz::ReadText(second)) fuzz::Finding("save and load changed the setup");
    return 0;
}
