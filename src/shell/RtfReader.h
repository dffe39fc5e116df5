#pragma once
// A small reader of rich text (RTF): the visible text of a document as runs of UTF-8 text with
// their bold, italic and underline switches and font size. Paragraphs, line breaks and table
// rows become "\n", tabs and table cells "\t"; font, colour and style tables, the document
// information, pictures and every "{\*...}" destination are left out; "\'hh" characters are
// decoded by the code page of their font or of the document (1251 and 1252; others read as
// 1252), "\uN" by its value with the "\ucN" fallback characters skipped.
#include <string>
#include <string_view>
#include <vector>

namespace ae {

struct RtfRun {
    std::string text;     // UTF-8
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int fontSize = 0;     // half-points; 0 leaves the viewer's size
    bool operator==(const RtfRun&) const = default;
};

struct RtfDocument {
    bool isRtf = false;   // the data starts with "{\rtf"; otherwise nothing is read
    std::vector<RtfRun> runs;

    // Every run's text joined.
    std::string PlainText() const;
};

RtfDocument ReadRtf(std::string_view data);

// One character of an 8-bit code page as UTF-8 (1251 Cyrillic; anything else as 1252).
std::string CodePageCharToUtf8(unsigned char c, int codePage);
void AppendUtf8(std::string& out, char32_t code);

}  // namespace ae
