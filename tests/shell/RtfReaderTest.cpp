// The rich-text reader behind the last-changes viewer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/RtfReader.h"

namespace {

using ae::ReadRtf;
using ae::RtfRun;

// One document and the plain text it must give, with \n for a paragraph or line break and \t for a
// tab or the end of a table cell.
struct TextCase {
    const char* name;
    const char* rtf;
    const char* text;  // UTF-8
};

class RtfText : public testing::TestWithParam<TextCase> {};

// Compares only the joined text; the formatting of the single runs has its own test below.
TEST_P(RtfText, ReadsTheVisibleText) {
    const auto doc = ReadRtf(GetParam().rtf);
    EXPECT_TRUE(doc.isRtf);
    EXPECT_EQ(doc.PlainText(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Rtf, RtfText,
    testing::Values(
        TextCase{"Paragraphs", R"({\rtf1\ansi Hello\par World})", "Hello\nWorld"},
        TextCase{"LineAndTab", R"({\rtf1 a\line b\tab c})", "a\nb\tc"},
        TextCase{"SpaceEndsWordAndIsEaten", R"({\rtf1\b bold\b0  plain})", "bold plain"},
        TextCase{"SourceLineEndsIgnored", "{\\rtf1 one\r\ntwo\n\\par three}", "onetwo\nthree"},
        TextCase{"EscapedBracesAndBackslash", R"({\rtf1 \{x\} \\ y})", "{x} \\ y"},
        TextCase{"SkippedTables",
                 R"({\rtf1\ansi{\fonttbl{\f0\fswiss Arial;}{\f1 Courier;}}{\colortbl;\red0\green0\blue0;})"
                 R"({\stylesheet{\s0 Normal;}}{\info{\title T}{\author A}}Body})",
                 "Body"},
        TextCase{"StarDestinationSkipped", R"({\rtf1 a{\*\generator Writer 1.0;}b{\*\unknownthing {x}y}c})",
                 "abc"},
        TextCase{"FieldShowsItsResult",
                 R"({\rtf1 see {\field{\*\fldinst HYPERLINK "x"}{\fldrslt the site}}.})", "see the site."},
        TextCase{"HexByAnsiCodePage1251", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8\'e2\'e5\'f2 \'a8\'b8})",
                 "Привет Ёё"},
        TextCase{"HexByCodePage1252", R"({\rtf1\ansi\ansicpg1252 caf\'e9 \'80})", "café €"},
        TextCase{"HexByFontCharset",
                 R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0 Arial;}{\f1\fcharset204 Arial Cyr;}})"
                 R"(\'e9{\f1 \'e9}\'e9})",
                 "éйé"},
        TextCase{"DefaultFontCharset", R"({\rtf1\ansi\deff1{\fonttbl{\f1\fcharset204 Arial;}}\'c0})", "А"},
        TextCase{"UnicodeWithOneFallback", R"({\rtf1 \u1055?\u1088?\u-3?})", "Пр\xEF\xBF\xBD"},
        TextCase{"UnicodeFallbackCountByUc", R"({\rtf1\uc2 \u1044\'c4\'c4 x{\uc0 \u1044 y}\u1044??z})",
                 "Д xДyДz"},
        TextCase{"FallbackIsAControlWordOrHex", R"({\rtf1 \u1046\'c6\u1046\par z})", "ЖЖz"},
        TextCase{"FallbackEndsAtGroup", R"({\rtf1\uc3 \u1046{a}b})", "Жab"},
        TextCase{"SurrogatePair", R"({\rtf1 \u-10179?\u-8704?})", "\xF0\x9F\x98\x80"},
        TextCase{"SymbolsAndQuotes", R"({\rtf1 a\~b\-c\_d \emdash\endash\lquote\rquote\ldblquote\rdblquote\bullet})",
                 "a\xC2\xA0" "bc\xE2\x80\x91" "d —–‘’“”•"},
        TextCase{"TableCellsAndRows", R"({\rtf1\trowd\cellx100\cellx200 a\cell b\cell\row c})", "a\tb\t\nc"},
        TextCase{"BinaryDataSkipped", "{\\rtf1 a{\\*\\blob\\bin4 }{\\}b}c}", "ac"},
        TextCase{"TextAfterDocumentIgnored", R"({\rtf1 in}out})", "in"},
        TextCase{"UnclosedDocument", R"({\rtf1 open {\b bold)", "open bold"},
        TextCase{"HugeParameterClamped", R"({\rtf1{\uc99999999999999 \u65\'41B}C})", "AC"}),
    [](const testing::TestParamInfo<TextCase>& i) { return std::string(i.param.name); });

// Formatting set inside a group ends with it: bold and italic apply to b and c, but not to d.
// Adjacent text with the same formatting forms one run.
TEST(Rtf, RunsCarryBoldItalicUnderlineAndSize) {
    const auto doc = ReadRtf(R"({\rtf1\fs20 a{\b b\i c}\ul d\ulnone\plain e})");
    // The last field is the \fs number as written, which RTF counts in half points. \plain drops
    // the size too, so e has 0 and not 20.
    const std::vector<RtfRun> expected = {
        {"a", false, false, false, 20}, {"b", true, false, false, 20}, {"c", true, true, false, 20},
        {"d", false, false, true, 20},  {"e", false, false, false, 0},
    };
    EXPECT_EQ(doc.runs, expected);
}

// Data that does not start as RTF gives no runs at all, not its raw text.
TEST(Rtf, OtherDataIsNotRtf) {
    for (const char* data : {"", "plain text", "{\\rtx1 x}", "  \n"}) {
        SCOPED_TRACE(data);
        const auto doc = ReadRtf(data);
        EXPECT_FALSE(doc.isRtf);
        EXPECT_TRUE(doc.runs.empty());
    }
    // Blanks and line ends before the opening brace are accepted.
    EXPECT_TRUE(ReadRtf("\r\n {\\rtf1 x}").isRtf);
}

// A document cut anywhere (inside a word, a parameter, a hex pair, \bin data) reads cleanly.
TEST(Rtf, EveryCutReadsCleanly) {
    const std::string rtf =
        R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fcharset204 Arial;}}{\*\g x}\uc1 \'c0\u1041?{\b \{\}\\}\bin9 abc\par})";
    EXPECT_EQ(ReadRtf(rtf).PlainText(), "АБ{}\\");
    // Runs from the empty input to the whole document. Cuts inside a word or a number must end the
    // reading without going past the end of the view.
    for (std::size_t n = 0; n <= rtf.size(); ++n) {
        const auto doc = ReadRtf(std::string_view(rtf).substr(0, n));
        // The five characters {\rtf are enough to be recognised; the version digit after them is
        // not needed.
        EXPECT_EQ(doc.isRtf, n >= 5) << n;
    }
}

// The document shipped beside the analysis program.
TEST(Rtf, ShippedChangesDocumentReads) {
    // Binary mode hands the reader the bytes as they are stored, line ends included.
    std::ifstream in(std::filesystem::path(AE_SOURCE_DIR) / "lang" / "techinfo.rtf", std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream data;
    data << in.rdbuf();
    const auto doc = ReadRtf(data.str());
    ASSERT_TRUE(doc.isRtf);
    const std::string text = doc.PlainText();
    EXPECT_NE(text.find("AE Lumetra"), std::string::npos);
    // A backslash or brace in the visible text would mean that control words or group marks came
    // through as text.
    EXPECT_EQ(text.find('\\'), std::string::npos);
    EXPECT_EQ(text.find('{'), std::string::npos);
}

}  // namespace
