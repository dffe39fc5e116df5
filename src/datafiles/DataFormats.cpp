// The table of formats.
#include "datafiles/DataFormats.h"

#include "datafiles/ALNDFile.h"
#include "datafiles/ALNPCIDFile.h"
#include "datafiles/LDFile.h"
#include "datafiles/LMDataSet.h"
#include "datafiles/SDFile.h"

namespace ae {
namespace {

// Gives each reader class a plain function of the same signature, whose address can stand in the
// constexpr table.
template <typename File>
std::unique_ptr<AWDiskFile> Reader(std::FILE* stream) {
    return std::make_unique<File>(stream);
}

// Writers that copy the reader's header (Spartan 3000, A-Line PCI).
template <typename File>
std::unique_ptr<AWDiskFile> HeaderWriter(AWDiskFile& reader, std::FILE* stream) {
    // The new file copies the header of a reader of its own class; a reader of another class
    // cannot supply it, so the result is then null.
    if (auto* r = dynamic_cast<File*>(&reader)) return std::make_unique<File>(*r, stream);
    return nullptr;
}

// Takes nothing from the reader, since an LDFile is built from the stream alone.
std::unique_ptr<AWDiskFile> DispWriter(AWDiskFile&, std::FILE* stream) { return std::make_unique<LDFile>(stream); }

// A-Line ISA files register no extension of their own: ".aln" names the converter's source.
constexpr std::array<DataFormat, 5> kFormats{{
    {kDataSpartan3000, "Spartan 3000", IsSpartan3000File, Reader<SDFile>, HeaderWriter<SDFile>,
     {".DTA", ".DTT", ".SDA", ".SDT"}, true, true},
    {kDataDisp, "Locan AT/Spartan AT/Spartan 2000/Disp/Mistras", IsDispFile, Reader<LDFile>, DispWriter,
     {".DTA", ".LDA", ".LDT", nullptr}, true, true},
    {kDataAmsy, "AMSY 3/4/5", nullptr, nullptr, nullptr, {nullptr, nullptr, nullptr, nullptr}, false, false},
    {kDataAlineIsa, "Aline ISA", IsAlineIsaFile, Reader<ALNDFile>, nullptr, {nullptr, nullptr, nullptr, nullptr},
     false, false},
    {kDataAlinePci, "Aline PCI", IsAlinePciFile, Reader<ALNPCIDFile>, HeaderWriter<ALNPCIDFile>,
     {".ALD", nullptr, nullptr, nullptr}, true, true},
}};

}  // namespace

const std::array<std::int32_t, 4> kLoadOrder{kDataAlineIsa, kDataAlinePci, kDataSpartan3000, kDataDisp};
// A-Line ISA is left out because its row has no writer.
const std::array<std::int32_t, 3> kFilterOrder{kDataSpartan3000, kDataDisp, kDataAlinePci};

std::span<const DataFormat> DataFormats() { return kFormats; }

const DataFormat* FindDataFormat(std::int32_t type) {
    for (const DataFormat& f : kFormats)
        if (f.type == type) return &f;
    return nullptr;
}

std::optional<std::int32_t> DetectDataType(std::FILE* stream, std::span<const std::int32_t> order) {
    if (!stream) return std::nullopt;
    // The order decides when several signatures pass. The extension could not settle the type, as
    // .DTA stands in two rows; rows without a signature, such as AMSY, are passed over.
    for (std::int32_t type : order) {
        const DataFormat* f = FindDataFormat(type);
        if (f && f->signature && f->signature(stream)) return type;
    }
    return std::nullopt;
}

std::optional<std::int32_t> DetectDataType(std::FILE* stream) { return DetectDataType(stream, kLoadOrder); }

const char* DataTypeName(std::int32_t dataType) {
    const DataFormat* f = FindDataFormat(dataType);
    // AMSY gets its name here although it has no reader.
    return f ? f->name : "Unknown File Type";
}

std::unique_ptr<AWDiskFile> MakeReader(std::int32_t dataType, std::FILE* stream) {
    const DataFormat* f = FindDataFormat(dataType);
    // Null for an unknown type and for a row without a reader class, so callers must test the
    // result.
    return f && f->makeReader ? f->makeReader(stream) : nullptr;
}

std::unique_ptr<AWDiskFile> MakeWriter(AWDiskFile& reader, std::int32_t dataType, std::FILE* stream) {
    const DataFormat* f = FindDataFormat(dataType);
    // Also null when the row has a writer but the reader is not of the class whose header it
    // copies.
    return f && f->makeWriter ? f->makeWriter(reader, stream) : nullptr;
}

std::int64_t DataSetRecordCount(AWDiskFile& reader, std::int32_t dataType) {
    if (dataType == kDataSpartan3000) {
        // A reader that is no SDFile falls through to its own count, even under the Spartan 3000
        // type.
        if (auto* s = dynamic_cast<SDFile*>(&reader)) return s->CountWholeRecords();
    }
    return reader.CountRecords();
}

}  // namespace ae
