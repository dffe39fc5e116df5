// lumetra render: every sample data file with the built-in pages and each demo page, the axes
// list, the view switches, and the errors that leave no image behind.
#include <gtest/gtest.h>
#include <sched.h>

#include <QImage>
#include <filesystem>
#include <set>

#include "DispFixture.h"
#include "LumetraRun.h"
#include "evaluation/AMonpac.h"
#include "evaluation/ui/ZipChart.h"
#include "TestBytes.h"
#include "diagrams/TDiagramParams.h"
#include "shell/LangText.h"

namespace ae {
namespace {

const std::string kSamples = AE_SAMPLES_DIR;

using test::CliRun;

CliRun Render(std::vector<std::string> args) {
    args.insert(args.begin(), "render");
    return test::Lumetra(args);
}

// The page `render` paints of `file` at `size` with the extra arguments, through `png`.
QImage PageImage(const std::string& file, const std::string& png, const std::string& size,
                 const std::vector<std::string>& extra) {
    std::vector<std::string> args{file, "--png", png, "--size", size};
    args.insert(args.end(), extra.begin(), extra.end());
    const CliRun r = Render(args);
    EXPECT_EQ(r.status, 0) << r.err;
    QImage img;
    EXPECT_TRUE(img.load(QString::fromStdString(png)));
    return img;
}

// The processors the calling thread may run on.
cpu_set_t Processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    return set;
}

// A render that gives the calling thread back the processors it moved off, however it ends.
CliRun RenderKeepingProcessors(std::vector<std::string> args) {
    cpu_set_t before = Processors();
    CliRun r = Render(std::move(args));
    cpu_set_t after = Processors();
    EXPECT_TRUE(CPU_EQUAL(&before, &after));
    return r;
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
    const CliRun r = RenderKeepingProcessors(args);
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
                         test::CaseName);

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
    const CliRun r = RenderKeepingProcessors(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(test::ReadFile(png), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

INSTANTIATE_TEST_SUITE_P(
    Cli, RenderErrors,
    testing::Values(ErrorCase{"MissingDataFile", {}, "none.dta", "Data file doesn't exist"},
                    ErrorCase{"MissingDataFileAndBrokenDiagrams", {"--diagrams", "@bad"}, "none.dta", "Data file doesn't exist"},
                    ErrorCase{"MissingDiagrams", {"--diagrams", "@none"}, "", "none.xml"},
                    ErrorCase{"BrokenDiagrams", {"--diagrams", "@bad"}, "", "Error loading the XML file"},
                    ErrorCase{"PageBeyondTheSystem", {"--diagrams", "@demo", "--page", "4"}, "", "3 page(s)"},
                    ErrorCase{"PageZero", {"--page", "0"}, "", "1 page(s)"},
                    ErrorCase{"BadSize", {"--size", "12x"}, "", "--size"},
                    ErrorCase{"HugeSize", {"--size", "99999x10"}, "", "--size"},
                    ErrorCase{"BadScheme", {"--scheme", "4"}, "", "scheme"},
                    ErrorCase{"BadTimeMarks", {"--time-marks", "maybe"}, "", "--time-marks"},
                    ErrorCase{"PointSizeTooLarge", {"--point-size", "11"}, "", "--point-size"},
                    ErrorCase{"BadFrame", {"--frame", "Time:9:1,Amplitude:0:100"}, "", "Frame \"Time:9:1"},
                    ErrorCase{"BadChannels", {"--frame", "Time:0:9,Amplitude:0:100", "--channels", "0-3"}, "", "0"}),
    test::CaseName);

// The page's file is written while the painter ends: a write that fails is still the
// command's one error.
TEST(RenderWrite, PngThatCannotBeWrittenFailsTheCommand) {
    SetLanguageFile(kLangFileEnglish);
    test::TempDir dir;
    const std::string png = dir.File("none/page.png");
    const CliRun r = Render({kSamples + "/demo_disp.dta", "--png", png});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "The image cannot be written to " + png + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("none")));
}

// The time axes of every time plot, from the --axes lines of the built-in pages.
std::set<std::string> TimeAxes(const std::string& out) {
    std::set<std::string> axes;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const auto x = line.find("\tx ");
        const auto y = line.find("\ty ");
        EXPECT_TRUE(x != std::string::npos && y != std::string::npos && x < y) << line;
        if (x == std::string::npos || y == std::string::npos) continue;
        const std::string xAxis = line.substr(x + 3, y - x - 3);
        if (xAxis.rfind("1 ", 0) == 0) axes.insert(xAxis);
    }
    return axes;
}

TEST(RenderAxes, TimeAxesSpanTheFileWithoutAnImage) {
    SetLanguageFile(kLangFileEnglish);
    const struct {
        const char* what;
        std::uint64_t lastTicks;
        const char* axis;
    } cases[] = {
        {"last hit at 229.6 s", 918'400'000, "1 0 230"},
        {"last hit at 409.5 s", 1'638'000'000, "1 0 410"},
        {"every hit within the first second", 1'632'000, "1 0 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::string file = dir.File("axes.dta");
        test::WriteFile(file, test::DispFile({{.ticks = 400'000}, {.ticks = c.lastTicks, .channel = 2}}).v);
        const CliRun r = Render({file, "--axes"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(TimeAxes(r.out), std::set<std::string>{c.axis}) << r.out;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no PNG
    }
}

// --zip paints the statistics window's ZIP chart of the frames, without the page image.
TEST(RenderZip, ChartOfTheFramesAsThePicture) {
    SetLanguageFile(kLangFileEnglish);
    test::TempDir dir;
    const std::string demo = kSamples + "/demo_disp.dta";
    const CliRun framed = Render({demo, "--zip", dir.File("framed.png"), "--size", "900x600", "--scheme", "0",
                                  "--frame", "Time:0:1000,Amplitude:0:255"});
    ASSERT_EQ(framed.status, 0) << framed.err;
    const CliRun empty = Render({demo, "--zip", dir.File("empty.png"), "--size", "900x600", "--scheme", "0"});
    ASSERT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);  // no page PNG
    const QImage withPoints(QString::fromStdString(dir.File("framed.png")));
    const QImage axesOnly(QString::fromStdString(dir.File("empty.png")));
    ASSERT_EQ(withPoints.size(), QSize(900, 600));
    const ZipRect r = ZipPlotRect(900, 600);
    // Both show the minor-activity line at severity 25; only the framed one has points.
    for (const QImage* img : {&withPoints, &axesOnly})
        EXPECT_EQ(img->pixel(ZipX(r, 5), ZipY(r, 25)) & 0xFFFFFFu, ZipZoneColor(kZoneMinor));
    EXPECT_NE(withPoints, axesOnly);
    EXPECT_GT(Colours(withPoints), Colours(axesOnly));
}

// Each switch changes the page's picture; the defaults stay those of a plain render.
TEST(RenderSwitches, ChangeThePicture) {
    SetLanguageFile(kLangFileEnglish);
    test::TempDir dir;
    const std::string file = dir.File("marks.dta");
    test::Bytes b = test::DispHeader();
    for (std::uint64_t i = 1; i <= 40; ++i)
        test::DispHitMessage(b, {.ticks = i * 4'000'000, .channel = unsigned(1 + i % 3), .amplitude = unsigned(40 + i)});
    test::DispTimeMark(b, 10 * 4'000'000 + 2'000'000);
    test::DispTimeMark(b, 30 * 4'000'000 + 2'000'000);
    test::WriteFile(file, b.v);
    auto image = [&](const std::vector<std::string>& extra) { return PageImage(file, dir.File("out.png"), "800x450", extra); };
    const QImage plain = image({});
    EXPECT_EQ(image({"--time-marks", "on"}), plain);
    EXPECT_EQ(image({"--show-deleted"}), plain);  // nothing deleted
    const std::vector<std::vector<std::string>> switches = {
        {"--time-marks", "off"},
        {"--grid"},
        {"--point-size", "6"},
        {"--frame", "Time:5:25,Amplitude:40:70"},
    };
    for (const auto& s : switches) EXPECT_NE(image(s), plain) << s.front();
}

// The plots' passes follow the load of the file: the page is the one drawn after the load
// (the channel list, all channels, keeps them from following), also where the end of the file
// gives other time axes than the whole and where it ends in a cut message.
TEST(RenderFollow, DrawsThePageOfTheLoadedFile) {
    SetLanguageFile(kLangFileEnglish);
    test::TempDir dir;
    auto write = [&](const std::string& name, bool fallsBack, bool cut) {
        test::Bytes b = test::DispHeader();
        for (std::uint64_t i = 0; i < 60'000; ++i)
            test::DispHitMessage(b, {.ticks = test::Us(1000 + i * 40), .channel = unsigned(1 + i % 5),
                                     .amplitude = unsigned(30 + (i * 7919) % 60)});
        if (fallsBack) {  // a late time early in the file: the end says 2.4 s, the file 30 s
            const test::Bytes head = test::DispHeader();
            test::Bytes late;
            test::DispHitMessage(late, {.ticks = test::Us(30'000'000), .channel = 2, .amplitude = 90});
            b.v.insert(b.v.begin() + static_cast<std::ptrdiff_t>(head.size()), late.v.begin(), late.v.end());
        }
        if (cut) b.v.resize(b.v.size() - 5);
        const std::string path = dir.File(name);
        test::WriteFile(path, b.v);
        return path;
    };
    const std::vector<std::string> files = {write("plain.dta", false, false), write("back.dta", true, false),
                                            write("cut.dta", false, true)};
    auto image = [&](const std::string& file, const std::vector<std::string>& extra) {
        return PageImage(file, dir.File("out.png"), "900x500", extra);
    };
    const std::vector<std::vector<std::string>> switches = {
        {}, {"--view", "0", "--point-size", "3"}, {"--diagrams", kSamples + "/demo_diagrams.xml", "--page", "2"}};
    for (const std::string& file : files)
        for (std::vector<std::string> s : switches) {
            const QImage followed = image(file, s);
            s.insert(s.end(), {"--channels", "1-128"});
            EXPECT_EQ(followed, image(file, s)) << file << " " << (s.size() > 2 ? s[0] + " " + s[1] : "");
        }
}

// A diagram system saved by the editor draws every page as the system it was read from.
TEST(RenderDiagrams, EditorSavedSystemDrawsAsTheOriginal) {
    SetLanguageFile(kLangFileEnglish);
    test::TempDir dir;
    DiagramSystemDesc sys = ReadEditorSystemFile(kSamples + "/demo_diagrams.xml");
    for (DiagramPageDesc& page : sys.pages)
        for (DiagramDesc& d : page.diagrams) d = DiagramOfParams(ParamsOfDiagram(d));
    const std::string saved = dir.File("saved.xml");
    ASSERT_TRUE(SaveDiagramSystemFile(saved, sys));
    auto image = [&](const std::string& diagrams, int page) {
        const std::string png = dir.File("out.png");
        const CliRun r = Render({kSamples + "/demo_disp.dta", "--png", png, "--size", "800x450", "--diagrams",
                                 diagrams, "--page", std::to_string(page), "--view", "0"});
        EXPECT_EQ(r.status, 0) << r.err;
        QImage img;
        EXPECT_TRUE(img.load(QString::fromStdString(png)));
        return img;
    };
    for (int page = 1; page <= static_cast<int>(sys.pages.size()); ++page)
        EXPECT_EQ(image(saved, page), image(kSamples + "/demo_diagrams.xml", page)) << "page " << page;
}

}  // namespace
}  // namespace ae
