// lumetra list FILE: the data view's listing of the framed hits (every hit without --frame),
// or the records as CSV.
#include <CLI/CLI.hpp>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "CliSelection.h"
#include "Lumetra.h"
#include "analysis/AAnalysisDoc.h"
#include "datafiles/LMDataSet.h"
#include "evaluation/ATestSetup.h"
#include "selection/DataListing.h"
#include "selection/FrameArgs.h"
#include "shell/LangText.h"
#include "shell/ScriptedPrompt.h"

namespace ae::cli {
namespace {

struct ListArgs {
    std::string file;
    std::vector<std::string> frames;
    std::string channels;
    std::string setup;
    bool events = false;
    bool shadows = false;
    bool csv = false;
};

// Opens the document with the selection of the arguments, then hands its data set to one of three
// writers. The writers get their view through ListingOptions, which has to agree with what
// OpenForCommand set in the document.
void RunList(const ListArgs& a, Context& ctx) {
    ScriptedPrompt prompt;
    AAnalysisDoc doc(prompt);
    OpenForCommand(doc, a.file, a.setup, ctx.err, {a.frames, a.channels, a.events, a.shadows});
    const LMDataSet& ds = doc.DataSet();
    const ATestSetup& setup = doc.Setup();

    ListingOptions opt;
    opt.eventMode = a.events;
    opt.shadows = a.shadows;
    // Without frames there is nothing to narrow the listing, so every hit is asked for.
    opt.everyHit = a.frames.empty();
    opt.eventWindow = doc.View().eventWindow;
    opt.parametric = ParametricScale{setup.divV, setup.shiftV, setup.divP, setup.shiftP};
    try {
        // Plain records are written only when neither frames nor the event view ask for a choice
        // of hits. So --csv alone takes this branch, while --csv --events goes to WriteListedCsv
        // with everyHit set.
        if (a.csv && a.frames.empty() && !a.events) {
            WriteCsv(ds, ctx.out);
        } else if (a.csv) {
            WriteListedCsv(ds, opt, ctx.out);
        } else {
            WriteListing(ds, opt, ctx.out);
        }
    } catch (const ELMData&) {
        // Rows may already have been written when the time order fails; flushing puts them out
        // before the error text appears on the other stream.
        ctx.out.flush();
        throw CliError(LangText("StrFileNoSorted"));
    }
}

const CommandRegistration reg{
    20, [](CLI::App& app, Context& ctx) {
        auto a = std::make_shared<ListArgs>();
        CLI::App* c = app.add_subcommand(
            "list", "The data view's listing of the framed hits (every hit without --frame)");
        c->add_option("FILE", a->file, "data file")->required();
        // CLI11 does not split the values of a vector option at commas unless told to, so the
        // comma inside a frame stays within one element.
        c->add_option("--frame", a->frames, "frame XPAR:XMIN:XMAX,YPAR:YMIN:YMAX (up to 8)");
        c->add_option("--channels", a->channels, "channels of the frames, e.g. 1-4,7,9-12")
            ->check(CheckChannelList);
        c->add_flag("--events", a->events, "event view: frames and listing classify events");
        c->add_flag("--shadows", a->shadows, "list second (shadow) hits of events");
        c->add_option("--setup", a->setup, "test setup INI (event times, parametric conversion)");
        c->add_flag(
            "--csv", a->csv,
            "records as CSV (every record without --frame and --events, else the listed hits)");
        c->callback([&ctx, a] { RunList(*a, ctx); });
    }};

}  // namespace
}  // namespace ae::cli
