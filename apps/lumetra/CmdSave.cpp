// lumetra save FILE DEST: the data file without the hits of the --delete frames (grouped
// with OR, then deleted).
#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "CliSelection.h"
#include "Lumetra.h"
#include "analysis/AAnalysisDoc.h"
#include "datafiles/LMDataSet.h"
#include "shell/LangText.h"
#include "shell/ScriptedPrompt.h"

namespace ae::cli {
namespace {

struct SaveArgs {
    std::string file;
    std::string dest;
    std::vector<std::string> frames;
    std::string channels;
    bool force = false;
};

void RunSave(const SaveArgs& a, Context& ctx) {
    ScriptedPrompt prompt;
    AAnalysisDoc doc(prompt);
    OpenForCommand(doc, a.file, {}, ctx.err, {a.frames, a.channels, false, false});
    // A load that stopped at a damaged record would cut the file there when saved over it.
    const LMDataSet& ds = doc.DataSet();
    if (ds.stoppedAt && !a.force && IsLoadedFile(ds, a.dest))
        throw CliError(LangFormat("StrSaveOntoDamaged", std::to_string(*ds.stoppedAt)));
    if (doc.Selection().HasFrames()) {
        doc.AddToGroupedOr();
        doc.DeleteGrouped();
    }
    if (!doc.Save(a.dest)) throw CliError(prompt.shown.back().text);  // Save shows why
}

const CommandRegistration reg{
    40, [](CLI::App& app, Context& ctx) {
        auto a = std::make_shared<SaveArgs>();
        CLI::App* c = app.add_subcommand(
            "save", "Save the data file without the hits inside the --delete frames");
        c->add_option("FILE", a->file, "data file")->required();
        c->add_option("DEST", a->dest, "output data file")->required();
        c->add_option("--delete", a->frames,
                      "frame XPAR:XMIN:XMAX,YPAR:YMIN:YMAX whose hits are deleted (up to 8)");
        c->add_option("--channels", a->channels, "channels of the frames, e.g. 1-4,7,9-12")
            ->check(CheckChannelList);
        c->add_flag("--force", a->force, "replace the loaded file even when its load stopped early");
        c->callback([&ctx, a] { RunSave(*a, ctx); });
    }};

}  // namespace
}  // namespace ae::cli
