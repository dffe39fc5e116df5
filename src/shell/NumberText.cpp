/*
 * Converts between numbers and text with std::to_chars and std::from_chars, which ignore the
 * locale and use a point; the user's separator is put in or taken out around them.
 */
#include "shell/NumberText.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>

namespace ae {

char UserDecimalSeparator() {
    const std::lconv* lc = std::localeconv();
    return lc && lc->decimal_point && lc->decimal_point[0] ? lc->decimal_point[0] : '.';
}

std::string FormatSetupFloat(double value, char decimalSeparator) {
    char buf[64];
    // 15 digits hide binary rounding: 0.1 + 0.2 comes out as 0.3.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    if (ec != std::errc{}) return "0";
    std::string s(buf, end);
    if (decimalSeparator != '.') std::replace(s.begin(), s.end(), '.', decimalSeparator);
    return s;
}

std::string FormatSetupSingle(float value, char decimalSeparator) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc{}) return "0";
    std::string s(buf, end);
    if (decimalSeparator != '.') std::replace(s.begin(), s.end(), '.', decimalSeparator);
    return s;
}

bool ParseSetupFloat(const std::string& text, double& value) {
    const auto b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return false;
    std::string t = text.substr(b, text.find_last_not_of(" \t") - b + 1);
    // A text with both separators, such as "1,234.5", becomes "1.234.5" and fails the end check
    // below.
    std::replace(t.begin(), t.end(), ',', '.');
    // from_chars takes no leading plus sign.
    std::size_t start = t[0] == '+' ? 1 : 0;
    if (start >= t.size()) return false;
    double d = 0;
    auto [end, ec] = std::from_chars(t.data() + start, t.data() + t.size(), d);
    // from_chars also reads "inf" and "nan", hence isfinite; value is left untouched on failure.
    if (ec != std::errc{} || end != t.data() + t.size() || !std::isfinite(d)) return false;
    value = d;
    return true;
}

}  // namespace ae
