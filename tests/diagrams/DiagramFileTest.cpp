// The diagram system file read into plain structs.
#include <gtest/gtest.h>

#include "TestBytes.h"
#include "diagrams/DiagramFile.h"

namespace ae {
namespace {

// Feeds small XML documents to the diagram system parser and compares the plain structs that come
// out. A helper adds the XML declaration and the root element, so a test spells out only the part
// it examines. The cases go from a full system, through missing elements that take defaults, to
// input that must end in one of two exception types. Reading from disk and the built-in system are
// checked through the same structs.
std::string Doc(const std::string& system) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AE_Lumetra_Veltis Version=\"4.0\">" + system +
           "</AE_Lumetra_Veltis>";
}

TEST(DiagramFile, ReadsSystemPagesAndDiagrams) {
    const DiagramSystemDesc s = ParseDiagramSystem(Doc(R"(
      <DiagramSystem Name="Vessel" PlotNumX="3" PlotNumY="2">
        <Page Name="First">
          <Diagram Name="a"><grType>2</grType><pl>1</pl><pt>1</pt><pr>3</pr><pb>2</pb>
            <title>Counts</title><NoColor>5</NoColor><xPar>32</xPar><yPar>0</yPar>
            <xMin>-1</xMin><xMax>4294967297</xMax><yMin>7</yMin><yMax>70</yMax><xLog>1</xLog><yLog>0</yLog>
            <specialChannelsList>1,2 3</specialChannelsList><XBinNum>50</XBinNum><YBinNum>9</YBinNum>
            <XCumType>0</XCumType><YCumType>2</YCumType><XBinSumType>1</XBinSumType><YBinSumType>3</YBinSumType>
          </Diagram>
          <Diagram><grType>x</grType><pr> 2 </pr></Diagram>
          <Page Name="nested"><Diagram/></Page>
          <Other/>
        </Page>
        <Page/>
      </DiagramSystem>)"));
    EXPECT_EQ(s.name, "Vessel");
    EXPECT_EQ(s.columns, 3);
    EXPECT_EQ(s.rows, 2);
    ASSERT_EQ(s.pages.size(), 2u);
    EXPECT_EQ(s.pages[0].name, "First");
    // The second page has neither a name nor diagrams and still counts as a page.
    EXPECT_EQ(s.pages[1].name, "No Name");
    // Asserted because the checks below index both diagrams.
    ASSERT_EQ(s.pages[0].diagrams.size(), 2u);  // the nested page and its diagram are ignored
    const DiagramDesc& a = s.pages[0].diagrams[0];
    EXPECT_EQ(a.grType, 2);
    EXPECT_EQ(a.pl, 1);
    EXPECT_EQ(a.pt, 1);
    EXPECT_EQ(a.pr, 3);
    EXPECT_EQ(a.pb, 2);
    EXPECT_EQ(a.title, "Counts");
    // The element holds 5, so the flag is not limited to the value 1.
    EXPECT_TRUE(a.noColor);
    EXPECT_EQ(a.xPar, 32);
    // A written 0 is a value of its own and does not fall back to the default of 256 seen in the
    // second diagram.
    EXPECT_EQ(a.yPar, 0);
    EXPECT_EQ(a.xMin, 0xFFFFFFFFu);  // 64-bit values kept as unsigned 32-bit
    // 4294967297 is 2^32 + 1, so the low 32 bits leave 1.
    EXPECT_EQ(a.xMax, 1u);
    EXPECT_EQ(a.yMin, 7u);
    EXPECT_EQ(a.yMax, 70u);
    EXPECT_TRUE(a.xLog);
    EXPECT_FALSE(a.yLog);
    // The list is kept as text, with its mix of comma and space, and is not split here.
    EXPECT_EQ(a.specialChannels, "1,2 3");
    EXPECT_EQ(a.xBinNum, 50);
    EXPECT_EQ(a.yBinNum, 9);
    EXPECT_EQ(a.xCumType, 0);
    EXPECT_EQ(a.yCumType, 2);
    EXPECT_EQ(a.xBinSumType, 1);
    EXPECT_EQ(a.yBinSumType, 3);

    // Absent or non-numeric elements take the pages' defaults.
    const DiagramDesc& b = s.pages[0].diagrams[1];
    const DiagramDesc def;
    // The text x is not a number and gives the default, while the blanks around the 2 in pr do no
    // harm.
    EXPECT_EQ(b.grType, 0);
    EXPECT_EQ(b.pr, 2);
    EXPECT_EQ(b.pb, 1);
    EXPECT_EQ(b.title, "Plot");
    EXPECT_EQ(b.xPar, 1);
    EXPECT_EQ(b.yPar, 256);
    EXPECT_EQ(b.xMax, 100u);
    EXPECT_EQ(b.xBinNum, 100);
    EXPECT_EQ(b.yCumType, 3);
    EXPECT_EQ(b.yBinSumType, 4);
    // Compared with a default-constructed struct, so the test does not repeat the default list.
    EXPECT_EQ(b.specialChannels, def.specialChannels);
}

TEST(DiagramFile, SystemWithoutNameOrGridIsOneCell) {
    const DiagramSystemDesc s = ParseDiagramSystem(Doc("<DiagramSystem><Page Name=\"p\"/></DiagramSystem>"));
    EXPECT_EQ(s.name, "Plot system");
    // A missing count means 1, unlike a written 0, which is an error.
    EXPECT_EQ(s.columns, 1);
    EXPECT_EQ(s.rows, 1);
    EXPECT_EQ(s.pages.size(), 1u);
}

struct BadCase {
    const char* name;
    std::string xml;
    bool format;  // EDiagramFormat, else EDiagramLoad
};

class DiagramFileErrors : public testing::TestWithParam<BadCase> {};

TEST_P(DiagramFileErrors, AreReported) {
    // EXPECT_THROW is also satisfied by a class derived from the one it names.
    if (GetParam().format) EXPECT_THROW(ParseDiagramSystem(GetParam().xml), EDiagramFormat);
    else EXPECT_THROW(ParseDiagramSystem(GetParam().xml), EDiagramLoad);
}

// OtherRoot is well-formed and even contains a DiagramSystem, so its root name alone makes it a
// format error. A well-formed document with no system, or with a grid of 0 columns or 8 rows, is a
// load error just like broken XML.
INSTANTIATE_TEST_SUITE_P(
    Parse, DiagramFileErrors,
    testing::Values(BadCase{"OtherRoot", "<Filter><DiagramSystem/></Filter>", true},
                    BadCase{"Empty", "", false},
                    BadCase{"Broken", "<AE_Lumetra_Veltis><DiagramSystem>", false},
                    BadCase{"NoSystem", Doc("<Page/>"), false},
                    BadCase{"ZeroColumns", Doc("<DiagramSystem PlotNumX=\"0\"/>"), false},
                    BadCase{"EightRows", Doc("<DiagramSystem PlotNumY=\"8\"/>"), false}),
    test::CaseName);

TEST(DiagramFile, MissingFileIsALoadError) {
    test::TempDir dir;
    EXPECT_THROW(ReadDiagramSystemFile(dir.File("none.xml")), EDiagramLoad);
    // WriteFile takes bytes, so the lambda copies the XML text into a vector first. Reading 2
    // columns back shows that the load error above came from the missing file and not from the
    // reader as such.
    test::WriteFile(dir.File("ok.xml"), [] {
        const std::string t = Doc("<DiagramSystem PlotNumX=\"2\"/>");
        return std::vector<std::uint8_t>(t.begin(), t.end());
    }());
    EXPECT_EQ(ReadDiagramSystemFile(dir.File("ok.xml")).columns, 2);
}

TEST(DiagramFile, BuiltInConfiguration) {
    const DiagramSystemDesc s = BuiltInDiagramSystem();
    EXPECT_EQ(s.columns, 2);
    EXPECT_EQ(s.rows, 3);
    ASSERT_EQ(s.pages.size(), 1u);
    EXPECT_EQ(s.pages[0].name, "Default Page");
    // The checks below index up to d[2], so the count is asserted first.
    ASSERT_EQ(s.pages[0].diagrams.size(), 3u);
    const auto& d = s.pages[0].diagrams;
    EXPECT_EQ(d[0].grType, 0);
    EXPECT_EQ(d[1].grType, 1);
    EXPECT_EQ(d[2].grType, 2);
    EXPECT_EQ(d[1].yCumType, 2);
    EXPECT_EQ(d[2].yCumType, 1);
    EXPECT_EQ(d[2].pt, 2);
    EXPECT_EQ(d[2].pb, 3);
    EXPECT_EQ(d[0].xMax, 1000u);
}

}  // namespace
}  // namespace ae
