/*
 * Turns a finished filter run into text and adds it to a report file. The caller builds the
 * summary lines first, because the same lines go both into a message, through JoinLines, and into
 * ReportText. ReportText lays out the filter's settings around them, and AppendReport stores the
 * result at the place ReportPath names. Nothing is kept between calls; labels come from LangText,
 * so the wording follows its texts.
 */
#include "filter/FilterReport.h"

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "base/AtomicFile.h"
#include "filter/AFilter.h"
#include "shell/LangText.h"

namespace ae {
namespace {

constexpr const char* kEol = "\r\n";

// Six significant digits at most: 0.5 gives "0.5", 1234567 gives "1.23457e+06".
std::string Number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Pads to five characters so that the counts line up: 42 becomes "   42". Longer numbers widen the
// field and are not cut.
std::string Counted(const char* key, std::int64_t n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%5lld", static_cast<long long>(n));
    return LangText(key) + "\t" + buf + LangText("MSG_RECORDS");
}

// Window 0 to 3 gives the letter A to D; the join mode is named only for an active window.
std::string WindowHead(int window, bool active, bool joinAnd) {
    std::string s = LangText("MSG_WIN") + static_cast<char>('A' + window) + " - ";
    if (!active) return s + LangText("MSG_WIN_NO_ACTIV");
    return s + LangText("MSG_WIN_DEPENDENT") + "[" + (joinAnd ? "AND" : "OR") + "]";
}

}  // namespace

std::string ReportPath(const ReportSettings& settings, const std::string& currentFolder,
                       const std::string& programFolder) {
    std::string folder = settings.commonFile ? settings.folder : currentFolder;
    if (settings.commonFile && folder.empty()) folder = programFolder;
    // An empty folder stays empty, since adding a slash would turn it into the root folder.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder + kReportFileName;
}

std::vector<std::string> SummaryLines(bool endFlag, std::int64_t sourceRecords, std::int64_t written) {
    // Deleted is computed as the difference, so accepted and deleted always add up to handled.
    return {LangText("MSG_RESULTS") + "\t" + LangText(endFlag ? "MSG_PROCESS_SUCCESS" : "MSG_PROCESS_STOP"),
            Counted("MSG_HANDLING", sourceRecords), Counted("MSG_ACCEPTED", written),
            Counted("MSG_DELETED", sourceRecords - written)};
}

std::string JoinLines(const std::vector<std::string>& lines, const char* eol) {
    std::string s;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) s += eol;
        s += lines[i];
    }
    return s;
}

std::string ReportText(const AFilter& f, const std::string& date, const std::string& sourcePath,
                       const std::string& destPath, const std::vector<std::string>& summary) {
    static const char* const kScopeKeys[] = {"MSG_FIRST_HIT", "MSG_SEC_HIT", "MSG_THR_HIT", "MSG_ANY_HIT"};
    std::string r;
    auto line = [&r](const std::string& s) { r += s + kEol; };
    line(date + "\t\t" + f.name);
    line(LangText("MSG_STC") + sourcePath);
    line(LangText("MSG_RESULT") + destPath);
    // No line end here: the first expression continues on this line after the tab.
    r += LangText("MSG_FLT_EXPRESS") + "\t";
    for (int s = 0; s < kExpressionScopes; ++s) {
        const std::string& e = f.expressions[static_cast<std::size_t>(s)].text;
        // The first empty scope ends the list, so a later expression is not printed after a gap.
        if (e.empty()) break;
        line(LangText(kScopeKeys[s]) + e);
    }
    line(LangText("MSG_FLT_TYPE") + "\t\t" + LangText(f.excluded ? "MSG_EXCLUD" : "MSG_INCLUD"));
    std::string ds = LangText("MSG_DATASETS") + "\t";
    if (f.treatment == kTreatEvents) {
        ds += LangText("MSG_DST_EVEN") + "(MPT : " + std::to_string(f.mpt) + ", LOCK : " +
              std::to_string(f.lock) + ")";
    } else if (f.treatment == kTreatInterference) {
        ds += LangText("MSG_DST_MECH") + LangText("MSG_FWD") + std::to_string(f.forward) +
              LangText("MSG_BWD") + std::to_string(f.back) + ")";
    } else {
        ds += LangText("MSG_DST_HITS");
    }
    line(ds);
    for (int w = 0; w < 3; ++w) {
        const auto& win = f.minMax[static_cast<std::size_t>(w)];
        line(WindowHead(w, win.Active(), win.joinAnd));
        for (const auto& row : win.rows) {
            line(std::string("\t") + ParamNameOfCode(row.parameter) + "\t" + Number(row.minimum) + "\t" +
                 Number(row.maximum));
        }
    }
    line(WindowHead(3, f.equation.Active(), f.equation.joinAnd));
    for (const auto& row : f.equation.rows) {
        // Reads as Y token (a) * X + (b); the brackets keep negative factors legible.
        line(std::string("\t") + ParamNameOfCode(row.parameterY) + "\t" + TokenText(row.token) + "\t(" +
             Number(row.a) + ") * \t" + ParamNameOfCode(row.parameter) + "\t+\t(" + Number(row.b) + ")");
    }
    for (const auto& s : summary) line(s);
    line("");
    return r;
}

bool AppendReport(const std::string& path, const std::string& text) {
    std::string content;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        if (!in) return false;
        char buf[1 << 16];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) content.append(buf, n);
        // fread returns 0 both at the end and on an error, so ferror decides, and it has to be
        // asked before fclose. Going on after a failed read would replace the report with a
        // truncated copy.
        const bool read = std::ferror(in) == 0;
        std::fclose(in);
        if (!read) return false;
    }
    return WriteFileAtomically(path, content + text);
}

std::string ShortDateText() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    // The two platforms take these arguments in opposite order.
    localtime_s(&tm, &now);
#else
    localtime_r(&now, &tm);
#endif
    char buf[64];
    // On a result of 0 the buffer's contents are unspecified, so it must not be returned.
    if (std::strftime(buf, sizeof buf, "%x", &tm) == 0) return {};
    return buf;
}

}  // namespace ae
