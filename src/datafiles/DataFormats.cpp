// The reader and writer class of each format.
#include "datafiles/DataFormats.h"
#include "datafiles/LMDataSet.h"

namespace ae {

std::unique_ptr<AWDiskFile> MakeReader(std::int32_t, std::FILE*) { return nullptr; }
std::unique_ptr<AWDiskFile> MakeWriter(AWDiskFile&, std::int32_t, std::FILE*) { return nullptr; }

}  // namespace ae

namespace ae {
std::int64_t DataSetRecordCount(AWDiskFile& reader, std::int32_t) { return reader.CountRecords(); }
}  // namespace ae
