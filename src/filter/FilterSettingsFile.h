#pragma once
// The filter settings file: the window's texts and choices as XML attributes.
#include <string>

#include "filter/FilterForm.h"

namespace ae {

inline constexpr const char* kFilterRootName = "AE_Lumetra_Sarnel";
inline constexpr const char* kDefaultFilterFile = "Filter.xml";

// Writes the form (through a temporary file beside `path`); throws EFilter when the file
// cannot be written.
void SaveFilterSettings(const FilterForm& form, const std::string& path, const std::string& date);

enum class FilterLoadStatus { kLoaded, kNotFound, kInvalidFormat, kError };

struct FilterLoadResult {
    FilterLoadStatus status = FilterLoadStatus::kError;
    std::string text;        // the message to show, ready
    std::string captionKey;  // "TITLE_INFO" or "TITLE_ATTEN"
    bool ok() const { return status == FilterLoadStatus::kLoaded; }
};

// Reads a file into the form. A missing file or a foreign root changes nothing; an error
// part-way keeps what was already applied.
FilterLoadResult LoadFilterSettings(const std::string& path, FilterForm& form);

}  // namespace ae
