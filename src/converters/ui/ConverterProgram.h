#pragma once
// Entry of the two converter programs.

namespace ae::conv {

// Runs Pelkor (aline) or Tavrin: application title, window, event loop. The command line
// carries nothing for the program.
int RunConverterProgram(int argc, char** argv, bool aline);

}  // namespace ae::conv
