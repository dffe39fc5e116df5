// lumetra render: every sample data file with the built-in pages and each demo page, and the
// errors that leave no image behind.
#include <gtest/gtest.h>

#include <QImage>
#include <set>
#include <sstream>

#include "Lumetra.h"
#include "TestBytes.h"
#include "shell/LangText.h"

namespace ae {
namespace {

const std::string kSamples = AE_SAMPLES_DIR;

struct CliRun {
    int status;
    std::string out, err;
};

CliRun Render(std::vector<std::string> args) {
    args.insert(args.begin(), "render");
    std::ostringstream out, err;
    const int status = cli::RunLumetra(args, out, err);
    return {status, out.str(), err.str()};
}

// Distinct colours in a coarse sample of the image.
std::size_t Colours(const QImage& img) {
    std::set<QRgb> seen;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3) seen.insert(img.pixel(x, y));
    return seen.size();
}

struct PageCase {
    const char* name;
    const char* file;
    bool diagrams;
    int page;
};

class RenderPages : public testing::TestWithParam<PageCase> {};

TEST_P(RenderPages, WritesAPngOfThePage) {
    SetLanguageFile(kLangFileEnglish);
    test::TempDir dir;
    const std::string png = dir.File("page.png");
    std::vector<std::string> args{kSamples + "/" + GetParam().file, "--png", png, "--size", "640x360",
                                  "--page", std::to_string(GetParam().page), "--view", "0"};
    if (GetParam().diagrams) args.insert(args.end(), {"--diagrams", kSamples + "/demo_diagrams.xml"});
    const CliRun r = Render(args);
    ASSERT_EQ(r.status, 0) << r.err;
    QImage img;
    ASSERT_TRUE(img.load(QString::fromStdString(png)));
    EXPECT_EQ(img.size(), QSize(640, 360));
    EXPECT_GT(Colours(img), 6u);  // background, axes, text and hits in several channel colours
}

INSTANTIATE_TEST_SUITE_P(Samples, RenderPages,
                         testing::Values(PageCase{"DispBuiltIn", "demo_disp.dta", false, 1},
                                         PageCase{"SpartanBuiltIn", "demo_spartan.dtt", false, 1},
                                         PageCase{"AlinePciBuiltIn", "demo_aline_pci.ald", false, 1},
                                         PageCase{"AlineIsaBuiltIn", "demo_aline_isa.aln", false, 1},
                                         PageCase{"DispTime", "demo_disp.dta", true, 1},
                                         PageCase{"SpartanDistributions", "demo_spartan.dtt", true, 2},
                                         PageCase{"AlinePciChannels", "demo_aline_pci.ald", true, 3}),
                         [](const testing::TestParamInfo<PageCase>& i) { return std::string(i.param.name); });

struct ErrorCase {
    const char* name;
    std::vector<std::string> args;  // after FILE --png OUT; "@" stands for the temp folder
    std::string file;                // data file; empty: the DiSP sample
    std::string message;             // part of the error text
};

class RenderErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(RenderErrors, FailWithOneMessageAndLeaveTheOutput) {
    SetLanguageFile(kLangFileEnglish);
    test::TempDir dir;
    const std::string png = dir.File("keep.png");
    test::WriteFile(png, {'o', 'l', 'd'});
    const std::string bad = dir.File("bad.xml");
    test::WriteFile(bad, {'<', 'A', 'E', '_', 'L', 'u', 'm', 'e', 't', 'r', 'a', '_', 'V', 'e', 'l', 't', 'i', 's', '>'});
    std::vector<std::string> args{GetParam().file.empty() ? kSamples + "/demo_disp.dta" : dir.File(GetParam().file),
                                  "--png", png};
    for (std::string a : GetParam().args) {
        if (a == "@bad") a = bad;
        else if (a == "@none") a = dir.File("none.xml");
        else if (a == "@demo") a = kSamples + "/demo_diagrams.xml";
        args.push_back(a);
    }
    const CliRun r = Render(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(test::ReadFile(png), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

INSTANTIATE_TEST_SUITE_P(
    Cli, RenderErrors,
    testing::Values(ErrorCase{"MissingDataFile", {}, "none.dta", "Data file doesn't exist"},
                    ErrorCase{"MissingDiagrams", {"--diagrams", "@none"}, "", "none.xml"},
                    ErrorCase{"BrokenDiagrams", {"--diagrams", "@bad"}, "", "Error loading the XML file"},
                    ErrorCase{"PageBeyondTheSystem", {"--diagrams", "@demo", "--page", "4"}, "", "3 page(s)"},
                    ErrorCase{"PageZero", {"--page", "0"}, "", "1 page(s)"},
                    ErrorCase{"BadSize", {"--size", "12x"}, "", "--size"},
                    ErrorCase{"HugeSize", {"--size", "99999x10"}, "", "--size"},
                    ErrorCase{"BadScheme", {"--scheme", "4"}, "", "scheme"}),
    [](const testing::TestParamInfo<ErrorCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace ae
