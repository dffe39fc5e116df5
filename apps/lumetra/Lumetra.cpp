/*
 * Collects the commands that register themselves before main, builds a CLI11 parser from them for
 * each run and turns the outcome into an exit status. RunLumetra sorts the registered setups, lets
 * each add its subcommand, and parses; the chosen command's callback runs inside that parse. Its
 * exceptions therefore surface in the same catch chain as parse errors. The load helpers turn the
 * data file errors they catch into CliErrors for the commands.
 */
#include "Lumetra.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <ostream>
#include <utility>

#include "datafiles/LMDataSet.h"
#include "shell/LangText.h"

namespace ae::cli {
namespace {

// A static inside a function is built on first use, so it exists whichever source file's
// registration runs first.
std::vector<std::pair<int, CommandSetup>>& Registry() {
    static std::vector<std::pair<int, CommandSetup>> commands;
    return commands;
}

}  // namespace

CommandRegistration::CommandRegistration(int order, CommandSetup setup) {
    Registry().emplace_back(order, std::move(setup));
}

// Uses the language text only for an EDataFileText with a key; a null key or another exception
// type falls back to what().
std::string DataFileMessage(const std::exception& e) {
    if (const auto* t = dynamic_cast<const EDataFileText*>(&e); t && t->key) return LangFormat(t->key, t->path);
    return e.what();
}

void LoadForCommand(LMDataSet& dataSet, const std::string& fileName, std::ostream& err) {
    try {
        LoadDataSet(dataSet, fileName);
    } catch (const EDataFileText& e) {
        throw CliError(DataFileMessage(e));
    } catch (const EDataLoadFailed& e) {
        throw CliError(LangText("StrFileLoadErr") + " (" + e.what() + ")");
    }
    WarnIfStoppedEarly(dataSet, err);
}

void WarnIfStoppedEarly(const LMDataSet& dataSet, std::ostream& err) {
    if (dataSet.stoppedAt) err << LangFormat("StrDataFileStoppedAt", std::to_string(*dataSet.stoppedAt)) << '\n';
}

// _Exit runs no destructors or atexit handlers and need not flush stdio, so the streams are
// flushed first, then all C output buffers.
void EndProcess(Context& ctx) {
    ctx.out.flush();
    ctx.err.flush();
    std::fflush(nullptr);
    std::_Exit(0);
}

int RunLumetra(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool ownProcess) {
    // The tool speaks the language files beside it, English unless set otherwise.
    if (LanguageFilePath().empty()) SetLanguageFile(kLangFileEnglish);
    CLI::App app{"AE Lumetra command line: acoustic-emission data files", "lumetra"};
    app.require_subcommand(1);
    Context ctx{out, err, ownProcess};
    // Sorts a copy, so the registry is unchanged for a later run in the same process; equal orders
    // keep their registration order.
    auto commands = Registry();
    std::stable_sort(commands.begin(), commands.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [order, setup] : commands) setup(app, ctx);

    // A first argument that names no command is named back (CLI11 would only ask for one).
    if (!args.empty() && !args[0].empty() && args[0][0] != '-') {
        try {
            (void)app.get_subcommand(args[0]);
        } catch (const CLI::OptionNotFound&) {
            err << LangFormat("StrUnknownCommand", args[0]) << '\n';
            return 1;
        }
    }
    // This overload of parse takes its arguments last to first: "info", "a.dta" must be passed as
    // "a.dta", "info".
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // The help requests derive from ParseError, so they must be caught before it, or asking
        // for help would return 1.
        out << app.help();
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        out << app.help("", CLI::AppFormatMode::All);
        return 0;
    } catch (const CLI::ParseError& e) {
        err << e.what() << '\n';
        return 1;
    } catch (const std::bad_alloc&) {
        err << "Not enough memory\n";
        return 1;
    } catch (const std::exception& e) {
        // A command's CliError ends here, with its text as the whole message.
        err << e.what() << '\n';
        return 1;
    } catch (...) {
        err << "Internal error: the command stopped\n";
        return 1;
    }
    return 0;
}

}  // namespace ae::cli
