// lumetra synth, info and save on every format, in-process.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "LumetraRun.h"
#include "TestBytes.h"
#include "datafiles/LMDataSet.h"
#include "datafiles/Synth.h"
#include "shell/LangText.h"

namespace ae {
namespace {

using test::CliRun;
using test::Lumetra;

// The tests hand argument lists to Lumetra and judge the CliRun it returns by exit status, stdout
// and stderr, together with the bytes left on disk. Input files come from the synth command or
// from WriteSynthFile, often with a few bytes then overwritten to imitate damage, and they live in
// a TempDir made for that test or loop pass. The steps within a test build on each other, so
// ASSERT guards the ones whose failure would make the later checks meaningless. FormatCase carries
// what the parameterized test expects of one format, while the other tests keep local tables of
// cases or follow a single file through several commands.
struct FormatCase {
    const char* format;
    const char* typeLine;
    bool savable;
    // GoogleTest allows only letters, digits and underscores in the name of a parameterized case,
    // so a format such as aline-pci needs this hyphen-free spelling beside it.
    const char* name;
};

class DataCommands : public testing::TestWithParam<FormatCase> {};

TEST_P(DataCommands, SynthInfoAndSave) {
    test::TempDir dir;
    const auto file = dir.File("a.dat");
    const CliRun synth = Lumetra({"synth", "--format", GetParam().format, "--hits", "500", "--channels", "4",
                               "--seed", "9", file});
    ASSERT_EQ(synth.status, 0) << synth.err;
    // The direct library call repeats the command's format, 500 hits, 4 channels and seed 9, so
    // equal bytes show that each option reached the generator. Its summary also supplies the
    // counts that info has to print; change the numbers in both places or the comparison fails.
    const SynthSummary sum =
        WriteSynthFile({*ParseSynthFormat(GetParam().format), 500, 4, 9}, dir.File("b.dat"));
    EXPECT_EQ(test::ReadFile(file), test::ReadFile(dir.File("b.dat")));

    const CliRun info = Lumetra({"info", file});
    ASSERT_EQ(info.status, 0) << info.err;
    // Searching backwards from position 0 can match only at the very start, so the type must be
    // the first line of the output. The newlines around the counts below pin whole lines in the
    // same way: 500 would not be accepted inside 5000.
    EXPECT_EQ(info.out.rfind(std::string("Data type: ") + GetParam().typeLine + "\n", 0), 0u) << info.out;
    EXPECT_NE(info.out.find("\nHits: " + std::to_string(sum.hits) + "\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\nTime marks: " + std::to_string(sum.timeMarks) + "\n"), std::string::npos);
    EXPECT_NE(info.out.find("\nTime axis end: "), std::string::npos);

    const auto copy = dir.File("copy.dat");
    const CliRun save = Lumetra({"save", file, copy});
    // A format that cannot be written must fail with a message and must not leave an empty or
    // partial destination behind.
    if (!GetParam().savable) {
        EXPECT_EQ(save.status, 1);
        EXPECT_FALSE(save.err.empty());
        EXPECT_FALSE(std::filesystem::exists(copy));
        return;
    }
    ASSERT_EQ(save.status, 0) << save.err;
    auto a = test::ReadFile(file), b = test::ReadFile(copy);
    ASSERT_EQ(a.size(), b.size());
    if (std::string(GetParam().format) == "spartan") {
        std::fill(a.begin(), a.begin() + 20, 0);  // counts and times that Finish rewrites
        std::fill(b.begin(), b.begin() + 20, 0);
    }
    EXPECT_TRUE(a == b);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DataCommands,
    testing::Values(FormatCase{"disp", "Locan AT/Spartan AT/Spartan 2000/Disp/Mistras", true, "disp"},
                    FormatCase{"spartan", "Spartan 3000", true, "spartan"},
                    FormatCase{"aline-pci", "Aline PCI", true, "alinePci"},
                    FormatCase{"aline-isa", "Aline ISA", false, "alineIsa"}),
    test::CaseName);

// A-Line files whose header also passes the Spartan 3000 test are saved in the format they were
// loaded as: an A-Line PCI file stays one, an A-Line ISA file is refused.
TEST(DataCommands, SaveKeepsTheFormatTheFileWasLoadedAs) {
    const struct {
        const char* format;
        const char* typeLine;
        bool (*signature)(std::FILE*);
        bool savable;
    } cases[] = {{"aline-pci", "Aline PCI", IsAlinePciFile, true},
                 {"aline-isa", "Aline ISA", IsAlineIsaFile, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        test::TempDir dir;
        const auto file = dir.File("a.ald");
        WriteSynthFile({*ParseSynthFormat(c.format), 300, 4, 5}, file);
        // Text where the Spartan 3000 test looks (bytes 20..36, 40..45, a label length at 46);
        // the A-Line readers do not use these bytes.
        auto bytes = test::ReadFile(file);
        bytes[20] = 'A';
        bytes[40] = 'B';
        bytes[46] = 2;
        test::WriteFile(file, bytes);
        std::FILE* f = std::fopen(file.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        // Both signature tests have to accept the edited file, otherwise it would not be ambiguous
        // and the rest of the case would prove nothing. They share one handle with no rewind here,
        // so the second must cope with the position the first one leaves.
        EXPECT_TRUE(IsSpartan3000File(f));
        EXPECT_TRUE(c.signature(f));
        std::fclose(f);

        const CliRun info = Lumetra({"info", file});
        ASSERT_EQ(info.status, 0) << info.err;
        EXPECT_EQ(info.out.rfind(std::string("Data type: ") + c.typeLine + "\n", 0), 0u) << info.out;

        const auto copy = dir.File("copy.ald");
        const CliRun save = Lumetra({"save", file, copy});
        if (!c.savable) {
            EXPECT_EQ(save.status, 1);
            // The refusal names the loaded file, not the destination, and has to be the whole of
            // stderr.
            EXPECT_EQ(save.err, LangFormat("StrDataSaveTypeErr", file) + "\n");
            EXPECT_FALSE(std::filesystem::exists(copy));
            continue;
        }
        ASSERT_EQ(save.status, 0) << save.err;
        // The comparison covers the whole file, header included, so the three bytes changed above
        // must come through the save as well.
        EXPECT_EQ(test::ReadFile(copy), bytes);
        const CliRun back = Lumetra({"info", copy});
        EXPECT_EQ(back.out.rfind(std::string("Data type: ") + c.typeLine + "\n", 0), 0u) << back.out;
    }
}

TEST(DataCommands, ErrorsGoToStderrWithStatusOne) {
    test::TempDir dir;
    test::WriteFile(dir.File("junk.dta"), std::vector<std::uint8_t>(64, 'x'));
    const struct {
        std::vector<std::string> args;
        const char* text;
    } cases[] = {
        {{"info", dir.File("none.dta")}, "Data file doesn't exist"},
        {{"info", dir.File("junk.dta")}, "Unknown data type.."},
        {{"synth", "--format", "wav", "--hits", "3", dir.File("x")}, ""},
        {{"nonsense"}, ""},
    };
    for (const auto& c : cases) {
        const CliRun r = Lumetra(c.args);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
        // Stdout has to stay empty on failure, so that a script reading it never takes an error
        // for data.
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

// A Spartan 3000 header whose label ends in a non-ASCII byte opens; saved onto itself it
// must open again.
TEST(DataCommands, SpartanFileSavedOntoItselfOpensAgain) {
    test::TempDir dir;
    const auto file = dir.File("s.dtt");
    ASSERT_EQ(Lumetra({"synth", "--format", "spartan", "--hits", "100", "--seed", "3", file}).status, 0);
    auto bytes = test::ReadFile(file);
    // Byte 46 holds the label length and the label starts at 47, so a length of 5 puts its last
    // byte at 47 + 5 - 1 = 51. The label must not be empty: with length 0 the index would be 46,
    // the length byte itself.
    bytes[47 + bytes[46] - 1] = 0xE9;
    test::WriteFile(file, bytes);
    // Opening the edited file before the save shows that a later failure comes from the save and
    // not from the changed label.
    ASSERT_EQ(Lumetra({"info", file}).status, 0);
    const CliRun save = Lumetra({"save", file, file});
    ASSERT_EQ(save.status, 0) << save.err;
    const CliRun info = Lumetra({"info", file});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.out.rfind("Data type: Spartan 3000\n", 0), 0u) << info.out;
    EXPECT_NE(info.out.find("\nHits: 100\n"), std::string::npos) << info.out;
}

// A DiSP message length damaged in the middle of the file: the commands warn with the byte
// offset, and save will not cut the loaded file there unless forced.
TEST(DataCommands, LoadStoppedEarlyWarnsAndSaveOntoItNeedsForce) {
    test::TempDir dir;
    const auto file = dir.File("d.dta");
    ASSERT_EQ(Lumetra({"synth", "--format", "disp", "--hits", "300", "--seed", "4", file}).status, 0);
    auto bytes = test::ReadFile(file);
    // Walk the messages to the 100th and break its length.
    std::size_t at = 0;
    // A message is a 16-bit little-endian length, which leaves out its own two bytes, followed by
    // that many bytes. Bytes 0x17 0x01 give 279, so the step is 281. After 100 steps the offset is
    // at message index 100 with exactly 100 whole messages before it, hence the expected record
    // count. The file needs more than 100 messages, which its 300 hits ensure.
    for (int i = 0; i < 100; ++i) at += 2 + (bytes[at] | bytes[at + 1] << 8);
    bytes[at] = bytes[at + 1] = 0xFF;
    test::WriteFile(file, bytes);
    const std::string warning = LangFormat("StrDataFileStoppedAt", std::to_string(at));

    const CliRun info = Lumetra({"info", file});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.err.find(warning), std::string::npos) << info.err;
    EXPECT_NE(info.out.find("\nRecords: 100\n"), std::string::npos) << info.out;

    // The destination is the loaded file under another spelling, so comparing the path texts alone
    // would miss it and cut the file.
    const CliRun refused = Lumetra({"save", file, dir.File("./d.dta")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(LangFormat("StrSaveOntoDamaged", std::to_string(at))), std::string::npos)
        << refused.err;
    EXPECT_EQ(test::ReadFile(file), bytes);

    // Another destination needs no force because the source stays whole. The copy ends where the
    // damaged message began, so its size equals the offset.
    const CliRun other = Lumetra({"save", file, dir.File("copy.dta")});
    ASSERT_EQ(other.status, 0) << other.err;
    EXPECT_NE(other.err.find(warning), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(dir.File("copy.dta")), at);

    const CliRun forced = Lumetra({"save", file, file, "--force"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(std::filesystem::file_size(file), at);
    // The forced save cut the damaged message away, so the file now loads to its end and the
    // warning must be gone.
    const CliRun again = Lumetra({"info", file});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "");
}

TEST(DataCommands, PathsThatAreNoDataFiles) {
    test::TempDir dir;
    const auto fifo = dir.File("f.DTA");
    // Opening a pipe for reading blocks until a writer appears, so a command that opened it before
    // checking the file type would hang this test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto pci = dir.File("p.ald");
    ASSERT_EQ(Lumetra({"synth", "--format", "aline-pci", "--hits", "50", pci}).status, 0);
    auto bytes = test::ReadFile(pci);
    // What remains is still recognized as Aline PCI, so the expected error is a damaged header and
    // not an unknown data type.
    bytes.resize(4000);  // the header cut short
    test::WriteFile(pci, bytes);
    const struct {
        std::vector<std::string> args;
        std::string text;
    } cases[] = {
        {{"info", fifo}, LangFormat("StrDataFileNotRegular", fifo)},
        {{"list", dir.path().string()}, LangFormat("StrDataFileNotRegular", dir.path().string())},
        {{"info", pci}, LangFormat("StrDataFileHeaderDamaged", pci)},
        {{"save", pci, dir.File("q.ald")}, LangFormat("StrDataFileHeaderDamaged", pci)},
    };
    for (const auto& c : cases) {
        const CliRun r = Lumetra(c.args);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    }
}

// The messages of mistakes on the command line name what was wrong.
TEST(DataCommands, MistakesAreNamed) {
    test::TempDir dir;
    const auto file = dir.File("d.dta");
    ASSERT_EQ(Lumetra({"synth", "--format", "disp", "--hits", "20", file}).status, 0);
    const auto zero = dir.File("zero.ini");
    const std::string ini = "[VLTWIN]\nVltWin=1\n[Parametric]\nDivisorReal=0\n";
    test::WriteFile(zero, std::vector<std::uint8_t>(ini.begin(), ini.end()));
    const struct {
        std::vector<std::string> args;
        // A zero divisor in the setup file is the one case with status 0: the command reports it
        // on stderr and still completes.
        int status;
        std::string text;  // part of stderr
    } cases[] = {
        {{"bogus", file}, 1, LangFormat("StrUnknownCommand", "bogus")},
        {{"list", file, "--setup", dir.File("none.ini")}, 1, LangFormat("StrSetupFileMissing", dir.File("none.ini"))},
        {{"list", file, "--setup", zero}, 0, LangFormat("StrSetupDivisorZero", zero)},
        {{"list", file, "--channels", ""}, 1, "Empty channel list"},
        {{"stats", file, "--frame", "1:0:100,256:0:100", "--channels", " "}, 1, "Empty channel list"},
        {{"synth", "--format", "disp", "--hits", "5", "--seed", "-1", dir.File("s.dta")}, 1,
         "must be a whole number of 0 or more: -1"},
    };
    for (const auto& c : cases) {
        const CliRun r = Lumetra(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << ' ' << r.err;
        EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
        // The limit catches a command that buries its message in long output such as a full help
        // text.
        EXPECT_LT(r.err.size(), 300u) << r.err;
    }
}

}  // namespace
}  // namespace ae
