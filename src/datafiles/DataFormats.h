#pragma once
// The formats the suite reads and writes, one row each, and the orders in which the callers
// test them. Every fact about a format (signature, classes, name, extensions, whether it can
// be saved or filtered) is here; the loader, the save, the filter and the window's file check
// read it from this table.
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>

#include "datafiles/AWDiskFile.h"

namespace ae {

struct DataFormat {
    std::int32_t type;  // kData… of LMDataSet.h
    const char* name;   // the type name of the information text
    // The format's test on the start of a file (position restored); null: never detected.
    bool (*signature)(std::FILE* stream);
    // The reader class on an open stream; null for a type without a class.
    std::unique_ptr<AWDiskFile> (*makeReader)(std::FILE* stream);
    // A writer of the reader's class on `stream`, taking the reader's header where the format
    // has one; null for a read-only format.
    std::unique_ptr<AWDiskFile> (*makeWriter)(AWDiskFile& reader, std::FILE* stream);
    // Data-file extensions of the format, upper case; a data file is any of them.
    std::array<const char*, 4> extensions;
    bool savable;     // "Save data as.." writes it
    bool filterable;  // the filter run writes it
};

// Every row, the known types first, then the AMSY type that has a name and nothing else.
std::span<const DataFormat> DataFormats();
// The row of a type; null for an unknown one.
const DataFormat* FindDataFormat(std::int32_t type);

// Loading: the A-Line tests look for fixed signatures far into the file and cannot match by
// accident; Spartan 3000 comes before DiSP because a binary Spartan header may start with bytes
// that look like a short DiSP product definition.
extern const std::array<std::int32_t, 4> kLoadOrder;
// The filter run tests the writable formats, the commonest first.
extern const std::array<std::int32_t, 3> kFilterOrder;
// The first type of `order` whose signature the file passes.
std::optional<std::int32_t> DetectDataType(std::FILE* stream, std::span<const std::int32_t> order);

// Entries the data set needs for the file under `reader`: the reader's record count, except
// Spartan 3000, where every whole record up to and including the end record gets an entry
// (records of unknown codes included). Leaves the position anywhere.
std::int64_t DataSetRecordCount(AWDiskFile& reader, std::int32_t dataType);

}  // namespace ae
