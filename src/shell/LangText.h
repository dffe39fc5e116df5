#pragma once
// Texts by key from the current language file ("LMWIN_EN.ini" or "LMWIN_RU.ini" in the
// program folder).
#include <optional>
#include <string>
#include <vector>

#include "base/Platform.h"  // ProgramFolder

namespace ae {

inline constexpr const char* kLangFileEnglish = "LMWIN_EN.ini";
inline constexpr const char* kLangFileRussian = "LMWIN_RU.ini";

// The suite's installed data folder as seen from the program: "../share/ae-lumetra/" beside
// the program's folder, with a trailing separator.
std::string InstalledDataFolder();
// A file shipped with the programs (language files, "techinfo.rtf", the default test setup):
// beside the program first, then in the installed data folder; the path beside the program
// when neither holds it, so that a message names where it was looked for.
std::string ShippedFilePath(const std::string& name);
// Where a program writes its own files ("_Protocol.txt", reports, temporary diagram files):
// the program folder when the user may write there, else the user's data folder
// ($XDG_DATA_HOME or ~/.local/share, then "ae-lumetra/"), created when missing. The program
// folder when neither can be written: the write there fails and the caller reports it.
std::string WritableFolder();
// The current language file becomes the shipped file fileName.
void SetLanguageFile(const std::string& fileName);
// Sets the full path of the current language file (tests, tools beside a build tree).
void SetLanguageFilePath(const std::string& path);
const std::string& LanguageFilePath();
// Language 0 is English, 1 Russian.
const char* LanguageFileName(int language);

// The message of key in section "Messages", escapes applied; "[" key "]" when absent,
// "Missing Lang File" when the language file does not exist.
std::string LangText(const std::string& key);
// LangText(key) used as a format with one "%s" replaced by value.
std::string LangFormat(const std::string& key, const std::string& value);

// Raw access to the current language file for window translation. Sections and keys are
// case-insensitive; values come without escapes applied.
bool LanguageFileLoaded();
bool LangHasSection(const std::string& section);
std::optional<std::string> LangValue(const std::string& section, const std::string& key);
// Keys of a section in file order (empty when the section or the file is missing).
std::vector<std::string> LangSectionKeys(const std::string& section);

// Escapes of language-file values: "\n" → CR LF, "\t" → tab, "\s" → space.
std::string ApplyEscapes(const std::string& value);

}  // namespace ae
