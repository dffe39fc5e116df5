#pragma once
// Shared fixtures of the filter tests: a small language file with plain texts, a data file
// stand-in with settable parameters, and a form builder.
#include <map>
#include <string>

#include "TestBytes.h"
#include "datafiles/AWDiskFile.h"
#include "filter/FilterForm.h"
#include "shell/LangText.h"

namespace ae::test {

// Message texts equal to their keys in angle brackets, except the few the tests read whole.
inline void UseTestLanguage(const TempDir& dir) {
    const std::string path = dir.File("lang.ini");
    WriteFile(path, [] {
        const std::string s =
            "[Messages]\n"
            "MSG_RECORD=Record\\s\n"
            "MSG_WIN=Window\\s\n"
            "MSG_RECORDS=\\srec.\n"
            "MSG_RESULTS=Results:\n"
            "MSG_PROCESS_SUCCESS=complete\n"
            "MSG_PROCESS_STOP=stopped\n"
            "MSG_HANDLING=Handled:\n"
            "MSG_ACCEPTED=Accepted:\n"
            "MSG_DELETED=Deleted:\n"
            "MSG_STC=Source:\\s\n"
            "MSG_RESULT=Result:\\s\n"
            "MSG_FLT_EXPRESS=Expression:\n"
            "MSG_FIRST_HIT=All hits:\\s\n"
            "MSG_SEC_HIT=Second hit:\\s\n"
            "MSG_THR_HIT=Third hit:\\s\n"
            "MSG_ANY_HIT=Any hit:\\s\n"
            "MSG_FLT_TYPE=Type:\n"
            "MSG_INCLUD=Included\n"
            "MSG_EXCLUD=Excluded\n"
            "MSG_DATASETS=Datasets:\n"
            "MSG_DST_HITS=As hits\n"
            "MSG_DST_EVEN=As events\\s\n"
            "MSG_DST_MECH=As interferences (\n"
            "MSG_FWD=forward\\s\n"
            "MSG_BWD=, back\\s\n"
            "MSG_WIN_NO_ACTIV=not active\n"
            "MSG_WIN_DEPENDENT=active\\s\n"
            "MSG_File_not_found=Not found: %s\n"
            "MSG_Filter_file_loaded=Loaded: %s\n"
            "MSG_Error_loading_XML=Load error: %s\n";
        return std::vector<std::uint8_t>(s.begin(), s.end());
    }());
    SetLanguageFilePath(path);
}

// Text of a key as the test language file gives it ("<KEY>" for the unlisted ones).
inline std::string Key(const std::string& key) { return LangText(key); }

// The current record of a data file, as far as the filter asks.
class FakeRecord final : public AWDiskFile {
public:
    FakeRecord() : AWDiskFile(nullptr) {}
    long double GetParam(std::uint32_t code) override {
        auto it = values.find(code);
        return it == values.end() ? 0 : it->second;
    }
    long double GetTime() override { return GetParam(1); }
    bool IsHit() override { return true; }
    std::map<std::uint32_t, long double> values;
};

// A DiSP file of the records after its product definition.
// One source record: 'H' hit, 'P' parametric, 'W' transient waveform (DiSP), 'E' end of data.
struct Rec {
    char kind;
    std::uint64_t ticks;
    unsigned channel = 1;
};

inline Bytes DispFile(const std::vector<Rec>& recs) {
    Bytes b;
    const std::string product = "DiSP test";
    b.le16(4 + static_cast<unsigned>(product.size())).u8(41).u8(0).le16(0x0101).text(product);
    for (const Rec& r : recs) {
        switch (r.kind) {
            case 'H': b.le16(8).u8(1).aeTime(r.ticks).u8(r.channel); break;
            case 'P': b.le16(10).u8(2).aeTime(r.ticks).u8(1).le16(1234); break;
            case 'W': b.le16(9).u8(173).aeTime(r.ticks).u8(0).u8(0); break;
            case 'E': b.le16(7).u8(15).aeTime(r.ticks); break;
        }
    }
    return b;
}

inline FilterForm FormWithA(std::vector<std::vector<std::string>> rows, std::string expr = "A") {
    FilterForm f;
    f.minMax[0] = std::move(rows);
    f.expressions[0] = std::move(expr);
    return f;
}

}  // namespace ae::test
