// lumetra filter, run in-process.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "FilterTestSupport.h"
#include "LumetraRun.h"
#include "datafiles/Synth.h"

namespace ae {
namespace {

// Runs the filter command inside the test process and checks its exit status, its output streams
// and the files it leaves. SetUp puts a two-hit source and a one-window filter into a temporary
// folder. Run keeps the result in a shared member that the next Run replaces, so a run's output
// has to be checked before another one starts.
class CmdFilter : public testing::Test {
protected:
    void SetUp() override {
        test::UseTestLanguage(dir);
        // A second has 4,000,000 ticks, so the hits lie just after 0 s and at 8,000,000 /
        // 4,000,000 = 2 s. With the Time window 0 to 1 below, the first passes and the second is
        // deleted.
        test::WriteFile(dir.File("src.dta"), test::DispFile({{'H', 1}, {'H', 8'000'000}}).v);
        const std::string xml =
            "<?xml version=\"1.0\"?><AE_Lumetra_Sarnel Version=\"4.0\"><WindowA>"
            "<FltMinMax_A Parameter=\"Time\" MinVal=\"0\" MaxVal=\"1\"/></WindowA>"
            "<WinExpressions><Record Expession=\"A\"/></WinExpressions></AE_Lumetra_Sarnel>";
        test::WriteFile(dir.File("f.xml"), std::vector<std::uint8_t>(xml.begin(), xml.end()));
    }
    int Run(std::vector<std::string> args) {
        run = test::Lumetra(args);
        return run.status;
    }
    test::TempDir dir;
    test::CliRun run;
};

TEST_F(CmdFilter, PrintsTheSummaryAndWritesTheReport) {
    // The relative names resolve against the work folder, and the report lands there too.
    ASSERT_EQ(Run({"filter", dir.File("f.xml"), "src.dta", "out.dta", "--work-folder", dir.path().string()}), 0)
        << run.err;
    // Two hits give three handled records because the DiSP product definition counts as well: 3
    // handled - 1 deleted = 2 accepted.
    EXPECT_EQ(run.out, "Results:\tstopped\nHandled:\t    3 rec.\nAccepted:\t    2 rec.\nDeleted:\t    1 rec.\n");
    EXPECT_EQ(test::ReadFile(dir.File("out.dta")), test::DispFile({{'H', 1}}).v);
    EXPECT_FALSE(test::ReadFile(dir.File("Protocol.txt")).empty());

    std::filesystem::create_directory(dir.File("reports"));
    ASSERT_EQ(Run({"filter", dir.File("f.xml"), dir.File("src.dta"), dir.File("o2.dta"), "--report-folder",
                   dir.File("reports")}), 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(dir.File("reports/Protocol.txt")));
}

TEST_F(CmdFilter, InPlaceNeedsYes) {
    const auto before = test::ReadFile(dir.File("src.dta"));
    // Without a destination the source itself would be replaced, so a run without --yes ends like
    // a refused prompt.
    EXPECT_EQ(Run({"filter", dir.File("f.xml"), dir.File("src.dta"), "--no-report"}), 1);
    EXPECT_EQ(run.err, "[ERR_STOP_BY_USER]\n");
    EXPECT_EQ(test::ReadFile(dir.File("src.dta")), before);

    EXPECT_EQ(Run({"filter", dir.File("f.xml"), dir.File("src.dta"), "--no-report", "--yes"}), 0) << run.err;
    EXPECT_EQ(test::ReadFile(dir.File("src.BAK")), before);
    EXPECT_EQ(test::ReadFile(dir.File("src.dta")), test::DispFile({{'H', 1}}).v);
    EXPECT_FALSE(std::filesystem::exists(dir.File("Protocol.txt")));
}

TEST_F(CmdFilter, ReportsBadSettingsAndFilters) {
    EXPECT_EQ(Run({"filter", dir.File("none.xml"), dir.File("src.dta"), dir.File("o.dta")}), 1);
    EXPECT_EQ(run.err, "Not found: " + dir.File("none.xml") + "\n");
    // The XML entity decodes to &, so the parser receives "A&", an operator with no window after
    // it.
    const std::string bad = "<AE_Lumetra_Sarnel><WinExpressions><Record Expession=\"A&amp;\"/></WinExpressions></AE_Lumetra_Sarnel>";
    test::WriteFile(dir.File("bad.xml"), std::vector<std::uint8_t>(bad.begin(), bad.end()));
    EXPECT_EQ(Run({"filter", dir.File("bad.xml"), dir.File("src.dta"), dir.File("o.dta")}), 1);
    EXPECT_EQ(run.err, "[MSG_EXPR_INCOMPLETE]\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("o.dta")));
}

// Sources that cannot be filtered say why: the A-Line ISA type, a pipe, and an in-place run
// in a folder where nothing can be written.
TEST_F(CmdFilter, SourcesThatCannotBeFilteredSayWhy) {
    WriteSynthFile({SynthFormat::kAlineIsa, 20, 2, 1}, dir.File("isa.aln"));
    EXPECT_EQ(Run({"filter", dir.File("f.xml"), dir.File("isa.aln"), dir.File("o.aln"), "--no-report"}), 1);
    EXPECT_EQ(run.err, "[ERR_FILE_TYPE_CANT_BE_FILTER]\n");
    WriteSynthFile({SynthFormat::kAlinePci, 20, 2, 1}, dir.File("cut.ald"));
    std::filesystem::resize_file(dir.File("cut.ald"), 4000);  // the header cut short
    EXPECT_EQ(Run({"filter", dir.File("f.xml"), dir.File("cut.ald"), dir.File("o.ald"), "--no-report"}), 1);
    EXPECT_EQ(run.err, "[StrDataFileHeaderDamaged]\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("o.ald")));
    // Nothing writes to this pipe, and a blocking open for reading would wait for a writer, so the
    // command must recognise the file kind without getting stuck there.
    ASSERT_EQ(::mkfifo(dir.File("pipe.dta").c_str(), 0600), 0);
    EXPECT_EQ(Run({"filter", dir.File("f.xml"), dir.File("pipe.dta"), dir.File("o.dta"), "--no-report"}), 1);
    EXPECT_EQ(run.err, "[StrDataFileNotRegular]\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("o.dta")));

    if (::geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind the superuser";
    const auto before = test::ReadFile(dir.File("src.dta"));
    // The source can still be read, but no file can be created or renamed in the folder, so
    // neither output nor backup is possible.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const int status = Run({"filter", dir.File("f.xml"), dir.File("src.dta"), "--no-report", "--yes"});
    // Comes before the checks, because files cannot be removed from a folder without write
    // permission.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(run.err, "[ERR_FOLDER_READ_ONLY]\n");
    EXPECT_EQ(test::ReadFile(dir.File("src.dta")), before);
}

}  // namespace
}  // namespace ae
