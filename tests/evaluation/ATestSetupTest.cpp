/*
 * Checks how ATestSetup is read from and written to INI text, along with the helpers that parse
 * and format its numbers and build its default path. Most tests write a small file into a
 * temporary folder, load it, and compare the fields with the defaults or with the values in the
 * text. Save is checked against exact file text and by loading the result into a second setup.
 * Refusal texts come from a language file that the fixture sets first, and a scripted prompt
 * records them.
 */
#include <gtest/gtest.h>

#include "CaseNames.h"

#include <cmath>
#include <filesystem>

#include "TempDir.h"
#include "evaluation/ATestSetup.h"
#include "shell/LangText.h"
#include "shell/ScriptedPrompt.h"

namespace ae {
namespace {

// gtest builds a new fixture for each test, so the folder and the list of shown prompts start
// fresh and one test's files cannot reach another.
class SetupFiles : public testing::Test {
protected:
    void SetUp() override {
        SetLanguageFilePath(Write("lang.ini", "[Messages]\nStrUnknINI=Not a setup\nStrWarning=Warning\n"));
    }
    // The path is set through a free function and outlasts the fixture, so it is reset before this
    // test's folder is gone.
    void TearDown() override { SetLanguageFilePath({}); }
    std::string Path(const std::string& name) const { return dir.File(name); }
    std::string Write(const std::string& name, const std::string& bytes) const { return dir.Write(name, bytes); }
    static std::string Read(const std::string& path) { return test::ReadAll(path); }
    test::TempDir dir;
    ScriptedPrompt prompt;
};

// A setup just built and one loaded from a signature-only file have to agree on the same defaults.
// hstK4 is compared with 0.8f, since the float nearest 0.8 does not equal the double 0.8.
void ExpectDefaults(const ATestSetup& s) {
    EXPECT_EQ(s.testLabel, "Default test");
    EXPECT_TRUE(s.showHolds);
    EXPECT_EQ(s.testThreshold, 50);
    EXPECT_EQ(s.HoldCount(), 0u);
    EXPECT_EQ(s.mpt, 5000u);
    EXPECT_EQ(s.lockout, 20000u);
    EXPECT_EQ(s.divV, 1.0);
    EXPECT_EQ(s.shiftV, 0.0);
    EXPECT_EQ(s.divP, 1.0);
    EXPECT_EQ(s.shiftP, 0.0);
    EXPECT_EQ(s.evalThreshold, 50);
    EXPECT_EQ(s.hiAmpLevel, 65);
    EXPECT_EQ(s.sevHits, 10);
    EXPECT_EQ(s.hstLimit1, 10);
    EXPECT_EQ(s.hstLimit2, 15);
    EXPECT_EQ(s.hstLimit3, 75);
    EXPECT_EQ(s.hstLimit4, 1000);
    EXPECT_EQ(s.hstK2, 0);
    EXPECT_EQ(s.hstK3, 15);
    EXPECT_EQ(s.hstK4, 0.8f);
    EXPECT_EQ(s.hstK5, 200);
    EXPECT_EQ(s.ldExponent, 4.0);
    EXPECT_EQ(s.class1, 10);
    EXPECT_EQ(s.class2, 100);
    EXPECT_EQ(s.class3, 1000);
}

TEST_F(SetupFiles, NewSetupAndSignatureOnlyFileHoldDefaults) {
    ATestSetup fresh;
    ExpectDefaults(fresh);
    EXPECT_TRUE(fresh.fileName.empty());

    ATestSetup s;
    s.testLabel = "changed";
    // The changed label and this hold have to be gone after Load: a key absent from the file takes
    // its default, not the value the object held before.
    s.holds.push_back({"h", 1, 2, 3, 4});
    const auto path = Write("sig.ini", "[VLTWIN]\nVltWin=1\n");
    ASSERT_TRUE(s.Load(path, &prompt));
    ExpectDefaults(s);
    EXPECT_EQ(s.fileName, path);
    EXPECT_TRUE(prompt.shown.empty());
}

class RejectedSetupFiles : public SetupFiles, public testing::WithParamInterface<const char*> {};

// Load has to settle whether the file is a setup before it touches any field. The label, file name
// and hold set here differ from the defaults, so a reset followed by a refusal would show.
TEST_P(RejectedSetupFiles, WarnOnceAndLeaveSetupUnchanged) {
    const std::string content = GetParam();
    // The first parameter is a marker, not file text: for it no file is written and Load gets the
    // path of a file that does not exist.
    const auto path = content == "<missing>" ? Path("absent.ini") : Write("bad.ini", content);
    ATestSetup s;
    s.testLabel = "kept";
    s.fileName = "old.ini";
    s.holds.push_back({"h", 1, 2, 3, 4});
    EXPECT_FALSE(s.Load(path, &prompt));
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].caption, "Warning");
    EXPECT_EQ(prompt.shown[0].text, "Not a setup");
    EXPECT_EQ(prompt.shown[0].icon, PromptIcon::Warning);
    EXPECT_EQ(s.testLabel, "kept");
    EXPECT_EQ(s.fileName, "old.ini");
    EXPECT_EQ(s.HoldCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(TestSetup, RejectedSetupFiles, testing::Values(
    "<missing>",
    "[VLTWIN]\n[Test]\nTestLabel=x\n",      // empty signature section
    "[Test]\nTestLabel=x\n",                // no signature
    "",
    "\x01\x02\xff garbage without sections\n"),
    test::PrintedName);

TEST_F(SetupFiles, HugeFileIsNotASetup) {
    // A signature followed by 64 MiB of nothing (sparse): rejected without reading it.
    const auto path = Write("huge.ini", "[VLTWIN]\nVltWin=1\n");
    // Growing the file pads it with zero bytes to 67108864 bytes. Without the padding this content
    // loads, as the signature-only test shows, so the refusal comes from the padding.
    std::filesystem::resize_file(path, 64u << 20);
    ATestSetup s;
    EXPECT_FALSE(s.Load(path, &prompt));
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, "Not a setup");
}

TEST_F(SetupFiles, LoadReadsEveryKeyAndHoldsInFileOrder) {
    // Five entries stand under Holds and three survive. Key 0 appears twice and both of its
    // entries load, so holds are taken one by one and not looked up by key.
    const auto path = Write("full.ini",
        "[VLTWIN]\nVltWin=1\n"
        "[Test]\nTestLabel=Vessel 12\nTestTH=45\nHoldsView=0\n"
        "[Holds]\n"
        "5=first|10|0|600|120|\n"       // the key is ignored, file order counts
        "0=second|12.5|700,5|300|60\n"  // no trailing bar; either decimal separator
        "1=short|1|2|3\n"                // fewer than five pieces: skipped
        "2=bad|x|2|3|4|\n"               // not a number: skipped
        "0=third|15|1200|600|120|extra|\n"
        "[Event]\nMPT=3000\nLockout=40000\n"
        "[Parametric]\nDivisorSys=2,5\nOffsetSys=-1\nDivisorReal=0.1\nOffsetReal=3\n"
        "[Monpac]\nEvalTH=40\nHiAmpLev=70\nSevHitNum=8\nMP_HstLimit1=11\nMP_HstLimit2=16\n"
        "MP_HstLimit3=76\nMP_HstLimit4=1001\nMP_HstLastHits2=2\nMP_HstLastHits3=14\n"
        "MP_HstLastHits4=0,7\nMP_HstLastHits5=150\n"
        "[LocDyn]\nLDExponent=3.5\nClass1=9\nClass2=99\nClass3=999\n");
    ATestSetup s;
    ASSERT_TRUE(s.Load(path, &prompt));
    EXPECT_EQ(s.testLabel, "Vessel 12");
    EXPECT_EQ(s.testThreshold, 45);
    EXPECT_FALSE(s.showHolds);
    ASSERT_EQ(s.HoldCount(), 3u);
    EXPECT_EQ(s.holds[0], (AHold{"first", 10, 0, 600, 120}));
    EXPECT_EQ(s.holds[1], (AHold{"second", 12.5f, 700.5f, 300, 60}));
    EXPECT_EQ(s.holds[2], (AHold{"third", 15, 1200, 600, 120}));
    EXPECT_EQ(s.mpt, 3000u);
    EXPECT_EQ(s.lockout, 40000u);
    // Key and field names differ: DivisorSys and OffsetSys go to divV and shiftV, DivisorReal and
    // OffsetReal to divP and shiftP. Four different values expose a swapped pair.
    EXPECT_EQ(s.divV, 2.5);
    EXPECT_EQ(s.shiftV, -1.0);
    EXPECT_EQ(s.divP, 0.1);
    EXPECT_EQ(s.shiftP, 3.0);
    EXPECT_EQ(s.evalThreshold, 40);
    EXPECT_EQ(s.hiAmpLevel, 70);
    EXPECT_EQ(s.sevHits, 8);
    EXPECT_EQ(s.hstLimit1, 11);
    EXPECT_EQ(s.hstLimit2, 16);
    EXPECT_EQ(s.hstLimit3, 76);
    EXPECT_EQ(s.hstLimit4, 1001);
    EXPECT_EQ(s.hstK2, 2);
    EXPECT_EQ(s.hstK3, 14);
    EXPECT_EQ(s.hstK4, 0.7f);
    EXPECT_EQ(s.hstK5, 150);
    EXPECT_EQ(s.ldExponent, 3.5);
    EXPECT_EQ(s.class1, 9);
    EXPECT_EQ(s.class2, 99);
    EXPECT_EQ(s.class3, 999);
    // ParV = 10 / 2.5 - 1 = 3; ParP = 3 / 0.1 + 3 = 33
    EXPECT_NEAR(s.ParP(10.0), 33.0, 1e-9);
}

TEST_F(SetupFiles, UnreadableNumbersKeepDefaults) {
    // Each number is wrong for its own field: a minus sign for the unsigned mpt, an exponent for
    // the whole-number testThreshold, two points in a fraction. A bad value does not fail the
    // load; its field keeps the default.
    const auto path = Write("odd.ini", "[VLTWIN]\nVltWin=1\n[Event]\nMPT=-5\nLockout=abc\n"
                                       "[Test]\nTestTH=1e3\nHoldsView=yes\n[Parametric]\nDivisorSys=1.2.3\n");
    ATestSetup s;
    ASSERT_TRUE(s.Load(path, nullptr));
    EXPECT_EQ(s.mpt, 5000u);
    EXPECT_EQ(s.lockout, 20000u);
    EXPECT_EQ(s.testThreshold, 50);
    EXPECT_TRUE(s.showHolds);
    EXPECT_EQ(s.divV, 1.0);
}

// A value beyond single precision would be kept as infinite and lost on the next load: it is
// refused as it is read, and what was kept survives a save and reload.
TEST_F(SetupFiles, ValuesBeyondSinglePrecisionAreRefused) {
    // The largest float is about 3.4028e38, so 3.4e38 fits and 1e39 does not, with either sign. A
    // refused number inside a hold drops the whole hold, while a refused MP_HstLastHits4 leaves
    // that field at its default.
    const auto path = Write("big.ini", "[VLTWIN]\nVltWin=1\n[Holds]\n0=big|1e39|0|600|120|\n1=ok|3.4e38|10|600|120|\n"
                                       "2=neg|1|-1e39|600|120|\n[Monpac]\nMP_HstLastHits4=1e39\n");
    ATestSetup s;
    ASSERT_TRUE(s.Load(path, nullptr));
    ASSERT_EQ(s.holds.size(), 1u);
    EXPECT_EQ(s.holds[0].label, "ok");
    EXPECT_EQ(s.hstK4, 0.8f);
    const auto again = Path("again.ini");
    ASSERT_TRUE(s.Save(again, '.'));
    ATestSetup back;
    ASSERT_TRUE(back.Load(again, nullptr));
    ASSERT_EQ(back.holds.size(), 1u);
    EXPECT_EQ(back.holds[0].pressure, s.holds[0].pressure);
}

TEST_F(SetupFiles, SaveWritesEveryKeyInOrder) {
    ATestSetup s;
    s.testLabel = "Vessel";
    s.holds = {{"h1", 10, 0, 600, 120}, {"h2", 12.5f, 700.25f, 300, 60}};
    s.divP = 0.1;
    s.shiftV = 1.0 / 3.0;
    const auto path = Path("out.ini");
    ASSERT_TRUE(s.Save(path, '.'));
    // Comparing the whole file fixes the order of sections and keys, the blank lines and the
    // closing bar of each hold. One third is cut to 15 digits.
    EXPECT_EQ(Read(path), R"([VLTWIN]
VltWin=1

[Test]
TestLabel=Vessel
TestTH=50
HoldsView=1

[Holds]
0=h1|10|0|600|120|
1=h2|12.5|700.25|300|60|

[Event]
MPT=5000
Lockout=20000

[Parametric]
DivisorSys=1
OffsetSys=0.333333333333333
DivisorReal=0.1
OffsetReal=0

[Monpac]
EvalTH=50
HiAmpLev=65
SevHitNum=10
MP_HstLimit1=10
MP_HstLimit2=15
MP_HstLimit3=75
MP_HstLimit4=1000
MP_HstLastHits2=0
MP_HstLastHits3=15
MP_HstLastHits4=0.8
MP_HstLastHits5=200

[LocDyn]
LDExponent=4
Class1=10
Class2=100
Class3=1000
)");
    EXPECT_TRUE(s.fileName.empty());  // saving does not change the file name
}

TEST_F(SetupFiles, SaveThenLoadGivesSameSetup) {
    ATestSetup s;
    s.testLabel = "Испытание 7";
    s.showHolds = false;
    s.testThreshold = -3;
    s.holds = {{"a", 0.1f, 1e-3f, 123456.7f, 3.3333333f}, {"b", -1, 0, 0, 0}, {"c", 7, 8, 9, 10}};
    s.mpt = 4000000000u;
    s.lockout = 1;
    s.divV = 1.0 / 3.0;
    s.shiftV = -2.0e-7;
    s.divP = 123456.789012345678;
    // 1e300 is far beyond float range yet has to survive: the single-precision limit does not
    // apply to this field.
    s.shiftP = 1e300;
    s.hstK4 = 0.123456789f;
    s.ldExponent = 2.718281828459045;
    s.class3 = 30000;
    const auto path = Path("round.ini");
    ASSERT_TRUE(s.Save(path, '.'));
    ATestSetup back;
    ASSERT_TRUE(back.Load(path, &prompt));
    // Doubles are saved with 15 significant digits, but some need 17 to come back exactly. The
    // expected value is the original sent through the same text, so 1/3 is compared as
    // 0.333333333333333. Floats need at most 9 digits and are compared directly.
    const auto to15 = [](double v) { return std::stod(FormatSetupFloat(v, '.')); };
    EXPECT_EQ(back.testLabel, s.testLabel);
    EXPECT_EQ(back.showHolds, s.showHolds);
    EXPECT_EQ(back.testThreshold, s.testThreshold);
    EXPECT_EQ(back.holds, s.holds);
    EXPECT_EQ(back.mpt, s.mpt);
    EXPECT_EQ(back.lockout, s.lockout);
    EXPECT_EQ(back.divV, to15(s.divV));
    EXPECT_EQ(back.shiftV, to15(s.shiftV));
    EXPECT_EQ(back.divP, to15(s.divP));
    EXPECT_EQ(back.shiftP, to15(s.shiftP));
    EXPECT_EQ(back.hstK4, s.hstK4);
    EXPECT_EQ(back.ldExponent, to15(s.ldExponent));
    EXPECT_EQ(back.class3, 30000);
    EXPECT_NEAR(back.divV, s.divV, 1e-15);
}

TEST_F(SetupFiles, FileWrittenWithCommaSeparatorLoadsUnderDotLocale) {
    ATestSetup s;
    s.holds = {{"hold", 10.5f, 0.25f, 600, 120}};
    s.divV = 2.5;
    s.hstK4 = 0.75f;
    const auto path = Path("comma.ini");
    ASSERT_TRUE(s.Save(path, ','));
    const std::string text = Read(path);
    EXPECT_NE(text.find("0=hold|10,5|0,25|600|120|"), std::string::npos);
    EXPECT_NE(text.find("DivisorSys=2,5"), std::string::npos);
    EXPECT_NE(text.find("MP_HstLastHits4=0,75"), std::string::npos);
    ATestSetup back;
    ASSERT_TRUE(back.Load(path, &prompt));  // the test runs in the "C" locale: '.'
    EXPECT_EQ(back.holds, s.holds);
    EXPECT_EQ(back.divV, 2.5);
    EXPECT_EQ(back.hstK4, 0.75f);
}

TEST_F(SetupFiles, SaveReplacesHoldsAndKeepsForeignKeys) {
    // Saving merges into an existing file. If Save only overwrote key 0, the old entries 1 and 2
    // would return as holds on the next load, so the old entries have to go first.
    const auto path = Write("keep.ini", "[VLTWIN]\nVltWin=1\n[Notes]\nAuthor=QA\n"
                                        "[Holds]\n0=old1|1|1|1|1|\n1=old2|2|2|2|2|\n2=old3|3|3|3|3|\n"
                                        "[Test]\nTestLabel=old\nExtra=kept\n");
    ATestSetup s;
    s.holds = {{"new", 5, 6, 7, 8}};
    ASSERT_TRUE(s.Save(path, '.'));
    const std::string text = Read(path);
    EXPECT_NE(text.find("Author=QA"), std::string::npos);
    EXPECT_NE(text.find("Extra=kept"), std::string::npos);
    EXPECT_EQ(text.find("=old"), std::string::npos);
    ATestSetup back;
    ASSERT_TRUE(back.Load(path, nullptr));
    ASSERT_EQ(back.HoldCount(), 1u);
    EXPECT_EQ(back.holds[0].label, "new");
}

TEST_F(SetupFiles, SaveIntoMissingFolderFailsAndWritesNothing) {
    ATestSetup s;
    EXPECT_FALSE(s.Save(Path("no/such/folder/x.ini"), '.'));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "no"));
}

struct FloatCase {
    const char* text;
    bool ok;
    double value;
};
class SetupFloatText : public testing::TestWithParam<FloatCase> {};

TEST_P(SetupFloatText, AcceptsDotOrComma) {
    // No case expects -99, so a parse that reports success without storing a value is caught.
    double v = -99;
    EXPECT_EQ(ParseSetupFloat(GetParam().text, v), GetParam().ok) << GetParam().text;
    if (GetParam().ok) {
        EXPECT_EQ(v, GetParam().value);
    }
}

// Spaces around a number are accepted, a space inside it is not, and 1e999 is refused rather than
// turned into infinity. Separators are spelled out because gtest test names may not contain them.
INSTANTIATE_TEST_SUITE_P(TestSetup, SetupFloatText, testing::Values(
    FloatCase{"1.5", true, 1.5}, FloatCase{"1,5", true, 1.5}, FloatCase{" -0,25 ", true, -0.25},
    FloatCase{"+3", true, 3}, FloatCase{"1E-7", true, 1e-7}, FloatCase{"600", true, 600},
    FloatCase{"", false, 0}, FloatCase{"1.2.3", false, 0}, FloatCase{"abc", false, 0},
    FloatCase{"1 5", false, 0}, FloatCase{"nan", false, 0}, FloatCase{"1e999", false, 0}),
    test::NamedBy([](const FloatCase& c) { return test::SpellOut(c.text, {{'.', "dot"}, {',', "comma"}, {'+', "plus"}}); }));

// Trailing zeros are dropped, the last kept digit is rounded (2/3 ends in 7) and small values
// switch to an exponent.
TEST(SetupFloatFormat, GeneralFormatWith15DigitsAndGivenSeparator) {
    EXPECT_EQ(FormatSetupFloat(0.5, ','), "0,5");
    EXPECT_EQ(FormatSetupFloat(600.0, '.'), "600");
    EXPECT_EQ(FormatSetupFloat(2.0 / 3.0, '.'), "0.666666666666667");
    EXPECT_EQ(FormatSetupFloat(1e-7, '.'), "1e-07");
}

// An existing extension is replaced and a missing one is added, in capitals both times, which
// matters where file names are case sensitive.
TEST(SetupPath, ProgramPathWithIniExtension) {
    EXPECT_EQ(DefaultTestSetupPath("/opt/ae/veltan"), "/opt/ae/veltan.INI");
    EXPECT_EQ(DefaultTestSetupPath("/opt/ae/veltan.exe"), "/opt/ae/veltan.INI");
}

}  // namespace
}  // namespace ae
