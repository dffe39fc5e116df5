// Format tests, the text test, extensions, the time axis end and the record listing.
#include <gtest/gtest.h>

#include <sstream>

#include "TestBytes.h"
#include "datafiles/DataFormats.h"
#include "datafiles/LMDataSet.h"

namespace ae {
namespace {

using test::Bytes;
using test::MemFile;

// Builds small file heads in memory, each with just the bytes a format's signature test looks at,
// and checks which format detection picks from them. The same heads, altered by a byte or overlaid
// on each other, show refusals and the effect of the order in which formats are tried. The format
// table is then checked for rows that lack a part its flags call for. The remaining tests stand
// alone and pin exact results of the extension check, the time axis end, the 48-bit time, the
// listing columns, parameter lookup and the load errors.
Bytes AlineHead(std::size_t markOffset, std::uint32_t mark) {
    Bytes b;
    b.zeros(12).le32(0xAA01).zeros(markOffset - 16).le32(mark).zeros(64);
    return b;
}

// The label length lands at offset 46 and the 40 label bytes at 47 to 86, so the padding of 512 -
// 87 makes the head exactly 512 bytes. Changing any earlier field's width shifts the ones after
// it.
Bytes SpartanHead(unsigned labelLength = 10) {
    Bytes b;
    b.zeros(20).text("09/30/26 12:00:00").zeros(3).text("v3.10 ").u8(labelLength);
    b.text(std::string(40, 'L')).zeros(512 - 87);
    b.v[100] = 0xFF;  // a binary byte: the header as a whole is not text
    return b;
}

// The length counts everything after its own two bytes: ID, zero, 16-bit number, product and
// closing zero. For "DiSP 4.2" that is 8 + 5 = 13.
Bytes DispHead(const std::string& product = "DiSP 4.2") {
    Bytes b;
    const auto length = static_cast<unsigned>(product.size() + 5);
    b.le16(length).u8(41).u8(0).le16(420).text(product).u8(0);
    return b;
}

// A zero byte passes after other text but not in first place. A count of zero or less gives true
// without regard to the bytes, which is why the array with 0x80 passes here.
TEST(TextTest, BytesThatCountAsText) {
    const std::uint8_t ok[] = {'A', ' ', '~', 9, 13, 0};
    EXPECT_TRUE(IsText(ok, 6));
    const std::uint8_t leadingZero[] = {0, 'A'};
    EXPECT_FALSE(IsText(leadingZero, 2));
    const std::uint8_t high[] = {'A', 0x80};
    EXPECT_FALSE(IsText(high, 2));
    const std::uint8_t control[] = {'A', 8};
    EXPECT_FALSE(IsText(control, 2));
    EXPECT_TRUE(IsText(high, 0));
    EXPECT_TRUE(IsText(high, -3));
}

struct DetectCase {
    const char* name;
    Bytes bytes;
    std::optional<std::int32_t> type;
};

class Detection : public testing::TestWithParam<DetectCase> {};

TEST_P(Detection, PicksTheFirstMatchingFormatAndRestoresThePosition) {
    MemFile f(GetParam().bytes.v);
    // Starts away from offset 0, so a detector that merely rewound the file would be caught. The
    // position is read back rather than taken as 3, whatever the seek did on the empty case.
    std::fseek(f.get(), 3, SEEK_SET);
    const long before = std::ftell(f.get());
    EXPECT_EQ(DetectDataType(f.get()), GetParam().type);
    EXPECT_EQ(std::ftell(f.get()), before);
}

Bytes Both() {
    // Both A-Line signatures: the ISA test comes first.
    Bytes b = AlineHead(3844, 0x1313CFCF);
    // The ISA head ends at 3844 + 4 + 64 = 3912 bytes, so it must grow before the second mark can
    // be stored at 3960.
    b.zeros(200);
    putLE32(&b.v[3960], 0x1515CFCF);
    return b;
}

Bytes SpartanLabel(unsigned n) { return SpartanHead(n); }

// The refused cases miss by little: a mark off by one bit, label lengths 0 and 41 around a 40-byte
// field, a message claiming 60 bytes with 5 present. The literal "\x01" "AB" is split because the
// hex escape would otherwise take in A and B.
INSTANTIATE_TEST_SUITE_P(
    Formats, Detection,
    testing::Values(DetectCase{"isa", AlineHead(3844, 0x1313CFCF), kDataAlineIsa},
                    DetectCase{"pci", AlineHead(3960, 0x1515CFCF), kDataAlinePci},
                    DetectCase{"isaFirst", Both(), kDataAlineIsa},
                    DetectCase{"pciWrongMark", AlineHead(3960, 0x1515CFCE), std::nullopt},
                    DetectCase{"spartan", SpartanHead(), kDataSpartan3000},
                    DetectCase{"spartanLabel0", SpartanLabel(0), std::nullopt},
                    DetectCase{"spartanLabel41", SpartanLabel(41), std::nullopt},
                    DetectCase{"disp", DispHead(), kDataDisp},
                    DetectCase{"dispBinaryProduct", DispHead(std::string("\x01" "AB", 3)), std::nullopt},
                    DetectCase{"dispShort", Bytes{}.le16(60).u8(41).u8(0).text("abc"), std::nullopt},
                    DetectCase{"dispLength3", Bytes{}.le16(3).u8(41).u8(0).zeros(8), std::nullopt},
                    DetectCase{"empty", Bytes{}, std::nullopt},
                    DetectCase{"text", Bytes{}.text(std::string(600, 'x')), std::nullopt}),
    test::CaseName);

// The filter tests only the formats it can write: an A-Line ISA file is known to the loader
// but not to the filter, and a file passing several tests goes to the first of each order.
TEST(Detection, EachOrderFindsItsOwnFormats) {
    struct Case {
        Bytes bytes;
        std::optional<std::int32_t> load, filter;
    };
    // Bytes 20 to 86 lie between the two A-Line marks, at 12 and 3960, so the copy adds the
    // Spartan fields without disturbing them. The load order then answers PCI and the filter order
    // Spartan.
    Bytes pciAlsoSpartan = AlineHead(3960, 0x1515CFCF);
    const Bytes spartan = SpartanHead();
    std::copy(spartan.v.begin() + 20, spartan.v.begin() + 87, pciAlsoSpartan.v.begin() + 20);
    const std::vector<Case> cases{{AlineHead(3844, 0x1313CFCF), kDataAlineIsa, std::nullopt},
                                  {AlineHead(3960, 0x1515CFCF), kDataAlinePci, kDataAlinePci},
                                  {pciAlsoSpartan, kDataAlinePci, kDataSpartan3000},
                                  {DispHead(), kDataDisp, kDataDisp}};
    for (const Case& c : cases) {
        MemFile f(c.bytes.v);
        EXPECT_EQ(DetectDataType(f.get(), kLoadOrder), c.load);
        EXPECT_EQ(DetectDataType(f.get(), kFilterOrder), c.filter);
    }
}

// What a row promises, its classes keep: savable and filterable formats have a signature, a
// reader and a writer; the orders name known, detectable types only.
TEST(Detection, FormatTableRowsAreWhole) {
    for (const DataFormat& f : DataFormats()) {
        SCOPED_TRACE(f.name);
        // Comparing addresses also catches a type listed twice, since the lookup can return only
        // one of the two rows.
        EXPECT_EQ(FindDataFormat(f.type), &f);
        EXPECT_STREQ(DataTypeName(f.type), f.name);
        if (f.savable || f.filterable) {
            EXPECT_TRUE(f.signature && f.makeReader && f.makeWriter);
        }
    }
    for (std::int32_t t : kLoadOrder) EXPECT_TRUE(FindDataFormat(t) && FindDataFormat(t)->signature);
    for (std::int32_t t : kFilterOrder) EXPECT_TRUE(FindDataFormat(t) && FindDataFormat(t)->filterable);
    EXPECT_STREQ(DataTypeName(99), "Unknown File Type");
}

// Both edits are needed: a leading zero or the 0xFF byte would each stop the header from counting
// as text.
TEST(Detection, SpartanHeaderOfTextIsNotSpartan) {
    Bytes b = SpartanHead();
    b.v[0] = 'S';  // no leading zero either: every byte is text
    b.v[100] = 'x';
    MemFile f(b.v);
    EXPECT_FALSE(IsSpartan3000File(f.get()));
}

// Case is ignored, the extension must match whole, and a dot in a directory name does not count.
TEST(Extensions, RegisteredDataFileExtensions) {
    for (const char* yes : {"a.dta", "b.Ald", "C:\\x\\y.DTT", "d.sda", "e.sdt", "f.lda", "g.ldt"}) {
        EXPECT_TRUE(IsDataFileExtension(yes)) << yes;
    }
    for (const char* no : {"a.aln", "noext", "dir.dta/file", "a.dtax", ""}) {
        EXPECT_FALSE(IsDataFileExtension(no)) << no;
    }
}

// The end lies strictly above the value: 37 gives 38 and 220 gives 230. Below 1 the step is that
// of the first nonzero digit, so 0.873 gives 0.9 and 0.05 gives 0.06. Zero and negative times give
// 1.
TEST(TimeAxis, RaisedToTwoSignificantDigits) {
    // Exactly the decimal end: the pages truncate it to whole seconds.
    const struct {
        double maxTime, end;
    } cases[] = {{1234.5, 1300}, {0.873, 0.9}, {37, 38},      {0, 1},          {-5, 1},
                 {229.6, 230},   {220, 230},   {409.5, 410},   {450.2, 460},    {400020, 410000},
                 {0.408, 0.5},   {290, 300},   {1000, 1100},   {99.95, 100},    {0.05, 0.06}};
    for (const auto& c : cases) EXPECT_EQ(TimeAxisEnd(c.maxTime), c.end) << c.maxTime;
}

// 4,000,000 is 0x3D0900, which splits into 0x003D and 0x0900. The last comparison has the larger
// low word on the smaller time, so the high words must decide first.
TEST(AETimeTest, OneSecondIsFourMillionTicks) {
    const AETime t = AETime::FromSeconds(1.0);
    EXPECT_EQ(t.lo, 0x0900);
    EXPECT_EQ(t.mid, 0x003D);
    EXPECT_EQ(t.hi, 0);
    EXPECT_EQ(t.Seconds(), 1.0L);
    std::uint8_t b[6];
    AETime::FromTicks(0x123456789ABCull).ToBytes(b);
    EXPECT_EQ(AETime::FromBytes(b).Ticks(), 0x123456789ABCull);
    EXPECT_LT(AETime::FromTicks(0xFFFF), AETime::FromTicks(0x10000));
}

TEST(Listing, ColumnsInFixedOrderWhateverTheBits) {
    LMShortHit h;
    h.kind = kHit;
    h.time = AETime::FromSeconds(1.5);
    h.channel = 3;
    h.riseTime = 12;
    h.counts = 20;
    h.duration = 400;
    h.energy = 7;
    h.amplitude = 61;
    h.parametric = 2.5f;
    const std::uint32_t all = kParParametric | kParFrequency | kParAmplitude | kParEnergy |
                              kParDuration | kParCounts | kParRiseTime | kParChannel | kParTime;
    std::ostringstream head, line;
    h.ListHeader(head, all);
    h.ListLine(line, all);
    EXPECT_EQ(head.str(), "   Time (sec.) Chn  Rise Count  Durat  Ener Amp   Freq     Prm");
    EXPECT_EQ(line.str(), "     1.5000000   3    12    20    400     7  61   50.0    2.50");
    h.duration = 0;
    std::ostringstream zero;
    h.ListLine(zero, kParFrequency);
    EXPECT_EQ(zero.str(), "    0.0");
}

TEST(Params, ValuesByCode) {
    LMShortHit h;
    h.counts = 30;
    h.duration = 0;
    h.countsToPeak = 4;
    // Each hit counts as one here, whatever its counts field holds.
    EXPECT_EQ(h.Param(kParCount), 1);
    EXPECT_EQ(h.Param(kParFrequency), 0);  // duration 0
    EXPECT_EQ(h.Param(kParCountsToPeak), 0);  // readers only
    h.duration = 300;
    EXPECT_DOUBLE_EQ(h.Param(kParFrequency), 100);
    EXPECT_EQ(h.Param(12345), 0);
}

TEST(DataSetErrors, MissingAndUnknownFiles) {
    test::TempDir dir;
    LMDataSet ds;
    try {
        LoadDataSet(ds, dir.File("none.dta"));
        // Reached only if nothing was thrown; FAIL then leaves the test at once.
        FAIL();
    } catch (const EDataFileText& e) {
        EXPECT_STREQ(e.what(), "Data file doesn't exist");
    }
    test::WriteFile(dir.File("junk.dta"), std::vector<std::uint8_t>(100, 'x'));
    try {
        LoadDataSet(ds, dir.File("junk.dta"));
        FAIL();
    } catch (const EDataFileText& e) {
        EXPECT_STREQ(e.what(), "Unknown data type..");
    }
    EXPECT_FALSE(ds.IsLoaded());
    EXPECT_THROW(DescribeDataFile(dir.File("junk.dta")), EDataFileText);
    EXPECT_THROW(LoadDataSet(ds, dir.path().string()), EDataFileText);
}

}  // namespace
}  // namespace ae
