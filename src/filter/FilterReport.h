#pragma once
// The summary of a filter run and the report appended to "Protocol.txt".
#include <cstdint>
#include <string>
#include <vector>

namespace ae {

class AFilter;

inline constexpr const char* kReportFileName = "Protocol.txt";

struct ReportSettings {
    bool makeReport = true;
    bool commonFile = false;  // false: "Report file in each folder", true: "Common report file"
    std::string folder;       // folder of the common report file
};

// Where "Protocol.txt" lives: the current folder, or the common folder (the program's
// folder when that is empty).
std::string ReportPath(const ReportSettings& settings, const std::string& currentFolder,
                       const std::string& programFolder);

// The four summary lines: result, handled, accepted and deleted records.
std::vector<std::string> SummaryLines(bool endFlag, std::int64_t sourceRecords, std::int64_t written);
std::string JoinLines(const std::vector<std::string>& lines, const char* eol);

// The report of one run, every line ended by CR LF and one empty line after the summary.
std::string ReportText(const AFilter& filter, const std::string& date, const std::string& sourcePath,
                       const std::string& destPath, const std::vector<std::string>& summary);

// Appends text to the report file, which is replaced whole; false when it cannot be read or
// written (it is then left as it was).
bool AppendReport(const std::string& path, const std::string& text);

// Today in the user's short date form.
std::string ShortDateText();

}  // namespace ae
