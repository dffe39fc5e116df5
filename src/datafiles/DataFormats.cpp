// The reader and writer class of each format, in one table.
#include "datafiles/DataFormats.h"

#include "datafiles/ALNDFile.h"
#include "datafiles/ALNPCIDFile.h"
#include "datafiles/LDFile.h"
#include "datafiles/LMDataSet.h"
#include "datafiles/SDFile.h"

namespace ae {

std::unique_ptr<AWDiskFile> MakeReader(std::int32_t dataType, std::FILE* stream) {
    switch (dataType) {
        case kDataSpartan3000: return std::make_unique<SDFile>(stream);
        case kDataDisp: return std::make_unique<LDFile>(stream);
        case kDataAlineIsa: return std::make_unique<ALNDFile>(stream);
        case kDataAlinePci: return std::make_unique<ALNPCIDFile>(stream);
        default: return nullptr;
    }
}

std::unique_ptr<AWDiskFile> MakeWriter(AWDiskFile& reader, std::int32_t dataType, std::FILE* stream) {
    switch (dataType) {
        case kDataSpartan3000:
            if (auto* s = dynamic_cast<SDFile*>(&reader)) return std::make_unique<SDFile>(*s, stream);
            return nullptr;
        case kDataDisp: return std::make_unique<LDFile>(stream);
        case kDataAlinePci:
            if (auto* a = dynamic_cast<ALNPCIDFile*>(&reader)) return std::make_unique<ALNPCIDFile>(*a, stream);
            return nullptr;
        default: return nullptr;  // A-Line ISA files are read only
    }
}

std::int64_t DataSetRecordCount(AWDiskFile& reader, std::int32_t dataType) {
    if (dataType == kDataSpartan3000) {
        if (auto* s = dynamic_cast<SDFile*>(&reader)) return s->CountWholeRecords();
    }
    return reader.CountRecords();
}

}  // namespace ae
