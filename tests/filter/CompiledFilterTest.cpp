// The compiled hit test reads every parameter from the record bytes as the readers'
// GetParam does, and decides hits as the filter over the reader does.
#include <gtest/gtest.h>

#include <memory>

#include "FilterTestSupport.h"
#include "datafiles/LDFile.h"
#include "datafiles/SDFile.h"
#include "filter/AFilter.h"
#include "filter/CompiledFilter.h"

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

void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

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
            file.le16(5).u8(LDFile::kIdProductDefinition).u8(0).le16(0x0101).u8('D');
            if (!c.definition.v.empty()) {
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
        while (reader->ReadNext() && !reader->IsHit()) {
        }
        view = c.hit.v;
        view.resize(2048, 0);
    }
    double ParamValue(std::uint32_t code) {
        if (auto* sd = dynamic_cast<SDFile*>(reader.get())) return sd->ParamValue(code);
        return dynamic_cast<LDFile&>(*reader).ParamValue(code);
    }
};

Bytes SpartanHit(std::uint32_t duration, std::uint16_t parametric) {
    Bytes b;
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
    for (std::size_t i = 0; i < n; ++i) b.u8(static_cast<unsigned>(17 + 29 * i) & 0xFF);
    return b;
}

const std::vector<unsigned> kConverterChids = {1, 2, 3, 4, 5, 6, 8, 10};

std::vector<HitCase> HitCases() {
    std::vector<unsigned> many;
    for (unsigned c = 1; c <= 21; ++c) many.push_back(c);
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
    for (std::uint32_t code = 0; code <= kParFrequency; code = code ? code << 1 : 1) {
        SCOPED_TRACE(code);
        const FieldRead& f = h.layout.Field(code);
        EXPECT_EQ(ExactValue(f, h.view.data()), h.reader->GetParam(code));
        EXPECT_EQ(Value(f, h.view.data()), h.ParamValue(code));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, CompiledReads, testing::ValuesIn(HitCases()),
                         [](const testing::TestParamInfo<HitCase>& i) { return std::string(i.param.name); });

// Filters whose decisions the compiled test must repeat on every case above.
struct FilterCase {
    const char* name;
    FilterForm form;
};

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
    const char* bounds[][2] = {{"0", "4294967295"}, {"-5", "2.5"}, {"3", "3"}, {"5", "5"}, {"4.5", "5.5"},
                               {"5.0001", "1e300"}, {"98", "98"}, {"97.9", "98,1"}, {"1e10", "1e11"},
                               {"-1e300", "-1"}, {"65535", "65535"}, {"0", "1200"}, {"1201", "70000"}};
    for (const char* p : params) {
        for (const auto& b : bounds) cases.push_back({nullptr, Form({{{p, b[0], b[1]}}}, {}, "A")});
    }
    cases.push_back({"ExcludedAnd", Form({{{"Amplitude", "0", "100"}}, {{"Channel", "5", "5"}, {"Energy", "0", "10"}}}, {},
                                         "A&B", 1, {false, true, false, false})});
    cases.push_back({"OrOfAndRows", Form({{{"Amplitude", "0", "10"}, {"Channel", "0", "255"}}}, {}, "A", 0,
                                         {true, false, false, false})});
    cases.push_back({"GroupsWithoutPrecedence",
                     Form({{{"Amplitude", "0", "10"}}, {{"Channel", "5", "5"}}, {{"Time", "0", "1e9"}}}, {},
                          "a | (b & c)")});
    cases.push_back({"InactiveWindowNamed", Form({{{"Channel", "0", "255"}}}, {}, "A&B")});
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
        SCOPED_TRACE(fc.name ? fc.name : "range " + std::to_string(index));
        ++index;
        AFilter filter(fc.form);
        CompiledFilter compiled(filter);
        for (const HitCase& c : hits) {
            SCOPED_TRACE(c.name);
            OpenHit h(c);
            compiled.Compile(h.layout);
            EXPECT_EQ(compiled.ExpressionTrue(h.view.data()), filter.ExpressionTrue(*h.reader));
            EXPECT_EQ(compiled.PassesHit(h.view.data()), filter.PassesHit(*h.reader));
        }
    }
}

}  // namespace
}  // namespace ae
