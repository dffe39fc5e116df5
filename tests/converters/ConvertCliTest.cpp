// lumetra convert, run in-process.
#include <gtest/gtest.h>


#include "ConverterFixtures.h"
#include "LumetraRun.h"
#include "shell/LangText.h"

namespace ae {
namespace {

using namespace ae::test;

struct CommandCase {
    const char* name;
    std::vector<std::string> extra;  // after "convert"; {src} and {dst} are replaced
    int status;
    std::string error;  // part of stderr
};

TEST(ConvertCommand, RunsOrReportsOneError) {
    // LangText is called while the case table is being built, so the English file has to be chosen
    // first.
    SetLanguageFile(kLangFileEnglish);
    TempDir dir;
    Bytes spartan = SpartanHeader(1, "", "L");
    spartan.append(SpartanRecord(1, 0));
    WriteFile(dir.File("in.dtt"), spartan.v);
    WriteFile(dir.File("in.aln"), ALineHeader("Obj", 1000).v);
    const CommandCase cases[] = {
        {"spartan", {"spartan", "in.dtt", "out.dta", "--threshold", "45"}, 0, ""},
        {"aline", {"aline", "in.aln", "out.dta", "--gain", "40"}, 0, ""},
        {"gain out of range", {"spartan", "in.dtt", "bad.dta", "--gain", "0"}, 1,
         "Gain must be between 1 and 99"},
        {"HLT out of range", {"aline", "in.aln", "bad.dta", "--hlt", "70000"}, 1,
         "HLT must be between 20 and 65534"},
        {"wrong source kind", {"aline", "in.dtt", "bad.dta"}, 1, LangText("SrcMustHaveSpecExt")},
        {"unknown format", {"isa", "in.dtt", "bad.dta"}, 1, "isa"},
        {"missing destination", {"spartan", "in.dtt"}, 1, "DEST"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"convert"};
        for (const auto& a : c.extra) {
            // An argument that holds a dot and does not start with a dash becomes a path in the
            // temporary folder: in.dtt is moved there, while 45 and --gain pass unchanged. A
            // decimal option value such as 4.5 would be taken for a file name too.
            args.push_back(a.find('.') != std::string::npos && a[0] != '-' ? dir.File(a) : a);
        }
        const test::CliRun r = test::Lumetra(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        // An empty error is found at position 0, so the rows that succeed put no condition on
        // stderr.
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        if (c.status != 0) {
            EXPECT_FALSE(std::filesystem::exists(dir.File("bad.dta")));
        }
    }
    // Both successful rows write out.dta and the aline row runs last, so these are its messages.
    // Message 7 carries the object name from ALineHeader, and no hit (ID 1) appears because in.aln
    // is a header without records.
    const auto msgs = DispMessages(ReadFile(dir.File("out.dta")));
    EXPECT_EQ(Ids(msgs), (std::vector<int>{41, 7, 99, 42, 11, 128, 130, 129, 15}));
    EXPECT_EQ(TextOf(msgs[1]), "Obj");
}

}  // namespace
}  // namespace ae
