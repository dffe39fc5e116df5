/*
 * Loads a test setup from an INI file into the fields of ATestSetup and writes it back. Load
 * checks the file before it changes a field, then reads each value through IniReader, which falls
 * back to a default, and the holds through ReadHolds. Save gathers the text in IniWriter, lets
 * KeepForeignKeys add what the existing file holds beyond it, and replaces the file in one write.
 * Section and key names are spelled out in both Load and Save and have to stay the same in the
 * two.
 */
#include "evaluation/ATestSetup.h"

#include <SimpleIni.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>

#include "base/AtomicFile.h"
#include "shell/LangText.h"
#include "shell/SettingsStore.h"
#include "shell/UserPrompt.h"

namespace ae {
namespace {

// The section that marks a file as a test setup: Load refuses a file without it and Save writes it
// first.
constexpr const char* kSignature = "VLTWIN";
// A test setup is a few kilobytes; anything far bigger (a data file picked by mistake) is
// not read into memory.
constexpr std::uintmax_t kMaxSetupFileSize = 4u << 20;

// Compares without regard to case. The sizes are compared first because std::equal reads as many
// characters of b as a has; the casts are needed because std::tolower is undefined for negative
// char values.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Strips spaces and tabs only; text of nothing else gives an empty string.
std::string Trimmed(const std::string& text) {
    const auto b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const auto e = text.find_last_not_of(" \t");
    return text.substr(b, e - b + 1);
}

// A number for a single-precision field: one beyond its range would be stored as infinite
// and not read back.
bool ParseSingle(const std::string& text, float& value) {
    double d = 0;
    // 1e39 is a valid double but beyond a float, so it is refused. On failure value is left
    // untouched.
    if (!ParseSetupFloat(text, d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
    value = static_cast<float>(d);
    return true;
}

// Typed access to a loaded INI. A missing key or a value that does not parse gives the caller's
// default, so one bad line never fails a load. It keeps a reference, so the INI object must
// outlive it.
class IniReader {
public:
    explicit IniReader(const CSimpleIniA& ini) : ini_(ini) {}

    // A key that is present but empty gives an empty string, not the default.
    std::string Text(const char* section, const char* key, const std::string& def) const {
        const char* v = ini_.GetValue(section, key, nullptr);
        return v ? std::string(v) : def;
    }
    std::int32_t Int(const char* section, const char* key, std::int32_t def) const {
        const char* v = ini_.GetValue(section, key, nullptr);
        if (!v) return def;
        auto n = ParseInt32(v);
        return n ? *n : def;
    }
    // Covers the upper half of the 32-bit range, which Int cannot return.
    std::uint32_t Unsigned(const char* section, const char* key, std::uint32_t def) const {
        const char* v = ini_.GetValue(section, key, nullptr);
        if (!v) return def;
        const std::string t = Trimmed(v);
        std::uint32_t n = 0;
        // std::from_chars accepts no leading blanks, hence the trimming, and no minus sign for an
        // unsigned type. It stops at the first foreign character, so the end test is what turns
        // "20000ms" into the default.
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
        return ec == std::errc{} && end == t.data() + t.size() && !t.empty() ? n : def;
    }
    bool Bool(const char* section, const char* key, bool def) const {
        const char* v = ini_.GetValue(section, key, nullptr);
        if (!v) return def;
        auto n = ParseInt32(v);
        return n ? *n != 0 : def;
    }
    double Double(const char* section, const char* key, double def) const {
        const char* v = ini_.GetValue(section, key, nullptr);
        double d = 0;
        return v && ParseSetupFloat(v, d) ? d : def;
    }
    float Float(const char* section, const char* key, float def) const {
        const char* v = ini_.GetValue(section, key, nullptr);
        float f = 0;
        return v && ParseSingle(v, f) ? f : def;
    }

private:
    const CSimpleIniA& ini_;
};

// Holds lines in file order; the key of a line is ignored. Lines with fewer than five pieces
// or a piece that is not a number are skipped.
std::vector<AHold> ReadHolds(const CSimpleIniA& ini) {
    std::vector<AHold> holds;
    const CSimpleIniA::TKeyVal* section = ini.GetSection("Holds");
    if (!section) return holds;
    std::vector<std::pair<int, std::string>> lines;
    for (const auto& [key, value] : *section) lines.emplace_back(key.nOrder, value ? value : "");
    // SimpleIni keeps keys sorted by name, which would put "10" before "2"; nOrder brings back the
    // order of the lines.
    std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [order, value] : lines) {
        std::vector<std::string> pieces;
        std::size_t from = 0;
        // Splits at each bar and keeps empty pieces. The closing bar that Save writes gives a
        // sixth, empty piece, which is ignored.
        while (true) {
            const auto bar = value.find('|', from);
            pieces.push_back(value.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
            if (bar == std::string::npos) break;
            from = bar + 1;
        }
        if (pieces.size() < 5) continue;
        AHold h;
        h.label = pieces[0];
        float numbers[4];
        bool ok = true;
        // Stops at the first bad piece and leaves the later numbers unset, so the line must be
        // skipped before they are used.
        for (int i = 0; i < 4 && ok; ++i) ok = ParseSingle(pieces[static_cast<std::size_t>(i) + 1], numbers[i]);
        if (!ok) continue;
        // The order pressure, start, length, delay is the file format; Save writes the pieces in
        // the same order.
        h.pressure = numbers[0];
        h.start = numbers[1];
        h.length = numbers[2];
        h.delay = numbers[3];
        holds.push_back(std::move(h));
    }
    return holds;
}

// An INI text built in order: sections as added, keys as added within a section.
class IniWriter {
public:
    void Put(const std::string& section, const std::string& key, const std::string& value) {
        Section(section).emplace_back(key, value);
    }
    // Finds a section by name or appends an empty one. Adding another section can move the stored
    // ones, so the returned reference should be used at once and not kept.
    std::vector<std::pair<std::string, std::string>>& Section(const std::string& name) {
        for (auto& [n, keys] : sections_)
            if (SameName(n, name)) return keys;
        return sections_.emplace_back(name, std::vector<std::pair<std::string, std::string>>{}).second;
    }
    // Looks the section up through Section, so asking about a new one also creates it.
    bool Has(const std::string& section, const std::string& key) {
        for (const auto& [k, v] : Section(section))
            if (SameName(k, key)) return true;
        return false;
    }
    std::string Text() const {
        std::string out;
        for (const auto& [name, keys] : sections_) {
            if (!out.empty()) out += '\n';
            out += "[" + name + "]\n";
            for (const auto& [k, v] : keys) out += k + "=" + v + "\n";
        }
        return out;
    }

private:
    // Vectors rather than a map, because the order of insertion is the order of the text.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> sections_;
};

// Sections and keys of an existing file that the setup does not know stay in it, after ours;
// its old holds do not.
void KeepForeignKeys(const std::string& path, IniWriter& out) {
    std::error_code ec;
    // With no file at the path yet there is nothing to keep. If file_size fails it returns the
    // largest value, which also counts as too big.
    if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) > kMaxSetupFileSize)
        return;
    CSimpleIniA old;
    old.SetUnicode(true);
    if (old.LoadFile(path.c_str()) < 0) return;
    CSimpleIniA::TNamesDepend sections;
    old.GetAllSections(sections);
    // SimpleIni lists the names sorted by name; sorting by load order keeps the foreign sections,
    // and below their keys, as the file had them.
    sections.sort(CSimpleIniA::Entry::LoadOrder());
    for (const auto& section : sections) {
        if (SameName(section.pItem, "Holds")) continue;
        CSimpleIniA::TNamesDepend keys;
        old.GetAllKeys(section.pItem, keys);
        keys.sort(CSimpleIniA::Entry::LoadOrder());
        // Creates the section even when it has no keys, so an empty foreign section survives.
        out.Section(section.pItem);
        // Keys already put by Save win over the old values; the match ignores case.
        for (const auto& key : keys)
            if (!out.Has(section.pItem, key.pItem))
                out.Put(section.pItem, key.pItem, old.GetValue(section.pItem, key.pItem, ""));
    }
}

}  // namespace

std::string DefaultTestSetupPath(const std::string& programPath) {
    // Swaps the last extension, so a program prog.exe gets prog.INI in the same folder; a name
    // without an extension has it appended.
    std::filesystem::path p(programPath);
    p.replace_extension(".INI");
    return p.string();
}

bool ATestSetup::Load(const std::string& path, UserPrompt* prompt) {
    CSimpleIniA ini;
    ini.SetUnicode(true);
    // Without multiple keys, hold lines sharing a key would collapse into one.
    ini.SetMultiKey(true);
    std::error_code ec;
    // The size is tested before LoadFile, so an oversized file is never parsed.
    const bool readable = std::filesystem::is_regular_file(path, ec) &&
                          std::filesystem::file_size(path, ec) <= kMaxSetupFileSize && !ec &&
                          ini.LoadFile(path.c_str()) >= 0;
    // The section size is -1 when the section is missing and 0 when it is empty, so the signature
    // needs at least one key. This return leaves the setup as it was; prompt may be null for a
    // silent load.
    if (!readable || ini.GetSectionSize(kSignature) <= 0) {
        if (prompt) prompt->Message(LangText("StrWarning"), LangText("StrUnknINI"), PromptIcon::Warning);
        return false;
    }
    const IniReader r(ini);
    ClearHolds();
    fileName = path;
    // Defaults apply key by key, so a file with only some of the keys still loads. Numbers are not
    // range-checked here; a SevHitNum of 0, for instance, is passed on and handled by ASeverity.
    testLabel = r.Text("Test", "TestLabel", "Default test");
    testThreshold = r.Int("Test", "TestTH", 50);
    showHolds = r.Bool("Test", "HoldsView", true);
    holds = ReadHolds(ini);
    mpt = r.Unsigned("Event", "MPT", 5000);
    lockout = r.Unsigned("Event", "Lockout", 20000);
    divV = r.Double("Parametric", "DivisorSys", 1.0);
    shiftV = r.Double("Parametric", "OffsetSys", 0.0);
    divP = r.Double("Parametric", "DivisorReal", 1.0);
    shiftP = r.Double("Parametric", "OffsetReal", 0.0);
    evalThreshold = r.Int("Monpac", "EvalTH", 50);
    hiAmpLevel = r.Int("Monpac", "HiAmpLev", 65);
    sevHits = r.Int("Monpac", "SevHitNum", 10);
    hstLimit1 = r.Int("Monpac", "MP_HstLimit1", 10);
    hstLimit2 = r.Int("Monpac", "MP_HstLimit2", 15);
    hstLimit3 = r.Int("Monpac", "MP_HstLimit3", 75);
    hstLimit4 = r.Int("Monpac", "MP_HstLimit4", 1000);
    hstK2 = r.Int("Monpac", "MP_HstLastHits2", 0);
    hstK3 = r.Int("Monpac", "MP_HstLastHits3", 15);
    hstK4 = r.Float("Monpac", "MP_HstLastHits4", 0.8f);
    hstK5 = r.Int("Monpac", "MP_HstLastHits5", 200);
    ldExponent = r.Double("LocDyn", "LDExponent", 4.0);
    class1 = r.Int("LocDyn", "Class1", 10);
    class2 = r.Int("LocDyn", "Class2", 100);
    class3 = r.Int("LocDyn", "Class3", 1000);
    return true;
}

bool ATestSetup::Save(const std::string& path) const { return Save(path, UserDecimalSeparator()); }

// The separator is a parameter, so the decimal sign of the text does not have to be the user's.
bool ATestSetup::Save(const std::string& path, char sep) const {
    IniWriter ini;
    auto put = [&](const char* section, const char* key, const std::string& value) {
        ini.Put(section, key, value);
    };
    // long long holds both signed and unsigned 32-bit fields, so an MPT of 4294967295 is not
    // written as a negative number.
    auto putInt = [&](const char* section, const char* key, long long value) {
        put(section, key, std::to_string(value));
    };
    auto putDouble = [&](const char* section, const char* key, double value) {
        put(section, key, FormatSetupFloat(value, sep));
    };
    // Load only asks that this section has a key; it reads neither the key's name nor its value.
    put(kSignature, "VltWin", "1");
    put("Test", "TestLabel", testLabel);
    putInt("Test", "TestTH", testThreshold);
    put("Test", "HoldsView", showHolds ? "1" : "0");
    // Fixes the place of the section after "Test" and writes its heading even when there are no
    // holds.
    ini.Section("Holds");
    for (std::size_t i = 0; i < holds.size(); ++i) {
        const AHold& h = holds[i];
        // Keys are renumbered from 0 at each save; ReadHolds goes by line order and not by these
        // numbers.
        put("Holds", std::to_string(i).c_str(),
            h.label + "|" + FormatSetupSingle(h.pressure, sep) + "|" + FormatSetupSingle(h.start, sep) + "|" +
                FormatSetupSingle(h.length, sep) + "|" + FormatSetupSingle(h.delay, sep) + "|");
    }
    putInt("Event", "MPT", mpt);
    putInt("Event", "Lockout", lockout);
    putDouble("Parametric", "DivisorSys", divV);
    putDouble("Parametric", "OffsetSys", shiftV);
    putDouble("Parametric", "DivisorReal", divP);
    putDouble("Parametric", "OffsetReal", shiftP);
    putInt("Monpac", "EvalTH", evalThreshold);
    putInt("Monpac", "HiAmpLev", hiAmpLevel);
    putInt("Monpac", "SevHitNum", sevHits);
    putInt("Monpac", "MP_HstLimit1", hstLimit1);
    putInt("Monpac", "MP_HstLimit2", hstLimit2);
    putInt("Monpac", "MP_HstLimit3", hstLimit3);
    putInt("Monpac", "MP_HstLimit4", hstLimit4);
    putInt("Monpac", "MP_HstLastHits2", hstK2);
    putInt("Monpac", "MP_HstLastHits3", hstK3);
    // Widened to a double, 0.8f is 0.800000011920929, so this field goes through the
    // single-precision formatter.
    put("Monpac", "MP_HstLastHits4", FormatSetupSingle(hstK4, sep));
    putInt("Monpac", "MP_HstLastHits5", hstK5);
    putDouble("LocDyn", "LDExponent", ldExponent);
    putInt("LocDyn", "Class1", class1);
    putInt("LocDyn", "Class2", class2);
    putInt("LocDyn", "Class3", class3);
    // Has to follow every put above, or the setup's own keys would be taken as foreign and kept
    // with their old values. It also has to come before the write, since it reads the file that
    // the write replaces.
    KeepForeignKeys(path, ini);
    return WriteFileAtomically(path, ini.Text());
}

}  // namespace ae
