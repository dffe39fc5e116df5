/*
 * Turns stored text into typed settings and keeps one store of them in memory. The typed reads of
 * SettingsStore go through the virtual ReadText, the integer and boolean ones then through
 * ParseInt32, so a concrete store supplies only raw text and the fallback to the default lives
 * here. MemorySettingsStore answers from a map of maps, key path first, then value name.
 */
#include "shell/SettingsStore.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace ae {

std::optional<std::int32_t> ParseInt32(const std::string& text) {
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t') ++begin;
    if (*begin == '\0') return std::nullopt;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // reject a good number.
    errno = 0;
    const long long v = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE) return std::nullopt;
    while (*end == ' ' || *end == '\t') ++end;
    // Anything left after the number and its trailing blanks fails the whole text: "12 " gives 12,
    // "12x" gives nothing.
    if (*end != '\0') return std::nullopt;
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

std::string SettingsStore::ReadString(const std::string& keyPath, const std::string& name,
                                      const std::string& def) const {
    auto v = ReadText(keyPath, name);
    return v ? *v : def;
}

std::int32_t SettingsStore::ReadInteger(const std::string& keyPath, const std::string& name,
                                        std::int32_t def) const {
    auto v = ReadText(keyPath, name);
    if (!v) return def;
    auto n = ParseInt32(*v);
    return n ? *n : def;
}

bool SettingsStore::ReadBool(const std::string& keyPath, const std::string& name, bool def) const {
    auto v = ReadText(keyPath, name);
    if (!v) return def;
    auto n = ParseInt32(*v);
    // "-5" reads as true; "true" is not a number, so it gives def.
    return n ? *n != 0 : def;
}

std::optional<std::string> MemorySettingsStore::ReadText(const std::string& keyPath,
                                                         const std::string& name) const {
    auto key = keys_.find(keyPath);
    if (key == keys_.end()) return std::nullopt;
    auto value = key->second.find(name);
    if (value == key->second.end()) return std::nullopt;
    return value->second;
}

void MemorySettingsStore::WriteText(const std::string& keyPath, const std::string& name,
                                    const std::string& value) {
    // Creates a missing key path or name on the way and replaces an existing value, while the log
    // below keeps both writes.
    keys_[keyPath][name] = value;
    writes.emplace_back(name, value);
}

std::vector<std::string> MemorySettingsStore::ValueNames(const std::string& keyPath) const {
    std::vector<std::string> names;
    auto key = keys_.find(keyPath);
    if (key != keys_.end())
        for (const auto& [name, value] : key->second) names.push_back(name);
    return names;
}

}  // namespace ae
