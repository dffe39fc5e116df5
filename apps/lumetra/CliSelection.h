#pragma once
// What the selection commands (list, stats, save, render) share: the test setup of --setup and
// the selection state built from --events, --shadows, --channels and the frames.
#include <string>
#include <vector>

#include "evaluation/ATestSetup.h"

namespace ae {
class LMDataSet;
class TCommonData;
}  // namespace ae

namespace ae::cli {

// The test setup file given with --setup, or the defaults without one; a file that is not a
// test setup is a CliError with the text the windows show.
ATestSetup LoadSetupForCommand(const std::string& path);

struct SelectionArgs {
    std::vector<std::string> frames;  // FRAME arguments, in slot order
    std::string channels;             // channel LIST; every channel when empty
    bool events = false;
    bool shadows = false;
};

// Points `cd` at `dataSet` with the command line's view (event view, shadow hits, the setup's
// event window, the checked channels) and adds the frames. Bad arguments and hits out of time
// order in event mode are CliErrors.
void SelectForCommand(TCommonData& cd, LMDataSet& dataSet, const ATestSetup& setup,
                      const SelectionArgs& args);

}  // namespace ae::cli
