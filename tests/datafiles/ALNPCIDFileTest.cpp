// A-Line PCI reading, calibration and writing, on files built byte by byte.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>

#include "TestBytes.h"
#include "datafiles/ALNDFile.h"
#include "datafiles/ALNPCIDFile.h"

namespace ae {
namespace {

using test::Bytes;
using test::MemFile;

// Builds A-Line PCI files as bytes and takes ALNPCIDFile through header checks, hit decoding,
// event classes, copying and text listing. PciHeader stores channel records whose calibrations
// turn raw amplitude and energy into decibels, and each data record carries its type and length in
// front. A Reader starts at the first record, and ReadNext has to make a record current before its
// fields are asked for. The write tests use real files: a writer built from a reader takes records
// through Append, and Finish stores their count. The last tests compare the table-based decibel
// conversions with the logarithm.
constexpr std::int32_t kStart = 1'600'000'000;  // Sun Sep 13 12:26:40 2020 UTC

struct Channel {
    std::uint32_t index;
    std::int32_t gain;
    float dADC;
    std::uint16_t freq1;
    std::uint16_t devType;
};

// Calibrations used by the hit cases: K_uV = 10 / 10^(20/20) = 1, so energy is
// 10 log10(E × 1000 / Freq1) and amplitude 20 log10(A × 10) − 20.
const std::vector<Channel> kChannels = {
    {0, 20, 10.0f, 1000, 7},    // new board
    {1, 20, 10.0f, 1000, 0},    // old board: energy per count
    {3, 20, 10.0f, 10000, 7},   // high Freq1: small energies fall below 0 dB
    {200, 20, 10.0f, 1000, 7},  // index out of range: ignored
};

// A record of 1168 bytes, with the index at 0, the gain at 92, dADC at 96, freq1 at 360 and
// devType at 1112. The header size and the corrupt-header cases count in this size, so the padding
// must keep the total.
Bytes ChannelRecord(const Channel& c) {
    Bytes b;
    b.le32(c.index).zeros(88).le32(static_cast<std::uint32_t>(c.gain));
    // The float is stored by its bit pattern; a plain conversion to an integer would write the
    // number 10 instead.
    b.le32(std::bit_cast<std::uint32_t>(c.dADC)).zeros(260).le16(c.freq1).zeros(750);
    b.le16(c.devType).zeros(54);
    return b;
}

struct HeaderFields {
    std::vector<Channel> channels = kChannels;
    std::uint32_t recordCount = 0;
    std::string name = "Vessel V-12";
    // Overrides of the counts and of the channel block entry, for corrupted headers.
    std::optional<std::uint32_t> blockCount{}, configSize{}, channelOffset{}, channelSize{};
    std::uint32_t channelType = 1;
};

// Test-parameter block, hardware description, a 16-byte block of type 3 and the channel
// block (type 1) after it.
Bytes PciHeader(const HeaderFields& s = {}) {
    Bytes config;
    // These 16 bytes are the type 3 block. They push the channel block to offset 16 of the
    // configuration data, so a reader that ignored the offset in the block table would parse every
    // channel 16 bytes too early.
    config.zeros(16);
    for (const Channel& c : s.channels) config.append(ChannelRecord(c));
    const auto channelBytes = static_cast<std::uint32_t>(config.size() - 16);

    Bytes b;
    // The name starts at 104 and is padded so that the start time falls at 1896 whatever its
    // length, which has to stay below 1792. The record count follows at 3916 and the hardware
    // description at 3960.
    b.zeros(12).le32(0xAA01).zeros(88).text(s.name).zeros(1896 - 104 - s.name.size());
    b.le32(static_cast<std::uint32_t>(kStart)).zeros(3916 - 1900).le32(s.recordCount);
    b.zeros(3960 - 3920);
    b.le32(0x1515CFCF).le32(2).le32(7).le32(104);
    for (int i = 0; i < 80; ++i) b.u8(i);
    // The two counts sit at 4056 and 4060 and end the fixed part of 4064 bytes. Without an
    // override they match what is written, so a test can falsify one count and leave the bytes
    // behind it intact.
    b.le32(s.blockCount.value_or(2)).le32(s.configSize.value_or(config.size()));
    b.le32(3).le32(0).le32(16);
    b.le32(s.channelType).le32(s.channelOffset.value_or(16)).le32(s.channelSize.value_or(channelBytes));
    b.append(config);
    return b;
}

// e24, e26 and e28 are the energy words, named by their byte offset in the 32 bytes of hit data. A
// zero extension selects the old energy form, which starts at e24; the new form packs its energy
// into e26 and e28.
struct Hit {
    std::int32_t seconds = kStart + 2;
    std::uint32_t micros = 500000;
    std::uint16_t channel = 0, amplitude = 1500, duration = 200, extension = 0, rise = 100,
                  counts = 5, e24 = 0, e26 = 0, e28 = 0;
};

Bytes HitData(const Hit& h) {
    Bytes d;
    d.le32(static_cast<std::uint32_t>(h.seconds)).le32(h.micros).le16(h.channel);
    d.le16(h.amplitude).le16(h.duration).le16(h.extension).le16(h.rise).le16(0xEEEE);
    d.le16(h.counts).le16(0xEEEE).le16(h.e24).le16(h.e26).le16(h.e28).le16(0xEEEE);
    return d;
}

// The stored length covers the data without the 4 bytes in front. A hit therefore takes 36 bytes
// in the file, a time record 14 and an empty record 4; the expected sizes below are sums of these.
Bytes Record(unsigned type, const Bytes& data) {
    Bytes b;
    b.le16(type).le16(static_cast<unsigned>(data.size())).append(data);
    return b;
}

Bytes TimeData(std::int32_t seconds, std::uint32_t micros) {
    return Bytes{}.le32(static_cast<std::uint32_t>(seconds)).le32(micros).le16(0);
}

// A reader over bytes in memory.
struct Reader {
    // mem comes first in the class because file reads through its stream, and members are built in
    // order of declaration. The seek puts each test at the first record, ready for ReadNext.
    explicit Reader(const Bytes& b) : mem(b.v), file(mem.get()) { file.SeekFirstRecord(); }
    MemFile mem;
    ALNPCIDFile file;
};

TEST(AlinePciHeader, ReadsFieldsAndCalibration) {
    // The date text is in local time, so the zone is fixed to make the expected string the same on
    // every machine. tzset makes the C library take up the changed variable.
    setenv("TZ", "UTC", 1);
    tzset();
    Reader r(PciHeader({.recordCount = 9}));
    const ALNPCIDFile& f = r.file;
    ASSERT_TRUE(f.HeaderComplete());
    EXPECT_EQ(f.Head().testParam.FileType(), 0xAA01u);
    EXPECT_EQ(f.Head().testParam.RecordCount(), 9u);
    EXPECT_EQ(f.StartTime(), kStart);
    EXPECT_EQ(f.Head().hrdw.signature, 0x1515CFCFu);
    EXPECT_EQ(f.Head().hrdw.versionMinor, 7u);
    EXPECT_EQ(f.Head().hrdw.reserved[79], 79);
    ASSERT_EQ(f.Head().hrdw.blocks.size(), 2u);
    EXPECT_EQ(f.Head().hrdw.blocks[1].offset, 16u);
    // All four records are kept as read, including the one with index 200; only the calibration
    // table leaves that one out.
    EXPECT_EQ(f.Head().channelRecords.size(), 4u);
    // 8776: the fixed part, two 12-byte table entries, the type 3 block and four channel records.
    EXPECT_EQ(f.FirstRecordOffset(), 4064u + 24 + 16 + 4 * 1168);
    EXPECT_EQ(r.file.GetLabel(), "Vessel V-12");
    EXPECT_EQ(r.file.GetDateTime(), "Sun Sep 13 12:26:40 2020\n");

    const ALNPCIChannelCalibration& c1 = f.Calibration(1);
    EXPECT_TRUE(c1.present);
    EXPECT_EQ(c1.gain, 20);
    EXPECT_FLOAT_EQ(c1.dADC, 10.0f);
    EXPECT_EQ(c1.dIN, 1000.0);
    EXPECT_EQ(c1.freq1, 1000);
    EXPECT_EQ(c1.devType, 0);
    // 10 / 10^(20/20): dADC divided by the gain as a linear factor.
    EXPECT_NEAR(c1.kuV, 1.0, 1e-12);
    EXPECT_FALSE(f.Calibration(2).present);
    EXPECT_FALSE(f.Calibration(127).present);
    EXPECT_FALSE(f.Calibration(200).present);  // the record with index 200 was dropped
}

// The expected values come twice because the two outputs differ. LMShortHit holds rise time and
// counts in 16 bits and stores at least 1 for the energy, while GetParam gives the full numbers
// and lets the energy be 0 or negative.
struct HitCase {
    const char* name;
    Hit hit;
    unsigned amplitude;       // LMShortHit fields
    unsigned energy;
    unsigned rise;
    std::uint32_t duration;
    unsigned counts;
    long double paramEnergy;  // GetParam values
    long double paramRise;
    long double paramDuration;
    long double paramCounts;
};

class AlinePciHit : public testing::TestWithParam<HitCase> {};

TEST_P(AlinePciHit, DecodesWithCalibration) {
    const HitCase& c = GetParam();
    // The type follows the form: hits with an extension word go in as type 5, those without as
    // type 0. Both must come out as kHit.
    const unsigned type = c.hit.extension ? 5 : 0;
    Reader r(PciHeader().append(Record(type, HitData(c.hit))));
    ASSERT_TRUE(r.file.ReadNext());
    LMShortHit h;
    // Filling in a hit clears the old status flags but leaves frames as it was, so both start out
    // non-zero.
    h.status = kStatusDeleted | kStatusGrouped;
    h.frames = 0x05;
    r.file.FillShortHit(h);
    EXPECT_EQ(h.kind, kHit);
    EXPECT_EQ(h.status, 0u);
    EXPECT_EQ(h.frames, 0x05);
    EXPECT_EQ(h.time.Ticks(), 10'000'000u);
    EXPECT_EQ(h.channel, c.hit.channel + 1);
    EXPECT_EQ(h.amplitude, c.amplitude);
    EXPECT_EQ(h.energy, c.energy);
    EXPECT_EQ(h.riseTime, c.rise);
    EXPECT_EQ(h.duration, c.duration);
    EXPECT_EQ(h.counts, c.counts);
    EXPECT_EQ(h.countsToPeak, 0);

    EXPECT_EQ(r.file.GetParam(kParTime), 2.5L);
    EXPECT_EQ(r.file.GetParam(kParChannel), c.hit.channel + 1);
    EXPECT_EQ(r.file.GetParam(kParAmplitude), c.amplitude);
    EXPECT_EQ(r.file.GetParam(kParEnergy), c.paramEnergy);
    EXPECT_EQ(r.file.GetParam(kParRiseTime), c.paramRise);
    EXPECT_EQ(r.file.GetParam(kParDuration), c.paramDuration);
    EXPECT_EQ(r.file.GetParam(kParCounts), c.paramCounts);
    EXPECT_EQ(r.file.GetParam(kParCountsToPeak), 0);
    EXPECT_EQ(r.file.GetParam(kParGain), 0);
    // The frequency uses the full counts and duration, not the 16-bit ones, and is 0 without a
    // duration. For 5 counts in 200 us it is 25 kHz.
    const long double freq = c.paramDuration ? c.paramCounts / c.paramDuration * 1000 : 0;
    EXPECT_NEAR(static_cast<double>(r.file.GetParam(kParFrequency)), static_cast<double>(freq),
                1e-9);
}

// Packed energy 20003 = mantissa 625, exponent 3: E = 5000, 10 log10(5000) = 36.99.
constexpr std::uint16_t kPacked5000 = 625 << 5 | 3;

// In the new form the extension also scales the times: 0x0400 keeps them, 0x0800 doubles, 0x1000
// halves and 0x1800 quarters them, so a rise time of 100 becomes 200, 50 or 25. Counts and energy
// are not scaled. In NewHighBits the rise time is 7 × 65536 + 100 = 458852, of which the 16-bit
// field keeps 100; the counts of 65541 shrink to 5 in the same way.
INSTANTIATE_TEST_SUITE_P(
    Forms, AlinePciHit,
    testing::Values(
        // amplitude 20 log10(15000) − 20 = 63.5
        HitCase{"NewScale1", {.extension = 0x0400, .e26 = kPacked5000},
                63, 36, 100, 200, 5, 36, 100, 200, 5},
        HitCase{"NewScale2", {.extension = 0x0800, .e26 = kPacked5000},
                63, 36, 200, 400, 5, 36, 200, 400, 5},
        HitCase{"NewScaleHalf", {.extension = 0x1000, .e26 = kPacked5000},
                63, 36, 50, 100, 5, 36, 50, 100, 5},
        HitCase{"NewScaleQuarter", {.extension = 0x1800, .e26 = kPacked5000},
                63, 36, 25, 50, 5, 36, 25, 50, 5},
        // bits 16-18 of duration and rise time, bit 16 of counts and amplitude:
        // A = 67036, 20 log10(670360) − 20 = 96.5
        HitCase{"NewHighBits", {.extension = 0x0400 | 0x7 | 0x8 | 0x70 | 0x80,
                                .e26 = kPacked5000},
                96, 36, 100, 7 * 65536 + 200, 5, 36, 7 * 65536 + 100, 7 * 65536 + 200,
                65536 + 5},
        // packed v = 65541: mantissa 2048, exponent 5, E = 65536 → 48.2
        HitCase{"NewPackedHighWord", {.extension = 0x0400, .e26 = 5, .e28 = 1},
                63, 48, 100, 200, 5, 48, 100, 200, 5},
        HitCase{"NewEnergyZero", {.extension = 0x0400},
                63, 1, 100, 200, 5, 1, 100, 200, 5},
        // new board, old form: E = 2 × 2500 = 5000
        HitCase{"OldNewBoard", {.e24 = 2500}, 63, 36, 100, 200, 5, 36, 100, 200, 5},
        // E = 2 × 2^32, 10 log10(8.59e9) = 99.3
        HitCase{"OldHighWord", {.e28 = 1}, 63, 99, 100, 200, 5, 99, 100, 200, 5},
        // old board: E = 7 × 3 / 2 / 2 = 5.25 in floating point, 10 log10(5.25) = 7.2
        // (whole-number division would give 5 and 6 dB)
        HitCase{"OldBoardFloat", {.channel = 1, .duration = 3, .counts = 2, .e24 = 7},
                63, 7, 100, 3, 2, 7, 100, 3, 2},
        HitCase{"OldBoardNoCounts", {.channel = 1, .counts = 0, .e24 = 7},
                63, 1, 100, 200, 0, 1, 100, 200, 0},
        HitCase{"AmplitudeZero", {.amplitude = 0, .e24 = 2500}, 0, 36, 100, 200, 5, 36, 100,
                200, 5},
        // E = 1: 0 dB is stored as 1, GetParam keeps 0
        HitCase{"EnergyAtZeroDb", {.extension = 0x0400, .e26 = 1 << 5},
                63, 1, 100, 200, 5, 0, 100, 200, 5},
        // E = 2 on Freq1 10000: 10 log10(0.2) = −6.99
        HitCase{"EnergyBelowZeroDb", {.channel = 3, .e24 = 1}, 63, 1, 100, 200, 5, -6, 100,
                200, 5},
        HitCase{"Uncalibrated", {.channel = 2, .e24 = 2500}, 0, 1, 100, 200, 5, 1, 100, 200, 5},
        HitCase{"ChannelBeyondTable", {.channel = 130, .e24 = 2500}, 0, 1, 100, 200, 5, 1, 100,
                200, 5},
        HitCase{"NoDuration", {.duration = 0, .e24 = 2500}, 63, 36, 100, 0, 5, 36, 100, 0, 5}),
    [](const auto& tc) { return std::string(tc.param.name); });

struct KindCase {
    unsigned type;
    std::int32_t kind;
    bool isHit, hasTime, isParametric, isComment, timeSet;
};

class AlinePciKind : public testing::TestWithParam<KindCase> {};

TEST_P(AlinePciKind, MapsRecordType) {
    const KindCase& c = GetParam();
    // Every type gets the same hit data, so a difference in the answers can come only from the
    // type.
    Reader r(PciHeader().append(Record(c.type, HitData({}))));
    ASSERT_TRUE(r.file.ReadNext());
    EXPECT_EQ(r.file.RecordType(), c.type);
    EXPECT_EQ(r.file.IsHit(), c.isHit);
    EXPECT_EQ(r.file.HasTime(), c.hasTime);
    EXPECT_EQ(r.file.IsParametric(), c.isParametric);
    EXPECT_EQ(r.file.IsComment(), c.isComment);
    EXPECT_TRUE(r.file.IsKnownRecord());
    EXPECT_FALSE(r.file.IsEndOfData());
    EXPECT_TRUE(r.file.IsALine());
    EXPECT_TRUE(r.file.CanBeFiltered());

    LMShortHit h;
    // 77 ticks and amplitude 44 are markers that show which fields were written. A record that
    // sets the time replaces 77 by the 2.5 s of its data.
    h.time = AETime::FromTicks(77);
    h.amplitude = 44;
    h.status = kStatusDeleted;
    r.file.FillShortHit(h);
    EXPECT_EQ(h.kind, c.kind);
    EXPECT_EQ(h.time.Ticks(), c.timeSet ? 10'000'000u : 77u);
    if (c.kind != kHit) {
        EXPECT_EQ(h.amplitude, 44);  // features of other kinds stay as they were
        EXPECT_EQ(h.status, kStatusDeleted);
        EXPECT_EQ(r.file.GetParam(kParAmplitude), 0);
    }
}

// Type 0 is filled in as a hit although IsHit is false for it, and type 6 sets the time without
// being a hit. Type 3 has a time, but FillShortHit does not store it.
INSTANTIATE_TEST_SUITE_P(
    Types, AlinePciKind,
    testing::Values(KindCase{0, kHit, false, true, false, false, true},
                    KindCase{1, kOther, false, true, false, false, false},
                    KindCase{2, kOther, false, true, false, false, false},
                    KindCase{3, kParametric, false, true, true, false, false},
                    KindCase{4, kOther, false, true, false, false, false},
                    KindCase{5, kHit, true, true, false, false, true},
                    KindCase{6, kTimeMark, false, true, false, false, true},
                    KindCase{7, kOther, false, false, false, true, false},
                    KindCase{42, kOther, false, true, false, false, false}),
    test::NamedBy([](const KindCase& c) { return "type " + std::to_string(c.type); }));

TEST(AlinePciRead, RecordLengthsAndCounting) {
    Bytes file = PciHeader();
    file.append(Record(5, HitData({})))
        .append(Record(6, TimeData(kStart + 1, 0)))
        .append(Record(7, Bytes{}))                         // L = 0
        .append(Record(0, HitData({})))                     // old form: a hit kind, not IsHit
        .append(Record(3, Bytes{}.le32(kStart + 4).u8(0)))  // short data: the rest reads 0
        .append(Record(5, HitData({}).zeros(104 - 32)))     // the longest record
        .append(Record(1, Bytes{}.zeros(105)))              // too long: ends reading
        .append(Record(5, HitData({})));
    Reader r(file);
    // The record with 105 bytes of data is over the limit of 104 and ends the reading, so the hit
    // behind it is not counted. The two hits are those of type 5; the old form of type 0 does not
    // count.
    EXPECT_EQ(r.file.CountRecords(), 6);
    EXPECT_EQ(r.file.CountHits(), 2);
    EXPECT_FALSE(r.file.ReadNext());  // stays at the end

    r.file.SeekFirstRecord();
    std::vector<long double> times;
    while (r.file.ReadNext()) times.push_back(r.file.GetTime());
    ASSERT_EQ(times.size(), 6u);
    EXPECT_EQ(times[1], 1.0L);
    // Five bytes hold the seconds and one zero byte of the microseconds. The missing bytes read as
    // 0, so the time is exactly 4 s, with nothing left over from the record before.
    EXPECT_EQ(times[4], 4.0L);
    // The failed read at the end leaves the last good record in place, here the one with 104
    // bytes.
    EXPECT_EQ(r.file.RecordData().size(), 104u);

    Reader empty(PciHeader());
    EXPECT_EQ(empty.file.CountRecords(), 0);
    EXPECT_EQ(empty.file.CountHits(), 0);
}

TEST(AlinePciRead, SeekFileStartReadsHeaderBytesAsRecords) {
    Reader r(PciHeader().append(Record(5, HitData({}))));
    r.file.SeekFileStart();
    ASSERT_TRUE(r.file.ReadNext());  // type 0, L 0 from the first four header bytes
    EXPECT_EQ(r.file.RecordType(), 0);
    EXPECT_TRUE(r.file.RecordData().empty());
}

TEST(AlinePciRead, RawHitWords) {
    // Each word has its own value, so two fields read in the wrong order would show.
    Hit h{.channel = 4, .amplitude = 0x1234, .duration = 0x2345, .extension = 0x0C31,
          .rise = 0x3456, .counts = 0x4567, .e24 = 0x5678, .e26 = 0x6789, .e28 = 0x789A};
    Reader r(PciHeader().append(Record(5, HitData(h))));
    ASSERT_TRUE(r.file.ReadNext());
    const ALNPCIRawHit w = r.file.RawHit();
    EXPECT_EQ(w.seconds, kStart + 2);
    EXPECT_EQ(w.microseconds, 500000u);
    EXPECT_EQ(w.channel, 4);
    EXPECT_EQ(w.amplitude, 0x1234);
    EXPECT_EQ(w.duration, 0x2345);
    EXPECT_EQ(w.extension, 0x0C31);
    EXPECT_EQ(w.riseTime, 0x3456);
    EXPECT_EQ(w.counts, 0x4567);
    EXPECT_EQ(w.energyLow, 0x5678);
    EXPECT_EQ(w.energyMid, 0x6789);
    EXPECT_EQ(w.energyHigh, 0x789A);
}

TEST(AlinePciClassify, EventWindowsAndBackwardsTime) {
    Bytes file = PciHeader();
    for (std::uint32_t us : {10000u, 11000u, 11001u, 15001u, 15002u, 15001u}) {
        file.append(Record(5, HitData({.seconds = kStart, .micros = us})));
    }
    Reader r(file);
    // Both limits are inclusive and count from the start of the event, not from the hit before.
    // 11000 us is 4000 ticks after 10000 us and still class 1, 11001 us is 4004 ticks and class 2,
    // and 15001 us is 20004 ticks and opens a new event.
    r.file.SetTimeWindows(AETime::FromTicks(4000), AETime::FromTicks(20000));  // 1 ms, 5 ms
    std::vector<int> classes;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(r.file.ReadNext());
        classes.push_back(r.file.ClassifyTime());
    }
    // first at 10 ms starts an event; +1 ms is within mpt; +1.001 ms within lockout;
    // +5.001 ms opens a new event; the next is within mpt of it.
    EXPECT_EQ(classes, (std::vector<int>{0, 1, 2, 0, 1}));
    // This hit at 15001 us is earlier than the one before it at 15002 us. It is accepted because
    // the check for backwards time compares with the event start.
    ASSERT_TRUE(r.file.ReadNext());
    EXPECT_EQ(r.file.ClassifyTime(), 1);  // equal to the event start
    try {
        Reader back(PciHeader().append(Record(5, HitData({.seconds = kStart, .micros = 1}))));
        // 8 ticks are 2 us, and the hit comes at 1 us, or 4 ticks. Its time is therefore before
        // the last one, and ClassifyTime has to throw.
        back.file.lastTime = AETime::FromTicks(8);
        ASSERT_TRUE(back.file.ReadNext());
        back.file.ClassifyTime();
        FAIL() << "no ELMData";
    } catch (const ELMData& e) {
        EXPECT_EQ(e.code, ELMData::kTimeBackwards);
    }
}

// Whole microseconds are whole ticks: none may come out one tick early through a rounding
// of the seconds, whatever the record kind.
TEST(AlinePciTime, WholeMicrosecondsGiveExactTicks) {
    const struct {
        std::int32_t seconds;
        std::uint32_t micros;
    } cases[] = {{0, 249}, {0, 251}, {4, 4}, {4, 96721}, {229, 600000}, {400019, 999999}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s " << c.micros << " us");
        Bytes file = PciHeader();
        file.append(Record(5, HitData({.seconds = kStart + c.seconds, .micros = c.micros})));
        // The time mark carries the same time as the hit, so the loop below checks both kinds
        // against one tick count. For 229 s and 600000 us that is 916,000,000 + 2,400,000.
        file.append(Record(6, TimeData(kStart + c.seconds, c.micros)));
        Reader r(file);
        const std::uint64_t ticks = std::uint64_t(c.seconds) * 4'000'000 + c.micros * 4ull;
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(r.file.ReadNext());
            LMShortHit h;
            r.file.FillShortHit(h);
            EXPECT_EQ(h.time.Ticks(), ticks);
        }
    }
    // A hit exactly the maximum propagation time after the event start is still inside it.
    Bytes file = PciHeader();
    file.append(Record(5, HitData({.seconds = kStart + 4, .micros = 4})))
        .append(Record(5, HitData({.seconds = kStart + 4, .micros = 1004})));
    Reader r(file);
    // The two hits are 1000 us, exactly 4000 ticks, apart. If the first time came out one tick
    // early the distance would be 4001 and the second hit would fall into class 2.
    r.file.SetTimeWindows(AETime::FromTicks(4000), AETime::FromTicks(20000));
    std::vector<int> classes;
    while (r.file.ReadNext()) classes.push_back(r.file.ClassifyTime());
    EXPECT_EQ(classes, (std::vector<int>{0, 1}));
}

// Writing: a reader and a writer on real temporary files.
class AlinePciWrite : public testing::Test {
protected:
    // The timed records come at 3.5, 1.25, 2.5 and 4 s, out of order on purpose, so that the first
    // time written differs from the smallest. The stored count of 5 matches the records, as a full
    // copy must equal the source byte for byte.
    void SetUp() override {
        source = PciHeader({.recordCount = 5});
        source.append(Record(7, Bytes{}.text("note")))  // no time: moves no time
            .append(Record(5, HitData({.seconds = kStart + 3})))
            .append(Record(6, TimeData(kStart + 1, 250000)))
            .append(Record(0, HitData({.seconds = kStart + 2})))
            .append(Record(3, TimeData(kStart + 4, 0)));
        test::WriteFile(dir.File("src.aln"), source.v);
    }

    // Copies the records whose index `keep` accepts; returns the writer's bytes.
    std::vector<std::uint8_t> Copy(const std::function<bool(int)>& keep,
                                   AWDiskFile* foreign = nullptr) {
        std::FILE* in = std::fopen(dir.File("src.aln").c_str(), "rb");
        std::FILE* out = std::fopen(dir.File("dst.aln").c_str(), "wb");
        {
            // reader and writer live in an inner scope so that both are gone before their streams
            // are closed. The streams belong to this method; the file objects only use them.
            ALNPCIDFile reader(in);
            ALNPCIDFile writer(reader, out);
            reader.SeekFirstRecord();
            writer.SeekFirstRecord();
            for (int i = 0; reader.ReadNext(); ++i) {
                if (foreign) {
                    // Tried before each record. A refused source must write nothing and add
                    // nothing to the count, or the sizes checked later would be wrong.
                    EXPECT_THROW(writer.Append(*foreign), std::invalid_argument);
                }
                if (keep(i)) writer.Append(reader);
            }
            writer.Finish();
            written = writer.recordsWritten;
            firstTime = writer.firstTime;
            lastTime = writer.lastTime;
            // Every byte has reached the file before the stream is closed.
            onDisk = test::ReadFile(dir.File("dst.aln"));
            EXPECT_EQ(std::ferror(out), 0);
        }
        std::fclose(in);
        std::fclose(out);
        return test::ReadFile(dir.File("dst.aln"));
    }

    test::TempDir dir;
    Bytes source;
    int written = 0;
    AETime firstTime, lastTime;
    std::vector<std::uint8_t> onDisk;
};

TEST_F(AlinePciWrite, CopyReproducesFile) {
    const auto copy = Copy([](int) { return true; });
    EXPECT_EQ(copy, source.v);
    EXPECT_EQ(onDisk, source.v);
    EXPECT_EQ(written, 5);
    // The time of the first timed record in writing order, not the smallest, which would be 1.25
    // s.
    EXPECT_EQ(firstTime, AETime::FromSeconds(3.5));  // the untimed first record does not count
    EXPECT_EQ(lastTime, AETime::FromSeconds(4.0));
}

TEST_F(AlinePciWrite, LeftOutRecordsAndForeignSources) {
    std::FILE* isa = std::tmpfile();
    ALNDFile foreign(isa);
    const auto copy = Copy([](int i) { return i == 2 || i == 3; }, &foreign);
    std::fclose(isa);
    EXPECT_EQ(written, 2);  // the A-Line ISA source was refused
    // Left out are the note with 4 + 4 bytes, the hit with 36 and the last time record with 14.
    // The count at offset 3916 has to drop from 5 to 2 with them.
    ASSERT_EQ(copy.size(), source.size() - 8 - 36 - 14);
    EXPECT_EQ(le32(&copy[3916]), 2u);
    EXPECT_EQ(firstTime, AETime::FromSeconds(1.25));
    EXPECT_EQ(lastTime, AETime::FromSeconds(2.5));

    // The copy reads back as the two kept records.
    MemFile mem(copy);
    ALNPCIDFile back(mem.get());
    EXPECT_EQ(back.CountRecords(), 2);
    back.SeekFirstRecord();
    ASSERT_TRUE(back.ReadNext());
    EXPECT_EQ(back.RecordType(), 6);
    EXPECT_EQ(back.GetTime(), 1.25L);
}

// A header without configuration blocks or data is copied as it stands.
TEST(AlinePciWriteEmpty, HeaderWithoutConfigurationData) {
    Bytes file;
    const Bytes full = PciHeader();
    file.v.assign(full.v.begin(), full.v.begin() + 4064);
    // Clears the block count and the configuration size at 4056 and 4060. The header then ends at
    // 4064, and the hit appended next is the first record.
    std::fill(file.v.begin() + 3960 + 96, file.v.begin() + 4064, 0);  // B = 0, C = 0
    file.append(Record(5, HitData({.seconds = kStart + 1})));
    test::TempDir dir;
    MemFile mem(file.v);
    std::FILE* out = std::fopen(dir.File("dst.ald").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    {
        ALNPCIDFile reader(mem.get());
        ASSERT_TRUE(reader.HeaderComplete());
        ALNPCIDFile writer(reader, out);
        reader.SeekFirstRecord();
        writer.SeekFirstRecord();
        while (reader.ReadNext()) writer.Append(reader);
        writer.Finish();
    }
    std::fclose(out);
    auto expected = file.v;
    // The source header stores 0 records, so this low byte of the count is the only difference
    // allowed between source and copy.
    expected[3916] = 1;  // the record count Finish writes
    EXPECT_EQ(test::ReadFile(dir.File("dst.ald")), expected);
}

TEST_F(AlinePciWrite, WriteErrorReachesStream) {
    std::FILE* in = std::fopen(dir.File("src.aln").c_str(), "rb");
    // A stream opened for reading makes each write fail without a full disk. Append and Finish do
    // not throw for it; the failure shows in FlushWrites and in the stream's error flag, which the
    // caller has to check.
    std::FILE* readOnly = std::fopen(dir.File("src.aln").c_str(), "rb");
    {
        ALNPCIDFile reader(in);
        ALNPCIDFile writer(reader, readOnly);
        reader.SeekFirstRecord();
        while (reader.ReadNext()) writer.Append(reader);
        writer.Finish();
        EXPECT_FALSE(writer.FlushWrites());
    }
    EXPECT_NE(std::ferror(readOnly), 0);
    std::fclose(in);
    std::fclose(readOnly);
    EXPECT_EQ(test::ReadFile(dir.File("src.aln")), source.v);
}

struct CorruptCase {
    const char* name;
    HeaderFields header;
    bool complete;
    std::size_t channels;
    int records;  // −1: whatever the shifted bytes parse as
};

class AlinePciCorrupt : public testing::TestWithParam<CorruptCase> {};

TEST_P(AlinePciCorrupt, ChecksCountsAgainstFile) {
    const CorruptCase& c = GetParam();
    Bytes file = PciHeader(c.header);
    file.append(Record(5, HitData({})));
    Reader r(file);
    EXPECT_EQ(r.file.HeaderComplete(), c.complete);
    EXPECT_EQ(r.file.Head().channelRecords.size(), c.channels);
    const int records = r.file.CountRecords();
    // Without a fixed number the count is free, but the loop below still has to read and convert
    // whatever records turn up.
    if (c.records >= 0) {
        EXPECT_EQ(records, c.records);
    }
    r.file.SeekFirstRecord();
    while (r.file.ReadNext()) {
        LMShortHit h;
        r.file.FillShortHit(h);
        (void)r.file.GetParam(kParEnergy);
    }
}

constexpr std::uint32_t kAllChannels = 4 * 1168;
// 4688 bytes: the 16 of the type 3 block and 4 × 1168 of channels. Adding the 36 bytes of the one
// hit gives the largest size the file can satisfy.
constexpr std::uint32_t kConfig = 16 + kAllChannels;

// An impossible count makes the whole header incomplete, while a bad channel entry only costs
// channels. Offset 0xFFFFFFF0 plus 4672 would wrap to 4656 in 32 bits and seem to fit in the 4688
// bytes, so the check must not rely on such a sum. A size too large is limited to the data
// present, and 2 × 1168 + 1167 bytes give two whole channels. In NoBlocks the records start at
// 4064, on top of the block table.
INSTANTIATE_TEST_SUITE_P(
    Headers, AlinePciCorrupt,
    testing::Values(
        CorruptCase{"HugeBlockCount", {.blockCount = 0xFFFFFFFF}, false, 0, 0},
        CorruptCase{"BlockCountPastEnd", {.blockCount = 0x7FFFFFFF}, false, 0, 0},
        CorruptCase{"HugeConfigSize", {.configSize = 0xFFFFFFFF}, false, 0, 0},
        // C one byte more than the file holds after the table (one 36-byte record follows)
        CorruptCase{"ConfigOneByteTooLong", {.configSize = kConfig + 36 + 1}, false, 0, 0},
        // C takes in the record: the header is whole but no records are left
        CorruptCase{"ConfigSwallowsRecords", {.configSize = kConfig + 36}, true, 4, 0},
        CorruptCase{"ChannelOffsetPastData", {.channelOffset = 0xFFFFFFF0}, true, 0, 1},
        CorruptCase{"ChannelSizePastData", {.channelSize = 0xFFFFFFFF}, true, 4, 1},
        CorruptCase{"ChannelSizePartial", {.channelSize = 2 * 1168 + 1167}, true, 2, 1},
        CorruptCase{"NoChannelBlock", {.channelType = 2}, true, 0, 1},
        CorruptCase{"NoBlocks", {.blockCount = 0, .configSize = 0}, true, 0, -1}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(AlinePciCorrupt, NoChannelBlockGivesUndefinedConversions) {
    Reader r(PciHeader({.channelType = 2}).append(Record(5, HitData({.extension = 0x400}))));
    ASSERT_TRUE(r.file.ReadNext());
    LMShortHit h;
    r.file.FillShortHit(h);
    // Without a calibration there is no conversion: the amplitude becomes 0 and the energy 1, the
    // lowest energy a short hit stores.
    EXPECT_EQ(h.amplitude, 0);
    EXPECT_EQ(h.energy, 1);
}

TEST(AlinePciCut, EveryLengthEndsCleanly) {
    Bytes full = PciHeader({.channels = {kChannels[0], kChannels[1]}});
    full.append(Record(5, HitData({.extension = 0x400})))
        .append(Record(7, Bytes{}))
        .append(Record(6, TimeData(kStart + 1, 0)))
        .append(Record(0, HitData({.channel = 1})));
    const std::size_t header = 4064 + 24 + 16 + 2 * 1168;
    // Records of 36, 4, 14 and 36 bytes after a header of 6440. The second has no data, so it is
    // complete as soon as its type and length are there.
    const std::vector<std::size_t> ends = {header + 36, header + 40, header + 54,
                                           header + 90};
    ASSERT_EQ(full.size(), ends.back());
    test::ForEachCut(full, ends, [](const Bytes& cut, int whole, std::size_t n) {
        Reader r(cut);
        ASSERT_EQ(r.file.CountRecords(), whole) << "cut at " << n;
        r.file.SeekFirstRecord();
        while (r.file.ReadNext()) {
            LMShortHit h;
            r.file.FillShortHit(h);
            ASSERT_EQ(h.kind == kHit, r.file.RecordType() == 5 || r.file.RecordType() == 0);
        }
    });
}

TEST(AlinePciText, ListsConfigurationAndRecords) {
    setenv("TZ", "UTC", 1);
    tzset();
    Reader r(PciHeader().append(Record(5, HitData({.extension = 0x400, .e26 = kPacked5000}))));
    std::ostringstream config;
    r.file.ListColumns(config, 0);
    // The count of 4 is that of the stored channel records, while the lines below it list the
    // calibrated channels only, so index 200 is missing.
    EXPECT_EQ(config.str(), R"(Object name: Vessel V-12
Start time: Sun Sep 13 12:26:40 2020
Hardware version: 2.7
Configuration blocks: 2, 4688 bytes
  type 3, offset 0, size 16
  type 1, offset 16, size 4672
Channels: 4
    0  Gain 20 dB, d_ADC 10 uV, Freq1 1000, DevType 7
    1  Gain 20 dB, d_ADC 10 uV, Freq1 1000, DevType 0
    3  Gain 20 dB, d_ADC 10 uV, Freq1 10000, DevType 7
)");
    ASSERT_TRUE(r.file.ReadNext());
    std::ostringstream line;
    r.file.ListRecord(line, kParTime | kParChannel | kParAmplitude | kParEnergy |
                                kParFrequency);
    // The columns have an order of their own, with the energy of 36 before the amplitude of 63,
    // whatever the order of the flags. The frequency is 5 / 200 × 1000 = 25.
    EXPECT_EQ(line.str(), " 5     2.5000000   1    36  63   25.0\n");
}

}  // namespace
}  // namespace ae

#include "datafiles/Synth.h"

namespace ae {
namespace {

// Reads a synthetic A-Line PCI file of the given hits, seed and channels and calls check on
// the reader at every hit; gives the number of hits seen.
int ForEachSynthHit(const SynthOptions& options, const std::function<void(ALNPCIDFile&, int)>& check) {
    test::TempDir dir;
    const auto path = dir.File("synth.ald");
    WriteSynthFile(options, path);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // −1 can never equal an expected number of hits, so a file that does not open fails the
    // calling test.
    if (!f) return -1;
    int hits = 0;
    {
        ALNPCIDFile reader(f);
        reader.SeekFirstRecord();
        // An ASSERT inside check returns from check alone. Without this test of the failure state
        // the loop would go on and could repeat the message for thousands of hits.
        while (reader.ReadNext() && !::testing::Test::HasFatalFailure()) {
            if (!reader.IsHit()) continue;
            check(reader, hits);
            ++hits;
        }
    }
    std::fclose(f);
    return hits;
}

// Past a channel's first hits its amplitudes come from a table; they must equal the direct
// conversion 20·log10(raw · 1000 · dADC / dIN) − gain, truncated.
TEST(AlinePciAmplitudeTable, AgreesWithTheDirectConversion) {
    const int hits = ForEachSynthHit({SynthFormat::kAlinePci, 60000, 1, 4}, [](ALNPCIDFile& reader, int hit) {
        const ALNPCIRawHit r = reader.RawHit();
        const ALNPCIChannelCalibration& cal = reader.Calibration(r.channel);
        // Bit 3 of the extension is bit 16 of the amplitude, so raw values reach 131071 and the
        // table has to agree beyond 65535 too.
        const double raw = ((r.extension >> 3) & 1) * 65536.0 + r.amplitude;
        const double amp = raw * 1000.0 * cal.dADC / cal.dIN;
        // Zero is kept away from the logarithm and stands for amplitude 0, as in the reader.
        const double expected = raw != 0 && amp > 0 ? std::trunc(20.0 * std::log10(amp) - cal.gain) : 0.0;
        ASSERT_EQ(reader.HitFeatures().amplitude, expected) << "hit " << hit;
    });
    EXPECT_EQ(hits, 60000);
}

// The converter's features: a decoded hit gives the same values as the current record, the
// energy truncated as std::trunc of the full energy.
TEST(AlinePciHitFeatures, DecodedHitAndTruncatedEnergyAgree) {
    const int hits = ForEachSynthHit({SynthFormat::kAlinePci, 20000, 3, 5}, [](ALNPCIDFile& reader, int hit) {
        const ALNPCIRawHit r = reader.RawHit();
        const ALNPCIHitFeatures full = reader.HitFeatures();
        // The decoded hit is passed in, and true asks for the energy already truncated. That way
        // need not compute the full energy, so it is compared with the truncated result of the
        // plain call.
        const ALNPCIHitFeatures fast = reader.HitFeatures(r, true);
        ASSERT_EQ(fast.energy, std::trunc(full.energy)) << "hit " << hit;
        ASSERT_EQ(fast.amplitude, full.amplitude) << "hit " << hit;
        ASSERT_EQ(fast.riseTime, full.riseTime);
        ASSERT_EQ(fast.duration, full.duration);
        ASSERT_EQ(fast.counts, full.counts);
        ASSERT_EQ(reader.TimeOf(r), reader.GetTime());
    });
    EXPECT_EQ(hits, 20000);
}

// Whole-decibel levels against the logarithm, for the energy and amplitude factors and
// offsets of either sign, at and around every level (exact, a few ulps off, inside and just
// outside the 1e-12 band) and over values spread across and beyond the covered exponents.
struct LevelCase {
    double factor;
    double offset;
    int lowExponent;
    int highExponent;
};

class AlinePciDecibelLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(AlinePciDecibelLevels, TruncatedEqualsDirect) {
    const LevelCase c = GetParam();
    const ALNPCIDecibelLevels levels(c.factor, c.offset, c.lowExponent, c.highExponent);
    auto check = [&](double x) {
        // The comparison is exact, with no tolerance: near a level the smallest error changes the
        // result by a whole decibel. Hexfloat prints x without rounding, so that a failing value
        // can be tried again.
        ASSERT_EQ(levels.Truncated(x), ALNPCIDecibelLevels::Direct(x, c.factor, c.offset))
            << "x " << std::hexfloat << x;
    };
    for (int n = -600; n <= 1200; ++n) {
        // Solves factor × log10(r) + offset = n for r, the point where the truncated value may
        // change. With factor 10 and offset 0, n = 30 gives r = 1000.
        const double r = std::pow(10.0, (n - c.offset) / c.factor);
        // Levels beyond the range of double are left out. With factor 20 and offset −20000 the
        // power of ten starts at 970, so pow gives infinity for every n and that case is tested by
        // the spread values alone.
        if (!(r > 0 && std::isfinite(r))) continue;
        check(r);
        double up = r, down = r;
        for (int k = 0; k < 4; ++k) {
            up = std::nextafter(up, INFINITY);
            down = std::nextafter(down, 0.0);
            check(up);
            // Stepping down from a tiny r can reach 0, which has no logarithm.
            if (down > 0) check(down);
        }
        for (double rel : {1e-14, 9.9e-13, 1e-12, 1.01e-12, 2e-12, 1e-9, 1e-3, 0.1, 0.2}) {
            check(r * (1 + rel));
            check(r * (1 - rel));
        }
    }
    std::uint64_t state = 12345;
    for (int i = 0; i < 200000; ++i) {
        // A generator with a fixed start, so each run tests the same values. The product wraps
        // modulo 2^64, which is well defined for unsigned numbers.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The upper 52 bits divided by 2^52 give a mantissa from 1 up to, but not including, 2.
        const double mantissa = 1.0 + static_cast<double>(state >> 12) / 4503599627370496.0;
        // Bits 3 to 11, which the mantissa does not use, give an exponent from −200 to 311. That
        // goes past both ends of the usual range of −80 to 160, so values outside the table are
        // tested as well.
        check(std::ldexp(mantissa, static_cast<int>(state >> 3 & 511) - 200));
    }
    // The ends of the double range: the smallest subnormal, the smallest normal and the largest
    // finite number, with 1.0, whose logarithm is exactly 0, between them.
    for (double x : {4.9e-324, 2.2250738585072014e-308, 1.0, 1.7976931348623157e308}) check(x);
}

// The offsets shift the levels to whole and broken positions, and the exponent ranges go from the
// narrow −12 to 10 up to nearly all of double. Factor 7.5 checks that nothing depends on 10 or 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlinePciDecibelLevels,
    ::testing::Values(LevelCase{10, 0.0, -80, 160}, LevelCase{10, -57.3, -80, 160}, LevelCase{10, 12.5, -80, 160},
                      LevelCase{10, 33.0, -80, 160}, LevelCase{10, -120.25, -80, 160},
                      LevelCase{10, 401.7, -80, 160}, LevelCase{10, -0.5, -80, 160},
                      LevelCase{20, -40.0, -12, 10}, LevelCase{20, 0.0, -80, 160}, LevelCase{20, 6.0, -1021, 1023},
                      LevelCase{20, -20000.0, -80, 160}, LevelCase{7.5, 3.25, -30, 30}),
    test::NamedBy([](const LevelCase& c) {
        return "factor " + test::Num(c.factor) + " offset " + test::Num(c.offset) + " exponents " +
               std::to_string(c.lowExponent) + " " + std::to_string(c.highExponent);
    }));

}  // namespace
}  // namespace ae
