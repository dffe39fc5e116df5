// Each writing command replaces its destination the same way: an existing file keeps its
// permission bits, a new one gets the user's default, a read-only one is refused untouched.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "Lumetra.h"
#include "TestBytes.h"
#include "shell/LangText.h"

namespace ae {
namespace {
namespace fs = std::filesystem;

struct Writer {
    const char* name;
    const char* sourceFormat;  // synth format of the source, none for synth itself
    const char* source;
    std::vector<std::string> args;  // SRC and DST stand for the two files
};
void PrintTo(const Writer& w, std::ostream* os) { *os << w.name; }

// The strings SRC, DST and SETTINGS are swapped for real paths just before the run. The
// destination is called dst.dta for every row, also where the command writes another kind of file,
// so the final directory check can use one name. The synth row has no source format, so no source
// file is made for it.
const Writer kWriters[] = {
    {"synth", nullptr, "", {"synth", "--format", "disp", "--hits", "50", "DST"}},
    {"save", "disp", "src.dta", {"save", "SRC", "DST"}},
    {"filter", "spartan", "src.dtt", {"filter", "SETTINGS", "SRC", "DST", "--no-report"}},
    {"convert", "aline-pci", "src.aln", {"convert", "aline", "SRC", "DST"}},
#ifdef AE_HAS_RENDER
    {"render", "disp", "src.dta", {"render", "SRC", "--png", "DST", "--size", "64x48"}},
#endif
};

struct ModeCase {
    const char* name;
    int before;  // -1: no destination yet
    bool replaced;
    unsigned after;
};
void PrintTo(const ModeCase& m, std::ostream* os) { *os << m.name; }

// The modes are octal. New expects 0644, which is what a umask of 022 leaves of 0666, while
// Private must keep 0600 and not widen to that default.
const ModeCase kModes[] = {
    {"Private", 0600, true, 0600},
    {"New", -1, true, 0644},
    {"ReadOnly", 0444, false, 0444},
};

// A failed stat gives 0, which no row expects, so a missing destination fails the mode check.
unsigned Mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Runs the command inside the test process, so the umask set by the test applies to it. Standard
// output is dropped, and err is overwritten on each call.
int Lumetra(const std::vector<std::string>& args, std::string& err) {
    std::ostringstream out, errs;
    const int status = cli::RunLumetra(args, out, errs);
    err = errs.str();
    return status;
}

class WriterModes : public testing::TestWithParam<std::tuple<Writer, ModeCase>> {};

TEST_P(WriterModes, DestinationReplacedAsTheRulesSay) {
    const auto& [writer, mode] = GetParam();
    SetLanguageFile(kLangFileEnglish);
    // The umask belongs to the whole process, so it is pinned for the run and put back afterwards.
    const mode_t oldMask = ::umask(022);
    test::TempDir dir;
    const std::string src = dir.File(writer.source), dst = dir.File("dst.dta"), settings = dir.File("f.xml");
    std::string err;
    if (writer.sourceFormat) {
        ASSERT_EQ(Lumetra({"synth", "--format", writer.sourceFormat, "--hits", "200", "--seed", "3", src}, err), 0)
            << err;
    }
    // Written for every command, though only filter names it, so f.xml is expected in the
    // directory each time.
    test::WriteFile(settings, [] {
        const std::string x = "<?xml version=\"1.0\"?><AE_Lumetra_Sarnel Version=\"4.0\">"
                              "<FilterSettings Name=\"one channel\" TreatmentMethod=\"0\" IncludeFilter=\"0\"/>"
                              "<WindowA><FltMinMax_A Parameter=\"Channel\" MinVal=\"1\" MaxVal=\"1\"/></WindowA>"
                              "<WinExpressions><Record Expession=\"A\"/></WinExpressions>"
                              "</AE_Lumetra_Sarnel>";
        return std::vector<std::uint8_t>(x.begin(), x.end());
    }());
    // Three bytes are fewer than any real output here, so a larger file proves the replacement.
    // The mode is set after writing, because 0444 could block the write itself.
    const std::vector<std::uint8_t> old{1, 2, 3};
    if (mode.before >= 0) {
        test::WriteFile(dst, old);
        ::chmod(dst.c_str(), static_cast<mode_t>(mode.before));
    }
    std::vector<std::string> args;
    for (const auto& a : writer.args)
        args.push_back(a == "SRC" ? src : a == "DST" ? dst : a == "SETTINGS" ? settings : a);
    const int status = Lumetra(args, err);
    ::umask(oldMask);

    if (mode.replaced) {
        EXPECT_EQ(status, 0) << err;
        EXPECT_GT(test::ReadFile(dst).size(), old.size());
    } else {
        EXPECT_EQ(status, 1);
        EXPECT_FALSE(err.empty());
        EXPECT_EQ(test::ReadFile(dst), old);
    }
    EXPECT_EQ(Mode(dst), mode.after);
    // A full listing catches temporary files left behind. Directory order is unspecified, hence
    // the sort; the expected names are already in order, with the src name last.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected{"dst.dta", "f.xml"};
    if (writer.sourceFormat) expected.push_back(writer.source);
    EXPECT_EQ(left, expected);
}

INSTANTIATE_TEST_SUITE_P(Commands, WriterModes,
                         testing::Combine(testing::ValuesIn(kWriters), testing::ValuesIn(kModes)),
                         [](const auto& c) {
                             return std::string(std::get<0>(c.param).name) + "_" + std::get<1>(c.param).name;
                         });

}  // namespace
}  // namespace ae
