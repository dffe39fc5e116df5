/*
 * Turns command-line text into frames and channel masks, and masks back into text. A frame text is
 * split at the comma into two axes and each axis at its colons into a parameter and two bounds;
 * the pieces then pass through shared helpers for trimming, numbers and names. Malformed text ends
 * in an EFrameArg whose message quotes the input. AddFrameArgs parses its whole list before it
 * changes the selection state.
 */
#include "selection/FrameArgs.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "selection/TCommonData.h"

namespace ae {

namespace {

struct NamedParam {
    const char* name;  // lower case, no spaces
    std::uint32_t code;
};
// Axis names of the plots and the diagram editor.
constexpr NamedParam kParamNames[] = {
    {"hits", kParCount},          {"aehits", kParCount},          {"time", kParTime},
    {"channel", kParChannel},     {"amplitude", kParAmplitude},   {"duration", kParDuration},
    {"risetime", kParRiseTime},   {"counts", kParCounts},         {"energy", kParEnergy},
    {"frequency", kParFrequency}, {"parametric", kParParametric}, {"parametric1", kParParametric},
};

// Codes accepted in numeric form. A new parameter needs an entry here and one in kParamNames to be
// usable both ways.
constexpr std::uint32_t kKnownCodes[] = {kParCount,      kParTime,     kParChannel,  kParRiseTime,
                                         kParCounts,     kParEnergy,   kParDuration, kParAmplitude,
                                         kParParametric, kParFrequency};

// Blank text makes both indexes meet and gives an empty string. The casts matter because isspace
// is undefined for negative char values.
std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Empty pieces are kept: "1,,2" gives three parts and "" gives one. Callers compare the number of
// parts to detect missing or extra separators.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto pos = s.find(sep, start);
        parts.push_back(
            s.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos) return parts;
        start = pos + 1;
    }
}

// Accepts digits only, so signs, inner blanks and empty text fail; a value too large for unsigned
// long fails through r.ec.
bool ParseUnsigned(const std::string& t, unsigned long& value) {
    if (t.empty()) return false;
    for (char c : t)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), value);
    return r.ec == std::errc{} && r.ptr == t.data() + t.size();
}

// The end-pointer check rejects trailing text such as "12x". from_chars also reads "inf" and
// "nan", which isfinite then turns away. A leading "+" is not accepted.
double ParseNumber(const std::string& text, const std::string& frame) {
    const std::string t = Trim(text);
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || r.ec != std::errc{} || r.ptr != t.data() + t.size() || !std::isfinite(v))
        throw EFrameArg("Frame \"" + frame + "\": \"" + t + "\" is not a number");
    return v;
}

struct AxisRange {
    std::uint32_t code;
    double min, max;
};

// Needs exactly three fields. Equal bounds pass, since only min above max is an error.
AxisRange ParseAxis(const std::string& part, const std::string& frame) {
    const auto fields = Split(part, ':');
    if (fields.size() != 3)
        throw EFrameArg("Frame \"" + frame + "\": expected PARAMETER:MIN:MAX, got \"" + part +
                        "\"");
    AxisRange a{ParseParamName(fields[0]), ParseNumber(fields[1], frame),
                ParseNumber(fields[2], frame)};
    if (a.min > a.max)
        throw EFrameArg("Frame \"" + frame + "\": minimum " + Trim(fields[1]) +
                        " is above maximum " + Trim(fields[2]));
    return a;
}

}  // namespace

std::uint32_t ParseParamName(const std::string& text) {
    const std::string t = Trim(text);
    unsigned long code = 0;
    // A digit string too large to convert is not treated as a code; it falls through to the name
    // lookup and ends in the unknown-parameter error.
    if (ParseUnsigned(t, code)) {
        for (auto k : kKnownCodes)
            if (k == code) return k;
        throw EFrameArg("Unknown parameter code " + t);
    }
    // Blanks are dropped and letters lowered to match the table's spelling, so "Rise Time" becomes
    // "risetime".
    std::string key;
    for (char c : t)
        if (!std::isspace(static_cast<unsigned char>(c)))
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& n : kParamNames)
        if (key == n.name) return n.code;
    throw EFrameArg("Unknown parameter \"" + t +
                    "\" (use a code or Time, Channel, Amplitude, Duration, Rise Time, Counts, "
                    "Energy, Frequency, Parametric)");
}

// The comma always separates the axes, so a decimal comma gives too many parts and is refused.
// Only parameters, ranges and channels are filled in; the other TFrame fields keep their defaults.
TFrame ParseFrameArg(const std::string& text, const ChannelMask& channels) {
    const auto parts = Split(text, ',');
    if (parts.size() != 2)
        throw EFrameArg("Frame \"" + text + "\": expected XPAR:XMIN:XMAX,YPAR:YMIN:YMAX");
    const AxisRange x = ParseAxis(parts[0], text);
    const AxisRange y = ParseAxis(parts[1], text);
    TFrame f;
    f.xParam = x.code;
    f.xMin = x.min;
    f.xMax = x.max;
    f.yParam = y.code;
    f.yMin = y.min;
    f.yMax = y.max;
    f.channels = channels;
    return f;
}

// "1-4,7" splits into "1-4" and "7" and sets 1, 2, 3, 4 and 7. An empty item, as in "1,,2",
// reaches the number check as an empty token and throws.
ChannelMask ParseChannelList(const std::string& text) {
    if (Trim(text).empty()) throw EFrameArg("Empty channel list");
    ChannelMask mask;
    auto channel = [&](const std::string& tok) {
        const std::string t = Trim(tok);
        unsigned long c = 0;
        if (!ParseUnsigned(t, c))
            throw EFrameArg("Channel list \"" + text + "\": \"" + t + "\" is not a channel number");
        // The range is checked before the cast to int, so a huge number cannot wrap into a valid
        // channel.
        if (c < 1 || c > static_cast<unsigned long>(kMaxChannel))
            throw EFrameArg("Channel list \"" + text + "\": channel " + t + " is outside 1..128");
        return static_cast<int>(c);
    };
    for (const auto& item : Split(text, ',')) {
        const auto range = Split(item, '-');
        if (range.size() == 1) {
            mask.Set(channel(range[0]));
        } else if (range.size() == 2) {
            const int a = channel(range[0]), b = channel(range[1]);
            if (a > b)
                throw EFrameArg("Channel list \"" + text + "\": range " + Trim(item) +
                                " is reversed");
            for (int c = a; c <= b; ++c) mask.Set(c);
        } else {
            throw EFrameArg("Channel list \"" + text + "\": \"" + Trim(item) + "\" is not a range");
        }
    }
    return mask;
}

std::string FormatChannelList(const ChannelMask& channels) {
    std::string out;
    // The loop has no step of its own: c moves on by one past an absent channel, or to just after
    // a finished run. An empty mask gives empty text, which ParseChannelList refuses.
    for (int c = 1; c <= kMaxChannel;) {
        if (!channels.Has(c)) {
            ++c;
            continue;
        }
        int last = c;
        while (last < kMaxChannel && channels.Has(last + 1)) ++last;
        if (!out.empty()) out += ',';
        out += std::to_string(c);
        if (last > c) out += '-' + std::to_string(last);
        c = last + 1;
    }
    return out;
}

void AddFrameArgs(TCommonData& cd, const SelectionView& view, const std::vector<std::string>& frameTexts) {
    if (cd.FrameCount() + frameTexts.size() > static_cast<std::size_t>(kFrameSlots))
        throw EFrameArg("At most 8 frames can be given");
    // Parsing everything before the first AddFrame keeps cd unchanged when a later text is bad.
    std::vector<TFrame> frames;
    for (const auto& t : frameTexts) frames.push_back(ParseFrameArg(t, view.checkedChannels));
    for (const auto& f : frames) cd.AddFrame(f, view);
}

}  // namespace ae
