#pragma once
// Names of value-parameterised cases: every case gets a readable name of letters, digits and
// underscores, never the bytes of its parameter.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace ae::test {

// The letters and digits of `text`; a minus sign before a digit becomes "m", every other run of
// characters one '_' ("-0.25 s" → "m0_25_s"); an empty text is "empty".
inline std::string Identifier(std::string_view text) {
    std::string id;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool sign = c == '-' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])) &&
                          (id.empty() || id.back() == '_');
        if (std::isalnum(c) && c < 0x80) {
            id += static_cast<char>(c);
        } else if (sign) {
            id += 'm';
        } else if (!id.empty() && id.back() != '_') {
            id += '_';
        }
    }
    while (!id.empty() && id.back() == '_') id.pop_back();
    return id.empty() ? "empty" : id;
}

// A number as short text: 2.5, 1e-07, nan.
inline std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// `text` with the given characters spelled as words: SpellOut("1.5", {{'.', "dot"}}) is "1 dot 5".
inline std::string SpellOut(std::string_view text, std::initializer_list<std::pair<char, const char*>> words) {
    std::string s;
    for (char c : text) {
        const char* word = nullptr;
        for (const auto& [from, to] : words) word = c == from ? to : word;
        s += word ? " " + std::string(word) + " " : std::string(1, c);
    }
    return s;
}

// Names a case after its `name` field.
struct CaseNamer {
    template <class P>
    std::string operator()(const testing::TestParamInfo<P>& c) const { return Identifier(c.param.name); }
};
inline constexpr CaseNamer CaseName{};

// Names a case after the text that gtest prints for its value (strings, numbers, or a type
// with its own PrintTo).
struct PrintedNamer {
    template <class P>
    std::string operator()(const testing::TestParamInfo<P>& c) const {
        return Identifier(testing::PrintToString(c.param));
    }
};
inline constexpr PrintedNamer PrintedName{};

// Names a case by a description of its value: NamedBy([](const Case& c) { return "gain " + Num(c.gain); })
template <class Describe>
auto NamedBy(Describe describe) {
    return [describe](const auto& info) { return Identifier(describe(info.param)); };
}

}  // namespace ae::test
