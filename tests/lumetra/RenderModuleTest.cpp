// The program loads the painter of render as a module found beside it: a missing or broken
// module is one clear message and no image, a module beside a copied program is found. The
// program's own run ends once its output is written, all of it there.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "TempDir.h"

#ifdef AE_HAS_RENDER
namespace ae {
namespace {
namespace fs = std::filesystem;

struct Outcome {
    int status;
    std::string err;
    std::string out;
};

Outcome Lumetra(const test::TempDir& dir, const std::string& program, const std::string& args) {
    const std::string err = dir.File("err.txt"), out = dir.File("out.txt");
    const int rc = std::system(("'" + program + "' " + args + " > '" + out + "' 2> '" + err + "'").c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, test::ReadAll(err), test::ReadAll(out)};
}

struct ModuleCase {
    const char* name;
    const char* module;  // beside the copied program: "real", "text" or none
    bool painted;
};

class RenderModule : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(RenderModule, IsFoundBesideTheProgramOrNamed) {
    const ModuleCase& c = GetParam();
    test::TempDir dir;
    const fs::path built(AE_LUMETRA_BIN);
    const std::string program = dir.File("lumetra");
    fs::copy_file(built, program);
    if (std::string(c.module) == "real") fs::copy_file(built.parent_path() / "lumetra-render.so", dir.File("lumetra-render.so"));
    if (std::string(c.module) == "text") dir.Write("lumetra-render.so", "not a module\n");
    const std::string data = dir.File("hits.dta"), png = dir.File("page.png");
    ASSERT_EQ(Lumetra(dir, program, "synth --format disp --hits 300 '" + data + "'").status, 0);

    const Outcome r = Lumetra(dir, program, "render '" + data + "' --png '" + png + "' --size 200x120");
    if (c.painted) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(test::ReadAll(png).substr(1, 3), "PNG");
    } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("The page painter cannot be loaded: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("lumetra-render.so"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one message: " << r.err;
        EXPECT_FALSE(fs::exists(png));
    }
}

const ModuleCase kModuleCases[] = {
    {"Beside", "real", true},
    {"Missing", "none", false},
    {"NotAModule", "text", false},
};
INSTANTIATE_TEST_SUITE_P(Program, RenderModule, ::testing::ValuesIn(kModuleCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ProgramRender, EndsWithTheImageAndTheAxesWrittenOrOneMessage) {
    test::TempDir dir;
    const std::string program = AE_LUMETRA_BIN, data = dir.File("hits.dta"), png = dir.File("page.png");
    ASSERT_EQ(Lumetra(dir, program, "synth --format disp --hits 300 '" + data + "'").status, 0);

    const Outcome ok = Lumetra(dir, program, "render '" + data + "' --axes --png '" + png + "' --size 300x200");
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.err, "");
    EXPECT_EQ(test::ReadAll(png).substr(1, 3), "PNG");
    // The built-in page's three plots, each line whole.
    EXPECT_EQ(std::count(ok.out.begin(), ok.out.end(), '\n'), 3) << ok.out;
    EXPECT_EQ(ok.out.back(), '\n');

    const std::string lost = dir.File("no folder/page.png");
    const Outcome failed = Lumetra(dir, program, "render '" + data + "' --png '" + lost + "' --size 300x200");
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "The image cannot be written to " + lost + "\n");
    EXPECT_FALSE(fs::exists(dir.File("no folder")));
}

}  // namespace
}  // namespace ae
#endif
