// Arbitrary bytes as a filter settings file: whatever loads is saved and loaded again, the
// second save writing the same file as the first; a loaded form builds a filter or fails
// with one filter error.
#include <cstdint>

#include "FuzzSupport.h"
#include "filter/AFilter.h"
#include "filter/FilterSettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ae;
    const std::string path = fuzz::WriteScratch("in.xml", data, size);
    FilterForm form;
    if (!LoadFilterSettings(path, form).ok()) return 0;
    try {
        AFilter filter(form);
    } catch (const EFilter&) {
    }
    const std::string first = fuzz::ScratchFile("first.xml"), second = fuzz::ScratchFile("second.xml");
    try {
        SaveFilterSettings(form, first, "01.01.2026");
        FilterForm back;
        if (!LoadFilterSettings(first, back).ok()) fuzz::Finding("saved filter settings do not load");
        SaveFilterSettings(back, second, "01.01.2026");
    } catch (const EFilter&) {
        fuzz::Finding("loaded filter settings cannot be saved");
    }
    if (fuzz::ReadText(first) != fuzz::ReadText(second)) fuzz::Finding("save and load changed the filter settings");
    return 0;
}
