/*
 * Checks how message texts are found by key in an INI file, freed of their escapes and filled with
 * a value. The path of the language file is state shared by the whole process: a test sets it,
 * asks for texts, and sets it back to an empty path at the end. The fixture writes a small file of
 * its own for this, while the tests without the fixture choose their paths themselves. The escape
 * rules are also tested directly, with no file involved.
 */
#include <gtest/gtest.h>

#include "CaseNames.h"

#include "TempDir.h"
#include "shell/LangText.h"

namespace ae {
namespace {

// Gives each test a fresh folder with the same language file, already set as the current one.
class LangTextFile : public testing::Test {
protected:
    void SetUp() override {
        SetLanguageFilePath(dir.Write("lang.ini",
                                      "[Messages]\n"
                                      "Two=first\\nsecond\n"
                                      "Tabbed=a\\tb\n"
                                      "Spaced=\\sedge\\s\n"
                                      "Path=File \"%s\" not found.\n"
                                      "Plain=Warning\n"
                                      "[Other]\n"
                                      "Hidden=not a message\n"
                                      "[messages]\n"
                                      "Late=appended later\n"
                                      "Plain=Attention\n"));
    }
    // Runs before dir is destroyed, so the current path never points into a removed folder.
    void TearDown() override { SetLanguageFilePath({}); }
    test::TempDir dir;
};

struct TextCase {
    const char* key;
    const char* text;
};
// Joins the file fixture with a parameter, so each row below looks up one key in a newly written
// file.
class LangTextLookup : public LangTextFile, public testing::WithParamInterface<TextCase> {};

TEST_P(LangTextLookup, GivesTextWithEscapes) { EXPECT_EQ(LangText(GetParam().key), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Messages, LangTextLookup, testing::Values(
    TextCase{"Two", "first\r\nsecond"},          // backslash n is a CR LF line break
    TextCase{"Tabbed", "a\tb"},
    TextCase{"Spaced", " edge "},                // \s keeps blanks at the ends of a value
    TextCase{"two", "first\r\nsecond"},          // keys are case-insensitive, as in INI files
    TextCase{"Late", "appended later"},          // a repeated section adds its keys
    TextCase{"Plain", "Attention"},              // ... and a repeated key takes the later text
    TextCase{"Hidden", "[Hidden]"},              // only section "Messages" holds messages
    TextCase{"NoSuchKey", "[NoSuchKey]"}),
    test::NamedBy([](const TextCase& c) { return c.key; }));

// The value replaces %s. A text without a placeholder comes back unchanged and the value is
// dropped.
TEST_F(LangTextFile, FormatPutsValueIntoPlaceholder) {
    EXPECT_EQ(LangFormat("Path", "/tmp/a.dta"), "File \"/tmp/a.dta\" not found.");
    EXPECT_EQ(LangFormat("Plain", "x"), "Attention");
}

TEST_F(LangTextFile, FileChangedOnDiskIsReadAgainWhenPathIsSet) {
    // Overwrites the same file, so the path set next equals the current one. Setting it must still
    // drop the texts already read, or the old "Attention" would come back.
    dir.Write("lang.ini", "[Messages]\nPlain=Changed\n");
    SetLanguageFilePath(dir.File("lang.ini"));
    EXPECT_EQ(LangText("Plain"), "Changed");
}

// Without a readable file every key gives this fixed text, unlike a key missing from a readable
// file, which comes back in square brackets.
TEST(LangTextMissing, MissingFileGivesFixedText) {
    test::TempDir dir;
    SetLanguageFilePath(dir.File("absent.ini"));
    EXPECT_EQ(LangText("StrWarning"), "Missing Lang File");
    SetLanguageFilePath(dir.Folder());  // a folder is no language file either
    EXPECT_EQ(LangText("StrWarning"), "Missing Lang File");
    SetLanguageFilePath({});
}

// Number 0 selects English and 1 Russian. The program folder must end in a slash because the file
// name is appended to it directly.
TEST(LangTextFileChoice, ProgramFolderAndLanguageNames) {
    EXPECT_EQ(ProgramFolder().back(), '/');
    SetLanguageFile(LanguageFileName(1));
    EXPECT_EQ(LanguageFilePath(), ProgramFolder() + "LMWIN_RU.ini");
    SetLanguageFile(LanguageFileName(0));
    EXPECT_EQ(LanguageFilePath(), ProgramFolder() + "LMWIN_EN.ini");
    SetLanguageFilePath({});
}

TEST(Escapes, ReplaceEveryOccurrence) {
    // An escape is replaced wherever it stands, even between letters. A backslash before an
    // unknown letter stays as it is.
    EXPECT_EQ(ApplyEscapes("a\\sb\\sc\\nd\\te"), "a b c\r\nd\te");
    EXPECT_EQ(ApplyEscapes("no escapes \\x"), "no escapes \\x");
}

}  // namespace
}  // namespace ae
