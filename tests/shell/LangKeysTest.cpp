// Every message key the programs pass as a literal must have a text in both language files,
// and both files must hold the same sections and keys.
#include <gtest/gtest.h>

#include "CaseNames.h"

#include <SimpleIni.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
// Both the scanned sources and the language files are found from this root.
const fs::path kRoot = AE_SOURCE_DIR;

// key → first place it is used
std::map<std::string, std::string> KeysUsedInSources() {
    // The key must be a literal that directly follows the opening bracket. A key held in a
    // variable does not match, and neither does a literal with a backslash in it.
    static const std::regex single(R"re(\b(?:LangText|LangFormat|LangTextQ|LangFormatQ)\s*\(\s*"([^"\\]+)")re");
    // Either of the first two arguments may be a key. A call with ("A", "B") gives both, and one
    // with (key, "B") gives only B, because the first group then stays unmatched.
    static const std::regex byKeys(R"re(\bMessageBoxByKeys\s*\(\s*(?:"([^"\\]+)"|[^,;]+)\s*,\s*(?:"([^"\\]+)")?)re");
    // Takes the first later argument that is a lone literal, followed by a comma or the closing
    // bracket. Excluding the semicolon keeps the search inside one statement.
    static const std::regex withText(R"re(\bMessageBoxWithText\s*\([^;]*?,\s*"([^"\\]+)"\s*[,)])re");
    std::map<std::string, std::string> keys;
    for (const char* top : {"src", "apps"}) {
        // The directory iterator throws on a folder that does not exist.
        if (!fs::exists(kRoot / top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(kRoot / top)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::ifstream in(entry.path());
            std::stringstream code;
            for (std::string line; std::getline(in, line);) {
                const auto first = line.find_first_not_of(" \t");
                // Whole-line comments are dropped, so a key merely mentioned in one does not count
                // as used. The other lines are joined again with line ends, which \s matches, so a
                // call split over several lines is still found.
                if (first != std::string::npos && line.compare(first, 2, "//") == 0) continue;
                code << line << '\n';
            }
            const std::string text = code.str();
            const std::string where = fs::relative(entry.path(), kRoot).string();
            // Group 0 is the whole match, so keys start at group 1. emplace keeps the existing
            // entry, so a key used in several files is reported with the first file that was
            // visited.
            for (const auto* re : {&single, &byKeys, &withText})
                for (std::sregex_iterator m(text.begin(), text.end(), *re), end; m != end; ++m)
                    for (std::size_t g = 1; g < m->size(); ++g)
                        if ((*m)[g].matched) keys.emplace((*m)[g].str(), where);
        }
    }
    return keys;
}

// One parsed language file. Tests check loaded before comparing, because two files that failed to
// load would both give empty sets and look equal.
struct LangFile {
    explicit LangFile(const char* name) : path(kRoot / "lang" / name) {
        // Has to come before LoadFile, since it decides that the bytes are taken as UTF-8.
        ini.SetUnicode(true);
        // SimpleIni reports failures as negative codes.
        loaded = ini.LoadFile(path.c_str()) >= 0;
    }
    // The names SimpleIni hands out point into ini, so they are copied into strings. The sorted
    // set makes the order of keys in the file irrelevant, but spelling is compared exactly,
    // including letter case.
    std::set<std::string> Keys(const char* section) const {
        CSimpleIniA::TNamesDepend names;
        ini.GetAllKeys(section, names);
        std::set<std::string> out;
        for (const auto& n : names) out.insert(n.pItem);
        return out;
    }
    std::set<std::string> Sections() const {
        CSimpleIniA::TNamesDepend names;
        ini.GetAllSections(names);
        std::set<std::string> out;
        for (const auto& n : names) out.insert(n.pItem);
        return out;
    }
    fs::path path;
    // The three flags are UTF-8, repeated keys and multi-line values. With the second one off, a
    // repeated key keeps a single value.
    CSimpleIniA ini{false, false, false};
    bool loaded = false;
};

class LanguageFiles : public testing::TestWithParam<const char*> {};

TEST_P(LanguageFiles, HoldEveryMessageKeyTheSourcesUse) {
    const LangFile lang(GetParam());
    ASSERT_TRUE(lang.loaded) << lang.path;
    const auto used = KeysUsedInSources();
    // With no keys found, for example after a renamed function stops matching the patterns, the
    // loop below would pass without checking anything.
    ASSERT_FALSE(used.empty());
    for (const auto& [key, where] : used) {
        // The null default tells an absent key from an empty one; both fail the check.
        const char* v = lang.ini.GetValue("Messages", key.c_str(), nullptr);
        EXPECT_TRUE(v && *v) << "key \"" << key << "\" used in " << where << " has no text in "
                             << GetParam();
    }
}

// A Windows-style INI reader sees only the first copy of a section: every header appears once.
TEST_P(LanguageFiles, NameEachSectionOnce) {
    // Reads the raw lines, because the parsed form merges repeated sections and would hide them.
    std::ifstream in(kRoot / "lang" / GetParam());
    ASSERT_TRUE(in) << GetParam();
    std::map<std::string, int> firstLine;
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        const auto open = line.find_first_not_of(" \t");
        if (open == std::string::npos || line[open] != '[') continue;
        const auto close = line.find(']', open);
        if (close == std::string::npos) continue;
        std::string name = line.substr(open + 1, close - open - 1);
        // Section names are compared without regard to case, so [Messages] and [messages] count as
        // a repeat. The cast to unsigned char is needed because tolower is undefined for negative
        // values, which non-ASCII bytes can give.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // On a repeat, emplace leaves the old entry in place and at points to it, which gives the
        // message the line of the first header.
        const auto [at, fresh] = firstLine.emplace(name, lineNo);
        EXPECT_TRUE(fresh) << GetParam() << ": section [" << line.substr(open + 1, close - open - 1)
                           << "] again on line " << lineNo << " (first on line " << at->second << ")";
    }
    EXPECT_FALSE(firstLine.empty());
}

INSTANTIATE_TEST_SUITE_P(Shell, LanguageFiles, testing::Values("LMWIN_EN.ini", "LMWIN_RU.ini"),
    ae::test::PrintedName);

TEST(LanguageFilesAgree, SameSectionsKeysAndPlaceholders) {
    const LangFile en("LMWIN_EN.ini"), ru("LMWIN_RU.ini");
    ASSERT_TRUE(en.loaded && ru.loaded);
    EXPECT_EQ(en.Sections(), ru.Sections());
    for (const auto& section : en.Sections()) {
        EXPECT_EQ(en.Keys(section.c_str()), ru.Keys(section.c_str())) << "section [" << section << "]";
        // A key missing from the Russian file reads as an empty text here, so it can fail twice:
        // once in the key sets and once for its placeholder. Only the presence of %s is compared,
        // not how often it occurs.
        for (const auto& key : en.Keys(section.c_str())) {
            const std::string a = en.ini.GetValue(section.c_str(), key.c_str(), "");
            const std::string b = ru.ini.GetValue(section.c_str(), key.c_str(), "");
            EXPECT_EQ(a.find("%s") != std::string::npos, b.find("%s") != std::string::npos)
                << "[" << section << "] " << key << ": \"%s\" in one file only";
        }
    }
}

TEST(LanguageFilesAgree, KeysNamedByTheMendedFaultsArePresent) {
    const LangFile en("LMWIN_EN.ini");
    for (const char* key : {"StrFileLoadErr", "MSG_EXPR_INCOMPLETE", "StrUnknINI", "StrErrSaving"})
        EXPECT_NE(en.ini.GetValue("Messages", key, nullptr), nullptr) << key;
}

}  // namespace
