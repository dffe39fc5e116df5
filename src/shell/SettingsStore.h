#pragma once
// Per-user settings: named values under a key path such as
// "Software\Quorvel\AELumetra\Veltis". Every value is kept as text, as the registry held it:
// integers in decimal, booleans as "1" or "0", texts as they are (UTF-8).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ae {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // The stored text, or nothing when the value is missing.
    virtual std::optional<std::string> ReadText(const std::string& keyPath,
                                                const std::string& name) const = 0;
    virtual void WriteText(const std::string& keyPath, const std::string& name,
                           const std::string& value) = 0;
    // Names of the values under keyPath, sorted.
    virtual std::vector<std::string> ValueNames(const std::string& keyPath) const = 0;

    // Typed access; a missing value or one that is not a number gives the default.
    std::string ReadString(const std::string& keyPath, const std::string& name,
                           const std::string& def) const;
    std::int32_t ReadInteger(const std::string& keyPath, const std::string& name,
                             std::int32_t def) const;
    // "0" is false, any other whole number true.
    bool ReadBool(const std::string& keyPath, const std::string& name, bool def) const;

    void WriteString(const std::string& keyPath, const std::string& name, const std::string& value) {
        WriteText(keyPath, name, value);
    }
    void WriteInteger(const std::string& keyPath, const std::string& name, std::int32_t value) {
        WriteText(keyPath, name, std::to_string(value));
    }
    void WriteBool(const std::string& keyPath, const std::string& name, bool value) {
        WriteText(keyPath, name, value ? "1" : "0");
    }
};

// A whole decimal number filling the text (leading/trailing blanks allowed) that fits in 32 bits.
std::optional<std::int32_t> ParseInt32(const std::string& text);

// Settings held in memory (tests, the command line).
class MemorySettingsStore final : public SettingsStore {
public:
    std::optional<std::string> ReadText(const std::string& keyPath,
                                        const std::string& name) const override;
    void WriteText(const std::string& keyPath, const std::string& name,
                   const std::string& value) override;
    std::vector<std::string> ValueNames(const std::string& keyPath) const override;

    // Every write in order, as (name, value); tests check what was written and when.
    std::vector<std::pair<std::string, std::string>> writes;

private:
    std::map<std::string, std::map<std::string, std::string>> keys_;
};

}  // namespace ae
