/*
 * Looks up interface texts in one INI file and finds the folders that this file and others live
 * in. One process-wide state holds the path and the parsed file: setting a path only marks the
 * file as not loaded, and the next lookup reads it through Ini(). Message lookups apply escapes
 * and fall back to a visible placeholder, while the raw lookups return the stored value or
 * nothing. The state has no lock.
 */
#include "shell/LangText.h"

#include <SimpleIni.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "base/Platform.h"

namespace ae {
namespace {

struct LangState {
    std::string path;
    std::unique_ptr<CSimpleIniA> ini;  // loaded on first use after the path changes
    bool loaded = false;
};

LangState& State() {
    static LangState s;
    return s;
}

const CSimpleIniA* Ini() {
    LangState& s = State();
    if (!s.loaded) {
        // Set before the attempt, so that a missing or unreadable file is tried once and not at
        // every lookup. Only SetLanguageFilePath clears it.
        s.loaded = true;
        s.ini.reset();
        std::error_code ec;
        if (!s.path.empty() && std::filesystem::is_regular_file(s.path, ec)) {
            auto ini = std::make_unique<CSimpleIniA>();
            ini->SetUnicode(true);
            // SimpleIni reports errors as negative values, so anything from 0 up is success.
            if (ini->LoadFile(s.path.c_str()) >= 0) s.ini = std::move(ini);
        }
    }
    return s.ini.get();
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement is never scanned again.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
        s.replace(at, from.size(), to);
    }
}

}  // namespace

std::string InstalledDataFolder() {
    // The first parent_path only strips the trailing separator: "/opt/x/bin/" becomes
    // "/opt/x/bin", and the result is "/opt/x/share/ae-lumetra/".
    std::filesystem::path folder = std::filesystem::path(ProgramFolder()).parent_path();
    return (folder.parent_path() / "share" / "ae-lumetra").string() + "/";
}

std::string ShippedFilePath(const std::string& name) {
    std::error_code ec;
    const std::string beside = ProgramFolder() + name;
    if (std::filesystem::is_regular_file(beside, ec)) return beside;
    const std::string installed = InstalledDataFolder() + name;
    if (std::filesystem::is_regular_file(installed, ec)) return installed;
    return beside;
}

std::string WritableFolder() {
    const std::string own = ProgramFolder();
    if (IsWritableFolder(own)) return own;
    std::filesystem::path base;
    // A relative XDG_DATA_HOME is ignored and HOME is tried instead.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        return own;
    }
    const std::filesystem::path folder = base / "ae-lumetra";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string text = folder.string() + "/";
    return IsWritableFolder(text) ? text : own;
}

void SetLanguageFile(const std::string& fileName) { SetLanguageFilePath(ShippedFilePath(fileName)); }

void SetLanguageFilePath(const std::string& path) {
    State().path = path;
    State().loaded = false;
}

const std::string& LanguageFilePath() { return State().path; }

const char* LanguageFileName(int language) {
    return language == 1 ? kLangFileRussian : kLangFileEnglish;
}

std::string ApplyEscapes(const std::string& value) {
    std::string s = value;
    ReplaceAll(s, "\\n", "\r\n");
    ReplaceAll(s, "\\t", "\t");
    ReplaceAll(s, "\\s", " ");
    return s;
}

std::string LangText(const std::string& key) {
    const CSimpleIniA* ini = Ini();
    if (!ini) return "Missing Lang File";
    // A null default tells an absent key from one with an empty value.
    const char* v = ini->GetValue("Messages", key.c_str(), nullptr);
    if (!v) return "[" + key + "]";
    return ApplyEscapes(v);
}

bool LanguageFileLoaded() { return Ini() != nullptr; }

bool LangHasSection(const std::string& section) {
    const CSimpleIniA* ini = Ini();
    return ini && ini->GetSection(section.c_str()) != nullptr;
}

std::optional<std::string> LangValue(const std::string& section, const std::string& key) {
    const CSimpleIniA* ini = Ini();
    if (!ini) return std::nullopt;
    const char* v = ini->GetValue(section.c_str(), key.c_str(), nullptr);
    if (!v) return std::nullopt;
    return std::string(v);
}

std::vector<std::string> LangSectionKeys(const std::string& section) {
    std::vector<std::string> keys;
    const CSimpleIniA* ini = Ini();
    if (!ini) return keys;
    CSimpleIniA::TNamesDepend names;
    ini->GetAllKeys(section.c_str(), names);
    // SimpleIni returns the names in its own sorted order; LoadOrder brings back that of the file.
    names.sort(CSimpleIniA::Entry::LoadOrder());
    for (const auto& n : names) keys.emplace_back(n.pItem);
    return keys;
}

std::string LangFormat(const std::string& key, const std::string& value) {
    std::string text = LangText(key);
    const auto at = text.find("%s");
    // Only the first "%s" is replaced. The value goes in after the escapes were applied, so a "\n"
    // or "%s" typed in it stays as it is.
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

}  // namespace ae
