// A-Line ISA reading and its calibration table, on files built byte by byte.
#include <gtest/gtest.h>

#include <optional>

#include "TestBytes.h"
#include "datafiles/ALNDFile.h"

namespace ae {
namespace {

using test::Bytes;
using test::MemFile;

// Builds A-Line ISA files in memory and checks what ALNDFile reads back from them. The builders
// append a header and records to a Bytes buffer, a Reader opens it as a file, and the tests step
// with ReadNext before they ask FillShortHit or GetParam about the current record. Setup records
// change the reader's calibration table as they are passed, so the amplitude of a hit depends on
// what was read before it, until SeekFirstRecord restores the defaults. The last tests store false
// counts in the header and cut the file short.
constexpr std::int32_t kStart = 1'500'000'000;

// blocks and configBytes say what is really written; the overrides change only the two counts
// stored in the header. With configSize = 64 and configBytes = 20 the header claims 44 bytes that
// the records after it have to supply.
struct HeaderFields {
    std::uint32_t blocks = 2;
    std::uint32_t configBytes = 20;  // configuration data actually present
    std::optional<std::uint32_t> blockCount{}, configSize{};  // overrides for corruption
};

Bytes IsaHeader(const HeaderFields& s = {}) {
    Bytes b;
    // Each zeros() length is the offset of the next field less the bytes written so far. That puts
    // the start time at 1896, the 0x1313CFCF word at 3844 and the two counts at 3940 and 3944, so
    // a field of another width needs the subtraction after it changed too.
    b.zeros(12).le32(0xAA01).zeros(96 - 16);
    b.zeros(1896 - 96).le32(static_cast<std::uint32_t>(kStart)).zeros(3844 - 1900);
    b.le32(0x1313CFCF).zeros(92);
    b.le32(s.blockCount.value_or(s.blocks)).le32(s.configSize.value_or(s.configBytes));
    for (std::uint32_t i = 0; i < s.blocks; ++i) b.le32(i + 1).le32(4 * i).le32(4);
    for (std::uint32_t i = 0; i < s.configBytes; ++i) b.u8(0xC0 + i);
    return b;
}

// 3992 bytes: the fixed part ends at 3948, then come two 12-byte table entries and 20 bytes of
// configuration data. It holds for the default HeaderFields only.
constexpr std::size_t kHeaderSize = 3948 + 2 * 12 + 20;

struct Hit {
    std::uint32_t type = 0;
    std::int32_t seconds = kStart + 3;
    std::uint32_t micros = 250000;
    std::uint8_t channel = 0;
    std::uint16_t amplitude = 100, energy = 321;
    std::uint32_t duration = 70000;
    std::uint16_t rise = 45, counts = 12;
};

// Type 0: 12 + 32 bytes; type 4: 12 + 36 bytes.
Bytes HitRecord(const Hit& h) {
    Bytes b;
    b.le32(h.type).le32(static_cast<std::uint32_t>(h.seconds)).le32(h.micros);
    // The 0xEE bytes fill the gaps between fields, so that a read at a wrong offset gives a value
    // no test expects, where a zero might pass unnoticed.
    b.u8(h.channel).u8(0xEE).le16(h.amplitude).le16(h.energy).le16(0xEEEE);
    b.le32(h.duration).le16(h.rise).le16(0xEEEE).le16(h.counts).zeros(h.type == 4 ? 18 : 14);
    return b;
}

// A type 1 record of 12 + 16 bytes. Within the body the sub-kind is at 0, the channel at 4, the
// gain code at 6 and the mode at 11.
Bytes SetupRecord(std::uint32_t subKind, std::uint8_t channel, std::uint16_t gainCode,
                  std::uint8_t mode) {
    Bytes b;
    b.le32(1).le32(static_cast<std::uint32_t>(kStart)).le32(0);
    b.le32(subKind).u8(channel).u8(0).le16(gainCode).zeros(3).u8(mode).zeros(4);
    return b;
}

Bytes Record(std::uint32_t type, std::size_t body) {
    Bytes b;
    b.le32(type).le32(static_cast<std::uint32_t>(kStart + 1)).le32(0).zeros(body);
    return b;
}

struct Reader {
    // mem is declared before file because members are built in that order and file reads through
    // the stream mem gives. No seek is needed: a new reader already stands at the first record.
    explicit Reader(const Bytes& b) : mem(b.v), file(mem.get()) {}
    MemFile mem;
    ALNDFile file;
};

TEST(AlineIsaRead, HitFieldsAndRecordSizes) {
    Bytes file = IsaHeader();
    file.append(HitRecord({}))
        .append(HitRecord({.type = 4, .channel = 31, .amplitude = 1000, .duration = 0}))
        .append(HitRecord({.seconds = kStart - 1, .micros = 0, .counts = 0}));
    ASSERT_EQ(file.size(), kHeaderSize + 44 + 48 + 44);
    Reader r(file);
    ASSERT_TRUE(r.file.HeaderComplete());
    EXPECT_EQ(r.file.StartTime(), kStart);
    EXPECT_EQ(r.file.Head().blocks.size(), 2u);
    EXPECT_EQ(r.file.Head().configHeader[0], 0xCF);
    EXPECT_TRUE(r.file.IsAtFirstRecord());

    ASSERT_TRUE(r.file.ReadNext());
    EXPECT_FALSE(r.file.IsAtFirstRecord());
    LMShortHit h;
    // A stale flag, to show that filling in a hit clears the status.
    h.status = kStatusDeleted;
    r.file.FillShortHit(h);
    EXPECT_EQ(h.kind, kHit);
    EXPECT_EQ(h.status, 0u);
    // 3.25 s after the start at 4 ticks per microsecond: 3,250,000 × 4.
    EXPECT_EQ(h.time.Ticks(), 13'000'000u);
    EXPECT_EQ(h.channel, 1);
    EXPECT_EQ(h.amplitude, 60);  // 40 + 20.88 with the default calibration
    EXPECT_EQ(h.energy, 321);
    EXPECT_EQ(h.duration, 70000u);
    EXPECT_EQ(h.riseTime, 45);
    EXPECT_EQ(h.counts, 12);
    EXPECT_EQ(h.countsToPeak, 0);
    EXPECT_EQ(r.file.GetParam(kParTime), 3.25L);
    EXPECT_EQ(r.file.GetParam(kParChannel), 1);
    EXPECT_EQ(r.file.GetParam(kParAmplitude), 60);
    EXPECT_EQ(r.file.GetParam(kParEnergy), 321);
    EXPECT_EQ(r.file.GetParam(kParDuration), 70000);
    EXPECT_EQ(r.file.GetParam(kParRiseTime), 45);
    EXPECT_EQ(r.file.GetParam(kParCounts), 12);
    // Counts over duration in microseconds, times 1000, which makes it kilohertz: about 0.171
    // here. Duration 0 gives 0 instead of a division, as the second hit shows.
    EXPECT_NEAR(static_cast<double>(r.file.GetParam(kParFrequency)), 12 / 70000.0 * 1000, 1e-9);
    EXPECT_EQ(r.file.GetParam(kParGain), 0);

    ASSERT_TRUE(r.file.ReadNext());
    r.file.FillShortHit(h);
    EXPECT_EQ(r.file.RecordType(), 4u);
    EXPECT_EQ(h.channel, 32);
    // 20 log10(1000) + 20.88 = 80.88, truncated.
    EXPECT_EQ(h.amplitude, 80);
    EXPECT_EQ(r.file.GetParam(kParFrequency), 0);  // duration 0

    ASSERT_TRUE(r.file.ReadNext());
    EXPECT_EQ(r.file.GetTime(), -1.0L);  // before the test start
    EXPECT_FALSE(r.file.ReadNext());
    r.file.SeekFirstRecord();
    EXPECT_TRUE(r.file.IsAtFirstRecord());
}

// Whole microseconds are whole ticks, none one tick early.
TEST(AlineIsaTime, WholeMicrosecondsGiveExactTicks) {
    // For 4 s and 96721 us the result is 16,000,000 + 386,884 = 16,386,884 ticks. A conversion
    // through fractional seconds can land just below the whole number, and truncation would then
    // lose a tick.
    const struct {
        std::int32_t seconds;
        std::uint32_t micros;
    } cases[] = {{0, 249}, {4, 4}, {4, 96721}, {229, 600000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s " << c.micros << " us");
        Reader r(IsaHeader().append(HitRecord({.seconds = kStart + c.seconds, .micros = c.micros})));
        ASSERT_TRUE(r.file.ReadNext());
        LMShortHit h;
        r.file.FillShortHit(h);
        EXPECT_EQ(h.time.Ticks(), std::uint64_t(c.seconds) * 4'000'000 + c.micros * 4ull);
    }
}

struct KindCase {
    std::uint32_t type;
    std::size_t body;
    std::int32_t kind;
    bool isHit, isParametric;
};

class AlineIsaKind : public testing::TestWithParam<KindCase> {};

TEST_P(AlineIsaKind, MapsTypeAndBodySize) {
    // This GetParam is gtest's and gives the test case; r.file.GetParam below is the reader's and
    // gives a feature of the current record.
    const KindCase& c = GetParam();
    EXPECT_EQ(ALNDFile::BodySize(c.type), c.body);
    // A following hit proves the body size.
    Reader r(IsaHeader().append(Record(c.type, c.body)).append(HitRecord({})));
    ASSERT_TRUE(r.file.ReadNext());
    EXPECT_EQ(r.file.IsHit(), c.isHit);
    EXPECT_EQ(r.file.IsParametric(), c.isParametric);
    EXPECT_TRUE(r.file.HasTime());
    EXPECT_FALSE(r.file.IsComment());
    EXPECT_FALSE(r.file.IsEndOfData());
    EXPECT_TRUE(r.file.IsALine());
    EXPECT_FALSE(r.file.CanBeFiltered());
    EXPECT_EQ(r.file.GetTime(), 1.0L);
    LMShortHit h;
    // Marker values: a record that is no hit may set the kind but must leave these alone.
    h.time = AETime::FromTicks(5);
    h.amplitude = 33;
    r.file.FillShortHit(h);
    EXPECT_EQ(h.kind, c.kind);
    if (c.kind != kHit) {
        EXPECT_EQ(h.time.Ticks(), 5u);
        EXPECT_EQ(h.amplitude, 33);
        EXPECT_EQ(r.file.GetParam(kParAmplitude), 0);
    }
    // With a wrong body size this read would start inside the first record or beyond its end, and
    // the counts of 12 would not come out.
    ASSERT_TRUE(r.file.ReadNext());
    EXPECT_EQ(r.file.GetParam(kParCounts), 12);
    EXPECT_FALSE(r.file.ReadNext());
}

// Type 0xFFFFFFFF gets a 16-byte body and the kind kOther, so an unfamiliar type does not stop the
// reading.
INSTANTIATE_TEST_SUITE_P(Types, AlineIsaKind,
                         testing::Values(KindCase{0, 32, kHit, true, false},
                                         KindCase{1, 16, kOther, false, false},
                                         KindCase{2, 32, kOther, false, false},
                                         KindCase{3, 16, kParametric, false, true},
                                         KindCase{4, 36, kHit, true, false},
                                         KindCase{5, 36, kOther, false, false},
                                         KindCase{6, 16, kOther, false, false},
                                         KindCase{0xFFFFFFFF, 16, kOther, false, false}),
    test::NamedBy([](const KindCase& c) { return "type " + std::to_string(c.type); }));

struct ChannelSetup {
    std::uint32_t subKind;
    std::uint8_t channel;
    std::uint16_t gainCode;
    std::uint8_t mode;
};

struct AmplitudeCase {
    const char* name;
    std::vector<ChannelSetup> setups;
    std::uint16_t raw;
    unsigned amplitude;
};

class AlineIsaAmplitude : public testing::TestWithParam<AmplitudeCase> {};

TEST_P(AlineIsaAmplitude, UsesChannelCalibration) {
    const AmplitudeCase& c = GetParam();
    Bytes file = IsaHeader();
    for (const ChannelSetup& s : c.setups) {
        file.append(SetupRecord(s.subKind, s.channel, s.gainCode, s.mode));
    }
    file.append(HitRecord({.amplitude = c.raw}));
    Reader r(file);
    // One step for each setup record and one more for the hit. The setups must be read, not
    // skipped, since passing them is what changes the calibration.
    for (std::size_t i = 0; i <= c.setups.size(); ++i) ASSERT_TRUE(r.file.ReadNext());
    LMShortHit h;
    r.file.FillShortHit(h);
    EXPECT_EQ(h.amplitude, c.amplitude);
    EXPECT_EQ(r.file.GetParam(kParAmplitude), c.amplitude);
}

// An expected amplitude is 20 log10(raw) plus the channel's offset, truncated. Raw 100 gives 40,
// so gain code 0 leads to 40 + 7.75 = 47 and mode 2 to 40 + 102.76 = 142. Raw 0 has no logarithm
// and gives 0, as do modes 0 and 3.
INSTANTIATE_TEST_SUITE_P(
    Calibration, AlineIsaAmplitude,
    testing::Values(
        // default: 20 log10(1221 × 1000 / 1000 / 100 / 5) + 35 × 0.375 = 20.88
        AmplitudeCase{"Default", {}, 100, 60},
        AmplitudeCase{"DefaultRaw1", {}, 1, 20},
        AmplitudeCase{"RawZero", {}, 0, 0},
        AmplitudeCase{"GainCodeZero", {{2, 0, 0, 1}}, 100, 47},
        // mode 2: b = 5 / 10000, 20 log10(24420) + 40 × 0.375 = 102.76
        AmplitudeCase{"Mode2", {{2, 0, 40, 2}}, 100, 142},
        AmplitudeCase{"UnknownMode", {{2, 0, 35, 3}}, 100, 0},
        AmplitudeCase{"ModeZero", {{2, 0, 35, 0}}, 100, 0},
        AmplitudeCase{"OtherSubKind", {{1, 0, 0, 2}, {3, 0, 0, 2}}, 100, 60},
        AmplitudeCase{"OtherChannel", {{2, 1, 0, 1}}, 100, 60},
        AmplitudeCase{"ChannelOutOfRange", {{2, 32, 0, 1}, {2, 255, 0, 1}}, 100, 60},
        AmplitudeCase{"LastSetupWins", {{2, 0, 40, 2}, {2, 0, 0, 1}}, 100, 47}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Counting and loading see the same amplitudes: every pass and every reader starts from the
// default calibration.
TEST(AlineIsaCalibration, ResetsForEveryPassAndFile) {
    Bytes file = IsaHeader();
    file.append(HitRecord({})).append(SetupRecord(2, 0, 0, 1)).append(HitRecord({}));
    auto amplitudes = [](ALNDFile& f) {
        std::vector<int> out;
        while (f.ReadNext()) {
            if (f.IsHit()) out.push_back(static_cast<int>(f.GetParam(kParAmplitude)));
        }
        return out;
    };
    Reader r(file);
    EXPECT_EQ(amplitudes(r.file), (std::vector<int>{60, 47}));
    // The last setup stays in force after the end of the file; only going back to the first record
    // brings back gain code 35.
    EXPECT_EQ(r.file.Calibration(0).gainCode, 0);
    EXPECT_EQ(r.file.CountRecords(), 3);
    EXPECT_EQ(r.file.CountHits(), 2);
    r.file.SeekFirstRecord();
    EXPECT_EQ(r.file.Calibration(0).gainCode, 35);
    EXPECT_EQ(amplitudes(r.file), (std::vector<int>{60, 47}));

    Reader next(IsaHeader().append(HitRecord({})));
    EXPECT_EQ(amplitudes(next.file), (std::vector<int>{60}));

    const ALNChannelCalibration& c = next.file.Calibration(5);
    EXPECT_EQ(c.mode, 1);
    EXPECT_EQ(c.c1, 5);
    EXPECT_EQ(c.c2, 100);
    EXPECT_EQ(c.c3, 5);
    EXPECT_EQ(c.fullScale, 1221);
    EXPECT_EQ(c.divisor, 1000);
    // gainPart is 20 log10(2.442), where 2.442 = 1221 × 1000 / 1000 / 100 / 5, and codePart is 35
    // × 0.375. offset is their sum, the decibels added to 20 log10(raw).
    EXPECT_NEAR(c.gainPart, 7.7549, 1e-4);
    EXPECT_DOUBLE_EQ(c.codePart, 13.125);
    EXPECT_NEAR(c.offset, 20.8799, 1e-4);
}

struct CorruptCase {
    const char* name;
    HeaderFields header;
    bool complete;
    int records;
};

class AlineIsaCorrupt : public testing::TestWithParam<CorruptCase> {};

TEST_P(AlineIsaCorrupt, ChecksCountsAgainstFile) {
    const CorruptCase& c = GetParam();
    Reader r(IsaHeader(c.header).append(HitRecord({})));
    EXPECT_EQ(r.file.HeaderComplete(), c.complete);
    // A header that claims more than the file holds leaves no records to read. One that claims
    // exactly the rest of the file is complete, but has used up the hit.
    EXPECT_EQ(r.file.CountRecords(), c.records);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, AlineIsaCorrupt,
    testing::Values(
        CorruptCase{"Whole", {}, true, 1},
        CorruptCase{"NoBlocksNoData", {.blocks = 0, .configBytes = 0}, true, 1},
        CorruptCase{"HugeBlockCount", {.blockCount = 0xFFFFFFFF}, false, 0},
        CorruptCase{"HugeConfigSize", {.configSize = 0xFFFFFFFF}, false, 0},
        // the 44-byte hit counted into the configuration data, and one byte more
        CorruptCase{"ConfigSwallowsRecords", {.configSize = 20 + 44}, true, 0},
        CorruptCase{"ConfigOneByteTooLong", {.configSize = 20 + 45}, false, 0}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(AlineIsaCut, EveryLengthEndsCleanly) {
    Bytes full = IsaHeader();
    full.append(HitRecord({}))
        .append(SetupRecord(2, 0, 0, 1))
        .append(HitRecord({.type = 4}))
        .append(Record(3, 16));
    // Where the four records end; they take 44, 28, 48 and 28 bytes. A cut inside a record must
    // not count that record.
    const std::vector<std::size_t> ends = {kHeaderSize + 44, kHeaderSize + 72,
                                           kHeaderSize + 120, kHeaderSize + 148};
    ASSERT_EQ(full.size(), ends.back());
    test::ForEachCut(full, ends, [](const Bytes& cut, int whole, std::size_t n) {
        Reader r(cut);
        ASSERT_EQ(r.file.CountRecords(), whole) << "cut at " << n;
        r.file.SeekFirstRecord();
        while (r.file.ReadNext()) {
            LMShortHit h;
            r.file.FillShortHit(h);
        }
        EXPECT_FALSE(r.file.ReadNext());
    });
}

}  // namespace
}  // namespace ae
