// The compiled hit test reads every parameter from the record bytes as the readers'
// GetParam does, and decides hits as the filter over the reader does.
#include <gtest/gtest.h>

#include <memory>

#include "FilterTestSupport.h"
#include "datafiles/LDFile.h"
#include "datafiles/SDFile.h"
#include "filter/AFilter.h"
#include "filter/CompiledFilter.h"
#include "filter/FilterRun.h"
#include "shell/ScriptedPrompt.h"

namespace ae {
namespace {

using test::Bytes;
using test::MemFile;

// A file with one hit, read by its reader up to that hit; the compiled side gets the hit's
// bytes from its first byte, zero past its end.
struct HitCase {
    const char* name;
    bool spartan;
    Bytes definition;  // DiSP: the ID 5 message inside the hardware setup (empty: none)
    Bytes hit;         // the record (Spartan) or the hit message from its ID (DiSP)
};

// GoogleTest finds this by argument type and prints the case's name instead of its raw bytes.
void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

// The reader works on the file held by mem, so mem is declared first and outlives it.
struct OpenHit {
    std::unique_ptr<MemFile> mem;
    std::unique_ptr<AWDiskFile> reader;
    RecordLayout layout;
    std::vector<std::uint8_t> view;

    explicit OpenHit(const HitCase& c) {
        Bytes file;
        if (c.spartan) {
            file.zeros(SDFile::kHeaderSize).append(c.hit);
            layout = RecordLayout::Spartan();
        } else {
            // A DiSP message begins with a 16-bit length that does not count itself. Here it is 5:
            // one byte each for the ID and the zero, two for 0x0101 and one for the letter.
            file.le16(5).u8(LDFile::kIdProductDefinition).u8(0).le16(0x0101).u8('D');
            if (!c.definition.v.empty()) {
                // The outer length covers 4 bytes of ID, zero and 0x0101, the 2-byte inner length
                // and the definition. The converter definition with one parametric has 12 bytes,
                // which makes 18.
                file.le16(static_cast<unsigned>(4 + 2 + c.definition.v.size())).u8(LDFile::kIdHardwareSetup).u8(0).le16(0x0101);
                file.le16(static_cast<unsigned>(c.definition.v.size())).append(c.definition);
                layout = RecordLayout::DispDefinition(c.definition.v.data(), c.definition.v.size());
            } else {
                layout = RecordLayout::Disp();
            }
            file.le16(static_cast<unsigned>(c.hit.v.size())).append(c.hit);
        }
        mem = std::make_unique<MemFile>(file.v);
        if (c.spartan) {
            reader = std::make_unique<SDFile>(mem->get());
        } else {
            reader = std::make_unique<LDFile>(mem->get());
        }
        reader->SeekFirstRecord();
        // The walk passes the setup message on its way to the hit, so the reader has met the same
        // definition the layout was made from. It also stops at the end of the data, so a caller
        // has to check IsHit.
        while (reader->ReadNext() && !reader->IsHit()) {
        }
        view = c.hit.v;
        // Fields beyond the end of a short hit read as zero, and those reads stay inside the
        // vector.
        view.resize(2048, 0);
    }
    double ParamValue(std::uint32_t code) {
        if (auto* sd = dynamic_cast<SDFile*>(reader.get())) return sd->ParamValue(code);
        // The reference cast throws if the reader is of neither class, so a new format cannot slip
        // through unnoticed.
        return dynamic_cast<LDFile&>(*reader).ParamValue(code);
    }
};

Bytes SpartanHit(std::uint32_t duration, std::uint16_t parametric) {
    Bytes b;
    // The values probe the field widths: the time does not fit in 32 bits, 0xA1B2C3D4 turns
    // negative if read as signed, and 65535 fills its 16 bits.
    b.u8(SDFile::kCodeHit).aeTime(123'456'789'012ull).u8(3).le32(0xA1B2C3D4u).le16(1200).le16(7).le16(65535);
    b.le16(4321).le32(duration).u8(98).u8(12).u8(45).le16(parametric).u8(77).u8(20).u8(0xEE);
    return b;
}

// A DiSP hit: time, channel, then the feature bytes as given.
Bytes DispHit(const Bytes& features) {
    Bytes b;
    b.u8(LDFile::kIdHit).aeTime(9'876'543'210ull).u8(5).append(features);
    return b;
}

// Lays out the ID, the number of chids, the chids, the number of parametrics and one byte for each
// of those. Definition({6, 3}, 0) gives the ID followed by 2, 6, 3, 0.
Bytes Definition(const std::vector<unsigned>& chids, unsigned parametrics) {
    Bytes b;
    b.u8(LDFile::kIdHitDefinition).u8(static_cast<unsigned>(chids.size()));
    for (unsigned c : chids) b.u8(c);
    b.u8(parametrics);
    for (unsigned i = 0; i < parametrics; ++i) b.u8(1);
    return b;
}

// Feature bytes that differ from byte to byte, so a field read at the wrong place shows.
Bytes Counting(std::size_t n) {
    Bytes b;
    // Gives 17, 46, 75, 104 and so on. As 29 is odd, the sequence repeats only after 256 bytes,
    // far beyond the longest hit used here.
    for (std::size_t i = 0; i < n; ++i) b.u8(static_cast<unsigned>(17 + 29 * i) & 0xFF);
    return b;
}

// The order is the order of the feature bytes in a hit, and ConverterHit writes its fields to
// match. The eight take 2+2+2+2+4+1+1+1 = 15 bytes, and one parametric adds 3.
const std::vector<unsigned> kConverterChids = {1, 2, 3, 4, 5, 6, 8, 10};

std::vector<HitCase> HitCases() {
    std::vector<unsigned> many;
    for (unsigned c = 1; c <= 21; ++c) many.push_back(c);
    // The sums passed to Counting are the field widths in chid order. In DispWidthlessChids only 6
    // and 1 take up bytes, 1 and 2, followed by 3 for the parametric; the other chids must not
    // shift them. DispHitShorterThanItsDefinition has 5 feature bytes where its definition asks
    // for 18.
    return {
        {"SpartanHit", true, {}, SpartanHit(2500, 1234)},
        {"SpartanHitWithoutDuration", true, {}, SpartanHit(0, 4000)},
        {"DispConverterLayout", false, Definition(kConverterChids, 1), DispHit(Counting(15 + 3))},
        {"DispRecordedFrequencyAndRms", false, Definition({13, 7, 9, 17, 5, 3}, 0), DispHit(Counting(2 + 1 + 1 + 2 + 4 + 2))},
        {"DispChidNamedTwice", false, Definition({6, 3, 6}, 1), DispHit(Counting(1 + 2 + 1 + 3))},
        {"DispWidthlessChids", false, Definition({0, 15, 22, 6, 255, 1}, 1), DispHit(Counting(1 + 2 + 3))},
        {"DispMoreChidsThanKept", false, Definition(many, 1), DispHit(Counting(60))},
        {"DispHitShorterThanItsDefinition", false, Definition(kConverterChids, 1), DispHit(Counting(5))},
        {"DispHitBeforeAnyDefinition", false, {}, DispHit(Counting(10))},
        {"DispHitWithoutChannel", false, Definition(kConverterChids, 0), Bytes{}.u8(LDFile::kIdHit).aeTime(44)},
    };
}

class CompiledReads : public testing::TestWithParam<HitCase> {};

TEST_P(CompiledReads, EveryParameterAsTheReaderGivesIt) {
    OpenHit h(GetParam());
    ASSERT_TRUE(h.reader->IsHit());
    // Tries 0 and then each single bit: 1, 2, 4 up to kParFrequency. The conditional is needed
    // because shifting 0 would stay at 0 forever. kParFrequency must lie below bit 31, or the
    // shift would wrap to 0 and the loop would start over.
    for (std::uint32_t code = 0; code <= kParFrequency; code = code ? code << 1 : 1) {
        SCOPED_TRACE(code);
        const FieldRead& f = h.layout.Field(code);
        // Exact equality is meant for both forms of the value; a rounding difference between the
        // two sides counts as a failure.
        EXPECT_EQ(ExactValue(f, h.view.data()), h.reader->GetParam(code));
        EXPECT_EQ(Value(f, h.view.data()), h.ParamValue(code));
    }
}

// The names become part of the test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Formats, CompiledReads, testing::ValuesIn(HitCases()),
                         [](const testing::TestParamInfo<HitCase>& i) { return std::string(i.param.name); });

// Filters whose decisions the compiled test must repeat on every case above.
struct FilterCase {
    const char* name;
    FilterForm form;
};

// The minMax grids fill the windows A, B and C in order, and the equation grid is window D.
// joinAnd has one flag for each window in that order, so the last one belongs to D.
FilterForm Form(std::vector<FilterGrid> minMax, FilterGrid equation, std::string expr, int type = 0,
                std::array<bool, 4> joinAnd = {}) {
    FilterForm f;
    for (std::size_t w = 0; w < minMax.size(); ++w) f.minMax[w] = std::move(minMax[w]);
    f.equation = std::move(equation);
    f.expressions[0] = std::move(expr);
    f.filterType = type;
    f.joinAnd = joinAnd;
    return f;
}

std::vector<FilterCase> FilterCases() {
    std::vector<FilterCase> cases;
    // Whole-number fields against bounds below, above, between and on their values.
    const char* params[] = {"Channel", "Amplitude", "Counts", "Counts to Peak", "Duration", "Rise Time", "Energy",
                            "Parametric 1", "Parametric 2", "Frequency", "Time"};
    // Many bounds sit on or next to values in the hits: DispHit has channel 5, and SpartanHit
    // writes 98, 1200 and 65535, with 1201 just missing. The 1e300 bounds are outside any integer
    // type, so they cannot simply be converted to one. "98,1" checks the decimal comma.
    const char* bounds[][2] = {{"0", "4294967295"}, {"-5", "2.5"}, {"3", "3"}, {"5", "5"}, {"4.5", "5.5"},
                               {"5.0001", "1e300"}, {"98", "98"}, {"97.9", "98,1"}, {"1e10", "1e11"},
                               {"-1e300", "-1"}, {"65535", "65535"}, {"0", "1200"}, {"1201", "70000"}};
    for (const char* p : params) {
        // No name is set, so the test numbers these cases. There are 11 parameters times 13
        // bounds, 143 filters in all.
        for (const auto& b : bounds) cases.push_back({nullptr, Form({{{p, b[0], b[1]}}}, {}, "A")});
    }
    cases.push_back({"ExcludedAnd", Form({{{"Amplitude", "0", "100"}}, {{"Channel", "5", "5"}, {"Energy", "0", "10"}}}, {},
                                         "A&B", 1, {false, true, false, false})});
    cases.push_back({"OrOfAndRows", Form({{{"Amplitude", "0", "10"}, {"Channel", "0", "255"}}}, {}, "A", 0,
                                         {true, false, false, false})});
    cases.push_back({"GroupsWithoutPrecedence",
                     Form({{{"Amplitude", "0", "10"}}, {{"Channel", "5", "5"}}, {{"Time", "0", "1e9"}}}, {},
                          "a | (b & c)")});
    // The expression names B, which has no rows.
    cases.push_back({"InactiveWindowNamed", Form({{{"Channel", "0", "255"}}}, {}, "A&B")});
    // The five rows use five different operators, and one factor is written with a decimal comma.
    cases.push_back({"Correlations",
                     Form({}, {{"Amplitude", ">", "0.5", "Counts", "10"}, {"Energy", "<=", "2", "Duration", "3"},
                               {"Time", "=", "1", "Time", "0"}, {"Frequency", "<", "0,001", "Counts", "0"},
                               {"Parametric 1", ">=", "-1", "Parametric 2", "100"}},
                          "D")});
    cases.push_back({"CorrelationsJoined",
                     Form({}, {{"Amplitude", ">", "0.5", "Counts", "10"}, {"Time", "=", "1", "Time", "0"}}, "D", 1,
                          {false, false, false, true})});
    return cases;
}

TEST(CompiledFilter, DecidesEveryHitAsTheFilterOverTheReader) {
    const auto hits = HitCases();
    int index = 0;
    for (const FilterCase& fc : FilterCases()) {
        // For an unnamed case, index / 13 is the parameter and index % 13 the bounds. "range 14"
        // is therefore Amplitude from -5 to 2.5.
        SCOPED_TRACE(fc.name ? fc.name : "range " + std::to_string(index));
        ++index;
        AFilter filter(fc.form);
        CompiledFilter compiled(filter);
        for (const HitCase& c : hits) {
            SCOPED_TRACE(c.name);
            OpenHit h(c);
            // One compiled filter serves all the hits and is compiled anew for each layout, so
            // anything left over from the previous layout shows as a wrong decision.
            compiled.Compile(h.layout);
            EXPECT_EQ(compiled.ExpressionTrue(h.view.data()), filter.ExpressionTrue(*h.reader));
            EXPECT_EQ(compiled.PassesHit(h.view.data()), filter.PassesHit(*h.reader));
        }
    }
}


// A run keeps what the readers' own record walk keeps: the source read record by record
// through its data-file class, each hit tested by the filter over the reader, the known
// records kept, and the kept records appended by the writer of that class. Files cut at every length and with an impossible
// message length end where the reader ends.
template <class File>
std::vector<std::uint8_t> ReaderModel(const std::vector<std::uint8_t>& source, AFilter& filter,
                                      std::int64_t& records, bool& endFlag) {
    MemFile mem(source);
    File reader(mem.get());
    // Counts the whole file, including records behind an end record that the walk below never
    // reaches. The count comes first, and SeekFirstRecord then puts the reader back at the start.
    records = reader.CountRecords();
    std::FILE* out = std::tmpfile();
    std::unique_ptr<File> writer;
    // A Spartan writer is built from the source reader as well as the output file, a DiSP writer
    // from the output file alone.
    if constexpr (std::is_same_v<File, SDFile>) {
        writer = std::make_unique<SDFile>(reader, out);
    } else {
        writer = std::make_unique<File>(out);
    }
    reader.SeekFirstRecord();
    writer->SeekFirstRecord();
    endFlag = false;
    while (reader.ReadNext()) {
        if (reader.IsHit() ? filter.PassesHit(static_cast<AWDiskFile&>(reader)) : reader.IsKnownRecord())
            writer->Append(reader);
        // Checked after the append, so a known end record is itself kept and nothing behind it is
        // read. A file that runs out before such a record leaves endFlag false.
        if (reader.IsEndOfData()) {
            endFlag = true;
            break;
        }
    }
    // The writer has to finish, flush and go away before the file is measured, or bytes could be
    // missing from the result. The file is closed last, and being a tmpfile it then disappears.
    writer->Finish();
    writer->FlushWrites();
    writer.reset();
    std::fseek(out, 0, SEEK_END);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::ftell(out)));
    std::rewind(out);
    if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), out) != bytes.size()) bytes.clear();
    std::fclose(out);
    return bytes;
}

// An empty message yields just its two length bytes, both zero.
Bytes DispMessage(const Bytes& m) { return Bytes{}.le16(static_cast<unsigned>(m.v.size())).append(m); }

Bytes Setup(const Bytes& definition) {
    return DispMessage(Bytes{}.u8(LDFile::kIdHardwareSetup).u8(0).le16(0x0101).le16(
                                 static_cast<unsigned>(definition.v.size())).append(definition));
}

Bytes ConverterHit(std::uint64_t ticks, unsigned amplitude, unsigned length) {
    Bytes h;
    h.u8(LDFile::kIdHit).aeTime(ticks).u8(2).le16(30).le16(4).le16(77).le16(900).le32(5000).u8(amplitude);
    h.u8(0).u8(40).u8(1).le16(2100);
    // 26 bytes hold the complete hit: 8 for ID, time and channel, 15 for the features and 3 for
    // the parametric. A smaller length cuts the tail off, and the message length shrinks with it.
    h.v.resize(length, 0);
    return DispMessage(h);
}

struct CutCase {
    const char* name;
    bool spartan;
    Bytes file;
    std::size_t firstCut;  // shorter files are no data file of the format
    std::size_t step = 1;  // cut at every step-th length, and at the full length
};

std::vector<CutCase> CutCases() {
    Bytes disp;
    disp.append(DispMessage(Bytes{}.u8(LDFile::kIdProductDefinition).u8(0).le16(0x0101).text("DiSP")));
    const std::size_t detected = disp.v.size();
    disp.append(Setup(Definition(kConverterChids, 1)));
    disp.append(ConverterHit(99, 60, 26));
    // Branches off after one good hit. The hit behind the impossible length is intact, so it would
    // appear in the output if a run skipped the bad length and read on.
    Bytes impossible = disp;
    impossible.le16(LDFile::kMaxMessage + 1).append(ConverterHit(700, 99, 26));
    // Amplitudes 50, 58, 66 and 74 lie on both sides of the filter's lower bound of 60. The hit
    // before them is exactly on it.
    for (unsigned i = 0; i < 4; ++i) disp.append(ConverterHit(100 + i, 50 + 8 * i, 26));
    // Shorter than its definition: its amplitude reads 0, not the 100 of the next message.
    disp.append(ConverterHit(200, 70, 17));
    // The time is chosen for its low byte, 0x64 = 100. The short hit ends after 17 bytes; 2 length
    // bytes and the ID follow, which puts this byte at offset 20, where the complete hit has its
    // amplitude. A read past the end would find 100, inside the filter's range.
    disp.append(DispMessage(Bytes{}.u8(LDFile::kIdParametric).aeTime(0x164).u8(1).le16(3000)));
    disp.append(DispMessage(Bytes{}.u8(LDFile::kIdWaveform).aeTime(220).u8(1).u8(9)));
    // The definition changes in the middle of the file, so the layout has to be compiled again
    // here. With the old one, the amplitudes 90 and 20 below would be looked for in the wrong
    // place.
    disp.append(Setup(Definition({6, 3}, 0)));  // amplitude first now
    disp.append(DispMessage(Bytes{}.u8(LDFile::kIdHit).aeTime(300).u8(1).u8(90).le16(5)));
    disp.append(DispMessage(Bytes{}.u8(LDFile::kIdHit).aeTime(301).u8(1).u8(20).le16(5)));
    disp.append(DispMessage(Bytes{}));
    disp.append(DispMessage(Bytes{}.u8(LDFile::kIdTimeMark).aeTime(400)));
    disp.append(DispMessage(Bytes{}.u8(LDFile::kIdTestAbort).aeTime(500)));
    disp.append(ConverterHit(600, 99, 26));  // after the end: counted, not read

    Bytes header;
    header.le32(3).le32(0).le32(1).le32(0).le32(3).u8(10).text("19.12.2026").text("       ");
    header.u8(0).u8(0).text("V1.00 ").u8(5).text("Label").zeros(35).u8(0);
    header.zeros(SDFile::kHeaderSize - header.v.size());
    // Every code gets the same 32-byte record, so the 20 zero bytes at the end of the Spartan file
    // are too few for another one.
    auto record = [](Bytes& to, unsigned code, std::uint64_t ticks, unsigned amplitude) {
        to.u8(code).aeTime(ticks).u8(1).le32(7).le16(3).le16(4).le16(5).le16(6).le32(70).u8(amplitude).zeros(7);
    };
    Bytes spartan = header;
    record(spartan, SDFile::kCodeHit, 10, 80);
    record(spartan, SDFile::kCodeHit, 11, 40);
    record(spartan, SDFile::kCodeParametric, 12, 0);
    record(spartan, SDFile::kCodeComment, 0, 0);
    record(spartan, 99, 13, 0);  // unknown: dropped
    record(spartan, SDFile::kCodeAlarm, 14, 0);
    record(spartan, SDFile::kCodeHit, 15, 61);
    record(spartan, SDFile::kCodeEnd, 0, 0);
    record(spartan, SDFile::kCodeHit, 16, 90);
    spartan.zeros(20);  // a record cut short
    // More records than the buffer hands out in one run.
    Bytes longSpartan = header;
    for (unsigned i = 0; i < 1500; ++i)
        record(longSpartan, i % 3 ? SDFile::kCodeHit : SDFile::kCodeParametric, 20 + i, i % 256);
    // The long file is cut at every 4099th length to keep the number of runs down. 4099 is 128
    // records of 32 bytes plus 3, so each cut falls 3 bytes further into a record than the one
    // before.
    return {{"Disp", false, disp, detected},
            {"DispWithAnImpossibleLength", false, impossible, detected},
            {"Spartan", true, spartan, SDFile::kHeaderSize},
            {"SpartanLong", true, longSpartan, SDFile::kHeaderSize, 4099}};
}

TEST(FilterPasses, KeepWhatTheReadersKeepAtEveryCut) {
    test::TempDir dir;
    test::UseTestLanguage(dir);
    ScriptedPrompt prompt;
    FilterForm form = test::FormWithA({{"Amplitude", "60", "200"}, {"Energy", "0", "10"}});
    for (const CutCase& c : CutCases()) {
        SCOPED_TRACE(c.name);
        // The bound is one step beyond the size, so exactly one pass reaches or passes the end,
        // and min brings it back to the full length. From 100 in steps of 100, a 250-byte file is
        // cut at 100, 200 and 250.
        for (std::size_t at = c.firstCut; at < c.file.v.size() + c.step; at += c.step) {
            const std::size_t cut = std::min(at, c.file.v.size());
            SCOPED_TRACE(cut);
            const std::vector<std::uint8_t> source(c.file.v.begin(), c.file.v.begin() + static_cast<long>(cut));
            form.source = dir.File("src");
            form.destination = dir.File("dst");
            test::WriteFile(form.source, source);
            // Built once the paths are in the form, since RunFilter learns them only through the
            // filter.
            AFilter filter(form);
            std::int64_t records = 0;
            bool endFlag = false;
            const auto expected = c.spartan ? ReaderModel<SDFile>(source, filter, records, endFlag)
                                            : ReaderModel<LDFile>(source, filter, records, endFlag);
            FilterRunOptions o;
            o.report.makeReport = false;
            const FilterRunResult r = RunFilter(filter, o, prompt, nullptr);
            // The output must match byte for byte, and the count and end flag as well, because a
            // wrong end of data can leave the kept records unchanged.
            EXPECT_EQ(test::ReadFile(form.destination), expected);
            EXPECT_EQ(r.sourceRecords, records);
            EXPECT_EQ(r.endFlag, endFlag);
        }
    }
}

}  // namespace
}  // namespace ae
