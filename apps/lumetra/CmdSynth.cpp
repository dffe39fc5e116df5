// lumetra synth: a synthetic pressure-vessel test in any of the four data-file formats.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "Lumetra.h"
#include "datafiles/Synth.h"

namespace ae::cli {
namespace {

struct SynthArgs {
    std::string format;
    std::int64_t hits = 0;
    int channels = 8;
    std::uint64_t seed = 1;
    std::string out;
};

// The options fill the shared struct during parsing; the callback then copies it into SynthOptions
// and writes the file.
const CommandRegistration reg{80, [](CLI::App& app, Context&) {
    auto args = std::make_shared<SynthArgs>();
    CLI::App* c = app.add_subcommand("synth", "Write a synthetic AE test data file");
    c->add_option("--format", args->format, "disp, spartan, aline-pci or aline-isa")->required();
    c->add_option("--hits", args->hits, "number of hit records")->required();
    c->add_option("--channels", args->channels, "number of channels (default 8)");
    // The check sees the text before it is converted to a number, so a sign or a prefix is caught:
    // "12" passes, "-1" and "0x10" are refused.
    c->add_option("--seed", args->seed, "random seed (default 1)")->check(
        [](const std::string& s) {
            return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos
                       ? std::string()
                       : "must be a whole number of 0 or more: " + s;
        });
    c->add_option("OUT", args->out, "file to write")->required();
    c->callback([args] {
        const auto format = ParseSynthFormat(args->format);
        // The format is looked up here and not by a validator, so a wrong word is reported only
        // after the rest of the line has parsed.
        if (!format) {
            throw CliError("Unknown format \"" + args->format +
                           "\": use disp, spartan, aline-pci or aline-isa");
        }
        SynthOptions options;
        options.format = *format;
        options.hits = args->hits;
        options.channels = args->channels;
        options.seed = args->seed;
        try {
            // Hits and channels are passed on without a range check; what the writer refuses with
            // an ESynthError becomes the command's error text.
            WriteSynthFile(options, args->out);
        } catch (const ESynthError& e) {
            throw CliError(e.what());
        }
    });
}};

}  // namespace
}  // namespace ae::cli
