// DiSP-family messages: kinds, hit decoding under hit definitions, counting, event
// classification, copying with Append, and files cut short.
#include "datafiles/LDFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "TestBytes.h"
#include "datafiles/SDFile.h"

namespace ae {
namespace {

using test::Bytes;
using test::MemFile;

// One message: L (the bytes after it), the ID, the data.
Bytes Msg(unsigned id, const Bytes& data = {}) {
    // L includes the ID byte but not its own two bytes, so a message without data has L = 1 and
    // takes three bytes in the file.
    return Bytes{}.le16(static_cast<unsigned>(data.size() + 1)).u8(id).append(data);
}

// An embedded hit definition: ID 5, n, the CHIDs, the number of parametrics, their numbers.
Bytes HitDef(const std::vector<unsigned>& chids, const std::vector<unsigned>& parametrics) {
    // The bytes of a hit carry no tags, so the order of the CHIDs here is the order in which the
    // hit's features must be written. HitDef({6}, {}) gives the four bytes 5, 1, 6, 0.
    Bytes b;
    b.u8(5).u8(static_cast<unsigned>(chids.size()));
    for (unsigned c : chids) b.u8(c);
    b.u8(static_cast<unsigned>(parametrics.size()));
    for (unsigned p : parametrics) b.u8(p);
    return b;
}

// A hardware setup (ID 42) holding the embedded messages, each after its 16-bit size.
Bytes SetupMsg(const std::vector<Bytes>& embedded) {
    // Three bytes of the setup's own data come before the first embedded message. Each embedded
    // size covers the ID and data that follow it, not the two size bytes.
    Bytes data;
    data.u8(0).le16(200);
    for (const Bytes& e : embedded) data.le16(static_cast<unsigned>(e.size())).append(e);
    return Msg(42, data);
}

Bytes ProductDef() { return Msg(41, Bytes{}.u8(0).le16(200).text("Locan AT\r\nVersion 1.06\r\n")); }

// The definition the converters write: CHIDs 1, 2, 3, 4, 5, 6, 8, 10 and one parametric.
const std::vector<unsigned> kConverterChids{1, 2, 3, 4, 5, 6, 8, 10};

// The fields must stay in the order and widths of kConverterChids: 2, 2, 2, 2, 4, 1, 1 and 1
// bytes, then the parametric number and its value. A change to one without the other moves every
// later feature.
Bytes ConverterHit(std::uint64_t ticks, unsigned channel, unsigned rise, unsigned ctp,
                   unsigned counts, unsigned energy, std::uint32_t duration, unsigned amp,
                   unsigned parValue) {
    return Msg(1, Bytes{}
                      .aeTime(ticks)
                      .u8(channel)
                      .le16(rise)
                      .le16(ctp)
                      .le16(counts)
                      .le16(energy)
                      .le32(duration)
                      .u8(amp)
                      .u8(33)   // ASL
                      .u8(45)   // threshold
                      .u8(1)    // parametric number
                      .le16(parValue));
}

// Hit bytes from offset 8 in the converter layout: rise 1, counts to peak 2, counts 3,
// energy 4, duration 5, amplitude 6, ASL, threshold, parametric 1 with value 7.
Bytes ConverterFeatures() {
    return Bytes{}.le16(1).le16(2).le16(3).le16(4).le32(5).u8(6).u8(0).u8(0).u8(1).le16(7);
}

Bytes TimeMsg(unsigned id, std::uint64_t ticks) { return Msg(id, Bytes{}.aeTime(ticks)); }

using test::CaseName;

// Failure messages show a case by its name.
template <class P>
    requires requires(const P& c) { c.name; }
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the case
// types. The constraint keeps it to types with a name member.
void PrintTo(const P& c, std::ostream* os) {
    *os << c.name;
}

// From the first record, reads n messages with ReadNext; false when one is missing. The
// last of them stays current.
bool ReadThrough(LDFile& f, int n) {
    // Seeking starts a new pass, which forgets the hit definition, so n has to count the setup
    // message as well as those after it.
    f.SeekFirstRecord();
    for (int i = 0; i < n; ++i) {
        if (!f.ReadNext()) return false;
    }
    return true;
}

// Reads every message with ReadNext; returns the IDs.
std::vector<unsigned> ReadIds(LDFile& f) {
    // Leaves the reader at the end of the file, so a test that needs a current message afterwards
    // has to start another pass.
    std::vector<unsigned> ids;
    f.SeekFirstRecord();
    while (f.ReadNext()) ids.push_back(f.MessageId());
    return ids;
}

// --- record kinds --------------------------------------------------------------------------------

struct KindCase {
    const char* name;
    Bytes message;
    std::int32_t kind;
    bool hasTime;     // HasTime
    bool timeFilled;  // FillShortHit sets the time
    bool endOfData;
};

class DispKinds : public testing::TestWithParam<KindCase> {};

// The record starts with 7 ticks so that a time left alone can be told from one that was filled
// in. Waveforms are checked by ID because their kind is kOther, and an ID of no special kind still
// counts as a known record.
TEST_P(DispKinds, MapsMessageToKindAndQueries) {
    const KindCase& c = GetParam();
    MemFile mem(c.message.v);
    LDFile f(mem.get());
    f.SeekFirstRecord();
    ASSERT_TRUE(f.ReadNext());
    LMShortHit h;
    h.time = AETime::FromTicks(7);
    f.FillShortHit(h);
    EXPECT_EQ(h.kind, c.kind);
    EXPECT_EQ(f.HasTime(), c.hasTime);
    EXPECT_EQ(h.time, c.timeFilled ? AETime::FromTicks(4'000'000) : AETime::FromTicks(7));
    EXPECT_EQ(f.IsEndOfData(), c.endOfData);
    EXPECT_EQ(f.IsHit(), c.kind == kHit);
    EXPECT_EQ(f.IsParametric(), c.kind == kParametric);
    EXPECT_EQ(f.IsComment(), c.kind == kComment);
    EXPECT_EQ(f.IsTestStop(), c.kind == kTestStop);
    EXPECT_EQ(f.IsWaveform(), f.MessageId() == 173);
    EXPECT_TRUE(f.IsKnownRecord());
}

// Uses start from a copy, Bytes{kOneSecond}, because the append calls change the object they are
// called on.
const Bytes kOneSecond = Bytes{}.aeTime(4'000'000);

// Carrying a time, filling it in and reporting HasTime are separate matters. Parametrics and time
// marks fill the time but report HasTime false, while the abort ends the data and its time is not
// filled in. ID 211 is a time mark only with nothing after the time: with two more bytes it
// becomes kOther, yet its time is still filled.
INSTANTIATE_TEST_SUITE_P(
    Messages, DispKinds,
    testing::Values(
        KindCase{"Hit", Msg(1, Bytes{kOneSecond}.u8(3)), kHit, true, true, false},
        KindCase{"Parametric", Msg(2, Bytes{kOneSecond}.u8(1).le16(500)), kParametric, false, true, false},
        KindCase{"Demand", Msg(3, Bytes{kOneSecond}.u8(1).le16(500)), kParametric, false, true, false},
        KindCase{"Comment", Msg(7, Bytes{}.text("vessel 4")), kComment, false, false, false},
        KindCase{"ClockReset", Msg(11), kOther, false, false, false},
        KindCase{"Abort", TimeMsg(15, 4'000'000), kOther, false, false, true},
        KindCase{"Resume", TimeMsg(128, 4'000'000), kTestResume, true, true, false},
        KindCase{"Stop", TimeMsg(129, 4'000'000), kTestStop, true, true, false},
        KindCase{"Pause", TimeMsg(130, 4'000'000), kTestPause, true, true, false},
        KindCase{"Waveform", Msg(173, Bytes{kOneSecond}.zeros(20)), kOther, false, false, false},
        KindCase{"TimeMark", TimeMsg(211, 4'000'000), kTimeMark, false, true, false},
        KindCase{"LongTimeMark", Msg(211, Bytes{kOneSecond}.le16(0)), kOther, false, true, false},
        KindCase{"Unknown", Msg(99, Bytes{}.text("Mon Jan 12")), kOther, false, false, false}),
    CaseName);

// --- hit decoding ------------------------------------------------------------------------------

TEST(DispHit, DecodesConverterLayout) {
    const Bytes hit = ConverterHit(4'000'000, 5, 120, 7, 300, 65000, 1'000'000, 87, 4321);
    ASSERT_EQ(hit.size(), 28u);  // L = 26: 8 + 15 feature bytes + 3 parametric bytes
    ASSERT_EQ(hit.v[2 + 23], 1u);  // parametric number at message offset 23
    const Bytes file = Bytes{ProductDef()}.append(SetupMsg({HitDef(kConverterChids, {1})})).append(hit);
    MemFile mem(file.v);
    LDFile f(mem.get());
    // This first pass runs to the end of the file; ReadThrough then begins again and picks up the
    // definition anew on its way to the hit.
    EXPECT_EQ(ReadIds(f), (std::vector<unsigned>{41, 42, 1}));
    ASSERT_TRUE(ReadThrough(f, 3));
    EXPECT_EQ(f.ChidCountOfDefinition(), 8);
    EXPECT_EQ(f.ParametricCountOfDefinition(), 1);

    LMShortHit h;
    // Filling clears the status flags but keeps frames, so both start nonzero to make the
    // difference visible.
    h.status = kStatusDeleted | kStatusGrouped;
    h.frames = 0x5;
    f.FillShortHit(h);
    EXPECT_EQ(h.kind, kHit);
    EXPECT_EQ(h.status, 0u);
    EXPECT_EQ(h.frames, 0x5);
    EXPECT_EQ(h.time, AETime::FromTicks(4'000'000));
    EXPECT_EQ(h.channel, 5);
    EXPECT_EQ(h.riseTime, 120);
    EXPECT_EQ(h.countsToPeak, 7);
    EXPECT_EQ(h.counts, 300);
    EXPECT_EQ(h.energy, 65000);
    EXPECT_EQ(h.duration, 1'000'000u);
    EXPECT_EQ(h.amplitude, 87);
    EXPECT_EQ(h.parametric, 4321.0f);
    EXPECT_EQ(f.HitParametricNumber(), 1);

    // Parameters that the definition does not name, such as RMS and gain, read 0, and so does the
    // code 3. Frequency is the exception, as it is worked out: 300 / 1,000,000 × 1000 = 0.3.
    struct { std::uint32_t code; long double value; } params[] = {
        {kParTime, 1.0L}, {kParChannel, 5}, {kParRiseTime, 120}, {kParCountsToPeak, 7},
        {kParCounts, 300}, {kParEnergy, 65000}, {kParDuration, 1'000'000}, {kParAmplitude, 87},
        {kParThreshold, 45}, {kParParametric, 4321}, {kParRMS, 0}, {kParGain, 0},
        {kParFrequency, 0.3L},  // no CHID 13: counts / duration × 1000
        {kParSequence, 0}, {kParDP, 0}, {3, 0}};
    for (const auto& p : params) EXPECT_NEAR(static_cast<double>(f.GetParam(p.code)), static_cast<double>(p.value), 1e-9) << p.code;
    EXPECT_DOUBLE_EQ(static_cast<double>(f.GetTime()), 1.0);
}

// Time and channel sit at fixed places ahead of the features and need no definition. The feature
// bytes are nonzero, so any attempt to decode them without one would show.
TEST(DispHit, HitBeforeAnyDefinitionHasNoFeatures) {
    const Bytes file = Bytes{ProductDef()}.append(ConverterHit(8'000'000, 2, 1, 2, 3, 4, 5, 6, 7));
    MemFile mem(file.v);
    LDFile f(mem.get());
    f.SeekFirstRecord();
    ASSERT_TRUE(f.ReadNext());
    ASSERT_TRUE(f.ReadNext());
    LMShortHit h;
    f.FillShortHit(h);
    EXPECT_EQ(h.kind, kHit);
    EXPECT_EQ(h.channel, 2);
    EXPECT_EQ(h.time, AETime::FromTicks(8'000'000));
    EXPECT_EQ(h.riseTime + h.countsToPeak + h.counts + h.energy + h.amplitude, 0);
    EXPECT_EQ(h.duration, 0u);
    EXPECT_EQ(h.parametric, 0.0f);
}

// Each case: a definition, then a hit message's data after ID, time and channel.
struct DefinitionCase {
    const char* name;
    Bytes setup;         // the hardware-setup message
    Bytes hitFeatures;   // hit bytes from offset 8
    // Unknown and zero-width CHIDs are counted too, but no more than the 17 that are decoded.
    int chidCount;
    std::uint32_t rise, counts, duration, amplitude;
    float parametric;
};

class DispDefinitions : public testing::TestWithParam<DefinitionCase> {};

TEST_P(DispDefinitions, DecodeFollowsDefinition) {
    const DefinitionCase& c = GetParam();
    // A first hit with a parametric under the converter definition, so a stale value shows.
    const Bytes file = Bytes{ProductDef()}
                           .append(SetupMsg({HitDef(kConverterChids, {1})}))
                           .append(ConverterHit(100, 1, 9, 9, 9, 9, 9, 99, 999))
                           .append(c.setup)
                           .append(Msg(1, Bytes{}.aeTime(200).u8(4).append(c.hitFeatures)));
    MemFile mem(file.v);
    LDFile f(mem.get());
    // The fifth message is the hit under test, after the product definition, the first setup, the
    // first hit and the case's own setup.
    ASSERT_TRUE(ReadThrough(f, 5));
    EXPECT_EQ(f.ChidCountOfDefinition(), c.chidCount);
    LMShortHit h;
    f.FillShortHit(h);
    EXPECT_EQ(h.riseTime, c.rise);
    EXPECT_EQ(h.counts, c.counts);
    EXPECT_EQ(h.duration, c.duration);
    EXPECT_EQ(h.amplitude, c.amplitude);
    EXPECT_EQ(h.parametric, c.parametric);
    // The value is read both through the filled record and through the reader itself, as the two
    // must agree.
    EXPECT_EQ(static_cast<float>(f.GetParam(kParParametric)), c.parametric);
}

std::vector<unsigned> TwentyDurations() { return std::vector<unsigned>(20, 5); }

// Each duration has its own value, so the result tells which one was taken last: the 17th, 17000.
// The parametric comes after all 80 duration bytes, so 555 is found only if the undecoded three
// are still stepped over.
Bytes TwentyDurationsThenParametric() {
    Bytes b;
    for (std::uint32_t i = 1; i <= 20; ++i) b.le32(i * 1000);
    return b.u8(1).le16(555);
}

// In ZeroWidthChids, CHIDs 0, 15 and 40 take no room, so amplitude 70 is at message offset 8,
// counts 33 at 9 and the parametric number at 11. In RepeatedChid the amplitude is read as 10 and
// then replaced by 20. In DefinitionPastSetup the size says 30 where only 4 bytes follow, so the
// converter definition stays in force.
INSTANTIATE_TEST_SUITE_P(
    HitDefinitions, DispDefinitions,
    testing::Values(
        // No parametrics: the hit carries none, not the previous hit's.
        DefinitionCase{"NoParametric", SetupMsg({HitDef({1, 3}, {})}), Bytes{}.le16(11).le16(22),
                       2, 11, 22, 0, 0, 0.0f},
        // More CHIDs than the hit holds: the missing ones and the parametric read 0.
        DefinitionCase{"ShortHit", SetupMsg({HitDef({1, 3, 5, 6}, {1})}), Bytes{}.le16(11), 4,
                       11, 0, 0, 0, 0.0f},
        // Unknown and zero-width CHIDs occupy no bytes.
        DefinitionCase{"ZeroWidthChids", SetupMsg({HitDef({0, 15, 40, 6, 3}, {1})}),
                       Bytes{}.u8(70).le16(33).u8(1).le16(1234), 5, 0, 33, 0, 70, 1234.0f},
        // More than 17 CHIDs: the first 17 are decoded, the bytes of the rest are skipped.
        DefinitionCase{"TwentyChids", SetupMsg({HitDef(TwentyDurations(), {1})}),
                       TwentyDurationsThenParametric(), 17, 0, 0, 17000, 0, 555.0f},
        // A CHID named twice: the later bytes hold the feature.
        DefinitionCase{"RepeatedChid", SetupMsg({HitDef({6, 3, 6}, {})}), Bytes{}.u8(10).le16(44).u8(20), 3,
                       0, 44, 0, 20, 0.0f},
        // A stand-alone ID 5 does not replace the definition.
        DefinitionCase{"StandAloneDefinition", Msg(5, Bytes{}.u8(1).u8(6).u8(0)),
                       ConverterFeatures(), 8, 1, 3, 5, 6, 7.0f},
        // A definition whose size runs past the setup is not taken.
        DefinitionCase{"DefinitionPastSetup",
                       Msg(42, Bytes{}.u8(0).le16(200).le16(30).append(HitDef({6}, {}))),
                       ConverterFeatures(), 8, 1, 3, 5, 6, 7.0f}),
    CaseName);

// What follows the first hit, and the features that are current after reading it.
struct FollowCase {
    const char* name;
    Bytes after;     // bytes after the setup and the first hit (amplitude 61, parametric 700)
    bool raw;        // the second read is ReadNextRaw
    bool delivered;  // the second read delivers a message
    // What the reader must hold after the second read: CHID 6 and the parametric value.
    unsigned amplitude, parametric;
};

class DispHitFollow : public testing::TestWithParam<FollowCase> {};

// Only a hit delivered by ReadNext replaces the features. ReadNextRaw delivers the second hit but
// does not decode it, so 61 and 700 remain. The cut hit announces 30 bytes and has 7, so nothing
// is delivered and the old features survive.
TEST_P(DispHitFollow, FeaturesAreThoseOfTheLastDecodedHit) {
    const FollowCase& c = GetParam();
    const Bytes file = Bytes{SetupMsg({HitDef(kConverterChids, {1})})}
                           .append(ConverterHit(100, 1, 2, 3, 4, 5, 6, 61, 700))
                           .append(c.after);
    MemFile mem(file.v);
    LDFile f(mem.get());
    ASSERT_TRUE(ReadThrough(f, 2));
    EXPECT_EQ(c.raw ? f.ReadNextRaw() : f.ReadNext(), c.delivered);
    EXPECT_EQ(f.Feature(6), c.amplitude);
    EXPECT_EQ(f.HitParametricValue(), c.parametric);
}

// Differs from the first hit in amplitude (72 for 61) and parametric (800 for 700), the two values
// the cases compare.
const Bytes kSecondHit = ConverterHit(200, 2, 2, 3, 4, 5, 6, 72, 800);

INSTANTIATE_TEST_SUITE_P(
    Reads, DispHitFollow,
    testing::Values(FollowCase{"Hit", kSecondHit, false, true, 72, 800},
                    FollowCase{"RawHit", kSecondHit, true, true, 61, 700},
                    FollowCase{"Comment", Msg(7, Bytes{}.text("note")), false, true, 61, 700},
                    FollowCase{"CutHit", Bytes{}.le16(30).u8(1).aeTime(300), false, false, 61, 700}),
    CaseName);

TEST(DispHit, NonHitLeavesFeaturesAndSetsParametric) {
    const Bytes file = Bytes{SetupMsg({HitDef(kConverterChids, {1})})}
                           .append(Msg(2, Bytes{}.aeTime(12'000'000).u8(1).le16(2500)))
                           .append(Msg(7, Bytes{}.text("note")));
    MemFile mem(file.v);
    LDFile f(mem.get());
    f.SeekFirstRecord();
    ASSERT_TRUE(f.ReadNext());
    LMShortHit h;
    // Set by hand because no hit comes before the parametric: filling from other messages must
    // leave these fields as they are.
    h.riseTime = 5;
    h.amplitude = 60;
    ASSERT_TRUE(f.ReadNext());
    f.FillShortHit(h);
    EXPECT_EQ(h.kind, kParametric);
    EXPECT_EQ(h.parametric, 2500.0f);
    EXPECT_EQ(static_cast<double>(f.GetParam(kParParametric)), 2500.0);
    EXPECT_EQ(h.time, AETime::FromTicks(12'000'000));
    ASSERT_TRUE(f.ReadNext());
    // The same record is filled again on purpose. A comment has neither time nor parametric, so
    // both stay as the parametric message left them.
    f.FillShortHit(h);
    EXPECT_EQ(h.kind, kComment);
    EXPECT_EQ(h.time, AETime::FromTicks(12'000'000));
    EXPECT_EQ(h.riseTime, 5);
    EXPECT_EQ(h.amplitude, 60);
    EXPECT_EQ(h.parametric, 2500.0f);
}

// A run read in place stands where ReadNext calls would: the same messages and entries on the
// way, and the same current message, features, parametric and position wherever it stops.
TEST(DispRun, StopsWhereReadNextWouldStand) {
    Bytes file = Bytes{SetupMsg({HitDef(kConverterChids, {1})})}
                     .append(ConverterHit(100, 1, 2, 3, 4, 5, 6, 61, 700))
                     .append(Msg(2, Bytes{}.aeTime(150).u8(1).le16(2500)))
                     .append(ConverterHit(200, 2, 7, 8, 9, 10, 11, 72, 800))
                     .append(ConverterHit(300, 3, 12, 13, 14, 15, 16, 83, 900))
                     .append(Msg(7, Bytes{}.text("a note of some length")))
                     .append(Msg(130, Bytes{}.aeTime(400).zeros(3)))
                     .append(Msg(129, Bytes{}.aeTime(500).zeros(3)));
    // The setup is read by ReadNext, the others in a run (none shorter than kDirectBytes).
    const int messages = 8;
    file.append(Msg(7, Bytes{}.zeros(LDFile::kRunBytes)));  // the buffer holds a whole run
    // Gathers what a reader exposes about its current message and last hit, so that one comparison
    // covers it all and prints both sides on a mismatch.
    const auto state = [](LDFile& f) {
        return std::vector<std::uint64_t>{f.MessageId(), f.Length(), f.Position(), f.Feature(6),
                                          f.Feature(1), f.HitParametricNumber(), f.HitParametricValue()};
    };
    // Stopping at each message in turn puts the end of the run on hits and on other messages, the
    // places where the state left behind could differ.
    for (int stop = 2; stop <= messages; ++stop) {
        SCOPED_TRACE(stop);
        // Each reader gets its own file, as reading moves the position of the file it works on.
        MemFile a(file.v), b(file.v);
        LDFile byNext(a.get()), byRun(b.get());
        byNext.SeekFirstRecord();
        byRun.SeekFirstRecord();
        ASSERT_TRUE(byNext.ReadNext());
        ASSERT_TRUE(byRun.ReadNext());
        std::vector<LMShortHit> expected, got;
        for (int i = 2; i <= stop; ++i) {
            ASSERT_TRUE(byNext.ReadNext());
            byNext.FillShortHit(expected.emplace_back());
        }
        // Starts at 1 because ReadNext has already taken the setup. With stop at 2 the first call
        // raises it to 2 and returns false, which ends the run after one message.
        int visited = 1;
        // The callback is given the message from its ID byte on, without the two length bytes. It
        // has to choose the fill itself: the layout for a hit, FillNonHit for the rest.
        const std::size_t read = byRun.ReadRun([&](const std::uint8_t* m, std::uint16_t length) {
            LMShortHit& r = got.emplace_back();
            if (m[0] == LDFile::kIdHit) {
                byRun.Layout().Fill(m, r);
            } else {
                LDFile::FillNonHit(m, length, r);
            }
            return ++visited < stop;
        });
        // The message on which the callback returns false is still counted and becomes the current
        // one.
        EXPECT_EQ(read, static_cast<std::size_t>(stop - 1));
        ASSERT_EQ(got.size(), expected.size());
        // Comparing the bytes of the whole record covers every field, those the tests never name
        // included.
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(std::memcmp(&got[i], &expected[i], sizeof(LMShortHit)), 0) << "message " << i + 2;
        EXPECT_EQ(state(byRun), state(byNext));
        // Reading on from there, too.
        ASSERT_EQ(byRun.ReadNext(), byNext.ReadNext());
        EXPECT_EQ(state(byRun), state(byNext));
    }
}

// A definition with the commonest places fills a hit through the fixed places exactly as
// through its own layout; any other definition is not taken for one.
struct CommonPlacesCase {
    const char* name;
    std::vector<unsigned> chids, parametrics;
    bool fits;
};

class DispCommonPlaces : public testing::TestWithParam<CommonPlacesCase> {};

TEST_P(DispCommonPlaces, FillLikeTheirLayout) {
    const CommonPlacesCase& c = GetParam();
    Bytes features;
    // The 40 values are all different because 251 is prime and 7 is not a multiple of it. A
    // feature read from the wrong offset therefore gives a wrong value instead of a lucky match.
    for (unsigned i = 1; i <= 40; ++i) features.u8(i * 7 % 251);  // every byte tells its place
    const Bytes hit = Msg(1, Bytes{}.aeTime(1234).u8(3).append(features));
    const Bytes file = Bytes{SetupMsg({HitDef(c.chids, c.parametrics)})}.append(hit);
    MemFile mem(file.v);
    LDFile f(mem.get());
    ASSERT_TRUE(ReadThrough(f, 2));
    EXPECT_EQ(CommonHitLayout::Fits(f.Layout()), c.fits);
    // The fixed places apply only to a definition that fits, so the other cases end with the
    // refusal.
    if (!c.fits) return;
    // Skips the two length bytes, since the fill functions count offsets from the ID.
    const std::uint8_t* m = hit.v.data() + 2;
    LMShortHit byLayout, byPlaces;
    f.Layout().Fill(m, byLayout);
    CommonHitLayout(f.Layout()).Fill(m, byPlaces);
    EXPECT_EQ(std::memcmp(&byLayout, &byPlaces, sizeof(LMShortHit)), 0);
    LMShortHit decoded;
    f.FillShortHit(decoded);
    EXPECT_EQ(std::memcmp(&decoded, &byPlaces, sizeof(LMShortHit)), 0);
}

// The definitions that fit begin with CHIDs 1 to 6 in order, and more CHIDs or a parametric may
// follow. Without CHID 2, counts would start at offset 10 instead of 12, so the fixed places would
// read the wrong bytes.
INSTANTIATE_TEST_SUITE_P(
    Definitions, DispCommonPlaces,
    testing::Values(CommonPlacesCase{"Converter", kConverterChids, {1}, true},
                    CommonPlacesCase{"SixFeatures", {1, 2, 3, 4, 5, 6}, {}, true},
                    CommonPlacesCase{"SixFeaturesAndParametric", {1, 2, 3, 4, 5, 6}, {1}, true},
                    CommonPlacesCase{"AmplitudeFirst", {6, 1, 2, 3, 4, 5}, {}, false},
                    CommonPlacesCase{"NoCountsToPeak", {1, 3, 4, 5, 6}, {}, false},
                    CommonPlacesCase{"CountsDurationFrequency", {3, 5, 13}, {}, false}),
    CaseName);

struct FrequencyCase {
    const char* name;
    std::vector<unsigned> chids;
    Bytes features;
    double frequency;
};

class DispFrequency : public testing::TestWithParam<FrequencyCase> {};

// A recorded frequency wins over the derived one: the first case gives 140, although 50 / 100 ×
// 1000 would be 500. A zero duration gives 0 instead of a division by zero.
TEST_P(DispFrequency, RecordedOrDerived) {
    const FrequencyCase& c = GetParam();
    const Bytes file = Bytes{SetupMsg({HitDef(c.chids, {})})}.append(
        Msg(1, Bytes{}.aeTime(1).u8(1).append(c.features)));
    MemFile mem(file.v);
    LDFile f(mem.get());
    ASSERT_TRUE(ReadThrough(f, 2));
    EXPECT_DOUBLE_EQ(static_cast<double>(f.GetParam(kParFrequency)), c.frequency);
}

INSTANTIATE_TEST_SUITE_P(
    Hits, DispFrequency,
    testing::Values(FrequencyCase{"Recorded", {3, 5, 13}, Bytes{}.le16(50).le32(100).le16(140), 140},
                    FrequencyCase{"Derived", {3, 5}, Bytes{}.le16(50).le32(100), 500},
                    FrequencyCase{"ZeroDuration", {3, 5}, Bytes{}.le16(50).le32(0), 0}),
    CaseName);

// The setup stands after the hit, so counting the hits reads past it and learns the definition. If
// the next pass kept it, the hit would decode to rise time 40 and amplitude 50 instead of 0.
TEST(DispHit, NewPassForgetsDefinition) {
    const Bytes file = Bytes{ProductDef()}
                           .append(ConverterHit(10, 1, 40, 1, 1, 1, 1, 50, 1))
                           .append(SetupMsg({HitDef(kConverterChids, {1})}));
    MemFile mem(file.v);
    LDFile f(mem.get());
    EXPECT_EQ(f.CountHits(), 1);
    f.SeekFirstRecord();
    ASSERT_TRUE(f.ReadNext());
    ASSERT_TRUE(f.ReadNext());
    EXPECT_EQ(f.GetParam(kParRiseTime), 0);
    EXPECT_EQ(f.GetParam(kParAmplitude), 0);
}

// --- reading a whole file --------------------------------------------------------------------------

// Product definition, setup, two hits, a time mark, a parametric, a stop, the abort and one
// more message after it.
struct SampleFile {
    Bytes bytes;
    std::vector<std::size_t> ends;  // offset after each message
    // Other tests rely on this order: the hits are messages 2 and 5 counting from 0, the abort is
    // 7 and the comment after it 8. The hit definition sits between two other embedded messages,
    // so it is found only by stepping over the first.
    SampleFile() {
        for (const Bytes& m :
             {ProductDef(), SetupMsg({Bytes{}.u8(100), HitDef(kConverterChids, {1}), Bytes{}.u8(101)}),
              ConverterHit(4'000'000, 1, 10, 2, 20, 30, 400, 60, 2100), TimeMsg(211, 5'000'000),
              Msg(2, Bytes{}.aeTime(6'000'000).u8(1).le16(2200)),
              ConverterHit(7'000'000, 2, 11, 3, 21, 31, 401, 61, 2300), TimeMsg(129, 8'000'000),
              TimeMsg(15, 9'000'000), Msg(7, Bytes{}.text("after the end"))}) {
            bytes.append(m);
            ends.push_back(bytes.size());
        }
    }
};

// The abort does not stop ReadNext; the caller has to ask IsEndOfData after each message. Counting
// ignores it too, hence 9 records counted but 8 read in this loop.
TEST(DispFile, CountsAndStopsAtEndOfData) {
    const SampleFile s;
    MemFile mem(s.bytes.v);
    LDFile f(mem.get());
    EXPECT_EQ(f.CountRecords(), 9);  // every message, the one after the abort too
    EXPECT_EQ(f.CountHits(), 2);
    f.SeekFirstRecord();
    EXPECT_TRUE(f.IsAtFirstRecord());
    int read = 0;
    while (f.ReadNext()) {
        ++read;
        if (f.IsEndOfData()) break;
    }
    EXPECT_EQ(read, 8);
    EXPECT_EQ(f.MessageId(), 15);
    EXPECT_FALSE(f.IsAtFirstRecord());
}

TEST(DispFile, EmptyFileHasNoRecords) {
    MemFile mem({});
    LDFile f(mem.get());
    EXPECT_EQ(f.CountRecords(), 0);
    EXPECT_EQ(f.CountHits(), 0);
    f.SeekFirstRecord();
    EXPECT_FALSE(f.ReadNext());
    EXPECT_FALSE(f.ReadNextRaw());
}

// The overlong message is one byte past the longest that is read, 50000. Reading does not skip
// ahead to the valid stop behind it: the pass ends there for both kinds of read, though a new seek
// can still deliver the first message again.
TEST(DispFile, OverlongMessageEndsEveryRead) {
    Bytes file = Bytes{ProductDef()}.le16(50001).u8(1).zeros(50000).append(TimeMsg(129, 1));
    MemFile mem(file.v);
    LDFile f(mem.get());
    EXPECT_EQ(f.CountRecords(), 1);
    f.SeekFirstRecord();
    EXPECT_TRUE(f.ReadNextRaw());
    EXPECT_FALSE(f.ReadNextRaw());
    EXPECT_FALSE(f.ReadNext());  // the file stays ended
    EXPECT_EQ(f.Length(), 0);
    EXPECT_EQ(ReadIds(f), std::vector<unsigned>{41});
}

// A length of zero is valid and takes two bytes in the file. It does not end the pass, so the stop
// after it is still read.
TEST(DispFile, EmptyMessageIsARecordOfNoKind) {
    const Bytes file = Bytes{TimeMsg(128, 5)}.le16(0).append(TimeMsg(129, 9));
    MemFile mem(file.v);
    LDFile f(mem.get());
    EXPECT_EQ(f.CountRecords(), 3);
    ASSERT_TRUE(ReadThrough(f, 2));
    EXPECT_EQ(f.Length(), 0);
    EXPECT_EQ(f.MessageId(), 0);  // not the ID of the message before
    EXPECT_FALSE(f.HasTime());
    LMShortHit h;
    f.FillShortHit(h);
    EXPECT_EQ(h.kind, kOther);
    EXPECT_TRUE(f.ReadNext());
    EXPECT_EQ(f.MessageId(), 129);
}

// The upper bound itself: one ID byte and 49999 of data. The stop behind it shows that reading
// continues at the right place.
TEST(DispFile, LongestMessageIsRead) {
    Bytes file = Bytes{}.le16(50000).u8(173).zeros(49999).append(TimeMsg(129, 1));
    MemFile mem(file.v);
    LDFile f(mem.get());
    EXPECT_EQ(f.CountRecords(), 2);
    EXPECT_EQ(ReadIds(f), (std::vector<unsigned>{173, 129}));
}

// The current message stays what it was while the reader reads the file again for a count,
// also when the count reads more than one block of the buffer.
TEST(DispFile, CurrentMessageOutlivesARecount) {
    // The 40 waveforms take 30,009 bytes each with their length, about 1.2 MB in all, which makes
    // the recount refill the buffer that held the first message.
    Bytes file = Msg(2, Bytes{}.aeTime(12'345'678).u8(1).le16(500));
    for (int i = 0; i < 40; ++i) file.append(Msg(173, Bytes{}.aeTime(7).zeros(30000)));
    MemFile mem(file.v);
    LDFile f(mem.get());
    ASSERT_TRUE(ReadThrough(f, 1));
    // An own copy, because the recount may change the bytes behind Message() and comparing them
    // with themselves would prove nothing.
    const std::vector<std::uint8_t> before(f.Message().begin(), f.Message().end());
    EXPECT_EQ(f.CountRecords(), 41);
    EXPECT_EQ(std::vector<std::uint8_t>(f.Message().begin(), f.Message().end()), before);
    EXPECT_TRUE(f.IsParametric());
    EXPECT_EQ(f.MessageTime().Ticks(), 12'345'678u);
    EXPECT_EQ(f.GetParam(kParParametric), 500);
}

// Bytes past a short message read as zero, whatever message came before it.
TEST(DispFile, ShortMessageAfterALongOneReadsZeros) {
    // The second message has L = 2 with a single data byte, 1. That byte is the lowest of the
    // time, so the time reads as 1 tick, while channel and parametric lie past the end and read 0
    // instead of 4 and 500.
    const Bytes file = Bytes{Msg(2, Bytes{}.aeTime(99).u8(4).le16(500))}.append(Msg(3, Bytes{}.u8(1)));
    MemFile mem(file.v);
    LDFile f(mem.get());
    ASSERT_TRUE(ReadThrough(f, 2));
    EXPECT_EQ(f.Length(), 2);
    EXPECT_EQ(f.MessageTime().Ticks(), 1u);  // its one data byte, not the time before it
    EXPECT_EQ(f.GetParam(kParChannel), 0);
    EXPECT_EQ(f.GetParam(kParParametric), 0);
}

// A file cut at every length delivers exactly the whole messages before the cut.
TEST(DispFile, CutAtEveryLengthReadsWholeMessagesOnly) {
    const SampleFile s;
    // Includes both ends: cut 0 is an empty file and the last cut is the whole one.
    for (std::size_t cut = 0; cut <= s.bytes.size(); ++cut) {
        const std::vector<std::uint8_t> part(s.bytes.v.begin(), s.bytes.v.begin() + static_cast<long>(cut));
        // A message is whole when its end lies at or before the cut, so a cut exactly between two
        // messages keeps the first.
        std::size_t whole = 0;
        while (whole < s.ends.size() && s.ends[whole] <= cut) ++whole;
        MemFile mem(part);
        LDFile f(mem.get());
        EXPECT_EQ(f.CountRecords(), static_cast<int>(whole)) << cut;
        EXPECT_EQ(ReadIds(f).size(), whole) << cut;
        EXPECT_FALSE(f.ReadNext()) << cut;
        // Holds even when the last whole message was a hit: a failed read leaves no current
        // message of that kind.
        EXPECT_FALSE(f.IsHit()) << cut;  // nothing of a partial message is delivered
    }
}

// --- event classification --------------------------------------------------------------------------

struct ClassifyCase {
    const char* name;
    // All in ticks: lastTime before the call, the two windows and the message's own time.
    std::uint64_t last, mpt, lockout, t;
    int result;
    std::uint64_t lastAfter;
};

class DispClassify : public testing::TestWithParam<ClassifyCase> {};

// Both windows are measured from lastTime and include their bounds. Result 1 lies within the
// first, 2 past it but within the lockout, and 0 past both. Only 0 moves lastTime to the message,
// so a series of close messages does not stretch the windows.
TEST_P(DispClassify, ComparesMessageTimeWithWindows) {
    const ClassifyCase& c = GetParam();
    const Bytes file = TimeMsg(128, c.t);
    MemFile mem(file.v);
    LDFile f(mem.get());
    f.SetTimeWindows(AETime::FromTicks(c.mpt), AETime::FromTicks(c.lockout));
    f.lastTime = AETime::FromTicks(c.last);
    f.SeekFirstRecord();
    ASSERT_TRUE(f.ReadNext());
    EXPECT_EQ(f.ClassifyTime(), c.result);
    EXPECT_EQ(f.lastTime.Ticks(), c.lastAfter);
}

// With last 1000 and windows of 800 and 4000, times up to 1800 give 1, up to 5000 give 2, and 5001
// gives 0. When the lockout equals the first window, result 2 cannot occur. HighWord has a
// distance whose low 32 bits are all zero, so a comparison cut to 32 bits would wrongly give 1.
INSTANTIATE_TEST_SUITE_P(
    Bounds, DispClassify,
    testing::Values(ClassifyCase{"Same", 1000, 800, 4000, 1000, 1, 1000},
                    ClassifyCase{"AtMpt", 1000, 800, 4000, 1800, 1, 1000},
                    ClassifyCase{"PastMpt", 1000, 800, 4000, 1801, 2, 1000},
                    ClassifyCase{"AtLockout", 1000, 800, 4000, 5000, 2, 1000},
                    ClassifyCase{"PastLockout", 1000, 800, 4000, 5001, 0, 5001},
                    ClassifyCase{"PastMptNoLockout", 1000, 800, 800, 1801, 0, 1801},
                    ClassifyCase{"HighWord", 0, 0, 0, 0x1'0000'0000ull, 0, 0x1'0000'0000ull}),
    CaseName);

// One tick before lastTime is enough to throw. The exception carries the time of the offending
// message, 999, not the time it was compared with.
TEST(DispClassifyBackwards, Throws2001) {
    const Bytes file = ConverterHit(999, 1, 0, 0, 0, 0, 0, 0, 0);
    MemFile mem(file.v);
    LDFile f(mem.get());
    f.lastTime = AETime::FromTicks(1000);
    f.SeekFirstRecord();
    ASSERT_TRUE(f.ReadNext());
    try {
        f.ClassifyTime();
        FAIL() << "no exception";
    } catch (const ELMData& e) {
        EXPECT_EQ(e.code, 2001);
        EXPECT_EQ(e.time, AETime::FromTicks(999));
    }
}

// --- writing -----------------------------------------------------------------------------------------

TEST(DispWrite, CopyReproducesFileByteForByte) {
    const SampleFile s;
    test::TempDir dir;
    const std::string path = dir.File("copy.dta");
    MemFile mem(s.bytes.v);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    {
        LDFile reader(mem.get());
        LDFile writer(out);
        reader.SeekFirstRecord();
        writer.SeekFirstRecord();
        while (reader.ReadNext()) writer.Append(reader);
        writer.Finish();
        // Read back while the stream is still open, so bytes left in a buffer of the writer or of
        // stdio would be missing.
        EXPECT_EQ(test::ReadFile(path), s.bytes.v);  // all bytes reached the file by Finish
        EXPECT_EQ(writer.recordsWritten, 9);
        // Time-bearing messages: the hits at 1 s and 1.75 s, the stop at 2 s.
        EXPECT_EQ(writer.firstTime, AETime::FromTicks(4'000'000));
        // The abort carries 9,000,000 ticks but does not count as time-bearing, so the stop
        // remains the last.
        EXPECT_EQ(writer.lastTime, AETime::FromTicks(8'000'000));
        EXPECT_EQ(writer.appendTime, AETime::FromTicks(8'000'000));
        EXPECT_EQ(std::ferror(out), 0);
    }
    // The caller opened the stream and closes it, after the inner block has ended the writer that
    // uses it.
    std::fclose(out);
}

// A source of another format is refused with an exception, and the refused calls must leave no
// trace: 9 messages less 2 hits gives 7 written, and the file is exactly those bytes.
TEST(DispWrite, SkipsRecordsAndRefusesForeignSource) {
    const SampleFile s;
    test::TempDir dir;
    const std::string path = dir.File("part.dta");
    MemFile mem(s.bytes.v);
    MemFile spartanBytes(Bytes{}.zeros(512 + 32).v);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    {
        LDFile reader(mem.get());
        LDFile writer(out);
        SDFile spartan(spartanBytes.get());
        spartan.SeekFirstRecord();
        // Gives the foreign reader a current record, so that the refusal comes from its format and
        // not from having nothing to copy.
        ASSERT_TRUE(spartan.ReadNext());
        writer.SeekFirstRecord();
        reader.SeekFirstRecord();
        while (reader.ReadNext()) {
            if (!reader.IsHit()) writer.Append(reader);
            EXPECT_THROW(writer.Append(spartan), std::invalid_argument);
        }
        writer.Finish();
        EXPECT_EQ(writer.recordsWritten, 7);
    }
    std::fclose(out);
    Bytes expected;
    std::size_t start = 0;
    // Rebuilds the expected file without messages 2 and 5, the two hits. The start moves on for
    // skipped messages too, or the next one kept would bring the hit's bytes along.
    for (std::size_t i = 0; i < s.ends.size(); ++i) {
        if (i != 2 && i != 5) expected.v.insert(expected.v.end(), s.bytes.v.begin() + static_cast<long>(start), s.bytes.v.begin() + static_cast<long>(s.ends[i]));
        start = s.ends[i];
    }
    EXPECT_EQ(test::ReadFile(path), expected.v);
}

// A stream that refuses every write: the error stays visible to the caller after Finish.
TEST(DispWrite, FailingStreamReportsError) {
    // fopencookie is a GNU extension that builds a stream on callbacks. Only the write callback is
    // set; the zeroed rest stay null.
    cookie_io_functions_t refuse{};
    refuse.write = [](void*, const char*, size_t) -> ssize_t { return -1; };
    std::FILE* out = fopencookie(nullptr, "w", refuse);
    ASSERT_NE(out, nullptr);
    const SampleFile s;
    MemFile mem(s.bytes.v);
    {
        LDFile reader(mem.get());
        LDFile writer(out);
        reader.SeekFirstRecord();
        while (reader.ReadNext()) writer.Append(reader);
        // stdio may hold the bytes back until a flush, so the error is certain to show only after
        // this. Finish does not throw; the caller has to ask ferror or FlushWrites.
        writer.Finish();
        EXPECT_NE(std::ferror(out), 0);
        EXPECT_FALSE(writer.FlushWrites());
    }
    std::fclose(out);
}

TEST(DispNames, ChidTable) {
    EXPECT_STREQ(LDFile::ChidName(2), "Counts to Peak");
    EXPECT_STREQ(LDFile::ChidShortName(21), "AbsEn");
    EXPECT_STREQ(LDFile::ChidName(22), "");
    // The sum of all widths guards the table: one wrong width would shift every feature behind it
    // in a hit. The range includes 0 and 22, and numbers without a feature add nothing.
    int total = 0;
    for (int chid = 0; chid <= 22; ++chid) total += LDFile::ChidWidth(chid);
    EXPECT_EQ(total, 44);
}

TEST(DispList, ListsChosenParametersUpToEndOfData) {
    const Bytes file = Bytes{SetupMsg({HitDef(kConverterChids, {1})})}
                           .append(ConverterHit(4'000'000, 3, 10, 2, 20, 30, 400, 60, 2100))
                           .append(TimeMsg(15, 0))
                           .append(TimeMsg(129, 0));
    MemFile mem(file.v);
    LDFile f(mem.get());
    f.SeekFirstRecord();
    ASSERT_TRUE(f.ReadNext());
    ASSERT_TRUE(f.ReadNext());
    std::ostringstream line;
    f.ListRecord(line, kParTime | kParChannel | kParAmplitude);
    // The first column is the message ID, 1 for a hit, followed by the chosen parameters with tabs
    // between them.
    EXPECT_EQ(line.str(), "1\t1\t3\t60\n");
    std::ostringstream all;
    f.ListAll(all, kParChannel);
    // The first line is left out of the comparison. The abort, ID 15, is still listed, but the
    // stop after it is not.
    EXPECT_EQ(all.str().substr(all.str().find('\n') + 1), "1\t3\n15\t0\n");
}

}  // namespace
}  // namespace ae
