// lumetra save FILE DEST: the data file without the hits of the --delete frames (grouped
// with OR, then deleted).
#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "CliSelection.h"
#include "Lumetra.h"
#include "analysis/AAnalysisDoc.h"
#include "shell/ScriptedPrompt.h"

namespace ae::cli {
namespace {

struct SaveArgs {
    std::string file;
    std::string dest;
    std::vector<std::string> frames;
    std::string channels;
};

void RunSave(const SaveArgs& a) {
    ScriptedPrompt prompt;
    AAnalysisDoc doc(prompt);
    OpenForCommand(doc, a.file, {}, {a.frames, a.channels, false, false});
    if (doc.Selection().HasFrames()) {
        doc.AddToGroupedOr();
        doc.DeleteGrouped();
    }
    if (!doc.Save(a.dest)) throw CliError(prompt.shown.back().text);  // Save shows why
}

const CommandRegistration reg{
    40, [](CLI::App& app, Context&) {
        auto a = std::make_shared<SaveArgs>();
        CLI::App* c = app.add_subcommand(
            "save", "Save the data file without the hits inside the --delete frames");
        c->add_option("FILE", a->file, "data file")->required();
        c->add_option("DEST", a->dest, "output data file")->required();
        c->add_option("--delete", a->frames,
                      "frame XPAR:XMIN:XMAX,YPAR:YMIN:YMAX whose hits are deleted (up to 8)");
        c->add_option("--channels", a->channels, "channels of the frames, e.g. 1-4,7,9-12");
        c->callback([a] { RunSave(*a); });
    }};

}  // namespace
}  // namespace ae::cli
