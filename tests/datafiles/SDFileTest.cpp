// Spartan 3000 files: header fields and checks, record kinds and fields, counting,
// navigation, event classification, writing with Append and Finish, and files cut short.
#include "datafiles/SDFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "TestBytes.h"
#include "datafiles/LDFile.h"
#include "datafiles/LMDataSet.h"

namespace ae {
namespace {

using test::Bytes;
using test::MemFile;

// One value per stored header field, with defaults that form a header IsHeaderValid accepts. Tests
// change single fields to break one rule at a time.
struct HeaderFields {
    // The totals and numbers are written as given and need not match the records that follow: a
    // default header with no records says 7, yet CountRecords returns 0. Times are in units of
    // 65536 ticks of 250 ns, which is 16.384 ms, so 1000 stands for 16.384 s and 61035 for 999.997
    // s.
    std::uint32_t total = 7, firstTime = 1000, firstNumber = 1, lastTime = 61035, lastNumber = 7;
    unsigned dateLength = 10;  // a tab-range value passes the text test with the date
    std::string date = "12/03/98 10:15:00";
    unsigned autoDump = 0, continuous = 0;
    std::string version = "3.10A ";
    // Number of label bytes in use within the 40-byte label field. It is stored separately from
    // the text, so a test can make the two disagree.
    unsigned labelLength = 8;
    std::string label = "VESSEL-7";
    unsigned timeDriven = 1;
};

// Text into a fixed field, zero-padded.
Bytes& Field(Bytes& b, const std::string& text, std::size_t size) {
    // The text is cut to size first, and the padding is then size minus the smaller of the two
    // lengths, so the subtraction cannot wrap. "12/03/98" in 17 bytes gives 8 characters and 9
    // zeros, and a text of 17 or more gives no zeros.
    return b.text(text.substr(0, size)).zeros(size - std::min(size, text.size()));
}

// Builds the 512-byte header. The five counts fill bytes 0 to 19, the date length is byte 20, the
// date 21 to 37, the two flags 38 and 39, the version 40 to 45, the label length 46, the label 47
// to 86 and the time-driven flag 87. Tests that use fixed offsets such as 20, 37 and 47 depend on
// this order and these sizes.
Bytes Header(const HeaderFields& h = {}) {
    Bytes b;
    b.le32(h.total).le32(h.firstTime).le32(h.firstNumber).le32(h.lastTime).le32(h.lastNumber);
    b.u8(h.dateLength);
    Field(b, h.date, 17).u8(h.autoDump).u8(h.continuous);
    Field(b, h.version, 6).u8(h.labelLength);
    Field(b, h.label, 40).u8(h.timeDriven);
    // The pattern runs from byte 88 to 511. Its bytes are never zero, so a copy that cleared them
    // would fail the byte comparisons in the writing tests.
    for (unsigned i = 0; b.size() < 512; ++i) b.u8(0xA0 + i % 16);  // uninterpreted, copied as is
    return b;
}

// Values for one 32-byte record. Tests fill it with designated initializers, which C++ accepts
// only in declaration order, so moving a member can stop them compiling.
struct Rec {
    unsigned code = 1;
    std::uint64_t ticks = 0;
    unsigned channel = 1;
    std::uint32_t sequence = 0;
    unsigned rise = 0, ctp = 0, counts = 0, energy = 0;
    std::uint32_t duration = 0;
    // A raw parametric of 2000 decodes to 0 V, so a default record carries no voltage.
    unsigned amp = 0, rms = 0, threshold = 0, parametric = 2000, dp = 0, gain = 0, spare = 0;
};

// Writes the record in file order. The sizes add up to 32 bytes with a 6-byte time: the code is
// byte 0, the time is bytes 1 to 6 and the spare is byte 31. The tests' offsets, such as 512 + 4 *
// 32, rely on that total.
Bytes Record(const Rec& r) {
    return Bytes{}
        .u8(r.code)
        .aeTime(r.ticks)
        .u8(r.channel)
        .le32(r.sequence)
        .le16(r.rise)
        .le16(r.ctp)
        .le16(r.counts)
        .le16(r.energy)
        .le32(r.duration)
        .u8(r.amp)
        .u8(r.rms)
        .u8(r.threshold)
        .le16(r.parametric)
        .u8(r.dp)
        .u8(r.gain)
        .u8(r.spare);
}

// For tests that care only about the kind and time of a record. The other fields keep the Rec
// defaults, so the channel is 1 and the amplitude 0, as the end row in the listing test shows.
Bytes Code(unsigned code, std::uint64_t ticks = 0) { return Record(Rec{.code = code, .ticks = ticks}); }

using test::CaseName;

// Failure messages show a case by its name.
template <class P>
    requires requires(const P& c) { c.name; }
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the case structs. The constraint limits it to types with a name member, leaving other types
// to the library's own printing.
void PrintTo(const P& c, std::ostream* os) {
    *os << c.name;
}

// --- record kinds --------------------------------------------------------------------------------

struct KindCase {
    // Used as part of the test name, so within a suite it must be unique and made of characters
    // GoogleTest accepts in names.
    const char* name;
    unsigned code;
    // kOther does not mean unknown: codes 0 and 16 map to it and are still known records, while 5
    // and 255 map to it and are not.
    std::int32_t kind;
    // hasTime and known are separate: the end record and comments are known but have no time.
    bool hasTime, known;
};

class SpartanKinds : public testing::TestWithParam<KindCase> {};

// Writes one record of the given code after a header, reads it, and compares the kind from
// FillShortHit with the answers of the single-purpose queries, so the two views of a code cannot
// drift apart.
TEST_P(SpartanKinds, MapsCodeToKindAndQueries) {
    const KindCase& c = GetParam();
    const Bytes file = Bytes{Header()}.append(Code(c.code, 4'000'000));
    MemFile mem(file.v);
    SDFile f(mem.get());
    f.SeekFirstRecord();
    ASSERT_TRUE(f.ReadNext());
    LMShortHit h;
    // A marker that differs from the record's 4,000,000 ticks. For a kind without time,
    // FillShortHit has to leave h.time alone, so 7 must still be there afterwards.
    h.time = AETime::FromTicks(7);
    f.FillShortHit(h);
    EXPECT_EQ(h.kind, c.kind);
    EXPECT_EQ(f.HasTime(), c.hasTime);
    EXPECT_EQ(h.time, AETime::FromTicks(c.hasTime ? 4'000'000 : 7));
    EXPECT_EQ(f.IsKnownRecord(), c.known);
    EXPECT_EQ(f.IsEndOfData(), c.code == 0);
    EXPECT_EQ(f.IsHit(), c.kind == kHit);
    EXPECT_EQ(f.IsParametric(), c.kind == kParametric);
    EXPECT_EQ(f.IsComment(), c.kind == kComment);
    EXPECT_EQ(f.IsTestStop(), c.kind == kTestStop);
    EXPECT_FALSE(f.IsWaveform());
}

// Covers the codes with a meaning and two without one. Codes 2 and 3 share kParametric, so the
// kind alone cannot tell them apart.
INSTANTIATE_TEST_SUITE_P(
    Codes, SpartanKinds,
    testing::Values(KindCase{"End", 0, kOther, false, true}, KindCase{"Hit", 1, kHit, true, true},
                    KindCase{"Parametric", 2, kParametric, true, true},
                    KindCase{"Demand", 3, kParametric, true, true},
                    KindCase{"Comment", 7, kComment, false, true},
                    KindCase{"Alarm", 16, kOther, true, true},
                    KindCase{"Resume", 128, kTestResume, true, true},
                    KindCase{"Stop", 129, kTestStop, true, true},
                    KindCase{"Pause", 130, kTestPause, true, true},
                    KindCase{"Unknown", 5, kOther, false, false},
                    KindCase{"UnknownHigh", 255, kOther, false, false}),
    CaseName);

// --- record fields -------------------------------------------------------------------------------

TEST(SpartanRecord, DecodesHitFields) {
    // The values are chosen to expose wrong widths or offsets. The three 16-bit parts of the time
    // differ, 70000 and 96000 do not fit in 16 bits, and 60000 would turn negative if read as
    // signed 16-bit.
    const Rec r{.code = 1, .ticks = 0x0001'0002'0003ull, .channel = 12, .sequence = 70000,
                .rise = 250, .ctp = 9, .counts = 480, .energy = 60000, .duration = 96000,
                .amp = 91, .rms = 17, .threshold = 45, .parametric = 3000, .dp = 3, .gain = 40,
                .spare = 0xEE};
    const Bytes file = Bytes{Header()}.append(Record(r));
    MemFile mem(file.v);
    SDFile f(mem.get());
    f.SeekFirstRecord();
    ASSERT_TRUE(f.ReadNext());
    LMShortHit h;
    // Status and frames start out nonzero to show how they are treated differently: filling a hit
    // clears the status and keeps the frames.
    h.status = kStatusDeleted;
    h.frames = 0x80;
    f.FillShortHit(h);
    EXPECT_EQ(h.kind, kHit);
    EXPECT_EQ(h.status, 0u);
    EXPECT_EQ(h.frames, 0x80);
    EXPECT_EQ(h.time.Ticks(), 0x0001'0002'0003ull);
    EXPECT_EQ(h.channel, 12);
    EXPECT_EQ(h.riseTime, 250);
    EXPECT_EQ(h.countsToPeak, 9);
    EXPECT_EQ(h.counts, 480);
    EXPECT_EQ(h.energy, 60000);
    EXPECT_EQ(h.duration, 96000u);
    EXPECT_EQ(h.amplitude, 91);
    // The raw value 3000 gives (3000 - 2000) / 200 = 5 V.
    EXPECT_EQ(h.parametric, 5.0f);

    // Expected GetParam result for each single parameter code. Time is in seconds at 2.5e-7 s per
    // tick. Frequency is derived as counts * 1000 / duration, here 480 * 1000 / 96000 = 5.
    // kParCount and the code 32768 yield 0.
    struct { std::uint32_t code; double value; } params[] = {
        {kParCount, 0}, {kParTime, 0x0001'0002'0003ull * 2.5e-7}, {kParChannel, 12},
        {kParSequence, 70000}, {kParRiseTime, 250}, {kParCountsToPeak, 9}, {kParCounts, 480},
        {kParEnergy, 60000}, {kParDuration, 96000}, {kParAmplitude, 91}, {kParDP, 3},
        {kParRMS, 17}, {kParParametric, 5.0}, {kParGain, 40}, {kParThreshold, 45},
        {kParFrequency, 5.0}, {32768, 0}};
    for (const auto& p : params) EXPECT_NEAR(static_cast<double>(f.GetParam(p.code)), p.value, 1e-9) << p.code;
    EXPECT_NEAR(static_cast<double>(f.GetTime()), 0x0001'0002'0003ull * 2.5e-7, 1e-12);
    // The last byte of the record has no decoded field in these checks and is reached through the
    // raw record.
    EXPECT_EQ(f.Record()[31], 0xEE);
}

struct ParametricCase {
    const char* name;
    unsigned raw;
    float volts;
};

class SpartanParametric : public testing::TestWithParam<ParametricCase> {};

// Checks the conversion through both FillShortHit and GetParam, which have to agree on (raw -
// 2000) / 200.
TEST_P(SpartanParametric, RawToVolts) {
    const Bytes file = Bytes{Header()}.append(Record(Rec{.code = 2, .parametric = GetParam().raw}));
    MemFile mem(file.v);
    SDFile f(mem.get());
    f.SeekFirstRecord();
    ASSERT_TRUE(f.ReadNext());
    LMShortHit h;
    h.riseTime = 3;
    f.FillShortHit(h);
    EXPECT_EQ(h.kind, kParametric);
    EXPECT_EQ(h.parametric, GetParam().volts);
    EXPECT_EQ(h.riseTime, 3);  // a non-hit keeps the features
    EXPECT_FLOAT_EQ(static_cast<float>(f.GetParam(kParParametric)), GetParam().volts);
}

// The raw value is unsigned with its zero at 2000, so 0 gives -10 V. The highest value, 65535,
// gives 63535 / 200 = 317.675 V; a signed 16-bit read would make it negative.
INSTANTIATE_TEST_SUITE_P(Values, SpartanParametric,
                         testing::Values(ParametricCase{"Zero", 2000, 0.0f},
                                         ParametricCase{"TenVolts", 4000, 10.0f},
                                         ParametricCase{"Negative", 0, -10.0f},
                                         ParametricCase{"Top", 65535, 317.675f}),
                         CaseName);

// Frequency divides by duration, so a record with 40 counts and duration 0 has to give 0 and not
// an infinite value. The comment text starts right after the code byte and ends before the zero
// padding.
TEST(SpartanRecord, ZeroDurationHasZeroFrequencyAndCommentText) {
    Bytes comment = Bytes{}.u8(7).text("pump on");
    // One code byte and seven characters make 8 bytes, so 24 zeros bring the record to 32. A
    // shorter record at the end of the file would not be delivered.
    comment.zeros(32 - comment.size());
    const Bytes file = Bytes{Header()}
                           .append(Record(Rec{.counts = 40, .duration = 0}))
                           .append(comment);
    MemFile mem(file.v);
    SDFile f(mem.get());
    f.SeekFirstRecord();
    ASSERT_TRUE(f.ReadNext());
    EXPECT_EQ(f.GetParam(kParFrequency), 0);
    ASSERT_TRUE(f.ReadNext());
    EXPECT_EQ(f.CommentText(), "pump on");
}

// --- header ------------------------------------------------------------------------------------

TEST(SpartanHeader, FieldsAndDescription) {
    HeaderFields hf;
    hf.continuous = 1;
    hf.autoDump = 0;
    hf.label = "VESSEL-7 and more text";  // only the first 8 bytes count
    const Bytes file = Header(hf);
    MemFile mem(file.v);
    SDFile f(mem.get());
    EXPECT_EQ(f.GetLabel(), "VESSEL-7");
    EXPECT_EQ(f.GetDateTime(), "12/03/98 10:15:00");
    EXPECT_EQ(f.GetVersion(), "3.10A ");
    EXPECT_EQ(f.TotalRecords(), 7u);
    // Both the time-driven and the continuous byte are 1 here. In ShortFileReadsZeroHeader both
    // are 0 and the answer is true.
    EXPECT_FALSE(f.CanBeFiltered());
    EXPECT_EQ(f.Header()[511], file.v[511]);
    std::ostringstream out;
    f.DescribeHeader(out);
    // The text is compared byte for byte, tabs included. The space after 3.10A is the sixth byte
    // of the version field, so an editor that strips trailing spaces would break the test. The
    // times are 1000 and 61035 units of 16.384 ms.
    EXPECT_EQ(out.str(), R"(Test Label		: VESSEL-7
Test Time and Date	: 12/03/98 10:15:00
Program Version		: 3.10A 
Total number of record	: 7
First hit number		: 1
Last hit number		: 7
First Hit Time		: 16.384 sec
Last Hit Time		: 999.997 sec
TimeDrivenDataFlag	: Yes
ContiniousFlag		: Yes
AutoDumpFlag		: No

)");
}

// A stored length of 200 must not carry the read past the 40-byte field, where the time-driven
// flag and filler begin. The length still makes the header invalid.
TEST(SpartanHeader, OverlongLabelLengthStopsAtLabelField) {
    HeaderFields hf;
    hf.labelLength = 200;
    hf.label = std::string(40, 'A');
    const Bytes file = Header(hf);
    MemFile mem(file.v);
    SDFile f(mem.get());
    EXPECT_EQ(f.GetLabel(), std::string(40, 'A'));  // not the flag and spare bytes after it
    EXPECT_FALSE(f.IsHeaderValid());
}

// The file has only 7 bytes: the total in bytes 0 to 3 and "abc" in bytes 4 to 6. Every header
// byte from 7 on has to read as zero, which gives a label length of 0 and an empty label.
// CountRecords goes by the records present, so it returns 0 despite the stored total of 42.
TEST(SpartanHeader, ShortFileReadsZeroHeader) {
    const Bytes file = Bytes{}.le32(42).text("abc");
    MemFile mem(file.v);
    SDFile f(mem.get());
    EXPECT_EQ(f.TotalRecords(), 42u);
    EXPECT_EQ(f.Header()[4], 'a');
    EXPECT_EQ(f.Header()[7], 0);
    EXPECT_EQ(f.GetLabel(), "");
    EXPECT_TRUE(f.CanBeFiltered());
    EXPECT_EQ(f.CountRecords(), 0);
}

struct ValidityCase {
    const char* name;
    HeaderFields fields;
    bool valid;
};

// Returns the default header with one change applied, so each validity case shows just what
// differs. It takes a plain function pointer, which only lambdas without captures convert to.
HeaderFields With(void (*change)(HeaderFields&)) {
    HeaderFields h;
    change(h);
    return h;
}

class SpartanHeaderValidity : public testing::TestWithParam<ValidityCase> {};

TEST_P(SpartanHeaderValidity, TestsTextFields) {
    const Bytes file = Header(GetParam().fields);
    MemFile mem(file.v);
    SDFile f(mem.get());
    EXPECT_EQ(f.IsHeaderValid(), GetParam().valid);
}

// The date and version need at least one text character and may end early at a zero, so ShortDate
// passes and EmptyVersion fails. The label is tested only over its stored length: length 0 passes
// whatever the field holds, and length 4 stops just before the \x02 in "VESS\x02L". Length 40
// fills the field and is the largest accepted.
INSTANTIATE_TEST_SUITE_P(
    Headers, SpartanHeaderValidity,
    testing::Values(
        ValidityCase{"Valid", HeaderFields{}, true},
        ValidityCase{"DateLength9", With([](HeaderFields& h) { h.dateLength = 9; }), true},
        ValidityCase{"DateLength13", With([](HeaderFields& h) { h.dateLength = 13; }), true},
        // The length byte is tested as the first byte of the date text.
        ValidityCase{"DateLength17", With([](HeaderFields& h) { h.dateLength = 17; }), false},
        ValidityCase{"DateLength0", With([](HeaderFields& h) { h.dateLength = 0; }), false},
        ValidityCase{"ShortDate", With([](HeaderFields& h) { h.date = "12/03/98"; }), true},
        ValidityCase{"BinaryDate", With([](HeaderFields& h) { h.date = "12/03/98\x01"; }), false},
        ValidityCase{"BinaryVersion", With([](HeaderFields& h) { h.version = "\x7F"; }), false},
        ValidityCase{"EmptyVersion", With([](HeaderFields& h) { h.version = ""; }), false},
        ValidityCase{"Label40", With([](HeaderFields& h) { h.labelLength = 40; }), true},
        ValidityCase{"Label41", With([](HeaderFields& h) { h.labelLength = 41; }), false},
        ValidityCase{"Label0", With([](HeaderFields& h) { h.labelLength = 0; h.label = "\x02"; }), true},
        ValidityCase{"BinaryLabel", With([](HeaderFields& h) { h.label = "VESS\x02L"; }), false},
        ValidityCase{"BinaryPastLabel", With([](HeaderFields& h) { h.labelLength = 4; h.label = "VESS\x02L"; }), true}),
    CaseName);

// --- counting and navigation ---------------------------------------------------------------------

struct CountCase {
    const char* name;
    std::vector<unsigned> codes;
    // records counts known codes up to and including the end record, hits counts the hits among
    // them, and whole also includes unknown codes.
    int records, hits, whole;
};

class SpartanCounts : public testing::TestWithParam<CountCase> {};

// The three counts are taken first, then the records are read one by one. SeekFirstRecord comes
// before the loop so that it does not depend on where counting left the file position.
TEST_P(SpartanCounts, CountsUpToEndRecord) {
    const CountCase& c = GetParam();
    Bytes file = Header();
    for (unsigned code : c.codes) file.append(Code(code));
    MemFile mem(file.v);
    SDFile f(mem.get());
    EXPECT_EQ(f.CountRecords(), c.records);
    EXPECT_EQ(f.CountHits(), c.hits);
    EXPECT_EQ(f.CountWholeRecords(), c.whole);
    // The data set's entries are the records ReadNext delivers up to the end record.
    f.SeekFirstRecord();
    int delivered = 0;
    while (f.ReadNext()) {
        ++delivered;
        if (f.IsEndOfData()) break;
    }
    EXPECT_EQ(delivered, c.whole);
}

// In UnknownCodes, the codes 1, 5, 1, 200, 0, 9 give 3 records (1, 1 and 0), 2 hits, and 5 whole
// records, since 5 and 200 now count. The 9 lies after the end record and adds to none of them.
INSTANTIATE_TEST_SUITE_P(
    Files, SpartanCounts,
    testing::Values(CountCase{"HeaderOnly", {}, 0, 0, 0},
                    CountCase{"NoEndRecord", {1, 2, 1, 7}, 4, 2, 4},
                    CountCase{"EndRecord", {1, 128, 0, 1, 1}, 3, 1, 3},
                    CountCase{"UnknownCodes", {1, 5, 1, 200, 0, 9}, 3, 2, 5},
                    CountCase{"EndFirst", {0, 1}, 1, 0, 1}),
    CaseName);

TEST(SpartanNavigation, SeeksStepsBackAndSkips) {
    Bytes file = Header();
    // Each record carries its index as sequence number, so a read shows which record was
    // delivered. Record 2 is a comment, the single non-hit among five.
    for (unsigned i = 0; i < 5; ++i) file.append(Record(Rec{.code = i == 2 ? 7u : 1u, .sequence = i}));
    MemFile mem(file.v);
    SDFile f(mem.get());
    f.SeekFirstRecord();
    EXPECT_TRUE(f.IsAtFirstRecord());
    EXPECT_EQ(f.RecordIndex(), 0);
    EXPECT_TRUE(f.ReadNext());
    EXPECT_FALSE(f.IsAtFirstRecord());
    // RecordIndex gives the record the next read would deliver, so it is 1 once record 0 has been
    // read.
    EXPECT_EQ(f.RecordIndex(), 1);
    EXPECT_FALSE(f.ReadPrevious());  // nothing before the first record
    // A failed step back leaves the position as it was, and the next read still delivers record 1.
    EXPECT_EQ(f.RecordIndex(), 1);
    EXPECT_TRUE(f.ReadNext());
    EXPECT_TRUE(f.ReadPrevious());  // back from the second record to the first
    EXPECT_EQ(f.GetParam(kParSequence), 0);
    f.SeekRecord(4);
    EXPECT_TRUE(f.ReadNext());
    // ReadPrevious delivers the record before the current one and does not repeat the current one:
    // after reading record 4 it returns record 3.
    EXPECT_TRUE(f.ReadPrevious());
    EXPECT_EQ(f.GetParam(kParSequence), 3);
    f.SeekRecord(3);
    EXPECT_TRUE(f.ReadNext());
    EXPECT_EQ(f.GetParam(kParSequence), 3);
    f.SeekFirstRecord();
    EXPECT_TRUE(f.ReadNextNonHit());
    EXPECT_EQ(f.RecordCode(), 7);
    EXPECT_FALSE(f.ReadNextNonHit());  // only hits after it
    f.SeekFirstRecord();
    f.SkipRecord();
    EXPECT_TRUE(f.ReadNext());
    EXPECT_EQ(f.GetParam(kParSequence), 1);
    // Index 5 is just past the last of the five records, so seeking there is accepted and the read
    // reports the end.
    f.SeekRecord(5);
    EXPECT_FALSE(f.ReadNext());
    f.SeekFileStart();
    // The file start is the header at byte 0, while the first record begins at byte 512.
    EXPECT_FALSE(f.IsAtFirstRecord());
}

// A file cut at every length: the header copy holds what was there, reading delivers the
// whole records before the cut, and nothing else.
TEST(SpartanFile, CutAtEveryLengthReadsWholeRecordsOnly) {
    Bytes file = Header();
    for (unsigned i = 0; i < 3; ++i) file.append(Record(Rec{.code = 1, .ticks = i + 1, .sequence = i}));
    file.append(Code(0));
    for (std::size_t cut = 0; cut <= file.size(); ++cut) {
        const std::vector<std::uint8_t> part(file.v.begin(), file.v.begin() + static_cast<long>(cut));
        // Only complete 32-byte records after the header count. A cut at 575 leaves 63 bytes and
        // gives 1 record, and a cut at 576 gives 2.
        const int whole = cut < 512 ? 0 : static_cast<int>((cut - 512) / 32);
        MemFile mem(part);
        SDFile f(mem.get());
        EXPECT_EQ(f.CountWholeRecords(), whole) << cut;
        EXPECT_EQ(f.CountRecords(), whole) << cut;
        // The fourth record is the end record, so the number of hits stays at 3 when the file is
        // complete.
        EXPECT_EQ(f.CountHits(), std::min(whole, 3)) << cut;
        f.SeekFirstRecord();
        std::vector<double> sequence;
        while (f.ReadNext()) sequence.push_back(static_cast<double>(f.GetParam(kParSequence)));
        ASSERT_EQ(sequence.size(), static_cast<std::size_t>(whole)) << cut;
        // ReadNext also delivers the end record, whose sequence number is 0. That is the fourth
        // value when nothing is cut off.
        for (std::size_t i = 0; i < sequence.size(); ++i) EXPECT_EQ(sequence[i], i < 3 ? i : 0) << cut;
        const std::size_t kept = std::min<std::size_t>(cut, 512);
        // With a cut at 0 no header byte was read, and kept - 1 would wrap around.
        if (kept > 0) {
            EXPECT_EQ(f.Header()[kept - 1], file.v[kept - 1]) << cut;
        }
        // The first byte after the cut has to be zero in the header copy. A full header has no
        // such byte, and index 512 would lie outside it.
        if (kept < 512) {
            EXPECT_EQ(f.Header()[kept], 0) << cut;
        }
    }
}

TEST(SpartanClassify, UsesRecordTime) {
    const Bytes file = Bytes{Header()}.append(Code(1, 5001)).append(Code(2, 4000));
    MemFile mem(file.v);
    SDFile f(mem.get());
    f.SetTimeWindows(AETime::FromTicks(800), AETime::FromTicks(4000));
    // The first record comes 5001 - 1000 = 4001 ticks later, one more than the second window of
    // 4000, and is classified as 0. Classifying also moves lastTime to 5001, which is why the next
    // record at 4000 counts as going backwards.
    f.lastTime = AETime::FromTicks(1000);
    f.SeekFirstRecord();
    ASSERT_TRUE(f.ReadNext());
    EXPECT_EQ(f.ClassifyTime(), 0);
    EXPECT_EQ(f.lastTime, AETime::FromTicks(5001));
    ASSERT_TRUE(f.ReadNext());
    // A try block is used because the code and time carried by the exception are checked as well
    // as its type.
    try {
        f.ClassifyTime();
        FAIL() << "no exception";
    } catch (const ELMData& e) {
        EXPECT_EQ(e.code, ELMData::kTimeBackwards);
        EXPECT_EQ(e.time, AETime::FromTicks(4000));
    }
}

// --- writing -----------------------------------------------------------------------------------------

// Hit at 10 units, parametric at 20, comment, unknown code, hit at 25, resume at 30, end.
Bytes WriterSource(const HeaderFields& h = {}) {
    // Times are given as units * 65536 plus a remainder, because the header stores whole units.
    // The remainders 100, 7 and 65535 show that it rounds down: 30 * 65536 + 65535 is still 30.
    // The seven records have indexes 0 to 6, which the drop lists and offsets refer to.
    return Bytes{Header(h)}
        .append(Record(Rec{.code = 1, .ticks = 10 * 65536ull + 100, .amp = 50}))
        .append(Record(Rec{.code = 2, .ticks = 20 * 65536ull + 7}))
        .append(Bytes{}.u8(7).text("text").zeros(27))
        .append(Record(Rec{.code = 5, .ticks = 99 * 65536ull}))
        .append(Record(Rec{.code = 1, .ticks = 25 * 65536ull, .amp = 70}))
        .append(Code(128, 30 * 65536ull + 65535))
        .append(Code(0));
}

struct CopyResult {
    std::vector<std::uint8_t> bytes;
    int recordsWritten, codedRecordsWritten;
};

// Copies every record of `source` except those whose index is in `drop`.
CopyResult CopyFile(const Bytes& source, const std::vector<int>& drop) {
    // The directory object has to outlive the reading of the file below.
    test::TempDir dir;
    const std::string path = dir.File("copy.dtt");
    MemFile mem(source.v);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    CopyResult r{};
    {
        SDFile reader(mem.get());
        SDFile writer(reader, out);
        reader.SeekFirstRecord();
        writer.SeekFirstRecord();
        // i advances for dropped records too, so drop holds positions in the source and not in the
        // copy.
        for (int i = 0; reader.ReadNext(); ++i) {
            if (std::find(drop.begin(), drop.end(), i) == drop.end()) writer.Append(reader);
        }
        // Finish sets the header counts, which are known only after the last Append.
        writer.Finish();
        r.bytes = test::ReadFile(path);  // everything is in the file before it is closed
        r.recordsWritten = writer.recordsWritten;
        r.codedRecordsWritten = writer.codedRecordsWritten;
    }
    std::fclose(out);
    return r;
}

std::uint32_t Le32At(const std::vector<std::uint8_t>& b, std::size_t off) { return le32(&b[off]); }

TEST(SpartanWrite, CopyKeepsRecordsAndRewritesHeaderCounts) {
    const Bytes source = WriterSource();
    const CopyResult r = CopyFile(source, {});
    ASSERT_EQ(r.bytes.size(), source.size());
    // The end record is written but has code 0, hence 7 records and 6 coded ones.
    EXPECT_EQ(r.recordsWritten, 7);
    EXPECT_EQ(r.codedRecordsWritten, 6);
    // Everything but the five fields Finish sets is copied unchanged.
    EXPECT_TRUE(std::equal(r.bytes.begin() + 20, r.bytes.end(), source.v.begin() + 20));
    EXPECT_EQ(Le32At(r.bytes, 0), 6u);   // total: records with a code other than 0
    EXPECT_EQ(Le32At(r.bytes, 4), 10u);  // first time-bearing record, 16.384 ms units
    EXPECT_EQ(Le32At(r.bytes, 8), 1u);
    EXPECT_EQ(Le32At(r.bytes, 12), 30u);  // latest time-bearing record; code 5 has no time
    EXPECT_EQ(Le32At(r.bytes, 16), 6u);
}

// The header has to describe what was written, not the source. Without records 0 and 5 the first
// time moves from 10 to 20 and the last from 30 to 25. Four coded records remain, and the file is
// two records, or 64 bytes, shorter.
TEST(SpartanWrite, DeletedRecordsLeaveHeaderOfWrittenOnes) {
    const Bytes source = WriterSource();
    const CopyResult r = CopyFile(source, {0, 5});  // the first hit and the resume
    ASSERT_EQ(r.bytes.size(), source.size() - 64);
    EXPECT_EQ(Le32At(r.bytes, 0), 4u);
    EXPECT_EQ(Le32At(r.bytes, 4), 20u);
    EXPECT_EQ(Le32At(r.bytes, 12), 25u);
    EXPECT_EQ(Le32At(r.bytes, 16), 4u);
    EXPECT_TRUE(std::equal(r.bytes.begin() + 512, r.bytes.begin() + 512 + 4 * 32, source.v.begin() + 512 + 32));
    EXPECT_TRUE(std::equal(r.bytes.end() - 32, r.bytes.end(), source.v.end() - 32));
}

// A label length of 41 exceeds the field. The copy still gets a full 512-byte header with the
// counts filled in, but bytes 20 to 511 are zero.
TEST(SpartanWrite, InvalidHeaderIsNotCopied) {
    HeaderFields bad;
    bad.labelLength = 41;
    const CopyResult r = CopyFile(WriterSource(bad), {});
    ASSERT_EQ(r.bytes.size(), 512u + 7 * 32);
    EXPECT_EQ(Le32At(r.bytes, 0), 6u);
    EXPECT_EQ(Le32At(r.bytes, 8), 1u);
    EXPECT_TRUE(std::all_of(r.bytes.begin() + 20, r.bytes.begin() + 512, [](std::uint8_t b) { return b == 0; }));
}

// Headers that fail IsHeaderValid but pass the format test: the copy keeps them, so the
// written file is still recognised as Spartan 3000.
TEST(SpartanWrite, RecognisedHeaderIsCopiedEvenWhenNotValid) {
    struct Case {
        const char* name;
        std::size_t offset;
    };
    // The label text begins at byte 47: 20 bytes of counts, 1 length, 17 date, 2 flags, 6 version
    // and 1 label length. With a length of 8 its last byte is 54. Byte 37 is the last one of the
    // date.
    for (const Case c : {Case{"LastLabelByte", 47 + 7}, Case{"LabelByteBeforeLast", 47 + 6}, Case{"DateByte37", 37}}) {
        SCOPED_TRACE(c.name);
        Bytes source = WriterSource();
        source.v[c.offset] = 0xE9;
        {
            MemFile mem(source.v);
            SDFile reader(mem.get());
            ASSERT_FALSE(reader.IsHeaderValid());
            ASSERT_TRUE(IsSpartan3000File(mem.get()));
        }
        const CopyResult r = CopyFile(source, {});
        ASSERT_EQ(r.bytes.size(), source.size());
        EXPECT_TRUE(std::equal(r.bytes.begin() + 20, r.bytes.end(), source.v.begin() + 20));
        EXPECT_TRUE(IsSpartan3000Header(r.bytes.data(), r.bytes.size()));
    }
}

TEST(SpartanWrite, NothingAppendedWritesHeaderOnlyAndForeignSourceIsRefused) {
    const Bytes source = WriterSource();
    // A record of another format: a length of 7 covers the type byte and the 6-byte time.
    const Bytes disp = Bytes{}.le16(7).u8(129).aeTime(1);
    test::TempDir dir;
    const std::string path = dir.File("empty.dtt");
    MemFile mem(source.v);
    MemFile dispMem(disp.v);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    {
        SDFile reader(mem.get());
        SDFile writer(reader, out);
        LDFile other(dispMem.get());
        ASSERT_TRUE(other.ReadNext());
        // The refused record must leave the writer usable and uncounted: Finish still writes the
        // header afterwards, and recordsWritten stays 0.
        EXPECT_THROW(writer.Append(other), std::invalid_argument);
        writer.Finish();
        EXPECT_EQ(writer.recordsWritten, 0);
    }
    std::fclose(out);
    const auto bytes = test::ReadFile(path);
    ASSERT_EQ(bytes.size(), 512u);
    EXPECT_EQ(Le32At(bytes, 0), 0u);
    // With no time-bearing record written, the first time is 0 and not the source's value.
    EXPECT_EQ(Le32At(bytes, 4), 0u);
    EXPECT_TRUE(std::equal(bytes.begin() + 20, bytes.end(), source.v.begin() + 20));
}

TEST(SpartanWrite, WriteCurrentToCopiesRecord) {
    const Bytes source = WriterSource();
    test::TempDir dir;
    const std::string path = dir.File("one.bin");
    MemFile mem(source.v);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    SDFile reader(mem.get());
    // Record 4 is the second hit. Only its 32 bytes are expected in the output, with no header
    // before them.
    reader.SeekRecord(4);
    ASSERT_TRUE(reader.ReadNext());
    reader.WriteCurrentTo(out);
    std::fclose(out);
    EXPECT_EQ(test::ReadFile(path), std::vector<std::uint8_t>(source.v.begin() + 512 + 4 * 32, source.v.begin() + 512 + 5 * 32));
}

TEST(SpartanWrite, FailingStreamReportsError) {
    cookie_io_functions_t refuse{};
    refuse.write = [](void*, const char*, size_t) -> ssize_t { return -1; };
    std::FILE* out = fopencookie(nullptr, "w", refuse);
    ASSERT_NE(out, nullptr);
    const Bytes source = WriterSource();
    MemFile mem(source.v);
    {
        SDFile reader(mem.get());
        SDFile writer(reader, out);
        reader.SeekFirstRecord();
        while (reader.ReadNext()) writer.Append(reader);
        writer.Finish();
        // Checked after Finish because stdio may hold the data in its buffer until it is flushed.
        // The stream's error flag carries the failure, and neither Append nor Finish is expected
        // to throw.
        EXPECT_NE(std::ferror(out), 0);
    }
    std::fclose(out);
}

TEST(SpartanList, ListsColumnsAndRecordsUpToEnd) {
    const Bytes file = Bytes{Header()}
                           .append(Record(Rec{.code = 1, .channel = 4, .amp = 66}))
                           .append(Code(0))
                           .append(Code(1));
    MemFile mem(file.v);
    SDFile f(mem.get());
    std::ostringstream out;
    // The columns are chosen by a bit mask, and the heading shows their numeric codes, 2 and 256.
    // The end record is listed with its default channel 1 and amplitude 0, and the hit after it is
    // left out.
    f.ListAll(out, kParChannel | kParAmplitude);
    EXPECT_EQ(out.str(), "Code\t2\t256\n1\t4\t66\n0\t1\t0\n");
}

}  // namespace
}  // namespace ae
