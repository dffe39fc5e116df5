// lumetra info FILE: the data file information text and the data set's counters.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <ostream>

#include "Lumetra.h"
#include "datafiles/LMDataSet.h"

namespace ae::cli {
namespace {

// Fixed notation with seven decimals: 1.5 gives "1.5000000". A text longer than 63 characters
// would be cut, since snprintf keeps within the buffer.
std::string Seconds(double s) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7f", s);
    return buf;
}

const CommandRegistration reg{10, [](CLI::App& app, Context& ctx) {
    auto file = std::make_shared<std::string>();
    CLI::App* c = app.add_subcommand("info", "Format, header description and counts of a data file");
    c->add_option("FILE", *file, "data file")->required();
    c->callback([&ctx, file] {
        std::string description;
        try {
            // Description and load both finish before the first line is printed, so a file that
            // fails in either leaves the output empty.
            description = DescribeDataFile(*file);
        } catch (const EDataFileText& e) {
            throw CliError(DataFileMessage(e));
        }
        LMDataSet dataSet;
        LoadForCommand(dataSet, *file, ctx.err);
        ctx.out << description;
        // Adds the line break only where the description lacks one, so "Records:" starts its own
        // line; an empty description gives no blank line, and back() is not called on it.
        if (!description.empty() && description.back() != '\n') ctx.out << '\n';
        ctx.out << "Records: " << dataSet.RecordCount() << '\n'
                << "Hits: " << dataSet.hitCount << '\n'
                << "Time marks: " << dataSet.timeMarkCount << '\n'
                << "Max time: " << Seconds(dataSet.maxTime) << '\n'
                << "Time axis end: " << Seconds(dataSet.timeAxisEnd) << '\n';
    });
}};

}  // namespace
}  // namespace ae::cli
