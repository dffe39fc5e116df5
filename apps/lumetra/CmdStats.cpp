// lumetra stats FILE --frame FRAME …: the statistics window's tables for the given frames.
#include <CLI/CLI.hpp>

#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "CliSelection.h"
#include "Lumetra.h"
#include "analysis/AAnalysisDoc.h"
#include "datafiles/LMDataSet.h"
#include "evaluation/ATestSetup.h"
#include "evaluation/ATestStat.h"
#include "selection/EventScan.h"
#include "selection/FrameArgs.h"
#include "shell/LangText.h"
#include "shell/ScriptedPrompt.h"

namespace ae::cli {
namespace {

// The initial value of table is what the command uses when --table is not given.
struct StatsArgs {
    std::string file;
    std::vector<std::string> frames;
    std::string setup;
    bool events = false;
    std::string channels;
    std::string table = "all";
};

// The values double as indexes into kTables, so both must keep the same order; a new table needs
// an entry in each, a case in WriteTable and a word in the --table check.
enum Table { kTableAmp, kTableStat, kTableLocDyn, kTableHolds, kTableMonpac };

// The option is matched against --table, the caption is printed as the heading.
struct TableName {
    const char* option;
    const char* caption;  // page caption of the statistics window, trimmed
};
// In the window's page order.
constexpr std::array<TableName, 5> kTables{{{"amp", "Amplitude Distr."},
                                            {"stat", "Statistic Distr."},
                                            {"locdyn", "Local/Dynamic"},
                                            {"holds", "Pressure holds"},
                                            {"monpac", "MONPAC+"}}};

// The default branch stands for kTableMonpac, the one value without a case of its own.
void WriteTable(ATestStat& stat, int table, std::ostream& out) {
    switch (table) {
        case kTableAmp: stat.WriteAmplitudeTable(out); break;
        case kTableStat: stat.WriteStatisticTable(out); break;
        case kTableLocDyn: stat.WriteLocDynTable(out); break;
        case kTableHolds: stat.WriteHoldsTable(out); break;
        default: stat.WriteMonpacTable(out); break;
    }
}

// Opens the document, computes the statistics once over all records, then prints the wanted tables
// from that one result. The setup reference points into the document, which therefore has to
// outlive the statistics.
void RunStats(const StatsArgs& a, Context& ctx) {
    ScriptedPrompt prompt;
    AAnalysisDoc doc(prompt);
    OpenForCommand(doc, a.file, a.setup, ctx.err, {a.frames, a.channels, a.events, false});
    const LMDataSet& ds = doc.DataSet();
    const ATestSetup& setup = doc.Setup();

    // The frames' channels are also the enabled channels of the statistics.
    ATestStat stat(setup, doc.View().checkedChannels);
    try {
        // The mask names the frames that exist in the selection; the event flag is the same one
        // the frames were added under.
        ComputeStatistics(stat, ds.Records(), doc.Selection().ExistingFramesMask(), a.events);
    } catch (const ELMData& e) {
        throw CliError(TimeOrderMessage(e));
    }
    // Without records the window's pages stay empty.
    const bool empty = ds.Records().empty();
    // Walks the tables in page order and skips those not asked for. With "--table holds" the
    // indexes 0 to 2 and 4 are passed over and only index 3 is written.
    for (int t = 0; t < static_cast<int>(kTables.size()); ++t) {
        // Headings are printed only for "all", where they separate the tables; a single table
        // comes out bare.
        if (a.table == "all")
            ctx.out << "# " << kTables[static_cast<std::size_t>(t)].caption << '\n';
        else if (a.table != kTables[static_cast<std::size_t>(t)].option)
            continue;
        // For a file without records "all" still prints the five headings, and a single table
        // prints nothing.
        if (!empty) WriteTable(stat, t, ctx.out);
    }
}

const CommandRegistration reg{30, [](CLI::App& app, Context& ctx) {
    auto a = std::make_shared<StatsArgs>();
    CLI::App* c = app.add_subcommand("stats", "The statistics window's tables for the framed hits");
    c->add_option("FILE", a->file, "data file")->required();
    // Unlike in list, a frame is required here, so a line without one ends as a parse error before
    // the file is opened.
    c->add_option("--frame", a->frames, "frame XPAR:XMIN:XMAX,YPAR:YMIN:YMAX (1 to 8)")->required();
    c->add_option("--setup", a->setup, "test setup INI (event times, holds, MONPAC+, Local/Dynamic)");
    c->add_flag("--events", a->events, "event view: frames and statistics take the first hits of events");
    c->add_option("--channels", a->channels, "enabled channels, e.g. 1-4,7,9-12 (all without it)")
            ->check(CheckChannelList);
    c->add_option("--table", a->table, "amp, stat, locdyn, holds, monpac or all (the default)")
        ->check(CLI::IsMember({"amp", "stat", "locdyn", "holds", "monpac", "all"}));
    c->callback([&ctx, a] { RunStats(*a, ctx); });
}};

}  // namespace
}  // namespace ae::cli
