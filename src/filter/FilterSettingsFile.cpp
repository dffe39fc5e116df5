/*
 * Turns the filter form into an XML document and back. Saving builds the whole tree in memory and
 * then writes it through an AtomicFile, throwing EFilter if the commit fails. Loading checks the
 * file, the XML and the root name in that order, then hands the root to one routine that copies
 * values into the form as it meets them. Problems on loading come back as a status with ready
 * text, not as exceptions. The name tables below are shared by both directions, so a changed name
 * no longer matches files already saved.
 */
#include "filter/FilterSettingsFile.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <pugixml.hpp>
#include <stdexcept>

#include "base/AtomicFile.h"
#include "filter/AFilter.h"
#include "shell/LangText.h"

namespace ae {
namespace fs = std::filesystem;

namespace {

// The same index picks the window element here, its row name in kMinMaxRows and the grid
// form.minMax[w], so these must stay in step.
constexpr const char* kMinMaxWindows[] = {"WindowA", "WindowB", "WindowC"};
constexpr const char* kMinMaxRows[] = {"FltMinMax_A", "FltMinMax_B", "FltMinMax_C"};
constexpr const char* kMinMaxAttrs[] = {"Parameter", "MinVal", "MaxVal"};
constexpr const char* kEquationAttrs[] = {"ParameterY", "Token", "ConstA", "ParameterX", "ConstB"};
constexpr const char* kJoinAttrs[] = {"ADepFlag", "BDepFlag", "CDepFlag", "DDepFlag"};
// This spelling is the key in the file. With another one, existing files would load with empty
// expressions, as a missing attribute reads as an empty string.
constexpr const char* kExprAttr = "Expession";

bool HasText(const std::string& s) { return s.find_first_not_of(" \t") != std::string::npos; }

const char* Bool(bool b) { return b ? "true" : "false"; }

// Writes one element per row whose first cell has more than spaces and tabs; other rows are
// dropped even if later cells are filled. A short row is padded: two cells with three columns give
// an empty third attribute. `attrs` must hold at least `columns` names.
void SaveGrid(pugi::xml_node win, const char* rowName, const FilterGrid& grid, const char* const* attrs,
              int columns) {
    for (const auto& row : grid) {
        if (row.empty() || !HasText(row[0])) continue;
        auto r = win.append_child(rowName);
        for (int c = 0; c < columns; ++c) {
            const std::size_t i = static_cast<std::size_t>(c);
            r.append_attribute(attrs[c]) = i < row.size() ? row[i].c_str() : "";
        }
    }
}

// Accepts only a complete decimal number within lo..hi. For 0..2, "2" passes, while "3", "2 ",
// "+1", an empty text and an overflowing number throw, with the attribute's name in the message.
int ParseInt(const pugi::xml_attribute& a, int lo, int hi) {
    const std::string v = a.value();
    int n = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), n, 10);
    if (v.empty() || r.ec != std::errc{} || r.ptr != v.data() + v.size() || n < lo || n > hi)
        throw std::runtime_error("\"" + v + "\" is not a valid value of " + a.name());
    return n;
}

bool ParseBool(const pugi::xml_attribute& a) {
    std::string v = a.value();
    // Lowers ASCII letters only, independent of the locale, so "True" and "TRUE" pass but "1"
    // throws.
    for (char& c : v) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (v == "true") return true;
    if (v == "false") return false;
    throw std::runtime_error("\"" + std::string(a.value()) + "\" is not a boolean value of " + a.name());
}

void LoadGrid(pugi::xml_node win, const char* rowName, FilterGrid& grid, const char* const* attrs,
              int columns) {
    // The old rows go first. The first matching element fills the last row that EmptyGrid
    // supplies, so it must return at least one; each further match appends its own row.
    grid = EmptyGrid(columns);
    bool first = true;
    for (auto r : win.children()) {
        if (std::string(r.name()) != rowName) continue;
        if (!first) grid.push_back(std::vector<std::string>(static_cast<std::size_t>(columns)));
        first = false;
        for (int c = 0; c < columns; ++c) grid.back()[static_cast<std::size_t>(c)] = r.attribute(attrs[c]).value();
    }
}

// Absent elements and attributes leave their form fields alone. Values are stored one by one, so a
// bad DeleteTDP throws after the name and treatment have changed but before the grids are touched.
void Apply(const pugi::xml_node root, FilterForm& form) {
    if (auto s = root.child("FilterSettings")) {
        if (auto a = s.attribute("Name")) form.name = a.value();
        if (auto a = s.attribute("TreatmentMethod")) {
            const int t = ParseInt(a, 0, 2);
            // Called only on a real change and before the attributes below, so that values from
            // the file overwrite anything it sets in those fields.
            if (t != form.treatment) form.SetTreatment(t);
        }
        if (auto a = s.attribute("IncludeFilter")) form.filterType = ParseInt(a, 0, 1);
        if (auto a = s.attribute("MPT")) form.mpt = a.value();
        if (auto a = s.attribute("LOCK")) form.lock = a.value();
        if (auto a = s.attribute("Forward")) form.forward = a.value();
        if (auto a = s.attribute("Back")) form.back = a.value();
        if (auto a = s.attribute("DeleteTDP")) form.deleteParametric = ParseBool(a);
        if (auto a = s.attribute("EOT_Type")) form.smartEndOfTime = ParseBool(a);
        for (std::size_t w = 0; w < 4; ++w) {
            if (auto a = s.attribute(kJoinAttrs[w])) form.joinAnd[w] = ParseBool(a);
        }
    }
    for (std::size_t w = 0; w < 3; ++w) {
        if (auto win = root.child(kMinMaxWindows[w]))
            LoadGrid(win, kMinMaxRows[w], form.minMax[w], kMinMaxAttrs, kMinMaxColumns);
    }
    if (auto win = root.child("WindowD")) LoadGrid(win, "FltDepend_D", form.equation, kEquationAttrs, kEquationColumns);
    if (auto win = root.child("WinExpressions")) {
        // Clearing first keeps old expressions from surviving behind a shorter list. Records
        // beyond the form's slots are ignored.
        for (auto& e : form.expressions) e.clear();
        std::size_t i = 0;
        for (auto r : win.children("Record")) {
            if (i == form.expressions.size()) break;
            form.expressions[i++] = r.attribute(kExprAttr).value();
        }
    }
}

}  // namespace

void SaveFilterSettings(const FilterForm& form, const std::string& path, const std::string& date) {
    pugi::xml_document doc;
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    auto root = doc.append_child(kFilterRootName);
    root.append_attribute("Version") = "4.0";
    auto s = root.append_child("FilterSettings");
    s.append_attribute("Date") = date.c_str();
    s.append_attribute("Name") = form.name.c_str();
    s.append_attribute("TreatmentMethod") = form.treatment;
    s.append_attribute("IncludeFilter") = form.filterType;
    s.append_attribute("MPT") = form.mpt.c_str();
    s.append_attribute("LOCK") = form.lock.c_str();
    s.append_attribute("Forward") = form.forward.c_str();
    s.append_attribute("Back") = form.back.c_str();
    s.append_attribute("DeleteTDP") = Bool(form.deleteParametric);
    s.append_attribute("EOT_Type") = Bool(form.smartEndOfTime);
    for (std::size_t w = 0; w < 4; ++w) s.append_attribute(kJoinAttrs[w]) = Bool(form.joinAnd[w]);
    // A window element is written even when its grid has no rows to save. On loading it resets the
    // grid, whereas a missing element would leave the previous rows in place.
    for (std::size_t w = 0; w < 3; ++w)
        SaveGrid(root.append_child(kMinMaxWindows[w]), kMinMaxRows[w], form.minMax[w], kMinMaxAttrs, kMinMaxColumns);
    SaveGrid(root.append_child("WindowD"), "FltDepend_D", form.equation, kEquationAttrs, kEquationColumns);
    auto ex = root.append_child("WinExpressions");
    for (const auto& e : form.expressions) {
        // Blank expressions are skipped without a placeholder, so positions close up: texts in
        // slots 1 and 3 load back into slots 1 and 2.
        if (HasText(e)) ex.append_child("Record").append_attribute(kExprAttr) = e.c_str();
    }

    AtomicFile file(path);
    if (file.IsOpen()) {
        pugi::xml_writer_file writer(file.Stream());
        doc.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
    }
    if (!file.Commit()) throw EFilter(LangFormat("MSG_FILTER_SAVE_ERROR", path));
}

FilterLoadResult LoadFilterSettings(const std::string& path, FilterForm& form) {
    FilterLoadResult r;
    std::error_code ec;
    // The error_code form does not throw for a path that cannot be examined; that case and a
    // folder are both reported as not found.
    if (!fs::is_regular_file(path, ec)) {
        r.status = FilterLoadStatus::kNotFound;
        r.text = LangFormat("MSG_File_not_found", path);
        r.captionKey = "TITLE_INFO";
        return r;
    }
    pugi::xml_document doc;
    const auto parsed = doc.load_file(path.c_str());
    if (!parsed) {
        r.status = FilterLoadStatus::kError;
        r.text = LangFormat("MSG_Error_loading_XML", parsed.description());
        r.captionKey = "TITLE_INFO";
        return r;
    }
    const auto root = doc.document_element();
    if (!root || std::string(root.name()) != kFilterRootName) {
        r.status = FilterLoadStatus::kInvalidFormat;
        r.text = LangText("MSG_Invalid_XML_format");
        r.captionKey = "TITLE_ATTEN";
        return r;
    }
    try {
        // ParseInt and ParseBool throw out of here; the catch turns their message into the text to
        // show.
        Apply(root, form);
    } catch (const std::exception& e) {
        r.status = FilterLoadStatus::kError;
        r.text = LangFormat("MSG_Error_loading_XML", e.what());
        r.captionKey = "TITLE_INFO";
        return r;
    }
    r.status = FilterLoadStatus::kLoaded;
    r.text = LangFormat("MSG_Filter_file_loaded", path);
    r.captionKey = "TITLE_INFO";
    return r;
}

}  // namespace ae
