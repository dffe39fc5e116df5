// The program loads the painter of render as a module found beside it: a missing or broken
// module is one clear message and no image, a module beside a copied program is found.
#include <gtest/gtest.h>

#include <sys/wait.h>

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
};

Outcome Lumetra(const test::TempDir& dir, const std::string& program, const std::string& args) {
    const std::string err = dir.File("err.txt");
    const int rc = std::system(("'" + program + "' " + args + " > /dev/null 2> '" + err + "'").c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, test::ReadAll(err)};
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

}  // namespace
}  // namespace ae
#endif
