// lumetra filter SETTINGS.xml SOURCE [DEST]: runs a saved filter over a data file.
#include <CLI/CLI.hpp>

#include <memory>
#include <ostream>

#include "CliFilter.h"
#include "Lumetra.h"
#include "datafiles/AWDiskFile.h"
#include "filter/AFilter.h"
#include "filter/FilterRun.h"
#include "filter/FilterSettingsFile.h"
#include "shell/LangText.h"
#include "shell/UserPrompt.h"

namespace ae::cli {
namespace {

// Answers the in-place question from --yes, prints the summary and puts warnings on stderr.
class CommandPrompt final : public UserPrompt {
public:
    CommandPrompt(std::ostream& out, std::ostream& err, bool yes) : out_(out), err_(err), yes_(yes) {}
    // Only Information messages go to the output stream; every other icon goes to the error
    // stream, so redirected output holds just the summary.
    void Message(const std::string&, const std::string& text, PromptIcon icon) override {
        (icon == PromptIcon::Information ? out_ : err_) << text << '\n';
    }
    // Without --yes the answer to every question is no.
    bool AskYesNo(const std::string&, const std::string&) override { return yes_; }
    // Nobody is there to choose, so the preselected entry stands.
    int Choose(const std::string&, const std::vector<std::string>&, int initial) override { return initial; }

private:
    std::ostream& out_;
    std::ostream& err_;
    bool yes_;
};

}  // namespace

// Loads the form from the settings file, overlays the paths of the arguments and runs the filter
// with no window. The command and other callers differ only in the prompt they pass.
void RunSavedFilter(const FilterArgs& a, UserPrompt& prompt) {
    FilterForm form;
    const FilterLoadResult loaded = LoadFilterSettings(a.settings, form);
    if (!loaded.ok()) throw CliError(loaded.text);
    // This must follow the load: the paths given by the caller replace whatever the settings put
    // into the form. An omitted destination arrives as an empty string.
    form.source = a.source;
    form.destination = a.dest;
    FilterRunOptions options;
    options.workFolder = a.workFolder;
    options.programFolder = WritableFolder();
    options.report.makeReport = !a.noReport;
    // A report folder is what switches the common file on; without one both the flag and the
    // folder stay unset.
    options.report.commonFile = !a.reportFolder.empty();
    options.report.folder = a.reportFolder;
    try {
        // The constructor stands inside the try as well, so an EFilter from building the filter is
        // reported like one from running it.
        AFilter filter(form);
        RunFilter(filter, options, prompt, nullptr);
    } catch (const EFilter& e) {
        throw CliError(e.what());
    } catch (const ELMData& e) {
        throw CliError(DataErrorText(e));
    }
}

namespace {

const CommandRegistration reg{50, [](CLI::App& app, Context& ctx) {
    auto args = std::make_shared<FilterArgs>();
    auto* c = app.add_subcommand("filter", "filter a data file by a saved filter into a file of the same format");
    c->add_option("settings", args->settings, "filter settings file (XML)")->required();
    c->add_option("source", args->source, "source data file")->required();
    c->add_option("dest", args->dest, "destination data file (the source, kept as .BAK, when omitted)");
    c->add_option("--work-folder", args->workFolder, "folder of relative paths and of the report");
    auto* folder = c->add_option("--report-folder", args->reportFolder, "write the report into this folder");
    auto* none = c->add_flag("--no-report", args->noReport, "write no report");
    // CLI11 refuses a command line that has both options, so noReport and reportFolder are not set
    // together from here.
    folder->excludes(none);
    c->add_flag("--yes", args->yes, "filter in place, keeping the source as .BAK");
    c->callback([args, &ctx] {
        CommandPrompt prompt(ctx.out, ctx.err, args->yes);
        RunSavedFilter(*args, prompt);
    });
}};

}  // namespace
}  // namespace ae::cli
