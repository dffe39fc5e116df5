/*
 * Converts diagram layouts between XML text and DiagramSystemDesc, and supplies a built-in layout.
 * Reading goes from file to text to pugixml document, then through pages down to single diagrams,
 * with the caller's defaults filling in values that are absent or unreadable. Structural problems
 * throw, while a bad number inside a diagram quietly falls back. Writing builds the whole document
 * in memory and hands the finished text to the atomic file writer.
 */
#include "diagrams/DiagramFile.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <pugixml.hpp>
#include <sstream>

#include "base/AtomicFile.h"

namespace ae {
namespace {

// Decimal text with optional sign and surrounding blanks; false when not a whole number.
bool ParseInt64(const char* text, long long& out) {
    if (!text) return false;
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
    // pugixml gives an empty string for a missing child, so an absent element ends here and the
    // caller keeps its default.
    if (!*text) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // reject a good number.
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text || errno == ERANGE) return false;
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
    // Whatever follows the digits apart from blanks rejects the text, so "12 " is read as 12 but
    // "1.5" fails.
    if (*end) return false;
    out = v;
    return true;
}

// Checks the 32-bit range before narrowing, so 3000000000 yields the default instead of a wrapped
// negative number.
std::int32_t IntChild(const pugi::xml_node& n, const char* name, std::int32_t def) {
    long long v = 0;
    if (!ParseInt64(n.child(name).child_value(), v)) return def;
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return def;
    return static_cast<std::int32_t>(v);
}

// Ranges are read as 64-bit integers and kept as unsigned 32-bit.
std::uint32_t RangeChild(const pugi::xml_node& n, const char* name, std::uint32_t def) {
    long long v = 0;
    if (!ParseInt64(n.child(name).child_value(), v)) return def;
    // Keeps the low 32 bits without a range check, unlike IntChild: 4294967294 survives intact and
    // -1 becomes 4294967295.
    return static_cast<std::uint32_t>(static_cast<unsigned long long>(v));
}

// Takes numbers, not words: "2" is true, while the text "true" does not parse and leaves the
// default.
bool BoolChild(const pugi::xml_node& n, const char* name, bool def) {
    long long v = 0;
    if (!ParseInt64(n.child(name).child_value(), v)) return def;
    return v != 0;
}

std::int32_t IntAttr(const pugi::xml_node& n, const char* name, std::int32_t def) {
    const pugi::xml_attribute a = n.attribute(name);
    long long v = 0;
    if (!a || !ParseInt64(a.value(), v) || v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
        return def;
    return static_cast<std::int32_t>(v);
}

// Starts from a copy of the defaults and overwrites what the element provides. The special channel
// list is the exception: when its element is missing it becomes empty rather than keeping the
// default.
DiagramDesc ReadDiagram(const pugi::xml_node& n, const DiagramDesc& defaults) {
    DiagramDesc d = defaults;
    d.grType = IntChild(n, "grType", d.grType);
    d.pl = IntChild(n, "pl", d.pl);
    d.pt = IntChild(n, "pt", d.pt);
    d.pr = IntChild(n, "pr", d.pr);
    d.pb = IntChild(n, "pb", d.pb);
    // Tests for the element itself, so a title that is present but empty replaces the default
    // title.
    if (const pugi::xml_node t = n.child("title")) d.title = t.child_value();
    d.noColor = BoolChild(n, "NoColor", d.noColor);
    d.xPar = IntChild(n, "xPar", d.xPar);
    d.yPar = IntChild(n, "yPar", d.yPar);
    d.xMin = RangeChild(n, "xMin", d.xMin);
    d.xMax = RangeChild(n, "xMax", d.xMax);
    d.yMin = RangeChild(n, "yMin", d.yMin);
    d.yMax = RangeChild(n, "yMax", d.yMax);
    d.xLog = BoolChild(n, "xLog", d.xLog);
    d.yLog = BoolChild(n, "yLog", d.yLog);
    d.specialChannels = n.child("specialChannelsList").child_value();
    d.xBinNum = IntChild(n, "XBinNum", d.xBinNum);
    d.yBinNum = IntChild(n, "YBinNum", d.yBinNum);
    d.xCumType = IntChild(n, "XCumType", d.xCumType);
    d.yCumType = IntChild(n, "YCumType", d.yCumType);
    d.xBinSumType = IntChild(n, "XBinSumType", d.xBinSumType);
    d.yBinSumType = IntChild(n, "YBinSumType", d.yBinSumType);
    const pugi::xml_attribute name = n.attribute("Name");
    // Must follow the title, which stands in when the attribute is missing.
    d.name = name ? name.value() : d.title;
    return d;
}

// A wrong root raises EDiagramFormat and later problems raise EDiagramLoad, so callers can tell a
// different kind of document from a damaged one.
DiagramSystemDesc ReadDocument(const pugi::xml_document& doc, const DiagramDesc& defaults) {
    const pugi::xml_node root = doc.document_element();
    if (!root || std::string(root.name()) != kDiagramRoot)
        throw EDiagramFormat("root element is not " + std::string(kDiagramRoot));
    const pugi::xml_node sys = root.child("DiagramSystem");
    if (!sys) throw EDiagramLoad("element DiagramSystem not found");

    DiagramSystemDesc s;
    if (const pugi::xml_attribute a = sys.attribute("Name")) s.name = a.value();
    s.columns = IntAttr(sys, "PlotNumX", 1);
    s.rows = IntAttr(sys, "PlotNumY", 1);
    // A missing or unreadable count has already become 1 and passes, whereas an explicit 0 or 8 is
    // refused.
    if (s.columns < 1 || s.columns > 7 || s.rows < 1 || s.rows > 7)
        throw EDiagramLoad("PlotNumX and PlotNumY must lie in 1..7");
    for (const pugi::xml_node& p : sys.children("Page")) {
        DiagramPageDesc page;
        if (const pugi::xml_attribute a = p.attribute("Name")) page.name = a.value();
        for (const pugi::xml_node& d : p.children("Diagram")) page.diagrams.push_back(ReadDiagram(d, defaults));
        s.pages.push_back(std::move(page));
    }
    return s;
}

// The long long parameter holds both signed 32-bit settings and unsigned axis limits, so
// 4294967294 is written without turning negative.
void AddValue(pugi::xml_node& n, const char* name, long long v) {
    n.append_child(name).text().set(v);
}

void AddText(pugi::xml_node& n, const char* name, const std::string& v) {
    n.append_child(name).text().set(v.c_str());
}

}  // namespace

DiagramSystemDesc ParseDiagramSystem(const std::string& xmlText, const DiagramDesc& defaults) {
    pugi::xml_document doc;
    // load_buffer parses a private copy, leaving the caller's text unchanged.
    const pugi::xml_parse_result r = doc.load_buffer(xmlText.data(), xmlText.size());
    if (!r) {
        std::ostringstream msg;
        msg << r.description() << " at offset " << r.offset;
        throw EDiagramLoad(msg.str());
    }
    return ReadDocument(doc, defaults);
}

DiagramSystemDesc ReadDiagramSystemFile(const std::string& path, const DiagramDesc& defaults) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EDiagramLoad("cannot open " + path);
    // A diagram system is a few kilobytes; refuse anything absurdly large.
    in.seekg(0, std::ios::end);
    // tellg returns -1 on failure, and the check below stops that before it could become a huge
    // string length.
    const std::streamoff size = in.tellg();
    if (size < 0 || size > 16 * 1024 * 1024) throw EDiagramLoad("file too large: " + path);
    in.seekg(0);
    std::string text(static_cast<std::size_t>(size), '\0');
    // An empty file skips the read and is left for the parser to reject.
    if (size > 0 && !in.read(text.data(), size)) throw EDiagramLoad("cannot read " + path);
    return ParseDiagramSystem(text, defaults);
}

// Emits a subset of the fields: y bin count, x cumulation and x sum type are left out, so reading
// the text back takes them from the defaults passed then.
std::string WriteDiagramSystem(const DiagramSystemDesc& system) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child(kDiagramRoot);
    root.append_attribute("Version") = "4.0";
    pugi::xml_node sys = root.append_child("DiagramSystem");
    sys.append_attribute("Name") = system.name.c_str();
    sys.append_attribute("PlotNumX") = system.columns;
    sys.append_attribute("PlotNumY") = system.rows;
    for (const DiagramPageDesc& page : system.pages) {
        pugi::xml_node p = sys.append_child("Page");
        p.append_attribute("Name") = page.name.c_str();
        for (const DiagramDesc& d : page.diagrams) {
            pugi::xml_node n = p.append_child("Diagram");
            // The attribute carries the title, so after a round trip the diagram's name equals its
            // title.
            n.append_attribute("Name") = d.title.c_str();
            AddValue(n, "grType", d.grType);
            AddValue(n, "pl", d.pl);
            AddValue(n, "pt", d.pt);
            AddValue(n, "pr", d.pr);
            AddValue(n, "pb", d.pb);
            AddText(n, "title", d.title);
            AddValue(n, "NoColor", d.noColor ? 1 : 0);
            AddValue(n, "xPar", d.xPar);
            AddValue(n, "yPar", d.yPar);
            AddValue(n, "xMin", d.xMin);
            AddValue(n, "xMax", d.xMax);
            AddValue(n, "yMin", d.yMin);
            AddValue(n, "yMax", d.yMax);
            AddValue(n, "xLog", d.xLog ? 1 : 0);
            AddValue(n, "yLog", d.yLog ? 1 : 0);
            AddText(n, "specialChannelsList", d.specialChannels);
            AddValue(n, "XBinNum", d.xBinNum);
            AddValue(n, "YCumType", d.yCumType);
            AddValue(n, "YBinSumType", d.yBinSumType);
        }
    }
    std::ostringstream out;
    // Empty elements keep both tags, as the editor has always written them.
    doc.save(out, "  ", pugi::format_indent | pugi::format_no_empty_element_tags, pugi::encoding_utf8);
    return out.str();
}

// The text is complete before the writer is called, so an exception while building it leaves the
// target file untouched. The result is the writer's own.
bool SaveDiagramSystemFile(const std::string& path, const DiagramSystemDesc& system) {
    return WriteFileAtomically(path, WriteDiagramSystem(system));
}

// Needs no file or defaults; fields not set here keep the initial values of their structs.
DiagramSystemDesc BuiltInDiagramSystem() {
    DiagramSystemDesc s;
    s.columns = 2;
    s.rows = 3;
    DiagramPageDesc page;
    page.name = "Default Page";
    DiagramDesc point;
    point.grType = 0;
    point.pl = 0, point.pt = 0, point.pr = 2, point.pb = 1;
    point.title = "Amplitude,dB vs Time,s";
    point.xPar = 1, point.xMin = 0, point.xMax = 1000;
    point.yPar = 256, point.yMin = 0, point.yMax = 100;
    DiagramDesc line;
    line.grType = 1;
    line.pl = 0, line.pt = 1, line.pr = 2, line.pb = 2;
    line.title = "AE Hits vs Time,s";
    line.xPar = 1, line.xMin = 0, line.xMax = 1000;
    line.yPar = 0, line.yMin = 0, line.yMax = 100;
    line.xBinNum = 400, line.yBinNum = 400;
    // By the enums in Binning.h, sum type 4 adds up values and cumulation 2 runs from the low end,
    // giving a rising total over time.
    line.yBinSumType = 4, line.xBinSumType = 0;
    line.yCumType = 2, line.xCumType = 0;
    // Copied once the line graph is fully set, so the histogram shares its title, axes and bin
    // counts; later edits to those reach both.
    DiagramDesc hist = line;
    hist.grType = 2;
    hist.pt = 2, hist.pb = 3;
    // Cumulation 1 leaves each bin with its own count instead of the running total.
    hist.yCumType = 1;
    page.diagrams = {point, line, hist};
    s.pages.push_back(std::move(page));
    return s;
}

}  // namespace ae
