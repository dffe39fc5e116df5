// Whole conversions: A-Line PCI and Spartan 3000 sources built byte by byte, converted, and
// read back with the DiSP reader; path validation; failures that must leave nothing behind.
#include <gtest/gtest.h>

#include "CaseNames.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cmath>
#include <filesystem>
#include <memory>

#include "ConverterFixtures.h"
#include "converters/Converters.h"
#include "datafiles/ALNPCIDFile.h"
#include "datafiles/LDFile.h"
#include "datafiles/Synth.h"
#include "shell/LangText.h"
#include "shell/ScriptedPrompt.h"

namespace ae {
namespace {

using namespace ae::test;
namespace fs = std::filesystem;

// Each test gets a fixture object of its own, and with it its own temporary folder, so files
// written by one test never show up in the folder listing of another.
class Conversion : public testing::Test {
protected:
    // The language choice outlives a test, and error texts are compared with LangText. Choosing
    // English here keeps the tests independent of ConverterTexts, which also loads the Russian
    // file.
    void SetUp() override { SetLanguageFile(kLangFileEnglish); }

    // Names of the files left in the temporary folder.
    std::vector<std::string> Files() const {
        // Only the direct entries of the folder are listed, subfolders among them, so a stray
        // folder is noticed as well as a stray file.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
        // Directory iteration comes in no fixed order. Without the sort, two listings of an
        // unchanged folder could compare unequal.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
};

// Filled by position in DispHits and in the A-Line test, so a change to the order of the fields
// must be made in both places. The ticks run at 4,000,000 per second: 2.5 s is 10,000,000.
struct Feature {
    long double riseTime, countsToPeak, counts, energy, duration, amplitude, threshold, parametric;
    std::uint64_t ticks;
    int channel;
};

// Every hit of a DiSP file as the DiSP reader decodes it.
std::vector<Feature> DispHits(const std::string& path) {
    std::vector<Feature> hits;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // ASSERT_NE cannot be used in a function that returns a value, so a failed open is recorded
    // here and the empty list returned below fails the size check of the caller.
    EXPECT_NE(f, nullptr);
    if (!f) return hits;
    {
        // The reader works on a stream it does not close. The inner block ends the reader's life
        // before fclose, so it never holds a closed stream.
        LDFile reader(f);
        reader.SeekFirstRecord();
        while (reader.ReadNext()) {
            // Header, setup and time mark messages are passed over. The eleven messages of the
            // A-Line test yield two entries.
            if (!reader.IsHit()) continue;
            hits.push_back({reader.GetParam(kParRiseTime), reader.GetParam(kParCountsToPeak),
                            reader.GetParam(kParCounts), reader.GetParam(kParEnergy),
                            reader.GetParam(kParDuration), reader.GetParam(kParAmplitude),
                            reader.GetParam(kParThreshold), reader.GetParam(kParParametric),
                            reader.MessageTime().Ticks(), static_cast<int>(reader.GetParam(kParChannel))});
        }
    }
    std::fclose(f);
    return hits;
}

// Turns the outcome of a call into text that can be compared. Only EDError is caught, so an
// exception of another type still fails the test. A run without an error gives "(no error)", which
// the path cases expect for valid pairs.
std::string ErrorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const EDError& e) {
        return e.what();
    }
    return "(no error)";
}

// --- A-Line PCI → DiSP -------------------------------------------------------------------

constexpr std::int32_t kStart = 1'700'000'000;

// Two hits with three other records between them. The first two values of a hit are seconds and
// microseconds, the third the channel index from 0. Packed energy keeps its exponent in the low
// five bits and spreads over two values, low 16 bits first: (5000 << 5) | 1 is 160001, which is 2
// · 65536 + 28929, hence the closing 2 in the second hit, and it stands for 5000 · 2^1.
Bytes ALineSource() {
    Bytes b = ALineHeader("Vessel 7", kStart);
    // New-form hit (scale code 1, factor 1), packed energy 1001 · 2^0.
    b.append(ALineRecord(5, {kStart + 2, 500000, 0, 1001, 1500, 0x0400, 120, 33, 0, 1001 << 5, 0}));
    // These three records must count towards the progress total yet leave no message in the
    // output, where the two hits follow each other directly.
    b.append(ALineRecord(6, {kStart + 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));       // time mark
    b.append(ALineRecord(3, {kStart + 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));       // parametric
    b.append(ALineRecord(4, {kStart + 3, 2, 1, 500, 10, 0x0400, 1, 1, 0, 0, 0}));  // noise
    // Scale code 2 doubles rise time and duration; channel index 5 is channel 6.
    b.append(ALineRecord(5, {kStart + 3, 250000, 5, 20000, 700, 0x0800, 45, 9, 0, ((5000 << 5) | 1) & 0xFFFF, 2}));
    return b;
}

// Checks the output in three ways: against the A-Line reader's view of the same source, against
// values worked out by hand, and message by message. The first alone would miss an error shared by
// the reader and the converter.
TEST_F(Conversion, ALineHitsReadBackAsWritten) {
    const std::string src = dir.File("test.aln"), dst = dir.File("out.dta");
    WriteFile(src, ALineSource().v);
    AcquisitionParams p;
    p.threshold = 45;
    RecordingProgress progress;
    ConvertALineToDisp(p, src, dst, &progress);
    EXPECT_EQ(progress.total, 5u * 34);  // the record bytes: type, length and 30 data bytes each
    EXPECT_EQ(progress.last, progress.total);

    // What the A-Line reader gives for each source hit, truncated into the DiSP fields.
    std::vector<Feature> expected;
    std::string dateText;
    {
        // The source is built again in memory, which gives the same bytes as the file. The stream
        // is declared before the reader so that it is destroyed after it.
        MemFile in(ALineSource().v);
        ALNPCIDFile reader(in.get());
        dateText = reader.GetDateTime();
        reader.SeekFirstRecord();
        while (reader.ReadNext()) {
            if (!reader.IsHit()) continue;
            // The zeros for ticks and channel are not compared in the loop below; both are checked
            // by hand-worked values afterwards. The counts to peak and the parametric value are
            // expected to be 0 in the output.
            expected.push_back({std::trunc(reader.GetParam(kParRiseTime)), 0,
                                std::trunc(reader.GetParam(kParCounts)),
                                std::trunc(reader.GetParam(kParEnergy)),
                                std::trunc(reader.GetParam(kParDuration)),
                                std::trunc(reader.GetParam(kParAmplitude)), 45, 0, 0, 0});
        }
    }
    const auto hits = DispHits(dst);
    // Fatal checks, because the loop indexes both lists by the length of the first and the lines
    // after it use hits 0 and 1.
    ASSERT_EQ(hits.size(), 2u);
    ASSERT_EQ(expected.size(), 2u);
    for (std::size_t i = 0; i < hits.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hits[i].riseTime, expected[i].riseTime);
        EXPECT_EQ(hits[i].countsToPeak, 0);
        EXPECT_EQ(hits[i].counts, expected[i].counts);
        EXPECT_EQ(hits[i].energy, expected[i].energy);
        EXPECT_EQ(hits[i].duration, expected[i].duration);
        EXPECT_EQ(hits[i].amplitude, expected[i].amplitude);
        EXPECT_EQ(hits[i].threshold, 45);  // the typed threshold, not the source's
        EXPECT_EQ(hits[i].parametric, 0);
    }
    // Values worked out by hand from the fixture.
    EXPECT_EQ(hits[0].channel, 1);
    // Times are counted from the start time in the header: kStart + 2 s and 500000 µs is 2.5 s,
    // times 4,000,000 ticks.
    EXPECT_EQ(hits[0].ticks, 10'000'000u);  // 2.5 s
    EXPECT_EQ(hits[0].riseTime, 120);
    EXPECT_EQ(hits[0].duration, 1500);
    EXPECT_EQ(hits[0].counts, 33);
    EXPECT_EQ(hits[0].amplitude, 60);       // 20·log10(1001)
    EXPECT_EQ(hits[0].energy, 30);          // 10·log10(1001)
    EXPECT_EQ(hits[1].channel, 6);
    EXPECT_EQ(hits[1].ticks, 13'000'000u);  // 3.25 s
    // The stored 45 and 700 are doubled by scale code 2, giving 90 here and 1400 for the duration.
    EXPECT_EQ(hits[1].riseTime, 90);
    EXPECT_EQ(hits[1].duration, 1400);

    const auto msgs = DispMessages(ReadFile(dst));
    // Five header messages, the opening mark 128, one message 1 for each hit, then the closing
    // 130, 129 and 15. The checks below index this list, so a change in the order shifts them all.
    EXPECT_EQ(Ids(msgs), (std::vector<int>{41, 7, 99, 42, 11, 128, 1, 1, 130, 129, 15}));
    EXPECT_EQ(TextOf(msgs[0]).substr(3), kALineProductText);
    EXPECT_EQ(TextOf(msgs[1]), "Vessel 7");
    EXPECT_EQ(TextOf(msgs[2]), dateText);
    // A body starts after the first three bytes of its message, hence the subtraction. The Spartan
    // setup is 1840 bytes long, so the channel list accounts for the other 69.
    EXPECT_EQ(msgs[3].body.size(), 1909u - 3);  // the setup with its channel list
    EXPECT_EQ(msgs[4].body.size(), 0u);
    EXPECT_EQ(TicksOf(msgs[5]), 40u);           // 0.00001 s
    // The last hit is at 13,000,000 ticks and 10 s adds 40,000,000. The next two messages share
    // one time, 44,000,000 ticks after that hit.
    EXPECT_EQ(TicksOf(msgs[8]), 53'000'000u);   // last hit + 10 s
    EXPECT_EQ(TicksOf(msgs[9]), 57'000'000u);   // + 11 s
    EXPECT_EQ(TicksOf(msgs[10]), 57'000'000u);
}

// With no last hit to count from, the closing marks are placed from time 0: 10 s is 40,000,000
// ticks and 11 s is 44,000,000. An empty title still gets its message 7, with an empty text, and a
// null progress pointer is accepted.
TEST_F(Conversion, ALineWithoutHitsGetsHeaderAndClosingMarks) {
    const std::string src = dir.File("empty.ALD"), dst = dir.File("out.DTA");
    WriteFile(src, ALineHeader("", kStart).v);
    ConvertALineToDisp({}, src, dst, nullptr);
    const auto msgs = DispMessages(ReadFile(dst));
    ASSERT_EQ(Ids(msgs), (std::vector<int>{41, 7, 99, 42, 11, 128, 130, 129, 15}));
    EXPECT_EQ(TextOf(msgs[1]), "");
    EXPECT_EQ(TicksOf(msgs[6]), 40'000'000u);
    EXPECT_EQ(TicksOf(msgs[7]), 44'000'000u);
    EXPECT_EQ(TicksOf(msgs[8]), 44'000'000u);
}

// --- Spartan 3000 → DiSP -----------------------------------------------------------------

// Hits converted on worker threads a chunk at a time come out as on one thread, in order,
// whether the hits fill the last chunk exactly or not.
TEST_F(Conversion, ALineWorkersGiveTheSameFile) {
    // The odd count 20001 cannot be a multiple of any even chunk size, so it covers the partly
    // filled last chunk; 16384 covers the full one.
    for (int hits : {16384, 20001}) {
        const std::string source = dir.File("synth.ald");
        WriteSynthFile({SynthFormat::kAlinePci, hits, 9, 6}, source);
        ConvertALineToDisp({}, source, dir.File("one.dta"), nullptr, 0);
        const auto expected = ReadFile(dir.File("one.dta"));
        // Comparing files only shows that the runs agree. This count makes sure that the reference
        // file, written with 0 workers, has not itself lost hits.
        EXPECT_EQ(DispHits(dir.File("one.dta")).size(), static_cast<std::size_t>(hits));
        for (unsigned workers : {1u, 3u}) {
            ConvertALineToDisp({}, source, dir.File("many.dta"), nullptr, workers);
            // Compared inside EXPECT_TRUE so that a failure names the hit and worker counts and
            // does not print file bytes.
            EXPECT_TRUE(ReadFile(dir.File("many.dta")) == expected) << hits << " hits, " << workers << " workers";
        }
    }
}

TEST_F(Conversion, SpartanRecordsAreCopiedByteForByte) {
    // The 8 is the number of whole records that follow. The ten zero bytes at the end are not part
    // of it.
    Bytes src = SpartanHeader(8, "12/19/26 10:11:12", "Tank");
    const Bytes hit1 = SpartanRecord(0x01, 0x10), hit2 = SpartanRecord(0x01, 0x40);
    src.append(hit1)
        .append(SpartanRecord(0x80, 0x20))
        .append(SpartanRecord(0x02, 0x30))   // parametric: dropped
        .append(SpartanRecord(0x07, 0x31))   // comment: dropped
        .append(SpartanRecord(0x10, 0x32))   // alarm: dropped
        .append(SpartanRecord(0x82, 0x21))
        .append(hit2)
        .append(SpartanRecord(0x81, 0x22))
        .zeros(10);                          // a partial record ends the data
    const std::string in = dir.File("run.DTT"), out = dir.File("run.dta");
    WriteFile(in, src.v);
    RecordingProgress progress;
    AcquisitionParams p;
    p.threshold = 45;
    ConvertSpartanToDisp(p, in, out, &progress);
    // Progress is counted in records here, while the A-Line conversion counts bytes. Dropped
    // records are included: five of the eight reach the output.
    EXPECT_EQ(progress.total, 8u);
    EXPECT_EQ(progress.last, 8u);

    const auto msgs = DispMessages(ReadFile(out));
    // Source types 0x80, 0x81 and 0x82 become messages 128, 129 and 130, the same numbers in
    // decimal, in the order of the source. No closing marks are added, unlike in the A-Line
    // conversion.
    ASSERT_EQ(Ids(msgs), (std::vector<int>{41, 7, 99, 42, 11, 1, 128, 130, 1, 129}));
    EXPECT_EQ(TextOf(msgs[0]).substr(3), kSpartanProductText);
    EXPECT_EQ(TextOf(msgs[1]), "Tank");
    EXPECT_EQ(TextOf(msgs[2]), "12/19/26 10:11:12");
    EXPECT_EQ(msgs[3].body.size(), 1840u - 3);  // the setup without a channel list
    // Hit bytes 1 to 6 reappear as message bytes 3 to 8 (body 0 to 5).
    EXPECT_EQ(std::vector(msgs[5].body.begin(), msgs[5].body.begin() + 6),
              std::vector(hit1.v.begin() + 1, hit1.v.begin() + 7));
    // The three marks at these places have bodies of six bytes, as many as the hit bytes 1 to 6
    // compared above.
    for (int i : {6, 7, 9}) {
        EXPECT_EQ(msgs[static_cast<std::size_t>(i)].body.size(), 6u);
    }

    const auto hits = DispHits(out);
    ASSERT_EQ(hits.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        // Both operands are named objects of one type, so the choice yields the object itself and
        // the reference stays valid. The expected values are then read from the source bytes,
        // which also shows that the two hits were not swapped.
        const auto& r = (i == 0 ? hit1 : hit2).v;
        SCOPED_TRACE(i);
        EXPECT_EQ(hits[i].channel, r[7]);
        EXPECT_EQ(hits[i].riseTime, le16(&r[12]));
        EXPECT_EQ(hits[i].countsToPeak, le16(&r[14]));
        EXPECT_EQ(hits[i].counts, le16(&r[16]));
        EXPECT_EQ(hits[i].energy, le16(&r[18]));
        EXPECT_EQ(hits[i].duration, le32(&r[20]));
        EXPECT_EQ(hits[i].amplitude, r[24]);
        EXPECT_EQ(hits[i].threshold, r[26]);  // the source's threshold, not the typed one
        EXPECT_EQ(hits[i].parametric, le16(&r[27]));
        // The time starts at byte 1 of the record, just after the type, and must come through
        // without rounding.
        EXPECT_EQ(hits[i].ticks, AETime::FromBytes(&r[1]).Ticks());
    }
}

struct SpartanHeaderCase {
    const char* name;
    Bytes file;
    std::string label, date;
};

TEST_F(Conversion, SpartanHeadersWithoutRecords) {
    Bytes full = SpartanHeader(0, "01/02/03 04:05:06", "L");
    // The length 8 is passed because a plain literal would stop at the zero byte. This way the two
    // letters after it really are in the header, and the output must not show them.
    Bytes nulInDate = SpartanHeader(0, std::string("01/02\0xx", 8), "Lab");
    const SpartanHeaderCase cases[] = {
        {"label of length 1", full, "L", "01/02/03 04:05:06"},
        {"date ends at a zero byte", nulInDate, "Lab", "01/02"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = dir.File("h.dta"), out = dir.File("o.dta");
        WriteFile(in, c.file.v);
        ConvertSpartanToDisp({}, in, out, nullptr);
        const auto msgs = DispMessages(ReadFile(out));
        // A Spartan source without records gives the five header messages alone, where an empty
        // A-Line source still gets its marks.
        ASSERT_EQ(Ids(msgs), (std::vector<int>{41, 7, 99, 42, 11}));
        EXPECT_EQ(TextOf(msgs[1]), c.label);
        EXPECT_EQ(TextOf(msgs[2]), c.date);
    }
}

// --- Path validation ---------------------------------------------------------------------

struct PathCase {
    ConverterKind kind;
    const char* source;  // names inside the temporary folder; "" stays empty
    const char* dest;
    const char* key;     // nullptr: valid
};

// Every case gets a new folder with the same six files and one subfolder, so no case depends on an
// earlier one.
class PathValidation : public testing::TestWithParam<PathCase> {
protected:
    void SetUp() override {
        SetLanguageFile(kLangFileEnglish);
        // Three bytes are no valid data file, yet some pairs are expected to pass: validation
        // looks at names and file kind, not at the contents.
        for (const char* name : {"data.dtt", "data.DTA", "a.aln", "b.ALD", "c.txt", "noext"}) {
            WriteFile(dir.File(name), {1, 2, 3});
        }
        // The name has an accepted extension, so a refusal can only come from its being a folder.
        fs::create_directory(dir.File("folder.dta"));
    }
    // An empty name must stay empty. Joined to the folder it would become a path, and the cases
    // for an empty field would test something else.
    std::string Path(const char* name) const { return *name ? dir.File(name) : std::string(); }
    TempDir dir;
};

TEST_P(PathValidation, FirstFailingTestGivesItsText) {
    const PathCase& c = GetParam();
    const std::string error = ErrorOf([&] { ValidateConverterPaths(c.kind, Path(c.source), Path(c.dest)); });
    // Each failing test has its own text, so the comparison also fixes the order of the tests.
    // With both fields empty, for example, the text about the source must come first.
    EXPECT_EQ(error, c.key ? LangText(c.key) : "(no error)");
}

constexpr auto kS = ConverterKind::Spartan;
constexpr auto kA = ConverterKind::ALine;

// The table also pins down letter case: extensions match in any case, as "new.Dta" and "b.ALD"
// show, while whole names that differ only in case count as different files.
INSTANTIATE_TEST_SUITE_P(Converters, PathValidation, testing::Values(
    PathCase{kS, "data.dtt", "data.dta", nullptr},
    PathCase{kS, "data.DTA", "new.Dta", nullptr},
    PathCase{kS, "data.dtt", "data.txt", "DstMustHaveSpecExt"},
    PathCase{kS, "data.dtt", "data.dtt", "SrcDstHasEqualNames"},
    PathCase{kS, "data.dtt", "./data.dtt", "SrcDstHasEqualNames"},  // one file, two spellings
    PathCase{kS, "data.DTA", "DATA.DTA", nullptr},                   // case differs: another name
    PathCase{kS, "", "out.dta", "SrcMustExist"},
    PathCase{kS, "data.dtt", "", "DstMustExist"},
    PathCase{kS, "", "", "SrcMustExist"},
    PathCase{kS, "missing.txt", "out.txt", "SrcNoExist"},            // before the extensions
    PathCase{kS, "folder.dta", "out.dta", "SrcNoExist"},             // a folder is no file
    PathCase{kS, "c.txt", "out.dta", "SrcMustHaveSpecExt"},
    PathCase{kS, "a.aln", "out.dta", "SrcMustHaveSpecExt"},
    PathCase{kS, "noext", "out.dta", "SrcMustHaveSpecExt"},
    PathCase{kA, "a.aln", "out.dta", nullptr},
    PathCase{kA, "b.ALD", "OUT.DTA", nullptr},
    PathCase{kA, "data.dtt", "out.dta", "SrcMustHaveSpecExt"},
    PathCase{kA, "a.aln", "out.aln", "DstMustHaveSpecExt"}),
    test::NamedBy([](const PathCase& c) {
        // Test names must be unique and cannot be empty, so an empty path becomes "none" and a
        // leading "./" becomes the word "here". The two spellings of data.dtt thus keep distinct
        // names.
        const auto name = [](std::string path) {
            if (path.empty()) return std::string("none");
            if (path.rfind("./", 0) == 0) path.replace(0, 2, "here ");
            return path;
        };
        return std::string(c.kind == ConverterKind::Spartan ? "spartan " : "aline ") + name(c.source) + " to " +
               name(c.dest);
    }));

// A dot in a folder name does not count, a final dot is an extension by itself, and a name that
// starts with its only dot is all extension, where std::filesystem would report none. The letter
// case is kept, so callers must ignore it themselves.
TEST(FileExtension, FromTheLastDotOfTheName) {
    const std::pair<const char*, const char*> cases[] = {
        {"a/b.c/d", ""}, {"x.tar.dta", ".dta"}, {"name.", "."}, {"dir/.DTA", ".DTA"},
        {"C:\\data\\run.Dtt", ".Dtt"}, {"", ""}};
    for (const auto& [path, ext] : cases) EXPECT_EQ(FileExtension(path), ext) << path;
}

// Blanks around a number are accepted. Parsing does not limit 99999; the range of the gain is
// tested when a conversion runs.
TEST(ParseAcquisitionParams, WholeNumbersOnly) {
    SetLanguageFile(kLangFileEnglish);
    const AcquisitionParams p = ParseAcquisitionParams("23", " 50", "200 ", "400", "99999");
    EXPECT_EQ(p.gain, 23);
    EXPECT_EQ(p.threshold, 50);
    EXPECT_EQ(p.pdt, 200);
    EXPECT_EQ(p.hdt, 400);
    EXPECT_EQ(p.hlt, 99999);
    // Nothing, blanks only, trailing letters, a fraction, a sign without digits, and twenty nines,
    // which exceed 64 bits. The error must quote the text exactly as typed.
    for (const char* bad : {"", "  ", "2x", "1.5", "-", "99999999999999999999"}) {
        EXPECT_EQ(ErrorOf([&] { ParseAcquisitionParams("23", "50", bad, "400", "200"); }),
                  LangFormat("StrNotInteger", bad)) << '"' << bad << '"';
    }
}

// --- Failures leave no destination -------------------------------------------------------

struct FailureCase {
    const char* name;
    ConverterKind kind;
    const char* source;
    const char* dest;
    AcquisitionParams params;
    const char* key;  // nullptr: the fixed parameter message
};

// Each case runs the whole converter, and afterwards the folder must hold the same names and
// kept.dta the same bytes. The sources carry accepted extensions, so the path tests let them
// through and the later checks are reached.
TEST_F(Conversion, FailuresLeaveNothingBehind) {
    WriteFile(dir.File("spartan.aln"), SpartanHeader(0, "", "L").v);  // fails the A-Line signature
    WriteFile(dir.File("short.aln"), Bytes{}.zeros(100).v);
    Bytes cutHeader = ALineHeader("Cut", kStart);
    // The start of the file stays intact, so it passes the signature test and fails only later,
    // with a different text from the files that are not A-Line at all.
    cutHeader.v.resize(cutHeader.size() - 100);  // the configuration data ends early
    WriteFile(dir.File("cut.aln"), cutHeader.v);
    WriteFile(dir.File("ok.dtt"), SpartanHeader(0, "", "L").v);
    WriteFile(dir.File("kept.dta"), {9, 9, 9});
    fs::create_directory(dir.File("folder.dta"));
    // Files that fail the Spartan 3000 format test.
    Bytes shortFile = SpartanHeader(0, "01/02/03 04:05:06", "Cut short");
    shortFile.v.resize(46);
    WriteFile(dir.File("short.dtt"), shortFile.v);
    WriteFile(dir.File("nolabel.dtt"), SpartanHeader(0, "01/02/03 04:05:06", "").v);
    WriteFile(dir.File("empty.dta"), {});
    WriteFile(dir.File("text.dta"), std::vector<std::uint8_t>(600, 'x'));
    WriteFile(dir.File("disp.dta"), Bytes{}.le16(7).le16(41).text("DiSP.").v);
    AcquisitionParams badGain;
    // One below the lowest accepted gain. Its two cases use a valid source, so nothing else can
    // cause the error.
    badGain.gain = 0;
    const FailureCase cases[] = {
        {"parameter", kS, "ok.dtt", "new.dta", badGain, nullptr},
        {"parameter, existing destination", kS, "ok.dtt", "kept.dta", badGain, nullptr},
        {"not an A-Line PCI file", kA, "spartan.aln", "kept.dta", {}, "SrcNotALinePCI"},
        {"too short for A-Line PCI", kA, "short.aln", "new.dta", {}, "SrcNotALinePCI"},
        {"A-Line PCI header cut short", kA, "cut.aln", "kept.dta", {}, "SrcALineDamaged"},
        {"Spartan file shorter than its header", kS, "short.dtt", "kept.dta", {}, "SrcNotSpartan"},
        {"Spartan label of length 0", kS, "nolabel.dtt", "new.dta", {}, "SrcNotSpartan"},
        {"empty file as Spartan", kS, "empty.dta", "new.dta", {}, "SrcNotSpartan"},
        {"text as Spartan", kS, "text.dta", "new.dta", {}, "SrcNotSpartan"},
        {"DiSP file as Spartan", kS, "disp.dta", "new.dta", {}, "SrcNotSpartan"},
        {"destination folder missing", kS, "ok.dtt", "no/such/out.dta", {}, "DstOpenErr"},
        {"destination is a folder", kS, "ok.dtt", "folder.dta", {}, "DstOpenErr"},
    };
    // Taken once all sources exist. Comparing the full listing catches a leftover under any name,
    // including a temporary file or a newly created "no" folder.
    const auto before = Files();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error =
            ErrorOf([&] { RunConverter(c.kind, c.params, dir.File(c.source), dir.File(c.dest), nullptr); });
        EXPECT_EQ(error, c.key ? LangText(c.key) : "Gain must be between 1 and 99");
        EXPECT_EQ(Files(), before);
        EXPECT_EQ(ReadFile(dir.File("kept.dta")), (std::vector<std::uint8_t>{9, 9, 9}));
    }
}

// Opening a pipe for reading waits until someone opens it for writing, and nobody does here. A
// converter that opened the source before looking at its kind would hang.
TEST_F(Conversion, SourceThatIsNoRegularFileIsRefusedBeforeReading) {
    const std::string fifo = dir.File("pipe.dtt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const auto kind : {ConverterKind::Spartan, ConverterKind::ALine}) {
        const std::string src = kind == ConverterKind::Spartan ? fifo : dir.File("pipe.ald");
        // One pipe serves both rounds and is renamed to an extension A-Line accepts. Spartan must
        // therefore come first in the list.
        if (kind == ConverterKind::ALine) fs::rename(fifo, src);
        EXPECT_EQ(ErrorOf([&] { RunConverter(kind, {}, src, dir.File("out.dta"), nullptr); }),
                  LangFormat("StrDataFileNotRegular", src));
        EXPECT_FALSE(fs::exists(dir.File("out.dta")));
    }
}

TEST_F(Conversion, UnreadableSourceIsReported) {
    // Permissions do not stop the superuser from reading, so the conversion would succeed and the
    // test would fail for no reason.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const std::string src = dir.File("locked.dtt");
    WriteFile(src, SpartanHeader(0, "", "L").v);
    fs::permissions(src, fs::perms::none);
    EXPECT_EQ(ErrorOf([&] { ConvertSpartanToDisp({}, src, dir.File("out.dta"), nullptr); }),
              LangText("SrcOpenErr"));
    EXPECT_FALSE(fs::exists(dir.File("out.dta")));
}

// The setup takes 1840 bytes and each of the 400 hits at least 9, together over 5000, so the
// output is sure to pass the limit of 4096.
TEST_F(Conversion, WriteFailureIsReportedAndKeepsTheOldDestination) {
    Bytes src = SpartanHeader(400, "", "L");
    for (int i = 0; i < 400; ++i) src.append(SpartanRecord(1, static_cast<std::uint8_t>(i)));
    WriteFile(dir.File("big.dtt"), src.v);
    WriteFile(dir.File("kept.dta"), {9, 9, 9});
    const auto before = Files();

    // A file-size limit makes the writes fail part way, as a full disk would.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered. It can then be raised again without special rights, which
    // the restore below relies on.
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The limit holds for the whole process, so the sources are written before it is set, and it
    // is lifted before the results are checked.
    const std::string error =
        ErrorOf([&] { ConvertSpartanToDisp({}, dir.File("big.dtt"), dir.File("kept.dta"), nullptr); });
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(error, LangText("DstWriteErr"));
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(ReadFile(dir.File("kept.dta")), (std::vector<std::uint8_t>{9, 9, 9}));
}

// The old file is far longer than the new output. If it were overwritten in place without being
// cut, the leftover sevens would follow the five messages.
TEST_F(Conversion, ReplacesAnExistingDestinationWhole) {
    WriteFile(dir.File("in.dtt"), SpartanHeader(0, "", "L").v);
    WriteFile(dir.File("out.dta"), std::vector<std::uint8_t>(100000, 7));
    ConvertSpartanToDisp({}, dir.File("in.dtt"), dir.File("out.dta"), nullptr);
    EXPECT_EQ(Ids(DispMessages(ReadFile(dir.File("out.dta")))), (std::vector<int>{41, 7, 99, 42, 11}));
    EXPECT_EQ(Files(), (std::vector<std::string>{"in.dtt", "out.dta"}));
}

// The key list is kept by hand, so a new converter text must be added here to be checked in both
// languages.
TEST(ConverterTexts, EveryKeyHasAText) {
    for (const char* file : {kLangFileEnglish, kLangFileRussian}) {
        SetLanguageFile(file);
        for (const char* key : {"SrcMustExist", "DstMustExist", "SrcNoExist", "SrcDstHasEqualNames",
                                "SrcMustHaveSpecExt", "DstMustHaveSpecExt", "SrcOpenErr", "DstOpenErr",
                                "ErrorStr", "ResultStr", "StrConvSuccess", "SrcNotALinePCI",
                                "DstWriteErr", "StrNotInteger", "SrcALineDamaged", "SrcNotSpartan"}) {
            const std::string text = LangText(key);
            // A missing text may show as an empty string, a text in brackets or the fixed message.
            // The test for empty comes first because front() is undefined on an empty string.
            EXPECT_FALSE(text.empty() || text.front() == '[' || text == "Missing Lang File")
                << file << ' ' << key;
        }
    }
    // Puts English back for later tests that do not choose a language themselves.
    SetLanguageFile(kLangFileEnglish);
}

}  // namespace
}  // namespace ae
