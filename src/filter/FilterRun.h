#pragma once
// One filter run: the source data file record by record into a destination of the same
// format, treating hits one by one, as events, or as markers of mechanical interferences.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "filter/FilterReport.h"

namespace ae {

class AFilter;
class ELMData;
class Progress;
class UserPrompt;

// Points of a run after the files are opened; a hook that throws there makes the run fail.
enum class RunStep { kOpened, kDetected, kCounted, kRecord, kSecondPass, kFinished, kClosed };
using RunStepHook = std::function<void(RunStep)>;

struct FilterRunOptions {
    std::string workFolder;     // relative paths are taken from here (empty: current folder)
    ReportSettings report;
    std::string programFolder;  // folder of a common report without its own folder
    std::string date;           // report date; empty: today
    RunStepHook hook;           // tests
};

struct FilterRunResult {
    bool endFlag = false;  // stopped after an end-of-data record
    std::int64_t sourceRecords = 0;
    std::int64_t written = 0;
    std::string sourcePath;  // as used: the ".BAK" path when filtered in place
    std::string destPath;
    std::vector<std::string> summary;
};

// Runs the filter, shows the summary through `prompt` and appends the report. Throws
// EFilter (or the reader's ELMData) after restoring the files; the source is never lost and
// an existing destination is replaced only by a complete file.
FilterRunResult RunFilter(AFilter& filter, const FilterRunOptions& options, UserPrompt& prompt,
                          Progress* progress);

// The text shown for a data-file error.
std::string DataErrorText(const ELMData& e);

}  // namespace ae
