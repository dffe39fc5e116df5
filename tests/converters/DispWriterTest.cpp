// DiSP records of the converters, byte for byte, and the acquisition-parameter check.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "TestBytes.h"
#include "converters/DispWriter.h"

namespace ae {
namespace {

using test::Bytes;
using ByteVec = std::vector<std::uint8_t>;

// Runs a writer function into a memory-backed temporary file and returns its bytes.
template <typename Fn>
ByteVec Written(Fn&& fn) {
    std::FILE* f = std::tmpfile();
    {
        // The writer lives in its own scope so that it is destroyed before the file is measured;
        // whatever its destructor still puts out is counted.
        BlockIO out(f);
        fn(out);
    }
    std::fflush(f);
    // The position after the last write serves as the length, so this must come before rewind.
    const long n = std::ftell(f);
    ByteVec bytes(static_cast<std::size_t>(n));
    std::rewind(f);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    return bytes;
}

// The records return their bytes as vectors or as fixed arrays; both overloads turn them into one
// type that a RecordCase can hold and compare.
ByteVec Of(const std::vector<std::uint8_t>& v) { return v; }
template <std::size_t N>
ByteVec Of(const std::array<std::uint8_t, N>& a) { return ByteVec(a.begin(), a.end()); }

struct RecordCase {
    const char* name;
    ByteVec actual;
    Bytes expected;
};

TEST(DispRecords, EachRecordByteForByte) {
    Bytes channels;
    for (unsigned ch = 1; ch <= 64; ++ch) channels.u8(ch);
    EDHit::Values v;
    // A tick is a quarter of a microsecond: 2.5 s gives 10,000,000 ticks here, and 10 us gives 40
    // in the resume case.
    v.timeSeconds = 2.5;
    v.channel = 3.9;
    // 70000 does not fit in 16 bits and is wrapped, not clamped: 70000 - 65536 = 4464 is stored.
    v.riseTime = 70000.7;  // keeps the low 16 bits
    v.countsToPeak = 5;
    v.counts = 1234;
    // -2.5 becomes -2, whose low 16 bits are 0xFFFE.
    v.energy = -2.5;  // truncated toward zero, then its low bits
    v.duration = 123456.9;
    v.amplitude = 61.99;
    v.asl = 0;
    v.threshold = 50;
    v.parametric = 0;
    // The leading word of a record counts the ID and the body but not itself. For the product
    // record that is 1 ID byte, 1 zero byte, 2 bytes for 200 and 2 of text, so 6; for the channel
    // list it is 1 + 2 + 64 = 67.
    const RecordCase cases[] = {
        {"product", Of(EDProdDef("AB").Bytes()), Bytes{}.le16(6).u8(41).u8(0).le16(200).text("AB")},
        {"comment", Of(EDComment(7, "obj").Bytes()), Bytes{}.le16(4).u8(7).text("obj")},
        {"empty comment", Of(EDComment(7, "").Bytes()), Bytes{}.le16(1).u8(7)},
        {"id", Of(EDIdRecord(100).Bytes()), Bytes{}.le16(1).u8(100)},
        {"value", Of(EDValueRecord(27, 1000).Bytes()), Bytes{}.le16(3).u8(27).le16(1000)},
        {"fixed", Of(EDFixedRecord().Bytes()), Bytes{}.le16(5).u8(6).u8(0).u8(1).u8(1).u8(17)},
        {"channel list", Of(EDChannelList().Bytes()),
         Bytes{}.le16(67).u8(106).u8(1).u8(32).append(channels)},
        {"hit definition", Of(EDHitDef().Bytes()),
         Bytes{}.le16(12).u8(5).u8(8).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(8).u8(10).u8(1).u8(1)},
        {"time", Of(EDTimeRecord(128, AETime::FromTicks(0x123456789AULL)).Bytes()),
         Bytes{}.le16(7).u8(128).aeTime(0x123456789AULL)},
        {"resume at 10 us", Of(EDTimeRecord::FromSeconds(128, 0.00001).Bytes()),
         Bytes{}.le16(7).u8(128).aeTime(40)},
        {"hit from values", Of(EDHit::FromValues(v).Bytes()),
         Bytes{}.le16(26).u8(1).aeTime(10'000'000).u8(3).le16(70000 & 0xFFFF).le16(5).le16(1234)
             .le16(0xFFFE).le32(123456).u8(61).u8(0).u8(50).u8(1).le16(0)},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run names each record that differs.
    for (const RecordCase& c : cases) {
        EXPECT_EQ(c.actual, c.expected.v) << c.name;
    }
}

TEST(DispRecords, TwoAndAHalfSecondsAreTenMillionTicks) {
    EDHit::Values v;
    v.timeSeconds = 2.5;
    const auto b = EDHit::FromValues(v).Bytes();
    // The time follows the 2 length bytes and the ID, so it fills bytes 3 to 8, low byte first:
    // 10,000,000 is 0x989680.
    EXPECT_EQ(ByteVec(b.begin() + 3, b.begin() + 9), (ByteVec{0x80, 0x96, 0x98, 0, 0, 0}));
}

TEST(DispRecords, UndefinedValuesBecomeZero) {
    EDHit::Values v;
    // Converting an infinity, a NaN or a double beyond the target's range to an integer is
    // undefined in C++, so the writer has to catch these values before the cast. 1e30 is finite
    // but far too large for the 32-bit duration, and it gives 0 where the smaller 70000.7 of the
    // rise time is wrapped.
    v.energy = -std::numeric_limits<double>::infinity();
    v.amplitude = std::numeric_limits<double>::quiet_NaN();
    v.duration = 1e30;
    const auto b = EDHit::FromValues(v).Bytes();
    // Offsets in the finished hit: energy at 16, duration at 18, amplitude at 22, counted from the
    // length word.
    EXPECT_EQ(le16(&b[16]), 0);
    EXPECT_EQ(b[22], 0);
    EXPECT_EQ(le32(&b[18]), 0u);
}

TEST(DispRecords, ProductTextOfTheALineConverter) {
    const std::string text = "DiSP (r) Location Version\r\nVersion E1.30\r\n";
    // The length word must be 1 + 1 + 2 + 42 = 46, and the whole record is 2 bytes longer. A
    // change to the text changes all three numbers.
    ASSERT_EQ(text.size(), 42u);
    EDProdDef rec(text);
    EXPECT_EQ(le16(rec.Bytes().data()), 46);
    EXPECT_EQ(rec.Bytes().size(), 48u);
}

TEST(DispRecords, SpartanHitAndTimeMarksAreCopied) {
    std::array<std::uint8_t, 32> rec{};
    // Each byte gets a value of its own, from 0xA0 up to 0xBF, so a field copied from the wrong
    // offset shows in the comparison.
    for (std::size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<std::uint8_t>(0xA0 + i);
    rec[0] = 1;
    const auto hit = EDHit::FromSpartan(rec.data()).Bytes();
    // The hit is not one straight copy: source bytes 8 to 11 are left out, and the parametric
    // number 1 is inserted before the last two bytes.
    const Bytes expected = Bytes{}.le16(26).u8(1)
        .u8(0xA1).u8(0xA2).u8(0xA3).u8(0xA4).u8(0xA5).u8(0xA6)   // time: bytes 1–6
        .u8(0xA7)                                                 // channel
        .u8(0xAC).u8(0xAD).u8(0xAE).u8(0xAF).u8(0xB0).u8(0xB1)   // rise, counts to peak, counts
        .u8(0xB2).u8(0xB3)                                        // energy
        .u8(0xB4).u8(0xB5).u8(0xB6).u8(0xB7)                      // duration
        .u8(0xB8).u8(0xB9).u8(0xBA)                               // amplitude, ASL (RMS), threshold
        .u8(1).u8(0xBB).u8(0xBC);                                 // parametric 1, raw value
    EXPECT_EQ(ByteVec(hit.begin(), hit.end()), expected.v);

    struct MarkCase { std::uint8_t code; bool written; };
    for (MarkCase c : {MarkCase{128, true}, {129, true}, {130, true}, {1, false}, {2, false},
                       {7, false}, {16, false}, {131, false}, {0, false}}) {
        rec[0] = c.code;
        // The mark starts with ID 0 and is filled through the reference, so a written record
        // proves that the ID came from the record code. Codes next to the range, such as 131, must
        // be refused.
        EDTimeRecord mark(0, {});
        ASSERT_EQ(SpartanTimeRecord(rec.data(), mark), c.written) << int(c.code);
        if (c.written) {
            EXPECT_EQ(ByteVec(mark.Bytes().begin(), mark.Bytes().end()),
                      (Bytes{}.le16(7).u8(c.code).u8(0xA1).u8(0xA2).u8(0xA3).u8(0xA4).u8(0xA5).u8(0xA6).v));
        }
    }
}

// The long fields are the parameters as given, the words what the record stores. HDT and HLT are
// stored as half their value, so 1001 gives 500 and 21 gives 10, while PDT is stored unchanged.
struct SetupCase {
    long hdt, hlt, pdt;
    std::uint16_t hdtWord, hltWord, pdtWord;
};
class ChannelSetup : public testing::TestWithParam<SetupCase> {};

TEST_P(ChannelSetup, HalvesHdtAndHltOnly) {
    const SetupCase c = GetParam();
    AcquisitionParams p;
    p.gain = 23;
    p.threshold = 50;
    p.hdt = c.hdt;
    p.hlt = c.hlt;
    p.pdt = c.pdt;
    const ByteVec bytes = Written([&](BlockIO& out) { WriteChannelSetup(out, 7, p); });
    // IDs 22 to 26 carry threshold, gain, HDT, HLT and PDT in that order. The first two hold one
    // byte after the channel (length 3), the others a word (length 4).
    const Bytes expected = Bytes{}.le16(3).u8(22).u8(7).u8(50).le16(3).u8(23).u8(7).u8(23)
        .le16(4).u8(24).u8(7).le16(c.hdtWord).le16(4).u8(25).u8(7).le16(c.hltWord)
        .le16(4).u8(26).u8(7).le16(c.pdtWord);
    EXPECT_EQ(bytes, expected.v);
}

INSTANTIATE_TEST_SUITE_P(Writer, ChannelSetup, testing::Values(
    SetupCase{400, 200, 200, 200, 100, 200},      // the window's defaults
    SetupCase{1001, 21, 10, 500, 10, 10},         // halves truncate
    SetupCase{65534, 65534, 65534, 32767, 32767, 65534}),
    test::NamedBy([](const SetupCase& c) {
        return "hdt " + std::to_string(c.hdt) + " hlt " + std::to_string(c.hlt) + " pdt " + std::to_string(c.pdt);
    }));

// The setup block: its records in order, one per (ID, length) entry.
std::vector<std::pair<int, int>> SetupRecords(const ByteVec& b) {
    std::vector<std::pair<int, int>> ids;
    // The records start after 6 bytes: the block's length word, ID 42, a zero byte and the word
    // 200. Each step skips a length word and the bytes it counts.
    for (std::size_t c = 6; c + 2 <= b.size();) {
        const int len = le16(&b[c]);
        ids.emplace_back(b[c + 2], len);
        c += 2 + static_cast<std::size_t>(len);
    }
    return ids;
}

TEST(SetupBlock, LengthAndOrderWithAndWithoutChannelList) {
    const AcquisitionParams p;
    const ByteVec with = Written([&](BlockIO& out) { WriteSetupBlock(out, p, true); });
    const ByteVec without = Written([&](BlockIO& out) { WriteSetupBlock(out, p, false); });
    // The channel list adds its 67 counted bytes and the 2 bytes of its length word.
    EXPECT_EQ(with.size(), without.size() + 67 + 2);
    for (const ByteVec* b : {&with, &without}) {
        ASSERT_GE(b->size(), 6u);
        EXPECT_EQ(le16(b->data()), b->size() - 2);  // from the ID 42 to the end of record 101
        EXPECT_EQ((*b)[2], 42);
        EXPECT_EQ((*b)[3], 0);
        EXPECT_EQ(le16(&(*b)[4]), 200);
    }
    EXPECT_EQ(without.size(), 1840u);  // 6 + 3 + 3 × 5 + 14 + 7 + 64 × 28 + 3

    const auto records = SetupRecords(with);
    // Seven leading records, five for each of the 64 channels and the closing record 101 make 328.
    ASSERT_EQ(records.size(), 7u + 64 * 5 + 1);
    const std::vector<std::pair<int, int>> head = {{100, 1}, {27, 3}, {102, 3}, {133, 3},
                                                   {5, 12},  {6, 5},  {106, 67}};
    EXPECT_EQ(std::vector(records.begin(), records.begin() + 7), head);
    EXPECT_EQ(records.back(), (std::pair<int, int>{101, 1}));
    for (int ch = 0; ch < 64; ++ch) {
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(records[7 + ch * 5 + k].first, 22 + k);
        }
    }
    // Channels 1 to 64 carry the same defaults: threshold 50, gain 23, HDT 200, HLT 100, PDT 200.
    const std::size_t ch64 = with.size() - 3 - 28;
    EXPECT_EQ(ByteVec(with.begin() + static_cast<std::ptrdiff_t>(ch64), with.end() - 3),
              (Bytes{}.le16(3).u8(22).u8(64).u8(50).le16(3).u8(23).u8(64).u8(23)
                   .le16(4).u8(24).u8(64).le16(200).le16(4).u8(25).u8(64).le16(100)
                   .le16(4).u8(26).u8(64).le16(200).v));
}

// The braces fill the parameters in the order gain, threshold, PDT, HDT, HLT, which differs from
// the order of the checks, where HDT comes before PDT.
struct CheckCase {
    AcquisitionParams p;
    const char* message;  // nullptr: passes
};
class ParamCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(ParamCheck, FirstFailingCheckWins) {
    const CheckCase& c = GetParam();
    if (!c.message) {
        EXPECT_NO_THROW(CheckAcquisitionParams(c.p));
        return;
    }
    try {
        CheckAcquisitionParams(c.p);
        // Reached only when nothing was thrown; without it a check that lets a bad value through
        // would pass the test.
        FAIL() << "no error for " << c.message;
    } catch (const EDError& e) {
        EXPECT_STREQ(e.what(), c.message);
    }
}

constexpr const char* kGain = "Gain must be between 1 and 99";
constexpr const char* kTh = "Threshold must be between 10 and 99";
constexpr const char* kHdt = "HDT must be between 20 and 65534";
constexpr const char* kPdt = "PDT must be between 10 and 65534";
constexpr const char* kHlt = "HLT must be between 20 and 65534";

// The limits themselves pass and their neighbours fail: gain 1 and 99 are accepted, 0 and 100 are
// not, and 65535 is already too large for the three timing values.
INSTANTIATE_TEST_SUITE_P(Writer, ParamCheck, testing::Values(
    CheckCase{{23, 50, 200, 400, 200}, nullptr},
    CheckCase{{1, 10, 10, 20, 20}, nullptr},
    CheckCase{{99, 99, 65534, 65534, 65534}, nullptr},
    CheckCase{{0, 50, 200, 400, 200}, kGain},
    CheckCase{{100, 50, 200, 400, 200}, kGain},
    CheckCase{{23, 9, 200, 400, 200}, kTh},
    CheckCase{{23, 100, 200, 400, 200}, kTh},
    CheckCase{{23, 50, 200, 19, 200}, kHdt},
    CheckCase{{23, 50, 200, 65535, 200}, kHdt},
    CheckCase{{23, 50, 9, 400, 200}, kPdt},
    CheckCase{{23, 50, 65535, 400, 200}, kPdt},
    CheckCase{{23, 50, 200, 400, 19}, kHlt},
    CheckCase{{23, 50, 200, 400, 65535}, kHlt},
    // Order: gain, threshold, HDT, PDT, HLT.
    CheckCase{{0, 0, 0, 0, 0}, kGain},
    CheckCase{{23, 0, 0, 0, 0}, kTh},
    CheckCase{{23, 50, 0, 0, 0}, kHdt},
    CheckCase{{23, 50, 0, 400, 0}, kPdt}),
    test::NamedBy([](const CheckCase& c) {
        // GoogleTest needs a different name for each case of a suite, so all five values go into
        // it.
        return "gain " + std::to_string(c.p.gain) + " threshold " + std::to_string(c.p.threshold) + " pdt " +
               std::to_string(c.p.pdt) + " hdt " + std::to_string(c.p.hdt) + " hlt " + std::to_string(c.p.hlt);
    }));

}  // namespace
}  // namespace ae
