#pragma once
// What the selection commands (list, stats, save) share: an analysis document with the test
// setup of --setup, the data file, the view of --events, --shadows, --channels and the frames.
#include <iosfwd>
#include <string>
#include <vector>

#include "evaluation/ATestSetup.h"

namespace ae {
class AAnalysisDoc;
}  // namespace ae

namespace ae::cli {

// The test setup file given with --setup, or the defaults without one; a file that is not a
// test setup is a CliError with the text the windows show.
// A setup with a parametric divisor of 0 is warned about on `err`.
ATestSetup LoadSetupForCommand(const std::string& path, std::ostream& err);
// The same without the warnings.
ATestSetup LoadSetupForCommand(const std::string& path);
// Checks a --channels value as it is parsed: an empty list is refused like one of blanks.
std::string CheckChannelList(const std::string& text);

struct SelectionArgs {
    std::vector<std::string> frames;  // FRAME arguments, in slot order
    std::string channels;             // channel LIST; every channel when empty
    bool events = false;
    bool shadows = false;
};

// Loads the test setup of `setupPath` and the data file into `doc`, sets the command line's
// view (event view, shadow hits, the checked channels) in its options and adds the frames.
// A bad setup, file or argument and hits out of time order in event mode are CliErrors; a
// load that stopped early is warned about on `err`.
void OpenForCommand(AAnalysisDoc& doc, const std::string& file, const std::string& setupPath,
                    std::ostream& err, const SelectionArgs& args);
// The view and frames of OpenForCommand on a document whose data file is already open.
void ApplySelectionArgs(AAnalysisDoc& doc, const SelectionArgs& args);

}  // namespace ae::cli
