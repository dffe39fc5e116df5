#pragma once
// A saved filter run as the command line and the Python module start it.
#include <string>

namespace ae {
class UserPrompt;
}

namespace ae::cli {

struct FilterArgs {
    std::string settings, source, dest, workFolder, reportFolder;
    bool noReport = false;
    bool yes = false;
};

// Loads the filter settings file and runs the filter; the prompt answers the in-place question
// and takes the summary lines. Failures are CliErrors with the windows' texts.
void RunSavedFilter(const FilterArgs& args, UserPrompt& prompt);

}  // namespace ae::cli
