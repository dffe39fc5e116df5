#include "datafiles/AWDiskFile.h"

namespace ae {

AWDiskFile::AWDiskFile(std::FILE* f) : file(f), io(f) {}
AWDiskFile::~AWDiskFile() = default;

void AWDiskFile::Finish() {}
void AWDiskFile::Reserved() {}
void AWDiskFile::FillShortHit(LMShortHit&) {}
long double AWDiskFile::GetParam(std::uint32_t) { return 0; }
long double AWDiskFile::GetTime() { return 0; }
int AWDiskFile::ClassifyTime() { return 0; }
bool AWDiskFile::IsAtFirstRecord() { return false; }
void AWDiskFile::SeekFileStart() {}
void AWDiskFile::SeekFirstRecord() {}
bool AWDiskFile::ReadNextRaw() { return false; }
void AWDiskFile::SeekRecord(int) {}
bool AWDiskFile::ReadNext() { return false; }
bool AWDiskFile::ReadNextNonHit() { return false; }
bool AWDiskFile::ReadPrevious() { return false; }
void AWDiskFile::WriteCurrentTo(std::FILE*) {}
void AWDiskFile::Append(AWDiskFile&) { throw std::invalid_argument("this data-file class writes no records"); }
bool AWDiskFile::IsHit() { return false; }
bool AWDiskFile::IsTestStop() { return false; }
bool AWDiskFile::HasTime() { return false; }
bool AWDiskFile::IsKnownRecord() { return true; }
bool AWDiskFile::IsEndOfData() { return false; }
bool AWDiskFile::IsParametric() { return false; }
bool AWDiskFile::IsComment() { return false; }
bool AWDiskFile::IsWaveform() { return false; }
std::string AWDiskFile::GetLabel() { return {}; }
std::string AWDiskFile::GetVersion() { return {}; }
std::string AWDiskFile::GetDateTime() { return {}; }
bool AWDiskFile::IsHeaderValid() { return false; }
int AWDiskFile::RecordIndex() { return 0; }
// The record and hit counts of a file whose records all count and whose end is its last byte;
// a format with an end record or records that do not count has its own.
int AWDiskFile::CountRecords() {
    SeekFirstRecord();
    int n = 0;
    while (ReadNext()) ++n;
    return n;
}

int AWDiskFile::CountHits() {
    SeekFirstRecord();
    int n = 0;
    while (ReadNext()) n += IsHit() ? 1 : 0;
    return n;
}
void AWDiskFile::ListRecord(std::ostream&, std::uint32_t) {}
void AWDiskFile::ListColumns(std::ostream&, std::uint32_t) {}
// The column header, then a line per record up to the end of the data.
void AWDiskFile::ListAll(std::ostream& out, std::uint32_t columns) {
    ListColumns(out, columns);
    SeekFirstRecord();
    while (ReadNext()) {
        ListRecord(out, columns);
        if (IsEndOfData()) break;
    }
}
void AWDiskFile::DescribeHeader(std::ostream&) {}
bool AWDiskFile::CanBeFiltered() { return false; }
bool AWDiskFile::IsALine() { return false; }

}  // namespace ae
