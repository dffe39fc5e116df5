#pragma once
// Per-format helpers of the data-set loader.
#include <cstdint>

#include "datafiles/AWDiskFile.h"

namespace ae {

// Entries the data set needs for the file under `reader`: the reader's record count, except
// Spartan 3000, where every whole record up to and including the end record gets an entry
// (records of unknown codes included). Leaves the position anywhere.
std::int64_t DataSetRecordCount(AWDiskFile& reader, std::int32_t dataType);

}  // namespace ae
