#include "shell/RtfReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>

namespace ae {
namespace {

// Upper halves (0x80..0xFF) of the two Windows code pages; U+FFFD where a byte is unassigned.
constexpr std::array<char16_t, 128> kCp1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    // 0xC0..0xFF: А..я in alphabetical order
};

constexpr std::array<char16_t, 32> kCp1252Low = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
    // 0xA0..0xFF: as Latin-1
};

// Any code page other than 1251 is read as 1252. In 1251 the bytes from 0xC0 are computed, e.g.
// 0xE0 gives 0x0410 + 0x20 = U+0430, so the unfilled second half of kCp1251 is not read.
char32_t CodePageChar(unsigned char c, int codePage) {
    if (c < 0x80) return c;
    if (codePage == 1251) return c >= 0xC0 ? char32_t(0x0410 + (c - 0xC0)) : kCp1251[c - 0x80];
    return c < 0xA0 ? kCp1252Low[c - 0x80] : char32_t(c);
}

// \fcharset of a font table entry to its code page; 0 keeps the document's.
int CharsetCodePage(int charset) {
    switch (charset) {
    case 0: return 1252;    // ANSI
    case 204: return 1251;  // Cyrillic
    default: return 0;
    }
}

// Destinations whose content is not text of the document.
bool IsSkippedDestination(std::string_view word) {
    static constexpr std::string_view kSkipped[] = {
        "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header", "headerl",
        "headerr", "headerf", "footer", "footerl", "footerr", "footerf", "footnote", "annotation",
        "listtable", "listoverridetable", "revtbl", "rsidtbl", "filetbl", "xmlnstbl", "themedata",
        "colorschememapping", "datastore", "latentstyles", "fldinst", "bkmkstart", "bkmkend",
        "nonshppict", "generator", "pntext", "pntxta", "pntxtb",
    };
    return std::find(std::begin(kSkipped), std::end(kSkipped), word) != std::end(kSkipped);
}

// What a group inherits from the one around it and drops at its closing brace. skip and fontTable
// are inherited too, so groups nested in a skipped destination stay silent.
struct GroupState {
    bool skip = false;
    bool fontTable = false;
    int uc = 1;          // fallback characters after \uN
    int font = -1;
    bool bold = false, italic = false, underline = false;
    int fontSize = 0;
};

class Reader {
public:
    // Holds only a view, so the data must outlive the reader. The stack starts with one base
    // state, so Top() is valid before the first brace.
    explicit Reader(std::string_view data) : s_(data), stack_(1) {}

    RtfDocument Run() {
        RtfDocument doc;
        std::size_t start = s_.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos || s_.compare(start, 5, "{\\rtf") != 0) return doc;
        doc.isRtf = true;
        pos_ = start;
        while (pos_ < s_.size()) {
            const char c = s_[pos_++];
            if (c == '{') {
                FlushSurrogate();
                pendingSkip_ = 0;
                stack_.push_back(Top());
                groupStart_ = true;
                continue;
            }
            if (c == '}') {
                FlushSurrogate();
                pendingSkip_ = 0;
                // The base state and the document's group make 2, so this brace closes the
                // document and whatever follows it is ignored.
                if (stack_.size() <= 2) break;  // the document's group ends the document
                stack_.pop_back();
                groupStart_ = false;
                continue;
            }
            const bool atGroupStart = groupStart_;
            groupStart_ = false;
            if (c == '\\') {
                ControlAfterBackslash(atGroupStart);
            } else if (c == '\r' || c == '\n') {
                groupStart_ = atGroupStart;  // line ends in RTF source carry no meaning
            } else if (c == '\t') {
                Emit(U'\t');
            } else {
                EmitByte(static_cast<unsigned char>(c));
            }
        }
        FlushSurrogate();
        doc.runs = std::move(runs_);
        return doc;
    }

private:
    GroupState& Top() { return stack_.back(); }

    // A character that a pending \uN fallback swallows.
    bool SwallowedByFallback() {
        if (pendingSkip_ <= 0) return false;
        --pendingSkip_;
        return true;
    }

    void ControlAfterBackslash(bool atGroupStart) {
        if (pos_ >= s_.size()) return;
        const char c = s_[pos_];
        if (!IsLetter(c)) {
            ++pos_;
            ControlSymbol(c, atGroupStart);
            return;
        }
        const std::size_t wordStart = pos_;
        while (pos_ < s_.size() && IsLetter(s_[pos_]) && pos_ - wordStart < 32) ++pos_;
        const std::string_view word = s_.substr(wordStart, pos_ - wordStart);
        bool hasParam = false;
        bool negative = false;
        std::int64_t param = 0;
        if (pos_ < s_.size() && s_[pos_] == '-' && pos_ + 1 < s_.size() && IsDigit(s_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        // All digits are consumed but only ten are counted, which keeps the sum within 64 bits;
        // the clamp below then makes it fit an int.
        for (int digits = 0; pos_ < s_.size() && IsDigit(s_[pos_]); ++pos_, ++digits) {
            hasParam = true;
            if (digits < 10) param = param * 10 + (s_[pos_] - '0');
        }
        if (negative) param = -param;
        param = std::clamp<std::int64_t>(param, INT32_MIN, INT32_MAX);
        if (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;  // the delimiting space
        ControlWord(word, hasParam, static_cast<int>(param));
    }

    void ControlSymbol(char c, bool atGroupStart) {
        switch (c) {
        case '*':
            // The text of the whole group is dropped, whatever word follows, so destinations
            // marked this way need no entry in the skip list.
            if (atGroupStart) Top().skip = true;
            return;
        case '\'': {
            int value = 0;
            int digits = 0;
            while (digits < 2 && pos_ < s_.size() && HexValue(s_[pos_]) >= 0) {
                value = value * 16 + HexValue(s_[pos_++]);
                ++digits;
            }
            if (digits > 0) EmitByte(static_cast<unsigned char>(value));
            return;
        }
        case '\\': case '{': case '}':
            EmitByte(static_cast<unsigned char>(c));
            return;
        case '~': Emit(0x00A0); return;  // non-breaking space
        case '_': Emit(0x2011); return;
        case '\r': case '\n': Emit(U'\n'); return;
        default:
            SwallowedByFallback();  // \- optional hyphen, \: and the like show nothing
            return;
        }
    }

    void ControlWord(std::string_view w, bool hasParam, int param) {
        GroupState& st = Top();
        // Must come before the other checks: raw bytes may hold braces or backslashes that would
        // upset the parsing. The min keeps pos_ inside the data when the count is too large.
        if (w == "bin") {  // binary data: its bytes are skipped whatever the destination
            const std::size_t n = hasParam && param > 0 ? static_cast<std::size_t>(param) : 0;
            pos_ += std::min(n, s_.size() - pos_);
            return;
        }
        // Here \f defines a font instead of choosing one, and the \fcharset or \cpg after it is
        // filed under that number.
        if (st.fontTable) {
            if (w == "f" && hasParam) fontDef_ = param;
            else if (w == "fcharset" && hasParam) { if (int cp = CharsetCodePage(param)) fontCodePage_[fontDef_] = cp; }
            else if (w == "cpg" && hasParam) fontCodePage_[fontDef_] = param;
            return;
        }
        if (w == "u" && hasParam) {
            // Code units above 32767 are written as negative numbers: -10179 + 65536 = 55357, the
            // high surrogate 0xD83D.
            if (!st.skip) EmitUnicode(param < 0 ? param + 65536 : param);
            pendingSkip_ = st.uc;
            return;
        }
        if (SwallowedByFallback()) return;
        if (IsSkippedDestination(w)) {
            st.skip = true;
            if (w == "fonttbl") st.fontTable = true;
            return;
        }
        if (w == "par" || w == "line" || w == "sect" || w == "page" || w == "row") Emit(U'\n');
        else if (w == "tab" || w == "cell") Emit(U'\t');
        else if (w == "emdash") Emit(0x2014);
        else if (w == "endash") Emit(0x2013);
        else if (w == "lquote") Emit(0x2018);
        else if (w == "rquote") Emit(0x2019);
        else if (w == "ldblquote") Emit(0x201C);
        else if (w == "rdblquote") Emit(0x201D);
        else if (w == "bullet") Emit(0x2022);
        else if (w == "emspace") Emit(0x2003);
        else if (w == "enspace") Emit(0x2002);
        else if (w == "b") st.bold = !hasParam || param != 0;
        else if (w == "i") st.italic = !hasParam || param != 0;
        else if (w == "ul") st.underline = !hasParam || param != 0;
        else if (w == "ulnone") st.underline = false;
        else if (w == "fs") st.fontSize = hasParam && param > 0 ? param : 0;
        else if (w == "plain") st.bold = st.italic = st.underline = false, st.fontSize = 0;
        else if (w == "uc" && hasParam) st.uc = std::clamp(param, 0, 16);
        else if (w == "f" && hasParam) st.font = param;
        else if (w == "deff" && hasParam) defaultFont_ = param;
        else if (w == "ansicpg" && hasParam) codePage_ = param;
        else if (w == "ansi") codePage_ = 1252;
    }

    // The group's font decides, or the default font when the group has none; a font without a
    // recorded code page falls back to codePage_. With \fcharset204 on the current font \'c0 reads
    // as U+0410, with \fcharset0 as U+00C0.
    int CodePage() {
        const int font = Top().font >= 0 ? Top().font : defaultFont_;
        const auto it = fontCodePage_.find(font);
        return it != fontCodePage_.end() ? it->second : codePage_;
    }

    void EmitByte(unsigned char b) { Emit(CodePageChar(b, CodePage())); }

    // A high surrogate waits for its low half; the fallback in between does not disturb it,
    // because swallowed characters never reach Put. 0xD83D and 0xDE00 give 0x10000 + 0xF400 +
    // 0x200 = U+1F600. A low half on its own becomes U+FFFD.
    void EmitUnicode(int value) {
        const char32_t u = static_cast<char32_t>(value);
        if (u >= 0xD800 && u <= 0xDBFF) {
            FlushSurrogate();
            highSurrogate_ = u;
            return;
        }
        if (u >= 0xDC00 && u <= 0xDFFF) {
            if (highSurrogate_ == 0) { Put(0xFFFD); return; }
            const char32_t code = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (u - 0xDC00);
            highSurrogate_ = 0;
            Put(code);
            return;
        }
        Put(u);
    }

    // A character of the source text; a pending \uN fallback swallows it.
    void Emit(char32_t code) {
        // The fallback test comes first, so that the count also goes down inside a skipped
        // destination.
        if (SwallowedByFallback() || Top().skip) return;
        Put(code);
    }

    void Put(char32_t code) {
        FlushSurrogate();
        const GroupState& st = Top();
        // A change of font alone does not open a run, as only these four are compared. "a{\b b}c"
        // gives three runs.
        if (runs_.empty() || runs_.back().bold != st.bold || runs_.back().italic != st.italic ||
            runs_.back().underline != st.underline || runs_.back().fontSize != st.fontSize) {
            RtfRun run;
            run.bold = st.bold;
            run.italic = st.italic;
            run.underline = st.underline;
            run.fontSize = st.fontSize;
            if (!runs_.empty() && runs_.back().text.empty()) runs_.back() = run;
            else runs_.push_back(run);
        }
        AppendUtf8(runs_.back().text, code);
    }

    // A high surrogate not followed by its low half.
    void FlushSurrogate() {
        if (highSurrogate_ == 0) return;
        // Cleared before Put, which calls FlushSurrogate again and would otherwise recurse without
        // end.
        highSurrogate_ = 0;
        Put(0xFFFD);
    }

    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static int HexValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    std::vector<GroupState> stack_;
    std::vector<RtfRun> runs_;
    std::map<int, int> fontCodePage_;
    int fontDef_ = -1;
    int defaultFont_ = 0;
    int codePage_ = 1252;
    int pendingSkip_ = 0;
    char32_t highSurrogate_ = 0;
    bool groupStart_ = false;
};

}  // namespace

// Surrogate halves and values above 0x10FFFF cannot be encoded and become U+FFFD. The length
// follows from the size: U+20AC lies below 0x10000 and gives three bytes, E2 82 AC.
void AppendUtf8(std::string& out, char32_t code) {
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string CodePageCharToUtf8(unsigned char c, int codePage) {
    std::string out;
    AppendUtf8(out, CodePageChar(c, codePage));
    return out;
}

// Paragraph and row ends are already in the runs as "\n" and cell ends as tabs, so nothing is put
// between the runs.
std::string RtfDocument::PlainText() const {
    std::string out;
    for (const auto& run : runs) out += run.text;
    return out;
}

RtfDocument ReadRtf(std::string_view data) { return Reader(data).Run(); }

}  // namespace ae
