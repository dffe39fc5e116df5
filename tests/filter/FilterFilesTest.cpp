// The report text and its path, and the filter settings file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "FilterTestSupport.h"
#include "filter/AFilter.h"
#include "filter/FilterReport.h"
#include "filter/FilterSettingsFile.h"

namespace ae {
namespace {

namespace fs = std::filesystem;

// Checks the two texts a filter produces: the report block with the path it goes to, and the XML
// settings file. Report tests build a form, turn it into a filter and compare the composed text,
// line ends included. Settings tests save a form, look at the raw XML and load it into another
// form that already holds values, which shows what a load replaces and what it leaves alone. The
// fixture's temporary folder holds the test language as well as the files written.
class FilterFiles : public testing::Test {
protected:
    void SetUp() override { test::UseTestLanguage(dir); }
    std::string Text(const std::string& path) {
        const auto b = test::ReadFile(path);
        return {b.begin(), b.end()};
    }
    test::TempDir dir;
};

TEST_F(FilterFiles, ReportDescribesTheFilterAndTheRun) {
    FilterForm form;
    form.name = "Noise cut";
    // Index 1 is window B. The numbers are printed with six significant digits: 0.000125 stays as
    // it is, while 1234567 becomes 1.23457e+06.
    form.minMax[1] = {{"Amplitude", "40", "99.5"}, {"Frequency", "0.000125", "1234567"}};
    form.joinAnd[1] = true;
    form.equation = {{"Amplitude", ">", "2", "Counts", "10"}};
    // The report lists the first two expressions and nothing from the empty third one on, so the
    // "C" in the fourth slot does not show up.
    form.expressions = {"B|D", "A", "", "C"};
    form.filterType = 1;
    form.SetTreatment(kTreatInterference);
    form.forward = "2000";
    form.back = "1000";
    AFilter f(form);
    // Deleted is derived from the two counts: 1234567 - 12 = 1234555. Counts are padded to five
    // places, and a longer one is printed in full.
    const std::string text =
        ReportText(f, "19.12.2026", "src.BAK", "src.dta", SummaryLines(false, 1234567, 12));
    EXPECT_EQ(text,
              "19.12.2026\t\tNoise cut\r\n"
              "Source: src.BAK\r\n"
              "Result: src.dta\r\n"
              "Expression:\tAll hits: B|D\r\n"
              "Second hit: A\r\n"
              "Type:\t\tExcluded\r\n"
              "Datasets:\tAs interferences (forward 2000, back 1000)\r\n"
              "Window A - not active\r\n"
              "Window B - active [AND]\r\n"
              "\tAmplitude\t40\t99.5\r\n"
              "\tFrequency\t0.000125\t1.23457e+06\r\n"
              "Window C - not active\r\n"
              "Window D - active [OR]\r\n"
              "\tAmplitude\t>\t(2) * \tCounts\t+\t(10)\r\n"
              "Results:\tstopped\r\n"
              "Handled:\t1234567 rec.\r\n"
              "Accepted:\t   12 rec.\r\n"
              "Deleted:\t1234555 rec.\r\n"
              "\r\n");
}

TEST_F(FilterFiles, ReportNamesTheTreatment) {
    FilterForm form = test::FormWithA({{"Time", "0", "1"}});
    // Built before the form is changed below and still reported as hits, so a filter must not
    // follow later edits of its form.
    AFilter hits(form);
    form.SetTreatment(kTreatEvents);
    form.mpt = "200";
    form.lock = "1000";
    AFilter events(form);
    auto datasets = [](const AFilter& f) {
        const std::string t = ReportText(f, "d", "s", "d", {});
        // Cuts out the one line from "Datasets:" up to its line end, so the rest of the report
        // cannot affect these checks.
        const auto at = t.find("Datasets:");
        return t.substr(at, t.find("\r\n", at) - at);
    };
    EXPECT_EQ(datasets(hits), "Datasets:\tAs hits");
    EXPECT_EQ(datasets(events), "Datasets:\tAs events (MPT : 200, LOCK : 1000)");
}

TEST(FilterReportPath, FollowsThePlacement) {
    struct Case {
        bool common;
        // The folder setting counts just for the common file: it is ignored when commonFile is
        // false, and when it is empty the program folder stands in. A trailing slash on the folder
        // must not be doubled.
        std::string folder, current, want;
    } cases[] = {
        {false, "/ignored", "/work", "/work/Protocol.txt"},
        {false, "", "/work/", "/work/Protocol.txt"},
        {true, "/reports", "/work", "/reports/Protocol.txt"},
        {true, "", "/work", "/prog/Protocol.txt"},
    };
    for (const auto& c : cases) {
        ReportSettings s;
        s.commonFile = c.common;
        s.folder = c.folder;
        EXPECT_EQ(ReportPath(s, c.current, "/prog/"), c.want);
    }
}

// ---- filter settings file ----

FilterForm SampleForm() {
    FilterForm f;
    // Holds characters that need escaping inside an XML attribute; > may stay as it is, and the
    // saved text expects that.
    f.name = "Hold <1> & \"2\"";
    f.SetTreatment(kTreatEvents);
    f.filterType = 1;
    f.mpt = "200";
    f.lock = " 1000";
    f.deleteParametric = true;
    f.smartEndOfTime = true;
    f.joinAnd = {true, false, true, false};
    // The middle row has a blank parameter and is dropped on saving. The other cells are kept as
    // typed, with their spaces and the decimal comma, because the form holds text and the numbers
    // are parsed when a filter is built.
    f.minMax[0] = {{"Time", "0", "10,5"}, {"  ", "1", "2"}, {"Channel", " 1", "8 "}};
    f.minMax[2] = {{"Energy", "", ""}};
    f.equation = {{"Amplitude", ">=", "2", "Counts", "1e1"}};
    f.expressions = {"A&(B|C)", "", "D", ""};
    return f;
}

TEST_F(FilterFiles, SettingsFileRoundTripsWithTheRowRules) {
    const std::string path = dir.File("Filter.xml");
    SaveFilterSettings(SampleForm(), path, "19.12.2026");
    const std::string xml = Text(path);
    // rfind with position 0 can match at the start alone, so this tests for a prefix.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    EXPECT_NE(xml.find("<AE_Lumetra_Sarnel Version=\"4.0\">"), std::string::npos);
    EXPECT_NE(xml.find("<FilterSettings Date=\"19.12.2026\" Name=\"Hold &lt;1> &amp; &quot;2&quot;\" "
                       "TreatmentMethod=\"1\" IncludeFilter=\"1\" MPT=\"200\" LOCK=\" 1000\" Forward=\"\" "
                       "Back=\"\" DeleteTDP=\"true\" EOT_Type=\"true\" ADepFlag=\"true\" BDepFlag=\"false\" "
                       "CDepFlag=\"true\" DDepFlag=\"false\" />"), std::string::npos) << xml;
    // A window without rows is still written as an empty element. Loading relies on it to clear
    // rows that the form held before.
    EXPECT_NE(xml.find("<WindowB />"), std::string::npos);
    EXPECT_EQ(xml.find("MinVal=\"1\" MaxVal=\"2\""), std::string::npos);  // blank-parameter row left out
    EXPECT_NE(xml.find("<FltMinMax_A Parameter=\"Channel\" MinVal=\" 1\" MaxVal=\"8 \" />"), std::string::npos);
    EXPECT_NE(xml.find("<FltDepend_D ParameterY=\"Amplitude\" Token=\">=\" ConstA=\"2\" ParameterX=\"Counts\" "
                       "ConstB=\"1e1\" />"), std::string::npos);
    // No partly written file may stay beside the finished one.
    EXPECT_EQ(fs::exists(path + ".part"), false);

    FilterForm back;
    back.minMax[1] = {{"Time", "1", "2"}, {"Channel", "1", "2"}};  // replaced by the empty WindowB
    const auto r = LoadFilterSettings(path, back);
    ASSERT_TRUE(r.ok()) << r.text;
    EXPECT_EQ(r.text, "Loaded: " + path);
    FilterForm want = SampleForm();
    // Row 1 is the one with the blank parameter, which never reached the file.
    want.minMax[0].erase(want.minMax[0].begin() + 1);
    // Gaps are not stored: "D" was in the third slot and comes back in the second, behind the main
    // expression.
    want.expressions = {"A&(B|C)", "D", "", ""};
    EXPECT_EQ(back.name, want.name);
    EXPECT_EQ(back.treatment, want.treatment);
    EXPECT_EQ(back.filterType, want.filterType);
    EXPECT_EQ(back.mpt, want.mpt);
    EXPECT_EQ(back.lock, want.lock);
    EXPECT_EQ(back.deleteParametric, true);
    EXPECT_EQ(back.deleteTR, false);  // not part of the file
    EXPECT_EQ(back.joinAnd, want.joinAnd);
    EXPECT_EQ(back.minMax, want.minMax);
    // A cleared window equals a fresh empty grid, the same value a new form has, so the two
    // compare equal above.
    EXPECT_EQ(back.minMax[1], EmptyGrid(kMinMaxColumns));
    EXPECT_EQ(back.equation, want.equation);
    EXPECT_EQ(back.expressions, want.expressions);
}

TEST_F(FilterFiles, SettingsLoadKeepsWhatTheFileDoesNotHold) {
    const std::string path = dir.File("part.xml");
    // Window A is in the file and is replaced as a whole, with missing attributes read as empty
    // cells and the unknown element skipped. MPT, the name and window C are absent, so the form
    // keeps its own values.
    test::WriteFile(path, [] {
        const std::string s =
            "<?xml version=\"1.0\"?><AE_Lumetra_Sarnel><FilterSettings TreatmentMethod=\"1\" LOCK=\"5\"/>"
            "<WindowA><FltMinMax_A Parameter=\"Time\"/><Other/><FltMinMax_A MinVal=\"3\"/></WindowA>"
            "</AE_Lumetra_Sarnel>";
        return std::vector<std::uint8_t>(s.begin(), s.end());
    }());
    FilterForm f;
    f.SetTreatment(kTreatEvents);
    f.mpt = "77";
    f.minMax[2] = {{"Channel", "1", "1"}};
    ASSERT_TRUE(LoadFilterSettings(path, f).ok());
    EXPECT_EQ(f.mpt, "77");
    EXPECT_EQ(f.lock, "5");
    EXPECT_EQ(f.minMax[0], (FilterGrid{{"Time", "", ""}, {"", "3", ""}}));
    EXPECT_EQ(f.minMax[2], (FilterGrid{{"Channel", "1", "1"}}));
    EXPECT_EQ(f.name, "New filter");
}

TEST_F(FilterFiles, SettingsLoadFailures) {
    struct Case {
        const char* what;
        const char* content;  // nullptr: no file
        FilterLoadStatus status;
        std::string text;
        bool changed;  // fields applied before the error stay applied
    } cases[] = {
        {"missing", nullptr, FilterLoadStatus::kNotFound, "Not found: ", false},
        {"foreign root", "<Other Version=\"4.0\"><FilterSettings Name=\"x\"/></Other>",
         FilterLoadStatus::kInvalidFormat, "[MSG_Invalid_XML_format]", false},
        {"malformed", "<AE_Lumetra_Sarnel><FilterSettings Name=\"x\"", FilterLoadStatus::kError, "Load error: ", false},
        {"bad boolean", "<AE_Lumetra_Sarnel><FilterSettings Name=\"x\" DeleteTDP=\"yes\"/></AE_Lumetra_Sarnel>",
         FilterLoadStatus::kError, "Load error: ", true},
        {"treatment out of range", "<AE_Lumetra_Sarnel><FilterSettings Name=\"x\" TreatmentMethod=\"3\"/></AE_Lumetra_Sarnel>",
         FilterLoadStatus::kError, "Load error: ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.File(std::string(c.what) + ".xml");
        if (c.content) test::WriteFile(path, std::vector<std::uint8_t>(c.content, c.content + std::strlen(c.content)));
        FilterForm f;
        const auto r = LoadFilterSettings(path, f);
        EXPECT_EQ(r.status, c.status);
        // Compares the beginning alone, since a path or the reader's own message may follow it.
        EXPECT_EQ(r.text.substr(0, c.text.size()), c.text);
        EXPECT_EQ(f.name, c.changed ? "x" : "New filter");
    }
}

TEST_F(FilterFiles, AcceptsBooleansInAnyLetterCase) {
    const std::string path = dir.File("case.xml");
    const std::string s = "<AE_Lumetra_Sarnel><FilterSettings DeleteTDP=\"True\" ADepFlag=\"FALSE\"/></AE_Lumetra_Sarnel>";
    test::WriteFile(path, std::vector<std::uint8_t>(s.begin(), s.end()));
    FilterForm f;
    // Starts as true, so the false expected below can only come from the file.
    f.joinAnd[0] = true;
    ASSERT_TRUE(LoadFilterSettings(path, f).ok());
    EXPECT_TRUE(f.deleteParametric);
    EXPECT_FALSE(f.joinAnd[0]);
}

TEST_F(FilterFiles, SaveIntoAMissingFolderFailsWithoutLeavingAFile) {
    // A save must not create the missing folder on its way to failing.
    EXPECT_THROW(SaveFilterSettings(FilterForm{}, dir.File("none/f.xml"), "d"), EFilter);
    EXPECT_FALSE(fs::exists(dir.File("none")));
}

}  // namespace
}  // namespace ae
