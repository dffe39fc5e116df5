#pragma once
// The diagram system file: pages of plots in a grid, read into plain structs before any page
// is built, and written by the diagram editor. Root "AE_Lumetra_Veltis", one "DiagramSystem",
// its "Page" elements, each with its "Diagram" elements whose properties are child elements
// holding the value as text.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ae {

inline constexpr const char* kDiagramRoot = "AE_Lumetra_Veltis";
inline constexpr const char* kDefaultDiagramFile = "VLT-WIN.XML";
inline constexpr const char* kTempDiagramFile = "VLT-WINTMP.XML";

// One "Diagram", with the pages' defaults for absent or non-numeric elements.
struct DiagramDesc {
    std::string name;  // the element's Name (the title when absent); not used by the pages
    std::int32_t grType = 0;  // 0 point plot, 1 line graph, 2 histogram; others are skipped
    std::int32_t pl = 0, pt = 0, pr = 1, pb = 1;  // LX, LY, RX, RY (RX, RY exclusive)
    std::string title = "Plot";
    bool noColor = false;
    std::int32_t xPar = 1;
    std::int32_t yPar = 256;
    std::uint32_t xMin = 0, xMax = 100;
    std::uint32_t yMin = 0, yMax = 100;
    bool xLog = false, yLog = false;
    std::string specialChannels;
    std::int32_t xBinNum = 100;
    std::int32_t yBinNum = 100;
    std::int32_t xCumType = 3;
    std::int32_t yCumType = 3;
    std::int32_t xBinSumType = 4;
    std::int32_t yBinSumType = 4;
};

struct DiagramPageDesc {
    std::string name = "No Name";
    std::vector<DiagramDesc> diagrams;  // in file order
};

struct DiagramSystemDesc {
    std::string name = "Plot system";
    std::int32_t columns = 1;  // PlotNumX
    std::int32_t rows = 1;     // PlotNumY
    std::vector<DiagramPageDesc> pages;
};

// The root element is not "AE_Lumetra_Veltis" ("MSG_Invalid_XML_format").
class EDiagramFormat : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The file cannot be read or parsed, or lacks "DiagramSystem"; what() is the cause
// (shown through "MSG_Error_loading_XML").
class EDiagramLoad : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Elements a "Diagram" lacks, or that are not numbers, keep the values of `defaults`.
DiagramSystemDesc ParseDiagramSystem(const std::string& xmlText, const DiagramDesc& defaults = {});
DiagramSystemDesc ReadDiagramSystemFile(const std::string& path, const DiagramDesc& defaults = {});

// The document as the editor writes it: UTF-8, indented, every "Diagram" named by its title
// with the editor's elements (YBinNum, XCumType and XBinSumType are not written).
std::string WriteDiagramSystem(const DiagramSystemDesc& system);
// Replaces the file at path as a whole; false when it cannot be written (the file is then
// left as it was).
bool SaveDiagramSystemFile(const std::string& path, const DiagramSystemDesc& system);

// The built-in configuration: one page "Default Page", 2 × 3 cells, a point plot, a line
// graph and a histogram over time, each spanning both columns.
DiagramSystemDesc BuiltInDiagramSystem();

}  // namespace ae
