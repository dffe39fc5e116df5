#pragma once
// The lumetra command line: each command registers itself from its own Cmd*.cpp file.
#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace ae {
class LMDataSet;
}

namespace ae::cli {

// Where a command writes; the tests pass string streams.
struct Context {
    std::ostream& out;
    std::ostream& err;
    // The program's own run, not a test's: a command whose output is all written may end the
    // process there (EndProcess) and leave its memory, threads and libraries to the system.
    bool ownProcess = false;
};

// Ends the program's own run with status 0, its output streams flushed; only where
// `ctx.ownProcess`.
[[noreturn]] void EndProcess(Context& ctx);

// A failure the command reports: its text goes to stderr and the exit status is 1.
class CliError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using CommandSetup = std::function<void(CLI::App& app, Context& ctx)>;

// Registers a command; `order` sorts the help listing.
struct CommandRegistration {
    CommandRegistration(int order, CommandSetup setup);
};

// Loads a data file for a command; every load failure becomes a CliError with the text the
// windows show ("Data file doesn't exist", "Unknown data type..", the "StrFileLoadErr" text).
// A load that stopped before the end of the file writes a warning naming the byte to `err`.
void LoadForCommand(LMDataSet& dataSet, const std::string& fileName, std::ostream& err);
// The warning of a load that stopped before the end of its file, naming the byte.
void WarnIfStoppedEarly(const LMDataSet& dataSet, std::ostream& err);
// The text of a load or information error, from the language file when it has a key.
std::string DataFileMessage(const std::exception& e);

// Runs the command line in-process; returns the exit status. `ownProcess`: see Context.
int RunLumetra(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool ownProcess = false);

}  // namespace ae::cli
