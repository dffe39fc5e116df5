/*
 * Checks the run protocol and the performance log. Protocol lines gather in memory with a time in
 * front, and WriteProtocolFile puts them all into one file, reporting a failure through the prompt
 * it is given. TPerfLogger times a scope and adds one line to a shared log when the scope ends;
 * PerfLogLine does the formatting and is tested on its own with fixed times.
 */
#include <gtest/gtest.h>

#include "CaseNames.h"

#include <cstdlib>

#include "TempDir.h"
#include "shell/AProtocol.h"
#include "shell/LangText.h"
#include "shell/ScriptedPrompt.h"

namespace ae {
namespace {

TEST(AProtocol, LineIsTimeTabMessage) {
    AProtocol p;
    // A fixed moment is passed in, and the expected text comes from ProtocolTimeText, so the test
    // does not depend on the time zone.
    const std::time_t when = 1700000000;
    p.AddLineAt(when, "VLT launched");
    p.AddLineAt(when, "Data loaded\t/tmp/a.dta");
    ASSERT_EQ(p.lines.size(), 2u);
    EXPECT_EQ(p.lines[0], ProtocolTimeText(when) + "\tVLT launched");
    EXPECT_EQ(p.lastLine, ProtocolTimeText(when) + "\tData loaded\t/tmp/a.dta");
    EXPECT_FALSE(ProtocolTimeText(when).empty());
    p.AddLine("VLT closed");
    // AddLine takes the current time, which the test cannot know, so it compares from the first
    // tab on. A message may itself contain tabs, as the loaded-file line shows.
    EXPECT_EQ(p.lastLine.substr(p.lastLine.find('\t')), "\tVLT closed");
}

TEST(AProtocol, FileHoldsEveryLineInOrder) {
    test::TempDir dir;
    // The file already exists, and its old text must be replaced rather than appended to.
    dir.Write("_Protocol.txt", "an older run\n");
    AProtocol p;
    p.AddLineAt(0, "VLT launched");
    p.AddLineAt(0, "New selection:");
    p.AddLineAt(0, "VLT closed");
    ScriptedPrompt prompt;
    ASSERT_TRUE(p.WriteProtocolFile(prompt, dir.Folder()));
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_EQ(p.filePath, dir.File("_Protocol.txt"));
    const std::string t = ProtocolTimeText(0);
    EXPECT_EQ(test::ReadAll(p.filePath),
              t + "\tVLT launched\n" + t + "\tNew selection:\n" + t + "\tVLT closed\n");
}

TEST(AProtocol, UnwritableFileIsReportedOnce) {
    test::TempDir dir;
    SetLanguageFilePath(dir.Write("lang.ini", "[Messages]\nStrErrSaving=Error saving '\nStrErrorP=Error\n"));
    AProtocol p;
    p.AddLineAt(0, "VLT launched");
    ScriptedPrompt prompt;
    // The folder does not exist, so the file cannot be opened. The trailing slash matters, because
    // the file name is joined directly to the folder in the expected text.
    const std::string folder = dir.Folder() + "missing/";
    EXPECT_FALSE(p.WriteProtocolFile(prompt, folder));
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].caption, "Error");
    EXPECT_EQ(prompt.shown[0].text, "Error saving '" + folder + "_Protocol.txt'.");
    EXPECT_EQ(prompt.shown[0].icon, PromptIcon::Error);
    // The language file path is global, and the temporary file goes away with the test, so the
    // path is reset for the tests that follow.
    SetLanguageFilePath({});
}

struct PerfCase {
    const char* name;
    double ms;
    int count;
    const char* line;
};
class PerfLineForms : public testing::TestWithParam<PerfCase> {};

TEST_P(PerfLineForms, MatchesLogFormat) {
    // The time is rounded to three decimals and right-aligned in eight characters: 12.3456 becomes
    // "  12.346". The points part appears only for a count above zero, so 0 and -1 both leave it
    // out.
    EXPECT_EQ(PerfLogLine("12:03:04.005", GetParam().name, GetParam().ms, GetParam().count), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Timing, PerfLineForms, testing::Values(
    PerfCase{"drawAll", 12.3456, 0, "[12:03:04.005] drawAll                   | Время:   12.346 мс"},
    PerfCase{"drawAll", 1234.5, 500, "[12:03:04.005] drawAll                   | Время: 1234.500 мс | Точек: 500"},
    PerfCase{"x", 0.0, -1, "[12:03:04.005] x                         | Время:    0.000 мс"}),
    test::NamedBy([](const PerfCase& c) {
        // The name alone would clash, as "drawAll" is used twice, so the time and the count are
        // added.
        return std::string(c.name) + " " + test::Num(c.ms) + " ms " +
               (c.count < 0 ? std::string("no count") : std::to_string(c.count) + " points");
    }));

TEST(TPerfLogger, EndingAnEntryLogsOneLine) {
    SetPerfLogEcho(false);
    // The log is shared by the whole process and may already hold lines, so positions are taken
    // relative to its current size.
    const std::size_t before = PerfLog().size();
    { TPerfLogger entry("drawAll"); }
    { TPerfLogger entry("build", 42); }
    ASSERT_EQ(PerfLog().size(), before + 2);
    const std::string& shortForm = PerfLog()[before];
    // The bracket and the 12 characters of the time fill indexes 0 to 12, which puts "]" at 13.
    // The size check keeps substr from throwing on a line that is too short.
    EXPECT_EQ(shortForm.size() > 15 ? shortForm.substr(13, 10) : "", "] drawAll ");
    EXPECT_EQ(shortForm.find("Точек"), std::string::npos);
    EXPECT_NE(PerfLog()[before + 1].find("| Точек: 42"), std::string::npos);
    // "[hh:nn:ss.zzz]"
    EXPECT_EQ(shortForm[0], '[');
    EXPECT_EQ(shortForm[3], ':');
    EXPECT_EQ(shortForm[9], '.');
}

}  // namespace
}  // namespace ae
